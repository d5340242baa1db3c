#include "model/columnlayout.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "services.h"

#include <gtest/gtest.h>

using namespace qv;

// The key in force: the measure's last key change after tick 0 and before the
// tick, else the part's key of the column record, else the column's running
// key. A change at tick 0 is the layout's (the part's key of the record).
TEST(KeyAtCursor, MeasureChangesThenThePartsKeyThenTheColumnsKey) {
    qvtest::TInstalledServices services;
    TQVScore score;
    // The column records are made by hand below: no layout replaces them.
    score.FLayoutLocked = true;
    TQVScoreView view;
    auto* piece = new TQVPiece(&score);
    for (int p = 0; p < 2; ++p) {
        auto* part = new TQVPart(piece);
        part->AddNewStaff()->AddNewVoice();
        part->EnsureMeasure(1);
    }
    piece->EnsureColumn(1);
    view.SetScore(&score);

    auto keyMark = [&](TQVMeasure* owner, uint16_t tick) {
        auto* mark = static_cast<TQVMark*>(CreateItem(itKeySignature, owner));
        mark->SetPosition(tick);
        return mark;
    };
    TQVMark* running = keyMark(nullptr, 0);
    TQVMark* partKey = keyMark(nullptr, 0);
    for (int c = 0; c < 2; ++c) {
        piece->ColumnLayouts().push_back(std::make_unique<TQVColumnLayout>());
        piece->ColumnLayouts().back()->KeyMark = running;
        piece->ColumnLayouts().back()->Parts.resize(2);
    }
    piece->ColumnLayouts()[1]->Parts[1].KeyMark = partKey;
    piece->SetPlacedColumns(2);
    TQVMark* change = keyMark(piece->GetPart(0)->GetMeasure(1), 256);
    TQVMark* atStart = keyMark(piece->GetPart(0)->GetMeasure(1), 0);

    struct Case {
        int part, column, tick;
        TQVItem* expected;
    };
    for (const Case& c : {Case{0, 1, 255, running}, Case{0, 1, 256, running}, Case{0, 1, 257, change},
                          Case{0, 1, 500, change}, Case{0, 1, 0, running}, Case{1, 1, 500, partKey},
                          Case{1, 0, 500, running}})
        EXPECT_EQ(view.GetKeySignatureAtCursor(c.part, c.column, c.tick), c.expected)
            << c.part << " " << c.column << " " << c.tick;

    // -1 stands for the cursor's part, column and tick.
    view.FCursorPart = 0;
    view.FCursorMeasure = 1;
    view.FCursorTick = 300;
    EXPECT_EQ(view.GetKeySignatureAtCursor(-1, -1, -1), change);

    // The part's record keeps the key in force at the column's end: before a
    // later change of the measure the measure's key at tick 0 is in force,
    // without one the key the column before carried in.
    piece->ColumnLayouts()[1]->Parts[0].KeyMark = change;
    piece->ColumnLayouts()[0]->Parts[0].KeyMark = partKey;
    EXPECT_EQ(view.GetKeySignatureAtCursor(0, 1, 100), atStart);
    EXPECT_EQ(view.GetKeySignatureAtCursor(0, 1, 300), change);
    delete atStart;
    EXPECT_EQ(view.GetKeySignatureAtCursor(0, 1, 100), partKey);
    delete running;
    delete partKey;
}
