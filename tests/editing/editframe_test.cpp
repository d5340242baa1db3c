// The frame of the editing operations: refusal, one lazily opened undo step,
// nesting and the end steps.
#include "editing/editframe.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "platform/base/streams.h"
#include "services.h"
#include "tests/model/testitems.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace qv;

namespace {

// A score that counts its layout runs and the pages they start from.
class TCountingScore : public TQVScore {
public:
    std::vector<int> Layouts;
    std::vector<bool> Held;

protected:
    void RunLayout(int firstPage, int firstColumn, int lastColumn) override {
        Layouts.push_back(firstPage);
        Held.push_back(FSuppressRecalculate);
        TQVScore::RunLayout(firstPage, firstColumn, lastColumn);
    }
};

struct Fixture {
    qvtest::TInstalledServices services;
    TCountingScore score;
    TQVScoreView view;
    TQVMeasure* measure = nullptr;
    int changed = 0;
    std::vector<std::string> events;

    Fixture() {
        auto* piece = new TQVPiece(&score);
        auto* part = new TQVPart(piece);
        part->AddNewStaff()->AddNewVoice();
        measure = part->EnsureMeasure(0);
        view.SetScore(&score);
        score.Relayout(0, -1, -1);
        score.OnChanged = [this](TQVObject*) {
            ++changed;
            events.push_back("changed");
        };
        Reset();
    }

    // Forgets what the setting up did.
    void Reset() {
        score.Layouts.clear();
        score.Held.clear();
        score.SetModified(false);
        changed = 0;
        events.clear();
    }

    std::vector<uint8_t> Bytes() const {
        TQVMemoryStream s;
        score.GetPiece(0)->GetPart(0)->GetMeasure(0)->SaveToStream(s);
        return s.Data();
    }
};

// A test item that cannot write itself while Fail is set (as a stream that
// runs out of memory).
class TFailingItem : public qvtest::TTestItem {
public:
    explicit TFailingItem(TQVObject* owner) : TTestItem(owner) { SetType(qvtest::TestItemType); }
    bool Fail = true;
    void SaveToStream(TQVStream& stream) const override {
        if (Fail) throw EQVWriteError();
        TTestItem::SaveToStream(stream);
    }
};

// An operation that adds a clef to the measure inside a frame.
void AddClef(Fixture& f, int page = 0) {
    TQVEditFrame frame(f.score, UndoKind::InsertMark);
    if (frame.Refused()) return;
    frame.Save(f.measure);
    CreateItem(itClef, f.measure);
    frame.Touched(page);
}

} // namespace

// A change made in a frame is one undo step of the frame's kind, laid out
// from the page it touched, then repainted and Changed; undo gives back the
// measure's bytes.
TEST(EditFrame, OneStepRelayoutChangedAndUndo) {
    Fixture f;
    const auto before = f.Bytes();
    {
        TQVEditFrame frame(f.score, UndoKind::InsertMark);
        ASSERT_FALSE(frame.Refused());
        EXPECT_EQ(frame.Record(), nullptr);
        frame.Save(f.measure);
        frame.Save(f.measure); // written once
        CreateItem(itClef, f.measure);
        frame.Touched(3);
        frame.Touched(1);
        frame.Then([&] { f.events.push_back("then"); });
        frame.AfterChanged([&] { f.events.push_back("after"); });
        EXPECT_TRUE(f.score.Layouts.empty());
    }
    ASSERT_EQ(f.score.GetUndoCount(), 1);
    EXPECT_EQ(f.score.GetUndoRecord(0)->Kind, UndoKind::InsertMark);
    EXPECT_EQ(f.score.GetUndoRecord(0)->Count, 1);
    EXPECT_EQ(f.score.Layouts, std::vector<int>{1});
    EXPECT_EQ(f.events, (std::vector<std::string>{"then", "changed", "after"}));
    EXPECT_TRUE(f.score.Modified());
    EXPECT_NE(f.Bytes(), before);
    f.score.Undo(1);
    EXPECT_EQ(f.Bytes(), before);
}

