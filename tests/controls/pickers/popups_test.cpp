// The pick list and the popup window that every drop-down of the controls uses.
#include "controls/pickers/popuplistbox.h"
#include "controls/pickers/popupwindow.h"
#include "platform/base/clock.h"

#include "tests/controls/pickers/pickerinput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>

namespace {

using qv::TPopupListbox;

// Drives a pick list and a popup window with synthetic key and mouse events and checks the
// geometry, selection and callbacks that result. ShowUnder or PlaceDropDown puts the popup against
// an owner, a line edit here. Events then go straight to the popup or its viewport, and the global
// point they carry decides whether they count as inside it or outside. The tests hang lambdas on
// hooks such as OnKey, OnMouseUp and OnResult that record into local variables, so a hook has to
// be set before the event it is meant to see.
QStringList PopupsEntries(int n) {
    QStringList list;
    for (int i = 0; i < n; ++i) list << QString("entry %1").arg(i);
    return list;
}

using pickertest::Key;
using pickertest::Type;

// The point is global and gets mapped into the target, so a spot over the owner reaches the list
// as a position outside its own rectangle. The buttons are those still held after the event: left
// for a press or a drag, none for a release.
void SendMouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    pickertest::Mouse(target, type, global, buttons);
}

TEST(PopupListbox, HeightFollowsRowsUpToTheLimitAndWidthTheWidestEntry) {
    // The expected rows are the smaller of entries and limit, and the height adds a fixed 4
    // pixels: 30 entries of 16 with a limit of 24 give 24 * 16 + 4 = 388, and an empty list still
    // has a height of 4.
    struct Case {
        int entries, rowHeight, limit, rows;
    } cases[] = {{30, 16, 24, 24}, {3, 16, 24, 3}, {25, 13, 24, 24}, {10, 20, 8, 8}, {0, 16, 24, 0}};
    for (const Case& c : cases) {
        TPopupListbox list;
        list.SetRowHeight(c.rowHeight);
        list.SetRowLimit(c.limit);
        list.SetItems(PopupsEntries(c.entries));
        list.FitToItems(50);
        EXPECT_EQ(list.height(), c.rows * c.rowHeight + 4) << c.entries << " entries";
        // Just a lower bound, because the width of the entries depends on the font; 50 is the
        // minimum handed to FitToItems.
        EXPECT_GE(list.width(), 50);
    }
    // A long entry widens the list past the control; short ones keep its width.
    TPopupListbox list;
    list.SetItems({"a", QString(60, 'W')});
    list.FitToItems(40);
    EXPECT_GT(list.width(), list.fontMetrics().horizontalAdvance(QString(60, 'W')));
    list.SetItems({"a", "b"});
    // Fitting again must also narrow the list: with short entries the width is exactly the
    // minimum, and nothing of the long entry's width remains.
    list.FitToItems(300);
    EXPECT_EQ(list.width(), 300);
}

TEST(PopupListbox, SelectTextIgnoresCaseAndClearsWhenAbsent) {
    TPopupListbox list;
    list.SetItems({"Alpha", "Beta", "Gamma"});
    EXPECT_EQ(list.SelectText("beta"), 1);
    EXPECT_EQ(list.SelectedIndex(), 1);
    // Row 1 is still selected at this point, so a failed search has to drop the old selection as
    // well as return -1.
    EXPECT_EQ(list.SelectText("delta"), -1);
    EXPECT_EQ(list.SelectedIndex(), -1);
}

TEST(PopupListbox, IncrementalSearchRestartsAfterAPauseAndStopsAt32Characters) {
    // Time moves only through Advance, so keys typed in a row have no pause between them. The
    // clock is declared before the list that is given its address, and therefore outlives it.
    qv::TQVVirtualClock clock(10000);
    TPopupListbox list;
    list.SetClock(&clock);
    list.SetItems({"apple", "banana", "bandana", "cherry", QString(40, 'x')});
    // "ban" fits both rows 1 and 2; the fourth letter singles out "bandana".
    Type(&list, "band");
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(list.SearchText(), "band");
    // The pause limit is bracketed from both sides: after 2001 the next key starts a new text,
    // after 1999 it still extends the old one. The tests leave 2000 itself open.
    clock.Advance(2001);
    Type(&list, "c");
    EXPECT_EQ(list.SearchText(), "c");
    EXPECT_EQ(list.currentRow(), 3);
    // Within the pause the text grows; Backspace and Esc clear it.
    clock.Advance(1999);
    Type(&list, "h");
    EXPECT_EQ(list.SearchText(), "ch");
    // Backspace drops the whole search text, so "ch" becomes empty and not "c".
    Key(&list, Qt::Key_Backspace);
    EXPECT_EQ(list.SearchText(), "");
    Type(&list, "x");
    Key(&list, Qt::Key_Escape);
    EXPECT_EQ(list.SearchText(), "");
    // The text stops growing at 32 of the 40 characters, and row 4 stays current because its entry
    // begins with those 32.
    Type(&list, QString(40, 'x'));
    EXPECT_EQ(list.SearchText().size(), 32);
    EXPECT_EQ(list.currentRow(), 4);
}

