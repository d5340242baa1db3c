// Menu input: clicking bar items, the hover timer, keys, drop-down and
// up-down buttons, actions, handlers that free the menu, and context menus.
#include "tests/controls/menus/menus_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <iterator>

#include "controls/language/propertypath.h"
#include "tests/controls/grab.h"

namespace {

using namespace qv;
using qvtest::Centre;
using qvtest::MenuTest;
using qvtest::PopupOf;

TEST_F(MenuTest, ClickingBarItemOpensAndClosesItsPopup) {
    BuildMainMenu();
    int shown = 0;
    File->OnMenuShow = [&](TECMenuItem* sender) {
        EXPECT_EQ(sender, File);
        ++shown;
    };
    qvtest::Click(Bar, Centre(File));
    EXPECT_EQ(shown, 1);
    TECSubMenu* popup = PopupOf(File);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(Bar->Armed);
    // Under the item, in screen coordinates.
    EXPECT_EQ(popup->pos(), Bar->mapToGlobal(QPoint(File->ItemRect().Left, File->ItemRect().Bottom)));

    // A click on the same item, which reaches the popup holding the mouse, closes it.
    const QPoint onFile = popup->mapFromGlobal(Bar->mapToGlobal(Centre(File)));
    qvtest::SendMouse(popup, QEvent::MouseButtonPress, onFile);
    qvtest::SendMouse(popup, QEvent::MouseButtonRelease, onFile);
    EXPECT_EQ(PopupOf(File), nullptr);
    EXPECT_TRUE(popup->Closing());
    QPointer<TECSubMenu> gone(popup);
    qvtest::FlushDeletes();
    EXPECT_TRUE(gone.isNull());
    EXPECT_FALSE(Bar->Armed);
}

TEST_F(MenuTest, AClickInAnOpenPopupChoosesItsItemThoughThePopupTakesTheFocus) {
    BuildMainMenu();
    int opened = 0;
    File->GetItem(0)->OnClick = [&](TECMenuItem*) { ++opened; };
    qvtest::FocusOn(Bar);
    qvtest::Click(Bar, Centre(File));
    TECSubMenu* popup = PopupOf(File);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), Bar);
    // A press in the popup first gives it the focus (as the application does
    // on a real press), which the bar loses.
    popup->setFocus(Qt::MouseFocusReason);
    qvtest::SendMouse(popup, QEvent::MouseMove, Centre(File->GetItem(0)));
    qvtest::SendMouse(popup, QEvent::MouseButtonPress, Centre(File->GetItem(0)));
    qvtest::SendMouse(popup, QEvent::MouseButtonRelease, Centre(File->GetItem(0)));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(PopupOf(File), nullptr);
}