// Refusals and early exits: nothing changes, no record, no relayout, no
// Changed, Modified as it was.
TEST(EditFrame, RefusedOrUnchangedLeavesNoTrace) {
    struct Case {
        const char* name;
        bool protect, noView, loading;
        bool changes;
    };
    const Case cases[] = {
        {"protected score", true, false, false, false},
        {"no active window", false, true, false, false},
        {"an operation that changes nothing", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.protect) f.score.SetProtected(true);
        if (c.noView) f.view.SetScore(nullptr);
        f.Reset();
        const auto before = f.Bytes();
        if (c.name == std::string("an operation that changes nothing")) {
            TQVEditFrame frame(f.score, UndoKind::InsertMark);
            EXPECT_FALSE(frame.Refused());
            frame.Then([&] { f.events.push_back("then"); });
        } else {
            AddClef(f);
            TQVEditFrame frame(f.score, UndoKind::InsertMark);
            EXPECT_TRUE(frame.Refused());
            frame.Save(f.measure);
            frame.Touched(0);
            EXPECT_EQ(frame.OpenRecord(), nullptr);
        }
        EXPECT_EQ(f.Bytes(), before);
        EXPECT_EQ(f.score.GetUndoCount(), 0);
        EXPECT_TRUE(f.score.Layouts.empty());
        EXPECT_EQ(f.changed, 0);
        EXPECT_TRUE(f.events.empty());
        EXPECT_FALSE(f.score.Modified());
    }
}

// An unguarded frame (recomputed playback data) and a score being read are
// not refused on a protected score.
TEST(EditFrame, UnguardedAndLoadingPassTheProtection) {
    Fixture f;
    f.score.SetProtected(true);
    EXPECT_FALSE(TQVEditFrame(f.score, UndoKind::ItemProperties, nullptr, false).Refused());
    f.score.FLoading = true;
    EXPECT_FALSE(TQVEditFrame(f.score, UndoKind::AddPart).Refused());
}

// A frame opened inside another writes into the outer record (of the outer
// kind) and leaves relayout, repaint and Changed to the outermost; its own
// end steps are dropped.
TEST(EditFrame, NestedFramesMakeOneStep) {
    Fixture f;
    const auto before = f.Bytes();
    {
        TQVEditFrame outer(f.score, UndoKind::InsertNote);
        {
            TQVEditFrame inner(f.score, UndoKind::ItemProperties);
            EXPECT_TRUE(inner.Nested());
            inner.Save(f.measure);
            CreateItem(itClef, f.measure);
            TQVItem* text = CreateItem(itText, &f.score);
            inner.SaveItem(text);
            outer.Save(text); // an item is written once per step
            inner.Touched(2);
            inner.Then([&] { f.events.push_back("inner"); });
        }
        EXPECT_TRUE(f.score.Layouts.empty());
        EXPECT_EQ(f.changed, 0);
        EXPECT_TRUE(outer.HasChanges());
        outer.Save(f.measure); // already in the record
        outer.Touched(4);
        outer.Then([&] {
            // A frame opened by an end step still joins the step.
            TQVEditFrame late(f.score, UndoKind::ItemProperties, nullptr, false);
            EXPECT_TRUE(late.Nested());
            f.events.push_back("outer");
        });
    }
    ASSERT_EQ(f.score.GetUndoCount(), 1);
    EXPECT_EQ(f.score.GetUndoRecord(0)->Kind, UndoKind::InsertNote);
    EXPECT_EQ(f.score.GetUndoRecord(0)->Count, 2);
    EXPECT_EQ(f.score.Layouts, std::vector<int>{2});
    EXPECT_EQ(f.changed, 1);
    EXPECT_EQ(f.events, (std::vector<std::string>{"outer", "changed"}));
    f.score.Undo(1);
    EXPECT_EQ(f.Bytes(), before);
}

// A frame given a caller's record writes into it and runs no end steps.
TEST(EditFrame, CallersRecordTakesTheEntries) {
    Fixture f;
    TQVUndoRecord* record = f.score.BeginUndo(UndoKind::MeasureProperties);
    {
        TQVEditFrame frame(f.score, UndoKind::ItemProperties, record);
        EXPECT_TRUE(frame.Nested());
        frame.Save(f.measure);
        CreateItem(itClef, f.measure);
        frame.Touched(0);
    }
    EXPECT_EQ(f.score.GetUndoCount(), 1);
    EXPECT_EQ(record->Count, 1);
    EXPECT_TRUE(f.score.Layouts.empty());
    EXPECT_EQ(f.changed, 0);
}

