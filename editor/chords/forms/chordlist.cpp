/*
 * Shows the chord library's entries as rows and lets the user add, edit, remove and reorder them.
 * Row order matches the order of the library's entries, and each row carries a raw pointer to its
 * entry's description, so the list has to be refilled when entries go. Edits, removals and moves
 * act on the library at once and end in LibraryEntriesChanged, which tells the listener and writes
 * the ini; closing the dialog therefore has nothing left to apply. Button actions run through
 * Guard, which turns exceptions into messages.
 */
#include "editor/chords/forms/chordlist.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/chords/chordlibrary.h"
#include "platform/base/formattext.h"
#include "playback/dialogs/dialogservices.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace qv {

namespace {

constexpr const char* Section = "ChordList";

QPushButton* ListButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// The listener is told before the write, so it learns of the change even when the write fails. A
// failed write is only reported, and the change stays in memory.
void LibraryEntriesChanged(TQVChordLibrary& library, const TQVChordMessage& message) {
    if (library.OnChanged) library.OnChanged();
    try {
        library.WriteChordLibraryIni();
    } catch (const std::exception& error) {
        if (message) message(TFChordList::Text(0), error.what(), 0, mbOk);
    }
}

// The language text wins, and the English one stands in when it is empty. Texts 1 and 3 take a
// name for a single chord, 2 and 4 serve several chords.
std::string TFChordList::Text(int number) {
    std::string text = LanguageString("FChordList", number);
    if (!text.empty()) return text;
    switch (number) {
    case 0: return "Chords list";
    case 1: return "Remove the chord \"%s\" from the list?";
    case 2: return "Remove the selected chords from the list?";
    case 3: return "Delete the chord file \"%s\" too?";
    case 4: return "Delete the chord files of these chords too?";
    default: return std::string();
    }
}

TFChordList::TFChordList(TQVChordLibrary& library, TQVSettingsStore* store, QWidget* parent)
    : QDialog(parent), FLibrary(library), FStore(store) {
    setObjectName("FChordList");
    setWindowTitle("Chords list");
    OnMessage = DefaultChordMessage();

    LVChords = new QTreeWidget(this);
    LVChords->setObjectName("LVChords");
    LVChords->setColumnCount(2);
    LVChords->setHeaderLabels({"Name", "Description"});
    LVChords->setRootIsDecorated(false);
    LVChords->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LVChords->setSelectionBehavior(QAbstractItemView::SelectRows);
    LVChords->setColumnWidth(0, 123);
    LVChords->header()->setStretchLastSection(true);
    BBAdd = ListButton(this, "BBAdd", "Add");
    BBEdit = ListButton(this, "BBEdit", "Edit");
    BBDelete = ListButton(this, "BBDelete", "Remove");
    BBUp = ListButton(this, "BBUp", "Move up");
    BBDown = ListButton(this, "BBDown", "Move down");
    BBOk = ListButton(this, "BBOk", "Close");
    BBOk->setDefault(true);
    BBHelp = ListButton(this, "BBHelp", "Help");

    auto* right = new QVBoxLayout;
    for (QPushButton* button : {BBAdd, BBEdit, BBDelete, BBUp, BBDown}) right->addWidget(button);
    right->addStretch(1);
    right->addWidget(BBOk);
    right->addWidget(BBHelp);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(LVChords, 1);
    layout->addLayout(right);

    // Qt does not support exceptions leaving a slot, so each action is wrapped in Guard.
    connect(BBAdd, &QPushButton::clicked, this, [this] { Guard([this] { BBAddClick(); }); });
    connect(BBEdit, &QPushButton::clicked, this, [this] { Guard([this] { BBEditClick(); }); });
    connect(BBDelete, &QPushButton::clicked, this, [this] { Guard([this] { BBDeleteClick(); }); });
    connect(BBUp, &QPushButton::clicked, this, [this] { Guard([this] { BBUpClick(); }); });
    connect(BBDown, &QPushButton::clicked, this, [this] { Guard([this] { BBDownClick(); }); });
    connect(BBHelp, &QPushButton::clicked, this, [this] { Guard([this] { BBHelpClick(); }); });
    connect(BBOk, &QPushButton::clicked, this, [this] { accept(); });
    connect(LVChords, &QTreeWidget::itemDoubleClicked, this, [this] { Guard([this] { BBEditClick(); }); });

    CreateFormLanguage(this, "FChordList")->Loaded();
    ApplyFormSkin(this, 0);
    // A default size, which stored bounds may replace below. Without a store it stays.
    resize(420, 300);
    FillList();
    if (FStore) RestoreBounds(*this, FStore->ReadRegString(Section, "Bounds", std::string()), false);
}

// The bounds are stored on destruction, so it does not matter how the dialog was closed.
TFChordList::~TFChordList() {
    if (FStore) FStore->WriteRegString(Section, "Bounds", WindowBounds(*this));
}

void TFChordList::Guard(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& error) {
        if (OnMessage) OnMessage(Text(0), error.what(), 0, mbOk);
    }
}

