/*
 * Checks that layout values (staff, system and page offsets, spaces, row and page flags, measure
 * alignment) land in the right array and come back exactly through undo and redo. The first tests
 * call the score with explicit indexes on a small two-part fixture and compare single values or
 * whole saved files. The later ones go through the editing object of a command score, where an
 * index of -1 or a setter without an index takes its place from the cursor or the selection. The
 * view style picks the array: the piece's or score's own values in the composition view, the
 * part's in a part view. A change is undoable when it gets a record from BeginUndo or opens its
 * own step; with a null record it is applied without one.
 */
#include "commandscore.h"

#include "editing/editing.h"
#include "layout/layoutrecords.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/undo.h"
#include "services.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qv;

namespace {

// A score with one piece of two parts of three measures, shown in a view.
struct LayoutValuesFixture {
    // Members are destroyed in reverse order, so the services outlive the score and the view, and
    // the view goes before the score it shows. Keep this order.
    qvtest::TInstalledServices services;
    TQVScore score;
    TQVScoreView view;
    TQVPiece* piece;

    // The parts, measures and columns have to exist before the view and the layout, since the
    // layout sizes the stored flags from them.
    LayoutValuesFixture() {
        piece = new TQVPiece(&score);
        for (int p = 0; p < 2; ++p) {
            auto* part = new TQVPart(piece);
            auto* staff = new TQVStaff(part);
            // Adds a voice only if the new staff came without one, so the staff does not end up
            // with a second.
            if (staff->GetVoiceCount() == 0) staff->AddNewVoice();
            // The argument is the last index, not a count: 2 gives measures 0 to 2.
            part->EnsureMeasure(2);
        }
        piece->EnsureColumn(2);
        view.SetScore(&score);
        // Laid out once, as a score is when it is shown: the layout sizes the
        // measures' stored per-staff flags.
        score.Relayout(0, -1, -1);
    }
};

// Comparing saved bytes also catches an array that was left longer with zeros, which reading
// single values could miss.
std::vector<uint8_t> Save(TQVScore& score) {
    TQVMemoryStream s;
    score.SaveToStream(s);
    return s.Data();
}

} // namespace

// The start values 13 and -21 are not multiples of 8, so an undo that stored the value in coarser
// steps would fail here.
TEST(LayoutValues, ComeBackWholeThroughUndo) {
    LayoutValuesFixture f;
    for (int value : {13, -21, 8}) {
        // The start value is set absolutely and without a record, so the 40 left by the redo of
        // the round before does not matter and the step below holds just the change to 40.
        f.score.ChangeStaffLeftOffset(value, 2, nullptr, true);
        TQVUndoRecord* record = f.score.BeginUndo(UndoKind::LayoutValues);
        f.score.ChangeStaffLeftOffset(40, 2, record, true);
        EXPECT_EQ(f.piece->SystemLeftOffsets().Get(2), 40);
        f.score.Undo(1);
        EXPECT_EQ(f.piece->SystemLeftOffsets().Get(2), value);
        f.score.Redo(1);
        EXPECT_EQ(f.piece->SystemLeftOffsets().Get(2), 40);
    }
    // Part views keep their own values.
    f.score.SetViewStyle(TQVViewStyle::vsPart);
    TQVUndoRecord* record = f.score.BeginUndo(UndoKind::LayoutValues);
    // The second argument is the mask of bits to keep: new = (old & keep) | set. With 0xFF nothing
    // is cleared, so 0 becomes 1.
    f.score.SetStaffRowFlags(1, 0xFF, record, 0);
    EXPECT_EQ(f.piece->GetPart(0)->RowFlags().Get(0), 1);
    f.score.Undo(1);
    EXPECT_EQ(f.piece->GetPart(0)->RowFlags().Get(0), 0);
}

// The last argument tells absolute (true) from relative (false). 30000 + 8000 = 38000 does not fit
// a signed 16-bit word and stops at 32767.
TEST(LayoutValues, RelativeChangesAddAndClampToTheWord) {
    LayoutValuesFixture f;
    f.score.ChangeStaffOffset(30000, 1, nullptr, true);
    f.score.ChangeStaffOffset(8000, 1, nullptr, false);
    EXPECT_EQ(f.piece->RowOffsets().Get(1), 32767);
    f.score.ChangeStaffBottomOffset(-16, 3, nullptr, false);
    // Writing page 3 of a shorter list grows it to indexes 0 to 3, and a relative change of a new
    // entry starts from 0, hence -16.
    EXPECT_EQ(f.score.StaffBottomOffsets().size(), 4u);
    EXPECT_EQ(f.score.GetLayoutValue(239, 3), -16);
}