TEST_F(MenuTest, HoverMovesBetweenBarItemsWithinOneTickAndOpensSubMenusAfterTheDelay) {
    BuildMainMenu();
    // Look: an image, a disabled entry and a checked check box.
    TECMenuItem* metronome = File->AddNew("&Metronome");
    metronome->SetKind(TECItemKind::ikCheckBox);
    metronome->SetChecked(true);
    File->GetItem(0)->SetImage(2);
    File->GetItem(2)->SetEnabled(false);
    qvtest::Click(Bar, Centre(File));
    TECSubMenu* filePopup = PopupOf(File);
    ASSERT_NE(filePopup, nullptr);

    // The pointer moves to the next bar item: the popup holds the mouse and hands it on.
    qvtest::SendMouse(filePopup, QEvent::MouseMove, filePopup->mapFromGlobal(Bar->mapToGlobal(Centre(Edit))));
    EXPECT_EQ(Bar->Item()->Selected(), Edit);
    EXPECT_EQ(PopupOf(Edit), nullptr);
    Tick();
    ASSERT_NE(PopupOf(Edit), nullptr);
    EXPECT_EQ(PopupOf(File), nullptr);

    // Back to File, then rest on an item with children inside its popup.
    TECSubMenu* editPopup = PopupOf(Edit);
    qvtest::SendMouse(editPopup, QEvent::MouseMove, editPopup->mapFromGlobal(Bar->mapToGlobal(Centre(File))));
    Tick();
    filePopup = PopupOf(File);
    ASSERT_NE(filePopup, nullptr);
    qvtest::SendMouse(filePopup, QEvent::MouseMove, Centre(Recent));
    EXPECT_EQ(File->Selected(), Recent);
    for (int i = 0; i < 3; ++i) {
        Tick();  // 100, 200, 300 ms: not yet
        EXPECT_EQ(PopupOf(Recent), nullptr) << i;
    }
    Tick();
    TECSubMenu* recentPopup = PopupOf(Recent);
    ASSERT_NE(recentPopup, nullptr);
    // Beside its item, against the parent popup's right edge.
    EXPECT_EQ(recentPopup->x(), filePopup->x() + filePopup->width() - File->Offset());
    EXPECT_EQ(recentPopup->y(), filePopup->mapToGlobal(QPoint(0, 1 + Recent->ItemRect().Top)).y());

    // The picture: a bar with a popup and its submenu.
    Recent->SetSelected(Recent->GetItem(1));
    Host->resize(520, 220);
    qvtest::SaveControlGrab(qvtest::ComposeMenus(Host, {filePopup, recentPopup}, QSize(420, 160)),
                            "menus-bar-popup-submenu");
    // Resting on a leaf of the same list closes the submenu after the delay.
    qvtest::SendMouse(filePopup, QEvent::MouseMove, Centre(File->GetItem(0)));
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(PopupOf(Recent), recentPopup);
    Tick();
    EXPECT_EQ(PopupOf(Recent), nullptr);
    EXPECT_EQ(PopupOf(File), filePopup);
}

// Alt with an underlined letter opens that bar item's popup with the
// keyboard in the bar; resting the pointer on an item with children there
// opens its popup after the delay, as after a click. A letter no item has
// opens nothing.
TEST_F(MenuTest, AnUnderlinedLetterOpensItsMenuAndHoverWorksThereToo) {
    BuildMainMenu();
    qvtest::FocusOn(Host);
    EXPECT_FALSE(Bar->OpenByAccelerator(QChar('q')));
    EXPECT_EQ(Bar->Item()->OpenChild(), nullptr);
    ASSERT_TRUE(Bar->OpenByAccelerator(QChar('e')));
    EXPECT_EQ(Bar->Item()->OpenChild(), Edit);
    ASSERT_TRUE(Bar->OpenByAccelerator(QChar('F')));
    EXPECT_EQ(Bar->Item()->OpenChild(), File);
    EXPECT_TRUE(Bar->hasFocus());
    TECSubMenu* filePopup = PopupOf(File);
    ASSERT_NE(filePopup, nullptr);
    qvtest::SendMouse(filePopup, QEvent::MouseMove, Centre(Recent));
    for (int i = 0; i < 4; ++i) Tick();
    EXPECT_NE(PopupOf(Recent), nullptr);
    Bar->Escape();
    EXPECT_EQ(Bar->Item()->OpenChild(), nullptr);
}

TEST_F(MenuTest, ClickOnABarItemWhosePopupTheTimerOpenedKeepsItOpen) {
    BuildMainMenu();
    qvtest::Click(Bar, Centre(File));
    TECSubMenu* filePopup = PopupOf(File);
    ASSERT_NE(filePopup, nullptr);
    const QPoint onEdit = filePopup->mapFromGlobal(Bar->mapToGlobal(Centre(Edit)));
    qvtest::SendMouse(filePopup, QEvent::MouseMove, onEdit);
    Tick();
    TECSubMenu* editPopup = PopupOf(Edit);
    ASSERT_NE(editPopup, nullptr);
    const QPoint again = editPopup->mapFromGlobal(Bar->mapToGlobal(Centre(Edit)));
    qvtest::SendMouse(editPopup, QEvent::MouseButtonPress, again);
    qvtest::SendMouse(editPopup, QEvent::MouseButtonRelease, again);
    EXPECT_EQ(PopupOf(Edit), editPopup);
    EXPECT_TRUE(Bar->Armed);
    EXPECT_TRUE(MenuTimerActive());
    // A second click closes it.
    qvtest::SendMouse(editPopup, QEvent::MouseButtonPress, again);
    qvtest::SendMouse(editPopup, QEvent::MouseButtonRelease, again);
    EXPECT_EQ(PopupOf(Edit), nullptr);
    EXPECT_FALSE(Bar->Armed);
}

