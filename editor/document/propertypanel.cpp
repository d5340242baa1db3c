// The property panel of the document form: the item chooser over the grid,
// and the rows of the properties every selected item has in common, read
// from the first of them and grouped under bold header rows.
#include "editor/document/fileeditor.h"

#include "controls/grids/propeditor.h"
#include "editor/document/propertypanel.h"
#include "editing/editing.h"
#include "model/attached.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/item.h"
#include "model/mark.h"
#include "model/propertyids.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/rest.h"
#include "model/score.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/window.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <map>

namespace qv {

namespace {

using S = TQVPropertyShow;

// The general row, which the helpers below fill for the common kinds. A groupCaption replaces the
// caption when the row stands under its group's header: property 9 reads message 211 on its own
// but 183 under header 212.
TQVPropertyRow Row(uint8_t id, int caption, int group, TPropEditType type, TPropEditStyle style, bool chooseOnly,
                   S show = S::Value, std::vector<int> entries = {}, int groupCaption = 0) {
    TQVPropertyRow row;
    row.Id = id;
    row.Caption = caption;
    row.Group = group;
    row.GroupCaption = groupCaption;
    row.EditType = type;
    row.EditStyle = style;
    row.ChooseOnly = chooseOnly;
    row.Show = show;
    row.Entries = std::move(entries);
    return row;
}

// A length is edited as a real number but shown as FormatLength's text. The literal is the caption
// when the number is 0, so property 1 reads "X" while property 3 takes message 178.
TQVPropertyRow Length(uint8_t id, const char* literal, int caption, int group) {
    TQVPropertyRow row = Row(id, caption, group, etReal, esUpDown, false, S::Length);
    row.Literal = literal;
    return row;
}

TQVPropertyRow Flag(uint8_t id, int caption, int group = 0, int groupCaption = 0) {
    return Row(id, caption, group, etBoolean, esEdit, false, S::Value, {}, groupCaption);
}

// A "Hidden" check box over an item's visible flag: checked when the item
// is not shown.
TQVPropertyRow HiddenFlag(uint8_t id, int caption, int group) {
    return Row(id, caption, group, etBoolean, esEdit, false, S::Hidden);
}

TQVPropertyRow Number(uint8_t id, int caption, int group = 0, int groupCaption = 0) {
    return Row(id, caption, group, etInteger, esUpDown, false, S::Value, {}, groupCaption);
}

// The row has no edit type of its own and is choose-only: its value comes from the chooser behind
// the ellipsis button, not from typing.
TQVPropertyRow Chooser(uint8_t id, int caption, int group, S show, int groupCaption = 0) {
    return Row(id, caption, group, etNone, esEllipsis, true, show, {}, groupCaption);
}

// The entries are message numbers, and their order carries meaning: with S::List the property's
// value is the position in the list, so value 1 of property 81 shows message 233.
TQVPropertyRow List(uint8_t id, int caption, int group, std::vector<int> entries, S show = S::List) {
    return Row(id, caption, group, etString, esDropDown, true, show, std::move(entries));
}

const std::map<int, TQVPropertyRow>& RowTable() {
    // Built at the first call and kept for the rest of the program, so pointers to its rows stay
    // valid. The key is the property id; emplace would keep the first of two rows with the same
    // id.
    static const std::map<int, TQVPropertyRow> table = [] {
        // The entry for true comes first, because a YesNo row shows entry 0 for true and entry 1
        // for false.
        const std::vector<int> yesNo{225, 226};
        std::vector<TQVPropertyRow> rows{
            Length(1, "X", 0, 195), Length(2, "Y", 0, 195), Length(3, nullptr, 178, 195),
            Length(4, nullptr, 179, 195), Number(5, 184), Chooser(6, 183, 0, S::Colour),
            Chooser(7, 199, 159, S::MusicFont), Chooser(8, 200, 159, S::FontName),
            Chooser(9, 211, 212, S::Colour, 183), Number(10, 186), Flag(11, 189),
            Length(12, "X1", 0, 195), Length(13, "Y1", 0, 195), Length(14, "X2", 0, 195),
            Length(15, "Y2", 0, 195), Length(16, "X1", 0, 196), Length(17, "Y1", 0, 196),
            Length(18, "X2", 0, 196), Length(19, "Y2", 0, 196), Chooser(20, 183, 166, S::Colour),
            Chooser(21, 183, 198, S::Colour), Chooser(22, 201, 166, S::LineStyle, 185),
            Chooser(23, 202, 198, S::FillStyle, 185), Row(24, 209, 166, etReal, esUpDown, false, S::Value, {}, 178),
            Flag(25, 203, 159), Flag(26, 204, 159), Flag(27, 206, 159), Flag(28, 205, 159), Flag(29, 263, 159),
            Number(31, 207, 159), List(32, 97, 0, {}, S::NoteLetter), Number(33, 188),
            Chooser(34, 185, 283, S::HeadStyle), Row(35, 194, 212, etString, esUpDown, false),
            List(36, 187, 212, yesNo, S::YesNo), Row(37, 126, 0, etString, esEdit, false), Flag(38, 210),
            Flag(39, 197, 212, 189), Number(40, 191), Number(41, 193), Flag(42, 126, 220), Flag(43, 107, 220),
            Flag(44, 192, 220), List(47, 187, 220, yesNo, S::YesNo), Number(48, 252, 195),
            Chooser(49, 184, 0, S::NoteValue), Number(50, 107), List(51, 213, 220, {228, 229}, S::YesNo),
            List(52, 214, 220, {230, 231}, S::YesNo), Flag(53, 215, 220), Number(61, 272), Number(62, 282),
            Flag(63, 101, 220), Chooser(64, 97, 220, S::NoteValue), Number(65, 103), Number(66, 259),
            Flag(67, 111, 220), List(69, 265, 195, yesNo, S::YesNo), List(70, 260, 220, {261, 262}),
            Flag(71, 159, 220), Number(72, 253, 220), Flag(73, 254, 220), Chooser(75, 126, 220, S::Bracket),
            Flag(76, 273, 220), List(77, 107, 220, {274, 275, 276}), Flag(80, 223, 220),
            List(81, 221, 220, {232, 233, 234}), List(82, 224, 220, {235, 236, 237}), Flag(83, 222, 220),
            List(85, 258, 220, {176, 255, 177}), List(86, 257, 220, {243, 181, 255, 182}),
            List(87, 256, 220, {243, 176, 255, 177}), List(90, 265, 195, {280, 278, 279}),
            List(91, 221, 220, {238, 239, 241, 242, 240}), List(92, 247, 220, {243, 167, 244}),
            List(93, 248, 220, {246, 245}), Flag(94, 249, 220), Number(95, 251), Number(96, 250),
            Row(97, 107, 0, etString, esEdit, false), List(98, 265, 195, {266, 267, 277}, S::Alignment),
            List(99, 248, 220, {268, 269, 270}), Flag(100, 271, 220), Flag(110, 284, 283), HiddenFlag(111, 189, 283),
            Chooser(112, 183, 283, S::Colour), Flag(120, 285, 220), Flag(121, 289),
            List(130, 248, 220, {286, 287, 288}), Number(131, 290), Flag(141, 255, 212), Number(150, 291, 292),
            Number(151, 184, 292)};
        std::map<int, TQVPropertyRow> result;
        for (TQVPropertyRow& row : rows) result.emplace(row.Id, std::move(row));
        return result;
    }();
    return table;
}

// A node's data pointer carries a plain number and is not to be dereferenced. On a property row it
// is the property id; on a group header it is the number of child rows used so far.
void* IdData(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int DataInt(const TECPropertyNode& node) { return static_cast<int>(reinterpret_cast<intptr_t>(node.Data())); }

// Gives the panel's controls their widths when their panels change size.
class TPanelWidths : public QObject {
public:
    TPanelWidths(QObject* owner, TECPropertyView* grid, QWidget* header, QComboBox* chooser)
        : QObject(owner), FGrid(grid), FHeader(header), FChooser(chooser) {}

protected:
    // The answer is false on every path, so the watched widgets still handle their own resize
    // after the widths are set.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Resize) return false;
        // The value column takes what the name column leaves, less 2 pixels: a viewport 300 wide
        // with names at 110 gives 188. A very narrow panel still gets 10, as the difference could
        // be negative.
        if (watched == FGrid->viewport() && FGrid->ColCount() > 1)
            FGrid->SetColWidth(1, std::max(10, static_cast<QResizeEvent*>(event)->size().width() - FGrid->ColWidth(0) - 2));
        if (watched == FHeader) FChooser->resize(FHeader->width(), FChooser->height());
        return false;
    }

private:
    TECPropertyView* FGrid;
    QWidget* FHeader;
    QComboBox* FChooser;
};

} // namespace

// Null for an id without a row; callers take that as a property the panel does not show.
const TQVPropertyRow* FindPropertyRow(int id) {
    const auto& table = RowTable();
    const auto it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
}

// The drop-down rows whose value is a number standing for a list entry. Together with
// IsYesNoProperty this covers the List rows of RowTable, so a new List row belongs in one of the
// two.
bool IsListIndexProperty(int id) {
    switch (id) {
    case 32: case 70: case 77: case 81: case 82: case 85: case 86: case 87: case 90: case 91: case 92:
    case 93: case 98: case 99: case 130:
        return true;
    default:
        return false;
    }
}

// The drop-down rows whose value is a Boolean, with the first entry standing for true. Properties
// 51 and 52 belong here too, though they have two texts of their own instead of yes and no.
bool IsYesNoProperty(int id) { return id == 36 || id == 47 || id == 51 || id == 52 || id == 69; }

// --- the controls ------------------------------------------------------------------------------

void TFFileEditor::CreatePropertyPanel() {
    // Unfolding the panel shows the selection as it is now.
    RebuildPropertyPanel = [this] { UpdatePropertyPanel(); };
    // Without a lower left panel the properties go straight onto PLeft, and the code below then
    // adds them to no layout.
    QWidget* holder = PLeftBottom;
    PProperties = new QWidget(holder ? holder : PLeft);
    PProperties->setObjectName(QStringLiteral("PProperties"));
    auto* column = new QVBoxLayout(PProperties);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    PItemName = new QWidget(PProperties);
    PItemName->setObjectName(QStringLiteral("PItemName"));
    PItemName->setFixedHeight(24);
    CBItems = new QComboBox(PItemName);
    CBItems->setObjectName(QStringLiteral("CBItems"));
    // The chooser is in no layout, so this width holds until TPanelWidths follows the header's
    // first resize.
    CBItems->resize(PItemName->width(), 22);
    PVProperties = new TECPropertyView(PProperties);
    PVProperties->setObjectName(QStringLiteral("PVProperties"));
    PVProperties->SetColCount(2);
    PVProperties->SetColumnCount(2);
    PVProperties->SetDefaultRowHeight(18);
    PVProperties->Column(0)->SetCaption(QStringLiteral("Name"));
    PVProperties->Column(1)->SetCaption(QStringLiteral("Value"));
    // Rows without a type of their own (the chooser rows) take the value
    // column's style for whether their editor shows: an ellipsis, so that
    // their chooser button appears; typed rows keep their own styles.
    PVProperties->Column(1)->SetEditStyle(esEllipsis);
    PVProperties->SetColWidth(0, 110);
    PVProperties->SetShowButtons(true);
    PVProperties->SetOptions(PVProperties->Options() | goEditing);
    // One click on a row shows its editor and its chooser's button.
    PVProperties->SetEditOnClick(true);
    column->addWidget(PItemName);
    column->addWidget(PVProperties, 1);
    if (holder) {
        // A widget can have just one layout, so one that the holder already has is used as it is.
        if (!holder->layout()) {
            auto* fill = new QVBoxLayout(holder);
            fill->setContentsMargins(0, 0, 0, 0);
        }
        holder->layout()->addWidget(PProperties);
    }
    // Owned by PProperties, like the controls it points to. It watches the grid's viewport rather
    // than the grid, since the columns have to fit the viewport's width.
    auto* widths = new TPanelWidths(PProperties, PVProperties, PItemName, CBItems);
    PVProperties->viewport()->installEventFilter(widths);
    PItemName->installEventFilter(widths);

    // Qt emits activated for a choice by the user, not for setCurrentIndex, so the index set
    // during a rebuild does not come back here as a new selection.
    QObject::connect(CBItems, &QComboBox::activated, this, [this](int) { Guarded([this] { CBItemsChange(); }); });
    PVProperties->OnChangeData = [this](TECPropertyNode& node) { Guarded([&] { ApplyPropertiesPanel(node); }); };
    PVProperties->OnEditButtonClick = [this](TECPropertyView&) { Guarded([this] { PVPropertiesEditButtonClick(); }); };
    PVProperties->OnDrawData = [this](QWidget*, TQVBitmapCanvas& canvas, int col, int row, const QRect& rect) {
        // The cell is drawn into an image of its own, then onto the grid.
        if (rect.isEmpty()) return false;
        QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        bool drawn = false;
        {
            // The inner scope ends the painter before the image is drawn onto the grid; an image
            // should not be read while a painter is still active on it.
            QPainter painter(&image);
            // The drawing method works in grid coordinates. For a cell at (110, 36) the shift puts
            // that corner at the image's (0, 0).
            painter.translate(-rect.topLeft());
            Guarded([&] { drawn = PVPropertiesDrawData(painter, col, row, rect); });
        }
        if (drawn) canvas.DrawImage(rect.left(), rect.top(), image);
        return drawn;
    };
}

bool TFFileEditor::IsPropertyEditorFocused() const {
    if (!PVProperties) return false;
    const TPropInplaceEditor* editor = PVProperties->Editor();
    return editor && editor->isVisible() && editor->hasFocus();
}

// --- rebuilding ---------------------------------------------------------------------------------

void TFFileEditor::UpdatePropertyPanel() {
    // Filling the chooser and the grid can lead back here through their handlers, so a rebuild
    // already under way turns a second one away. CBItemsChange checks the same flag.
    if (FPropertyBusy || !PVProperties || !PProperties || !QVScore) return;
    QWidget* holder = PProperties->parentWidget();
    // A folded panel has no height and is not kept up to date; RebuildPropertyPanel catches up
    // when it unfolds.
    if ((holder && holder->height() == 0) || PProperties->height() == 0) return;
    TQVWindow* window = GetActiveWindow();
    if (!window) return;
    FPropertyBusy = true;
    // Clears the flag on every way out, exceptions included. Left set, it would block each later
    // rebuild and each choice in the chooser.
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } clear{FPropertyBusy};
    // Read before the chooser is refilled, because removing or clearing entries can change the
    // current index.
    const int remembered = CBItems->currentIndex();
    FillItemChooser();

