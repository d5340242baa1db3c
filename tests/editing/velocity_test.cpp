// Swing timing and computed velocities on scores the layout engine laid out:
// swing reads each column's notes and rests from its positions.
#include "../model/measuretree.h"
#include "editing/editframe.h"
#include "editing/editing.h"
#include "model/column.h"
#include "model/lyric.h"
#include "services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

using P = MeasureTree;

// A one-measure score with the layout engine and the editing operations.
struct SwingScore {
    TInstalledServices services;
    MeasureTree t;
    int changed = 0;

    SwingScore() {
        t.score.OnChanged = [this](TQVObject*) { ++changed; };
        // 4/4: a measure of 512 ticks.
        auto* time = static_cast<TQVMark*>(CreateItem(itTimeSignature, t.piece->GetColumn(0)));
        time->SetValueWord(0x0404);
    }

    void Layout() {
        t.score.Relayout(0, -1, -1);
        ASSERT_GE(t.piece->FPlacedColumnCount, 1);
    }
    // Switches the piece's swing on (which swings at once) and plays every
    // note straight again, so that a test sees what ApplySwing itself does.
    void SwingOnStraight() {
        t.piece->SetJazzSwing(true);
        TQVMeasure* measure = t.piece->GetPart(0)->GetMeasure(0);
        for (int i = 0; i < measure->GetItemCount(); ++i) {
            TQVItem* item = measure->GetItem(i);
            if (item->ItemType() != itNote) continue;
            item->Data().SetI16(NoteRec::PlayShift, 0);
            item->Data().SetU16(NoteRec::PlayLength, 0);
            item->Data().SetU8(NoteRec::Velocity, 64);
        }
        t.score.ClearUndoStack();
        changed = 0;
    }
    std::vector<uint8_t> Bytes() const { return MeasureTree::Bytes(t.piece->GetPart(0)->GetMeasure(0)); }
    TQVMark* SwingMark(int tick, int value, int noteValue) {
        auto* mark = static_cast<TQVMark*>(CreateItem(itSwing, t.piece->GetColumn(0)));
        mark->SetPosition(static_cast<uint16_t>(tick));
        mark->SetValue(static_cast<uint8_t>(value));
        mark->SetValueWord(static_cast<uint16_t>(noteValue));
        return mark;
    }
};

struct TNoteSpec {
    int tick, duration, length, voice;
    bool rest;
};

} // namespace

