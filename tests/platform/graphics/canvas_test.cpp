#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <QFont>
#include <QImage>

#include "tests/support/tempdir.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/fonts.h"

using namespace qv;

namespace {

TQVFont Font(const std::string& name, double size)
{
    TQVFont f;
    f.Name = name;
    f.Size = size;
    return f;
}

// Bounding box of the pixels that differ from white, or an empty box.
struct TInk {
    int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
    bool Empty() const { return Right < 0; }
};

TInk InkOf(const TQVBitmapCanvas& canvas)
{
    TInk ink;
    const QImage& image = canvas.Image();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (canvas.Pixel(x, y) != clWhite) {
                ink.Left = std::min(ink.Left, x);
                ink.Top = std::min(ink.Top, y);
                ink.Right = std::max(ink.Right, x);
                ink.Bottom = std::max(ink.Bottom, y);
            }
    return ink;
}

} // namespace

TEST(RecordingCanvas, WritesEveryCallWithItsArgumentsAndState)
{
    TQVRecordingCanvas canvas;
    canvas.SetPen(clRed, 2.5, TQVPenStyle::Dash);
    canvas.Line(1, 2, 30, 40);
    canvas.SetBrush(RGBColor(0x12, 0x34, 0x56), TQVBrushStyle::Cross);
    canvas.SetAntialias(false);
    canvas.Polygon({{0, 0}, {10, 0}, {5, 8.25}});
    const int saved = canvas.Save();
    canvas.SetViewportOrigin(100, -20);
    TQVFont font = Font("Arial", 12);
    font.Bold = true;
    font.Escapement = 900;
    font.Color = clBlue;
    canvas.SetFont(font);
    canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
    canvas.TextOut(3, 4, "Hi");
    canvas.Restore(saved);
    canvas.Pie(0, 0, 100, 50, 100, 25, 50, 0);
    TQVPath path;
    path.MoveTo(0, 0);
    path.AddCurve({{0, 0}, {10, 10}, {20, 0}});
    path.CloseFigure();
    canvas.FillPath(path);

    const std::vector<std::string> expected = {
        "Line(1,2,30,40) pen($000000FF,2.5,dash)",
        "SetAntialias(off)",
        "Polygon((0,0) (10,0) (5,8.25)) pen($000000FF,2.5,dash) noaa brush($00563412,cross)",
        "Save()",
        "SetViewportOrigin(100,-20)",
        "TextOut(3,4,\"Hi\") font(Arial,12pt,bold,esc900,$00FF0000)",
        "Restore(1)",
        "Pie(0,0,100,50,100,25,50,0) pen($000000FF,2.5,dash) noaa brush($00563412,cross)",
        "FillPath(M0,0 Curve((0,0) (10,10) (20,0) t0.5) Z) brush($00563412,cross)",
    };
    EXPECT_EQ(canvas.Calls(), expected);
    EXPECT_EQ(canvas.ViewportOrigin(), (TQVPointF{0, 0}));
    EXPECT_FALSE(canvas.Antialias());
}

TEST(BitmapCanvas, FillRectCoversExactlyTheBoxWithoutItsRightAndBottomEdge)
{
    TQVBitmapCanvas canvas(40, 30);
    canvas.SetBrush(clRed);
    canvas.FillRect(5, 6, 15, 10);
    const TInk ink = InkOf(canvas);
    EXPECT_EQ(ink.Left, 5);
    EXPECT_EQ(ink.Top, 6);
    EXPECT_EQ(ink.Right, 14);
    EXPECT_EQ(ink.Bottom, 9);
    EXPECT_EQ(canvas.Pixel(10, 8), clRed);
}

TEST(BitmapCanvas, RectangleOutlinesTheBorderPixelsAndFillsInside)
{
    TQVBitmapCanvas canvas(30, 30);
    canvas.SetAntialias(false);
    canvas.SetPen(clBlue, 1);
    canvas.SetBrush(clLime);
    canvas.Rectangle(2, 3, 12, 13);
    EXPECT_EQ(canvas.Pixel(2, 8), clBlue);
    EXPECT_EQ(canvas.Pixel(11, 8), clBlue);
    EXPECT_EQ(canvas.Pixel(7, 3), clBlue);
    EXPECT_EQ(canvas.Pixel(7, 12), clBlue);
    EXPECT_EQ(canvas.Pixel(7, 8), clLime);
    EXPECT_EQ(canvas.Pixel(12, 8), clWhite);
    EXPECT_EQ(canvas.Pixel(7, 13), clWhite);
}