    std::vector<int> ids;
    TQVItem* first = nullptr;
    CollectPropertySet(ids, first);
    if (first) {
        // A selected object need not be in the active column or measure that the chooser lists.
        // The chooser then shows no entry, while the rows still show the object's properties.
        const auto it = std::find(FChooserItems.begin(), FChooserItems.end(), first);
        CBItems->setCurrentIndex(it == FChooserItems.end() ? -1 : static_cast<int>(it - FChooserItems.begin()));
    } else if (remembered >= 0 && remembered < CBItems->count()) {
        // With nothing selected the panel keeps the position, not the item: if entry 3 was
        // current, the new list's entry 3 is shown with all its properties. CBItemsChange relies
        // on this for items it cannot select.
        CBItems->setCurrentIndex(remembered);
        first = FChooserItems[static_cast<size_t>(remembered)];
        if (first) first->GetPropertyIds(ids);
    }
    BuildPropertyRows(ids, first);
}

// Rewrites the entries in place and cuts the surplus at the end instead of starting from an empty
// list. FChooserItems runs parallel to the combo box, entry i of one naming item i of the other,
// and has to keep the same length. The column's items come first, then the measure's, each note,
// rest or grace group followed by its attached items.
void TFFileEditor::FillItemChooser() {
    int written = 0;
    auto write = [&](TQVItem* item, bool attached) {
        // A leading space sets an attached item off from the item it belongs to.
        const QString text = QString::fromStdString((attached ? " " : "") + GetItemKindName(*item));
        if (written < CBItems->count()) {
            CBItems->setItemText(written, text);
            FChooserItems[static_cast<size_t>(written)] = item;
        } else {
            CBItems->addItem(text);
            FChooserItems.push_back(item);
        }
        ++written;
    };
    // Brings both lists to one length first, since write indexes FChooserItems by the combo box's
    // count.
    FChooserItems.resize(static_cast<size_t>(CBItems->count()), nullptr);
    if (TQVColumn* column = QVScore->GetActiveColumn())
        for (TQVItem* item : column->Items())
            if (item && item->ItemType() != 220) write(item, false);
    FItemsMeasure = QVScore->GetActiveMeasure();
    if (FItemsMeasure)
        for (TQVItem* item : FItemsMeasure->Items()) {
            if (!item) continue;
            write(item, false);
            const uint8_t type = item->ItemType();
            if (type != itNote && type != itRest && type != itGraceGroup) continue;
            if (auto* children = dynamic_cast<TQVAttachedItems*>(item))
                for (int i = 0; i < children->GetChildCount(); ++i)
                    if (TQVItem* child = children->GetChild(i)) write(child, true);
        }
    if (written == 0) {
        CBItems->clear();
        FChooserItems.clear();
        return;
    }
    while (CBItems->count() > written) CBItems->removeItem(CBItems->count() - 1);
    // With 9 old entries and 6 written, both lists end at 6, and no pointer from the previous
    // filling stays behind.
    FChooserItems.resize(static_cast<size_t>(written));
}