// The pairs the piece's swing switch swings, and those it leaves alone. A
// change is one undo step of its own, which gives the measure back; no change
// leaves no step.
TEST(EditingSwing, PairsOnALaidOutScore) {
    struct Case {
        const char* name;
        std::vector<TNoteSpec> items;
        int lengthA, velocityA, shiftB, lengthB;
    };
    const Case cases[] = {
        {"two eighths: 84/44", {{0, 64, 64, 0, false}, {64, 64, 64, 0, false}}, 84, 74, 20, 44},
        {"two sixteenths: 42/22", {{0, 32, 32, 0, false}, {32, 32, 32, 0, false}}, 42, 74, 10, 22},
        {"an eighth and a rest", {{0, 64, 64, 0, false}, {64, 64, 64, 0, true}}, 84, 74, 0, 0},
        {"a rest and an eighth", {{0, 64, 64, 0, true}, {64, 64, 64, 0, false}}, 0, 64, 20, 44},
        {"two rests", {{0, 64, 64, 0, true}, {64, 64, 64, 0, true}}, 0, 64, 0, 0},
        {"two quarters", {{0, 128, 128, 0, false}, {128, 128, 128, 0, false}}, 0, 64, 0, 0},
        {"a dotted eighth and a sixteenth", {{0, 64, 96, 0, false}, {96, 32, 32, 0, false}}, 0, 64, 0, 0},
        {"triplet eighths", {{0, 64, 42, 0, false}, {42, 64, 43, 0, false}}, 0, 64, 0, 0},
        {"eighths of two voices", {{0, 64, 64, 0, false}, {64, 64, 64, 1, false}}, 0, 64, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwingScore s;
        MeasureTree& t = s.t;
        t.staff->AddNewVoice();
        std::vector<TQVItem*> items;
        for (const TNoteSpec& n : c.items)
            items.push_back(n.rest ? static_cast<TQVItem*>(t.AddRest(n.tick, n.duration, n.voice, n.length))
                                   : t.AddNote(n.tick, n.duration, P::Pitch(0, 5), n.voice, n.length));
        s.Layout();
        s.SwingOnStraight();
        t.score.SwingAccent = 10;
        const auto before = s.Bytes();

        t.score.ApplySwing(0, -1, nullptr);
        TQVItem* a = items[0];
        TQVItem* b = items[1];
        if (a->ItemType() == itNote) {
            EXPECT_EQ(a->Data().U16(NoteRec::PlayLength), c.lengthA);
            EXPECT_EQ(a->Data().U8(NoteRec::Velocity), c.velocityA);
        }
        if (b->ItemType() == itNote) {
            EXPECT_EQ(b->Data().I16(NoteRec::PlayShift), c.shiftB);
            EXPECT_EQ(b->Data().U16(NoteRec::PlayLength), c.lengthB);
        }
        EXPECT_EQ(s.changed, 0) << "swing leaves Changed to its callers";
        const bool swung = c.lengthA != 0 || c.lengthB != 0;
        ASSERT_EQ(t.score.GetUndoCount(), swung ? 1 : 0);
        if (!swung) {
            EXPECT_EQ(s.Bytes(), before);
            continue;
        }
        EXPECT_EQ(t.score.GetUndoRecord(0)->Kind, UndoKind::ItemProperties);
        // Swinging again without an accent changes nothing: no second step
        // (an accent would rise again: callers recompute the velocities first).
        t.score.SwingAccent = 0;
        t.score.ApplySwing(0, -1, nullptr);
        EXPECT_EQ(t.score.GetUndoCount(), 1);
        t.score.Undo(1);
        EXPECT_EQ(s.Bytes(), before);
    }
}

// The accent is added to the computed velocity and clamped to 127.
TEST(EditingSwing, TheAccentStopsAt127) {
    SwingScore s;
    MeasureTree& t = s.t;
    TQVNote* a = t.AddNote(0, 64);
    t.AddNote(64, 64);
    s.Layout();
    s.SwingOnStraight();
    t.score.SwingAccent = 200;
    a->Data().SetU8(NoteRec::Velocity, 100);
    t.score.ApplySwing(0, -1, nullptr);
    EXPECT_EQ(a->Data().U8(NoteRec::Velocity), 127);
}

// Without the piece's switch the swing marks in force decide: a mark for
// eighths swings eighths, not sixteenths; a later mark switched off plays
// the pairs after it straight again.
TEST(EditingSwing, SwingMarksOnAndOff) {
    SwingScore s;
    MeasureTree& t = s.t;
    TQVNote* a = t.AddNote(0, 64);
    TQVNote* b = t.AddNote(64, 64);
    TQVNote* c = t.AddNote(128, 32);
    TQVNote* d = t.AddNote(160, 32);
    TQVNote* e = t.AddNote(256, 64);
    TQVNote* f = t.AddNote(320, 64);
    s.SwingMark(0, 1, 64);
    s.SwingMark(192, 0, 64);
    // Straight values that the mark switched off must undo.
    f->Data().SetI16(NoteRec::PlayShift, 20);
    s.Layout();
    ASSERT_EQ(t.piece->GetColumnLayout(0)->SwingMarks.size(), 2u);
    const auto before = s.Bytes();

    t.score.ApplySwing(0, -1, nullptr);
    EXPECT_EQ(a->Data().U16(NoteRec::PlayLength), 84);
    EXPECT_EQ(b->Data().I16(NoteRec::PlayShift), 20);
    EXPECT_EQ(c->Data().U16(NoteRec::PlayLength), 0);
    EXPECT_EQ(d->Data().I16(NoteRec::PlayShift), 0);
    EXPECT_EQ(e->Data().U16(NoteRec::PlayLength), 0);
    EXPECT_EQ(f->Data().I16(NoteRec::PlayShift), 0);
    ASSERT_EQ(t.score.GetUndoCount(), 1);
    t.score.Undo(1);
    EXPECT_EQ(s.Bytes(), before);
}

// Swing inside an operation writes into the operation's step, also when an
// update batch defers it to the batch's end (which swings from the second
// column on); inside a batch alone nothing changes until the outermost batch
// ends. Given a record, swing writes into it.
TEST(EditingSwing, InsideAnOperationAndInsideABatch) {
    SwingScore s;
    MeasureTree& t = s.t;
    TQVMeasure* second = t.part->AddNewMeasure();
    t.piece->EnsureColumn(1);
    TQVNote* a = t.AddNote(0, 64, P::Pitch(0, 5), 0, -1, second);
    TQVNote* b = t.AddNote(64, 64, P::Pitch(0, 5), 0, -1, second);
    s.Layout();
    ASSERT_GE(t.piece->FPlacedColumnCount, 2);
    s.SwingOnStraight();
    for (TQVNote* note : {a, b}) {
        note->Data().SetI16(NoteRec::PlayShift, 0);
        note->Data().SetU16(NoteRec::PlayLength, 0);
    }
    auto bytes = [&] { return MeasureTree::Bytes(t.piece->GetPart(0)->GetMeasure(1)); };
    const auto before = bytes();

    {
        TQVEditFrame frame(t.score, UndoKind::InsertNote);
        frame.Save(t.piece->GetPart(0)->GetMeasure(1));
        t.score.BeginUpdate();
        t.score.ApplySwing(0, -1, nullptr);
        EXPECT_TRUE(t.score.SwingPending());
        EXPECT_EQ(bytes(), before) << "nothing inside a batch";
        t.score.EndUpdate();
        EXPECT_FALSE(t.score.SwingPending());
    }
    TQVItem* first = t.piece->GetPart(0)->GetMeasure(1)->GetItem(0);
    EXPECT_EQ(first->Data().U16(NoteRec::PlayLength), 84);
    ASSERT_EQ(t.score.GetUndoCount(), 1) << "one step per swung entry";
    EXPECT_EQ(t.score.GetUndoRecord(0)->Kind, UndoKind::InsertNote);
    t.score.Undo(1);
    EXPECT_EQ(bytes(), before);

    // The measure came back as it was saved: straight.
    TQVUndoRecord* record = t.score.BeginUndo(UndoKind::InsertMark);
    t.score.ApplySwing(1, -1, record);
    EXPECT_EQ(t.score.GetUndoCount(), 1);
    EXPECT_EQ(record->Count, 1);
    EXPECT_EQ(t.piece->GetPart(0)->GetMeasure(1)->GetItem(0)->Data().U16(NoteRec::PlayLength), 84);
}

// "Velocity calculate" recomputes the selected notes' velocities from the
// dynamics in force: no undo step, no relayout; Changed and OnRecalculate
// only when a velocity changed. CalcAllVelocities reaches every note.
TEST(EditingVelocity, SelectedAndAllNotes) {
    SwingScore s;
    MeasureTree& t = s.t;
    TQVNote* a = t.AddNote(0, 128);
    TQVNote* b = t.AddNote(128, 128);
    s.Layout();
    int recalculated = 0;
    t.score.OnRecalculate = [&](TQVObject*) { ++recalculated; };
    const int level = t.piece->GetVelocityAt(t.measure, 0, MeasureItem::AddressOf(*t.measure, a));
    a->Data().SetU8(NoteRec::Velocity, static_cast<uint8_t>(level + 1));
    b->Data().SetU8(NoteRec::Velocity, static_cast<uint8_t>(level + 1));
    t.score.ClearUndoStack();
    s.changed = 0;

    EditingOf(t.score).CalcSelVelocities();
    EXPECT_EQ(s.changed, 0) << "nothing selected";

    TQVSelPiece* sel = t.view.FSelPieces.emplace_back(std::make_unique<TQVSelPiece>()).get();
    sel->Piece = t.piece;
    TQVCalcItem calc;
    calc.Item = a;
    sel->GetMeasureList(0).push_back(&calc);
    sel->GetMeasureList(0).push_back(&calc); // counted once
    EditingOf(t.score).CalcSelVelocities();
    EXPECT_EQ(a->Data().U8(NoteRec::Velocity), level);
    EXPECT_EQ(b->Data().U8(NoteRec::Velocity), level + 1) << "not selected";
    EXPECT_EQ(s.changed, 1);
    EXPECT_EQ(recalculated, 1);
    EXPECT_EQ(t.score.GetUndoCount(), 0);

    EditingOf(t.score).CalcSelVelocities();
    EXPECT_EQ(s.changed, 1) << "nothing left to change";
    t.view.FSelPieces.clear();

    t.score.CalcAllVelocities();
    EXPECT_EQ(b->Data().U8(NoteRec::Velocity), level);
    EXPECT_EQ(t.score.GetUndoCount(), 0);
}

// The summed column lengths and the expression texts of earlier measures.
TEST(EditingVelocity, ColumnsLengthAndPreviousInscriptions) {
    SwingScore s;
    MeasureTree& t = s.t;
    TQVMeasure* second = t.part->AddNewMeasure();
    t.piece->EnsureColumn(1);
    auto* older = static_cast<TQVLyric*>(CreateItem(itExpression, t.measure));
    older->Text = "cresc.";
    auto* newer = static_cast<TQVLyric*>(CreateItem(itExpression, t.measure));
    newer->Text = "dolce";
    auto* here = static_cast<TQVLyric*>(CreateItem(itExpression, second));
    here->Text = "not before the cursor";
    s.Layout();
    TQVEditing& editing = EditingOf(t.score);
    EXPECT_EQ(editing.GetColumnsLength(0, 1), 1024);
    t.view.FCursorMeasure = 1;
    std::vector<std::string> lines;
    editing.GetPreviousInscriptions(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"dolce", "cresc."}));
}
