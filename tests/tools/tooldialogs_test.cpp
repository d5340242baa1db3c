// The element dialogs' frame: every row of the table names a dialog with
// its caption, and a dialog keeps its place in the settings when it closes.
#include <gtest/gtest.h>

#include "controls/settings/settingsstore.h"
#include "editor/tools/elementdialog.h"
#include "tests/support/tempdir.h"

#include <set>
#include <string>

namespace {

TEST(ElementFrame, TableRowsAreUniqueAndKnown) {
    std::set<std::string> names;
    for (const qv::TQVElementFrame& frame : qv::ElementFrames()) {
        EXPECT_TRUE(names.insert(frame.FormClass).second) << frame.FormClass;
        EXPECT_TRUE(frame.BoundsParts == 0 || frame.BoundsParts == 2 || frame.BoundsParts == 4);
    }
    EXPECT_STREQ(qv::ElementFrame("TFSizeProperties").Section, "SizeProperties");
    EXPECT_THROW(qv::ElementFrame("TFNothing"), std::out_of_range);
}

TEST(ElementFrame, BoundsWrittenWhenCancelledAndReadBack) {
    const auto path = qvtest::TestTempPath("element-frame.ini");
    std::filesystem::remove(path);
    qv::TQVSettingsStore store(path.string());
    {
        qv::TQVElementDialog dialog("TFClefProperties", &store);
        dialog.resize(200, 100);
        dialog.move(40, 50);
        dialog.reject();
    }
    const std::string bounds = store.ReadRegString("FClefProperties", "Bounds", "");
    EXPECT_FALSE(bounds.empty());
    std::filesystem::remove(path);
}

} // namespace