// Intersects the property ids of the selected items, in the order the first item gives them: 1, 2,
// 5, 6 followed by an item with 1, 2, 10 leaves 1, 2. Expects empty ids, a null first and an
// active window, which UpdatePropertyPanel has checked.
void TFFileEditor::CollectPropertySet(std::vector<int>& ids, TQVItem*& first) {
    TQVWindow* window = GetActiveWindow();
    std::vector<int> own;
    auto take = [&](TQVItem* item) {
        if (!item) return;
        // The first item seeds the set, and later ones can only take ids away. The values shown
        // are also read from it.
        if (!first) {
            first = item;
            item->GetPropertyIds(ids);
            return;
        }
        own.clear();
        item->GetPropertyIds(own);
        std::erase_if(ids, [&](int id) { return std::find(own.begin(), own.end(), id) == own.end(); });
    };
    // Measure items are visited before the selected objects, so one of them becomes the first when
    // both are selected. Bar lines and measure handles are passed over and so do not narrow the
    // set.
    window->ForEachSelectedMeasureItem([&](const TQVCalcItem& entry) {
        if (entry.Kind != CalcKind::BarLine && entry.Kind != CalcKind::MeasureHandle) take(entry.Item);
    });
    for (const TQVCalcItem* entry : window->FSelObjects)
        if (entry) take(entry->Item);
}

