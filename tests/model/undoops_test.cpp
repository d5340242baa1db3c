// The tree operations that change measures for a piece or a part save what
// they change into the undo record they are given: one undo brings back the
// part's saved bytes exactly.
#include "measuretree.h"
#include "model/column.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qv;
using namespace qvtest;

namespace {

// Saves the part into a memory stream and copies the whole stream into a vector. The rewind to 0
// is needed because saving leaves the position at the end, and ReadBuffer reads on from the
// current position.
std::vector<uint8_t> PartBytes(const TQVPart* part) {
    TQVMemoryStream s;
    part->SaveToStream(s);
    std::vector<uint8_t> bytes(static_cast<size_t>(s.Size()));
    s.SetPosition(0);
    s.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// Puts a key signature mark into a column of the piece, not into a measure. ApplyKeySignature
// carries it from there into the part, so a setup that calls this leaves the part and its column
// apart until the operation runs.
TQVMark* ColumnKey(MeasureTree& t, int column, int value) {
    auto* key = static_cast<TQVMark*>(CreateItem(itKeySignature, t.piece->EnsureColumn(column)));
    key->SetValue(static_cast<uint8_t>(value));
    return key;
}

// Fills a 512-tick measure with notes at 0, 128, 256 and 384. The step given to Pitch is the tick
// divided by 128, so it runs from 0 to 3 and the notes can be told apart.
void UndoOpsQuarters(MeasureTree& t) {
    for (int tick = 0; tick < 512; tick += 128)
        t.AddNote(tick, 128, MeasureTree::Pitch(tick / 128, 5));
}

} // namespace

// Each case gets a tree of its own: the setup builds the starting state, the operation runs with
// an open record, and then one undo and one redo are checked against the bytes taken before the
// operation.
TEST(UndoOperations, EachOperationIsUndoneToTheSavedBytes) {
    struct Case {
        const char* name;
        std::function<void(MeasureTree&)> setup;
        std::function<void(MeasureTree&, TQVUndoRecord*)> operation;
    };
    const Case cases[] = {
        {"ApplyKeySignature writes a key into the measure",
         [](MeasureTree& t) {
             // No record is passed here, so the transposition belongs to the starting state and
             // one undo must leave it in place.
             t.part->SetTransposition({{0, -2}}, nullptr);
             UndoOpsQuarters(t);
             ColumnKey(t, 0, 2);
         },
         [](MeasureTree& t, TQVUndoRecord* r) { t.piece->ApplyKeySignature(0, r); }},
        {"ApplyKeySignature changes a key and frees a second one",
         [](MeasureTree& t) {
             // Two keys stand at the same tick while the column holds a third value, so the undo
             // has to bring back both a changed mark and a freed one.
             t.AddMark(itKeySignature, 0, 5);
             t.AddMark(itKeySignature, 0, 6);
             ColumnKey(t, 0, 2);
         },
         [](MeasureTree& t, TQVUndoRecord* r) { t.piece->ApplyKeySignature(-1, r); }},
        {"ApplyKeySignature makes the measure it writes into", [](MeasureTree& t) { ColumnKey(t, 2, 3); },
         [](MeasureTree& t, TQVUndoRecord* r) { t.piece->ApplyKeySignature(2, r); }},
        {"RefitMeasureLength shortens the measure",
         [](MeasureTree& t) {
             // With the new length of 256 the notes at 256 and 384 and the dynamic at 300 lie past
             // the end, so the record must restore notes as well as a mark.
             UndoOpsQuarters(t);
             t.AddMark(itDynamic, 300, 2);
         },
         [](MeasureTree& t, TQVUndoRecord* r) { t.piece->RefitMeasureLength(512, 256, r); }},
        {"RefitMeasureLength lengthens the measure",
         [](MeasureTree& t) {
             t.SetTime(3, 4);
             for (int tick = 0; tick < 384; tick += 128)
                 t.AddNote(tick, 128);
         },
         [](MeasureTree& t, TQVUndoRecord* r) { t.piece->RefitMeasureLength(384, 512, r); }},
        {"RespellPitches",
         [](MeasureTree& t) {
             TQVMeasure* next = t.part->AddNewMeasure();
             for (TQVMeasure* m : {t.measure, next}) {
                 TQVNote* note = t.AddNote(0, 128, MeasureTree::Pitch(0, 0), 0, -1, m);
                 note->PlayKey = 70;
             }
         },
         [](MeasureTree& t, TQVUndoRecord* r) { t.piece->RespellPitches(0, 0, r); }},
        {"UpdateTransposedPitches",
         [](MeasureTree& t) {
             // As in the first case, the transposition is set without a record and counts as
             // starting state.
             t.part->SetTransposition({{0, 2}}, nullptr);
             t.layout->KeyMark = t.LooseKey(0);
             UndoOpsQuarters(t);
             TQVNote* sharp = t.AddNote(0, 128, MeasureTree::Pitch(3, 5), 0, -1, t.part->AddNewMeasure());
             MeasureTree::AddAccidental(sharp, AccidentalKind::Sharp);
         },
         [](MeasureTree& t, TQVUndoRecord* r) { t.part->UpdateTransposedPitches(r, 0); }},
        {"UpdateNotesAfterKeyChange",
         [](MeasureTree& t) {
             UndoOpsQuarters(t);
             t.AddNote(0, 512, MeasureTree::Pitch(2, 5), 0, -1, t.part->AddNewMeasure());
         },
         [](MeasureTree& t, TQVUndoRecord* r) {
             t.piece->UpdateNotesAfterKeyChange(0, 128, r, 1, t.LooseKey(2));
         }},
    };
    for (const Case& c : cases) {
        MeasureTree t;
        c.setup(t);
        const auto before = PartBytes(t.part);
        // Counted apart from the bytes because an operation may add measures: the key in column 2
        // needs a measure the tree does not have yet, and undo must take it away again.
        const int measures = t.part->GetMeasureCount();
        TQVUndoRecord* record = t.score.BeginUndo(UndoKind::MeasureProperties);
        ASSERT_NE(record, nullptr);
        c.operation(t, record);
        // An operation that changed nothing would pass the undo checks below without proving
        // anything, so the change itself is checked first.
        EXPECT_NE(PartBytes(t.part), before) << c.name << ": the operation changes the part";
        t.score.Undo(1);
        EXPECT_EQ(t.part->GetMeasureCount(), measures) << c.name;
        EXPECT_EQ(PartBytes(t.part), before) << c.name;
        // And redo gives the change again.
        t.score.Redo(1);
        EXPECT_NE(PartBytes(t.part), before) << c.name << ": redo";
    }
}

// With a null record the refit from 512 to 256 still takes effect: of the four quarters only those
// at 0 and 128 remain, and the undo list stays empty.
TEST(UndoOperations, AnOperationWithoutARecordWritesNone) {
    MeasureTree t;
    UndoOpsQuarters(t);
    t.piece->RefitMeasureLength(512, 256, nullptr);
    EXPECT_EQ(t.score.GetUndoCount(), 0);
    EXPECT_EQ(t.Timeline(), "n0/128 n128/128");
}
