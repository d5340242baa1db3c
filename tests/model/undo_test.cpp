/*
 * Checks the undo and redo stacks of a score on small labelled test items. A change opens a record
 * with BeginUndo and saves into it what is needed to reverse the change; Undo replays the newest
 * record and leaves a counter-record that Redo replays in turn. UndoFixture supplies a score with
 * a view, since records take in nothing without a window, and its labels show which measure holds
 * which content. Further tests cover the stack limit, damaged records and records that could not
 * be written whole.
 */
#include "model/column.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/undo.h"
#include "model/voice.h"
#include "platform/base/exception.h"
#include "testitems.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

// Counts cursor calls as a balance, one up for showing and one down for hiding. A test that ends
// at 0 has seen every hide matched by a show, also when a replay failed.
class TView : public TQVScoreView {
public:
    int Shown = 0;
    void SetCursorShown(bool shown) override { Shown += shown ? 1 : -1; }
};

// A score with one piece of two parts, each with one staff and voice and
// three measures holding a labelled test item, and three columns.
struct UndoFixture {
    // Stands first so that the item class is in place before the constructor creates items, and
    // goes away only after the score has been destroyed.
    ScopedItemClass items{TestItemType};
    TQVScore score;
    TView view;
    TQVPiece* piece;

    UndoFixture() {
        piece = new TQVPiece(&score);
        for (int p = 0; p < 2; ++p) {
            auto* part = new TQVPart(piece);
            auto* staff = new TQVStaff(part);
            // Makes sure of at least one voice without adding a second one if the staff already
            // has it.
            if (staff->GetVoiceCount() == 0) staff->AddNewVoice();
            for (int m = 0; m < 3; ++m) Label(part->EnsureMeasure(m), "p" + std::to_string(p) + "m" + std::to_string(m));
        }
        // The argument is an index, so 2 yields the three columns that match the three measures.
        piece->EnsureColumn(2);
        // The view supplies the cursor that the commands work from, and without it saving into a
        // record does nothing.
        view.SetScore(&score);
    }

    static TTestItem* Label(TQVMeasure* m, const std::string& text, uint8_t code = 0) {
        auto* item = static_cast<TTestItem*>(CreateItem(TestItemType, m));
        item->Text = text;
        return item;
    }

    // Gives one string per measure, the texts of its items joined in list order, and an empty
    // string for a measure without items. The cast is unchecked, so the measures may hold nothing
    // but test items.
    std::vector<std::string> Labels(int part) const {
        std::vector<std::string> labels;
        TQVPart* p = piece->GetPart(part);
        for (int m = 0; m < p->GetMeasureCount(); ++m) {
            std::string text;
            for (const TQVItem* item : p->GetMeasure(m)->Items()) text += static_cast<const TTestItem*>(item)->Text;
            labels.push_back(text);
        }
        return labels;
    }
};

using Labels = std::vector<std::string>;

// A test item that cannot write itself while Fail is set (as a stream that
// runs out of memory).
class TFailingItem : public TTestItem {
public:
    // The type is set by hand because this item is made with new and not through CreateItem.
    explicit TFailingItem(TQVObject* owner) : TTestItem(owner) { SetType(TestItemType); }
    bool Fail = true;
    void SaveToStream(TQVStream& stream) const override {
        // Throws before anything is written, so the failure hits the save of the measure that owns
        // the item.
        if (Fail) throw EQVWriteError();
        TTestItem::SaveToStream(stream);
    }
};

} // namespace

TEST(Undo, StackLimits) {
    for (int maxUndo : {16, 64}) {
        TQVScore score;
        score.MaxUndo = maxUndo;
        int changes = 0;
        score.OnUndoChanged = [&](TQVObject*) { ++changes; };
        for (int i = 0; i < maxUndo + 5; ++i) score.BeginUndo(UndoKind::InsertNote);
        // One record fewer than MaxUndo is kept: with 16, the 21 calls leave 15 records.
        EXPECT_EQ(score.GetUndoCount(), maxUndo - 1);
        // Each call reports a change, also those that push an old record out.
        EXPECT_EQ(changes, maxUndo + 5);
    }
    TQVScore score;
    score.SuspendUndo(true);
    // While undo is suspended no record is opened, so callers get a null pointer and must be ready
    // for it.
    EXPECT_EQ(score.BeginUndo(UndoKind::InsertNote), nullptr);
    EXPECT_FALSE(score.CanUndo());
    score.SuspendUndo(false);
    EXPECT_NE(score.BeginUndo(UndoKind::InsertNote), nullptr);
}

