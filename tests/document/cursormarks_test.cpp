// Marks and symbols entered at the cursor: each button's call with its
// type, style, values and placement, the dialogs' answers, and Cancel.
#include "tests/document/entryfakes.h"

#include "model/mark.h"

namespace qvtest {
namespace {

using qv::TFFileEditor;
using qv::TQVPaletteKind;

// One button: the call it makes (type, A, B, C), the presentation's style,
// offsets and coordination.
struct MarkCase {
    // The palette sheet that is active while the button is down; Check() copies it into the
    // palette.
    TQVPaletteKind Sheet;
    // Check() loads these into a std::set, so the order written in a row is lost. A row with two
    // names therefore tests which button the editor prefers, not which was listed first. The first
    // name also labels failures.
    std::vector<std::string> Down;
    bool Quick;
    std::string Call;
    // Compared with the recorded call's arguments 0 to 3, in this order. A later argument is not
    // compared here, though the dialog test checks whole argument lists.
    long long Type, A, B, C;
    int Style;
    // Compared exactly, which works because the expected offsets are whole numbers that a float
    // holds without rounding.
    float X, Y;
    // In the tables this is true only in quick input rows, and not in all of them: the quick rows
    // placed at 0, 0 expect false.
    bool Coordinated;
};

// Shares the Window pointer between Open() and the tests. Tests change palette, dialog or window
// state after Open(), then call InsertAtCursor and read what Entry recorded.
class CursorMarksTest : public TEntryTest {
protected:
    // Gives the mouse fields different values, so an expected offset tells which field was used: X
    // 11, 22 or 44 names the plain, column or end offset, and Y 100, 200 or 300 the system, part
    // or staff row. Two equal values here would hide a mix-up between fields.
    TFFileEditor& Open() {
        Preset("Positions", "UseCoordinationStyle", 1);
        TFFileEditor& editor = OpenEntryScore();
        Window = editor.GetActiveWindow();
        Window->FMouseOffsetX = 11;
        Window->FMouseColumnOffsetX = 22;
        Window->FMouseContentOffsetX = 33;
        Window->FMouseEndOffsetX = 44;
        Window->FMouseSystemRowY = 100;
        Window->FMousePartRowY = 200;
        Window->FMouseStaffRowY = 300;
        // Turned off for the tests that only look at recorded calls. MarksReachTheScore opens the
        // score without this helper, leaves Forward alone, and expects an undo step in the score.
        Entry->Forward = false;
        return editor;
    }
    // Runs one row from a clean record. The ASSERT lines leave only this function, so a failed row
    // does not stop the rows after it in the caller's loop.
    void Check(TFFileEditor& editor, const MarkCase& c) {
        SCOPED_TRACE(c.Down.front());
        // Calls and Styles are emptied first: the name comparison below demands exactly one call,
        // and the last style must come from this row and not from an earlier one.
        Entry->Calls.clear();
        EntryHost().Styles.clear();
        Palette().Sheet = c.Sheet;
        Palette().DownButtons = std::set<std::string>(c.Down.begin(), c.Down.end());
        Palette().QuickInput = c.Quick;
        // The first argument stays false here; passing true stands for a click in the window,
        // which MouseDrawnSymbolsAndQuickClicksInsertNothing uses.
        editor.InsertAtCursor(false, false, false, true);
        ASSERT_EQ(Entry->Names(), std::vector<std::string>{c.Call});
        // Relies on the assert above: exactly one call was recorded, so Last() has a call to point
        // to.
        const TEntryCall& call = *Entry->Last();
        EXPECT_EQ(call.Args[0], c.Type);
        EXPECT_EQ(call.Args[1], c.A);
        EXPECT_EQ(call.Args[2], c.B);
        EXPECT_EQ(call.Args[3], c.C);
        // Must be an ASSERT, since back() on an empty list is undefined behaviour.
        ASSERT_FALSE(EntryHost().Styles.empty());
        EXPECT_EQ(EntryHost().Styles.back(), c.Style);
        EXPECT_EQ(call.Presentation.OffsetX, c.X);
        EXPECT_EQ(call.Presentation.OffsetY, c.Y);
        EXPECT_EQ(call.Presentation.Coordinated, c.Coordinated ? 1 : 0);
    }
    // Borrowed from the editor and null until Open() has run, so a test that opens its score
    // directly must not use it.
    qv::TQVWindow* Window = nullptr;
};

TEST_F(CursorMarksTest, NotesPaletteMarkButtons) {
    TFFileEditor& editor = Open();
    // Different numbers show which palette entry feeds which button: Clef 3 becomes A of type 2,
    // Treole 5 becomes A of type 85, UDRepeatBar 2 goes to type 41 and UDRepeatNote 4 to type 40.
    Palette().Values = {{"Clef", 3}, {"Treole", 5}, {"UDRepeatBar", 2}, {"UDRepeatNote", 4}};
    // Arrives as B, not A: the CBTremolo row expects type 143 with A 0 and B 3.
    Palette().Tremolo = 3;
    const auto N = TQVPaletteKind::pkNotes;
    const MarkCase cases[] = {
        {N, {"CBClef"}, false, "InsertMark", 2, 3, 0, 16, 43, 0, 0, false},
        {N, {"CBRepeatBar"}, false, "InsertMark", 41, 2, 0, 0, 0, 0, 0, false},
        {N, {"CBRepeatNote"}, false, "InsertMark", 40, 4, 0, 0, 0, 0, 0, false},
        {N, {"CBTreole"}, true, "InsertMark", 85, 5, 0, 0, 41, 0, 0, false},
        {N, {"CBStaccato"}, true, "InsertMark", 141, 0, 0, 0, 14, 11, 300, true},
        {N, {"CBPortamento"}, false, "InsertMark", 142, 0, 0, 0, 15, 11, 300, false},
        {N, {"CBAccentRight"}, false, "InsertMark", 117, 3, 0, 0, 11, 11, 300, false},
        {N, {"CBTenuto"}, false, "InsertMark", 117, 9, 0, 0, 11, 11, 300, false},
        {N, {"CBWedgePressurePercussive2"}, false, "InsertMark", 117, 23, 0, 0, 11, 11, 300, false},
        {N, {"CBTremolo"}, true, "InsertMark", 143, 0, 3, 0, 16, 0, 300, true},
        {N, {"CBHalfOpenHat"}, false, "InsertMark", 132, 0, 0, 0, 24, 11, 300, false},
        {N, {"CBStopped"}, false, "InsertMark", 135, 0, 0, 0, 49, 11, 300, false},
        {N, {"CBHandDown"}, false, "InsertMark", 149, 1, 0, 0, 20, 11, 300, false},
        // A note button comes before the tuplet and articulation buttons.
        {N, {"CBStaccato", "CBClef"}, false, "InsertMark", 2, 3, 0, 16, 43, 0, 0, false},
    };
    for (const MarkCase& c : cases) Check(editor, c);
}

TEST_F(CursorMarksTest, SymbolsPaletteButtons) {
    TFFileEditor& editor = Open();
    // Reaches only the CBBracketUp row, where C is 66, that is 64 plus this 2. CBBracketDown
    // expects plain 64 with the same palette value.
    Palette().Values = {{"BracketStyle", 2}};
    const auto S = TQVPaletteKind::pkSymbols;
    // C contains 64 only in quick input rows, sometimes added to another value: CBLongFermata2
    // expects 80, which is 64 + 16. Some quick rows, such as CBMeasureLine and CBBarreBracket,
    // expect 0. Among the placed rows, column marks use the system row 100 and InsertMark the
    // staff row 300, except CBArpeggioDown at 188.
    const MarkCase cases[] = {
        {S, {"CBBlockSeparator"}, true, "InsertColumnMark", 37, 0, 0, 0, 0, 0, 0, false},
        {S, {"CBEndRepeat"}, true, "InsertColumnMark", 156, 0, 0, 64, 0, 0, 0, false},
        {S, {"CBMeasureLine"}, true, "InsertColumnMark", 7, 0, 0, 0, 0, 0, 0, false},
        {S, {"CBSegno"}, false, "InsertColumnMark", 150, 0, 0, 0, 26, 11, 100, false},
        {S, {"CBDaCapo"}, true, "InsertColumnMark", 153, 0, 0, 64, 44, 44, 100, true},
        {S, {"CBOttavaDown"}, true, "InsertMark", 169, 1, 128, 64, 25, 11, 300, true},
        {S, {"CBForte"}, false, "InsertMark", 110, 6, 0, 0, 6, 11, 300, false},
        {S, {"CBSForzandissimo"}, true, "InsertMark", 110, 13, 0, 64, 6, 11, 300, true},
        {S, {"CBArpeggioDown"}, false, "InsertMark", 111, 2, 4, 0, 39, 11, 188, false},
        {S, {"CBTopHang"}, false, "InsertMark", 112, 1, 192, 0, 48, 11, 300, false},
        {S, {"CBVibratoBar"}, false, "InsertMark", 120, 2, 128, 0, 36, 11, 300, false},
        {S, {"CBTrillBk"}, false, "InsertMark", 113, 4, 0, 0, 27, 11, 300, false},
        {S, {"CBStrikeDoubleMordent"}, false, "InsertMark", 115, 3, 0, 0, 29, 11, 300, false},
        {S, {"CBLongFermata2"}, true, "InsertMark", 116, 8, 0, 80, 17, 11, 300, true},
        {S, {"CBFermataUp"}, false, "InsertMark", 116, 0, 0, 16, 17, 11, 300, false},
        {S, {"CBCrechendo"}, true, "InsertMark", 110, 50, 128, 64, 6, 11, 300, true},
        {S, {"CBBracketUp"}, true, "InsertMark", 118, 0, 128, 66, 30, 11, 300, true},
        {S, {"CBBracketDown"}, true, "InsertMark", 118, 1, 128, 64, 30, 11, 300, true},
        {S, {"CBBowDown"}, false, "InsertMark", 133, 1, 0, 0, 19, 11, 300, false},
        {S, {"CBBarreBracket"}, true, "InsertMark", 173, 0, 300, 0, 0, 11, 300, true},
        {S, {"CBPalmMute"}, false, "InsertMark", 130, 1, 128, 0, 34, 11, 300, false},
        {S, {"CBPedalDown"}, false, "InsertMark", 121, 1, 0, 0, 31, 11, 300, false},
        {S, {"CBFive"}, false, "InsertMark", 122, 5, 0, 0, 18, 11, 300, false},
        {S, {"CBRFinger3"}, false, "InsertMark", 122, 13, 0, 0, 50, 11, 300, false},
        {S, {"CBSlide"}, false, "InsertMark", 124, 3, 0, 0, 0, 11, 300, false},
        {S, {"CB8String"}, false, "InsertMark", 123, 8, 0, 0, 32, 11, 300, false},
    };
    for (const MarkCase& c : cases) Check(editor, c);
}

TEST_F(CursorMarksTest, CodaFromTheMeasureStartOnlyAtTickZero) {
    TFFileEditor& editor = Open();
    const auto S = TQVPaletteKind::pkSymbols;
    // Check() does not touch the cursor tick, so it has to be set before each call. At tick 0 the
    // expected X is the column offset 22; at tick 128 it is the plain mouse offset 11.
    Window->FCursorTick = 0;
    Check(editor, {S, {"CBBeginCoda"}, false, "InsertColumnMark", 151, 2, 0, 0, 26, 22, 100, false});
    Window->FCursorTick = 128;
    Check(editor, {S, {"CBBeginCoda"}, false, "InsertColumnMark", 151, 2, 0, 0, 26, 11, 100, false});
}

TEST_F(CursorMarksTest, MouseDrawnSymbolsAndQuickClicksInsertNothing) {
    TFFileEditor& editor = Open();
    Palette().Sheet = TQVPaletteKind::pkSymbols;
    // CBCrechendo and CBBracketUp do insert in the quick input rows of SymbolsPaletteButtons; here
    // quick input has not been switched on, and the same buttons must leave no call.
    for (const char* button : {"CBOttavaUp", "CBCrechendo", "CBDiminuendo", "CBBracketUp", "CBQuindicesimaBassa"}) {
        Palette().DownButtons = {button};
        editor.InsertAtCursor(false, false, false, true);
    }
    // A click in the window while the palette is in quick input.
    Palette().QuickInput = true;
    // CBForte is inserted in the symbols table with quick input off and no window click, so the
    // empty result here comes from the combination of the two.
    Palette().DownButtons = {"CBForte"};
    editor.InsertAtCursor(true, false, false, true);
    // Calls is never cleared in this test, so one check at the end covers the loop and the click.
    EXPECT_TRUE(Entry->Calls.empty());
}

TEST_F(CursorMarksTest, DialogAnswersBecomeTheValues) {
    TFFileEditor& editor = Open();
    auto& dialogs = Dialogs();
    // Clears the calls but leaves quick input, palette values and dialog answers as they are, so
    // an answer set for one button remains for later runs until it is replaced.
    auto run = [&](TQVPaletteKind sheet, const std::string& button) {
        Entry->Calls.clear();
        Palette().Sheet = sheet;
        Palette().DownButtons = {button};
        editor.InsertAtCursor(false, false, false, true);
    };
    const auto N = TQVPaletteKind::pkNotes, S = TQVPaletteKind::pkSymbols;

    Palette().Values = {{"Accolade", 2}};
    dialogs.PauseCountAnswer = 3;
    run(N, "CBAccolade");
    // The accolade and the measure rest share the PauseCount fields of the fake dialogs. The
    // minimum and starting position tell the two uses apart: 1 and 1 here, 2 and 4 for the measure
    // rest.
    EXPECT_EQ(dialogs.PauseCountMinimum, 1);
    EXPECT_EQ(dialogs.PauseCountPosition, 1);
    EXPECT_FALSE(dialogs.PauseCountLabel.empty());
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertMark"});
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{1, 2, 2, 0, 0}));