// Fills the grid over the nodes of the previous build, adding nodes where they run out and
// deleting what is left over. A header stands where its group's first id comes, and later ids of
// the group join it there: for 1, 5, 2 the rows are header 195 with X and Y, then property 5.
void TFFileEditor::BuildPropertyRows(const std::vector<int>& ids, TQVItem* first) {
    // A group is kept when two or more of the set's ids belong to it.
    std::map<int, int> groupSize;
    // A group with one member in the set gets no header: property 25 without others of group 159
    // is a plain top row with its own caption.
    for (int id : ids)
        if (const TQVPropertyRow* row = FindPropertyRow(id); row && row->Group) ++groupSize[row->Group];
    std::map<int, TECPropertyNode*> groups;
    int used = 0;
    TECPropertyView& grid = *PVProperties;
    grid.BeginUpdate();
    // EndUpdate has to match BeginUpdate even when reading a value throws.
    struct TEnd {
        TECPropertyView& Grid;
        ~TEnd() { Grid.EndUpdate(); }
    } end{grid};
    auto topRow = [&](const QString& caption) {
        // Takes the next top node of the previous build, whatever it was then, and blanks its
        // value. Callers must therefore set all else that differs between a header and a plain
        // row.
        TECPropertyNode* node = used < grid.GetNodeCount() ? grid.GetNode(used) : nullptr;
        if (node) {
            node->SetCaption(caption);
            node->SetValue(0, QString());
        } else {
            node = grid.AddNode(nullptr, caption, esReadOnly, nullptr);
        }
        ++used;
        return node;
    };
    auto caption = [&](int number, const char* literal) {
        return number ? QString::fromStdString(Message(number)) : QString::fromLatin1(literal);
    };
    for (int id : ids) {
        const TQVPropertyRow* row = FindPropertyRow(id);
        if (!row) continue;
        TECPropertyNode* node = nullptr;
        if (row->Group && groupSize[row->Group] >= 2) {
            // A reference into the map: the first id of a group finds null here, creates the
            // header and stores it for the ids that follow.
            TECPropertyNode*& group = groups[row->Group];
            if (!group) {
                group = topRow(QString::fromStdString(Message(row->Group)));
                TQVFont font = group->Font();
                font.Bold = true;
                group->SetFont(font);
                group->SetEditStyle(esReadOnly);
                group->SetEditType(etString);
                group->SetExpanded(true);
                // A reused node may still carry a property id or an old count, so the count of
                // used children starts again from 0.
                group->SetData(IdData(0));
            }
            // The count so far is also the next child's index. Existing children are reused in
            // order, and the header then counts one more.
            const int index = DataInt(*group);
            node = index < group->GetCount() ? group->GetItem(index)
                                             : grid.AddNode(group, QString(), esReadOnly, nullptr);
            node->SetCaption(row->GroupCaption ? caption(row->GroupCaption, nullptr) : caption(row->Caption, row->Literal));
            group->SetData(IdData(index + 1));
        } else {
            node = topRow(caption(row->Caption, row->Literal));
            // The node may have been a group header in the previous build, so its children go, and
            // the bold font is taken back below.
            node->Clear();
            TQVFont font = node->Font();
            font.Bold = false;
            node->SetFont(font);
        }
        node->SetExpanded(false);
        node->SetEditType(row->EditType);
        node->SetEditStyle(row->EditStyle);
        node->SetChooseOnly(row->ChooseOnly);
        if (first) ShowPropertyValue(*node, id, *first);
        node->SetData(IdData(id));
    }
    // The headers kept in groups all lie before this position, so the loop below still finds them
    // alive.
    grid.ClearFrom(used);
    for (const auto& [number, group] : groups) {
        // Children beyond the count are left from a larger set: 5 before and 3 now deletes the
        // last two. Deleting a node also takes it out of its group, which is what ends the loop.
        const int keep = DataInt(*group);
        while (group->GetCount() > keep) delete group->GetItem(group->GetCount() - 1);
    }
}

