// Free graphic objects on a page and in a measure: the passes, rectangles
// and ellipses, pictures and embedded objects, lines with heads, arcs,
// polylines, texts, page marks and chord frames.
#include <gtest/gtest.h>

#include "model/chord.h"
#include "model/graphics.h"
#include "model/oleobject.h"
#include "model/text.h"
#include "tests/render/markitems.h"

#include <QBuffer>
#include <QImage>

#include <cmath>

using namespace qv;
using namespace qvtest;

namespace {

// Checks how free objects are drawn by the canvas calls the drawing makes. A test takes a page
// with one staff, creates an object in its measure, writes the object's fields, hangs a layout
// item on the page or the column, and then records the drawn page as a list of call strings to
// compare. Object fields and layout rectangles are in eighths of a pixel, hence the factor 8 in
// the helpers, while the recorded calls are in pixels. State changed after one recording, such as
// the window style or a page flag, shows in the next.
template <class T>
T* NewObject(OneStaff& s, uint8_t type) {
    // The cast is unchecked, so the type code and T must belong together: itRectangle and
    // itEllipse with TQVRectangle, itPolyline and itCurve with TQVPolyline.
    return static_cast<T*>(CreateItem(type, s.Measure(0)));
}

// A rectangle or ellipse at (x, y) of a size, all in page pixels.
TQVRectangle* Box(OneStaff& s, uint8_t type, int x, int y, int w, int h, TQVColor fill, uint8_t brush,
                  uint8_t flags = 0) {
    auto* box = NewObject<TQVRectangle>(s, type);
    // Positions are signed 16-bit eighths, so 4095 pixels (32760) is the furthest that fits.
    // Negative values are allowed: -10 is stored as -80.
    box->SetX(TQVViewStyle::vsAll, static_cast<int16_t>(x * 8));
    box->SetY(TQVViewStyle::vsAll, static_cast<int16_t>(y * 8));
    // Sizes are unsigned, unlike the positions, so a negative width or height would turn into a
    // huge one.
    box->Data().SetU16(RectRec::Width, static_cast<uint16_t>(w * 8));
    box->Data().SetU16(RectRec::Height, static_cast<uint16_t>(h * 8));
    box->Data().SetU32(RectRec::FillColor, fill);
    // The same brush codes serve the arcs and polylines below: 4 is recorded as "fdiagonal", 6 as
    // "cross", and 1 makes no fill call.
    box->Data().SetU8(RectRec::BrushStyle, brush);
    // Bit 0 puts a page object into the pass behind the staves; with the bit clear it is drawn
    // after them.
    box->Data().SetU8(RectRec::DrawFlags, flags);
    box->SetLineWidth(1);
    return box;
}

// The layout item the page layout gives a box object: its box with margin.
TQVCalcItem& PageBox(OneStaff& s, TQVItem* object, int x, int y, int w, int h) {
    // The margin is 24 eighths, 3 pixels on every side. A box at (20, 20) of 30 by 30 gets the
    // rectangle 136, 136, 424, 424.
    return PageItem(s, object, {x * 8 - 24, y * 8 - 24, (x + w) * 8 + 24, (y + h) * 8 + 24});
}

size_t IndexOf(const Strings& calls, const std::string& fragment) {
    // Finds the first call that contains the fragment. A missing one gives calls.size(), which is
    // larger than every real index, so comparisons of order also notice a call that was not made.
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].find(fragment) != std::string::npos) return i;
    return calls.size();
}

// --- the frame: passes, selection -----------------------------------------------------------

TEST(GraphicObjects, BackgroundObjectsFirstForegroundObjectsLast) {
    // The three boxes differ in colour, so their fills can be told apart in the one list of calls:
    // red behind the staff, green in the measure, blue in front.
    OneStaff s;
    PageBox(s, Box(s, itRectangle, 20, 20, 30, 30, 0x0000FF, 0, 1), 20, 20, 30, 30);
    PageBox(s, Box(s, itRectangle, 60, 20, 30, 30, 0xFF0000, 0, 0), 60, 20, 30, 30);
    // An object in a measure is drawn with the column, whatever its bit,
    // its place counted from its anchor: the column's start and the top
    // line.
    TQVRectangle* inMeasure = Box(s, itRectangle, 50, -10, 10, 10, 0x00FF00, 0, 1);
    MarkAt(s, inMeasure, 0, 0, 0, 0).Anchor = AnchorX::Start | AnchorY::SystemTop;
    const Strings calls = Record(s);
    const size_t background = IndexOf(calls, "FillRect(20,20,50,50) brush($000000FF");
    const size_t staff = IndexOf(calls, "$00D9D9D9");
    const size_t measure = IndexOf(calls, "brush($0000FF00");
    const size_t foreground = IndexOf(calls, "FillRect(60,20,90,50) brush($00FF0000");
    // The chain ends at calls.size(), and that last step is what proves the foreground box was
    // drawn: without it, a missing blue fill would still count as later than the green one.
    EXPECT_LT(background, staff);
    EXPECT_LT(staff, measure);
    EXPECT_LT(measure, foreground);
    EXPECT_LT(foreground, calls.size());
    // The offset (50, -10) is counted from the column's start and the top line, both at 100 here:
    // 100 + 50 = 150 and 100 - 10 = 90.
    EXPECT_EQ(CallsWith(calls, "FillRect", "$0000FF00"), Strings{"FillRect(150,90,160,100)"});
}

