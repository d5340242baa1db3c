// The MIDI event lane opened from the main form's Windows > Editors menu,
// docked under the score and floating in its own window: its buttons and
// its keys.
#include "tests/shell/documentfixture.h"
#include "tests/shell/shownform.h"

#include "controls/buttons/charbutton.h"
#include "controls/menus/menuitem.h"
#include "editor/document/fileeditor.h"
#include "editor/document/lanes/eventlane.h"
#include "editor/document/lanes/hostforms.h"
#include "editor/tools/eventdialog.h"
#include "model/column.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/midievent.h"
#include "model/movement.h"
#include "model/score.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace qvtest {
namespace {

using namespace qv;

using EventLaneWindowTest = DocumentFixture;

// Answers the next event dialog with a text (OK), and keeps the text the
// dialog opened with; nothing when no such dialog shows.
struct TEventLaneDialogAnswer {
    std::string Shown = "(none)";
    void Next(const QString& text) {
        QTimer::singleShot(0, [this, text] {
            auto* dialog = dynamic_cast<TFEventProperties*>(QApplication::activeModalWidget());
            if (!dialog) return;
            Shown = dialog->EEvent->text().toStdString();
            dialog->EEvent->setText(text);
            dialog->BBOk->click();
        });
    }
};

// A key pressed as the user presses it: to the widget with the focus.
void EventLanePress(int key) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// The hexadecimal bytes of the event items of the piece, column by column.
std::vector<std::string> EventLaneItems(TQVScore& score) {
    std::vector<std::string> found;
    TQVPiece& piece = *score.GetActivePiece();
    for (int c = 0; c < piece.GetColumnCount(); ++c)
        for (TQVItem* item : piece.GetColumn(c)->Items())
            if (auto* event = dynamic_cast<TQVMIDIEvent*>(item); event && item->ItemType() == itMidiEvent)
                found.push_back(TQVEventEditor::HexBytes(event->Data(), false).toStdString());
    return found;
}

TQVItem* EventLaneFirstItem(TQVScore& score) {
    TQVPiece& piece = *score.GetActivePiece();
    for (int c = 0; c < piece.GetColumnCount(); ++c)
        for (TQVItem* item : piece.GetColumn(c)->Items())
            if (item->ItemType() == itMidiEvent) return item;
    return nullptr;
}

// Docked and floating alike: the lane's panel shows Add, Edit, Delete, the
// filter button and the two zoom buttons side by side; "Add event" and the
// Insert key add an event item (Insert leaves the score's insert/overwrite
// mode alone), a double click on an event's row edits it, Enter edits and
// Delete deletes the chosen one, and the zoom buttons step the lane.
TEST_F(EventLaneWindowTest, TheLaneHasItsButtonsAndKeysDockedAndFloating) {
    for (const bool docked : {true, false}) {
        SCOPED_TRACE(docked ? "docked" : "floating");
        auto& form = ShowMainForm(MakeForm(), 1400, 900);
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(form.OpenDocument(WriteScore(docked ? "docked.sfd" : "floating.sfd"), false));
        TFFileEditor& editor = *form.ActiveEditor();
        TQVScore& score = *editor.QVScore;
        TECMenuItem* entry = form.MIEditors->Find("MIEventEditor");
        ASSERT_NE(entry, nullptr);
        // The second form opens the lane the first one left open.
        if (editor.EventLanes().empty()) entry->OnClick(entry);
        QApplication::processEvents();
        ASSERT_EQ(editor.EventLanes().size(), 1u);
        TQVEventEditor& lane = *editor.EventLanes().front();
        if (!docked) {
            // The lane's own "Window" button floats it.
            ASSERT_TRUE(editor.CBUnttachEditor->isVisible());
            QTest::mouseClick(editor.CBUnttachEditor, Qt::LeftButton);
            QApplication::processEvents();
        }
        QWidget* host = docked ? nullptr : editor.LaneHost(&lane);
        ASSERT_EQ(host != nullptr, !docked);
        QWidget* panel = docked ? editor.PEvent : static_cast<TQVLaneHostForm*>(host)->PButtons;
        ASSERT_TRUE(panel->isVisible());

        // The buttons, each shown at a place of its own.
        const char* const filters[] = {"CBAllEvents", "CBScoreEvents", "CBInvisibleEvents"};
        std::vector<std::string> names = {"CBAddEvent", "CBEditEvent", "CBDeleteEvent", "CBZoomIn", "CBZoomOut"};
        int shownFilters = 0;
        for (const char* filter : filters) {
            auto* button = panel->findChild<TECCharButton*>(filter);
            ASSERT_NE(button, nullptr) << filter;
            if (button->isVisible()) {
                ++shownFilters;
                names.push_back(filter);
            }
        }
        EXPECT_EQ(shownFilters, 1);
        std::vector<int> lefts;
        for (const std::string& name : names) {
            auto* button = panel->findChild<TECCharButton*>(QString::fromStdString(name));
            ASSERT_NE(button, nullptr) << name;
            EXPECT_TRUE(button->isVisible()) << name;
            EXPECT_EQ(std::count(lefts.begin(), lefts.end(), button->x()), 0) << name << " shares its place";
            lefts.push_back(button->x());
        }
        auto button = [&](const char* name) { return panel->findChild<TECCharButton*>(name); };
        EXPECT_FALSE(button("CBEditEvent")->isEnabled());
        // The filter button steps the lane to the event items alone.
        const int filter = lane.FilterMode();
        QTest::mouseClick(button(names.back().c_str()), Qt::LeftButton);
        EXPECT_EQ(lane.FilterMode(), (filter + 1) % 3);
        while (lane.FilterMode() != TQVEventEditor::AllRows) {
            TECCharButton* shown = nullptr;
            for (const char* name : filters)
                if (button(name)->isVisible()) shown = button(name);
            ASSERT_NE(shown, nullptr);
            QTest::mouseClick(shown, Qt::LeftButton);
        }
        EXPECT_TRUE(button("CBAllEvents")->isVisible());

        TEventLaneDialogAnswer dialog;
        // "Add event".
        dialog.Next("90403F");
        QTest::mouseClick(button("CBAddEvent"), Qt::LeftButton);
        EXPECT_EQ(EventLaneItems(score), std::vector<std::string>{"90403F"});
        // Insert in the lane: another event; the score's mode is not switched.
        QApplication::setActiveWindow(host ? host : &form);
        lane.setFocus();
        ASSERT_EQ(QApplication::focusWidget(), &lane);
        const TQVAddState mode = score.AddState;
        dialog.Next("C105");
        EventLanePress(Qt::Key_Insert);
        EXPECT_EQ(EventLaneItems(score).size(), 2u);
        EXPECT_EQ(score.AddState, mode);

        // A double click on the first event's row edits it.
        TQVItem* first = EventLaneFirstItem(score);
        ASSERT_NE(first, nullptr);
        const auto ref = lane.RowOfItem(first);
        ASSERT_NE(lane.Row(ref), nullptr);
        const QPoint at = lane.LaneToClient(lane.Row(ref)->Rect).center();
        dialog.Next("B00764");
        QTest::mouseDClick(&lane, Qt::LeftButton, {}, at);
        QApplication::processEvents();
        EXPECT_EQ(dialog.Shown, "90403F");
        EXPECT_TRUE(button("CBEditEvent")->isEnabled());
        EXPECT_TRUE(button("CBDeleteEvent")->isEnabled());
        std::vector<std::string> events = EventLaneItems(score);
        EXPECT_EQ(std::count(events.begin(), events.end(), "B00764"), 1);
        // Enter edits the chosen event too.
        QApplication::setActiveWindow(host ? host : &form);
        lane.setFocus();
        dialog.Next("B00765");
        EventLanePress(Qt::Key_Return);
        events = EventLaneItems(score);
        EXPECT_EQ(std::count(events.begin(), events.end(), "B00765"), 1);
        // Delete asks, then deletes it.
        QApplication::setActiveWindow(host ? host : &form);
        lane.setFocus();
        AnswerBoxes({mrYes});
        EventLanePress(Qt::Key_Delete);
        EXPECT_EQ(EventLaneItems(score).size(), 1u);
        EXPECT_EQ(BoxTexts.size(), 1u);
        BoxTexts.clear();

        // The zoom buttons.
        const int zoom = lane.Zoom();
        QTest::mouseClick(button("CBZoomIn"), Qt::LeftButton);
        EXPECT_EQ(lane.Zoom(), zoom + 25);
        QTest::mouseClick(button("CBZoomOut"), Qt::LeftButton);
        EXPECT_EQ(lane.Zoom(), zoom);
        Form.reset();
    }
}

// The docked lane listing the score's own events, as a new user finds it:
// "Add event" with a control change shows the new event's row, chosen (the
// lane turns to all events), and "Edit event" then edits that event.
TEST_F(EventLaneWindowTest, AnAddedEventIsShownChosenAndEditable) {
    auto& form = ShowMainForm(MakeForm(), 1400, 900);
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(form.OpenDocument(WriteScore("events.sfd"), false));
    TFFileEditor& editor = *form.ActiveEditor();
    TQVScore& score = *editor.QVScore;
    TECMenuItem* entry = form.MIEditors->Find("MIEventEditor");
    ASSERT_NE(entry, nullptr);
    entry->OnClick(entry);
    QApplication::processEvents();
    ASSERT_EQ(editor.EventLanes().size(), 1u);
    TQVEventEditor& lane = *editor.EventLanes().front();
    QWidget* panel = editor.PEvent;
    auto button = [&](const char* name) { return panel->findChild<TECCharButton*>(name); };
    // The filter of the score's events, as a new user finds it.
    for (int i = 0; i < 3 && lane.FilterMode() != TQVEventEditor::ScoreEventsOnly; ++i)
        for (const char* name : {"CBAllEvents", "CBScoreEvents", "CBInvisibleEvents"})
            if (button(name)->isVisible()) {
                QTest::mouseClick(button(name), Qt::LeftButton);
                break;
            }
    ASSERT_EQ(lane.FilterMode(), TQVEventEditor::ScoreEventsOnly);

    TEventLaneDialogAnswer dialog;
    dialog.Next("B00064");
    QTest::mouseClick(button("CBAddEvent"), Qt::LeftButton);
    ASSERT_EQ(EventLaneItems(score), std::vector<std::string>{"B00064"});
    const auto added = lane.RowOfItem(EventLaneFirstItem(score));
    ASSERT_TRUE(added.Valid()) << "the new event has no row in the lane";
    EXPECT_EQ(lane.CurrentRow(), added);
    EXPECT_EQ(lane.FilterMode(), TQVEventEditor::AllRows);
    EXPECT_TRUE(button("CBAllEvents")->isVisible());
    EXPECT_TRUE(button("CBEditEvent")->isEnabled());

    dialog.Next("B00065");
    QTest::mouseClick(button("CBEditEvent"), Qt::LeftButton);
    EXPECT_EQ(dialog.Shown, "B00064");
    EXPECT_EQ(EventLaneItems(score), std::vector<std::string>{"B00065"});
}

} // namespace
} // namespace qvtest