TEST(PopupListbox, KeysGoToTheOwnerFirst) {
    TPopupListbox list;
    list.SetItems({"one", "two"});
    int offered = 0;
    // Returning true means the owner has taken the key and the list must not act on it. Return is
    // taken; "t" is refused and goes on to the search.
    list.OnKey = [&](QKeyEvent* e) {
        ++offered;
        return e->key() == Qt::Key_Return;
    };
    Key(&list, Qt::Key_Return);
    Type(&list, "t");
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(list.SearchText(), "t");   // only the refused key reached the search
}

TEST(PopupListbox, ReleaseOnAnEntryPicksItAndOutsideReportsOutside) {
    QLineEdit owner;
    owner.setGeometry(100, 100, 120, 22);
    owner.show();
    TPopupListbox list(&owner);
    list.SetRowHeight(16);
    list.SetItems(PopupsEntries(10));
    list.FitToItems(owner.width());
    list.ShowUnder(&owner);
    std::vector<bool> ups;
    list.OnMouseUp = [&](bool inside) { ups.push_back(inside); };
    std::vector<std::pair<QPoint, bool>> ownerMouse;
    list.OnOwnerMouse = [&](QPoint p, bool released) { ownerMouse.emplace_back(p, released); };

    // A press that began on the owner: moves outside go back to it, a move
    // into the list takes over, and the release picks the entry under it.
    const QPoint outside = owner.mapToGlobal(QPoint(5, 5));
    // Sent to the list although the point lies over the owner, as happens when a popup receives
    // the mouse during a drag. The false in the second field means the button is still down.
    SendMouse(&list, QEvent::MouseMove, outside, Qt::LeftButton);
    ASSERT_EQ(ownerMouse.size(), 1u);
    EXPECT_FALSE(ownerMouse[0].second);
    // visualItemRect answers in viewport coordinates, so the mapping to global has to go through
    // the viewport and not the list itself.
    const QRect entry5 = list.visualItemRect(list.item(5));
    const QPoint on5 = list.viewport()->mapToGlobal(entry5.center());
    // No press has reached the list yet. It is this move with the button held that makes the
    // following release count as a pick.
    SendMouse(list.viewport(), QEvent::MouseMove, on5, Qt::LeftButton);
    SendMouse(list.viewport(), QEvent::MouseButtonRelease, on5, Qt::NoButton);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_TRUE(ups[0]);
    EXPECT_EQ(list.currentRow(), 5);

    // A press in the list, released outside it.
    SendMouse(list.viewport(), QEvent::MouseButtonPress, on5, Qt::LeftButton);
    SendMouse(&list, QEvent::MouseButtonRelease, outside, Qt::NoButton);
    ASSERT_EQ(ups.size(), 2u);
    EXPECT_FALSE(ups[1]);
}

TEST(PopupListbox, PressOutsideClosesWithoutReplayOnTheOwnersButton) {
    QLineEdit owner;
    owner.setGeometry(100, 100, 120, 22);
    owner.show();
    // One list, so that a press on the button does not spoil later ones.
    TPopupListbox list(&owner);
    list.SetItems(PopupsEntries(3));
    list.FitToItems(owner.width());
    int closed = 0;
    list.OnClosed = [&] { ++closed; };
    // The third round repeats the first to show that the no-replay attribute is cleared again
    // after the round that set it.
    for (bool onButton : {false, true, false}) {
        list.ShowUnder(&owner);
        // True says that the press hit the owner's drop-down button. Qt may replay the press that
        // closes a popup to the widget beneath, which on such a button could open the list
        // straight away again.
        list.OnOutsidePress = [&](QPoint) { return onButton; };
        SendMouse(&list, QEvent::MouseButtonPress, owner.mapToGlobal(QPoint(110, 5)), Qt::LeftButton);
        EXPECT_FALSE(list.isVisible());
        EXPECT_EQ(list.testAttribute(Qt::WA_NoMouseReplay), onButton);
    }
    EXPECT_EQ(closed, 3);
}