TEST(GraphicObjects, SelectedRectangleFillAndHandles) {
    OneStaff s;
    TQVCalcItem& item = PageBox(s, Box(s, itRectangle, 20, 20, 30, 30, 0xFF0000, 4), 20, 20, 30, 30);
    // Selection goes by the address of the layout item, not of the object, so the item has to stay
    // where it is until the page is recorded.
    s.view.FSelObjects.push_back(&item);
    Strings calls = Record(s);
    // The selection colour under the hatched fill and the outline, then the
    // eight handles around the layout item's box.
    EXPECT_EQ(Drawn(calls, "FillRect")[0], "FillRect(20,20,50,50)");
    // The order matters: the selection colour has to come first, or it would cover the hatching
    // instead of showing through its gaps.
    EXPECT_NE(Calls(calls, "FillRect")[0].find("brush($00B4FFB4,solid)"), std::string::npos);
    EXPECT_NE(Calls(calls, "FillRect")[1].find("brush($00FF0000,fdiagonal)"), std::string::npos);
    EXPECT_EQ(CallsWith(calls, "Rectangle", "pen($00000000,1,solid)"), Strings{"Rectangle(20,20,50,50)"});
    // Handles are Rectangle calls like the object's own outline; the pen colour is what separates
    // them, red for handles and black for the outline.
    EXPECT_EQ(CallsWith(calls, "Rectangle", "pen($000000FF").size(), 8u);
    // Exported: neither fill nor handles.
    s.view.Style = TQVWindowStyle::wsExport;
    // The object is still in the selection list, so what disappears from this second recording is
    // due to the window style alone.
    calls = Record(s);
    EXPECT_TRUE(CallsWith(calls, "FillRect", "B4FFB4").empty());
    EXPECT_TRUE(CallsWith(calls, "Rectangle", "pen($000000FF").empty());
}

TEST(GraphicObjects, AHatchedEllipseOnWhite) {
    OneStaff s;
    PageBox(s, Box(s, itEllipse, 20, 20, 60, 60, 0x0000FF, 4), 20, 20, 60, 60);
    // Real pixels are needed here, because a recorded call would show the brush but not what the
    // gaps between the hatch lines look like.
    TQVBitmapCanvas bitmap(120, 120);
    DrawPage(s.view, 0, bitmap, bitmap, 100, 100, 0, 0, 0);
    int red = 0, white = 0, other = 0;
    // The sampled square of 30 by 30 pixels lies well inside the ellipse, which has its centre at
    // (50, 50) and a radius of 30: the corner (35, 35) is about 21 pixels from the centre. The
    // outline therefore cannot add a colour of its own to the counts.
    for (int y = 35; y < 65; ++y)
        for (int x = 35; x < 65; ++x) {
            const TQVColor c = bitmap.Pixel(x, y);
            if (c == 0x0000FF) ++red;
            else if (c == clWhite) ++white;
            else ++other;
        }
    // Both colours must fill a fair share of the 900 pixels, and no third one may appear, so the
    // hatch lines are drawn without blended edges and the gaps are plain white.
    EXPECT_GT(red, 50);
    EXPECT_GT(white, 50);
    EXPECT_EQ(other, 0);
    // This pixel is inside the bounding box but about 41 pixels from the centre, so it would turn
    // red if the fill covered the box and not the ellipse.
    EXPECT_EQ(bitmap.Pixel(21, 21), clWhite);
}

// --- pictures and embedded objects -----------------------------------------------------------

std::vector<uint8_t> PngOf(const QImage& image) {
    QByteArray data;
    // The buffer writes straight into data and keeps a pointer to it, so data is declared first
    // and outlives it.
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    // The bytes are copied into a vector, the form in which the table of cases holds its pictures.
    return {data.begin(), data.end()};
}

