/*
 * Turns layout values, voice state and font roles into the pixels, colours and fonts that item
 * drawers work with. The functions keep no state of their own: scale, window, page, system and
 * column come from the page drawing context, so the caller must have set these for the item at
 * hand. Most only read the context, while the font and glyph helpers also change it or its canvas.
 * Lookups that find no page, row or column return null, zero or a default instead of failing.
 */
#include "render/itemdrawing.h"

#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "model/staff.h"

#include <algorithm>
#include <cmath>

namespace qv {

int UnitPx(const TPageDrawContext& ctx, double units, double itemScale) {
    // At full size the lengths already worked out in the context are used, so equal units come out
    // equal in each drawer. Lengths without a field there, such as 9, go on to the formula.
    if (itemScale == 100) {
        if (units == 0.5) return ctx.PxHalf;
        if (units == 1.5) return ctx.Px1Half;
        switch (static_cast<int>(units)) {
        case 1: return ctx.Px1;
        case 2: return ctx.Px2;
        case 3: return ctx.Px3;
        case 4: return ctx.Px4;
        case 5: return ctx.Px5;
        case 6: return ctx.Px6;
        case 7: return ctx.Px7;
        case 8: return ctx.Px8;
        case 10: return ctx.Px10;
        default: break;
        }
    }
    // Three percentages are multiplied, hence the million: 4 units at zoom 150, system scale 100
    // and item size 50 give 3 pixels.
    return RoundPx(units * ctx.ZoomX * ctx.SystemScale * itemScale / 1000000);
}

bool ShowsHidden(const TPageDrawContext& ctx) { return ctx.Window && ctx.Window->FHideShow; }

TQVColor VoiceDataColor(const TPageDrawContext& ctx, TQVColor own, uint16_t voiceId, int partIndex) {
    if (UseVoiceColors(ctx)) return VoiceColor(ctx, voiceId);
    if (ctx.DataStyle() == TQVDataStyle::dsActiveVoice) {
        // All of these must hold; without a window or an active voice everything turns grey.
        const bool active = ctx.HasActiveVoice && voiceId == ctx.ActiveVoiceKey && ctx.Window &&
                            partIndex == ctx.Window->FCursorPart && InCursorPiece(ctx);
        return active ? own : clGray;
    }
    return own;
}

int RowPartIndex(const TQVCalcItem& item) {
    const TQVStaff* staff = item.Row ? item.Row->Staff : nullptr;
    const TQVPart* part = staff ? staff->Part() : nullptr;
    return part ? part->PartIndex() : -1;
}

TQVColor MarkDataColor(const TPageDrawContext& ctx, const TQVMark& mark, const TQVCalcItem& item, bool voiceColors,
                       bool compareStaff) {
    const TQVColor own = mark.Data().U32(MarkRec::Color);
    // With voiceColors false a mark keeps its own colour even while voices are coloured.
    if (voiceColors && UseVoiceColors(ctx)) return VoiceColor(ctx, mark.VoiceRef.VoiceId);
    if (ctx.DataStyle() != TQVDataStyle::dsActiveVoice) return own;
    const TQVScoreView* w = ctx.Window;
    // The low four bits hold the voice and the high four the staff: 0x21 is voice 1 on staff 2.
    const uint8_t code = mark.VoiceCode();
    const bool active = w && (code & 0x0F) == w->FCursorVoice && (!compareStaff || (code >> 4) == w->FCursorStaff) &&
                        RowPartIndex(item) == w->FCursorPart && InCursorPiece(ctx);
    return active ? own : clGray;
}

TQVTextFont RoleTextFont(const TPageDrawContext& ctx, size_t role) {
    const auto& fonts = ctx.Score->TextFonts();
    if (role < fonts.size()) return fonts[role];
    const std::vector<TQVTextFont> defaults = DefaultTextFonts();
    return role < defaults.size() ? defaults[role] : TQVTextFont{};
}

int MarkFontSize(const TQVMark& mark) { return mark.Data().I16(MarkRec::SymbolFontSize); }

TQVFont StyledTextFont(TPageDrawContext& ctx, uint8_t fontStyle, TQVColor color) {
    // Must come first, as the next line reads FontStyleBits from the context.
    BuildFontStyle(ctx, fontStyle);
    TQVFont f = TextFont(ctx, ctx.FontStyleBits, color);
    if (fontStyle & 0x10) f.Quality = TQVFontQuality::Antialiased;
    return f;
}

TQVPenStyle DashStyleOf(uint8_t style) {
    return style >= 1 && style <= 4 ? static_cast<TQVPenStyle>(style) : TQVPenStyle::Solid;
}

void DrawStringGlyph(TPageDrawContext& ctx, uint8_t code, const TQVFont& font, double x, double y) {
    TQVCanvas& g = ctx.G();
    g.SetFont(font);
    // The font has to be set before its metrics are read. The sixth of an em is the left margin of
    // a drawn string, 4 pixels for an em of 24, and the ascent leads from the top of the box to
    // the baseline.
    const double em = g.EmPixels(font);
    g.DrawGlyph(x + em / 6, y + g.TextMetrics().Ascent, code);
}

TQVPixelRect MovedItemRect(const TPageDrawContext& ctx, const TQVCalcItem& item, const TQVCalcRect& rect) {
    TQVPixelRect r = CalcItemRectPx(ctx, item, rect);
    // Only a move of the whole item counts; the resizing codes leave the rectangle as laid out.
    if (DragCode(item) == 1) {
        r.Left += item.Offset.X;
        r.Right += item.Offset.X;
        r.Top += item.Offset.Y;
        r.Bottom += item.Offset.Y;
    }
    return r;
}

const TQVCalcStaff* JoinedRow(const TPageDrawContext& ctx, int32_t offset) {
    const TQVCalcPage* page = ctx.PageRec;
    if (!page) return nullptr;
    // The smaller of the stated count and the rows really held, so the index below stays inside
    // the list.
    const int64_t count = std::min<int64_t>(page->StaffCount, static_cast<int64_t>(page->Staves.size()));
    if (count <= 0) return nullptr;
    const int64_t first = ctx.SystemRec ? ctx.SystemRec->FirstStaffRow : 0;
    // With 10 rows, a first row of 4 and an offset of 9 give 13, held at 9. The sum is made in 64
    // bits so that a large offset cannot overflow.
    const int64_t index = std::clamp<int64_t>(first + offset, 0, count - 1);
    return page->Staves[static_cast<size_t>(index)].get();
}

int JoinedBottomPx(const TPageDrawContext& ctx, const TQVCalcItem& item, const TQVCalcRect& rect,
                   const TQVCalcStaff& joined) {
    // Scaled as CalcItemRectPx scales the rectangle's own values.
    const TQVCalcStaff* row = item.Row;
    // Staff units scale by the row's drawn line distance over its nominal one. Other values are
    // eighths of a pixel at 100 %, so 16 gives 2. The zero test guards the division.
    const double ry = (item.Flags & CalcFlag::StaffUnits) && row && row->LineDistance != 0
                          ? static_cast<double>(row->PixelLineDistance) / row->LineDistance
                          : ctx.ZoomY / 800.0;
    return RoundPx(rect.Bottom * ry) + joined.PixelBottom;
}

TQVColumn* ModelColumnOf(const TPageDrawContext& ctx) {
    const TQVPiece* piece = ctx.SystemRec ? ctx.SystemRec->Piece : nullptr;
    if (!piece || !ctx.ColumnRec || ctx.ColumnRec->Index >= piece->GetColumnCount()) return nullptr;
    return piece->GetColumn(ctx.ColumnRec->Index);
}

int StaffPositionShift(const TPageDrawContext& ctx, const TQVStaff* staff, int position, bool roundUp) {
    const TQVPage* page = ctx.Score->GetViewPage(0);
    if (!page) return 0;
    const double staffScale = staff ? staff->Scale() : 100;
    // The page's line distance at 100 % zoom: 96 pixels to 254 tenths of a millimetre, with 10,000
    // for the two percentages. A value of 18 at full scales gives 6.8, rounded to 7.
    const int nominal = RoundPx(page->TenthsMM(PageDim::LineSpace) * 96 * ctx.SystemScale * staffScale / 2540000 +
                                (roundUp ? 0.0001 : 0));
    const int64_t k = position;
    // StaffSpace must already hold the drawn line distance. Position 4 with a drawn 10 against a
    // nominal 7 at 100 % gives (40 - 28) / 2 = 6.
    return static_cast<int>((k * ctx.StaffSpace - (k * nominal * ctx.ZoomY) / 100) / 2);
}

} // namespace qv
