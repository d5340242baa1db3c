// The month calendar, its popup and the date picker.
#include "controls/pickers/calendar.h"

#include "tests/controls/grab.h"
#include "tests/controls/pickers/pickerinput.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>

namespace {

using qv::TECCalendar;
using pickertest::Key;
using pickertest::TLocaleScope;

// The cell of the 1st of the calendar's month.
std::pair<int, int> CellOfFirst(const TECCalendar& calendar) {
    // Row 0 holds the day names, so the search starts at row 1. Six rows are needed because a
    // month of 31 days that starts in column 6 fills 37 cells, two more than five rows have. If no
    // cell reads 1 the result is (-1, -1), which equals no expected cell, so the comparison fails.
    for (int row = 1; row <= 6; ++row)
        for (int col = 0; col < 7; ++col)
            if (calendar.CellDay(col, row) == 1) return {col, row};
    return {-1, -1};
}

// The expected column is the number of days from the start of the week to the weekday of the 1st,
// counted modulo 7. 1 March 2024 is a Friday: 4 days after Monday, 5 after Sunday, 6 after
// Saturday and 0 after Friday. The 1st has to be in row 1 whatever the start.
TEST(Calendar, FirstOfTheMonthStandsInTheColumnOfItsWeekday) {
    struct Case {
        QDate date;
        qv::TDayOfWeekName start;
        int col;
    } cases[] = {
        {{2024, 3, 10}, qv::Mon, 4},   // a Friday
        {{2024, 3, 10}, qv::Sun, 5},
        {{2024, 9, 1}, qv::Mon, 6},    // a Sunday, the day before Monday
        {{2024, 4, 1}, qv::Mon, 0},
        {{2024, 3, 10}, qv::Sat, 6},
        {{2024, 3, 10}, qv::Fri, 0},
    };
    for (const Case& c : cases) {
        TECCalendar calendar;
        calendar.SetStartOfWeek(c.start);
        calendar.SetCalendarDate(c.date);
        EXPECT_EQ(CellOfFirst(calendar), std::make_pair(c.col, 1)) << c.date.toString().toStdString();
        // The selected cell shows the date's day; the name row starts on StartOfWeek.
        EXPECT_EQ(calendar.CellDay(calendar.Col(), calendar.Row()), c.date.day());
        // QLocale counts the days from 1 for Monday to 7 for Sunday. Sun is mapped to 7 by hand,
        // while the other names are passed on with their own values, so Mon to Sat have to keep
        // the values 1 to 6.
        const int qtDay = c.start == qv::Sun ? 7 : c.start;
        EXPECT_EQ(calendar.CellText(0, 0), QLocale().dayName(qtDay, QLocale::ShortFormat));
    }
}

// Steps and setters follow two rules. If the new month or year lacks the day, the last day of that
// month is taken: 31 January plus a month gives 29 February in 2024. A setter argument that makes
// no valid date, such as month 13 or day 30 in February, leaves the date as it was. Left and Right
// cross into the next month or year, but Up from the first row stays put.
TEST(Calendar, NavigationAndSettersKeepValidDates) {
    struct Case {
        const char* what;
        QDate from;
        std::function<void(TECCalendar&)> act;
        QDate to;
    } cases[] = {
        {"Left on 1 Mar", {2024, 3, 1}, [](TECCalendar& c) { Key(&c, Qt::Key_Left); }, {2024, 2, 29}},
        {"Right on 31 Dec", {2023, 12, 31}, [](TECCalendar& c) { Key(&c, Qt::Key_Right); }, {2024, 1, 1}},
        {"keypad minus", {2024, 3, 5}, [](TECCalendar& c) { Key(&c, Qt::Key_Minus, Qt::KeypadModifier, "-"); }, {2024, 3, 4}},
        {"Down a week", {2024, 3, 5}, [](TECCalendar& c) { Key(&c, Qt::Key_Down); }, {2024, 3, 12}},
        {"Up from the first row", {2024, 3, 1}, [](TECCalendar& c) { Key(&c, Qt::Key_Up); }, {2024, 3, 1}},
        {"NextYear on 29 Feb", {2024, 2, 29}, [](TECCalendar& c) { c.NextYear(); }, {2025, 2, 28}},
        {"PrevYear on 29 Feb", {2024, 2, 29}, [](TECCalendar& c) { c.PrevYear(); }, {2023, 2, 28}},
        {"NextMonth on 31 Jan", {2024, 1, 31}, [](TECCalendar& c) { c.NextMonth(); }, {2024, 2, 29}},
        {"PrevMonth on 31 Mar", {2023, 3, 31}, [](TECCalendar& c) { c.PrevMonth(); }, {2023, 2, 28}},
        {"Month 2 on 31 Jan", {2023, 1, 31}, [](TECCalendar& c) { c.SetMonth(2); }, {2023, 2, 28}},
        {"Year 2023 on 29 Feb", {2024, 2, 29}, [](TECCalendar& c) { c.SetYear(2023); }, {2023, 2, 28}},
        {"Month 13", {2024, 5, 5}, [](TECCalendar& c) { c.SetMonth(13); }, {2024, 5, 5}},
        {"Day 0", {2024, 5, 5}, [](TECCalendar& c) { c.SetDay(0); }, {2024, 5, 5}},
        {"Day 30 in February", {2024, 2, 5}, [](TECCalendar& c) { c.SetDay(30); }, {2024, 2, 5}},
        {"Year 0", {2024, 5, 5}, [](TECCalendar& c) { c.SetYear(0); }, {2024, 5, 5}},
    };
    for (const Case& c : cases) {
        TECCalendar calendar;
        calendar.SetCalendarDate(c.from);
        c.act(calendar);
        EXPECT_EQ(calendar.CalendarDate(), c.to) << c.what;
        // The selected cell is checked apart from the date, since a step into another month also
        // moves the days to other cells.
        EXPECT_EQ(calendar.CellDay(calendar.Col(), calendar.Row()), c.to.day()) << c.what;
    }
}

// OnChange is raised for real changes only. Of the four setter calls that are counted, the first
// one to 15 June and the first SetDay(20) change the date, and their repetitions do not, which
// gives 2.
TEST(Calendar, ChangesAreReportedAndUseCurrentDateFollowsSetters) {
    TECCalendar calendar;
    EXPECT_TRUE(calendar.UseCurrentDate());
    EXPECT_EQ(calendar.CalendarDate(), QDate::currentDate());
    int changes = 0;
    calendar.OnChange = [&] { ++changes; };
    calendar.SetCalendarDate(QDate(2024, 6, 15));
    EXPECT_TRUE(calendar.UseCurrentDate());   // the date alone keeps it
    calendar.SetCalendarDate(QDate(2024, 6, 15));
    calendar.SetDay(20);
    EXPECT_FALSE(calendar.UseCurrentDate());
    calendar.SetDay(20);
    EXPECT_EQ(changes, 2);
    calendar.SetUseCurrentDate(true);
    EXPECT_EQ(calendar.CalendarDate(), QDate::currentDate());
    // Enter picks, Esc cancels, "t" is today.
    std::vector<int> results;
    calendar.OnResultClick = [&](QObject*, int r) { results.push_back(r); };
    // A date far from today, so that the "t" below has to move it. That key adds nothing to the
    // results, which hold only 1 for Enter and 2 for Esc.
    calendar.SetCalendarDate(QDate(2020, 1, 1));
    Key(&calendar, Qt::Key_Return);
    Key(&calendar, Qt::Key_Escape);
    pickertest::Type(&calendar, "t");
    EXPECT_EQ(results, (std::vector<int>{1, 2}));
    EXPECT_EQ(calendar.CalendarDate(), QDate::currentDate());
}

TEST(Calendar, ClicksSelectDaysUnlessReadOnly) {
    TECCalendar calendar;
    calendar.resize(210, 140);
    calendar.SetCalendarDate(QDate(2024, 3, 10));
    // The cell of the 20th: k = 20 - offset.
    const int k = 20 - calendar.FirstDayOffset();
    // k counts the cells from 0, starting below the name row, hence the + 1. With weeks that start
    // on Monday, 1 March 2024 is in column 4, so the offset is 1 - 4 = -3, k is 23, and the 20th
    // is in column 2, row 4.
    const QPoint on20 = calendar.CellRect(k % 7, k / 7 + 1).center();
    calendar.SetReadOnly(true);
    pickertest::Click(&calendar, on20);
    EXPECT_EQ(calendar.Day(), 10);
    calendar.SetCalendarDate(QDate(2024, 3, 12));   // still follows the date
    EXPECT_EQ(calendar.CellDay(calendar.Col(), calendar.Row()), 12);
    calendar.SetReadOnly(false);
    // The point still lies on the 20th, because the date has only moved within March and the cells
    // are unchanged.
    pickertest::Click(&calendar, on20);
    EXPECT_EQ(calendar.Day(), 20);
    // Empty cells and the name row cannot be selected.
    EXPECT_FALSE(calendar.SelectCell(0, 6));
    EXPECT_FALSE(calendar.SelectCell(3, 0));
}

TEST(Calendar, WeekendColumnsDrawInTheWeekendColourExceptTheSelectedCell) {
    TLocaleScope locale("en_GB");
    TECCalendar calendar;
    calendar.resize(280, 175);
    calendar.SetWeekends(qv::DayBit(qv::Sat) | qv::DayBit(qv::Sun));
    calendar.SetWeekendColor(0xFF0000);   // blue
    calendar.SetCalendarDate(QDate(2024, 3, 16));   // a Saturday, selected
    const QImage picture = calendar.Picture();
    // Blue ink (the text is smoothed: any strongly blue pixel).
    auto hasInk = [&](int col, int row, int) {
        const QRect r = calendar.CellRect(col, row);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // Black, grey and white have equal channels and never pass this test, so neither
                // ordinary text nor a plain background counts as ink. Smoothed edge pixels may be
                // too pale to pass, but one strong pixel is enough.
                if (c.blue() > 150 && c.red() < 80 && c.green() < 80) return true;
            }
        return false;
    };
    const int blue = 0;
    // Monday first: Saturday is column 5, Sunday column 6.
    EXPECT_TRUE(hasInk(5, 1, blue));    // the 2nd
    EXPECT_TRUE(hasInk(6, 2, blue));    // the 10th
    EXPECT_FALSE(hasInk(4, 2, blue));   // a Friday
    // Makes sure that the selected cell is in a weekend column. Otherwise the missing blue in the
    // next check could come from the weekday and not from the selection.
    EXPECT_EQ(calendar.Col(), 5);
    EXPECT_FALSE(hasInk(5, calendar.Row(), blue));   // the selected Saturday
    qvtest::SaveControlGrab(picture, "pickers-calendar");
}

