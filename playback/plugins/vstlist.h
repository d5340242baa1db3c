// The dialogs of the plug-in catalog: the list ("VST list"), which adds,
// edits and removes entries and, opened by the device list, picks one; and
// the entry dialog ("VST"), which edits one entry and probes a plug-in
// bundle for its URI and name.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class TECFormLanguage;
class TQVVST;
class TQVVSTDescription;

class TFVSTList : public QDialog {
public:
    // One item per catalog entry (name and group), sorted by name; the place
    // and size of the last time.
    explicit TFVSTList(TQVVST& catalog, QWidget* parent = nullptr);
    // Tells the shell when the catalog was modified (its menu is rebuilt) and
    // writes the window's place.
    ~TFVSTList() override;

    // Shows the Select button (the device list's picker).
    void SetSelectVisible(bool visible);
    // Selects the item carrying the entry (nothing else selected).
    void SelectEntry(TQVVSTDescription* entry);
    // The entry of the current selected item (else the first selected); nil
    // when nothing is selected.
    TQVVSTDescription* SelectedEntry() const;
    // Edit, Remove and Select are enabled while an item is selected.
    void UpdateButtons();

    void BBAddClick();
    void BBEditClick();
    void BBDeleteClick();
    void BBSelectClick();
    void LVVSTDblClick();

    QTreeWidget* LVVST = nullptr;
    QPushButton* BBAdd = nullptr;
    QPushButton* BBEdit = nullptr;
    QPushButton* BBDelete = nullptr;
    QPushButton* BBSelect = nullptr;
    QPushButton* BBOk = nullptr;
    TECFormLanguage* FLVSTList = nullptr;

private:
    QTreeWidgetItem* AddItem(TQVVSTDescription* entry);
    static TQVVSTDescription* ItemEntry(const QTreeWidgetItem* item);

    TQVVST& FCatalog;
};

class TFVSTProperies : public QDialog {
public:
    // The group box lists the catalog's groups.
    explicit TFVSTProperies(TQVVST& catalog, QWidget* parent = nullptr);
    ~TFVSTProperies() override;

    std::string Name() const;
    std::string Group() const;
    std::string FileName() const;
    void SetName(const std::string& value);
    void SetGroup(const std::string& value);
    void SetFileName(const std::string& value);

    // Chooses a plug-in bundle folder and takes its first plug-in with a MIDI
    // input: the URI into the file name, its name (else the folder's name)
    // into the name. A folder without one is reported; the edits stay.
    void SBBrowseClick();
    // Closes with OK when name and file name are filled in, else says which
    // are missing and stays open.
    void BBSaveClick();

    QLabel* LName = nullptr;
    QLabel* LGroup = nullptr;
    QLabel* LFileName = nullptr;
    QLineEdit* EName = nullptr;
    QComboBox* CBGroup = nullptr;
    QLineEdit* EFileName = nullptr;
    QToolButton* SBBrowse = nullptr;
    QPushButton* BBSave = nullptr;
    QPushButton* BBCancel = nullptr;
    TECFormLanguage* FLVSTProperies = nullptr;
};

} // namespace qv
