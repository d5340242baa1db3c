// The glyph-button painters and TextOutBaseline: what they draw where, on a
// recording canvas, and a picture of every kind.
#include <gtest/gtest.h>

#include "controls/buttons/charbutton.h"
#include "controls/common/imagelist.h"
#include "controls/globals/nametables.h"
#include "editor/shell/painters/painters.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/fonts.h"
#include "platform/graphics/textroutines.h"
#include "playback/catalogs/tones.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>

#include <string>
#include <vector>

namespace {

using namespace qv;
namespace pt = qv::painters;

// A recorded call without the font, pen or brush it used.
std::string Head(const std::string& call)
{
    // Takes the earliest of the three markers and keeps the closing bracket in front of it:
    // DrawText(10,30,"Ab") font(Arial... becomes DrawText(10,30,"Ab"). A call without a marker
    // stays whole.
    size_t end = call.size();
    for (const char* tail : {") font(", ") pen(", ") brush("})
        end = std::min(end, call.find(tail) == std::string::npos ? end : call.find(tail) + 1);
    return call.substr(0, end);
}

// The recorded calls that begin with a prefix, each cut before its font,
// pen or brush (unless whole).
std::vector<std::string> CallsOf(const TQVRecordingCanvas& canvas, const std::string& prefix, bool whole = false)
{
    // Keeps the order of recording, which the tests rely on when they index the result. The prefix
    // may be shorter than a call's name: "Draw" finds DrawGlyph and DrawImage alike.
    std::vector<std::string> result;
    for (const auto& call : canvas.Calls())
        if (call.rfind(prefix, 0) == 0)
            result.push_back(whole ? call : Head(call));
    return result;
}

// Five staff lines from L + 1 to R - 1 starting at a top.
std::vector<std::string> Staff(int left, int right, int top)
{
    // Lines are one pixel high and six apart, so Staff(10, 40, 33) starts with
    // FillRect(11,33,39,34) and its last line lies at 57.
    std::vector<std::string> lines;
    for (int i = 0; i < 5; ++i)
        lines.push_back("FillRect(" + std::to_string(left + 1) + "," + std::to_string(top + 6 * i) + "," +
                        std::to_string(right - 1) + "," + std::to_string(top + 6 * i + 1) + ")");
    return lines;
}

std::string Glyph(int x, int y, int code)
{
    // The code is written in decimal, as the canvas records it: 0x22 in a table below is compared
    // as 34.
    return "DrawGlyph(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(code) + ")";
}

TEST(TextOutBaseline, KeepsFaceSizeAndBoldOnlyAndRestoresTheFont)
{
    // The font carries every attribute that must be dropped along with the bold that must stay, so
    // one recorded call shows both.
    TQVRecordingCanvas canvas;
    TQVFont font;
    font.Name = "Arial";
    font.Size = 12;
    font.Bold = true;
    font.Italic = true;
    font.Underline = true;
    font.StrikeOut = true;
    font.Escapement = 900;
    canvas.SetFont(font);
    TextOutBaseline(canvas, 10, 30, "Ab", 4);
    const auto calls = CallsOf(canvas, "DrawText", true);
    ASSERT_EQ(calls.size(), 1u);
    // Compared as a prefix, since the record goes on after "bold" with details that do not matter
    // here.
    EXPECT_EQ(calls[0].rfind("DrawText(10,30,\"Ab\") font(Arial,12pt,bold", 0), 0u) << calls[0];
    EXPECT_EQ(calls[0].find("italic"), std::string::npos) << calls[0];
    EXPECT_EQ(calls[0].find("underline"), std::string::npos) << calls[0];
    EXPECT_EQ(calls[0].find("strikeout"), std::string::npos) << calls[0];
    EXPECT_EQ(canvas.Font(), font);

    // A plain font stays plain; a music font draws its byte codes side by side.
    font = TQVFont{};
    font.Name = MusicFontName;
    font.Size = 16;
    canvas.SetFont(font);
    canvas.ClearCalls();
    // The second byte is above 127 and would be negative as a signed char; the expected code 230
    // requires it to be read as unsigned.
    TextOutBaseline(canvas, 5, 20, std::string("\x40\xE6", 2), 4);
    const auto glyphs = CallsOf(canvas, "DrawGlyph");
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0], Glyph(5, 20, 64));
    EXPECT_EQ(glyphs[1].rfind("DrawGlyph(", 0), 0u);
    // The x of the second glyph depends on the width of the first, so just its y and its code are
    // checked.
    EXPECT_NE(glyphs[1].find(",20,230)"), std::string::npos) << glyphs[1];
}

