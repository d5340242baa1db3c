// The frame every element property dialog shares: its row of the frame
// table (caption, settings section, which part of the stored rectangle it
// takes back, the off-screen reset, help topic, placement), the form skin,
// the form's language record, the stored rectangle read when the dialog is
// made and written with the dialog's other settings when it closes
// (confirmed or not), Esc for Cancel, F1 for help, the OK and Cancel
// buttons and the refusal message that keeps the dialog open.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QBoxLayout;
class QPushButton;
class QSize;

namespace qv {

class TECFormLanguage;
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

// Places `form` by a stored "left,top,width,height" as the frame's row
// says: a missing or non-numeric item keeps the form's own coordinate, the
// size is taken only by rows restoring all four; with the off-screen reset
// a left edge below minus the width (a top edge below minus the height)
// becomes 0; then the left edge is held within -20 .. screen width - 20 and
// the top edge within 0 .. screen height - 20.
void RestoreElementBounds(QWidget& form, const std::string& value, const TQVElementFrame& frame,
                          const QSize& screen);

class TQVElementDialog : public QDialog {
public:
    // `store` may be nil (nothing read or written).
    TQVElementDialog(const char* formClass, TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TQVElementDialog() override;

    const TQVElementFrame& Frame() const { return FFrame; }
    TQVSettingsStore* Store() const { return FStore; }
    // The form's language component (made by RestoreFrame unless the
    // derived dialog made its own first); nil before.
    TECFormLanguage* Language() const;
    // The numbered text of the form's language record (empty when none).
    std::string Text(int number) const;

    // The common buttons (nil until MakeOkCancel made them).
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;

protected:
    // Applies the form's language record, reads the stored rectangle and
    // places the form (the derived dialog calls it once its controls exist
    // and its size is set).
    void RestoreFrame();
    // The dialog's own settings besides "Bounds", written when it closes.
    virtual void WriteSettings() {}
    // Writes "Bounds" and WriteSettings once (done() calls it; a derived
    // dialog's destructor calls it too, for a dialog freed unshown).
    void SaveFrame();

    // OK (the default button, `okCaption`) and Cancel at the right of a
    // row added to `layout`. OK accepts when CanAccept allows it.
    void MakeOkCancel(QBoxLayout* layout, const char* okCaption = "&Ok");
    // The last steps of a dialog's making: MakeOkCancel, the form sized to
    // its layout, RestoreFrame.
    void FinishFrame(QBoxLayout* layout, const char* okCaption = "&Ok");
    // OK's check: false keeps the dialog open (after Refuse).
    virtual bool CanAccept() { return true; }
    // The program's message box with the numbered caption and text of the
    // form's record; the dialog stays open.
    void Refuse(int captionNumber, int textNumber);

    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    const TQVElementFrame& FFrame;
    TQVSettingsStore* FStore;
    bool FSaved = false;
    bool FPlaced = false;
};

} // namespace qv
