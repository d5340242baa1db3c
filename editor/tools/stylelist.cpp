/*
 * Lets the user edit named style templates: one list picks the style, a second one of its 51
 * element kinds, and a grid shows that element's properties. SetFolders fills the first list, and
 * a style's file is read when it is first selected. A typed or chosen value passes through
 * ApplyEdit, which converts it, writes it to the element and marks the style modified; OK then
 * saves the modified styles to the user's folder. FUpdating is set while the code itself fills
 * lists or rows, so that those changes are not taken for edits.
 */
#include "editor/tools/stylelist.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/propertypanel.h"
#include "editor/palettes/choosers.h"
#include "editor/setup/getname.h"
#include "editor/setup/scoretemplate.h"
#include "editor/tools/popups/stylepopups.h"
#include "model/item.h"
#include "model/noteletters.h"
#include "model/propertyids.h"
#include "platform/base/exception.h"
#include "platform/base/formattext.h"
#include "platform/graphics/canvas.h"
#include "playback/catalogs/styles.h"
#include "playback/dialogs/dialogservices.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <utility>

namespace qv {

namespace {

// The same name finds the form's texts and its saved window bounds, so changing it loses both.
constexpr const char* Section = "FStyleList";
// Lengths are shown at this resolution, whatever the screen's.
constexpr double LengthPixelsPerInch = 96.0;
// The range of kinds listed for a style. KindText has one text number for each id in it, so a
// change of either end needs the table there changed too.
constexpr int FirstStyleId = 1;
constexpr int LastStyleId = 51;

// Message texts of the form.
constexpr int TextDefaultFont = 128;
// This text and the next take two arguments, the file name and the reason; TextBadName takes the
// name alone.
constexpr int TextNotRead = 172;
constexpr int TextNotWritten = 173;
constexpr int TextBadName = 174;
constexpr int TextCaption = 175;
constexpr int TextUndefined = 176;

using S = TQVPropertyShow;

// A row of the grid. Caption is a text number unless Literal is set (an
// empty literal: no caption); GroupCaption the caption under a heading.
TQVPropertyRow Row(uint8_t id, int group, int caption, TPropEditType type, TPropEditStyle style,
                   bool chooseOnly = false, S show = S::Value, std::vector<int> entries = {}, int shortCaption = 0,
                   const char* literal = nullptr) {
    TQVPropertyRow row;
    row.Id = id;
    row.Group = group;
    row.Caption = caption;
    row.GroupCaption = shortCaption;
    row.Literal = literal;
    row.EditType = type;
    row.EditStyle = style;
    row.ChooseOnly = chooseOnly;
    row.Show = show;
    row.Entries = std::move(entries);
    return row;
}

// The id must also be in IsLength, which decides on its own whether a value is converted to and
// from millimetres.
TQVPropertyRow Length(uint8_t id, int group, int caption, const char* literal = nullptr) {
    return Row(id, group, caption, etReal, esUpDown, false, S::Length, {}, 0, literal);
}
// A row whose value is picked through its button. The click arrives in EditButtonClick, which
// needs a case for the id, otherwise the button does nothing.
TQVPropertyRow Chooser(uint8_t id, int group, int caption, S show, int shortCaption = 0) {
    return Row(id, group, caption, etNone, esEllipsis, true, show, {}, shortCaption);
}
TQVPropertyRow Flag(uint8_t id, int group, int caption, int shortCaption = 0) {
    return Row(id, group, caption, etBoolean, esEdit, false, S::Value, {}, shortCaption);
}
TQVPropertyRow Number(uint8_t id, int group, int caption) { return Row(id, group, caption, etInteger, esUpDown); }
// The entries are text numbers, and an entry's position in the list is the value stored, so their
// order must not change.
TQVPropertyRow List(uint8_t id, int group, int caption, std::vector<int> entries, S show = S::List) {
    return Row(id, group, caption, etString, esDropDown, true, show, std::move(entries));
}
// A row with an empty caption: the empty literal stops BuildGrid from looking up a text number.
TQVPropertyRow Blank(uint8_t id) { return Row(id, 0, 0, etString, esEdit, true, S::Value, {}, 0, ""); }

const std::map<int, TQVPropertyRow>& Table() {
    static const std::map<int, TQVPropertyRow> table = [] {
        // Yes has to stay first: ShownValue and ApplyEdit both treat position 0 as true.
        const std::vector<int> yesNo{126, 127};
        std::vector<TQVPropertyRow> rows{
            Length(1, 96, 0, "X"), Length(2, 96, 0, "Y"), Length(3, 96, 79), Length(4, 96, 80),
            Number(5, 0, 85), Chooser(6, 0, 84, S::Colour), Chooser(7, 61, 100, S::MusicFont),
            Chooser(8, 61, 101, S::FontName), Chooser(9, 113, 112, S::Colour, 84), Number(10, 0, 87),
            Flag(11, 0, 90), Length(12, 96, 0, "X1"), Length(13, 96, 0, "Y1"), Length(14, 96, 0, "X2"),
            Length(15, 96, 0, "Y2"), Length(16, 97, 0, "X1"), Length(17, 97, 0, "Y1"), Length(18, 97, 0, "X2"),
            Length(19, 97, 0, "Y2"), Chooser(20, 68, 84, S::Colour), Chooser(21, 99, 84, S::Colour),
            Chooser(22, 68, 102, S::LineStyle, 86), Chooser(23, 99, 103, S::FillStyle, 86),
            Row(24, 68, 110, etReal, esUpDown, false, S::Value, {}, 79), Flag(25, 61, 104), Flag(26, 61, 105),
            Flag(27, 61, 107), Flag(28, 61, 106), Flag(29, 61, 161), Number(31, 61, 108),
            List(32, 0, 0, {}, S::NoteLetter), Number(33, 0, 89), Row(34, 0, 109, etString, esEdit),
            Row(35, 113, 95, etString, esUpDown), List(36, 113, 88, yesNo, S::YesNo),
            Row(37, 0, 29, etString, esEdit), Flag(38, 0, 111), Flag(39, 113, 98, 90), Number(40, 0, 92),
            Number(41, 0, 94), Flag(42, 121, 29), Flag(43, 121, 10), Flag(44, 121, 93),
            List(47, 121, 88, yesNo, S::YesNo), Number(48, 96, 152), Chooser(49, 0, 85, S::NoteValue),
            Number(50, 0, 10), List(51, 121, 114, {129, 130}), List(52, 121, 115, {131, 132}),
            Flag(53, 121, 116), Number(61, 0, 94), Blank(64), List(70, 121, 162, {163, 164}), Flag(71, 121, 61),
            Chooser(75, 121, 29, S::Bracket), Flag(80, 121, 124), List(81, 121, 122, {133, 134, 135}),
            List(82, 121, 125, {136, 137, 138}), Flag(83, 121, 123), Blank(85), Blank(86), Blank(87),
            List(91, 121, 122, {139, 140, 141, 142}), List(92, 121, 147, {143, 69, 144}),
            List(93, 121, 148, {146, 145}), Flag(94, 121, 149), Number(95, 0, 151), Number(96, 0, 150),
            Row(97, 0, 10, etString, esEdit), List(98, 96, 165, {166, 167, 170})};
        // Keyed by id, so the order of the rows above has no effect. emplace keeps the first
        // entry, so a second row with the same id would be ignored.
        std::map<int, TQVPropertyRow> result;
        for (TQVPropertyRow& row : rows) result.emplace(row.Id, std::move(row));
        return result;
    }();
    return table;
}

const TQVPropertyRow& RowOf(int id) {
    // An id outside the table still gets a row, as plain text without a caption. It is static so
    // that the reference returned stays valid.
    static const TQVPropertyRow other = Row(0, 0, 0, etString, esEdit, false, S::Value, {}, 0, "");
    const auto it = Table().find(id);
    return it == Table().end() ? other : it->second;
}

// The text number of a style id's kind name; -1: "Undefined".
int KindText(int id) {
    // The position is the id minus 1: id 1 has text 155 and id 4 has text 63. Inserting a number
    // in the middle would rename every kind after it.
    static const int texts[] = {155, 154, 153, 63, 156, 19, 6, 157, 158, 65, 28, 159, 14, 16, 17, 18, 27,
                                168, 52, 51, 57, 58, 59, 49, 24, 39, 22, 23, 26, 29, 34, 36, 31, 30, 33, 25,
                                75, 5, 20, 12, 55, 11, 8, 40, 0, 2, 160, 21, 171, 169, 42};
    return id >= FirstStyleId && id <= LastStyleId ? texts[id - FirstStyleId] : -1;
}

// These are exactly the ids made with Length in the table; a new length row has to be added in
// both places.
bool IsLength(int id) { return (id >= 1 && id <= 4) || (id >= 12 && id <= 19); }

// The id is stored in the node's data pointer as a plain number and never followed as an address.
// Headings carry null, so a null Data() means there is no property behind the row.
void* IdData(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int NodeId(const TECPropertyNode& node) { return static_cast<int>(reinterpret_cast<intptr_t>(node.Data())); }

QVariant ToQVariant(const TQVVariant& value) {
    return std::visit(
        [](const auto& v) -> QVariant {
            using T = std::decay_t<decltype(v)>;
            // An empty variant is shown as an empty string. The number kinds not named here are
            // widened to one 64-bit type at the end of the chain.
            if constexpr (std::is_same_v<T, std::monostate>) return QVariant(QString());
            else if constexpr (std::is_same_v<T, bool>) return QVariant(v);
            else if constexpr (std::is_same_v<T, double>) return QVariant(v);
            else if constexpr (std::is_same_v<T, std::string>) return QVariant(QString::fromStdString(v));
            else return QVariant(static_cast<qlonglong>(v));
        },
        value);
}

// A node's value in the kind of the element's field.
TQVVariant FromQVariant(const QVariant& value, const TQVVariant& field) {
    // The kind of the element's present value decides the conversion, not the kind of what was
    // typed, so a field keeps its type through an edit.
    if (std::holds_alternative<bool>(field)) return value.toBool();
    // Read with the user's locale, so a decimal comma works where it is the custom. Text that is
    // no number gives 0.
    if (std::holds_alternative<double>(field)) return QLocale().toDouble(value.toString().trimmed());
    if (std::holds_alternative<std::string>(field) || std::holds_alternative<std::monostate>(field))
        return value.toString().toStdString();
    // Text from the grid is parsed, with 0 for anything unreadable; numbers from popups and menus
    // are taken as they are.
    const long long typed = value.metaType().id() == QMetaType::QString ? value.toString().trimmed().toLongLong()
                                                                          : value.toLongLong();
    // Held to what the field keeps (a byte keeps 0 to 255), never wrapped.
    return std::visit(
        [typed](auto v) -> TQVVariant {
            using T = decltype(v);
            // Starts with the 32-bit range and narrows it to the field's own type. For a byte that
            // leaves 0 to 255, so 300 becomes 255 and -5 becomes 0.
            long long low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
            if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
                // std::cmp_greater and std::cmp_less compare by true value. A plain comparison of
                // signed with unsigned could turn a negative bound into a huge one.
                if (std::cmp_greater(std::numeric_limits<T>::min(), low)) low = std::numeric_limits<T>::min();
                if (std::cmp_less(std::numeric_limits<T>::max(), high))
                    high = static_cast<long long>(std::numeric_limits<T>::max());
            }
            return static_cast<int32_t>(std::clamp(typed, low, high));
        },
        field);
}

// Font sizes are whole points the element's record keeps in a byte (beside
// an exact copy for some kinds): 1 to 255.
constexpr double MinFontSize = 1, MaxFontSize = 255;

// A name found in both folders is listed once, since the set drops the repeat. An empty or missing
// folder is skipped without an error.
std::vector<std::string> ListStyleNames(const std::string& user, const std::string& program) {
    std::set<std::string> names;
    for (const std::string& folder : {user, program}) {
        std::error_code error;
        if (folder.empty() || !std::filesystem::is_directory(folder, error)) continue;
        for (const auto& file : std::filesystem::directory_iterator(folder, error))
            if (file.path().extension() == ".stl") names.insert(file.path().stem().string());
    }
    return {names.begin(), names.end()};
}

} // namespace

// One row of the style list. Style stays null until the row is first selected. The list items hold
// raw pointers to these entries, so each lives in its own allocation and does not move when
// FEntries grows.
struct TFStyleList::TEntry {
    std::string Name;
    std::unique_ptr<TQVStyle> Style;
    bool Broken = false; // its file did not load: shown without kinds, never written
};

TFStyleList::TFStyleList(TQVSettingsStore* store, QWidget* parent) : QDialog(parent), FStore(store) {
    setWindowTitle("Style list");
    setModal(true);
    FLStyleList = CreateFormLanguage(this, Section);
    PRight = Named(new QWidget(this), "PRight");
    BBAdd = Named(new QPushButton("Add", PRight), "BBAdd");
    BBRemove = Named(new QPushButton("Remove", PRight), "BBRemove");
    BBOk = Named(new QPushButton("OK", PRight), "BBOk");
    BBOk->setDefault(true);
    BBCancel = Named(new QPushButton("Cancel", PRight), "BBCancel");
    BBHelp = Named(new QPushButton("Help", PRight), "BBHelp");
    auto* right = new QVBoxLayout(PRight);
    for (QPushButton* button : {BBAdd, BBRemove, BBOk, BBCancel, BBHelp}) right->addWidget(button);
    right->addStretch(1);

    LVStyles = Named(new QListWidget(this), "LVStyles");
    // Sorting means that a row number says nothing about the position in FEntries, which is why
    // each item carries a pointer to its entry.
    LVStyles->setSortingEnabled(true);
    LVItems = Named(new QListWidget(this), "LVItems");
    PVProperties = Named(new TECPropertyView(this), "PVProperties");
    PVProperties->setToolTip("Properties");
    PVProperties->SetColCount(2);
    PVProperties->SetColumnCount(2);
    PVProperties->SetFixedRows(0);
    PVProperties->SetDefaultRowHeight(18);
    PVProperties->SetColWidth(0, 128);
    PVProperties->SetColWidth(1, 139);
    // The two column widths plus 24 pixels to spare, so the value column is not squeezed when the
    // dialog gets narrow.
    PVProperties->setMinimumWidth(128 + 139 + 24);
    PVProperties->SetShowButtons(true);
    PVProperties->SetOptions(PVProperties->Options() | goEditing);

    auto* lower = new QHBoxLayout;
    lower->addWidget(LVItems, 1);
    lower->addWidget(PVProperties, 0);
    auto* client = new QVBoxLayout;
    client->addWidget(LVStyles, 1);
    client->addLayout(lower, 3);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(client, 1);
    layout->addWidget(PRight);
    resize(520, 460);

    CMNoteStyle = Named(new QMenu(this), "CMNoteStyle");
    CMFontName = Named(new QMenu(this), "CMFontName");

    // No removing of styles: the button stays off.
    BBRemove->setEnabled(false);
    connect(BBAdd, &QPushButton::clicked, this, [this] { BBAddClick(); });
    connect(BBOk, &QPushButton::clicked, this, [this] { BBOkClick(); });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBHelp, &QPushButton::clicked, this, [] { ShowHelpTopic("StyleTemplates"); });
    connect(LVStyles, &QListWidget::currentRowChanged, this, [this](int) { LVStylesChange(); });
    connect(LVItems, &QListWidget::currentRowChanged, this, [this](int) { LVItemsChange(); });
    PVProperties->OnChangeData = [this](TECPropertyNode& node) { ApplyEdit(node); };
    PVProperties->OnEditButtonClick = [this](TECPropertyView&) { EditButtonClick(); };
    // Gives colour, line and fill cells a picture. A null picture means the cell is not one of
    // these, and the false returned says that nothing was drawn.
    PVProperties->OnDrawData = [this](QWidget*, TQVBitmapCanvas& canvas, int col, int row, const QRect& rect) {
        const QImage cell = CellPicture(col, row, rect.size());
        if (cell.isNull()) return false;
        canvas.DrawImage(rect.left(), rect.top(), cell);
        return true;
    };