TEST(BitmapCanvas, PenStylesDrawGapsOrNothing)
{
    struct TCase {
        TQVPenStyle Style;
        bool Gaps;
        bool Ink;
    };
    for (const TCase c : {TCase{TQVPenStyle::Solid, false, true}, TCase{TQVPenStyle::Dash, true, true},
                          TCase{TQVPenStyle::Dot, true, true}, TCase{TQVPenStyle::DashDotDot, true, true},
                          TCase{TQVPenStyle::Clear, true, false}}) {
        TQVBitmapCanvas canvas(100, 10);
        canvas.SetAntialias(false);
        canvas.SetPen(clBlack, 1, c.Style);
        canvas.Line(0, 5, 99, 5);
        int dark = 0;
        for (int x = 1; x < 99; ++x)
            dark += canvas.Pixel(x, 5) == clBlack;
        SCOPED_TRACE(static_cast<int>(c.Style));
        EXPECT_EQ(dark < 98, c.Gaps);
        EXPECT_EQ(dark > 20, c.Ink);
        EXPECT_EQ(canvas.Pixel(50, 3), clWhite);
    }
}

TEST(BitmapCanvas, HatchBrushesDrawOnOpaqueWhite)
{
    TQVBitmapCanvas canvas(40, 40);
    canvas.SetBrush(clBlack);
    canvas.FillRect(0, 0, 40, 40);
    canvas.SetBrush(clRed, TQVBrushStyle::Horizontal);
    canvas.FillRect(0, 0, 40, 40);
    int red = 0, white = 0, black = 0;
    for (int y = 0; y < 40; ++y) {
        red += canvas.Pixel(20, y) == clRed;
        white += canvas.Pixel(20, y) == clWhite;
        black += canvas.Pixel(20, y) == clBlack;
    }
    EXPECT_GT(red, 2);
    EXPECT_GT(white, 20);
    EXPECT_EQ(black, 0);
}

TEST(BitmapCanvas, ArcFormsRunCounterClockwiseFromPointsAndClockwiseFromAngles)
{
    // Box 0..100: the quadrant from the right ray to the top ray is the upper right.
    TQVBitmapCanvas byPoints(101, 101);
    byPoints.SetPen(clBlack, 1, TQVPenStyle::Clear);
    byPoints.SetBrush(clBlack);
    byPoints.Pie(0, 0, 101, 101, 100, 50, 50, 0);
    EXPECT_EQ(byPoints.Pixel(75, 25), clBlack);
    EXPECT_EQ(byPoints.Pixel(25, 25), clWhite);
    EXPECT_EQ(byPoints.Pixel(75, 75), clWhite);

    // Angle 0, sweep 90: clockwise on the screen, so the lower right.
    TQVBitmapCanvas byAngles(101, 101);
    byAngles.SetPen(clBlack, 1, TQVPenStyle::Clear);
    byAngles.SetBrush(clBlack);
    byAngles.PieAngles({0, 0, 100, 100}, 0, 90);
    EXPECT_EQ(byAngles.Pixel(75, 75), clBlack);
    EXPECT_EQ(byAngles.Pixel(75, 25), clWhite);
    EXPECT_EQ(byAngles.Pixel(25, 75), clWhite);

    // The same start and end point give the whole ellipse.
    TQVBitmapCanvas whole(101, 101);
    whole.SetPen(clBlack, 1, TQVPenStyle::Clear);
    whole.SetBrush(clBlack);
    whole.Pie(0, 0, 101, 101, 100, 50, 100, 50);
    EXPECT_EQ(whole.Pixel(25, 75), clBlack);
    EXPECT_EQ(whole.Pixel(75, 25), clBlack);
}

TEST(BitmapCanvas, CardinalCurvePassesThroughItsPoints)
{
    TQVBitmapCanvas canvas(100, 100);
    canvas.SetAntialias(false);
    canvas.SetPen(clBlack, 3);
    canvas.Curve({{10, 80}, {50, 20}, {90, 80}});
    EXPECT_EQ(canvas.Pixel(50, 20), clBlack);
    EXPECT_EQ(canvas.Pixel(50, 60), clWhite); // a curve, not a closed figure
}

