// Cursor navigation on a laid-out score: two parts of one staff each, six
// measures of quarter notes in three systems on two pages (columns 0-1 and
// 2-3 on page 0, 4-5 on page 1, filled up with empty measures).
#include <gtest/gtest.h>

#include "layout/layoutrecords.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/staff.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <QScrollBar>

#include <functional>
#include <string>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// The layout engine is installed before any score of these tests is made.
const bool NavigationLayoutInstalled = (InstallLayoutEngine(), true);

struct Cursor {
    int page, part, measure, tick;
    bool operator==(const Cursor&) const = default;
};

Cursor Of(const TQVWindow& w) {
    return {w.FCursorPage, w.FCursorPart, w.FCursorMeasure, w.FCursorTick};
}

std::string Text(const Cursor& c) {
    return "page " + std::to_string(c.page) + " part " + std::to_string(c.part) + " measure " +
           std::to_string(c.measure) + " tick " + std::to_string(c.tick);
}

void Place(TQVWindow& w, Cursor c) {
    w.FCursorPage = c.page;
    w.FCursorPart = c.part;
    w.FCursorStaff = 0;
    w.FCursorVoice = 0;
    w.FCursorMeasure = c.measure;
    w.FCursorTick = c.tick;
}

// The last column the layout shows: the empty measures that fill the last
// page after the music count.
int LastLaidOut(const TQVWindow& w) {
    const TQVPiece* piece = w.GetCurrentPiece();
    return piece ? std::min<int>(piece->PlacedColumns(), piece->ColumnLayouts().size()) - 1 : 0;
}

struct Move {
    std::string name;
    Cursor from;
    std::function<void(TQVWindow&)> move;
    Cursor to;
};

TEST(Navigation, MovesLandWhereTheLayoutSays) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    const auto left = [](TQVWindow& w) { w.MoveCursorLeft(false); };
    const auto right = [](TQVWindow& w) { w.MoveCursorRight(false, false, true, false); };
    const auto up = [](TQVWindow& w) { w.MoveCursorUp(false); };
    const auto down = [](TQVWindow& w) { w.MoveCursorDown(false); };
    const std::vector<Move> moves = {
        {"left at the very start", {0, 0, 0, 0}, left, {0, 0, 0, 0}},
        {"extended left at the very start", {0, 0, 0, 0}, [](TQVWindow& w) { w.MoveCursorLeft(true); },
         {0, 0, 0, 0}},
        {"right to the next note", {0, 0, 0, 0}, right, {0, 0, 0, 128}},
        {"right from a note between beats", {0, 0, 0, 200}, right, {0, 0, 0, 256}},
        {"right after the last note", {0, 0, 0, 384}, right, {0, 0, 1, 0}},
        {"left to the previous note", {0, 0, 1, 256}, left, {0, 0, 1, 128}},
        {"left into the previous measure's last note", {0, 0, 1, 0}, left, {0, 0, 0, 384}},
        {"left across a system: the page stays", {0, 1, 2, 0}, left, {0, 1, 1, 384}},
        {"right across a page", {0, 0, 3, 384}, right, {1, 0, 4, 0}},
        {"right at the last note: into the empty measure after the music", {1, 1, 5, 384}, right, {1, 1, 6, 0}},
        {"down from the first part to the second", {0, 0, 1, 128}, down, {0, 1, 1, 128}},
        {"up from the second part to the first", {0, 1, 3, 256}, up, {0, 0, 3, 256}},
        {"up from the top row of the first page", {0, 0, 1, 0}, up, {0, 0, 1, 0}},
        {"down on the last row of the last page", {1, 1, 16, 0}, down, {1, 1, 16, 0}},
        {"system end", {0, 0, 0, 128}, [](TQVWindow& w) { w.MoveCursorToSystemEnd(false); }, {0, 0, 1, 384}},
        {"system start", {0, 0, 3, 256}, [](TQVWindow& w) { w.MoveCursorToSystemStart(false); }, {0, 0, 2, 0}},
        {"piece start", {0, 0, 3, 256}, [](TQVWindow& w) { w.MoveCursorToPieceStart(false); }, {0, 0, 0, 0}},
        {"piece end: the last column, on its page", {0, 0, 1, 0}, [](TQVWindow& w) { w.MoveCursorToPieceEnd(false); },
         {1, 0, 5, 384}},
        {"validate: a measure past the last laid-out one", {0, 0, 40, 0},
         [](TQVWindow& w) { w.ValidateCursor(false); }, {1, 0, LastLaidOut(w), 0}},
        {"validate: an empty measure after the music stays", {0, 0, 8, 0},
         [](TQVWindow& w) { w.ValidateCursor(false); }, {1, 0, 8, 0}},
        {"validate: the page of the measure", {1, 1, 2, 128}, [](TQVWindow& w) { w.ValidateCursor(false); },
         {0, 1, 2, 128}},
    };
    for (const Move& m : moves) {
        Place(w, m.from);
        m.move(w);
        EXPECT_EQ(Of(w), m.to) << m.name << ": got " << Text(Of(w));
    }
}

