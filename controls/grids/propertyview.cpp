/*
 * Shows a tree of nodes as grid rows under one title row and lets their cells be edited in place.
 * RebuildRows walks the tree into the flat table FRows, and painting, mouse and keyboard code go
 * from grid row to node through it. Typed text waits in the view until CommitPendingText stores it
 * through SetCell, which raises OnChangeData. The view owns the top-level nodes and each node its
 * children; a node's destructor takes it out of the lists that hold it. Flags such as FDestroying,
 * FStoring and FInternalRowChange stop these paths from re-entering each other. BeginUpdate and
 * EndUpdate merge many tree changes into one rebuild.
 */
#include "controls/grids/propertyview.h"

#include "controls/common/imagelist.h"
#include "controls/grids/gridtext.h"
#include "controls/grids/propeditor.h"
#include "controls/language/propertypath.h"
#include "controls/pickers/overeditor.h"
#include "platform/graphics/canvas.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QTime>
#include <QToolTip>

#include <algorithm>
#include <mutex>

namespace qv {

namespace {

constexpr TQVColor kBtnFace = 0xF0F0F0;
// The fill and frame of the current cell while the grid has focus; without focus PaintCell uses
// clSilver and clGray instead.
constexpr TQVColor kCurrentFill = 0xEED5B5;
constexpr TQVColor kCurrentPen = 0xC56743;

TQVFont DefaultViewFont() {
    TQVFont font;
    font.Name = "MS Sans Serif";
    font.Size = 8;
    return font;
}

// Bool is left out, so in PropValuesEqual a Bool true and an Int 1 are compared by text, "True"
// against "1", and differ.
bool IsNumber(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Columns[i].Caption and Columns[i].Hint are translated.
void RegisterViewLanguage() {
    // Each view's constructor comes here; the flag makes the registration happen once for the
    // class, not once per view.
    static std::once_flag once;
    std::call_once(once, [] {
        // The first callback takes nothing. The second answers true only after it has set a
        // caption or hint, and false for another collection, a value that is not text, or an index
        // without a column.
        RegisterLanguageControl<TECPropertyView>(
            [](QObject&, std::string_view, const TECLanguageValue&) { return false; },
            [](QObject& control, std::string_view collection, int index, std::string_view property,
               const TECLanguageValue& value) {
                auto& view = static_cast<TECPropertyView&>(control);
                if (collection != "Columns" || value.Kind != TECLanguageValue::Text) return false;
                TECPropertyColumn* column = view.Column(index);
                if (!column) return false;
                if (property == "Caption")
                    column->SetCaption(value.String);
                else if (property == "Hint")
                    column->SetHint(value.String);
                else
                    return false;
                return true;
            });
    });
}

} // namespace

// PaintCell and GetEditText both use this text, so a cell reads the same drawn or in the editor.
// Dates and times follow the default QLocale, so their text changes with it.
QString PropValueText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        if (value.metaType().id() == QMetaType::QString) return value.toString();
        return {};
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatText(value.toDouble());
    case QMetaType::QDate:
        return QLocale().toString(value.toDate(), PickerDateFormat(QLocale()));
    case QMetaType::QTime:
        return QLocale().toString(value.toTime(), PickerTimeFormat(QLocale()));
    case QMetaType::QDateTime: {
        const QLocale locale;
        return locale.toString(value.toDateTime(), PickerDateFormat(locale) + " " + PickerTimeFormat(locale));
    }
    default:
        break;
    }
    // Integers, strings and other types without a case end here; a type that cannot become a
    // string shows as empty text.
    if (value.canConvert<QString>()) return value.toString();
    return {};
}

// CanEditAcceptKey passes gridKeys as true for a key typed on the cell; for etReal that picks the
// Scientific set instead of Decimal. Types without a case, such as etBoolean, get Any.
TTypedChars PropTypedChars(TPropEditType type, bool gridKeys) {
    switch (type) {
    case etInteger:
        return TTypedChars::Integer;
    case etReal:
        return gridKeys ? TTypedChars::Scientific : TTypedChars::Decimal;
    case etCurrency:
        return TTypedChars::Decimal;
    case etDate:
        return TTypedChars::Date;
    case etTime:
        return TTypedChars::Time;
    default:
        return TTypedChars::Any;
    }
}

// Values of one type compare directly. Mixed numbers compare as doubles, so Int 2 equals Double
// 2.0, and other mixed types compare by their shown text, so the string "5" equals Int 5.
bool PropValuesEqual(const QVariant& a, const QVariant& b) {
    if (a.metaType() == b.metaType()) return a == b;
    if (IsNumber(a) && IsNumber(b)) return a.toDouble() == b.toDouble();
    return PropValueText(a) == PropValueText(b);
}

// ================================== node ==========================================

TECPropertyNode::TECPropertyNode(TECPropertyView* view, TECPropertyNode* parent)
    : FView(view), FParent(parent), FFont(DefaultViewFont()) {}

TECPropertyNode::~TECPropertyNode() {
    TECPropertyView* view = FView;
    // Text typed into this node's cell is not stored in the node that takes its row.
    if (view->GetCurrentNode() == this) view->FTextPending = false;
    // Children first, without a rebuild each; the rows are rebuilt once below.
    const bool wasDestroying = view->FDestroying;
    // With the flag set, the destructors of the children skip their own rebuild, repaint and
    // editor refresh.
    view->FDestroying = true;
    Clear();
    // The former value is put back rather than false: inside ClearFrom, the view's destructor or a
    // parent's destructor the flag must stay set.
    view->FDestroying = wasDestroying;
    // The loops in Clear, ClearFrom and the view's destructor end only because each deleted node
    // takes itself out of this list.
    auto& siblings = view->SiblingsOf(this);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    // The row table never keeps a freed node, even while a rebuild waits.
    std::replace(view->FRows.begin(), view->FRows.end(), this, static_cast<TECPropertyNode*>(nullptr));
    // RaiseChanged finds null in place of its node after the handler returns and so knows that the
    // node is gone.
    std::replace(view->FChangingNodes.begin(), view->FChangingNodes.end(), this,
                 static_cast<TECPropertyNode*>(nullptr));
    if (!view->FDestroying) {
        view->RebuildRows(FParent ? std::max(0, FParent->FRowIndex) : 0);
        view->InvalidateGrid();
        view->RefreshEditor();
    }
}

// The level sets the indent in PaintCell and ButtonBox, so a moved node must pass the new level
// down its whole subtree.
void TECPropertyNode::SetLevels(int level) {
    FLevel = level;
    for (TECPropertyNode* child : FChildren)
        child->SetLevels(level + 1);
}

// Only repaints. SetCell with column 0 also changes the caption, but raises OnChangeData as well.
void TECPropertyNode::SetCaption(const QString& caption) {
    if (caption == FCaption) return;
    FCaption = caption;
    FView->NodeChanged();
}

void TECPropertyNode::SetEditType(TPropEditType type) {
    if (type == FEditType) return;
    FEditType = type;
    FView->NodeChanged();
}

