// Ghosts of dynamics, lines and spanning marks: hairpins and dynamic
// letters, arpeggios, hang hooks, brackets, bends, vibratos, the guitar lines,
// octave lines, barres, flageolet lines and the vertical bracket. They float
// with the mouse: the ghost anchor moves to the mouse point (the lines that
// grow to the right start 4 units left of it), and a line reaches one quarter
// note past the mouse tick.
#include "scorewindow/window.h"

#include "layout/layoutrecords.h"
#include "layout/markplacement.h"
#include "model/bend.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/routines.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "scorewindow/ghost.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace qv {

namespace {

constexpr uint8_t Crescendo = 50;
constexpr uint8_t Diminuendo = 51;

// The score's text fonts the ghosts write with, by role.
constexpr size_t OctaveFont = 7;
constexpr size_t BarreFont = 16;
constexpr size_t MutingFont = 17;
constexpr size_t BendFont = 18;
constexpr size_t HarmonicFont = 20;

// Whether a column's x table holds every tick of the column.
bool CoversEveryTick(const TQVColumnLayout& column) {
    return column.TickX.size() > column.Length;
}

// The x table of a column at a tick, the tick held to 0 .. the column's length.
int32_t TableX(const TQVColumnLayout& column, int tick) {
    if (column.TickX.empty()) return 0;
    const int last = std::min<int>(column.Length, static_cast<int>(column.TickX.size()) - 1);
    return column.TickX[static_cast<size_t>(std::clamp(tick, 0, last))];
}

// The column after a column in its piece, among the laid-out ones; nil at the end.
const TQVColumnLayout* NextColumn(const TQVColumnLayout& column) {
    const TQVPiece* piece = column.System ? column.System->Piece : nullptr;
    const int next = column.Index + 1;
    if (!piece || next >= piece->PlacedColumns() || next >= static_cast<int>(piece->ColumnLayouts().size()))
        return nullptr;
    return piece->ColumnLayouts()[static_cast<size_t>(next)].get();
}

// A text font of the ghost: the mark's own font name, else the score's text
// font of the role, at a size factor, with the style bits of a style byte.
TQVFont GhostTextFont(const TQVScore* score, const TQVGhostFrame& ghost, const std::string& ownName,
                      size_t role, double factor, uint8_t style) {
    TQVFont font;
    if (!ownName.empty()) {
        font.Name = ownName;
    } else if (score) {
        const auto& fonts = score->TextFonts();
        if (role < fonts.size())
            font.Name = fonts[role].Name;
        else if (!fonts.empty())
            font.Name = fonts[0].Name;
    }
    font.Size = ghost.FontSize(factor);
    font.SetStyleBits(style & 0x0F);
    font.Color = ghost.Color;
    return font;
}

struct TTextBox {
    int Width = 0, Height = 0;
};

TTextBox MeasureText(TQVCanvas& canvas, const TQVFont& font, const std::string& text) {
    canvas.SetFont(font);
    return {canvas.TextWidth(text), canvas.TextHeight(text)};
}

// A filled arrow head with its apex at a point, pointing along (dx, dy):
// length long, side to each side of its axis.
void ArrowHead(TQVCanvas& canvas, double x, double y, double dx, double dy, int length, int side) {
    const double n = std::hypot(dx, dy);
    if (n == 0) return;
    dx /= n;
    dy /= n;
    const double bx = x - dx * length, by = y - dy * length;
    canvas.Polygon({{x, y}, {bx - dy * side, by + dx * side}, {bx + dy * side, by - dx * side}});
}

// The right end of a spanning ghost, one quarter note past the mouse tick,
// from the drawing's left edge left and the type's extra amount.
int GhostSpanEnd(const TQVWindow& window, const TQVGhostFrame& ghost, int left, uint8_t type) {
    int extra = 0;
    switch (type) {
    case itDynamic:
    case itOctaveLine:
        extra = ghost.U(2);
        break;
    case itBracket:
        extra = ghost.U(4);
        break;
    case itVibrato:
        extra = ghost.U(8);
        break;
    default:
        break;
    }
    const int tail = type == itGuitarLine || type == itHarmonicLine ? ghost.U(8) : 0;
    const TQVColumnLayout* column = window.FMouseColumnLayout;
    if (!column) return left + tail;
    const int t = std::clamp<int>(window.FMouseTick, 0, column->Length);
    const int x = TableX(*column, t);
    if (t + 128 < column->Length) {
        if (CoversEveryTick(*column))
            return left + window.EighthUnitsToPixels(TableX(*column, t + 128) - x) + extra + tail;
        return left + ghost.U(type == itVibrato ? 8 : 6) + tail;
    }
    if (const TQVColumnLayout* next = NextColumn(*column)) {
        // Past a short next column the table is read at its last tick.
        if (CoversEveryTick(*next))
            return left +
                   window.EighthUnitsToPixels(TableX(*next, t + 128 - column->Length) + next->StartX -
                                              column->StartX - x) +
                   extra + tail;
        return left + window.EighthUnitsToPixels(next->StartX + TableX(*next, 0) - column->StartX - x) + tail;
    }
    return left + tail;
}

} // namespace

