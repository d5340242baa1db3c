// Item rectangles in pixels and the transforms between client, document
// and page coordinates.
#include <gtest/gtest.h>

#include "layout/anchors.h"
#include "layout/layoutrecords.h"
#include "model/item.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// A column with room for signs at both ends, and a staff row under it.
struct AnchoredItem {
    TQVColumnLayout column;
    TQVCalcStaff row;
    TQVCalcItem item;

    AnchoredItem() {
        column.StartX = 800;
        column.EndX = 4000;
        column.Length = 512;
        column.TickX.assign(513, 0);
        for (int t = 0; t <= 512; ++t)
            column.TickX[t] = 400 + t * 4;
        column.StartGap = 48;
        column.ClefWidth = 176;
        column.KeyWidth = 144;
        column.TimeWidth = 96;
        column.EndBarWidth = 16;
        column.EndKeyWidth = 64;
        column.EndTimeWidth = 80;
        column.EndClefWidth = 40;
        row.Top = 960;
        row.Bottom = 1280;
        row.LineDistance = 80;
        row.PixelLineDistance = 10;
        row.PixelBottom = 160;
        item.Owner = &column;
        item.Row = &row;
        item.EndColumn = &column;
    }
};

TEST(WindowItemRect, FollowsTheAnchorCodes) {
    WindowFixture f;
    f.window->SetZoom(100);
    AnchoredItem a;
    const TQVCalcRect rect{0, 0, 80, 0};
    struct Case {
        uint16_t anchor;
        TQVPixelRect expected; // page pixels at 100 % (eighths / 8)
    } cases[] = {
        // After the gap behind the bar line and the clef; from the staff's
        // top line to its bottom line as drawn.
        {0x0303, {(800 + 48 + 176) / 8, 960 / 8, (800 + 48 + 176 + 80) / 8, 160}},
        // Before the end's bar line, key and time signatures.
        {0xB003, {(4000 - 16 - 64 - 80) / 8, 120, (4000 - 16 - 64 - 80 + 80) / 8, 160}},
        // No horizontal reference: the row reference does not move it alone.
        {0x0001, {0, 0, 10, 0}},
        {0x0000, {0, 0, 10, 0}},
    };
    for (const Case& c : cases) {
        a.item.Anchor = c.anchor;
        EXPECT_EQ(f.window->CalcItemRect(a.item, rect, false), c.expected) << std::hex << c.anchor;
    }
}

TEST(WindowItemRect, SpansAtLeast32EighthsBetweenEqualTicks) {
    WindowFixture f;
    AnchoredItem a;
    a.item.Anchor = AnchorX::TickToEndTick;
    a.item.Tick = 128;
    a.item.EndTick = 128;
    for (const int zoom : {100, 200}) {
        f.window->SetZoom(zoom);
        const TQVPixelRect r = f.window->CalcItemRect(a.item, {0, 0, 0, 0}, false);
        EXPECT_EQ(r.Left, f.window->EighthUnitsToPixels(800 + 400 + 128 * 4)) << zoom;
        EXPECT_EQ(r.Right - r.Left, f.window->EighthUnitsToPixels(32)) << zoom;
    }
}

TEST(WindowItemRect, MovesToClientPixelsWithThePageAndScrolling) {
    WindowFixture f("systems", 0, 500, 400);
    AnchoredItem a;
    a.item.Anchor = 0x0303;
    const TQVPixelRect page = f.window->CalcItemRect(a.item, a.item.Rect, false);
    f.window->VertScrollBar()->setValue(30);
    // Without a page of its own the item is placed by the page given.
    const TQVPixelRect client = f.window->CalcItemClientRect(a.item, a.item.Rect, 1);
    const TQVPagePlace& p = f.window->FPagePlaces[1];
    const TQVPixelRect view = f.window->GetViewRect();
    EXPECT_EQ(client.Left, page.Left + p.Left + view.Left + f.window->FPagesLeft);
    EXPECT_EQ(client.Top, page.Top + p.Top + view.Top + f.window->FPagesTop - 30);
}

