// The drawing context of one page and the primitives every drawer of the
// page works with: layout rectangles to device pixels, selection marks and
// handles, music fonts and font sizes, glyphs and texts.
//
// The page drawing (scorewindow/drawpage.h) owns one context per page, fills
// it and hands it to the measure-column drawer and to every item drawer.
// All sizes are device pixels unless a name says otherwise; "Z" is ZoomX, a
// percentage. Everything is drawn on one canvas of the drawing layer (it
// antialiases, takes float pens and paths), so there is one way of drawing.
#pragma once

#include "layout/anchors.h"
#include "model/scoreview.h"
#include "model/types.h"
#include "platform/graphics/canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TQVItem;
class TQVPiece;
class TQVScore;
class TQVStaff;
class TQVVoice;
struct TQVCalcPage;
struct TQVCalcStaff;
struct TQVCalcSystem;
struct TQVStaffLayout;

// A rectangle in device pixels.
struct TQVPixelRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TQVPixelRect&) const = default;
};

struct TPageDrawContext {
    // --- set by the caller ---
    TQVScoreView* Window = nullptr;
    TQVScore* Score = nullptr;
    // The target canvas, and the canvas that draws what needs antialiasing,
    // float pens and paths: the same canvas for every caller.
    TQVCanvas* Canvas = nullptr;
    TQVCanvas* Graphics = nullptr;
    int PageIndex = 0;
    int ZoomX = 100;
    int ZoomY = 100;
    // The viewport origin the caller set on the canvas; the drawing keeps it.
    int OriginX = 0;
    int OriginY = 0;

    // --- per page ---
    int Px1 = 1, Px2 = 2, Px3 = 3, Px4 = 4, Px5 = 5, Px6 = 6, Px7 = 7, Px8 = 8, Px10 = 10;
    int PxHalf = 0;
    int Px1Half = 1;
    int HandleSize = 3;
    int Damp05 = 0, Damp5 = 5, Damp8 = 8, Damp10 = 10;
    int ZoomScale = 10000;          // round(Z x 100), then per system round(Z x SystemScale)
    uint16_t ActiveVoiceKey = 0;    // the active voice's identifier
    bool HasActiveVoice = false;
    TQVViewStyle ViewStyle = TQVViewStyle::vsComposition;
    TQVCalcPage* PageRec = nullptr;
    // The score's line settings in pixels at 100 % (0: the drawer's default).
    double LineThicknessPx = 0;
    double StemThicknessPx = 0;
    double BeamThicknessPx = 0;
    double TreoleThicknessPx = 0;
    double BeamSpaceThicknessPx = 0;
    double EndThinPx = 0;
    double EndBoldPx = 0;
    double EndSpacePx = 0;
    double MeasureThicknessPx = 0;
    double AppLineThicknessPx = 0;
    double AppLineWidthPx = 0;
    // The page references of the page anchors, in eighths.
    TQVAnchorPage AnchorPage;

    // --- per system ---
    TQVCalcSystem* SystemRec = nullptr;
    double SystemScale = 100;
    const TQVSelPiece* SelPiece = nullptr;
    int Size8 = 8;
    // Whether the page leaves out the system after this one (an empty one
    // after the composition's end): a system separator stands only between
    // two drawn systems.
    bool NextSystemLeftOut = false;

    // --- per column ---
    TQVColumnLayout* ColumnRec = nullptr;
    int ColumnLeft = 0;
    int ColumnRight = 0;
    const std::vector<TQVCalcItem*>* SelList = nullptr;

    // --- per staff row or item ---
    const TQVCalcStaff* StaffRow = nullptr;
    int StaffSpace = 0;
    int LineY = 0;
    int FirstLineY = 0;

    // --- glyph and text state of the item being drawn ---
    // The canvas font: name, whole-point size, style, colour and the
    // resolution it is sized at.
    TQVFont Font;
    uint8_t GlyphChar = 0;
    double FontSizePt = 0;
    int FontStyleBits = 0;
    int GlyphOffsetX = 0;
    int GlyphOffsetY = 0;
    int GlyphOffsetZ = 0;
    int FlagSpacingAdd = 0;
    int FlagsInGlyph = 0;
    TQVRectF TextBounds;
    int ObjectScale = 100;

    TQVCanvas& G() const { return *Graphics; }
    TQVWindowStyle Style() const { return Window ? Window->Style : TQVWindowStyle::wsNormal; }
    TQVDataStyle DataStyle() const { return Window ? Window->DataStyle : TQVDataStyle::dsNormal; }
};

// Rounds half to even, as every conversion of the drawing does.
int RoundPx(double value);

