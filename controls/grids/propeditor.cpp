/*
 * Fits the in-place editor to the current cell of a property view and writes its values into the
 * current node. UpdateContents sets the editor up for a cell in a fixed order: property kind,
 * picker, button width, column width and then the button itself, each step using results of the
 * earlier ones. Choices from the list or picker, arrow steps and Enter all end in Store, which
 * writes the cell and shows what the node made of it. Typed text is instead reported to the view
 * and may stay pending until Enter, another store or the loss of focus.
 */
#include "controls/grids/propeditor.h"

#include "controls/grids/gridtext.h"
#include "controls/grids/propertyview.h"
#include "platform/graphics/canvas.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>
#include <QKeyEvent>

namespace qv {

TPropInplaceEditor::TPropInplaceEditor(TECPropertyView* view) : TGridInplaceEdit(view), FView(view) {
    SetRepeatIntervals(200, 50);
    // textEdited fires for the user's typing but not for setText, so filling the editor from code
    // is not reported to the view as an edit.
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (Node()) FView->EditorTextEdited(text);
    });
}

// Asked of the view on each call and not kept, since storing a value may change the current node.
// Callers must be ready for null.
TECPropertyNode* TPropInplaceEditor::Node() const {
    return FView->GetCurrentNode();
}

// Leaves the editor as it was while the view restores its widths or has no current node.
void TPropInplaceEditor::UpdateContents() {
    TECPropertyNode* node = Node();
    if (FView->RestoringWidths() || !node) return;
    const int col = FView->Col(), row = FView->Row();
    setReadOnly(false);
    switch (node->Alignment()) {
    case TAlignment::Right:
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case TAlignment::Center:
        setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        break;
    default:
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        break;
    }
    switch (FView->GetCellButtonStyle(col, row)) {
    case esEdit:
        FPropKind = pbEdit;
        break;
    case esDropDown:
        // A drop-down cell with no entries is treated as automatic, so its edit type can still
        // bring a picker.
        FPropKind = FView->GetCellDropDownList(col, row).isEmpty() ? pbAuto : pbList;
        break;
    case esEllipsis:
        FPropKind = pbEllipsis;
        break;
    case esUpDown:
        FPropKind = pbUpDown;
        break;
    case esTrackBar:
        FPropKind = pbTrack;
        break;
    default:
        FPropKind = pbAuto;
        break;
    }
    TGridPickerKind pickerKind = TGridPickerKind::None;
    if (FPropKind == pbAuto) {
        switch (FView->GetCellEditType(col, row)) {
        case etInteger:
        case etReal:
        case etCurrency:
            pickerKind = TGridPickerKind::Calculator;
            break;
        case etDate:
            pickerKind = TGridPickerKind::Calendar;
            break;
        case etTime:
            pickerKind = TGridPickerKind::Time;
            break;
        default:
            break;
        }
    }
    // Has to come before the width is worked out, which may need the new picker's glyph.
    ChoosePicker(pickerKind);
    TECPropertyColumn* column = FView->Column(col);
    // A negative width means that none is set. A picker button then takes its glyph's width plus
    // 6, so 16 gives 22; the others take the scroll-bar width, as they also do when the column has
    // no edit type.
    const int columnWidth = FView->GetCellButtonWidth(col);
    int width;
    if (FPropKind == pbAuto && Picker())
        width = columnWidth >= 0 ? columnWidth : Picker()->Glyph().width() + 6;
    else
        width =
            column && column->EditType() != etNone && columnWidth >= 0 ? columnWidth : GridScrollBarWidth();
    // FitColumn reads this to know how much room the button needs.
    FButtonRoom = width;
    FitColumn();
    TInplaceButton kind = TInplaceButton::None;
    switch (FPropKind) {
    case pbAuto:
        kind = Picker() ? TInplaceButton::Picker : TInplaceButton::None;
        break;
    case pbEllipsis:
        kind = TInplaceButton::Ellipsis;
        break;
    case pbList:
        kind = TInplaceButton::List;
        break;
    case pbUpDown:
        kind = TInplaceButton::UpDown;
        break;
    case pbTrack:
        kind = TInplaceButton::Track;
        break;
    default:
        break;
    }
    SetButtonKind(kind, width);
    // SetButtonKind returns early when kind and width are unchanged, but the margin also depends
    // on FPropKind: going from pbAuto without a picker to pbEdit keeps the kind None and still
    // needs the margin.
    UpdateMargins();
    setText(FView->GetEditText(col, row));
    setFont(GridQtFont(FView->Font()));
    update();
}