TEST(Undo, AddMeasuresUndoRedoUndo) {
    UndoFixture f;
    f.view.FCursorMeasure = 1;
    // Two measures go in after the cursor measure 1, at indexes 2 and 3, in both parts and in the
    // columns.
    f.score.AddMeasures(2, false, false);
    EXPECT_EQ(f.Labels(0), (Labels{"p0m0", "p0m1", "", "", "p0m2"}));
    EXPECT_EQ(f.piece->GetColumnCount(), 5);
    ASSERT_TRUE(f.score.CanUndo());

    f.score.Undo(1);
    EXPECT_EQ(f.Labels(0), (Labels{"p0m0", "p0m1", "p0m2"}));
    EXPECT_EQ(f.Labels(1), (Labels{"p1m0", "p1m1", "p1m2"}));
    EXPECT_EQ(f.piece->GetColumnCount(), 3);
    EXPECT_FALSE(f.score.CanUndo());
    ASSERT_TRUE(f.score.CanRedo());

    f.score.Redo(1);
    EXPECT_EQ(f.Labels(1), (Labels{"p1m0", "p1m1", "", "", "p1m2"}));
    EXPECT_EQ(f.piece->GetColumnCount(), 5);

    f.score.Undo(1);
    EXPECT_EQ(f.Labels(1), (Labels{"p1m0", "p1m1", "p1m2"}));
    EXPECT_EQ(f.piece->GetColumnCount(), 3);
    // An update count of 0 shows that each batch opened by the replays has been closed again.
    EXPECT_EQ(f.score.UpdateCount(), 0);
    EXPECT_EQ(f.view.Shown, 0);
}

TEST(Undo, DeleteMeasuresComeBackWithTheirContent) {
    UndoFixture f;
    f.view.FCursorMeasure = 0;
    // Starting at cursor measure 0, this removes the measures at 0 and 1 and leaves only the
    // third.
    f.score.DeleteMeasures(2, false);
    EXPECT_EQ(f.Labels(0), (Labels{"p0m2"}));
    f.score.Undo(1);
    EXPECT_EQ(f.Labels(0), (Labels{"p0m0", "p0m1", "p0m2"}));
    EXPECT_EQ(f.Labels(1), (Labels{"p1m0", "p1m1", "p1m2"}));
    EXPECT_EQ(f.piece->GetColumnCount(), 3);
    f.score.Redo(1);
    EXPECT_EQ(f.Labels(1), (Labels{"p1m2"}));
}

TEST(Undo, DeletedStaffComesBackWithItsMeasures) {
    UndoFixture f;
    TQVPart* part = f.piece->GetPart(0);
    auto* second = new TQVStaff(part);
    if (second->GetVoiceCount() == 0) second->AddNewVoice();
    // Points the cursor at the second staff, the one about to be deleted.
    f.view.FCursorStaff = 1;
    // The delete command: snapshot the staff with its part's measures, then
    // take its items and the staff away.
    TQVUndoRecord* record = f.score.BeginUndo(UndoKind::DeleteStaff);
    f.score.UndoSaveStaff(record, second);
    // Changes a measure after the snapshot. The label has to be gone after the undo, which shows
    // that the measures come from the record.
    UndoFixture::Label(part->GetMeasure(0), "+changed");
    // The staff's items sit in the part's measures, so they are taken out before the staff itself
    // is deleted.
    f.score.RemoveStaffItems(second);
    delete second;
    ASSERT_EQ(part->GetStaffCount(), 1);

    f.score.Undo(1);
    ASSERT_EQ(part->GetStaffCount(), 2);
    EXPECT_EQ(f.Labels(0), (Labels{"p0m0", "p0m1", "p0m2"}));
    // The counter-record deletes it again.
    f.score.Redo(1);
    EXPECT_EQ(part->GetStaffCount(), 1);
}