// A record that cannot be opened (a failing OnUndoChanged handler) does not
// stop the edit; the record put on the stack before the handler failed still
// takes the entries. An exception from the operation itself still ends the
// frame: the change made so far is laid out.
TEST(EditFrame, ExceptionsWhileRecordingAreSwallowed) {
    Fixture f;
    const auto before = f.Bytes();
    f.score.OnUndoChanged = [](TQVObject*) { throw std::runtime_error("handler"); };
    EXPECT_NO_THROW(AddClef(f, 0));
    EXPECT_NE(f.Bytes(), before);
    EXPECT_EQ(f.score.Layouts, std::vector<int>{0});
    EXPECT_EQ(f.changed, 1);
    ASSERT_EQ(f.score.GetUndoCount(), 1);
    EXPECT_EQ(f.score.GetUndoRecord(0)->Count, 1);

    f.score.OnUndoChanged = nullptr;
    f.score.Layouts.clear();
    EXPECT_THROW(
        {
            TQVEditFrame frame(f.score, UndoKind::InsertMark);
            frame.Save(f.measure);
            frame.Touched(5);
            throw std::runtime_error("operation");
        },
        std::runtime_error);
    EXPECT_EQ(f.score.Layouts, std::vector<int>{5});
}

// A step that could not record all of its change (a measure that failed to
// write itself) refuses to be undone: Undo tells the user and leaves the
// score and the step as they are, rather than give back half the change.
TEST(EditFrame, AStepMissingAnEntryRefusesToBeUndone) {
    Fixture f;
    std::vector<std::string> told;
    f.score.OnShowMessage = [&](const std::string& message) { told.push_back(message); };
    TQVMeasure* second = f.score.GetPiece(0)->GetPart(0)->EnsureMeasure(1);
    auto* failing = new TFailingItem(second);
    {
        TQVEditFrame frame(f.score, UndoKind::InsertMark);
        frame.Save(f.measure);
        CreateItem(itClef, f.measure);
        frame.Save(second);
        CreateItem(itClef, second);
        frame.Touched(0);
    }
    ASSERT_EQ(f.score.GetUndoCount(), 1);
    EXPECT_TRUE(f.score.GetUndoRecord(0)->Incomplete);
    EXPECT_TRUE(f.score.Modified());
    failing->Fail = false;
    const auto after = f.Bytes();
    const int items = second->GetItemCount();
    f.score.Undo(1);
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(f.Bytes(), after);
    EXPECT_EQ(second->GetItemCount(), items);
    EXPECT_EQ(f.score.GetUndoCount(), 1);
}

// An end step that fails does not hide the change: the score is repainted
// and marked changed before the failure goes on (Finish) or is reported to
// the user (the destructor, which cannot pass it on), and the step undoes
// whole.
TEST(EditFrame, AFailingEndStepStillMarksTheScoreChanged) {
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "Finish" : "destructor");
        Fixture f;
        std::vector<std::string> shown;
        f.score.OnShowMessage = [&shown](const std::string& message) { shown.push_back(message); };
        const auto before = f.Bytes();
        auto edit = [&] {
            TQVEditFrame frame(f.score, UndoKind::InsertMark);
            frame.Save(f.measure);
            CreateItem(itClef, f.measure);
            frame.Touched(0);
            frame.Then([] { throw std::runtime_error("end step"); });
            if (finish) frame.Finish();
        };
        if (finish) {
            EXPECT_THROW(edit(), std::runtime_error);
        } else {
            EXPECT_NO_THROW(edit());
        }
        EXPECT_EQ(f.changed, 1);
        EXPECT_TRUE(f.score.Modified());
        EXPECT_EQ(shown, finish ? std::vector<std::string>{} : std::vector<std::string>{"end step"});
        ASSERT_EQ(f.score.GetUndoCount(), 1);
        EXPECT_FALSE(f.score.GetUndoRecord(0)->Incomplete);
        f.score.Undo(1);
        EXPECT_EQ(f.Bytes(), before);
    }
}

// HoldRecalculate lays out with FSuppressRecalculate set and restores it.
TEST(EditFrame, HoldRecalculateAroundTheRelayout) {
    Fixture f;
    int recalculated = 0;
    f.score.OnRecalculate = [&](TQVObject*) { ++recalculated; };
    {
        TQVEditFrame frame(f.score, UndoKind::InsertMark);
        frame.HoldRecalculate();
        frame.Save(f.measure);
        frame.Touched(0);
        frame.ThenRecalculate();
    }
    EXPECT_EQ(f.score.Held, std::vector<bool>{true});
    EXPECT_FALSE(f.score.FSuppressRecalculate);
    EXPECT_GE(recalculated, 1);
}