TEST(BitmapCanvas, OriginTransformsClipAndRestoreMoveTheDrawing)
{
    TQVBitmapCanvas canvas(60, 60);
    canvas.SetBrush(clBlack);
    const int saved = canvas.Save();
    canvas.SetViewportOrigin(20, 30);
    canvas.TranslateTransform(5, 0);
    canvas.FillRect(0, 0, 2, 2);
    EXPECT_EQ(canvas.Pixel(25, 30), clBlack);
    canvas.Restore(saved);
    canvas.SetClipRect({0, 0, 10, 10});
    canvas.FillRect(5, 5, 20, 20);
    EXPECT_EQ(canvas.Pixel(9, 9), clBlack);
    EXPECT_EQ(canvas.Pixel(10, 10), clWhite);
    canvas.ResetClip();
    canvas.ResetTransform();
    canvas.RotateTransform(90); // clockwise: +x turns to +y
    canvas.FillRect(10, -2, 12, 0);
    EXPECT_EQ(canvas.Pixel(1, 10), clBlack);
}

TEST(BitmapCanvas, TextOutHangsFromTheCellTopAndDrawTextSitsOnTheBaseline)
{
    TQVBitmapCanvas top(200, 100);
    top.SetFont(Font("Arial", 24));
    top.SetBrush(clWhite, TQVBrushStyle::Clear);
    top.TextOut(10, 20, "HH");
    const TInk a = InkOf(top);
    const TQVTextMetrics m = top.TextMetrics();
    EXPECT_NEAR(a.Bottom, 20 + m.Ascent, 1.5); // H stands on the baseline
    EXPECT_GT(a.Top, 20);

    TQVBitmapCanvas base(200, 100);
    base.SetFont(Font("Arial", 24));
    base.DrawText(10, 60, "HH");
    const TInk b = InkOf(base);
    EXPECT_NEAR(b.Bottom, 60, 1.5);
    EXPECT_NEAR(b.Left, 10, 3);
}

TEST(BitmapCanvas, ATextMeasuredFirstIsDrawnAsOneDrawnAtOnce)
{
    // Measuring keeps a text's width without its outlines; drawing it later
    // makes them. The same ink as a text never measured, and the same width.
    auto draw = [](const std::string& text, bool measureFirst, double* width) {
        ForgetTextShapes();
        TQVBitmapCanvas canvas(300, 80);
        canvas.SetFont(Font("Liberation Serif", 20));
        if (measureFirst) *width = canvas.TextWidthF(text);
        canvas.DrawText(10, 50, text);
        if (!measureFirst) *width = canvas.TextWidthF(text);
        return canvas.Image();
    };
    double measured = 0, drawn = 0;
    const QImage first = draw("(7) 0/0/64: Concert Grand", true, &measured);
    const QImage plain = draw("(7) 0/0/64: Concert Grand", false, &drawn);
    EXPECT_GT(measured, 100);
    EXPECT_EQ(measured, drawn);
    EXPECT_TRUE(first == plain);
    EXPECT_FALSE(first == TQVBitmapCanvas(300, 80).Image()); // ink was drawn
}

TEST(MeasuringCanvas, GivesTheFiguresOfTheFontDesignAt96PixelsPerInch)
{
    // Liberation Sans shares Arial's advance widths (units of 2048 to the em):
    // A 1366; H 1479, a 1139, l 455, o 1139; space 569. At 64 points an em is
    // 85 1/3 pixels.
    TQVCanvas canvas;
    canvas.SetFont(Font("Arial", 64));
    const double em = 64 * 96 / 72.0;
    EXPECT_NEAR(canvas.TextWidthF("A"), 1366 * em / 2048, 0.01);
    EXPECT_EQ(canvas.TextWidth("Hallo"), 194);
    EXPECT_EQ(canvas.TextHeight("A"), 95); // (1854 + 434) / 2048 em
    // The same figures at a fractional size and on a print resolution with
    // the font kept at 96 pixels per inch.
    TQVCanvas printer(600);
    TQVFont f = Font("Arial", 64);
    f.PixelsPerInch = 96;
    printer.SetFont(f);
    EXPECT_NEAR(printer.TextWidthF("A"), canvas.TextWidthF("A"), 1e-6);
    canvas.SetFont(Font("Arial", 7.5));
    EXPECT_NEAR(canvas.TextWidthF("A"), 1366 * 10.0 / 2048, 0.01);

    // The music font at the layout's 144 points: a black head is 413 of 1200 units wide.
    canvas.SetFont(Font(MusicFontName, 144));
    EXPECT_EQ(canvas.GlyphWidth(53), 66);
    EXPECT_EQ(canvas.TextHeight("A"), 352); // cell of 2200 units
}

