// The key map of the score window, row by row: key, modifiers, text edited
// and window style against the command it gives.
#include <gtest/gtest.h>

#include "scorewindow/keymap.h"

#include <string>
#include <vector>

using namespace qv;

namespace {

using A = TQVKeyAction;
// The table uses just these two window styles, so Describe can tell them apart with a single
// preview flag; a row in a further style would read as preview 0.
constexpr auto Normal = TQVWindowStyle::wsNormal;
constexpr auto Preview = TQVWindowStyle::wsPreview;

// Modifiers by letter: S Shift, C Ctrl, A Alt, P numeric pad, B a mouse button.
TQVKeyShift Mods(const std::string& m) {
    // Each flag is looked up by its own letter, so order and repeats make no difference: "PCA" and
    // "ACP" both give Keypad, Ctrl and Alt. All five flags are assigned, so an empty string means
    // no modifier at all, whatever a new TQVKeyShift starts with. A letter outside the five is
    // ignored without a failure, so a typing slip in a row would quietly test fewer modifiers.
    TQVKeyShift s;
    s.Shift = m.find('S') != std::string::npos;
    s.Ctrl = m.find('C') != std::string::npos;
    s.Alt = m.find('A') != std::string::npos;
    s.Keypad = m.find('P') != std::string::npos;
    s.Button = m.find('B') != std::string::npos;
    return s;
}

// Builds an expected command in one expression inside the table. Each setter changes the held
// command and returns the same object, so calls can be chained on a temporary; the row then copies
// the result before that temporary ends.
struct Cmd {
    TQVKeyCommand c;
    // A field that no setter touches keeps the value a new TQVKeyCommand has, so a row states only
    // what differs from that. The step carries the direction, as in -1 for Left and 1 for Right,
    // and stays 0 for actions that have none.
    Cmd(A action, int step = 0) {
        c.Action = action;
        c.Step = step;
    }
    // Independent of the action: Return without modifiers expects this flag together with A::None,
    // while an unmatched letter such as C without Ctrl expects A::None without it.
    Cmd& Guarded() {
        c.Guarded = true;
        return *this;
    }
    // Set only where Shift is handed on with the command. Where Shift has already chosen the
    // action it is left out: Left with Ctrl and Shift gives StepSelectionToNote with no Shift
    // flag, but Left with Shift alone gives MoveCursorLeft with it.
    Cmd& Shift() {
        c.Shift = true;
        return *this;
    }
    // Follows the same rule as Shift: End with Ctrl in an edited text hands Ctrl on with TextEnd,
    // but outside a text Ctrl picks MoveCursorToPieceEnd and is not reported again.
    Cmd& Ctrl() {
        c.Ctrl = true;
        return *this;
    }
    // Can go with a real action as well: Esc outside a text clears the selection and is still
    // passed on.
    Cmd& PassOn() {
        c.PassOn = true;
        return *this;
    }
    // Sets Ctrl too, because the rows that type a character all hold Ctrl and expect it in the
    // command. A row using this needs no further Ctrl() call.
    Cmd& Char(char16_t ch) {
        c.Char = ch;
        c.Ctrl = true;
        return *this;
    }
};

// The key belongs to the map but does nothing here, so it is swallowed: PassOn stays as a new
// command has it. This is the difference from Unmapped, and mixing up the two would change which
// keys reach the inherited handler.
Cmd Nothing() { return Cmd(A::None); }
// PassOn() gives a reference to the temporary, but the return type is a value, so the command is
// copied out before the temporary is gone.
Cmd Unmapped() { return Cmd(A::None).PassOn(); }

// Filled by position in the table's braces, so the order of the fields is part of every row; a new
// field has to go at the end or be added to all rows.
struct Row {
    int key;
    std::string mods;
    // True while a text is being edited. Many keys change their action with it, while Tab and the
    // page keys give the same one either way.
    bool text;
    TQVWindowStyle style;
    Cmd expected;
};

// Identifies the failing row, since all rows share one assertion line. Flags print as 0 or 1 and
// the key in decimal: Space with Ctrl in an edited text reads "key 32 mods 'C' text 1 preview 0".
std::string Describe(const Row& r) {
    return "key " + std::to_string(r.key) + " mods '" + r.mods + "' text " +
           std::to_string(r.text) + " preview " + std::to_string(r.style == Preview);
}

// Spells out both sides of a mismatch field by field, so the differing one can be found by eye.
// The action and the character appear as numbers; an underscore, for example, reads as char 95.
std::string Describe(const TQVKeyCommand& c) {
    return "action " + std::to_string(int(c.Action)) + " step " + std::to_string(c.Step) + " shift " +
           std::to_string(c.Shift) + " ctrl " + std::to_string(c.Ctrl) + " char " + std::to_string(int(c.Char)) +
           " guarded " + std::to_string(c.Guarded) + " passon " + std::to_string(c.PassOn);
}

TEST(KeyMap, EveryRowGivesItsCommand) {
    // Rows with more modifiers than an action needs pin down which check wins, and that is not the
    // same for all arrows. Left with Ctrl, Alt and Shift acts like Ctrl+Shift
    // (StepSelectionToNote), but Up with the same three acts like Ctrl+Alt (StepCursorLine).
    // Reordering the checks in the map can therefore break one arrow and leave the other intact.
    // The rows do not depend on each other, so their order is free.
    const std::vector<Row> rows = {
        // Backspace: guarded; text first.
        {Qt::Key_Backspace, "", true, Normal, Cmd(A::TextBackspace).Guarded()},
        {Qt::Key_Backspace, "CS", true, Normal, Cmd(A::TextBackspace).Guarded()},
        {Qt::Key_Backspace, "", false, Normal, Cmd(A::DeleteAtCursor, 1).Guarded()},
        {Qt::Key_Backspace, "A", false, Preview, Cmd(A::DeleteAtCursor, 1).Guarded()},
        // Tab: Shift goes back a measure, to its end; text editing does not matter.
        {Qt::Key_Tab, "", false, Normal, Cmd(A::NextMeasureStart)},
        {Qt::Key_Tab, "C", true, Normal, Cmd(A::NextMeasureStart)},
        {Qt::Key_Tab, "S", false, Normal, Cmd(A::PreviousMeasureEnd)},
        {Qt::Key_Backtab, "S", true, Normal, Cmd(A::PreviousMeasureEnd)},
        {Qt::Key_Backtab, "", false, Normal, Cmd(A::PreviousMeasureEnd)},
        // Enter (main and pad): guarded throughout, also where nothing follows.
        {Qt::Key_Return, "", true, Normal, Cmd(A::TextEnter).Guarded()},
        {Qt::Key_Enter, "C", true, Normal, Cmd(A::TextEnter).Guarded()},
        {Qt::Key_Return, "C", false, Normal, Cmd(A::AddMeasure).Guarded()},
        {Qt::Key_Return, "CA", false, Normal, Cmd(A::AddMeasure).Guarded()},
        {Qt::Key_Return, "A", false, Normal, Cmd(A::ToggleStaffBreak).Guarded()},
        {Qt::Key_Return, "S", false, Normal, Nothing().Guarded()},
        {Qt::Key_Return, "", false, Normal, Nothing().Guarded()},
        // Esc: ends the text edit; else clears the selection and goes on to OnKeyDown.
        {Qt::Key_Escape, "", true, Normal, Cmd(A::EndTextEdit)},
        {Qt::Key_Escape, "S", false, Normal, Cmd(A::ClearSelection).PassOn()},
        // Space: only Ctrl while a text is edited.
        {Qt::Key_Space, "C", true, Normal, Cmd(A::TypeChar).Char(u' ')},
        {Qt::Key_Space, "", true, Normal, Nothing()},
        {Qt::Key_Space, "C", false, Normal, Nothing()},
        // Pages, also while a text is edited.
        {Qt::Key_PageUp, "C", false, Normal, Cmd(A::FirstPage)},
        {Qt::Key_PageUp, "", true, Normal, Cmd(A::PreviousPage)},
        {Qt::Key_PageUp, "S", false, Preview, Cmd(A::PreviousPage)},
        {Qt::Key_PageDown, "CS", false, Normal, Cmd(A::LastPage)},
        {Qt::Key_PageDown, "", true, Normal, Cmd(A::NextPage)},
        // End and Home.
        {Qt::Key_End, "S", true, Preview, Cmd(A::TextEnd).Shift()},
        {Qt::Key_End, "C", true, Normal, Cmd(A::TextEnd).Ctrl()},
        {Qt::Key_End, "C", false, Preview, Cmd(A::ScrollToEnd)},
        {Qt::Key_End, "C", false, Normal, Cmd(A::MoveCursorToPieceEnd)},
        {Qt::Key_End, "CS", false, Normal, Cmd(A::MoveCursorToPieceEnd).Shift()},
        {Qt::Key_End, "", false, Normal, Cmd(A::MoveCursorToSystemEnd)},
        {Qt::Key_End, "AS", false, Normal, Cmd(A::MoveCursorToSystemEnd).Shift()},
        {Qt::Key_Home, "", true, Normal, Cmd(A::TextHome)},
        {Qt::Key_Home, "S", false, Preview, Cmd(A::ScrollToStart)},
        {Qt::Key_Home, "C", false, Normal, Cmd(A::MoveCursorToPieceStart)},
        {Qt::Key_Home, "S", false, Normal, Cmd(A::MoveCursorToSystemStart).Shift()},
        // Left.
        {Qt::Key_Left, "CS", true, Normal, Cmd(A::TextLeft).Shift().Ctrl()},
        {Qt::Key_Left, "", true, Preview, Cmd(A::TextLeft)},
        {Qt::Key_Left, "CA", false, Preview, Cmd(A::ScrollHorizontally, -10)},
        {Qt::Key_Left, "CS", false, Normal, Cmd(A::StepSelectionToNote, -1)},
        {Qt::Key_Left, "CAS", false, Normal, Cmd(A::StepSelectionToNote, -1)},
        {Qt::Key_Left, "CA", false, Normal, Cmd(A::ChangeSymbolEndOffset, -1)},
        {Qt::Key_Left, "C", false, Normal, Cmd(A::MoveSelectionLeftRight, -1)},
        {Qt::Key_Left, "AS", false, Normal, Cmd(A::ChangeSymbolLength, -1)},
        {Qt::Key_Left, "A", false, Normal, Cmd(A::ResizeSelection, -1)},
        {Qt::Key_Left, "S", false, Normal, Cmd(A::MoveCursorLeft).Shift()},
        {Qt::Key_Left, "", false, Normal, Cmd(A::MoveCursorLeft)},
        // Right.
        {Qt::Key_Right, "C", true, Normal, Cmd(A::TextRight).Ctrl()},
        {Qt::Key_Right, "", false, Preview, Cmd(A::ScrollHorizontally, 10)},
        {Qt::Key_Right, "CS", false, Normal, Cmd(A::StepSelectionToNote, 1)},
        {Qt::Key_Right, "CA", false, Normal, Cmd(A::ChangeSymbolEndOffset, 1)},
        {Qt::Key_Right, "C", false, Normal, Cmd(A::MoveSelectionLeftRight, 1)},
        {Qt::Key_Right, "AS", false, Normal, Cmd(A::ChangeSymbolLength, 1)},
        {Qt::Key_Right, "A", false, Normal, Cmd(A::ResizeSelection, 1)},
        {Qt::Key_Right, "S", false, Normal, Cmd(A::MoveCursorRight).Shift()},
        {Qt::Key_Right, "", false, Normal, Cmd(A::MoveCursorRight)},
        // Up: Ctrl+Alt raises the note line.
        {Qt::Key_Up, "S", true, Normal, Cmd(A::TextUp).Shift()},
        {Qt::Key_Up, "A", false, Preview, Cmd(A::ScrollVertically, -10)},
        {Qt::Key_Up, "CA", false, Normal, Cmd(A::StepCursorLine, 1)},
        {Qt::Key_Up, "CAS", false, Normal, Cmd(A::StepCursorLine, 1)},
        {Qt::Key_Up, "CS", false, Normal, Cmd(A::CyclePlacement, -1)},
        {Qt::Key_Up, "C", false, Normal, Cmd(A::MoveSelectionUpDown, -1)},
        {Qt::Key_Up, "AS", false, Normal, Cmd(A::TiltSelection, -1)},
        {Qt::Key_Up, "A", false, Normal, Cmd(A::ChangeSelectionHeight, -1)},
        {Qt::Key_Up, "S", false, Normal, Cmd(A::SetUpDownDirection, -1)},
        {Qt::Key_Up, "", false, Normal, Cmd(A::MoveCursorUp)},
        // Down.
        {Qt::Key_Down, "", true, Normal, Cmd(A::TextDown)},
        {Qt::Key_Down, "", false, Preview, Cmd(A::ScrollVertically, 10)},
        {Qt::Key_Down, "CA", false, Normal, Cmd(A::StepCursorLine, -1)},
        {Qt::Key_Down, "CS", false, Normal, Cmd(A::CyclePlacement, 1)},
        {Qt::Key_Down, "C", false, Normal, Cmd(A::MoveSelectionUpDown, 1)},
        {Qt::Key_Down, "AS", false, Normal, Cmd(A::TiltSelection, 1)},
        {Qt::Key_Down, "A", false, Normal, Cmd(A::ChangeSelectionHeight, 1)},
        {Qt::Key_Down, "S", false, Normal, Cmd(A::SetUpDownDirection, 1)},
        {Qt::Key_Down, "", false, Normal, Cmd(A::MoveCursorDown)},
        // Insert: guarded.
        {Qt::Key_Insert, "C", false, Normal, Cmd(A::CopyToClipboard).Guarded()},
        {Qt::Key_Insert, "CS", true, Normal, Cmd(A::CopyToClipboard).Guarded()},
        {Qt::Key_Insert, "S", false, Normal, Cmd(A::PasteFromClipboard).Guarded()},
        {Qt::Key_Insert, "", false, Normal, Nothing().Guarded()},
        // Delete: Shift cuts even while a text is edited.
        {Qt::Key_Delete, "S", true, Normal, Cmd(A::CutToClipboard).Guarded()},
        {Qt::Key_Delete, "", true, Normal, Cmd(A::TextDelete).Guarded()},
        {Qt::Key_Delete, "C", true, Normal, Cmd(A::TextDelete).Guarded()},
        {Qt::Key_Delete, "C", false, Normal, Cmd(A::DeleteMeasure).Guarded()},
        {Qt::Key_Delete, "", false, Normal, Cmd(A::DeleteAtCursor, 0).Guarded()},
        // Letters: guarded once the modifiers match, swallowed otherwise.
        {Qt::Key_C, "C", false, Normal, Cmd(A::CopyToClipboard).Guarded()},
        {Qt::Key_C, "", false, Normal, Nothing()},
        {Qt::Key_C, "", true, Normal, Nothing()},
        {Qt::Key_H, "CA", false, Normal, Cmd(A::AlignSelectionHorizontally).Guarded()},
        {Qt::Key_H, "C", false, Normal, Nothing()},
        {Qt::Key_M, "C", false, Normal, Cmd(A::ToggleMeasureSelection).Guarded()},
        {Qt::Key_M, "S", false, Normal, Nothing()},
        {Qt::Key_O, "CA", false, Normal, Cmd(A::OffsetNotes).Guarded()},
        {Qt::Key_O, "A", false, Normal, Nothing()},
        {Qt::Key_S, "CA", false, Normal, Cmd(A::AlignSelectionSize).Guarded()},
        {Qt::Key_S, "C", false, Normal, Nothing()},
        {Qt::Key_V, "CA", false, Normal, Cmd(A::AlignSelectionVertically).Guarded()},
        {Qt::Key_V, "C", false, Normal, Cmd(A::PasteFromClipboard).Guarded()},
        {Qt::Key_V, "A", false, Normal, Nothing()},
        {Qt::Key_X, "C", false, Normal, Cmd(A::CutToClipboard).Guarded()},
        {Qt::Key_X, "", false, Normal, Nothing()},
        {Qt::Key_Z, "CS", false, Normal, Cmd(A::Redo).Guarded()},
        {Qt::Key_Z, "C", false, Normal, Cmd(A::Undo).Guarded()},
        {Qt::Key_Z, "S", false, Normal, Nothing()},
        // Numeric-pad plus and minus: Alt aligns the system, nothing at all steps the fret.
        {Qt::Key_Plus, "PA", false, Normal, Cmd(A::ChangeSystemMeasureAlign, 1)},
        {Qt::Key_Plus, "PCA", false, Normal, Cmd(A::ChangeSystemMeasureAlign, 1)},
        {Qt::Key_Plus, "P", false, Normal, Cmd(A::StepTabFret, 1)},
        {Qt::Key_Plus, "PC", false, Normal, Nothing()},
        {Qt::Key_Plus, "PS", false, Normal, Nothing()},
        {Qt::Key_Plus, "PB", false, Normal, Nothing()},
        {Qt::Key_Minus, "PA", false, Normal, Cmd(A::ChangeSystemMeasureAlign, -1)},
        {Qt::Key_Minus, "P", true, Normal, Cmd(A::StepTabFret, -1)},
        {Qt::Key_Minus, "PC", false, Normal, Nothing()},
        // The main keyboard's minus: typed with Ctrl into an edited text.
        {Qt::Key_Minus, "CS", true, Normal, Cmd(A::TypeChar).Char(u'_')},
        {Qt::Key_Underscore, "CS", true, Normal, Cmd(A::TypeChar).Char(u'_')},
        {Qt::Key_Minus, "C", true, Normal, Cmd(A::TypeChar).Char(u'-')},
        {Qt::Key_Minus, "", true, Normal, Nothing()},
        {Qt::Key_Minus, "C", false, Normal, Nothing()},
        {Qt::Key_Underscore, "S", false, Normal, Nothing()},
        // Keys that are not the map's reach the inherited handler.
        {Qt::Key_Plus, "", false, Normal, Unmapped()},
        {Qt::Key_A, "C", false, Normal, Unmapped()},
        {Qt::Key_F5, "", true, Normal, Unmapped()},
        {Qt::Key_1, "", false, Normal, Unmapped()},
    };
    // EXPECT_EQ rather than ASSERT_EQ lets the loop go on after a mismatch, so one run reports
    // every row that a change to the map has affected.
    for (const Row& r : rows) {
        // The row's whole situation goes in as arguments, so no window or key event has to be set
        // up for a test.
        const TQVKeyCommand got = MapKey(r.key, Mods(r.mods), r.text, r.style);
        EXPECT_EQ(got, r.expected.c) << Describe(r) << "\n got " << Describe(got) << "\n want "
                                     << Describe(r.expected.c);
    }
}

TEST(KeyMap, ModifiersComeFromQt) {
    // Alt is left out of this mixture on purpose of the check below: a conversion that set every
    // flag would pass the first expectation but fail on Alt.
    const TQVKeyShift s =
        TQVKeyShift::FromQt(Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier, Qt::LeftButton);
    EXPECT_TRUE(s.Ctrl && s.Shift && s.Keypad && s.Button);
    EXPECT_FALSE(s.Alt);
    // With the button argument omitted, Button has to come out false, just like the four keyboard
    // flags.
    const TQVKeyShift none = TQVKeyShift::FromQt(Qt::NoModifier);
    EXPECT_FALSE(none.Ctrl || none.Shift || none.Alt || none.Keypad || none.Button);
    // Alt was expected to be false in both cases above, so a conversion that never sets it would
    // pass them; this line rules that out.
    EXPECT_TRUE(TQVKeyShift::FromQt(Qt::AltModifier).Alt);
}

} // namespace
