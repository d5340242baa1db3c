// The device list dialog ("Device list"): the user keeps the own synthesiser
// devices here (adds, names and deletes them, edits their instruments, sounds
// a test note through one) and the small dialog that asks for a device's
// name ("Device properties"). The dialog edits the program's live device
// list; closing it saves the list when it changed and gives the output play
// device back that was chosen when it opened.
#pragma once

#include "playback/dialogs/dialogservices.h"

#include <QDialog>

#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class TECFormLanguage;
class TQVDevice;
class TQVDeviceInstrument;
class TQVPlaybackModule;

class TFDeviceProperties : public QDialog {
public:
    explicit TFDeviceProperties(QWidget* parent = nullptr);
    // Writes the window's rectangle as its Bounds.
    ~TFDeviceProperties() override;

    QLineEdit* EName = nullptr;
    // "Sound fonts" or "Vst"; always disabled: the kind is never chosen here.
    QComboBox* CBKind = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    // Asked by Ok; a refusal keeps the dialog open.
    std::function<bool(TFDeviceProperties&)> OnCheck;
    TECFormLanguage* FLDeviceProperties;

    void BBOkClick();
};

class TFDeviceList : public QDialog {
public:
    // Works on the module's device list; `userTemplates` is where Save writes.
    TFDeviceList(TQVPlaybackModule& module, std::string userTemplates, QWidget* parent = nullptr);
    ~TFDeviceList() override;

    TQVDialogServices Services = DialogServices();

    QTreeWidget* LVDevices = nullptr;
    QPushButton* SBAddDevice = nullptr;
    QPushButton* SBDeleteDevice = nullptr;
    QPushButton* SBEditDevice = nullptr;
    QLabel* LFonts = nullptr;
    QLabel* LVstPlugIns = nullptr;
    // "Bank", "Tembr" (program + 1), "File"; one row per instrument.
    QTableWidget* SGInstruments = nullptr;
    QPushButton* SBAddInstrument = nullptr;
    QPushButton* SBDeleteInstrument = nullptr;
    QPushButton* SBTest = nullptr;
    QPushButton* SBUp = nullptr;
    QPushButton* SBDown = nullptr;
    QPushButton* BBDownloadFonts = nullptr;
    QPushButton* BBHelp = nullptr;
    QPushButton* BBClose = nullptr;
    TECFormLanguage* FLDeviceList = nullptr;

    // The selected device; nil none.
    TQVDevice* SelectedDevice() const;
    // The instrument of the grid's current row; nil none.
    TQVDeviceInstrument* CurrentInstrument() const;
    // The page "Download sound fonts" opens; the button is hidden while it is
    // empty, and only http and https addresses are opened.
    void SetDownloadAddress(const std::string& address);

    void LVDevicesChange();
    void SBAddDeviceClick();
    void SBEditDeviceClick();
    void SBDeleteDeviceClick();
    void SBAddInstrumentClick();
    void SBDeleteInstrumentClick();
    // A cell of an instrument row was edited: the row's values go into its instrument.
    void SGInstrumentsChangeData(int row);
    // The ellipsis of the "File" cell of the current row.
    void SGInstrumentsEditButtonClick();
    void SBUpClick();
    void SBDownClick();
    void SBTestClick();
    void BBDownloadFontsClick();
    void BBHelpClick();
    // Shows a device's instruments, the row `current` made current.
    void LoadInstruments(TQVDevice* device, int current = 0);
    void UpdateButtons();
    // The check of "Add device" (and of "Edit device", the edited device aside).
    bool CheckNewName(TFDeviceProperties& dialog, const TQVDevice* edited = nullptr);

    // Saves a changed list and gives the output device back.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AddDeviceItem(TQVDevice* device);
    // A device with SoundFont files that are not there shows in red, its
    // hint naming them.
    void MarkMissingFonts(QTreeWidgetItem& item, const TQVDevice& device);
    void SelectDeviceItem(int index);
    void ShowInstrumentRow(int row);
    void MoveInstrument(int delta);
    // Once, at the first close (or when freed unclosed): save, output back.
    void Finish();
    void ChoosePlugIn(TQVDeviceInstrument& instrument, TQVDeviceInstrument* current);

    TQVPlaybackModule& FModule;
    std::string FUserTemplates;
    std::string FDownloadAddress;
    int FOutputDevice = 0;
    bool FSuppressList = false;
    bool FLoadingGrid = false;
    bool FClosed = false;
};

} // namespace qv