TEST(TextOutBaseline, PutsTheBaselineAtY)
{
    TQVBitmapCanvas canvas(60, 60);
    TQVFont font;
    font.Name = "Arial";
    font.Size = 20;
    canvas.SetFont(font);
    TextOutBaseline(canvas, 5, 40, "H", 4);
    // "H" stands on its baseline: ink in the row above it, none below.
    int lowest = -1;
    // Rows are visited from top to bottom, so the last dark pixel found gives the lowest inked
    // row. Without any ink the value stays -1 and the lower bound below fails.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (RedOf(canvas.Pixel(x, y)) < 128)
                lowest = y;
    // The range of 38 to 40 leaves a pixel or so for the rasterizer, yet still catches text placed
    // by its top instead of its baseline.
    EXPECT_GE(lowest, 38);
    EXPECT_LE(lowest, 40);
}

TEST(Painters, ClefsDrawTheirGlyphMarksAndBarsOnTheStaff)
{
    // R is left plus width, 10 + 30 = 40; QRect::right() would give 39.
    const QRect rect(10, 20, 30, 42);   // L 10, T 20, R 40
    struct Case {
        int Kind;
        std::vector<std::string> Glyphs;
        std::vector<std::string> Texts;   // TextOut calls
        std::vector<std::string> Bars;    // FillRect calls after the staff
    };
    // The staff starts 13 below the rectangle's top, so its lines lie at 33, 39, 45, 51 and 57,
    // and the glyphs' y values are to be read against these. Kinds 9 and 10 sit one pixel above a
    // line, at 56 and 50. Glyphs with an octave number start at x 12 instead of 13. Kinds 0, 19
    // and -1 must still give the bare staff.
    const std::vector<Case> cases = {
        {1, {Glyph(13, 51, 0x22)}, {}, {}},
        {2, {Glyph(13, 39, 0x23)}, {}, {}},
        {3, {Glyph(13, 45, 0x24)}, {}, {}},
        {4, {Glyph(12, 51, 0x22)}, {"TextOut(25,24,\"8\")"}, {}},
        {16, {Glyph(12, 51, 0x22)}, {"TextOut(25,24,\"15\")"}, {}},
        {5, {Glyph(12, 51, 0x22)}, {"TextOut(25,58,\"8\")"}, {}},
        {17, {Glyph(12, 51, 0x22)}, {"TextOut(25,58,\"15\")"}, {}},
        {6, {Glyph(12, 39, 0x23)}, {"TextOut(25,54,\"8\")"}, {}},
        {18, {Glyph(12, 39, 0x23)}, {"TextOut(25,54,\"15\")"}, {}},
        {7, {Glyph(13, 45, 0x23)}, {}, {}},
        {8, {Glyph(13, 39, 0x24)}, {}, {}},
        {9, {Glyph(13, 56, 0x24)}, {}, {}},
        {10, {Glyph(13, 50, 0x24)}, {}, {}},
        {11, {Glyph(13, 33, 0x24)}, {}, {}},
        {12, {Glyph(12, 51, 0x22), Glyph(19, 51, 0x22)}, {}, {}},
        {13, {}, {"TextOut(13,27,\"T\")", "TextOut(13,38,\"A\")", "TextOut(13,49,\"B\")"}, {}},
        {14, {}, {}, {"FillRect(15,36,21,38)", "FillRect(15,36,16,55)", "FillRect(15,53,21,55)", "FillRect(20,36,21,55)"}},
        {15, {}, {}, {"FillRect(15,40,17,52)", "FillRect(19,40,21,52)"}},
        {0, {}, {}, {}},
        {19, {}, {}, {}},
        {-1, {}, {}, {}},
    };
    for (const Case& c : cases) {
        TQVRecordingCanvas canvas;
        pt::DrawClef(canvas, rect, c.Kind, false);
        auto fills = CallsOf(canvas, "FillRect");
        auto staff = Staff(10, 40, 33);
        // Must stop the test when there are fewer than five fills, because the iterators below
        // step five places from the beginning.
        ASSERT_GE(fills.size(), 5u) << c.Kind;
        EXPECT_EQ(std::vector<std::string>(fills.begin(), fills.begin() + 5), staff) << c.Kind;
        EXPECT_EQ(std::vector<std::string>(fills.begin() + 5, fills.end()), c.Bars) << c.Kind;
        EXPECT_EQ(CallsOf(canvas, "DrawGlyph"), c.Glyphs) << c.Kind;
        EXPECT_EQ(CallsOf(canvas, "TextOut"), c.Texts) << c.Kind;
    }
    // Octave marks are italic, the tablature letters bold, the glyphs 16 pt
    // of the music font; all at 96 ppi.
    TQVRecordingCanvas canvas;
    pt::DrawClef(canvas, rect, 4, false);
    EXPECT_NE(CallsOf(canvas, "TextOut", true)[0].find("font(Times New Roman,8pt@96,italic"), std::string::npos);
    EXPECT_NE(CallsOf(canvas, "DrawGlyph", true)[0].find("font(Corvant Glyphs,16pt@96"), std::string::npos);
    // The canvas is reused, so without this the first text found would still be the octave mark of
    // kind 4.
    canvas.ClearCalls();
    pt::DrawClef(canvas, rect, 13, false);
    EXPECT_NE(CallsOf(canvas, "TextOut", true)[0].find("font(Times New Roman,8pt@96,bold"), std::string::npos);
}