// A command chosen in a popup closes it; the next time the menu is opened
// by a click, resting on an item with children opens its popup, which
// stays open (the closed list's collapse was once left waiting and closed
// it at the next tick).
TEST_F(MenuTest, AfterACommandRestingOnASubmenuItemOpensItsPopupForGood) {
    BuildMainMenu();
    int chosen = 0;
    File->GetItem(0)->OnClick = [&](TECMenuItem*) { ++chosen; };
    qvtest::Click(Bar, Centre(File));
    TECSubMenu* filePopup = PopupOf(File);
    ASSERT_NE(filePopup, nullptr);
    qvtest::SendMouse(filePopup, QEvent::MouseMove, Centre(File->GetItem(0)));
    qvtest::SendMouse(filePopup, QEvent::MouseButtonPress, Centre(File->GetItem(0)));
    qvtest::SendMouse(filePopup, QEvent::MouseButtonRelease, Centre(File->GetItem(0)));
    ASSERT_EQ(chosen, 1);
    ASSERT_EQ(PopupOf(File), nullptr);
    qvtest::FlushDeletes();

    qvtest::Click(Bar, Centre(File));
    filePopup = PopupOf(File);
    ASSERT_NE(filePopup, nullptr);
    qvtest::SendMouse(filePopup, QEvent::MouseMove, Centre(Recent));
    for (int i = 0; i < 4; ++i) Tick();
    TECSubMenu* recentPopup = PopupOf(Recent);
    ASSERT_NE(recentPopup, nullptr);
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(PopupOf(Recent), recentPopup);
    EXPECT_TRUE(recentPopup->isVisible());
    EXPECT_EQ(PopupOf(File), filePopup);
}

TEST_F(MenuTest, KeysWithPopupOpenReachTheInnermostPopup) {
    BuildMainMenu();
    qvtest::Click(Bar, Centre(File));
    ASSERT_NE(PopupOf(File), nullptr);
    // Down, Down selects "Recent files"; Right opens it; Down selects its first entry.
    qvtest::SendKey(Bar, Qt::Key_Down);
    EXPECT_EQ(File->Selected(), File->GetItem(0));
    qvtest::SendKey(Bar, Qt::Key_Down);
    EXPECT_EQ(File->Selected(), Recent);
    qvtest::SendKey(Bar, Qt::Key_Right);
    ASSERT_NE(PopupOf(Recent), nullptr);
    qvtest::SendKey(Bar, Qt::Key_Down);
    EXPECT_EQ(Recent->Selected(), Recent->GetItem(0));
    EXPECT_EQ(File->Selected(), Recent);
    // No wrap-around at the end; Left closes the innermost level only.
    qvtest::SendKey(Bar, Qt::Key_Down);
    qvtest::SendKey(Bar, Qt::Key_Down);
    EXPECT_EQ(Recent->Selected(), Recent->GetItem(1));
    qvtest::SendKey(Bar, Qt::Key_Left);
    EXPECT_EQ(PopupOf(Recent), nullptr);
    EXPECT_NE(PopupOf(File), nullptr);
    // Enter on a leaf clicks it and closes the whole menu.
    int exits = 0;
    File->GetItem(2)->OnClick = [&](TECMenuItem*) { ++exits; };
    qvtest::SendKey(Bar, Qt::Key_End);
    qvtest::SendKey(Bar, Qt::Key_Return);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(PopupOf(File), nullptr);
}

