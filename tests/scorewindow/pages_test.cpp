// The pages of three small scores laid out by hand, drawn into pictures
// under build/pages and checked through the recording canvas.
#include <gtest/gtest.h>

#include "scorewindow/drawpage.h"
#include "tests/render/drawing.h"
#include "tests/render/testscores.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

using namespace qv;
using namespace qvtest;

namespace {

// Draws page 0 of a score into a picture at a zoom and writes it; with a
// height, only the top of the page from y on (pixels at 100 %).
void WritePage(PageBuilder& b, const std::string& name, int zoom, int top = 0, int height = 0) {
    const TQVPage& page = *b.score.Page();
    const int h = height > 0 ? height : page.GetPixelHeight();
    TQVBitmapCanvas bitmap(page.GetPixelWidth() * zoom / 100, h * zoom / 100);
    bitmap.SetViewportOrigin(0, -top * zoom / 100);
    DrawPage(b.view, 0, bitmap, bitmap, zoom, zoom, 0, -top * zoom / 100, 0);
    std::filesystem::create_directories(QV_PAGES_DIR);
    ASSERT_TRUE(bitmap.SaveToPng(std::string(QV_PAGES_DIR) + "/" + name + ".png"));
}

TEST(Pages, WritesThePicturesOfTheTestScores) {
    PianoPiece piano;
    WritePage(piano, "piano", 100);
    WritePage(piano, "piano-200", 200);
    WritePage(piano, "piano-system1-300", 300, 60, 200);
    WritePage(piano, "piano-system2-300", 300, 270, 200);
    Chorale chorale;
    WritePage(chorale, "chorale", 100);
    WritePage(chorale, "chorale-300", 300, 60, 360);
    // Printed: a PDF page at the printer's resolution.
    {
        const std::string file = std::string(QV_PAGES_DIR) + "/piano.pdf";
        piano.view.Style = TQVWindowStyle::wsPrint;
        TQVPdfCanvas pdf(file, 595, 842, 300);
        DrawPage(piano.view, 0, pdf, pdf, 300 * 100 / 96, 300 * 100 / 96, 0, 0, 0);
        pdf.End();
        EXPECT_GT(std::filesystem::file_size(file), 2000u);
    }
    GuitarPart guitar;
    WritePage(guitar, "guitar", 100);
    WritePage(guitar, "guitar-300", 300, 0, 280);
}

} // namespace

