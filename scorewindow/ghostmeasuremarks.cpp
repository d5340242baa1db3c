// Ghosts of clefs, signatures and measure marks: what a click with a clef,
// key, time signature, tempo, measure number, rehearsal, segno or coda, jump
// text, bar line or volta tool would put down, sketched into the ghost frame.
#include "layout/layoutrecords.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/routines.h"
#include "model/score.h"
#include "platform/base/units.h"
#include "render/drawers.h"
#include "scorewindow/ghost.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qv {

namespace {

int GhostRound(double value) {
    return static_cast<int>(Round(value));
}

// The text fonts of the score by role.
constexpr size_t MeasureNumberRole = 1;
// These role numbers index the score's TextFonts() list, so they have to follow the order in which
// the score stores its fonts; RoleFontName steps in when the list is shorter than the role.
constexpr size_t TimeDigitsRole = 2;
constexpr size_t ClefLabelRole = 3;
constexpr size_t VoltaRole = 4;
constexpr size_t TempoRole = 5;
constexpr size_t RehearsalRole = 13;
constexpr size_t JumpRole = 14;

// The accidentals of key signatures, by their custom-key kinds.
constexpr int FlatKind = 1, SharpKind = 3, NaturalKind = 5;

// Places of the first to seventh sharp and flat of a key on a treble staff,
// in half spaces below the top line.
constexpr int SharpHalves[7] = {0, 3, -1, 2, 5, 1, 4};
// Flat k is written FlatHalves[k] half spaces below the top line. The first one is 4, two whole
// spaces down and so on the middle line, where a treble staff has its B.
constexpr int FlatHalves[7] = {4, 1, 5, 2, 6, 3, 7};

// The cut is toward zero on both sides: 7 / 2 gives 3 and -7 / 2 gives -3, so offsets up and down
// are shortened alike. The divisor must not be zero.
int DivZero(int value, int divisor) {
    return value / divisor;
} // toward zero, as C++ divides

// Eighths of a unit as ghost pixels at the zoom (toward zero).
int EighthsPx(const TQVGhostFrame& ghost, int eighths) {
    // Multiplying by the zoom first keeps the precision. 20 eighths at zoom 150 become 3000, then
    // 30, then 3 pixels; dividing by 8 first would lose the half unit.
    return DivZero(DivZero(eighths * ghost.Zoom, 100), 8);
}

// Falls back to Times New Roman for a null score, for a role beyond the end of the font list and
// for an entry without a name, so callers need no check of their own.
std::string RoleFontName(const TQVScore* score, size_t role) {
    if (score && role < score->TextFonts().size() && !score->TextFonts()[role].Name.empty())
        return score->TextFonts()[role].Name;
    return "Times New Roman";
}

// The text font of a mark: its own face, else the score's of the role, the
// mark's style, at a font factor of the ghost.
TQVFont MarkTextFont(const TQVGhostFrame& ghost, const TQVScore* score, const TQVMark& mark, size_t role,
                     double factor) {
    TQVFont font;
    font.Name = !mark.Text.empty() ? mark.Text : RoleFontName(score, role);
    font.Size = ghost.FontSize(factor);
    // The low four bits of the record's style byte are the style; the mask drops whatever else the
    // byte holds.
    font.SetStyleBits(mark.Data().U8(MarkRec::FontStyle) & 0x0F);
    font.Color = ghost.Color;
    return font;
}

// Selects the font before measuring, since the canvas measures with its current font. The font
// stays selected afterwards.
int TextWidth(TQVGhostFrame& ghost, const TQVFont& font, const std::string& text) {
    ghost.Canvas->SetFont(font);
    return ghost.Canvas->TextWidth(text);
}

int TextHeight(TQVGhostFrame& ghost, const TQVFont& font, const std::string& text) {
    ghost.Canvas->SetFont(font);
    return ghost.Canvas->TextHeight(text);
}

// Rounds the fractional width to whole pixels, because the callers add it to integer positions
// when they centre a glyph or move on to the next one.
int GlyphWidth(TQVGhostFrame& ghost, const TQVGhostGlyph& glyph) {
    ghost.Canvas->SetFont(glyph.Font);
    return GhostRound(ghost.Canvas->GlyphWidthF(glyph.Code));
}

// The canvas keeps its brush between calls, so this is called before text, glyphs and outlined
// shapes, and again after a solid brush was set for dots or bars.
void ClearBrush(TQVGhostFrame& ghost) {
    ghost.Canvas->SetBrush(clWhite, TQVBrushStyle::Clear);
}

// The baseline of a clef's glyph in spaces below the staff's top line.
int ClefBaselineSpaces(int kind) {
    // The result is multiplied by the staff space and added to the top line. With the top line at
    // cy - 2 * space, a 2 puts the baseline on the middle line, a 4 on the bottom one, and the
    // default 3 one space below the middle.
    switch (kind) {
    case 2:
    case 6:
    case 8:
    case 18:
        return 1;
    case 3:
    case 7:
        return 2;
    case 9:
    case 12:
        return 4;
    case 11:
        return 0;
    default:
        return 3;
    }
}

} // namespace

