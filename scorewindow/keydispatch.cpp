// The keyboard road of the score window: a key press goes through the key
// map (keymap.cpp) and its command is carried out here; typed text goes to
// the edited text; and the three small operations keys reach (the measure
// selection, the system's measure alignment, the chord-note selection).
#include "editing/editing.h"
#include "layout/layoutrecords.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/exception.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace qv {

namespace {

using A = TQVKeyAction;

bool IsArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

// Returns true when the key is used up here and false when the caller should pass it on. Without a
// score every key is used up. A guarded command on a protected score is swallowed too: it does
// nothing, yet the key goes no further.
bool TQVWindow::KeyDown(int key, TQVKeyShift shift) {
    RestartBlink();
    TQVScore* score = Score();
    if (!score) return true;
    const TQVKeyCommand command = MapKey(key, shift, TextEditItem() != nullptr, Style);
    // A key without a command leaves early here. An empty command that does not pass on continues,
    // does nothing in RunKeyCommand and counts as handled.
    if (command.Action == A::None && command.PassOn) return false;
    if (command.Guarded && score->IsProtected()) return true;
    // A command that refuses (a damaged clip on the clipboard, say) tells
    // the user and leaves the score as it was.
    try {
        RunKeyCommand(command);
    } catch (const EQVError& e) {
        // The key still counts as handled after a refusal, so it does not reach another handler.
        // Exceptions of other types are not caught here.
        if (score->OnShowMessage) score->OnShowMessage(e.what());
        return true;
    }
    // A command can be carried out and its key still be passed on, so the answer follows PassOn
    // and not whether something ran.
    return !command.PassOn;
}

// Needs a score, since the pointer is dereferenced unchecked; KeyDown has returned before this
// point when there is none.
void TQVWindow::RunKeyCommand(const TQVKeyCommand& c) {
    TQVScore& score = *Score();
    TQVEditing& editing = EditingOf(score);
    // A scroll bar moved to a document position (clamped by the handler).
    auto scrollTo = [this](QScrollBar* bar, int position) {
        if (bar) ScrollBarScroll(bar, TQVScrollCode::scPosition, position);
    };
    switch (c.Action) {
    case A::None: break;
    case A::TextBackspace: TextBackspace(); break;
    case A::TextEnter: TextEnter(); break;
    case A::TextDelete: TextDelete(); break;
    case A::TextHome: TextHome(c.Shift); break;
    case A::TextEnd: TextEnd(c.Shift); break;
    case A::TextLeft: TextLeft(c.Shift, c.Ctrl); break;
    case A::TextRight: TextRight(c.Shift, c.Ctrl); break;
    case A::TextUp: TextUp(c.Shift); break;
    case A::TextDown: TextDown(c.Shift); break;
    case A::TypeChar: TypeChar(c.Char, c.Ctrl); break;
    case A::EndTextEdit: SetTextEditItem(nullptr); break;
    case A::PreviousMeasureEnd: SetCursorMeasureTick(FCursorPiece, FCursorMeasure - 1, 10000, true); break;
    case A::NextMeasureStart: SetCursorMeasureTick(FCursorPiece, FCursorMeasure + 1, 0, true); break;
    case A::FirstPage: SetCursorPage(0); break;
    case A::PreviousPage: SetCursorPage(FCursorPage - 1); break;
    case A::NextPage: SetCursorPage(FCursorPage + 1); break;
    // Pages count from 0, so the last one is the count less one.
    case A::LastPage: SetCursorPage(LaidOutPageCount(score) - 1); break;
    case A::MoveCursorLeft: MoveCursorLeft(c.Shift, false); break;
    case A::MoveCursorRight: MoveCursorRight(c.Shift, false, true, false); break;
    case A::MoveCursorUp: MoveCursorUp(false); break;
    case A::MoveCursorDown: MoveCursorDown(false); break;
    case A::MoveCursorToSystemStart: MoveCursorToSystemStart(c.Shift); break;
    case A::MoveCursorToSystemEnd: MoveCursorToSystemEnd(c.Shift); break;
    case A::MoveCursorToPieceStart: MoveCursorToPieceStart(c.Shift); break;
    case A::MoveCursorToPieceEnd: MoveCursorToPieceEnd(c.Shift); break;
    case A::StepCursorLine: SetCursorLine(FCursorLine + c.Step); break;
    case A::ScrollToStart:
        scrollTo(FHorzScrollBar, 0);
        scrollTo(FVertScrollBar, 0);
        break;
    case A::ScrollToEnd:
        // The bar is tested here as well, because maximum() is read before scrollTo can check for
        // null.
        if (FHorzScrollBar) scrollTo(FHorzScrollBar, FHorzScrollBar->maximum());
        if (FVertScrollBar) scrollTo(FVertScrollBar, FVertScrollBar->maximum());
        break;
    case A::ScrollHorizontally:
        // The new position is the bar's value less the pages' offset plus the step. A value of
        // 300, an offset of 20 and a step of 50 give 330.
        if (FHorzScrollBar) scrollTo(FHorzScrollBar, FHorzScrollBar->value() - FPagesLeft + c.Step);
        break;
    case A::ScrollVertically:
        if (FVertScrollBar) scrollTo(FVertScrollBar, FVertScrollBar->value() - FPagesTop + c.Step);
        break;
    case A::ClearSelection: ClearSelection(true); break;
    case A::ToggleMeasureSelection: ToggleMeasureSelection(); break;
    case A::CopyToClipboard: CopyToClipboard(); break;
    case A::CutToClipboard: CutToClipboard(); break;
    case A::PasteFromClipboard: PasteFromClipboard(0); break;
    // Step serves as a flag here: any value other than 0 means true.
    case A::DeleteAtCursor: DeleteAtCursor(c.Step != 0); break;
    case A::MoveSelectionLeftRight: MoveSelectionLeftRight(c.Step); break;
    case A::MoveSelectionUpDown: MoveSelectionUpDown(c.Step); break;
    case A::ResizeSelection: ResizeSelection(c.Step); break;
    case A::ChangeSelectionHeight: ChangeSelectionHeight(c.Step); break;
    case A::TiltSelection: TiltSelection(c.Step); break;
    case A::AddMeasure: score.AddMeasures(1, false, false); break;
    case A::DeleteMeasure: score.DeleteMeasures(1, false); break;
    case A::ToggleStaffBreak: editing.ToggleStaffBreak(false); break;
    case A::StepSelectionToNote: editing.StepSelectionToNote(c.Step); break;
    case A::ChangeSymbolEndOffset: editing.ChangeSymbolEndOffset(c.Step); break;
    case A::ChangeSymbolLength: editing.ChangeSymbolLength(c.Step); break;
    case A::CyclePlacement: editing.CyclePlacement(c.Step); break;
    case A::SetUpDownDirection: editing.SetUpDownDirection(c.Step); break;
    case A::OffsetNotes: editing.OffsetNotes(); break;
    case A::AlignSelectionHorizontally: editing.AlignSelectionHorizontally(); break;
    case A::AlignSelectionVertically: editing.AlignSelectionVertically(); break;
    case A::AlignSelectionSize: editing.AlignSelectionSize(); break;
    case A::Undo: score.Undo(1); break;
    case A::Redo: score.Redo(1); break;
    case A::ChangeSystemMeasureAlign: ChangeSystemMeasureAlign(c.Step); break;
    // Only the sign of the step matters: above 0 is true, 0 and below are false.
    case A::StepTabFret: editing.StepTabFret(c.Step > 0); break;
    }
}

// Feeds the text one UTF-16 unit at a time, so a character beyond the basic plane arrives as two
// calls. The edited item is looked up before each unit, and the rest is dropped once no text is
// being edited.
void TQVWindow::TypeText(const QString& text, bool ctrl) {
    for (const QChar ch : text) {
        if (!TextEditItem()) return;
        TypeChar(ch.unicode(), ctrl);
    }
}

void TQVWindow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const TQVKeyShift shift = TQVKeyShift::FromQt(event->modifiers(), QApplication::mouseButtons());
    // The map's own typing (Ctrl+Space, Ctrl+minus) is not typed again.
    const bool typed = Score() && MapKey(key, shift, TextEditItem() != nullptr, Style).Action == A::TypeChar;
    // Being passed on does not stop typing: an ordinary letter that has no command goes to the
    // outer handlers first and then reaches the edited text below.
    if (KeyDown(key, shift)) {
        event->accept();
    } else {
        int k = key;
        if (OnKeyDown) OnKeyDown(k, event->modifiers());
        // The base class ignores the key, which lets Qt offer it to the parent widget.
        QWidget::keyPressEvent(event);
    }
    // The typed character (a Delete key's text is not one).
    QString text = event->text();
    // Keys such as the arrows carry no text and end here.
    if (text.isEmpty() || typed || key == Qt::Key_Delete) return;
    if (OnKeyPress) {
        QString passed;
        for (const QChar ch : text) {
            // The handler works on a local copy. A character it sets to 0 is left out, any other
            // value takes the place of the typed one.
            char16_t c = ch.unicode();
            OnKeyPress(c);
            if (c != 0) passed.append(QChar(c));
        }
        text = passed;
    }
    // Looked up again, since the command or a handler may have begun or ended the editing; without
    // an edited text the characters are discarded.
    if (TextEditItem()) TypeText(text, event->modifiers().testFlag(Qt::ControlModifier));
}