TEST(Painters, ShadowDrawsGreyAndThePaintersLeaveTheCanvasAsTheyFoundIt)
{
    TQVRecordingCanvas canvas;
    // Font, pen and brush get values unlike the defaults, so a painter that merely resets them
    // instead of restoring them is noticed.
    TQVFont font;
    font.Name = "Arial";
    font.Italic = true;
    canvas.SetFont(font);
    canvas.SetPen(clRed, 3);
    canvas.SetBrush(clBlue);
    const QRect rect(0, 0, 30, 42);
    // The four painters together produce each kind of call checked below: clef 14 gives filled
    // bars, the key signature glyphs, the time signature numbers as text, and brace 1 a polygon.
    pt::DrawClef(canvas, rect, 14, true);
    pt::DrawKeySignature(canvas, rect, 3, 0, 0, true, nullptr);
    pt::DrawTimeSignature(canvas, rect, 0x0304, 0, true);
    pt::DrawAccolade(canvas, rect, 1, true);
    for (const auto& call : canvas.Calls()) {
        // Shapes take their grey from the brush. Glyphs and texts take it from the font, so for
        // them the colour is looked for anywhere in the call.
        if (call.rfind("FillRect", 0) == 0 || call.rfind("Polygon", 0) == 0)
            EXPECT_NE(call.find("brush($00808080"), std::string::npos) << call;
        if (call.rfind("DrawGlyph", 0) == 0 || call.rfind("TextOut", 0) == 0)
            EXPECT_NE(call.find("808080"), std::string::npos) << call;
    }
    EXPECT_EQ(canvas.Font(), font);
    EXPECT_EQ(canvas.Pen().Color, clRed);
    EXPECT_EQ(canvas.Pen().Width, 3);
    EXPECT_EQ(canvas.Brush().Color, clBlue);
}

