// The page control: page list and events, page changes by removal, hidden
// tabs and keys, sheet order, double sheets, docking, strip geometry in the
// four orientations, tab sizes, scrolling of a strip that is too short, and
// the localisation of page captions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "controls/common/imagelist.h"
#include "controls/language/propertypath.h"
#include "controls/pages/pagecontrol.h"
#include "platform/graphics/canvas.h"
#include "tests/controls/grab.h"

using namespace qv;

namespace {

// The event is delivered synchronously, so its effects can be checked on the next line. The
// position is in the widget's own coordinates; the button is passed twice, as the one that caused
// the event and as the one now held.
void Press(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// No button is held any more once the release arrives, hence NoButton for the held state.
void Release(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(at), widget->mapToGlobal(QPointF(at)), button,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void Click(QWidget* widget, QPoint at) {
    Press(widget, at);
    Release(widget, at);
}

// Sent straight to the widget, so the key arrives whether or not the widget has the focus.
void PageControlKey(QWidget* widget, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A page control with named sheets; the events it raises go to Log.
struct TPages {
    // Sheets become children of the control and are deleted with it. Sheets holds plain pointers:
    // after a test deletes a sheet, its entry dangles and must not be used again, while the other
    // entries keep their numbers even though the page indexes move up.
    std::unique_ptr<TECPageControl> Control = std::make_unique<TECPageControl>();
    std::vector<std::string> Log;
    std::vector<TECTabSheet*> Sheets;

    // The first pages are added before the handlers are set, so Log starts empty and records only
    // what the test does. The size of 300 x 200 is the base of the pixel values in the tests
    // below.
    explicit TPages(int count = 0, int tabWidth = 0) {
        Control->resize(300, 200);
        for (int i = 0; i < count; ++i) Add("Page " + std::to_string(i), tabWidth);
        Control->OnPageChanging = [this](TECPageControl&, TECTabSheet* sheet, bool&) {
            Log.push_back("changing " + Name(sheet));
        };
        Control->OnPageChange = [this](TECPageControl& c) { Log.push_back("change " + Name(c.ActivePage())); };
        Control->OnTabCountChanged = [this](TECPageControl& c) {
            Log.push_back("count " + std::to_string(c.GetPageCount()));
        };
    }

    // Caption, name and width are set before the sheet joins, because joining can already raise
    // events that read the caption.
    TECTabSheet* Add(const std::string& caption, int tabWidth = 0) {
        auto* sheet = new TECTabSheet;
        sheet->SetCaption(QString::fromStdString(caption));
        sheet->setObjectName(QString::fromStdString(caption));
        sheet->SetTabWidth(tabWidth);
        sheet->SetPageControl(Control.get());
        Sheets.push_back(sheet);
        return sheet;
    }

    static std::string Name(const TECTabSheet* sheet) { return sheet ? sheet->Caption().toStdString() : "none"; }
    std::string Active() const { return Name(Control->ActivePage()); }
    TECTabScrollButton* Button(int index) const { return Control->ScrollButton(index); }
    // A scroll button may not exist, so null counts as not shown. isHidden() is used because
    // isVisible() would be false for the children of a control that was never shown.
    bool Shown(int index) const { return Button(index) && !Button(index)->isHidden(); }
};

// Measures a caption in bold Arial, so that expected tab sizes follow the fonts of the machine
// instead of fixed pixel counts.
int BoldWidth(const std::string& text) {
    TQVCanvas screen(96);
    TQVFont font;
    font.Name = "Arial";
    font.Bold = true;
    screen.SetFont(font);
    return screen.TextWidth(text);
}

QPoint Centre(const QRect& r) { return {r.x() + r.width() / 2, r.y() + r.height() / 2}; }

// --- page list and events -----------------------------------------------------------

TEST(PageControlPages, FirstSheetBecomesActiveAndEmptyControlStoresWithoutAsking) {
    TPages p;
    p.Add("One");
    // The new page is already active when the count is reported: count comes last.
    EXPECT_EQ(p.Log, (std::vector<std::string>{"changing One", "change One", "count 1"}));
    EXPECT_EQ(p.Active(), "One");
    EXPECT_TRUE(p.Sheets[0]->isEnabled());
    p.Log.clear();
    p.Add("Two");
    EXPECT_EQ(p.Log, (std::vector<std::string>{"count 2"}));
    EXPECT_EQ(p.Active(), "One");
    EXPECT_FALSE(p.Sheets[1]->isEnabled());
    EXPECT_TRUE(p.Sheets[1]->isHidden());

    // A control without pages stores any value and only reports the change.
    TPages empty;
    TECTabSheet stray;
    stray.SetCaption("Stray");
    empty.Control->SetActivePage(&stray);
    EXPECT_EQ(empty.Log, (std::vector<std::string>{"change Stray"}));
    EXPECT_EQ(empty.Control->ActivePage(), &stray);
    // stray is destroyed before the control, being declared after it, so its pointer is taken out
    // first.
    empty.Control->SetActivePage(nullptr);
}

TEST(PageControlPages, ChangingCanBeRefused) {
    TPages p(3);
    // The handler refuses by clearing allow, which it receives by reference.
    p.Control->OnPageChanging = [](TECPageControl&, TECTabSheet*, bool& allow) { allow = false; };
    p.Control->SetActivePage(p.Sheets[2]);
    EXPECT_EQ(p.Active(), "Page 0");
    // A click on a refused tab still reports the tab click.
    int clicks = 0;
    p.Control->OnTabClick = [&](TECPageControl&) { ++clicks; };
    Click(p.Control.get(), Centre(p.Control->GetTabRect(p.Sheets[2])));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(p.Active(), "Page 0");
}

TEST(PageControlPages, RemovingOrHidingTheActivePageMovesOnToTheNextTab) {
    TPages p(4);   // Page 0 .. Page 3
    p.Sheets[2]->SetTabVisible(false);
    p.Control->SetActivePage(p.Sheets[1]);
    // The list is now Page 0, Page 2, Page 3. The search goes on from the place of the deleted
    // page and passes over Page 2, whose tab is hidden.
    delete p.Sheets[1];   // the next tab after it is Page 3 (Page 2 shows none)
    EXPECT_EQ(p.Active(), "Page 3");
    EXPECT_EQ(p.Control->GetPageCount(), 3);
    delete p.Sheets[3];   // wraps to the start
    EXPECT_EQ(p.Active(), "Page 0");

    // Hiding the active page's tab moves on, whichever flag hides it.
    p.Sheets[2]->SetTabVisible(true);
    p.Sheets[0]->SetVisible(false);
    EXPECT_EQ(p.Active(), "Page 2");
    p.Sheets[2]->SetTabVisible(false);
    // Page 0 and Page 2 are both hidden now, so no candidate is left: there is no active page, and
    // a strip without tabs takes no room.
    EXPECT_EQ(p.Control->ActivePage(), nullptr);
    EXPECT_EQ(p.Control->GetDisplayedPage(), nullptr);
    EXPECT_EQ(p.Control->GetStripThickness(), 0);
}

TEST(PageControlPages, RemovedActivePageNeverStaysActiveWhenTheChangeIsRefused) {
    TPages p(2);
    p.Control->OnPageChanging = [](TECPageControl&, TECTabSheet*, bool& allow) { allow = false; };
    delete p.Sheets[0];
    // A refusal cannot keep a deleted sheet active, so the active page becomes null. The displayed
    // page is a separate matter: it falls back to the sheet that remains.
    EXPECT_EQ(p.Control->ActivePage(), nullptr);
    EXPECT_EQ(p.Control->GetDisplayedPage(), p.Sheets[1]);

    // A handler that throws leaves the list consistent as well.
    TPages q(2);
    q.Control->OnPageChanging = [](TECPageControl&, TECTabSheet*, bool&) { throw std::runtime_error("no"); };
    // The handler runs while the sheet is being destroyed. An exception that left the destructor
    // would end the program, so it has to be caught on the way, and the sheet must still leave the
    // list.
    EXPECT_NO_THROW(delete q.Sheets[0]);
    EXPECT_EQ(q.Control->GetPageCount(), 1);
    EXPECT_EQ(q.Control->ActivePage(), nullptr);
}

TEST(PageControlPages, ArrowKeysStopAtTheEndsAndSkipHiddenTabs) {
    TPages p(3);
    p.Sheets[1]->SetTabVisible(false);
    struct TCase {
        int key;
        const char* expected;
    };
    // The rows run on one control, each starting from the page the row before left active: Left
    // and Up stay at the first page, Right jumps over the hidden Page 1, Down stays at the last
    // page and Up jumps back.
    const TCase cases[] = {{Qt::Key_Left, "Page 0"}, {Qt::Key_Up, "Page 0"},  {Qt::Key_Right, "Page 2"},
                           {Qt::Key_Down, "Page 2"}, {Qt::Key_Up, "Page 0"}};
    for (const TCase& c : cases) {
        PageControlKey(p.Control.get(), c.key);
        EXPECT_EQ(p.Active(), c.expected) << c.key;
    }
}

TEST(PageControlPages, PageIndexMovesInsideTheListAndIsRememberedPastIt) {
    TPages p(3);
    // With three pages, 5 is past the end: the sheet does not move, but the number is kept as its
    // stored index.
    p.Sheets[0]->SetPageIndex(5);
    EXPECT_EQ(p.Sheets[0]->GetPageIndex(), 0);
    EXPECT_EQ(p.Sheets[0]->StoredPageIndex(), 5);
    p.Sheets[0]->SetPageIndex(2);
    EXPECT_EQ(p.Control->GetPage(2), p.Sheets[0]);
    EXPECT_THROW(p.Control->GetPage(3), std::out_of_range);

    // After loading, the remembered indexes give the order back.
    TPages q;
    const int stored[] = {2, 0, 1};
    std::vector<TECTabSheet*> loaded;
    for (int index : stored) {
        auto* sheet = new TECTabSheet;
        sheet->SetPageIndex(index);   // read before the sheet joins
        sheet->SetPageControl(q.Control.get());
        loaded.push_back(sheet);
    }
    // The sheets asked for 2, 0 and 1 but sat in the order of joining until now. Loaded() sorts
    // them by those numbers: the second sheet comes first, the third next and the first last.
    q.Control->Loaded();
    EXPECT_EQ(q.Control->GetPage(0), loaded[1]);
    EXPECT_EQ(q.Control->GetPage(1), loaded[2]);
    EXPECT_EQ(q.Control->GetPage(2), loaded[0]);
}

TEST(PageControlPages, ParentingASheetJoinsAndLeavesPageControls) {
    TPages a(1), b(0);
    TECTabSheet* sheet = a.Sheets[0];
    // Plain Qt reparenting is enough: the sheet leaves control a and joins b, where it becomes
    // active as the first page.
    sheet->setParent(b.Control.get());
    EXPECT_EQ(a.Control->GetPageCount(), 0);
    EXPECT_EQ(sheet->GetPageControl(), b.Control.get());
    EXPECT_EQ(b.Active(), "Page 0");
    QWidget other;
    sheet->setParent(&other);
    EXPECT_EQ(b.Control->GetPageCount(), 0);
    EXPECT_EQ(sheet->GetPageControl(), nullptr);
    EXPECT_EQ(b.Control->ActivePage(), nullptr);
    sheet->SetPageControl(a.Control.get());
    EXPECT_EQ(sheet->parentWidget(), a.Control.get());
    EXPECT_EQ(a.Control->IndexOfPage(sheet), 0);

    // A sheet of another widget made active is stored but left alone.
    auto* foreign = new TECTabSheet(&other);
    // Hidden on purpose: if SetActivePage handled it like a page of its own, it would show the
    // sheet and the check below would fail.
    foreign->hide();
    a.Control->SetActivePage(foreign);
    EXPECT_EQ(a.Control->ActivePage(), foreign);
    EXPECT_TRUE(foreign->isHidden());
    EXPECT_EQ(foreign->parentWidget(), &other);
}

TEST(PageControlPages, DoubleSheetsShowTheCompanionDisabled) {
    TPages p(5);
    p.Control->PageSetting().SetDoubleSheet(true);
    struct TCase {
        int active, companion;
    };
    // Pages pair up as 1 with 2 and 3 with 4. Page 0 stands alone, so its companion is -1, which
    // no index in the inner loop equals.
    for (const TCase c : {TCase{1, 2}, TCase{2, 1}, TCase{3, 4}, TCase{0, -1}}) {
        p.Control->SetActivePage(p.Sheets[static_cast<size_t>(c.active)]);
        for (int i = 0; i < 5; ++i) {
            TECTabSheet* sheet = p.Sheets[static_cast<size_t>(i)];
            const bool shown = i == c.active || i == c.companion;
            // Both sheets of a spread are shown, but only the active one is enabled. isVisibleTo()
            // asks whether the sheet would show if the control did, since the control itself is
            // never shown here.
            EXPECT_EQ(sheet->isVisibleTo(p.Control.get()), shown) << c.active << " " << i;
            EXPECT_EQ(sheet->isEnabled(), i == c.active) << c.active << " " << i;
        }
        // The odd page opens the spread on the first half.
        const TECTabSheet* active = p.Sheets[static_cast<size_t>(c.active)];
        // Half of the height of 200 is 100. Odd pages start above it and even ones below, so Page
        // 0 also lies on the second half.
        const bool firstHalf = c.active % 2 != 0;
        EXPECT_EQ(active->geometry().y() < 100, firstHalf) << c.active;
    }
}

TEST(PageControlPages, DockedFormGetsASheetThatFollowsItsTitleAndVisibility) {
    TPages p(1);
    auto* form = new QWidget;
    form->setWindowTitle("A\nB");
    // Shown before docking, because the sheet takes over the form's visibility at that moment; the
    // hidden form at the end of this test gets a hidden tab.
    form->show();
    TECTabSheet* sheet = p.Control->DockClient(form);
    ASSERT_NE(sheet, nullptr);
    // A caption is one line: the title is cut at its first line break, be it a line feed alone or,
    // as further down, a carriage return with one.
    EXPECT_EQ(sheet->Caption(), "A");
    EXPECT_EQ(p.Control->ActivePage(), sheet);
    EXPECT_EQ(form->parentWidget(), sheet);
    EXPECT_EQ(p.Control->GetPageCount(), 2);

    form->setWindowTitle("Tool\r\nmore");
    EXPECT_EQ(sheet->Caption(), "Tool");
    // Hiding the form clears both flags of its sheet, and as that sheet was active, the control
    // moves on to Page 0.
    form->hide();
    EXPECT_FALSE(sheet->Visible());
    EXPECT_FALSE(sheet->TabVisible());
    EXPECT_EQ(p.Active(), "Page 0");
    form->show();
    EXPECT_TRUE(sheet->ShowsTab());

    // Undocking removes the sheet that docking made and turns the form back into a window of its
    // own. It no longer has a parent to delete it, so the test does. A second call finds nothing
    // docked and returns false.
    EXPECT_TRUE(p.Control->UndockClient(form));
    EXPECT_EQ(p.Control->GetPageCount(), 1);
    EXPECT_TRUE(form->isWindow());
    EXPECT_FALSE(p.Control->UndockClient(form));
    delete form;

    // A hidden form docks with its tab hidden and leaves the active page.
    auto* hidden = new QWidget;
    hidden->setWindowTitle("Hidden");
    TECTabSheet* hiddenSheet = p.Control->DockClient(hidden);
    EXPECT_FALSE(hiddenSheet->TabVisible());
    EXPECT_EQ(p.Active(), "Page 0");
}

TEST(PageControlPages, FocusOnTheOldPageIsTakenOff) {
    TPages p(2);
    auto* edit = new QLineEdit(p.Sheets[0]);
    p.Control->show();
    p.Control->activateWindow();
    edit->setFocus();
    // Focus arrives only after the window has been activated, which takes a turn of the event
    // loop. Some platforms never grant it; the test is then skipped, not failed.
    QApplication::processEvents();
    if (QApplication::focusWidget() != edit) GTEST_SKIP() << "the platform gives no focus";
    p.Control->SetActivePage(p.Sheets[1]);
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), p.Control.get());
}

// --- geometry ------------------------------------------------------------------------

TEST(PageControlStrips, OrientationsPutStripsAndPagesOnTheirEdges) {
    struct TCase {
        TECPageOrientation orientation;
        QRect page;       // the sheets' bounds on 300 x 200 with a 20-pixel strip
        QPoint secondTab; // a point on the second tab (tabs 60 long)
    };
    // The orientation names the side of the pages, not of the tabs: poBottom has its strip on top.
    // The strip takes 20 pixels, so the page there starts at 21, after a border of 1. With tabs 60
    // long the second covers 60 to 119, hence 90 as its middle; across the strip the points lie 10
    // from the edge, which gives 190 of 200 or 290 of 300.
    const TCase cases[] = {
        {TECPageOrientation::poBottom, QRect(1, 21, 297, 178), QPoint(90, 10)},   // tabs along the top
        {TECPageOrientation::poTop, QRect(1, 0, 297, 178), QPoint(90, 190)},      // along the bottom
        {TECPageOrientation::poRight, QRect(21, 1, 278, 197), QPoint(10, 90)},    // on the left edge
        {TECPageOrientation::poLeft, QRect(0, 1, 278, 197), QPoint(290, 90)},     // on the right edge
    };
    for (const TCase& c : cases) {
        TPages p(3, 60);
        p.Control->PageSetting().SetOrientation(c.orientation);
        EXPECT_EQ(p.Sheets[0]->geometry(), c.page) << static_cast<int>(c.orientation);
        EXPECT_EQ(p.Control->TabAt(c.secondTab.x(), c.secondTab.y()), p.Sheets[1]);
        Click(p.Control.get(), c.secondTab);
        EXPECT_EQ(p.Active(), "Page 1");
        EXPECT_TRUE(p.Control->GetTabRect(p.Sheets[1]).contains(c.secondTab));
        // The middle of the control belongs to the page in all four orientations, so no tab is
        // found there.
        EXPECT_EQ(p.Control->TabAt(150, 100), nullptr);
    }
}

TEST(PageControlStrips, StripThicknessAndTabSizes) {
    TPages p(1);
    EXPECT_EQ(p.Control->GetStripThickness(), 20);   // Height 0
    // Zero and negative heights both mean the default of 20; a positive height is taken as it is.
    p.Control->TabSetting().SetHeight(-3);
    EXPECT_EQ(p.Control->GetStripThickness(), 20);
    p.Control->TabSetting().SetHeight(26);
    EXPECT_EQ(p.Control->GetStripThickness(), 26);
    p.Control->TabSetting().SetVisible(false);
    EXPECT_EQ(p.Control->GetStripThickness(), 0);
    // The page starts at 1 instead of 21 and is 198 high instead of 178: it gains the 20 pixels of
    // the strip.
    EXPECT_EQ(p.Sheets[0]->geometry(), QRect(1, 1, 297, 198));   // the page fills the control

    // Declared before q, so the list outlives the control that is given its address.
    TECImageList images(16, 12);
    QImage picture(16, 12, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    images.Add(picture);
    struct TCase {
        const char* caption;
        TECTabStyle style;
        int tabWidth, image;
        int expected;
    };
    // The size is the bold caption plus 12, or plus 20 for tsRound; an image adds its width of 16
    // and a gap of 4. Image 1 adds nothing, since the list holds only image 0. A result below 20
    // is raised to 20, as for the lone "i", and a set width such as 55 overrides caption and
    // image.
    const TCase cases[] = {
        {"", TECTabStyle::tsNormal, 0, -1, 20},
        {"", TECTabStyle::tsRound, 0, -1, 20},
        {"Score", TECTabStyle::tsNormal, 0, -1, 12 + BoldWidth("Score")},
        {"Score", TECTabStyle::tsRound, 0, -1, 20 + BoldWidth("Score")},
        {"Score", TECTabStyle::tsXP, 0, 0, 12 + BoldWidth("Score") + 16 + 4},
        {"Score", TECTabStyle::tsNormal, 0, 1, 12 + BoldWidth("Score")},   // no such image
        {"Score", TECTabStyle::tsNormal, 55, 0, 55},
        {"i", TECTabStyle::tsNormal, 0, -1, 20},
    };
    TPages q(1);
    q.Control->SetImages(&images);
    // One sheet serves all rows, so each row sets style, caption, width and image anew and
    // inherits nothing from the row before.
    for (const TCase& c : cases) {
        TECTabSheet* sheet = q.Sheets[0];
        q.Control->TabSetting().SetStyle(c.style);
        sheet->SetCaption(c.caption);
        sheet->SetTabWidth(c.tabWidth);
        sheet->SetImage(c.image);
        EXPECT_EQ(sheet->GetTabSize(), c.expected) << c.caption << " " << static_cast<int>(c.style);
    }
    // Images on the side of a vertical strip count their height.
    q.Control->PageSetting().SetOrientation(TECPageOrientation::poLeft);
    q.Sheets[0]->SetCaption("Score");
    q.Sheets[0]->SetImage(0);
    // The last row left tsNormal and width 0 in force, so the padding is 12 again; the image now
    // adds its height of 12, not its width of 16, plus the gap of 4.
    EXPECT_EQ(q.Sheets[0]->GetTabSize(), 12 + BoldWidth("Score") + 12 + 4);
    // A sheet that belongs to no control still has a size, worked out with the plain padding of
    // 12.
    TECTabSheet loose;
    loose.SetCaption("Score");
    EXPECT_EQ(loose.GetTabSize(), 12 + BoldWidth("Score"));
}

TEST(PageControlStrips, AutoSizeSharesTheStrip) {
    TPages p(3);
    p.Control->TabSetting().SetAutoSize(TECAutoSize::asAlignSize);
    p.Control->TabSetting().SetLeftOffset(10);
    p.Control->TabSetting().SetRightBend(5);
    EXPECT_EQ(p.Control->GetTotalTabLength(), 300 - 10 - 5);
    // Each of the three tabs is (300 - 15) div 3 = 95 long.
    EXPECT_EQ(p.Control->TabAt(189, 5), p.Sheets[1]);
    EXPECT_EQ(p.Control->TabAt(190, 5), p.Sheets[2]);
    EXPECT_EQ(p.Control->TabAt(285, 5), nullptr);
    // Tabs that share out the strip fit into it, so no scroll button appears.
    EXPECT_FALSE(p.Shown(1));
}

TEST(PageControlStrips, TabRectByNameIgnoresCase) {
    TPages p(2, 50);
    p.Sheets[1]->setObjectName("TSScore");
    EXPECT_EQ(p.Control->GetTabRectByName("tsscore"), p.Control->GetTabRect(p.Sheets[1]));
    // Without this check the comparison above would also pass if both rectangles were empty, which
    // is the answer for an unknown name.
    EXPECT_FALSE(p.Control->GetTabRect(p.Sheets[1]).isEmpty());
    EXPECT_TRUE(p.Control->GetTabRectByName("Page 1 ").isEmpty());
}

// --- scrolling -------------------------------------------------------------------------

TEST(PageControlScroll, ForwardClickOnAStripFiveTooLong) {
    TPages p(3, 100);
    // 100 + 100 + 105 = 305 on a strip of 300. Only the forward button shows, as there is nothing
    // to scroll back to.
    p.Sheets[2]->SetTabWidth(105);
    ASSERT_TRUE(p.Shown(1));
    EXPECT_FALSE(p.Shown(0));
    Click(p.Button(1), {7, 7});
    // A step is 10 and is not cut to the 5 that are missing. The tabs now end at 295, so the
    // forward button goes and the back button comes.
    EXPECT_EQ(p.Control->ScrollOffset(0), 10);
    EXPECT_TRUE(p.Shown(0));
    EXPECT_FALSE(p.Shown(1));
    // The buttons sit 6 pixels in from the strip's ends, centred on it.
    EXPECT_EQ(p.Button(0)->geometry(), QRect(6, 3, 14, 14));
    EXPECT_EQ(p.Control->TabAt(5, 10), p.Sheets[0]);   // tab 0 now starts at -10
    Click(p.Button(0), {7, 7});
    EXPECT_EQ(p.Control->ScrollOffset(0), 0);
    EXPECT_FALSE(p.Shown(0));
    EXPECT_TRUE(p.Shown(1));
}

TEST(PageControlScroll, HeldButtonRepeatsOnItsTimerAndAddsNoClickOnRelease) {
    TPages p(4, 100);   // 400 on 300
    TECTabScrollButton* forward = p.Button(1);
    ASSERT_NE(forward, nullptr);
    Press(forward, {7, 7});
    ASSERT_NE(forward->RepeatTimer(), nullptr);
    EXPECT_EQ(forward->RepeatTimer()->interval(), 20);
    EXPECT_TRUE(forward->Pressed());
    EXPECT_EQ(p.Control->ScrollOffset(0), 0);   // nothing before the first tick
    // Ticks are called by hand, so the result does not depend on the clock. Three ticks of 10 make
    // 30.
    forward->TimerTick();
    forward->TimerTick();
    forward->TimerTick();
    EXPECT_EQ(p.Control->ScrollOffset(0), 30);
    Release(forward, {7, 7});
    // The ticks have already scrolled, so the release only ends the repeat. A press and release
    // with no tick between them, as in the click below, scrolls one step, from 30 to 40.
    EXPECT_EQ(p.Control->ScrollOffset(0), 30);
    EXPECT_EQ(forward->RepeatTimer(), nullptr);
    Click(forward, {7, 7});
    EXPECT_EQ(p.Control->ScrollOffset(0), 40);
    // Repeats stop where the strip ends; the hidden button takes no release click.
    Press(forward, {7, 7});
    // Six ticks lead from 40 to the limit of 100, which is 400 less 300. The button then hides and
    // its timer is gone, so each turn asks for the timer before it ticks; 20 turns are more than
    // enough.
    for (int i = 0; i < 20; ++i)
        if (forward->RepeatTimer()) forward->TimerTick();
    Release(forward, {7, 7});
    EXPECT_EQ(p.Control->ScrollOffset(0), 100);
    EXPECT_TRUE(forward->isHidden());
}

TEST(PageControlScroll, OffsetsAreClampedWhenTabsGoOrTheControlGrows) {
    TPages p(5, 100);   // 500 on 300
    p.Control->show();   // a hidden widget hears of its new size only when shown
    // Twenty steps of 10 reach exactly the limit of 500 - 300 = 200.
    for (int i = 0; i < 20; ++i) p.Control->ScrollButtonClick(*p.Button(1));
    EXPECT_EQ(p.Control->ScrollOffset(0), 200);
    delete p.Sheets[4];
    // With 400 left on 300 the limit drops to 100, and the offset is pulled back to it at once;
    // otherwise the strip would end in a gap.
    EXPECT_EQ(p.Control->ScrollOffset(0), 100);
    EXPECT_EQ(p.Control->TabAt(299, 10), p.Sheets[3]);   // the last tab ends at the strip's end
    p.Control->resize(450, 200);
    // All 400 fit into 450, so the offset returns to 0 and neither button is needed.
    EXPECT_EQ(p.Control->ScrollOffset(0), 0);
    EXPECT_FALSE(p.Shown(0));
    EXPECT_FALSE(p.Shown(1));
}

TEST(PageControlScroll, ActivatingAHiddenTabScrollsItIntoView) {
    struct TCase {
        TECPageOrientation orientation;
        int length;
    };
    for (const TCase c : {TCase{TECPageOrientation::poBottom, 300}, TCase{TECPageOrientation::poLeft, 200}}) {
        TPages p(8, 100);
        p.Control->PageSetting().SetOrientation(c.orientation);
        const bool horizontal = c.orientation == TECPageOrientation::poBottom;
        p.Control->SetActivePage(p.Sheets[6]);
        QRect tab = p.Control->GetTabRect(p.Sheets[6]);
        // The strip scrolls just far enough: the end of Page 6 meets the end of the strip. The tab
        // ends at 700, so that takes 400 on the 300 of the top strip and 500 on the 200 of the
        // side strip.
        EXPECT_EQ(horizontal ? tab.x() + tab.width() : tab.y() + tab.height(), c.length);
        EXPECT_GT(p.Control->ScrollOffset(0), 0);
        EXPECT_TRUE(p.Shown(0));
        // In the other direction the start of the tab is what counts, so Page 0 brings the strip
        // back to 0.
        p.Control->SetActivePage(p.Sheets[0]);
        tab = p.Control->GetTabRect(p.Sheets[0]);
        EXPECT_EQ(horizontal ? tab.x() : tab.y(), 0);
        EXPECT_EQ(p.Control->ScrollOffset(0), 0);
    }
}

// --- looks and hot tracking ----------------------------------------------------------------

TEST(PageControlPaint, TabBodiesFollowOrientationBevelAndImaging) {
    constexpr TQVColor ground = 0xC0C0C0, tab = 0x0000FF;
    struct TCase {
        TECPageOrientation orientation;
        bool beveled, imaging;
        int y;
        TQVColor active, inactive;
    };
    // Page 0 is active in each row. With a bevel both tabs above the page take their own colour.
    // Below the page Imaging decides: on, the inactive tab stays in the control's colour; off,
    // both are filled. The heights 10 and 189 both lie inside the 20-pixel strip.
    const TCase cases[] = {
        // Above the page without bevel: flat cells in the control's colour.
        {TECPageOrientation::poBottom, false, true, 10, ground, ground},
        {TECPageOrientation::poBottom, true, true, 10, tab, tab},
        {TECPageOrientation::poTop, false, true, 189, tab, ground},
        {TECPageOrientation::poTop, false, false, 189, tab, tab},
    };
    for (const TCase& c : cases) {
        TPages p(2, 60);
        p.Control->SetBrush({ground, TQVBrushStyle::Solid});
        for (TECTabSheet* sheet : p.Sheets) sheet->SetTabBrush({tab, TQVBrushStyle::Solid});
        p.Control->PageSetting().SetOrientation(c.orientation);
        p.Control->SetBeveled(c.beveled);
        p.Control->SetImaging(c.imaging);
        // Renders into an image, so the colours can be read without showing the control.
        const QImage image = p.Control->RenderImage();
        const auto colour = [&](int x) {
            const QRgb rgb = image.pixel(x, c.y);
            return RGBColor(qRed(rgb), qGreen(rgb), qBlue(rgb));
        };
        // The row number comes from the element's address, which works only because c is a
        // reference into the array and not a copy.
        const int row = static_cast<int>(&c - cases);
        // With tabs 60 long, 6 lies near the start of the first tab and 66 near the start of the
        // second.
        EXPECT_EQ(colour(6), c.active) << row;
        EXPECT_EQ(colour(66), c.inactive) << row;
        EXPECT_EQ(colour(200), ground) << row;   // no tab there
    }
}

TEST(PageControlPaint, HotTabAndTabHints) {
    TPages p(2, 60);
    p.Control->SetShowHint(true);
    p.Sheets[1]->SetHint("Second page");
    const auto move = [&](QPoint at) {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), p.Control->mapToGlobal(QPointF(at)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(p.Control.get(), &event);
    };
    move({90, 10});
    EXPECT_EQ(p.Control->HotSheet(), p.Sheets[1]);
    EXPECT_EQ(p.Control->toolTip(), "Second page");
    // This point is on the page, not the strip, and so clears the hot tab.
    move({90, 100});
    EXPECT_EQ(p.Control->HotSheet(), nullptr);
    move({30, 10});
    EXPECT_EQ(p.Control->HotSheet(), p.Sheets[0]);
    // Once the pointer has left the control no further move arrives, so the leave event has to
    // clear the hot tab.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(p.Control.get(), &leave);
    EXPECT_EQ(p.Control->HotSheet(), nullptr);
    p.Control->SetHotTrack(false);
    move({90, 10});
    EXPECT_EQ(p.Control->HotSheet(), nullptr);
}

// --- localisation ------------------------------------------------------------------------

TEST(PageControlLanguage, PagesAndSheetsTakeTranslatedCaptionsAndHints) {
    QWidget form;
    auto* control = new TECPageControl(&form);
    control->setObjectName("PCTools");
    // Giving the control as parent makes the sheet join it, so the order of construction sets the
    // indexes: TSFirst is Pages[0] and TSSecond is Pages[1].
    auto* first = new TECTabSheet(control);
    first->setObjectName("TSFirst");
    auto* second = new TECTabSheet(control);
    second->setObjectName("TSSecond");
    TECLanguageValue text;
    text.String = "Zweite";
    EXPECT_TRUE(SetPropertyByPath(form, "PCTools.Pages[1].Caption", text));
    EXPECT_EQ(second->Caption(), "Zweite");
    text.String = "Tipp";
    EXPECT_TRUE(SetPropertyByPath(form, "PCTools.Pages[0].Hint", text));
    EXPECT_EQ(first->Hint(), "Tipp");
    // Two pages exist, so index 2 finds none and the call reports false.
    EXPECT_FALSE(SetPropertyByPath(form, "PCTools.Pages[2].Caption", text));
    text.String = "Erste";
    // A sheet is also found by its own object name, straight from the form, although it sits
    // inside PCTools.
    EXPECT_TRUE(SetPropertyByPath(form, "TSFirst.Caption", text));
    EXPECT_EQ(first->Caption(), "Erste");
}

// --- pictures to look at ------------------------------------------------------------------------

TECPageControl* DemoControl(QWidget* parent, TECPageOrientation orientation, int pages) {
    auto* control = new TECPageControl(parent);
    control->setFixedSize(260, 180);
    control->PageSetting().SetOrientation(orientation);
    control->SetBeveled(true);
    const char* captions[] = {"Score", "Parts", "Layout", "Sound", "Lyrics", "Print"};
    for (int i = 0; i < pages; ++i) {
        auto* sheet = new TECTabSheet(control);
        sheet->SetCaption(captions[i % 6]);
        sheet->SetBrush({0xFFFFFF, TQVBrushStyle::Solid});
        sheet->SetTabBrush({i % 2 ? 0xE8D8C8u : 0xD8E8F0u, TQVBrushStyle::Solid});
        auto* label = new QLabel(QString("Sheet %1").arg(captions[i % 6]), sheet);
        label->move(12, 12);
    }
    return control;
}

// Only the saving of each picture is checked; how it looks is for a person to judge. Each window
// is shown and the events are processed before the grab, so that the layout has placed its
// controls.
TEST(PageControlGrabs, OrientationsDoubleSheetsAndStyles) {
    QWidget orientations;
    auto* row = new QHBoxLayout(&orientations);
    for (auto o : {TECPageOrientation::poBottom, TECPageOrientation::poTop, TECPageOrientation::poRight,
                   TECPageOrientation::poLeft}) {
        TECPageControl* c = DemoControl(&orientations, o, 4);
        c->SetActivePage(c->GetPage(1));
        c->SetSpiralVisible(true);
        row->addWidget(c);
    }
    orientations.show();
    QApplication::processEvents();
    EXPECT_TRUE(qvtest::SaveControlGrab(orientations, "pages-orientations"));

    QWidget doubles;
    auto* row2 = new QHBoxLayout(&doubles);
    for (auto o : {TECPageOrientation::poBottom, TECPageOrientation::poLeft}) {
        // With double sheets and five pages, 0 gives a page standing alone and 3 a full spread
        // with 4.
        for (int active : {0, 3}) {
            TECPageControl* c = DemoControl(&doubles, o, 5);
            c->PageSetting().SetDoubleSheet(true);
            c->SetSpiralVisible(true);
            c->SetActivePage(c->GetPage(active));
            row2->addWidget(c);
        }
    }
    doubles.show();
    QApplication::processEvents();
    EXPECT_TRUE(qvtest::SaveControlGrab(doubles, "pages-double-sheets"));

    QWidget styles;
    auto* row3 = new QHBoxLayout(&styles);
    struct TStyle {
        TECTabStyle style;
        bool beveled;
        int bend;
    };
    for (const TStyle s : {TStyle{TECTabStyle::tsNormal, false, 0}, TStyle{TECTabStyle::tsNormal, true, 6},
                           TStyle{TECTabStyle::tsRound, true, 0}, TStyle{TECTabStyle::tsXP, true, 4}}) {
        TECPageControl* c = DemoControl(&styles, TECPageOrientation::poBottom, 6);
        // Replaces the bevel that DemoControl switched on, so the first row shows plain tabs
        // without one.
        c->SetBeveled(s.beveled);
        c->TabSetting().SetStyle(s.style);
        c->TabSetting().SetLeftBend(s.bend);
        c->TabSetting().SetRightBend(s.bend);
        c->SetActivePage(c->GetPage(2));
        row3->addWidget(c);
    }
    styles.show();
    QApplication::processEvents();
    EXPECT_TRUE(qvtest::SaveControlGrab(styles, "pages-tab-styles"));
}

} // namespace