TEST(Undo, AddedVoiceIsRemovedAndComesBackEmpty) {
    UndoFixture f;
    TQVStaff* staff = f.piece->GetPart(1)->GetStaff(0);
    TQVUndoRecord* record = f.score.BeginUndo(UndoKind::AddVoice);
    auto* voice = staff->AddNewVoice();
    f.view.FCursorPart = 1;
    // The cursor has to name the new voice, so its index is looked up after the voice has been
    // added.
    f.view.FCursorVoice = staff->IndexOfVoice(voice);
    // For an addition the saved voice is the new one: undo removes it, and redo brings it back
    // without content.
    f.score.UndoSaveVoice(record, voice);
    ASSERT_EQ(staff->GetVoiceCount(), 2);

    f.score.Undo(1);
    EXPECT_EQ(staff->GetVoiceCount(), 1);
    f.score.Redo(1);
    EXPECT_EQ(staff->GetVoiceCount(), 2);
    EXPECT_EQ(f.Labels(1), (Labels{"p1m0", "p1m1", "p1m2"}));
}

TEST(Undo, ReplayStopsWhenTheStackEmpties) {
    UndoFixture f;
    f.view.FCursorMeasure = 2;
    f.score.AddMeasures(1, false, false);
    f.score.AddMeasures(1, false, false);
    EXPECT_EQ(f.score.GetUndoCount(), 2);
    // Asks for three steps with two on the stack. The replay ends after two, and both are then
    // ready for redo.
    f.score.Undo(3);
    EXPECT_EQ(f.score.GetUndoCount(), 0);
    EXPECT_EQ(f.score.GetRedoCount(), 2);
    EXPECT_EQ(f.piece->GetColumnCount(), 3);
}

TEST(Undo, ANewChangeClearsRedo) {
    UndoFixture f;
    f.view.FCursorMeasure = 2;
    f.score.AddMeasures(1, false, false);
    f.score.Undo(1);
    ASSERT_TRUE(f.score.CanRedo());
    // Sets the cursor again so that the deletion starts at the last measure, whatever the undo did
    // to it.
    f.view.FCursorMeasure = 2;
    f.score.DeleteMeasures(1, false);
    EXPECT_FALSE(f.score.CanRedo());
    // Redo after undo keeps working as long as nothing new happened.
    EXPECT_EQ(f.Labels(0), (Labels{"p0m0", "p0m1"}));
    f.score.Undo(1);
    EXPECT_EQ(f.Labels(0), (Labels{"p0m0", "p0m1", "p0m2"}));
    EXPECT_TRUE(f.score.CanRedo());
    f.score.Redo(1);
    EXPECT_EQ(f.Labels(0), (Labels{"p0m0", "p0m1"}));
}

TEST(Undo, ItemsAddedAndRemovedByRecordKind) {
    UndoFixture f;
    // A page object added (kind 10): the record holds the new item.
    TQVUndoRecord* record = f.score.BeginUndo(UndoKind::AddPageObject);
    auto* text = static_cast<TTestItem*>(CreateItem(TestItemType, &f.score));
    text->Text = "title";
    // An added object is saved after it has been created and filled, as redo needs its content to
    // make it again.
    f.score.UndoSaveItem(record, text);
    f.score.Undo(1);
    EXPECT_EQ(f.score.GetItemCount(), 0);
    f.score.Redo(1);
    ASSERT_EQ(f.score.GetItemCount(), 1);
    EXPECT_EQ(static_cast<TTestItem*>(f.score.GetItem(0))->Text, "title");

    // A property change (kind 18) reloads the item.
    record = f.score.BeginUndo(UndoKind::ItemProperties);
    // For a change of properties the item is saved before the change, the other way round from the
    // addition above.
    f.score.UndoSaveItem(record, f.score.GetItem(0));
    static_cast<TTestItem*>(f.score.GetItem(0))->Text = "renamed";
    f.score.Undo(1);
    // Fetches the item from the score again rather than relying on an earlier pointer, since the
    // replays may have made a new object.
    EXPECT_EQ(static_cast<TTestItem*>(f.score.GetItem(0))->Text, "title");
}

