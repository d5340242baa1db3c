// The outlines of a slur or a line mark dragged out with a tool: the slur's
// control offsets, the shapes of the line marks, the pieces of an outline
// across system and page breaks, and the exclusive-or on the back buffer.
#include <gtest/gtest.h>

#include "tests/scorewindow/window/windowfixture.h"

#include "layout/anchors.h"
#include "layout/layoutrecords.h"
#include "model/movement.h"
#include "scorewindow/drawpage.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// The systems score: systems 0 (columns 0-1) and 1 (columns 2-3) on page 0,
// system 2 (columns 4 on) on page 1.
struct OutlineFixture : WindowFixture {
    TQVWindow& w = *window;
    TQVRecordingCanvas canvas;

    OutlineFixture() : WindowFixture("systems") {
        w.FCursorPage = 0;
        w.FCursorPiece = 0;
        w.FCursorPart = 0;
        w.FCursorStaff = 0;
        w.FMousePiece = 0;
        w.FMousePart = 0;
        w.FMouseStaff = 0;
    }
    TQVColumnLayout& Column(int index) {
        return *score.GetPiece(0)->ColumnLayouts()[static_cast<size_t>(index)];
    }
    TQVCalcSystem& System(int column) { return *Column(column).System; }
    int PageOf(int column) { return System(column).Page->PageIndex; }
    const TQVCalcStaff& FirstRow(int column) {
        const TQVCalcSystem& s = System(column);
        return *s.Page->Staves[s.FirstStaffRow];
    }
    // The client x of a tick of a column.
    int TickX(int column, int tick) {
        return w.UnitsXToClient(ColumnTickX(Column(column), tick), PageOf(column));
    }
    int SystemStart(int column) {
        const TQVCalcSystem& s = System(column);
        return w.UnitsXToClient(ColumnTickX(*s.Columns.front(), 0), PageOf(column));
    }
    int SystemEnd(int column) { return w.UnitsXToClient(System(column).Right, PageOf(column)); }
    // A press at a tick of a column (the cursor there), the mouse at a tick
    // of another column, dy pixels below the press.
    void Drag(int fromColumn, int fromTick, int toColumn, int toTick, int dy, int pressY = 0) {
        w.FCursorMeasure = fromColumn;
        w.FCursorTick = fromTick;
        w.FCursorPage = PageOf(fromColumn);
        const int y = pressY ? pressY : w.UnitsYToClient(FirstRow(fromColumn).Top, PageOf(fromColumn));
        w.FDragOrigin = {TickX(fromColumn, fromTick), y};
        w.FMouseMeasure = toColumn;
        w.FMouseTick = toTick;
        w.FMousePage = PageOf(toColumn);
        w.FMouseStaffLayout = const_cast<TQVCalcStaff*>(&FirstRow(toColumn));
        const int mouseY = toColumn == fromColumn || &System(toColumn) == &System(fromColumn)
                               ? y + dy
                               : w.UnitsYToClient(FirstRow(toColumn).Top, PageOf(toColumn)) + dy;
        w.FDragPoint = {TickX(toColumn, toTick), mouseY};
        canvas.ClearCalls();
    }
};

std::string P(int x, int y) {
    return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}
std::string Bezier(QPoint a, QPoint c1, QPoint c2, QPoint b) {
    return "PolyBezier(" + P(a.x(), a.y()) + " " + P(c1.x(), c1.y()) + " " + P(c2.x(), c2.y()) + " " +
           P(b.x(), b.y()) + ")";
}
std::string Line(int x1, int y1, int x2, int y2) {
    return "Line(" + std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) + "," +
           std::to_string(y2) + ")";
}
std::string Polyline(const std::vector<QPoint>& points) {
    std::string s = "Polyline(";
    for (size_t i = 0; i < points.size(); ++i)
        s += (i ? " " : "") + P(points[i].x(), points[i].y());
    return s + ")";
}
// The call without its pen.
std::string Shape(const std::string& call) {
    return call.substr(0, call.find(") pen(") + 1);
}
std::vector<std::string> SlurFeedbackShapes(const TQVRecordingCanvas& canvas) {
    std::vector<std::string> out;
    for (const std::string& call : canvas.Calls())
        out.push_back(Shape(call));
    return out;
}

