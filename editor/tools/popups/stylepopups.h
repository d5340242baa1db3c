// The drawing-style popups: colour, fill style, line style, line width,
// arrow ends (point style), text orientation with its dial, page-number
// style and date format. Each only shows values and reports the one the user
// picks through OnSelect; the opener decides what it means and stores it.
// A popup is made without an owner, placed (PlacePopupForm), given its
// current value and shown without waiting; it closes (and frees itself) on
// Esc, on a pick and when it loses the focus while not busy.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QListWidget;
class QRect;
class QSpinBox;
class QLineEdit;

namespace qv {

class TECCharButton;
class TQVCanvas;

// Draws the sample of a line style (0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot, 5 clear) across the rectangle: the line-style popup's
// buttons, the Design palette's line-style button and the style list use it.
void DrawLineStyleSample(TQVCanvas& canvas, const QRect& rect, int style);

// The frame the eight popups share: the busy flag, OnSelect, closing on
// Esc and on losing the focus, freed when closed.
class TQVStylePopup : public QWidget {
public:
    using TSelectEvent = std::function<void(QWidget* sender, int value)>;
    TSelectEvent OnSelect;

    // While set, losing the focus does not close the popup.
    bool Busy() const { return FBusy; }
    void SetBusy(bool value) { FBusy = value; }

protected:
    TQVStylePopup(const char* name, const QString& caption, bool toolWindow);
    // Reports Value through OnSelect (nothing when unset).
    void Select(int value);
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool FBusy = false;
};

class TFColors : public TQVStylePopup {
public:
    TFColors();
    // 0x00BBGGRR; presses the first of the sixteen buttons of that colour
    // (the pressed one stays when none has it).
    void SetColor(uint32_t color);
    uint32_t CurrentColor() const { return FCurrentColor; }
    // The sixteen colour buttons (ECCharButton1..16) and "Other colors".
    TECCharButton* ColorButton(int index) const;
    TECCharButton* CBOther = nullptr;
    // The system colour dialog of "Other colors" (a non-native QColorDialog
    // unless a test answers): the colour chosen, or nothing on cancel.
    std::function<bool(uint32_t& color)> ChooseOther;

private:
    uint32_t FCurrentColor = 0;
};

class TFBrushStyles : public TQVStylePopup {
public:
    TFBrushStyles();
    void SetBrushStyle(uint8_t style); // 0..7
};

class TFLineStyles : public TQVStylePopup {
public:
    TFLineStyles();
    void SetLineStyle(uint8_t style); // 0..5
};

class TFLineWidth : public TQVStylePopup {
public:
    TFLineWidth();
    void SetLineWidth(int width); // 1..5
};

class TFPointStyles : public TQVStylePopup {
public:
    TFPointStyles();
    // High four bits the start shape, low four the end shape: 0 none,
    // 1 arrow, 2 circle, 3 rhombus (16, 17, 18, 19, 32, 34, 35, 48, 51).
    void SetPointStyle(int style);
};

// The orientation dial: degrees counter-clockwise from the right.
class TOrientation : public QWidget {
public:
    explicit TOrientation(QWidget* parent = nullptr);
    int Angle() const { return FAngle; }
    void SetAngle(int angle);
    int AngleAtPoint(int x, int y) const;
    QString Text;
    std::function<void()> OnChange;

protected:
    int FAngle = 0;
};

class TFTextRotate : public TQVStylePopup {
public:
    TFTextRotate();
    void SetAngle(int angle);
    TOrientation* Dial = nullptr;
    QLineEdit* EAngle = nullptr;
    QSpinBox* UDAngle = nullptr;
};

class TFChoosePageNumber : public TQVStylePopup {
public:
    TFChoosePageNumber();
    void SetNumberStyle(uint8_t style);
    void SetAlignment(uint8_t alignment);
    int GetNumberStyle() const;
    uint8_t GetAlignment() const;
    QListWidget* LBList = nullptr;
};

class TFChoosePageDate : public TQVStylePopup {
public:
    // The clock: the moment shown (tests give their own).
    explicit TFChoosePageDate(std::function<int64_t()> clockMilliseconds = {});
    void SetDateStyle(uint8_t style);
    int GetDateStyle() const;
    QListWidget* LBList = nullptr;
};

} // namespace qv
