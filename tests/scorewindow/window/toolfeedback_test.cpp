// The tool feedback: exclusive-or outlines of the two-point tools, the ghost
// of the insertion tool, and the press that starts a two-point gesture.
#include <gtest/gtest.h>

#include "tests/scorewindow/window/windowfixture.h"

#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/note.h"
#include "platform/graphics/canvas.h"

#include <string>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// A window with its buffer drawn and the feedback switched on.
struct FeedbackWindow : WindowFixture {
    FeedbackWindow() : WindowFixture("systems", 0, 900, 700) {
        window->RenderPending();
        window->FFeedbackShown = true;
    }
    // A point on the first staff row of a measure (two half spaces below its
    // top line), in client pixels.
    QPoint StaffPoint(int measure, int tick = 0) const { return window->GetNotePoint(0, 0, 0, measure, tick, 2, -1); }
    // The first measure laid out on a later system than measure 0.
    int FirstMeasureOfNextSystem() const {
        const int y0 = StaffPoint(0).y();
        for (int m = 1; m < 200; ++m) {
            const QPoint p = StaffPoint(m);
            if (p.isNull()) break;
            if (p.y() > y0 + 20) return m;
        }
        return -1;
    }
    // A dotted quarter note with a flat as the note tool's prototype.
    void SetNoteTool() {
        TQVItem* note = window->SetToolItem(itNote);
        note->Data().SetU16(NoteRec::Duration, 128);
        auto* flat = static_cast<TQVMark*>(CreateItem(itAccidental, note));
        static_cast<TQVNote*>(note)->AddChild(flat);
        window->FToolTarget = 1;
        window->FNoteTool = true;
    }
    int ChangedPixels(const QImage& before) const {
        const QImage& now = window->BackBuffer();
        int changed = 0;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                changed += now.pixel(x, y) != before.pixel(x, y);
        return changed;
    }
};

struct ToolCase {
    uint8_t Kind;
    uint8_t Value;
    bool OutlineHere; // the outline is drawn by the tool feedback itself
};

const std::vector<ToolCase> ToolCases = {
    {itLiga, 0, false},       {itDynamic, 50, false},    {itDynamic, 51, false},  {itTrill, 0, false},
    {itBracket, 0, false},    {itBracket, 1, false},     {itVibrato, 0, false},   {itStringNumber, 0, false},
    {itGuitarLine, 0, false}, {itOctaveLine, 0, false},  {itOctaveLine, 3, false}, {itBarre, 0, false},
    {itHarmonicLine, 0, false}, {itOleObject, 0, true},  {itText, 0, true},       {itLine, 0, true},
    {itRectangle, 0, true},   {itEllipse, 0, true},      {itArc, 0, true},        {itPie, 0, true},
    {itArcChord, 0, true},    {itPolyline, 0, true},     {itCurve, 0, true},
};

} // namespace

TEST(ToolFeedback, EveryToolDrawnTwiceLeavesTheBufferAsItWas) {
    FeedbackWindow f;
    TQVWindow& w = *f.window;
    const int next = f.FirstMeasureOfNextSystem();
    ASSERT_GT(next, 0);
    const QPoint start = f.StaffPoint(0, 128);
    ASSERT_FALSE(start.isNull());
    // Right and down within a system, left and up, and across a system break.
    const std::vector<std::pair<QPoint, QPoint>> drags = {
        {start, start + QPoint(150, 40)},
        {start + QPoint(150, 40), start},
        {f.StaffPoint(next - 1, 128), f.StaffPoint(next, 128)},
    };
    for (const ToolCase& tool : ToolCases) {
        for (size_t d = 0; d < drags.size(); ++d) {
            SCOPED_TRACE("kind " + std::to_string(tool.Kind) + " value " + std::to_string(tool.Value) +
                         " drag " + std::to_string(d));
            w.SetInsertTool(tool.Kind, tool.Value, drags[d].first.x(), drags[d].first.y());
            w.FDragPoint = drags[d].second;
            w.UpdateMouseLocation(w.FDragPoint, w.FNoteTool);
            const QImage clean = w.BackBuffer().copy();
            w.DrawToolFeedback(true);
            if (tool.OutlineHere) {
                EXPECT_GT(f.ChangedPixels(clean), 0);
            }
            w.DrawToolFeedback(false);
            EXPECT_EQ(w.BackBuffer(), clean);
            w.FToolKind = 0;
        }
    }
    // The ghost of a note tool (no gesture).
    f.SetNoteTool();
    for (const QPoint p : {start, f.StaffPoint(next, 256) + QPoint(0, -30)}) {
        w.FDragPoint = p;
        w.UpdateMouseLocation(p, true);
        const QImage clean = w.BackBuffer().copy();
        w.DrawToolFeedback(true);
        w.DrawToolFeedback(false);
        EXPECT_EQ(w.BackBuffer(), clean);
    }
}

TEST(ToolFeedback, DrawsNothingWhileTheFeedbackIsOff) {
    FeedbackWindow f;
    TQVWindow& w = *f.window;
    w.FFeedbackShown = false;
    const QImage clean = w.BackBuffer().copy();
    const QPoint start = f.StaffPoint(0);
    w.SetInsertTool(itRectangle, 0, start.x(), start.y());
    w.FDragPoint = start + QPoint(120, 60);
    w.DrawToolFeedback(true);
    EXPECT_EQ(w.BackBuffer(), clean);
    w.FToolKind = 0;
    f.SetNoteTool();
    w.DrawToolFeedback(true);
    EXPECT_EQ(w.BackBuffer(), clean);
    // Switched on, the same rectangle shows.
    w.FFeedbackShown = true;
    w.FToolKind = itRectangle;
    w.DrawToolFeedback(true);
    EXPECT_GT(f.ChangedPixels(clean), 0);
}