// The least a concrete popup needs: it keeps the value as given and draws nothing, since these
// tests look at the window's mouse, key and placement behaviour.
class TTestPopup : public qv::TECPopupWindow {
public:
    using TECPopupWindow::TECPopupWindow;
    QVariant GetValue() const override { return FValue; }
    void SetValue(const QVariant& value) override { FValue = value; }
    QVariant FValue;
};

TEST(PopupWindow, ReleasesReportResultsOnlyAfterAPressOrAHandOver) {
    QLineEdit owner;
    owner.setGeometry(100, 100, 120, 22);
    owner.show();
    TTestPopup popup(&owner);
    popup.resize(80, 60);
    popup.ShowUnder(&owner);
    std::vector<bool> results;
    popup.OnResult = [&](qv::TECPopupWindow* sender, bool accept) {
        EXPECT_EQ(sender, &popup);
        results.push_back(accept);
    };
    int ownerReleases = 0;
    // The bool adds 0 or 1, so moves passed to the owner are not counted as releases.
    popup.OnOwnerMouse = [&](QPoint, bool released) { ownerReleases += released; };
    const QPoint inside = popup.mapToGlobal(QPoint(40, 30));
    const QPoint outside = owner.mapToGlobal(QPoint(5, 5));
    // The release of the press that opened it belongs to the owner.
    SendMouse(&popup, QEvent::MouseButtonRelease, outside, Qt::NoButton);
    EXPECT_EQ(ownerReleases, 1);
    EXPECT_TRUE(results.empty());
    // Press and release inside: accept; a handed-over drag released outside: cancel.
    SendMouse(&popup, QEvent::MouseButtonPress, inside, Qt::LeftButton);
    SendMouse(&popup, QEvent::MouseButtonRelease, inside, Qt::NoButton);
    // Takes the place of a press inside the popup. Without either, an outside release goes to the
    // owner, as the first one above did, and gives no result.
    popup.BeginTracking();
    SendMouse(&popup, QEvent::MouseButtonRelease, outside, Qt::NoButton);
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
}

TEST(PopupWindow, PlacedRightAlignedBelowOrAboveNearTheBottom) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QLineEdit owner;
    // Without a frame, the position given to setGeometry and move is also where the control's own
    // top left corner stands.
    owner.setWindowFlags(Qt::FramelessWindowHint);
    owner.setGeometry(screen.left() + 200, screen.top() + 100, 120, 22);
    owner.show();
    TTestPopup popup(&owner);
    popup.resize(180, 60);
    qv::PlaceDropDown(&owner, &popup);
    const QPoint ownerTopLeft = owner.mapToGlobal(QPoint(0, 0));
    // The right edges line up: 200 + 120 - 180 puts the popup 140 pixels from the screen's left,
    // directly under the 22 pixel high owner.
    EXPECT_EQ(popup.pos(), QPoint(ownerTopLeft.x() + 120 - 180, ownerTopLeft.y() + 22));
    // Too wide to stay right-aligned on the screen: it starts at the screen's left.
    popup.resize(400, 60);
    qv::PlaceDropDown(&owner, &popup);
    EXPECT_EQ(popup.x(), screen.left());
    // Near the bottom it stands above the control.
    owner.move(screen.left() + 200, screen.bottom() - 40);
    const QPoint low = owner.mapToGlobal(QPoint(0, 0));
    popup.resize(180, 60);
    qv::PlaceDropDown(&owner, &popup);
    EXPECT_EQ(popup.y(), low.y() - 60);
}

TEST(PopupWindow, KeysOfferedToTheOwnerThenThePopup) {
    TTestPopup popup(nullptr);
    int offered = 0;
    // Takes the first key and refuses the second. The count of two shows that each key is offered
    // exactly once, whatever the answer.
    popup.OnKey = [&](QKeyEvent*) { return ++offered == 1; };
    Key(&popup, Qt::Key_Escape);
    Key(&popup, Qt::Key_A);
    EXPECT_EQ(offered, 2);
}

} // namespace