void TECPropertyNode::SetEditStyle(TPropEditStyle style) {
    if (style == FEditStyle) return;
    FEditStyle = style;
    FView->NodeChanged();
}

void TECPropertyNode::SetDropDownList(const QStringList& list) {
    if (list == FDropDownList) return;
    FDropDownList = list;
    FView->NodeChanged();
}

// An index outside the image list is allowed; PaintCell then draws no image.
void TECPropertyNode::SetImageIndex(int index) {
    if (index == FImageIndex) return;
    FImageIndex = index;
    FView->NodeChanged();
}

void TECPropertyNode::SetAlignment(TAlignment alignment) {
    if (alignment == FAlignment) return;
    FAlignment = alignment;
    FView->NodeChanged();
}

void TECPropertyNode::SetFont(const TQVFont& font) {
    if (font == FFont) return;
    FFont = font;
    FView->NodeChanged();
}

void TECPropertyNode::SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    FView->NodeChanged();
}

// Values count from 0 while the caption is grid column 0, so value 0 belongs to column 1. A value
// never set reads as an empty string, not as an invalid QVariant.
QVariant TECPropertyNode::GetValue(int index) const {
    if (index < 0 || index >= static_cast<int>(FValues.size())) return QVariant(QString());
    return FValues[static_cast<size_t>(index)];
}

// Grows the list as needed: SetValue(3, x) on a node without values makes four slots, the first
// three holding empty strings, and reports grid column 4. A negative index is ignored.
void TECPropertyNode::SetValue(int index, const QVariant& value) {
    if (index < 0) return;
    if (index >= static_cast<int>(FValues.size()))
        FValues.resize(static_cast<size_t>(index) + 1, QVariant(QString()));
    QVariant& stored = FValues[static_cast<size_t>(index)];
    // An equal value of another type is still stored, so that the type follows: Int 5 replaces the
    // string "5" and is reported. While ToggleCurrent runs, equal values are dropped whatever
    // their type.
    if (PropValuesEqual(stored, value) && (stored.metaType() == value.metaType() || FView->FToggling)) return;
    stored = value;
    RaiseChanged(index + 1);
}

QVariant TECPropertyNode::GetCell(int col) const {
    return col == 0 ? QVariant(FCaption) : GetValue(col - 1);
}

// Takes a grid column: 0 is the caption, higher columns go to SetValue one lower. A negative
// column has no effect, because SetValue refuses the index.
void TECPropertyNode::SetCell(int col, const QVariant& value) {
    if (col != 0) {
        SetValue(col - 1, value);
        return;
    }
    const QString caption = value.toString();
    if (caption == FCaption) return;
    FCaption = caption;
    FView->NodeChanged();
    RaiseChanged(0);
}

// The common end of SetValue and SetCell: refreshes the editor, calls OnChangeData, then repaints
// the cell. The order matters, since the handler may free the node.
void TECPropertyNode::RaiseChanged(int col) {
    // Between BeginUpdate and EndUpdate a change is stored without calling OnChangeData; EndUpdate
    // repaints the grid and refreshes the editor, but does not report the change later.
    if (FView->Updating()) return;
    // While the view stores the editor's own text, reloading the editor is left out. A value set
    // from the edit button's handler is new to the editor, so it is loaded even then.
    if (!FView->FStoring || FView->FEditButtonHandler) FView->RefreshEditor();
    // Kept in a local because FView cannot be read once the handler has freed this node.
    TECPropertyView* view = FView;
    if (view->OnChangeData) {
        // The handler may rebuild the rows and free this node with them:
        // the node is looked at again only while it is still listed.
        view->FChangingNodes.push_back(this);
        view->OnChangeData(*this);
        // Nested calls push and pop in pairs, so the last entry is the one pushed above. It
        // differs from this node only when the destructor has replaced it with null.
        const bool freed = view->FChangingNodes.back() != this;
        view->FChangingNodes.pop_back();
        if (freed) return;
    }
    if (FRowIndex >= 0) view->InvalidateCell(col, FRowIndex + view->FixedRows());
}

// Flags are counted by grid column, caption included, unlike the values. A column without a flag
// counts as editable, which is why SetEditable fills new slots with true.
bool TECPropertyNode::GetEditable(int col) const {
    if (col < 0 || col >= static_cast<int>(FEditable.size())) return true;
    return FEditable[static_cast<size_t>(col)];
}

void TECPropertyNode::SetEditable(int col, bool flag) {
    if (col < 0) return;
    if (col >= static_cast<int>(FEditable.size())) FEditable.resize(static_cast<size_t>(col) + 1, true);
    if (FEditable[static_cast<size_t>(col)] == flag) return;
    FEditable[static_cast<size_t>(col)] = flag;
    if (!FView->FStoring || FView->FEditButtonHandler) FView->RefreshEditor();
    if (FRowIndex >= 0) FView->InvalidateCell(col, FRowIndex + FView->FixedRows());
}

// Rows change only if there are children, but the flag is kept for a childless node too, so
// children added later show at once.
void TECPropertyNode::SetExpanded(bool flag) {
    if (flag == FExpanded) return;
    FExpanded = flag;
    if (!FChildren.empty()) FView->RebuildRows(std::max(0, FRowIndex));
    FView->NodeChanged();
    // A node that has left the rows keeps its old FRowIndex, so the index counts only if the row
    // table still holds this node there. During an update the table is out of date and the focus
    // stays.
    if (flag && FRowIndex >= 0 && FView->GetRowNode(FRowIndex) == this && !FView->Updating()) {
        const bool was = FView->FInternalRowChange;
        // Keeps ToggleCurrent from acting if moving the focus leads to it. The former value is
        // restored because a caller may have set the flag already.
        FView->FInternalRowChange = true;
        FView->FocusCell(FView->Col(), FRowIndex + FView->FixedRows());
        FView->FInternalRowChange = was;
    }
}

// Sets the flags directly, so that a large subtree costs one rebuild instead of one per node.
// Without withSubtree only this node opens and its descendants keep their own state.
void TECPropertyNode::ExpandAll(bool withSubtree) {
    std::function<void(TECPropertyNode*)> expand = [&](TECPropertyNode* node) {
        node->FExpanded = true;
        if (withSubtree)
            for (TECPropertyNode* child : node->FChildren)
                expand(child);
    };
    expand(this);
    FView->RebuildRows(std::max(0, FRowIndex));
    FView->NodeChanged();
}

// Hiding a node also takes its descendants out of the rows, because RebuildRows does not go below
// a hidden node.
void TECPropertyNode::SetVisible(bool flag) {
    if (flag == FVisible) return;
    FVisible = flag;
    FView->RebuildRows(0);
    FView->NodeChanged();
}

// The cast only serves SiblingsOf, which takes a non-const node; the list is just read. The result
// is -1 if the node is not in it.
int TECPropertyNode::GetIndex() const {
    const auto& siblings = FView->SiblingsOf(const_cast<TECPropertyNode*>(this));
    const auto it = std::find(siblings.begin(), siblings.end(), this);
    return it == siblings.end() ? -1 : static_cast<int>(it - siblings.begin());
}

