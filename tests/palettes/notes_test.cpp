// The notes palette: its stored choices, modes, release kinds, choosers'
// results and what the document form reads of it.
#include "tests/palettes/notesfixture.h"

#include "controls/settings/settingsstore.h"
#include "editor/document/fileeditor.h"
#include "editor/palettes/paletteupdown.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <gtest/gtest.h>

#include <set>

namespace qvtest {
namespace {

using NotesPaletteTest = TNotesTest;

// Collects the object names of the pressed buttons. A set makes the comparison independent of the
// order of Buttons(), and a mismatch prints the names. The point tool and the mode switches are
// collected too when they are down.
std::set<std::string> DownButtons(const qv::TFNotes& notes) {
    std::set<std::string> down;
    for (const qv::TECCharButton* button : notes.Buttons())
        if (button->Down()) down.insert(button->objectName().toStdString());
    return down;
}

TEST_F(NotesPaletteTest, AnEmptySettingsFileGivesTheFirstStartState) {
    qv::TFNotes& notes = MakeNotes();
    EXPECT_FALSE(notes.QuickInput());
    EXPECT_TRUE(qv::TFNotes::Shown(notes.CBMultiplyNotes));
    EXPECT_FALSE(qv::TFNotes::Shown(notes.CBQuickNotes));
    EXPECT_TRUE(qv::TFNotes::Shown(notes.CBMultiplySymbols));
    // Comparing the whole set shows that the point tool is down and also that no other button
    // starts pressed.
    EXPECT_EQ(DownButtons(notes), std::set<std::string>{"CBPointNotes"});
    EXPECT_EQ(notes.FClef, 1);
    EXPECT_EQ(notes.FTone, 0);
    // 1028 is 4 * 256 + 4, two numbers packed in one value. The range test below stores other
    // pairs in the same form.
    EXPECT_EQ(notes.FSize, 1028);
    EXPECT_EQ(notes.FTempoSize, 120);
    EXPECT_EQ(notes.FTreole, 3);
    EXPECT_EQ(notes.UDDot->Position(), 0);
    EXPECT_EQ(notes.GetTremolo(), 1);
    EXPECT_EQ(notes.CBDrumName->Caption(), "Bass Drum 2");
    EXPECT_EQ(notes.FLigaKind, 0);
    EXPECT_TRUE(qv::TFNotes::Shown(notes.CBLigaUp));
    EXPECT_FALSE(qv::TFNotes::Shown(notes.CBLigaUp1));
    EXPECT_EQ(notes.GetNoteButtonDuration(), 64);
    EXPECT_EQ(notes.CBBracketStyle->Caption(), "(  )");
    // Hidden at creation.
    for (const qv::TECCharButton* button : {notes.CBBluse, notes.CBAuxiliaryNote, notes.CBAccepts,
                                            notes.CBCreschendolBeam, notes.CBDiminuendoBeam, notes.CBBecarreBemol,
                                            notes.CBGlissandoUp, notes.CBTenutoStaccato1, notes.CBUpTone})
        EXPECT_FALSE(qv::TFNotes::Shown(button)) << button->objectName().toStdString();
    // What the document form reads.
    EXPECT_EQ(notes.Kind(), qv::TQVPaletteKind::pkNotes);
    EXPECT_TRUE(notes.Down("CBPointNotes"));
    // The form reaches these values by name, so the names are part of the contract: a setting goes
    // by its own name, an up-down by its button name, as in "UDTremolo". The results have to agree
    // with the fields and getters checked above.
    EXPECT_EQ(notes.Value("Treole"), 3);
    EXPECT_EQ(notes.Value("RepeatClef"), 1);
    EXPECT_EQ(notes.Value("UDTremolo"), 1);
    EXPECT_EQ(notes.Caption("CBDrumName"), "Bass Drum 2");
    EXPECT_EQ(notes.GetClefFlags(), 0);
}

// Stores one value per case in a fresh settings file, builds a palette over it and reads the value
// back. An out-of-range value has to give the default, not the nearest valid number.
TEST_F(NotesPaletteTest, StoredValuesOutsideTheirRangesReadAsTheDefaults) {
    struct Case {
        const char* Name;
        int Stored;
        int Expected;
    };
    // Three keys in the catalog: codes 20 .. 22 are user keys.
    const Case cases[] = {{"NotesRegime", 5, 0}, {"DrumStyle", -1, 0},   {"Tone", 25, 0},        {"Tone", 22, 22},
                          {"Tone", 9, 0},        {"Size", 4, 1028},      {"Size", 4 * 256 + 3, 1028},
                          {"Size", 3 * 256 + 8, 3 * 256 + 8},            {"MicroTone", 105, 101}, {"HeadStyle", 0, 1},
                          {"LigaKind", 3, 0},    {"Tremolo", 5, 1},      {"Dot", -1, 0},         {"RepeatNote", 3, 0},
                          {"NoteDuration", 100, 64}, {"BracketStyle", 7, 0}, {"Clef", 19, 1},    {"Accolade", 4, 1}};
    for (const Case& c : cases) {
        // The palette is built on the host, so it goes first. The host has to go as well:
        // MakeNotesHost keeps an existing one, and the tones and settings of the previous case
        // would carry over. Only then is the file removed and the next value written.
        Palette.reset();
        Host.reset();
        std::filesystem::remove(Ini);
        Preset("Notes", c.Name, c.Stored);
        TNotesHost& host = MakeNotesHost();
        // The catalog is filled before the palette exists, because stored values are read when it
        // is built. With three entries 22 is the last valid code, and 25 falls back to 0.
        for (int i = 0; i < 3; ++i) host.Tones.Add();
        qv::TFNotes& notes = MakeNotes();
        // Picks the reader for the setting. Dot, Tremolo and RepeatNote live in up-downs, so "Dot"
        // is read as "UDDot". NotesRegime shows only as the input mode, turned into 0 or 1 here.
        // The others are read under their stored name.
        const int value = std::string(c.Name) == "Dot" || std::string(c.Name) == "Tremolo" ||
                                  std::string(c.Name) == "RepeatNote"
                              ? notes.Value("UD" + std::string(c.Name))
                          : std::string(c.Name) == "NotesRegime" ? (notes.QuickInput() ? 1 : 0)
                                                                 : notes.Value(c.Name);
        EXPECT_EQ(value, c.Expected) << c.Name << " = " << c.Stored;
    }
}

// Presses the same twelve buttons for each release kind and compares what is left down. The rest
// variant matters because some kinds treat a pressed rest differently from a note.
TEST_F(NotesPaletteTest, ReleaseKindsKeepTheirGroups) {
    const std::vector<std::string> withNote = {"CBNote4",  "CBStaccato", "CBDot",   "CBVorschlag",
                                               "CBChord",  "CBBemol",    "CBTreole", "CBDrumNote",
                                               "CBBracketStyle", "CBTremolo", "CBLift", "CBLigaUp"};
    std::vector<std::string> withRest = withNote;
    // Replaces the first entry, so the note has to stay at index 0 of withNote. The failure
    // message below looks at the same index to tell the two states apart.
    withRest[0] = "CBPause4";
    using TDown = std::set<std::string>;
    const TDown all(withNote.begin(), withNote.end());
    const TDown allRest(withRest.begin(), withRest.end());
    struct Case {
        const std::vector<std::string>* State;
        int Kind;
        bool MultiplySymbols;
        TDown Expected;
    };
    // Examples: kind 2 lets up the note, the staccato and the tie and keeps the other nine. Kind 4
    // keeps all twelve with a note down, but only CBPause4 with a rest down. Kind 7 keeps four
    // buttons, unless CBMultiplySymbols is down, which keeps them all.
    const Case cases[] = {
        {&withNote, 0, false, {}},
        {&withNote, 1, false, {}},
        {&withNote, 2, false,
         {"CBDot", "CBVorschlag", "CBChord", "CBBemol", "CBTreole", "CBDrumNote", "CBBracketStyle", "CBTremolo", "CBLift"}},
        {&withNote, 3, false, {"CBDot", "CBVorschlag", "CBChord", "CBBracketStyle"}},
        {&withNote, 4, false, all},
        {&withRest, 4, false, {"CBPause4"}},
        {&withNote, 5, false, all},
        {&withRest, 5, false, allRest},
        {&withNote, 6, false, all},
        {&withRest, 6, false, allRest},
        {&withNote, 7, false, {"CBNote4", "CBVorschlag", "CBChord", "CBDrumNote"}},
        {&withNote, 7, true, all},
    };
    qv::TFNotes& notes = MakeNotes();
    for (const Case& c : cases) {
        // Everything is let up first, the point tool included, so that nothing left from the
        // previous case is counted.
        for (qv::TECCharButton* button : notes.Buttons()) button->SetDown(false);
        for (const std::string& name : *c.State) notes.Button(name)->SetDown(true);
        notes.CBMultiplySymbols->SetDown(c.MultiplySymbols);
        // Guards the setup: SetDown must not let other buttons up, or the release would start from
        // the wrong state. With CBMultiplySymbols down the count is 12 + 1 = 13.
        ASSERT_EQ(DownButtons(notes).size(), c.State->size() + (c.MultiplySymbols ? 1 : 0));
        notes.ReleaseButtons(nullptr, c.Kind);
        TDown down = DownButtons(notes);
        // The switch is taken out of the set and checked on its own, so the expected sets list
        // only the twelve buttons under test.
        down.erase("CBMultiplySymbols");
        EXPECT_EQ(down, c.Expected) << "kind " << c.Kind << ((*c.State)[0] == "CBPause4" ? " with a rest" : "");
        EXPECT_EQ(notes.CBMultiplySymbols->Down(), c.MultiplySymbols);
    }
    // The Except button stays.
    notes.CBStaccato->SetDown(true);
    // Kind 0 lets up everything in the first case above, so the staccato can stay down only
    // because it is passed as the exception.
    notes.ReleaseButtons(notes.CBStaccato, 0);
    EXPECT_TRUE(notes.CBStaccato->Down());
}

TEST_F(NotesPaletteTest, ANoteButtonReleasesEarlierArticulationsButKeepsLaterOnes) {
    qv::TFNotes& notes = MakeNotes();
    // The order of the clicks is the point here: an articulation pressed before the note is let up
    // by it, one pressed after it stays and combines with it.
    ClickButton(notes.CBStaccato);
    ClickButton(notes.CBNote4);
    EXPECT_FALSE(notes.CBStaccato->Down());
    EXPECT_TRUE(notes.CBNote4->Down());
    EXPECT_FALSE(notes.CBPointNotes->Down());

    ClickButton(notes.CBStaccato);
    EXPECT_TRUE(notes.CBStaccato->Down());
    EXPECT_TRUE(notes.CBNote4->Down());

    // The pressed note again: released, back to point mode.
    ClickButton(notes.CBNote4);
    EXPECT_FALSE(notes.CBNote4->Down());
    EXPECT_TRUE(notes.CBPointNotes->Down());
    EXPECT_FALSE(notes.CBStaccato->Down());
    // Checks only that the host was told about the tool. How many calls a click makes is left
    // open.
    EXPECT_GT(NotesHost()->ActiveToolCalls, 0);
}

TEST_F(NotesPaletteTest, DurationsFollowTheNoteAndRestButtons) {
    qv::TFNotes& notes = MakeNotes();
    EXPECT_EQ(notes.GetDuration(), 0);
    // CBWholeNote carries no duration of its own: GetDuration stays 0 and the remembered note
    // value stays at 64.
    notes.CBWholeNote->SetDown(true);
    EXPECT_EQ(notes.GetDuration(), 0);
    EXPECT_EQ(notes.GetNoteButtonDuration(), 64);

    // No note down: the rest of that duration.
    notes.PointMode();
    // Durations count 128 to the quarter, so this asks for a quarter. Point mode leaves no note
    // down, which is why a rest is chosen.
    notes.SetDuration(128);
    EXPECT_TRUE(notes.CBPause4->Down());
    EXPECT_EQ(notes.GetDuration(), 128);
    // A note down: the note of that duration, stored as the last one.
    ClickButton(notes.CBNote8);
    notes.SetDuration(32);
    EXPECT_TRUE(notes.CBNote16->Down());
    EXPECT_EQ(notes.GetDuration(), 32);
    // The fallback is 0, so a result of 32 can only come from the store.
    EXPECT_EQ(MakeNotesHost().Store.ReadRegInteger("Notes", "NoteDuration", 0), 32);
    // Not a button's duration: nothing changes.
    const auto before = DownButtons(notes);
    // Note values halve from 512 for the whole note, so 100 matches no button. The call has to
    // leave the pressed buttons as they were, not round to a neighbour.
    notes.SetDuration(100);
    EXPECT_EQ(DownButtons(notes), before);
}

TEST_F(NotesPaletteTest, TieAndSlurKindsCarryThePressedStateAcross) {
    qv::TFNotes& notes = MakeNotes();
    ClickButton(notes.CBLigaUp);
    ASSERT_TRUE(notes.CBLigaUp->Down());
    // Each kind has its own tie button and only the one of the current kind is shown. Changing the
    // kind therefore has to move the pressed state to the newly shown button, or the tool would
    // seem to be dropped.
    notes.SetLigaKind(1);
    EXPECT_TRUE(notes.CBLigaUp1->Down());
    EXPECT_TRUE(qv::TFNotes::Shown(notes.CBLigaUp1));
    EXPECT_FALSE(qv::TFNotes::Shown(notes.CBLigaUp));
    EXPECT_EQ(MakeNotesHost().Store.ReadRegInteger("Notes", "LigaKind", 0), 1);
    // The tie's drop part steps forward, the slur's backward.
    notes.DropClick(*notes.CBLigaUp1);
    EXPECT_EQ(notes.FLigaKind, 2);
    // Each drop click goes to the slur button of the current kind: 2 to 1, then 1 to 0, and the
    // next one wraps from 0 to 2.
    notes.DropClick(*notes.CBLigaDown2);
    notes.DropClick(*notes.CBLigaDown1);
    EXPECT_EQ(notes.FLigaKind, 0);
    notes.DropClick(*notes.CBLigaDown);
    EXPECT_EQ(notes.FLigaKind, 2);
    // The tie was pressed once at kind 0. It is still down here after all the changes of kind,
    // those made through the slur buttons included.
    EXPECT_TRUE(notes.CBLigaUp2->Down());
}

TEST_F(NotesPaletteTest, ChoosersResultsAreStoredPressedAndReadAtTheNextStart) {
    {
        qv::TFNotes& notes = MakeNotes();
        std::vector<std::string> opened;
        // Records which chooser is asked for; the test then plays the chooser by calling the
        // result methods itself. The lambda refers to a local of this block, so this palette must
        // get no drop click after the block ends.
        notes.OnOpenChooser = [&](qv::TFNotes&, const std::string& button) { opened.push_back(button); };
        notes.DropClick(*notes.CBClef);
        EXPECT_EQ(opened, std::vector<std::string>{"CBClef"});

        // The chooser counts from 1 and the stored style from 0: choice 3 is read back as
        // FBracketStyle 2 below.
        notes.BracketChosen(3);
        EXPECT_EQ(notes.CBBracketStyle->Caption(), "{  }");
        EXPECT_TRUE(notes.CBBracketStyle->Down());
        notes.ClefChosen(2, false);
        EXPECT_EQ(notes.CBClef->toolTip().toStdString(), "Bass");
        EXPECT_TRUE(notes.CBClef->Down());
        EXPECT_FALSE(notes.CBBracketStyle->Down());
        EXPECT_EQ(notes.GetClefFlags(), 16);
        notes.TempoChosen(3, 90, 1);
        notes.TreoleChosen(5, 4, false, true, false);
        EXPECT_TRUE(notes.CBTreole->Down());
        // Clearing lets the button up but does not wipe the choice: 5 and 4 are still read at the
        // next start.
        notes.TreoleCleared();
        EXPECT_FALSE(notes.CBTreole->Down());
        notes.MicroToneChosen(136);
        EXPECT_TRUE(notes.CBMicrotone->Down());
        notes.MeasurePauseChosen(false);
        EXPECT_EQ(notes.FMeasurePauseStyle, 0);
        notes.DrumNameChosen("Snare");
    }
    // The host and its store stay, so the second palette reads what the first one stored. Without
    // this reset MakeNotes would build the new palette while the old one still exists.
    Palette.reset();
    qv::TFNotes& notes = MakeNotes();
    EXPECT_EQ(notes.FBracketStyle, 2);
    EXPECT_EQ(notes.CBBracketStyle->Caption(), "{  }");
    EXPECT_EQ(notes.FClef, 2);
    EXPECT_FALSE(notes.FRepeatClef);
    EXPECT_EQ(notes.FTempoNote, 3);
    EXPECT_EQ(notes.FTempoSize, 90);
    EXPECT_EQ(notes.FTempoStyle, 1);
    EXPECT_EQ(notes.FTreole, 5);
    EXPECT_EQ(notes.FTreoleCount, 4);
    EXPECT_FALSE(notes.TupletOptions().Bracket);
    EXPECT_TRUE(notes.TupletOptions().Format);
    EXPECT_EQ(notes.FMicroTone, 136);
    EXPECT_EQ(notes.CBMicrotone->Byte(), 237);
    EXPECT_EQ(notes.CBMicrotone->toolTip().toStdString(), "+1/4");
    EXPECT_EQ(notes.FMeasurePauseStyle, 0);
    EXPECT_EQ(notes.CBDrumName->Caption(), "Snare");
}

TEST_F(NotesPaletteTest, InputModesSwitchTheButtonsAndTheWindows) {
    qv::TFFileEditor& editor = OpenActive();
    qv::TFNotes& notes = MakeNotes();
    qv::TQVWindow* window = editor.GetActiveWindow();
    ASSERT_NE(window, nullptr);

    // Calls the handler directly, without the toggle that ClickButton does first. The mode has to
    // reach the palette, the open window and the store together.
    notes.CBMultiplyNotesClick(*notes.CBMultiplyNotes);
    EXPECT_TRUE(notes.QuickInput());
    EXPECT_TRUE(notes.Quick());
    EXPECT_FALSE(qv::TFNotes::Shown(notes.CBMultiplySymbols));
    EXPECT_TRUE(window->FQuickInput);
    EXPECT_EQ(NotesHost()->Store.ReadRegInteger("Notes", "NotesRegime", 0), 1);
    EXPECT_EQ(NotesHost()->QuickCaretCalls, 1);

    // Goes back to multiple input with the point tool, and the window's own flag has to follow.
    notes.ResetModes();
    EXPECT_FALSE(notes.QuickInput());
    EXPECT_TRUE(notes.CBPointNotes->Down());
    EXPECT_FALSE(window->FQuickInput);

    // Multiple input: the quarter arms every window of the document.
    ClickButton(notes.CBNote4);
    for (int i = 0; i < editor.QVScore->GetWindowCount(); ++i) {
        auto* each = dynamic_cast<qv::TQVWindow*>(editor.QVScore->GetWindow(i));
        ASSERT_NE(each, nullptr);
        EXPECT_EQ(each->FToolTarget, 1);
        EXPECT_TRUE(each->FNoteTool);
    }
    EXPECT_EQ(editor.PlaybackLaneDuration(), 128);
    ClickButton(notes.CBClef);
    // The window's tool target follows the pressed button: 1 for a note, 7 for the clef, 3 for the
    // dot alone, 0 in point mode.
    EXPECT_EQ(window->FToolTarget, 7);
    EXPECT_FALSE(notes.CBNote4->Down());
    // An attribute without a note releases the tool: the dot alone.
    ClickButton(notes.CBDot);
    EXPECT_FALSE(notes.CBClef->Down());
    EXPECT_EQ(window->FToolTarget, 3);
    notes.PointMode();
    EXPECT_EQ(window->FToolTarget, 0);
    // The lane had taken the quarter's 128 and has to lose it with the tool.
    EXPECT_EQ(editor.PlaybackLaneDuration(), 0);
    EXPECT_GT(NotesHost()->InsertLevelCalls, 0);
}

TEST_F(NotesPaletteTest, PlacementOffsetsFollowThePressedKind) {
    qv::TFFileEditor& editor = OpenActive();
    qv::TFNotes& notes = MakeNotes();
    qv::TQVWindow* window = editor.GetActiveWindow();
    ASSERT_NE(window, nullptr);
    // Nothing pressed: the window's insert level.
    EXPECT_EQ(notes.GetPlacementOffset(), std::make_pair(0.0F, static_cast<float>(window->FInsertLevel)));
    // Switched on only after the first check, so that the offsets below are looked up in the
    // program settings. The expected numbers come from the same settings, so the test holds for
    // whatever values they have.
    NotesHost()->Settings.SetUseCoordinationStyle(true);
    notes.CBTempo->SetDown(true);
    const auto& values = NotesHost()->Settings.Values();
    EXPECT_EQ(notes.GetPlacementOffset().second, static_cast<float>(values.OffsetY[14]));
    // Let up before the staccato is pressed, so that only one kind is down and the result does not
    // depend on which of two would win.
    notes.CBTempo->SetDown(false);
    notes.CBStaccato->SetDown(true);
    EXPECT_EQ(notes.GetPlacementOffset().second, static_cast<float>(values.OffsetY[4]));
}

TEST_F(NotesPaletteTest, QuickInputInsertsAtTheCursorAndAttributesPopUp) {
    qv::TFFileEditor& editor = OpenActive();
    qv::TFNotes& notes = MakeNotes();
    qv::TQVWindow* window = editor.GetActiveWindow();
    ASSERT_NE(window, nullptr);
    notes.CBMultiplyNotesClick(*notes.CBMultiplyNotes);
    const int before = window->FCursorTick;
    // In quick input the click itself enters the note, and the cursor moves on by its length, 128
    // ticks for a quarter. The button stays down, ready for the next note of that value.
    ClickButton(notes.CBNote4);
    EXPECT_TRUE(notes.CBNote4->Down());
    EXPECT_EQ(window->FCursorTick, before + 128);
    EXPECT_EQ(notes.FNoteDuration, 128);
    // An attribute applies to the current note and pops up again.
    ClickButton(notes.CBStaccato);
    EXPECT_FALSE(notes.CBStaccato->Down());
    EXPECT_TRUE(notes.CBNote4->Down());
}

TEST_F(NotesPaletteTest, UpDownsRepaintStoreAndNameTheirButtons) {
    qv::TFNotes& notes = MakeNotes();
    // RepeatNote runs from 0 to 2: two steps up reach 2 and the third returns to 0. Tremolo runs
    // from 1 to 4, so one step down from its start value 1 gives 4.
    notes.UDRepeatNote->Step(1);
    notes.UDRepeatNote->Step(1);
    EXPECT_EQ(notes.GetRepeatNote(), 2);
    EXPECT_EQ(notes.CBRepeatNote->toolTip().toStdString(), "Repeat Notes (1/8)");
    notes.UDRepeatNote->Step(1);
    EXPECT_EQ(notes.GetRepeatNote(), 0);   // wraps
    notes.UDTremolo->Step(-1);
    EXPECT_EQ(notes.GetTremolo(), 4);
    // Stepping the dots also presses their button, so a chosen count takes effect without a second
    // click.
    notes.UDDot->Step(1);
    EXPECT_TRUE(notes.CBDot->Down());
    EXPECT_EQ(NotesHost()->Store.ReadRegInteger("Notes", "Dot", 0), 1);
    EXPECT_EQ(NotesHost()->Store.ReadRegInteger("Notes", "Tremolo", 0), 4);
}

TEST_F(NotesPaletteTest, HotKeysNameTheNoteButtons) {
    qv::TFNotes& notes = MakeNotes();
    const auto& keys = NotesHost()->Settings.HotKeys();
    // The names have to stand in the order of NoteButtons(), longest value first, because one
    // index is used for both.
    const char* const names[] = {"NOTE", "NOTE2", "NOTE4", "NOTE8", "NOTE16", "NOTE32", "NOTE64", "NOTE128"};
    for (size_t i = 0; i < 8; ++i) {
        const uint16_t key = keys.GetHotKey(names[i]);
        // The bounds make sure that the key is a digit before it is cast to a character and
        // compared with the button's text.
        ASSERT_GE(key, '1');
        ASSERT_LE(key, '8');
        EXPECT_EQ(notes.NoteButtons()[i]->ExpandText(), std::string(1, static_cast<char>(key))) << names[i];
    }
    EXPECT_EQ(notes.CBClef->ExpandText(), "C");
}

TEST_F(NotesPaletteTest, TheScaleButtonsShowOnlyWithMidiInput) {
    qv::TFNotes& notes = MakeNotes();
    // Set without the click handler, which would let the button up again at once because this host
    // has no MIDI input, as the end of the test shows.
    notes.CBMIDIEvent->SetDown(true);
    notes.UpdateScaleButtons();
    EXPECT_TRUE(qv::TFNotes::Shown(notes.CBUpTone));
    EXPECT_FALSE(qv::TFNotes::Shown(notes.CBDownTone));
    // Only one of the two scale buttons is shown at a time. Clicking the visible one turns the
    // direction and brings up the other.
    notes.CBUpToneClick(*notes.CBUpTone);
    EXPECT_EQ(notes.FToneDirection, 1);
    EXPECT_TRUE(qv::TFNotes::Shown(notes.CBDownTone));
    // The direction is kept in the section "FNotes", not in "Notes" like the other choices.
    EXPECT_EQ(NotesHost()->Store.ReadRegInteger("FNotes", "ToneDirection", 0), 1);
    // Without a MIDI input the button pops up again.
    notes.CBMIDIEvent->SetDown(true);
    notes.CBMIDIEventClick(*notes.CBMIDIEvent);
    EXPECT_FALSE(notes.CBMIDIEvent->Down());
    EXPECT_FALSE(qv::TFNotes::Shown(notes.CBDownTone));
}

} // namespace
} // namespace qvtest