TEST(Pictures, ModesAndPlaceholders) {
    struct TCase {
        const char* What;
        uint8_t Flags;
        std::vector<uint8_t> Bytes;
        TQVGraphicKind Kind;
        std::string Drawn; // the StretchDraw call, or the placeholder's text
        std::string Clip;  // the frame the picture is cut at (none when stretched)
    };
    // The frame is 40 by 30 pixels at (20, 20). This picture fits inside it: unscaled it ends at
    // (30, 25), and centred it starts at 20 + (40 - 10) / 2 = 35 and 20 + (30 - 5) / 2 = 32, the
    // half pixel dropped.
    QImage small(10, 5, QImage::Format_RGB32);
    small.fill(Qt::red);
    // This one is larger than the frame both ways. It keeps its size, ending at 20 + 540 = 560 and
    // 20 + 410 = 430, and the clip does the cutting.
    QImage large(540, 410, QImage::Format_RGB32);
    large.fill(Qt::blue);
    const std::vector<uint8_t> wmf = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0xA0, 0x05, 0xD0, 0x02,
                                      0xA0, 0x05, 0, 0, 0, 0, 0, 0, 1, 0, 9, 0};
    // The last three cases expect a text in place of the picture, named after the graphic's kind
    // and not after its bytes: three stray bytes under the Jpeg kind still give "JPEG picture".
    // The image of 16385 pixels has a single row of one-bit pixels, which keeps it small in memory
    // despite its width.
    const TCase cases[] = {
        {"at its size", 0, PngOf(small), TQVGraphicKind::Png, "StretchDraw(20,20,30,25", "IntersectClipRect(20,20,60,50)"},
        {"stretched", 0x40, PngOf(small), TQVGraphicKind::Png, "StretchDraw(20,20,60,50"},
        {"centred", 0x80, PngOf(small), TQVGraphicKind::Png, "StretchDraw(35,32,45,37", "IntersectClipRect(20,20,60,50)"},
        {"larger than its frame", 0, PngOf(large), TQVGraphicKind::Png, "StretchDraw(20,20,560,430", "IntersectClipRect(20,20,60,50)"},
        {"a metafile", 0, wmf, TQVGraphicKind::Metafile, "WMF picture"},
        {"too wide to decode", 0, PngOf(QImage(16385, 1, QImage::Format_Mono)), TQVGraphicKind::Png, "PNG picture"},
        {"not readable", 0, {1, 2, 3}, TQVGraphicKind::Jpeg, "JPEG picture"},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        auto* image = NewObject<TQVImage>(s, itImage);
        image->SetX(TQVViewStyle::vsAll, 160);
        image->SetY(TQVViewStyle::vsAll, 160);
        image->Data().SetU16(ImageRec::Width, 320);
        image->Data().SetU16(ImageRec::Height, 240);
        image->Data().SetU8(ImageRec::DrawFlags, c.Flags);
        // The kind is chosen first, because NewGraphic returns the object that then takes the
        // bytes.
        image->Picture.NewGraphic(c.Kind)->LoadFromBytes(c.Bytes);
        PageBox(s, image, 20, 20, 40, 30);
        const Strings calls = Record(s);
        const Strings drawn = Calls(calls, "StretchDraw");
        // The expected string also selects the check: if it begins with "StretchDraw" a picture
        // must be drawn, otherwise the string is the placeholder's whole text.
        if (c.Drawn.rfind("StretchDraw", 0) == 0) {
            // This has to stop the test on failure, since the next line reads the first element.
            ASSERT_EQ(drawn.size(), 1u) << c.What;
            // Only the coordinates are compared. The expected strings stop after the fourth
            // number, so whatever follows in the recorded call does not matter.
            EXPECT_EQ(drawn[0].substr(0, c.Drawn.size()), c.Drawn) << c.What;
            // An empty Clip means that no clipping call at all is accepted, as in the stretched
            // case, where the picture fills the frame exactly.
            EXPECT_EQ(Calls(calls, "IntersectClipRect"), c.Clip.empty() ? Strings{} : Strings{c.Clip}) << c.What;
        } else {
            EXPECT_TRUE(drawn.empty()) << c.What;
            EXPECT_EQ(TextsDrawn(calls), Strings{c.Drawn}) << c.What;
        }
    }
}

TEST(Pictures, EmbeddedObjectsAreNamedBoxesWithHandlesButNoFill) {
    OneStaff s;
    auto* ole = NewObject<TQVOleObject>(s, itOleObject);
    ole->Data().SetU16(OleRec::Width, 320);
    ole->Data().SetU16(OleRec::Height, 160);
    ole->SetX(TQVViewStyle::vsAll, 160);
    ole->SetY(TQVViewStyle::vsAll, 160);
    // The container gets some bytes so that it is not empty; the name expected below is asked from
    // the container itself and not spelled out here.
    ole->Container().SetStorage({1, 2, 3});
    TQVCalcItem& item = PageBox(s, ole, 20, 20, 40, 20);
    s.view.FSelObjects.push_back(&item);
    const Strings calls = Record(s);
    EXPECT_EQ(TextsDrawn(calls), Strings{ole->Container().ObjectName()});
    // The box follows the object's own size, 320 by 160 eighths from 160, which is (20, 20) to
    // (60, 40), and not the layout item with its margin.
    EXPECT_EQ(CallsWith(calls, "Rectangle", "pen($00808080"), Strings{"Rectangle(20,20,60,40)"});
    // The object is selected, yet in contrast to a rectangle it gets no selection colour, just the
    // eight handles.
    EXPECT_TRUE(CallsWith(calls, "FillRect", "B4FFB4").empty());
    EXPECT_EQ(CallsWith(calls, "Rectangle", "pen($000000FF").size(), 8u);
}

// --- lines ------------------------------------------------------------------------------

TQVLine* LineFrom(OneStaff& s, int x1, int y1, int x2, int y2, uint8_t heads, float width = 0) {
    // Creates the line together with its layout item, so a test that needs the item takes it from
    // the page's list, where it is the first one.
    auto* line = NewObject<TQVLine>(s, itLine);
    line->SetX1(TQVViewStyle::vsAll, static_cast<int16_t>(x1 * 8));
    line->SetY1(TQVViewStyle::vsAll, static_cast<int16_t>(y1 * 8));
    line->SetX2(TQVViewStyle::vsAll, static_cast<int16_t>(x2 * 8));
    line->SetY2(TQVViewStyle::vsAll, static_cast<int16_t>(y2 * 8));
    // One byte holds both heads: the low four bits belong to the second point and the high four to
    // the first, so 0x01 is a triangle at the end and 0x10 the same at the start.
    line->Data().SetU8(LineRec::Caps, heads);
    line->SetLineWidth(width);
    // The margin of 64 eighths, 8 pixels, leaves room for the heads. It is added outwards from the
    // first point to the second, so the first has to be the upper left one, or level with the
    // second.
    PageItem(s, line, {x1 * 8 - 64, y1 * 8 - 64, x2 * 8 + 64, y2 * 8 + 64});
    return line;
}