bool TQVWindow::DrawSpanningGhost(TQVGhostFrame& ghost) {
    if (!ghost.Item) return false;
    const uint8_t type = ghost.Item->ItemType();
    switch (type) {
    case itDynamic:
    case itArpeggio:
    case itHang:
    case itBracket:
    case itBend:
    case itVibrato:
    case itGuitarLine:
    case itOctaveLine:
    case itBarre:
    case itHarmonicLine:
    case itBarreBracket:
        break;
    default:
        return false;
    }
    // Every one of them floats with the mouse; the lines that grow to the
    // right put the image's left edge 4 units left of the mouse.
    ghost.Anchor = ghost.Mouse;
    const auto* mark = dynamic_cast<const TQVMark*>(ghost.Item);
    if (!ghost.Canvas || (!mark && type != itBend)) return true;
    TQVCanvas& g = *ghost.Canvas;
    const TQVScore* score = Score();
    const int cx = ghost.Cx, cy = ghost.Cy, zoom = ghost.Zoom;
    auto u = [&](double k) { return ghost.U(k); };
    const TQVColor color = ghost.Color;
    const uint8_t value = mark ? mark->Value() : 0;
    const uint8_t flags = mark ? mark->Data().U8(MarkRec::ViewFlags) : 0;
    const uint8_t fontStyle = mark ? mark->Data().U8(MarkRec::FontStyle) : 0;
    const std::string ownFont = mark ? mark->Text : std::string();
    auto growRight = [&] { ghost.Anchor = {ghost.Mouse.x() + ghost.W / 2 - u(4), ghost.Mouse.y()}; };
    g.SetBrush(color, TQVBrushStyle::Clear);

    switch (type) {
    case itDynamic: {
        if (value == Crescendo || value == Diminuendo) {
            g.SetPen(color, u(1));
            const int L = 0, T = cy - u(4), B = cy + u(4);
            const int R = std::max(GhostSpanEnd(*this, ghost, L, type), L + u(6));
            const int o = static_cast<int>(Round(u(1) * ghost.SystemScale / 100));
            if (value == Crescendo)
                g.Polyline({{double(R), double(T + o)},
                            {double(L), double((T + B) / 2)},
                            {double(R), double(B - o)}});
            else
                g.Polyline({{double(L), double(T + o)},
                            {double(R), double((T + B) / 2)},
                            {double(L), double(B - o)}});
            growRight();
            break;
        }
        // The letters p .. fff, sfz ... as the page draws them.
        const uint8_t code = DynamicGlyph(value);
        if (code == 0) break;
        const TQVGhostGlyph glyph = GhostGlyph(ghost, mark->Data().U8(MarkRec::SymbolSet), code, 18);
        g.SetFont(glyph.Font);
        const int top = cy - zoom * 6 / 100;
        WriteGhostGlyph(ghost, glyph, cx - g.GlyphWidth(glyph.Code) / 2, top + u(6));
        break;
    }
    case itArpeggio: {
        // A wavy vertical line 32 units long: thick strokes one way, thin
        // ones back, an arrow head at the end the flags ask for.
        const int P = cx - u(6);
        const int arrow = flags & 3;
        const int dir = arrow == 2 ? -1 : 1;
        const double left = P + u(0.5), right = P + u(3) - u(0.5);
        const int y0 = cy - dir * u(12);
        g.SetPen(color, u(2));
        for (int i = 0; i < 4; ++i) {
            const int y = y0 + dir * i * u(8);
            g.Line(left, y - dir * u(4), right, y);
        }
        g.SetPen(color, u(1));
        for (int i = 0; i < 4; ++i) {
            const int y = y0 + dir * i * u(8);
            g.Line(right, y, left, y + dir * u(4));
        }
        if (arrow == 1 || arrow == 2) {
            g.SetBrush(color);
            g.SetPen(color, 1, TQVPenStyle::Clear);
            const int apex = arrow == 1 ? cy - u(16) : cy + u(16);
            const int base = arrow == 1 ? apex + u(4) : apex - u(4);
            g.Polygon({{double(P + u(2)), double(apex)},
                       {double(P), double(base)},
                       {double(P + u(4)), double(base)}});
            g.SetBrush(color, TQVBrushStyle::Clear);
        }
        break;
    }
    case itHang: {
        g.SetPen(color, u(1));
        const int L = cx - u(6), T = cy - u(3), B = cy + zoom * 21 / 100;
        if (value == 0)
            g.Polyline({{double(L + u(3)), double(T + u(1))},
                        {double(L + u(1)), double(T + u(1))},
                        {double(L + u(1)), double(B)}});
        else
            g.Polyline({{double(L + u(3)), double(B - u(1))},
                        {double(L + u(1)), double(B - u(1))},
                        {double(L + u(1)), double(T)}});
        break;
    }
    case itBracket: {
        g.SetPen(color, u(1));
        const int T = cy - zoom * 3 / 100, B = T + zoom * 5 / 100, L = cx - u(4);
        const int R = GhostSpanEnd(*this, ghost, L, type);
        const double l = L + u(1), r = R - u(1), t = T + u(1), b = B - u(1);
        if (value == 0)
            g.Polyline({{l, b}, {l, t}, {r, t}, {r, b}});
        else
            g.Polyline({{l, t}, {l, b}, {r, b}, {r, t}});
        break;
    }
    case itBend: {
        const auto* bend = dynamic_cast<const TQVBend*>(ghost.Item);
        if (!bend) break;
        const TQVViewStyle vs = Score() ? Score()->GetEffectiveViewStyle() : TQVViewStyle::vsAll;
        const int kind = bend->Data().U8(BendRec::Kind);
        const int amount = bend->Data().U8(BendRec::Semitones);
        // The record keeps no font style: the amount is written plain.
        const TQVFont font = GhostTextFont(score, ghost, bend->Text, BendFont, 4, 0);
        const int L = cx, B = cy, T = cy - zoom * 20 / 100;
        auto segment = [&](int n) { return bend->GetSegment(n, vs) * zoom / 100 / 8; };
        const int P = L + segment(1);
        g.SetPen(color, u(0.5));
        const int arrowLength = zoom * 5 / 100, arrowSide = zoom / 100;
        auto arrow = [&](double x, double y, double dx, double dy) {
            g.SetBrush(color);
            ArrowHead(g, x, y, dx, dy, arrowLength, arrowSide);
            g.SetBrush(color, TQVBrushStyle::Clear);
        };
        // The amount a as (a + 1) / 2 whole tones, with a half for even a.
        auto writeAmount = [&](int px, int py) {
            const int whole = (amount + 1) / 2;
            const std::string number = whole > 0 ? std::to_string(whole) : std::string();
            const int width = number.empty() ? 0 : MeasureText(g, font, number).Width;
            if (amount % 2 == 1) {
                WriteGhostText(ghost, font, number, px - width / 2, py - u(2));
                return;
            }
            WriteGhostText(ghost, font, number, px - u(4), py - u(2));
            WriteGhostText(ghost, font, "1", px + width - u(4), py - u(4));
            g.SetPen(color, u(0.5));
            g.Line(px + width - u(2), py + u(2), px + width + u(2), py - u(2));
            WriteGhostText(ghost, font, "2", px + width, py);
        };
        // The rise: a quarter arc for a bend up, a straight line otherwise.
        if (kind & 1) {
            g.ArcAngles({double(2 * L - P), double(2 * T - B), double(P), double(B)}, 0, 90);
            arrow(P, T, 0, -1);
        } else {
            g.Line(L, B, P, T);
            arrow(P, T, P - L, T - B);
        }
        // A release falls from (from, T) to (to, B) as a quarter arc.
        auto release = [&](int from, int to) {
            g.SetPen(color, u(0.5));
            g.ArcAngles({double(2 * from - to), double(T), double(to), double(2 * B - T)}, 270, 90);
            arrow(to, B, 0, 1);
            writeAmount(to, B + u(2));
        };
        if (kind <= 1) {
            writeAmount(P, T - u(6));
        } else if (kind <= 3) {
            release(P, P + segment(2));
        } else {
            const int H = P + segment(2);
            g.Line(P, T, H, T);
            release(H, H + segment(3));
        }
        break;
    }
    case itVibrato: {
        // Teeth 6 units apart: thick rising strokes, thin falling ones; the
        // teeth at both ends cut to half unless the value is 2.
        const int a = value == 0 ? u(2) : u(4);
        const int L = cx - u(4);
        const int R = GhostSpanEnd(*this, ghost, L, type);
        const double y1 = cy + u(0.5), y2 = cy + a - u(0.5);
        const double rise = u(3);
        const bool cut = value != 2;
        std::vector<int> teeth;
        const int step = std::max(1, u(6));
        for (int x = L + u(2); x + step <= R || teeth.empty(); x += step)
            teeth.push_back(x);
        g.SetPen(color, value == 2 ? u(1) : u(2));
        for (size_t i = 0; i < teeth.size(); ++i) {
            const double x = teeth[i];
            if (i == 0 && cut)
                g.Line(x + rise / 2, (y1 + y2) / 2, x + rise, y2);
            else
                g.Line(x, y1, x + rise, y2);
        }
        g.SetPen(color, u(1));
        for (size_t i = teeth.size(); i-- > 0;) {
            const double x = teeth[i] + rise;
            if (i + 1 == teeth.size() && cut)
                g.Line(x, y2, x + rise / 2, (y1 + y2) / 2);
            else
                g.Line(x, y2, x + rise, y1);
        }
        break;
    }
    case itGuitarLine: {
        const int L = 0;
        const int R = GhostSpanEnd(*this, ghost, L, type);
        const int h = value == 0 ? u(2) : u(8);
        const int T = cy - h, B = cy + h;
        const TQVFont font = GhostTextFont(score, ghost, ownFont, MutingFont, 8, fontStyle);
        int j = 0;
        if (value == 1) {
            const TTextBox box = MeasureText(g, font, "P.M.");
            j = box.Width;
            WriteGhostText(ghost, font, "P.M.", L, cy - box.Height / 2);
        }
        if (value == 2) {
            const TTextBox box = MeasureText(g, font, "M");
            const int left = (L + R) / 2 - box.Width / 2, right = left + box.Width;
            WriteGhostText(ghost, font, "M", left, cy - box.Height / 2);
            // Two arcs from the ends of the box rising towards the letter.
            g.SetPen(color, u(1));
            const int a = left - u(8), b = right + u(8);
            if (a > L) g.ArcAngles({double(L), double(T), double(2 * a - L), double(2 * B - T)}, 180, 90);
            if (b < R) g.ArcAngles({double(2 * b - R), double(T), double(R), double(2 * B - T)}, 270, 90);
        } else {
            const auto style = static_cast<TQVPenStyle>((mark ? mark->Data().U8(MarkRec::LineStyle) : 0) % 7);
            g.SetPen(color, u(1), style);
            g.Line(L + j + u(1), cy, R - u(1), cy);
            g.SetPen(color, u(1));
            g.Line(R - u(1), cy - u(2), R - u(1), cy + u(2));
        }
        growRight();
        break;
    }
    case itOctaveLine: {
        static const char* texts[4] = {"8va", "8vb", "15ma", "15mb"};
        const int v = value & 3;
        const TQVFont font = GhostTextFont(score, ghost, ownFont, OctaveFont, 6, fontStyle);
        const int L = 0;
        const TTextBox box = MeasureText(g, font, texts[v]);
        WriteGhostText(ghost, font, texts[v], L, cy - box.Height / 2);
        const int P = L + MeasureText(g, font, v <= 1 ? "8va" : "15ma").Width + u(1);
        const int end = GhostSpanEnd(*this, ghost, L, type) - u(1);
        // A dashed line one pixel wide, drawn one unit thick.
        g.SetPen(color, 1, TQVPenStyle::Dash);
        for (int i = 0; i < std::max(1, u(1)); ++i)
            g.Line(P, cy + i, end, cy + i);
        g.SetPen(color, u(1));
        if (v == 0)
            g.Line(end, cy + u(5), end, cy + u(1));
        else
            g.Line(end, cy - u(5), end, cy - u(1));
        growRight();
        break;
    }
    case itBarre: {
        int P = cx;
        g.SetPen(color, u(1));
        const int fraction = flags & 0x0F;
        if (fraction >= 1 && fraction <= 5) {
            static const char* numerators[6] = {"", "1", "1", "1", "2", "5"};
            static const char* denominators[6] = {"", "6", "3", "2", "3", "6"};
            const TQVFont small = GhostTextFont(score, ghost, ownFont, BarreFont, 6, fontStyle);
            g.Line(P + u(1), cy, P + u(4), cy);
            WriteGhostText(ghost, small, numerators[fraction], P,
                           cy - MeasureText(g, small, numerators[fraction]).Height);
            WriteGhostText(ghost, small, denominators[fraction], P, cy);
            P += u(6);
        }
        const TQVFont font = GhostTextFont(score, ghost, ownFont, BarreFont, 8, fontStyle);
        if (flags & 0x70) {
            const std::string letter = (flags & 0x70) == 0x10 ? "B" : "C";
            WriteGhostText(ghost, font, letter, P, cy - MeasureText(g, font, letter).Height / 2);
            P += MeasureText(g, font, "B").Width;
        }
        const std::string fret = IntToRoman(value);
        WriteGhostText(ghost, font, fret, P, cy - MeasureText(g, font, fret).Height / 2);
        break;
    }
    case itHarmonicLine: {
        const TQVFont font = GhostTextFont(score, ghost, ownFont, HarmonicFont, 9, fontStyle);
        const int L = 0;
        const int R = GhostSpanEnd(*this, ghost, L, type);
        std::string text = IntToRoman(value + 1);
        if (!(flags & 1) && score) text = score->FlazholetName + text;
        const TTextBox box = MeasureText(g, font, text);
        WriteGhostText(ghost, font, text, L, cy - box.Height / 2);
        g.SetPen(color, u(1), TQVPenStyle::Dot);
        g.Line(L + box.Width, cy + u(1), R - u(1), cy + u(1));
        growRight();
        break;
    }
    case itBarreBracket: {
        g.SetPen(color, u(1));
        const int L = cx - u(6), T = cy - u(3), B = T + zoom * 300 / 100 / 8;
        g.Polyline({{double(L + u(3)), double(T + u(1))},
                    {double(L + u(1)), double(T + u(1))},
                    {double(L + u(1)), double(B - u(1))},
                    {double(L + u(3)), double(B - u(1))}});
        break;
    }
    default:
        break;
    }
    return true;
}

} // namespace qv
