/*
 * Prepares the drawing context for a page and its systems, turns layout rectangles into pixels,
 * and offers the drawers shared marks, fonts, text and shapes. InitPageContext sets the unit
 * lengths and a ZoomScale without a system's size; SetContextSystem then replaces that scale, so
 * it has to run afterwards. Text state lives in the context: a drawer sets Font.Name and calls a
 * size function, and TextFont, DrawAnsiText and DrawBracketPair read the name and FontSizePt back.
 * A music glyph needs its size and GlyphChar set before SelectDrawMusicFont, which may change
 * both. The red selection marks draw nothing in an export.
 */
#include "render/drawcontext.h"

#include "layout/layoutrecords.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/codepage.h"
#include "platform/base/units.h"
#include "platform/graphics/fonts.h"

#include <algorithm>
#include <cmath>

namespace qv {

int RoundPx(double value) { return static_cast<int>(Round(value)); }

namespace {

constexpr TQVColor SelectionFill = 0xB4FFB4;

bool Exporting(const TPageDrawContext& ctx) { return ctx.Style() == TQVWindowStyle::wsExport; }

// A length in tenths of a millimetre in eighths of a layout unit.
int32_t TenthsToEighthsRounded(double tenths) {
    // 254 tenths make an inch of 96 units, or 768 eighths, so 2100 tenths give 6349.6 and then
    // 6350. The small addend lifts a product that falls on a half, or a hair under it, to the
    // upper value.
    return static_cast<int32_t>(Round(tenths * 8 * 96 / 254 + 0.0001));
}

} // namespace

// --- the context ----------------------------------------------------------------

void InitPageContext(TPageDrawContext& ctx) {
    // Score and ZoomX must be set before this call; the score is used without a null test.
    TQVScore& score = *ctx.Score;
    const double s = score.GetScale();
    const int z = ctx.ZoomX;
    const int k[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    int* px[9] = {&ctx.Px1, &ctx.Px2, &ctx.Px3, &ctx.Px4, &ctx.Px5, &ctx.Px6, &ctx.Px7, &ctx.Px8, &ctx.Px10};
    // Score scale and zoom are both percentages: k = 2 at 100 and 150 gives 3 pixels. At a small
    // zoom a unit can round to 0, which is why drawers that need a visible line take at least 1.
    for (int i = 0; i < 9; ++i) *px[i] = RoundPx(s * k[i] * z / 10000);
    // The half and the one and a half unit are rounded from the exact product, not derived from
    // Px1: at scale 100 and zoom 150 they are 0.75 and 2.25, so 1 and 2.
    ctx.PxHalf = RoundPx(s * z / 20000);
    ctx.Px1Half = RoundPx(s * 3 * z / 20000);
    // From zoom 200 on, a handle grows by one pixel for each further 200 %, so zoom 400 gives 6.
    // This is half the side of the square that the handle functions draw.
    ctx.HandleSize = z > 199 ? z / 200 + 4 : ctx.Px3;
    // Above 100 % a quarter of the extra zoom counts: zoom 300 is damped to 150. The divisions
    // below are integer ones, so Damp5 is then 7, Damp10 is 15, and Damp05 stays 0 until the
    // damped value reaches 200.
    const int damped = z <= 99 ? z : (z - 100) / 4 + 100;
    ctx.Damp05 = damped / 200;
    ctx.Damp5 = damped / 20;
    ctx.Damp8 = damped * 8 / 100;
    ctx.Damp10 = damped / 10;
    // ZoomScale is in hundredths of a percent, 10000 at zoom 100. Until SetContextSystem runs it
    // contains no system scale.
    ctx.ZoomScale = RoundPx(z * 100.0);
    const TQVVoice* active = score.GetActiveVoice();
    ctx.HasActiveVoice = active != nullptr;
    // The key is 0 as well when no voice is active, so HasActiveVoice is needed to tell that from
    // a voice whose id is 0.
    ctx.ActiveVoiceKey = active ? static_cast<uint16_t>(active->VoiceId()) : 0;
    ctx.ViewStyle = score.GetEffectiveViewStyle();

    const TQVRecord& set = score.Settings();
    // The settings are in tenths of a millimetre: 254 of them give PixelsPerInch pixels. Zoom is
    // not part of the result, so these thicknesses are those at 100 %.
    auto px100 = [&](size_t offset) { return set.Single(offset) * PixelsPerInch / 254.0; };
    ctx.LineThicknessPx = px100(ScoreRec::StaffLineWidth);
    ctx.StemThicknessPx = px100(ScoreRec::StemWidth);
    ctx.BeamThicknessPx = px100(ScoreRec::BeamWidth);
    ctx.TreoleThicknessPx = px100(ScoreRec::TupletBracketWidth);
    ctx.BeamSpaceThicknessPx = px100(ScoreRec::BeamSpace);
    ctx.EndThinPx = px100(ScoreRec::ThinEndLine);
    ctx.EndBoldPx = px100(ScoreRec::BoldEndLine);
    ctx.EndSpacePx = px100(ScoreRec::EndLineSpace);
    ctx.MeasureThicknessPx = px100(ScoreRec::MeasureLineWidth);
    ctx.AppLineThicknessPx = px100(ScoreRec::LedgerLineWidth);
    ctx.AppLineWidthPx = px100(ScoreRec::LedgerLineLength);

    // Without a page, AnchorPage keeps what it held. Its three values are the left margin, the
    // middle between the margins and the right margin, in eighths of a layout unit.
    if (const TQVPage* page = score.GetViewPage(0)) {
        const int32_t left = TenthsToEighthsRounded(page->TenthsMM(PageDim::LeftMargin));
        const int32_t right = TenthsToEighthsRounded(page->TenthsMM(PageDim::Width)) -
                              TenthsToEighthsRounded(page->TenthsMM(PageDim::RightMargin));
        ctx.AnchorPage = {left, (left + right) / 2, right};
    }
    // Text is sized at 96 ppi on every target but a printer, so that a page
    // looks alike on screen and in pictures.
    ctx.Font.PixelsPerInch = ctx.Style() == TQVWindowStyle::wsPrint ? 0 : PixelsPerInch;
}

void SetContextSystem(TPageDrawContext& ctx, TQVCalcSystem* system) {
    ctx.SystemRec = system;
    // A null system, or one with no positive scale, counts as 100 %, so nothing of the previous
    // system's size remains.
    ctx.SystemScale = system && system->SystemScale > 0 ? system->SystemScale : 100;
    ctx.ZoomScale = RoundPx(ctx.ZoomX * ctx.SystemScale);
    // Print leaves the zoom out: system scale 100 gives 8. Elsewhere the zoom is already in
    // ZoomScale, so 15000 gives 12.
    ctx.Size8 = ctx.Style() == TQVWindowStyle::wsPrint ? RoundPx(ctx.SystemScale * 8 / 100)
                                                         : RoundPx(ctx.ZoomScale * 8 / 10000.0);
    ctx.SelPiece = system && ctx.Window ? ctx.Window->FindSelPiece(system->Piece) : nullptr;
}

// --- rectangles --------------------------------------------------------------------

TQVPixelRect ScaleRectPx(const TPageDrawContext& ctx, const TQVCalcRect& r) {
    // Truncation, not rounding: 100 eighths at zoom 150 are 18.75 and become 18, where the
    // rounding in CalcItemRectPx would give 19.
    auto sx = [&](int32_t v) { return static_cast<int>(std::trunc(v * static_cast<double>(ctx.ZoomX) / 800)); };
    auto sy = [&](int32_t v) { return static_cast<int>(std::trunc(v * static_cast<double>(ctx.ZoomY) / 800)); };
    return {sx(r.Left), sy(r.Top), sx(r.Right), sy(r.Bottom)};
}

TQVPixelRect CalcItemRectPx(const TPageDrawContext& ctx, const TQVCalcItem& item, const TQVCalcRect& rect) {
    const TQVCalcStaff* row = item.Row;
    // Unanchored items are already in page coordinates. A row with a line distance of 0 goes the
    // same way, which also keeps that 0 from being the divisor further down.
    if (item.Anchor == 0 || (row && row->LineDistance == 0)) return ScaleRectPx(ctx, rect);
    if (!row) return {};
    const TQVAnchorShift shift = AnchorShift(item, rect, ctx.AnchorPage);
    // An anchored item without a row, or one whose anchor finds no place, yields an empty
    // rectangle.
    if (!shift.Placed) return {};
    const double sx = ctx.ZoomX / 800.0;
    const double sy = ctx.ZoomY / 800.0;
    // Items measured in staff units follow the row's drawn line distance.
    const double ry = (item.Flags & CalcFlag::StaffUnits) ? static_cast<double>(row->PixelLineDistance) / row->LineDistance
                                                          : sy;
    TQVPixelRect r;
    // The item's own position and its anchor's shift are rounded apart and then added, so items
    // with the same shift move by the same whole number of pixels. With 10.4 and 20.4 the result
    // is 30, where rounding the sum would give 31.
    r.Left = RoundPx(rect.Left * sx) + RoundPx(shift.Left * sx);
    r.Right = RoundPx(rect.Right * sx) + RoundPx(shift.Right * sx);
    // The factor ry applies to the item's own height alone; the shift is a page distance and takes
    // the zoom. With staff units, a line distance of 64 drawn as 9 pixels puts a Top of 64 exactly
    // 9 pixels from the anchor.
    r.Top = RoundPx(rect.Top * ry) + RoundPx(shift.Top * sy);
    // If the bottom hangs from another row, that row's PixelBottom is used as it is, since it is
    // already in pixels.
    r.Bottom = RoundPx(rect.Bottom * ry) + (shift.BottomRow ? shift.BottomRow->PixelBottom : RoundPx(shift.Bottom * sy));
    return r;
}

int ItemX(const TPageDrawContext& ctx, const TQVCalcItem& item, int32_t x) {
    const double sx = ctx.ZoomX / 800.0;
    // Rounds in two parts like CalcItemRectPx, so that a single x agrees with the edges computed
    // there.
    return RoundPx(x * sx) + RoundPx(AnchorXShift(item, x, ctx.AnchorPage) * sx);
}

TQVPixelRect PageObjectRect(const TPageDrawContext& ctx, const TQVCalcItem* item, const TQVCalcRect& rect) {
    // 80000 is 8 for the eighths times 100 for each of the two percentages: 800 at zoom 100 and
    // ObjectScale 50 gives 50 pixels.
    const double kx = static_cast<double>(ctx.ZoomX) * ctx.ObjectScale / 80000;
    const double ky = static_cast<double>(ctx.ZoomY) * ctx.ObjectScale / 80000;
    TQVPixelRect r{RoundPx(rect.Left * kx), RoundPx(rect.Top * ky), RoundPx(rect.Right * kx), RoundPx(rect.Bottom * ky)};
    const TQVPage* page = ctx.Score ? ctx.Score->GetViewPage(0) : nullptr;
    // Without an item to give an anchor, or a page to give margins, the rectangle stays relative
    // to the page's corner.
    if (!item || !page) return r;
    // The margins scale with the drawing (the window's zoom on screen, the
    // printer's or the picture's size otherwise), like the object itself.
    const double zoomX = ctx.ZoomX / 100.0;
    const double zoomY = ctx.ZoomY / 100.0;
    int dx = 0, dy = 0;
    // The vertical anchor is the top margin, the middle between the margins or the bottom margin;
    // other codes leave the object at the page's edge. With height 1000 and margins of 100 and 50,
    // '@' gives 525, halfway between 100 and 950. ObjectScale does not enter these shifts.
    switch (AnchorYOf(item->Anchor)) {
    case '0': dy = RoundPx(page->GetPixelTopMargin() * zoomY); break;
    case '@':
        dy = RoundPx((page->GetPixelHeight() + page->GetPixelTopMargin() - page->GetPixelBottomMargin()) * zoomY / 2);
        break;
    case 'P': dy = RoundPx((page->GetPixelHeight() - page->GetPixelBottomMargin()) * zoomY); break;
    default: break;
    }
    // The horizontal code sits one byte higher in the anchor, so after the shift it uses the same
    // characters as the vertical one.
    switch (AnchorXOf(item->Anchor) >> 8) {
    case '0': dx = RoundPx(page->GetPixelLeftMargin() * zoomX); break;
    case '@':
        dx = RoundPx((page->GetPixelWidth() + page->GetPixelLeftMargin() - page->GetPixelRightMargin()) * zoomX / 2);
        break;
    case 'P': dx = RoundPx((page->GetPixelWidth() - page->GetPixelRightMargin()) * zoomX); break;
    default: break;
    }
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

void OffsetByAnchor(const TQVCalcItem& item, TQVPixelRect& r) {
    const int dx = item.Offset.X;
    const int dy = item.Offset.Y;
    // Code 1 moves the whole rectangle; codes 2 to 9 move one or two edges and leave the opposite
    // ones in place. With code 6 and an offset of (5, -3), the right edge goes 5 to the right and
    // the bottom 3 up, while left and top stay.
    switch (DragCode(item)) {
    case 1: r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; break;
    case 2:
    case 5: r.Right += dx; break;
    case 3: r.Top += dy; break;
    case 4: r.Right += dx, r.Top += dy; break;
    case 6: r.Right += dx, r.Bottom += dy; break;
    case 7: r.Bottom += dy; break;
    case 8: r.Left += dx, r.Bottom += dy; break;
    case 9: r.Left += dx; break;
    default: break;
    }
}

// --- selection marks and handles -----------------------------------------------------

void FillSelection(TPageDrawContext& ctx, const TQVPixelRect& r) {
    if (Exporting(ctx)) return;
    ctx.G().SetBrush(SelectionFill);
    ctx.G().FillRect(r.Left, r.Top, r.Right, r.Bottom);
}

void DrawSelectionCorners(TPageDrawContext& ctx, const TQVPixelRect& r) {
    if (Exporting(ctx)) return;
    TQVCanvas& g = ctx.G();
    g.SetPen(clRed, 1);
    // The arms run from each corner along the edges for two units, so the marks stay on the
    // rectangle's outline.
    const double d = ctx.Px2;
    g.Polyline({{r.Left + d, double(r.Top)}, {double(r.Left), double(r.Top)}, {double(r.Left), r.Top + d}});
    g.Polyline({{r.Right - d, double(r.Top)}, {double(r.Right), double(r.Top)}, {double(r.Right), r.Top + d}});
    g.Polyline({{r.Left + d, double(r.Bottom)}, {double(r.Left), double(r.Bottom)}, {double(r.Left), r.Bottom - d}});
    g.Polyline({{r.Right - d, double(r.Bottom)}, {double(r.Right), double(r.Bottom)}, {double(r.Right), r.Bottom - d}});
}

namespace {

void HollowSquare(TQVCanvas& g, double left, double top, double side) {
    g.Rectangle(left, top, left + side, top + side);
}

} // namespace

void DrawHandles8(TPageDrawContext& ctx, const TQVPixelRect& r) {
    if (Exporting(ctx)) return;
    TQVCanvas& g = ctx.G();
    g.SetPen(clRed, 1);
    g.SetBrush(clWhite, TQVBrushStyle::Clear);
    // HandleSize is half a side. The squares lie inside the rectangle: for edges 0 and 100 and a
    // handle size of 4 they start at 0, 46 and 92. Skipping the middle of the three by three grid
    // leaves eight.
    const int h = ctx.HandleSize, side = 2 * h;
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    const int xs[3] = {r.Left, cx - h, r.Right - side};
    const int ys[3] = {r.Top, cy - h, r.Bottom - side};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != 1 || j != 1) HollowSquare(g, xs[i], ys[j], side);
}

void DrawHandle(TPageDrawContext& ctx, int x, int y) {
    if (Exporting(ctx)) return;
    TQVCanvas& g = ctx.G();
    // The filled handle is centred on the point, unlike the hollow squares of DrawHandles8, which
    // stay within the rectangle.
    const int h = ctx.HandleSize;
    g.SetPen(clRed, 1);
    g.SetBrush(clRed);
    g.Rectangle(x - h, y - h, x + h, y + h);
}

void DrawHandles2(TPageDrawContext& ctx, const TQVPixelRect& r) {
    // No export test is needed here, as DrawHandle makes it.
    DrawHandle(ctx, r.Left, r.Top);
    DrawHandle(ctx, r.Right, r.Bottom);
}

void DrawLineHandles(TPageDrawContext& ctx, int x1, int y1, int x2, int y2) {
    if (Exporting(ctx)) return;
    ctx.G().SetPen(clRed, 1);
    ctx.G().Line(x1, y1, x2, y2);
    // The end point gets a handle; the start is marked by the line alone.
    DrawHandle(ctx, x2, y2);
}

void DrawResizeCorners(TPageDrawContext& ctx, const TQVPixelRect& r) {
    if (Exporting(ctx)) return;
    TQVCanvas& g = ctx.G();
    g.SetPen(clRed, 1);
    const double d = ctx.Px2;
    g.Polyline({{r.Left + d, double(r.Top)}, {double(r.Left), double(r.Top)}, {double(r.Left), r.Top + d}});
    g.Polyline({{r.Right - d, double(r.Top)}, {double(r.Right), double(r.Top)}, {double(r.Right), r.Top + d}});
    g.Polyline({{r.Left + d, double(r.Bottom)}, {double(r.Left), double(r.Bottom)}, {double(r.Left), r.Bottom - d}});
    g.SetBrush(clWhite, TQVBrushStyle::Clear);
    // The fourth corner, bottom right, gets a hollow square in place of the angle, its outer
    // corner on the rectangle's.
    const int side = 2 * ctx.HandleSize;
    HollowSquare(g, r.Right - side, r.Bottom - side, side);
}

void DrawCross(TPageDrawContext& ctx, const TQVPixelRect& r) {
    if (Exporting(ctx)) return;
    TQVCanvas& g = ctx.G();
    g.SetPen(clLime, 1);
    g.Line(r.Left, r.Top, r.Right, r.Bottom);
    g.Line(r.Left, r.Bottom, r.Right, r.Top);
}

void DrawBlueMarks(TPageDrawContext& ctx, int x, int y) {
    if (ctx.Style() != TQVWindowStyle::wsNormal || !ctx.Window || !ctx.Window->FSpecialShow) return;
    TQVCanvas& g = ctx.G();
    g.SetPen(clBlue, 1);
    g.SetBrush(clBlue);
    // Half the thickness of the arrow shafts, kept at 1 or more so that they show at a small zoom.
    const int b = std::max(ctx.Px1 / 2, 1);
    const int p1 = ctx.Px1, p2 = ctx.Px2, p3 = ctx.Px3;
    // The upper arrow lies three units above y and points right, with its tip at x + Px3; its
    // shaft runs on into the head so that no gap shows between them.
    g.Rectangle(x - p2, y - p3 - b, x + p3 - p1, y - p3 + b);
    g.Polygon({{double(x + p3 - p2), double(y - p3 - p2)}, {double(x + p3), double(y - p3)},
               {double(x + p3 - p2), double(y - p3 + p2)}});
    // The lower arrow lies on y and points left, with its tip at x - Px3.
    g.Rectangle(x + p2 - p3, y - b, x + p2, y + b);
    g.Polygon({{double(x + p2 - p3), double(y - p2)}, {double(x - p3), double(y)}, {double(x + p2 - p3), double(y + p2)}});
}

bool IsItemSelected(const TPageDrawContext& ctx, const TQVCalcItem& item) {
    if (!ctx.SelList || (ctx.Window && ctx.Window->FSelectionHidden)) return false;
    const auto& list = *ctx.SelList;
    // The match is by element and kind, not by the address of the layout item, so a different
    // layout item for the same element still counts as selected. Null entries are skipped.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it && (*it)->Item == item.Item && (*it)->Kind == item.Kind) return true;
    return false;
}

bool IsObjectSelected(const TPageDrawContext& ctx, const TQVCalcItem& item) {
    // Unlike IsItemSelected, this looks in the window's own list of objects, so without a window
    // nothing is selected.
    if (!ctx.Window || ctx.Window->FSelectionHidden) return false;
    const auto& list = ctx.Window->FSelObjects;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it && (*it)->Item == item.Item && (*it)->Kind == item.Kind) return true;
    return false;
}

// --- fonts, glyphs and texts -------------------------------------------------------------

void SelectDrawMusicFont(TPageDrawContext& ctx, int fontIndex, double) {
    const TQVScore& score = *ctx.Score;
    const auto& extra = score.FExtraMusicFonts;
    // Indexes from 12 on mean the score's extra fonts: 13 is the second of them. If such a font
    // has no mapping for the glyph, control falls through to the standard fonts, and GlyphChar
    // keeps its code.
    if (fontIndex >= 12 && fontIndex - 12 < static_cast<int>(extra.size())) {
        const TQVExtraMusicFont& entry = extra[fontIndex - 12];
        if (ctx.GlyphChar < entry.GlyphMap.size() && entry.GlyphMap[ctx.GlyphChar] != 0) {
            // The extra fonts carry no glyph offsets, flag spacing or
            // counts of flags a glyph shows: those stay 0.
            ctx.Font.Name = entry.Name;
            // The percentage applies to the current Font.Size, so the size has to be set afresh
            // before each selection; a second call on its own would scale it again.
            ctx.FontSizePt = ctx.Font.Size * entry.SizePercent / 100;
            ctx.Font.Size = RoundPx(ctx.FontSizePt);
            ctx.GlyphOffsetX = 0;
            ctx.GlyphOffsetY = 0;
            ctx.FlagSpacingAdd = 0;
            ctx.FlagsInGlyph = 0;
            // GlyphChar now holds the extra font's own code, and the drawing that follows must use
            // it instead of the standard one.
            ctx.GlyphChar = static_cast<uint8_t>(entry.GlyphMap[ctx.GlyphChar] & 0xFF);
            return;
        }
    }
    const auto& names = score.MusicFontNames();
    if (names.empty()) return;
    // An index outside the list takes the first font. This path changes neither size nor glyph
    // offsets.
    ctx.Font.Name = fontIndex >= 0 && fontIndex < static_cast<int>(names.size()) ? names[fontIndex] : names[0];
}

void SetFontSize(TPageDrawContext& ctx, double basePoints, double itemScale) {
    // A printer gets the item and system percentages without the zoom. Elsewhere ZoomScale already
    // holds both system and zoom: 18 points at item scale 100 and ZoomScale 15000 make 27.
    if (ctx.Style() == TQVWindowStyle::wsPrint)
        ctx.FontSizePt = itemScale * ctx.SystemScale * basePoints / 10000;
    else
        ctx.FontSizePt = itemScale * basePoints * ctx.ZoomScale / 1000000;
    // FontSizePt keeps the exact size for the text functions, while Font.Size is the rounded one.
    ctx.Font.Size = RoundPx(ctx.FontSizePt);
}

void SetFontSize18(TPageDrawContext& ctx, double s) { SetFontSize(ctx, 18, s); }
void SetFontSizeGrace(TPageDrawContext& ctx, double s) {
    // The score's factor shrinks the 18-point music size before the usual scaling: 0.7 would give
    // 12.6 points.
    SetFontSize(ctx, 18 * ctx.Score->Settings().Double(ScoreRec::MusicFontFactor), s);
}
void SetFontSize4(TPageDrawContext& ctx, double s) { SetFontSize(ctx, 4, s); }
void SetFontSize5(TPageDrawContext& ctx, double s) { SetFontSize(ctx, 5, s); }
void SetFontSize6(TPageDrawContext& ctx, double s) { SetFontSize(ctx, 6, s); }
void SetFontSize8(TPageDrawContext& ctx, double s) { SetFontSize(ctx, 8, s); }
void SetFontSize9(TPageDrawContext& ctx, double s) { SetFontSize(ctx, 9, s); }
void SetFontSize10(TPageDrawContext& ctx, double s) { SetFontSize(ctx, 10, s); }
void SetFontSize11(TPageDrawContext& ctx, double s) { SetFontSize(ctx, 11, s); }

void SetFontSizeScaled(TPageDrawContext& ctx, double size, double fallback, double itemScale) {
    // A stored size of 0 means that the item has none of its own and takes the fallback.
    SetFontSize(ctx, size != 0 ? size : fallback, itemScale);
}

void SetTextFontSize(TPageDrawContext& ctx, double size, double itemScale) {
    const bool print = ctx.Style() == TQVWindowStyle::wsPrint;
    // Files below 1096 scale the text with the item's percentage; later ones ignore itemScale.
    // SystemScale plays no part in either case. At zoom 150 and item scale 100, 12 points become
    // 18 both ways.
    if (ctx.Score->FileVersion() < 1096) {
        if (itemScale != 100 || ctx.ZoomX != 10000)
            ctx.FontSizePt = print ? size * itemScale / 100 : size * ctx.ZoomX * itemScale / 10000;
        else
            ctx.FontSizePt = size;
    } else {
        ctx.FontSizePt = print ? size : size * ctx.ZoomX / 100;
    }
    ctx.Font.Size = RoundPx(ctx.FontSizePt);
}

void BuildFontStyle(TPageDrawContext& ctx, uint8_t flags) {
    // Four style bits are kept and the higher ones dropped. Callers that use 0x10 for smoothing
    // have to test the flags themselves.
    ctx.FontStyleBits = 0;
    if (flags & 1) ctx.FontStyleBits |= 1;
    if (flags & 2) ctx.FontStyleBits |= 2;
    if (flags & 4) ctx.FontStyleBits |= 4;
    if (flags & 8) ctx.FontStyleBits |= 8;
}

void DrawAnsiText(TPageDrawContext& ctx, const std::string& text, double x, double y) {
    TQVCanvas& g = ctx.G();
    TQVFont f;
    f.Name = ctx.Font.Name;
    f.Size = ctx.FontSizePt;
    f.PixelsPerInch = ctx.Font.PixelsPerInch;
    f.Color = ctx.Font.Color;
    g.SetFont(f);
    // In a music font the bytes are glyph codes and must not pass through a code page, so they are
    // drawn one by one, each advancing x by its width. Text in other fonts is converted to UTF-8
    // first.
    if (IsMusicFontName(f.Name)) {
        for (size_t i = 0; i < text.size(); ++i) {
            const auto code = static_cast<uint8_t>(text[i]);
            g.DrawGlyph(x, y, code);
            if (i + 1 < text.size()) x += g.GlyphWidthF(code);
        }
    } else {
        g.DrawText(x, y, AnsiToUtf8(text));
    }
}

void DrawGlyphGP(TPageDrawContext& ctx, uint8_t code, const TQVFont& font, double x, double y, TQVColor color) {
    // The colour is set on a copy, so the caller's font keeps its own.
    TQVFont f = font;
    f.Color = color;
    ctx.G().SetFont(f);
    ctx.G().DrawGlyph(x, y, code);
}

double GlyphWidthPx(TPageDrawContext& ctx, uint8_t code) {
    // Measures with ctx.Font and so with the rounded size, and leaves that font selected on the
    // canvas.
    ctx.G().SetFont(ctx.Font);
    return ctx.G().GlyphWidthF(code);
}

TQVFont TextFont(const TPageDrawContext& ctx, int styleBits, TQVColor color) {
    TQVFont f;
    f.Name = ctx.Font.Name;
    // The size is the exact FontSizePt, not Font.Size, so a caller that sets FontSizePt by hand
    // needs nothing more.
    f.Size = ctx.FontSizePt;
    f.PixelsPerInch = ctx.Font.PixelsPerInch;
    f.SetStyleBits(styleBits);
    f.Color = color;
    return f;
}

TQVRectF MeasureStringPx(TPageDrawContext& ctx, const std::string& text, const TQVFont& font) {
    ctx.G().SetFont(font);
    return ctx.G().MeasureString(text);
}

void DrawStringAt(TPageDrawContext& ctx, const std::string& text, const TQVFont& font, double x, double y) {
    TQVCanvas& g = ctx.G();
    g.SetFont(font);
    g.SetBrush(clWhite, TQVBrushStyle::Clear);
    // The text starts a sixth of an em to the right of x: with an em of 12 pixels that is 2
    // pixels. Callers pass the left edge of the text's box, not that of its first letter.
    DrawTextRun(ctx, text, font, x + g.EmPixels(font) / 6, y);
}

uint8_t MusicSymbolCode(char32_t c) {
    struct TSymbol {
        char32_t Char;
        uint8_t Code;
    };
    // Sorted by character: the music symbols of the Miscellaneous Symbols
    // block, the Musical Symbols block and the standard music font's
    // private code points that the music fonts hold.
    static constexpr TSymbol symbols[] = {
        {0x2669, 44},   {0x266A, 45},   {0x266D, 64},  {0x266E, 68},   {0x266F, 66},   {0xE047, 120},
        {0xE048, 121},  {0xE050, 34},   {0xE05C, 36},  {0xE062, 35},   {0xE08A, 39},   {0xE08B, 40},
        {0xE0A0, 41},   {0xE0A3, 52},   {0xE0A4, 53},  {0xE1D2, 42},   {0xE1D3, 43},   {0xE1D5, 44},
        {0xE1D7, 45},   {0xE1D9, 46},   {0xE1DB, 47},  {0xE1DD, 48},   {0xE1DF, 49},   {0xE260, 64},
        {0xE261, 68},   {0xE262, 66},   {0xE263, 67},  {0xE264, 65},   {0xE4A0, 164},  {0xE4A1, 166},
        {0xE4C0, 140},  {0xE4C1, 141},  {0xE4CE, 128}, {0xE4E3, 75},   {0xE4E4, 76},   {0xE4E5, 77},
        {0xE4E6, 78},   {0xE4E7, 79},   {0xE4E8, 80},  {0xE4E9, 81},   {0xE4EA, 82},   {0xE520, 105},
        {0xE522, 111},  {0xE52A, 107},  {0xE52B, 106}, {0xE52C, 108},  {0xE52D, 110},  {0xE52F, 112},
        {0xE530, 113},  {0xE534, 109},  {0xE535, 116}, {0xE536, 117},  {0xE539, 114},  {0xE53B, 115},
        {0xE566, 157},  {0xE567, 124},  {0xE568, 125}, {0xE56C, 134},  {0xE56D, 135},  {0xE610, 130},
        {0xE612, 131},  {0xE650, 122},  {0xE655, 123}, {0x1D10B, 120}, {0x1D10C, 121}, {0x1D110, 140},
        {0x1D111, 141}, {0x1D11E, 34},  {0x1D121, 36}, {0x1D122, 35},  {0x1D12A, 67},  {0x1D12B, 65},
        {0x1D13B, 75},  {0x1D13C, 76},  {0x1D13D, 77}, {0x1D13E, 78},  {0x1D13F, 79},  {0x1D140, 80},
        {0x1D141, 81},  {0x1D142, 82},  {0x1D15D, 42}, {0x1D15E, 43},  {0x1D15F, 44},  {0x1D160, 45},
        {0x1D161, 46},  {0x1D162, 47},  {0x1D163, 48}, {0x1D164, 49},  {0x1D18F, 105}, {0x1D191, 111},
        {0x1D1AE, 122}, {0x1D1AF, 123},
    };
    const auto* end = std::end(symbols);
    // The binary search relies on the table's order, so a new symbol has to go in at its place by
    // character. Several characters may share one glyph: 0x266D and 0xE260 both give 64.
    const auto* found = std::lower_bound(std::begin(symbols), end, c,
                                         [](const TSymbol& s, char32_t v) { return s.Char < v; });
    // The search stops at the first entry not below c, which need not be c itself: 0x266B stops at
    // 0x266D and gives 0, the answer for "no symbol".
    return found != end && found->Char == c ? found->Code : 0;
}

namespace {

// The next character of a UTF-8 text from At on, and the byte after it; a
// byte that starts no well-formed character stands for itself.
char32_t NextChar(const std::string& text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    // The position must lie inside the text. Every way out moves it on by at least one byte, so
    // the loops over a text come to an end.
    const uint8_t b = byte(at);
    const int length = b < 0x80             ? 1
                       : (b & 0xE0) == 0xC0 ? 2
                       : (b & 0xF0) == 0xE0 ? 3
                       : (b & 0xF8) == 0xF0 ? 4
                                            : 1;
    // A sequence cut off by the end of the text gives up its first byte alone, and the next call
    // goes on with the byte after it.
    if (length == 1 || at + length > text.size()) return byte(at++);
    // The mask keeps the lead byte's payload: five, four or three bits for two, three or four
    // bytes. E2 99 AD starts as 2, becomes 0x99 and then 0x266D.
    char32_t c = b & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        // The position has not moved yet, so a wrong continuation byte is not swallowed but read
        // anew as a possible start.
        if ((byte(at + i) & 0xC0) != 0x80) return byte(at++);
        c = c << 6 | (byte(at + i) & 0x3F);
    }
    at += length;
    return c;
}

// The music font's size beside a text font: as the beat note of a tempo
// mark stands beside its 11-point text in the 18-point music font.
constexpr double SymbolSizeFactor = 18.0 / 11.0;
// A staff space of the music fonts in ems.
constexpr double SymbolSpace = 350.0 / 1200.0;

// How a symbol stands in a line of text: its size against a note's and how
// far (in its spaces) it is raised from the baseline. Accidentals and
// fermatas, centred on their origin, stand at the height of small letters;
// clefs shrink to a letter's height.
void SymbolShape(uint8_t code, double& scale, double& raise) {
    scale = 1;
    raise = 0;
    // At these values an accidental beside 11-point text is drawn at 18 * 0.75 = 13.5 points.
    if (code >= 64 && code <= 70) {
        scale = 0.75;
        raise = 0.6;
    } else if (code == 140 || code == 141) {
        raise = 0.6;
    } else if (code >= 34 && code <= 36) {
        scale = 0.5;
        raise = 1;
    }
}

} // namespace