TEST(Lines, ArrowHeadGeometry) {
    struct TCase {
        const char* What;
        int X1, Y1, X2, Y2;
        uint8_t Heads;
        float Width;
        std::string Line;
        Strings Polygons;
        Strings Ellipses;
    };
    // The tip sits exactly on the end point and the line stops short of it, so that its blunt end
    // does not show beside the tip. With width 0 the triangle is 6 pixels long, 2 to either side,
    // and the line ends at 198; with width 1 it is 8 long, 3 to either side, and the line ends at
    // 197. A kind that is not known, as in 0x55, draws no head and leaves the line at its full
    // length.
    const TCase cases[] = {
        {"no heads", 100, 100, 200, 100, 0x00, 0, Line(100, 100, 200, 100), {}, {}},
        {"triangle at the end", 100, 100, 200, 100, 0x01, 0, Line(100, 100, 198, 100),
         {"FillPolygon((200,100) (194,102) (194,98))"}, {}},
        {"wider line, longer head", 100, 100, 200, 100, 0x01, 1, Line(100, 100, 197, 100),
         {"FillPolygon((200,100) (192,103) (192,97))"}, {}},
        {"triangle at the start", 100, 100, 200, 100, 0x10, 0, Line(102, 100, 200, 100),
         {"FillPolygon((100,100) (106,98) (106,102))"}, {}},
        {"straight down", 100, 100, 100, 200, 0x01, 0, Line(100, 100, 100, 198),
         {"FillPolygon((100,200) (98,194) (102,194))"}, {}},
        {"circle", 100, 100, 200, 100, 0x02, 0, Line(100, 100, 198, 100), {}, {"FillEllipse(198,99,200,101)"}},
        {"diamond", 100, 100, 200, 100, 0x03, 0, Line(100, 100, 198, 100),
         {"FillPolygon((200,100) (197,102) (193,100) (197,98))"}, {}},
        {"unknown kinds", 100, 100, 200, 100, 0x55, 0, Line(100, 100, 200, 100), {}, {}},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        LineFrom(s, c.X1, c.Y1, c.X2, c.Y2, c.Heads, c.Width);
        const Strings calls = Record(s);
        // The black pen picks out the object's own line among the other Line calls of the page.
        const Strings lines = CallsWith(calls, "Line", "pen($00000000");
        ASSERT_EQ(lines.size(), 1u) << c.What;
        EXPECT_EQ(lines[0], c.Line) << c.What;
        // The lists are compared whole, so an empty one also proves that no head of that sort was
        // drawn.
        EXPECT_EQ(Drawn(calls, "FillPolygon"), c.Polygons) << c.What;
        EXPECT_EQ(Drawn(calls, "FillEllipse"), c.Ellipses) << c.What;
    }
}

TEST(Lines, DirectionAndDragHandles) {
    OneStaff s;
    TQVLine* line = LineFrom(s, 100, 100, 120, 200, 0);
    line->Data().SetU8(LineRec::Orientation, 1);
    // LineFrom returns the line and not its layout item. The item is needed here because the state
    // of a drag is kept there, while the stored points stay as they were.
    TQVCalcItem& item = *s.page->Items[0];
    // In this state the offset moves the second point, from (120, 200) to (130, 200). The vertical
    // line then stands at (100 + 130) / 2 = 115. The offset is in pixels, not in eighths.
    item.DragState = 3;
    item.Offset = {10, 0};
    s.view.FSelObjects.push_back(&item);
    const Strings calls = Record(s);
    // Vertical at the mean x of the dragged points; the handles where the
    // points are.
    EXPECT_EQ(CallsWith(calls, "Line", "pen($00000000"), Strings{Line(115, 100, 115, 200)});
    EXPECT_EQ(Handles(calls), (Strings{HandleAt(100, 100), HandleAt(130, 200)}));
    // The selection colour under the line, over its points before the drag.
    EXPECT_EQ(CallsWith(calls, "FillRect", "B4FFB4"), Strings{"FillRect(100,100,120,200)"});
}

// --- arcs and polylines -----------------------------------------------------------------------

TQVArc* ArcIn(OneStaff& s, uint8_t type, TQVCalcPoint start, TQVCalcPoint end, uint8_t brush = 1) {
    // The arc's box is (100, 100) to (200, 200) in pixels.
    auto* arc = NewObject<TQVArc>(s, type);
    arc->SetX(TQVViewStyle::vsAll, 800);
    arc->SetY(TQVViewStyle::vsAll, 800);
    arc->Data().SetU16(ArcRec::Width, 800);
    arc->Data().SetU16(ArcRec::Height, 800);
    // Start and end are points on the page, not offsets from the box, unlike the points of a
    // polyline: (200, 150) is the middle of the box's right side.
    arc->Data().SetI16(ArcRec::StartX, static_cast<int16_t>(start.X * 8));
    arc->Data().SetI16(ArcRec::StartY, static_cast<int16_t>(start.Y * 8));
    arc->Data().SetI16(ArcRec::EndX, static_cast<int16_t>(end.X * 8));
    arc->Data().SetI16(ArcRec::EndY, static_cast<int16_t>(end.Y * 8));
    arc->Data().SetU8(ArcRec::BrushStyle, brush);
    arc->Data().SetU32(ArcRec::FillColor, 0x00FF00);
    arc->SetLineWidth(1);
    PageItem(s, arc, {776, 776, 1624, 1624});
    return arc;
}

TEST(Arcs, AnglesSweepsAndTheChordsRoad) {
    struct TCase {
        const char* What;
        uint8_t Type;
        TQVCalcPoint Start, End;
        std::string Call;
    };
    // The box (100, 100)-(200, 200), centred on (150, 150).
    const TCase cases[] = {
        {"a quarter from the right up", itArc, {200, 150}, {150, 100}, "ArcAngles(100,100,200,200,270,90)"},
        {"270 degrees from the top round", itArc, {150, 100}, {200, 150}, "ArcAngles(100,100,200,200,0,270)"},
        {"from the left to the bottom", itArc, {100, 150}, {150, 200}, "ArcAngles(100,100,200,200,90,90)"},
        {"a pie", itPie, {150, 100}, {200, 150}, "PieAngles(100,100,200,200,0,270)"},
        {"a chord through the points", itArcChord, {150, 100}, {200, 150}, "Chord(100,100,200,200,150,100,200,150)"},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        ArcIn(s, c.Type, c.Start, c.End);
        const Strings calls = Record(s);
        // The name before the bracket selects the calls to look at, so a case fails if its shape
        // is drawn twice or by another method.
        const std::string prefix = c.Call.substr(0, c.Call.find('('));
        EXPECT_EQ(Drawn(calls, prefix), Strings{c.Call}) << c.What;
    }
}

