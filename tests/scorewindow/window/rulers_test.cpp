// The rulers: the scale in the page's unit, the margin bands, the markers of
// the cursor, the bookmark boxes and the exclusive-or guide of a marker drag.
#include <gtest/gtest.h>

#include "layout/layoutrecords.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

using namespace qv;
using namespace qvtest;

namespace {

using Mark = TQVWindow::TRuleMark;

// A window with its rulers drawn into the back buffer.
struct RulerWindow : WindowFixture {
    explicit RulerWindow(int pages = 0) : WindowFixture("systems", pages, 900, 700) { Draw(); }
    int W() const { return window->Rule().Width(); }
    void Draw() {
        window->InvalidateClientRect({0, 0, window->width(), window->height()});
        window->RenderPending();
    }
    std::vector<Mark> Marks(char what, int index = -1) const {
        std::vector<Mark> out;
        for (const Mark& m : window->FRuleTrace)
            if (m.What == what && (index < 0 || m.Index == index)) out.push_back(m);
        return out;
    }
    const Mark* Marker(int kind) const {
        for (const Mark& m : window->FRuleTrace)
            if (m.What == 'M' && m.Index == kind) return &m;
        return nullptr;
    }
    // The client x of a document x on the horizontal ruler.
    int ClientX(int documentX) const {
        return documentX + window->FPagesLeft - window->HorzScrollBar()->value();
    }
    QRgb Pixel(int x, int y) const { return window->BackBuffer().pixel(x, y) & 0xFFFFFF; }
    // A page length in pixels at 100 percent.
    double PagePixels(double (TQVPage::*get)() const) {
        Page().PushMetrix(TQVMetrix::rmPixels);
        const double v = (Page().*get)();
        Page().PopMetrix();
        return v;
    }
};

// The pixels that differ along a line of the page area (x = at, or y = at).
int Changed(const QImage& a, const QImage& b, int at, bool vertical) {
    int n = 0;
    const int length = vertical ? a.height() - 40 : a.width() - 40;
    for (int i = 30; i < length; ++i)
        n += vertical ? a.pixel(at, i) != b.pixel(at, i) : a.pixel(i, at) != b.pixel(i, at);
    return n;
}

QRgb Rgb(TQVColor c) {
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFF;
}

} // namespace

TEST(WindowRulers, ScaleNumbersStandAtTheUnitOfThePage) {
    struct Case {
        TQVMetrix metrix;
        int first, second, third;
    };
    const Case cases[] = {
        {TQVMetrix::rmMM, 38, 76, 113},
        {TQVMetrix::rmInches, 96, 192, 288},
        {TQVMetrix::rmPixels, 100, 200, 300},
    };
    for (const Case& c : cases) {
        RulerWindow f;
        f.Page().SetMetrix(c.metrix);
        f.Draw();
        const auto numbers = f.Marks('N', 0);
        ASSERT_GE(numbers.size(), 3u) << static_cast<int>(c.metrix);
        const int w = f.W();
        EXPECT_EQ(numbers[0].Value, 1);
        EXPECT_EQ(numbers[0].Pos - w, c.first) << static_cast<int>(c.metrix);
        EXPECT_EQ(numbers[1].Pos - w, c.second) << static_cast<int>(c.metrix);
        EXPECT_EQ(numbers[2].Pos - w, c.third) << static_cast<int>(c.metrix);
        // The vertical scale counts in the same unit from the page's top.
        const auto down = f.Marks('n', 0);
        ASSERT_GE(down.size(), 3u);
        EXPECT_EQ(down[1].Pos - w, c.second);
        // Twice the zoom, twice the distance.
        f.window->SetZoom(200);
        f.Draw();
        const auto zoomed = f.Marks('N', 0);
        ASSERT_GE(zoomed.size(), 1u);
        EXPECT_NEAR(zoomed[0].Pos - w, 2 * c.first, 1);
    }
}