TEST(MeasuringCanvas, LineWidthCountsTrailingSpacesAndStringsArePadded)
{
    TQVCanvas canvas;
    canvas.SetFont(Font("Arial", 64));
    const double space = 569 * (64 * 96 / 72.0) / 2048;
    EXPECT_NEAR(canvas.LineWidth("ab  ") - canvas.LineWidth("ab"), 2 * space, 0.01);
    EXPECT_NEAR(canvas.LineWidth("ab"), canvas.TextWidthF("ab"), 0.01);

    const TQVRectF box = canvas.MeasureString("A");
    const TQVRectF range = canvas.MeasureCharacterRange("A", 0, 1);
    EXPECT_NEAR(box.Width() - canvas.TextWidthF("A"), 2 * range.Left, 0.01);
    EXPECT_NEAR(range.Width(), canvas.TextWidthF("A"), 0.01);
}

TEST(FontSubstitution, NamesResolveToInstalledFaces)
{
    struct TCase {
        const char* Name;
        const char* Family;
        bool Bold;
    };
    for (const TCase c : {TCase{"Times New Roman", "Liberation Serif", false},
                          TCase{"arial", "Liberation Sans", false},
                          TCase{"Courier New", "Liberation Mono", false},
                          TCase{"Arial Black", "Liberation Sans", true},
                          TCase{"Book Antiqua", "P052", false},
                          TCase{"Monotype Corsiva", "Z003", false},
                          TCase{"Baskerville Old Face", "C059", false},
                          TCase{"MS Sans Serif", "Liberation Sans", false},
                          TCase{"No Such Face 4711", "Liberation Sans", false}}) {
        const TQVFontFace face = ResolveFontFace(c.Name);
        EXPECT_EQ(face.Family, c.Family) << c.Name;
        EXPECT_EQ(face.Bold, c.Bold) << c.Name;
        // The face is really installed: Qt does not fall back to another family.
        TQVCanvas canvas;
        EXPECT_EQ(canvas.QtFont(Font(c.Name, 10)).family().toStdString(), c.Family);
    }
}