void TFChordList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        Guard([this] { BBHelpClick(); });
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returns null for a row that does not exist. The library owns the description, so the pointer is
// good only while its entry stays in the list.
TQVChordDescription* TFChordList::RowDescription(int row) const {
    const QTreeWidgetItem* item = LVChords->topLevelItem(row);
    return item ? static_cast<TQVChordDescription*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Rebuilds the rows in the order of the entries and loads those not loaded yet; an entry whose
// Loaded is still false is tried again at the next fill.
void TFChordList::FillList() {
    // The row has to be read before clear, which drops the current index.
    const QModelIndex current = LVChords->currentIndex();
    const int selected = current.isValid() && !LVChords->selectedItems().isEmpty() ? current.row() : -1;
    LVChords->clear();
    for (const TQVChordDescriptionPtr& entry : FLibrary.Entries()) {
        if (!entry->Loaded) {
            try {
                entry->LoadByName(FLibrary.Folders());
            } catch (...) {
                // A damaged file leaves the entry as it is; it shows what it holds.
            }
        }
        auto* item = new QTreeWidgetItem(LVChords);
        item->setText(0, QString::fromStdString(entry->ChordDisplayName()));
        item->setText(1, QString::fromStdString(entry->Description));
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(entry.get())));
    }
    const int count = LVChords->topLevelItemCount();
    if (count == 0) return;
    // If the last of five rows was selected and removed, min(4, 3) selects row 3, the new last
    // one. With nothing selected before, the first row is taken.
    const int row = selected < 0 ? 0 : std::min(selected, count - 1);
    LVChords->setCurrentItem(LVChords->topLevelItem(row));
}

void TFChordList::BBAddClick() {
    // The import is left to the handler, and the rows are rebuilt only when it returns true.
    if (OnImport && OnImport()) FillList();
}

void TFChordList::BBEditClick() {
    QTreeWidgetItem* item = LVChords->currentItem();
    // In extended selection the current row can be unselected, for instance after a Ctrl+click,
    // and then there is nothing to edit.
    if (!item || !item->isSelected()) return;
    TQVChordDescription* description = RowDescription(LVChords->indexOfTopLevelItem(item));
    if (!description) return;
    TFChordProperties dialog(FLibrary, FStore, this);
    dialog.OnMessage = OnMessage;
    dialog.SetDescription(description);
    dialog.SetFileNameVisible(false);
    // A handler can run the dialog in place of exec; either way only Accepted counts as a change.
    const int result = OnExecProperties ? OnExecProperties(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return;
    // The entry stays the same object, so refreshing its two texts is enough and the row keeps its
    // pointer.
    item->setText(0, QString::fromStdString(description->ChordDisplayName()));
    item->setText(1, QString::fromStdString(description->Description));
    LibraryEntriesChanged(FLibrary, OnMessage);
}

// The first question decides whether entries are removed at all, the second only whether their
// files go too. Without a message handler nobody can be asked, so nothing is removed.
void TFChordList::BBDeleteClick() {
    // Pointers are collected instead of row numbers, because the indices shift with each erased
    // entry.
    std::vector<TQVChordDescription*> chosen;
    for (int row = 0; row < LVChords->topLevelItemCount(); ++row)
        if (LVChords->topLevelItem(row)->isSelected()) chosen.push_back(RowDescription(row));
    if (chosen.empty() || !OnMessage) return;
    bool deleteFiles = false;
    if (chosen.size() > 1) {
        if (OnMessage(Text(0), Text(2), 1, mbYes | mbNo) != mrYes) return;
        deleteFiles = OnMessage(Text(0), Text(4), 1, mbYes | mbNo) == mrYes;
    } else {
        TQVChordDescription& one = *chosen.front();
        if (OnMessage(Text(0), FormatText(Text(1), {one.ChordDisplayName()}), 1, mbYes | mbNo) != mrYes) return;
        deleteFiles = OnMessage(Text(0), FormatText(Text(3), {one.FileName}), 1, mbYes | mbNo) == mrYes;
    }
    std::vector<TQVChordDescriptionPtr>& entries = FLibrary.Entries();
    for (TQVChordDescription* description : chosen) {
        // Only a base name is made a path, and only in the user's templates.
        if (deleteFiles && IsChordBaseName(description->FileName)) {
            std::error_code error;
            // The error code form keeps a missing or locked file from throwing, so the remaining
            // chords are still removed. The file name is used before the erase below drops the
            // entry.
            std::filesystem::remove(ChordFilePath(FLibrary.Folders().UserTemplates, description->FileName), error);
        }
        std::erase_if(entries, [description](const TQVChordDescriptionPtr& entry) { return entry.get() == description; });
    }
    LibraryEntriesChanged(FLibrary, OnMessage);
    // The rows still carry pointers to the erased entries and must be rebuilt.
    FillList();
}

void TFChordList::Move(int delta) {
    QTreeWidgetItem* item = LVChords->currentItem();
    if (!item || !item->isSelected()) return;
    const int row = LVChords->indexOfTopLevelItem(item);
    const int target = row + delta;
    std::vector<TQVChordDescriptionPtr>& entries = FLibrary.Entries();
    if (row < 0 || target < 0 || target >= static_cast<int>(entries.size())) return;
    // The delta is one row, so a swap in the library equals taking the row out and inserting it at
    // the target.
    std::swap(entries[static_cast<size_t>(row)], entries[static_cast<size_t>(target)]);
    LVChords->takeTopLevelItem(row);
    // The target holds in both directions: moving row 2 down takes it out first, the old row 3
    // becomes 2, and inserting at 3 puts the item after it.
    LVChords->insertTopLevelItem(target, item);
    // Taking the row out can leave the selection on a neighbour. It is cleared so that only the
    // moved row is selected and a repeated click moves the same chord on.
    LVChords->clearSelection();
    LVChords->setCurrentItem(item);
    LibraryEntriesChanged(FLibrary, OnMessage);
}

void TFChordList::BBUpClick() { Move(-1); }

void TFChordList::BBDownClick() { Move(1); }

void TFChordList::BBHelpClick() { ShowHelpTopic("ChordTemplates"); }

} // namespace qv