TEST(WindowRulers, NumbersStopAtTheTextAreaWhileTicksGoOn) {
    RulerWindow f;
    const int w = f.W();
    const int end = w + static_cast<int>(
                            std::lround(f.PagePixels(&TQVPage::Width) - f.PagePixels(&TQVPage::RightMargin)));
    const auto numbers = f.Marks('N', 0);
    const auto ticks = f.Marks('T', 0);
    ASSERT_FALSE(numbers.empty());
    ASSERT_FALSE(ticks.empty());
    const Mark& lastNumber = numbers.back();
    EXPECT_LE(lastNumber.Pos, end);
    // The next centimetre would pass the end of the text area.
    EXPECT_GT(static_cast<int>(std::lround((lastNumber.Value + 1) * 100 * 96 / 254.0)) + w, end);
    // Its half-unit tick is drawn all the same, and the ticks end past the
    // text area.
    EXPECT_GT(ticks.back().Value, lastNumber.Value);
    const int lastT = static_cast<int>(std::lround(ticks.back().Value * 100 * 96 / 254.0)) + w;
    EXPECT_GE(lastT, end);
    // The vertical numbers likewise end near the bottom margin.
    const int bottom =
        w +
        static_cast<int>(std::lround(f.PagePixels(&TQVPage::Height) - f.PagePixels(&TQVPage::BottomMargin)));
    const auto down = f.Marks('n', 0);
    ASSERT_FALSE(down.empty());
    EXPECT_LT(down.back().Pos - 60, bottom);
    EXPECT_GE(f.Marks('t', 0).back().Pos, down.back().Pos - 40);
}

TEST(WindowRulers, MirroredMarginsSwapTheBandsOnEverySecondPage) {
    RulerWindow f(2);
    f.SetTenths(PageDim::LeftMargin, 300);
    f.SetTenths(PageDim::RightMargin, 100);
    f.Page().SetTurn(true);
    f.window->SetPagePerHorz(2);
    f.Replace();
    f.Draw();
    const int w = f.W();
    const auto first = f.Marks('G', 0), second = f.Marks('G', 1);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    const int wide = f.window->FPagePlaces[0].MarginLeft, narrow = f.window->FPagePlaces[0].MarginRight;
    ASSERT_GT(wide, narrow + 10);
    // Page 1: the wide margin on the left; page 2: on the right.
    EXPECT_EQ(first[0].Pos - first[0].Value, wide - 1);
    EXPECT_EQ(second[0].Pos - second[0].Value, narrow - 1);
    EXPECT_EQ(first[1].Pos - first[1].Value, narrow - 1);
    EXPECT_EQ(second[1].Pos - second[1].Value, wide - 1);
    EXPECT_EQ(first[0].Value, w);
    // Without the turn both pages show the same bands.
    f.Page().SetTurn(false);
    f.Replace();
    f.Draw();
    EXPECT_EQ(f.Marks('G', 1)[0].Pos - f.Marks('G', 1)[0].Value, wide - 1);
}

TEST(WindowRulers, MarkersFollowTheCursorRowAndPage) {
    RulerWindow f;
    TQVWindow& win = *f.window;
    const int w = f.W();
    const TQVPagePlace& place = win.FPagePlaces[win.FCursorPage];
    const TQVCalcPage* page = LaidOutPage(f.score, win.FCursorPage);
    ASSERT_NE(page, nullptr);
    const TQVCalcStaff& row = *page->Staves[0];
    EXPECT_EQ(win.FRuleMarkers[0], win.EighthUnitsToPixels(row.Left) + w + place.Left);
    EXPECT_EQ(win.FRuleMarkers[1], win.EighthUnitsToPixels(row.Right) + w + place.Left);
    EXPECT_EQ(win.FRuleMarkers[4], win.EighthUnitsToPixels(row.Top) + w + place.Top);
    EXPECT_EQ(win.FRuleMarkers[6], w + place.Right);
    const int bottom =
        static_cast<int>(std::lround(f.PagePixels(&TQVPage::Height) - f.PagePixels(&TQVPage::BottomMargin)));
    EXPECT_EQ(win.FRuleMarkers[5], bottom + w + place.Top);
    // The tick marker stands at the cursor tick's x, and a tick past the
    // column's table at its last entry.
    const TQVColumnLayout* column = f.score.GetPiece(0)->GetColumnLayout(0);
    ASSERT_NE(column, nullptr);
    win.FCursorTick = 256;
    win.CalcRuleMarkers();
    EXPECT_EQ(win.FRuleMarkers[3], win.EighthUnitsToPixels(ColumnTickX(*column, 256)) + w + place.Left);
    win.FCursorTick = 9000;
    win.CalcRuleMarkers();
    EXPECT_EQ(win.FRuleMarkers[3],
              win.EighthUnitsToPixels(ColumnTickX(*column, column->Length - 1)) + w + place.Left);
    // The measure's extra space moves the measure-end marker.
    win.FCursorTick = 0;
    win.CalcRuleMarkers();
    const int end = win.FRuleMarkers[2];
    EXPECT_EQ(end, win.EighthUnitsToPixels(column->EndX) + w + place.Left);
    f.score.GetPiece(0)->MeasureSpaces().Set(0, 80);
    f.score.GetPiece(0)->GetPart(0)->MeasureSpaces().Set(0, 80);
    win.CalcRuleMarkers();
    EXPECT_EQ(win.FRuleMarkers[2], win.EighthUnitsToPixels(column->EndX + 80) + w + place.Left);
    // A page without staff rows puts the bottom limit at 0.
    TQVCalcPage* laid = LaidOutPage(f.score, win.FCursorPage);
    const uint16_t rows = laid->StaffCount;
    laid->StaffCount = 0;
    win.CalcRuleMarkers();
    EXPECT_EQ(win.FRuleMarkers[5], 0);
    laid->StaffCount = rows;
    // A cursor measure that is not laid out leaves the markers as they were.
    int before[7];
    std::copy(std::begin(win.FRuleMarkers), std::end(win.FRuleMarkers), before);
    win.FCursorMeasure = 5000;
    win.CalcRuleMarkers();
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(win.FRuleMarkers)));
}