// The page-level fields of the context from the score, the window and the
// caller's zooms (pixel units, line settings, view style, active voice).
void InitPageContext(TPageDrawContext& ctx);
// The per-system fields: the system, its scale, ZoomScale, Size8, SelPiece.
void SetContextSystem(TPageDrawContext& ctx, TQVCalcSystem* system);

// --- rectangles -------------------------------------------------------------

// A rectangle in eighths at the zoom, each value divided toward zero.
TQVPixelRect ScaleRectPx(const TPageDrawContext& ctx, const TQVCalcRect& rect);
// The pixel rectangle of a rectangle of a layout item under its anchor; an
// empty rectangle for an anchored item without a staff row.
TQVPixelRect CalcItemRectPx(const TPageDrawContext& ctx, const TQVCalcItem& item, const TQVCalcRect& rect);
inline TQVPixelRect CalcItemRectPx(const TPageDrawContext& ctx, const TQVCalcItem& item) {
    return CalcItemRectPx(ctx, item, item.Rect);
}
// The pixel x of an x (eighths) of the item's rectangle under its anchor.
int ItemX(const TPageDrawContext& ctx, const TQVCalcItem& item, int32_t x);
// A free object's rectangle (eighths, at ObjectScale percent) in pixels,
// moved by the item's page anchor (the view page's margins).
TQVPixelRect PageObjectRect(const TPageDrawContext& ctx, const TQVCalcItem* item, const TQVCalcRect& rect);
// Applies the item's drag offset to a pixel rectangle by its drag code.
void OffsetByAnchor(const TQVCalcItem& item, TQVPixelRect& rect);
// The drag code: the low four bits of the drag byte (1 the item is moved).
inline int DragCode(const TQVCalcItem& item) { return item.DragState & 0x0F; }
// A rectangle moved sideways by the item's drag offset while the whole item
// is dragged (drag code 1); items that only move across keep their height.
inline void ApplyHorizontalDrag(const TQVCalcItem& item, TQVPixelRect& r) {
    if (DragCode(item) != 1) return;
    r.Left += item.Offset.X;
    r.Right += item.Offset.X;
}

// --- selection marks and handles (never in picture export) --------------------

void FillSelection(TPageDrawContext& ctx, const TQVPixelRect& r);
void DrawSelectionCorners(TPageDrawContext& ctx, const TQVPixelRect& r);
void DrawHandles8(TPageDrawContext& ctx, const TQVPixelRect& r);
void DrawHandles2(TPageDrawContext& ctx, const TQVPixelRect& r);
void DrawLineHandles(TPageDrawContext& ctx, int x1, int y1, int x2, int y2);
void DrawHandle(TPageDrawContext& ctx, int x, int y);
void DrawResizeCorners(TPageDrawContext& ctx, const TQVPixelRect& r);
void DrawCross(TPageDrawContext& ctx, const TQVPixelRect& r);
// The blue service marks of a selected item (normal style with service
// symbols shown).
void DrawBlueMarks(TPageDrawContext& ctx, int x, int y);
// Whether the column's selection holds the item's element with its kind.
bool IsItemSelected(const TPageDrawContext& ctx, const TQVCalcItem& item);
// Whether the window's page-object selection holds the item's element.
bool IsObjectSelected(const TPageDrawContext& ctx, const TQVCalcItem& item);

// --- fonts, glyphs and texts ------------------------------------------------------

// The canvas font becomes the music font of a symbol set for GlyphChar: an
// extra music font that maps the glyph (GlyphChar and the size follow it),
// else the score's music font of that index (its first past the list).
void SelectDrawMusicFont(TPageDrawContext& ctx, int fontIndex, double scale);
// FontSizePt and the canvas font's size from a base size in points and the
// item's scale in percent (printing ignores the zoom).
void SetFontSize(TPageDrawContext& ctx, double basePoints, double itemScale);
void SetFontSize18(TPageDrawContext& ctx, double itemScale);
void SetFontSizeGrace(TPageDrawContext& ctx, double itemScale);
void SetFontSize4(TPageDrawContext& ctx, double itemScale);
void SetFontSize5(TPageDrawContext& ctx, double itemScale);
void SetFontSize6(TPageDrawContext& ctx, double itemScale);
void SetFontSize8(TPageDrawContext& ctx, double itemScale);
void SetFontSize9(TPageDrawContext& ctx, double itemScale);
void SetFontSize10(TPageDrawContext& ctx, double itemScale);
void SetFontSize11(TPageDrawContext& ctx, double itemScale);
// A given size, or the fallback when it is 0.
void SetFontSizeScaled(TPageDrawContext& ctx, double size, double fallback, double itemScale);
// A text size by the score's file version (older files scale by the item).
void SetTextFontSize(TPageDrawContext& ctx, double size, double itemScale);
// FontStyleBits from a flag byte's bits 1, 2, 4 and 8.
void BuildFontStyle(TPageDrawContext& ctx, uint8_t flags);

