/*
 * Two modal dialogs over the plug-in catalog: a sorted list that adds, edits, deletes or picks
 * entries, and a form that edits one entry's name, group and URI. Each list item carries the
 * address of its catalog entry, so every action goes from the selected item to the entry and then
 * back to the item's texts. The form never touches an entry itself; the list copies its fields
 * over after the form is accepted. Changes go straight into the catalog, so closing the list
 * undoes nothing. The list reports a modified catalog once, when it is destroyed.
 */
#include "playback/plugins/vstlist.h"

#include "controls/language/language.h"
#include "platform/base/exception.h"
#include "platform/vst/lv2plugin.h"
#include "playback/devices/device.h"
#include "playback/plugins/vst.h"
#include "playback/plugins/vsteditor.h"
#include "playback/plugins/vstforms.h"
#include "playback/plugins/vstpick.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <mutex>

namespace qv {

namespace {

// Data role on column 0 under which AddItem stores the entry's address and ItemEntry reads it
// back.
constexpr int EntryRole = Qt::UserRole;

std::string Text(const QString& text) { return text.toStdString(); }

// An item of the list: sorted by its caption without regard to case, as the
// user reads the names.
class TVSTItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Captions that differ only in case fall back to the case-sensitive comparison, so their order
    // is fixed: "Piano" comes before "piano". Identical captions are not less than each other
    // either way, as sorting requires.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QString a = text(column), b = other.text(column);
        const int order = QString::compare(a, b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    }
};

// Serves the blank checks in BBSaveClick; the text that is saved keeps its outer spaces.
std::string Trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

} // namespace

// --- TFVSTList ----------------------------------------------------------------

TFVSTList::TFVSTList(TQVVST& catalog, QWidget* parent) : QDialog(parent), FCatalog(catalog) {
    FLVSTList = CreateFormLanguage(this, "FVSTList");
    LVVST = Named(new QTreeWidget(this), "LVVST");
    LVVST->setColumnCount(2);
    LVVST->setColumnWidth(0, 180);
    LVVST->setRootIsDecorated(false);
    LVVST->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LVVST->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LVVST->setSortingEnabled(true);
    LVVST->sortByColumn(0, Qt::AscendingOrder);
    // With the header not clickable the user cannot change the sort column, so the list stays
    // ordered by name.
    LVVST->header()->setSectionsClickable(false);

    BBAdd = Named(new QPushButton(this), "BBAdd");
    BBEdit = Named(new QPushButton(this), "BBEdit");
    BBDelete = Named(new QPushButton(this), "BBDelete");
    BBSelect = Named(new QPushButton(this), "BBSelect");
    BBOk = Named(new QPushButton(this), "BBOk");
    // Hidden unless SetSelectVisible shows it. BBSelectClick tests this state, so a double click
    // does nothing when the list is opened only for managing entries.
    BBSelect->hide();
    // Without this Qt would let a focused button take over Enter from BBOk.
    for (QPushButton* button : {BBAdd, BBEdit, BBDelete, BBSelect}) button->setAutoDefault(false);
    BBOk->setDefault(true);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {BBAdd, BBEdit, BBDelete, BBSelect}) buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(BBOk);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(LVVST, 1);
    layout->addLayout(buttons);

    connect(BBAdd, &QPushButton::clicked, this, [this] { BBAddClick(); });
    connect(BBEdit, &QPushButton::clicked, this, [this] { BBEditClick(); });
    connect(BBDelete, &QPushButton::clicked, this, [this] { BBDeleteClick(); });
    connect(BBSelect, &QPushButton::clicked, this, [this] { BBSelectClick(); });
    // OK closes with Rejected on purpose: Accepted is reserved for BBSelectClick, and
    // SelectVSTEntry tells a choice from a plain close by it.
    connect(BBOk, &QPushButton::clicked, this, [this] { reject(); });
    connect(LVVST, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(LVVST, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { LVVSTDblClick(); });
    // Called only after all controls exist and have their names.
    FLVSTList->Loaded();

    VSTApplyFormSkin(this, 0);
    RestoreBounds(*this, VSTFormSettings().VSTListBounds, true, false);
    // Sorting is already on, so each item lands at its sorted place; a row number is therefore not
    // a catalog index.
    for (int i = 0; i < FCatalog.Count(); ++i) AddItem(FCatalog.Get(i));
    UpdateButtons();
}

