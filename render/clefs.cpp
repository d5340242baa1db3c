// Clefs: the G, F and C clef glyphs on the line they name, with their octave
// label, the tablature clef's letters and the percussion clefs' bars.
#include "layout/layoutrecords.h"
#include "model/mark.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "render/drawers.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// The product is cut towards zero, not rounded: 800 is 8 for the eighths of a unit times 100 for
// the zoom percentage. At zoom 150, 100 gives 18.75 and so 18, and -100 gives -18.
int Trunc800(double value, int zoom) { return static_cast<int>(std::trunc(value * zoom / 800)); }

bool GFamily(int kind) { return kind == 1 || kind == 4 || kind == 5 || kind == 16 || kind == 17; }
bool FFamily(int kind) { return kind == 2 || kind == 6 || kind == 7 || kind == 18; }

// A unit length at the item's size: Px<k> at 100 %.
int ScaledUnit(const TPageDrawContext& ctx, int k, int px, double scale) {
    // The three factors are percentages, hence the division by 1000000: k = 6 at zoom 100, system
    // 100 and scale 70 gives 4.2, so 4 pixels. At scale 100 the ready Px value is handed back
    // unchanged.
    return scale == 100 ? px : RoundPx(k * ctx.ZoomX * ctx.SystemScale * scale / 1000000);
}

// A clef change is drawn at this part of a clef's size.
constexpr double ClefChangeSize = 0.7;

// A clef at the start of a measure that does not start its system: a
// change, drawn smaller than the clef a system starts with.
bool IsClefChangeAtBarline(const TQVCalcItem& item) {
    if (item.Tick != 0 || AnchorXOf(item.Anchor) != AnchorX::AfterStartGap) return false;
    const TQVColumnLayout* column = item.Column();
    const TQVCalcSystem* system = column ? column->System : nullptr;
    // The front column holds the clef that starts the system. The search also demands that the
    // column is still listed in its system, so an unlisted one counts as no change.
    return system && !system->Columns.empty() && system->Columns.front() != column &&
           std::find(system->Columns.begin(), system->Columns.end(), column) != system->Columns.end();
}

} // namespace

// C clefs are kind 3 and kinds 8 to 11. Whatever matches neither test gets the G glyph, among them
// kind 12, which DrawClef draws twice.
uint8_t ClefGlyph(int kind) {
    if (FFamily(kind)) return '#';
    if (kind == 3 || (kind >= 8 && kind <= 11)) return '$';
    return 0x22;
}

// Hidden wins over all else. In the active voice style the mark keeps its own colour if it is on
// the cursor's staff, part and piece; a negative staffIndex matches any staff, and without a
// window the result is grey.
TQVColor MarkColor(const TPageDrawContext& ctx, const TQVMark& mark, const TQVCalcItem& item, bool hidden,
                   int staffIndex) {
    if (hidden) return clSilver;
    const TQVColor own = mark.Data().U32(MarkRec::Color);
    if (ctx.DataStyle() != TQVDataStyle::dsActiveVoice) return own;
    const TQVScoreView* w = ctx.Window;
    const TQVStaff* staff = item.Row ? item.Row->Staff : nullptr;
    const TQVPart* part = staff ? staff->Part() : nullptr;
    const bool active = w && (staffIndex < 0 || staffIndex == w->FCursorStaff) && part &&
                        part->PartIndex() == w->FCursorPart && InCursorPiece(ctx);
    return active ? own : clGray;
}

