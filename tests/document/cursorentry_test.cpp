#include "tests/document/entryfakes.h"

namespace qvtest {
namespace {

TEST_F(TEntryTest, NoPaletteInsertsNothing) {
    qv::TFFileEditor& editor = OpenEntryScore();
    EntryHost().Active = false;
    editor.InsertAtCursor(false, true, true, true);
    EXPECT_TRUE(Entry->Calls.empty());
}

} // namespace
} // namespace qvtest