TEST(Painters, BracesByKind)
{
    const QRect rect(4, 10, 20, 40);   // L 4, T 10, B 50
    TQVRecordingCanvas canvas;
    pt::DrawAccolade(canvas, rect, 0, false);
    EXPECT_EQ(CallsOf(canvas, "DrawGlyph"), std::vector<std::string>{Glyph(8, 31, 0x21)});
    EXPECT_NE(CallsOf(canvas, "DrawGlyph", true)[0].find("font(Corvant Glyphs,cell72"), std::string::npos)
        << CallsOf(canvas, "DrawGlyph", true)[0];
    canvas.ClearCalls();
    pt::DrawAccolade(canvas, rect, 3, false);
    EXPECT_EQ(CallsOf(canvas, "DrawGlyph"), std::vector<std::string>{Glyph(8, 31, 0x26)});
    canvas.ClearCalls();
    pt::DrawAccolade(canvas, rect, 1, false);
    // The points run from T + 2 = 12 to B - 2 = 48, and the first is repeated to close the shape.
    EXPECT_EQ(CallsOf(canvas, "Polygon"),
              std::vector<std::string>{"Polygon((15,12) (9,14) (9,46) (15,48) (11,46) (11,14) (15,12))"});
    canvas.ClearCalls();
    pt::DrawAccolade(canvas, rect, 2, false);
    // The path goes round to its far end and back over the same points, so it encloses no area and
    // what shows is its outline. It spans T + 4 = 14 to B - 4 = 46.
    EXPECT_EQ(CallsOf(canvas, "Polygon"),
              std::vector<std::string>{"Polygon((15,14) (11,14) (11,46) (15,46) (11,46) (11,14) (15,14))"});
    // The kinds just past either end of the range must draw nothing at all, neither glyph nor
    // polygon.
    for (int kind : {4, -1}) {
        canvas.ClearCalls();
        pt::DrawAccolade(canvas, rect, kind, false);
        EXPECT_TRUE(CallsOf(canvas, "Draw").empty() && CallsOf(canvas, "Polygon").empty()) << kind;
    }
}

TEST(Painters, KeySignaturesPlaceStaffNameAndAccidentals)
{
    // Rectangle 48 high, offset 0: top staff line at 12, whatever the top.
    const QRect rect(2, 100, 40, 48);
    TQVRecordingCanvas canvas;
    pt::DrawKeySignature(canvas, rect, 3, 0, 0, false, nullptr);
    // The staff is 24 high and centred in the rectangle's height: (48 - 24) / 2 = 12. The
    // rectangle's top of 100 plays no part, so a caller has to pass a vertical position through
    // the offset.
    EXPECT_EQ(CallsOf(canvas, "FillRect"), Staff(2, 42, 12));
    // Accidentals start at L + 3 and advance by 5. One staff step is 3 pixels, so y 21 is three
    // steps below the top line and y 9 one step above it.
    EXPECT_EQ(CallsOf(canvas, "DrawGlyph"),
              (std::vector<std::string>{Glyph(5, 12, 66), Glyph(10, 21, 66), Glyph(15, 9, 66)}));
    // The name of the key, centred, top on the bottom line, italic 8 pt.
    const auto names = CallsOf(canvas, "TextOut", true);
    ASSERT_EQ(names.size(), 1u);
    // The bottom line is at 12 + 24 = 36. The x is left out because centring makes it depend on
    // the width of the text.
    EXPECT_NE(names[0].find(",36,\"" + MajorKeyNames()[3] + "\") font(Times New Roman,8pt@96,italic"),
              std::string::npos) << names[0];

    // Offset moves the staff; variant 1 names the minor key; flats.
    canvas.ClearCalls();
    // The arguments after the rectangle are key, variant, offset, shadow and catalog. Offset 5
    // takes the staff from 12 to 17 and the accidentals with it. Key 12 gives two flats and key 17
    // below gives seven, so here the count is the key less 10.
    pt::DrawKeySignature(canvas, rect, 12, 3, 5, false, nullptr);
    EXPECT_EQ(CallsOf(canvas, "FillRect"), Staff(2, 42, 17));
    EXPECT_EQ(CallsOf(canvas, "DrawGlyph"), (std::vector<std::string>{Glyph(5, 29, 64), Glyph(10, 20, 64)}));
    EXPECT_NE(CallsOf(canvas, "TextOut")[0].find("\"" + MinorKeyNames()[12] + "\""), std::string::npos);

    // All seven sharps and flats in their order.
    canvas.ClearCalls();
    pt::DrawKeySignature(canvas, rect, 7, 0, 0, false, nullptr);
    // Checking the last glyph covers the count too: the seventh accidental stands at 5 + 6 * 5 =
    // 35.
    EXPECT_EQ(CallsOf(canvas, "DrawGlyph").back(), Glyph(35, 24, 66));
    canvas.ClearCalls();
    pt::DrawKeySignature(canvas, rect, 17, 0, 0, false, nullptr);
    EXPECT_EQ(CallsOf(canvas, "DrawGlyph").back(), Glyph(35, 33, 64));

    // Keys 0, 18 and 19: the staff (key 0 with its name) and no accidentals.
    for (int key : {0, 18, 19}) {
        canvas.ClearCalls();
        pt::DrawKeySignature(canvas, rect, key, 0, 0, false, nullptr);
        EXPECT_EQ(CallsOf(canvas, "FillRect"), Staff(2, 42, 12)) << key;
        EXPECT_TRUE(CallsOf(canvas, "DrawGlyph").empty()) << key;
        EXPECT_EQ(CallsOf(canvas, "TextOut").size(), key == 0 ? 1u : 0u) << key;
    }
}

