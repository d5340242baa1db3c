// One laid-out page of a score window as an HTML5 page: a head declaring the
// program's music fonts as web fonts (a face installed on the reader's
// system first, else the font file beside the page), one canvas of the
// page's size and a script that draws the page on it when the page has
// loaded. The page drawing is the page renderer's own, made on a script
// canvas (editor/export/scriptcanvas.h): free objects of the page are left
// out, everything is black, the paper white.
#pragma once

#include <string>
#include <vector>

namespace qv {

class TQVWindow;

// Writes page pageIndex of the window's score into lines (emptied first), at
// the zoom percentages given (zoomX sizes the canvas). Without a score, with
// a page index outside the laid-out pages or a zoom outside 1..1000 the
// lines are left as they are.
void ExportPageHTML5(TQVWindow& window, std::vector<std::string>& lines, int pageIndex, int zoomX, int zoomY);

// The music-font files the page names, to be copied beside it.
std::vector<std::string> Html5FontFiles();

} // namespace qv