TEST(CalendarPopup, KeysButtonsAndTitle) {
    TLocaleScope locale("en_GB");
    qv::TECPopupCalendar popup(nullptr);
    EXPECT_EQ(popup.size(), QSize(187, 124));
    popup.SetValue(QDate(2024, 2, 29));
    EXPECT_EQ(popup.Title()->text(), "February, 2024");
    // The steps run on one popup, each from the date the last one left. Page Up and Page Down move
    // by a month, with Ctrl by a year, and the day 29 survives because 2024 is a leap year.
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        QDate date;
    } steps[] = {{Qt::Key_PageDown, Qt::NoModifier, {2024, 3, 29}},
                 {Qt::Key_PageUp, Qt::ControlModifier, {2023, 3, 29}},
                 {Qt::Key_PageDown, Qt::ControlModifier, {2024, 3, 29}},
                 {Qt::Key_PageUp, Qt::NoModifier, {2024, 2, 29}},
                 {Qt::Key_Right, Qt::NoModifier, {2024, 3, 1}}};
    for (const Step& s : steps) {
        Key(&popup, s.key, s.mods);
        EXPECT_EQ(popup.GetValue().toDate(), s.date);
    }
    EXPECT_EQ(popup.Title()->text(), "March, 2024");
    popup.PrevYearButton()->click();
    EXPECT_EQ(popup.GetValue().toDate(), QDate(2023, 3, 1));
    popup.NextMonthButton()->click();
    EXPECT_EQ(popup.GetValue().toDate(), QDate(2023, 4, 1));
    EXPECT_EQ(popup.PrevMonthButton()->toolTip(), "Preview month");
    // Texts that are no date set today.
    popup.SetValue(QString("31/02/2024"));
    EXPECT_EQ(popup.GetValue().toDate(), QDate::currentDate());
    // The British format puts the day first, so this is 5 June and not 6 May.
    popup.SetValue(QString("05/06/2024"));
    EXPECT_EQ(popup.GetValue().toDate(), QDate(2024, 6, 5));

    // A release on a day picks it; on an empty cell nothing.
    std::vector<int> results;
    popup.Calendar()->OnResultClick = [&](QObject*, int r) { results.push_back(r); };
    auto* calendar = popup.Calendar();
    const int k = 20 - calendar->FirstDayOffset();
    pickertest::Click(calendar, calendar->CellRect(k % 7, k / 7 + 1).center());
    EXPECT_EQ(calendar->Day(), 20);
    // Cell (6, 6) is the last of the 42 cells. Its click must add no second result.
    pickertest::Click(calendar, calendar->CellRect(6, 6).center());   // June 2024 ends before it
    EXPECT_EQ(results, (std::vector<int>{1}));
    popup.show();
    qvtest::SaveControlGrab(popup, "pickers-calendar-popup");
}

TEST(CalendarPicker, TextMaskAndDates) {
    TLocaleScope locale("de_DE");
    QWidget owner;
    qv::TECOverCalendar picker(&owner);
    EXPECT_EQ(picker.EditMask, "00.00.9999; ");
    // A doubled day or month letter gives two mask digits and a single letter gives one, as
    // "dd.MM.yyyy" and "M/d/yyyy" show. In a Qt input mask 0 allows a digit and 9 demands one, so
    // the year has to be complete.
    EXPECT_EQ(qv::DateEditMask("M/d/yyyy"), "0/0/9999; ");
    EXPECT_TRUE(picker.IsValidChar('7'));
    EXPECT_FALSE(picker.IsValidChar('.'));
    picker.GetPopup();
    picker.SetText("05.06.2024");
    EXPECT_EQ(picker.GetText(), "05.06.2024");
    // Unlike SetValue of the popup, which falls back to today for such a text.
    picker.SetText("no date");   // leaves the date
    EXPECT_EQ(picker.GetText(), "05.06.2024");
    EXPECT_EQ(picker.GetGlyph().size(), QSize(14, 12));
}

} // namespace
