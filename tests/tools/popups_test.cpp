// The drawing-style, volume and page popups on their own: what each shows
// for a value, what a click reports, when it closes, and pictures of all.
#include "editor/tools/popups/pagepopups.h"
#include "editor/tools/popups/stylepopups.h"

#include "controls/buttons/charbutton.h"
#include "controls/fretboard/checkboxes.h"
#include "controls/messageblock.h"
#include "controls/scroll/scrollbox.h"
#include "platform/graphics/canvas.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qv;

// Opens the small popups for drawing styles, colours, text angle, page number, date, volume and
// page, and checks them from outside through clicks, keys and the values they hand to OnSelect.
// The usual order is to set a value, show the popup, act on it, compare the collected reports and
// then ask whether it is gone. A popup that is to be closed is made with new, because closing
// leads to its deletion, and a QPointer watches it. Those made on the stack are inspected without
// being closed. The last test saves pictures of the popups for viewing.
bool Freed(const QPointer<QWidget>& w) {
    // Closing only queues the deletion, and no event loop runs between the steps of a test, so the
    // queued deletions are carried out here. The null receiver means that those of other objects
    // are carried out as well.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.isNull();
}

void SaveGrab(QWidget& widget, const char* name) {
    const QString dir = QString(QV_PAGES_DIR) + "/tools";
    QDir().mkpath(dir);
    // The image is doubled in size before saving. save() answers false when the file cannot be
    // written, which fails the test under the popup's name.
    EXPECT_TRUE(widget.grab().toImage().scaled(widget.size() * 2).save(dir + "/popup-" + name + ".png")) << name;
}

// What a popup reported: every value in order.
struct TReports {
    std::vector<int> Values;
    // The returned function holds the address of this object, so the object must stay where it is
    // and live as long as the popup may report. Reports of a copy would still land here.
    TQVStylePopup::TSelectEvent Event() {
        return [this](QWidget*, int value) { Values.push_back(value); };
    }
};

// The text for null lets a table row state that no button is down, and keeps a failed comparison
// readable.
std::string Name(const QWidget* w) { return w ? w->objectName().toStdString() : std::string("(none)"); }

// --- the one-column popups ---------------------------------------------------------------------

struct TSampleCase {
    const char* Label;
    std::function<TQVStylePopup*(int value)> Make;   // made and given its value
    int Value;
    const char* Pressed;   // the button shown down ("(none)": no button)
    const char* Clicked;
    int Reported;
    QSize Client;
};

// These makers give the popups one signature so that a table can hold them. The caller gets a
// popup that is not yet shown and that is deleted through closing.
TQVStylePopup* LineWidth(int v) { auto* p = new TFLineWidth; p->SetLineWidth(v); return p; }
TQVStylePopup* PointStyle(int v) { auto* p = new TFPointStyles; p->SetPointStyle(v); return p; }
TQVStylePopup* LineStyle(int v) { auto* p = new TFLineStyles; p->SetLineStyle(static_cast<uint8_t>(v)); return p; }
TQVStylePopup* BrushStyle(int v) { auto* p = new TFBrushStyles; p->SetBrushStyle(static_cast<uint8_t>(v)); return p; }

