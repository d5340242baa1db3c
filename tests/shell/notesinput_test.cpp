// The main form passes keys and MIDI step entry to the notes palette.
#include "tests/shell/documentfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/pages/pagecontrol.h"
#include "editor/document/fileeditor.h"
#include "editor/palettes/notes.h"
#include "editor/shell/toolpanel.h"
#include "model/score.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

namespace qvtest {
namespace {

using NotesInputTest = DocumentFixture;

TEST_F(NotesInputTest, KeysAndMidiReachThePaletteWhileItsTabIsActive) {
    const std::string file = WriteScore("song.sfd");
    auto& form = MakeForm();
    form.MainTimer->stop();
    form.show();
    ASSERT_TRUE(form.OpenDocument(file, false));
    qv::TFNotes* notes = form.NotesPalette();
    ASSERT_NE(notes, nullptr);
    form.PCTools->SetActivePage(form.ToolSheet(qv::tlNotes));

    // A letter goes to the palette (S: staccato).
    EXPECT_TRUE(form.FormKeyDown(Qt::Key_S, Qt::NoModifier));
    EXPECT_TRUE(notes->CBStaccato->Down());
    // Space in quick input switches note and rest instead of playing.
    notes->CBMultiplyNotesClick(*notes->CBMultiplyNotes);
    ASSERT_TRUE(notes->QuickInput());
    notes->CBNote4->SetDown(true);
    EXPECT_TRUE(form.FormKeyDown(Qt::Key_Space, Qt::NoModifier));
    EXPECT_TRUE(notes->CBPause4->Down());
    EXPECT_FALSE(form.PlaybackModule()->Playing());
    // With Shift it is the transport's again.
    ASSERT_TRUE(form.NotesTakeSpace);
    EXPECT_FALSE(form.NotesTakeSpace(Qt::ShiftModifier));
    EXPECT_TRUE(form.NotesTakeSpace(Qt::NoModifier));

    // MIDI step entry: only with the MIDI button down and Notes active.
    qv::TQVPlaybackHooks& hooks = form.PlaybackModule()->Hooks;
    ASSERT_TRUE(hooks.NotesMidiEntry && hooks.NotesAddChordKey && hooks.NotesKeyDown && hooks.EntryLength);
    EXPECT_FALSE(hooks.NotesMidiEntry());
    notes->CBMIDIEvent->SetDown(true);
    EXPECT_TRUE(hooks.NotesMidiEntry());
    form.PCTools->SetActivePage(form.ToolSheet(qv::tlModify));
    EXPECT_FALSE(hooks.NotesMidiEntry());
    // Another tab's keys are not the palette's.
    notes->CBStaccato->SetDown(false);
    form.FormKeyDown(Qt::Key_S, Qt::NoModifier);
    EXPECT_FALSE(notes->CBStaccato->Down());

    // The settings dialog lets the MIDI button up.
    ASSERT_TRUE(form.ReleaseMidiInputButtonHook);
    form.ReleaseMidiInputButtonHook();
    EXPECT_FALSE(notes->CBMIDIEvent->Down());
}

} // namespace
} // namespace qvtest