void TPropInplaceEditor::FitColumn() {
    if (FView->RestoringWidths() || FFitting || !Node()) return;
    const int col = FView->Col();
    TECPropertyColumn* column = FView->Column(col);
    if (!column || !FView->CanEditShow()) return;
    // Keeps a call that comes back here through SetColWidth from fitting the column a second time.
    FFitting = true;
    // Holds the width from before the first widening, with 0 for not yet taken. Later fits start
    // from it, so the button's room is not added again and again.
    if (column->FRememberedWidth == 0) column->FRememberedWidth = FView->ColWidth(col);
    const int designed = column->FRememberedWidth;
    // Wider by the button. Where the grid's client edge comes first, the
    // button stays inside it (out of reach past it); a grid too narrow for
    // the column as designed is scrolled to it anyway, and there the column
    // takes what the value beside the button needs.
    int others = 0;
    for (int c = 0; c < FView->ColCount(); ++c)
        if (c != col) others += FView->ColWidth(c) + FView->GridLineWidth();
    // What the viewport leaves for this column after the other columns with their grid lines and
    // this column's own line.
    const int room = FView->viewport()->width() - others - FView->GridLineWidth();
    const QFontMetrics metrics(GridQtFont(FView->Font()));
    const int needed = metrics.horizontalAdvance(FView->GetEditText(col, FView->Row())) + 2 * ValueMargin + FButtonRoom;
    const int limit = room >= designed ? room : needed;
    // The column never gets narrower than designed. With 100 designed and a 17 wide button, a room
    // of 200 gives 117 and a room of 110 gives 110. A room of 80 is below 100, so the text
    // decides: a need of 60 keeps 100, a need of 150 gives 117.
    FView->SetColWidth(col, std::max(designed, std::min(designed + FButtonRoom, limit)));
    FFitting = false;
}

// True for pbEdit too, which shows no button but keeps the strip free.
bool TPropInplaceEditor::MarginForButton() const {
    return FPropKind != pbAuto || PickerInUse();
}

QStringList TPropInplaceEditor::ListItems() {
    return FView->GetCellDropDownList(FView->Col(), FView->Row());
}

QVariant TPropInplaceEditor::CurrentValue() {
    TECPropertyNode* node = Node();
    return node ? node->GetCell(FView->Col()) : QVariant();
}

// Clears the view's pending flag before writing, so that older typed text is not stored over the
// new value afterwards.
void TPropInplaceEditor::Store(const QVariant& value) {
    TECPropertyNode* node = Node();
    if (!node || FView->Col() < 0) return;
    // Typed text waiting to be stored is replaced by the value stored now.
    FView->FTextPending = false;
    // When another node is current after this, the text is left alone because it then belongs to a
    // different cell, and the old pointer is only compared, not used.
    node->SetCell(FView->Col(), value);
    // The node may have normalised what it stored.
    if (Node() == node) setText(PropValueText(node->GetCell(FView->Col())));
}

void TPropInplaceEditor::AcceptListItem(const QString& text) {
    Store(text);
}

void TPropInplaceEditor::AcceptPickerValue(const QVariant& value) {
    Store(value);
}

void TPropInplaceEditor::PickerChanged() {
    if (!Picker()) return;
    // The flag makes CloseUp ignore requests that the store may trigger, so the popup stays open
    // while the user goes on changing the value.
    SetCommitting(true);
    Store(Picker()->Value());
    SetCommitting(false);
    update();
}

void TPropInplaceEditor::CommitValue() {
    if (!Node()) return;
    SetCommitting(true);
    Store(text());
    SetCommitting(false);
}

// Steps build on each other because Store refreshes the text that the next one reads. A text with
// no leading number counts as 0, so up gives 1 and down gives -1; no limits are applied here.
void TPropInplaceEditor::StepValue(bool up, bool) {
    if (!Node()) return;
    // Every step, the first and the repeated ones, reads the text's leading
    // decimal number, so that 2.5 steps to 3.5 and 4.5.
    const double value = LeadingNumber(text()) + (up ? 1 : -1);
    Store(value);
}

void TPropInplaceEditor::EllipsisClicked() {
    FView->EditButtonClick();
}

bool TPropInplaceEditor::AcceptChar(QChar c) {
    if (!Node()) return true;
    return AcceptsTypedChar(PropTypedChars(FView->GetCellEditType(FView->Col(), FView->Row()), false), c);
}

bool TPropInplaceEditor::ChooseOnly() const {
    return Node() && FView->GetCellChooseOnly(FView->Col(), FView->Row());
}