void TECPropertyNode::SetIndex(int index) {
    auto& siblings = FView->SiblingsOf(this);
    const int current = GetIndex();
    if (current < 0) return;
    index = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    if (index == current) return;
    // The index is the place after the removal, so its largest value is size - 1. Moving A in A B
    // C D to 2 first leaves B C D and then gives B C A D.
    siblings.erase(siblings.begin() + current);
    siblings.insert(siblings.begin() + index, this);
    FView->RebuildRows(0);
    FView->NodeChanged();
    // Lets the focus follow the node to its new row, provided that it has one.
    if (FRowIndex >= 0 && FView->GetRowNode(FRowIndex) == this)
        FView->FocusCell(FView->Col(), FRowIndex + FView->FixedRows());
}

TECPropertyNode* TECPropertyNode::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return FChildren[static_cast<size_t>(index)];
}

void TECPropertyNode::AddChild(TECPropertyNode* child) {
    InsertChild(GetCount(), child);
}

// Moves a node of the same view under this one, out of whichever list held it. Null, the node
// itself, a node of another view and an ancestor are refused.
void TECPropertyNode::InsertChild(int index, TECPropertyNode* child) {
    if (!child || child == this || child->FView != FView) return;
    for (TECPropertyNode* up = FParent; up; up = up->FParent)
        if (up == child) return; // a node never becomes its own descendant
    // The old list must be found before FParent changes, because SiblingsOf picks the list by
    // FParent.
    auto& old = FView->SiblingsOf(child);
    old.erase(std::remove(old.begin(), old.end(), child), old.end());
    // Clamped after the removal, since the child may come from this same list: with A B C,
    // inserting A at 3 leaves B C, clamps to 2 and gives B C A.
    index = std::clamp(index, 0, GetCount());
    FChildren.insert(FChildren.begin() + index, child);
    child->FParent = this;
    child->SetLevels(FLevel + 1);
}

// Detaches without deleting. The child keeps its own children and goes to the end of the top-level
// list.
void TECPropertyNode::RemoveChild(TECPropertyNode* child) {
    if (!child || child->FParent != this) return;
    FChildren.erase(std::remove(FChildren.begin(), FChildren.end(), child), FChildren.end());
    // A removed child stands at the top level, so that it stays in a list.
    child->FParent = nullptr;
    // The view's destructor frees what is in FNodes, so this entry also keeps the child owned.
    FView->FNodes.push_back(child);
    child->SetLevels(0);
}

// Deletes the children with their subtrees. Each child's destructor shortens FChildren, so the
// list must be read anew on each pass.
void TECPropertyNode::Clear() {
    while (!FChildren.empty())
        delete FChildren.back();
}

// Copies the caption, edit settings, image index, data pointer and expanded state. Values,
// editable flags, font and children are not taken over, and both nodes then hold the same FData
// pointer.
void TECPropertyNode::Assign(const TECPropertyNode& source) {
    FCaption = source.FCaption;
    FEditType = source.FEditType;
    FEditStyle = source.FEditStyle;
    FDropDownList = source.FDropDownList;
    FImageIndex = source.FImageIndex;
    FData = source.FData;
    if (FExpanded != source.FExpanded) {
        FExpanded = source.FExpanded;
        if (!FChildren.empty()) FView->RebuildRows(std::max(0, FRowIndex));
    }
    FView->NodeChanged();
}

// Paints the background, then for column 0 the box, arrow, image and caption from left to right,
// and for other columns a check box or the value's text. indent and margin collect the room used
// before the text.
void TECPropertyNode::PaintCell(TQVBitmapCanvas& canvas, int col, const QRect& rect) {
    TECPropertyView& view = *FView;
    TQVFont font = FFont;
    if (!FEnabled) font.Color = clGray;
    canvas.SetFont(font);
    const bool current = view.GetCurrentNode() == this && view.Col() == col;
    if (current) {
        const bool focused = view.GridFocused();
        canvas.SetPen(focused ? kCurrentPen : clGray);
        canvas.SetBrush(focused ? kCurrentFill : clSilver);
        // QRect::right() is left + width - 1, so the added 1 gives the outer edge, left + width.
        canvas.Rectangle(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
    } else {
        canvas.SetBrush(view.Color());
        canvas.FillRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
    }
    const int middle = rect.top() + rect.height() / 2;
    QString text;
    int indent = 0, margin = 2;
    if (col == 0) {
        text = FCaption;
        indent = FLevel * 12;
        int gap = 2;
        // The 12 pixels for the box are added for childless nodes too, so captions of one level
        // line up. At level 2 the indent is 24, or 36 with buttons shown.
        if (view.FShowButtons) {
            if (!FChildren.empty()) {
                const int l = rect.left() + indent;
                canvas.SetPen(clBlack);
                canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
                // ButtonBox repeats these offsets for mouse hits; change both together.
                canvas.Rectangle(l + 1, middle - 4, l + 10, middle + 5);
                canvas.Line(l + 3, middle, l + 8, middle);
                // The upright stroke turns the minus of an open node into the plus of a closed
                // one.
                if (!FExpanded) canvas.Line(l + 5, middle - 2, l + 5, middle + 3);
            }
            indent += 12;
        }
        if (!FChildren.empty()) {
            const double x = rect.left() + indent + 2;
            canvas.SetPen(clBlack, 1);
            canvas.SetBrush(clBlack);
            if (FExpanded)
                canvas.Polygon({{x + 4, middle - 2.0}, {x + 4, middle + 2.0}, {x, middle + 2.0}});
            else
                canvas.Polygon({{x, middle - 3.0}, {x + 3, double(middle)}, {x, middle + 3.0}});
            // Makes room for the arrow drawn above; without children the gap stays 2.
            gap = 12;
        }
        TECImageList* images = view.FImages;
        if (images && FImageIndex >= 0 && FImageIndex < images->Count()) {
            images->Draw(canvas, rect.left() + indent + gap, middle - images->Height() / 2, FImageIndex,
                         FEnabled);
            // The gap stands on both sides of the image: an image 16 wide takes 12 + 16 + 12 = 40
            // with an arrow and 2 + 16 + 2 = 20 without.
            margin = gap + images->Width() + gap;
        } else {
            margin = gap;
        }
    } else {
        text = PropValueText(GetValue(col - 1));
        // A value cell that is not editable gets its background only, neither text nor check box.
        if (!GetEditable(col)) return;
        if (view.GetCellEditType(col, FRowIndex + view.FixedRows()) == etBoolean) {
            // The box runs from x - 2 to x + 10. Centred in a cell from 100 to 199, x is (299 - 8)
            // / 2 = 145 and the box spans 143 to 155.
            const int x =
                FAlignment == TAlignment::Left ? rect.left() + 4 : (rect.left() + rect.right() - 8) / 2;
            canvas.SetPen(clBlack);
            canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
            canvas.Rectangle(x - 2, middle - 6, x + 10, middle + 6);
            const QVariant value = GetValue(col - 1);
            // The tick needs a real Bool. A value never set is an empty string and shows an empty
            // box.
            if (value.metaType().id() == QMetaType::Bool && value.toBool()) {
                canvas.SetBrush(clBlack);
                canvas.Polygon({{double(x), double(middle)},
                                {double(x), middle + 1.0},
                                {x + 2.0, middle + 3.0},
                                {x + 7.0, middle - 2.0},
                                {x + 7.0, middle - 3.0},
                                {x + 2.0, middle + 2.0}});
            }
            return;
        }
    }
    const QRect textRect(rect.left() + indent, rect.top(), rect.width() - indent, rect.height());
    // Centred by the height of "W" rather than of the text, so the line does not shift with its
    // letters: a row of 20 and a height of 14 give 3.
    const int offset = (rect.height() - canvas.TextHeight("W")) / 2;
    DrawTruncatedText(canvas, textRect, margin, FAlignment, text, offset);
}

// ================================== column ========================================

TECPropertyColumn::TECPropertyColumn(TECPropertyView* view, int index)
    : FView(view), FIndex(index), FColor(kBtnFace), FFont(view->Font()) {}

// Repaints the title cell only. There can be more column objects than grid columns, so the index
// is checked first.
void TECPropertyColumn::Changed() {
    if (FIndex < FView->ColCount()) FView->InvalidateCell(FIndex, 0);
}

// Each use defines a whole setter, hence no semicolon after it: an equal value is skipped, another
// is stored and the title repainted through Changed.
#define QV_COLUMN_SETTER(Name, Type, Field)                                                                  \
    void TECPropertyColumn::Set##Name(Type value) {                                                          \
        if (value == Field) return;                                                                          \
        Field = value;                                                                                       \
        Changed();                                                                                           \
    }
