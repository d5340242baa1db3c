// The event lane's commands on an open document: adding an event item from
// the dialog's hexadecimal text at the lane's tick, refused texts, new
// bytes for the chosen item, deleting after the question, the buttons that
// follow the lane, and the filter buttons with their stored setting.
#include "editor/document/lanes/eventlane.h"

#include "tests/document/entryfakes.h"
#include "tests/document/lanehostfixture.h"
#include "tests/document/lanefixture.h"

#include "controls/buttons/charbutton.h"
#include "model/column.h"
#include "model/midievent.h"

using namespace qv;

namespace qvtest {
namespace {

// Tests of the commands that add, edit, delete and filter MIDI events, run against a real score
// with the dialog answers faked. Open() builds the lane by hand and attaches it, CursorAt() sets
// the place for a new event, and Events() and Saved() read the result back from the score. Undo is
// checked by comparing the bytes of whole saved files, so a leftover anywhere in the document
// would show. The hosting tests at the end open the lane through the editor's own toggle instead.
class EventCommandsTest : public TEntryTest {
protected:
    TFFileEditor& Open() {
        TFFileEditor& editor = OpenEntryScore(3);
        Lane = new TQVEventEditor(editor.PClient);
        Lane->setGeometry(0, 600, 1280, 200);
        // The lane is put into the editor's list and attached here directly, without
        // ToggleEventLane and its docking.
        editor.OpenLanes.push_back(Lane);
        editor.AttachEventLane(Lane);
        return editor;
    }
    // The lane cursor (and the window's) at a measure and tick.
    void CursorAt(TFFileEditor& editor, int measure, int tick) {
        // The window cursor moves first, because the lane then takes its place from it; the other
        // way round the lane would keep the old tick.
        editor.QVWindow->MoveCursorTo(measure, tick, false);
        Lane->SyncToCursor();
    }
    // Looks in the first piece and keeps the order of the items in the column; a column that does
    // not exist gives an empty list.
    std::vector<TQVMIDIEvent*> Events(TFFileEditor& editor, int column) {
        std::vector<TQVMIDIEvent*> events;
        TQVColumn* c = editor.QVScore->GetPiece(0)->GetColumn(column);
        for (int i = 0; c && i < c->GetItemCount(); ++i)
            if (auto* e = dynamic_cast<TQVMIDIEvent*>(c->GetItem(i))) events.push_back(e);
        return events;
    }
    // The name just keeps the files apart; the returned bytes are what the tests compare.
    std::string Saved(TFFileEditor& editor, const std::string& name) {
        const fs::path file = Folder / (name + ".sfd");
        editor.QVScore->SaveToFile(file.string());
        return ReadBytes(file);
    }
    TQVEventEditor* Lane = nullptr;
};

TEST_F(EventCommandsTest, AddEventPutsTheDialogBytesAtTheLaneTick) {
    TFFileEditor& editor = Open();
    const std::string before = Saved(editor, "before");
    CursorAt(editor, 1, 256);
    ASSERT_EQ(Lane->CursorTick(), 256);
    // Read in pairs: 90, 40 and 3F become the three bytes 0x90, 0x40 and 0x3F.
    Dialogs().EventAnswer = "90403F";
    editor.CBAddEventClick();
    auto events = Events(editor, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->Data(), (std::vector<uint8_t>{0x90, 0x40, 0x3F}));
    // The event's own Data() returns the MIDI bytes and hides the one of TQVItem, so the base must
    // be named to reach the record with the position.
    EXPECT_EQ(events[0]->TQVItem::Data().I16(MIDIEventRec::Position), 256);
    EXPECT_EQ(Dialogs().EventShownText, "") << "a new event starts empty";

    // The cursor has not moved, so the second event goes into the same column, after the first.
    Dialogs().EventAnswer = "c1";
    editor.CBAddEventClick();
    events = Events(editor, 1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]->Data(), (std::vector<uint8_t>{0xC1})) << "either case";
    {
        TQVScore copy;
        const fs::path file = Folder / "added.sfd";
        editor.QVScore->SaveToFile(file.string());
        copy.LoadFromFile(file.string());
        int count = 0;
        TQVColumn* c = copy.GetPiece(0)->GetColumn(1);
        for (int i = 0; i < c->GetItemCount(); ++i) count += dynamic_cast<TQVMIDIEvent*>(c->GetItem(i)) != nullptr;
        EXPECT_EQ(count, 2) << "kept on reopening";
    }
    // One step for each of the two added events; the file must then equal the one saved before
    // them.
    editor.QVScore->Undo(2);
    EXPECT_TRUE(Saved(editor, "undone") == before) << "two steps, both undone";