void DrawTextRun(TPageDrawContext& ctx, const std::string& text, const TQVFont& font, double x, double y) {
    TQVCanvas& g = ctx.G();
    g.SetFont(font);
    // Without a score the empty list is a temporary that the reference keeps alive, and the text
    // is then drawn in one piece.
    const auto& names = ctx.Score ? ctx.Score->MusicFontNames() : std::vector<std::string>{};
    bool symbols = false;
    // Text in a music font is left alone, and so is turned text, because the pieces below are set
    // side by side along x without regard to an angle. The scan stops at the first symbol found.
    if (!names.empty() && !IsMusicFontName(font.Name) && font.Escapement == 0)
        for (size_t at = 0; at < text.size() && !symbols;)
            symbols = MusicSymbolCode(NextChar(text, at)) != 0;
    if (!symbols) {
        g.TextOut(x, y, text);
        return;
    }
    TQVFont music = font;
    music.Name = names[0];
    music.Size = font.Size * SymbolSizeFactor;
    // The cell height is scaled along with the point size, so a font given by its cell height
    // keeps the same proportion; 0 stays 0.
    music.CellHeight = static_cast<int>(std::lround(font.CellHeight * SymbolSizeFactor));
    // The text's emphasis is taken off, so that symbols in an italic or underlined text stay
    // upright and without a line.
    music.Bold = music.Italic = music.Underline = music.StrikeOut = false;
    // y is the top of the text, but glyphs are placed by their baseline. The ascent has to be read
    // now, while the text font is still selected.
    const double baseline = y + g.TextMetrics().Ascent;
    size_t from = 0;
    for (size_t at = 0; at < text.size();) {
        // The byte where this character begins; NextChar moves the position past it. Between from
        // and start lies plain text that has not been drawn yet.
        const size_t start = at;
        const uint8_t code = MusicSymbolCode(NextChar(text, at));
        if (code == 0) continue;
        // Draws the plain text before the symbol. The text font is selected again because an
        // earlier symbol may have left its own, and the width that moves x on must be measured in
        // it.
        if (start > from) {
            const std::string part = text.substr(from, start - from);
            g.SetFont(font);
            g.TextOut(x, y, part);
            x += g.TextWidthF(part);
        }
        double scale = 1, raise = 0;
        SymbolShape(code, scale, raise);
        TQVFont shaped = music;
        shaped.Size = music.Size * scale;
        shaped.CellHeight = static_cast<int>(std::lround(music.CellHeight * scale));
        g.SetFont(shaped);
        // The raise is counted in staff spaces of the shaped font: with an em of 24 pixels a space
        // is 7, so 0.6 lifts the glyph by 4.2.
        g.DrawGlyph(x, baseline - raise * SymbolSpace * g.EmPixels(shaped), code);
        x += g.GlyphWidthF(code);
        // The next plain run starts after the symbol. In "A♭7" the sign takes three bytes: "A" is
        // drawn when start is 1, from becomes 4, and "7" is left for the end.
        from = at;
    }
    // Also done when no text is left, so that the canvas ends with the caller's font and not with
    // a symbol's.
    g.SetFont(font);
    if (from < text.size()) g.TextOut(x, y, text.substr(from));
}