TEST(ToolFeedback, ZigzagHasThreePointsLeftwardsAndOneEverySixteenPixelsRightwards) {
    const QPoint s(100, 100);
    // Leftwards: always three points, the middle one at the start's height.
    const std::vector<QPoint> left = TQVWindow::ToolZigzag(s, QPoint(40, 140));
    EXPECT_EQ(left, (std::vector<QPoint>{{100, 120}, {70, 100}, {-20, 120}}));
    // 100 pixels to the right: 100 div 16 = 6 points, 12 pixels a step.
    const std::vector<QPoint> right = TQVWindow::ToolZigzag(s, QPoint(200, 140));
    EXPECT_EQ(right, (std::vector<QPoint>{{100, 120}, {112, 100}, {136, 140}, {160, 100}, {184, 140}, {220, 120}}));
    // Below 48 pixels still three.
    EXPECT_EQ(TQVWindow::ToolZigzag(s, QPoint(147, 100)).size(), 3u);
    EXPECT_EQ(TQVWindow::ToolZigzag(s, QPoint(148, 100)).size(), 3u);
    EXPECT_EQ(TQVWindow::ToolZigzag(s, QPoint(164, 100)).size(), 4u);
}

TEST(ToolFeedback, OutlinesUseTheNormalisedBoxAndItsCornersAsDirections) {
    FeedbackWindow f;
    TQVWindow& w = *f.window;
    // Dragged up and to the left: the box is normalised, the arc runs from
    // the top-left corner's direction to the bottom-right one's.
    w.FDragOrigin = QPoint(300, 250);
    w.FDragPoint = QPoint(200, 150);
    struct Case {
        uint8_t Kind;
        std::string Call;
    };
    const std::vector<Case> cases = {
        {itRectangle, "Rectangle(200,150,300,250)"},
        {itText, "Rectangle(200,150,300,250)"},
        {itOleObject, "Rectangle(200,150,300,250)"},
        {itLine, "Line(300,250,200,150)"},
        {itEllipse, "Ellipse(200,150,300,250)"},
        {itArc, "Arc(200,150,300,250,200,150,300,250)"},
        {itPie, "Pie(200,150,300,250,200,150,300,250)"},
        {itArcChord, "Chord(200,150,300,250,200,150,300,250)"},
        {itPolyline, "Polyline((300,200) (250,250) (100,200))"},
        {itCurve, "Polyline((300,200) (250,250) (100,200))"},
    };
    for (const Case& c : cases) {
        TQVRecordingCanvas canvas;
        w.FToolKind = c.Kind;
        EXPECT_TRUE(w.DrawToolOutline(canvas));
        ASSERT_EQ(canvas.Calls().size(), 1u) << int(c.Kind);
        EXPECT_EQ(canvas.Calls()[0].rfind(c.Call, 0), 0u) << canvas.Calls()[0];
    }
    TQVRecordingCanvas canvas;
    w.FToolKind = itImage;
    EXPECT_FALSE(w.DrawToolOutline(canvas));
    EXPECT_TRUE(canvas.Calls().empty());
}

TEST(ToolGesture, LineMarkDropsThePrototypeAndDrawingKeepsIt) {
    FeedbackWindow f;
    TQVWindow& w = *f.window;
    const QPoint p = f.StaffPoint(1, 128);
    struct Case {
        uint8_t Kind, Value;
        bool LineMark;
    };
    for (const Case c : {Case{itDynamic, 50, true}, Case{itOctaveLine, 2, true}, Case{itRectangle, 0, false},
                         Case{itPolyline, 0, false}, Case{itLiga, 0, false}}) {
        SCOPED_TRACE(int(c.Kind));
        f.SetNoteTool();
        w.FDragPoint = p + QPoint(7, 3);
        w.UpdateMouseLocation(w.FDragPoint, true);
        const QImage clean = w.BackBuffer().copy();
        w.DrawToolFeedback(true); // the note ghost shows
        w.FPageCursor = 5;
        w.SetInsertTool(c.Kind, c.Value, p.x(), p.y());
        EXPECT_EQ(w.FToolKind, c.Kind);
        EXPECT_EQ(w.FToolValue, c.Value);
        // Start and current point are equal.
        EXPECT_EQ(w.FDragOrigin, p);
        EXPECT_EQ(w.FDragPoint, p);
        EXPECT_EQ(w.FPageCursor, 0);
        if (c.LineMark) {
            EXPECT_EQ(w.FToolItem, nullptr);
            EXPECT_EQ(w.FToolTarget, 6);
        } else {
            ASSERT_NE(w.FToolItem, nullptr);
            EXPECT_EQ(w.FToolItem->ItemType(), itNote);
            EXPECT_EQ(w.FToolTarget, 1);
        }
        // The screen shows the gesture's feedback only: drawn once more it
        // is gone, and the note ghost went with the press.
        w.DrawToolFeedback(false);
        EXPECT_EQ(w.BackBuffer(), clean);
        w.FToolKind = 0;
    }
}