// The texts of a drop-down in the order of the property's values; empty for an id without a row.
// Note letters come from the score's own note names, one entry for each character.
QStringList TFFileEditor::PropertyEntryTexts(int id) const {
    QStringList texts;
    const TQVPropertyRow* row = FindPropertyRow(id);
    if (!row) return texts;
    if (row->Show == TQVPropertyShow::NoteLetter) {
        const std::string letters = QVScore ? QVScore->NoteNames : std::string("CDEFGAB");
        for (char letter : letters) texts << QString(QChar::fromLatin1(letter));
        return texts;
    }
    for (int number : row->Entries) texts << QString::fromStdString(Message(number));
    return texts;
}

// The first two entries have to be the built-in fonts, as ShowPropertyValue maps the values 0 and
// 1 to them.
QStringList TFFileEditor::MusicFontEntries() const {
    if (PropertyChoosers.MusicFonts) return PropertyChoosers.MusicFonts();
    return {QStringLiteral("Classic"), QStringLiteral("Jazz")};
}

std::vector<std::string> TFFileEditor::DrumHeadGlyphs() const {
    return PropertyChoosers.DrumHeads ? PropertyChoosers.DrumHeads() : std::vector<std::string>();
}

// Needs an id with a row in RowTable and a form with a score; BuildPropertyRows skips other ids,
// and UpdatePropertyPanel returns without a score.
void TFFileEditor::ShowPropertyValue(TECPropertyNode& node, int id, const TQVItem& item) {
    const TQVPropertyRow* row = FindPropertyRow(id);
    TQVVariant value = item.GetPropertyValue(QVScore->ViewStyle(), static_cast<uint8_t>(id));
    // A tempo mark without a size of its own shows the size it is drawn at.
    if (const auto* mark = dynamic_cast<const TQVMark*>(&item); mark && id == piFontSize && item.ItemType() == itTempo)
        value = static_cast<int32_t>(TempoTextSize(*QVScore, *mark));
    // Sets the choices along with the value. An index outside the list shows a blank cell instead
    // of reading past the texts.
    auto listValue = [&](int index) {
        const QStringList texts = PropertyEntryTexts(id);
        node.SetDropDownList(texts);
        node.SetValue(0, index >= 0 && index < texts.size() ? texts[index] : QString());
    };
    switch (row->Show) {
    case TQVPropertyShow::List:
    case TQVPropertyShow::NoteLetter:
        listValue(static_cast<int>(VariantToInt(value)));
        break;
    case TQVPropertyShow::YesNo:
        listValue(VariantToBool(value) ? 0 : 1);
        break;
    case TQVPropertyShow::Alignment: {
        const int64_t n = VariantToInt(value);
        // Values other than 0 and 1 all show the third entry.
        listValue(n == 0 ? 0 : n == 1 ? 1 : 2);
        break;
    }
    case TQVPropertyShow::MusicFont: {
        // 0 and 1 the two built-in fonts, 12 + i the catalog's font i (the
        // menu's entry 2 + i); other values name no entry.
        const int64_t n = VariantToInt(value);
        const QStringList entries = MusicFontEntries();
        // Value 14 becomes entry 4, while 5 lies between the two ranges and becomes -1. A negative
        // entry, or one past the end of the list, leaves the cell blank.
        const int64_t entry = n < 2 ? n : n >= 12 ? n - 10 : -1;
        node.SetValue(0, entry >= 0 && entry < entries.size() ? entries[static_cast<int>(entry)] : QString());
        break;
    }
    case TQVPropertyShow::FontName: {
        const std::string text = VariantToString(value);
        // An empty name is shown as message 227, so the cell is not left blank.
        node.SetValue(0, QString::fromStdString(text.empty() ? Message(227) : text));
        break;
    }
    case TQVPropertyShow::Length:
        node.SetValue(0, QString::fromStdString(FormatLength(VariantToFloat(value))));
        break;
    case TQVPropertyShow::Hidden:
        // The property says whether the item is visible and the box says whether it is hidden, so
        // true shows as unchecked.
        node.SetValue(0, !VariantToBool(value));
        break;
    default:
        // Rows without a case above, choosers such as Colour and LineStyle among them, are shown
        // by the type the variant holds: no value gives a blank cell, and types not named here are
        // widened to qlonglong.
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::monostate>) node.SetValue(0, QString());
                else if constexpr (std::is_same_v<T, bool>) node.SetValue(0, v);
                else if constexpr (std::is_same_v<T, double>) node.SetValue(0, v);
                else if constexpr (std::is_same_v<T, std::string>) node.SetValue(0, QString::fromStdString(v));
                else node.SetValue(0, static_cast<qlonglong>(v));
            },
            value);
        break;
    }
}