TEST(WindowCoordinates, ClientAndPagePointsRoundTrip) {
    WindowFixture f("systems", 0, 600, 500);
    f.window->Rule().SetVisible(true);
    for (const int zoom : {50, 100, 300}) {
        f.window->SetZoom(zoom);
        f.window->VertScrollBar()->setValue(f.window->VertScrollBar()->maximum() / 2);
        for (const int page : {0, 1}) {
            for (const QPoint client : {QPoint(40, 60), QPoint(333, 250), QPoint(590, 480)}) {
                const QPoint units = f.window->ClientToPageUnits(client, page);
                EXPECT_NEAR(f.window->UnitsXToClient(units.x(), page), client.x(), 1) << zoom;
                EXPECT_NEAR(f.window->UnitsYToClient(units.y(), page), client.y(), 1) << zoom;
                const TQVPixelRect doc =
                    f.window->ClientToDocumentRect({client.x(), client.y(), client.x() + 5, client.y() + 7});
                EXPECT_EQ(f.window->DocumentToClientRect(doc),
                          (TQVPixelRect{client.x(), client.y(), client.x() + 5, client.y() + 7}));
            }
        }
    }
    // Page terms drop out for a page outside the laid-out ones.
    EXPECT_EQ(f.window->ClientToPageUnits({100, 100}, 99), f.window->ClientToPageUnits({100, 100}, -1));
    EXPECT_EQ(TQVWindow::InflateRepaintRect({10, 10, 20, 20}), (TQVPixelRect{-22, -22, 52, 52}));
}

TEST(WindowCoordinates, RotatePointTurnsByTheTextAngle) {
    WindowFixture f;
    struct Case {
        double degrees;
        QPoint in, out;
    } cases[] = {
        {0, {7, -3}, {7, -3}},     {90, {10, 4}, {4, -10}},  {180, {10, 4}, {-10, -4}},
        {30, {100, 0}, {87, -50}}, {-45, {10, 10}, {0, 14}},
    };
    for (const Case& c : cases) {
        const double a = c.degrees * 3.14159265358979 / 180;
        f.window->FTextCos = std::cos(a);
        f.window->FTextSin = std::sin(a);
        EXPECT_EQ(f.window->RotatePoint(c.in), c.out) << c.degrees;
    }
}

// The tutorial points: a staff position of a measure, a note's centre.
TEST(WindowTutorialPoints, NotePointFindsTheStaffAndTheNotes) {
    WindowFixture f("systems", 0, 900, 600);
    f.window->Rule().SetVisible(true);
    f.window->SetZoom(150);
    f.window->VertScrollBar()->setValue(40);
    f.window->HorzScrollBar()->setValue(25);
    TQVPiece* piece = f.score.GetPiece(0);
    const TQVColumnLayout* column = piece->GetColumnLayout(1);
    ASSERT_TRUE(column && column->System);
    const TQVCalcPage& page = *column->System->Page;
    ASSERT_EQ(f.window->FCursorPage, page.PageIndex);
    // A staff position: the tick's x, half staff spaces down from the top
    // line; eight half spaces reach the bottom line of a five-line staff.
    for (const int part : {0, 1}) {
        const int rowIndex = column->System->Parts[part]->FirstStaffRow;
        const TQVCalcStaff& row = *page.Staves[rowIndex];
        for (const int tick : {0, 128, 256}) {
            const QPoint top = f.window->GetNotePoint(0, part, 0, 1, tick, 0, -1);
            EXPECT_EQ(top.x(), f.window->UnitsXToClient(ColumnTickX(*column, tick), page.PageIndex)) << tick;
            EXPECT_EQ(top.y(), f.window->UnitsYToClient(row.Top, page.PageIndex)) << part;
            const QPoint bottom = f.window->GetNotePoint(0, part, 0, 1, tick, 8, -1);
            EXPECT_EQ(bottom.x(), top.x());
            EXPECT_NEAR(bottom.y(), f.window->UnitsYToClient(row.Bottom, page.PageIndex), 2) << part;
        }
    }
    // The notes and rests starting at tick 0, in the column's order: each
    // point is the centre of its layout item as drawn.
    std::vector<const TQVCalcItem*> atStart;
    for (size_t i = 0; i < column->ItemCount; ++i) {
        const TQVCalcItem* c = column->Items[i].get();
        if (c->Kind == CalcKind::Element && c->Item &&
            (MeasureItem::IsNote(c->Item) || c->Item->ItemType() == itRest) &&
            MeasureItem::StartOf(c->Item) == 0)
            atStart.push_back(c);
    }
    ASSERT_GE(atStart.size(), 2u);
    for (size_t k = 0; k < atStart.size(); ++k) {
        const TQVPixelRect r = f.window->CalcItemClientRect(*atStart[k], atStart[k]->Rect, page.PageIndex);
        EXPECT_EQ(f.window->GetNotePoint(0, 0, 0, 1, 0, 0, static_cast<int>(k)),
                  QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2))
            << k;
    }
    // Scrolling moves the points with the pages.
    const QPoint before = f.window->GetNotePoint(0, 0, 0, 1, 0, 0, 0);
    f.window->VertScrollBar()->setValue(50);
    EXPECT_EQ(f.window->GetNotePoint(0, 0, 0, 1, 0, 0, 0), before - QPoint(0, 10));
    // Nothing to point at: (0, 0).
    const QPoint none(0, 0);
    EXPECT_EQ(f.window->GetNotePoint(0, 0, 0, 1, 0, 0, static_cast<int>(atStart.size())), none);
    EXPECT_EQ(f.window->GetNotePoint(0, 0, 0, piece->PlacedColumns(), 0, 0, -1), none);
    EXPECT_EQ(f.window->GetNotePoint(0, 0, 0, -1, 0, 0, -1), none);
    EXPECT_EQ(f.window->GetNotePoint(5, 0, 0, 1, 0, 0, -1), none);
    EXPECT_EQ(f.window->GetNotePoint(0, 7, 0, 1, 0, 0, -1), none);
    f.window->SetScore(nullptr);
    EXPECT_EQ(f.window->GetNotePoint(0, 0, 0, 1, 0, 0, -1), none);
}