TEST(Painters, KeySignatureTemplatesFromTheCatalog)
{
    // The catalog gets a single entry, which key 20 selects; key 21 is then the first one beyond
    // it.
    TQVTones tones;
    TQVToneDescription* tone = tones.Add();
    tone->MajorName = "A very long template name indeed";
    tone->MinorName = "m";
    // Entries: octave 4 step 3 kind 2; kind 200 (no glyph, skipped); octave
    // 5 step 0 kind 103; empty; octave 3 step 6 kind 139.
    const uint16_t entries[7] = {0x4302, 0x5000 | 200, 0x5067, 0, 0x368B, 0, 0};
    // Each entry is stored low byte first, so 0x4302 becomes 02 43. The low byte is the kind, the
    // high byte holds the octave in its upper four bits and the step in its lower four.
    for (int i = 0; i < 7; ++i) {
        tone->Data[2 * i] = entries[i] & 0xFF;
        tone->Data[2 * i + 1] = entries[i] >> 8;
    }
    const QRect rect(0, 0, 40, 48);
    TQVRecordingCanvas canvas;
    pt::DrawKeySignature(canvas, rect, 20, 0, 0, false, &tones);
    const auto glyphs = CallsOf(canvas, "DrawGlyph");
    ASSERT_EQ(glyphs.size(), 3u);
    // The glyph widths are measured in the same font the painter uses, so the expected positions
    // hold whatever its metrics are. The calls were copied before, so changing the canvas font
    // does no harm.
    TQVFont music;
    music.Name = MusicFontName;
    music.Size = 16;
    music.PixelsPerInch = 96;
    canvas.SetFont(music);
    const int w65 = canvas.GlyphWidth(65), w231 = canvas.GlyphWidth(231);
    const int s = 12;
    // An octave is seven steps of 3 pixels, or 21, and higher notes have a smaller y. Octave 4
    // step 3 gives 12 + 135 - 84 - 9 = 54. Each x follows the previous glyph's width plus one
    // pixel; the skipped and the empty entry take no room, otherwise the later glyphs would stand
    // further right.
    EXPECT_EQ(glyphs[0], Glyph(3, s + 135 - 84 - 9, 65));
    EXPECT_EQ(glyphs[1], Glyph(3 + w65 + 1, s + 135 - 105, 231));
    EXPECT_EQ(glyphs[2], Glyph(3 + w65 + 1 + w231 + 1, s + 135 - 63 - 18, 239));
    // A long name is shortened to the width with "..".
    const auto names = CallsOf(canvas, "TextOut");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names[0].find("..\")"), std::string::npos) << names[0];

    // Beyond the catalog, or without one: the staff only.
    for (const TQVTones* catalog : {static_cast<const TQVTones*>(&tones), static_cast<const TQVTones*>(nullptr)}) {
        canvas.ClearCalls();
        pt::DrawKeySignature(canvas, rect, catalog ? 21 : 20, 0, 0, false, catalog);
        EXPECT_EQ(CallsOf(canvas, "FillRect").size(), 5u);
        EXPECT_TRUE(CallsOf(canvas, "DrawGlyph").empty());
        EXPECT_TRUE(CallsOf(canvas, "TextOut").empty());
    }
    // The checked pairs show three runs of kinds with their own distance to the glyph code: 63 for
    // 2 and 5, 128 for 103 and 105, 100 for 134 and 139. Kinds 6 and 140 lie just past a run, and
    // 0 means no glyph.
    EXPECT_EQ(pt::TemplateAccidentalGlyph(0), 0);
    EXPECT_EQ(pt::TemplateAccidentalGlyph(5), 68);
    EXPECT_EQ(pt::TemplateAccidentalGlyph(6), 0);
    EXPECT_EQ(pt::TemplateAccidentalGlyph(101), 0);
    EXPECT_EQ(pt::TemplateAccidentalGlyph(105), 233);
    EXPECT_EQ(pt::TemplateAccidentalGlyph(134), 234);
    EXPECT_EQ(pt::TemplateAccidentalGlyph(140), 0);
}

