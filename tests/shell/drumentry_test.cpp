// Drum notes entered from the Piano tab and the Record MIDI panel take the
// heads of the notes palette's drum styles as registered in the score
// (appended beside the score's own styles), and a note played while
// editing takes the drum style of the active tab.
#include "tests/shell/shellfixture.h"

#include "controls/buttons/charbutton.h"
#include "editor/palettes/keyboardpalette.h"
#include "editor/palettes/notes.h"
#include "editor/palettes/piano.h"
#include "editor/palettes/recording.h"
#include "editor/shell/keyboardpanel.h"
#include "editor/shell/pianopanel.h"
#include "editor/shell/recordingpanel.h"
#include "model/item.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

namespace qvtest {
namespace {

class DrumEntryTest : public ShellFixture {
protected:
    // The main form with a document whose score lists two styles of its own
    // before the program's.
    void SetUp() override {
        ShellFixture::SetUp();
        qv::TFProgramModule& form = MakeForm();
        form.resize(1280, 800);
        Notes = form.NotesPalette();
        ASSERT_NE(Notes, nullptr);
        ASSERT_GE(Notes->FDrums.Count(), 3) << "the program's drum styles";
        Editor = &AddDocument("drums.sfd", false);
        Editor->PClient->resize(1000, 600);
        Window = Editor->GetActiveWindow();
        ASSERT_NE(Window, nullptr);
        qv::TQVScore& score = *Editor->QVScore;
        score.ClearDrumStyles();
        score.AddDrumStyle("Foreign A", 0, 0, 100, "Corvant Glyphs", 101, 0, 0);
        score.AddDrumStyle("Foreign B", 0, 0, 100, "Corvant Glyphs", 102, 0, 0);
    }

    // The cursor's place before an entry.
    std::pair<int, int> Place() const { return {Window->FCursorMeasure, Window->FCursorTick}; }
    // The head of the note the entry put at that place; -1 none.
    int HeadAt(std::pair<int, int> place) {
        const int tick = place.second;
        qv::TQVMeasure* measure = Editor->QVScore->GetActivePart()->GetMeasure(place.first);
        for (qv::TQVItem* item : measure->Items())
            if (item->ItemType() == qv::itNote && item->Data().U16(qv::NoteRec::Position) == tick)
                return item->Data().U8(qv::NoteRec::HeadStyle);
        return -1;
    }

    // The head the notes palette's style `index` gives: its place among the
    // score's styles + 5; the score's own styles keep their places.
    void ExpectRegisteredHead(int head, int index) {
        const qv::TQVScore& score = *Editor->QVScore;
        ASSERT_GE(head, 5);
        ASSERT_NE(score.GetDrumStyle(head - 5), nullptr);
        EXPECT_EQ(score.GetDrumStyle(head - 5)->Name, Notes->FDrums.Item(index)->FName);
        EXPECT_EQ(score.GetDrumStyle(0)->Name, "Foreign A");
        EXPECT_EQ(score.GetDrumStyle(1)->Name, "Foreign B");
        EXPECT_EQ(score.GetDrumStyleCount(), 2 + Notes->FDrums.Count());
    }

