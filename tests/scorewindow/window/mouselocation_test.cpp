// The mouse location of the score window on laid-out scores: the staff row
// and its bands, tool targets, pages of pieces placed apart, the measure
// column and its bar-line edges, the tick's snapping, note lines and
// tablature strings; the searches for the nearest item of the mouse column
// and the target arrow head.
#include <gtest/gtest.h>

#include "layout/layoutrecords.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/scoresettings.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/graphics/canvas.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <QScrollBar>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
} // namespace

// Counts the allocations of the test program while counting is on.
void* operator new(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace qv;
using namespace qvtest;

namespace {

// The layout engine is installed before any score of these tests is made.
const bool MouseLocationLayoutInstalled = (InstallLayoutEngine(), true);

// The client point of a point in page pixels.
QPoint ClientAt(const TQVWindow& w, int page, int px, int py) {
    const TQVPagePlace* place = w.PagePlace(page);
    const TQVPixelRect view = w.GetViewRect();
    return {px + place->Left + view.Left + w.FPagesLeft - w.HorzScrollBar()->value(),
            py + place->Top + view.Top + w.FPagesTop - w.VertScrollBar()->value()};
}

TQVCalcStaff* RowOn(TQVScore& score, int page, int row) {
    return LaidOutPage(score, page)->Staves[static_cast<size_t>(row)].get();
}

TQVColumnLayout* ColumnOf(TQVScore& score, int column) {
    return score.GetPiece(0)->GetColumnLayout(column);
}

// Page pixels of eighths.
int E(const TQVWindow& w, int eighths) {
    return w.EighthUnitsToPixels(eighths);
}

// The page x of a tick of a column.
int TickPx(const TQVWindow& w, const TQVColumnLayout& c, int tick) {
    return E(w, c.StartX + c.TickX[static_cast<size_t>(tick)]);
}

// The tick nearest below a wanted one whose x has a pixel of its own.
int ExactTick(const TQVWindow& w, const TQVColumnLayout& c, int wanted) {
    int t = wanted;
    while (t > 0 && TickPx(w, c, t) == TickPx(w, c, t + 1))
        --t;
    return t;
}

// The page y in the middle of a staff row's lines.
int MiddleOf(const TQVWindow& w, const TQVCalcStaff& row) {
    return (E(w, row.Top) + E(w, row.Bottom)) / 2;
}

// A second window on the fixture's score whose clef offset the test sets;
// it becomes the score's active window.
TClefWindow* ClefWindow(WindowFixture& f) {
    auto* w = new TClefWindow(f.host.get());
    w->setGeometry(0, 0, f.window->width(), f.window->height());
    w->SetScore(&f.score);
    w->UpdatePages();
    w->UpdateScrollBars();
    f.score.SetActiveWindow(w);
    return w;
}

// --- staff rows, columns and bar-line edges --------------------------------------

TEST(MouseLocation, RowsBandsColumnsAndBarLineEdges) {
    // Page 0 of "systems": rows 0 and 1 (the two parts) in the system of
    // columns 0 and 1, rows 2 and 3 in the system of columns 2 and 3.
    struct Case {
        std::string name;
        // The pointer in page pixels on page 0, from the records.
        std::function<QPoint(const TQVWindow&, TQVScore&)> at;
        int row, measure, edge;
        std::function<void(TQVScore&)> setup = nullptr;
    };
    auto inColumn1 = [](const TQVWindow& w, TQVScore& s) {
        const TQVColumnLayout& c = *ColumnOf(s, 1);
        return (E(w, c.StartX) + E(w, c.EndX)) / 2;
    };
    const std::vector<Case> cases = {
        {"on the staff of row 1",
         [&](auto& w, auto& s) { return QPoint(inColumn1(w, s), MiddleOf(w, *RowOn(s, 0, 1))); }, 1, 1, -1},
        {"between rows 0 and 1, in row 1's band",
         [&](auto& w, auto& s) { return QPoint(inColumn1(w, s), E(w, RowOn(s, 0, 1)->GapAbove) + 2); }, 1, 1,
         -1},
        {"between rows 0 and 1, in row 0's band",
         [&](auto& w, auto& s) { return QPoint(inColumn1(w, s), E(w, RowOn(s, 0, 0)->GapBelow) - 2); }, 0, 1,
         -1},
        {"between the bands of rows 1 and 2: the row below",
         [&](auto& w, auto& s) {
             return QPoint(inColumn1(w, s),
                           (E(w, RowOn(s, 0, 1)->GapBelow) + E(w, RowOn(s, 0, 2)->GapAbove)) / 2);
         },
         2, 3, -1},
        {"above the band of row 0",
         [&](auto& w, auto& s) { return QPoint(inColumn1(w, s), E(w, RowOn(s, 0, 0)->GapAbove) - 5); }, 0, 1,
         -1},
        {"below all bands: the last row",
         [&](auto& w, auto& s) { return QPoint(inColumn1(w, s), E(w, RowOn(s, 0, 3)->GapBelow) + 5); }, 3, 3,
         -1},
        {"left of the system's first column",
         [&](auto& w, auto& s) {
             return QPoint(E(w, ColumnOf(s, 0)->StartX) - 10, MiddleOf(w, *RowOn(s, 0, 0)));
         },
         0, 0, -1},
        {"right of the system's last column",
         [&](auto& w, auto& s) {
             return QPoint(E(w, ColumnOf(s, 1)->EndX) + 10, MiddleOf(w, *RowOn(s, 0, 0)));
         },
         0, 1, -1},
        {"5 units before column 0's right edge",
         [&](auto& w, auto& s) {
             return QPoint(E(w, ColumnOf(s, 0)->EndX) - w.UnitsToPixels(5), MiddleOf(w, *RowOn(s, 0, 0)));
         },
         0, 0, 0},
        {"5 units after column 1's left edge",
         [&](auto& w, auto& s) {
             return QPoint(E(w, ColumnOf(s, 1)->StartX) + w.UnitsToPixels(5), MiddleOf(w, *RowOn(s, 0, 0)));
         },
         0, 1, 0},
        {"5 units before column 1's right edge, the system's last",
         [&](auto& w, auto& s) {
             return QPoint(E(w, ColumnOf(s, 1)->EndX) - w.UnitsToPixels(5), MiddleOf(w, *RowOn(s, 0, 0)));
         },
         0, 1, 1},
        {"5 units after the left edge of the system's first column",
         [&](auto& w, auto& s) {
             return QPoint(E(w, ColumnOf(s, 0)->StartX) + w.UnitsToPixels(5), MiddleOf(w, *RowOn(s, 0, 0)));
         },
         0, 0, -1},
        {"15 units after column 1's left edge",
         [&](auto& w, auto& s) {
             return QPoint(E(w, ColumnOf(s, 1)->StartX) + w.UnitsToPixels(15), MiddleOf(w, *RowOn(s, 0, 0)));
         },
         0, 1, -1},
        {"a passed-over column: the one before it",
         [&](auto& w, auto& s) { return QPoint(inColumn1(w, s), MiddleOf(w, *RowOn(s, 0, 0))); }, 0, 0, -1,
         [](TQVScore& s) { ColumnOf(s, 1)->Merged = true; }},
    };
    for (const Case& c : cases) {
        WindowFixture f;
        TQVWindow& w = *f.window;
        if (c.setup) c.setup(f.score);
        w.FMouseColumnEdge = 7;
        const QPoint p = c.at(w, f.score);
        w.UpdateMouseLocation(ClientAt(w, 0, p.x(), p.y()), false);
        TQVCalcStaff* row = RowOn(f.score, 0, c.row);
        EXPECT_EQ(w.FMouseStaffLayout, row) << c.name;
        EXPECT_EQ(w.FMousePage, 0) << c.name;
        EXPECT_EQ(w.FMousePiece, 0) << c.name;
        EXPECT_EQ(w.FMousePart, c.row % 2) << c.name;
        EXPECT_EQ(w.FMouseStaff, 0) << c.name;
        EXPECT_EQ(w.FMouseMeasure, c.measure) << c.name;
        EXPECT_EQ(w.FMouseColumnLayout, ColumnOf(f.score, c.measure)) << c.name;
        EXPECT_EQ(w.FMouseColumnEdge, c.edge) << c.name;
    }
}

TEST(MouseLocation, OffsetsFromTheRowSystemAndColumn) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    w.SetZoom(200);
    // On the top line of row 3 (the second part of the second system), at
    // the start of column 2.
    const TQVCalcStaff& first = *RowOn(f.score, 0, 2);
    const TQVCalcStaff& row = *RowOn(f.score, 0, 3);
    const TQVColumnLayout& c = *ColumnOf(f.score, 2);
    const int px = E(w, c.StartX), py = E(w, row.Top);
    w.UpdateMouseLocation(ClientAt(w, 0, px, py), false);
    ASSERT_EQ(w.FMouseStaffLayout, &row);
    ASSERT_EQ(w.FMouseColumnLayout, &c);
    EXPECT_EQ(w.FMousePart, 1);
    // Eighths of a pixel below the row's top line and the system's top.
    EXPECT_LE(std::abs(w.FMouseOffsetY), 8);
    EXPECT_NEAR(w.FMouseSystemOffsetY, (row.Top - row.System->Top) * 2, 8);
    // Eighths of a unit at scale 100 below the system's, the part's and
    // the row's top lines.
    EXPECT_NEAR(w.FMouseSystemRowY, row.Top - first.Top, 4);
    EXPECT_NEAR(w.FMousePartRowY, 0, 4);
    EXPECT_NEAR(w.FMouseStaffRowY, 0, 4);
    // Eighths of a unit from the column's left, the end of its clef, key
    // and time signature, its right edge and the tick's x.
    EXPECT_NEAR(w.FMouseColumnOffsetX, 0, 4);
    EXPECT_NEAR(w.FMouseContentOffsetX, -(c.ClefWidth + c.KeyWidth + c.TimeWidth), 4);
    EXPECT_NEAR(w.FMouseEndOffsetX, c.StartX - c.EndX, 4);
    EXPECT_EQ(w.FMouseTick, 0);
    EXPECT_NEAR(w.FMouseOffsetX, -c.TickX[0], 4);
}

TEST(MouseLocation, AToolTargetKeepsTheRowAcrossPages) {
    // The two pages of "systems" stand one below the other.
    for (const uint8_t target : {0, 2}) {
        WindowFixture f;
        TQVWindow& w = *f.window;
        w.FToolTarget = target;
        TQVCalcStaff* row = RowOn(f.score, 0, 1);
        const int x = E(w, ColumnOf(f.score, 0)->EndX);
        w.UpdateMouseLocation(ClientAt(w, 0, x, MiddleOf(w, *row)), false);
        ASSERT_EQ(w.FMouseStaffLayout, row);
        // Off the staves between the rows, then in the top margin of page 1.
        w.UpdateMouseLocation(ClientAt(w, 0, x, E(w, RowOn(f.score, 0, 1)->GapBelow) + 2), false);
        EXPECT_EQ(w.FMouseStaffLayout, target ? row : RowOn(f.score, 0, 2)) << int(target);
        w.UpdateMouseLocation(ClientAt(w, 1, x, 10), false);
        EXPECT_EQ(w.FMousePage, 1);
        EXPECT_EQ(w.FMouseStaffLayout, target ? row : RowOn(f.score, 1, 0)) << int(target);
        // Beside the pages: page and row stay, the column is found again.
        w.UpdateMouseLocation(ClientAt(w, 1, -50, 10), false);
        EXPECT_EQ(w.FMousePage, 1);
        EXPECT_EQ(w.FMouseStaffLayout, target ? row : RowOn(f.score, 1, 0)) << int(target);
        EXPECT_NE(w.FMouseColumnLayout, nullptr);
    }
}

TEST(MouseLocation, APagePlacedApartFindsRowsOnlyInTheirBands) {
    // The first piece is placed apart on page 0; a copy follows on page 1.
    WindowFixture f;
    TQVWindow& w = *f.window;
    f.score.AddPiece()->Assign(*f.score.GetPiece(0));
    f.score.RenumberPieces();
    f.score.GetPiece(0)->SetSeparate(true);
    f.score.Relayout(0, -1, -1);
    w.UpdatePages();
    ASSERT_GE(LaidOutPageCount(f.score), 2);
    TQVCalcPage& apart = *LaidOutPage(f.score, 0);
    const int rows = apart.StaffCount;
    ASSERT_GE(rows, 2);
    TQVCalcStaff* first = RowOn(f.score, 0, 0);
    const int x = E(w, first->Left) + 20;
    // Below every band of the page (the rows are not in page order).
    int below = 0;
    for (int i = 0; i < rows; ++i)
        below = std::max(below, E(w, apart.Staves[i]->GapBelow) + 3);
    ASSERT_LT(below, w.PagePlace(0)->Bottom - w.PagePlace(0)->Top);

    // Below the last band without a page change: the row stays.
    w.UpdateMouseLocation(ClientAt(w, 0, x, MiddleOf(w, *first)), false);
    ASSERT_EQ(w.FMouseStaffLayout, first);
    w.UpdateMouseLocation(ClientAt(w, 0, x, below), false);
    EXPECT_EQ(w.FMouseStaffLayout, first);
    EXPECT_EQ(w.FMousePage, 0);
    // After a page change: no row, no column.
    TQVCalcStaff* other = RowOn(f.score, 1, 0);
    w.UpdateMouseLocation(ClientAt(w, 1, x, MiddleOf(w, *other)), false);
    ASSERT_EQ(w.FMouseStaffLayout, other);
    ASSERT_NE(w.FMouseColumnLayout, nullptr);
    w.UpdateMouseLocation(ClientAt(w, 0, x, below), false);
    EXPECT_EQ(w.FMousePage, 0);
    EXPECT_EQ(w.FMouseStaffLayout, nullptr);
    EXPECT_EQ(w.FMouseColumnLayout, nullptr);
    EXPECT_EQ(w.FMouseColumnEdge, -1);
    // Above its first band a row is still found.
    w.UpdateMouseLocation(ClientAt(w, 0, x, E(w, first->GapAbove) - 3), false);
    EXPECT_EQ(w.FMouseStaffLayout, first);
}

// --- the tick -------------------------------------------------------------------

TEST(MouseLocation, TheTickSnapsToTheNearestEvent) {
    // Measure 0 of the first part holds notes of the active voice at 0 and
    // 128 only (the notes at 256 and 384 moved onto them); at 400 % every
    // tick of the column has its own pixel.
    struct Case {
        std::string name;
        int tick;  // the tick under the pointer
        bool free; // the column is a measure of 256 ticks without time signature
        int voice; // the cursor's voice
        int expected;
    };
    const Case cases[] = {
        {"nearer the later note", 90, false, 0, 128},
        {"half-way: the value found first", 64, false, 0, 0},
        {"past the last note", 200, false, 0, 128},
        {"past the last note, nearer the end of a free measure", 200, true, 0, 256},
        {"nearer the start of a free measure", 20, true, 0, 0},
        {"no active voice", 90, false, 5, 0},
        {"no active voice in a free measure", 200, true, 5, 0},
    };
    for (const Case& c : cases) {
        WindowFixture f;
        TQVWindow& w = *f.window;
        f.score.SetActiveWindow(&w);
        w.SetZoom(400);
        TQVMeasure& measure = *f.score.GetPiece(0)->GetPart(0)->GetMeasure(0);
        for (int i = 0; i < measure.GetItemCount(); ++i) {
            TQVItem* item = measure.GetItem(i);
            if (item->ItemType() == itNote && MeasureItem::StartOf(item) >= 256)
                MeasureItem::SetStartOf(item, MeasureItem::StartOf(item) - 256);
        }
        TQVColumnLayout& column = *ColumnOf(f.score, 0);
        if (c.free) {
            column.TimeSignature = 0;
            column.Length = 256;
        }
        ASSERT_LT(TickPx(w, column, c.tick), TickPx(w, column, c.tick + 1)) << c.name;
        w.FCursorVoice = c.voice;
        const int px = TickPx(w, column, c.tick);
        w.UpdateMouseLocation(ClientAt(w, 0, px, MiddleOf(w, *RowOn(f.score, 0, 0))), false);
        ASSERT_EQ(w.FMouseColumnLayout, &column) << c.name;
        EXPECT_EQ(w.FMouseTick, c.expected) << c.name;
        EXPECT_EQ(w.FMouseVoice, c.voice) << c.name;
        EXPECT_NEAR(w.FMouseOffsetX, w.PixelsToEighthUnits(px - TickPx(w, column, c.expected)), 0) << c.name;
    }
}

TEST(MouseLocation, TheNoteToolSnapsToTheActiveVoice) {
    // The piano part of "marks-and-texts" (rows 1 and 2 of page 0) has
    // notes of the voice at the cursor at 0, 128, 256 and 384 on its first
    // staff. The note at 128 is given to another voice of that staff, the
    // one at 256 to the first voice of the second staff.
    struct Case {
        std::string name;
        bool noteTool;
        int row;  // page row: 1 the first staff, 2 the second
        int tick; // about: the nearest tick below with a pixel of its own
        bool synchronized;
        int expected;
    };
    const Case cases[] = {
        {"any voice of the staff without the tool", false, 1, 110, false, 128},
        {"another voice of the cursor's staff is ignored", true, 1, 110, false, 0},
        {"voice 0 of the other staff from the cursor's staff", true, 1, 250, false, 384},
        {"voice 0 of the other staff on that staff", true, 2, 250, false, 256},
        {"the staff under the pointer without the tool", false, 2, 250, false, 256},
        {"a synchronized part counts staff 0 alone", true, 2, 250, true, 384},
    };
    for (const Case& c : cases) {
        WindowFixture f("marks-and-texts");
        TQVWindow& w = *f.window;
        f.score.SetActiveWindow(&w);
        w.SetZoom(400);
        w.FCursorPart = 1;
        w.FCursorStaff = 0;
        w.FCursorVoice = 0;
        TQVPart& piano = *f.score.GetPiece(0)->GetPart(1);
        const uint8_t flags = piano.Data().U8(PartRec::StaffFlags);
        piano.Data().SetU8(PartRec::StaffFlags, c.synchronized ? flags | 0x10 : flags & ~0x10);
        const TQVVoice* active = f.score.GetActiveVoice();
        ASSERT_NE(active, nullptr);
        ASSERT_EQ(active->SecondStaff(), nullptr);
        TQVMeasure& measure = *piano.GetMeasure(0);
        int moved = 0;
        for (int i = 0; i < measure.GetItemCount(); ++i) {
            TQVItem* item = measure.GetItem(i);
            if (item->ItemType() != itNote) continue;
            ASSERT_EQ(item->VoiceRef.VoiceId, active->VoiceId());
            const int start = MeasureItem::StartOf(item);
            if (start == 128) item->VoiceRef = {1, static_cast<uint16_t>(active->VoiceId() + 100), 0, 1};
            if (start == 256) item->VoiceRef = {1, static_cast<uint16_t>(active->VoiceId() + 200), 1, 0};
            moved += start == 128 || start == 256;
        }
        ASSERT_EQ(moved, 2);
        TQVColumnLayout& column = *ColumnOf(f.score, 0);
        const int tick = ExactTick(w, column, c.tick);
        ASSERT_GT(tick, c.tick - 20) << c.name;
        TQVCalcStaff* row = RowOn(f.score, 0, c.row);
        w.UpdateMouseLocation(ClientAt(w, 0, TickPx(w, column, tick), MiddleOf(w, *row)), c.noteTool);
        ASSERT_EQ(w.FMouseStaffLayout, row) << c.name;
        EXPECT_EQ(w.FMouseStaff, c.row - 1) << c.name;
        EXPECT_EQ(w.FMouseTick, c.expected) << c.name;
    }
}

// --- note line and string ---------------------------------------------------------

TEST(MouseLocation, NoteLineFollowsQuickInputAndTheClefRange) {
    struct Case {
        std::string name;
        bool quickInput;
        int clef;      // the clef offset at the cursor
        double spaces; // the pointer's staff spaces below the top line of row 0
        int before;    // FMouseLine before
        int expected;
    };
    const Case cases[] = {
        {"on the top line", true, 0, 0, 0, 70},
        {"on the bottom line", true, 0, 4, 0, 62},
        {"half a space above the top line", true, 0, -0.5, 0, 71},
        {"above the range of the clef", true, 20, -3, 0, 69},
        {"off: the line stays", false, 0, 0, 55, 55},
        {"off: moved into the range", false, 0, 0, 20, 37},
        {"off: moved into the range of the clef", false, -10, 0, 20, 47},
    };
    for (const Case& c : cases) {
        WindowFixture f;
        TClefWindow& w = *ClefWindow(f);
        w.ClefOffset = c.clef;
        w.SetZoom(200);
        w.SetQuickInput(c.quickInput);
        w.FMouseLine = c.before;
        const TQVCalcStaff& row = *RowOn(f.score, 0, 0);
        const int d = w.GetStaffSpacePixels(&row);
        ASSERT_GT(d, 0);
        const int py = E(w, row.Top) + static_cast<int>(c.spaces * d);
        w.UpdateMouseLocation(ClientAt(w, 0, E(w, ColumnOf(f.score, 1)->StartX) + 30, py), false);
        ASSERT_EQ(w.FMouseStaffLayout, &row) << c.name;
        EXPECT_EQ(w.FMouseLine, c.expected) << c.name;
    }
}

TEST(MouseLocation, TablatureStringsCountFromTheBottomLine) {
    // The second staff of the piano part becomes a six-string tablature.
    WindowFixture f("marks-and-texts");
    TQVWindow& w = *f.window;
    TQVStaff& staff = *f.score.GetPiece(0)->GetPart(1)->GetStaff(1);
    staff.SetTablature(true);
    staff.SetLineCount(6);
    f.score.Relayout(0, -1, -1);
    w.UpdatePages();
    w.SetZoom(200);
    TQVCalcStaff& row = *RowOn(f.score, 0, 2);
    ASSERT_EQ(row.Staff, &staff);
    const int d = w.GetStaffSpacePixels(&row);
    ASSERT_GT(d, 0);
    const int top = E(w, row.Inner[2]), bottom = top + 5 * d;
    struct Case {
        std::string name;
        int py;
        int expected;
        bool tool; // a tool target keeps the row off the staff
    };
    const Case cases[] = {
        {"on the bottom line", bottom, 0, false},
        {"on the third line from the bottom", bottom - 2 * d, 2, false},
        {"a little below the top line", top + d / 3, 5, false},
        {"more than half a space below the bottom line", bottom + d * 3 / 4, 0, false},
        {"a space above the top line", top - d, 5, true},
    };
    const int x = E(w, ColumnOf(f.score, 1)->StartX) + 30;
    for (const Case& c : cases) {
        w.FToolTarget = 0;
        w.UpdateMouseLocation(ClientAt(w, 0, x, MiddleOf(w, row)), false);
        w.FToolTarget = c.tool ? 2 : 0;
        w.FMouseString = 9;
        w.UpdateMouseLocation(ClientAt(w, 0, x, c.py), false);
        ASSERT_EQ(w.FMouseStaffLayout, &row) << c.name;
        EXPECT_EQ(w.FMouseString, c.expected) << c.name;
    }
}

TEST(MouseLocation, AStaffSpaceOfNoPixelsKeepsLineAndString) {
    // Neither the piece nor the score has a scale: the staff space is 0.
    WindowFixture f;
    TQVWindow& w = *f.window;
    f.score.Settings().SetDouble(ScoreRec::Scale, 0);
    ASSERT_EQ(f.score.GetPiece(0)->Scale(), 0);
    w.SetQuickInput(true);
    w.FMouseLine = 50;
    w.FMouseString = 3;
    const TQVCalcStaff& row = *RowOn(f.score, 0, 1);
    w.UpdateMouseLocation(ClientAt(w, 0, E(w, ColumnOf(f.score, 1)->StartX) + 30, E(w, row.Top)), false);
    EXPECT_EQ(w.FMouseStaffLayout, &row);
    EXPECT_EQ(w.FMouseMeasure, 1);
    EXPECT_EQ(w.FMouseLine, 50);
    EXPECT_EQ(w.FMouseString, 3);
}

// --- when nothing changes -------------------------------------------------------------

TEST(MouseLocation, NothingChangesWhilePlayingRecordingOrDraggingToATarget) {
    struct Case {
        std::string name;
        std::function<void(TQVWindow&)> set;
        bool changes;
    };
    const std::vector<Case> cases = {
        {"playing", [](TQVWindow& w) { w.FPlaying = true; }, false},
        {"recording in real time",
         [](TQVWindow& w) {
             w.FRecording = true;
             w.FRecordRealTime = true;
         },
         false},
        {"recording step by step", [](TQVWindow& w) { w.FRecording = true; }, true},
        {"moving the selection to a target",
         [](TQVWindow& w) {
             w.FDragMoving = true;
             w.FToolTarget = 1;
         },
         false},
        {"moving the selection", [](TQVWindow& w) { w.FDragMoving = true; }, true},
    };
    for (const Case& c : cases) {
        WindowFixture f;
        TQVWindow& w = *f.window;
        c.set(w);
        const TQVCalcStaff& row = *RowOn(f.score, 0, 1);
        w.UpdateMouseLocation(ClientAt(w, 0, E(w, ColumnOf(f.score, 1)->StartX) + 30, MiddleOf(w, row)),
                              false);
        EXPECT_EQ(w.FMouseStaffLayout == &row, c.changes) << c.name;
        EXPECT_EQ(w.FMouseMeasure == 1, c.changes) << c.name;
        w.FPlaying = false;
    }
}

TEST(MouseLocation, WithoutAStaffRowOnlyTheColumnIsCleared) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    const TQVCalcStaff& row = *RowOn(f.score, 0, 0);
    const QPoint on = ClientAt(w, 0, E(w, ColumnOf(f.score, 1)->StartX) + 30, MiddleOf(w, row));
    w.UpdateMouseLocation(on, false);
    ASSERT_EQ(w.FMouseMeasure, 1);
    const int tick = w.FMouseTick, offset = w.FMouseOffsetX;
    w.FMouseStaffLayout = nullptr;
    w.FMouseColumnEdge = 4;
    // Beside the pages nothing finds a row.
    w.UpdateMouseLocation(ClientAt(w, 0, -40, MiddleOf(w, row)), false);
    EXPECT_EQ(w.FMouseStaffLayout, nullptr);
    EXPECT_EQ(w.FMouseColumnLayout, nullptr);
    EXPECT_EQ(w.FMouseColumnEdge, -1);
    EXPECT_EQ(w.FMouseMeasure, 1);
    EXPECT_EQ(w.FMouseTick, tick);
    EXPECT_EQ(w.FMouseOffsetX, offset);
    // Without a score nothing happens.
    w.SetScore(nullptr);
    w.FMouseColumnEdge = 4;
    w.UpdateMouseLocation(on, false);
    EXPECT_EQ(w.FMouseColumnEdge, 4);
}

