// A rest: the music-font glyph of its laid-out value, the short ledger line
// through a whole or half rest off the staff, its brackets and marks.
#include "layout/layoutrecords.h"
#include "model/page.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "render/drawers.h"

namespace qv {

// Draws a rest as one character of the music font, chosen by the duration in item.Number; a
// duration without a case of its own gets 'M'. DrawRest first settles the colour, then moves the
// rectangle r for a drag and for the staff's line distance. The glyph, ledger line, brackets,
// selection corners and lesson cross are all placed from that r, so any further shift must come
// before them. The corners and the cross do not depend on whether the glyph is shown.
uint8_t RestGlyph(int duration) {
    switch (duration) {
    case 512: return 'K';
    case 256: return 'L';
    case 64: return 'N';
    case 32: return 'O';
    case 16: return 'P';
    case 8: return 'Q';
    case 4: return 'R';
    default: return 'M';
    }
}

void DrawRest(TPageDrawContext& ctx, const TQVCalcItem& item) {
    auto* rest = dynamic_cast<TQVPause*>(item.Item);
    if (!rest || !VoiceVisible(*rest) || !StaffGuard(ctx, item)) return;
    if (IsPartViewStyle(ctx.Score->ViewStyle()) && ctx.ColumnRec && ctx.ColumnRec->MergeCountdown > 0) return;
    const TQVCalcStaff& row = *item.Row;
    const TQVStaff* staff = row.Staff;

    const bool hidden = (rest->GetViewFlags(ctx.ViewStyle) & 0x80) != 0;
    const uint8_t flags = rest->Data().U8(RestRec::ViewFlags);
    const TQVScoreView* w = ctx.Window;
    TQVColor color = rest->Data().U32(RestRec::Color);
    // The first match wins, so hidden overrides the voice colours. In print the 0x10 test fails
    // and the rest goes on to the normal colour rules.
    if (hidden) {
        color = clSilver;
    } else if ((flags & 0x10) && ctx.Style() != TQVWindowStyle::wsPrint && w && ctx.ColumnRec &&
               ctx.ColumnRec->Index == w->FCursorMeasure) {
        color = clSilver;
    } else if (UseVoiceColors(ctx)) {
        color = VoiceColor(ctx, rest->VoiceRef.VoiceId);
    } else if (ctx.DataStyle() == TQVDataStyle::dsActiveVoice) {
        // Without a window there is no cursor part to compare, so the rest counts as inactive and
        // turns grey.
        const bool active = ctx.HasActiveVoice && rest->VoiceRef.VoiceId == ctx.ActiveVoiceKey && w &&
                            rest->VoiceRef.PartIndex == w->FCursorPart && InCursorPiece(ctx);
        if (!active) color = clGray;
    }

    const int ss = row.PixelLineDistance;
    ctx.StaffSpace = ss;
    const bool selected = IsItemSelected(ctx, item);
    TQVPixelRect r = CalcItemRectPx(ctx, item);
    // A drag moves a rest only up or down; the horizontal offset is not used.
    if (DragCode(item) == 1) {
        r.Top += item.Offset.Y;
        r.Bottom += item.Offset.Y;
    }
    // A staff drawn with a line distance other than the page's is centred.
    const TQVPage* page = ctx.Score->GetViewPage(0);
    const double staffScale = staff ? staff->Scale() : 100;
    if (page) {
        // 254 tenths of a millimetre make an inch of 96 pixels, and the other 10000 removes the
        // two percentages. A line space of 20 at full scales gives 7.56, rounded to 8, and 16 at a
        // ZoomY of 200. If ss is 20, the rest moves down by 2.
        const int nominal =
            RoundPx(page->TenthsMM(PageDim::LineSpace) * 96 * ctx.SystemScale * staffScale / 2540000 + 0.0001) *
            ctx.ZoomY / 100;
        const int move = (ss - nominal) / 2;
        r.Top += move;
        r.Bottom += move;
    }

    const bool hideShow = w && w->FHideShow;
    const bool tabHidden = StaffKind(staff) != 0 && !ctx.Score->TabulatureRests;
    if ((!hidden || hideShow) && !tabHidden) {
        ctx.Font.Color = color;
        if (IsGraceNote(*rest)) SetFontSizeGrace(ctx, ItemScale(item));
        else SetFontSize18(ctx, ItemScale(item));
        const int duration = item.Number;
        ctx.GlyphChar = RestGlyph(duration);
        SelectDrawMusicFont(ctx, rest->Data().U8(RestRec::SymbolSet), 100);
        // With ss at 8 the glyph stands 12 below r.Top, or 8 for duration 512 and 16 for 256.
        // Those two heights match ly below, so the ledger line meets the glyph.
        double y = r.Top + ss + ss / 2.0;
        if (duration == 512) y = r.Top + ss;
        else if (duration == 256) y = r.Top + 2 * ss;
        DrawGlyphChar(ctx, r.Left, y + ctx.GlyphOffsetY);

        if (item.Flags & CalcFlag::Ledger) {
            const double zs = ctx.ZoomX * ctx.SystemScale;
            const double width = ctx.AppLineThicknessPx != 0 ? ctx.AppLineThicknessPx * zs / 10000
                                                             : RoundPx(zs * ItemScale(item) / 1000000);
            const int ly = duration == 512 ? r.Top + ss : r.Top + 2 * ss;
            ctx.G().SetPen(color, width * staffScale / 100);
            ctx.G().Line(r.Left - ctx.Px3, ly, r.Right + ctx.Px3, ly);
        }
        // Bits 2 and 3 hold the bracket kind, 0 meaning none; flags of 0x08 give kind 2.
        if (const int brackets = (flags >> 2) & 3; brackets != 0) {
            const auto& fonts = ctx.Score->TextFonts();
            ctx.Font.Name = fonts.empty() ? std::string("Times New Roman") : fonts[0].Name;
            SetFontSize8(ctx, 100);
            const double by = (r.Top + r.Bottom + ss) / 2.0;
            DrawBracketPair(ctx, brackets, {double(r.Left - ctx.Px4), by}, {double(r.Right + ctx.Px1), by},
                            ItemScale(item), color);
        }
    }
    if (selected) DrawSelectionCorners(ctx, r);
    if (ctx.Score->FLessonMode == 1 && (flags & 0x02)) DrawCross(ctx, r);
}

} // namespace qv