TEST(Arcs, HatchedPiesUseTheFillColour) {
    OneStaff s;
    ArcIn(s, itPie, {150, 100}, {200, 150}, 6);
    const Strings pies = Calls(Record(s), "PieAngles");
    // With a fill there are two calls, the hatched inside and then the outline with a clear brush.
    // The clear brush in the second keeps it from covering the first.
    ASSERT_EQ(pies.size(), 2u);
    EXPECT_NE(pies[0].find("brush($0000FF00,cross)"), std::string::npos) << pies[0];
    EXPECT_NE(pies[1].find("brush($00FFFFFF,clear)"), std::string::npos) << pies[1];
}

TQVPolyline* PolylineIn(OneStaff& s, uint8_t type, std::vector<TQVCalcPoint> points, uint8_t shape, uint8_t brush,
                        uint8_t flags = 0) {
    // The box is (100, 100) to (200, 150) in pixels.
    auto* poly = NewObject<TQVPolyline>(s, type);
    poly->SetX(TQVViewStyle::vsAll, 800);
    poly->SetY(TQVViewStyle::vsAll, 800);
    poly->SetWidth(TQVViewStyle::vsAll, 800);
    poly->SetHeight(TQVViewStyle::vsAll, 400);
    // The count is set on the object and also written to its record, both before the loop below
    // stores points by index.
    poly->SetPointCount(static_cast<int>(points.size()));
    poly->Data().SetI32(PolylineRec::PointCount, static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        // Points are counted from the box's corner, so (50, 50) is drawn at (150, 150).
        poly->SetPointX(static_cast<int>(i), TQVViewStyle::vsAll, static_cast<int16_t>(points[i].X * 8));
        poly->SetPointY(static_cast<int>(i), TQVViewStyle::vsAll, static_cast<int16_t>(points[i].Y * 8));
    }
    // 255 is a free shape drawn through its stored points; 0 is a zigzag worked out from the box.
    poly->Data().SetU8(PolylineRec::Shape, shape);
    poly->Data().SetU8(PolylineRec::BrushStyle, brush);
    poly->Data().SetU32(PolylineRec::FillColor, 0x00FF00);
    poly->Data().SetU8(PolylineRec::DrawFlags, flags);
    PageItem(s, poly, {776, 776, 1624, 1224});
    return poly;
}

TEST(Polylines, OpenClosedAndFilled) {
    struct TCase {
        const char* What;
        uint8_t Type, Brush, Flags;
        Strings Prefixes; // the drawing calls, in order
    };
    // Closing follows from the flag 0x10 or from the brush: the hatched polygon and the closed
    // curve have no flag set, yet their outlines are closed because they are filled.
    const TCase cases[] = {
        {"open chain", itPolyline, 1, 0, {"Polyline"}},
        {"closed outline", itPolyline, 1, 0x10, {"Polygon"}},
        {"hatched polygon", itPolyline, 4, 0, {"FillPolygon", "Polygon"}},
        {"open curve", itCurve, 1, 0, {"Curve"}},
        {"closed curve", itCurve, 0, 0, {"FillPath", "ClosedCurve"}},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        PolylineIn(s, c.Type, {{0, 0}, {50, 50}, {100, 0}}, 255, c.Brush, c.Flags);
        // Collects the names of the object's drawing calls in order. A name must stand at the
        // start of the call, bracket included, so "Polygon(" does not also match "FillPolygon(".
        // Black or green must occur in the call, which leaves out calls in other colours, and the
        // bracket is dropped before storing.
        Strings found;
        for (const auto& call : Record(s))
            for (const char* p : {"Polyline(", "Polygon(", "FillPolygon(", "Curve(", "ClosedCurve(", "FillPath("})
                if (call.rfind(p, 0) == 0 && call.find("pen($000000FF") == std::string::npos &&
                    (call.find("$00000000") != std::string::npos || call.find("$0000FF00") != std::string::npos))
                    found.push_back(std::string(p, std::strlen(p) - 1));
        EXPECT_EQ(found, c.Prefixes) << c.What;
        if (c.Brush == 4) {
            const Strings fills = Calls(Record(s), "FillPolygon");
            ASSERT_EQ(fills.size(), 1u);
            EXPECT_NE(fills[0].find("brush($0000FF00,fdiagonal)"), std::string::npos) << fills[0];
        }
    }
}