TEST(Navigation, RowMovesKeepTheColumnAboveAndTheLastPartAndStaff) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    TQVPiece& piece = *f.score.GetPiece(0);
    // From the second part of the first system down to the next system's
    // first part, at the column under the cursor's column.
    Place(w, {0, 1, 1, 0});
    const int32_t x = piece.ColumnLayouts()[1]->StartX;
    w.MoveCursorDown(false);
    EXPECT_EQ(w.FCursorPart, 0);
    ASSERT_TRUE(w.FCursorMeasure == 2 || w.FCursorMeasure == 3);
    EXPECT_LE(piece.ColumnLayouts()[static_cast<size_t>(w.FCursorMeasure)]->StartX, x);
    if (w.FCursorMeasure == 2) EXPECT_GT(piece.ColumnLayouts()[3]->StartX, x);
    // Back up: the last part of the system above.
    w.MoveCursorUp(false);
    EXPECT_EQ(w.FCursorPart, 1);
    EXPECT_LE(w.FCursorMeasure, 1);
    // Up from the first row of page 1 turns back to page 0's last row.
    Place(w, {1, 0, 4, 0});
    w.MoveCursorUp(false);
    EXPECT_EQ(w.FCursorPage, 0);
    EXPECT_EQ(w.FCursorPart, 1);
    EXPECT_TRUE(w.FCursorMeasure == 2 || w.FCursorMeasure == 3);
}

TEST(Navigation, SnapsToTheVoicesEvents) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    Place(w, {0, 0, 0, 0});
    EXPECT_EQ(w.SnapTickToVoice(64, false), 0);     // equally near 0 and 128: the first
    EXPECT_EQ(w.SnapTickToVoice(200, false), 256);
    EXPECT_EQ(w.SnapTickToVoice(10000, false), 384); // the measure's end: its last event
    Place(w, {1, 0, 12, 0});
    EXPECT_EQ(w.SnapTickToVoice(300, false), 0);    // no measure there
}

TEST(Navigation, ScrollsOnlyOutsideAnUpdateBatch) {
    WindowFixture f("systems", 0, 400, 300);
    TQVWindow& w = *f.window;
    QScrollBar& v = *w.VertScrollBar();
    ASSERT_GT(v.maximum(), 0);
    Place(w, {1, 1, 5, 0});
    f.score.BeginUpdate();
    w.ScrollCursorIntoView(-1, false);
    EXPECT_EQ(v.value(), 0);
    f.score.EndUpdate();
    w.ScrollCursorIntoView(-1, false);
    EXPECT_GT(v.value(), 0);
    // Back to the first row of the first page: its top edge.
    Place(w, {0, 0, 0, 0});
    w.ScrollCursorIntoView(-1, false);
    EXPECT_LE(v.value() - w.FPagesTop, w.PagePlace(0)->Top);
}

} // namespace