// Input through the window system, as a user's mouse gives it: the press
// on a popup goes through Qt's focus handling before the popup sees it, and
// the bar keeps its menu open through it.
TEST_F(MenuTest, MouseClickOnAnOpenPopupsItemRunsIt) {
    BuildMainMenu();
    auto* edit = new QLineEdit(Host);
    edit->setGeometry(10, 100, 100, 22);
    edit->show();
    qvtest::FocusOn(edit);
    int opened = 0, edited = 0;
    File->GetItem(0)->OnClick = [&](TECMenuItem*) { ++opened; };
    QObject::connect(edit, &QLineEdit::textChanged, [&] { ++edited; });
    QTest::mouseMove(Bar, Centre(File));
    QTest::mouseClick(Bar, Qt::LeftButton, Qt::NoModifier, Centre(File));
    TECSubMenu* popup = PopupOf(File);
    ASSERT_NE(popup, nullptr);
    QTest::mouseMove(popup, Centre(File->GetItem(0)));
    QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, Centre(File->GetItem(0)));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(PopupOf(File), nullptr);
    // The keyboard is back where it was, and the bar opens again at once.
    EXPECT_EQ(QApplication::focusWidget(), edit);
    QTest::mouseClick(Bar, Qt::LeftButton, Qt::NoModifier, Centre(Edit));
    EXPECT_NE(PopupOf(Edit), nullptr);
    EXPECT_EQ(edited, 0);
}