TEST(StylePopups, ValueShownDownAndClickReportedThenClosed) {
    // Values 9 and 33 have no button of their own, so nothing is shown down, yet a click
    // afterwards reports the clicked button's value as usual. The value set before must not
    // influence the report.
    const TSampleCase cases[] = {
        {"width 4, fifth", LineWidth, 4, "CBDashDot", "CBDashDotDot", 5, {115, 75}},
        {"width 9 has no button", LineWidth, 9, "(none)", "CBSolid", 1, {115, 75}},
        {"point 35, rhombus pair", PointStyle, 35, "CBCircleRhombus", "CBRhombusRhombus", 51, {136, 130}},
        {"point 33 has no button", PointStyle, 33, "(none)", "CBPoint", 16, {136, 130}},
        {"line dash-dot, clear", LineStyle, 3, "CBDashDot", "CBClear", 5, {115, 91}},
        {"brush diagonal cross, solid", BrushStyle, 7, "CBDiagCross", "CBSolid", 0, {115, 116}},
        {"brush clear, vertical", BrushStyle, 1, "CBClear", "CBVertical", 3, {115, 116}},
    };
    for (const TSampleCase& c : cases) {
        SCOPED_TRACE(c.Label);
        TQVStylePopup* popup = c.Make(c.Value);
        // Set up before the click, because afterwards the plain pointer may no longer be used.
        QPointer<QWidget> alive(popup);
        TReports reports;
        popup->OnSelect = reports.Event();
        popup->show();
        EXPECT_EQ(popup->size(), c.Client);
        EXPECT_EQ(Name(popup->PressedButton()), c.Pressed);
        auto* clicked = popup->findChild<TECCharButton*>(c.Clicked);
        ASSERT_NE(clicked, nullptr);
        QTest::mouseClick(clicked, Qt::LeftButton);
        // Comparing the whole list also catches a second report from the same click.
        EXPECT_EQ(reports.Values, std::vector<int>{c.Reported});
        EXPECT_TRUE(Freed(alive));
    }
}

TEST(StylePopups, ButtonsStandInOneColumnWithTheirValues) {
    TFPointStyles points;
    // The values in the order of the buttons from top to bottom. They have gaps, so a position in
    // the column cannot be used as a value.
    const std::vector<int> expected = {16, 17, 18, 19, 32, 34, 35, 48, 51};
    ASSERT_EQ(points.Buttons().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(points.ButtonOfValue(expected[i]), points.Buttons()[i]);
        // The rows touch without overlapping: the ninth button starts at 1 + 14 * 8 = 113 and ends
        // before 127, inside the popup's height of 130.
        EXPECT_EQ(points.Buttons()[i]->geometry(), QRect(4, 1 + 14 * static_cast<int>(i), 97, 14));
    }
}

TEST(StylePopups, EscFocusLossAndUnsetReportClose) {
    // Esc closes.
    QPointer<QWidget> popup = new TFLineStyles;
    popup->show();
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_TRUE(Freed(popup));
    // Losing the focus closes, except while busy.
    auto* widths = new TFLineWidth;
    // The QPointer sees a plain QWidget, so the typed pointer is kept beside it for the popup's
    // own methods.
    popup = widths;
    widths->show();
    // A popup is busy while it has a dialog of its own open; the dialog takes the focus, and
    // closing then would remove the popup in the middle of its work.
    widths->SetBusy(true);
    widths->FocusLost();
    EXPECT_FALSE(Freed(popup));
    // Ending the busy state does not close the popup by itself; it takes another loss of focus.
    widths->SetBusy(false);
    widths->FocusLost();
    EXPECT_TRUE(Freed(popup));
    // Without OnSelect a click still closes.
    auto* brushes = new TFBrushStyles;
    popup = brushes;
    brushes->show();
    brushes->findChild<TECCharButton*>("CBCross")->Click();
    EXPECT_TRUE(Freed(popup));
}

TEST(StylePopups, OpenersErrorIsShownNotThrown) {
    auto* popup = new TFLineStyles;
    QPointer<QWidget> alive(popup);
    popup->OnSelect = [](QWidget*, int) { throw std::runtime_error("refused"); };
    popup->show();
    // The message box is answered as soon as it shows.
    std::string shown;
    // The box waits in a modal loop inside Click(), so the answer has to come from a timer started
    // beforehand. The timer is declared after the string it writes to and is therefore destroyed
    // first.
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // Ticks that come while no message box is open find null here and do nothing.
        if (auto* box = dynamic_cast<TFMessageBlock*>(QApplication::activeModalWidget())) {
            // The title is read before the button is pressed, since the click dismisses the box.
            shown = box->windowTitle().toStdString();
            box->Buttons().front()->click();
        }
    });
    answer.start();
    EXPECT_NO_THROW(popup->findChild<TECCharButton*>("CBDot")->Click());
    EXPECT_EQ(shown, "Line style");
    // A failing OnSelect does not keep the popup open: it closes after the message just as after a
    // successful report.
    EXPECT_TRUE(Freed(alive));
}

