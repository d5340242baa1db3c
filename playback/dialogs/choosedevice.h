// The row and channel chooser ("Devices"): for a part or a voice, the row of
// the output play device (its device number) and the MIDI channel 1 to 16;
// in the same dialog the rows of that play device are added, deleted, moved
// and given their destinations (an own device or a MIDI-out port). Row edits
// take effect at once and stay when the dialog is cancelled.
//
// Callers: make it; SetPlayDevice(the output play device); SetDeviceRow(the
// part's device number); SetChannel(its channel); SetScore(its score); run it
// modally; on OK read GetDeviceRow and GetChannel.
#pragma once

#include "playback/dialogs/dialogservices.h"

#include <QDialog>

#include <string>
#include <vector>

class QButtonGroup;
class QPushButton;
class QTableWidget;

namespace qv {

class TECFormLanguage;

class TQVPlayDevice;
class TQVPlaybackModule;
class TQVScore;

// The channels (0..15) of the active piece's parts whose device number is
// `row`, and the own channels of its voices whose device number is `row`; a
// negative device number counts as row 0. Each channel once, in the order
// found; nothing without an active piece.
std::vector<int> GetUsedChannels(TQVScore& score, int row);

class TFChooseDevice : public QDialog {
public:
    explicit TFChooseDevice(TQVPlaybackModule& module, QWidget* parent = nullptr);

    TQVDialogServices Services = DialogServices();

    QPushButton* CBChannel[16] = {};
    QButtonGroup* Channels = nullptr;
    // One row per row of the play device, its destination's name; the
    // current row's editor is a drop-down list of the names.
    QTableWidget* SGList = nullptr;
    QPushButton* SBAddDevice = nullptr;
    QPushButton* SBDeleteDevice = nullptr;
    QPushButton* CBMoveUp = nullptr;
    QPushButton* CBMoveDown = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    QPushButton* BBHelp = nullptr; // kept hidden
    TECFormLanguage* FLChooseDevice = nullptr;

    // The names the drop-down offers: the MIDI-out ports, then the own devices.
    const std::vector<std::string>& Names() const { return FNames; }

    void SetPlayDevice(int index);
    int PlayDeviceIndex() const { return FPlayDevice; }
    void ShowRows();
    int GetDeviceRow() const;
    void SetDeviceRow(int row);
    int GetChannel() const;
    void SetChannel(int channel);
    void SetScore(TQVScore* score);
    // Greys the channels other parts play on that row (the starting row only).
    void MarkUsedChannels(int row);
    bool ChannelGreyed(int channel) const;

    void SBAddDeviceClick();
    void SBDeleteDeviceClick();
    void CBMoveUpClick();
    void CBMoveDownClick();
    // A destination chosen for a row: its name and device index change.
    void SGListChangeData(int row, const std::string& name);
    void BBHelpClick();
    void UpdateButtons();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The current row's drop-down is always shown.
    void showEvent(QShowEvent* event) override;

private:
    TQVPlayDevice* PlayDevice() const;
    // Rows are not changed while a score plays or records: the play thread
    // sends through them.
    bool RowsLocked() const;
    void SelectRow(int row);
    void OpenEditor();
    void Move(int delta);

    TQVPlaybackModule& FModule;
    std::vector<std::string> FNames;
    int FPlayDevice = -1;
    int FStartRow = 0;
    int FOwnChannel = 0;
    TQVScore* FScore = nullptr;
    bool FShowing = false;
    bool FOpenDropDown = false;
};

} // namespace qv
