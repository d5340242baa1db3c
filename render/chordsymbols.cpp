// Chord symbols: the display tokens of the chord's name at the offsets the
// layout gave them (across, and down by their levels) in their own styles
// added to the symbol's, "b" and "#" as the music font's flat and sharp at
// one and a half times the size, with optional brackets round the symbol.
#include "layout/layoutrecords.h"
#include "model/chord.h"
#include "model/score.h"
#include "render/drawers.h"
#include "platform/graphics/fonts.h"
#include "render/itemdrawing.h"

#include <algorithm>

namespace qv {

namespace {

constexpr size_t ChordRole = 10;

} // namespace

void DrawChordSymbol(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* chord = dynamic_cast<const TQVChord*>(item.Item);
    if (!chord || !StaffGuard(ctx, item) || !VoiceVisible(*chord)) return;
    const TQVPixelRect r = MovedItemRect(ctx, item);
    ctx.StaffSpace = item.Row->PixelLineDistance;
    const uint8_t scoreFlags = chord->Data().U8(ChordRec::ViewFlags);
    const bool hidden = (chord->GetViewFlags(ctx.ViewStyle) & 0x80) != 0;

    if (!hidden || ShowsHidden(ctx)) {
        const TQVTextFont role = RoleTextFont(ctx, ChordRole);
        const std::string fontName = !chord->FontName.empty() ? chord->FontName : role.Name;
        ctx.Font.Name = fontName;
        const TQVColor own = chord->Data().U32(ChordRec::Color);
        TQVColor color = own;
        const TQVScoreView* w = ctx.Window;
        if (hidden) {
            color = clSilver;
        } else if (UseVoiceColors(ctx) && ((chord->Data().U8(ChordRec::PartViewFlags) >> 4) & 3) == 2) {
            color = VoiceColor(ctx, chord->VoiceRef.VoiceId);
        } else if (ctx.DataStyle() == TQVDataStyle::dsActiveVoice) {
            const bool active = w && (chord->Data().U8(ChordRec::VoiceCode) & 0x0F) == w->FCursorVoice &&
                                RowPartIndex(item) == w->FCursorPart && InCursorPiece(ctx);
            if (!active) color = clGray;
        }
        const double scale = ItemScale(item);
        const uint8_t sizeByte = chord->Data().U8(ChordRec::FontSize);
        SetFontSizeScaled(ctx, sizeByte, role.Size, scale);
        const double symbolSize = ctx.FontSizePt;
        const uint8_t fontStyle = chord->Data().U8(ChordRec::FontStyle);
        BuildFontStyle(ctx, fontStyle);
        const auto& musicFonts = ctx.Score->MusicFontNames();
        const std::string musicFont = musicFonts.empty() ? std::string(MusicFontName) : musicFonts[0];
        TQVCanvas& g = ctx.G();
        double z = symbolSize;
        if (sizeByte != 0) z = ctx.Style() == TQVWindowStyle::wsPrint ? sizeByte : sizeByte * ctx.ZoomScale / 10000;
        auto tokenFont = [&](bool glyph, int styleBits) {
            TQVFont font;
            font.Name = glyph ? musicFont : fontName;
            font.Size = glyph ? z * 3 / 2 : z;
            font.PixelsPerInch = ctx.Font.PixelsPerInch;
            font.SetStyleBits(styleBits);
            font.Color = color;
            if (fontStyle & 0x10) font.Quality = TQVFontQuality::Antialiased;
            return font;
        };
        // The layout stacks the tokens by their levels: each stands on a
        // line of the symbol's text height, its offset below the highest.
        const bool stacked = std::any_of(chord->Segments.begin(), chord->Segments.end(),
                                         [](const TQVChordToken& t) { return t.Y != 0; });
        g.SetFont(tokenFont(false, ctx.FontStyleBits));
        const double line = g.MeasureCharacterRange("A", 0, 1).Height();
        const double top = stacked ? r.Top : (r.Top + r.Bottom - line) / 2;

        for (const TQVChordToken& token : chord->Segments) {
            const bool flat = token.Text == "b", sharp = token.Text == "#";
            // A token's own style bits add to the symbol's.
            const TQVFont font = tokenFont(flat || sharp, ctx.FontStyleBits | (token.Style & 15));
            g.SetFont(font);
            const TQVRectF a = g.MeasureCharacterRange("A", 0, 1);
            const double x = r.Left - a.Left + token.XStart * ctx.ZoomScale / 10000.0 / 8;
            // Centred on its line.
            const double y = top + token.Y * ctx.ZoomScale / 10000.0 / 8 + (line - a.Height()) / 2;
            if (flat || sharp) DrawStringGlyph(ctx, flat ? 64 : 'B', font, x, y);
            else DrawStringAt(ctx, token.Text, font, x, y);
        }

        if (const int brackets = (scoreFlags >> 2) & 3) {
            ctx.Font.Name = fontName;
            SetFontSize8(ctx, scale);
            const double y = (r.Top + r.Bottom + ctx.StaffSpace) / 2.0;
            DrawBracketPair(ctx, brackets, {double(r.Left - ctx.Px4), y}, {double(r.Right + ctx.Px1), y}, scale,
                            color);
        }
    }
    if (IsItemSelected(ctx, item)) DrawSelectionCorners(ctx, r);
    if (ctx.Score->FLessonMode == 1 && (scoreFlags & 0x20)) DrawCross(ctx, r);
}

} // namespace qv
