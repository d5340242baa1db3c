// Marks with a sign or text at their left end and an optional line to their
// right end: palm muting and its relatives, octave lines, barres and
// harmonics.
#include "layout/layoutrecords.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/routines.h"
#include "model/score.h"
#include "render/markdrawers.h"

namespace qv {

namespace {

// Text font roles.
constexpr size_t MutingFont = 17;
constexpr size_t OctaveFont = 7;
constexpr size_t BarreFont = 16;
constexpr size_t HarmonicFont = 20;

// The text of an octave line; empty for unknown values.
std::string OctaveText(int value, uint8_t flags) {
    // The range test has to come before suffixes is indexed, because the table holds four entries
    // only.
    if (value < 0 || value > 3) return "";
    static const char* suffixes[4] = {"va", "vb", "ma", "mb"};
    std::string text;
    // Bit 0 of the flags drops the digits and bit 1 drops the letters. Value 2 gives "15ma" with
    // flags 0, "15" with flags 2 and "ma" with flags 1; with both bits set the text is empty and
    // the line stands alone.
    if (!(flags & 1)) text = value <= 1 ? "8" : "15";
    if (!(flags & 2)) text += suffixes[value];
    return text;
}

// The left margin string drawing puts before the first glyph of a text.
double LeadingPad(TPageDrawContext& ctx, const TQVFont& font) {
    // Setting the font is a lasting change to the shared canvas, so code that draws directly after
    // this call finds this font selected.
    TQVCanvas& g = ctx.G();
    g.SetFont(font);
    return g.MeasureCharacterRange("A", 0, 1).Left;
}

} // namespace

// Works out the box, the base height y0 and the rise P once, with the running drag applied, then
// lets each type draw its sign and line from them. The near end of a line lies at y0 and the far
// end at y0 + P. Selection marks and the lesson cross follow outside the visibility test, so a
// hidden mark still reaches them.
void DrawExtensionLineMark(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const TQVMark* mark = MarkOf(item);
    if (!mark || !StaffGuard(ctx, item)) return;
    ctx.StaffSpace = item.Row->PixelLineDistance;
    const uint8_t type = mark->ItemType();
    const int value = mark->Value();
    const uint8_t flags = mark->Data().U8(MarkRec::ViewFlags);
    const double scale = ItemScale(item);
    const int drag = DragCode(item);
    TQVPixelRect r = MarkRect(ctx, item);
    // The bowed form (guitar line, value 2) starts with no rise, whatever extent is stored; only
    // drag code 3 can still give it one.
    int P = type == itGuitarLine && value == 2 ? 0 : MarkEighthsPx(ctx, mark->GetExtent(ctx.ViewStyle), scale);
    int y0 = LineBaseY(ctx, item);
    // Each drag code changes one quantity. Code 1 shifts the base and so both ends, code 2 moves
    // the right edge, and code 3 changes the rise and so the far end alone.
    switch (drag) {
    case 1: y0 += item.Offset.Y; break;
    case 2: r.Right += item.Offset.X; break;
    case 3: P += item.Offset.Y; break;
    default: break;
    }
    // Pulling the right end outwards counts as continued even while the stored word is 0, so the
    // line already shows during the drag.
    const bool continued = mark->ValueWord() != 0 || (drag == 2 && item.Offset.X > 0);
    const bool hidden = MarkHidden(ctx, *mark);
    if (!hidden || HideShow(ctx)) {
        const TQVColor c = MarkColour(ctx, *mark, item, hidden, TMarkColourForm::Full);
        const int R = MarkUnit(ctx, 1, scale);
        const double lineWidth = MarkLineWidth(ctx, mark->FontSize(), scale, ctx.Px1);
        // The remainder keeps the stored byte within 0 to 6 before the cast; a byte of 9 becomes
        // style 2.
        const auto lineStyle = static_cast<TQVPenStyle>(mark->Data().U8(MarkRec::LineStyle) % 7);
        const uint8_t fontStyle = mark->Data().U8(MarkRec::FontStyle);
        TQVCanvas& g = ctx.G();
        auto text = [&](const std::string& s, const TQVFont& font, double x, double y) {
            DrawStringAt(ctx, s, font, x, y);
        };
        switch (type) {
        case itGuitarLine: {
            // Leaves the switch only, so an unknown value still gets its selection marks and
            // lesson cross.
            if (value > 2) break;
            // Stays 0 for value 0, which has no text, so its line begins one unit inside the left
            // edge.
            int w = 0;
            if (value == 1) {
                UseMarkTextFont(ctx, *mark, MutingFont, scale);
                const TQVFont font = MarkTextFont(ctx, fontStyle, c);
                const TQVRectF box = MeasureStringPx(ctx, "P.M.", font);
                text("P.M.", font, r.Left, (r.Top + r.Bottom - box.Height()) / 2);
                w = RoundPx(box.Width());
            } else if (value == 2) {
                UseMarkTextFont(ctx, *mark, MutingFont, scale);
                SetFontSize8(ctx, scale);
                const TQVFont font = MarkTextFont(ctx, fontStyle, c);
                const TQVRectF box = MeasureStringPx(ctx, "M", font);
                w = RoundPx(box.Width());
                const int x = (r.Left + r.Right - w) / 2;
                text("M", font, x, y0 - box.Height() / 2);
                if (continued) {
                    g.SetPen(c, R, lineStyle);
                    // Both arcs share this width and leave a gap of w + 2R for the letter. With a
                    // box from 0 to 100, w = 10 and R = 1, the width is 88: the first quarter runs
                    // from 0 to 44, the second from 56 to 100, and the gap is centred on 50.
                    const double width = r.Right - r.Left - w - 2 * R, height = r.Bottom - r.Top;
                    g.ArcAngles({double(r.Left), double(y0), r.Left + width, y0 + height}, 180, 90);
                    g.ArcAngles({double(r.Left + w + 2 * R), double(y0 + P), r.Left + w + 2 * R + width, y0 + P + height},
                                270, 90);
                }
                break;
            }
            // Value 0 is nothing but a line and needs no continuation; value 1 needs one. Without
            // room between the text and the right edge, the line and its end stroke are both left
            // out.
            if ((value == 0 || continued) && r.Left + R + w < r.Right - R) {
                g.SetPen(c, lineWidth, lineStyle);
                g.Line(r.Left + R + w, y0, r.Right - R, y0 + P);
                // The pen is set again without the style, so the end stroke stays solid when the
                // line is dashed.
                g.SetPen(c, lineWidth);
                g.Line(r.Right - R, y0 + P - 2 * R, r.Right - R, y0 + P + 2 * R);
            }
            break;
        }
        case itOctaveLine: {
            if (value > 3) break;
            const std::string s = OctaveText(value, flags);
            UseMarkTextFont(ctx, *mark, OctaveFont, scale);
            const TQVFont font = MarkTextFont(ctx, fontStyle, c);
            int N = r.Left;
            if (!s.empty()) {
                const TQVRectF box = MeasureStringPx(ctx, s, font);
                N = r.Left + RoundPx(box.Width());
                text(s, font, r.Left, y0 - box.Height() / 2);
            }
            // N is where the text ends. If the text already fills the box, line and hook are both
            // dropped.
            if (N < r.Right) {
                // The hook points away from the notes: down above them,
                // up below them.
                const int e = mark->GetEndOffsetY(TQVViewStyle::vsComposition) * ctx.ZoomY / 100 / 8;
                // Canvas y grows downwards, so a positive hook points down. The stored end offset
                // e is added to it: with R = 2, value 1 and e = -3 the stroke reaches 13 pixels
                // up.
                const int hook = value == 0 || value == 2 ? 5 * R : -5 * R;
                g.SetPen(c, lineWidth);
                g.Line(r.Right - R, y0 + P, r.Right - R, y0 + P + hook + e);
                g.SetPen(c, lineWidth, lineStyle);
                g.Line(N, y0, r.Right - R, y0 + P);
            }
            break;
        }
        case itBarre: {
            UseMarkTextFont(ctx, *mark, BarreFont, scale);
            // Kept because the fraction below switches the context to a smaller size, and the
            // letter and numeral need this one back.
            const double mainSize = ctx.FontSizePt;
            // This rectangle comes without the drag, so codes 1 and 2 are applied by hand; r still
            // serves the selection marks.
            TQVPixelRect b = CalcItemRectPx(ctx, item);
            if (drag == 1) b = {b.Left + item.Offset.X, b.Top + item.Offset.Y, b.Right + item.Offset.X, b.Bottom + item.Offset.Y};
            if (drag == 2) b.Right += item.Offset.X;
            double N = b.Left;
            int L = MarkEighthsPx(ctx, mark->GetEndOffsetY(TQVViewStyle::vsComposition), scale);
            // A stored length of 0 means the default of three units.
            if (L == 0) L = MarkUnit(ctx, 3, scale);
            // The low four bits pick the fraction: 1 to 5 give 1/6, 1/3, 1/2, 2/3 and 5/6. Other
            // amounts draw none.
            const int amount = flags & 0x0F;
            if (amount >= 1 && amount <= 5) {
                static const char* numerators[6] = {"", "1", "1", "1", "2", "5"};
                static const char* denominators[6] = {"", "6", "3", "2", "3", "6"};
                SetFontSize6(ctx, scale);
                const TQVFont small = MarkTextFont(ctx, fontStyle, c);
                // Raising the numerator by this height puts its box on top of the fraction bar at
                // y0, while the denominator's box hangs from the bar.
                const double h6 = MeasureStringPx(ctx, "A", small).Height();
                g.SetPen(c, R);
                g.Line(N + R, y0, N + MarkUnit(ctx, 4, scale), y0);
                text(numerators[amount], small, N, y0 - h6);
                text(denominators[amount], small, N, y0);
                N += MarkUnit(ctx, 4, scale) + MarkUnit(ctx, 2, scale);
            }
            ctx.FontSizePt = mainSize;
            ctx.Font.Size = RoundPx(mainSize);
            const TQVFont font = MarkTextFont(ctx, fontStyle, c);
            const double p = LeadingPad(ctx, font);
            // Draws a string and moves N past it, taking off the margin on both sides so that
            // letter and numeral stand close. With a box 20 wide and p = 2, the string is drawn at
            // N - 2 and N advances by 16.
            auto word = [&](const std::string& s) {
                const TQVRectF box = MeasureStringPx(ctx, s, font);
                text(s, font, N - p, y0 - box.Height() / 2);
                N += RoundPx(box.Width()) - 2 * p;
            };
            // Bits 4 and 5 choose the letter: 0 none, 1 "B", 2 or 3 "C".
            const int letter = (flags >> 4) & 3;
            if (letter != 0) word(letter == 1 ? "B" : "C");
            word(IntToRoman(value));
            if (continued) {
                g.SetPen(c, lineWidth, lineStyle);
                g.Line(N, y0, b.Right - R, y0 + P);
                if (flags & 0x40) {
                    g.SetPen(c, lineWidth);
                    g.Line(b.Right - R, y0 + P, b.Right - R, y0 + P + L);
                }
            }
            break;
        }
        default: { // harmonic
            // Harmonic values count from 0, so 4 is shown as "V"; the barre above passes its value
            // unchanged.
            std::string s = IntToRoman(value + 1);
            if (!(flags & 1)) s = ctx.Score->FlazholetName + s;
            UseMarkTextFont(ctx, *mark, HarmonicFont, scale);
            const TQVFont font = MarkTextFont(ctx, fontStyle, c);
            const TQVRectF box = MeasureStringPx(ctx, s, font);
            text(s, font, r.Left, y0 - box.Height() / 2);
            if (continued) {
                g.SetPen(c, lineWidth, lineStyle);
                g.Line(r.Left + RoundPx(box.Width()), y0, r.Right - R, y0 + P);
            }
            break;
        }
        }
    }
    if (DrawMarkSelection(ctx, item, r)) {
        DrawHandle(ctx, r.Right, y0 + P);
        // The second handle sits left of the first, at a distance that depends on the type; the
        // bowed form has just the one.
        if (type == itOctaveLine) DrawHandle(ctx, r.Right - ctx.Px6, y0 + P);
        else if (!(type == itGuitarLine && value == 2)) DrawHandle(ctx, r.Right - 8, y0 + P);
    }
    DrawLessonCross(ctx, flags, r);
}

} // namespace qv