// --- samples -----------------------------------------------------------------------------------

// Rows of a 97 x 14 sample where the navy or black ink is.
std::vector<int> InkRows(const std::function<void(TQVCanvas&, const QRect&)>& draw) {
    // The canvas is painted white first, so whatever is not white afterwards was drawn by the
    // callback. Only column 48, the middle of 0..96, is examined; the rows come back from top to
    // bottom.
    TQVBitmapCanvas canvas(97, 14);
    canvas.SetBrush(clWhite);
    canvas.FillRect(0, 0, 97, 14);
    draw(canvas, QRect(0, 0, 97, 14));
    std::vector<int> rows;
    for (int y = 0; y < 14; ++y)
        if (canvas.Pixel(48, y) != clWhite) rows.push_back(y);
    return rows;
}

TEST(StylePopups, LineSamplesAcrossTheMiddleAndClearDrawsNothing) {
    for (int style = 0; style <= 4; ++style) {
        TQVBitmapCanvas canvas(97, 14);
        canvas.SetBrush(clWhite);
        canvas.FillRect(0, 0, 97, 14);
        DrawLineStyleSample(canvas, QRect(0, 0, 97, 14), style);
        int inked = 0;
        // A thin line may lie on row 6 or row 7, so either one counts, and a column with both
        // still adds just 1.
        for (int x = 0; x < 97; ++x) inked += canvas.Pixel(x, 7) != clWhite || canvas.Pixel(x, 6) != clWhite;
        EXPECT_GT(inked, 10) << style;
        EXPECT_EQ(canvas.Pixel(1, 7), clWhite) << style;   // the sample keeps 2 pixels off the edge
        // With 2 pixels free at each end, 93 of the 97 columns can carry ink. A solid line has to
        // fill more than 85 of them, a broken one fewer than 85 but more than 10.
        if (style == 0) EXPECT_GT(inked, 85);
        if (style > 0) EXPECT_LT(inked, 85) << style;      // broken lines
    }
    EXPECT_TRUE(InkRows([](TQVCanvas& c, const QRect& r) { DrawLineStyleSample(c, r, 5); }).empty());
}

TEST(StylePopups, WidthSamplesThickenAsTheTableSays) {
    TFLineWidth popup;
    // Each step adds one row, first below and then above in turn: width 2 adds row 6, width 3 adds
    // row 4, width 4 adds row 7 and width 5 adds row 3.
    const std::vector<std::vector<int>> rows = {{5}, {5, 6}, {4, 5, 6}, {4, 5, 6, 7}, {3, 4, 5, 6, 7}};
    for (int width = 1; width <= 5; ++width) {
        TECCharButton* button = popup.ButtonOfValue(width);
        // The button's own drawing handler is called on the test canvas, so the button's face and
        // border do not count as ink.
        EXPECT_EQ(InkRows([&](TQVCanvas& c, const QRect& r) { button->OnDrawCharButton(*button, c, r); }),
                  rows[static_cast<size_t>(width - 1)])
            << width;
    }
}

// --- colours -----------------------------------------------------------------------------------

TEST(ColorPopup, SetColorPressesTheFirstMatchOrKeepsThePressedOne) {
    TFColors popup;
    // A new popup starts with colour 0 and the first swatch down. Swatches are counted from 1,
    // unlike the palette array.
    EXPECT_EQ(popup.CurrentColor(), 0u);
    EXPECT_TRUE(popup.ColorButton(1)->Down());
    popup.SetColor(0x123456);   // none of the sixteen
    EXPECT_TRUE(popup.ColorButton(1)->Down());
    popup.SetColor(0x0000FF);   // red, the sixth
    EXPECT_TRUE(popup.ColorButton(6)->Down());
    EXPECT_FALSE(popup.ColorButton(1)->Down());
    // A colour without a swatch leaves the last match pressed, so the button that is down need not
    // be the current colour.
    popup.SetColor(0xABCDEF);
    EXPECT_TRUE(popup.ColorButton(6)->Down());
    // Numbers outside 1..16 answer null instead of failing.
    EXPECT_EQ(popup.ColorButton(0), nullptr);
    EXPECT_EQ(popup.ColorButton(17), nullptr);
    EXPECT_EQ(popup.ColorButton(16)->geometry(), QRect(77, 62, 21, 20));
    EXPECT_EQ(popup.size(), QSize(115, 117));
}

