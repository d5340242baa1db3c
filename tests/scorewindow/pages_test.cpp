// The pages of three small scores laid out by hand, drawn into pictures
// under build/pages and checked through the recording canvas.
#include <gtest/gtest.h>

#include "scorewindow/drawpage.h"
#include "tests/render/testscores.h"

#include <filesystem>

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
    WritePage(chorale, "chorale-300", 300, 60, 300);
    GuitarPart guitar;
    WritePage(guitar, "guitar", 100);
    WritePage(guitar, "guitar-300", 300, 60, 150);
}

} // namespace