TEST(PdfCanvas, WritesAPageFile)
{
    const std::string file = qvtest::TestTempPath("qv_canvas_test.pdf").string();
    {
        TQVPdfCanvas pdf(file, 595, 842, 300);
        EXPECT_EQ(pdf.PageWidth(), 2479); // 595 pt at 300 ppi
        pdf.SetBrush(clBlack);
        pdf.Rectangle(100, 100, 500, 300);
        pdf.SetFont(Font("Arial", 12));
        pdf.TextOut(100, 400, "Page");
    }
    std::ifstream in(file, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    EXPECT_GT(std::filesystem::file_size(file), 500u);
    std::filesystem::remove(file);
}

// A font's text stays text in a PDF file (its titles and lyrics can be
// searched and copied), where its outlines stand on a bitmap; a music
// glyph stays a shape.
TEST(PdfCanvas, TextsStayTextAtTheirPlaces)
{
    if (std::system("pdftotext -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const std::string file = qvtest::TestTempPath("qv_canvas_text.pdf").string();
    {
        TQVPdfCanvas pdf(file, 595, 842, 300);
        pdf.SetFont(Font("Times New Roman", 24));
        pdf.TextOut(300, 400, "Sonata in C");
        pdf.SetFont(Font("Arial", 10));
        pdf.DrawText(300, 900, "Lieder ohne Worte");
    }
    const std::string text = file + ".txt";
    ASSERT_EQ(std::system(("pdftotext -layout '" + file + "' '" + text + "'").c_str()), 0);
    std::ifstream in(text);
    const std::string extracted((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(extracted.find("Sonata in C"), std::string::npos) << extracted;
    EXPECT_NE(extracted.find("Lieder ohne Worte"), std::string::npos) << extracted;
    // At the place of its outlines: the text's ink on a page drawn as a
    // picture of the PDF stands where a bitmap draws it.
    const std::string png = file + "-page";
    ASSERT_EQ(std::system(("pdftoppm -r 300 -gray -png -singlefile '" + file + "' '" + png + "'").c_str()), 0);
    QImage page((png + ".png").c_str());
    ASSERT_FALSE(page.isNull());
    TQVBitmapCanvas bitmap(page.width(), page.height(), 300);
    bitmap.SetFont(Font("Times New Roman", 24));
    bitmap.TextOut(300, 400, "Sonata in C");
    auto inkBox = [](const QImage& image, QRect area) {
        QRect box;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
        return box;
    };
    const QRect area(250, 350, 1200, 250);
    const QRect fromPdf = inkBox(page.convertToFormat(QImage::Format_RGB32), area);
    const QRect drawn = inkBox(bitmap.Image().convertToFormat(QImage::Format_RGB32), area);
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_NEAR(fromPdf.left(), drawn.left(), 3);
    EXPECT_NEAR(fromPdf.top(), drawn.top(), 3);
    EXPECT_NEAR(fromPdf.right(), drawn.right(), 3);
    EXPECT_NEAR(fromPdf.bottom(), drawn.bottom(), 3);
    std::filesystem::remove(file);
    std::filesystem::remove(text);
    std::filesystem::remove(png + ".png");
}

TEST(Canvas, RoundCapsReachHalfTheWidthPastTheEnds)
{
    // A 6-pixel line from x = 10 to x = 30: flat ends stop at the end
    // points, round ones reach 3 pixels beyond them.
    for (const TQVLineCap cap : {TQVLineCap::Flat, TQVLineCap::Round}) {
        TQVBitmapCanvas canvas(40, 20);
        canvas.SetPen(TQVPen{clBlack, 6, TQVPenStyle::Solid, cap});
        canvas.Line(10, 10, 30, 10);
        EXPECT_EQ(canvas.Pixel(20, 10), clBlack);
        EXPECT_EQ(canvas.Pixel(8, 10) == clWhite, cap == TQVLineCap::Flat);
        EXPECT_EQ(canvas.Pixel(32, 10) == clWhite, cap == TQVLineCap::Flat);
    }
    TQVRecordingCanvas recording;
    recording.SetPen(TQVPen{clBlack, 2, TQVPenStyle::Solid, TQVLineCap::Round});
    recording.Line(0, 0, 1, 1);
    EXPECT_EQ(recording.Calls().back(), "Line(0,0,1,1) pen($00000000,2,solid,round)");
}

namespace {

// A drawing step that sets every piece of state it draws with.
using TStep = std::function<void(TQVCanvas&)>;

QImage WhiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

// A canvas on an image keeps its painter's clip, transform and modes from
// one output to the next: a run of steps on one canvas draws the pixels the
// same steps draw each on a canvas of its own, whatever the clip, transform,
// pen mode and antialiasing before them.
TEST(BitmapCanvas, StateKeptBetweenOutputsDrawsAsAFreshCanvas)
{
    auto reset = [](TQVCanvas& c) {
        c.ResetClip();
        c.ResetTransform();
        c.SetViewportOrigin(0, 0);
        c.SetPenMode(TQVPenMode::Copy);
        c.SetAntialias(true);
        c.SetPen(clBlack, 1);
        c.SetBrush(clBlack);
    };
    TQVPath ellipse;
    ellipse.AddEllipse({10, 10, 70, 50});
    const std::vector<TStep> steps = {
        [&](TQVCanvas& c) { // a clip on pixel edges
            reset(c);
            c.SetClipRect({5, 5, 60, 40});
            c.FillEllipse(0, 0, 80, 60);
        },
        [&](TQVCanvas& c) { // a curved clip under a moved origin
            reset(c);
            c.SetViewportOrigin(10, 20);
            c.SetClipPath(ellipse);
            c.SetPen(0x0000FF, 3.5);
            c.Line(-5, -5, 90, 70);
        },
        [&](TQVCanvas& c) { // a clip between pixel edges, intersected
            reset(c);
            c.SetClipRect({10.3, 7.6, 50.2, 30.7});
            c.IntersectClipRect({12, 9, 70, 70});
            c.SetBrush(0x00FF00);
            c.FillRect(0, 0, 100, 100);
        },
        [&](TQVCanvas& c) { // no clip, a turned transform
            reset(c);
            c.SetViewportOrigin(50, 50);
            c.RotateTransform(30);
            c.SetBrush(0x808080);
            c.FillPolygon({{-20, -10}, {25, -5}, {5, 30}});
        },
        [&](TQVCanvas& c) { // a clip set under a turned transform
            reset(c);
            c.SetViewportOrigin(40, 40);
            c.RotateTransform(-20);
            c.SetClipRect({-30, -10, 30, 10});
            c.ResetTransform();
            c.SetBrush(0xFF0000);
            c.FillRect(-40, -40, 40, 40);
        },
        [&](TQVCanvas& c) { // exclusive-or without antialiasing
            reset(c);
            c.SetClipRect({0, 0, 90, 70});
            c.SetPenMode(TQVPenMode::Xor);
            c.SetAntialias(false);
            c.SetBrush(0x00FFFF);
            c.FillRect(20, 20, 60, 50);
            c.FillRect(30, 10, 70, 40);
        },
        [&](TQVCanvas& c) { // back to copying, antialiased, clip saved and restored
            reset(c);
            c.Save();
            c.SetClipRect({0, 0, 30, 30});
            c.Restore();
            c.SetPen(clBlack, 2);
            c.Line(0, 69, 99, 0);
            c.SetFont(Font("Arial", 14));
            c.DrawText(5, 65, "Aq");
        },
    };
    QImage run = WhiteImage(100, 80);
    {
        TQVPaintDeviceCanvas canvas(&run, 96);
        for (const TStep& step : steps)
            step(canvas);
    }
    QImage fresh = WhiteImage(100, 80);
    for (const TStep& step : steps) {
        TQVPaintDeviceCanvas canvas(&fresh, 96);
        step(canvas);
    }
    EXPECT_EQ(run, fresh);
}

// A rectangular clip on pixel edges, set or intersected, covers the pixels
// of the same region given as a figure of more corners, anti-aliased edges
// included.
TEST(BitmapCanvas, RectangularClipCutsAsTheSameRegionGivenAsAFigure)
{
    struct TCase {
        TQVRectF Clip;
        TQVRectF Intersected; // none when empty
        TQVPointF Origin;
        TQVRectF Region;
    };
    const TQVRectF none{0, 0, 0, 0};
    for (const TCase& c : {TCase{{3, 4, 37, 29}, none, {0, 0}, {3, 4, 37, 29}},
                           TCase{{-5, 2, 20, 50}, none, {11, 7}, {-5, 2, 20, 50}},
                           TCase{{3, 4, 37, 29}, {10, -3, 50, 26}, {0, 0}, {10, 4, 37, 26}}}) {
        SCOPED_TRACE(FormatCoord(c.Region.Left) + "," + FormatCoord(c.Region.Top));
        auto draw = [&](TQVCanvas& canvas) {
            canvas.SetBrush(clBlack);
            canvas.FillEllipse(0, 0, 45, 55);
            canvas.SetFont(Font("Arial", 20));
            canvas.DrawText(2, 30, "Wg");
        };
        QImage byRect = WhiteImage(60, 60);
        {
            TQVPaintDeviceCanvas canvas(&byRect, 96);
            canvas.SetViewportOrigin(c.Origin.X, c.Origin.Y);
            canvas.SetClipRect(c.Clip);
            if (c.Intersected.Right > c.Intersected.Left)
                canvas.IntersectClipRect(c.Intersected);
            draw(canvas);
        }
        QImage byFigure = WhiteImage(60, 60);
        {
            TQVPaintDeviceCanvas canvas(&byFigure, 96);
            canvas.SetViewportOrigin(c.Origin.X, c.Origin.Y);
            // The edges of the region's fill box, with a corner halfway
            // along the top.
            const TQVRectF r = c.Region;
            const double l = r.Left - 0.5, t = r.Top - 0.5, rt = r.Right - 0.5, b = r.Bottom - 0.5;
            TQVPath figure;
            figure.AddPolygon({{l, t}, {(l + rt) / 2, t}, {rt, t}, {rt, b}, {l, b}});
            canvas.SetClipPath(figure);
            draw(canvas);
        }
        EXPECT_EQ(byRect, byFigure);
    }
}
