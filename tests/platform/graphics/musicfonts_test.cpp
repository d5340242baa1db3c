#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/codepage.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/fonts.h"

using namespace qv;

namespace {

struct TGlyphRow {
    int Code;
    std::string Meaning;
};

std::vector<TGlyphRow> GlyphTable()
{
    std::vector<TGlyphRow> rows;
    std::ifstream in(QV_GLYPH_TABLE);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string code, meaning;
        std::getline(fields, code, '\t');
        std::getline(fields, meaning, '\t');
        rows.push_back({std::stoi(code), meaning});
    }
    return rows;
}

TQVFont MusicFont(const char* name, double size)
{
    TQVFont f;
    f.Name = name;
    f.Size = size;
    return f;
}

struct TMusicFontsInk {
    int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
    bool Empty() const { return Right < 0; }
};

// Ink of one glyph drawn at the baseline origin (100, 200) at 144 points
// (192 pixels to the em, 56 pixels to the staff space), relative to the origin.
TMusicFontsInk GlyphInk(const char* face, uint8_t code, bool byIndex = false)
{
    TQVBitmapCanvas canvas(500, 420);
    canvas.SetFont(MusicFont(face, 144));
    if (byIndex)
        canvas.DrawGlyphIndex(100, 200, code);
    else
        canvas.DrawGlyph(100, 200, code);
    TMusicFontsInk ink;
    for (int y = 0; y < 420; ++y)
        for (int x = 0; x < 500; ++x)
            if (canvas.Pixel(x, y) != clWhite) {
                ink.Left = std::min(ink.Left, x - 100);
                ink.Top = std::min(ink.Top, y - 200);
                ink.Right = std::max(ink.Right, x - 100);
                ink.Bottom = std::max(ink.Bottom, y - 200);
            }
    return ink;
}

constexpr int Space = 56; // staff space at 144 points

} // namespace

TEST(MusicFonts, EveryCodeOfTheTableHasAGlyphInBothFaces)
{
    const auto rows = GlyphTable();
    ASSERT_GT(rows.size(), 100u);
    TQVCanvas measure;
    for (const char* face : {MusicFontName, JazzMusicFontName}) {
        measure.SetFont(MusicFont(face, 144));
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(face) + " code " + std::to_string(row.Code) + " " + row.Meaning);
            EXPECT_GT(measure.GlyphWidth(static_cast<uint8_t>(row.Code)), 0);
            EXPECT_FALSE(GlyphInk(face, static_cast<uint8_t>(row.Code)).Empty());
        }
        // A code outside the table shows nothing, and no other font steps in.
        EXPECT_TRUE(GlyphInk(face, 0x50 + 0x70).Empty()); // 192
    }
}

TEST(MusicFonts, ByteCodesAndTheirAnsiCharactersShowTheSameGlyph)
{
    for (uint8_t code : {uint8_t{64}, uint8_t{128}, uint8_t{130}, uint8_t{233}}) {
        TQVBitmapCanvas byCode(300, 300), byText(300, 300);
        byCode.SetFont(MusicFont(MusicFontName, 72));
        byText.SetFont(MusicFont(MusicFontName, 72));
        byCode.DrawGlyph(50, 150, code);
        byText.DrawText(50, 150, AnsiToUtf8(std::string(1, static_cast<char>(code)), TQVCodePage::Windows1252));
        EXPECT_EQ(byCode.Image(), byText.Image()) << int(code);
    }
}