    // Message and AskName are replaceable functions; these are the defaults, which show real
    // dialogs.
    Message = [](const std::string& caption, const std::string& text, uint16_t flags) {
        return ShowMessageBlock(caption, text, 0, nullptr, nullptr, flags);
    };
    // The name is written only when the user confirms. The accept test is handed to the dialog, so
    // a bad name can be refused while it is still open.
    AskName = [this](std::string& name, const std::function<bool(const std::string&)>& accept) {
        TFGetName dialog(FStore, this);
        dialog.OnAccept = accept;
        if (ExecDialog(dialog) != QDialog::Accepted) return false;
        name = dialog.Name();
        return true;
    };

    FLStyleList->Loaded();
    ApplyFormSkin(this, 0);
    // The bounds are restored last, over the default size set above. Without a store the dialog
    // keeps that size.
    if (FStore) RestoreBounds(*this, FStore->ReadRegString(Section, "Bounds", std::string()), true);
}

TFStyleList::~TFStyleList() {
    // Set before anything else, so that an edit still reported while the dialog goes down is
    // ignored by ApplyEdit.
    FDestroying = true;
    // Runs on OK and Cancel alike, so the window's place is kept either way. The store must
    // outlive the dialog.
    if (FStore) FStore->WriteRegString(Section, "Bounds", WindowBounds(*this));
    // The view is a child widget, deleted by the base class after this object's own members are
    // gone. Its callbacks hold this, so they are removed first.
    PVProperties->OnChangeData = nullptr;
    PVProperties->OnDrawData = nullptr;
}