QV_COLUMN_SETTER(Alignment, TAlignment, FAlignment)
QV_COLUMN_SETTER(Caption, const QString&, FCaption)
QV_COLUMN_SETTER(ImageIndex, int, FImageIndex)
QV_COLUMN_SETTER(Spacing, int, FSpacing)
QV_COLUMN_SETTER(ButtonWidth, int, FButtonWidth)
QV_COLUMN_SETTER(ChooseOnly, bool, FChooseOnly)
QV_COLUMN_SETTER(EditType, TPropEditType, FEditType)
QV_COLUMN_SETTER(EditStyle, TPropEditStyle, FEditStyle)
QV_COLUMN_SETTER(Min, int, FMin)
QV_COLUMN_SETTER(Max, int, FMax)
QV_COLUMN_SETTER(Step, int, FStep)
QV_COLUMN_SETTER(DefaultDrawing, bool, FDefaultDrawing)
QV_COLUMN_SETTER(Hint, const QString&, FHint)
QV_COLUMN_SETTER(DropDownList, const QStringList&, FDropDownList)
#undef QV_COLUMN_SETTER

void TECPropertyColumn::SetColor(TQVColor value) {
    // Cleared before the comparison, so that setting even the present colour detaches the column
    // from the view's colour.
    FParentColor = false;
    if (value == FColor) return;
    FColor = value;
    Changed();
}

void TECPropertyColumn::SetFont(const TQVFont& value) {
    // Also cleared for an equal font; from then on the view's SetFont passes this column over.
    FParentFont = false;
    if (value == FFont) return;
    FFont = value;
    Changed();
}

void TECPropertyColumn::SetParentColor(bool value) {
    if (value == FParentColor) return;
    FParentColor = value;
    // Takes the view's colour at this moment. Turning the flag off leaves the colour as it is.
    if (value) FColor = FView->Color();
    Changed();
}

void TECPropertyColumn::SetParentFont(bool value) {
    if (value == FParentFont) return;
    FParentFont = value;
    if (value) FFont = FView->Font();
    Changed();
}

// Gives 0 if the grid has no rows, no title row or no such column; SetWidth ignores the call in
// the same cases.
int TECPropertyColumn::Width() const {
    if (FView->RowCount() == 0 || FView->FixedRows() == 0 || FIndex >= FView->ColCount()) return 0;
    return FView->ColWidth(FIndex);
}

void TECPropertyColumn::SetWidth(int value) {
    if (FView->RowCount() == 0 || FView->FixedRows() == 0 || FIndex >= FView->ColCount()) return;
    FView->SetColWidth(FIndex, value);
}

void TECPropertyColumn::Assign(const TECPropertyColumn& source) {
    FAlignment = source.FAlignment;
    FCaption = source.FCaption;
    FColor = source.FColor;
    FFont = source.FFont;
    FImageIndex = source.FImageIndex;
    FSpacing = source.FSpacing;
    // The width is only noted here. The view's SelectCell applies it once, and a source width of 0
    // means there is none to apply.
    FRememberedWidth = source.Width();
    FEditType = source.FEditType;
    FEditStyle = source.FEditStyle;
    FHint = source.FHint;
    FDropDownList = source.FDropDownList;
    Changed();
}

void TECPropertyColumn::PaintTitle(TQVBitmapCanvas& canvas, const QRect& rect) {
    canvas.SetBrush(FColor);
    canvas.FillRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
    canvas.SetFont(FFont);
    const int space = canvas.TextWidth(" ");
    int offset = 0;
    TECImageList* images = FView->FImages;
    if (images && FImageIndex >= 0 && FImageIndex < images->Count()) {
        const int y = rect.top() + (rect.height() - images->Height()) / 2;
        // Beside a caption the image stands at the left and pushes the text along; alone it is
        // centred.
        if (!FCaption.isEmpty()) {
            images->Draw(canvas, rect.left() + space, y, FImageIndex);
            offset = images->Width() + space;
        } else {
            images->Draw(canvas, rect.left() + (rect.width() - images->Width()) / 2, y, FImageIndex);
        }
    }
    // Added to the room the image takes: a space of 3, an image 16 wide and a spacing of 5 give 19
    // + 5 = 24. Zero or a negative spacing adds nothing.
    if (FSpacing > 0) offset += FSpacing;
    const QRect textRect(rect.left() + offset, rect.top(), rect.width() - offset, rect.height());
    DrawTruncatedText(canvas, textRect, space, FAlignment, FCaption,
                      (rect.height() - canvas.TextHeight("W")) / 2);
}

// ================================== view ==========================================

TECPropertyView::TECPropertyView(QWidget* parent) : TECGridBase(parent), FFont(DefaultViewFont()) {
    RegisterViewLanguage();
    SetFixedCols(0);
    // One title row and one row below it, the least that RebuildRows keeps even when there are no
    // nodes.
    SetRowCount(2);
    SetColCount(2);
    SetFixedRows(1);
    // Without tracking, Qt sends move events only while a button is held, and the column hints
    // would not follow the pointer.
    viewport()->setMouseTracking(true);
}