void DrawBracketPair(TPageDrawContext& ctx, int kind, TQVPointF left, TQVPointF right, double, TQVColor color) {
    static const char* pairs[4][2] = {{"", ""}, {"(", ")"}, {"[", "]"}, {"{", "}"}};
    // Kind 0 means no brackets, and numbers outside the table are turned away before they index
    // it. Name, size, bold and italic come from the context, so the caller sets them first.
    if (kind < 1 || kind > 3) return;
    TQVFont f;
    f.Name = ctx.Font.Name;
    f.Size = ctx.FontSizePt;
    f.PixelsPerInch = ctx.Font.PixelsPerInch;
    f.Bold = ctx.Font.Bold;
    f.Italic = ctx.Font.Italic;
    f.Color = color;
    TQVCanvas& g = ctx.G();
    g.SetFont(f);
    g.DrawText(left.X, left.Y, pairs[kind][0]);
    g.DrawText(right.X, right.Y, pairs[kind][1]);
}

namespace {

// Appends a cardinal curve through three points to the figure being built,
// joined to it by a line, as a curve added to a path is.
void CurveThrough(TQVPath& path, TQVPointF a, TQVPointF b, TQVPointF c, bool first) {
    if (first) path.MoveTo(a.X, a.Y);
    else path.LineTo(a.X, a.Y);
    // A tension of 0.5 over the 3 of the Bezier form, so k is 1/6. For x values 0, 6 and 12 the
    // first piece has its controls at 1 and 4.
    const double k = 0.5 / 3;
    const TQVPointF pts[3] = {a, b, c};
    for (int i = 0; i < 2; ++i) {
        // The clamped indexes repeat the end points as their own missing neighbours, so the curve
        // leaves a towards b and reaches c from b.
        const TQVPointF p0 = pts[std::max(i - 1, 0)], p1 = pts[i], p2 = pts[i + 1], p3 = pts[std::min(i + 2, 2)];
        path.BezierTo({p1.X + (p2.X - p0.X) * k, p1.Y + (p2.Y - p0.Y) * k},
                      {p2.X - (p3.X - p1.X) * k, p2.Y - (p3.Y - p1.Y) * k}, p2);
    }
}

} // namespace

