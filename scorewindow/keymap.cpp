/*
 * Turns a Qt key press into a command value without acting on it. FromQt boils the modifiers down
 * to five flags, MapKey switches on the key, and the arrow and Home/End helpers choose by context:
 * text editing first, then print preview, then the modifiers. A result has one of three forms: an
 * action, an empty command that swallows the key, or PassOn, which hands the key to the inherited
 * handling. Where modifier tests overlap, the first match wins, so the order of the tests is part
 * of the map.
 */
#include "scorewindow/keymap.h"

namespace qv {

TQVKeyShift TQVKeyShift::FromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TQVKeyShift shift;
    shift.Shift = modifiers.testFlag(Qt::ShiftModifier);
    shift.Ctrl = modifiers.testFlag(Qt::ControlModifier);
    shift.Alt = modifiers.testFlag(Qt::AltModifier);
    shift.Keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Which button is down does not matter, so any of them sets the one flag.
    shift.Button = buttons != Qt::NoButton;
    return shift;
}

namespace {

using A = TQVKeyAction;

TQVKeyCommand Do(A action, int step = 0) {
    TQVKeyCommand c;
    c.Action = action;
    c.Step = step;
    return c;
}

// A key of the map whose rows do not match: swallowed.
TQVKeyCommand Consumed() { return {}; }

// Works on a copy and can wrap Consumed() too: the command then has no action but still asks for
// the protection check.
TQVKeyCommand Guard(TQVKeyCommand c) {
    c.Guarded = true;
    return c;
}

TQVKeyCommand WithShift(TQVKeyCommand c, bool shift, bool ctrl = false) {
    c.Shift = shift;
    c.Ctrl = ctrl;
    return c;
}

// Both callers come here with Ctrl held, so the flag is set outright.
TQVKeyCommand Type(char16_t ch) {
    TQVKeyCommand c = Do(A::TypeChar);
    c.Char = ch;
    c.Ctrl = true;
    return c;
}

// Left and Right: the same rows, Step -1 or 1.
TQVKeyCommand HorizontalArrow(int step, TQVKeyShift s, bool text, TQVWindowStyle style) {
    // Text editing wins over the window style and over Alt, so the text keys work even in the
    // preview style.
    if (text)
        return WithShift(Do(step < 0 ? A::TextLeft : A::TextRight), s.Shift, s.Ctrl);
    if (style == TQVWindowStyle::wsPreview)
        return Do(A::ScrollHorizontally, 10 * step);
    // Pairs come before single modifiers, or Ctrl alone would catch them. With Ctrl, Shift and Alt
    // all held this row wins; VerticalArrow tests Ctrl+Alt first, so the same three modifiers with
    // Up step the cursor line instead.
    if (s.Ctrl && s.Shift)
        return Do(A::StepSelectionToNote, step);
    if (s.Ctrl && s.Alt)
        return Do(A::ChangeSymbolEndOffset, step);
    if (s.Ctrl)
        return Do(A::MoveSelectionLeftRight, step);
    if (s.Alt && s.Shift)
        return Do(A::ChangeSymbolLength, step);
    if (s.Alt)
        return Do(A::ResizeSelection, step);
    return WithShift(Do(step < 0 ? A::MoveCursorLeft : A::MoveCursorRight), s.Shift);
}

// Up (-1) and Down (1).
TQVKeyCommand VerticalArrow(int step, TQVKeyShift s, bool text, TQVWindowStyle style) {
    if (text)
        return WithShift(Do(step < 0 ? A::TextUp : A::TextDown), s.Shift, s.Ctrl);
    if (style == TQVWindowStyle::wsPreview)
        return Do(A::ScrollVertically, 10 * step);
    if (s.Ctrl && s.Alt)
        return Do(A::StepCursorLine, -step); // Up raises the note line
    if (s.Ctrl && s.Shift)
        return Do(A::CyclePlacement, step);
    if (s.Ctrl)
        return Do(A::MoveSelectionUpDown, step);
    if (s.Alt && s.Shift)
        return Do(A::TiltSelection, step);
    if (s.Alt)
        return Do(A::ChangeSelectionHeight, step);
    if (s.Shift)
        return Do(A::SetUpDownDirection, step);
    // Shift was taken by the row above, so these moves never carry the extend flag that Left and
    // Right do.
    return Do(step < 0 ? A::MoveCursorUp : A::MoveCursorDown);
}

// Home (start) and End.
TQVKeyCommand HomeEnd(bool end, TQVKeyShift s, bool text, TQVWindowStyle style) {
    if (text)
        return WithShift(Do(end ? A::TextEnd : A::TextHome), s.Shift, s.Ctrl);
    if (style == TQVWindowStyle::wsPreview)
        return Do(end ? A::ScrollToEnd : A::ScrollToStart);
    if (s.Ctrl)
        return WithShift(Do(end ? A::MoveCursorToPieceEnd : A::MoveCursorToPieceStart), s.Shift);
    return WithShift(Do(end ? A::MoveCursorToSystemEnd : A::MoveCursorToSystemStart), s.Shift);
}

// The numeric-pad plus (1) and minus (-1).
TQVKeyCommand PadPlusMinus(int step, TQVKeyShift s) {
    // Alt decides before the others are looked at, so Alt+Ctrl+plus still changes the alignment. A
    // fret step needs Shift, Ctrl and the mouse buttons all up; other combinations are swallowed.
    if (s.Alt)
        return Do(A::ChangeSystemMeasureAlign, step);
    if (!s.Shift && !s.Ctrl && !s.Button)
        return Do(A::StepTabFret, step);
    return Consumed();
}

} // namespace