TEST(SlurControls, ArchOffsetsByDistanceSlopeAndSide) {
    OutlineFixture f;
    struct Case {
        uint8_t kind;
        QPoint a, b;
        int c1x, c1y, c2x, c2y;
    } cases[] = {
        // 150 pixels right: h = round(ln 150) = 5, w = 15, turned by 45 degrees.
        {0, {100, 200}, {250, 200}, 7, -14, -7, -14},
        {1, {100, 200}, {250, 200}, 7, 14, -7, 14},
        // Straight down: k = 2, h = 2, w = 6, no slope.
        {0, {100, 200}, {100, 300}, 3, -6, -3, -6},
        {1, {100, 200}, {100, 300}, 3, 6, -3, 6},
        // To the left: h = round(k) = 1.
        {0, {100, 200}, {90, 200}, 1, -3, -1, -3},
        // A steep chord: k = 2, h = round(2 ln 100) = 9, w = 27, turned by the chord's angle.
        {0, {100, 200}, {200, 300}, 27, -9, 9, -27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " to " << c.b.x() << "," << c.b.y());
        f.w.FLigaKind = c.kind;
        f.w.CalcSlurControls(c.a, c.b);
        EXPECT_EQ(f.w.FSlurControls[0], c.c1x);
        EXPECT_EQ(f.w.FSlurControls[1], c.c1y);
        EXPECT_EQ(f.w.FSlurControls[2], c.c2x);
        EXPECT_EQ(f.w.FSlurControls[3], c.c2y);
    }
}

TEST(SlurFeedback, OneSystemArchGlissandoAndNoMouseRow) {
    OutlineFixture f;
    // A slur above from tick 0 to tick 384 of column 0, 10 pixels lower.
    f.Drag(0, 0, 0, 384, 10);
    f.w.FLigaKind = 0;
    f.w.FLigaStyle = 0;
    f.w.DrawSlurFeedback(f.canvas);
    const QPoint a = f.w.FDragOrigin, b = f.w.FDragPoint;
    f.w.CalcSlurControls(a, b);
    const QPoint c1(f.w.FSlurControls[0], f.w.FSlurControls[1]),
        c2(f.w.FSlurControls[2], f.w.FSlurControls[3]);
    EXPECT_LT(c1.y(), 0);
    EXPECT_EQ(SlurFeedbackShapes(f.canvas), std::vector<std::string>{Bezier(a, a + c1, b + c2, b)});

    // Without an end offset the arch keeps the press height.
    f.canvas.ClearCalls();
    f.w.FLigaStyle = 0x10;
    f.w.DrawSlurFeedback(f.canvas);
    const QPoint level(b.x(), a.y());
    f.w.CalcSlurControls(a, level);
    const QPoint d1(f.w.FSlurControls[0], f.w.FSlurControls[1]),
        d2(f.w.FSlurControls[2], f.w.FSlurControls[3]);
    EXPECT_EQ(SlurFeedbackShapes(f.canvas), std::vector<std::string>{Bezier(a, a + d1, level + d2, level)});

    // A glissando keeps 8 units (at the system's scale) clear of both ends.
    f.canvas.ClearCalls();
    f.w.FLigaKind = 4;
    f.w.FLigaStyle = 0;
    for (int& v : f.w.FSlurControls)
        v = 99;
    f.w.DrawSlurFeedback(f.canvas);
    const double scale = f.System(0).SystemScale > 0 ? f.System(0).SystemScale : 100;
    const int g = static_cast<int>(Round(f.w.UnitsToPixels(8) * scale / 100));
    ASSERT_GT(g, 0);
    EXPECT_EQ(SlurFeedbackShapes(f.canvas), std::vector<std::string>{Line(a.x() + g, a.y(), b.x() - g, b.y())});
    // ... and leaves the arch's offsets alone.
    for (int v : f.w.FSlurControls)
        EXPECT_EQ(v, 99);

    // A glissando to a tick left of the press draws nothing; so does a slide.
    for (uint8_t kind : {uint8_t(4), uint8_t(8)}) {
        f.Drag(0, 256, 0, 128, 0);
        f.w.FLigaKind = kind;
        f.w.DrawSlurFeedback(f.canvas);
        EXPECT_TRUE(f.canvas.Calls().empty()) << int(kind);
    }

    // No staff row under the mouse: nothing, the offsets unchanged.
    f.Drag(0, 0, 0, 384, 10);
    f.w.FLigaKind = 0;
    f.w.FMouseStaffLayout = nullptr;
    f.w.DrawSlurFeedback(f.canvas);
    f.w.DrawSpanFeedback(f.canvas);
    EXPECT_TRUE(f.canvas.Calls().empty());
    for (int v : f.w.FSlurControls)
        EXPECT_EQ(v, 99);
}