std::string TFStyleList::Text(int index) const { return FLStyleList->GetLanguageString(index); }

// With no Message function the text is dropped and the answer counts as OK.
int TFStyleList::Say(const std::string& text, uint16_t flags) {
    return Message ? Message(Text(TextCaption), text, flags) : mrOk;
}

void TFStyleList::SetFolders(const std::string& userTemplates, const std::string& programTemplates) {
    FUserTemplates = userTemplates;
    FProgramTemplates = programTemplates;
    // The list is emptied before the entries because its items point at them.
    LVStyles->clear();
    FEntries.clear();
    for (const std::string& name : ListStyleNames(userTemplates, programTemplates)) AddEntry(name);
    // Selecting the first row raises the list's signal, which loads that style and fills the rest
    // of the form.
    if (LVStyles->count() > 0) LVStyles->setCurrentRow(0);
}

void TFStyleList::AddEntry(const std::string& name) {
    FEntries.push_back(std::make_unique<TEntry>());
    FEntries.back()->Name = name;
    auto* item = new QListWidgetItem(QString::fromStdString(name));
    // The pointer is put into the item before the item enters the list, so a row in the list
    // always has its entry.
    item->setData(Qt::UserRole, QVariant::fromValue<void*>(FEntries.back().get()));
    LVStyles->addItem(item);
}

