// The offset dialog ("Properties"): a length in eighths of a screen pixel,
// shown and typed in the page's unit with the unit's mark ("mm", "in",
// "p"). The up-down control steps whole units (-1000 to 1000).
//
// Callers: make it; set Metrix; SetOffset(the current value); run it
// modally; on OK write GetOffset.
#pragma once

#include "model/routines.h"

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qv {

class TQVSettingsStore;

// The screen's pixels per inch, read once.
int ScreenPixelsPerInch();

class TFOffsetValue : public QDialog {
public:
    explicit TFOffsetValue(TQVSettingsStore* store = nullptr, QWidget* parent = nullptr);
    ~TFOffsetValue() override;

    QLabel* LStart = nullptr;
    QLineEdit* EStart = nullptr;
    QSpinBox* UDStart = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;

    TQVMetrix Metrix = TQVMetrix::rmMM;
    // The conversions' pixels per inch (the screen's by default).
    int Dpi = ScreenPixelsPerInch();

    // Value: eighths of a screen pixel (signed 16-bit).
    void SetOffset(int value);
    // The typed value in eighths of a pixel, rounded; the last value set
    // when the text does not convert.
    int GetOffset() const;

    // A value in the unit as the edit shows it: formatted, unit mark added.
    std::string LengthText(double value) const;
    // The typed number: the longest leading run of digits, decimal
    // separators and minus signs; 0 for none, nothing when it is no number.
    static std::optional<double> ReadNumber(const std::string& text);

    // "&Ok": a text that does not convert is reported and the dialog stays.
    void BBOkClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EStartChange();
    void Step(int delta);
    void WriteGuarded(const std::string& text);

    TQVSettingsStore* FStore;
    int FValue = 0;
    bool FGuard = false;
};

} // namespace qv