TEST_F(MenuTest, EscapeInTheBarGivesTheFocusBackAndResetsStates) {
    BuildMainMenu();
    auto* edit = new QLineEdit(Host);
    edit->setGeometry(10, 100, 100, 22);
    edit->show();
    qvtest::FocusOn(edit);
    ASSERT_EQ(QApplication::focusWidget(), edit);
    qvtest::SendMouse(Bar, QEvent::MouseMove, Centre(View));
    qvtest::SendMouse(Bar, QEvent::MouseButtonPress, Centre(View));
    EXPECT_EQ(Bar->PreviousFocus(), edit);
    EXPECT_EQ(View->State(), isPressedMain);
    qvtest::DragTo(Bar, Centre(Edit));
    EXPECT_EQ(Edit->State(), isPressedMain);  // the left button is down
    // Items keep their state after the pointer left them.
    EXPECT_EQ(View->State(), isPressedMain);
    qvtest::SendMouse(Bar, QEvent::MouseButtonRelease, Centre(Edit));
    ASSERT_NE(PopupOf(Edit), nullptr);
    // Escape closes the popup first (it holds the keys), then the bar lets go.
    qvtest::SendKey(Bar, Qt::Key_Escape);
    EXPECT_EQ(PopupOf(Edit), nullptr);
    qvtest::SendKey(Bar, Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    for (int i = 0; i < Bar->Item()->GetCount(); ++i) EXPECT_EQ(Bar->Item()->GetItem(i)->State(), isNormal) << i;
    EXPECT_EQ(Bar->Item()->Selected(), nullptr);
}

// Escape in a bar item's popup leaves the bar's hover, whether the popup
// was opened by a click or by Alt and its letter: resting on another bar
// item opens nothing; the keyboard going elsewhere drops the highlight.
TEST_F(MenuTest, AfterEscapeRestingOnTheBarOpensNothing) {
    BuildMainMenu();
    auto* edit = new QLineEdit(Host);
    edit->setGeometry(10, 100, 100, 22);
    edit->show();
    const std::function<void()> openings[] = {
        [&] { qvtest::Click(Bar, Centre(File)); },
        [&] { ASSERT_TRUE(Bar->OpenByAccelerator(QChar('f'))); },
    };
    for (size_t k = 0; k < std::size(openings); ++k) {
        SCOPED_TRACE(k == 0 ? "click" : "Alt+F");
        qvtest::FocusOn(edit);
        openings[k]();
        ASSERT_NE(PopupOf(File), nullptr);
        qvtest::SendKey(Bar, Qt::Key_Escape);
        EXPECT_EQ(PopupOf(File), nullptr);
        EXPECT_FALSE(Bar->Armed);
        qvtest::SendMouse(Bar, QEvent::MouseMove, Centre(Edit));
        for (int i = 0; i < 5; ++i) Tick();
        EXPECT_EQ(PopupOf(Edit), nullptr);
        // A click elsewhere takes the keyboard: nothing stays highlighted.
        qvtest::FocusOn(edit);
        EXPECT_EQ(Bar->Item()->Selected(), nullptr);
        qvtest::SendMouse(Bar, QEvent::MouseMove, Centre(View));
        for (int i = 0; i < 5; ++i) Tick();
        EXPECT_EQ(PopupOf(View), nullptr);
        // The next click opens the menu again as before.
        qvtest::Click(Bar, Centre(View));
        EXPECT_NE(PopupOf(View), nullptr);
        Bar->Escape();
        qvtest::FlushDeletes();
    }
}

TEST_F(MenuTest, MovingOverSeparatorKeepsTheSelection) {
    BuildMainMenu();
    TECMenuItem* sep = File->Insert(1, "");
    sep->SetKind(TECItemKind::ikSeparator);
    qvtest::Click(Bar, Centre(File));
    TECSubMenu* popup = PopupOf(File);
    ASSERT_NE(popup, nullptr);
    qvtest::SendMouse(popup, QEvent::MouseMove, Centre(File->GetItem(0)));
    EXPECT_EQ(File->Selected(), File->GetItem(0));
    qvtest::SendMouse(popup, QEvent::MouseMove, Centre(sep));
    EXPECT_EQ(File->Selected(), File->GetItem(0));
}

class ToolBarTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        TECMenuItem* root = Bar->Item();
        root->SetMenuStyle(TECMenuStyle::msToolbar);
        Drop = root->AddNew("Undo");
        Drop->SetKind(TECItemKind::ikDropDown);
        Drop->SetImage(0);
        Drop->AddNew("Step 1");
        Drop->AddNew("Step 2");
        Drop->OnClick = [this](TECMenuItem*) { ++Clicks; };
        Drop->OnDropDownClick = [this](TECMenuItem*) { ++DropClicks; };
        Spin = root->AddNew("Tempo");
        Spin->SetKind(TECItemKind::ikUpDown);
        Spin->SetImage(1);
        Spin->OnClick = [this](TECMenuItem* item) { Downs.push_back(item->DownPressed()); };
    }
    QPoint ArrowPoint(TECMenuItem* item, bool lower = false) const {
        const TECItemRect& r = item->ItemRect();
        return {r.Right - 3, lower ? r.Bottom - 3 : r.Top + 3};
    }
    TECMenuItem* Drop = nullptr;
    TECMenuItem* Spin = nullptr;
    int Clicks = 0;
    int DropClicks = 0;
    std::vector<bool> Downs;
};

TEST_F(ToolBarTest, DropDownArrowOpensPopupAndFiresOnDropDownClickOnly) {
    qvtest::Click(Bar, ArrowPoint(Drop));
    EXPECT_EQ(DropClicks, 1);
    EXPECT_EQ(Clicks, 0);
    EXPECT_NE(PopupOf(Drop), nullptr);
    EXPECT_EQ(Drop->State(), isHotArrow);
    Drop->ClosePopup();

    qvtest::Click(Bar, Centre(Drop));
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(DropClicks, 1);
    EXPECT_EQ(PopupOf(Drop), nullptr);
    EXPECT_EQ(Drop->State(), isHotMain);
}

TEST_F(ToolBarTest, UpDownTellsWhichArrowWasPressed) {
    qvtest::Click(Bar, ArrowPoint(Spin, false));
    qvtest::Click(Bar, ArrowPoint(Spin, true));
    EXPECT_EQ(Downs, (std::vector<bool>{false, true}));
}