namespace {

TEST(Navigation, StepsOverPassedColumnsAndStopsAtAFreeMeasuresEnd) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    auto& columns = f.score.GetPiece(0)->ColumnLayouts();
    // Columns 1 and 2 are passed over (drawn in an earlier column's place),
    // column 0 too for the step back; column 3 has no time signature.
    columns[0]->Merged = columns[1]->Merged = columns[2]->Merged = true;
    columns[3]->TimeSignature = 0;
    const auto right = [](TQVWindow& w) { w.MoveCursorRight(false, false, true, false); };
    const std::vector<Move> moves = {
        {"right over the passed columns", {0, 0, 0, 384}, right, {0, 0, 3, 0}},
        {"left back over them, stopping at column 0", {0, 0, 3, 0}, [](TQVWindow& w) { w.MoveCursorLeft(false); },
         {0, 0, 0, 384}},
        {"right in a free measure: its end first", {0, 0, 3, 384}, right, {0, 0, 3, 512}},
        {"... then the next measure", {0, 0, 3, 512}, right, {1, 0, 4, 0}},
    };
    for (const Move& m : moves) {
        Place(w, m.from);
        m.move(w);
        EXPECT_EQ(Of(w), m.to) << m.name << ": got " << Text(Of(w));
    }
    Place(w, {0, 0, 3, 0});
    EXPECT_EQ(w.SnapTickToVoice(500, false), 512); // a free measure's length is a place too
}

} // namespace

namespace {

// While playing or recording the view follows whole systems: the band from
// above the system's first row to below its last is brought into view, and
// the cursor's own row when the system is taller than the view.
TEST(Navigation, ScrollsWholeSystemsWhilePlayingOrRecording) {
    enum State { Idle, Playing, Recording };
    struct Case {
        State state;
        int height;
        int part;           // the cursor's part in the second system
        bool systemShown;   // the band below the system's last row is in view
    } cases[] = {
        {Idle, 320, 0, false},     {Playing, 320, 0, true},   {Recording, 320, 0, true},
        {Idle, 200, 1, false},     {Playing, 200, 1, false},  {Recording, 200, 1, false},
    };
    for (const Case& c : cases) {
        WindowFixture f("systems", 0, 400, c.height);
        TQVWindow& w = *f.window;
        const TQVCalcSystem& system = *f.score.GetPiece(0)->GetColumnLayout(2)->System;
        const TQVCalcPage& page = *system.Page;
        ASSERT_EQ(page.PageIndex, 0);
        Place(w, {0, c.part, 2, 0});
        w.FPlaying = c.state == Playing;
        w.FRecording = c.state == Recording;
        w.ScrollCursorIntoView(-1, false);
        // Document y to client y, and whether it lies in the view.
        const int view = w.Rule().Visible() ? w.Rule().Width() : 0;
        const int viewBottom = c.height - w.HorzScrollBar()->height();
        auto shown = [&](int32_t eighths) {
            const int y = w.EighthUnitsToPixels(eighths) + w.PagePlace(0)->Top + w.FPagesTop + view -
                          w.VertScrollBar()->value();
            return y >= view && y <= viewBottom;
        };
        const TQVCalcStaff& row = *page.Staves[system.FirstStaffRow + c.part];
        const std::string name = "state " + std::to_string(c.state) + " height " + std::to_string(c.height);
        EXPECT_TRUE(shown(row.Top) && shown(row.Bottom)) << name;
        EXPECT_EQ(shown(page.Staves[system.LastStaffRow]->GapBelow), c.systemShown) << name;
        w.FPlaying = false;
        w.FRecording = false;
    }
}

} // namespace

