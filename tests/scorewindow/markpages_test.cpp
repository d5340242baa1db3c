// The page pictures with marks and free objects: the piano piece and the
// guitar part with their marks, and a page of objects, texts and page
// marks, drawn into pictures under build/pages and checked through the
// recording canvas.
#include <gtest/gtest.h>

#include "scorewindow/drawpage.h"
#include "tests/render/markitems.h"
#include "tests/render/markscores.h"

#include <filesystem>
#include <algorithm>
#include <map>
#include <set>

using namespace qv;
using namespace qvtest;

namespace {

void WriteMarkedPage(PageBuilder& b, const std::string& name, int zoom, int top = 0, int height = 0) {
    const TQVPage& page = *b.score.Page();
    const int h = height > 0 ? height : page.GetPixelHeight();
    // Objects placed by the page's margins follow the window's zoom.
    b.view.FZoom = zoom;
    TQVBitmapCanvas bitmap(page.GetPixelWidth() * zoom / 100, h * zoom / 100);
    bitmap.SetViewportOrigin(0, -top * zoom / 100);
    DrawPage(b.view, 0, bitmap, bitmap, zoom, zoom, 0, -top * zoom / 100, 0);
    std::filesystem::create_directories(QV_PAGES_DIR);
    ASSERT_TRUE(bitmap.SaveToPng(std::string(QV_PAGES_DIR) + "/" + name + ".png"));
}

std::map<int, int> GlyphCount(const Strings& calls) {
    std::map<int, int> counts;
    for (const auto& g : Drawn(calls, "DrawGlyph")) {
        const size_t end = g.rfind(')'), comma = g.rfind(',', end);
        ++counts[std::stoi(g.substr(comma + 1, end - comma - 1))];
    }
    return counts;
}

TEST(MarkedPages, WritesThePictures) {
    PianoWithMarks piano;
    WriteMarkedPage(piano, "piano-marks", 100);
    WriteMarkedPage(piano, "piano-marks-system1-300", 300, 40, 220);
    WriteMarkedPage(piano, "piano-marks-system2-300", 300, 250, 220);
    GuitarWithMarks guitar;
    WriteMarkedPage(guitar, "guitar-marks", 100);
    WriteMarkedPage(guitar, "guitar-marks-300", 300, 30, 300);
    ObjectsPage objects;
    WriteMarkedPage(objects, "objects", 100);
    WriteMarkedPage(objects, "objects-200", 200);
}

// The texts a page with marks draws beyond the page of the same score
// without them, sorted.
Strings AddedTexts(const Strings& marked, const Strings& plain) {
    std::multiset<std::string> rest(plain.begin(), plain.end());
    Strings added;
    for (const auto& t : TextsDrawn(marked)) {
        const auto it = rest.find(t);
        if (it != rest.end()) rest.erase(it);
        else added.push_back(t);
    }
    std::sort(added.begin(), added.end());
    return added;
}

Strings Sorted(Strings texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

TEST(MarkedPages, PianoPieceWithMarks) {
    PianoPiece plain;
    PianoWithMarks piano;
    const Strings before = Record(plain);
    const Strings calls = Record(piano);
    std::map<int, int> counts = GlyphCount(calls);
    for (const auto& [glyph, n] : GlyphCount(before)) counts[glyph] -= n;
    // Segno, p, accent, turn, fermata, pedal down and up, breath, trill,
    // mordent: each once.
    for (int glyph : {int('x'), 105, 164, 124, 140, 122, 123, 128, 157, 134}) EXPECT_EQ(counts[glyph], 1) << glyph;
    EXPECT_EQ(AddedTexts(calls, TextsDrawn(before)), Sorted({"8va", "1.", "D.C."}));
    // The staccato dot and the repeat signs' dots on both staves.
    EXPECT_EQ(Calls(calls, "FillEllipse").size() - Calls(before, "FillEllipse").size(), 1u + 4 + 4);
}

TEST(MarkedPages, GuitarPartWithMarks) {
    GuitarPart plain;
    GuitarWithMarks guitar;
    const Strings before = Record(plain);
    const Strings calls = Record(guitar);
    EXPECT_EQ(AddedTexts(calls, TextsDrawn(before)),
              Sorted({"2", "m", "3", "H", "1", "2", "C", "VII", "P.M.", "1", "2", "FL.XII"}));
    // The bend's arcs and its amount (a half tone: "1" over "2"), the string
    // number's circle.
    EXPECT_EQ(Calls(calls, "ArcAngles").size() - Calls(before, "ArcAngles").size(), 2u);
    EXPECT_EQ(Calls(calls, "Ellipse").size() - Calls(before, "Ellipse").size(), 1u);
}

TEST(MarkedPages, PageOfObjects) {
    ObjectsPage objects;
    const Strings calls = Record(objects);
    const Strings texts = TextsDrawn(calls);
    for (const char* t : {"Marks and Objects", "Composer", "and Lyricist", "Turned text", "-1/1-", "07.03.2024",
                          "WMF picture", "Embedded object"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    EXPECT_EQ(Calls(calls, "StretchDraw").size(), 1u);
    EXPECT_EQ(Calls(calls, "ArcAngles").size(), 1u);
    EXPECT_EQ(Calls(calls, "PieAngles").size(), 2u);
    EXPECT_EQ(Calls(calls, "Chord").size(), 1u);
    EXPECT_EQ(Calls(calls, "Curve").size(), 1u);
    EXPECT_EQ(Calls(calls, "RoundRect").size(), 3u);
}

} // namespace
