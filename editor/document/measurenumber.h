// The measure-number dialog (caption "Properties"): a start number, a
// second number that never stays below it, and two options. Adding and
// deleting measures ask it for a count, measure-number marks and page
// numbers for their numbers. It keeps its place and its two options.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace qv {

class TQVSettingsStore;

class TFMeasureNumber : public QDialog {
public:
    // Without a store the dialog keeps nothing.
    explicit TFMeasureNumber(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFMeasureNumber() override;

    // The start label asks for a number of measures.
    void UseCountCaption();
    // Shows or hides the second number and its label.
    void ShowSecondNumber(bool shown);

    QLabel* LStart = nullptr;
    QSpinBox* UDStart = nullptr;
    QLabel* LSecondNumber = nullptr;
    QSpinBox* UDSecondNumber = nullptr;
    QCheckBox* CBActivePartOnly = nullptr;
    QCheckBox* CBBeforeAfter = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;

private:
    TQVSettingsStore* FStore;
};

} // namespace qv
