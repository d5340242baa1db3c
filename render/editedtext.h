// Where a lyric or a plain text draws its lines while it is edited in place:
// its font, and per line the x its string is drawn at and the line's top.
// The drawers of lyrics and texts place their lines through the same
// functions, so the window's text caret, its hit test and its measuring
// stand at the drawn characters.
#pragma once

#include "render/drawcontext.h"

#include <string>
#include <vector>

namespace qv {

class TQVLyric;
class TQVText;

struct TQVTextLines {
    TQVFont Font;
    std::vector<std::string> Lines;
    // Per line: the x its string is drawn at; string drawing puts the first
    // character Pad further right.
    std::vector<double> LineX;
    double Pad = 0;
    // The first line's top and the line advance.
    double Top = 0;
    int LineHeight = 0;
    // Texts advance from piece to piece by rounded widths, lyrics by their
    // exact widths.
    bool RoundedAdvance = false;

    int LineLength(int line) const;
    // The x where character `column` (code points from 0) of a line starts;
    // the line's length gives its end.
    double CharX(TQVCanvas& g, int line, int column) const;
};

// The font a lyric is drawn in at the context's zoom: its own name and size,
// else those of its type's text font.
TQVFont LyricTextFont(TPageDrawContext& ctx, const TQVLyric& lyric, const TQVCalcItem& item, TQVColor color);
// The lines of an edited lyric drawn in a box (pixels).
TQVTextLines EditedLyricLines(TPageDrawContext& ctx, const TQVLyric& lyric, const TQVCalcItem& item,
                              const TQVPixelRect& box);

// The font a plain text is drawn in at the context's zoom (FontSizePt is set
// alongside); smooth while it is edited.
TQVFont PlainTextFont(TPageDrawContext& ctx, const TQVText& text, bool editing);
// The lines of an edited plain text drawn in a box (pixels).
TQVTextLines EditedTextLines(TPageDrawContext& ctx, const TQVText& text, const TQVPixelRect& box);

} // namespace qv