TEST(ColorPopup, PickReportsTheColourAndCloses) {
    auto* popup = new TFColors;
    QPointer<QWidget> alive(popup);
    TReports reports;
    popup->OnSelect = reports.Event();
    popup->show();
    QTest::mouseClick(popup->ColorButton(12), Qt::LeftButton);
    EXPECT_EQ(reports.Values, std::vector<int>{0x808080});
    EXPECT_TRUE(Freed(alive));
}

TEST(ColorPopup, OtherColorsAsksWithTheCurrentColourHiddenAndBusy) {
    struct TCase {
        const char* Label;
        bool Confirm;
        std::vector<int> Reported;
    };
    for (const TCase& c : {TCase{"confirmed", true, {0x102030}}, TCase{"cancelled", false, {}}}) {
        SCOPED_TRACE(c.Label);
        auto* popup = new TFColors;
        QPointer<QWidget> alive(popup);
        TReports reports;
        popup->OnSelect = reports.Event();
        // This colour has no swatch, so the value handed to ChooseOther has to come from the
        // stored colour and not from the pressed button.
        popup->SetColor(0x445566);
        popup->show();
        uint32_t asked = 0;
        bool busy = false, visible = true;
        // Runs while Click() is still working. The states are copied out at that moment, because
        // the popup may be closed by the time they are checked.
        popup->ChooseOther = [&](uint32_t& color) {
            asked = color;
            busy = popup->Busy();
            visible = popup->isVisible();
            popup->FocusLost();   // the dialog takes the focus: the popup stays
            // The colour is changed in the cancelled case too, which shows that the popup goes by
            // the returned answer and not by whether the value differs.
            color = 0x102030;
            return c.Confirm;
        };
        popup->CBOther->Click();
        EXPECT_EQ(asked, 0x445566u);
        EXPECT_TRUE(busy);
        EXPECT_FALSE(visible);
        EXPECT_EQ(reports.Values, c.Reported);
        // The popup ends in both cases: cancelling the colour dialog does not bring it back.
        EXPECT_TRUE(Freed(alive));
    }
}

TEST(ColorPopup, SwatchesShowTheirColours) {
    TFColors popup;
    for (int i = 1; i <= 16; ++i) {
        const QImage face = popup.ColorButton(i)->RenderFace();
        // The middle of the face lies away from the borders, so the pixel read is the swatch
        // itself.
        const QColor middle = face.pixelColor(face.width() / 2, face.height() / 2);
        const uint32_t expected = TFColors::Palette[i - 1];
        EXPECT_EQ(RGBColor(middle.red(), middle.green(), middle.blue()), expected) << i;
    }
}

// --- orientation -------------------------------------------------------------------------------

TEST(TextRotate, UpDownWrapsAndEveryChangeIsReported) {
    auto* popup = new TFTextRotate;
    QPointer<QWidget> alive(popup);
    TReports reports;
    popup->OnSelect = reports.Event();
    popup->show();
    // Setting the angle from code is reported as well, which is why the list below begins with
    // 359. The list popups behave differently: their setters stay silent.
    popup->SetAngle(359);
    popup->UDAngle->stepUp();
    EXPECT_EQ(popup->UDAngle->value(), 0);
    // The dial follows the spin box, and the text field checked below does so too; the three
    // controls show one angle.
    EXPECT_EQ(popup->Dial->Angle(), 0);
    popup->UDAngle->stepDown();
    EXPECT_EQ(popup->UDAngle->value(), 359);
    EXPECT_EQ(popup->EAngle->text(), "359");
    EXPECT_EQ(reports.Values, (std::vector<int>{359, 0, 359}));
    EXPECT_FALSE(Freed(alive));   // stays open while the user turns
    popup->close();
    EXPECT_TRUE(Freed(alive));
}