TEST(SpanFeedback, ShapesOfTheLineMarkTools) {
    OutlineFixture f;
    ASSERT_EQ(f.w.Zoom(), 100);
    // From tick 0 to tick 384 of column 0; the mouse 30 pixels lower: the
    // outline stays at the press height.
    f.Drag(0, 0, 0, 384, 30);
    const QPoint a = f.w.FDragOrigin;
    const QPoint b(f.w.FDragPoint.x(), a.y());
    ASSERT_GT(b.x(), a.x() + 50);
    struct Case {
        uint8_t kind;
        int value;
        std::vector<std::string> shapes;
    } cases[] = {
        // The crescendo's point at the press, opening towards the mouse, 4 pixels to each side.
        {110, 50, {Polyline({{b.x(), b.y() - 4}, a, {b.x(), b.y() + 4}})}},
        // Any other value: its point at the mouse.
        {110, 51, {Polyline({{a.x(), a.y() - 4}, b, {a.x(), a.y() + 4}})}},
        {110, 0, {Polyline({{a.x(), a.y() - 4}, b, {a.x(), a.y() + 4}})}},
        // Bracket hooks above for value 0, below otherwise.
        {118, 0, {Polyline({{a.x(), a.y() - 2}, a, b, {b.x(), b.y() - 2}})}},
        {118, 1, {Polyline({{a.x(), a.y() + 2}, a, b, {b.x(), b.y() + 2}})}},
        {130, 0, {Line(a.x(), a.y(), b.x(), b.y()), Line(b.x(), b.y() - 2, b.x(), b.y() + 2)}},
        {169, 0, {Polyline({a, b, {b.x(), b.y() - 1}})}},
        {169, 1, {Polyline({a, b, {b.x(), b.y() + 1}})}},
        // Trills, vibratos, string numbers, barres and flageolet lines show no outline.
        {113, 0, {}},
        {120, 0, {}},
        {123, 0, {}},
        {170, 0, {}},
        {172, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << "/" << c.value);
        f.canvas.ClearCalls();
        f.w.FToolKind = c.kind;
        f.w.FToolValue = c.value;
        f.w.DrawSpanFeedback(f.canvas);
        EXPECT_EQ(SlurFeedbackShapes(f.canvas), c.shapes);
    }
    // The sizes follow the zoom.
    f.w.SetZoom(200);
    f.canvas.ClearCalls();
    f.w.FToolKind = 110;
    f.w.FToolValue = 50;
    f.w.DrawSpanShape(f.canvas, {10, 20}, {110, 20});
    EXPECT_EQ(SlurFeedbackShapes(f.canvas), std::vector<std::string>{Polyline({{110, 12}, {10, 20}, {110, 28}})});
}

