// The time picker: a panel of up-down buttons for hours, minutes and (when
// the locale's long time format shows them) seconds over an "=" button, in
// a popup under the edit.
#pragma once

#include "controls/pickers/overeditor.h"

#include <QTime>
#include <QWidget>

class QToolButton;

namespace qv {

// An up-down control: two arrow buttons stacked, stepping a value through a
// range that wraps around.
class TECUpDown : public QWidget {
public:
    TECUpDown(int min, int max, QWidget* parent);
    int Position() const { return FPosition; }
    // Sets the value (kept in the range) without raising OnClick.
    void SetPosition(int value);
    // One step up or down, wrapping, then OnClick.
    void Step(bool up);
    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }
    std::function<void()> OnClick;
    // Places the two buttons for the control's size.
    void Layout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int FMin, FMax, FPosition;
    QToolButton* FUp;
    QToolButton* FDown;
};

class TECTimePanel : public QWidget {
public:
    TECTimePanel(bool showSeconds, QWidget* parent);

    QTime Time() const { return FTime; }
    // A new time sets the up-downs; an equal one does nothing.
    void SetTime(const QTime& time);
    bool ShowSeconds() const { return FSeconds != nullptr; }
    TECUpDown* Hours() const { return FHours; }
    TECUpDown* Minutes() const { return FMinutes; }
    TECUpDown* Seconds() const { return FSeconds; }
    QToolButton* ResultButton() const { return FResult; }
    // Places the up-downs and the "=" button for the panel's size.
    void Layout();

    TECNotifyEvent OnChange;
    TECResultEvent OnResult;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTime FTime = QTime(0, 0);
    TECUpDown* FHours;
    TECUpDown* FMinutes;
    TECUpDown* FSeconds = nullptr;
    QToolButton* FResult;

    void UpDownClick();
};

class TECPopupTime : public TECPopupWindow {
public:
    // Seconds are shown when the time format holds "s" or "S"; an empty
    // format takes the locale's.
    explicit TECPopupTime(QWidget* ownerControl, const QString& timeFormat = QString());

    bool ShowSeconds() const { return FShowSeconds; }
    QString TimeFormat() const { return FFormat; }
    TECTimePanel* Panel() const { return FPanel; }

    // The panel's time (a QTime).
    QVariant GetValue() const override;
    // A time, a date-time or a text in the time format; anything else, and
    // a text that is no time, sets midnight.
    void SetValue(const QVariant& value) override;
    // The pick is ended by the edit, not here.
    void ResultClick(bool) override {}
    // The panel's time in the time format.
    QString GetText() const override;

private:
    QString FFormat;
    bool FShowSeconds;
    TECTimePanel* FPanel;
};

class TECOverTime : public TECOverEditor {
public:
    explicit TECOverTime(QWidget* owner);
    // The time format of the texts (before the popup is made); empty takes
    // the locale's long time format.
    void SetTimeFormat(const QString& format) { FFormat = format; }
    QString TimeFormat() const;

    QImage GetGlyph() override;
    QString GetText() override;
    void SetText(const QString& text) override;

protected:
    std::unique_ptr<TECPopupWindow> MakePopup() override;
    void WirePopup() override;

private:
    QString FFormat;
};

} // namespace qv