TFVSTList::~TFVSTList() {
    // The hook is optional, so it is tested before the call. Running it here gives one notice for
    // the whole session, however many entries were changed.
    if (FCatalog.Modified() && VSTFormHooks().CatalogChanged) VSTFormHooks().CatalogChanged();
    WriteVSTBounds("VSTList", VSTFormSettings().VSTListBounds, *this);
}

QTreeWidgetItem* TFVSTList::AddItem(TQVVSTDescription* entry) {
    auto* item = new TVSTItem(QStringList{QString::fromStdString(entry->Name()), QString::fromStdString(entry->Group())});
    // The item only refers to the entry and does not own it. Whoever removes an entry from the
    // catalog must delete its item too, as BBDeleteClick does.
    item->setData(0, EntryRole, QVariant::fromValue(reinterpret_cast<quintptr>(entry)));
    LVVST->addTopLevelItem(item);
    return item;
}

TQVVSTDescription* TFVSTList::ItemEntry(const QTreeWidgetItem* item) {
    // A null item gives a null entry, which lets BBEditClick pass on an empty selection unchecked.
    return item ? reinterpret_cast<TQVVSTDescription*>(item->data(0, EntryRole).value<quintptr>()) : nullptr;
}

void TFVSTList::SetSelectVisible(bool visible) {
    BBSelect->setVisible(visible);
    UpdateButtons();
}

void TFVSTList::SelectEntry(TQVVSTDescription* entry) {
    LVVST->clearSelection();
    for (int i = 0; i < LVVST->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = LVVST->topLevelItem(i);
        // An entry that is in no item, such as null for a device without a plug-in, matches
        // nothing and leaves the selection empty.
        if (ItemEntry(item) != entry) continue;
        LVVST->setCurrentItem(item);
        item->setSelected(true);
        LVVST->scrollToItem(item);
        break;
    }
    UpdateButtons();
}

TQVVSTDescription* TFVSTList::SelectedEntry() const {
    QTreeWidgetItem* current = LVVST->currentItem();
    // Qt keeps the current item apart from the selection: a Ctrl+click can deselect an item that
    // stays current. Such an item must not count as the choice.
    if (current && current->isSelected()) return ItemEntry(current);
    const QList<QTreeWidgetItem*> selected = LVVST->selectedItems();
    return selected.isEmpty() ? nullptr : ItemEntry(selected.front());
}

void TFVSTList::UpdateButtons() {
    const bool selected = !LVVST->selectedItems().isEmpty();
    BBEdit->setEnabled(selected);
    BBDelete->setEnabled(selected);
    BBSelect->setEnabled(selected);
}

void TFVSTList::BBAddClick() {
    TFVSTProperies properties(FCatalog, this);
    // The catalog is untouched until the form is accepted, so a cancel leaves no half-filled entry
    // behind.
    if (VSTExecDialog(properties) != QDialog::Accepted) return;
    TQVVSTDescription* entry = nullptr;
    {
        // The audio thread walks the catalog under the hand-over lock.
        std::lock_guard lock(PlugInHost().Lock());
        entry = FCatalog.Add();
    }
    entry->SetName(properties.Name());
    entry->SetGroup(properties.Group());
    entry->SetPath(properties.FileName());
    // Drops the earlier selection so that only the new entry is selected and a following Edit or
    // Delete acts on it alone.
    LVVST->clearSelection();
    QTreeWidgetItem* item = AddItem(entry);
    LVVST->setCurrentItem(item);
    UpdateButtons();
}

void TFVSTList::BBEditClick() {
    QTreeWidgetItem* item = LVVST->currentItem();
    if (!item || !item->isSelected()) {
        const QList<QTreeWidgetItem*> selected = LVVST->selectedItems();
        item = selected.isEmpty() ? nullptr : selected.front();
    }
    TQVVSTDescription* entry = ItemEntry(item);
    if (!entry) return;
    TFVSTProperies properties(FCatalog, this);
    properties.SetName(entry->Name());
    properties.SetGroup(entry->Group());
    properties.SetFileName(entry->Path());
    if (VSTExecDialog(properties) != QDialog::Accepted) return;
    // A copy taken before SetPath, since the old value is needed for the comparison below.
    const std::string oldPath = entry->Path();
    entry->SetName(properties.Name());
    entry->SetGroup(properties.Group());
    entry->SetPath(properties.FileName());
    // A window still holding the plug-in of the old URI goes; the next use
    // loads the new one.
    if (entry->Path() != oldPath) FreeVSTEditor(entry);
    // Changing the name can move the item to another row because sorting is on; the pointer stays
    // valid, a saved row number would not.
    item->setText(0, QString::fromStdString(entry->Name()));
    item->setText(1, QString::fromStdString(entry->Group()));
}