TEST(SpanFeedback, PiecesAcrossSystemAndPageBreaks) {
    OutlineFixture f;
    ASSERT_EQ(f.PageOf(0), 0);
    ASSERT_EQ(f.PageOf(2), 0);
    ASSERT_EQ(f.PageOf(4), 1);
    ASSERT_NE(&f.System(0), &f.System(2));
    f.w.FToolKind = 130;
    f.w.FToolValue = 0;
    auto line = [](QPoint a, QPoint b) {
        return std::vector<std::string>{Line(a.x(), a.y(), b.x(), b.y()),
                                        Line(b.x(), b.y() - 2, b.x(), b.y() + 2)};
    };
    auto concat = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };

    // The last system of page 0 into the first of page 1: the first and the
    // last piece, no middle piece.
    f.Drag(2, 128, 4, 256, 5);
    QPoint o = f.w.FDragOrigin, m = f.w.FDragPoint;
    f.w.DrawSpanFeedback(f.canvas);
    EXPECT_EQ(SlurFeedbackShapes(f.canvas), concat({line(o, {f.SystemEnd(2), o.y()}),
                                        line({f.SystemStart(4), m.y()}, {f.TickX(4, 256), m.y()})}));

    // From system 0: the whole of system 1 along its first row's top between them.
    f.Drag(0, 128, 4, 256, 5);
    o = f.w.FDragOrigin;
    m = f.w.FDragPoint;
    f.w.DrawSpanFeedback(f.canvas);
    const int middleY = f.w.UnitsYToClient(f.FirstRow(2).Top, 0);
    EXPECT_EQ(SlurFeedbackShapes(f.canvas), concat({line(o, {f.SystemEnd(0), o.y()}),
                                        line({f.SystemStart(2), middleY}, {f.SystemEnd(2), middleY}),
                                        line({f.SystemStart(4), m.y()}, {f.TickX(4, 256), m.y()})}));

    // A slur below runs its middle pieces along the row's bottom; each piece
    // is an arch whose offsets the last one leaves.
    f.Drag(0, 128, 4, 256, 5);
    f.w.FLigaKind = 1;
    f.w.FLigaStyle = 0;
    f.w.DrawSlurFeedback(f.canvas);
    const int bottomY = f.w.UnitsYToClient(f.FirstRow(2).Bottom, 0);
    const auto calls = SlurFeedbackShapes(f.canvas);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NE(calls[1].find(P(f.SystemStart(2), bottomY)), std::string::npos) << calls[1];
    const QPoint last(f.SystemStart(4), m.y()), end(f.TickX(4, 256), m.y());
    const int c[4] = {f.w.FSlurControls[0], f.w.FSlurControls[1], f.w.FSlurControls[2], f.w.FSlurControls[3]};
    f.w.CalcSlurControls(last, end);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c[i], f.w.FSlurControls[i]);
    EXPECT_EQ(calls[2], Bezier(last, last + QPoint(c[0], c[1]), end + QPoint(c[2], c[3]), end));

    // The end of the cursor's system left of the press: nothing at all.
    f.Drag(2, 128, 4, 256, 5);
    f.w.FDragOrigin.setX(f.SystemEnd(2) + 1);
    f.w.DrawSpanFeedback(f.canvas);
    EXPECT_TRUE(f.canvas.Calls().empty());

    // A mouse measure before its system's first column: the first piece only.
    f.Drag(2, 128, 4, 256, 5);
    f.w.FMouseMeasure = 3;
    f.w.DrawSpanFeedback(f.canvas);
    EXPECT_EQ(SlurFeedbackShapes(f.canvas), line(f.w.FDragOrigin, {f.SystemEnd(2), f.w.FDragOrigin.y()}));
}

TEST(SpanFeedback, DrawnTwiceAcrossABreakLeavesTheBackBuffer) {
    OutlineFixture f;
    f.w.RenderPending();
    QImage& buffer = const_cast<QImage&>(f.w.BackBuffer());
    ASSERT_FALSE(buffer.isNull());
    const QImage clean = buffer.copy();
    struct Case {
        uint8_t tool, kind;
        int value;
    } cases[] = {{30, 0, 0},   {30, 1, 0},  {30, 4, 0},  {110, 0, 50},
                 {110, 0, 51}, {118, 0, 0}, {130, 0, 0}, {169, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.tool) << "/" << int(c.kind) << "/" << c.value);
        // From system 0 to system 1, in view on page 0.
        f.Drag(0, 128, 2, 256, 12);
        f.w.FToolKind = c.tool;
        f.w.FToolValue = c.value;
        f.w.FLigaKind = c.kind;
        auto draw = [&] {
            TQVPaintDeviceCanvas canvas(&buffer, 96);
            canvas.SetPenMode(TQVPenMode::Xor);
            canvas.SetAntialias(false);
            canvas.SetPen(clWhite, 1, TQVPenStyle::Dot);
            canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
            if (c.tool == 30)
                f.w.DrawSlurFeedback(canvas);
            else
                f.w.DrawSpanFeedback(canvas);
        };
        draw();
        EXPECT_NE(buffer, clean);
        // The outlines as the window shows them, to be looked at.
        const std::filesystem::path pages = std::filesystem::path(QV_PROGRAM_DIR) / ".." / "pages" / "ghosts";
        std::filesystem::create_directories(pages);
        const std::string name =
            "outline-" + std::to_string(c.tool) + "-" + std::to_string(c.tool == 30 ? c.kind : c.value);
        EXPECT_TRUE(buffer.save(QString::fromStdString((pages / (name + ".png")).string())));
        draw();
        EXPECT_EQ(buffer, clean);
    }
}

} // namespace