TECPropertyView::~TECPropertyView() {
    // Set first: from here on pending text is not stored, and the node destructors neither rebuild
    // rows nor refresh the editor.
    FDestroying = true;
    HideEditor();
    // The listener captures this view, so the image list must not keep it.
    if (FImages && FImagesListener) FImages->RemoveChangeListener(FImagesListener);
    while (!FNodes.empty())
        delete FNodes.back();
}

// Returns the live list, not a copy: changes through the reference alter the tree. The choice
// depends on FParent, so ask before changing that.
std::vector<TECPropertyNode*>& TECPropertyView::SiblingsOf(TECPropertyNode* node) {
    return node->FParent ? node->FParent->FChildren : FNodes;
}

void TECPropertyView::NodeChanged() {
    if (!FDestroying) InvalidateGrid();
}

TECPropertyNode* TECPropertyView::AddNode(TECPropertyNode* parent, const QString& caption,
                                          TPropEditStyle editStyle, void* data) {
    return InsertNode(parent ? parent->GetCount() : GetNodeCount(), parent, caption, editStyle, data);
}

// The index is clamped to 0 up to the list's size, where the size appends. A parent from another
// view is dropped and the node goes to the top level. The view owns the new node.
TECPropertyNode* TECPropertyView::InsertNode(int index, TECPropertyNode* parent, const QString& caption,
                                             TPropEditStyle editStyle, void* data) {
    if (parent && parent->FView != this) parent = nullptr;
    auto* node = new TECPropertyNode(this, parent);
    node->FCaption = caption;
    node->FEditStyle = editStyle;
    node->FData = data;
    // Replaces the constructor's default font. A later SetFont of the view does not reach nodes
    // that exist already.
    node->FFont = FFont;
    auto& list = parent ? parent->FChildren : FNodes;
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, node);
    node->FLevel = parent ? parent->FLevel + 1 : 0;
    const int from = parent ? std::max(0, parent->FRowIndex) : 0;
    RebuildRows(from);
    RepaintFromRow(from);
    return node;
}

// Keeps the first index top-level nodes and deletes the rest from the end: with five nodes,
// ClearFrom(2) deletes 4, 3 and 2. A negative index clears everything.
void TECPropertyView::ClearFrom(int index) {
    index = std::max(index, 0);
    bool freed = false;
    const bool wasStoring = FStoring;
    // Keeps CommitPendingText from storing text in a node while nodes are being deleted.
    FStoring = true;
    const bool wasDestroying = FDestroying;
    FDestroying = true; // one rebuild below, not one per node
    while (static_cast<int>(FNodes.size()) > index) {
        delete FNodes.back();
        freed = true;
    }
    FDestroying = wasDestroying;
    FStoring = wasStoring;
    if (freed && !FDestroying) {
        RebuildRows(0);
        InvalidateGrid();
        RefreshEditor();
    }
    if (FNodes.empty()) HideEditor();
}

void TECPropertyView::BeginUpdate() {
    // Calls nest. Only the outermost one resets the noted rebuild, so inner pairs do not lose it.
    if (FUpdateCount++ == 0) {
        FPendingRebuild = -1;
        FlagUpdatingDraw = true;
    }
}

void TECPropertyView::EndUpdate() {
    // An EndUpdate without its BeginUpdate is ignored, so the count does not go below zero.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount > 0) return;
    FlagUpdatingDraw = false;
    // The count is already 0 here, which RebuildRows needs, as it only notes its row during an
    // update. -1 means that no rebuild was asked for.
    if (FPendingRebuild >= 0) {
        const int from = FPendingRebuild;
        FPendingRebuild = -1;
        RebuildRows(from);
        RepaintFromRow(from);
    }
    InvalidateGrid();
    RefreshEditor();
}

TECPropertyNode* TECPropertyView::GetNode(int index) const {
    if (index < 0 || index >= GetNodeCount()) return nullptr;
    return FNodes[static_cast<size_t>(index)];
}

// May be null for a row within range, for example after a node was deleted during an update, so
// callers must test the result.
TECPropertyNode* TECPropertyView::GetRowNode(int index) const {
    if (index < 0 || index >= GetRowCount()) return nullptr;
    return FRows[static_cast<size_t>(index)];
}

TECPropertyNode* TECPropertyView::GetCurrentNode() const {
    if (Row() < FixedRows()) return nullptr;
    return GetRowNode(Row() - FixedRows());
}

// Numbers the visible nodes depth first and fills FRows with them. The whole tree is walked
// whatever fromRow is; the value is kept, as the smallest one asked for, only while an update is
// running.
void TECPropertyView::RebuildRows(int fromRow) {
    if (Updating()) {
        FPendingRebuild = FPendingRebuild < 0 ? fromRow : std::min(FPendingRebuild, fromRow);
        return;
    }
    std::fill(FRows.begin(), FRows.end(), nullptr);
    int counter = 0;
    std::function<void(TECPropertyNode*)> visit = [&](TECPropertyNode* node) {
        // Returns before the children, so the whole subtree is left out. The old FRowIndex
        // remains, and users of it check that the row table still holds the node.
        if (!node->FVisible) return;
        node->FRowIndex = counter;
        // Grows in steps of 16 spare slots: node 0 makes an empty table 16 long, node 16 makes it
        // 32.
        if (counter >= static_cast<int>(FRows.size()))
            FRows.resize(static_cast<size_t>(counter) + 16, nullptr);
        FRows[static_cast<size_t>(counter)] = node;
        ++counter;
        if (node->FExpanded)
            for (TECPropertyNode* child : node->FChildren)
                visit(child);
    };
    for (TECPropertyNode* node : FNodes)
        visit(node);
    // One title row plus a row per node, but at least 2: no node or one node gives 2, five nodes
    // give 6. With no node the row below the title stays blank.
    SetRowCount(counter > 1 ? counter + 1 : 2);
    // After a collapse or deletion the current row may lie past the end; it moves to the last row.
    if (Row() >= RowCount()) FocusCell(Col(), RowCount() - 1);
}

void TECPropertyView::RepaintFromRow(int rowIndex) {
    if (Updating()) return;
    // Finds the top edge from the default row height. With height 17, line width 1, one title row
    // and TopRow 3, rowIndex 4 is grid row 5 and starts at 18 + 2 * 18 = 54. A row scrolled off
    // above repaints all rows below the title.
    const int row = rowIndex + FixedRows();
    int top;
    if (row < TopRow())
        top = FixedRows() * (DefaultRowHeight() + GridLineWidth());
    else
        top = FixedRows() * (DefaultRowHeight() + GridLineWidth()) +
              (row - TopRow()) * (DefaultRowHeight() + GridLineWidth());
    if (top < viewport()->height())
        viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
}

