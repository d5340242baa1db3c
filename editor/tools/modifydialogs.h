// The Modify palette's popups and the page-count dialog: the transpose
// popup, the beaming-style popup (also the shell's modal "Join notes
// style"), the measure-alignment popup and the number dialog (also the
// shell's "Add page break"). The popups report every change through
// FOnChanged and close when they lose the focus.
#pragma once

#include <QDialog>
#include <QList>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace qv {

class TECCharButton;
class TECImageList;
class TQVTransports;
class TQVSettingsStore;

// A popup window that closes on Esc and when it loses the activation it had
// (freed when closed).
class TQVClosingPopup : public QWidget {
protected:
    TQVClosingPopup(QWidget* owner, Qt::WindowFlags flags);
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool FWasActive = false;
};

// The frame of the beaming and alignment forms: a dialog with OK and Cancel
// for the shell, or (SetDialogMode false) a popup without them that closes
// on Esc and when it loses the focus, frees itself and runs FOnClose.
class TQVModifyPopup : public QDialog {
public:
    bool DialogMode() const { return FDialog; }
    // Run when the popup closes (the opener refreshes the help bubble).
    std::function<void()> FOnClose;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;

protected:
    // Topic: the help bubble's topic when shown; PopupHeight: the height in
    // popup mode.
    TQVModifyPopup(QWidget* parent, const char* topic, int popupHeight);
    ~TQVModifyPopup() override;
    // OK and Cancel in a row at the end of Layout.
    void AddDialogButtons(QBoxLayout* layout);
    void EnterMode(bool dialog);
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void done(int result) override;
    // The pictures of the style buttons.
    TECImageList* FImages = nullptr;

private:
    const char* FTopic;
    int FPopupHeight;
    bool FDialog = true;
    bool FWasActive = false;
    bool FClosed = false;
    void Closed();
};

// The transpose popup ("Transpose"): a count of semitones and the rows of
// the transposition catalog. A popup window that frees itself when closed.
class TFHeightTranspose : public TQVClosingPopup {
public:
    // The rows: the transposition catalog (nil: none).
    explicit TFHeightTranspose(const TQVTransports* catalog);
    // Direct (true) or reverse transposition: the sign of a row's shift.
    void SetDirect(bool direct);
    bool Direct() const { return FDirect; }
    // The count takes Value; the first row whose shift is Value (direct) or
    // -Value (reverse) is selected, else the selection stays.
    void SetValue(int value);
    int GetValue() const;
    std::function<void(QWidget* sender, int value)> FOnChanged;

    // The semitone shift of catalog row Index (0 for a row without values).
    int RowShift(int index) const;
    // A click in the list: the selected row's shift (negated in reverse
    // mode) reported, the popup closed; nothing without a selected row.
    void LVNamesClick();

    QLabel* LStep = nullptr;
    QSpinBox* UDPitch = nullptr; // its edit is EPitch
    QListWidget* LVNames = nullptr;

private:
    const TQVTransports* FCatalog;
    bool FDirect = true;
    void EPitchChange();
};

class TFBarUnion : public TQVModifyPopup {
public:
    explicit TFBarUnion(QWidget* parent = nullptr);
    void SetDialogMode(bool dialog);
    bool GetActive() const;
    void SetActive(bool active);
    // 0 none, 1 all in one group, 2 by the time signature, n + 1: n groups.
    int GetStyle() const;
    void SetStyle(int style);
    void UpdateEnabled();
    bool FSuppressChange = false;
    std::function<void(QWidget* sender)> FOnChanged;

    QCheckBox* CBActive = nullptr;
    QGroupBox* GBBarUnion = nullptr;
    TECCharButton* CBNone = nullptr;
    TECCharButton* CBFull = nullptr;
    TECCharButton* CBSize = nullptr;
    TECCharButton* CBCustom = nullptr;
    QLabel* LNone = nullptr;
    QLabel* LFull = nullptr;
    QLabel* LSize = nullptr;
    QLabel* LCustom = nullptr;
    QSpinBox* UDUnionCount = nullptr; // its read-only edit is EUnionCount

private:
    // A click or count change: the change callback, then the enables.
    void Changed();
};

class TFAlignMeasure : public TQVModifyPopup {
public:
    explicit TFAlignMeasure(QWidget* parent = nullptr);
    void SetDialogMode(bool dialog);
    bool GetActive() const;
    void SetActive(bool active);
    int GetStyle() const; // 0 evenly, 1 proportionally, 2 by position
    void SetStyle(int style);
    // Tenths of a millimetre.
    void SetAlignValue(float value);
    float FAlignValue = 0;
    int GetMeasureCount() const;
    void SetMeasureCount(int count);
    void UpdateEnabled();
    bool FSuppressChange = false;
    std::function<void(QWidget* sender)> FOnChanged;

    // Millimetres as the edit shows them: "0.350mm"; "0mm" when the number
    // cannot be written.
    static QString FormatLength(double millimetres);
    // The leading run of digits and Separator read as millimetres (an empty
    // run reads 0). False for a run that is no number (two separators):
    // Value is left as it was.
    static bool ParseLength(const QString& text, QChar separator, double& value);

    QCheckBox* CBActive = nullptr;
    QGroupBox* GBNoteInterval = nullptr;
    TECCharButton* CBEvenly = nullptr;
    TECCharButton* CBProportional = nullptr;
    TECCharButton* CBPositional = nullptr;
    QLabel* LNoteInterval = nullptr;
    QLineEdit* EAlignValue = nullptr;
    QSpinBox* UDAlignValue = nullptr; // hundredths of a millimetre
    QCheckBox* LMeasureCount = nullptr;
    QSpinBox* UDMeasureCount = nullptr; // its edit is EMeasureCount

private:
    QList<QWidget*> FStyleLabels;
    void Notify();
    void EAlignValueChange();
    void UDAlignValueClick();
    void EMeasureCountChange();
};

class TFPageCount : public QDialog {
public:
    explicit TFPageCount(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFPageCount() override;
    QLabel* LCount = nullptr;
    QSpinBox* UDCount = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;

private:
    TQVSettingsStore* FStore;
};

} // namespace qv
