// The frame every element property dialog shares: its row of the frame
// table (caption, settings section, which part of the stored rectangle it
// takes back, the off-screen reset, help topic, placement), the form skin,
// the stored rectangle read when the dialog is made and written with the
// dialog's other settings when it closes (confirmed or not), Esc for Cancel
// and F1 for help.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

namespace qv {

class TQVSettingsStore;

struct TQVElementFrame {
    const char* FormClass;    // "TFPauseCount"
    const char* Caption;      // "Properties"
    const char* Section;      // "FPauseCount"; empty: nothing stored
    int BoundsParts;          // 0 none, 2 left and top, 4 all four
    bool OffscreenReset;      // a rectangle wholly off screen comes back to 0
    const char* HelpTopic;    // empty: none
    bool Centred;             // opens at the screen centre
    bool StayOnTop;
    int Skin;                 // ApplyFormSkin's kind
};

// The table, one row per dialog.
const std::vector<TQVElementFrame>& ElementFrames();
// The row of a form class; fails (std::out_of_range) for an unknown one.
const TQVElementFrame& ElementFrame(const std::string& formClass);

class TQVElementDialog : public QDialog {
public:
    // `store` may be nil (nothing read or written).
    TQVElementDialog(const char* formClass, TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TQVElementDialog() override;

    const TQVElementFrame& Frame() const { return FFrame; }
    TQVSettingsStore* Store() const { return FStore; }

protected:
    // Reads the stored rectangle and places the form (the derived dialog
    // calls it once its controls exist and its size is set).
    void RestoreFrame();
    // The dialog's own settings besides "Bounds", written when it closes.
    virtual void WriteSettings() {}
    // Writes "Bounds" and WriteSettings once (done() calls it).
    void SaveFrame();

    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    const TQVElementFrame& FFrame;
    TQVSettingsStore* FStore;
    bool FSaved = false;
};

} // namespace qv
