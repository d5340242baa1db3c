// Item rectangles in pixels and the transforms between client, document
// and page coordinates.
#include <gtest/gtest.h>

#include "layout/layoutrecords.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <QScrollBar>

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

} // namespace