TEST(Polylines, PointsWhileAHandleIsDragged) {
    struct TCase {
        const char* What;
        uint8_t Shape;
        std::vector<TQVCalcPoint> Points;
        std::string Drawn;
    };
    // The box (100, 100)-(200, 150) dragged by its bottom-right handle by
    // (20, 10): (100, 100)-(220, 160).
    const TCase cases[] = {
        {"zigzag of five points", 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}},
         "Polyline((100,130) (120,100) (160,160) (200,100) (220,130))"},
        {"zigzag of two points: straight", 0, {{0, 0}, {100, 50}}, "Polyline((100,130) (220,130))"},
        {"ellipse points: the stored points", 1, {{0, 25}, {50, 0}, {100, 25}},
         "Polyline((100,125) (150,100) (200,125))"},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        PolylineIn(s, itPolyline, c.Points, c.Shape, 1);
        TQVCalcItem& item = *s.page->Items[0];
        item.DragState = 6;
        item.Offset = {20, 10};
        EXPECT_EQ(Drawn(Record(s), "Polyline"), Strings{c.Drawn}) << c.What;
    }
    // A free shape's dragged point follows the mouse, and every point shows
    // a handle.
    OneStaff s;
    PolylineIn(s, itPolyline, {{0, 0}, {50, 50}, {100, 0}}, 255, 1);
    TQVCalcItem& item = *s.page->Items[0];
    // In this state one point moves and not the box. Handle 21 is the one of the second point
    // here, which goes from (150, 150) to (155, 145) while its neighbours stay.
    item.DragState = 2;
    item.Offset = {5, -5};
    s.view.FDragHandle = 21;
    s.view.FSelObjects.push_back(&item);
    const Strings calls = Record(s);
    EXPECT_EQ(Drawn(calls, "Polyline")[0], "Polyline((100,100) (155,145) (200,100))");
    EXPECT_EQ(Handles(calls), (Strings{HandleAt(100, 100), HandleAt(155, 145), HandleAt(200, 100)}));
}

// --- texts ------------------------------------------------------------------------------

TQVText* TextIn(OneStaff& s, std::vector<std::string> lines, uint8_t flags = 0, uint16_t angle = 0) {
    // Makes the object without a layout item. The caller adds one with PageItem, and can change
    // the text or its runs before doing so.
    auto* text = NewObject<TQVText>(s, itText);
    text->Lines = std::move(lines);
    text->Data().SetU8(TextRec::DrawFlags, flags);
    text->Data().SetU16(TextRec::Angle, angle);
    return text;
}

// The x of the TextOut calls.
std::vector<double> TextXs(const Strings& calls) {
    std::vector<double> xs;
    // Eight characters are "TextOut(", and stod stops at the comma after the number, so
    // "TextOut(103.5,98" gives 103.5.
    for (const auto& c : Calls(calls, "TextOut")) xs.push_back(std::stod(c.substr(8)));
    return xs;
}

TEST(Texts, AlignmentAnchorsAndLineAlignment) {
    TQVCanvas measure;
    measure.SetFont(FontAt("Times New Roman", 8));
    const double pad = measure.MeasureCharacterRange("A", 0, 1).Left;
    // The remainder can be negative: a pad of 1.25 gives 0.25, but one of 1.75 gives -0.25. It is
    // added to every expected x below, because the box itself is placed at whole pixels.
    const double ink = pad - Round(pad); // where the ink starts from the box's left
    const int w = 400;                   // a box 50 pixels wide
    OneStaff s;
    const TQVPage& page = *s.score.GetViewPage(0);
    const int left = static_cast<int>(Round(page.GetPixelLeftMargin()));
    // The middle between the margins, not of the sheet: for a width of 800 with margins 60 and 40
    // it is (800 + 60 - 40) / 2 = 410.
    const int centre = static_cast<int>(Round((page.GetPixelWidth() + page.GetPixelLeftMargin() - page.GetPixelRightMargin()) / 2));
    const int right = static_cast<int>(Round(page.GetPixelWidth() - page.GetPixelRightMargin()));
    // These three rectangles are relative to their anchors. The left one begins at 0, the centred
    // one reaches from -200 to 200 and the right one ends at 0, so each meets its reference line
    // in its own way.
    PageItem(s, TextIn(s, {"Left"}), {0, 80, w, 160}, 0x3001);
    PageItem(s, TextIn(s, {"Centre"}), {-w / 2, 80, w / 2, 160}, 0x4001);
    PageItem(s, TextIn(s, {"Right"}), {-w, 80, 0, 160}, 0x5001);
    // A centred and a right-aligned line inside a box at (100, 200).
    PageItem(s, TextIn(s, {"Mid"}, 0x10), {800, 1600, 800 + w, 1680});
    PageItem(s, TextIn(s, {"End"}, 0x20), {800, 1600, 800 + w, 1680});
    const std::vector<double> xs = TextXs(Record(s));
    auto width = [&](const std::string& t) { return measure.LineWidth(t); };
    // One call for each text, in the order in which the items were added, which is what lets the
    // checks below use fixed indices.
    ASSERT_EQ(xs.size(), 5u);
    EXPECT_NEAR(xs[0], left + ink, 0.001);
    // w / 16 is half the box in pixels, 25, since w is in eighths; the next line takes off the
    // full 50.
    EXPECT_NEAR(xs[1], centre - w / 16 + ink, 0.001);
    EXPECT_NEAR(xs[2], right - w / 8 + ink, 0.001);
    // Half of the room left over in the 50 pixels is rounded before it is added; for the
    // right-aligned line below it is the whole room.
    EXPECT_NEAR(xs[3], 100 + Round((50 - width("Mid")) / 2) + ink, 0.001);
    EXPECT_NEAR(xs[4], 100 + Round(50 - width("End")) + ink, 0.001);
}