// Kinds 1 and 2 are drawn as outlines, others as a stretched glyph. The rectangle's right edge is
// not used. The percentage a sizes kind 1 and the glyph's width; kind 2 takes plain unit lengths.
void DrawBracketShape(TPageDrawContext& ctx, int kind, int fontIndex, const TQVPixelRect& r, double a,
                      TQVColor color) {
    TQVCanvas& g = ctx.G();
    const double L = r.Left, T = r.Top, B = r.Bottom;
    if (kind == 1) {
        // Half a stroke's extra width, kept at one pixel or more so that the bracket stays visible
        // at small sizes.
        const double o = std::max(a * ctx.Px1 / 100, 1.0), u = a * ctx.Px2 / 100, w = a * ctx.Px3 / 100,
                     v = a * ctx.Px4 / 100, t = a * ctx.Px6 / 100;
        const double X = L + t;
        TQVPath path;
        // The outline goes down the outer side, round the bottom hook and up the inner side. With
        // units of 1 to 6 pixels and a = 100, the spine runs from X - 5 to X - 3, and the hooks
        // reach 8 pixels past top and bottom.
        CurveThrough(path, {X + v + o, T - t - u}, {X + u, T - v}, {X - v - o, T - w}, true);
        path.LineTo(X - v - o, B + w);
        CurveThrough(path, {X - v - o, B + w}, {X + u, B + v}, {X + v, B + t + u}, false);
        CurveThrough(path, {X + v + o, B + t + u}, {X + w, B + u}, {X - w, B}, false);
        path.LineTo(X - w, T);
        CurveThrough(path, {X - w, T}, {X + w, T - u}, {L + 2 * t, T - t - u}, false);
        path.CloseFigure();
        g.SetBrush(color);
        g.FillPath(path);
        return;
    }
    if (kind == 2) {
        const double p1 = ctx.Px1, p3 = ctx.Px3, p4 = ctx.Px4, ph = ctx.PxHalf;
        g.SetPen(color, 1);
        g.SetBrush(color);
        // One closed figure of eight corners: a spine PxHalf thick with arms at its ends. The arms
        // lie outside T and B by PxHalf, so the bracket encloses the full height.
        g.Polygon({{L + p4 + p1, T - ph}, {L + p4 - p3, T - ph}, {L + p4 - p3, B + ph}, {L + p4 + p1, B + ph},
                   {L + p4 + p1, B}, {L + p4 + ph - p3, B}, {L + p4 + ph - p3, T}, {L + p4 + p1, T}});
        return;
    }
    // The brace: the music font's brace glyph stretched to the rectangle.
    ctx.GlyphChar = kind == 3 ? 'b' : '!';
    // GlyphChar is chosen before this call because an extra font may replace it. The selected
    // name, glyph and offset are used; the point size is not, since the height is given by the
    // cell.
    SelectDrawMusicFont(ctx, fontIndex, 100);
    TQVFont f;
    f.Name = ctx.Font.Name;
    // The cell is 2.2 times the height to be covered: 100 pixels ask for a cell of 220.
    f.CellHeight = RoundPx((B - T) * 44 / 20);
    // The width is set apart from the height, so a brace over more staves grows taller and not
    // wider. With a = 100 and ZoomScale 10000 it is 30.
    f.Width = RoundPx(a * ctx.ZoomScale * 30 / 1000000);
    f.Quality = TQVFontQuality::Antialiased;
    f.Color = color;
    g.SetFont(f);
    g.DrawGlyph(L + ctx.Px2, (B + T) / 2 + ctx.GlyphOffsetY, ctx.GlyphChar);
}