    dialogs.TempoAnswer = qv::TQVTempoAnswer{-1, 96, true, "Allegro", false};
    run(N, "CBTempo");
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertColumnMark"});
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{6, 2, 96, 16, 0}));
    EXPECT_EQ(Entry->Last()->Lines, std::vector<std::string>{"Allegro"});
    // 200 is the part row set in Open(), not the system row that the placed column marks of the
    // symbols table use.
    EXPECT_EQ(Entry->Last()->Presentation.OffsetY, 200);
    // The same answer, changed in two fields, now goes in through InsertMark instead of
    // InsertColumnMark, and A follows BeatNote: 2 before, 3 now.
    dialogs.TempoAnswer->ActivePart = true;
    dialogs.TempoAnswer->BeatNote = 3;
    run(N, "CBTempo");
    EXPECT_EQ(Entry->Names(), std::vector<std::string>{"InsertMark"});
    EXPECT_EQ(Entry->Last()->Args[1], 3);

    dialogs.BluseAnswer = 2;
    run(N, "CBBluse");
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{8, 2, 32, 0, 0}));
    // The answer is kept in the editor as well as in the mark, so this button changes editor state
    // beyond the score.
    EXPECT_EQ(editor.TripletFeelMode, 2);

    // The measure rest: at least two measures; the palette's count outside
    // the part view, to the whole column; the chosen count is kept.
    Palette().Values["MeasurePause"] = 4;
    Palette().Values["MeasurePauseStyle"] = 1;
    dialogs.PauseCountAnswer = 6;
    run(N, "CBMeasurePause");
    EXPECT_EQ(dialogs.PauseCountMinimum, 2);
    EXPECT_EQ(dialogs.PauseCountPosition, 4);
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertColumnMark"});
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{42, 0, 6, 1, 0}));
    // The dialog's starting position came from this same entry, so the 6 stored here is where the
    // next one would start.
    EXPECT_EQ(Palette().Values["MeasurePause"], 6);

    // Time signature: stored back into the palette, inserted in the column.
    dialogs.SizeAnswer = qv::TQVSizeAnswer{0x0308, 2, 65, {}};
    run(N, "CBSize");
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{4, 0, 0x0308, 2, 0}));
    EXPECT_EQ(Palette().Values["Size"], 0x0308);
    // The 65 of the answer appears only here; the call carries 0x0308 and 2.
    EXPECT_EQ(Palette().Values["SizeState"], 65);

    // Key signature: a plain code, or nothing for a catalog key past the end.
    Palette().Values["Tone"] = 3;
    Palette().Values["ToneStyle"] = 1;
    dialogs.ToneAnswer = qv::TQVToneAnswer{2, true};
    run(N, "CBTone");
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertPartKeySignature"});
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{3, 0, 1}));
    // The answer's 2 sets the score's key change mode and does not appear in the call, whose 3 and
    // 1 come from the palette's Tone and ToneStyle.
    EXPECT_EQ(editor.QVScore->FKeyChangeMode, 2);
    // ToneAnswer is still set, so the missing call below is due to the key 25 and not to a
    // cancelled dialog.
    Palette().Values["Tone"] = 25;
    run(N, "CBTone");
    EXPECT_TRUE(Entry->Calls.empty());

    Palette().MeasureFlags = 5;
    dialogs.MeasureNumberAnswer = qv::TQVMeasureNumberAnswer{3, 7};
    run(S, "CBMeasureNumber");
    // B is the first number of the answer, 3, and C the palette's measure flags, 5.
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{27, 4, 3, 5, 0}));
    EXPECT_EQ(Entry->Last()->Presentation.OffsetX, 22);
    EXPECT_EQ(Entry->Last()->Presentation.OffsetY, 280);

    Palette().Values["RehearsalMarkNumeration"] = 1;
    Palette().RehearsalFlagValue = 9;
    dialogs.RehearsalAnswer = 12;
    run(S, "CBRehearsal");
    // B is the dialog's 12 and C the palette's flag value 9; the number is also written back to
    // the palette.
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{28, 0, 12, 9, 0}));
    EXPECT_EQ(Palette().Values["RehearsalMarkNumber"], 12);
    EXPECT_EQ(EntryHost().Styles.back(), 41);

    dialogs.PartCompositionAnswer = qv::TQVPartCompositionAnswer{2, "II", false};
    run(S, "CBPartComposition");
    EXPECT_EQ(Entry->Names(), std::vector<std::string>{"InsertColumnMark"});
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{171, 0, 2, 0, 0}));
    EXPECT_EQ(Entry->Last()->Lines, std::vector<std::string>{"II"});

    dialogs.BarreAnswer = qv::TQVBarreAnswer{5, 3};
    run(S, "CBBarre");
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{170, 5, 0, 3, 0}));
    dialogs.FlajoletAnswer = qv::TQVFlajoletAnswer{4, true};
    run(S, "CBFlajolet");
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{172, 4, 128, 1, 0}));
    dialogs.BendAnswer = 3;
    run(S, "CBBendUpRelease");
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertBend"});
    // InsertBend records a shorter list than the marks: the type, the answer 3, and one more
    // value.
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{119, 3, 2}));

    // The voice numbers: shown, nothing inserted.
    run(S, "CBVoiceNumber");
    EXPECT_TRUE(Entry->Calls.empty());
    EXPECT_EQ(dialogs.Shown.back(), "TFVoiceNumberProperties");
}

