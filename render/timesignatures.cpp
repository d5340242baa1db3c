// Time signatures: the general part (digits over a beat unit, the common-time
// or alla-breve glyph, a number beside a note glyph, a single number) and a
// detail of up to three parts joined by "+" or set in parentheses.
#include "layout/layoutrecords.h"
#include "model/mark.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "model/staff.h"
#include "render/drawers.h"

#include <algorithm>
#include <cmath>

namespace qv {

// The codes run on from 42 by powers of two: 8 is the third power and gives 45, the hyphen. Other
// units return 0, and the drawing code tests for it and leaves the note out.
uint8_t BeatUnitGlyph(int unit) {
    switch (unit) {
    case 1: return '*';
    case 2: return '+';
    case 4: return ',';
    case 8: return '-';
    case 16: return '.';
    case 32: return '/';
    case 64: return '0';
    case 128: return '1';
    default: return 0;
    }
}

// Sets up the digit font and its measurements first, then draws the general part, which leaves its
// width in o. The detail starts from that width, so it follows directly, or begins at the left
// edge when no general part was drawn.
void DrawTimeSignature(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* mark = dynamic_cast<const TQVMark*>(item.Item);
    if (!mark || !StaffGuard(ctx, item)) return;
    const TQVCalcStaff& row = *item.Row;
    const int ss = row.PixelLineDistance;
    ctx.StaffSpace = ss;
    TQVPixelRect r = CalcItemRectPx(ctx, item);
    if (DragCode(item) == 1) {
        r = {r.Left + item.Offset.X, r.Top + item.Offset.Y, r.Right + item.Offset.X, r.Bottom + item.Offset.Y};
    }
    // The sign is turned and the fraction cut off: a stored -8 at ZoomX 100 gives 1. Upper numbers
    // add O and lower ones subtract it, so a positive O draws the two rows together and a negative
    // one spreads them.
    const int O = static_cast<int>(std::trunc(-mark->Data().I16(MarkRec::EndOffsetY) * ctx.ZoomX / 800.0));
    const uint8_t scoreFlags = mark->Data().U8(MarkRec::ViewFlags);
    const bool hidden = (mark->GetViewFlags(ctx.ViewStyle) & 0x80) != 0;
    if (hidden && !(ctx.Window && ctx.Window->FHideShow)) {
        // The frame is closed for hidden marks too, without drawing the signature.
        CloseMark(ctx, item, r, false, scoreFlags);
        return;
    }
    const TQVColor color = MarkColor(ctx, *mark, item, hidden, -1);
    const double scale = ItemScale(item);
    // One and two pixel units at the item's scale. ZoomX 200, SystemScale 100 and scale 50 give 1
    // and 2.
    const int a1 = scale == 100 ? ctx.Px1 : RoundPx(ctx.ZoomX * ctx.SystemScale * scale / 1000000);
    const int a2 = scale == 100 ? ctx.Px2 : RoundPx(2 * ctx.ZoomX * ctx.SystemScale * scale / 1000000);
    // The digits take the role font's size (or their own) where the score
    // says so, else 12 points.
    const bool roleSize = (ctx.Score->StyleFlags() & 0x10) != 0;
    const int g = roleSize ? 2 * a2 : a2;

    const uint8_t fontStyle = mark->Data().U8(MarkRec::FontStyle);
    const auto& fonts = ctx.Score->TextFonts();
    // The list may hold fewer than three fonts, so a built-in font takes the role's place then.
    const TQVTextFont role = fonts.size() > 2 ? fonts[2] : TQVTextFont{"Times New Roman", 14};
    ctx.Font.Name = mark->Text.empty() ? role.Name : mark->Text;
    const double digitSize = mark->Data().I16(MarkRec::SymbolFontSize);
    // On a smaller staff the digits are as much smaller.
    SetFontSizeScaled(ctx, digitSize, roleSize ? role.Size : 12, scale);
    TQVFont digits = TextFont(ctx, fontStyle & 0x0F, color);
    if (fontStyle & 0x10) digits.Quality = TQVFontQuality::Antialiased;
    // Kept because drawing glyphs works on the same context size. The beat note below is set back
    // to it to match the digits.
    const double digitPt = ctx.FontSizePt;

    // The box of "A" and the space string measuring adds round a text.
    const TQVRectF boxA = MeasureStringPx(ctx, "A", digits);
    const int hA = RoundPx(boxA.Height());
    const int wA = RoundPx(boxA.Width());
    const TQVRectF rangeA = ctx.G().MeasureCharacterRange("A", 0, 1);
    // N0 cancels the inset before a drawn string, and m is the padding in its measured width. With
    // "A" measured as 14 and its character range 10 wide, m is 4, so a string measured as 24
    // counts as 20 and its neighbour can join without a gap.
    const int N0 = -RoundPx(rangeA.Left);
    const int m = wA - RoundPx(rangeA.Width());
    auto width = [&](const std::string& s) { return RoundPx(MeasureStringPx(ctx, s, digits).Width()) - m; };
    auto text = [&](const std::string& s, double x, double y) { DrawStringAt(ctx, s, digits, x, y); };
    // A glyph of the music font at the size last set.
    auto glyph = [&](uint8_t code, double x, double y) {
        // Reads the font name and size from the context at the time of the call, so the music font
        // and the size must be set before it.
        TQVFont f;
        f.Name = ctx.Font.Name;
        f.Size = ctx.FontSizePt;
        f.PixelsPerInch = ctx.Font.PixelsPerInch;
        DrawGlyphGP(ctx, code, f, x, y, color);
    };

    // The numerator is in the high byte and the beat unit in the low one: 6/8 is 6 * 256 + 8 =
    // 1544.
    const int number = mark->ValueWord();
    const std::string numerator = std::to_string(number >> 8);
    const std::string unit = std::to_string(number & 0xFF);
    const uint8_t timeStyle = mark->Data().U8(MarkRec::TimeFlags);
    const int align = timeStyle & 3;
    const auto& entries = mark->ExtraBlock();
    // The detail needs a first entry with a numerator. Because of this the first pass of the loop
    // below does draw, and later entries can rely on a part before them.
    const bool detail = !entries.empty() && (entries[0] >> 8) != 0;
    const bool generalHidden = (scoreFlags & 0x20) != 0;
    const bool commonBeat = (scoreFlags & 0x10) != 0;
    const int symbol = scoreFlags & 3;
    const double midY = (r.Top + r.Bottom) / 2.0;
    TQVCanvas& canvas = ctx.G();
    int o = 0;

    if (scoreFlags & 0x40) {
        // The numerator alone, centred.
        const TQVRectF box = MeasureStringPx(ctx, numerator, digits);
        text(numerator, (r.Left + r.Right - box.Width()) / 2 + N0, (r.Top + r.Bottom - hA) / 2.0);
    } else if (!(generalHidden && detail)) {
        // A symbol replaces the digits only where the value fits: 1028 is 4/4, 516 is 2/4 and 514
        // is 2/2. For other values the symbol setting is ignored and digits are drawn.
        const bool common = number == 1028 && symbol == 1;
        const bool allaBreve = (number == 1028 || number == 516 || number == 514) && symbol == 2;
        if (common || allaBreve) {
            ctx.GlyphChar = common ? 0x27 : 0x28;
            SetFontSize18(ctx, scale);
            SelectDrawMusicFont(ctx, mark->Data().U8(MarkRec::SymbolSet), 100);
            glyph(ctx.GlyphChar, r.Left + ctx.GlyphOffsetX, midY + ctx.GlyphOffsetY);
            o = RoundPx(GlyphWidthPx(ctx, ctx.GlyphChar));
        } else {
            int d = width(numerator);
            const bool separator = (timeStyle & 0x08) != 0;
            if (timeStyle & 0x80) {
                text(numerator, r.Left + N0, midY - hA / 2.0 + a1 + O);
                o = d;
            } else if (timeStyle & 0x20) {
                // The beat unit as a note glyph of the digits' size.
                const uint8_t note = BeatUnitGlyph(number & 0xFF);
                ctx.GlyphChar = note;
                SelectDrawMusicFont(ctx, mark->Data().U8(MarkRec::SymbolSet), 100);
                ctx.FontSizePt = digitPt;
                // The numerator's measured width, padding included, is also the room reserved for
                // the note glyph. The glyph itself is not measured.
                const double U = MeasureStringPx(ctx, numerator, digits).Width();
                int w = 0;
                if (align == 1) {
                    // With a separator the note moves half a staff space away, and d then goes
                    // back a quarter so that the line falls in the middle of the gap. For a width
                    // of 10 and ss = 8, the note is at 14 and the line at 12.
                    if (separator) d += ss / 2;
                    w = d;
                    if (note) glyph(note, r.Left + d + ctx.GlyphOffsetX, midY + ctx.GlyphOffsetY);
                    text(numerator, r.Left + N0, (r.Top + r.Bottom - hA) / 2.0);
                    o = RoundPx(U) + d;
                    if (separator) d -= ss / 4;
                } else if (align == 2) {
                    w = d;
                    if (note) glyph(note, r.Left + d + ctx.GlyphOffsetX, r.Bottom - ss / 2 - O + ctx.GlyphOffsetY);
                    text(numerator, r.Left + N0, r.Top + ss - hA / 2.0 + a1 + O);
                    o = RoundPx(U) + d;
                } else {
                    // Stacked: the wider of the two sets the width, and the numerator is centred
                    // in it.
                    o = std::max(d, RoundPx(U));
                    w = RoundPx(U) / 2;
                    if (note) glyph(note, r.Left + d / 2.0 + N0 + ctx.GlyphOffsetX, r.Bottom - O + ctx.GlyphOffsetY);
                    text(numerator, r.Left + (o - d) / 2.0 + N0, r.Top + ss - hA / 2.0 + a1 + O);
                }
                // The dot of the beat note. It is a2 across and is raised by a1 so that its centre
                // lies on yd.
                if (timeStyle & 0x10) {
                    const int xd = r.Left + w + (o - RoundPx(U) + ss) / 2;
                    const int yd = align == 1 ? (r.Top + r.Bottom) / 2 : r.Bottom - ss / 2;
                    canvas.SetBrush(color);
                    canvas.FillEllipse(xd, yd - a1, xd + a2, yd - a1 + a2);
                }
            } else {
                const int e = width(unit);
                if (align == 1) {
                    const double y = (r.Top + r.Bottom - hA) / 2.0;
                    text(numerator, r.Left + N0, y);
                    text(unit, r.Left + d + N0, y);
                    o = d + e;
                } else if (align == 2) {
                    text(numerator, r.Left + N0, r.Top + ss - hA / 2.0 + a1 + O);
                    text(unit, r.Left + d + N0, midY + ss - hA / 2.0 + a1 - O);
                    o = d + e;
                } else {
                    // Each number is centred in the wider one's width: with d = 20 and e = 10 the
                    // unit moves 5 to the right.
                    o = std::max(d, e);
                    text(numerator, r.Left + (o - d) / 2.0 + N0, midY - ss - hA / 2.0 + a1 + O);
                    text(unit, r.Left + (o - e) / 2.0 + N0, midY + ss - hA / 2.0 + a1 - O);
                }
            }
            if (separator) {
                canvas.SetPen(color, ctx.Px1);
                if (align == 1) {
                    canvas.Line(r.Left + d, r.Top + ss, r.Left + d, r.Bottom - ss);
                } else if (align == 2) {
                    // The slash is centred and rises to the right. It spans a quarter of the
                    // height on each side, so it is 16 wide for a height of 32.
                    const int q = (r.Bottom - r.Top) / 4, c = (r.Left + r.Right) / 2;
                    canvas.Line(c - q, r.Bottom - ss, c + q, r.Top + ss);
                } else {
                    canvas.Line(r.Left, midY, r.Left + o, midY);
                }
            }
        }
    }

    if (detail) {
        int n = N0 + o;
        // Next to a visible general part the detail stands in parentheses. Without one it is the
        // signature itself and its parts are joined by plus signs.
        const bool general = !generalHidden;
        if (general) {
            text("(", r.Left + n, (r.Top + r.Bottom - hA) / 2.0 - a1);
            n += width("(");
        }
        const int s0 = n;
        bool drawn = false;
        for (size_t i = 0; i < entries.size() && i < 3; ++i) {
            const int entry = entries[i];
            if ((entry >> 8) == 0) continue;
            // Parts with their own denominators get the plus at mid-height. With a common beat
            // unit the plus belongs to the numerator row and is drawn further down instead.
            if (drawn && generalHidden && !commonBeat) {
                text("+", r.Left + n, (r.Top + r.Bottom - hA) / 2.0);
                n += width("+");
            }
            const std::string num = std::to_string(entry >> 8), den = std::to_string(entry & 0xFF);
            const int d = width(num), e = width(den), w = std::max(d, e);
            if (i > 0) {
                if (commonBeat) {
                    text("+", r.Left + n, midY - hA + g + O);
                    n += width("+");
                } else if (!generalHidden) {
                    // Inside the parentheses, parts with separate denominators are set apart by a
                    // gap and no plus.
                    n += 2 * a2;
                }
            }
            text(num, r.Left + n + (w - d) / 2.0, r.Top + ss - hA / 2.0 + a1 + O);
            if (!commonBeat) text(den, r.Left + n + (w - e) / 2.0, midY - g - O);
            n += w;
            drawn = true;
        }
        // The common unit is taken from the first entry and centred under the row from s0 to n:
        // entries 776 and 520 give "3+2" over a single 8.
        if (commonBeat) {
            const std::string den = std::to_string(entries[0] & 0xFF);
            const double W = MeasureStringPx(ctx, den, digits).Width();
            text(den, r.Left + (s0 + n - W) / 2, midY - g - O);
        }
        if (general) text(")", r.Left + n, (r.Top + r.Bottom - hA) / 2.0 - a1);
    }
    CloseMark(ctx, item, r, false, scoreFlags);
}

} // namespace qv