namespace {

using Strings = std::vector<std::string>;

// How often each music-font glyph is drawn on the page.
std::map<int, int> PagesGlyphCounts(const Strings& calls) {
    std::map<int, int> counts;
    for (const auto& g : Drawn(calls, "DrawGlyph")) {
        const size_t end = g.rfind(')'), comma = g.rfind(',', end);
        ++counts[std::stoi(g.substr(comma + 1, end - comma - 1))];
    }
    return counts;
}

Strings TextsOf(const Strings& calls) {
    Strings texts;
    for (const auto& t : Calls(calls, "TextOut")) {
        const size_t open = t.find('"');
        texts.push_back(t.substr(open + 1, t.find('"', open + 1) - open - 1));
    }
    return texts;
}

// Every note head stands on its staff position: its glyph's baseline is the
// row's top line plus half a line distance per position.
void ExpectHeadsOnTheirPositions(PageBuilder& b, const Strings& calls) {
    const Strings glyphs = Drawn(calls, "DrawGlyph");
    for (const auto& record : b.piece->ColumnLayouts()) {
        for (size_t i = 0; i < record->ItemCount; ++i) {
            const TQVCalcItem& item = *record->Items[i];
            const auto* note = dynamic_cast<const TQVNote*>(item.Item);
            if (item.Kind != 0 || !note || item.Row->Staff->Data().U8(StaffRec::Kind) != 0) continue;
            const std::string y = FormatCoord(item.Row->Top / 8.0 + note->FLine * 3.5);
            const bool found = std::any_of(glyphs.begin(), glyphs.end(), [&](const std::string& g) {
                return g.find("," + y + ",") != std::string::npos;
            });
            EXPECT_TRUE(found) << "a head at y = " << y;
        }
    }
}

TEST(Pages, PianoPiece) {
    PianoPiece piano;
    const Strings calls = Record(piano);
    // Clefs, keys, heads, flags, rests and accidentals, each as often as the
    // piece has them.
    const std::map<int, int> expected{
        {'"', 2}, {'#', 2},                          // treble and bass clefs in both systems
        {'!', 2},                                    // the braces of both systems
        {'B', 5}, {'@', 1}, {'D', 1},                // four key sharps and an accidental one, a flat, a natural
        {'5', 20}, {'4', 2}, {'*', 4},               // black, half and whole heads
        {'6', 1}, {'8', 2}, {':', 1}, {'7', 0}, {'9', 1}, {';', 1}, // flags of an eighth, a 1/32 and a 1/16
        {'K', 1}, {'L', 1}, {'M', 1}, {'N', 1},      // whole, half, quarter and eighth rests
        {',', 1},                                    // the tempo's beat note
    };
    std::map<int, int> counts = PagesGlyphCounts(calls);
    counts.emplace('7', 0);
    EXPECT_EQ(counts, expected);
    // Time signatures, the turned name, the tempo, the tuplet, the second
    // system's measure number.
    EXPECT_EQ(TextsOf(calls), (Strings{"4", "4", "4", "4", "Piano", "Andante", "=100-120", "3", "4"}));
    ExpectHeadsOnTheirPositions(piano, calls);
    // A slur, and a tie in two pieces over the system break; a dot.
    EXPECT_EQ(Calls(calls, "FillPath").size(), 3u);
    EXPECT_EQ(Calls(calls, "FillEllipse").size(), 1u);
    // Ledger lines: one for A5, two for C6, one each for E2, for middle C
    // below the treble staff and above the bass staff, two for C2.
    size_t ledgers = 0;
    for (const auto& line : Calls(calls, "Line")) ledgers += line.find("$00808080") != std::string::npos;
    EXPECT_EQ(ledgers, 8u);
    // Two systems of two staves: their lines, 7 pixels apart.
    std::set<int> rows;
    for (const auto& line : Calls(calls, "Line"))
        if (line.find("$00D9D9D9,0.756") != std::string::npos) rows.insert(std::stoi(line.substr(line.find(',') + 1)));
    EXPECT_EQ(rows, (std::set<int>{100, 107, 114, 121, 128, 198, 205, 212, 219, 226, 310, 317, 324, 331, 338, 408, 415,
                                   422, 429, 436}));
    // A stem for every black and half head; three beams: two eighths, four
    // 16ths (with a second beam), an eighth and two 16ths (with a stub).
    EXPECT_EQ(Calls(calls, "FillPolygon").size(), 22u + 1 + 2 + 2);
}

TEST(Pages, FourPartChorale) {
    Chorale chorale;
    const Strings calls = Record(chorale);
    const std::map<int, int> expected{
        {'"', 3}, {'#', 1}, {'@', 12}, {'\'', 4}, {'D', 1}, {'5', 16}, {'4', 5}, {'*', 1}, {'L', 1},
    };
    EXPECT_EQ(PagesGlyphCounts(calls), expected);
    // The names, the tenor's octave, the first verse, the rehearsal mark.
    EXPECT_EQ(TextsOf(calls),
              (Strings{"Soprano", "Alto", "8", "Tenor", "Bass", "-", "1.Glo", "-", "ri", "a", "in", "A"}));
    // The tenor's tie.
    EXPECT_EQ(Calls(calls, "FillPath").size(), 1u);
    ExpectHeadsOnTheirPositions(chorale, calls);
}

TEST(Pages, GuitarPartWithTablature) {
    GuitarPart guitar;
    const Strings calls = Record(guitar);
    // The tablature's six lines, 9 pixels apart, from the clef's column on.
    std::set<int> rows;
    for (const auto& line : Calls(calls, "Line"))
        if (line.find("$00D9D9D9,0.756") != std::string::npos) rows.insert(std::stoi(line.substr(line.find(',') + 1)));
    EXPECT_EQ(rows, (std::set<int>{100, 107, 114, 121, 128, 176, 185, 194, 203, 212, 221}));
    // Clefs, time signatures, chord names and frames with their marks, the
    // frets, the rests' counts.
    EXPECT_EQ(TextsOf(calls), (Strings{"8", "T", "A", "B", "4", "4", "4", "4", "D", "X", "X", "0", "1", "3", "2",
                                       "0", "4", "2", "3", "C", "m", "X", "1", "3", "4", "2", "1", "4", "4", "4",
                                       "N.C."}));
    // The half note's fret number is circled, the repeated bar has two dots
    // in each staff; tablature takes no rests and no ledger lines.
    EXPECT_EQ(Calls(calls, "Ellipse").size(), 1u + 4);
    // The frames' dots: three; the barre (from both strings it holds) and
    // three more.
    EXPECT_EQ(Calls(calls, "RoundRect").size(), 3u + 2 + 3);
    EXPECT_EQ(PagesGlyphCounts(calls)['K'], 1);
    for (const auto& line : Calls(calls, "Line")) EXPECT_EQ(line.find("$00808080"), std::string::npos) << line;
    ExpectHeadsOnTheirPositions(guitar, calls);
}

} // namespace