// The score has a piece and a view, so the missing editing object is what stops the change. The
// array must stay empty, not just read 0.
TEST(LayoutValues, AScoreWithoutEditingLeavesThemAlone) {
    TQVScore score;
    score.SetEditing(nullptr);
    TQVScoreView view;
    auto* piece = new TQVPiece(&score);
    new TQVPart(piece);
    view.SetScore(&score);
    score.ChangeStaffLeftOffset(16, 0, nullptr, true);
    EXPECT_TRUE(piece->SystemLeftOffsets().Empty());
}

// Layout values set at indexes their arrays did not reach yet: the undo
// takes the arrays back to their length, so the file is the same again.
TEST(LayoutValues, AtNewIndexesLeaveNoTraceAfterUndo) {
    // The change receives the open undo record and has to pass it on, otherwise there would be
    // nothing to undo.
    struct Case {
        const char* name;
        bool partView;
        std::function<void(TQVScore&, TQVUndoRecord*)> change;
    };
    const Case cases[] = {
        {"left offset", false,
         [](TQVScore& s, TQVUndoRecord* r) { s.ChangeStaffLeftOffset(16, 3, r, true); }},
        {"right offset in a part view", true,
         [](TQVScore& s, TQVUndoRecord* r) { s.ChangeStaffRightOffset(-24, 2, r, true); }},
        {"row offsets of three rows", false,
         [](TQVScore& s, TQVUndoRecord* r) {
             // Rows 0, 1 and 2 get 8, 16 and 24, so the array grows several times within one
             // record and the undo must go back past the first growth.
             for (int row = 0; row < 3; ++row)
                 s.ChangeStaffOffset(8 * (row + 1), row, r, false);
         }},
        {"the same row twice", false,
         [](TQVScore& s, TQVUndoRecord* r) {
             // Two relative changes of one row, 0 to 8 to 24. The undo must end at the state
             // before the first, not at the 8 in between.
             s.ChangeStaffOffset(8, 1, r, false);
             s.ChangeStaffOffset(16, 1, r, false);
         }},
        {"row flags of five rows", true,
         [](TQVScore& s, TQVUndoRecord* r) {
             // A keep mask of 0 replaces the whole flag byte instead of merging into it.
             for (int row = 0; row < 5; ++row)
                 s.SetStaffRowFlags(1, 0, r, row);
         }},
        {"space before a tick", false,
         [](TQVScore& s, TQVUndoRecord* r) {
             // The tick comes from the cursor, so it is moved off 0 to write at an index the empty
             // array does not reach.
             s.GetActiveWindow()->FCursorTick = 4;
             s.ChangeSpaceBefore(8, false, r, true);
         }},
        {"bottom offset of a page", false,
         [](TQVScore& s, TQVUndoRecord* r) { s.ChangeStaffBottomOffset(32, 2, r, true); }},
        {"bottom offset of a page in a part view", true,
         [](TQVScore& s, TQVUndoRecord* r) { s.ChangeStaffBottomOffset(32, 1, r, true); }},
        {"measure size", false, [](TQVScore& s, TQVUndoRecord* r) { s.ChangeMeasureSize(24, true, r); }},
        {"measure size in a part view", true,
         [](TQVScore& s, TQVUndoRecord* r) { s.ChangeMeasureSize(24, true, r); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, because arrays grown by one case would no longer be short
        // for the next.
        LayoutValuesFixture f;
        // The style is switched before the first save, so the two saves differ by the layout
        // change alone.
        if (c.partView) f.score.SetViewStyle(TQVViewStyle::vsPart);
        const std::vector<uint8_t> before = Save(f.score);
        c.change(f.score, f.score.BeginUndo(UndoKind::LayoutValues));
        const std::vector<uint8_t> after = Save(f.score);
        // Without this a change that did nothing would pass the undo comparison below.
        ASSERT_NE(before, after);
        // The second round shows that undo and redo leave the record fit to be replayed again.
        for (int round = 0; round < 2; ++round) {
            f.score.Undo(1);
            EXPECT_EQ(Save(f.score), before) << "round " << round;
            f.score.Redo(1);
            EXPECT_EQ(Save(f.score), after) << "round " << round;
        }
    }
}

// The measure size records the measure space of the cursor's column as a
// layout value first, then the measure or column.
TEST(LayoutValues, MeasureSizeRecordsTheMeasureSpace) {
    LayoutValuesFixture f;
    f.piece->MeasureSpaces().Set(0, 40);
    f.score.SetMeasureSize(24);
    // SetMeasureSize opens its own step, so the record is fetched as the newest one on the undo
    // list.
    TQVUndoRecord* record = f.score.GetUndoRecord(f.score.GetUndoCount() - 1);
    ASSERT_NE(record, nullptr);
    // Stops the test before the first two snapshot bytes are read from a record that has too few.
    ASSERT_GE(record->Count, 2);
    // The first byte names the operation, the second the kind of layout value. Their place at the
    // start shows that the measure space was recorded first.
    EXPECT_EQ(record->Snapshots.Data()[0], UndoOp::LayoutValue);
    EXPECT_EQ(record->Snapshots.Data()[1], LayoutValueKind::MeasureSpace);
    // The value is restored from it.
    f.piece->MeasureSpaces().Set(0, 0);
    // The space was just overwritten with 0, so reading 40 afterwards proves that the undo wrote
    // it.
    f.score.Undo(1);
    EXPECT_EQ(f.piece->MeasureSpaces().Get(0), 40);
}

// --- the commands at the cursor and at the selection ---

namespace {

using namespace qvtest;

// A view that places the cursor on a staff row and a system of its own, and
// counts the cursor validations and cleared selections.
class TLayoutView : public TCommandView {
public:
    // Row and system are plain fields instead of results of the layout, so a test can put the
    // cursor on a row or system that the small score does not have.
    int Row = 0;
    int System = 0;
    int Validated = 0;
    int Cleared = 0;
    int GetCursorStaffRow() const override { return Row; }
    int GetCursorSystemIndex() const override { return System; }
    // Counts only and does not call the base, so the hand-set cursor position is left as it is.
    void ValidateCursor(bool, bool) override { ++Validated; }
    // The selection stays: a replay must not act at it.
    void ClearSelection(bool) override { ++Cleared; }
};

// The command score shown in the layout view; counts the layouts.
struct TLayoutScore : TCommandScore {
    TLayoutView layoutView;
    int layouts = 0;

    explicit TLayoutScore(int staves = 1, int measures = 2) : TCommandScore(staves, 1, measures) {
        // The view of the base is detached first, so the layout view is the one that supplies the
        // cursor and the selection to the commands.
        view.SetScore(nullptr);
        layoutView.SetScore(&score);
        // The handler captures this, so the object must stay where it was built; a copy or move
        // would count into the old one.
        score.OnRecalculate = [this](TQVObject*) { ++layouts; };
    }
    TQVEditing& E() { return Editing(); }
    // Writes the cursor fields directly, with no check that the measure, tick or page exists.
    void At(int measure, int tick = 0, int page = 0) {
        layoutView.FCursorMeasure = measure;
        layoutView.FCursorTick = tick;
        layoutView.FCursorPage = page;
    }
    // Puts layout entries into the view's selection lists (their column's).
    void SelectEntries(const std::vector<std::pair<int, TQVCalcItem*>>& entries) {
        layoutView.FSelPieces.clear();
        TQVSelPiece* record = layoutView.FSelPieces.emplace_back(std::make_unique<TQVSelPiece>()).get();
        record->Piece = piece;
        for (const auto& [column, entry] : entries) {
            // A failed ASSERT leaves only this helper, not the calling test, which then goes on
            // with the entries added so far.
            ASSERT_NE(entry, nullptr);
            record->GetMeasureList(column).push_back(entry);
        }
    }
    // The measure area of a staff in a column.
    TQVCalcItem* Area(int column, int staff) const {
        const TQVColumnLayout* layout = piece->GetColumnLayout(column);
        if (!layout) return nullptr;
        // Stops at the smaller of ItemCount and the vector's size, so entries beyond the count in
        // use are not looked at and a count that is too large does not read past the end.
        for (size_t i = 0; i < std::min<size_t>(layout->ItemCount, layout->Items.size()); ++i) {
            TQVCalcItem* c = layout->Items[i].get();
            if (c->Kind == CalcKind::MeasureHandle && c->StaffObject == part->GetStaff(staff)) return c;
        }
        // Null when the column has no layout or no area of that staff; SelectEntries reports such
        // an entry as a failure.
        return nullptr;
    }
};

TEST(LayoutOffsets, DefaultSpaceAtTwoSelectedNotesInOneStep) {
    TLayoutScore s;
    TQVItem* first = s.Add(0, 128);
    TQVItem* second = s.Add(256, 128);
    s.Relayout();
    TQVLayoutArray<int16_t>& before = s.piece->GetColumn(0)->SpaceBefore();
    before.Set(0, 16);
    before.Set(256, 24);
    s.piece->MeasureSpaces().Set(1, 40);
    // The cursor is in measure 1 while the notes are in column 0: the space before follows the
    // selection, the space after the measure follows the cursor.
    s.At(1);
    s.SelectEntries({{0, first->LayoutItem}, {0, second->LayoutItem}});
    ExpectOneStep(
        s, [&] { s.E().ResetSpacing(); }, "default space", UndoKind::LayoutValues);
    EXPECT_EQ(before.Get(0), 0);
    EXPECT_EQ(before.Get(256), 0);
    EXPECT_EQ(s.piece->MeasureSpaces().Get(1), 0);
    s.score.Undo(1);
    EXPECT_EQ(before.Get(0), 16);
    EXPECT_EQ(before.Get(256), 24);
    EXPECT_EQ(s.piece->MeasureSpaces().Get(1), 40);
    // Nothing left to reset: no step.
    s.score.Redo(1);
    // The redo has put the three values back to 0, so the command finds nothing to change and must
    // not leave an empty step.
    ExpectNoStep(
        s, [&] { s.E().ResetSpacing(); }, "default space again");
}

TEST(LayoutOffsets, SpaceBeforeSelectedItemsOrTheCursor) {
    TLayoutScore s;
    TQVItem* low = s.Add(0, 128, 0x50, 0, 0, true);
    TQVItem* high = s.Add(0, 128, 0x52, 0, 0, true);
    TQVItem* rest = s.Add(128, 128, -1);
    s.Relayout();
    TQVLayoutArray<int16_t>& before = s.piece->GetColumn(0)->SpaceBefore();
    // Two selected items at one position: a relative change twice.
    s.SelectEntries({{0, low->LayoutItem}, {0, high->LayoutItem}, {0, rest->LayoutItem}});
    s.E().ChangeSpaceBefore(8, true, nullptr, false);
    // Tick 0 has two selected items, 8 + 8 = 16; the rest at 128 is alone and gets 8.
    EXPECT_EQ(before.Get(0), 16);
    EXPECT_EQ(before.Get(128), 8);
    EXPECT_EQ(s.layoutView.StoredSelections, 1) << "the selection is kept through the relayout";
    s.E().ChangeSpaceBefore(-40, true, nullptr, false);
    // Again twice: 16 - 40 - 40 = -64.
    EXPECT_EQ(before.Get(0), -64) << "negative allowed";
    // The dialog's setter allows no negative value.
    ExpectOneStep(
        s, [&] { s.E().SetSpaceBefore(-8); }, "set space before", UndoKind::LayoutValues);
    // The -8 is raised to 0 before it is stored, and being absolute it gives 0 however many items
    // share the tick.
    EXPECT_EQ(before.Get(0), 0);
    EXPECT_EQ(before.Get(128), 0);
    // Without a selection: the cursor's tick; the getter reads it.
    s.layoutView.FSelPieces.clear();
    s.At(0, 384);
    ExpectOneStep(
        s, [&] { s.E().SetSpaceBefore(12); }, "at the cursor", UndoKind::LayoutValues);
    EXPECT_EQ(before.Get(384), 12);
    EXPECT_EQ(s.E().GetSpaceBefore(), 12);
    // An absolute 0 beyond the array does nothing.
    s.At(1, 64);
    ExpectNoStep(
        s, [&] { s.E().SetSpaceBefore(0); }, "absolute 0 beyond");
    EXPECT_TRUE(s.piece->GetColumn(1)->SpaceBefore().Empty());
    // The part views keep no space before.
    s.score.SetViewStyle(TQVViewStyle::vsPart);
    // Back to the tick where the column still holds 12, so the 0 read below shows that a part view
    // does not use that array.
    s.At(0, 384);
    EXPECT_EQ(s.E().GetSpaceBefore(), 0);
    ExpectNoStep(
        s, [&] { s.E().ChangeSpaceBefore(8, true, nullptr, false); }, "part view");
}

// A change that is cut down to nothing must cause neither a layout nor a change notice, so both
// counters are compared before and after.
TEST(LayoutOffsets, DecreasingSpaceAfterMeasureStopsAtZero) {
    TLayoutScore s;
    s.Relayout();
    s.piece->MeasureSpaces().Set(0, 8);
    s.At(0);
    int layouts = s.layouts;
    int changed = s.changed;
    s.E().ChangeMeasureSpace(-8, false, nullptr);
    EXPECT_EQ(s.piece->MeasureSpaces().Get(0), 0);
    EXPECT_EQ(s.layouts, layouts + 1);
    EXPECT_EQ(s.changed, changed + 1);
    layouts = s.layouts;
    changed = s.changed;
    // Already at 0: 0 - 8 is held at 0, the value stays the same and the counters must not move.
    s.E().ChangeMeasureSpace(-8, false, nullptr);
    EXPECT_EQ(s.piece->MeasureSpaces().Get(0), 0);
    EXPECT_EQ(s.layouts, layouts) << "no relayout";
    EXPECT_EQ(s.changed, changed);
    EXPECT_EQ(s.score.GetUndoCount(), 0) << "the Modify panel records nothing";
    // Relative never below 0, also from a larger step.
    s.piece->MeasureSpaces().Set(0, 8);
    // 8 - 24 would be -16 and is held at 0.
    s.E().ChangeMeasureSpace(-24, false, nullptr);
    EXPECT_EQ(s.E().GetMeasureSpace(), 0);
    // The part views use the part's array.
    s.score.SetViewStyle(TQVViewStyle::vsPart);
    s.E().ChangeMeasureSpace(16, false, nullptr);
    // The part's array starts from 0 and gets 16, while the piece's value stays at the 0 from
    // before.
    EXPECT_EQ(s.part->MeasureSpaces().Get(0), 16);
    EXPECT_EQ(s.piece->MeasureSpaces().Get(0), 0);
}

// Several selected areas of the first staff move that staff's row once for each area, 3 * 8 = 24.
// With one such area or none, the cursor's row moves by 8.
TEST(LayoutOffsets, MoveStaffAtSelectedMeasureAreasOrTheCursorRow) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> areas; // (column, staff)
        int row0, row1;
    };
    const Case cases[] = {
        {"three areas of the first staff", {{0, 0}, {1, 0}, {2, 0}}, 24, 0},
        {"one area: the cursor's row", {{1, 0}}, 0, 8},
        {"areas of a second staff do not count", {{0, 0}, {0, 1}, {1, 1}}, 0, 8},
        {"no selection", {}, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLayoutScore s(2, 3);
        s.Relayout();
        TQVCalcItem* first = s.Area(0, 0);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->Row, nullptr);
        ASSERT_EQ(first->Row->Number, 0);
        // The cursor is on row 1 and the first staff on row 0, so the result shows which of the
        // two the command chose.
        s.layoutView.Row = 1;
        std::vector<std::pair<int, TQVCalcItem*>> entries;
        for (const auto& [column, staff] : c.areas)
            entries.push_back({column, s.Area(column, staff)});
        s.SelectEntries(entries);
        const int validated = s.layoutView.Validated;
        s.E().ChangeStaffOffset(8, -1, nullptr, false);
        EXPECT_EQ(s.piece->RowOffsets().Get(0), c.row0);
        EXPECT_EQ(s.piece->RowOffsets().Get(1), c.row1);
        // One validation for the whole command, also when three areas were handled.
        EXPECT_EQ(s.layoutView.Validated, validated + 1);
        // The getter ignores the selection: in the first case it reads 0 from row 1 although row 0
        // holds 24.
        EXPECT_EQ(s.E().GetStaffOffset(), c.row1);
    }
}

TEST(LayoutOffsets, AbsoluteZeroBeyondTheArray) {
    TLayoutScore s;
    s.Relayout();
    s.piece->RowOffsets().Set(0, 8);
    // The array holds row 0 only, so row 3 lies beyond its end.
    s.layoutView.Row = 3;
    // A staff offset: nothing, not even an entry in a given record.
    ExpectNoStep(
        s, [&] { s.E().SetStaffOffset(0); }, "staff offset");
    TQVUndoRecord* record = s.score.BeginUndo(UndoKind::LayoutValues);
    s.E().ChangeStaffOffset(0, 5, record, true);
    EXPECT_EQ(record->Count, 0);
    // The length is checked because an added 0 would read the same as a missing entry.
    EXPECT_EQ(s.piece->RowOffsets().Count(), 1);
    // The bottom offset of a page likewise.
    s.At(0, 0, 2);
    ExpectNoStep(
        s, [&] { s.E().SetStaffBottomOffset(0); }, "bottom offset");
    // A left offset grows its array.
    s.layoutView.System = 2;
    ExpectOneStep(
        s, [&] { s.E().SetStaffLeftOffset(0); }, "left offset", UndoKind::LayoutValues);
    // System 2 needs indexes 0 to 2, so the array ends with three entries even though the value
    // written is 0.
    EXPECT_EQ(s.piece->SystemLeftOffsets().Count(), 3);
    // A right offset too.
    ExpectOneStep(
        s, [&] { s.E().ChangeStaffRightOffset(0, -1, s.score.BeginUndo(90), true); }, "right offset",
        UndoKind::LayoutValues);
    EXPECT_EQ(s.piece->SystemRightOffsets().Count(), 3);
}

// Each setter is one undo step at the cursor, read back by its getter; the
// undo gives back the whole old value (12 eighths stay 12).
TEST(LayoutOffsets, SettersAndGettersComeBackWholeThroughUndo) {
    // The preset writes straight into the array the getter is expected to read; the member
    // pointers let one loop body run all the setter and getter pairs.
    struct Case {
        const char* name;
        bool partView;
        std::function<void(TLayoutScore&, int)> preset;
        void (TQVEditing::*set)(int);
        int (TQVEditing::*get)();
    };
    const Case cases[] = {
        {"space before", false,
         [](TLayoutScore& s, int v) { s.piece->GetColumn(1)->SpaceBefore().Set(64, v); },
         &TQVEditing::SetSpaceBefore, &TQVEditing::GetSpaceBefore},
        {"space after measure", false, [](TLayoutScore& s, int v) { s.piece->MeasureSpaces().Set(1, v); },
         &TQVEditing::SetMeasureSpace, &TQVEditing::GetMeasureSpace},
        {"space after measure in a part view", true,
         [](TLayoutScore& s, int v) { s.part->MeasureSpaces().Set(1, v); }, &TQVEditing::SetMeasureSpace,
         &TQVEditing::GetMeasureSpace},
        {"staff offset", false, [](TLayoutScore& s, int v) { s.piece->RowOffsets().Set(1, v); },
         &TQVEditing::SetStaffOffset, &TQVEditing::GetStaffOffset},
        {"staff offset in a part view", true, [](TLayoutScore& s, int v) { s.part->RowOffsets().Set(1, v); },
         &TQVEditing::SetStaffOffset, &TQVEditing::GetStaffOffset},
        {"bottom offset", false,
         [](TLayoutScore& s, int v) {
             s.score.StaffBottomOffsets() = {0, int16_t(v)};
         },
         &TQVEditing::SetStaffBottomOffset, &TQVEditing::GetStaffBottomOffset},
        {"bottom offset in a part view", true,
         [](TLayoutScore& s, int v) { s.part->BottomOffsets().Set(1, v); }, &TQVEditing::SetStaffBottomOffset,
         &TQVEditing::GetStaffBottomOffset},
        {"left offset", false, [](TLayoutScore& s, int v) { s.piece->SystemLeftOffsets().Set(1, v); },
         &TQVEditing::SetStaffLeftOffset, &TQVEditing::GetStaffLeftOffset},
        {"right offset in a part view", true,
         [](TLayoutScore& s, int v) { s.part->SystemRightOffsets().Set(1, v); },
         &TQVEditing::SetStaffRightOffset, &TQVEditing::GetStaffRightOffset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLayoutScore s;
        s.Relayout();
        if (c.partView) s.score.SetViewStyle(TQVViewStyle::vsPart);
        // Measure, page, row and system are all 1 and the tick is 64, matching the indexes the
        // presets write to.
        s.At(1, 64, 1);
        s.layoutView.Row = 1;
        s.layoutView.System = 1;
        c.preset(s, 12);
        EXPECT_EQ((s.E().*c.get)(), 12);
        ExpectOneStep(
            s, [&] { (s.E().*c.set)(40); }, c.name, UndoKind::LayoutValues);
        EXPECT_EQ((s.E().*c.get)(), 40);
        s.score.Undo(1);
        EXPECT_EQ((s.E().*c.get)(), 12);
        // The same value again: no step.
        ExpectNoStep(
            s, [&] { (s.E().*c.set)(12); }, c.name);
    }
}

// Every command lays out again from the page its change starts on.
TEST(LayoutOffsets, RelayoutFromTheCursorsPage) {
    struct Case {
        const char* name;
        std::function<void(TQVEditing&)> change;
        int page;
    };
    const Case cases[] = {
        {"space before", [](TQVEditing& e) { e.ChangeSpaceBefore(8, true, nullptr, false); }, 3},
        {"space after measure", [](TQVEditing& e) { e.ChangeMeasureSpace(8, false, nullptr); }, 3},
        {"staff offset: the page before", [](TQVEditing& e) { e.ChangeStaffOffset(8, -1, nullptr, false); },
         2},
        {"row flags: the page before", [](TQVEditing& e) { e.Score().SetStaffRowFlags(1, 254, nullptr, -1); },
         2},
        {"left offset", [](TQVEditing& e) { e.ChangeStaffLeftOffset(8, -1, nullptr, false); }, 3},
        {"right offset", [](TQVEditing& e) { e.ChangeStaffRightOffset(8, -1, nullptr, false); }, 3},
        {"bottom offset of a named page",
         [](TQVEditing& e) { e.ChangeStaffBottomOffset(8, 5, nullptr, false); }, 5},
        {"page flags", [](TQVEditing& e) { e.SetPageFlags(1, 254, 0); }, 3},
        {"measure alignment", [](TQVEditing& e) { e.SetSystemMeasureAlign(128, 127, 0); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLayoutScore s;
        s.Relayout();
        s.At(0, 0, 3);
        // The open update holds the layout back, so the page it would start from can be read
        // before it is used.
        s.score.BeginUpdate();
        c.change(s.E());
        // The cursor is on page 3. Staff offsets and row flags expect 3 - 1 = 2, a named bottom
        // offset page wins with 5, and page flags expect 3 although they name page 0.
        EXPECT_EQ(s.score.PendingRelayoutPage(), c.page);
        // The cursor returns to page 0 before the held layout is released, as page 3 was set by
        // hand for the check alone.
        s.At(0, 0, 0);
        s.score.EndUpdate();
    }
}

TEST(LayoutOffsets, FlagsOfRowsAndPages) {
    TLayoutScore s;
    s.Relayout();
    // "Staffs align" toggles bit 0 and keeps the title page's bit 4; no
    // undo step, the selections cleared.
    s.score.PageFlags() = {16};
    const int records = s.score.GetUndoCount();
    // Same rule as for rows, (old & keep) | set: 16 & 254 | 1 = 17, and below 17 & 254 | 0 = 16.
    // Page -1 is the cursor's page.
    s.E().SetPageFlags(1, 254, -1);
    EXPECT_EQ(s.E().GetPageFlags(), 17);
    s.E().SetPageFlags(0, 254, -1);
    EXPECT_EQ(s.E().GetPageFlags(), 16);
    EXPECT_EQ(s.score.GetUndoCount(), records);
    EXPECT_GE(s.layoutView.Cleared, 2);
    // "Create title page" on page 0, and the part views' own flags.
    s.score.PageFlags() = {1};
    s.E().SetPageFlags(16, 239, 0);
    // 1 & 239 | 16 = 17: the mask clears bit 4 only, so bit 0 survives.
    EXPECT_EQ(s.score.GetPageFlag(0), 17);
    s.score.SetViewStyle(TQVViewStyle::vsPart);
    s.layoutView.FCursorPage = 2;
    s.E().SetPageFlags(1, 254, -1);
    EXPECT_EQ(s.part->GetPageFlags(2), 1);
    EXPECT_EQ(s.E().GetPageFlags(), 1);
    // The flag went to the part, so the score's own flag for page 2 still reads 0.
    EXPECT_EQ(s.score.GetPageFlag(2), 0);
    // "Hide empty staves": the rows of one step, each keeping its other bits.
    s.score.SetViewStyle(TQVViewStyle::vsComposition);
    s.piece->RowFlags().Set(1, 0x80);
    const std::vector<uint8_t> shown = s.Bytes();
    s.score.BeginUpdate();
    // Both rows write into this one record, which is why a single undo brings both back.
    TQVUndoRecord* step = s.score.BeginUndo(UndoKind::LayoutValues);
    for (int row : {0, 1})
        s.score.SetStaffRowFlags(1, 254, step, row);
    s.score.EndUpdate();
    EXPECT_EQ(s.piece->RowFlags().Get(0), 1);
    EXPECT_EQ(s.piece->RowFlags().Get(1), 0x81);
    const std::vector<uint8_t> hidden = s.Bytes();
    s.score.Undo(1);
    EXPECT_TRUE(s.Bytes() == shown);
    s.score.Redo(1);
    EXPECT_TRUE(s.Bytes() == hidden);
    // Row -1 is the cursor's row.
    s.layoutView.Row = 1;
    s.score.SetStaffRowFlags(0, 254, nullptr, -1);
    // 0x81 & 254 = 0x80: only bit 0 is cleared.
    EXPECT_EQ(s.piece->RowFlags().Get(1), 0x80);
}

TEST(LayoutOffsets, MeasureAlignmentOfTheCursorsSystem) {
    TLayoutScore s;
    s.Relayout();
    s.layoutView.System = 1;
    TQVEditing& e = s.E();
    e.SetSystemMeasureAlign(55, 128, 300); // the style keeps bit 7
    e.SetSystemMeasureAlign(128, 127, 0);  // "Set align measures horizontally" keeps the style
    // 0 & 128 | 55 = 55, then 55 & 127 | 128 = 183, so the style and the bit share one byte
    // without disturbing each other.
    EXPECT_EQ(e.GetSystemMeasureAlign(), 128 + 55);
    // Starts at -1 so that the 0 below must have been written by the getter. It is the third
    // argument of the latest call, which replaced the 300.
    int32_t extra = -1;
    EXPECT_EQ(e.GetSystemMeasureAlignStyle(127, extra), 55);
    EXPECT_EQ(extra, 0);
    e.SetSystemMeasureAlign(0, 127, 0); // reset
    EXPECT_EQ(e.GetSystemMeasureAlign(), 55);
    EXPECT_EQ(s.piece->SystemAlignment().Count(), 2);
    // Writing system 1 also created entry 0, which must be filled with 0.
    EXPECT_EQ(s.piece->SystemAlignment().GetByte(0), 0);
}

TEST(LayoutOffsets, DefaultOffsetInOneStep) {
    TLayoutScore s(2, 3);
    s.Relayout();
    s.piece->RowOffsets().Set(0, 16);
    s.piece->RowOffsets().Set(1, 24);
    s.piece->SystemLeftOffsets().Set(0, 32);
    s.piece->SystemRightOffsets().Set(0, -8);
    // The row is 1 and the system stays 0, so the reset covers row 1 and both side offsets of
    // system 0 in a single step.
    s.layoutView.Row = 1;
    ExpectOneStep(
        s, [&] { s.E().ResetStaffOffsets(); }, "default offset", UndoKind::LayoutValues);
    EXPECT_EQ(s.piece->RowOffsets().Get(0), 16) << "not the cursor's row";
    EXPECT_EQ(s.piece->RowOffsets().Get(1), 0);
    EXPECT_EQ(s.piece->SystemLeftOffsets().Get(0), 0);
    EXPECT_EQ(s.piece->SystemRightOffsets().Get(0), 0);
}

TEST(LayoutOffsets, NoWindowOrAProtectedScore) {
    TLayoutScore s;
    s.Relayout();
    s.piece->RowOffsets().Set(0, 16);
    s.score.SetProtected(true);
    ExpectNoStep(
        s, [&] { s.E().ChangeStaffOffset(8, 0, nullptr, false); }, "protected");
    // Protection blocks the change, so the 16 is still there to be read.
    EXPECT_EQ(s.E().GetStaffOffset(), 16) << "the getters still read";
    s.score.SetProtected(false);
    s.layoutView.SetScore(nullptr);
    ExpectNoStep(
        s, [&] { s.E().ChangeStaffOffset(8, 0, nullptr, false); }, "no window");
    EXPECT_EQ(s.piece->RowOffsets().Get(0), 16);
    // With no view there is no cursor row to read, so the getter gives 0 although row 0 still
    // holds 16.
    EXPECT_EQ(s.E().GetStaffOffset(), 0);
    // A value other than 0, so the check below shows that the output is set even without a window.
    int32_t extra = 5;
    EXPECT_EQ(s.E().GetSystemMeasureAlignStyle(255, extra), 0);
    EXPECT_EQ(extra, 0);
}

} // namespace