TEST_F(MenuTest, CheckBoxWithActionTogglesTheActionAndFollowsIt) {
    QAction action("Metronome");
    action.setCheckable(true);
    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&](bool) { ++triggered; });
    TECMenuItem* item = Bar->Item()->AddNew("");
    item->SetKind(TECItemKind::ikCheckBox);
    item->SetAction(&action);
    EXPECT_EQ(item->Caption(), "Metronome");
    EXPECT_FALSE(item->Checked());

    item->Click();
    EXPECT_TRUE(action.isChecked());
    EXPECT_TRUE(item->Checked());  // through the link, not toggled on its own
    EXPECT_EQ(triggered, 1);
    item->Click();
    EXPECT_FALSE(action.isChecked());
    EXPECT_FALSE(item->Checked());

    // The item follows the action's text, enabled state and visibility.
    action.setText("Click track");
    action.setEnabled(false);
    EXPECT_EQ(item->Caption(), "Click track");
    EXPECT_FALSE(item->Enabled());
    // An item whose caption was changed by hand keeps it.
    item->SetCaption("Own");
    action.setText("Other");
    EXPECT_EQ(item->Caption(), "Own");

    // A plain item executes its action; its own handler takes precedence.
    QAction save("Save");
    int saves = 0, own = 0;
    QObject::connect(&save, &QAction::triggered, [&] { ++saves; });
    TECMenuItem* plain = Bar->Item()->AddNew("");
    plain->SetAction(&save);
    plain->Click();
    EXPECT_EQ(saves, 1);
    plain->OnClick = [&](TECMenuItem*) { ++own; };
    plain->Click();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(own, 1);
}

TEST_F(MenuTest, HandlersMayFreeItemsThePopupOrTheWholeMenu) {
    BuildMainMenu();
    // A handler that deletes its own item and its siblings.
    File->GetItem(0)->OnClick = [this](TECMenuItem*) { File->DeleteChildren(); };
    qvtest::Click(Bar, Centre(File));
    TECSubMenu* popup = PopupOf(File);
    ASSERT_NE(popup, nullptr);
    qvtest::Click(popup, Centre(File->GetItem(0)));
    EXPECT_EQ(File->GetCount(), 0);
    qvtest::FlushDeletes();

    // A handler that frees the bar while the popup's mouse handling runs.
    QPointer<TECMenu> bar(Bar);
    Edit->GetItem(0)->OnClick = [this](TECMenuItem*) {
        delete Bar;
        Bar = nullptr;
    };
    qvtest::Click(bar, Centre(Edit));
    popup = PopupOf(Edit);
    ASSERT_NE(popup, nullptr);
    QPointer<TECSubMenu> guard(popup);
    qvtest::Click(popup, Centre(Edit->GetItem(0)));
    EXPECT_TRUE(bar.isNull());
    qvtest::FlushDeletes();
    EXPECT_TRUE(guard.isNull());

    // A context menu freed by its own entry's handler, by mouse and by Enter.
    for (bool byKey : {false, true}) {
        QPointer<TECContextMenu> context(new TECContextMenu(Host));
        TECMenuItem* entry = context->Item()->AddNew("Delete me");
        entry->OnClick = [&context](TECMenuItem*) { delete context.data(); };
        context->Popup(50, 50);
        QPointer<TECSubMenu> window(context->PopupWindow());
        if (byKey) {
            qvtest::SendKey(window, Qt::Key_Down);
            qvtest::SendKey(window, Qt::Key_Return);
        } else {
            qvtest::Click(window, Centre(entry));
        }
        EXPECT_TRUE(context.isNull());
        qvtest::FlushDeletes();
        EXPECT_TRUE(window.isNull());
    }
}

