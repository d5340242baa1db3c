// The key map of the score window: which command a key press stands for,
// decided from the key, the modifiers held, whether a text is edited in
// place and the window style alone. The window's key handler
// (keydispatch.cpp) carries the command out; the map itself touches nothing.
#pragma once

#include "model/scoreview.h"

#include <QtCore/qnamespace.h>

#include <cstdint>

namespace qv {

enum class TQVKeyAction : uint8_t {
    None,                       // nothing (see TQVKeyCommand::PassOn)
    // In-place text editing (Shift and Ctrl held are passed on).
    TextBackspace,
    TextEnter,
    TextDelete,
    TextHome,
    TextEnd,
    TextLeft,
    TextRight,
    TextUp,
    TextDown,
    TypeChar,                   // Char, with Ctrl set
    EndTextEdit,                // SetTextEditItem(nil)
    // Cursor and pages.
    PreviousMeasureEnd,         // Shift+Tab
    NextMeasureStart,           // Tab
    FirstPage,
    PreviousPage,
    NextPage,
    LastPage,
    MoveCursorLeft,             // Extend = Shift
    MoveCursorRight,            // Extend = Shift
    MoveCursorUp,
    MoveCursorDown,
    MoveCursorToSystemStart,    // Extend = Shift
    MoveCursorToSystemEnd,
    MoveCursorToPieceStart,
    MoveCursorToPieceEnd,
    StepCursorLine,             // SetCursorLine(FCursorLine + Step)
    // Scrolling of a print preview.
    ScrollToStart,              // both scroll positions to 0
    ScrollToEnd,                // both scroll positions to their maximum
    ScrollHorizontally,         // by Step pixels
    ScrollVertically,
    // Selection and clipboard.
    ClearSelection,             // ClearSelection(True); PassOn: the key then reaches OnKeyDown
    ToggleMeasureSelection,
    CopyToClipboard,
    CutToClipboard,
    PasteFromClipboard,         // mode 0
    DeleteAtCursor,             // Step 1: DeleteAtCursor(True) (Backspace), 0: (False)
    // Keyboard nudges of the selection (Step -1 or 1).
    MoveSelectionLeftRight,
    MoveSelectionUpDown,
    ResizeSelection,
    ChangeSelectionHeight,
    TiltSelection,
    // Score commands.
    AddMeasure,                 // one measure column at the cursor
    DeleteMeasure,              // the cursor's measure column
    ToggleStaffBreak,
    StepSelectionToNote,        // Step
    ChangeSymbolEndOffset,
    ChangeSymbolLength,
    CyclePlacement,
    SetUpDownDirection,         // -1 stems up, 1 down
    OffsetNotes,
    AlignSelectionHorizontally,
    AlignSelectionVertically,
    AlignSelectionSize,
    Undo,
    Redo,
    ChangeSystemMeasureAlign,   // Step
    StepTabFret,                // Step 1 up, -1 down
};

struct TQVKeyCommand {
    TQVKeyAction Action = TQVKeyAction::None;
    // Direction or amount: -1 / 1 for steps, pixels for the preview scrolls.
    int Step = 0;
    // Shift held (extends the selection, or the text selection); Ctrl held
    // (text moves by word, typed characters).
    bool Shift = false;
    bool Ctrl = false;
    // The character TypeChar types.
    char16_t Char = 0;
    // The score's protection is asked first (which tells the user); on a
    // protected score nothing happens.
    bool Guarded = false;
    // The inherited key handling (OnKeyDown) runs after the command: for keys
    // the map does not know, and for Esc outside text editing.
    bool PassOn = false;

    bool operator==(const TQVKeyCommand&) const = default;
};

// The modifiers of a key press in the terms of the map. Keypad tells a
// numeric-pad key; Button that a mouse button is held.
struct TQVKeyShift {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
    bool Keypad = false;
    bool Button = false;

    static TQVKeyShift FromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
};

// The command of a key press (Qt key code). Shift+Tab may come as
// Key_Backtab, Ctrl+Shift+minus as Key_Underscore; the numeric-pad plus and
// minus keys carry Keypad.
TQVKeyCommand MapKey(int key, TQVKeyShift shift, bool textEdited, TQVWindowStyle style);

} // namespace qv