void DrawClef(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* mark = dynamic_cast<const TQVMark*>(item.Item);
    if (!mark) return;
    const int kind = mark->Value();
    if (kind == 0 || !StaffGuard(ctx, item)) return;
    const TQVCalcStaff& row = *item.Row;
    TQVPixelRect r = CalcItemRectPx(ctx, item);
    ApplyHorizontalDrag(item, r);
    const uint8_t viewFlags = mark->GetViewFlags(ctx.ViewStyle);
    const bool hidden = (viewFlags & 0x80) != 0;
    const bool hideShow = ctx.Window && ctx.Window->FHideShow;
    // A hidden clef leaves here without a glyph or label, yet still passes through CloseMark with
    // its rectangle.
    if (hidden && !hideShow) {
        CloseMark(ctx, item, r, true, mark->Data().U8(MarkRec::ViewFlags));
        return;
    }
    const int ss = row.PixelLineDistance;
    ctx.StaffSpace = ss;
    const TQVColor color = MarkColor(ctx, *mark, item, hidden, mark->VoiceCode() >> 4);
    const double scale = ItemScale(item) * (IsClefChangeAtBarline(item) ? ClefChangeSize : 1);
    const uint8_t fontIndex = mark->Data().U8(MarkRec::SymbolSet);
    TQVCanvas& g = ctx.G();

    // Size and GlyphChar have to be set before the font is selected, because an extra music font
    // rescales the one and remaps the other. Kinds 13 to 15 are made of letters or bars and need
    // no music font.
    if (kind != 13 && kind != 14 && kind != 15) {
        ctx.Font.Color = color;
        SetFontSize18(ctx, scale);
        ctx.GlyphChar = ClefGlyph(kind);
        SelectDrawMusicFont(ctx, fontIndex, 100);
    }
    const int a3 = ScaledUnit(ctx, 3, ctx.Px3, scale);
    const int a6 = ScaledUnit(ctx, 6, ctx.Px6, scale);
    const int a8 = ScaledUnit(ctx, 8, ctx.Px8, scale);
    const int32_t rowY = (item.Flags & CalcFlag::ClefFromBottom) ? row.Bottom : row.Top;
    // GlyphOffsetY is read after the font selection, which may have reset it. The row edge and the
    // mark's offset are added before they are truncated, so they lose at most one fraction.
    int y0 = RoundPx(ctx.GlyphOffsetY * scale / 100) +
             Trunc800(rowY + mark->GetOffsetY(TQVViewStyle::vsComposition), ctx.ZoomX);
    const int line = mark->ValueWord();

    auto glyph = [&](double x, double baseline) { DrawGlyphChar(ctx, x, baseline); };
    if (GFamily(kind)) {
        if (line != 0) y0 += (2 - line) * ss;
        glyph(r.Left, y0 + 3 * ss);
    } else if (FFamily(kind)) {
        if (line != 0) y0 += (4 - line) * ss;
        glyph(r.Left, kind == 7 ? y0 + 2 * ss : y0 + ss);
    } else if (kind == 3) {
        if (line != 0) y0 += (3 - line) * ss;
        glyph(r.Left, y0 + 2 * ss);
    } else if (kind == 8) {
        glyph(r.Left, y0 + ss);
    } else if (kind == 9) {
        glyph(r.Left, y0 + 4 * ss);
    } else if (kind == 10) {
        glyph(r.Left, y0 + 3 * ss);
    } else if (kind == 11) {
        glyph(r.Left, y0);
    } else if (kind == 12) {
        y0 += 4 * ss;
        glyph(r.Left, y0);
        glyph(r.Left + a6, y0);
    }

    const uint8_t fontStyle = mark->Data().U8(MarkRec::FontStyle);
    const auto& fonts = ctx.Score->TextFonts();
    // The mark's Text serves as a font name here, not as text to draw. The fallback is the score's
    // fourth text font.
    const std::string labelFont = !mark->Text.empty() ? mark->Text : fonts.size() > 3 ? fonts[3].Name : "Times New Roman";
    auto textFont = [&] {
        TQVFont f = TextFont(ctx, fontStyle & 0x0F, color);
        if (fontStyle & 0x10) f.Quality = TQVFontQuality::Antialiased;
        return f;
    };

    // The octave label of G and F clefs.
    const int v = viewFlags & 0x0F;
    const bool octaveKind = kind == 4 || kind == 5 || kind == 16 || kind == 17 || kind == 6 || kind == 18;
    // Bit 0x40 suppresses the label. Kinds 1, 2 and 7 get one when the low four bits are not 0.
    if ((GFamily(kind) || FFamily(kind)) && !(viewFlags & 0x40) && (octaveKind || v != 0)) {
        ctx.Font.Name = labelFont;
        SetFontSize8(ctx, 100);
        const int endX = Trunc800(mark->GetEndOffsetX(TQVViewStyle::vsComposition), ctx.ZoomX);
        const int endY = Trunc800(mark->GetEndOffsetY(TQVViewStyle::vsComposition), ctx.ZoomX);
        const bool g8 = GFamily(kind);
        int x = (r.Left + r.Right) / 2 + endX - (g8 ? 0 : a3);
        int y;
        if (g8) y = (kind == 4 || kind == 16 || v > 4) ? r.Top - a8 + endY : r.Bottom + a8 + a3 + endY;
        else y = v > 4 ? r.Top - a3 + endY : r.Bottom + a3 + endY;
        // Drag codes above 1 move the label by the whole offset, on top of what the rectangle
        // gave.
        if (DragCode(item) > 1) {
            x += item.Offset.X;
            y += item.Offset.Y;
        }
        std::string text;
        if (g8) text = (kind == 4 || kind == 5 || v == 3 || (v & 7) == 5) ? "8" : "15";
        else text = (kind == 6 || (v & 7) == 3 || (v & 7) == 5) ? "8" : "15";
        static const char* brackets[4][2] = {{"", ""}, {"(", ")"}, {"[", "]"}, {"{", "}"}};
        // Bits 2 and 3 choose the brackets. For a plain G clef, v = 5 gives "(8)" above the clef,
        // v = 3 a bare "8" below it, and v = 7 "(15)" above.
        const int b = (v >> 2) & 3;
        text = brackets[b][0] + text + brackets[b][1];
        const TQVFont f = textFont();
        const TQVRectF box = MeasureStringPx(ctx, text, f);
        // For these cases y is the label's lower edge, so its height is taken off; otherwise y is
        // the top.
        if (kind == 5 || kind == 17 || kind == 6 || kind == 18 || v == 3) y -= RoundPx(box.Height());
        DrawStringAt(ctx, text, f, x - box.Width() / 2, y);
        if (IsItemSelected(ctx, item)) DrawHandle(ctx, x + a3, y + a3);
    }

    if (kind == 13) {
        // The tablature clef: "T", "A", "B" down the staff.
        ctx.Font.Name = labelFont;
        // TextFont reads FontSizePt, so setting this field is enough. ZoomScale is 10000 at 100 %,
        // so zoom 150 gives 18 points.
        ctx.FontSizePt = ctx.Style() == TQVWindowStyle::wsPrint ? 12 : 12.0 * ctx.ZoomScale / 10000;
        if (scale != 100) ctx.FontSizePt = ctx.FontSizePt * scale / 100;
        const TQVFont f = textFont();
        const double c = (r.Top + r.Bottom) / 2.0 + ctx.Px1;
        const double offsets[3] = {-1.5 * ss, 0, 1.5 * ss};
        const char* letters[3] = {"T", "A", "B"};
        for (int i = 0; i < 3; ++i) {
            const TQVRectF box = MeasureStringPx(ctx, letters[i], f);
            DrawStringAt(ctx, letters[i], f, (r.Left + r.Right - box.Width()) / 2, c + offsets[i] - box.Height() / 2);
        }
    } else if (kind == 14 || kind == 15) {
        g.SetBrush(color);
        const int b2 = ScaledUnit(ctx, 2, ctx.Px2, scale);
        const int c = (r.Top + r.Bottom) / 2;
        const int L = r.Left;
        if (kind == 14) {
            const int w = std::max(ctx.Px1, 1);
            // The box reaches half a space past the two spaces round the centre: with ss = 8 it
            // runs from c - 12 to c + 12 and is 8 wide.
            const int h = ss / 2;
            g.FillRect(L, c - ss - h, L + ss, c - ss - h + b2);
            g.FillRect(L, c - ss - h + b2, L + w, c + ss + h);
            g.FillRect(L, c + ss + h - b2, L + ss, c + ss + h);
            g.FillRect(L + ss - w, c - ss - h, L + ss, c + ss + h);
        } else {
            // Two bars stand at the edges of a width of six units, two spaces tall round the
            // centre.
            g.FillRect(L, c - ss, L + b2, c + ss);
            g.FillRect(L + a6 - b2, c - ss, L + a6, c + ss);
        }
    }
    CloseMark(ctx, item, r, true, mark->Data().U8(MarkRec::ViewFlags));
}

} // namespace qv