// --- geometry helpers -------------------------------------------------------------------

TQVPointF RotateItemPoint(double c, double s, TQVPointF p) {
    // c and s must be the cosine and sine of one angle. With c = 0 and s = 1, (1, 0) becomes (0,
    // -1), and RotateItemPointBack returns it to (1, 0). Both round to whole pixels, so a round
    // trip can be off by a little.
    return {double(RoundPx(p.X * c + p.Y * s)), double(RoundPx(-p.X * s + p.Y * c))};
}

TQVPointF RotateItemPointBack(double c, double s, TQVPointF p) {
    return {double(RoundPx(p.X * c - p.Y * s)), double(RoundPx(p.X * s + p.Y * c))};
}

// The same turn as RotateItemPoint without the rounding, for steps whose errors would otherwise
// add up.
TQVPointF RotateItemPointF(double c, double s, TQVPointF p) { return {p.X * c + p.Y * s, -p.X * s + p.Y * c}; }

void DrawArrowHeadGP(TPageDrawContext& ctx, int x0, int y0, int x1, int y1, int r, TQVColor color) {
    // The addend r changes the direction the head is turned to, not its tip, which stays at (x1,
    // y1).
    const double dx = x1 - x0 + r, dy = y1 - y0;
    // The angle is taken from absolute values, and the signs of dx and dy are put back below. A
    // vertical line is handled apart to avoid dividing by 0.
    const double angle = dx == 0 ? M_PI / 2 : std::atan(std::fabs(dy / dx));
    const double a = ctx.ZoomScale * 4 / 10000.0;
    // Back along the line from the tip, and across it.
    const double bx = -std::cos(angle) * (dx < 0 ? -1 : 1), by = -std::sin(angle) * (dy < 0 ? -1 : 1);
    // The direction turned by a right angle. For a line running right to (10, 0) with r = 0 and a
    // = 4, the back corners are (6, -4) and (6, 4).
    const double nx = -by, ny = bx;
    TQVCanvas& g = ctx.G();
    g.SetBrush(color);
    g.FillPolygon({{double(x1), double(y1)}, {x1 + a * (bx + nx), y1 + a * (by + ny)}, {x1 + a * (bx - nx), y1 + a * (by - ny)}});
}

