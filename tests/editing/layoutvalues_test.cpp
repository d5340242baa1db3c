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
struct Fixture {
    qvtest::TInstalledServices services;
    TQVScore score;
    TQVScoreView view;
    TQVPiece* piece;

    Fixture() {
        piece = new TQVPiece(&score);
        for (int p = 0; p < 2; ++p) {
            auto* part = new TQVPart(piece);
            auto* staff = new TQVStaff(part);
            if (staff->GetVoiceCount() == 0) staff->AddNewVoice();
            part->EnsureMeasure(2);
        }
        piece->EnsureColumn(2);
        view.SetScore(&score);
        // Laid out once, as a score is when it is shown: the layout sizes the
        // measures' stored per-staff flags.
        score.Relayout(0, -1, -1);
    }
};

std::vector<uint8_t> Save(TQVScore& score) {
    TQVMemoryStream s;
    score.SaveToStream(s);
    return s.Data();
}

} // namespace

TEST(LayoutValues, ComeBackWholeThroughUndo) {
    Fixture f;
    for (int value : {13, -21, 8}) {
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
    f.score.SetStaffRowFlags(1, 0xFF, record, 0);
    EXPECT_EQ(f.piece->GetPart(0)->RowFlags().Get(0), 1);
    f.score.Undo(1);
    EXPECT_EQ(f.piece->GetPart(0)->RowFlags().Get(0), 0);
}

TEST(LayoutValues, RelativeChangesAddAndClampToTheWord) {
    Fixture f;
    f.score.ChangeStaffOffset(30000, 1, nullptr, true);
    f.score.ChangeStaffOffset(8000, 1, nullptr, false);
    EXPECT_EQ(f.piece->RowOffsets().Get(1), 32767);
    f.score.ChangeStaffBottomOffset(-16, 3, nullptr, false);
    EXPECT_EQ(f.score.StaffBottomOffsets().size(), 4u);
    EXPECT_EQ(f.score.GetLayoutValue(239, 3), -16);
}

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
    struct Case {
        const char* name;
        bool partView;
        std::function<void(TQVScore&, TQVUndoRecord*)> change;
    };
    const Case cases[] = {
        {"left offset", false, [](TQVScore& s, TQVUndoRecord* r) { s.ChangeStaffLeftOffset(16, 3, r, true); }},
        {"right offset in a part view", true,
         [](TQVScore& s, TQVUndoRecord* r) { s.ChangeStaffRightOffset(-24, 2, r, true); }},
        {"row offsets of three rows", false,
         [](TQVScore& s, TQVUndoRecord* r) {
             for (int row = 0; row < 3; ++row) s.ChangeStaffOffset(8 * (row + 1), row, r, false);
         }},
        {"the same row twice", false,
         [](TQVScore& s, TQVUndoRecord* r) {
             s.ChangeStaffOffset(8, 1, r, false);
             s.ChangeStaffOffset(16, 1, r, false);
         }},
        {"row flags of five rows", true,
         [](TQVScore& s, TQVUndoRecord* r) {
             for (int row = 0; row < 5; ++row) s.SetStaffRowFlags(1, 0, r, row);
         }},
        {"space before a tick", false,
         [](TQVScore& s, TQVUndoRecord* r) {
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
        Fixture f;
        if (c.partView) f.score.SetViewStyle(TQVViewStyle::vsPart);
        const std::vector<uint8_t> before = Save(f.score);
        c.change(f.score, f.score.BeginUndo(UndoKind::LayoutValues));
        const std::vector<uint8_t> after = Save(f.score);
        ASSERT_NE(before, after);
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
    Fixture f;
    f.piece->MeasureSpaces().Set(0, 40);
    f.score.SetMeasureSize(24);
    TQVUndoRecord* record = f.score.GetUndoRecord(f.score.GetUndoCount() - 1);
    ASSERT_NE(record, nullptr);
    ASSERT_GE(record->Count, 2);
    EXPECT_EQ(record->Snapshots.Data()[0], UndoOp::LayoutValue);
    EXPECT_EQ(record->Snapshots.Data()[1], LayoutValueKind::MeasureSpace);
    // The value is restored from it.
    f.piece->MeasureSpaces().Set(0, 0);
    f.score.Undo(1);
    EXPECT_EQ(f.piece->MeasureSpaces().Get(0), 40);
}