TQVKeyCommand MapKey(int key, TQVKeyShift s, bool text, TQVWindowStyle style) {
    switch (key) {
    case Qt::Key_Backspace:
        if (text)
            return Guard(Do(A::TextBackspace));
        return Guard(Do(A::DeleteAtCursor, 1));
    case Qt::Key_Backtab:
        return Do(A::PreviousMeasureEnd);
    case Qt::Key_Tab:
        return Do(s.Shift ? A::PreviousMeasureEnd : A::NextMeasureStart);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (text)
            return Guard(Do(A::TextEnter));
        if (s.Ctrl)
            return Guard(Do(A::AddMeasure));
        if (s.Alt)
            return Guard(Do(A::ToggleStaffBreak));
        return Guard(Consumed());
    case Qt::Key_Escape:
        if (text)
            return Do(A::EndTextEdit);
        {
            TQVKeyCommand c = Do(A::ClearSelection);
            c.PassOn = true;
            return c;
        }
    case Qt::Key_Space:
        if (s.Ctrl && text)
            return Type(u' ');
        return Consumed();
    case Qt::Key_PageUp:
        return Do(s.Ctrl ? A::FirstPage : A::PreviousPage);
    case Qt::Key_PageDown:
        return Do(s.Ctrl ? A::LastPage : A::NextPage);
    case Qt::Key_End:
        return HomeEnd(true, s, text, style);
    case Qt::Key_Home:
        return HomeEnd(false, s, text, style);
    case Qt::Key_Left:
        return HorizontalArrow(-1, s, text, style);
    case Qt::Key_Right:
        return HorizontalArrow(1, s, text, style);
    case Qt::Key_Up:
        return VerticalArrow(-1, s, text, style);
    case Qt::Key_Down:
        return VerticalArrow(1, s, text, style);
    case Qt::Key_Insert:
        if (s.Ctrl)
            return Guard(Do(A::CopyToClipboard));
        if (s.Shift)
            return Guard(Do(A::PasteFromClipboard));
        return Guard(Consumed());
    case Qt::Key_Delete:
        // Shift is tested before the text state, so Shift+Delete cuts during text editing as well;
        // Ctrl+Delete removes a measure only when no text is edited.
        if (s.Shift)
            return Guard(Do(A::CutToClipboard));
        if (text)
            return Guard(Do(A::TextDelete));
        if (s.Ctrl)
            return Guard(Do(A::DeleteMeasure));
        return Guard(Do(A::DeleteAtCursor, 0));
    case Qt::Key_C:
        return s.Ctrl ? Guard(Do(A::CopyToClipboard)) : Consumed();
    case Qt::Key_H:
        return s.Ctrl && s.Alt ? Guard(Do(A::AlignSelectionHorizontally)) : Consumed();
    case Qt::Key_M:
        return s.Ctrl ? Guard(Do(A::ToggleMeasureSelection)) : Consumed();
    case Qt::Key_O:
        return s.Ctrl && s.Alt ? Guard(Do(A::OffsetNotes)) : Consumed();
    case Qt::Key_S:
        return s.Ctrl && s.Alt ? Guard(Do(A::AlignSelectionSize)) : Consumed();
    case Qt::Key_V:
        // Ctrl+Alt has to be tested before Ctrl alone, or Ctrl+Alt+V would paste.
        if (s.Ctrl && s.Alt)
            return Guard(Do(A::AlignSelectionVertically));
        return s.Ctrl ? Guard(Do(A::PasteFromClipboard)) : Consumed();
    case Qt::Key_X:
        return s.Ctrl ? Guard(Do(A::CutToClipboard)) : Consumed();
    case Qt::Key_Z:
        if (s.Ctrl && s.Shift)
            return Guard(Do(A::Redo));
        return s.Ctrl ? Guard(Do(A::Undo)) : Consumed();
    case Qt::Key_Plus:
        if (s.Keypad)
            return PadPlusMinus(1, s);
        break; // the main keyboard's plus is not the map's
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        if (s.Keypad)
            return PadPlusMinus(-1, s);
        // Underscore counts as Shift+minus, so Ctrl+Shift+minus types '_' under either key code.
        if (s.Ctrl && text)
            return Type(s.Shift || key == Qt::Key_Underscore ? u'_' : u'-');
        // Unlike the main plus, which leaves the switch and is passed on, an unmatched main minus
        // is swallowed.
        return Consumed();
    default:
        break;
    }
    // PassOn is what separates an unknown key from a swallowed one; the two commands are otherwise
    // equal.
    TQVKeyCommand c;
    c.PassOn = true;
    return c;
}

} // namespace qv