void TQVWindow::keyReleaseEvent(QKeyEvent* event) {
    int key = event->key();
    if (OnKeyUp) OnKeyUp(key, event->modifiers());
    // A released arrow key stops here, whereas other keys go to the base class and may travel on
    // to the parent. The test reads the key from the event again, independent of what the handler
    // did with the local copy.
    if (IsArrow(event->key())) {
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// --- operations reached from keys ----------------------------------------------------

void TQVWindow::ToggleMeasureSelection() {
    // Works on the column under the cursor and switches all its measure handles together. If at
    // least one is selected they are all deselected, otherwise all are selected: one selected out
    // of four leaves none, and the next press selects four.
    const TQVColumnLayout* column = ColumnLayoutAt(GetCurrentPiece(), FCursorMeasure);
    if (!column) return;
    std::vector<TQVCalcItem*> areas;
    const size_t n = std::min<size_t>(column->ItemCount, column->Items.size());
    for (size_t i = 0; i < n; ++i)
        if (column->Items[i]->Kind == CalcKind::MeasureHandle) areas.push_back(column->Items[i].get());
    // Decided once, before the loop, because the loop itself changes what is selected.
    const bool anySelected = std::any_of(areas.begin(), areas.end(), [this](auto* a) { return IsSelected(a); });
    for (TQVCalcItem* area : areas) {
        if (anySelected) DeselectItem(area);
        else SelectItem(area, true);
    }
}

void TQVWindow::ChangeSystemMeasureAlign(int delta) {
    TQVScore* score = Score();
    TQVPiece* piece = GetCurrentPiece();
    // The cursor can stand past the last column, where there is no measure to align.
    if (!score || !piece || FCursorMeasure >= piece->GetColumnCount()) return;
    // The system's alignment value as the layout reads it: the low seven
    // bits of its byte less 50 (0 when it holds none).
    TQVSystemAlignment* alignment = &piece->SystemAlignment();
    const TQVViewStyle style = score->ViewStyle();
    // The composition and piece styles keep the alignment in the piece; every other style keeps it
    // in the current part and therefore needs one.
    if (style != TQVViewStyle::vsComposition && style != TQVViewStyle::vsPiece) {
        TQVPart* part = GetCurrentPart();
        if (!part) return;
        alignment = &part->SystemAlignment();
    }
    const int system = GetCursorSystemIndex();
    // A system without a stored byte reads as 0. The top bit is masked off, so 208 gives 80 and
    // thus an alignment of 30.
    const int bits = system < alignment->Count() ? alignment->GetByte(system) & 0x7F : 0;
    int v = (bits >= 50 ? bits - 50 : 0) + delta;
    if (v < 0) v = 1;
    else if (v > 100) v = 100;
    // The 50 is added back for storing: 30 with a step of 5 becomes 35 and is written as 85. The
    // upper limit of 100 gives 150, which still fits the byte.
    EditingOf(*score).SetSystemMeasureAlign(static_cast<uint8_t>(v + 50), 128, 0);
}

// Steps through the notes that start at the cursor in its staff and voice, wrapping around. With
// A, B and C in the column and B selected, direction 0 takes C and direction 1 takes A; with C
// selected, direction 0 returns to A.
void TQVWindow::SelectNoteAtCursor(int direction) {
    TQVPiece* piece = GetCurrentPiece();
    const TQVPart* part = GetCurrentPart();
    if (!piece || !part || FCursorMeasure >= piece->GetColumnCount()) return;
    const TQVColumnLayout* column = ColumnLayoutAt(piece, FCursorMeasure);
    const TQVStaff* staff = CursorVoiceStaff();
    // The voice index is checked against the staff first; with no such voice there is nothing to
    // select.
    const TQVVoice* voice =
        staff && FCursorVoice >= 0 && FCursorVoice < staff->GetVoiceCount() ? staff->GetVoice(FCursorVoice) : nullptr;
    if (!column || !voice) return;
    // A candidate is a note, not a grace note, in the current part, starting exactly at the
    // cursor's tick, on its staff and in its voice.
    auto candidate = [&](const TQVCalcItem* c) {
        if (c->Kind != CalcKind::Element || !c->Item || c->Item->ItemType() != itNote) return false;
        if (dynamic_cast<const TQVVorschlag*>(c->Item->Owner())) return false; // a grace note
        const TQVMeasure* measure = c->Item->GetMeasure();
        if (!measure || measure->Part() != part) return false;
        if (MeasureItem::StartOf(c->Item) != FCursorTick) return false;
        if (MeasureItem::AddressOf(*measure, c->Item).StaffIndex != FCursorStaff) return false;
        return MeasureItem::InVoice(*measure, c->Item, voice->VoiceId());
    };
    // Selected: the same score item of the same kind filed under the column.
    const TQVSelPiece* record = FindSelPiece(piece);
    const std::vector<TQVCalcItem*>* list = record ? record->MeasureList(column->Index) : nullptr;
    // Entries are compared by item and kind instead of by address, so a selected note is
    // recognised even if the selection holds a different entry for it.
    auto selected = [&](const TQVCalcItem* c) {
        return list && std::any_of(list->begin(), list->end(),
                                   [c](const TQVCalcItem* e) { return e->Item == c->Item && e->Kind == c->Kind; });
    };
    const int n = static_cast<int>(std::min<size_t>(column->ItemCount, column->Items.size()));
    TQVCalcItem* first = nullptr;
    TQVCalcItem* taken = nullptr;
    bool metSelected = false;
    for (int k = 0; k < n && !taken; ++k) {
        // A direction below 1 walks the column forwards, 1 and above backwards; the same loop then
        // serves both.
        TQVCalcItem* c = column->Items[static_cast<size_t>(direction < 1 ? k : n - 1 - k)].get();
        if (!candidate(c)) continue;
        if (!first) first = c;
        // The candidate right after the first selected one is taken, which ends the loop.
        if (metSelected) taken = c;
        else if (selected(c)) metSelected = true;
    }
    // Nothing was selected, or the selected note was the last one met: start again from the first
    // candidate. A single note is simply selected again.
    if (!taken) taken = first;
    if (!taken) return;
    // The selection is cleared only now, after the search, because the search reads the
    // selection's own list.
    ClearSelection(true);
    SelectItem(taken, true);
}

} // namespace qv
