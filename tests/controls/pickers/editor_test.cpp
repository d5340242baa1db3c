// The typed editor: its character filter, its list and pickers, and the end
// of an edit.
#include "controls/pickers/editor.h"

#include "controls/pickers/calculator.h"
#include "controls/pickers/calendar.h"
#include "controls/pickers/popuplistbox.h"
#include "controls/pickers/timepicker.h"
#include "platform/base/exception.h"
#include "tests/controls/grab.h"
#include "tests/controls/pickers/pickerinput.h"

#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

namespace {

using qv::TECEditor;
using pickertest::Key;
using pickertest::Mouse;
using pickertest::TBeepCounter;
using pickertest::TLocaleScope;
using pickertest::Type;

// The number in each text is also its index. The tests below rely on this when they look for
// "entry 3" at row 3.
QStringList EditorEntries(int n) {
    QStringList list;
    for (int i = 0; i < n; ++i) list << QString("entry %1").arg(i);
    return list;
}

// The event is sent straight to the widget, so no window has to be active. The reason matters: the
// default stands for leaving the editor, while Qt::PopupFocusReason stands for a popup that takes
// the focus.
void FocusOut(QWidget* w, Qt::FocusReason reason = Qt::TabFocusReason) {
    QFocusEvent event(QEvent::FocusOut, reason);
    QApplication::sendEvent(w, &event);
}

// Leaves the mouse button down, so that the caller can send the drag and the release to another
// widget. The point is global because the editor and its list have different local coordinates.
void PressButton(TECEditor& e) {
    const QPoint g = e.mapToGlobal(e.ButtonRect().center());
    Mouse(&e, QEvent::MouseButtonPress, g, Qt::LeftButton);
}

void ClickButton(TECEditor& e) {
    const QPoint g = e.mapToGlobal(e.ButtonRect().center());
    Mouse(&e, QEvent::MouseButtonPress, g, Qt::LeftButton);
    Mouse(&e, QEvent::MouseButtonRelease, g, Qt::NoButton);
}

// One editor goes through the types in turn, so each check also covers what is left of the
// previous text. A real editor turns the empty text into "0", a string editor keeps "abc", and a
// date editor replaces it with today.
TEST(Editor, TypesChooseTextAndPicker) {
    TLocaleScope locale("en_GB");
    TECEditor e;
    EXPECT_EQ(e.EditType(), qv::etInteger);
    EXPECT_EQ(e.text(), "");
    EXPECT_NE(dynamic_cast<qv::TECOverCalculator*>(e.Picker()), nullptr);
    EXPECT_EQ(e.ButtonWidth(), 20);   // the glyph's width + 6
    e.SetEditType(qv::etReal);
    EXPECT_EQ(e.text(), "0");
    // setText does not pass through the character filter, so letters can get into a number editor
    // this way.
    e.setText("abc");
    e.SetEditType(qv::etString);
    EXPECT_EQ(e.text(), "abc");
    EXPECT_EQ(e.Picker(), nullptr);
    EXPECT_FALSE(e.HasButton());
    e.SetEditType(qv::etDate);
    EXPECT_EQ(e.text(), QDate::currentDate().toString("dd/MM/yyyy"));
    EXPECT_NE(dynamic_cast<qv::TECOverCalendar*>(e.Picker()), nullptr);
    e.SetEditType(qv::etTime);
    EXPECT_NE(dynamic_cast<qv::TECOverTime*>(e.Picker()), nullptr);
    // The text is only read back as a time and not compared with the clock, which moves on during
    // the test.
    EXPECT_TRUE(qv::ReadPickerTime(e.text(), QLocale()).isValid());
    // A list style has the list and no picker.
    e.SetEditStyle(qv::esDropDownList);
    EXPECT_EQ(e.Picker(), nullptr);
    EXPECT_NE(e.List(), nullptr);
}

// The filter judges single characters, not the number as a whole, so "+-0123456789" passes for an
// integer. Each refused character beeps once and leaves the text alone: in the first case "a" and
// "." give the 2 beeps. The decimal and date separators are those of the locale, so "." is refused
// in a German real number and "," in a British one.
TEST(Editor, CharacterFilterFollowsTypeAndLocale) {
    struct Case {
        const char* locale;
        qv::TEditorType type;
        const char* typed;
        const char* text;
        int beeps;
    } cases[] = {
        {"en_GB", qv::etInteger, "+-0123456789a.", "+-0123456789", 2},
        {"de_DE", qv::etReal, "1,5.", "1,5", 1},
        {"en_GB", qv::etReal, "1.5,", "1.5", 1},
        {"en_GB", qv::etCurrency, "2.50x", "2.50", 1},
        {"en_GB", qv::etTime, "12:3a", "12:3", 1},
        {"de_DE", qv::etDate, "1.2/", "1.2", 1},
        {"en_GB", qv::etString, "a.b,?", "a.b,?", 0},
    };
    for (const Case& c : cases) {
        TLocaleScope locale(c.locale);
        TBeepCounter beeps;
        TECEditor e;
        e.SetEditType(c.type);
        // Choosing a type may put in a text of its own, such as "0" or today's date. It is cleared
        // so that only the typed characters are compared.
        e.setText("");
        Type(&e, c.typed);
        EXPECT_EQ(e.text(), c.text) << c.typed;
        EXPECT_EQ(beeps.Count, c.beeps) << c.typed;
    }
    // OnValidChar replaces the filter.
    TBeepCounter beeps;
    TECEditor e;
    // An integer editor refuses "x" and takes "1" by itself. The handler turns both answers round,
    // which shows that it is asked instead of the filter and not after it.
    e.OnValidChar = [](QObject*, QChar c) { return c == 'x'; };
    Type(&e, "x1x");
    EXPECT_EQ(e.text(), "xx");
    EXPECT_EQ(beeps.Count, 1);
}

// The text can be set by SetValue but not edited by keys. Two letters, Backspace and Delete are
// each refused with one beep, which makes 4.
TEST(Editor, DropDownListTakesNoTyping) {
    TBeepCounter beeps;
    TECEditor e;
    e.SetEditType(qv::etString);
    e.SetEditStyle(qv::esDropDownList);
    e.SetValue(QString("alpha"));
    Type(&e, "ab");
    Key(&e, Qt::Key_Backspace);
    Key(&e, Qt::Key_Delete);
    EXPECT_EQ(e.text(), "alpha");
    EXPECT_EQ(beeps.Count, 4);
}

// The list shows at most 24 rows: 25 and 30 entries are cut to 24, while 24 and 3 entries get just
// the rows they need.
TEST(Editor, ListHeightWidthAndSelection) {
    struct Case {
        int entries;
        int rows;
    } cases[] = {{30, 24}, {25, 24}, {24, 24}, {3, 3}};
    for (const Case& c : cases) {
        TECEditor e;
        e.resize(150, 24);
        e.show();
        e.SetEditType(qv::etString);
        e.SetEditStyle(qv::esDropDown);
        e.SetDropDownList(EditorEntries(c.entries));
        // Even the shortest list, with 3 entries, has an entry at index 2, so the same text serves
        // every case.
        e.setText("ENTRY 2");
        e.DropDown();
        ASSERT_TRUE(e.DroppedDown());
        qv::TPopupListbox* list = e.List();
        EXPECT_EQ(list->height(), c.rows * list->RowHeight() + 4) << c.entries;
        EXPECT_EQ(list->width(), std::max(150, list->WidestEntryWidth()));
        EXPECT_EQ(list->SelectedIndex(), 2);   // the text, without regard to case
        EXPECT_TRUE(list->isVisible());
        if (c.entries == 30) qvtest::SaveControlGrab(*list, "pickers-editor-list");
        e.CloseUp(false);
        EXPECT_FALSE(list->isVisible());
    }
    // The widest entry widens the list; an empty list never drops down.
    TECEditor e;
    e.resize(80, 24);
    e.SetEditStyle(qv::esDropDown);
    // Fifty wide letters need far more than the editor's 80 pixels, so the width of the list has
    // to come from the entry.
    e.SetDropDownList({"short", QString(50, 'W')});
    e.DropDown();
    EXPECT_GT(e.List()->width(), e.List()->fontMetrics().horizontalAdvance(QString(50, 'W')));
    e.CloseUp(false);
    e.SetDropDownList({});
    e.DropDown();
    EXPECT_FALSE(e.DroppedDown());
}

TEST(Editor, PressOnTheButtonDragAndReleaseOnAnEntryPicksIt) {
    // The drag reaches the list through the editor (as tracked there) or
    // through the list itself (which holds the mouse while it is shown).
    for (bool throughList : {false, true}) {
        TECEditor e;
        e.setGeometry(100, 100, 150, 24);
        e.show();
        e.SetEditType(qv::etString);
        e.SetEditStyle(qv::esDropDownList);
        e.SetDropDownList(EditorEntries(10));
        int changes = 0;
        e.OnChangeData = [&] { ++changes; };
        PressButton(e);
        ASSERT_TRUE(e.DroppedDown());
        qv::TPopupListbox* list = e.List();
        // visualItemRect gives viewport coordinates, so the point is mapped through the viewport
        // and not through the list. All 10 entries fit into the visible rows, so entry 5 is on
        // show without scrolling.
        const QPoint on5 = list->viewport()->mapToGlobal(list->visualItemRect(list->item(5)).center());
        Mouse(throughList ? static_cast<QWidget*>(list) : &e, QEvent::MouseMove, on5, Qt::LeftButton);
        Mouse(list->viewport(), QEvent::MouseButtonRelease, on5);
        EXPECT_FALSE(e.DroppedDown());
        EXPECT_EQ(e.text(), "entry 5");
        EXPECT_EQ(changes, 1);
        // The picked text becomes the unchanged text as well, so the end of the edit has no
        // difference left to report.
        EXPECT_EQ(e.UnchangedText(), "entry 5");
    }
}

TEST(Editor, ClickOnTheButtonOpensAndItsReleaseKeepsTheListOpen) {
    TECEditor e;
    e.setGeometry(100, 100, 150, 24);
    e.show();
    e.SetEditStyle(qv::esDropDown);
    e.SetDropDownList(EditorEntries(4));
    PressButton(e);
    // The release of the opening press comes to the list, outside it.
    Mouse(e.List(), QEvent::MouseButtonRelease, e.mapToGlobal(e.ButtonRect().center()));
    EXPECT_TRUE(e.DroppedDown());
    // The release went to the list and not to the editor, yet the editor's button must not stay
    // pressed.
    EXPECT_FALSE(e.Pressed());
    // A press outside the list on the button closes it without reopening.
    Mouse(e.List(), QEvent::MouseButtonPress, e.mapToGlobal(e.ButtonRect().center()), Qt::LeftButton);
    EXPECT_FALSE(e.DroppedDown());
    // Qt can send the press that closes a popup once more to the widget below it. Here that is the
    // button, which would open the list again at once. The attribute stops this second delivery.
    EXPECT_TRUE(e.List()->testAttribute(Qt::WA_NoMouseReplay));
    // With OnEditButtonClick the button raises it instead of dropping down.
    int clicks = 0;
    e.OnEditButtonClick = [&] { ++clicks; };
    ClickButton(e);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(e.DroppedDown());
}

TEST(Editor, KeysEndTheListAndTheEllipsis) {
    TECEditor e;
    e.resize(150, 24);
    e.show();
    e.SetEditType(qv::etString);
    e.SetEditStyle(qv::esDropDown);
    e.SetDropDownList(EditorEntries(5));
    int changes = 0;
    e.OnChangeData = [&] { ++changes; };
    // Enter with no entry selected keeps the text.
    e.setText("typed");
    // "typed" matches no entry, so the list opens without a selection.
    Key(&e, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(e.DroppedDown());
    Key(e.List(), Qt::Key_Return);
    EXPECT_FALSE(e.DroppedDown());
    EXPECT_EQ(e.text(), "typed");
    EXPECT_EQ(changes, 0);
    // Keys reach the list's search while it is shown; Esc drops the pick.
    Key(&e, Qt::Key_Down, Qt::AltModifier);
    // All entries share the start "entry ", so only the last character decides which one the
    // search finds.
    Type(e.List(), "entry 3");
    EXPECT_EQ(e.List()->currentRow(), 3);
    Key(e.List(), Qt::Key_Escape);
    EXPECT_EQ(e.text(), "typed");
    // Alt+Up picks the selected entry.
    Key(&e, Qt::Key_Down, Qt::AltModifier);
    Type(e.List(), "entry 4");
    Key(e.List(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(e.text(), "entry 4");
    // The only report of the three closings. Enter without a selection and Esc took no entry, so
    // they raised nothing.
    EXPECT_EQ(changes, 1);

    // Ctrl+Enter and Alt+Down in the ellipsis style raise OnEditButtonClick.
    TECEditor ellipsis;
    ellipsis.SetEditType(qv::etString);
    ellipsis.SetEditStyle(qv::esEllipsis);
    ellipsis.setText("text");
    int clicks = 0;
    ellipsis.OnEditButtonClick = [&] { ++clicks; };
    Key(&ellipsis, Qt::Key_Return, Qt::ControlModifier);
    Key(&ellipsis, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(ellipsis.text(), "text");
    // Enter selects the text, and a second Enter moves the caret to its end.
    ellipsis.setCursorPosition(1);
    // The caret was put at 1, neither end of the text, so the selection and the final position 4
    // can only come from the two Enter keys.
    Key(&ellipsis, Qt::Key_Return);
    EXPECT_EQ(ellipsis.selectedText(), "text");
    Key(&ellipsis, Qt::Key_Return);
    EXPECT_FALSE(ellipsis.hasSelectedText());
    EXPECT_EQ(ellipsis.cursorPosition(), 4);
}

TEST(Editor, FocusLossReportsATypedOverTextOnce) {
    TECEditor e;
    e.SetEditType(qv::etString);
    e.SetValue(QString("old"));
    int changes = 0;
    e.OnChangeData = [&] { ++changes; };
    // Selected so that the first typed character replaces "old" instead of being added to it.
    e.selectAll();
    Type(&e, "new");
    FocusOut(&e, Qt::PopupFocusReason);   // the editor's own popup
    EXPECT_EQ(changes, 0);
    FocusOut(&e);
    // The first loss of focus reported the text and took "new" as the unchanged text, so the
    // second finds nothing to report.
    FocusOut(&e);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(e.UnchangedText(), "new");
    // A value assignment is no change.
    e.SetValue(QString("set"));
    // The assigned value counts as unchanged from the start, so leaving the editor reports
    // nothing.
    FocusOut(&e);
    EXPECT_EQ(changes, 1);
}

TEST(Editor, CalculatorMirrorsTheDisplayAndEndsOnEquals) {
    TLocaleScope locale("en_GB");
    TECEditor e;
    e.setGeometry(100, 100, 120, 24);
    e.show();
    e.SetEditType(qv::etReal);
    e.SetValue(12.5);
    int changes = 0;
    e.OnChangeData = [&] { ++changes; };
    ClickButton(e);
    ASSERT_TRUE(e.DroppedDown());
    QWidget* popup = e.CurrentPopup();
    EXPECT_TRUE(popup->isVisible());
    auto* calc = static_cast<qv::TECPopupCalculator*>(popup)->Calculator();
    EXPECT_EQ(calc->DisplayText(), "12.5");
    // The first digit replaces the 12.5 that was handed over, so the sum is 2+3 and not 12.52+3.
    Type(popup, "2+");
    EXPECT_EQ(e.text(), "2");   // mirrored live
    Type(popup, "3");
    EXPECT_EQ(e.text(), "3");
    Type(popup, "=");
    EXPECT_FALSE(e.DroppedDown());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(e.text(), "5");
    // The mirrored texts "2" and "3" were not reported. Only the "=" that closed the popup raised
    // the event, once, with "5" in place.
    EXPECT_EQ(changes, 1);
    EXPECT_DOUBLE_EQ(e.GetValue().toDouble(), 5);
}

TEST(Editor, TimeAndDatePickersGiveTheirText) {
    TLocaleScope locale("en_GB");
    {
        TECEditor e;
        e.resize(120, 24);
        e.SetEditType(qv::etTime);
        e.SetValue(QTime(23, 15, 0));
        int changes = 0;
        e.OnChangeData = [&] { ++changes; };
        e.DropDown();
        auto* popup = static_cast<qv::TECPopupTime*>(e.CurrentPopup());
        // One hour up from 23 wraps to 0 and leaves the minutes alone.
        popup->Panel()->Hours()->UpButton()->click();
        EXPECT_EQ(e.text(), "00:15:00");   // mirrored at once
        Key(popup, Qt::Key_Return);
        EXPECT_FALSE(e.DroppedDown());
        EXPECT_EQ(changes, 0);   // the text was already there
        FocusOut(&e);
        EXPECT_EQ(changes, 1);   // and the end of the edit reports it
        // A text that is no time drops the picker at midnight.
        e.setText("25:00");
        e.DropDown();
        // The pointer from the first drop is used again, so the editor has to keep its popup
        // between drops.
        EXPECT_EQ(popup->GetValue().toTime(), QTime(0, 0));
        e.CloseUp(false);
    }
    {
        TECEditor e;
        e.resize(120, 24);
        e.SetEditType(qv::etDate);
        e.SetValue(QDate(2024, 3, 1));
        int changes = 0;
        e.OnChangeData = [&] { ++changes; };
        e.DropDown();
        QWidget* popup = e.CurrentPopup();
        // One day back from 1 March 2024 is 29 February, a leap day.
        Key(popup, Qt::Key_Left);
        EXPECT_EQ(e.text(), "01/03/2024");   // the date is taken only at the end
        Key(popup, Qt::Key_Return);
        EXPECT_EQ(e.text(), "29/02/2024");
        // The pick itself changed the text, so it is reported at the close. The time picker had
        // already mirrored its text, which left the report to the loss of focus.
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(e.GetValue().toDate(), QDate(2024, 2, 29));
    }
}

// GetValue reads the whole text in the format of the locale and throws for what it cannot read,
// instead of returning a default. An empty currency text fails too and does not count as 0, and 31
// February fails although each of its parts is a number.
TEST(Editor, ValuesConvertOrFail) {
    TLocaleScope locale("de_DE");
    struct Case {
        qv::TEditorType type;
        const char* text;
        QVariant value;   // invalid: fails
    } cases[] = {
        {qv::etInteger, "42", 42},          {qv::etInteger, "-7", -7},
        {qv::etInteger, "4x", QVariant()},  {qv::etReal, "1,5", 1.5},
        {qv::etReal, "1.5.", QVariant()},   {qv::etCurrency, "", QVariant()},
        {qv::etDate, "05.06.2024", QDate(2024, 6, 5)},
        {qv::etDate, "31.02.2024", QVariant()},
        {qv::etTime, "07:30:00", QTime(7, 30)},
        {qv::etTime, "25:00", QVariant()},  {qv::etString, "any", QString("any")},
    };
    for (const Case& c : cases) {
        TECEditor e;
        e.SetEditType(c.type);
        // Set directly, because typing would never let the "x" of "4x" through.
        e.setText(c.text);
        if (c.value.isValid()) {
            EXPECT_EQ(e.GetValue(), c.value) << c.text;
        } else {
            EXPECT_THROW(e.GetValue(), qv::EQVError) << c.text;
        }
    }
}

// The two styles cover both kinds of popup: esDropDown opens the list, while esEdit opens the
// picker of the default integer type.
TEST(Editor, DeletedWhileDroppedDown) {
    for (qv::TEditorStyle style : {qv::esDropDown, qv::esEdit}) {
        auto* e = new TECEditor;
        e->resize(120, 24);
        e->show();
        e->SetEditStyle(style);
        e->SetDropDownList(EditorEntries(3));
        int changes = 0;
        e->OnChangeData = [&] { ++changes; };
        e->DropDown();
        ASSERT_TRUE(e->DroppedDown());
        // QPointer turns null when its object is destroyed, so it can be asked after the delete,
        // when a plain pointer would dangle.
        QPointer<QWidget> popup = e->CurrentPopup();
        delete e;
        EXPECT_TRUE(popup.isNull());
        // Closing the popup on destruction must not look like the end of an edit to the owner.
        EXPECT_EQ(changes, 0);
    }
}

TEST(Editor, ReadOnlyHasNoButton) {
    TECEditor e;
    e.resize(120, 24);
    e.show();
    e.setReadOnly(true);
    EXPECT_TRUE(e.ButtonRect().isEmpty());
    // ButtonRect is empty here, so the point is given by hand. In an editor 120 pixels wide, x =
    // 115 is inside the 20 pixels at the right that the button would take.
    Mouse(&e, QEvent::MouseButtonPress, e.mapToGlobal(QPoint(115, 12)), Qt::LeftButton);
    EXPECT_FALSE(e.DroppedDown());
}

// Checks nothing by itself and only saves a picture. The rows are the four styles and then date
// and time. In the style rows, the left column is plain and the right one is flat with a black
// border.
TEST(Editor, StylesGrab) {
    TLocaleScope locale("en_GB");
    QWidget page;
    page.resize(330, 190);
    auto* grid = new QGridLayout(&page);
    const char* styleNames[] = {"esEdit", "esDropDown", "esDropDownList", "esEllipsis"};
    for (int flat = 0; flat < 2; ++flat)
        for (int s = 0; s < 4; ++s) {
            auto* e = new TECEditor(&page);
            // A string editor in the esEdit style has no picker and so no button. The first row
            // uses a real number to show one.
            e->SetEditType(s == 0 ? qv::etReal : qv::etString);
            // The loop index is used as the style, so styleNames has to list the names in the
            // order of the enum values.
            e->SetEditStyle(static_cast<qv::TEditorStyle>(s));
            e->SetFlat(flat == 1);
            e->SetBlackBorder(flat == 1);
            e->SetValue(QString(styleNames[s]));
            grid->addWidget(e, s, flat);
        }
    auto* date = new TECEditor(&page);
    date->SetEditType(qv::etDate);
    date->SetValue(QDate(2024, 3, 15));
    grid->addWidget(date, 4, 0);
    auto* time = new TECEditor(&page);
    time->SetEditType(qv::etTime);
    time->SetValue(QTime(12, 30, 0));
    grid->addWidget(time, 4, 1);
    page.show();
    qvtest::SaveControlGrab(page, "pickers-editor-styles");
}

} // namespace