TEST_F(CursorMarksTest, CancelledDialogsInsertNothing) {
    TFFileEditor& editor = Open();
    const std::pair<TQVPaletteKind, const char*> buttons[] = {
        {TQVPaletteKind::pkNotes, "CBAccolade"},       {TQVPaletteKind::pkNotes, "CBTone"},
        {TQVPaletteKind::pkNotes, "CBSize"},           {TQVPaletteKind::pkNotes, "CBTempo"},
        {TQVPaletteKind::pkNotes, "CBBluse"},          {TQVPaletteKind::pkNotes, "CBMeasurePause"},
        {TQVPaletteKind::pkSymbols, "CBMeasureNumber"}, {TQVPaletteKind::pkSymbols, "CBPartComposition"},
        {TQVPaletteKind::pkSymbols, "CBBarre"},        {TQVPaletteKind::pkSymbols, "CBFlajolet"},
        {TQVPaletteKind::pkSymbols, "CBPreBend"},
    };
    // The rehearsal button at the end needs this, as in the dialog test.
    Palette().Values["RehearsalMarkNumeration"] = 1;
    for (const auto& [sheet, button] : buttons) {
        Palette().Sheet = sheet;
        Palette().DownButtons = {button};
        editor.InsertAtCursor(false, false, false, true);
    }
    // The sheet is still pkSymbols from the last pair of the table; a notes button placed last
    // there would send this press to the wrong sheet.
    Palette().DownButtons = {"CBRehearsal"};
    editor.InsertAtCursor(false, false, false, true);
    EXPECT_TRUE(Entry->Calls.empty());
    // Proves that each press opened a dialog: eleven from the table and one for the rehearsal mark
    // make twelve. Without it, buttons that did nothing would also pass.
    EXPECT_EQ(Dialogs().Shown.size(), std::size(buttons) + 1);
    // A cancelled dialog must not write its values back into the palette either.
    EXPECT_TRUE(Palette().SetValues.empty());
}