void TFVSTList::BBDeleteClick() {
    const QList<QTreeWidgetItem*> selected = LVVST->selectedItems();
    if (selected.isEmpty()) return;
    // One entry is asked about by name, several with a general question.
    const std::string question = selected.size() == 1
                                     ? FormatText(VSTListText(1), {Text(selected.front()->text(0))})
                                     : VSTListText(2);
    if (VSTMessageBox(VSTListText(0), question, miQuestion, mbYes | mbNo) != mrYes) return;
    // Runs from the end so that deleting a row does not shift the rows still to visit: with rows 1
    // and 3 selected, row 3 goes first and row 1 keeps its number.
    for (int i = LVVST->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = LVVST->topLevelItem(i);
        if (!item->isSelected()) continue;
        TQVVSTDescription* entry = ItemEntry(item);
        TQVDevices* devices = VSTFormHooks().Devices;
        // An entry that a device still uses is kept and reported, and the loop goes on with the
        // others. Without a device list in the hooks no entry counts as used.
        if (const TQVDevice* device = devices ? devices->FindByVST(entry) : nullptr) {
            VSTMessageBox(VSTListText(0), FormatText(VSTListText(5), {entry->Name(), device->Name()}), miWarning,
                          mbOk);
            continue;
        }
        // Its window and plug-in go first: nothing refers to the entry when
        // it is freed.
        {
            std::lock_guard lock(PlugInHost().Lock());
            FreeVSTEditor(entry);
            FCatalog.Remove(entry);
        }
        // The item still holds the address of the removed entry, so it goes at once, before
        // anything can read it. Its destructor takes it out of the tree.
        delete item;
        UpdateButtons();
    }
}

void TFVSTList::BBSelectClick() {
    // A double click arrives here without passing through the button, so the button's state has to
    // be checked by hand.
    if (BBSelect->isHidden() || !BBSelect->isEnabled()) return;
    accept();
}

void TFVSTList::LVVSTDblClick() {
    BBSelectClick();
}

// --- TFVSTProperies -------------------------------------------------------------

namespace {

// The folder of the last browse, where the next one starts.
std::string& LastBundleFolder() {
    // Kept for the run of the program and shared by all instances of the form; empty until the
    // first browse.
    static std::string folder;
    return folder;
}

std::string ChooseBundleFolder(QWidget* parent, const std::string& start) {
    // A hook, when set, replaces the system's folder dialog. Either way an empty result means that
    // no folder was chosen.
    if (VSTFormHooks().ChooseBundleFolder) return VSTFormHooks().ChooseBundleFolder(parent, start);
    return QFileDialog::getExistingDirectory(parent, QString::fromStdString(VSTProperiesText(6)),
                                             QString::fromStdString(start))
        .toStdString();
}

} // namespace

TFVSTProperies::TFVSTProperies(TQVVST& catalog, QWidget* parent) : QDialog(parent) {
    FLVSTProperies = CreateFormLanguage(this, "FVSTProperies");
    LName = Named(new QLabel(this), "LName");
    LGroup = Named(new QLabel(this), "LGroup");
    LFileName = Named(new QLabel(this), "LFileName");
    EName = Named(new QLineEdit(this), "EName");
    CBGroup = Named(new QComboBox(this), "CBGroup");
    CBGroup->setEditable(true);
    // A group typed by hand is not added to the drop-down list when Enter is pressed.
    CBGroup->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& group : catalog.GetGroups()) CBGroup->addItem(QString::fromStdString(group));
    // Adding the first group made it current. Clearing index and text starts a new entry without a
    // group instead of with the first one listed.
    CBGroup->setCurrentIndex(-1);
    CBGroup->setEditText({});
    EFileName = Named(new QLineEdit(this), "EFileName");
    EFileName->setMinimumWidth(280);
    SBBrowse = Named(new QToolButton(this), "SBBrowse");
    SBBrowse->setText("...");
    BBSave = Named(new QPushButton(this), "BBSave");
    BBCancel = Named(new QPushButton(this), "BBCancel");
    BBSave->setDefault(true);
    BBCancel->setAutoDefault(false);
    LName->setBuddy(EName);
    LGroup->setBuddy(CBGroup);
    LFileName->setBuddy(EFileName);

    auto* grid = new QGridLayout;
    grid->addWidget(LName, 0, 0);
    grid->addWidget(EName, 0, 1, 1, 2);
    grid->addWidget(LGroup, 1, 0);
    grid->addWidget(CBGroup, 1, 1, 1, 2);
    grid->addWidget(LFileName, 2, 0);
    grid->addWidget(EFileName, 2, 1);
    grid->addWidget(SBBrowse, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBSave);
    buttons->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(SBBrowse, &QToolButton::clicked, this, [this] { SBBrowseClick(); });
    connect(BBSave, &QPushButton::clicked, this, [this] { BBSaveClick(); });
    connect(BBCancel, &QPushButton::clicked, this, [this] { reject(); });
    FLVSTProperies->Loaded();

    VSTApplyFormSkin(this, 0);
    RestoreBounds(*this, VSTFormSettings().VSTProperiesBounds, false, false);
}