TEST(WindowRulers, InsertionLevelStandsAboveTheRowTop) {
    RulerWindow f;
    TQVWindow& win = *f.window;
    EXPECT_EQ(win.FInsertLevel, -140);
    ASSERT_TRUE(f.Marker(3) && f.Marker(6));
    const Mark top = *f.Marker(3), level = *f.Marker(6);
    // 140 eighths are 17.5 units: 17.5 pixels at 100 percent.
    EXPECT_NEAR(level.Pos - top.Pos, -17.5, 0.5);
    EXPECT_EQ(level.Pos, win.FRuleMarkers[4] + win.EighthUnitsToPixels(-140));
    // The marker moves with the cursor's row.
    win.SetCursorPart(1);
    ASSERT_EQ(win.FCursorPart, 1);
    f.Draw();
    const Mark* lower = f.Marker(3);
    ASSERT_TRUE(lower);
    EXPECT_GT(lower->Pos, top.Pos);
    EXPECT_EQ(f.Marker(6)->Pos - lower->Pos, win.EighthUnitsToPixels(-140));
}

TEST(WindowRulers, DraggedMarkerAloneIsGreyAndTheOtherRulerRestsPlain) {
    RulerWindow f;
    TQVWindow& win = *f.window;
    win.FCursorTick = 384;
    win.CalcRuleMarkers();
    ASSERT_GT(std::abs(win.FRuleMarkers[3] - win.FRuleMarkers[0]), 12);
    win.FRuleDrag = 5;
    f.Draw();
    // Markers 1, 2, 5, 4, 7 in this order; only 5 dragged.
    std::vector<std::pair<int, int>> markers;
    for (const Mark& m : f.Marks('M'))
        markers.emplace_back(m.Index, m.Value);
    EXPECT_EQ(markers, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {5, 1}, {4, 0}, {7, 0}}));
    EXPECT_TRUE(f.Marks('n').empty());
    EXPECT_FALSE(f.Marks('N').empty());
    // The outline's left edge: grey for marker 5, black for marker 1; the
    // fill in the marker's own colour.
    const int x5 = f.ClientX(win.FRuleMarkers[3] - 4), x1 = f.ClientX(win.FRuleMarkers[0] - 4);
    EXPECT_EQ(f.Pixel(x5, 5), Rgb(clGray));
    EXPECT_EQ(f.Pixel(x1, 5), Rgb(clBlack));
    EXPECT_EQ(f.Pixel(x5 + 4, 7), Rgb(0xA2FCFD));
    // A vertical drag hides the horizontal scale and markers instead.
    win.FRuleDrag = 8;
    f.Draw();
    markers.clear();
    for (const Mark& m : f.Marks('M'))
        markers.emplace_back(m.Index, m.Value);
    EXPECT_EQ(markers, (std::vector<std::pair<int, int>>{{3, 0}, {8, 1}, {6, 0}}));
    EXPECT_TRUE(f.Marks('N').empty());
    EXPECT_EQ(f.Pixel(x1, 5), Rgb(0xF0F0F0));
}