void DrawBendAmountGP(TPageDrawContext& ctx, int x, int y, int halves, const TQVFont& font) {
    TQVCanvas& g = ctx.G();
    auto textAt = [&](const std::string& text, double left, double bottom) {
        const TQVRectF box = MeasureStringPx(ctx, text, font);
        // The caller gives the lower edge of the text, so the measured height is taken off to get
        // the top that DrawStringAt expects.
        DrawStringAt(ctx, text, font, left, bottom - box.Height());
        return box;
    };
    // Builds one half from a raised "1", a slanting stroke and a lowered "2", spaced by the width
    // of the digit.
    auto fraction = [&](double left) {
        const TQVRectF one = MeasureStringPx(ctx, "1", font);
        textAt("1", left - ctx.Px4, y - ctx.Px4);
        g.SetPen(font.Color, ctx.PxHalf);
        g.Line(left - ctx.Px2 + one.Width() / 2, y + ctx.Px2, left + ctx.Px2 + one.Width() / 2, y - ctx.Px2);
        textAt("2", left + one.Width() / 2, y + ctx.Px4);
    };
    // The count starts one half above nothing: 0 or less draws the bare fraction, 1 "full", 2 one
    // and a half, 3 "2" and 4 two and a half.
    if (halves <= 0) {
        fraction(x);
        return;
    }
    const std::string number = halves == 1 ? "full" : std::to_string((halves + 1) / 2);
    const TQVRectF box = MeasureStringPx(ctx, number, font);
    // Odd counts are whole amounts and need no fraction; the number is centred on x.
    if (halves % 2 == 1) {
        textAt(number, x - box.Width() / 2, y - ctx.Px2);
        return;
    }
    // The whole part ends four units left of x, which leaves room for the fraction's raised "1".
    textAt(std::to_string(halves / 2), x - ctx.Px4 - box.Width(), y - ctx.Px2);
    fraction(x);
}