TEST(TextRotate, ClickOnTheDialReportsItsAngle) {
    auto* popup = new TFTextRotate;
    QPointer<QWidget> alive(popup);
    TReports reports;
    popup->OnSelect = reports.Event();
    popup->show();
    // Right of the centre and above it at 45 degrees.
    const QPoint centre(popup->Dial->width() / 2, popup->Dial->height() / 2);
    // Window coordinates grow downwards, so -30 lies above the centre. Equal distances to the
    // right and upwards make 45 degrees.
    QTest::mouseClick(popup->Dial, Qt::LeftButton, {}, centre + QPoint(30, -30));
    EXPECT_EQ(reports.Values, std::vector<int>{45});
    EXPECT_EQ(popup->UDAngle->value(), 45);
    // Looks for the red mark of the dial 53 pixels from the centre (63 - 10), turned by the same
    // 45 degrees, so the drawing is checked along with the value.
    EXPECT_EQ(popup->Dial->DialBitmap().pixelColor(centre + TOrientation::Turn(63 - 10, 0, 45)), QColor(Qt::red));
    popup->close();
}

TEST(TextRotate, AngleAtPointAndTurn) {
    TOrientation dial;
    dial.resize(126, 126);   // centre (63, 63)
    // Angles run counter-clockwise from the right and are whole degrees: (100, 62) is 37 right and
    // 1 up, about 1.55 degrees, and gives 2. The centre has no direction and answers 90.
    struct TCase {
        QPoint At;
        int Angle;
    } cases[] = {{{63, 10}, 90}, {{63, 63}, 90}, {{63, 100}, 270}, {{100, 63}, 0}, {{10, 63}, 180},
                 {{33, 93}, 225}, {{93, 93}, 315}, {{33, 33}, 135}, {{100, 62}, 2}};
    for (const TCase& c : cases) EXPECT_EQ(dial.AngleAtPoint(c.At.x(), c.At.y()), c.Angle) << c.At.x() << "," << c.At.y();
    EXPECT_EQ(TOrientation::Turn(10, 0, 90), QPoint(0, -10));   // counter-clockwise, y down
    EXPECT_EQ(TOrientation::Turn(10, 0, 180), QPoint(-10, 0));
    // A point below the centre moves to its right after a quarter turn, which checks the vertical
    // argument on its own.
    EXPECT_EQ(TOrientation::Turn(0, 10, 90), QPoint(10, 0));
}

// --- page number -------------------------------------------------------------------------------

TEST(PageNumberPopup, AlignmentClickReportsAtOnceListPickCloses) {
    auto* popup = new TFChoosePageNumber;
    QPointer<QWidget> alive(popup);
    TReports reports;
    popup->OnSelect = reports.Event();
    popup->SetNumberStyle(2);
    // The alignment packs both groups into one number, vertical * 4 + horizontal. 2 * 4 + 1 = 9
    // has to select entry 2 of the vertical group and entry 1 of the horizontal one, without a
    // report.
    popup->SetAlignment(2 * 4 + 1);   // vertical centre, left
    EXPECT_TRUE(reports.Values.empty());
    EXPECT_EQ(popup->RGHorizontal->ItemIndex(), 1);
    EXPECT_EQ(popup->RGVertical->ItemIndex(), 2);
    popup->show();
    auto radios = popup->RGHorizontal->findChildren<QAbstractButton*>();
    ASSERT_EQ(radios.size(), 4);
    radios[3]->click();   // "Right"
    // The report carries the number style, here 2, even though the alignment was changed. A
    // receiver has to ask GetAlignment for the new position, 2 * 4 + 3 = 11.
    EXPECT_EQ(reports.Values, std::vector<int>{2});
    EXPECT_EQ(popup->GetAlignment(), 2 * 4 + 3);
    EXPECT_FALSE(Freed(alive));
    // Enter picks the current row and closes.
    popup->LBList->setCurrentRow(4);
    QTest::keyClick(popup->LBList, Qt::Key_Return);
    EXPECT_EQ(reports.Values, (std::vector<int>{2, 4}));
    EXPECT_TRUE(Freed(alive));
}

