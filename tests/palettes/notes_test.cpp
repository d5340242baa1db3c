#include "editor/palettes/notes.h"

#include "controls/buttons/charbutton.h"
#include "editor/document/documenthost.h"

#include <gtest/gtest.h>

namespace {

TEST(NotesPalette, EveryButtonIsFoundByItsName) {
    qv::TQVDocumentHost host;
    qv::TFNotes notes(host);
    EXPECT_EQ(notes.Button("CBNote4"), notes.CBNote4);
    EXPECT_EQ(notes.Button("CBNote4")->GroupIndex(), 1);
    EXPECT_EQ(notes.Button("CBMIDIEvent")->GroupIndex(), 30);
    EXPECT_EQ(notes.Button("CBNothing"), nullptr);
}

} // namespace
