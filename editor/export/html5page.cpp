#include "editor/export/html5page.h"

#include "editor/export/scriptcanvas.h"
#include "layout/layoutrecords.h"
#include "model/columnlayout.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/page.h"
#include "model/score.h"
#include "platform/graphics/fonts.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <cmath>
#include <utility>

namespace qv {

namespace {

// The free objects: pictures, texts, lines and figures placed on the page
// or in a measure, OLE objects, page marks.
bool FreeObject(const TQVCalcItem& item) {
    if (!item.Item) return false;
    const uint8_t type = item.Item->ItemType();
    return type == itOleObject || (type >= itText && type <= itSound);
}

// Takes the free objects of a page out of its layout records for the time
// of one drawing: the page renderer draws layout items that show an item.
class TFreeObjectsHeld {
public:
    explicit TFreeObjectsHeld(TQVCalcPage& page) {
        const size_t items = std::min<size_t>(page.ItemCount, page.Items.size());
        for (size_t i = 0; i < items; ++i) Hold(page.Items[i].get());
        const size_t systems = std::min<size_t>(page.SystemCount, page.Systems.size());
        for (size_t s = 0; s < systems; ++s) {
            TQVCalcSystem* system = page.Systems[s].get();
            if (!system) continue;
            const size_t columns = std::min<size_t>(system->ColumnCount, system->Columns.size());
            for (size_t c = 0; c < columns; ++c) {
                TQVColumnLayout* column = system->Columns[c];
                if (!column) continue;
                const size_t count = std::min<size_t>(column->ItemCount, column->Items.size());
                for (size_t i = 0; i < count; ++i) Hold(column->Items[i].get());
            }
        }
    }
    ~TFreeObjectsHeld() {
        for (auto& [layout, item] : FHeld) layout->Item = item;
    }
    TFreeObjectsHeld(const TFreeObjectsHeld&) = delete;
    TFreeObjectsHeld& operator=(const TFreeObjectsHeld&) = delete;

private:
    void Hold(TQVCalcItem* layout) {
        if (!layout || !FreeObject(*layout)) return;
        FHeld.emplace_back(layout, layout->Item);
        layout->Item = nullptr;
    }
    std::vector<std::pair<TQVCalcItem*, TQVItem*>> FHeld;
};

struct TWebFont {
    const char* Family;
    const char* File;
};
const TWebFont WebFonts[] = {{MusicFontName, MusicFontFile}, {JazzMusicFontName, JazzMusicFontFile}};

// CSS url() of a file beside the page.
std::string CssUrl(const std::string& file) { return "url(" + CssFamily(file) + ")"; }

int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

} // namespace

std::vector<std::string> Html5FontFiles() {
    std::vector<std::string> files;
    for (const TWebFont& font : WebFonts) files.emplace_back(font.File);
    return files;
}

void ExportPageHTML5(TQVWindow& window, std::vector<std::string>& lines, int pageIndex, int zoomX, int zoomY) {
    TQVScore* score = window.Score();
    if (!score || zoomX < 1 || zoomX > 1000 || zoomY < 1 || zoomY > 1000) return;
    TQVCalcPage* page = LaidOutPage(*score, pageIndex);
    if (!page) return;

    // The canvas: the page at the horizontal zoom, one page of a book's two.
    const TQVPage* settings = score->GetViewPage(0);
    const double widthPx = settings ? settings->TenthsMM(PageDim::Width) * 96 / 254 : 0;
    const double heightPx = settings ? settings->TenthsMM(PageDim::Height) * 96 / 254 : 0;
    int width = RoundEven(zoomX * widthPx / 100);
    if (settings && settings->Book()) width /= 2;
    const int height = RoundEven(zoomX * heightPx / 100);

    // The page drawn as the picture export draws it, by a view of its own.
    std::vector<std::string> drawing;
    TQVScriptCanvas canvas(drawing);
    {
        TQVScoreView view;
        view.SetScore(score);
        view.Style = TQVWindowStyle::wsExport;
        view.SetZoom(zoomX);
        TFreeObjectsHeld held(*page);
        canvas.SetPen(clBlack);
        canvas.SetBrush(clWhite);
        DrawPage(view, pageIndex, canvas, canvas, zoomX, zoomY, 0, 0, 0);
    }

    const std::string id = "Page" + std::to_string(pageIndex);
    lines.clear();
    lines.reserve(drawing.size() + 32);
    lines.push_back("<head>");
    lines.push_back("<meta charset=\"utf-8\">");
    lines.push_back("<style type=\"text/css\">");
    lines.push_back("");
    for (const TWebFont& font : WebFonts) {
        lines.push_back("@font-face {");
        lines.push_back("font-family: " + CssFamily(font.Family) + ";");
        lines.push_back("src: local(" + CssFamily(font.Family) + "), " + CssUrl(font.File) + " format(\"truetype\");}");
    }
    lines.push_back("</style>");
    lines.push_back("</head>");
    lines.push_back("<canvas id=\"" + id + "\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) + "\"></canvas>");
    lines.push_back("<script>");
    lines.push_back("window.onload = function() {");
    lines.push_back("var canvas = document.getElementById(\"" + id + "\");");
    lines.push_back("var context = canvas.getContext(\"2d\");");
    // The music fonts load before the drawing; a font that cannot load
    // leaves its glyphs to the browser's fallback.
    std::string fonts;
    for (const std::string& family : canvas.Families())
        if (IsMusicFontName(family))
            fonts += (fonts.empty() ? "" : ", ") + std::string("document.fonts.load(") +
                     ScriptLiteral("20px " + CssFamily(family)) + ")";
    lines.push_back("var draw = function() {");
    lines.push_back("context.fillStyle = \"black\";");
    lines.push_back("context.strokeStyle = \"black\";");
    for (std::string& line : drawing) lines.push_back(std::move(line));
    lines.push_back("};");
    lines.push_back("Promise.all([" + fonts + "]).then(draw, draw);");
    lines.push_back("};");
    lines.push_back("</script>");
}

} // namespace qv