TEST(Texts, RotatedByNinetyDegrees) {
    TQVCanvas measure;
    measure.SetFont(FontAt("Times New Roman", 8));
    OneStaff s;
    PageItem(s, TextIn(s, {"WWWW", "W"}, 0, 90), {800, 800, 1200, 1200});
    const Strings calls = Record(s);
    // The longest line's width becomes the height of the turned block. If W were 40 and h 12, the
    // two lines would start at (100, 140) and (112, 140): the shorter one starts from the same y
    // and does not move up.
    const int W = static_cast<int>(Round(measure.LineWidth("WWWW")));
    const int h = static_cast<int>(Round(measure.MeasureString("WWWWA").Height()));
    // The block stands on its first line's end: each line turns about its
    // start, the second one a line height to the right.
    EXPECT_EQ(Drawn(calls, "TranslateTransform"),
              (Strings{"TranslateTransform(100," + std::to_string(100 + W) + ")",
                       "TranslateTransform(" + std::to_string(100 + h) + "," + std::to_string(100 + W) + ")"}));
    EXPECT_EQ(Drawn(calls, "RotateTransform"), (Strings{"RotateTransform(-90)", "RotateTransform(-90)"}));
    EXPECT_EQ(TextsDrawn(calls), (Strings{"WWWW", "W"}));
}

TEST(Texts, TheEditedTextShowsItsSelectionUnturnedAndNoMarks) {
    OneStaff s;
    TQVText* text = TextIn(s, {"Hello", "World"}, 0, 90);
    TQVCalcItem& item = PageItem(s, text, {800, 800, 1200, 1200});
    s.view.FSelObjects.push_back(&item);
    // The item is selected as well as edited, so the missing corners checked at the end are due to
    // the editing and not to a missing selection.
    s.view.SetTextEditItem(text);
    // From the second character of the first line to the third of the
    // second (caret line and character, start character and line, end
    // character and line).
    const int32_t values[6] = {1, 2, 1, 0, 2, 1};
    std::copy(std::begin(values), std::end(values), s.view.FTextEditValues);
    const Strings calls = Record(s);
    EXPECT_TRUE(Calls(calls, "RotateTransform").empty());
    // A line is split where the selection begins or ends within it: after "H" in the first line
    // and after "Wo" in the second.
    EXPECT_EQ(TextsDrawn(calls), (Strings{"H", "ello", "Wo", "rld"}));
    const Strings texts = Calls(calls, "TextOut");
    // Selected text is white on the selection's fill, and the rest stays black. There is one such
    // fill for each of the two lines.
    EXPECT_NE(texts[1].find("$00FFFFFF)"), std::string::npos) << texts[1];
    EXPECT_NE(texts[3].find("$00000000)"), std::string::npos) << texts[3];
    EXPECT_EQ(CallsWith(calls, "FillRect", "brush($00B59284").size(), 2u);
    // No resize corners while edited.
    EXPECT_TRUE(CallsWith(calls, "Rectangle", "pen($000000FF").empty());
}

TEST(Texts, FormattedRunsAtTheirOffsetsInTheirFonts) {
    OneStaff s;
    TQVText* text = TextIn(s, {"<b>Big</b> small"});
    // The tags are split into tokens before runs can be built from them. The assertion then makes
    // sure that the recording goes through the runs and not through the plain lines.
    text->Tokenize();
    text->BuildRuns();
    ASSERT_TRUE(text->HasRuns());
    PageItem(s, text, {800, 800, 1600, 960});
    Strings calls = Record(s);
    Strings texts = TextsDrawn(calls);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Big");
    // The blank after the closing tag belongs to the second run, so it is drawn in the normal
    // font.
    EXPECT_EQ(texts[1], " small");
    EXPECT_NE(Calls(calls, "TextOut")[0].find(",bold"), std::string::npos);
    EXPECT_EQ(Calls(calls, "TextOut")[1].find(",bold"), std::string::npos);
}

// --- page marks -------------------------------------------------------------------------

TEST(PageMarks, PageNumberTexts) {
    struct TCase {
        uint8_t Flags;    // bits 0-1 the total, bits 4-7 the style
        uint16_t Offset;
        std::string Text; // on the third of five pages
    };
    // The total appears just for the value 1 in the low bits; 2 and 3 give the number alone, and
    // style 7 falls back to plain digits. The offset is added to the page's number but not to the
    // total: 3 + 10 gives "13/5". Letters go on after z with two: 3 + 23 = 26 is "z", 27 is "AA"
    // in capitals and 28 is "ab".
    const TCase cases[] = {
        {0x00, 0, "3"},     {0x01, 0, "3/5"},   {0x10, 0, "-3-"},  {0x11, 0, "-3/5-"}, {0x21, 0, "c/5"},
        {0x31, 0, "C/5"},   {0x41, 0, "III"},   {0x03, 0, "3"},    {0x02, 0, "3"},     {0x70, 0, "3"},
        {0x20, 23, "z"},    {0x30, 24, "AA"},   {0x20, 25, "ab"},  {0x01, 10, "13/5"},
    };
    for (const TCase& c : cases) {
        OneStaff s;
        // The builder begins with one page, so four more make five. The page pointer then has to
        // be set back to the third, since NewPage leaves it on the last.
        for (int i = 0; i < 4; ++i) s.NewPage();
        s.page = s.Engine().FCalcPages[2].get();
        auto* mark = NewObject<TQVPageMark>(s, itPageMark);
        mark->Data().SetU8(PageMarkRec::MarkFlags, c.Flags);
        mark->Data().SetU16(PageMarkRec::NumberOffset, c.Offset);
        mark->Data().SetU8(PageMarkRec::FontSize, 10);
        TQVCalcItem& item = PageItem(s, mark, {800, 800, 1200, 960});
        item.Text = "3/00"; // what the page layout leaves there
        EXPECT_EQ(TextsDrawn(Record(s, 100, 2)), Strings{c.Text}) << int(c.Flags) << "+" << c.Offset;
        // Drawing also writes the finished text back into the layout item, over the provisional
        // one.
        EXPECT_EQ(item.Text, c.Text);
    }
}