TEST(MusicFonts, GlyphsSitWhereTheDrawersPutTheirOrigin)
{
    for (const char* face : {MusicFontName, JazzMusicFontName}) {
        SCOPED_TRACE(face);
        // A black note head fills one staff space, centred on the baseline.
        const TMusicFontsInk head = GlyphInk(face, 53);
        EXPECT_NEAR(head.Bottom - head.Top + 1, Space, 2);
        EXPECT_NEAR(head.Top + head.Bottom, 0, 2);
        // The whole rest hangs from its line, the half rest stands on it.
        const TMusicFontsInk whole = GlyphInk(face, 75);
        EXPECT_NEAR(whole.Top, 0, Space / 12);
        EXPECT_GT(whole.Bottom, Space / 4);
        const TMusicFontsInk half = GlyphInk(face, 76);
        EXPECT_NEAR(half.Bottom, 0, Space / 12);
        EXPECT_LT(half.Top, -Space / 4);
        // Other rests are drawn half a space above the middle line.
        const TMusicFontsInk quarter = GlyphInk(face, 77);
        EXPECT_NEAR((quarter.Top + quarter.Bottom) / 2.0, Space / 2.0, Space / 4.0);
        // The G clef's origin is its line: the clef reaches about four spaces up and two down.
        const TMusicFontsInk clef = GlyphInk(face, 34);
        EXPECT_LT(clef.Top, -3 * Space);
        EXPECT_GT(clef.Bottom, Space);
        // Articulations are centred on the baseline.
        const TMusicFontsInk accent = GlyphInk(face, 164);
        EXPECT_NEAR(accent.Top + accent.Bottom, 0, 2);
        // The braces, by code and by glyph index 1 and 6, are centred and
        // 1/2.2 of the cell (352 pixels) high.
        for (const TMusicFontsInk& brace : {GlyphInk(face, 33), GlyphInk(face, 1, true), GlyphInk(face, 6, true)}) {
            EXPECT_NEAR(brace.Bottom - brace.Top + 1, 352 / 2.2, 2);
            EXPECT_NEAR(brace.Top + brace.Bottom, 0, 2);
        }
    }
}

TEST(MusicFonts, FilesCarryOurNamesOnly)
{
    for (const char* file : {MusicFontFile, JazzMusicFontFile}) {
        std::ifstream in(std::filesystem::path(QV_PROGRAM_DIR) / file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 10000u) << file;
        for (const char* reserved : {"Bravura", "Petaluma", "BRAVURA", "PETALUMA"}) {
            EXPECT_EQ(bytes.find(reserved), std::string::npos) << file << " " << reserved;
            std::string wide; // the name table's UTF-16 strings
            for (const char* c = reserved; *c; ++c)
                wide += std::string{'\0', *c};
            EXPECT_EQ(bytes.find(wide), std::string::npos) << file << " " << reserved;
        }
    }
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(QV_PROGRAM_DIR) / "OFL.txt"));
}

// Leaves a sheet of every glyph of both faces in the build folder for a
// person to look at: a row per face, with the codes beside the glyphs.
TEST(MusicFonts, GlyphSheet)
{
    const auto rows = GlyphTable();
    const int columns = 16, cell = 64;
    const int tableRows = (static_cast<int>(rows.size()) + columns - 1) / columns;
    TQVBitmapCanvas sheet(columns * cell * 2 + 40, tableRows * cell + 60);
    TQVFont label;
    label.Name = "Arial";
    label.Size = 7;
    for (int f = 0; f < 2; ++f) {
        const char* face = f == 0 ? MusicFontName : JazzMusicFontName;
        const double x0 = f * (columns * cell + 40);
        sheet.SetFont(label);
        sheet.SetBrush(clWhite, TQVBrushStyle::Clear);
        sheet.TextOut(x0 + 4, 4, face);
        for (size_t i = 0; i < rows.size(); ++i) {
            const double x = x0 + static_cast<double>(i % columns) * cell;
            const double y = 40 + static_cast<double>(i / columns) * cell;
            sheet.SetPen(clSilver, 1);
            sheet.Line(x, y + 36, x + cell - 4, y + 36); // the baseline
            sheet.SetFont(MusicFont(face, 18));
            sheet.DrawGlyph(x + 8, y + 36, static_cast<uint8_t>(rows[i].Code));
            sheet.SetFont(label);
            sheet.TextOut(x + 2, y + 48, std::to_string(rows[i].Code));
        }
    }
    const std::string file = std::string(QV_BUILD_DIR) + "/music-glyph-sheet.png";
    ASSERT_TRUE(sheet.SaveToPng(file));
    EXPECT_TRUE(std::filesystem::exists(file));
}
