// The title texts of a new score (title, composer, poet, copyright): on a
// leading title page or above the first system, measured with the fonts of
// their styles; and the last changes the new-score wizard makes at OK.
#pragma once

#include "model/routines.h"

#include <string>
#include <vector>

namespace qv {

class TQVDocumentHost;
class TQVScore;
class TQVWindow;

// The three sizes the wizard places the titles with: of styles 1, 3 and 2
// (the style's default text item with "UseFontStyle", else the presentation's).
struct TQVTitleSizes {
    int Title = 14;
    int Composer = 10;
    int Poet = 10;
};
TQVTitleSizes TitleFontSizes(TQVDocumentHost& host);

struct TQVTitleTexts {
    std::vector<std::string> Title, Composer, Poet, Copyright; // lines, UTF-8
    bool TitlePage = false;
    TQVTitleSizes Sizes;
};
// Creates, updates, removes and places the texts in piece 0's first column
// or at score level (with a title page: one leading page, and the window, if
// any, two pages a row). Unit: the measuring unit the page returns to.
void PlaceTitleTexts(TQVDocumentHost& host, TQVScore& score, TQVWindow* window, const TQVTitleTexts& texts,
                     TQVMetrix unit);
// At OK: the requested page count 0, piece 0's channels numbered, the part
// views' page a copy of the page on A4, the score-level texts copied into
// every part, the part views' left offset, the header page mark and, with
// a title page, page 0's title flag.
void FinishNewScore(TQVDocumentHost& host, TQVScore& score, bool titlePage, TQVMetrix unit);

} // namespace qv
