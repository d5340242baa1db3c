// The controller chooser ("Controls"): a modal list of the MIDI controllers
// that have a name, each shown as its number, "." and the name. A press on
// the list or Enter confirms, Esc cancels; it also ends (cancelled) when it
// loses the activation.
#pragma once

#include <QDialog>

class QListWidget;
class QListWidgetItem;

namespace qv {

class TFChooseControl : public QDialog {
public:
    explicit TFChooseControl(QWidget* parent = nullptr);

    // Selects the entry of that controller (none when it has no entry) and
    // keeps the number as the answer while nothing is selected.
    void SetControl(int control);
    // The selected entry's number; without a selection the number given to
    // SetControl.
    int GetControl() const;

    QListWidget* LBControls = nullptr;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Takes an entry (its number is the answer) and confirms.
    void Choose(const QListWidgetItem* item);

    int FControl = 0;
    bool FClosing = false;
};

// An entry of the chooser: "  0.Bank Select MSB", the number right-aligned
// in three places, ".", the controller's name.
QString ControlEntryText(int control);

} // namespace qv