TFStyleList::TEntry* TFStyleList::CurrentEntry() const {
    const QListWidgetItem* item = LVStyles->currentItem();
    return item ? static_cast<TEntry*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

// Null for a style whose file could not be read, which leaves it without an element and keeps
// ApplyEdit away from it. It is also null before the first load.
TQVStyle* TFStyleList::CurrentStyle() const {
    const TEntry* entry = CurrentEntry();
    return entry && !entry->Broken ? entry->Style.get() : nullptr;
}

TQVItem* TFStyleList::CurrentElement() const {
    TQVStyle* style = CurrentStyle();
    const QListWidgetItem* item = LVItems->currentItem();
    if (!style || !item) return nullptr;
    // Looks the element up by the style id in the item's data, not by its row, and gives null when
    // the style has no such entry.
    TQVStyleItem* entry = style->Find(static_cast<uint32_t>(item->data(Qt::UserRole).toInt()));
    return entry ? entry->Item.get() : nullptr;
}

TECPropertyNode* TFStyleList::NodeOf(int id) const {
    // Through the node tree: the row table may wait for a rebuild.
    std::vector<TECPropertyNode*> nodes;
    // Walks the tree with its own stack: the top nodes first, then the children of each node taken
    // off. Headings have null data and are passed over, but their children are searched.
    for (int i = 0; i < PVProperties->GetNodeCount(); ++i) nodes.push_back(PVProperties->GetNode(i));
    while (!nodes.empty()) {
        TECPropertyNode* node = nodes.back();
        nodes.pop_back();
        if (node->Data() && NodeId(*node) == id) return node;
        for (int i = 0; i < node->GetCount(); ++i) nodes.push_back(node->GetItem(i));
    }
    return nullptr;
}

// Reads every property again, not just the edited one, so the rows show what the element really
// holds after clamping or a side effect. The nodes themselves stay, along with an editor or popup
// that is using them.
void TFStyleList::RefreshValues() {
    const TQVItem* element = CurrentElement();
    if (!element) return;
    std::vector<int> ids;
    element->GetPropertyIds(ids);
    // SetValue can raise OnChangeData, and without this flag each refreshed row would be applied
    // as an edit.
    FUpdating = true;
    for (int id : ids)
        if (TECPropertyNode* node = NodeOf(id)) node->SetValue(0, ShownValue(id, node->DropDownList()));
    FUpdating = false;
}

bool TFStyleList::SelectStyle(const std::string& name) {
    const auto found = LVStyles->findItems(QString::fromStdString(name), Qt::MatchExactly);
    if (found.isEmpty()) return false;
    LVStyles->setCurrentItem(found.front());
    return true;
}

bool TFStyleList::SelectKind(int styleId) {
    for (int i = 0; i < LVItems->count(); ++i)
        if (LVItems->item(i)->data(Qt::UserRole).toInt() == styleId) {
            LVItems->setCurrentRow(i);
            return true;
        }
    return false;
}

void TFStyleList::LoadEntry(TEntry& entry) {
    // The style is created before the file is read. If reading fails, Style is still set, so the
    // load is not tried again and the message appears once.
    entry.Style = std::make_unique<TQVStyle>();
    entry.Style->Name = entry.Name;
    try {
        entry.Style->LoadFromTemplate(FUserTemplates, FProgramTemplates);
    } catch (const std::exception& e) {
        entry.Broken = true;
        Say(FormatText(Text(TextNotRead), {entry.Name + ".stl", e.what()}), mbOk);
    }
}

void TFStyleList::LVStylesChange() {
    TEntry* entry = CurrentEntry();
    // Emptying the lists changes the current kind; the flag keeps LVItemsChange from building a
    // grid in the middle of it.
    FUpdating = true;
    LVItems->clear();
    PVProperties->ClearFrom(0);
    FUpdating = false;
    if (!entry) return;
    if (!entry->Style) LoadEntry(*entry);
    // A style that failed to load keeps both the kind list and the grid empty.
    if (entry->Broken) return;
    FUpdating = true;
    for (int id = FirstStyleId; id <= LastStyleId; ++id) {
        // The result is not used here. CurrentElement later looks for the same ids with Find.
        entry->Style->Get(static_cast<uint32_t>(id));
        const int text = KindText(id);
        auto* item = new QListWidgetItem(QString::fromStdString(text < 0 ? Text(TextUndefined) : Text(text)));
        item->setData(Qt::UserRole, id);
        LVItems->addItem(item);
    }
    FUpdating = false;
    if (LVItems->count() > 0) LVItems->setCurrentRow(0);
    // setCurrentRow signals only when the row changes. The direct call makes sure the grid is
    // built in either case.
    LVItemsChange();
}

void TFStyleList::LVItemsChange() {
    if (!FUpdating) BuildGrid();
}

// The caller must have checked that there is a current element. List holds the row's drop-down
// texts, which turn a stored number into words.
QVariant TFStyleList::ShownValue(int id, const QStringList& list) const {
    const TQVItem* element = CurrentElement();
    const TQVVariant field = element->GetPropertyValue(TQVViewStyle::vsComposition, static_cast<uint8_t>(id));
    if (IsLength(id)) return LengthText(VariantToFloat(field));
    const TQVPropertyRow& row = RowOf(id);
    switch (row.Show) {
    case S::MusicFont: {
        // 0 and 1 are the two built-in names, and from 12 on the value is an index into MusicFonts
        // plus 12: 14 is the third font. Values between and past the end show as empty text.
        const int64_t v = VariantToInt(field);
        if (v == 0) return QStringLiteral("Classic");
        if (v == 1) return QStringLiteral("Jazz");
        if (v >= 12 && v - 12 < static_cast<int64_t>(MusicFonts.size()))
            return QString::fromStdString(MusicFonts[static_cast<size_t>(v - 12)]);
        return QString();
    }
    case S::FontName: {
        const std::string name = VariantToString(field);
        // An empty name stands for the default font; ApplyEdit turns the text shown here back into
        // an empty name.
        return QString::fromStdString(name.empty() ? Text(TextDefaultFont) : name);
    }
    case S::YesNo: return list.value(VariantToBool(field) ? 0 : 1);
    case S::NoteLetter:
    case S::List: {
        const int64_t v = VariantToInt(field);
        // A value outside the list shows as empty text instead of reading past its end.
        return v >= 0 && v < list.size() ? list.at(static_cast<int>(v)) : QString();
    }
    default: return ToQVariant(field);
    }
}

void TFStyleList::BuildGrid() {
    const TQVItem* element = CurrentElement();
    // Remembers whose rows the grid holds. ApplyEdit compares it with the current element to
    // choose between new values and new rows.
    FGridElement = element;
    FUpdating = true;
    PVProperties->BeginUpdate();
    PVProperties->ClearFrom(0);
    try {
        if (element) {
            std::vector<int> ids;
            element->GetPropertyIds(ids);
            // Groups are counted before any row is made, because a heading appears only for two or
            // more members. A lone member goes to the top level under its full caption.
            std::map<int, int> groupCount;
            for (int id : ids)
                if (RowOf(id).Group != 0) ++groupCount[RowOf(id).Group];
            std::map<int, TECPropertyNode*> headings;
            for (int id : ids) {
                const TQVPropertyRow& row = RowOf(id);
                const bool grouped = row.Group != 0 && groupCount[row.Group] >= 2;
                TECPropertyNode* parent = nullptr;
                if (grouped) {
                    // A reference into the map: the first member of a group finds null and creates
                    // the heading, and later members reuse it. Headings therefore appear where
                    // their first member stands.
                    TECPropertyNode*& heading = headings[row.Group];
                    if (!heading) {
                        heading = PVProperties->AddNode(nullptr, QString::fromStdString(Text(row.Group)), esReadOnly,
                                                        nullptr);
                        heading->SetEditType(etString);
                        TQVFont bold = heading->Font();
                        bold.Bold = true;
                        heading->SetFont(bold);
                        heading->SetExpanded(true);
                    }
                    parent = heading;
                }
                // Under a heading the short caption is enough. Id 22 reads text 86 below its
                // heading, but text 102 when it stands alone.
                const int captionText = grouped && row.GroupCaption ? row.GroupCaption : row.Caption;
                const QString caption = row.Literal ? QString::fromLatin1(row.Literal)
                                                    : QString::fromStdString(Text(captionText));
                TECPropertyNode* node = PVProperties->AddNode(parent, caption, row.EditStyle, IdData(id));
                node->SetEditType(row.EditType);
                node->SetChooseOnly(row.ChooseOnly);
                QStringList list;
                if (row.Show == S::NoteLetter)
                    for (const std::string& letter : NoteLetters()) list << QString::fromStdString(letter);
                for (int entry : row.Entries) list << QString::fromStdString(Text(entry));
                if (!list.isEmpty()) node->SetDropDownList(list);
                node->SetValue(0, ShownValue(id, list));
            }
        }
    } catch (const std::exception&) {
        // The grid stays as far as it was built.
    }
    // Placed after the try block, so that BeginUpdate gets its match and FUpdating is cleared even
    // when building stops halfway.
    PVProperties->EndUpdate();
    FUpdating = false;
}

QString TFStyleList::LengthText(double eighths) {
    // The value is in eighths of a pixel at 96 pixels per inch: 768 is 96 pixels, one inch, so
    // 25.4 mm. Multiplying and dividing by 10 around the rounding keeps one decimal.
    const double mm = std::round(eighths / 8.0 * 25.4 / LengthPixelsPerInch * 10.0) / 10.0;
    if (!std::isfinite(mm)) return QStringLiteral("0mm");
    return QLocale().toString(mm, 'f', 1) + QStringLiteral("mm");
}

double TFStyleList::LengthValue(const QString& text) {
    const QString separator = QLocale().decimalPoint();
    QString number;
    for (const QChar c : text.trimmed()) {
        // Reading stops at the first character that cannot belong to the number, so "25.4mm" gives
        // 25.4 and the unit need not be typed. The decimal sign is the locale's, as in LengthText.
        if (!c.isDigit() && QString(c) != separator && c != '-') break;
        number += c;
    }
    bool ok = false;
    const double value = QLocale().toDouble(number, &ok);
    // The inverse of LengthText: 25.4 * 8 / (25.4 / 96) = 768. Text without a readable number
    // gives 0.
    return ok ? value * 8.0 / (25.4 / LengthPixelsPerInch) : 0.0;
}

void TFStyleList::ApplyEdit(TECPropertyNode& node) {
    TQVStyle* style = CurrentStyle();
    TQVItem* element = CurrentElement();
    // Turns away changes made by the code itself, changes during destruction, styles without an
    // element, and headings, which have no id.
    if (FUpdating || FDestroying || !style || !element || !node.Data()) return;
    const int id = NodeId(node);
    const auto pid = static_cast<uint8_t>(id);
    // Read for its kind: FromQVariant converts the new value to match it.
    const TQVVariant field = element->GetPropertyValue(TQVViewStyle::vsComposition, pid);
    const TQVPropertyRow& row = RowOf(id);
    const QVariant raw = node.GetValue(0);
    TQVVariant value;
    if (IsLength(id)) {
        value = LengthValue(raw.toString());
    } else if (row.Show == S::MusicFont && raw.metaType().id() == QMetaType::QString) {
        // A shown name back to its value.
        const QString text = raw.toString();
        // Names other than "Jazz" start as 0, Classic, and a match in MusicFonts then replaces
        // that with 12 + k. The note menu sends numbers instead of names; those skip this branch
        // and are stored as they are.
        int32_t code = text == "Jazz" ? 1 : 0;
        for (size_t k = 0; k < MusicFonts.size(); ++k)
            if (text == QString::fromStdString(MusicFonts[k])) code = static_cast<int32_t>(12 + k);
        value = code;
    } else if (row.Show == S::FontName && raw.toString().toStdString() == Text(TextDefaultFont)) {
        value = std::string();
    } else if (row.Show == S::YesNo) {
        // True only for the first text, Yes. A text that is not in the list gives -1 and so counts
        // as No.
        value = node.DropDownList().indexOf(raw.toString()) == 0;
    } else if (row.Show == S::List || row.Show == S::NoteLetter) {
        const int index = static_cast<int>(node.DropDownList().indexOf(raw.toString()));
        if (index < 0) {
            // A text that is not in the list has no value to store, so the grid is built again
            // from the element and the typed text disappears.
            BuildGrid();
            return;
        }
        value = static_cast<int32_t>(index);
    } else {
        value = FromQVariant(raw, field);
    }
    if (id == piFontSize) {
        // A font size is held to 1 to 255 whichever kind it has: 300 becomes 255, 0 becomes 1, and
        // a value that is not finite becomes 1. A real size keeps its fraction.
        const double typed = VariantToFloat(value);
        const double size = std::clamp(std::isfinite(typed) ? typed : MinFontSize, MinFontSize, MaxFontSize);
        if (std::holds_alternative<double>(value)) value = size;
        else value = static_cast<int32_t>(std::lround(size));
    }
    try {
        element->SetPropertyValue(TQVViewStyle::vsComposition, pid, value);
    } catch (const std::exception&) {
        // The element refused the value, so the row goes back to what is stored, and the style is
        // not marked as modified.
        node.SetValue(0, ShownValue(id, node.DropDownList()));
        return;
    }
    // Reached only after the element took the value. BBOkClick saves just the styles marked this
    // way.
    style->SetModified();
    // The same element keeps its rows (an edit may come from a row's own
    // editor or a popup that still holds it): only the values are shown anew.
    if (element == FGridElement) RefreshValues();
    else BuildGrid();
}

void TFStyleList::SetCurrentValue(const QVariant& value) {
    // Popups and menus answer later, when the grid may have been rebuilt, so the row is found by
    // the remembered id and not by a kept node pointer. If the row is gone, the choice is dropped.
    TECPropertyNode* node = NodeOf(FEditId);
    if (!node) return;
    // Applied once, below, with the raw value (not the text it shows).
    FUpdating = true;
    node->SetValue(0, value);
    FUpdating = false;
    ApplyEdit(*node);
}

void TFStyleList::FillNoteStyleMenu() {
    // Refilled at every opening, because the underline depends on the present value.
    CMNoteStyle->clear();
    const TECPropertyNode* node = NodeOf(FEditId);
    const QString current = node ? node->GetValue(0).toString() : QString();
    CMNoteStyle->addAction("Classic", this, [this] { SetCurrentValue(0); })->setObjectName("MINormal");
    CMNoteStyle->addAction("Jazz", this, [this] { SetCurrentValue(1); })->setObjectName("MIJass");
    for (size_t k = 0; k < MusicFonts.size(); ++k) {
        // The menu sends the code, 12 + k, not the name. The offset must agree with ShownValue and
        // ApplyEdit.
        QAction* action = CMNoteStyle->addAction(QString::fromStdString(MusicFonts[k]), this,
                                                 [this, k] { SetCurrentValue(static_cast<int>(12 + k)); });
        QFont font = action->font();
        font.setUnderline(QString::fromStdString(MusicFonts[k]).compare(current, Qt::CaseInsensitive) == 0);
        action->setFont(font);
    }
}

void TFStyleList::FillFontMenu() {
    CMFontName->clear();
    const TQVItem* element = CurrentElement();
    const std::string current = element ? VariantToString(element->GetPropertyValue(TQVViewStyle::vsComposition, 8))
                                        : std::string();
    // Sends an empty name, which stands for the default font.
    CMFontName->addAction("Default", this, [this] { SetCurrentValue(QString()); })->setObjectName("MIDefault");
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    QString last;
    for (const QString& family : families) {
        // The families are sorted without regard to case, so names that differ only in case are
        // neighbours and comparing with the last one is enough. Names starting with @ are the
        // sideways variants for vertical text on Windows.
        if (family.startsWith('@') || family.compare(last, Qt::CaseInsensitive) == 0) continue;
        last = family;
        QAction* action = CMFontName->addAction("ABCDabcd " + family, this, [this, family] { SetCurrentValue(family); });
        // Each entry is shown in its own font, so the letters in front of the name serve as a
        // sample.
        QFont font(family);
        font.setUnderline(current.empty() || family.compare(QString::fromStdString(current), Qt::CaseInsensitive) == 0);
        action->setFont(font);
    }
}

void TFStyleList::EditButtonClick() {
    TECPropertyNode* node = PVProperties->GetCurrentNode();
    const TQVItem* element = CurrentElement();
    if (!node || !node->Data() || !element) return;
    const int id = NodeId(*node);
    // Noted before a popup or menu opens; SetCurrentValue uses it to find the row the answer
    // belongs to.
    FEditId = id;
    const TQVVariant field = element->GetPropertyValue(TQVViewStyle::vsComposition, static_cast<uint8_t>(id));
    const int64_t value = VariantToInt(field);
    // The lower left corner of the value cell in screen coordinates, so the popup opens just below
    // the value.
    const QPoint at = PVProperties->mapToGlobal(PVProperties->CellRect(1, node->RowIndex()).bottomLeft());
    const auto choose = [this](QWidget*, int chosen) { SetCurrentValue(chosen); };
    // A popup frees itself when it closes.
    const auto place = [this, at](QWidget* popup) {
        PlacePopupForm(PVProperties, popup);
        // Comes after PlacePopupForm and overrides the position it chose, since that one goes by
        // the whole view and not by the cell.
        popup->move(at);
        popup->show();
    };
    switch (id) {
    case 6: case 9: case 20: case 21: {
        auto* popup = new TFColors;
        // Here and in the cases below the popup gets its value before its handler, so setting the
        // value cannot be mistaken for a pick.
        popup->SetColor(static_cast<uint32_t>(value));
        popup->OnSelect = choose;
        place(popup);
        break;
    }
    case 22: {
        auto* popup = new TFLineStyles;
        // Clamped before it is narrowed to a byte; otherwise 256 would wrap to 0 and look like a
        // solid line.
        popup->SetLineStyle(static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 5)));
        popup->OnSelect = choose;
        place(popup);
        break;
    }
    case 23: {
        auto* popup = new TFBrushStyles;
        popup->SetBrushStyle(static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 7)));
        popup->OnSelect = choose;
        place(popup);
        break;
    }
    case 49: {
        auto* popup = new TFDuration;
        popup->SetDuration(static_cast<int>(value));
        popup->OnChoose = [this](TFDuration&, int duration) { SetCurrentValue(duration); };
        place(popup);
        break;
    }
    case 75: {
        auto* popup = new TFBracketStyles;
        // The popup's codes are one higher than the stored values, so 1 is added on the way in and
        // taken off again in OnChoose.
        popup->SetBracketStyle(static_cast<int>(value) + 1);
        popup->OnChoose = [this](TFBracketStyles&, int code) { SetCurrentValue(code - 1); };
        place(popup);
        break;
    }
    case 7:
        // The two menus belong to the dialog and are reused, unlike the popups, so they are filled
        // anew before they are shown.
        FillNoteStyleMenu();
        CMNoteStyle->popup(at);
        break;
    case 8:
        FillFontMenu();
        CMFontName->popup(at);
        break;
    default: break;
    }
}