TEST(PageMarks, DateTexts) {
    // A tm counts years from 1900 and months from 0, so month 2 is March.
    std::tm time{};
    time.tm_year = 2024 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 7;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 2;
    const std::string expected[] = {"07.03.2024", "07/03/2024", "07.03.2024 09:05", "07.03.2024 09:05:02",
                                    "03/07/2024", "03.07.2024", "03/07/2024 09:05", "03/07/2024 09:05:02",
                                    "09:05",      "09:05:02",   "",                 ""};
    TQVPageMark mark(nullptr);
    mark.Data().SetU8(PageMarkRec::MarkKind, 1);
    // The format is held in the high four bits. Formats 10 and 11 lie past the known ones and give
    // an empty text.
    for (int format = 0; format < 12; ++format) {
        mark.Data().SetU8(PageMarkRec::MarkFlags, static_cast<uint8_t>(format << 4));
        EXPECT_EQ(mark.DateText(time), expected[format]) << format;
    }
    // A laid-out date mark shows the text of its layout.
    OneStaff s;
    auto* date = NewObject<TQVPageMark>(s, itPageMark);
    date->Data().SetU8(PageMarkRec::MarkKind, 1);
    date->Data().SetU8(PageMarkRec::FontSize, 10);
    // In contrast to a page number, the date is not worked out again while drawing; the text the
    // item carries is what appears.
    PageItem(s, date, {800, 800, 1200, 960}).Text = "07.03.2024";
    EXPECT_EQ(TextsDrawn(Record(s)), Strings{"07.03.2024"});
}

TEST(PageMarks, ATitlePageHidesTheMarkButNotItsCorners) {
    OneStaff s;
    auto* mark = NewObject<TQVPageMark>(s, itPageMark);
    mark->Data().SetU8(PageMarkRec::FontSize, 10);
    TQVCalcItem& item = PageItem(s, mark, {800, 800, 1200, 960});
    s.view.FSelObjects.push_back(&item);
    // There is one flag entry, for the first page. The mark's text goes, but its four selection
    // corners stay so that it can still be found and edited.
    s.score.PageFlags() = {0x10};
    const Strings calls = Record(s);
    EXPECT_TRUE(Calls(calls, "TextOut").empty());
    EXPECT_EQ(CallsWith(calls, "Polyline", "pen($000000FF").size(), 4u);
    // Centred in its rectangle.
    s.score.PageFlags() = {0};
    TQVCanvas measure;
    const TQVFont font = FontAt("Times New Roman", 10);
    measure.SetFont(font);
    const TQVRectF box = measure.MeasureString("1");
    const Strings texts = Drawn(Record(s), "TextOut");
    ASSERT_EQ(texts.size(), 1u);
    // The rectangle is (100, 100) to (150, 120) in pixels, so 250 and 220 are the sums of its
    // opposite sides, and halving the sum less the text's size centres the text. A sixth of an em
    // is added to x but not to y.
    EXPECT_EQ(texts[0], "TextOut(" + FormatCoord((250 - box.Width()) / 2 + measure.EmPixels(font) / 6) + "," +
                            FormatCoord((220 - box.Height()) / 2) + ",\"1\")");
}

// --- chord frames on pages -----------------------------------------------------------------

TEST(PageChordFrames, GridDotsAndStringMarks) {
    OneStaff s;
    auto* frame = NewObject<TQVFrame>(s, itChordFrame);
    // The numbers of strings and rows are set before the entries, which are addressed by string.
    frame->SetStringCount(6);
    frame->SetFretRowCount(5);
    // x32010: muted, cells 3, 2, open, 1, open.
    const uint8_t fingers[6] = {255, 3, 2, 0, 1, 0};
    // A cell of 0 puts no dot on the grid, for the muted string as well as for the open ones, so
    // three of the six strings have a dot. The finger value tells the two apart: 255 is drawn as
    // "X" and 0 as "0".
    const uint8_t cells[6] = {0, 3, 2, 0, 1, 0};
    for (int i = 0; i < 6; ++i) frame->SetStringEntry(i, 0, cells[i], fingers[i]);
    PageItem(s, frame, {800, 800, 1200, 1200});
    const Strings calls = Record(s);
    const Strings fills = CallsWith(calls, "FillRect", "brush($00000000");
    // The nut at top + 8, the grid's top line 2 pixels lower.
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills[0], "FillRect(103,108,134,109)");
    EXPECT_EQ(fills[1], "FillRect(103,110,133,111)");
    // The nut, the frame's four sides, five string lines and four frets.
    EXPECT_EQ(fills.size(), 1u + 4 + 5 + 4);
    EXPECT_EQ(Drawn(calls, "RoundRect").size(), 3u);
    // The string marks one fret spacing and 6 pixels above the grid's top:
    // muted, the fingers, open.
    EXPECT_EQ(TextsDrawn(calls), (Strings{"X", "3", "2", "0", "1", "0"}));
    // The grid's top is at 110; less a fret spacing of 6 and 6 more pixels this gives 98 for every
    // mark.
    for (const auto& t : Calls(calls, "TextOut")) EXPECT_NE(t.find(",98,"), std::string::npos) << t;
    // From the fifth fret on: "V" at the left, no nut.
    frame->Data().SetU8(FrameRec::FirstFret, 4);
    const Strings fifth = Record(s);
    EXPECT_EQ(TextsDrawn(fifth).back(), "V");
}

} // namespace