TEST(Painters, TimeSignaturesSignsOrNumbers)
{
    const QRect rect(0, 0, 30, 42);
    struct Case {
        int Numerator, Denominator, Style;
        int Sign;   // glyph code, 0 for numbers
    };
    // Style 1 gives its sign where both numbers are equal, as in 2/2, but not for 2/4, which has a
    // sign in style 2. A style without a sign for the given time falls back to numbers, and style
    // 0 shows numbers even for 4/4.
    const Case cases[] = {
        {3, 4, 1, 0}, {4, 4, 1, 0x27}, {2, 2, 1, 0x27}, {1, 1, 1, 0x27}, {2, 4, 1, 0},
        {2, 4, 2, 0x28}, {1, 2, 2, 0x28}, {4, 4, 2, 0x28}, {3, 8, 2, 0}, {4, 4, 0, 0},
    };
    for (const Case& c : cases) {
        TQVRecordingCanvas canvas;
        // Both numbers travel in one value, the numerator in the upper byte: 3/4 is 0x0304.
        pt::DrawTimeSignature(canvas, rect, (c.Numerator << 8) | c.Denominator, c.Style, false);
        EXPECT_EQ(CallsOf(canvas, "FillRect"), Staff(0, 30, 13));
        const auto glyphs = CallsOf(canvas, "DrawGlyph");
        const auto texts = CallsOf(canvas, "TextOut", true);
        if (c.Sign) {
            ASSERT_EQ(glyphs.size(), 1u);
            EXPECT_EQ(glyphs[0].rfind("DrawGlyph(2,", 0), 0u) << glyphs[0];
            EXPECT_NE(glyphs[0].find("," + std::to_string(c.Sign) + ")"), std::string::npos) << glyphs[0];
            EXPECT_TRUE(texts.empty());
        } else {
            EXPECT_TRUE(glyphs.empty());
            ASSERT_EQ(texts.size(), 2u);
            // The numbers stand 12 pixels apart, two staff spaces, at y 11 and 23. Their x is not
            // checked.
            EXPECT_NE(texts[0].find(",11,\"" + std::to_string(c.Numerator) + "\") font(Times New Roman,11pt@96,bold"),
                      std::string::npos) << texts[0];
            EXPECT_NE(texts[1].find(",23,\"" + std::to_string(c.Denominator) + "\")"), std::string::npos) << texts[1];
        }
    }
}