TEST(MouseLocation, AMoveAllocatesNothing) {
    // Moves over staves, bands, margins, both pages and beside them, with
    // and without the note tool, a tool target and quick input.
    WindowFixture f;
    TQVWindow& w = *f.window;
    f.score.SetActiveWindow(&w);
    w.SetQuickInput(true);
    std::vector<QPoint> points;
    for (int page = 0; page < 2; ++page)
        for (int x = -20; x < 600; x += 37)
            for (int y = -20; y < 600; y += 23)
                points.push_back(ClientAt(w, page, x, y));
    w.UpdateMouseLocation(points[0], true);
    gAllocations = 0;
    gCounting = true;
    for (const uint8_t target : {0, 2})
        for (const bool noteTool : {false, true}) {
            w.FToolTarget = target;
            for (const QPoint& p : points)
                w.UpdateMouseLocation(p, noteTool);
        }
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_NE(w.FMouseColumnLayout, nullptr);
}

// --- nearest items ------------------------------------------------------------------------

struct NearestFixture {
    WindowFixture f{"marks-and-texts"};
    TQVWindow& w = *f.window;
    TQVColumnLayout& column = *ColumnOf(f.score, 0);

    NearestFixture() {
        // Items on the staff are scaled with the staff as last drawn.
        w.RenderPending();
        w.UpdateMouseLocation(ClientAt(w, 0, E(w, column.StartX) + 30, MiddleOf(w, *RowOn(f.score, 0, 0))),
                              false);
        EXPECT_EQ(w.FMouseColumnLayout, &column);
    }
    // The ordinary layout items of the column of a type, in list order.
    std::vector<TQVCalcItem*> Items(uint8_t type) {
        std::vector<TQVCalcItem*> found;
        for (size_t i = 0; i < column.ItemCount; ++i) {
            TQVCalcItem* item = column.Items[i].get();
            if (item->Kind == CalcKind::Element && item->Item && item->Item->ItemType() == type)
                found.push_back(item);
        }
        return found;
    }
    QPoint Centre(const TQVCalcItem* item) {
        const TQVPixelRect r = w.CalcItemRect(*item, item->Rect, true);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
};

TEST(MouseLocation, NearestNoteRestAndTarget) {
    NearestFixture n;
    TQVWindow& w = n.w;
    const std::vector<TQVCalcItem*> notes = n.Items(itNote);
    ASSERT_GE(notes.size(), 4u);
    TQVCalcItem* pedal = n.Items(itPedal).at(0);
    TQVCalcItem* hairpin = nullptr;
    TQVCalcItem* dynamic = nullptr;
    for (TQVCalcItem* item : n.Items(itDynamic)) {
        const uint8_t value = item->Item->Data().U8(MarkRec::Value);
        TQVCalcItem*& slot = value == 50 || value == 51 ? hairpin : dynamic;
        if (!slot) slot = item;
    }
    ASSERT_NE(hairpin, nullptr);
    ASSERT_NE(dynamic, nullptr);

    w.FDragPoint = n.Centre(notes[1]);
    EXPECT_EQ(w.FindNearestNote(), notes[1]);
    EXPECT_EQ(w.FindNearestNoteOrRest(), notes[1]);
    EXPECT_EQ(w.FindNearestTarget(), notes[1]);
    w.FDragPoint = n.Centre(pedal);
    EXPECT_EQ(w.FindNearestTarget(), pedal);
    EXPECT_EQ(w.FindNearestNote()->Item->ItemType(), itNote);
    // The dynamics between the staves stand one upon the other: the first.
    w.FDragPoint = n.Centre(dynamic);
    EXPECT_EQ(w.FindNearestTarget(), dynamic);
    // A hairpin is no target.
    w.FDragPoint = n.Centre(hairpin);
    EXPECT_NE(w.FindNearestTarget(), hairpin);
    EXPECT_NE(w.FindNearestTarget(), nullptr);

    // Two notes equally near: the first in the column's list wins. A pair
    // whose centres lie an odd number of pixels apart has no point between
    // them at the same distance, so the first pair that has one is taken.
    auto distance = [](QPoint p, QPoint q) { return std::abs(p.x() - q.x()) + std::abs(p.y() - q.y()); };
    const TQVCalcItem* first = nullptr;
    for (size_t i = 0; i < notes.size() && !first; ++i)
        for (size_t j = i + 1; j < notes.size() && !first; ++j) {
            const QPoint a = n.Centre(notes[i]), b = n.Centre(notes[j]);
            for (int x = std::min(a.x(), b.x()); x <= std::max(a.x(), b.x()) && !first; ++x)
                for (int y = std::min(a.y(), b.y()); y <= std::max(a.y(), b.y()) && !first; ++y) {
                    const QPoint p(x, y);
                    if (distance(p, a) != distance(p, b)) continue;
                    bool nearest = true;
                    for (const TQVCalcItem* other : notes)
                        nearest = nearest && (other == notes[i] || other == notes[j] ||
                                              distance(p, n.Centre(other)) > distance(p, a));
                    if (!nearest) continue;
                    first = notes[i];
                    w.FDragPoint = p;
                }
        }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(w.FindNearestNote(), first);

    // Too far away, or no mouse column: nothing.
    w.FDragPoint = {n.Centre(notes[0]).x() + 200000, n.Centre(notes[0]).y()};
    EXPECT_EQ(w.FindNearestNote(), nullptr);
    EXPECT_EQ(w.FindNearestNoteOrRest(), nullptr);
    EXPECT_EQ(w.FindNearestTarget(), nullptr);
    w.FDragPoint = n.Centre(notes[0]);
    w.FMouseColumnLayout = nullptr;
    EXPECT_EQ(w.FindNearestNote(), nullptr);
    EXPECT_EQ(w.FindNearestTarget(), nullptr);
}

TEST(MouseLocation, NearestRestAndItemLayout) {
    // "notation": the second column ends with a rest.
    WindowFixture f("notation");
    TQVWindow& w = *f.window;
    w.RenderPending();
    TQVColumnLayout& column = *ColumnOf(f.score, 1);
    w.UpdateMouseLocation(ClientAt(w, 0, E(w, column.StartX) + 10, MiddleOf(w, *RowOn(f.score, 0, 0))),
                          false);
    ASSERT_EQ(w.FMouseColumnLayout, &column);
    TQVCalcItem* rest = nullptr;
    for (size_t i = 0; i < column.ItemCount && !rest; ++i) {
        TQVCalcItem* item = column.Items[i].get();
        if (item->Kind == CalcKind::Element && item->Item && item->Item->ItemType() == itRest) rest = item;
    }
    ASSERT_NE(rest, nullptr);
    const TQVPixelRect r = w.CalcItemRect(*rest, rest->Rect, true);
    w.FDragPoint = {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    EXPECT_EQ(w.FindNearestNoteOrRest(), rest);
    EXPECT_EQ(w.FindNearestTarget(), rest);
    ASSERT_NE(w.FindNearestNote(), nullptr);
    EXPECT_EQ(w.FindNearestNote()->Item->ItemType(), itNote);

    // The first ordinary layout item of a score item, in its own column only.
    NearestFixture n;
    TQVCalcItem* note = n.Items(itNote).at(0);
    std::vector<TQVCalcItem*> shown;
    for (size_t i = 0; i < n.column.ItemCount; ++i)
        if (n.column.Items[i]->Item == note->Item) shown.push_back(n.column.Items[i].get());
    ASSERT_GE(shown.size(), 2u); // the head and its stem
    EXPECT_EQ(n.w.FindItemLayout(&n.column, note->Item), note);
    EXPECT_EQ(n.w.FindItemLayout(ColumnOf(n.f.score, 1), note->Item), nullptr);
    EXPECT_EQ(n.w.FindItemLayout(nullptr, note->Item), nullptr);
}

// --- the target arrow head ---------------------------------------------------------------------

TEST(MouseLocation, TargetArrowHeadPointsAlongTheLine) {
    struct Case {
        QPoint start, finish;
        std::string polygon;
    };
    const Case cases[] = {
        {{0, 0}, {10, 0}, "Polygon((10,0) (4,-1) (4,1))"},
        {{10, 0}, {0, 0}, "Polygon((0,0) (6,-1) (6,1))"},
        {{0, 0}, {0, 10}, "Polygon((0,10) (1,4) (-1,4))"},
        {{0, 10}, {0, 0}, "Polygon((0,0) (1,6) (-1,6))"},
        {{0, 0}, {30, 40}, "Polygon((30,40) (26,36) (27,35))"},
    };
    WindowFixture f;
    for (const Case& c : cases) {
        TQVRecordingCanvas canvas;
        canvas.SetPen(clRed, 1, TQVPenStyle::Dot);
        f.window->DrawTargetArrowHead(canvas, c.start, c.finish);
        ASSERT_FALSE(canvas.Calls().empty());
        const std::string& call = canvas.Calls().back();
        EXPECT_EQ(call.rfind(c.polygon + " ", 0), 0u) << call;
        EXPECT_NE(call.find("solid"), std::string::npos) << call;
    }
}

} // namespace