// Opens closed ancestors first, with one rebuild for all of them, so that the node has a row to
// focus. Under FInternalRowChange nothing is opened, and a node without a row is not selected.
void TECPropertyView::SelectNode(TECPropertyNode* node) {
    if (!node || node->FView != this) return;
    if (!FInternalRowChange) {
        bool expanded = false;
        for (TECPropertyNode* up = node->FParent; up; up = up->FParent)
            if (!up->FExpanded) {
                up->FExpanded = true;
                expanded = true;
            }
        if (expanded) {
            RebuildRows(0);
            InvalidateGrid();
        }
    }
    if (node->FRowIndex >= 0 && GetRowNode(node->FRowIndex) == node)
        FocusCell(Col(), node->FRowIndex + FixedRows());
}

// Works only with FAutoExpand. An open node closes; a closed one opens with its whole subtree
// while the other top-level nodes close, so one branch is open at a time.
void TECPropertyView::ToggleCurrent() {
    if (!FAutoExpand || FInternalRowChange) return;
    TECPropertyNode* node = GetCurrentNode();
    if (!node) return;
    if (node->FExpanded) {
        node->SetExpanded(false);
        return;
    }
    FToggling = true;
    TECPropertyNode* root = node;
    while (root->FParent)
        root = root->FParent;
    // Only the flags change here; the rebuild in ExpandAll takes them in together with the opened
    // subtree.
    for (TECPropertyNode* top : FNodes)
        if (top != root) top->FExpanded = false;
    node->ExpandAll(true);
    // Rows above may have gone, so the node is found again by its new row, not by the old row
    // number.
    SelectNode(node);
    FToggling = false;
    if (Editor()) {
        const bool was = FInternalRowChange;
        FInternalRowChange = true;
        RefreshEditor();
        FInternalRowChange = was;
    }
}

// Stores the typed text, as a string, in the current cell. Call it before the current cell
// changes, since it goes by Col() and the current node.
void TECPropertyView::CommitPendingText() {
    if (FTextPending && !FDestroying && !FStoring && Col() >= 0) {
        if (TECPropertyNode* node = GetCurrentNode()) {
            // A change handler that leads back here must not store the text again. The node is not
            // used after SetCell, as the handler may have freed it.
            FStoring = true;
            node->SetCell(Col(), FPendingText);
            FStoring = false;
        }
    }
    // The text is dropped even if nothing was stored, so it cannot end up in another cell later.
    FTextPending = false;
}

void TECPropertyView::EndCaptionEdit() {
    // Cleared before the editor is hidden, so CanEditShow no longer asks for an editor on the
    // caption by itself.
    FCaptionEditing = false;
    if (Col() == 0) HideEditor();
}

// Only notes the text; the node gets it when the editor hides, another cell is selected or the
// focus leaves the grid.
void TECPropertyView::EditorTextEdited(const QString& text) {
    FTextPending = true;
    FPendingText = text;
}

TECPropertyColumn* TECPropertyView::Column(int index) const {
    if (index < 0 || index >= ColumnCount()) return nullptr;
    return FColumns[static_cast<size_t>(index)].get();
}

// Describes the next grid column but does not add one to the grid; the index is the count before
// the push.
TECPropertyColumn* TECPropertyView::AddColumn() {
    FColumns.push_back(std::unique_ptr<TECPropertyColumn>(new TECPropertyColumn(this, ColumnCount())));
    InvalidateGrid();
    return FColumns.back().get();
}

// A smaller count deletes column objects from the end, so pointers to them become invalid. A
// negative count is taken as 0.
void TECPropertyView::SetColumnCount(int count) {
    count = std::max(count, 0);
    while (ColumnCount() > count)
        FColumns.pop_back();
    while (ColumnCount() < count)
        AddColumn();
    InvalidateGrid();
}

void TECPropertyView::AssignColumns(const TECPropertyView& source) {
    if (&source == this) return;
    SetColumnCount(source.ColumnCount());
    for (int i = 0; i < ColumnCount(); ++i)
        FColumns[static_cast<size_t>(i)]->Assign(*source.Column(i));
}

// The node's own type wins; the column's type fills in when the node has etNone. With a node of
// etInteger in a column of etDate the result is etInteger.
TPropEditType TECPropertyView::GetCellEditType(int col, int row) const {
    TECPropertyNode* node = GetRowNode(row - FixedRows());
    if (!node) return etNone;
    TECPropertyColumn* column = Column(col);
    if (node->FEditType != etNone || !column) return node->FEditType;
    return column->FEditType;
}

// The style follows the side that gave the type: the column's for a node with etNone, otherwise
// the node's.
TPropEditStyle TECPropertyView::GetCellEditStyle(int col, int row) const {
    TECPropertyNode* node = GetRowNode(row - FixedRows());
    if (!node) return esReadOnly;
    TECPropertyColumn* column = Column(col);
    if (column && node->FEditType == etNone) return column->FEditStyle;
    return node->FEditStyle;
}

// Here the column comes first as soon as it has a type, the reverse of GetCellEditStyle.
// GetCellChooseOnly and GetCellDropDownList choose in the same way.
TPropEditStyle TECPropertyView::GetCellButtonStyle(int col, int row) const {
    TECPropertyNode* node = GetRowNode(row - FixedRows());
    TECPropertyColumn* column = Column(col);
    if (column && column->FEditType != etNone) return column->FEditStyle;
    return node ? node->FEditStyle : esReadOnly;
}

int TECPropertyView::GetCellButtonWidth(int col) const {
    TECPropertyColumn* column = Column(col);
    return column ? column->FButtonWidth : -1;
}

bool TECPropertyView::GetCellChooseOnly(int col, int row) const {
    TECPropertyColumn* column = Column(col);
    if (column && column->FEditType != etNone) return column->FChooseOnly;
    TECPropertyNode* node = GetRowNode(row - FixedRows());
    return node && node->FChooseOnly;
}

QStringList TECPropertyView::GetCellDropDownList(int col, int row) const {
    TECPropertyColumn* column = Column(col);
    if (column && column->FEditType != etNone) return column->FDropDownList;
    TECPropertyNode* node = GetRowNode(row - FixedRows());
    return node ? node->FDropDownList : QStringList();
}

// Tells whether text may be typed: not in a read-only node, nor in a column that only lets the
// user choose.
bool TECPropertyView::CanEditModify() const {
    TECPropertyNode* node = GetCurrentNode();
    if (!node || node->FEditStyle == esReadOnly) return false;
    TECPropertyColumn* column = Column(Col());
    return !(column && column->FChooseOnly);
}

void TECPropertyView::SetAutoSize(bool value) {
    if (value == FAutoSize) return;
    FAutoSize = value;
    // Sizes the columns at once, and resizeEvent repeats it later. Switching off leaves the widths
    // as they are.
    if (value) ApplyAutoSize();
}

void TECPropertyView::SetShowButtons(bool value) {
    if (value == FShowButtons) return;
    FShowButtons = value;
    InvalidateGrid();
}

void TECPropertyView::SetDefaultDrawing(bool value) {
    if (value == FDefaultDrawing) return;
    FDefaultDrawing = value;
    InvalidateGrid();
}

