// The drawers of the marks that stand beside the notes (dynamics, hairpins,
// ornaments, lines and brackets, fingering, bends, navigation marks, bar-line
// marks, extension lines, voltas), of the service marks and measure handles,
// and the rules they share: lengths at an item's size, the line base of line
// marks, the mark colour rule and the closing steps (bracket pair, selection
// marks, lesson cross).
//
// Fields of a mark as these drawers read them (model/mark.h): the variant is
// the value byte, the count or length the value word, the rise of a line's
// right end the extent (view-dependent), the hairpin opening and tick step the
// second value, the line width the single-precision size at offset 48, the
// text size the whole-point symbol font size at offset 42, the text font the
// mark's text and a custom text (volta, voice number) its second text.
#pragma once

#include "render/drawcontext.h"

#include <string>

namespace qv {

class TQVMark;
class TQVItem;
struct TQVTextFont;

// --- pass 1 --------------------------------------------------------------------

// The blue break signs of a column (kinds 190, 191).
void DrawServiceMark(TPageDrawContext& ctx, const TQVCalcItem& item);
// The handle of a selected measure of the cursor's staff (kind 246).
void DrawMeasureHandle(TPageDrawContext& ctx, const TQVCalcItem& item);

// --- pass 2, by item type ----------------------------------------------------------

void DrawDynamic(TPageDrawContext& ctx, const TQVCalcItem& item);           // 110
void DrawArpeggio(TPageDrawContext& ctx, const TQVCalcItem& item);          // 111
void DrawHang(TPageDrawContext& ctx, const TQVCalcItem& item);              // 112
void DrawTrill(TPageDrawContext& ctx, const TQVCalcItem& item);             // 113
void DrawTurn(TPageDrawContext& ctx, const TQVCalcItem& item);              // 114
void DrawMordent(TPageDrawContext& ctx, const TQVCalcItem& item);           // 115
void DrawFermata(TPageDrawContext& ctx, const TQVCalcItem& item);           // 116
void DrawArticulation(TPageDrawContext& ctx, const TQVCalcItem& item);      // 117
void DrawBracketLine(TPageDrawContext& ctx, const TQVCalcItem& item);       // 118
void DrawBend(TPageDrawContext& ctx, const TQVCalcItem& item);              // 119
void DrawVibrato(TPageDrawContext& ctx, const TQVCalcItem& item);           // 120
void DrawPedalMark(TPageDrawContext& ctx, const TQVCalcItem& item);         // 121
void DrawFingering(TPageDrawContext& ctx, const TQVCalcItem& item);         // 122
void DrawStringNumber(TPageDrawContext& ctx, const TQVCalcItem& item);      // 123
void DrawTechniqueLetter(TPageDrawContext& ctx, const TQVCalcItem& item);   // 124
void DrawBreathMark(TPageDrawContext& ctx, const TQVCalcItem& item);        // 125
// The glyph of a variant of a turn, mordent, fermata, articulation, pedal or
// breath mark; 0 for variants without one.
uint8_t MarkGlyph(uint8_t type, int value);
// The text of a fingering (digits 0-5, letters p i m a e for 11-15) and of a
// technique letter (H P T S); empty for other values.
std::string FingeringText(int value);
std::string TechniqueText(int value);
void DrawExtensionLineMark(TPageDrawContext& ctx, const TQVCalcItem& item); // 130, 169, 170, 172
void DrawPercussionGlyph(TPageDrawContext& ctx, const TQVCalcItem& item);   // 131, 132, 135
void DrawBowMark(TPageDrawContext& ctx, const TQVCalcItem& item);           // 133
void DrawStaccatoDot(TPageDrawContext& ctx, const TQVCalcItem& item);       // 141
void DrawPortamentoBar(TPageDrawContext& ctx, const TQVCalcItem& item);     // 142
void DrawTremoloStrokes(TPageDrawContext& ctx, const TQVCalcItem& item);    // 143
void DrawHandDirection(TPageDrawContext& ctx, const TQVCalcItem& item);     // 149
void DrawSegnoCoda(TPageDrawContext& ctx, const TQVCalcItem& item);         // 150, 151
void DrawJumpText(TPageDrawContext& ctx, const TQVCalcItem& item);          // 153, 154
void DrawBarlineMark(TPageDrawContext& ctx, const TQVCalcItem& item);       // 155 to 159
void DrawUserSymbolMark(TPageDrawContext& ctx, const TQVCalcItem& item);    // 160
void DrawVolta(TPageDrawContext& ctx, const TQVCalcItem& item);             // 171
void DrawBarreBracket(TPageDrawContext& ctx, const TQVCalcItem& item);      // 173
void DrawVoiceNumber(TPageDrawContext& ctx, const TQVCalcItem& item);       // 175

// --- what the mark drawers share ---------------------------------------------------

// k units at the item's size percent: Px<k> at 100 %, else
// round(k x ZoomX x SystemScale x size / 1e6).
// The two handles at the right end of a selected line mark: at its end and
// six units before it.
void DrawEndHandles(TPageDrawContext& ctx, int right, int y);
int MarkUnit(const TPageDrawContext& ctx, int k, double itemScale);
// Half a unit: PxHalf at 100 %.
int MarkHalfUnit(const TPageDrawContext& ctx, double itemScale);
// A signed distance in eighths (a rise, an end offset) at the item's size.
int MarkEighthsPx(const TPageDrawContext& ctx, int eighths, double itemScale);
// The line base y of a line mark: the line position (the top of the item's
// second rectangle, in eighths of the staff's own line distance) at the row's
// drawn line distance, from the row's top line (vertical anchor 1) or its
// bottom line (any other anchor).
int LineBaseY(const TPageDrawContext& ctx, const TQVCalcItem& item);
// The base line y and the rise of the right end (pixels) of a line mark,
// with its drag applied: the whole mark up or down (drag code 1), its right
// end sideways (2, on the rectangle) or, when riseDrags, its rise (3).
struct TLineMarkLine {
    int Base = 0;
    int Rise = 0;
};
TLineMarkLine DraggedLineMark(const TPageDrawContext& ctx, const TQVCalcItem& item, const TQVMark& mark,
                              double itemScale, TQVPixelRect& r, bool riseDrags = true);
// The item's rectangle, moved while the item is dragged whole by the drag
// offset turned back into eighths, in pixels.
TQVPixelRect MarkRect(const TPageDrawContext& ctx, const TQVCalcItem& item, const TQVCalcRect& rect);
inline TQVPixelRect MarkRect(const TPageDrawContext& ctx, const TQVCalcItem& item) {
    return MarkRect(ctx, item, item.Rect);
}
// The pen width of a line mark: a line width (layout units) at the item's and
// the system's scale, or the default width when it is 0.
double MarkLineWidth(const TPageDrawContext& ctx, double lineWidth, double itemScale, double defaultWidth);

// Hidden in the view style drawn (bit 7 of the view flags).
bool MarkHidden(const TPageDrawContext& ctx, const TQVMark& mark);
// The window draws hidden symbols (in grey).
bool HideShow(const TPageDrawContext& ctx);

// The forms of the mark colour rule.
enum class TMarkColourForm {
    Full,           // hidden grey, voice colours, the active voice, own colour
    VoiceScope,     // as Full; a mark not bound to its voice keeps its colour
                    // among voice colours and is compared without its voice
    NoVoiceColours, // as Full without the voice colours
};
// The colour of a mark for the window.
TQVColor MarkColour(const TPageDrawContext& ctx, const TQVMark& mark, const TQVCalcItem& item, bool hidden,
                    TMarkColourForm form);
// Whether the item's staff row belongs to the cursor's part and piece.
bool InCursorPart(const TPageDrawContext& ctx, const TQVCalcItem& item);

// A text font of the score by role (the first, or a default, past the list).
TQVTextFont RoleFont(const TPageDrawContext& ctx, size_t role);
// The mark's text font (its own name, else the role's) at its own size, else
// the role's, scaled by the item.
void UseMarkTextFont(TPageDrawContext& ctx, const TQVMark& mark, size_t role, double itemScale);
// The string-drawing font of the current text settings with a font-style
// byte (bits 0-3 bold, italic, underline, strike-out; bit 4 smooth text).
TQVFont MarkTextFont(const TPageDrawContext& ctx, uint8_t fontStyle, TQVColor color);

// Closing step A: the bracket pair the view flags ask for (bits 2-3).
void DrawMarkBracketPair(TPageDrawContext& ctx, const TQVMark& mark, const TQVCalcItem& item,
                         const TQVPixelRect& r, TQVColor color);
// Closing step B: the corners of a selected item; true when it is selected
// (the drawer then adds its handles).
bool DrawMarkSelection(TPageDrawContext& ctx, const TQVCalcItem& item, const TQVPixelRect& r);
// Closing step C: the lesson cross (score-view flags bit 5 in a lesson).
void DrawLessonCross(TPageDrawContext& ctx, uint8_t scoreViewFlags, const TQVPixelRect& r);

// The element as a mark; nil for other elements.
const TQVMark* MarkOf(const TQVCalcItem& item);

} // namespace qv