    qv::TFNotes* Notes = nullptr;
    qv::TFFileEditor* Editor = nullptr;
    qv::TQVWindow* Window = nullptr;
};

TEST_F(DrumEntryTest, TheHostListsTheNotesPalettesDrumStyles) {
    // The Document properties' drum map asks the host, not the palette.
    qv::TQVDocumentHost& host = *Form;
    qv::TQVDrumStyles* drums = host.NotesDrumStyles();
    ASSERT_EQ(drums, &Notes->FDrums);
    ASSERT_GE(drums->Count(), 3);
    EXPECT_FALSE(drums->Item(0)->FName.empty());
}

TEST_F(DrumEntryTest, ThePianosDrumNoteTakesItsStylesRegisteredHead) {
    qv::TFProgramModule& form = *Form;
    auto* panel = dynamic_cast<qv::TQVPianoPanel*>(form.ToolPanel(qv::tlPiano));
    ASSERT_NE(panel, nullptr);
    form.SetActiveTool(form.ToolSheet(qv::tlPiano));
    qv::TFPiano& piano = panel->Palette();
    piano.DrumChosen(2);
    ASSERT_TRUE(piano.Down("CBDrumNote"));
    const auto tick = Place();
    piano.KeyClick(4, 1, 0);
    const int head = HeadAt(tick);
    EXPECT_EQ(head, 2 + 2 + 5);
    ExpectRegisteredHead(head, 2);
    // Another style: the score's list keeps its length.
    piano.DrumChosen(0);
    const auto next = Place();
    ASSERT_NE(next, tick);
    piano.KeyClick(4, 3, 0);
    EXPECT_EQ(HeadAt(next), 2 + 0 + 5);
    ExpectRegisteredHead(HeadAt(next), 0);
    EXPECT_EQ(HeadAt(tick), 9) << "the earlier note keeps its head";
}

TEST_F(DrumEntryTest, TheRecordMidiPanelsDrumNoteTakesItsStylesRegisteredHead) {
    qv::TFProgramModule& form = *Form;
    auto* panel = dynamic_cast<qv::TQVRecordingPanel*>(form.ToolPanel(qv::tlRecording));
    ASSERT_NE(panel, nullptr);
    form.PlaybackModule()->Hooks.ShowRecordingPanel(true);
    ASSERT_TRUE(Editor->RecordingPanel);
    qv::TFRecording& recording = panel->Palette();
    ASSERT_TRUE(recording.Down("CBActive"));
    recording.DrumChosen(1);
    const auto tick = Place();
    Editor->MidiInput(0x90, 60, 100, 0);
    Editor->MidiInput(0x80, 60, 0, 0);
    const int head = HeadAt(tick);
    EXPECT_EQ(head, 2 + 1 + 5);
    ExpectRegisteredHead(head, 1);
}

TEST_F(DrumEntryTest, APlayedNoteTakesTheActiveTabsDrumStyle) {
    qv::TFProgramModule& form = *Form;
    auto* piano = dynamic_cast<qv::TQVPianoPanel*>(form.ToolPanel(qv::tlPiano));
    auto* recording = dynamic_cast<qv::TQVRecordingPanel*>(form.ToolPanel(qv::tlRecording));
    ASSERT_NE(piano, nullptr);
    ASSERT_NE(recording, nullptr);
    ASSERT_TRUE(form.PlaybackModule()->Hooks.GetDrumNote);
    Notes->SetDrumStyle(3);
    Notes->CBDrumNote->SetDown(true);
    piano->Palette().DrumChosen(2);
    recording->Palette().DrumChosen(1);
    const auto drumNote = [&] { return form.PlaybackModule()->Hooks.GetDrumNote(); };
    struct Case {
        qv::TQVTool Tool;
        int Expected;
    };
    for (const Case& c : {Case{qv::tlNotes, 3}, Case{qv::tlPiano, 2}, Case{qv::tlRecording, 1},
                          Case{qv::tlSymbols, 255}}) {
        form.SetActiveTool(form.ToolSheet(c.Tool));
        EXPECT_EQ(drumNote(), c.Expected) << "tool " << int(c.Tool);
    }
    // A tab's drum note up: nothing from it.
    form.SetActiveTool(form.ToolSheet(qv::tlPiano));
    piano->Palette().Click("CBDrumNote");
    ASSERT_FALSE(piano->Palette().Down("CBDrumNote"));
    EXPECT_EQ(drumNote(), 255);
    form.SetActiveTool(form.ToolSheet(qv::tlRecording));
    recording->Palette().Click("CBDrumNote");
    ASSERT_FALSE(recording->Palette().Down("CBDrumNote"));
    EXPECT_EQ(drumNote(), 255);
}

TEST_F(DrumEntryTest, TheEntryTabsShareTheNotesPalettesDrumsAndTupletBracket) {
    qv::TFProgramModule& form = *Form;
    auto* keyboard = dynamic_cast<qv::TQVKeyboardPanel*>(form.ToolPanel(qv::tlKeyboard));
    auto* recording = dynamic_cast<qv::TQVRecordingPanel*>(form.ToolPanel(qv::tlRecording));
    auto* piano = dynamic_cast<qv::TQVPianoPanel*>(form.ToolPanel(qv::tlPiano));
    ASSERT_NE(keyboard, nullptr);
    ASSERT_NE(recording, nullptr);
    ASSERT_NE(piano, nullptr);
    EXPECT_EQ(keyboard->Drums(), &Notes->FDrums);
    EXPECT_EQ(recording->Drums(), &Notes->FDrums);
    EXPECT_EQ(piano->NotesDrums(), &Notes->FDrums);
    // A tuplet chosen on either tab sets the notes palette's bracket option,
    // which both read back.
    Notes->SetTreoleBracket(true);
    keyboard->Palette().TupletChosen(5, false);
    EXPECT_FALSE(Notes->TupletOptions().Bracket);
    EXPECT_FALSE(recording->TupletBracket());
    recording->Palette().TupletChosen(3, true);
    EXPECT_TRUE(Notes->TupletOptions().Bracket);
    EXPECT_TRUE(keyboard->TupletBracket());
}

} // namespace
} // namespace qvtest
