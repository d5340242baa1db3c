// The month calendar: a row of weekday names over six week rows, with a
// selected day, a first day of the week and weekend colours; and the date
// picker that drops a small calendar with month and year buttons under an
// edit.
#pragma once

#include "controls/pickers/overeditor.h"

#include <QDate>
#include <QImage>
#include <QWidget>

class QLabel;
class QToolButton;

namespace qv {

enum TDayOfWeekName { Sun, Mon, Tue, Wed, Thu, Fri, Sat };
// A set of weekdays: bit n for TDayOfWeekName n.
using TDaysOfWeek = unsigned;
constexpr TDaysOfWeek DayBit(TDayOfWeekName day) { return 1u << day; }

// Days in a month (February 29 in leap years).
int DaysInMonthOf(int year, int month);

class TECCalendar : public QWidget {
public:
    explicit TECCalendar(QWidget* parent = nullptr);

    QDate CalendarDate() const { return FDate; }
    // Another date is stored, shown and reported (UseCurrentDate stays).
    void SetCalendarDate(const QDate& date);
    int Day() const { return FDate.day(); }
    int Month() const { return FDate.month(); }
    int Year() const { return FDate.year(); }
    // Values below 1, a month above 12, a day past the month's end and an
    // unchanged value are ignored. A month change keeps the day within the
    // new month; a year change from February 29 into a common year takes
    // the 28th. The new date clears UseCurrentDate and is reported.
    void SetDay(int day);
    void SetMonth(int month);
    void SetYear(int year);

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    TDayOfWeekName StartOfWeek() const { return FStartOfWeek; }
    void SetStartOfWeek(TDayOfWeekName day);
    bool UseCurrentDate() const { return FUseCurrentDate; }
    void SetUseCurrentDate(bool value);
    uint32_t WeekendColor() const { return FWeekendColor; }
    void SetWeekendColor(uint32_t color);
    TDaysOfWeek Weekends() const { return FWeekends; }
    void SetWeekends(TDaysOfWeek days);

    // The same day number of the previous or next month (within its
    // length); the previous or next year (February 29 first becomes the 28th).
    void PrevMonth();
    void NextMonth();
    void PrevYear();
    void NextYear();

    // The grid: the day number shown in column 0 of the first week row
    // (-5..1), the selected cell, and the text of any cell (row 0 the names).
    int FirstDayOffset() const { return FFirstDayOffset; }
    int Col() const { return FCol; }
    int Row() const { return FRow; }
    QString CellText(int col, int row) const;
    // The day shown in a cell; 0 for the name row and empty cells.
    int CellDay(int col, int row) const;
    QRect CellRect(int col, int row) const;
    // The cell at a point; false outside the grid.
    bool CellAt(QPoint point, int& col, int& row) const;
    // Selects a cell as a click does; refused while ReadOnly (unless the
    // calendar rearranges itself) and for cells without a day.
    bool SelectCell(int col, int row);

    // Rearranges the grid for CalendarDate and selects its day.
    void UpdateCalendar();
    // The calendar as drawn (back buffer), for looking at.
    QImage Picture();

    TECNotifyEvent OnChange;
    TECResultEvent OnResultClick;

protected:
    // The popup's variant draws today's frame and only a line under the names.
    bool FPopupLook = false;
    // A weekday name in the name row.
    QColor FFixedColor;

    virtual void Change();
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QDate FDate;
    bool FReadOnly = false;
    TDayOfWeekName FStartOfWeek = Mon;
    bool FUseCurrentDate = true;
    uint32_t FWeekendColor = 0x0000FF;
    TDaysOfWeek FWeekends = DayBit(Sun);
    int FFirstDayOffset = 1;
    int FCol = 0, FRow = 1;
    bool FUpdating = false;
    QImage FBuffer;

    void SetDate(const QDate& date, bool clearCurrent);
    void Draw();
    int ColumnWidth() const;
    int RowHeight() const;
};

// The popup's calendar: no frame, today framed, a release on a day picks it.
class TECLocCalendar : public TECCalendar {
public:
    explicit TECLocCalendar(QWidget* parent);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TECPopupCalendar : public TECPopupWindow {
public:
    explicit TECPopupCalendar(QWidget* ownerControl);

    TECLocCalendar* Calendar() const { return FCalendar; }
    QLabel* Title() const { return FTitle; }
    QToolButton* PrevYearButton() const { return FButtons[0]; }
    QToolButton* PrevMonthButton() const { return FButtons[1]; }
    QToolButton* NextMonthButton() const { return FButtons[2]; }
    QToolButton* NextYearButton() const { return FButtons[3]; }

    // CalendarDate (a QDate).
    QVariant GetValue() const override;
    // Null, an empty text or no date sets today.
    void SetValue(const QVariant& value) override;
    void ResultClick(bool accept) override;
    // Sets today (a double click on the title).
    void SetToday();

protected:
    // Page Up and Down step a month, with Ctrl a year; other keys go to the calendar.
    void PopupKey(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TECLocCalendar* FCalendar;
    QLabel* FTitle;
    QToolButton* FButtons[4];
    void UpdateTitle();
};

class TECOverCalendar : public TECOverEditor {
public:
    explicit TECOverCalendar(QWidget* owner);
    QImage GetGlyph() override;
    // The popup's date in the date format; without popup empty.
    QString GetText() override;
    // A text that is no date leaves the popup's date as it is.
    void SetText(const QString& text) override;

protected:
    std::unique_ptr<TECPopupWindow> MakePopup() override;
    void WirePopup() override;
};

// The input mask of a date format: day and month letters become optional
// digits, year letters required ones, other characters stay.
QString DateEditMask(const QString& dateFormat);

} // namespace qv