TEST(Undo, InPlaceTextEditComesBack) {
    UndoFixture f;
    // For this test items of type itText are test items too, which the cast in the next line
    // depends on.
    ScopedItemClass texts(itText);
    auto* text = static_cast<TTestItem*>(CreateItem(itText, f.piece->GetPart(0)->GetMeasure(1)));
    text->Text = "before";
    f.view.FCursorMeasure = 1;
    // The edit state travels with the record: 4 is saved, 9 is set during the edit, and undo
    // brings 4 back.
    f.view.FTextEditValues[0] = 4;
    TQVUndoRecord* record = f.score.BeginUndo(UndoKind::TextTyping, "typed");
    f.score.UndoSaveTextItem(record, text);
    text->Text = "after";
    f.view.FTextEditValues[0] = 9;
    f.score.Undo(1);
    // Reads through the pointer from before the edit. This kind of undo restores the text inside
    // the same object, so the editor can go on using it.
    EXPECT_EQ(text->Text, "before");
    EXPECT_EQ(f.view.FTextEditValues[0], 4);
    EXPECT_EQ(f.view.TextEditItem(), text);
    f.score.Redo(1);
    EXPECT_EQ(text->Text, "after");
}

TEST(Undo, AFailingReplayDropsTheRecordAndClosesTheBatch) {
    UndoFixture f;
    TQVUndoRecord* record = f.score.BeginUndo(UndoKind::LayoutValues);
    f.score.UndoSaveOffset(record, LayoutValueKind::SystemLeftOffset, 0);
    // Damage the entry's end field.
    record->Snapshots.Data()[2] = 0xFF;
    record->Snapshots.Data()[5] = 0x7F;
    // The damaged end makes the replay throw. The record is dropped all the same, so the next undo
    // does not run into it again, and the update batch and cursor are left balanced.
    EXPECT_THROW(f.score.Undo(1), EQVError);
    EXPECT_FALSE(f.score.CanUndo());
    EXPECT_EQ(f.score.UpdateCount(), 0);
    EXPECT_EQ(f.view.Shown, 0);
}

TEST(Undo, NothingWithoutAWindow) {
    TQVScore score;
    new TQVPiece(&score);
    TQVUndoRecord* record = score.BeginUndo(UndoKind::AddMeasures);
    score.UndoSavePiece(record, score.GetPiece(0));
    // The record exists but stays empty, because without a window nothing is saved into it.
    EXPECT_EQ(record->Count, 0);
    score.Undo(1);
    // Undo does not replay without a window either, and leaves the record on the stack.
    EXPECT_TRUE(score.CanUndo());
}

TEST(Undo, AddBeforeKeepsTheMovedOpeningItemsThroughRedo) {
    UndoFixture f;
    ScopedItemClass clef(itClef, MarkRec::Size);
    TQVMeasure* first = f.piece->GetPart(0)->GetMeasure(0);
    CreateItem(itClef, first);
    f.view.FCursorMeasure = 0;
    // The last argument puts the new measure before the cursor measure. The clef moves to the new
    // first measure, while the labelled item stays in its old one, now at index 1.
    f.score.AddMeasures(1, false, true);
    // Looks the measure up by index on each call, because the replays change which measure stands
    // where.
    auto clefs = [&](int m) {
        int n = 0;
        for (const TQVItem* item : f.piece->GetPart(0)->GetMeasure(m)->Items())
            n += item->ItemType() == itClef;
        return n;
    };
    EXPECT_EQ(clefs(0), 1);
    EXPECT_EQ(clefs(1), 0);
    // The second round replays records that were themselves written by a redo and an undo, so the
    // clef has to survive those as well.
    for (int round = 0; round < 2; ++round) {
        f.score.Undo(1);
        ASSERT_EQ(f.piece->GetPart(0)->GetMeasureCount(), 3);
        EXPECT_EQ(clefs(0), 1);
        EXPECT_EQ(f.Labels(0)[0], "p0m0");
        f.score.Redo(1);
        ASSERT_EQ(f.piece->GetPart(0)->GetMeasureCount(), 4);
        EXPECT_EQ(clefs(0), 1);
        EXPECT_EQ(clefs(1), 0);
        EXPECT_EQ(f.Labels(0)[1], "p0m0");
    }
}