void TECPropertyView::SetImages(TECImageList* images) {
    if (images == FImages) return;
    // The old list's listener goes before the pointer changes, or the old list would go on
    // repainting this view. A listener value of 0 means none.
    if (FImages && FImagesListener) FImages->RemoveChangeListener(FImagesListener);
    FImages = images;
    FImagesListener = 0;
    if (images) FImagesListener = images->AddChangeListener([this] { InvalidateGrid(); });
    InvalidateGrid();
}

void TECPropertyView::SetFont(const TQVFont& font) {
    if (font == FFont) return;
    FFont = font;
    // Reaches the columns that still follow the view's font; a column with its own font keeps it.
    for (auto& column : FColumns)
        if (column->FParentFont) column->FFont = font;
    InvalidateGrid();
    RefreshEditor();
}

TPropInplaceEditor* TECPropertyView::Editor() const {
    // The cast relies on CreateEditor making a TPropInplaceEditor; the two must change together.
    return static_cast<TPropInplaceEditor*>(InplaceEditor());
}

// Reloads an open editor from its node, or hides it if the cell may no longer be edited. Skipped
// during an update, after which EndUpdate calls it.
void TECPropertyView::RefreshEditor() {
    if (FDestroying || Updating()) return;
    if (Editor() && EditorMode()) {
        if (!CanEditShow())
            HideEditor();
        else {
            UpdateEditorContents();
            InvalidateEditor();
        }
    }
}

void TECPropertyView::EditButtonClick() {
    if (!OnEditButtonClick) return;
    const bool was = FEditButtonHandler;
    // While set, RaiseChanged and SetEditable refresh the editor even during a store, so a value
    // chosen in the handler appears at once. The old value is restored for nested clicks.
    FEditButtonHandler = true;
    OnEditButtonClick(*this);
    FEditButtonHandler = was;
}

bool TECPropertyView::CanEditShow() {
    bool result = (Options() & goEditing) && !(Options() & goRowSelect) &&
                  ((Options() & goAlwaysShowEditor) || GridFocused());
    if (result && Row() >= FixedRows()) {
        TECPropertyNode* node = GetCurrentNode();
        // A caption also needs FCaptionEditing, which a key press sets and SelectCell clears.
        // Boolean cells get no editor here; a click or Space flips them.
        if (Col() == 0)
            result = FCaptionEditing && CaptionEditable(node);
        else
            result = Col() > 0 && node && GetCellEditStyle(Col(), Row()) != esReadOnly &&
                     GetCellEditType(Col(), Row()) != etBoolean && node->GetEditable(Col());
    }
    // A handler replaces the result worked out above instead of adding a condition to it.
    if (OnCanEditShow) return OnCanEditShow(*this);
    return result;
}

// Column 0 needs a column object with a type other than etNone and etBoolean. A null node is
// allowed and gives false.
bool TECPropertyView::CaptionEditable(const TECPropertyNode* node) const {
    const TECPropertyColumn* column = Column(0);
    return node && column && column->FEditType != etNone && column->FEditType != etBoolean &&
           column->FEditStyle != esReadOnly && node->FEditStyle != esReadOnly && node->GetEditable(0);
}

bool TECPropertyView::CanEditAcceptKey(QChar key) {
    return AcceptsTypedChar(PropTypedChars(GetCellEditType(Col(), Row()), true), key);
}

QLineEdit* TECPropertyView::CreateEditor() {
    return new TPropInplaceEditor(this);
}

QString TECPropertyView::GetEditText(int col, int row) {
    TECPropertyNode* node = GetRowNode(row - FixedRows());
    if (!node || col < 0) return {};
    return PropValueText(node->GetCell(col));
}

void TECPropertyView::UpdateEditorContents() {
    TPropInplaceEditor* editor = Editor();
    if (!editor) return;
    editor->UpdateContents();
    // A caption is typed over as a whole.
    if (Col() == 0) editor->selectAll();
}

void TECPropertyView::EditorHiding() {
    CommitPendingText();
}

bool TECPropertyView::SelectCell(int col, int row) {
    // Must come first, while the current cell is still the one the text was typed in. The text is
    // stored even if the handler then refuses the new cell.
    CommitPendingText();
    FCaptionEditing = false;
    bool canSelect = true;
    if (OnSelectCell) OnSelectCell(*this, col, row, canSelect);
    // Applies the widths noted by the column's Assign. Each is set back to 0, so later selections
    // leave the user's widths alone.
    FRestoringWidths = true;
    for (auto& column : FColumns)
        if (column->FRememberedWidth > 0) {
            SetColWidth(column->FIndex, column->FRememberedWidth);
            column->FRememberedWidth = 0;
        }
    FRestoringWidths = false;
    return canSelect;
}

// Offers the cell to the handlers first and draws it by itself if none takes it. During an update
// nothing is drawn, as the row table may be out of date; EndUpdate repaints.
void TECPropertyView::DrawCell(TQVBitmapCanvas& canvas, int col, int row, const QRect& rect, unsigned state) {
    if (Updating()) return;
    if (row < FixedRows()) {
        if (!FDefaultDrawing && OnDrawTitleCell)
            OnDrawTitleCell(*this, canvas, col, row, rect, state);
        else if (TECPropertyColumn* column = Column(col))
            column->PaintTitle(canvas, rect);
        else
            FillCell(canvas, rect, FixedColor());
        return;
    }
    // This handler is asked even with default drawing on, and takes the cell by returning true.
    if (col > 0 && OnDrawData && OnDrawData(this, canvas, col, row, rect)) return;
    if (col == 0 && !FDefaultDrawing && OnDrawPropertyCell) {
        OnDrawPropertyCell(*this, canvas, col, row, rect, state);
        return;
    }
    TECPropertyColumn* column = Column(col);
    // Switching default drawing off, for the view or for one column, has an effect only if a
    // handler is set; otherwise the node still paints the cell.
    if (col > 0 && (!FDefaultDrawing || (column && !column->FDefaultDrawing)) && OnDrawValueCell) {
        OnDrawValueCell(*this, canvas, col, row, rect, state);
        return;
    }
    if (TECPropertyNode* node = GetRowNode(row - FixedRows()))
        node->PaintCell(canvas, col, rect);
    else
        FillCell(canvas, rect, Color());
}

// The box PaintCell draws, for mouse hits. For level 1 in a cell at 0, 0 with height 18 it spans
// 13 to 22 across and 5 to 14 down.
QRect TECPropertyView::ButtonBox(TECPropertyNode* node, const QRect& cell) const {
    const int l = cell.left() + node->FLevel * 12;
    const int m = cell.top() + cell.height() / 2;
    return QRect(QPoint(l + 1, m - 4), QPoint(l + 10, m + 5));
}