TEST_F(MenuTest, ContextMenuStaysOnScreenAndClosesOnEscapeAndOutsideClicks) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TECContextMenu context(Host);
    for (int i = 0; i < 5; ++i) context.Item()->AddNew(QString("Entry %1").arg(i));
    TECMenuItem* more = context.Item()->AddNew("More");
    more->AddNew("Inner");

    struct Case {
        QPoint At;
        bool AtPoint;
    };
    for (const Case& c : {Case{{-50, -50}, true}, Case{{10, 10}, false}, Case{{screen.right() - 5, 100}, true},
                          Case{{200, screen.bottom() - 5}, true}}) {
        ASSERT_TRUE(context.Popup(c.At.x(), c.At.y(), nullptr, c.AtPoint));
        TECSubMenu* popup = context.PopupWindow();
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(screen.contains(popup->geometry())) << c.At.x() << "," << c.At.y();
        EXPECT_TRUE(context.Active());
    }
    // A short list is as wide as its widest entry, whatever the window's first size.
    EXPECT_EQ(context.PopupWindow()->width(), context.Item()->ContentBounds().Right + 2);
    EXPECT_LT(context.PopupWindow()->width(), 100);
    // AtPoint false: the bottom-right corner at the point.
    context.Popup(400, 300, nullptr, false);
    TECSubMenu* popup = context.PopupWindow();
    EXPECT_EQ(popup->geometry().bottomRight() + QPoint(1, 1), QPoint(400, 300));

    // Escape closes the first level and hands the focus back.
    context.Item()->CloseAll();
    qvtest::FlushDeletes();
    auto* edit = new QLineEdit(Host);
    edit->show();
    qvtest::FocusOn(edit);
    context.Popup(100, 100);
    EXPECT_EQ(context.SavedFocus(), edit);
    qvtest::SendKey(context.PopupWindow(), Qt::Key_Escape);
    EXPECT_FALSE(context.Active());
    EXPECT_TRUE(context.PopupWindow() == nullptr || context.PopupWindow()->Closing());
    EXPECT_EQ(QApplication::focusWidget(), edit);

    // A click outside closes every level.
    context.Popup(100, 100);
    popup = context.PopupWindow();
    qvtest::SendMouse(popup, QEvent::MouseMove, Centre(more));
    for (int i = 0; i < 4; ++i) Tick();
    ASSERT_NE(PopupOf(more), nullptr);
    TECSubMenu* inner = PopupOf(more);
    // Escape in the inner level closes that level only.
    qvtest::SendKey(popup, Qt::Key_Escape);
    EXPECT_EQ(PopupOf(more), nullptr);
    EXPECT_FALSE(popup->Closing());
    EXPECT_TRUE(context.Active());
    qvtest::SendKey(popup, Qt::Key_Right);  // the selected entry's popup again
    inner = PopupOf(more);
    ASSERT_NE(inner, nullptr);
    qvtest::SendMouse(inner, QEvent::MouseButtonPress, inner->mapFromGlobal(QPoint(5, screen.bottom() - 5)));
    EXPECT_FALSE(context.Active());
    EXPECT_TRUE(popup->Closing());
    EXPECT_TRUE(inner->Closing());
    qvtest::FlushDeletes();
    EXPECT_EQ(context.PopupWindow(), nullptr);
}

TEST_F(MenuTest, PopupsFromItemsStayOnScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    BuildMainMenu();
    for (int i = 0; i < 3; ++i) File->AddNew(QString("A rather long command name number %1").arg(i));
    // A bar whose first item is close to the right edge: its popup ends at the edge.
    Host->move(screen.right() + 1 - 60, 0);
    Bar->Item()->SetSelected(File);
    ASSERT_TRUE(Bar->Item()->OpenSelected());
    TECSubMenu* popup = PopupOf(File);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->geometry().right(), screen.right());
    EXPECT_EQ(popup->y(), Bar->mapToGlobal(QPoint(0, File->ItemRect().Bottom)).y());
    // Its submenu does not fit to the right either: it opens on the left side.
    File->SetSelected(Recent);
    ASSERT_TRUE(File->OpenSelected());
    TECSubMenu* inner = PopupOf(Recent);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->x(), popup->x() + File->Offset() - inner->width());
    EXPECT_TRUE(screen.contains(inner->geometry()));
}

