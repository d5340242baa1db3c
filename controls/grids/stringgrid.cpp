/*
 * Keeps cell text in rows that grow on demand, gives columns an edit type and style, and runs the
 * in-place editor that follows them. Typed text goes from the editor through EditorTextEdited and
 * SetEditText into SetCells and only marks the grid modified; CheckModified announces it later,
 * when a cell is selected or a drop-down closes. List picks, picker values and arrow steps go
 * through StoreCell instead and raise OnChangeData at once, with the editor as sender. Column
 * settings reach the editor when UpdateContents runs, which picks the button and picker for the
 * current column.
 */
#include "controls/grids/stringgrid.h"

#include "controls/grids/gridtext.h"
#include "controls/language/propertypath.h"
#include "controls/pickers/overeditor.h"
#include "platform/graphics/canvas.h"

#include <QDate>
#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <mutex>

namespace qv {

namespace {

// Shared by DrawCell and PaintText, so a choose-only editor with focus has the same look as a
// selected cell.
constexpr TQVColor kHighlight = 0xD77800;

// Real columns differ by caller: the key that would open the editor is tested as Scientific
// (gridKeys true), characters typed inside it as Decimal. Strings fall to the default and take any
// character.
TTypedChars GridTypedChars(TGridEditType type, bool gridKeys) {
    switch (type) {
    case TGridEditType::etInteger:
        return TTypedChars::Integer;
    case TGridEditType::etReal:
        return gridKeys ? TTypedChars::Scientific : TTypedChars::Decimal;
    case TGridEditType::etCurrency:
        return TTypedChars::Decimal;
    case TGridEditType::etDate:
        return TTypedChars::Date;
    case TGridEditType::etTime:
        return TTypedChars::Time;
    default:
        return TTypedChars::Any;
    }
}

// Columns[i].Caption is translated.
void RegisterGridLanguage() {
    // Each grid constructor calls this, so the flag keeps the registration to one per process,
    // also when grids are created on several threads.
    static std::once_flag once;
    std::call_once(once, [] {
        // The first handler declines whatever property it is offered. The second takes text for
        // Columns[i].Caption and returns false for other names, other value kinds or an index
        // without a column object.
        RegisterLanguageControl<TECStringGrid>(
            [](QObject&, std::string_view, const TECLanguageValue&) { return false; },
            [](QObject& control, std::string_view collection, int index, std::string_view property,
               const TECLanguageValue& value) {
                auto& grid = static_cast<TECStringGrid&>(control);
                if (collection != "Columns" || property != "Caption" || value.Kind != TECLanguageValue::Text)
                    return false;
                TECStringColumn* column = grid.Column(index);
                if (!column) return false;
                column->SetCaption(value.String);
                return true;
            });
    });
}

} // namespace

// ================================== column ========================================

void TECStringColumn::Changed() {
    // The handler runs before the repaint, so the repaint shows what it changed. It must not
    // remove this column, because FGrid is read after it returns.
    if (OnChange) OnChange(*this);
    FGrid->InvalidateGrid();
}

// Like the other column setters, an equal value returns early, so OnChange fires for real changes
// only and a handler may set the same value again without recursing.
void TECStringColumn::SetEditType(TGridEditType value) {
    if (value == FEditType) return;
    FEditType = value;
    Changed();
}

void TECStringColumn::SetEditStyle(TGridEditStyle value) {
    if (value == FEditStyle) return;
    FEditStyle = value;
    Changed();
}

void TECStringColumn::SetDropDownList(const QStringList& value) {
    if (value == FDropDownList) return;
    FDropDownList = value;
    Changed();
}

void TECStringColumn::SetDefaultDrawing(bool value) {
    if (value == FDefaultDrawing) return;
    FDefaultDrawing = value;
    Changed();
}

// The bounds are applied when StepValue runs; setting one does not touch text already in the
// cells.
void TECStringColumn::SetMin(int value) {
    if (value == FMin) return;
    FMin = value;
    Changed();
}

void TECStringColumn::SetMax(int value) {
    if (value == FMax) return;
    FMax = value;
    Changed();
}

// The caption has no storage of its own: it is the cell in row 0, so SetCells on that cell changes
// it too. Without fixed rows, row 0 holds data and the caption reads as empty.
QString TECStringColumn::Caption() const {
    if (FGrid->FixedRows() == 0) return {};
    return FGrid->Cells(FIndex, 0);
}

void TECStringColumn::SetCaption(const QString& value) {
    if (FGrid->RowCount() == 0) return;
    FGrid->SetCells(FIndex, 0, FGrid->FixedRows() > 0 ? value : QString());
}

int TECStringColumn::Width() const {
    if (FGrid->RowCount() == 0 || FGrid->FixedRows() == 0) return 0;
    return FGrid->ColWidth(FIndex);
}

// Zero and negative widths are ignored, so this cannot be used to hide a column.
void TECStringColumn::SetWidth(int value) {
    if (value <= 0 || FGrid->RowCount() == 0) return;
    FGrid->SetColWidth(FIndex, value);
}

// ================================== grid ==========================================

TECStringGrid::TECStringGrid(QWidget* parent) : TECGridBase(parent) {
    RegisterGridLanguage();
    FFont.Name = "MS Sans Serif";
    FFont.Size = 8;
}

TECStringGrid::~TECStringGrid() = default;

// Storage may be smaller than the grid, since SetCells extends it only as far as it has written. A
// cell beyond it, or a negative index, reads as an empty string.
QString TECStringGrid::Cells(int col, int row) const {
    if (row < 0 || col < 0 || row >= static_cast<int>(FCells.size())) return {};
    const auto& line = FCells[static_cast<size_t>(row)];
    if (col >= static_cast<int>(line.size())) return {};
    return line[static_cast<size_t>(col)];
}

// The grid's current size limits writes, and anything outside it is dropped silently. Storage then
// grows just enough: with nothing stored, writing column 3 of row 2 creates three rows, and row 2
// gets four entries while rows 0 and 1 stay empty.
void TECStringGrid::SetCells(int col, int row, const QString& text) {
    if (row < 0 || col < 0 || row >= RowCount() || col >= ColCount()) return;
    if (row >= static_cast<int>(FCells.size())) FCells.resize(static_cast<size_t>(row) + 1);
    auto& line = FCells[static_cast<size_t>(row)];
    if (col >= static_cast<int>(line.size())) line.resize(static_cast<size_t>(col) + 1);
    // Equal text ends here, without a repaint or an editor update.
    if (line[static_cast<size_t>(col)] == text) return;
    line[static_cast<size_t>(col)] = text;
    InvalidateCell(col, row);
    // While the user types, the editor already holds the new text, so the comparison skips
    // setText, which would move the cursor to the end. Text set from code differs and is copied
    // into the open editor.
    if (EditorMode() && col == Col() && row == Row() && Editor() && Editor()->text() != GetEditText(col, row))
        Editor()->setText(GetEditText(col, row));
}

// Null is a normal answer, as the grid can have more columns than column objects. Callers treat
// such a column as plain text that accepts any character.
TECStringColumn* TECStringGrid::Column(int index) const {
    if (index < 0 || index >= ColumnCount()) return nullptr;
    return FColumns[static_cast<size_t>(index)].get();
}

TECStringColumn* TECStringGrid::AddColumn() {
    // ColumnCount() is evaluated before the push, so the new column's index equals its position in
    // FColumns. The constructor is private and open to this class as a friend, which rules out
    // std::make_unique.
    FColumns.push_back(std::unique_ptr<TECStringColumn>(new TECStringColumn(this, ColumnCount())));
    InvalidateGrid();
    return FColumns.back().get();
}

void TECStringGrid::SetColumnCount(int count) {
    // A negative count acts as zero. Columns are removed from the end, so the remaining ones keep
    // a correct FIndex; pointers to removed columns become invalid.
    count = std::max(count, 0);
    while (ColumnCount() > count)
        FColumns.pop_back();
    while (ColumnCount() < count)
        AddColumn();
}

void TECStringGrid::SetFlat(bool value) {
    if (value == FFlat) return;
    FFlat = value;
    InvalidateGrid();
    if (Editor()) Editor()->update();
}

void TECStringGrid::SetBlackBorder(bool value) {
    if (value == FBlackBorder) return;
    FBlackBorder = value;
    InvalidateGrid();
    if (Editor()) Editor()->update();
}

void TECStringGrid::SetBorderColor(TQVColor value) {
    if (value == FBorderColor) return;
    FBorderColor = value;
    // The colour frames the editor's flat buttons, so the cells need no repaint.
    if (Editor()) Editor()->update();
}

void TECStringGrid::SetFont(const TQVFont& font) {
    if (font == FFont) return;
    FFont = font;
    InvalidateGrid();
    // The editor holds its own converted font, so it has to be loaded again to match the cells.
    if (Editor() && EditorMode()) UpdateEditorContents();
}

TStringInplaceEdit* TECStringGrid::Editor() const {
    // The cast relies on CreateEditor being the source of the in-place editor; an override that
    // returns another class would break it.
    return static_cast<TStringInplaceEdit*>(InplaceEditor());
}

// All three conditions are needed. With default drawing off but no handler assigned, the column is
// still drawn and edited as text.
bool TECStringGrid::OwnerDrawn(int col) const {
    const TECStringColumn* column = Column(col);
    return column && !column->FDefaultDrawing && OnDrawCell;
}

bool TECStringGrid::CanEditShow() {
    const bool dataRow = Row() > 0 || FixedRows() > 0 || RowCount() > 0;
    bool accept = dataRow && Row() >= FixedRows() && (Options() & goEditing) && !(Options() & goRowSelect) &&
                  ((Options() & goAlwaysShowEditor) || GridFocused());
    // A column object starts as esReadOnly, so adding one blocks editing until its style is
    // changed. A grid column without an object stays editable.
    if (accept)
        if (TECStringColumn* column = Column(Col()))
            accept = column->FEditStyle != TGridEditStyle::esReadOnly;
    // The handler has the last word: it is called even when the checks above refused, and can turn
    // the answer either way.
    if (OnCanEditShow) OnCanEditShow(*this, accept);
    return accept;
}

bool TECStringGrid::CanEditAcceptKey(QChar key) {
    TECStringColumn* column = Column(Col());
    if (!column) return true;
    return AcceptsTypedChar(GridTypedChars(column->FEditType, true), key);
}

// An owner-drawn column gives the editor no text, because OnDrawCell paints the editor's area.
// SetEditText ignores such columns in turn, so what is typed there does not replace the stored
// cell.
QString TECStringGrid::GetEditText(int col, int row) {
    if (OwnerDrawn(col)) return {};
    return Cells(col, row);
}

void TECStringGrid::SetEditText(int col, int row, const QString& text) {
    if (OwnerDrawn(col)) return;
    // The old text is taken before the write, because SetCells does not report whether it changed
    // anything.
    const QString before = Cells(col, row);
    SetCells(col, row, text);
    if (before != text) FModified = true;
}

void TECStringGrid::EditorTextEdited(const QString& text) {
    SetEditText(Col(), Row(), text);
}

void TECStringGrid::CheckModified() {
    if (!FModified) return;
    // Cleared before the call, so a handler that selects another cell, and so comes back here,
    // does not raise the event a second time.
    FModified = false;
    if (OnChangeData) OnChangeData(this);
}

bool TECStringGrid::SelectCell(int col, int row) {
    const bool result = TECGridBase::SelectCell(col, row);
    // Pending typing is announced whatever the base class answered, so a refused move also reports
    // it.
    CheckModified();
    return result;
}

void TECStringGrid::DropDownCurrent() {
    ShowEditor();
    // ShowEditor may leave the editor closed, for instance when CanEditShow refuses, so the mode
    // is checked before dropping anything down.
    if (EditorMode() && Editor()) Editor()->DropDown();
}

QLineEdit* TECStringGrid::CreateEditor() {
    auto* editor = new TStringInplaceEdit(this);
    // The handler is copied, so the editor keeps the one the grid had at this moment. Assign
    // OnEndInput to the grid before its editor is created.
    editor->OnEndInput = OnEndInput;
    return editor;
}

void TECStringGrid::UpdateEditorContents() {
    if (TStringInplaceEdit* editor = Editor()) editor->UpdateContents();
}

void TECStringGrid::TopLeftChanged() {
    TECGridBase::TopLeftChanged();
    if (OnScroll) OnScroll(*this);
}

void TECStringGrid::DrawCell(TQVBitmapCanvas& canvas, int col, int row, const QRect& rect, unsigned state) {
    // Fixed rows are drawn here even in owner-drawn columns, so titles stay visible and the
    // handler receives data rows only.
    if (row >= FixedRows() && OwnerDrawn(col)) {
        OnDrawCell(this, canvas, col, row, rect, state);
        return;
    }
    const bool fixed = state & gdFixed;
    // The highlight needs a data cell that is both selected and focused, and it is dropped while
    // the editor is open.
    const bool selected = !fixed && (state & gdSelected) && (state & gdFocused) && !EditorMode();
    FillCell(canvas, rect, fixed ? FixedColor() : selected ? kHighlight : Color());
    TQVFont font = FFont;
    if (selected) font.Color = 0xFFFFFF;
    canvas.SetFont(font);
    canvas.SetBrush(0xFFFFFF, TQVBrushStyle::Clear);
    const int saved = canvas.Save();
    // QRect::right() is the last pixel inside, so one is added to get the outer edge: left 10 and
    // width 50 give right() 59 and a clip ending at 60. Restoring afterwards keeps this clip from
    // limiting the next cell.
    canvas.IntersectClipRect(
        {double(rect.left()), double(rect.top()), double(rect.right() + 1), double(rect.bottom() + 1)});
    canvas.TextOut(rect.left() + 2, rect.top() + 2, Cells(col, row).toStdString());
    canvas.Restore(saved);
}

// ================================== editor ========================================

TStringInplaceEdit::TStringInplaceEdit(TECStringGrid* grid) : TGridInplaceEdit(grid), FGrid(grid) {
    SetRepeatIntervals(150, 150);
    // Qt emits textEdited for the user's edits but not for setText, so text loaded from the grid
    // does not return as a modification.
    QObject::connect(this, &QLineEdit::textEdited, this,
                     [this](const QString& text) { FGrid->EditorTextEdited(text); });
}

TECStringColumn* TStringInplaceEdit::CurrentColumn() const {
    return FGrid->Column(FGrid->Col());
}

// The column's style decides first, and its type is consulted only if the style leaves the kind at
// sbAuto. The picker must be chosen before the button, because both the button kind and its width
// depend on Picker().
void TStringInplaceEdit::UpdateContents() {
    setReadOnly(false);
    TECStringColumn* column = CurrentColumn();
    FStringKind = sbAuto;
    if (column) {
        switch (column->FEditStyle) {
        case TGridEditStyle::esDropDown:
        case TGridEditStyle::esDropDownList:
            // An empty pick list falls back to sbAuto, so a date column in a drop-down style with
            // no items gets the calendar.
            FStringKind = column->FDropDownList.isEmpty() ? sbAuto : sbList;
            break;
        case TGridEditStyle::esEllipsis:
        case TGridEditStyle::esChooseEllipsis:
            FStringKind = sbEllipsis;
            break;
        case TGridEditStyle::esUpDown:
            FStringKind = sbUpDown;
            break;
        default:
            break;
        }
    }
    TGridPickerKind pickerKind = TGridPickerKind::None;
    if (FStringKind == sbAuto && column) {
        switch (column->FEditType) {
        case TGridEditType::etInteger:
        case TGridEditType::etReal:
        case TGridEditType::etCurrency:
            pickerKind = TGridPickerKind::Calculator;
            break;
        case TGridEditType::etDate:
            pickerKind = TGridPickerKind::Calendar;
            break;
        case TGridEditType::etTime:
            pickerKind = TGridPickerKind::Time;
            break;
        default:
            break;
        }
    }
    ChoosePicker(pickerKind);
    TInplaceButton kind = TInplaceButton::None;
    switch (FStringKind) {
    case sbList:
        kind = TInplaceButton::List;
        break;
    case sbEllipsis:
        kind = TInplaceButton::Ellipsis;
        break;
    case sbUpDown:
        kind = TInplaceButton::UpDown;
        break;
    default:
        // Under sbAuto the button appears only if there is a picker to open, so string columns
        // show none.
        kind = Picker() ? TInplaceButton::Picker : TInplaceButton::None;
        break;
    }
    // A picker button is sized to its glyph plus 6 pixels, so a glyph 16 wide gives 22; the other
    // kinds take the scroll bar width.
    const int width =
        Picker() && kind == TInplaceButton::Picker ? Picker()->Glyph().width() + 6 : GridScrollBarWidth();
    SetButtonKind(kind, width);
    UpdateMargins();
    setText(FGrid->GetEditText(FGrid->Col(), FGrid->Row()));
    setFont(GridQtFont(FGrid->Font()));
    QPalette colours = palette();
    colours.setColor(QPalette::Base,
                     QColor(RedOf(FGrid->Color()), GreenOf(FGrid->Color()), BlueOf(FGrid->Color())));
    setPalette(colours);
    update();
}

QStringList TStringInplaceEdit::ListItems() {
    TECStringColumn* column = CurrentColumn();
    return column ? column->FDropDownList : QStringList();
}

QVariant TStringInplaceEdit::CurrentValue() {
    return FGrid->Cells(FGrid->Col(), FGrid->Row());
}

// The text is read back through GetEditText, so an owner-drawn column stores the value while its
// editor stays empty. FModified is not set here, so callers raise OnChangeData themselves.
void TStringInplaceEdit::StoreCell(const QString& text) {
    FGrid->SetCells(FGrid->Col(), FGrid->Row(), text);
    setText(FGrid->GetEditText(FGrid->Col(), FGrid->Row()));
}

void TStringInplaceEdit::AcceptListItem(const QString& text) {
    StoreCell(text);
    if (FGrid->OnChangeData) FGrid->OnChangeData(this);
}

// Without a column object the value is converted as it is. Real and string columns share the
// default branch, where doubles go through FloatText.
QString TStringInplaceEdit::PickedText(const QVariant& value, const TECStringColumn* column) {
    if (!column) return value.toString();
    switch (column->EditType()) {
    case TGridEditType::etInteger: {
        const double v = value.toDouble();
        // Truncates toward zero, so 2.7 gives 2 and -2.7 gives -2. Infinity and NaN give an empty
        // cell, as they have no integer form.
        return std::isfinite(v) ? QString::number(static_cast<long long>(std::trunc(v))) : QString();
    }
    case TGridEditType::etCurrency: {
        const double v = value.toDouble();
        // Cuts to two decimals without rounding: 12.349 becomes 1234.9, then 1234, then 12.34.
        return std::isfinite(v) ? FloatText(std::trunc(v * 100) / 100) : QString();
    }
    case TGridEditType::etDate: {
        // A date-time value gives up its time part here. A value with no valid date is stored as
        // its plain string instead of being lost; the time branch below works the same way.
        const QDate date =
            value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        return date.isValid() ? QLocale().toString(date, PickerDateFormat(QLocale())) : value.toString();
    }
    case TGridEditType::etTime: {
        const QTime time =
            value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        return time.isValid() ? QLocale().toString(time, PickerTimeFormat(QLocale())) : value.toString();
    }
    default:
        if (value.metaType().id() == QMetaType::Double) return FloatText(value.toDouble());
        return value.toString();
    }
}

void TStringInplaceEdit::AcceptPickerValue(const QVariant& value) {
    // The committing state covers the store alone and is off again before OnChangeData runs, so
    // the handler sees the editor in its normal state.
    SetCommitting(true);
    StoreCell(PickedText(value, CurrentColumn()));
    SetCommitting(false);
    if (FGrid->OnChangeData) FGrid->OnChangeData(this);
}

void TStringInplaceEdit::CommitPicked() {
    if (Picker()) AcceptPickerValue(Picker()->Value());
}

// Writes as soon as the picker reports a change, without waiting for it to close, so one opening
// can raise OnChangeData several times.
void TStringInplaceEdit::PickerChanged() {
    CommitPicked();
}

// OnEndInput comes first, then any typing still pending is announced, so both can fire for one
// closing.
void TStringInplaceEdit::AfterCloseUp() {
    if (OnEndInput) OnEndInput(this);
    FGrid->CheckModified();
}

void TStringInplaceEdit::StepValue(bool up, bool) {
    TECStringColumn* column = CurrentColumn();
    if (!column) return;
    const QString current = FGrid->Cells(FGrid->Col(), FGrid->Row());
    const int lo = column->FMin, hi = column->FMax;
    switch (column->FEditType) {
    case TGridEditType::etInteger: {
        const int value = IntegerReading(current);
        // Only the bound in the direction of travel is tested, so a value outside the range can be
        // stepped back: with bounds 0 to 100, 250 refuses up and steps down to 249.
        if (up ? value >= hi : value <= lo) return;
        StoreCell(QString::number(up ? value + 1 : value - 1));
        break;
    }
    case TGridEditType::etReal:
    case TGridEditType::etCurrency: {
        // The decimal reading is tested against the bounds, and the step
        // stops at them.
        const double value = LeadingNumber(current);
        if (up ? value >= hi : value <= lo) return;
        // With bounds 0 to 100, 99.5 steps up to 100 instead of 100.5, and 0.4 steps down to 0
        // instead of -0.6.
        StoreCell(FloatText(up ? std::min(value + 1, double(hi)) : std::max(value - 1, double(lo))));
        break;
    }
    default:
        // Strings, dates and times have no step; returning here also skips the change event.
        return;
    }
    if (FGrid->OnChangeData) FGrid->OnChangeData(this);
}

void TStringInplaceEdit::EllipsisClicked() {
    if (FGrid->OnEditButtonClick) FGrid->OnEditButtonClick(*FGrid);
}

bool TStringInplaceEdit::AcceptChar(QChar c) {
    TECStringColumn* column = CurrentColumn();
    if (!column) return true;
    return AcceptsTypedChar(GridTypedChars(column->FEditType, false), c);
}

// Separates the two list styles: esDropDownList only lets the user choose, while esDropDown also
// allows typing.
bool TStringInplaceEdit::ChooseOnly() const {
    TECStringColumn* column = CurrentColumn();
    return column && column->FEditStyle == TGridEditStyle::esDropDownList;
}

bool TStringInplaceEdit::GridKey(QKeyEvent* event) {
    const int key = event->key();
    // Reported as handled, so Delete cannot empty a cell whose text must come from the list.
    if (key == Qt::Key_Delete && ChooseOnly()) return true;
    // Ctrl+Enter is the keyboard equivalent of clicking the ellipsis button; without Ctrl the key
    // goes on to the base class.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (event->modifiers() & Qt::ControlModifier) &&
        FStringKind == sbEllipsis) {
        EllipsisClicked();
        return true;
    }
    return TGridInplaceEdit::GridKey(event);
}