// Compares the 24 x 24 square at (x, y) of two pictures.
bool SameSquare(const QImage& a, const QImage& b, int x, int y)
{
    // Both pictures must reach at least to x + 24 and y + 24; with the corner at 3 the 30 x 30
    // canvases used below do.
    for (int dy = 0; dy < 24; ++dy)
        for (int dx = 0; dx < 24; ++dx)
            if (a.pixel(x + dx, y + dy) != b.pixel(x + dx, y + dy))
                return false;
    return true;
}

TEST(Painters, AlignmentAndJoiningButtonsDrawTheirImages)
{
    const auto images = pt::MakeButtonImages();
    ASSERT_EQ(images->Count(), pt::ButtonImageCount);
    TECCharButton button;
    button.SetFlat(true);
    button.resize(30, 30);
    const QRect rect(3, 3, 24, 24);
    // Builds the reference picture without the painters: the image from the list at the corner of
    // the rectangle, then the number at 2 right and 5 down from it, in a font set by hand.
    auto expected = [&](int image, const std::string& number) {
        TQVBitmapCanvas canvas(30, 30);
        images->Draw(canvas, 3, 3, image);
        if (!number.empty()) {
            TQVFont font;
            font.Name = "Times New Roman";
            font.Size = 9;
            font.PixelsPerInch = 96;
            font.Bold = true;
            font.Quality = TQVFontQuality::Antialiased;
            canvas.SetFont(font);
            // A clear brush keeps the text from painting a box over the image.
            canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
            canvas.TextOut(5, 8, number);
        }
        return canvas.Image();
    };
    struct Case {
        bool Joining;
        int Kind;
        int Image;
        std::string Number;
    };
    // Alignment kinds use the images from 4 on, so kind 2 takes image 6. Joining kinds use their
    // own number up to 3; kind 4 shares image 3 and differs by the number drawn on it, which is
    // the kind less one.
    const Case cases[] = {
        {false, 0, 4, ""}, {false, 2, 6, ""}, {true, 0, 0, ""}, {true, 2, 2, ""}, {true, 3, 3, "2"}, {true, 4, 3, "3"},
    };
    for (const Case& c : cases) {
        TQVBitmapCanvas canvas(30, 30);
        if (c.Joining)
            pt::DrawBarUnionButton(button, canvas, rect, c.Kind, 1, *images, true);
        else
            pt::DrawAlignMeasureButton(button, canvas, rect, c.Kind, 1, *images, true);
        EXPECT_TRUE(SameSquare(canvas.Image(), expected(c.Image, c.Number), 3, 3)) << c.Joining << c.Kind;
    }
    // The images differ from each other, and a disabled form greys them.
    for (int i = 1; i < images->Count(); ++i)
        EXPECT_NE(images->Image(i), images->Image(i - 1)) << i;
    TQVBitmapCanvas disabled(30, 30);
    // The same kind as the reference, with just the last argument turned to false, so a difference
    // can come from the greying alone.
    pt::DrawBarUnionButton(button, disabled, rect, 1, 1, *images, false);
    EXPECT_FALSE(SameSquare(disabled.Image(), expected(1, ""), 3, 3));
    // Out of range: alignment draws nothing.
    TQVRecordingCanvas none;
    pt::DrawAlignMeasureButton(button, none, rect, 3, 1, *images, true);
    EXPECT_TRUE(CallsOf(none, "DrawImage").empty());

    // Under the mouse: a grey shadow one pixel down and right, the image one
    // pixel up and left, and the number on both passes.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    ASSERT_TRUE(button.IsHot());
    TQVRecordingCanvas hot;
    pt::DrawBarUnionButton(button, hot, rect, 4, 1, *images, true);
    const auto drawn = CallsOf(hot, "DrawImage");
    ASSERT_EQ(drawn.size(), 2u);
    // The order matters: the shadow comes first so that the image covers it. From the corner at 3
    // the shadow goes to 4 and the image to 2, and the number moves from (5,8) to (6,9) and (4,7)
    // in the same way.
    EXPECT_EQ(drawn[0].rfind("DrawImage(4,4,24x24", 0), 0u) << drawn[0];
    EXPECT_EQ(drawn[1].rfind("DrawImage(2,2,24x24", 0), 0u) << drawn[1];
    const auto numbers = CallsOf(hot, "TextOut", true);
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0].rfind("TextOut(6,9,\"3\")", 0), 0u) << numbers[0];
    EXPECT_NE(numbers[0].find("808080"), std::string::npos) << numbers[0];
    EXPECT_EQ(numbers[1].rfind("TextOut(4,7,\"3\")", 0), 0u) << numbers[1];
}