TEST_F(CursorMarksTest, LyricAndSingleInputReturnToPoint) {
    Preset("Effects", "SingleInput", 1);
    Preset("Effects", "InvertText", 1);
    TFFileEditor& editor = Open();
    Palette().DownButtons = {"CBLyric"};
    editor.InsertAtCursor(false, false, false, true);
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertLyric"});
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{33, 8, 1}));
    EXPECT_EQ(Entry->Last()->Lines, std::vector<std::string>{""});
    EXPECT_EQ(Entry->Last()->Presentation.OffsetY, 300);
    // Only the first click is compared, so further clicks after it do not fail the test.
    EXPECT_EQ(Palette().Clicks.front(), "CBPointNotes");

    // Cleared so that the comparison below sees only the second insertion. The Point button
    // follows the sheet: CBPointNotes before, CBPointSymbols now.
    Palette().Clicks.clear();
    Palette().Sheet = TQVPaletteKind::pkSymbols;
    Palette().DownButtons = {"CBPiano"};
    editor.InsertAtCursor(false, false, false, true);
    EXPECT_EQ(Palette().Clicks, std::vector<std::string>{"CBPointSymbols"});
}

TEST_F(CursorMarksTest, MarksReachTheScore) {
    TFFileEditor& editor = OpenEntryScore();
    Palette().DownButtons = {"CBStaccato"};
    // Taken after opening and before the insertion, so the difference of one is the mark's own
    // undo step.
    const int undoBefore = editor.QVScore->GetUndoCount();
    editor.InsertAtCursor(false, false, false, true);
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertMark"});
    EXPECT_EQ(editor.QVScore->GetUndoCount(), undoBefore + 1);
    EXPECT_TRUE(EntryHost().Messages.empty());
}

} // namespace
} // namespace qvtest