namespace {

// The score of the fixture followed by a copy of its piece.
void AddSecondPiece(WindowFixture& f) {
    f.score.AddPiece()->Assign(*f.score.GetPiece(0));
    f.score.RenumberPieces();
    f.score.Relayout(0, -1, -1);
    f.window->UpdatePages();
}

struct PieceCursor {
    int piece, measure, tick;
    bool operator==(const PieceCursor&) const = default;
};

TEST(Navigation, CrossesPiecesOnlyWithoutExtending) {
    WindowFixture f;
    AddSecondPiece(f);
    TQVWindow& w = *f.window;
    ASSERT_EQ(f.score.GetPieceCount(), 2);
    const int last = f.score.GetPiece(0)->GetColumnCount() - 1;
    struct Case {
        std::string name;
        PieceCursor from;
        std::function<void(TQVWindow&)> move;
        PieceCursor to;
    } cases[] = {
        {"left from a later piece's start: the previous piece's last event", {1, 0, 0},
         [](TQVWindow& w) { w.MoveCursorLeft(false); }, {0, last, 384}},
        {"extended left stays in its piece", {1, 0, 0}, [](TQVWindow& w) { w.MoveCursorLeft(true); }, {1, 0, 0}},
        {"right from a piece's last event: the next piece's start", {0, last, 384},
         [](TQVWindow& w) { w.MoveCursorRight(false, false, true, false); }, {1, 0, 0}},
        {"extended right stays in its piece", {0, last, 384},
         [](TQVWindow& w) { w.MoveCursorRight(true, false, true, false); }, {0, last, 384}},
        {"right at the last piece's end: into the empty measure after it", {1, last, 384},
         [](TQVWindow& w) { w.MoveCursorRight(false, false, true, false); }, {1, last + 1, 0}},
    };
    for (const Case& c : cases) {
        w.FCursorPiece = c.from.piece;
        w.FCursorPart = w.FCursorStaff = w.FCursorVoice = 0;
        w.FCursorMeasure = c.from.measure;
        w.FCursorTick = c.from.tick;
        w.ValidateCursor(false);
        c.move(w);
        const PieceCursor got{w.FCursorPiece, w.FCursorMeasure, w.FCursorTick};
        EXPECT_EQ(got, c.to) << c.name << ": piece " << got.piece << " measure " << got.measure << " tick "
                             << got.tick;
        // The cursor's page is the one that shows where it ended.
        const int page = w.FCursorPage;
        w.ValidateCursor(false);
        EXPECT_EQ(w.FCursorPage, page) << c.name;
    }
}

TEST(Navigation, UpAndDownStepThroughVoicesAndStavesFirst) {
    // The second part is a piano part of two staves; each gets three voices.
    WindowFixture f("marks-and-texts");
    TQVWindow& w = *f.window;
    TQVPart& piano = *f.score.GetPiece(0)->GetPart(1);
    ASSERT_EQ(piano.GetStaffCount(), 2);
    for (int s = 0; s < 2; ++s)
        while (piano.GetStaff(s)->GetVoiceCount() < 3) piano.GetStaff(s)->AddNewVoice();
    struct Voice {
        int part, staff, voice;
        bool operator==(const Voice&) const = default;
    };
    struct Case {
        std::string name;
        Voice from;
        bool up;
        Voice to;
    } cases[] = {
        {"up from voice 2 of staff 1", {1, 1, 2}, true, {1, 1, 1}},
        {"up from voice 0 of staff 1: the last voice of staff 0", {1, 1, 0}, true, {1, 0, 2}},
        {"up from the piano's first staff: the part above", {1, 0, 0}, true, {0, 0, 0}},
        {"down from voice 1", {1, 1, 1}, false, {1, 1, 2}},
        {"down from the last voice of staff 0: staff 1, voice 0", {1, 0, 2}, false, {1, 1, 0}},
        {"down from the first part: the piano's first staff", {0, 0, 0}, false, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        w.FCursorPage = 0;
        w.FCursorMeasure = 0;
        w.FCursorTick = 0;
        w.FCursorPart = c.from.part;
        w.FCursorStaff = c.from.staff;
        w.FCursorVoice = c.from.voice;
        if (c.up) w.MoveCursorUp(false);
        else w.MoveCursorDown(false);
        const Voice got{w.FCursorPart, w.FCursorStaff, w.FCursorVoice};
        EXPECT_EQ(got, c.to) << c.name << ": part " << got.part << " staff " << got.staff << " voice "
                             << got.voice;
    }
}

TEST(Navigation, PartViewsNeverChangeThePart) {
    for (const TQVViewStyle style : {TQVViewStyle::vsPart, TQVViewStyle::vsVoice}) {
        WindowFixture f;
        TQVWindow& w = *f.window;
        f.score.SetViewStyle(style);
        w.UpdatePages();
        for (const int part : {0, 1}) {
            for (const bool up : {true, false}) {
                // A measure of the second system: rows above and below.
                Place(w, {0, part, 8, 0});
                w.ValidateCursor(false);
                if (up) w.MoveCursorUp(false);
                else w.MoveCursorDown(false);
                EXPECT_EQ(w.FCursorPart, part) << "style " << static_cast<int>(style) << (up ? " up" : " down");
                // The part shown (the first) moves between its rows.
                if (part == 0 && up) EXPECT_LT(w.FCursorMeasure, 8);
                if (part == 0 && !up) EXPECT_GT(w.FCursorMeasure, 8);
            }
        }
    }
}

// The cursor's row is kept 20 score units inside the view; a row at a
// page's top shows the page's top edge; the first measure of a system
// shows the system's left end.
TEST(Navigation, ScrollingKeepsAMarginAroundTheCursorsRow) {
    WindowFixture f("systems", 0, 400, 300);
    TQVWindow& w = *f.window;
    w.SetZoom(200);
    QScrollBar& h = *w.HorzScrollBar();
    QScrollBar& v = *w.VertScrollBar();
    const int ruler = w.Rule().Visible() ? w.Rule().Width() : 0;
    const int margin = w.UnitsToPixels(20);
    const int viewBottom = w.height() - h.height();
    const TQVCalcSystem& second = *f.score.GetPiece(0)->GetColumnLayout(2)->System;
    const TQVCalcPage& page = *second.Page;
    auto clientY = [&](int32_t eighths) {
        return w.EighthUnitsToPixels(eighths) + w.PagePlace(0)->Top + w.FPagesTop + ruler - v.value();
    };
    // Down to the second system's lower row: its bottom line a margin
    // above the view's bottom.
    Place(w, {0, 1, 2, 0});
    w.ScrollCursorIntoView(-1, false);
    EXPECT_EQ(clientY(page.Staves[second.FirstStaffRow + 1]->Bottom), viewBottom - margin);
    // Back up to its upper row from below: its top line a margin under the
    // view's top.
    v.setValue(v.maximum());
    Place(w, {0, 0, 2, 0});
    w.ScrollCursorIntoView(-1, false);
    EXPECT_EQ(clientY(page.Staves[second.FirstStaffRow]->Top), ruler + margin);
    // The page's first row: the page's top edge.
    Place(w, {0, 0, 0, 0});
    w.ScrollCursorIntoView(-1, false);
    EXPECT_EQ(v.value() - w.FPagesTop, w.PagePlace(0)->Top);
    // Horizontally: a measure that is not the first of its system shows its
    // left edge, the first one the system from the page's left edge.
    ASSERT_GT(h.maximum(), 0);
    h.setValue(h.maximum());
    Place(w, {0, 0, 3, 0});
    w.ScrollCursorIntoView(-1, false);
    const int left = w.EighthUnitsToPixels(f.score.GetPiece(0)->GetColumnLayout(3)->StartX) + w.PagePlace(0)->Left;
    EXPECT_EQ(h.value() - w.FPagesLeft, left);
    h.setValue(h.maximum());
    Place(w, {0, 0, 2, 0});
    w.ScrollCursorIntoView(-1, false);
    EXPECT_EQ(h.value(), 0);
}

} // namespace