// A picture of every painter kind, normal and shadowed, on button faces.
TEST(Painters, Grab)
{
    const auto images = pt::MakeButtonImages();
    TQVTones tones;
    TQVToneDescription* tone = tones.Add();
    tone->MajorName = "Custom";
    const uint16_t entries[3] = {0x6001, 0x5667, 0x6189};
    for (int i = 0; i < 3; ++i) {
        tone->Data[2 * i] = entries[i] & 0xFF;
        tone->Data[2 * i + 1] = entries[i] >> 8;
    }
    // Seven rows of twenty cells make a picture of 880 x 308 pixels; the longest row, the clefs,
    // fills nineteen.
    const int cell = 44, columns = 20;
    TQVBitmapCanvas canvas(columns * cell, 7 * cell);
    // Outlines one button in the grid and returns the rectangle inside which the painter is to
    // draw. It sets pen and brush anew each time and adds width and height itself, because QRect's
    // right() and bottom() are one less.
    auto face = [&](int row, int column) {
        QRect r(column * cell + 1, row * cell + 1, cell - 4, cell - 2);
        canvas.SetPen(clSilver);
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
        canvas.Rectangle(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
        return r;
    };
    for (int kind = 0; kind <= 18; ++kind)
        pt::DrawClef(canvas, face(0, kind), kind, false);
    for (int kind = 0; kind <= 3; ++kind) {
        // Normal braces fill columns 0 to 3 and their shadowed versions columns 4 to 7 of the same
        // row.
        pt::DrawAccolade(canvas, face(1, kind), kind, false);
        pt::DrawAccolade(canvas, face(1, 4 + kind), kind, true);
    }
    const int keys[] = {0, 1, 3, 7, 11, 13, 17, 20};
    int column = 0;
    for (int key : keys) {
        QRect r = face(2, column++);
        // This painter ignores the rectangle's top, so the row is given through the offset; with 0
        // every key signature would land in the first row.
        pt::DrawKeySignature(canvas, r, key, 0, r.top() - 4, false, &tones);
    }
    column = 0;
    for (int key : {2, 14}) {
        QRect r = face(3, column++);
        pt::DrawKeySignature(canvas, r, key, 1, r.top() - 4, false, &tones);
    }
    const int times[][3] = {{3, 4, 0}, {4, 4, 1}, {2, 2, 2}, {6, 8, 0}, {12, 16, 0}};
    column = 0;
    for (const auto& t : times)
        pt::DrawTimeSignature(canvas, face(4, column++), (t[0] << 8) | t[1], t[2], false);
    TECCharButton button;
    // The adjustment moves the top left corner 4 pixels inwards and leaves the other two edges, so
    // the image does not touch the outline.
    for (int kind = 0; kind <= 2; ++kind)
        pt::DrawAlignMeasureButton(button, canvas, face(5, kind).adjusted(4, 4, 0, 0), kind, 1, *images, true);
    for (int kind = 0; kind <= 5; ++kind)
        pt::DrawBarUnionButton(button, canvas, face(6, kind).adjusted(4, 4, 0, 0), kind, 1, *images, true);
    const QString dir = QString(QV_PAGES_DIR) + "/shell";
    // The folder has to exist before the picture is saved. The picture is meant for looking at:
    // the test compares no pixels and checks just that it could be written.
    QDir().mkpath(dir);
    EXPECT_TRUE(canvas.SaveToPng((dir + "/painters.png").toStdString()));
}

} // namespace