// True means the text has been painted here; false leaves it to the ordinary painting.
bool TStringInplaceEdit::PaintText(TQVBitmapCanvas& canvas, const QRect& area) {
    if (FGrid->OwnerDrawn(FGrid->Col())) {
        // The handler gets the editor's whole rectangle in the editor's own coordinates, with
        // state 0, so it can tell this call from a cell only by the sender.
        FGrid->OnDrawCell(this, canvas, FGrid->Col(), FGrid->Row(), rect(), 0);
        return true;
    }
    if (FStringKind == sbList && ChooseOnly() && !FGrid->Flat()) {
        // The highlight goes away while the list is dropped down.
        const bool highlighted = hasFocus() && !Dropped();
        TQVFont font = FGrid->Font();
        if (highlighted) {
            canvas.SetBrush(kHighlight);
            canvas.FillRect(1, 1, area.right(), height() - 1);
            font.Color = 0xFFFFFF;
        }
        canvas.SetFont(font);
        canvas.SetBrush(0xFFFFFF, TQVBrushStyle::Clear);
        canvas.TextOut(2, (height() - canvas.TextHeight("W")) / 2, text().toStdString());
        return true;
    }
    return false;
}

void TStringInplaceEdit::PaintButton(TQVBitmapCanvas& canvas, const QRect& b) {
    // The flat look covers the list, ellipsis and arrow buttons; pickers keep the base drawing
    // even in a flat grid.
    if (!FGrid->Flat() || ButtonKind() == TInplaceButton::Picker || ButtonKind() == TInplaceButton::None) {
        TGridInplaceEdit::PaintButton(canvas, b);
        return;
    }
    canvas.SetBrush(FGrid->Color());
    canvas.FillRect(b.left(), b.top(), b.right() + 1, b.bottom() + 1);
    // Draws a frame only when BlackBorder is on; otherwise the glyph sits on the plain fill above.
    // Pressed takes precedence over hover.
    auto background = [&](const QRect& r, bool hot, bool down, bool transparent) {
        if (!FGrid->BlackBorder()) return;
        if (down) {
            canvas.SetPen(0xC56743);
            canvas.SetBrush(0xB59284);
        } else if (hot) {
            canvas.SetPen(0xC56743);
            canvas.SetBrush(0xD6BEB5);
        } else {
            canvas.SetPen(FGrid->BorderColor());
            canvas.SetBrush(FGrid->Color(), transparent ? TQVBrushStyle::Clear : TQVBrushStyle::Solid);
        }
        canvas.RoundRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1, 4, 4);
    };
    const bool hot = Hover() && !Pressed();
    canvas.SetAntialias(false);
    // r is one past the last pixel and m is the middle. For a button at left 100 and 17 wide, r is
    // 117 and m is 108, so the list arrow spans 105 to 111 with its tip at 108.
    const int l = b.left(), t = b.top(), r = b.right() + 1, m = b.left() + b.width() / 2;
    canvas.SetPen(0x000000);
    switch (ButtonKind()) {
    case TInplaceButton::List:
        background(b, hot, Pressed(), false);
        canvas.SetPen(0x000000);
        canvas.SetBrush(0x000000);
        canvas.Polygon({{l + 5.0, t + 7.0}, {r - 6.0, t + 7.0}, {double(m), t + 10.0}});
        break;
    case TInplaceButton::Ellipsis: {
        background(b, hot, Pressed(), false);
        // The dots move one pixel right and down while the button is held.
        DrawEllipsisDots(canvas, m - 1 + (Pressed() ? 1 : 0), t + b.height() / 2 - 1 + (Pressed() ? 1 : 0), b.width());
        break;
    }
    case TInplaceButton::UpDown: {
        const QRect upper(b.left(), b.top(), b.width(), b.height() / 2);
        // The lower half takes the odd pixel: a height of 19 splits into 9 and 10, leaving no gap.
        const QRect lower(b.left(), b.top() + b.height() / 2, b.width(), b.height() - b.height() / 2);
        background(upper, hot && Direction() == 0, Pressed() && Direction() == 0, false);
        const bool lowerActive = (hot && Direction() == 1) || (Pressed() && Direction() == 1);
        // When idle, the lower half is drawn as an outline with a clear brush; it is filled only
        // while hovered or pressed.
        background(lower, hot && Direction() == 1, Pressed() && Direction() == 1, !lowerActive);
        canvas.SetPen(0x000000);
        canvas.SetBrush(0x000000);
        canvas.Polygon({{l + 6.0, t + 5.0}, {r - 7.0, t + 5.0}, {double(m), t + 3.0}});
        canvas.Polygon({{l + 6.0, t + 12.0}, {r - 7.0, t + 12.0}, {double(m), t + 14.0}});
        break;
    }
    default:
        break;
    }
    // Turned back on for whatever is painted next on this canvas; every case must reach this line.
    canvas.SetAntialias(true);
}

} // namespace qv