void TECPropertyView::keyPressEvent(QKeyEvent* event) {
    GuardEvent([&] {
        TECPropertyNode* node = GetCurrentNode();
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        if (node) {
            const int key = event->key();
            // Does not return, so Enter goes on to the grid's own handling after opening the node.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Col() == 0) {
                node->SetExpanded(true);
            } else if (key == Qt::Key_Space && Col() > 0 && GetCellEditType(Col(), Row()) == etBoolean) {
                const QVariant value = node->GetValue(Col() - 1);
                // A value that is not a Bool becomes False with the first Space and flips from
                // then on.
                if (value.metaType().id() == QMetaType::Bool)
                    node->SetValue(Col() - 1, !value.toBool());
                else
                    node->SetValue(Col() - 1, false);
                return;
            } else if (ctrl && key == Qt::Key_Left) {
                node->SetExpanded(false);
                return;
            } else if (ctrl && key == Qt::Key_Right) {
                node->SetExpanded(true);
                return;
            }
        }
        // F2 or a typed character asks the caption cell to edit.
        const QString text = event->text();
        // The flag must be set before the grid handles the key, because CanEditShow refuses the
        // caption without it. Characters below 32 and keys with Ctrl or Alt do not count as
        // typing.
        if (Col() == 0 && CaptionEditable(node) &&
            (event->key() == Qt::Key_F2 ||
             (!text.isEmpty() && text[0].unicode() >= 32 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))))
            FCaptionEditing = true;
        TECGridBase::keyPressEvent(event);
        ToggleCurrent();
    });
}

void TECPropertyView::mousePressEvent(QMouseEvent* event) {
    GuardEvent([&] {
        // Taken before the grid moves the focus, to tell a press on the current node from one that
        // selects another.
        TECPropertyNode* remembered = GetCurrentNode();
        // Holds ToggleCurrent back while the grid selects the cell; the call further down decides
        // once the clicked node is known.
        FInternalRowChange = true;
        TECGridBase::mousePressEvent(event);
        FInternalRowChange = false;
        int col = 0, row = 0;
        if (!MouseToCell(event->position().toPoint(), col, row) || row < FixedRows()) return;
        // Looked up after the grid's handling, since a handler run by the selection may have
        // changed the rows.
        TECPropertyNode* node = GetRowNode(row - FixedRows());
        if (!node) return;
        const bool left = event->button() == Qt::LeftButton;
        const bool children = !node->FChildren.empty();
        if (col == 0) {
            // The box works with any button. Elsewhere on the caption only the left button
            // toggles, and only with FAutoExpand off.
            if (FShowButtons && children &&
                ButtonBox(node, CellRect(col, row)).contains(event->position().toPoint()))
                node->SetExpanded(!node->FExpanded);
            else if (left && children && !FAutoExpand)
                node->SetExpanded(!node->FExpanded);
        } else {
            if (node->GetEditable(col) && GetCellEditType(col, row) == etBoolean && left) {
                // A value without a Boolean reading (never set) reads False.
                node->SetValue(col - 1, !node->GetValue(col - 1).toBool());
                InvalidateCell(col, row);
            }
            if (left && children && !FAutoExpand) node->SetExpanded(!node->FExpanded);
        }
        TECPropertyNode* current = GetCurrentNode();
        // Under FAutoExpand, a press on the current node or on a top-level node toggles it, while
        // moving to another child only selects it.
        if (current && (current == remembered || !current->FParent)) ToggleCurrent();
        // Checked again because toggling or a handler may have moved the focus away from the
        // clicked node.
        if (FEditOnClick && left && (Options() & goEditing) && GetCurrentNode() == node) {
            // The caption of a value row stands for its value.
            if (col == 0 && node->FChildren.empty() && ColCount() > 1 && !CanEditShow()) FocusCell(1, row);
            if (Col() > 0 && !EditorMode() && CanEditShow()) ShowEditor();
        }
    });
}

void TECPropertyView::mouseDoubleClickEvent(QMouseEvent* event) {
    GuardEvent([&] {
        int col = 0, row = 0;
        if (!MouseToCell(event->position().toPoint(), col, row) || row < FixedRows() || col != 0) {
            // Qt sends the double click in place of the second press, so value cells treat it as a
            // press; quick clicks on a check box then each count.
            mousePressEvent(event);
            return;
        }
        TECPropertyNode* node = GetRowNode(row - FixedRows());
        if (!node) return;
        const bool inBox =
            FShowButtons && ButtonBox(node, CellRect(col, row)).contains(event->position().toPoint());
        // The press before this already toggled a node a single click toggles.
        const bool pressToggled = inBox || (!node->FChildren.empty() && !FAutoExpand);
        // What is left is a double click outside the box on a node with children while FAutoExpand
        // is on.
        if (FShowButtons && !node->FChildren.empty() && !pressToggled) node->SetExpanded(!node->FExpanded);
    });
}

void TECPropertyView::mouseMoveEvent(QMouseEvent* event) {
    GuardEvent([&] {
        int col = 0, row = 0;
        if (!MouseToCell(event->position().toPoint(), col, row)) return;
        TECPropertyColumn* column = Column(col);
        // The tip is set only on reaching another column that has a hint, not at each move.
        // hideText closes a tip still on screen.
        if (col != FHintColumn && column && !column->FHint.isEmpty()) {
            setToolTip(column->FHint);
            viewport()->setToolTip(column->FHint);
            QToolTip::hideText();
            FHintColumn = col;
        }
    });
}

void TECPropertyView::resizeEvent(QResizeEvent* event) {
    GuardEvent([&] {
        TECGridBase::resizeEvent(event);
        // Before FitEditorColumn, because sizing all columns would undo the room made for the
        // editor's button.
        if (FAutoSize) ApplyAutoSize();
        FitEditorColumn();
    });
}

void TECPropertyView::showEvent(QShowEvent* event) {
    GuardEvent([&] {
        TECGridBase::showEvent(event);
        FitEditorColumn();
    });
}

void TECPropertyView::FitEditorColumn() {
    if (FDestroying || Updating() || !EditorMode()) return;
    TPropInplaceEditor* editor = Editor();
    if (!editor) return;
    editor->FitColumn();
    InvalidateEditor();
}

// Shares the width evenly and gives the last column the remainder. For 301 pixels, three columns
// and lines of 1, the widths are 99, 99 and 100, which with three lines fill 301.
void TECPropertyView::ApplyAutoSize() {
    const int count = ColCount();
    if (count <= 0) return;
    const int width = viewport()->width();
    const int each = width / count;
    int used = 0;
    for (int c = 0; c < count - 1; ++c) {
        // A very narrow viewport would give a negative width, so 0 is the least.
        SetColWidth(c, std::max(0, each - GridLineWidth()));
        used += each;
    }
    SetColWidth(count - 1, std::max(0, width - used - GridLineWidth()));
}

void TECPropertyView::focusOutEvent(QFocusEvent* event) {
    GuardEvent([&] {
        QWidget* next = QApplication::focusWidget();
        // Focus going to a child such as the editor keeps the typed text pending. Focus going
        // elsewhere, or to no widget of the application, stores it.
        if (!next || (next != this && !isAncestorOf(next))) CommitPendingText();
        TECGridBase::focusOutEvent(event);
    });
}

} // namespace qv