    Dialogs().EventAnswer.reset();
    editor.CBAddEventClick();
    EXPECT_TRUE(Events(editor, 1).empty()) << "Cancel adds nothing";
}

TEST_F(EventCommandsTest, TextsThatAreNotHexadecimalPairsAreRefused) {
    TFFileEditor& editor = Open();
    const std::string before = Saved(editor, "before");
    // Taken before the refused texts, to show afterwards that they left no undo step behind.
    const bool couldUndo = editor.QVScore->CanUndo();
    // An odd number of digits, a letter that is no digit, no text at all, a prefix with an x, and
    // a space between pairs.
    for (const char* text : {"C1A", "9G", "", "0x90", "90 40"}) {
        // Cleared in each round, so the count of 1 belongs to this text alone.
        Host->Messages.clear();
        Dialogs().EventAnswer = text;
        editor.CBAddEventClick();
        EXPECT_EQ(Host->Messages.size(), 1u) << text;
        EXPECT_TRUE(Saved(editor, "refused") == before) << text;
    }
    EXPECT_EQ(editor.QVScore->CanUndo(), couldUndo);
    EXPECT_EQ(TFFileEditor::EventTextBytes("aBcD"), (std::vector<uint8_t>{0xAB, 0xCD}));
}

TEST_F(EventCommandsTest, EditAndDeleteWorkOnTheChosenEventAndFollowTheButtons) {
    TFFileEditor& editor = Open();
    editor.CBScoreEventsClick(); // event items only
    CursorAt(editor, 0, 128);
    Dialogs().EventAnswer = "B00764";
    editor.CBAddEventClick();
    // Saved with the event in place: the undo of the edit and the undo of the deletion both have
    // to lead back to this state.
    const std::string added = Saved(editor, "added");
    EXPECT_TRUE(editor.CBEditEvent->isEnabled()) << "the new event is at the lane cursor";
    // Away from tick 128, where the event lies, so that no event is chosen.
    CursorAt(editor, 0, 0);
    Lane->Rebuild();
    EXPECT_FALSE(editor.CBEditEvent->isEnabled()) << "nothing chosen";
    EXPECT_FALSE(editor.CBDeleteEvent->isEnabled());
    editor.CBEditEventClick();
    // The one entry stems from adding the event above; the list is not cleared in between.
    EXPECT_EQ(std::count(Dialogs().Shown.begin(), Dialogs().Shown.end(), "TFEventProperties"), 1) << "disabled: no dialog";

    TQVMIDIEvent* event = Events(editor, 0).at(0);
    const auto* row = Lane->Row(Lane->RowOfItem(event));
    ASSERT_NE(row, nullptr);
    // The row's rectangle is in lane coordinates and must be converted before it can be clicked.
    LaneClick(Lane, Lane->LaneToClient(row->Rect).center());
    EXPECT_TRUE(editor.CBEditEvent->isEnabled());
    EXPECT_TRUE(editor.CBDeleteEvent->isEnabled());

    Dialogs().EventAnswer = "C105";
    editor.CBEditEventClick();
    EXPECT_EQ(Dialogs().EventShownText, "B00764");
    // Fetched anew after the edit instead of trusting the old pointer to still be the item in the
    // column.
    event = Events(editor, 0).at(0);
    EXPECT_EQ(event->Data(), (std::vector<uint8_t>{0xC1, 0x05}));
    editor.QVScore->Undo(1);
    EXPECT_TRUE(Saved(editor, "edit-undone") == added);

    // Delete asks first; No keeps the event.
    Lane->Rebuild();
    LaneClick(Lane, Lane->LaneToClient(Lane->Row(Lane->RowOfItem(Events(editor, 0).at(0)))->Rect).center());
    Host->Answers = {mrNo};
    editor.CBDeleteEventClick();
    EXPECT_EQ(Events(editor, 0).size(), 1u);
    ASSERT_EQ(Host->Messages.size(), 1u);
    EXPECT_EQ(Host->Messages[0].Icon, 1);
    Host->Answers = {mrYes};
    // The event is still chosen after the No, so the second click needs no new selection.
    editor.CBDeleteEventClick();
    EXPECT_TRUE(Events(editor, 0).empty());
    EXPECT_FALSE(editor.CBEditEvent->isEnabled()) << "the last event is gone";
    EXPECT_FALSE(editor.CBDeleteEvent->isEnabled());
    editor.QVScore->Undo(1);
    EXPECT_TRUE(Saved(editor, "delete-undone") == added);
}

TEST_F(EventCommandsTest, TheFilterButtonsCycleAndStoreTheFilter) {
    TFFileEditor& editor = Open();
    EXPECT_EQ(Lane->FilterMode(), 1) << "EventStyle's default";
    EXPECT_FALSE(editor.CBScoreEvents->isHidden());
    struct TStep {
        TECCharButton* Shown;
        int Mode;
    };
    // The order matters, as each click starts from the mode the one before left: 1 to 2, 2 to 0,
    // then 0 back to 1.
    const std::vector<std::pair<void (TFFileEditor::*)(), TStep>> steps = {
        {&TFFileEditor::CBScoreEventsClick, {editor.CBInvisibleEvents, 2}},
        {&TFFileEditor::CBInvisibleEventsClick, {editor.CBAllEvents, 0}},
        {&TFFileEditor::CBAllEventsClick, {editor.CBScoreEvents, 1}},
    };
    for (const auto& [click, expected] : steps) {
        // Overwritten with -1, which is none of the three modes, so the value read below must come
        // from this click.
        Host->Store.WriteRegInteger("FFileEditor", "EventStyle", -1);
        (editor.*click)();
        EXPECT_EQ(Host->Store.ReadRegInteger("FFileEditor", "EventStyle", -1), expected.Mode) << "written";
        EXPECT_EQ(Lane->FilterMode(), expected.Mode);
        for (TECCharButton* b : {editor.CBAllEvents, editor.CBScoreEvents, editor.CBInvisibleEvents})
            EXPECT_EQ(b->isHidden(), b != expected.Shown);
    }
}

class EventLaneHostingTest : public TLaneHostTest {};

TEST_F(EventLaneHostingTest, TheToggleOpensTheLaneDockedOrFloatingAndLayoutsRebuildIt) {
    // Set to 0 because the default is 1: a lane that ignored the stored value would be noticed.
    Preset("FFileEditor", "EventStyle", 0);
    {
        TFFileEditor& editor = Shown();
        editor.ToggleEventLane();
        auto* lane = LaneOf<TQVEventEditor>(editor, TQVLaneKind::lkEvents);
        ASSERT_NE(lane, nullptr);
        EXPECT_EQ(lane->ScrollTop(), TFFileEditor::DockedLaneTop);
        EXPECT_EQ(lane->FilterMode(), 0) << "from EventStyle";
        EXPECT_GT(lane->ColumnCount(), 0) << "bound to the score";
        ASSERT_NE(editor.CBAddEvent, nullptr);
        EXPECT_EQ(editor.CBAddEvent->parentWidget(), editor.PEvent);
        EXPECT_EQ(Stored("Editor"), 3);
        // A layout rebuilds the lane: an event item added to the score shows.
        auto* event = static_cast<TQVMIDIEvent*>(CreateItem(itMidiEvent, editor.QVScore->GetPiece(0)->GetColumn(0)));
        const uint8_t bytes[] = {0xC0, 0x07};
        event->SetData(bytes, 2);
        editor.QVScore->Relayout(0, -1, -1);
        EXPECT_TRUE(lane->RowOfItem(event).Valid());
        editor.ToggleEventLane();
        EXPECT_EQ(editor.FirstLane(TQVLaneKind::lkEvents), nullptr);
    }
    // The first editor goes before the setting changes, so Shown() below makes one that starts
    // with it; the block above keeps references to the old one from being used here.
    Editor.reset();
    PresetBool("FFileEditor", "AttachedEditors", false);
    TFFileEditor& editor = Shown();
    editor.ToggleEventLane();
    auto* lane = LaneOf<TQVEventEditor>(editor, TQVLaneKind::lkEvents);
    ASSERT_NE(lane, nullptr);
    TQVLaneHostForm* host = HostOf(editor, lane);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->windowTitle(), "MIDI Events editor");
    // A floating lane starts at the top of its own window, while the docked one above started at
    // DockedLaneTop.
    EXPECT_EQ(lane->ScrollTop(), 0);
    EXPECT_TRUE(SaveDocumentGrab(*host, "eventlane-floating"));
}

} // namespace
} // namespace qvtest
