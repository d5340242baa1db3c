#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/undo.h"
#include "services.h"

#include <gtest/gtest.h>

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
    }
};

} // namespace

TEST(LayoutValues, ComeBackWholeThroughUndo) {
    Fixture f;
    for (int value : {13, -21, 8}) {
        f.score.ChangeStaffLeftOffset(value, 2, nullptr, true);
        TQVUndoRecord* record = f.score.BeginUndo(90);
        f.score.ChangeStaffLeftOffset(40, 2, record, true);
        EXPECT_EQ(f.piece->SystemLeftOffsets().Get(2), 40);
        f.score.Undo(1);
        EXPECT_EQ(f.piece->SystemLeftOffsets().Get(2), value);
        f.score.Redo(1);
        EXPECT_EQ(f.piece->SystemLeftOffsets().Get(2), 40);
    }
    // Part views keep their own values.
    f.score.SetViewStyle(TQVViewStyle::vsPart);
    TQVUndoRecord* record = f.score.BeginUndo(90);
    f.score.SetStaffRowFlags(1, 0xFF, 0, record);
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