TFVSTProperies::~TFVSTProperies() {
    WriteVSTBounds("VSTProperies", VSTFormSettings().VSTProperiesBounds, *this);
}

std::string TFVSTProperies::Name() const { return Text(EName->text()); }
// The edit text, which may be a new group that is not in the drop-down list.
std::string TFVSTProperies::Group() const { return Text(CBGroup->currentText()); }
std::string TFVSTProperies::FileName() const { return Text(EFileName->text()); }
void TFVSTProperies::SetName(const std::string& value) { EName->setText(QString::fromStdString(value)); }
void TFVSTProperies::SetGroup(const std::string& value) { CBGroup->setEditText(QString::fromStdString(value)); }
void TFVSTProperies::SetFileName(const std::string& value) { EFileName->setText(QString::fromStdString(value)); }

void TFVSTProperies::SBBrowseClick() {
    const std::string folder = ChooseBundleFolder(this, LastBundleFolder());
    if (folder.empty()) return;
    // Remembered before the probe, so after a folder without a usable plug-in the next browse
    // starts there again.
    LastBundleFolder() = folder;
    std::optional<TQVPlugInInfo> info;
    try {
        info = ProbePlugInBundle(folder);
    } catch (const EQVError&) {
        // A failed probe is treated like a bundle with nothing suitable: the same message appears
        // and the fields stay as they were.
        info.reset();
    }
    if (!info) {
        VSTMessageBox(VSTProperiesText(3), FormatText(VSTProperiesText(4), {folder}), miWarning, mbOk);
        return;
    }
    // The file name field holds the plug-in's URI, not the folder that was chosen.
    SetFileName(info->Uri);
    if (!info->Name.empty()) SetName(info->Name);
    else {
        std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
        // A trailing separator leaves the path without a file name, so the parent is taken:
        // "/x/Synth.lv2/" becomes "/x/Synth.lv2", whose stem gives the name "Synth".
        if (!path.has_filename()) path = path.parent_path();
        SetName(path.stem().string());
    }
}

void TFVSTProperies::BBSaveClick() {
    std::string missing;
    // Missing fields are named by their label texts, joined with a comma when both are blank.
    // Spaces alone count as blank; the group may stay empty.
    if (Trimmed(Name()).empty()) missing = Text(LName->text());
    if (Trimmed(FileName()).empty()) missing += (missing.empty() ? "" : ",") + Text(LFileName->text());
    if (!missing.empty()) {
        VSTMessageBox(VSTProperiesText(2), FormatText(VSTProperiesText(1), {missing}), miWarning, mbOk);
        return;
    }
    accept();
}

// --- the picker ---------------------------------------------------------------

TQVVSTDescription* SelectVSTEntry(QWidget* parent, TQVVSTDescription* current) {
    TFVSTList list(VSTCatalog(), parent);
    list.SetSelectVisible(true);
    list.SelectEntry(current);
    // Null means that nothing was picked, whether by Cancel or OK; it does not ask the caller to
    // clear its current entry.
    if (VSTExecDialog(list) != QDialog::Accepted) return nullptr;
    // The entry belongs to the catalog, so the pointer outlives the dialog it is read from.
    return list.SelectedEntry();
}

} // namespace qv