// A record that misses an entry would give back only part of its change: it
// is not replayed. Undo tells the user and stops there, the score and both
// stacks as they were, and no record before it is undone past it. The same
// for redo when the undo could not write its counter-record whole, and for
// the newest record when a later change could open no record at all.
TEST(Undo, IncompleteRecordsAreRefusedWithAMessage) {
    UndoFixture f;
    std::vector<std::string> told;
    f.score.OnShowMessage = [&](const std::string& message) { told.push_back(message); };
    TQVPart* part = f.piece->GetPart(0);
    // Sits in measure 1, so saving measure 0 works and saving measure 1 fails.
    auto* failing = new TFailingItem(part->GetMeasure(1));
    failing->Text = "!";

    TQVUndoRecord* complete = f.score.BeginUndo(UndoKind::InsertMark);
    f.score.UndoSaveMeasure(complete, part->GetMeasure(0), -1);
    UndoFixture::Label(part->GetMeasure(0), "a");
    TQVUndoRecord* partial = f.score.BeginUndo(UndoKind::InsertMark);
    f.score.UndoSaveMeasure(partial, part->GetMeasure(0), -1);
    // This save fails after the one before it succeeded. The error does not reach the caller; the
    // record is marked incomplete and keeps its one good entry.
    f.score.UndoSaveMeasure(partial, part->GetMeasure(1), -1);
    UndoFixture::Label(part->GetMeasure(0), "b");
    UndoFixture::Label(part->GetMeasure(1), "b");
    EXPECT_FALSE(complete->Incomplete);
    EXPECT_TRUE(partial->Incomplete);
    EXPECT_EQ(partial->Count, 1) << "the failed entry leaves no trace";

    f.score.Undo(2);
    EXPECT_EQ(told, std::vector<std::string>{
                        "This step cannot be undone: not all of its changes could be recorded."});
    // The labels a and b are both still there: the refused newest record also blocks the complete
    // one beneath it, although two steps were asked for.
    EXPECT_EQ(f.Labels(0), (Labels{"p0m0ab", "p0m1!b", "p0m2"}));
    EXPECT_EQ(f.score.GetUndoCount(), 2);
    EXPECT_EQ(f.score.GetRedoCount(), 0);

    // A complete step undone while its counter-record cannot take the
    // failing measure: undone, but not redone.
    f.score.ClearUndoStack();
    told.clear();
    // Lets the item write itself while the record is made, so the undo step is complete.
    failing->Fail = false;
    TQVUndoRecord* record = f.score.BeginUndo(UndoKind::InsertMark);
    f.score.UndoSaveMeasure(record, part->GetMeasure(1), -1);
    UndoFixture::Label(part->GetMeasure(1), "c");
    // From here on the item fails again, so the undo works but its counter-record cannot take the
    // measure.
    failing->Fail = true;
    f.score.Undo(1);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(f.Labels(0), (Labels{"p0m0ab", "p0m1!b", "p0m2"}));
    ASSERT_EQ(f.score.GetRedoCount(), 1);
    f.score.Redo(1);
    EXPECT_EQ(told, std::vector<std::string>{
                        "This step cannot be redone: not all of its changes could be recorded."});
    EXPECT_EQ(f.Labels(0), (Labels{"p0m0ab", "p0m1!b", "p0m2"}));
    // The refused record stays on the redo stack, and another attempt would be refused in the same
    // way.
    EXPECT_EQ(f.score.GetRedoCount(), 1);

    // A change that could open no record of its own: the newest record no
    // longer leads back from the score, unless undo was suspended on purpose.
    f.score.ClearUndoStack();
    TQVUndoRecord* newest = f.score.BeginUndo(UndoKind::InsertMark);
    f.score.SuspendUndo(true);
    f.score.UndoRecordFailed(nullptr);
    f.score.SuspendUndo(false);
    EXPECT_FALSE(newest->Incomplete);
    // With undo active again the same call marks the newest record, as the score has moved on
    // without a record of its own.
    f.score.UndoRecordFailed(nullptr);
    EXPECT_TRUE(newest->Incomplete);
}