// --- element helpers -----------------------------------------------------------------------

const TQVStaffLayout* StaffRecordOf(const TQVColumnLayout* column, const TQVStaff* staff) {
    if (!column || !staff || !staff->Part()) return nullptr;
    const int part = staff->Part()->PartIndex();
    // Both indexes are checked against the column's own lists, since the column need not hold a
    // record for the staff. The pointer returned leads into those lists and is valid as long as
    // they are not changed.
    if (part < 0 || part >= static_cast<int>(column->Parts.size())) return nullptr;
    const auto& staves = column->Parts[part].Staves;
    const int index = staff->StaffIndex();
    if (index < 0 || index >= static_cast<int>(staves.size())) return nullptr;
    return &staves[index];
}

bool StaffGuard(const TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVCalcStaff* row = item.Row;
    // Bit 0 of the row's flags is required for anything to be drawn on it.
    if (!row || !(row->Flags & 1)) return false;
    const TQVStaffLayout* record = StaffRecordOf(ctx.ColumnRec, row->Staff);
    // A missing record does not hide the staff; a record marked as hidden does.
    return !record || !record->Hidden;
}

TQVVoice* VoiceOf(const TQVItem& item) {
    const TQVMeasure* measure = item.GetMeasure();
    const TQVPart* part = measure ? measure->Part() : nullptr;
    return part ? part->GetVoice(item.VoiceRef.VoiceId) : nullptr;
}