TEST(WindowRulers, BookmarkBoxesAreDrawnOnTheVerticalRuler) {
    RulerWindow f;
    TQVWindow& win = *f.window;
    EXPECT_TRUE(f.Marks('B').empty());
    const int w = f.W();
    const int top = 200 - win.FPagesTop + win.VertScrollBar()->value();
    win.FBookmarks[3].Set = true;
    win.FBookmarks[3].Marker = {2, top, w - 2, top + 14};
    win.FBookmarks[7].Set = true;
    win.FBookmarks[7].Marker = {2, top + 40, w - 2, top + 54};
    for (const int drag : {0, 5}) {
        win.FRuleDrag = drag;
        f.Draw();
        const auto boxes = f.Marks('B');
        ASSERT_EQ(boxes.size(), 2u) << drag;
        EXPECT_EQ(boxes[0].Index, 3);
        EXPECT_EQ(boxes[1].Index, 7);
        // Framed in black, filled with the tooltip colour.
        EXPECT_EQ(f.Pixel(2, 205), Rgb(clBlack));
        EXPECT_EQ(f.Pixel(4, 202), Rgb(0xE1FFFF));
        // The digit is written inside.
        int ink = 0;
        for (int y = 201; y < 213; ++y)
            for (int x = 3; x < w - 3; ++x)
                ink += f.Pixel(x, y) != Rgb(0xE1FFFF);
        EXPECT_GT(ink, 0);
    }
}

TEST(WindowRulers, DragGuideIsErasedByDrawingItAgain) {
    RulerWindow f;
    TQVWindow& win = *f.window;
    win.FRuleDrag = 5;
    f.Draw();
    const QImage clean = win.BackBuffer().copy();
    // The press: the guide at the press point.
    win.FDragPoint = QPoint(300, 200);
    win.DrawRuleDragMarker(300, 200, false);
    const QImage pressed = win.BackBuffer().copy();
    EXPECT_NE(pressed, clean);
    EXPECT_GT(Changed(pressed, clean, 300, true), 100);
    // A move: the guide goes to the new point with the glyph over the ruler.
    win.DrawRuleDragMarker(340, 200, true);
    EXPECT_EQ(Changed(win.BackBuffer(), clean, 300, true), 0);
    EXPECT_GT(Changed(win.BackBuffer(), clean, 340, true), 100);
    EXPECT_EQ(win.BackBuffer().pixel(340, 7) & 0xFFFFFF, Rgb(0xA2FCFD));
    win.FDragPoint = QPoint(340, 200);
    // The release erases it: every pixel is back.
    win.DrawRuleDragMarker(340, 200, false);
    EXPECT_EQ(win.BackBuffer(), clean);
    // Twice at one point: the same buffer.
    win.DrawRuleDragMarker(340, 200, false);
    win.DrawRuleDragMarker(340, 200, false);
    EXPECT_EQ(win.BackBuffer(), clean);
    // A vertical marker's guide runs across the page area.
    win.FRuleDrag = 6;
    f.Draw();
    const QImage vertical = win.BackBuffer().copy();
    win.FDragPoint = QPoint(300, 250);
    win.DrawRuleDragMarker(300, 250, false);
    EXPECT_GT(Changed(win.BackBuffer(), vertical, 250, false), 100);
    win.DrawRuleDragMarker(300, 250, false);
    EXPECT_EQ(win.BackBuffer(), vertical);
}

TEST(WindowRulers, NothingIsDrawnWhenHidden) {
    RulerWindow f;
    f.window->Rule().SetVisible(false);
    f.window->FRuleTrace.clear();
    f.Draw();
    EXPECT_TRUE(f.window->FRuleTrace.empty());
    const QImage before = f.window->BackBuffer().copy();
    f.window->FRuleDrag = 5;
    f.window->FDragPoint = QPoint(300, 200);
    f.window->DrawRuleDragMarker(300, 200, true);
    EXPECT_EQ(f.window->BackBuffer(), before);
}