TEST(WindowTutorialPoints, RuleMarkerPointsOnTheirRulers) {
    WindowFixture f("systems", 0, 900, 600);
    f.window->Rule().SetWidth(30);
    f.window->SetZoom(200);
    f.window->VertScrollBar()->setValue(40);
    f.window->HorzScrollBar()->setValue(25);
    ASSERT_EQ(f.window->HorzScrollBar()->value(), 25);
    // Markers: row left, row right, column end, tick, row top, staves'
    // bottom, paper's right edge.
    const int markers[7] = {100, 700, 400, 250, 300, 900, 800};
    std::copy(markers, markers + 7, f.window->FRuleMarkers);
    const int h = 25 - f.window->FPagesLeft, v = 40 - f.window->FPagesTop;
    struct Case {
        int kind;
        QPoint point;
    } cases[] = {
        {1, {100 - h, 10}}, {2, {700 - h, 10}}, {3, {10, 300 - v}}, {4, {400 - h, 20}}, {5, {250 - h, 10}},
        {6, {20, 300 - v}}, {7, {800 - h, 10}}, {8, {10, 900 - v}}, {0, {0, 0}},        {9, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.window->GetRuleMarkerPoint(c.kind), c.point) << c.kind;
}

} // namespace

namespace qv {
namespace {

// The staff space the window measures its caret and note points by is the
// space between the staff lines it draws, at every zoom.
TEST(WindowCoordinates, StaffSpaceIsTheDrawnStaffs) {
    qvtest::WindowFixture f("notation");
    TQVWindow& w = *f.window;
    for (int zoom : {50, 100, 125, 400}) {
        SCOPED_TRACE(zoom);
        w.SetZoom(zoom);
        w.RenderPending();
        const TQVCalcPage* page = f.score.GetPiece(0)->ColumnLayouts()[0]->System->Page;
        ASSERT_TRUE(page);
        int rows = 0;
        for (int i = 0; i < page->StaffCount; ++i) {
            const TQVCalcStaff* row = page->Staves[static_cast<size_t>(i)].get();
            if (!row || !row->Staff || row->PixelLineDistance == 0) continue;
            EXPECT_EQ(w.GetStaffSpacePixels(row), row->PixelLineDistance) << "row " << i;
            ++rows;
        }
        EXPECT_GT(rows, 0);
    }
}

} // namespace
} // namespace qv