bool TPropInplaceEditor::CanModify() const {
    return FView->CanEditModify();
}

// True means the key is used up. The Alt combinations are handled before the base method, which
// turns them all away. List and picker cells never bring Alt+Up or Alt+Down here, as DropDownKey
// takes them first.
bool TPropInplaceEditor::GridKey(QKeyEvent* event) {
    if (!Node()) return true; // no current node: keys are ignored
    const bool alt = event->modifiers() & Qt::AltModifier;
    const int key = event->key();
    if (key == Qt::Key_Delete && ChooseOnly()) return true;
    if (alt && (key == Qt::Key_Left || key == Qt::Key_Right) && FPropKind == pbTrack) return true;
    if (alt && key == Qt::Key_Down && FPropKind == pbEllipsis) {
        EllipsisClicked();
        return true;
    }
    if (alt && (key == Qt::Key_Up || key == Qt::Key_Down) && FPropKind == pbUpDown) {
        StepValue(key == Qt::Key_Up, false);
        return true;
    }
    // An open drop-down has already taken Enter in DropDownKey, so this is the Enter of plain
    // editing. Outside the caption column the text is selected afterwards, so that typing replaces
    // it.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        CommitValue();
        // A caption's edit ends with its Enter.
        if (FView->Col() == 0)
            FView->EndCaptionEdit();
        else
            selectAll();
        return true;
    }
    return TGridInplaceEdit::GridKey(event);
}

bool TPropInplaceEditor::PaintText(TQVBitmapCanvas& canvas, const QRect& area) {
    TECPropertyNode* node = Node();
    if (!node) return false;
    const QRect button = ButtonRect();
    if (FPropKind == pbList && ChooseOnly()) {
        // Painted like a drop-down list: no caret, the text highlighted
        // while the editor has the focus.
        canvas.SetFont(FView->Font());
        const std::string shown = text().toStdString();
        const int textWidth = canvas.TextWidth(shown);
        // The text is placed in the part left of the button: 120 wide with a 17 wide button leaves
        // 103, so a 40 wide text starts at 2 on the left, 31 centred or 60 on the right.
        const int free = width() - ButtonWidth();
        int x = 2;
        if (node->Alignment() == TAlignment::Right)
            x = free - textWidth - 3;
        else if (node->Alignment() == TAlignment::Center)
            x = (free - textWidth) / 2;
        const QRect box(1, 1, free - 2, height() - 2);
        // An open list shows its own selection, so the highlight is dropped here until it closes.
        const bool highlighted = hasFocus() && !Dropped();
        if (highlighted) {
            canvas.SetBrush(0xD77800); // highlight (0x00BBGGRR)
            canvas.FillRect(box.left(), box.top(), box.right() + 1, box.bottom() + 1);
            TQVFont font = FView->Font();
            font.Color = 0xFFFFFF;
            canvas.SetFont(font);
        }
        canvas.SetBrush(0xFFFFFF, TQVBrushStyle::Clear);
        // The height of a fixed letter is used, so the line does not move up or down with the
        // characters shown.
        canvas.TextOut(x, box.top() + (box.height() - canvas.TextHeight("W")) / 2, shown);
        if (highlighted) {
            canvas.SetPen(0x000000, 1, TQVPenStyle::Dot);
            canvas.Rectangle(box.left(), box.top(), box.right() + 1, box.bottom() + 1);
        }
        return true;
    }
    // Without a draw handler the line edit paints the text itself, and the handler's result
    // decides the same further down. A Track button is not cut off the area, since it covers the
    // whole editor and would leave nothing.
    if (!FView->OnDrawData) return false;
    QRect drawn = area;
    if (FPropKind == pbEdit)
        drawn = QRect();
    else if (!button.isEmpty() && ButtonKind() != TInplaceButton::Track)
        drawn.setRight(button.left() - 1);
    return FView->OnDrawData(this, canvas, FView->Col(), FView->Row(), drawn);
}

void TPropInplaceEditor::focusOutEvent(QFocusEvent* event) {
    GuardEvent([&] {
        // Pending text is stored only when the focus leaves the view altogether, including when no
        // widget takes it. Moving to the view or one of its children keeps it pending. This comes
        // before the base handler, which closes an open drop-down.
        QWidget* next = QApplication::focusWidget();
        if (event->reason() != Qt::PopupFocusReason &&
            (!next || (next != FView && !FView->isAncestorOf(next))))
            FView->CommitPendingText();
        TGridInplaceEdit::focusOutEvent(event);
    });
}

} // namespace qv