// An 8-bit text at its baseline origin in the canvas font's face and colour,
// FontSizePt high (a music font draws its byte codes).
void DrawAnsiText(TPageDrawContext& ctx, const std::string& text, double x, double y);
inline void DrawGlyphChar(TPageDrawContext& ctx, double x, double y) {
    DrawAnsiText(ctx, std::string(1, static_cast<char>(ctx.GlyphChar)), x, y);
}
// A character of a font at its baseline origin, in a colour.
void DrawGlyphGP(TPageDrawContext& ctx, uint8_t code, const TQVFont& font, double x, double y, TQVColor color);
// The canvas width of a glyph in the canvas font.
double GlyphWidthPx(TPageDrawContext& ctx, uint8_t code);
// A text laid out as string drawing lays it out: its box's top-left at
// (x, y), the ink one sixth of the em further right.
void DrawStringAt(TPageDrawContext& ctx, const std::string& text, const TQVFont& font, double x, double y);
// A text (UTF-8) with its box's top-left at (x, y) in a text font. Music
// symbols in it (the notes, accidentals and signs of the Unicode music
// blocks and the standard music font's private code points) are drawn as
// glyphs of the score's first music font on the text's baseline, which text
// fonts lack; the text after one goes on after its glyph.
void DrawTextRun(TPageDrawContext& ctx, const std::string& text, const TQVFont& font, double x, double y);
// The music font code of a character that is a music symbol; 0 for others.
uint8_t MusicSymbolCode(char32_t c);
// The box string drawing gives a text in a font.
TQVRectF MeasureStringPx(TPageDrawContext& ctx, const std::string& text, const TQVFont& font);
// The canvas font as a string-drawing font: FontSizePt at the canvas font's
// resolution, with style bits (1 bold, 2 italic, 4 underline, 8 strikeout).
TQVFont TextFont(const TPageDrawContext& ctx, int styleBits, TQVColor color);

// A pair of brackets, braces or parentheses (kind 1 to 3) around a point pair
// in the FontName face at FontSizePt.
void DrawBracketPair(TPageDrawContext& ctx, int kind, TQVPointF left, TQVPointF right, double scale,
                     TQVColor color);
// The bracket of an accolade mark: a hooked bracket (kind 1), a square one
// (2) or the brace glyph, over a rectangle.
void DrawBracketShape(TPageDrawContext& ctx, int kind, int fontIndex, const TQVPixelRect& r, double scale,
                      TQVColor color);

// --- geometry helpers ---------------------------------------------------------------

// Points turned by an angle (cosine c, sine s): forward, back, and in floats.
TQVPointF RotateItemPoint(double c, double s, TQVPointF p);
TQVPointF RotateItemPointBack(double c, double s, TQVPointF p);
TQVPointF RotateItemPointF(double c, double s, TQVPointF p);
// A filled arrow head with its tip at (x1, y1), pointing along the line from
// (x0, y0) (r: a further horizontal run for the end of a curve).
void DrawArrowHeadGP(TPageDrawContext& ctx, int x0, int y0, int x1, int y1, int r, TQVColor color);
// The amount of a guitar bend in halves ("full", "1/2", "1 1/2" ...) at a point.
void DrawBendAmountGP(TPageDrawContext& ctx, int x, int y, int halves, const TQVFont& font);

// --- element helpers shared by the drawers --------------------------------------------

// The column's record of a staff (by its part's and its own index); nil when
// the column has none.
const TQVStaffLayout* StaffRecordOf(const TQVColumnLayout* column, const TQVStaff* staff);
// The staff row is there, shown, and its staff not hidden in the column.
bool StaffGuard(const TPageDrawContext& ctx, const TQVCalcItem& item);
// The voice that holds an element (by its voice identifier in its part).
TQVVoice* VoiceOf(const TQVItem& item);
// The element's voice is unknown or visible.
bool VoiceVisible(const TQVItem& item);
// The kind of the staff: 0 standard, 1 tablature, 2 the third kind.
int StaffKind(const TQVStaff* staff);
// The item's size percent (0 counts as 100).
double ItemScale(const TQVCalcItem& item);
// Voice colours are used: a colour-voices view, and not a print without
// "Print voices in color".
bool UseVoiceColors(const TPageDrawContext& ctx);
TQVColor VoiceColor(const TPageDrawContext& ctx, uint16_t voiceId);
// The system's piece is the cursor's piece.
bool InCursorPiece(const TPageDrawContext& ctx);
// The line colour of staff, system and bar lines: black when printed or
// exported, else the column's grey.
TQVColor LineColor(const TPageDrawContext& ctx);

} // namespace qv