QImage TFStyleList::CellPicture(int col, int row, const QSize& size) const {
    // A null image means that there is no picture for this cell. Only the value column has
    // pictures.
    if (col != 1 || size.isEmpty()) return {};
    // The view counts its fixed rows in the row number, while the nodes start after them.
    TECPropertyNode* node = PVProperties->GetRowNode(row - PVProperties->FixedRows());
    if (!node || !node->Data() || node->EditStyle() == esReadOnly) return {};
    const S show = RowOf(NodeId(*node)).Show;
    if (show != S::Colour && show != S::LineStyle && show != S::FillStyle) return {};
    // Colours, line and fill styles are drawn, inset by 4 pixels a side.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Works from the node's raw number, which ShownValue leaves unconverted for these three kinds.
    PaintPropertyValue(painter, show, QRect(4, 0, size.width() - 8, size.height()), node->GetValue(0), {});
    return image;
}

void TFStyleList::BBAddClick() {
    if (!AskName) return;
    std::string name;
    const auto accept = [this](const std::string& typed) {
        // The name becomes a file name, so on top of the general test a name with two dots in a
        // row is refused: "a..b" brings up the message.
        if (IsValidTemplateName(typed) && typed.find("..") == std::string::npos) return true;
        Say(FormatText(Text(TextBadName), {typed}), mbOk);
        return false;
    };
    // The name is tested again because AskName can be replaced by a function that does not apply
    // the test itself.
    if (!AskName(name, accept) || !accept(name)) return;
    AddEntry(name);
    // Selecting the new row loads the style through LVStylesChange, as for any other row.
    SelectStyle(name);
}

void TFStyleList::BBOkClick() {
    for (const auto& entry : FEntries) {
        // Styles never opened have no object, unreadable ones must not be overwritten, and
        // unchanged ones need no writing.
        if (!entry->Style || entry->Broken || !entry->Style->Modified) continue;
        try {
            entry->Style->Save(FUserTemplates);
        } catch (const std::exception& e) {
            Say(FormatText(Text(TextNotWritten), {entry->Name + ".stl", e.what()}), mbOk);
            // The first failure keeps the dialog open with the edits still in memory. Styles
            // earlier in the list have been written by then.
            return;
        }
    }
    accept();
}

void TFStyleList::keyPressEvent(QKeyEvent* event) {
    // Escape and F1 return without passing the key on, so the base class does not handle it a
    // second time.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic("StyleTemplates");
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace qv