// The item behind the chooser's current entry, or null when there is none or the score no longer
// holds it there.
TQVItem* TFFileEditor::ChosenItem() {
    const int index = CBItems ? CBItems->currentIndex() : -1;
    if (index < 0 || index >= static_cast<int>(FChooserItems.size()) || !QVScore || !GetActiveWindow())
        return nullptr;
    TQVItem* item = FChooserItems[static_cast<size_t>(index)];
    // The entries may be older than the score (an undo replaces measures):
    // only an item the cursor's column or measure still holds is taken.
    auto holds = [item](const TQVItemList& items) {
        // The remembered pointer is compared with the live items and their children but not
        // followed, since it may point to an item that is gone.
        for (TQVItem* own : items) {
            if (own == item) return true;
            if (auto* children = dynamic_cast<TQVAttachedItems*>(own))
                for (int i = 0; i < children->GetChildCount(); ++i)
                    if (children->GetChild(i) == item) return true;
        }
        return false;
    };
    // The same two sources FillItemChooser lists, so after a cursor move an entry from the old
    // measure is refused.
    TQVColumn* column = QVScore->GetActiveColumn();
    TQVMeasure* measure = QVScore->GetActiveMeasure();
    return item && ((column && holds(column->Items())) || (measure && holds(measure->Items()))) ? item : nullptr;
}

void TFFileEditor::CBItemsChange() {
    if (FPropertyBusy) return;
    TQVWindow* window = GetActiveWindow();
    TQVItem* item = ChosenItem();
    if (!item || !window) return;
    // The chosen item replaces the selection instead of joining it; otherwise the rows would show
    // what it has in common with the items selected before.
    window->ClearSelection(false);
    TQVCalcItem* shown = item->LayoutItem ? item->LayoutItem : item->FirstLayoutItem;
    // Grace groups and items without a layout item are not selected in the window. The selection
    // stays empty, and the rebuild falls back to the chooser's current entry to show the item's
    // properties.
    if (item->ItemType() == itGraceGroup || !shown) {
        window->InvalidateView();
        UpdatePropertyPanel();
        return;
    }
    window->SelectLayoutItem(shown, true);
    window->SetItemsSelected(true);
    // Comes after the selection is made, because the rebuild reads its items from the window's
    // selection.
    UpdatePropertyPanel();
}

} // namespace qv