bool VoiceVisible(const TQVItem& item) {
    const TQVVoice* voice = VoiceOf(item);
    // An item whose voice cannot be found counts as visible, so it is not lost from the page.
    return !voice || voice->Visible();
}

int StaffKind(const TQVStaff* staff) { return staff ? staff->Data().U8(StaffRec::Kind) : 0; }

// A size of 0 or less stands for "not set" and means 100 %.
double ItemScale(const TQVCalcItem& item) { return item.SizePercent > 0 ? item.SizePercent : 100; }

bool UseVoiceColors(const TPageDrawContext& ctx) {
    if (ctx.DataStyle() != TQVDataStyle::dsColorVoices) return false;
    // On paper the score's setting must also allow colours; on other targets the data style alone
    // decides.
    return ctx.Style() != TQVWindowStyle::wsPrint || ctx.Score->Settings().U8(ScoreRec::VoicesInColour) != 0;
}

TQVColor VoiceColor(const TPageDrawContext& ctx, uint16_t voiceId) {
    // The low two bits of the id pick one of four colours, so voice 5 shares the colour of voice
    // 1. Without a window everything is black.
    return ctx.Window ? ctx.Window->FVoiceColors[voiceId & 3] : clBlack;
}

bool InCursorPiece(const TPageDrawContext& ctx) {
    const TQVPiece* piece = ctx.SystemRec ? ctx.SystemRec->Piece : nullptr;
    // False as well when the system, its piece or the window is missing; the active voice style
    // then shows the item as not active.
    return piece && ctx.Window && piece->PieceIndex() == ctx.Window->FCursorPiece;
}

TQVColor LineColor(const TPageDrawContext& ctx) {
    const TQVWindowStyle style = ctx.Style();
    // Paper and exports get full black; the two greys are for the other targets, the darker one
    // for columns marked DarkLines.
    if (style == TQVWindowStyle::wsPrint || style == TQVWindowStyle::wsExport) return clBlack;
    return ctx.ColumnRec && ctx.ColumnRec->DarkLines ? RGBColor(128, 128, 128) : RGBColor(217, 217, 217);
}

} // namespace qv