TEST(PageNumberPopup, ListClickAndOutOfRangeStyle) {
    auto* popup = new TFChoosePageNumber;
    QPointer<QWidget> alive(popup);
    TReports reports;
    popup->OnSelect = reports.Event();
    popup->SetNumberStyle(7);
    // A style beyond the list leaves no row selected, and that reads back as -1.
    EXPECT_EQ(popup->GetNumberStyle(), -1);
    EXPECT_EQ(popup->LBList->item(1)->text(), "-1-, -2-, -3- ..");
    popup->show();
    const QRect row = popup->LBList->visualItemRect(popup->LBList->item(3));
    // visualItemRect is given in the viewport's coordinates, so the click goes to the viewport and
    // not to the list around it.
    QTest::mouseClick(popup->LBList->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(reports.Values, std::vector<int>{3});
    EXPECT_TRUE(Freed(alive));
}

// --- date --------------------------------------------------------------------------------------

TEST(DatePopup, ShowsTheInjectedMomentInTheTenStyles) {
    // Day 7 and month 3 differ, so swapped fields would show, and all the parts have one digit, so
    // missing leading zeros would show as well.
    const int64_t moment = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4)).toMSecsSinceEpoch();
    // Style 8 is the time alone. Its third character is the separator, which is taken from the
    // program's own text, so the expected strings hold whichever separator it uses.
    const QString colon = TFChoosePageDate::DateStyleText(8, moment).mid(2, 1);
    const QString t = "09" + colon + "05", ts = t + colon + "04";
    const QStringList expected = {"07.03.2026",     "07/03/2026", "07.03.2026 " + t, "07.03.2026 " + ts,
                                  "03/07/2026",     "03.07.2026", "03/07/2026 " + t, "03/07/2026 " + ts,
                                  t,                ts};
    // The popup gets its clock as a function. Returning a fixed moment keeps the ten texts from
    // depending on when the test runs.
    auto* popup = new TFChoosePageDate([moment] { return moment; });
    QPointer<QWidget> alive(popup);
    ASSERT_EQ(popup->LBList->count(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(popup->LBList->item(i)->text(), expected[i]) << i;
    // The styles run from 0 to 9; the first number past them gives an empty text.
    EXPECT_TRUE(TFChoosePageDate::DateStyleText(10, moment).isEmpty());
    popup->SetDateStyle(5);
    EXPECT_EQ(popup->GetDateStyle(), 5);
    popup->SetDateStyle(12);
    EXPECT_EQ(popup->GetDateStyle(), -1);
    TReports reports;
    popup->OnSelect = reports.Event();
    popup->show();
    popup->LBList->setCurrentRow(6);
    // This is the Enter key of the number pad, a different key code from Return, and it has to
    // pick the row just the same.
    QTest::keyClick(popup->LBList, Qt::Key_Enter);
    EXPECT_EQ(reports.Values, std::vector<int>{6});
    EXPECT_TRUE(Freed(alive));
}

// --- volume ------------------------------------------------------------------------------------

TEST(VolumePopup, NotSetShowsTheMiddleAndMovesCheckTheLock) {
    auto* popup = new TFVolumeBalance;
    QPointer<QWidget> alive(popup);
    std::vector<int> reports;
    popup->OnSelect = [&](QWidget*, int value) { reports.push_back(value); };
    // -1 means that no volume is set. The slider still needs a position and takes 63, but GetValue
    // goes by the unchecked lock and keeps answering -1.
    popup->SetValue(-1);
    EXPECT_EQ(popup->TBValue->value(), 63);
    EXPECT_FALSE(popup->CBLock->isChecked());
    EXPECT_EQ(popup->GetValue(), -1);
    EXPECT_TRUE(reports.empty());
    popup->ShowAt(QPoint(300, 200));
    // The popup opens to the left of the given point. At a width of 86 it covers x from 214 to
    // 299, so the point at 300 stays uncovered.
    EXPECT_EQ(popup->geometry().topRight(), QPoint(299, 200));
    // Moving the slider sets the lock by itself. That makes one report, not a second one for the
    // check box.
    popup->TBValue->setValue(90);
    EXPECT_TRUE(popup->CBLock->isChecked());
    popup->CBLock->click();   // cleared: not set
    EXPECT_EQ(reports, (std::vector<int>{90, -1}));
    // Set from code, the value updates the slider and the lock without a report, so the count
    // below stays at two.
    popup->SetValue(127);
    EXPECT_TRUE(popup->CBLock->isChecked());
    EXPECT_EQ(popup->GetValue(), 127);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(popup->width(), 86);
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_TRUE(Freed(alive));
}

// --- page chooser ------------------------------------------------------------------------------

TEST(PageChooser, ButtonsRowByRowAndTheClientSize) {
    struct TCase {
        int Pages;
        int Rows;
        int LastRowButtons;
        QSize Client;   // width before a scroll bar
        bool Scrolls;
    } cases[] = {
        {12, 1, 12, {277, 16}, false},
        {13, 2, 1, {277, 31}, false},
        {40, 2, 16, {553, 31}, false},
        {700, 30, 4, {553, 450}, true},
        {0, 0, 0, {1, 450}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pages);
        TFChoosePage chooser;
        // The index is given before the count here, so the buttons made afterwards have to show
        // page 6 as pressed.
        chooser.SetPageIndex(5);
        chooser.SetPageCount(c.Pages);
        chooser.show();
        ASSERT_EQ(static_cast<int>(chooser.PageButtons().size()), c.Pages);
        EXPECT_EQ(chooser.height(), c.Client.height());
        // The bar takes extra width beside the buttons; it is measured so that the client size can
        // be compared without it.
        const int bar = chooser.SBPages->verticalScrollBar()->isVisible() ? chooser.SBPages->verticalScrollBar()->width() : 0;
        EXPECT_EQ(bar > 0, c.Scrolls);
        EXPECT_EQ(chooser.width() - bar, c.Client.width());
        // With no pages there is no first row, and the index computed at the end of the loop would
        // be -1.
        if (c.Pages == 0) continue;
        // From 40 pages on a row holds 24 buttons instead of 12. The client width is columns * 23
        // + 1, so 277 or 553. 700 pages need 30 rows, or 30 * 15 + 1 = 451 pixels, which is one
        // more than the height of 450 and brings up the scroll bar.
        const int columns = c.Pages < 40 ? 12 : 24;
        int lastRow = 0;
        for (int i = 0; i < c.Pages; ++i) {
            TECCharButton* button = chooser.PageButtons()[static_cast<size_t>(i)];
            // The buttons are 24 x 16 but stand 23 and 15 apart, so neighbours share one pixel of
            // border.
            EXPECT_EQ(button->geometry(), QRect((i % columns) * 23, (i / columns) * 15, 24, 16)) << i;
            EXPECT_EQ(button->Caption(), std::to_string(i + 1));
            EXPECT_EQ(button->Down(), i == 5);
            if (i / columns == c.Rows - 1) ++lastRow;
        }
        EXPECT_EQ(lastRow, c.LastRowButtons);
        // Every column can be reached beside the scroll bar.
        EXPECT_LE(chooser.PageButtons()[static_cast<size_t>(std::min(c.Pages, columns) - 1)]->geometry().right(),
                  chooser.SBPages->viewport()->width() - 1);
    }
}

TEST(PageChooser, RebuildReusesAndFreesAndIndexOutOfRange) {
    TFChoosePage chooser;
    chooser.SetPageCount(50);
    const std::vector<TECCharButton*> before = chooser.PageButtons();
    chooser.SetPageIndex(60);   // stored, no button pressed for it
    EXPECT_EQ(chooser.GetPageIndex(), 60);
    // Since 60 is beyond the 50 pages, the button pressed before, the first one, stays down.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i]->Down(), i == 0) << i;
    chooser.SetPageCount(20);
    ASSERT_EQ(chooser.PageButtons().size(), 20u);
    // The first twenty buttons have to be the same objects as before. The pointers past them are
    // not touched, because those buttons are gone after shrinking.
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(chooser.PageButtons()[i], before[i]);
    // The change of column count moves the kept buttons: index 19 stood in the first row of 24 and
    // now has row 1, column 19 - 12 = 7.
    EXPECT_EQ(chooser.PageButtons()[19]->geometry(), QRect(7 * 23, 15, 24, 16));
    chooser.SetPageIndex(3);
    EXPECT_TRUE(chooser.PageButtons()[3]->Down());
    // A negative count is treated like zero and removes the buttons.
    chooser.SetPageCount(-4);
    EXPECT_TRUE(chooser.PageButtons().empty());
}

TEST(PageChooser, ClickReportsThePageAndCloses) {
    auto* chooser = new TFChoosePage;
    QPointer<QWidget> alive(chooser);
    int reported = -1;
    // This event carries the sender and no value, so the index must already be updated when it is
    // called.
    chooser->OnSelect = [&](QWidget* sender) { reported = static_cast<TFChoosePage*>(sender)->GetPageIndex(); };
    chooser->SetPageIndex(0);
    chooser->SetPageCount(30);
    chooser->show();
    // Buttons are captioned from 1 but indexed from 0: this is page 18, reported as 17.
    QTest::mouseClick(chooser->PageButtons()[17], Qt::LeftButton);
    EXPECT_EQ(reported, 17);
    EXPECT_TRUE(Freed(alive));
}

// --- pictures ----------------------------------------------------------------------------------

TEST(PopupPictures, EveryPopupGrabbed) {
    // A fixed date and time keep the picture of the date popup the same from run to run.
    const int64_t moment = QDateTime(QDate(2026, 12, 16), QTime(14, 30, 0)).toMSecsSinceEpoch();
    struct TShot {
        const char* Name;
        std::function<QWidget*()> Make;
    } shots[] = {
        {"colors", [] { auto* p = new TFColors; p->SetColor(0x0000FF); return p; }},
        {"brushstyles", [] { return BrushStyle(4); }},
        {"linestyles", [] { return LineStyle(1); }},
        {"linewidth", [] { return LineWidth(3); }},
        {"pointstyles", [] { return PointStyle(35); }},
        {"textrotate",
         [] {
             auto* p = new TFTextRotate;
             p->Dial->Text = "Inscription";
             p->SetAngle(30);
             return p;
         }},
        {"pagenumber",
         [] {
             auto* p = new TFChoosePageNumber;
             p->SetNumberStyle(1);
             p->SetAlignment(2 * 4 + 3);
             return p;
         }},
        {"pagedate", [moment] { auto* p = new TFChoosePageDate([moment] { return moment; }); p->SetDateStyle(2); return p; }},
        {"volume", [] { auto* p = new TFVolumeBalance; p->SetValue(100); return p; }},
        {"choosepage-40",
         [] {
             auto* p = new TFChoosePage;
             // Index 25 falls in the second row of 24, so the picture shows a pressed button away
             // from the first row.
             p->SetPageIndex(25);
             p->SetPageCount(40);
             return p;
         }},
        {"choosepage-700",
         [] {
             auto* p = new TFChoosePage;
             p->SetPageIndex(3);
             p->SetPageCount(700);
             return p;
         }},
    };
    for (const TShot& shot : shots) {
        QWidget* popup = shot.Make();
        popup->show();
        // The grab comes before close(), since the popup is queued for deletion from then on.
        SaveGrab(*popup, shot.Name);
        popup->close();
    }
    // The loop only queued the deletions; this one call carries them all out before the test ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
