// The drawing-style popups: colour, fill style, line style, line width,
// arrow ends (point style), text orientation with its dial, page-number
// style and date format. Each only shows values and reports the one the user
// picks through OnSelect; the opener decides what it means and stores it.
// A popup is made without an owner, placed (PlacePopupForm), given its
// current value and shown without waiting; it closes (and frees itself) on
// Esc, on a pick and when it loses the focus while not busy.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QRect;
class QSpinBox;
class QLineEdit;

namespace qv {

class TECCharButton;
class TECRadioGroup;
class TQVCanvas;

// Draws the sample of a line style (0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot, 5 clear) across the rectangle: the line-style popup's
// buttons, the Design palette's line-style button and the style list use it.
void DrawLineStyleSample(TQVCanvas& canvas, const QRect& rect, int style);
// The same with the hot look of a button under the mouse (not held): a grey
// copy one pixel right and down under the navy sample.
void DrawLineStyleSample(TQVCanvas& canvas, const QRect& rect, int style, bool hot);

// The frame the eight popups share: the busy flag, OnSelect, closing on
// Esc and on losing the focus, freed when closed.
class TQVStylePopup : public QWidget {
public:
    using TSelectEvent = std::function<void(QWidget* sender, int value)>;
    TSelectEvent OnSelect;

    // While set, losing the focus does not close the popup.
    bool Busy() const { return FBusy; }
    void SetBusy(bool value) { FBusy = value; }

    // What losing the focus or being deactivated runs: closes unless busy.
    void FocusLost();
    // Places the popup under Control (PlacePopupForm) and shows it without
    // waiting, with the keyboard focus.
    void ShowUnder(QWidget* control);

    // The sample buttons of the one-column popups, top to bottom, and the
    // one of a value (nil when no button has it).
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }
    TECCharButton* ButtonOfValue(int value) const;
    // The button pressed (down), nil when none is.
    TECCharButton* PressedButton() const;

protected:
    TQVStylePopup(const char* name, const QString& caption, bool toolWindow);
    // Reports Value through OnSelect (nothing when unset); an error of the
    // opener is shown, never passed on to the event loop.
    void Select(int value);
    // Adds a sample button of the column under the last one; a click
    // reports its value and closes the popup.
    TECCharButton* AddSampleButton(const char* name, int width, int value,
                                   std::function<void(TQVCanvas&, const QRect&, int value)> draw);
    // Presses the button of the value; none when no button has it.
    void PressValue(int value);
    // Closes (and so frees) the popup.
    void ClosePopup();
    // The list whose click or Enter reports its row and closes the popup.
    void WatchList(QListWidget* list);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool FBusy = false;
    std::vector<TECCharButton*> FButtons;
    std::vector<int> FValues;
    QListWidget* FPickList = nullptr;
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
    // The colours of the sixteen buttons, row by row.
    static const uint32_t Palette[16];

private:
    void OtherClick();
    uint32_t FCurrentColor = 0;
    std::vector<TECCharButton*> FColorButtons;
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
    // Redraws and repaints only when the angle changes.
    void SetAngle(int angle);
    int AngleAtPoint(int x, int y) const;
    QString Text;
    std::function<void()> OnChange;

    // (x, y) relative to the centre turned counter-clockwise by Angle degrees
    // (screen y pointing down), each coordinate rounded.
    static QPoint Turn(int x, int y, int angle);
    // The dial as drawn (marks and frame), without the hand and the text.
    const QImage& DialBitmap() const { return FDialBitmap; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    int FAngle = 0;

private:
    void DrawDial();
    void PointChosen(const QPoint& at);
    QImage FDialBitmap;
};

class TFTextRotate : public TQVStylePopup {
public:
    TFTextRotate();
    void SetAngle(int angle);
    TOrientation* Dial = nullptr;
    // The up-down's own edit.
    QLineEdit* EAngle = nullptr;
    QSpinBox* UDAngle = nullptr;

private:
    void AngleChanged(int position);
};

class TFChoosePageNumber : public TQVStylePopup {
public:
    TFChoosePageNumber();
    void SetNumberStyle(uint8_t style);
    // Horizontal index in the low two bits, vertical index in the next two.
    void SetAlignment(uint8_t alignment);
    int GetNumberStyle() const;
    uint8_t GetAlignment() const;
    QListWidget* LBList = nullptr;
    TECRadioGroup* RGHorizontal = nullptr;
    TECRadioGroup* RGVertical = nullptr;

private:
    bool FSetting = false;
};

class TFChoosePageDate : public TQVStylePopup {
public:
    // The clock: the moment shown (tests give their own).
    explicit TFChoosePageDate(std::function<int64_t()> clockMilliseconds = {});
    void SetDateStyle(uint8_t style);
    int GetDateStyle() const;
    QListWidget* LBList = nullptr;

    // The text of a date style (0..9) for a moment in local time; empty for
    // other styles.
    static QString DateStyleText(int style, int64_t millisecondsSinceEpoch);
};

} // namespace qv
