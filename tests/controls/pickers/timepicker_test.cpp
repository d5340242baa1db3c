// The time picker: its panel of up-downs, its popup and the picker's text.
#include "controls/pickers/timepicker.h"

#include "tests/controls/grab.h"
#include "tests/controls/pickers/pickerinput.h"

#include <gtest/gtest.h>

#include <QToolButton>

namespace {

using qv::TECPopupTime;
using pickertest::TLocaleScope;

// Checks a popup with up-downs for hours, minutes and optional seconds above a "=" button, and the
// picker that offers such a popup's time as text. The time format decides whether there is a
// seconds column, and with it the popup's width. Values go in through SetValue or SetText, or by
// clicks on the up-downs, which also report through OnChange; the "=" button reports through
// OnResult.
TEST(TimePicker, SecondsColumnFollowsTheFormat) {
    struct Case {
        const char* format;
        int width;
        bool seconds;
    } cases[] = {{"HH:mm", 48, false}, {"HH:mm:ss", 68, true}, {"h.mm.SS", 68, true}};
    for (const Case& c : cases) {
        TECPopupTime popup(nullptr, c.format);
        EXPECT_EQ(popup.size(), QSize(c.width, 54)) << c.format;
        EXPECT_EQ(popup.ShowSeconds(), c.seconds);
        auto* panel = popup.Panel();
        EXPECT_EQ(panel->Seconds() != nullptr, c.seconds);
        // Columns of (width - 8) / columns from x = 4; "=" under them.
        const int w = (c.width - 8) / (c.seconds ? 3 : 2);
        EXPECT_EQ(panel->Hours()->geometry(), QRect(4, 4, w, 26));
        EXPECT_EQ(panel->Minutes()->geometry(), QRect(4 + w, 4, w, 26));
        EXPECT_EQ(panel->ResultButton()->geometry(), QRect(7, 32, c.width - 14, 17));
    }
}

TEST(TimePicker, UpDownsWrapAndReportChanges) {
    TECPopupTime popup(nullptr, "HH:mm:ss");
    auto* panel = popup.Panel();
    int changes = 0, results = 0;
    panel->OnChange = [&] { ++changes; };
    panel->OnResult = [&](QObject*, int r) { results += r; };
    // Set with OnChange already in place, yet the count below is 3, one for each click: setting a
    // value from code reports no change.
    popup.SetValue(QTime(23, 0, 59));
    // Each column wraps by itself without a carry: 23 goes to 0 hours, 0 to 59 minutes with the
    // hour unchanged, and 59 to 0 seconds with the minute unchanged.
    panel->Hours()->UpButton()->click();
    EXPECT_EQ(panel->Time(), QTime(0, 0, 59));
    panel->Minutes()->DownButton()->click();
    EXPECT_EQ(panel->Time(), QTime(0, 59, 59));
    panel->Seconds()->UpButton()->click();
    EXPECT_EQ(panel->Time(), QTime(0, 59, 0));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(popup.GetText(), "00:59:00");
    panel->ResultButton()->click();
    // The handler sums the codes it receives, so this checks the code passed as well as the call.
    EXPECT_EQ(results, 1);
    popup.show();
    qvtest::SaveControlGrab(popup, "pickers-time-popup");
}

TEST(TimePicker, TextsThatAreNoTimeSetMidnight) {
    TLocaleScope locale("en_GB");
    TECPopupTime popup(nullptr, "HH:mm");
    struct Case {
        QVariant value;
        QTime time;
    } cases[] = {{QString("12:34"), QTime(12, 34)}, {QString("25:00"), QTime(0, 0)},
                 {QString("7:05"), QTime(7, 5)},    {QString(""), QTime(0, 0)},
                 {QVariant(), QTime(0, 0)},        {QTime(9, 8, 7), QTime(9, 8, 7)},
                 {QString("noon"), QTime(0, 0)}};
    for (const Case& c : cases) {
        // Starts each case from 05:05, so that a midnight result must come from the tested value
        // and not from an ignored one.
        popup.SetValue(QTime(5, 5));
        popup.SetValue(c.value);
        EXPECT_EQ(popup.GetValue().toTime(), c.time) << c.value.toString().toStdString();
    }
}

TEST(TimePicker, OnePopupWhoseRoutinesAreReplaced) {
    QWidget owner;
    qv::TECOverTime picker(&owner);
    picker.SetTimeFormat("HH:mm");
    EXPECT_EQ(picker.GetText(), "");
    EXPECT_EQ(picker.GetGlyph().size(), QSize(14, 12));
    qv::TECPopupWindow* popup = picker.GetPopup();
    EXPECT_EQ(picker.GetPopup(), popup);
    EXPECT_EQ(popup->OwnerControl(), &owner);
    EXPECT_TRUE(picker.IsOwnPopup(nullptr, popup));
    int first = 0, second = 0, results = 0;
    picker.SetOnChange([&] { ++first; });
    // The cast is valid only while the time picker's popup really is a TECPopupTime.
    auto* panel = static_cast<TECPopupTime*>(popup)->Panel();
    panel->Hours()->UpButton()->click();
    // Replaces the first routine on a popup that already exists: the next click must reach the
    // second alone, so both counters end at 1.
    picker.SetOnChange([&] { ++second; });
    picker.SetOnResult([&](QObject*, int) { ++results; });
    panel->Hours()->UpButton()->click();
    panel->ResultButton()->click();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(results, 1);
    picker.SetText("25:00");
    EXPECT_EQ(picker.GetText(), "00:00");
    picker.SetText("18:30");
    EXPECT_EQ(picker.GetText(), "18:30");
}

} // namespace