TEST_F(MenuTest, NestedPopupOfAScrolledListStandsBesideItsItem) {
    TECMenuItem* fonts = Bar->Item()->AddNew("Fonts");
    fonts->SetMenuHeight(100);
    for (int i = 0; i < 20; ++i) fonts->AddNew(QString("Font %1").arg(i));
    TECMenuItem* styled = fonts->GetItem(8);
    styled->AddNew("Bold");
    styled->AddNew("Italic");
    Bar->Item()->SetSelected(fonts);
    ASSERT_TRUE(Bar->Item()->OpenSelected());
    TECSubMenu* popup = PopupOf(fonts);
    ASSERT_NE(popup, nullptr);
    popup->ScrollTo(120);
    fonts->SetSelected(styled);
    ASSERT_TRUE(fonts->OpenSelected());
    TECSubMenu* inner = PopupOf(styled);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->y(), popup->y() + 1 + styled->ItemRect().Top - 120);
    // The wheel over the scrolled list scrolls it by three rows a notch,
    // although the inner popup holds the mouse.
    const QPoint over = popup->mapToGlobal(QPoint(10, 10));
    QWheelEvent wheel(QPointF(inner->mapFromGlobal(over)), QPointF(over), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(inner, &wheel);
    EXPECT_EQ(popup->ScrollPosition(), 180);
}

TEST_F(MenuTest, CaptionsAndHintsComeFromTheLanguageRecord) {
    Host->setObjectName("FMain");
    Bar->setObjectName("MainMenu");
    EXPECT_EQ(Bar->Item()->objectName(), "MainMenuItem");
    BuildMainMenu();
    File->setObjectName("MIFile");
    Recent->setObjectName("MIRecent");
    TECLanguageValue text;
    text.String = "&Datei";
    EXPECT_TRUE(SetPropertyByPath(*Host, "MIFile.Caption", text));
    EXPECT_EQ(File->Caption(), "&Datei");
    text.String = "Zuletzt geöffnet";
    EXPECT_TRUE(SetPropertyByPath(*Host, "MIRecent.Hint", text));
    EXPECT_EQ(Recent->Hint(), "Zuletzt geöffnet");
    EXPECT_FALSE(SetPropertyByPath(*Host, "MIRecent.Width", text));
}

TEST_F(MenuTest, ScrolledContextMenuScrollsByRowsPagesAndToAnItem) {
    TECContextMenu context(Host);
    context.SetImages(Images);
    TECMenuItem* root = context.Item();
    root->SetMenuHeight(200);
    root->BeginUpdate();
    for (int i = 0; i < 60; ++i) {
        TECMenuItem* item = root->AddNew(QString("Font &%1").arg(i));
        if (i % 7 == 0) item->SetImage(i % 4);
        if (i % 5 == 0) item->SetShortCutText(QString("F%1").arg(i % 12 + 1));
    }
    root->EndUpdate();
    context.Popup(40, 40);
    TECSubMenu* popup = context.PopupWindow();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->height(), 202);
    QScrollBar* bar = popup->ScrollBar();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(popup->ScrollPosition(), 20);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(popup->ScrollPosition(), 120);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(popup->ScrollPosition(), 60 * 20 + 4 - 202);
    // Hit tests add the scroll position.
    popup->ScrollTo(100);
    qvtest::SendMouse(popup, QEvent::MouseMove, QPoint(30, 1 + 10));
    EXPECT_EQ(root->Selected(), root->GetItem(5));

    context.ScrollToItem(10);
    EXPECT_EQ(popup->ScrollPosition(), 200);
    context.ScrollToItem(59);
    EXPECT_EQ(popup->ScrollPosition(), 60 * 20 + 4 - 202);
    context.ScrollToItem(0);
    EXPECT_EQ(popup->ScrollPosition(), 60 * 20 + 4 - 202);

    context.ScrollToItem(20);
    root->SetSelected(root->GetItem(22));
    qvtest::SaveControlGrab(*popup, "menus-context-scrolled");
}

} // namespace