// Returns false, with nothing drawn, for a missing canvas, an item that is no mark or a type not
// listed below. True means that the type belongs here, even when there was nothing to sketch.
// Positions are relative to the ghost's centre Cx, Cy, and several cases also move the anchor that
// ties the ghost to the page.
bool TQVWindow::DrawMeasureMarkGhost(TQVGhostFrame& ghost) {
    const auto* mark = dynamic_cast<const TQVMark*>(ghost.Item);
    if (!mark || !ghost.Canvas) return false;
    const uint8_t type = mark->ItemType();
    // The bar-line types are taken as one unbroken run of type numbers from itRepeatStart to
    // itPieceStart; a new type put between them would be drawn as a bar line.
    const bool barLine = type >= itRepeatStart && type <= itPieceStart;
    if (type != itClef && type != itKeySignature && type != itTimeSignature && type != itTempo &&
        type != itMeasureNumber && type != itRehearsal && type != itSegno && type != itCoda &&
        type != itDaCapo && type != itDalSegno && !barLine && type != itVolta)
        return false;

    TQVCanvas& g = *ghost.Canvas;
    const TQVScore* score = Score();
    const int cx = ghost.Cx, cy = ghost.Cy, space = ghost.Space;
    auto u = [&](double k) { return ghost.U(k); };
    const uint8_t fontIndex = mark->Data().U8(MarkRec::SymbolSet);
    const uint8_t flags = mark->Data().U8(MarkRec::ViewFlags);
    // Without a page under the mouse the offsets stay 0, and anchors computed from them are then
    // relative to the page itself.
    const TQVPagePlace* place = PagePlace(FMousePage);
    const int pageLeft = place ? place->Left : 0, pageTop = place ? place->Top : 0;
    // A glyph of the mark's music font at a font factor.
    auto glyph = [&](uint8_t code, double factor) { return GhostGlyph(ghost, fontIndex, code, factor); };

    switch (type) {
    case itClef: {
        const int kind = mark->Value();
        // T and B are the outer lines of a five-line staff centred on cy, four spaces apart.
        const int L = cx - u(3), T = cy - 2 * space, B = cy + 2 * space;
        if (kind == 13) {
            // The tablature clef's letters down the staff.
            TQVFont font = MarkTextFont(ghost, score, *mark, ClefLabelRole, 9);
            // Replaces the size MarkTextFont chose by one taken straight from the window's zoom: 9
            // at 100 percent, 18 at 200.
            font.Size = GhostRound(Zoom() * 9 / 100.0);
            ClearBrush(ghost);
            const char* letters[3] = {"T", "A", "B"};
            const int tops[3] = {cy - u(17), cy - u(7), cy + u(3)};
            for (int i = 0; i < 3; ++i)
                WriteGhostText(ghost, font, letters[i], L + u(3), tops[i]);
        } else if (kind == 14) {
            // A box one space wide.
            g.SetPen(ghost.Color, 1, TQVPenStyle::Clear);
            g.SetBrush(ghost.Color);
            // At least one pixel, so that the sides do not vanish at a small zoom. The four
            // rectangles that follow are the top edge, the left side, the bottom edge and the
            // right side.
            const int s = std::max(u(1), 1);
            g.FillRect(L, T + u(2), L + space, T + u(4));
            g.FillRect(L, T + u(2), L + s, B - s);
            g.FillRect(L, B - u(3), L + space, B - s);
            g.FillRect(L + space - s, T + u(2), L + space, B - s);
        } else if (kind == 15) {
            g.SetPen(ghost.Color, 1, TQVPenStyle::Clear);
            g.SetBrush(ghost.Color);
            // Two upright bars, 2 units wide, at the left and right ends of a one-space width;
            // they cover the middle two spaces of the staff.
            g.FillRect(L, T + space, L + u(2), B - space);
            g.FillRect(L + space - u(2), T + space, L + space, B - space);
        } else {
            // A clef change inside or at the end of a measure is smaller.
            const bool change = FMouseTick != 0 || FMouseColumnEdge >= 0;
            // The smaller size is 70 percent of 18, a factor of 12.6. Tick 0 away from a column
            // edge keeps the full size.
            const TQVGhostGlyph clef = glyph(ClefGlyph(kind), change ? 18 * 70 / 100.0 : 18);
            ClearBrush(ghost);
            const int baseline = T + ClefBaselineSpaces(kind) * space;
            WriteGhostGlyph(ghost, clef, L, baseline);
            // Kind 12 is the same glyph written twice, the second 6 units to the right.
            if (kind == 12) WriteGhostGlyph(ghost, clef, L + u(6), baseline);
            const bool eight = kind == 4 || kind == 5 || kind == 6;
            const bool fifteen = kind == 16 || kind == 17 || kind == 18;
            if (eight || fifteen) {
                const TQVFont font = MarkTextFont(ghost, score, *mark, ClefLabelRole, 8);
                const int dx = EighthsPx(ghost, mark->Data().I16(MarkRec::EndOffsetX));
                const int dy = EighthsPx(ghost, mark->Data().I16(MarkRec::EndOffsetY));
                // The label starts at the top line plus the mark's own offset. Kinds 4 and 16 keep
                // that height, 6 and 18 go 20 units down, and 5 and 17 go 34 down, below the clef.
                int top = T + dy;
                if (kind == 6 || kind == 18)
                    top += u(20);
                else if (kind == 5 || kind == 17)
                    top += u(34);
                WriteGhostText(ghost, font, eight ? "8" : "15", L + u(14) + dx, top);
            }
        }
        return true;
    }

    case itKeySignature: {
        const int L = cx;
        // Y0 stands for the staff's top line. It lies 15 units below the centre to match the
        // anchor, which is set 15 units above the real staff's top at the end of this case.
        const int Y0 = cy + u(15);
        ClearBrush(ghost);
        // n glyphs at the sharp or flat places of a treble staff, each one
        // unit after the one before (never closer than 5 units).
        auto row = [&](const int(&halves)[7], int kind, int n) {
            const TQVGhostGlyph accidental = glyph(CustomKeyGlyph(kind), 18);
            const int advance = std::max(u(5), GlyphWidth(ghost, accidental) + u(1));
            // The clamp keeps k inside the seven-entry tables: a count above 7 draws seven glyphs,
            // and a count of zero or less draws none.
            for (int k = 0; k < std::clamp(n, 0, 7); ++k)
                WriteGhostGlyph(ghost, accidental, L + k * advance, Y0 + DivZero(halves[k] * space, 2));
        };
        // The flats of a code of 10 and above: the first always.
        auto flats = [](int code) { return std::max(code - 10, 1); };
        // The code chooses the drawing: 0 cancels the previous key, 1 to 9 count sharps, 10 and
        // above count flats (13 gives three), and 20 is a custom key. 20 has to be tested first,
        // or it would be taken for a row of flats.
        const int code = mark->Value();
        if (code == 20) {
            int x = L;
            for (uint16_t entry : mark->ExtraBlock()) {
                // An entry packs the kind into the low byte, the step into bits 8 to 11 and the
                // octave into bits 12 to 15.
                const int kind = entry & 0xFF;
                const uint8_t symbol = CustomKeyGlyph(kind);
                // A skipped entry takes no width, so the accidentals that follow close up.
                if (kind == 0 || symbol == 0) continue;
                const int octave = entry >> 12, step = (entry >> 8) & 0x0F;
                const TQVGhostGlyph accidental = glyph(symbol, 18);
                WriteGhostGlyph(ghost, accidental, x,
                                cy + u(15) + 5 * space - DivZero((octave * 7 + step - 35) * space, 2));
                x += GlyphWidth(ghost, accidental) + u(1);
            }
        } else if (code == 0) {
            // Naturals go where the accidentals of the previous key stood, so its code selects the
            // table and the count. A previous key of 0 leaves the ghost empty.
            const int previous = mark->PreviousKey;
            if (previous >= 10)
                row(FlatHalves, NaturalKind, flats(previous));
            else
                row(SharpHalves, NaturalKind, previous);
        } else if (code >= 10) {
            row(FlatHalves, FlatKind, flats(code));
        } else {
            row(SharpHalves, SharpKind, code);
        }
        // The staff positions drawn match the real staff's.
        if (FMouseStaffLayout)
            ghost.Anchor.setY(EighthUnitsToPixels(FMouseStaffLayout->Top) + pageTop - Zoom() * 15 / 100);
        return true;
    }

    case itTimeSignature: {
        const int T = cy - 2 * space, B = cy + 2 * space, L = cx;
        const int middle = (T + B) / 2;
        // With a bar line under the mouse the signature ends there.
        const bool atBar = FMouseColumnEdge >= 0;
        // The numerator is in the high byte and the denominator in the low one: 1028 is 4 * 256 +
        // 4, thus 4/4, 516 is 2/4 and 514 is 2/2.
        const uint16_t number = mark->ValueWord();
        const int mode = flags & 3;
        ClearBrush(ghost);
        // The signs need both the mode and a fitting number. A 3/4 with mode 1 or 2 therefore
        // still comes out in digits.
        const bool common = number == 1028 && mode == 1;
        const bool allaBreve = (number == 1028 || number == 516 || number == 514) && mode == 2;
        if (common || allaBreve) {
            const TQVGhostGlyph sign =
                GhostGlyph(ghost, score ? score->NoteStyle() : 0, common ? 0x27 : 0x28, 18);
            WriteGhostGlyph(ghost, sign, atBar ? L - GlyphWidth(ghost, sign) : L, middle);
        } else {
            const TQVFont font = MarkTextFont(ghost, score, *mark, TimeDigitsRole, 11);
            const std::string numerator = std::to_string(number >> 8),
                              denominator = std::to_string(number & 0xFF);
            // The height of "A" serves as the line height. The numerator's text box ends 2 units
            // below the middle and the denominator's begins 2 units above it, so the boxes overlap
            // by 4 units and the digits stand close together.
            const int hA = TextHeight(ghost, font, "A");
            const int wn = TextWidth(ghost, font, numerator), wd = TextWidth(ghost, font, denominator);
            const int w = std::max(wn, wd);
            // The wider number sets the width and the narrower one is centred in it. At a column
            // edge the block ends at L instead of starting there.
            const int left = atBar ? L - w : L;
            WriteGhostText(ghost, font, numerator, left + (w - wn) / 2, middle + u(2) - hA);
            WriteGhostText(ghost, font, denominator, left + (w - wd) / 2, middle - u(2));
        }
        return true;
    }

    case itTempo: {
        const int L = cx, value = mark->Value();
        const int baseline = cy + u(18);
        ClearBrush(ghost);
        int noteWidth = 0;
        // Values 0 to 7 select glyphs 42 to 49. For a higher value no note is written and
        // noteWidth stays 0, so the number moves left to the start.
        if (value <= 7) {
            const TQVGhostGlyph note = glyph(static_cast<uint8_t>(42 + value), 18);
            WriteGhostGlyph(ghost, note, L, baseline);
            noteWidth = GlyphWidth(ghost, note);
        }
        // The dots after the note; after a whole, half or quarter note they
        // push the number on.
        const int dots = (flags >> 4) & 3;
        int shift = 0;
        if (dots > 0) {
            g.SetPen(ghost.Color, 1);
            g.SetBrush(ghost.Color);
            // The dots start after the width of glyph 42 for value 0 and of glyph 43 for other
            // values, not after the note's own width, so a flag does not push them away.
            const int first = L + GlyphWidth(ghost, glyph(value != 0 ? 43 : 42, 18)) + u(1);
            const int top = cy + u(17);
            for (int i = 0; i < dots; ++i) {
                const int x = first + i * u(5);
                g.Ellipse(x, top, x + u(3), top + u(3));
                // From value 3 on the shift stays 0, and the number follows directly on the note's
                // own width.
                if (value < 3) shift += u(5);
            }
            ClearBrush(ghost);
        }
        const TQVFont font = MarkTextFont(ghost, score, *mark, TempoRole, 8);
        // The record carries two numbers: Value() chose the note above, and ValueWord() is the
        // tempo printed after the equals sign.
        const std::string text = "=" + std::to_string(mark->ValueWord());
        const int middle = cy + u(18) + EighthsPx(ghost, mark->Data().I16(MarkRec::EndOffsetY));
        WriteGhostText(ghost, font, text, L + noteWidth + shift + u(1),
                       middle - TextHeight(ghost, font, text) / 2);
        return true;
    }

    case itMeasureNumber: {
        const TQVFont font = MarkTextFont(ghost, score, *mark, MeasureNumberRole, 7);
        const int w1 = TextWidth(ghost, font, "1");
        // The box is the digit's width plus 10 units wide, and reaches from 10 zoomed units above
        // the centre to 4 below. The digit is centred in it, framed or not.
        const int L = cx - u(4), T = cy - Zoom() * 10 / 100, R = cx + w1 + u(6), B = cy + Zoom() * 4 / 100;
        ClearBrush(ghost);
        WriteGhostText(ghost, font, "1", (L + R - w1) / 2, (T + B - TextHeight(ghost, font, "1")) / 2);
        const int frame = (flags >> 4) & 3;
        if (frame != 0) {
            g.SetPen(ghost.Color, u(1));
            ClearBrush(ghost);
            int l = L + u(1), t = T + u(1), r = R - u(1), b = B - u(1);
            if (frame == 2) {
                // Round: the shorter side grows outwards on both ends.
                const int d = (b - t) - (r - l);
                // The result is a square, so the ellipse is a circle. For a box 10 wide and 13
                // high, d is 3: l moves out by 1 and r by 2, and the width becomes 13. The
                // remainder goes to one end so that odd differences are not lost.
                if (d > 0)
                    l -= d / 2, r += d - d / 2;
                else
                    t -= -d / 2, b += -d - -d / 2;
                g.Ellipse(l, t, r, b);
            } else {
                g.Rectangle(l, t, r, b);
            }
        }
        // The ghost is tied to the mouse point itself, not to a staff or column position.
        ghost.Anchor = ghost.Mouse;
        return true;
    }

    case itRehearsal: {
        // The label a mark in the column under the mouse would get.
        std::string label = (flags & 0xC0) == 0xC0 ? "1" : "A";
        const TQVColumnLayout* column = FMouseColumnLayout;
        const TQVPiece* piece = column && column->System ? column->System->Piece : nullptr;
        // The running number is used when the piece has a column after this one; otherwise the
        // label stays the first of its series. A counter of 0 gives "1" in the numbered style,
        // which needs both bits of 0xC0.
        if (piece && piece->GetColumnLayout(column->Index + 1)) {
            const int counter = column->RehearsalNumber;
            label = (flags & 0xC0) == 0xC0 ? std::to_string(counter + 1) : IndexToLetters(counter);
        }
        const TQVFont font = MarkTextFont(ghost, score, *mark, RehearsalRole, 10);
        const int frame = (flags >> 2) & 3;
        // The frame is measured with "W" and not with the label, so its size stays the same from
        // label to label. The ellipse gets 8 more units, a rectangle 4.
        const int w = TextWidth(ghost, font, "W") + (frame == 2 ? u(8) : frame != 0 ? u(4) : 0);
        const int L = cx - w / 2, R = L + w, T = cy - Zoom() * 18 / 100, B = cy;
        ClearBrush(ghost);
        WriteGhostText(ghost, font, label, (L + R - TextWidth(ghost, font, label)) / 2, T + u(1));
        if (frame != 0) {
            g.SetPen(ghost.Color, u(1));
            ClearBrush(ghost);
            if (frame == 2)
                g.Ellipse(L + u(1), T + u(1), R - u(1), B - u(1));
            else
                g.Rectangle(L + u(1), T + u(1), R - u(1), B - u(1));
        }
        ghost.Anchor = ghost.Mouse;
        return true;
    }

    case itSegno:
    case itCoda: {
        const TQVGhostGlyph sign = glyph(type == itSegno ? 'x' : 'y', 18);
        ClearBrush(ghost);
        WriteGhostGlyph(ghost, sign, cx - GlyphWidth(ghost, sign) / 2, cy + u(6) - Zoom() * 6 / 100);
        ghost.Anchor = ghost.Mouse;
        return true;
    }

    case itDaCapo:
    case itDalSegno: {
        const TQVFont font = MarkTextFont(ghost, score, *mark, JumpRole, 8);
        const std::string text = type == itDaCapo ? "D.C." : "D.S.";
        ClearBrush(ghost);
        WriteGhostText(ghost, font, text, cx - TextWidth(ghost, font, text) / 2, cy - Zoom() * 6 / 100);
        ghost.Anchor = ghost.Mouse;
        return true;
    }

    case itVolta: {
        const TQVColumnLayout* column = FMouseColumnLayout;
        const TQVCalcSystem* system = column ? column->System : nullptr;
        // There is no system to hang the bracket on, so nothing is drawn, but the type still
        // counts as handled.
        if (!system) return true;
        // From the end of the column's leading signatures to its end, and
        // from the mouse down to the system.
        const int lead = column->StartX + column->ClefWidth + column->KeyWidth + column->TimeWidth;
        const int L = 0, T = 0;
        const int R = EighthUnitsToPixels(column->EndX - lead + 8);
        // The height from the mouse down to the top of the system, which becomes the length of the
        // right leg.
        const int B = EighthUnitsToPixels(system->Top) + pageTop - ghost.Mouse.y();
        // The bracket is drawn from the image's corner 0, 0, not round its centre. Adding half the
        // image size to the anchor brings that corner to the end of the signatures and the mouse's
        // height.
        ghost.Anchor = {EighthUnitsToPixels(lead) + pageLeft + ghost.W / 2, ghost.Mouse.y() + ghost.H / 2};
        const TQVFont font = MarkTextFont(ghost, score, *mark, VoltaRole, 6);
        ClearBrush(ghost);
        WriteGhostText(ghost, font, std::to_string(mark->Value()) + ".", L + u(3), T + u(1));
        g.SetPen(ghost.Color, u(1));
        // An open path: a short hook on the left down to 8 units, the top edge, and the right leg
        // down to B.
        g.Polyline({{double(L + u(1)), double(T + u(8))},
                    {double(L + u(1)), double(T + u(1))},
                    {double(R - u(1)), double(T + u(1))},
                    {double(R - u(1)), double(B)}});
        return true;
    }

    default:
        break;
    }

    // Bar lines, in white: the composition shows them as the inverse of the
    // page under them.
    const int T = cy - 2 * space, B = cy + 2 * space;
    g.SetPen(clWhite, 1);
    g.SetBrush(clWhite);
    const bool winged = (flags & 0x10) != 0;
    const int rowSpace = FMouseStaffLayout && FMouseStaffLayout->PixelLineDistance
                             ? FMouseStaffLayout->PixelLineDistance
                             : space;
    // x of a point k units in from the thick side.
    const bool opening = type == itRepeatStart || type == itPieceStart;
    // The bar line is described once, in units counted from its thick side, and mirrored by k. An
    // opening one grows to the right and a closing one to the left: at(4) is cx + 3 units in the
    // first case and cx - 4 in the second, apart from rounding.
    const int edge = opening ? cx - u(1) : cx;
    const int k = opening ? 1 : -1;
    auto at = [&](double units) { return edge + k * u(units); };
    auto bar = [&](double from, double to) {
        // When mirrored, the point further in has the smaller x, so the two are sorted before the
        // rectangle is filled.
        const int a = at(from), b = at(to);
        g.FillRect(std::min(a, b), T, std::max(a, b), B);
    };
    // Two thin lines of equal width with a 2-unit gap, ending at cx. This type has no thick bar
    // and leaves before the shared drawing.
    if (type == itSectionEnd) {
        const int R = cx;
        g.FillRect(R - u(1), T, R, B);
        g.FillRect(R - u(4), T, R - u(3), B);
        return true;
    }
    const bool repeat = type == itRepeatStart || type == itRepeatEnd;
    if (winged) {
        // The thick bar runs from at(-1) to at(1), and its wing tips reach in to at(5), 2 units
        // beyond the outer staff lines.
        g.Polygon({{double(at(5)), double(T - u(2))},
                   {double(at(1)), double(T)},
                   {double(at(-1)), double(T)},
                   {double(at(-1)), double(B)},
                   {double(at(1)), double(B)},
                   {double(at(5)), double(B + u(2))},
                   {double(at(1)), double(B - u(1))},
                   {double(at(1)), double(T + u(1))}});
    } else {
        bar(0, 2);
    }
    bar(4, 5);
    if (repeat) {
        // The left edge of the dots is at(7) when opening and at(9) when closing, hence the
        // smaller of the two.
        const int x = std::min(at(7), at(9));
        // One dot in each of the spaces next to the middle line: with 8 pixels between lines they
        // are centred 12 and 20 below the top.
        for (const int y : {T + rowSpace * 3 / 2, T + rowSpace * 5 / 2})
            g.Ellipse(x, y - u(1), x + u(2), y + u(1));
    }
    return true;
}

} // namespace qv
