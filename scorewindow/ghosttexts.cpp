// Ghosts of texts, chord symbols, lyrics and user symbols: a text caret
// where a text would start, the chord's or the syllable's own text, and the
// free objects of a user symbol.
#include "model/chord.h"
#include "model/graphics.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/score.h"
#include "model/text.h"
#include "model/usersymbol.h"
#include "platform/base/units.h"
#include "render/objectdrawers.h"
#include "scorewindow/ghost.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace qv {

namespace {

// Yields whole pixels for the rotated text offsets and the line pen, where truncation would shift
// every result toward zero.
int GhostRound(double value) {
    return static_cast<int>(Round(value));
}

// The index into the score's text fonts for a chord symbol that names no font of its own;
// RoleFontName checks it against the list's size, so a shorter list is allowed.
constexpr size_t ChordRole = 10;

// The score's default text font (the first of its text fonts).
TQVTextFont DefaultTextFont(const TQVScore* score) {
    // Without a score or without text fonts the returned size is 0, which the itText ghost below
    // replaces by 8 at 100 percent zoom.
    if (score && !score->TextFonts().empty()) return score->TextFonts().front();
    return {"", 0};
}

// Takes the name at the given index and falls back to a fixed font when the score is null, the
// index lies past the list or the entry has no name. Chord ghosts pass ChordRole, and texts inside
// a user symbol pass 0.
std::string RoleFontName(const TQVScore* score, size_t role) {
    if (score && role < score->TextFonts().size() && !score->TextFonts()[role].Name.empty())
        return score->TextFonts()[role].Name;
    return "Times New Roman";
}

// Eighths of a unit as ghost pixels at the zoom (toward zero).
int EighthsPx(const TQVGhostFrame& ghost, int eighths) {
    // Integer division cuts off at both steps: 100 eighths at zoom 150 give 15000, then 150, then
    // 18 pixels. Negative offsets mirror this, so -100 gives -18.
    return eighths * ghost.Zoom / 100 / 8;
}

// Expects a size already multiplied by the zoom, since nothing is scaled here. Only the low four
// style bits of the record's byte are passed on, and the colour is the ghost's instead of the
// item's own.
TQVFont GhostFont(const TQVGhostFrame& ghost, const std::string& name, double size, int styleBits) {
    TQVFont font;
    font.Name = name;
    font.Size = size;
    font.SetStyleBits(styleBits & 0x0F);
    font.Color = ghost.Color;
    return font;
}

// The I-beam of a text caret, 6 units wide, as high as an "A" of the font,
// with its top-left corner at the image's.
void DrawTextCaret(TQVGhostFrame& ghost, const TQVFont& font) {
    TQVCanvas& g = *ghost.Canvas;
    g.SetFont(font);
    // The height depends on the font selected just before, so the caret grows with the text that
    // would be typed.
    const int h = g.TextHeight("A");
    auto u = [&](double k) { return ghost.U(k); };
    g.SetPen(ghost.Color, u(1));
    g.Line(0, u(1), u(2), u(1));
    g.Line(u(4), u(1), u(6), u(1));
    // The stem stands 3 units from the left edge, in the gap the serifs leave between 2 and 4. The
    // anchors in DrawTextGhost subtract the same 3 units to bring the stem to the mouse, so both
    // places must change together.
    g.Line(u(3), u(1), u(3), h - u(2));
    g.Line(0, h - u(1), u(2), h - u(1));
    g.Line(u(4), h - u(1), u(6), h - u(1));
}

// A filled mark at a line's end: a triangle (1), a circle (2) or a diamond
// (3) reaching from the point p along the direction (dx, dy).
void DrawLineEnd(TQVGhostFrame& ghost, int kind, double px, double py, double dx, double dy) {
    // The direction must have length 1, because the marks' sizes are measured along it. It points
    // from the line's end into the line, which keeps the triangle and the diamond within the
    // line's length.
    TQVCanvas& g = *ghost.Canvas;
    const double u = ghost.U(1);
    // The point a units along the line and b units to its side.
    auto at = [&](double a, double b) {
        // The vector (-dy, dx) is the direction turned by a right angle, so b moves across the
        // line. With a direction of (1, 0), at(10, 3) lies 10 units to the right of p and 3 below
        // it.
        return TQVPointF{px + a * u * dx - b * u * dy, py + a * u * dy + b * u * dx};
    };
    switch (kind) {
    case 1:
        g.Polygon({at(0, 0), at(10, 3), at(10, -3)});
        break;
    case 2: {
        // With its centre 1.5 units in and a radius of 3, the circle runs from 1.5 units before
        // the line's end to 4.5 units past it, unlike the other marks, which begin at the end
        // itself.
        const TQVPointF c = at(1.5, 0);
        g.Ellipse(c.X - 3 * u, c.Y - 3 * u, c.X + 3 * u, c.Y + 3 * u);
        break;
    }
    case 3:
        g.Polygon({at(0, 0), at(5, 3), at(10, 0), at(5, -3)});
        break;
    default:
        break;
    }
}

} // namespace

// Picks the drawing by item type and also sets ghost.Anchor, the point of the score that the
// image's centre stands for. False means the type is not handled here, the item is not of the
// expected class, or the item or canvas is absent; the anchor is then unchanged.
bool TQVWindow::DrawTextGhost(TQVGhostFrame& ghost) {
    if (!ghost.Item || !ghost.Canvas) return false;
    const uint8_t type = ghost.Item->ItemType();
    TQVCanvas& g = *ghost.Canvas;
    const TQVScore* score = Score();
    const int zoom = Zoom();
    auto u = [&](double k) { return ghost.U(k); };
    const TQVTextFont standard = DefaultTextFont(score);

    if (type == itChordSymbol) {
        const auto* chord = dynamic_cast<const TQVChord*>(ghost.Item);
        if (!chord) return false;
        // A size of 0 means the chord has none of its own and is drawn at 8 scaled by the zoom: at
        // zoom 150 that is 12, while a stored size of 12 becomes 18.
        const uint8_t size = chord->Data().U8(ChordRec::FontSize);
        const TQVFont font =
            GhostFont(ghost, !chord->FontName.empty() ? chord->FontName : RoleFontName(score, ChordRole),
                      size != 0 ? size * zoom / 100.0 : zoom * 8 / 100.0, 0);
        // Selected before the widths are summed, because TextWidth measures with the canvas's
        // current font.
        g.SetFont(font);
        g.SetBrush(clWhite, TQVBrushStyle::Clear);
        int total = 0;
        for (const TQVChordToken& piece : chord->Segments)
            total += g.TextWidth(piece.Text);
        // The pieces side by side, centred as a whole on the note position.
        int x = ghost.Cx - total / 2;
        const int top = ghost.Cy - zoom * 6 / 100;
        // Each piece is shifted by its own XStart and Y, but x advances by the text widths alone,
        // so one piece's shift does not push the following ones along.
        for (const TQVChordToken& piece : chord->Segments) {
            WriteGhostText(ghost, font, piece.Text, x + piece.XStart * zoom / 100,
                           top + piece.Y * zoom / 100);
            // Selected again so that the next width does not depend on the font WriteGhostText
            // leaves on the canvas.
            g.SetFont(font);
            x += g.TextWidth(piece.Text);
        }
        // Only the height follows the mouse; the horizontal anchor stays as it came in, since the
        // chord belongs to a note position.
        ghost.Anchor.setY(ghost.Mouse.y());
        return true;
    }

    if (IsLyricType(type)) {
        const auto* lyric = dynamic_cast<const TQVLyric*>(ghost.Item);
        if (!lyric) return false;
        // A lyric without a size takes the score's default text size, not the fixed 8 used for
        // chords and plain texts.
        const double size =
            lyric->FontSize() != 0 ? lyric->FontSize() * zoom / 100.0 : standard.Size * zoom / 100.0;
        // The item's Text member serves as the font name here; the syllable that gets drawn is the
        // first entry of Lines.
        const TQVFont font = GhostFont(ghost, !lyric->Text.empty() ? lyric->Text : standard.Name, size,
                                       lyric->Data().U8(LyricRec::FontStyle));
        // Kept before the anchor is overwritten. A lyric is placed from this position, while an
        // expression text is placed from the mouse.
        const int tickX = ghost.Anchor.x();
        const bool hasSyllable = !lyric->Lines.empty() && !lyric->Lines.front().empty();
        if (hasSyllable) {
            g.SetBrush(clWhite, TQVBrushStyle::Clear);
            WriteGhostText(ghost, font, lyric->Lines.front(), 0, 0);
            ghost.Anchor.setX(type == itLyric ? tickX + ghost.W / 2 - u(3) : ghost.Mouse.x() + ghost.W / 2);
        } else {
            DrawTextCaret(ghost, font);
            // An expression's caret has its stem exactly at the mouse: the image's left edge lies
            // 3 units to the left of it and the stem 3 units inside the image. A lyric's caret
            // starts 6 units left of its tick position.
            ghost.Anchor.setX(type == itLyric ? tickX + ghost.W / 2 - u(6)
                                              : ghost.Mouse.x() + ghost.W / 2 - u(3));
        }
        // The image's top at the mouse; an expression text stands higher.
        ghost.Anchor.setY(ghost.Mouse.y() + ghost.H / 2 - (type == itExpression ? zoom * 16 / 100 : 0));
        return true;
    }

    if (type == itText) {
        const TQVFont font =
            GhostFont(ghost, !standard.Name.empty() ? standard.Name : "Arial",
                      standard.Size != 0 ? standard.Size * zoom / 100.0 : zoom * 8 / 100.0, 0);
        DrawTextCaret(ghost, font);
        // Puts the caret's stem on the mouse horizontally and the image's top edge on it
        // vertically, so the text would start where the user points.
        ghost.Anchor = {ghost.Mouse.x() + ghost.W / 2 - u(3), ghost.Mouse.y() + ghost.H / 2};
        return true;
    }

    if (type == itUserSymbol) {
        const auto* mark = dynamic_cast<const TQVMark*>(ghost.Item);
        if (!mark) return false;
        const TQVUserSymbol* symbol = nullptr;
        // The mark's value is an index into the score's user symbols. An index past the end draws
        // nothing, yet the ghost still counts as handled and follows the mouse.
        if (score && mark->ValueWord() < score->UserSymbols().size())
            symbol = score->UserSymbols()[mark->ValueWord()].Symbol.get();
        // Dividing by 200 instead of 100 halves the width in the same step: a symbol 800 eighths
        // wide at zoom 100 gives 400, then 50 pixels, half of its 100.
        if (symbol) {
            // Centred horizontally on the image, its y origin on the centre line.
            const int x = ghost.Cx - symbol->SymbolWidth() * zoom / 200 / 8;
            const TQVItemList& objects = symbol->Items();
            for (int i = 0; i < objects.Count(); ++i)
                if (const TQVItem* object = objects.Get(i))
                    DrawGhostFreeObject(ghost, *object, nullptr, x, ghost.Cy);
        }
        ghost.Anchor = ghost.Mouse;
        return true;
    }
    return false;
}

// Draws one object of a user symbol, with x and y as the symbol's origin in ghost pixels, to which
// the object's own offset is added. Objects of other types, or of a class that does not match
// their type, are skipped silently, so the rest of the symbol still appears.
void TQVWindow::DrawGhostFreeObject(TQVGhostFrame& ghost, const TQVItem& object, const TQVCalcItem*, int x,
                                    int y) {
    if (!ghost.Canvas) return;
    TQVCanvas& g = *ghost.Canvas;
    const TQVScore* score = Score();
    const int zoom = Zoom();
    const TQVViewStyle vs = TQVViewStyle::vsComposition;
    const double unit = ghost.U(1);
    auto px = [&](int eighths) { return EighthsPx(ghost, eighths); };

    switch (object.ItemType()) {
    case itText: {
        const auto* text = dynamic_cast<const TQVText*>(&object);
        if (!text) return;
        TQVFont font = GhostFont(ghost, !text->FontName.empty() ? text->FontName : RoleFontName(score, 0),
                                 text->FontSize() != 0 ? text->FontSize() * zoom / 100.0 : zoom * 8 / 100.0,
                                 text->Data().U8(TextRec::FontStyle));
        const int left = px(text->GetX(vs)) + x, top = px(text->GetY(vs)) + y;
        // Bits 4 and 5 hold the alignment: 1 centres each line, 2 sets it to the right, and 0 or 3
        // leaves it at the left. Flags of 0x20 therefore give 2.
        const int align = (text->Data().U8(TextRec::DrawFlags) >> 4) & 3;
        // The field is unsigned, so the result lies between 0 and 359, which the four quarter-turn
        // cases below rely on; 450 becomes 90.
        const int angle = text->Data().U16(TextRec::Angle) % 360;
        g.SetFont(font);
        g.SetBrush(clWhite, TQVBrushStyle::Clear);
        // Measured before the escapement is set, so this is the height of an upright line.
        const int lineHeight = g.TextHeight("A");
        const double a = angle * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
        // The block's origin moves by its rotated extent.
        int x0 = 0, y0 = 0;
        // Turning about the top-left corner would swing the block out of its place, so the origin
        // is moved to keep the turned block right of and below (left, top). At 90 degrees a block
        // 200 wide runs upward, and y0 = 200 brings its far end back to the top.
        if (angle != 0) {
            int w = 0;
            for (const std::string& line : text->Lines)
                w = std::max(w, g.TextWidth(line));
            const int h = lineHeight * static_cast<int>(text->Lines.size());
            if (angle <= 90) {
                y0 = GhostRound(w * s);
            } else if (angle <= 180) {
                x0 = -GhostRound(w * c);
                y0 = -GhostRound(-w * s + h * c);
            } else if (angle <= 270) {
                x0 = -GhostRound(w * c + h * s);
                y0 = -GhostRound(h * c);
            } else {
                x0 = -GhostRound(h * s);
            }
            // The escapement counts tenths of a degree, so 90 degrees become 900.
            font.Escapement = angle * 10;
        }
        for (size_t i = 0; i < text->Lines.size(); ++i) {
            const std::string& line = text->Lines[i];
            g.SetFont(font);
            const int width = g.TextWidth(line);
            // The alignment shift is worked out for each line before the rotation, so it runs
            // along the turned baseline and not across the screen.
            const int ox = align == 1 ? -(width / 2) : align == 2 ? -width : 0;
            const int oy = static_cast<int>(i) * lineHeight;
            // A counterclockwise turn with y growing downward. At 90 degrees a second line with oy
            // = 12 and ox = 0 lands 12 pixels to the right of the first, at the same height.
            const int rx = GhostRound(ox * c + oy * s), ry = GhostRound(-ox * s + oy * c);
            WriteGhostText(ghost, font, line, left + x0 + rx, top + y0 + ry);
        }
        return;
    }
    case itImage: {
        const auto* image = dynamic_cast<const TQVImage*>(&object);
        const TQVGraphic* graphic = image ? image->Picture.Graphic() : nullptr;
        // Also catches a failed cast, since the graphic is then null; image may be used freely
        // after this.
        if (!graphic) return;
        const int left = px(image->GetX(vs)) + x, top = px(image->GetY(vs)) + y;
        const TQVRectF box{double(left), double(top), double(left + px(image->Data().U16(ImageRec::Width))),
                           double(top + px(image->Data().U16(ImageRec::Height)))};
        const uint8_t flags = image->Data().U8(ImageRec::DrawFlags);
        // Bit 0x40 is tested first, so stretching wins when both bits are set; with neither, the
        // picture sits at the top left.
        const TQVPictureMode mode = (flags & 0x40)   ? TQVPictureMode::Stretch
                                    : (flags & 0x80) ? TQVPictureMode::Center
                                                     : TQVPictureMode::TopLeft;
        g.DrawPicture(box, *graphic, mode, zoom);
        return;
    }
    case itLine: {
        const auto* line = dynamic_cast<const TQVLine*>(&object);
        if (!line) return;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        line->GetDrawnPoints(vs, x1, y1, x2, y2);
        const double ax = px(x1) + x, ay = px(y1) + y, bx = px(x2) + x, by = px(y2) + y;
        // The width scales with the zoom and is rounded: a width of 3 at zoom 75 gives 2.25, hence
        // 2 pixels.
        g.SetPen(ghost.Color, GhostRound(zoom * line->LineWidth() / 100.0),
                 PenStyleOf(line->Data().U8(LineRec::PenStyle)));
        g.Line(ax, ay, bx, by);
        const uint8_t caps = line->Data().U8(LineRec::Caps);
        if (caps == 0) return;
        // The line's direction; straight down when it has no length.
        const double length = std::hypot(bx - ax, by - ay);
        const double dx = length > 0 ? (bx - ax) / length : 0, dy = length > 0 ? (by - ay) / length : 1;
        // Back to a one-pixel pen, so that the line's own width and dash pattern do not fatten or
        // break up the end marks.
        g.SetPen(ghost.Color, 1);
        g.SetBrush(ghost.Color);
        // The high four bits choose the mark at the first point, the low four the one at the
        // second: 0x13 gives a triangle and a diamond. The second call reverses the direction so
        // that its mark also points into the line.
        DrawLineEnd(ghost, caps >> 4, ax, ay, dx, dy);
        DrawLineEnd(ghost, caps & 0x0F, bx, by, -dx, -dy);
        return;
    }
    case itRectangle:
    case itEllipse: {
        const auto* box = dynamic_cast<const TQVBoxItem*>(&object);
        if (!box) return;
        const TQVRecord& d = box->Data();
        const int left = px(box->GetX(vs)) + x, top = px(box->GetY(vs)) + y;
        // The size is converted on its own and added to the rounded corner, so the box keeps the
        // same pixel size wherever it stands.
        const int right = left + px(d.U16(RectRec::Width)), bottom = top + px(d.U16(RectRec::Height));
        g.SetPen(ghost.Color, unit, PenStyleOf(d.U8(RectRec::PenStyle)));
        g.SetBrush(ghost.Color, BrushStyleOf(d.U8(RectRec::BrushStyle)));
        if (object.ItemType() == itRectangle)
            g.Rectangle(left, top, right, bottom);
        else
            g.Ellipse(left, top, right, bottom);
        return;
    }
    case itArc:
    case itPie:
    case itArcChord: {
        const auto* arc = dynamic_cast<const TQVArc*>(&object);
        if (!arc) return;
        const TQVRecord& d = arc->Data();
        const int left = px(arc->GetX(vs)) + x, top = px(arc->GetY(vs)) + y;
        const int right = left + px(d.U16(ArcRec::Width)), bottom = top + px(d.U16(ArcRec::Height));
        // The start and end points are signed and count from the symbol's origin, not from the
        // arc's box, so x and y are added instead of left and top.
        const double sx = px(d.I16(ArcRec::StartX)) + x, sy = px(d.I16(ArcRec::StartY)) + y;
        const double ex = px(d.I16(ArcRec::EndX)) + x, ey = px(d.I16(ArcRec::EndY)) + y;
        g.SetPen(ghost.Color, unit, PenStyleOf(d.U8(ArcRec::PenStyle)));
        g.SetBrush(ghost.Color, BrushStyleOf(d.U8(ArcRec::BrushStyle)));
        if (object.ItemType() == itArc)
            g.Arc(left, top, right, bottom, sx, sy, ex, ey);
        else if (object.ItemType() == itPie)
            g.Pie(left, top, right, bottom, sx, sy, ex, ey);
        else
            g.Chord(left, top, right, bottom, sx, sy, ex, ey);
        return;
    }
    case itPolyline:
    case itCurve: {
        // Their pen and brush are set up; the ghost leaves them out.
        const auto* poly = dynamic_cast<const TQVBoxItem*>(&object);
        if (!poly) return;
        g.SetPen(ghost.Color, unit, PenStyleOf(poly->Data().U8(PolylineRec::PenStyle)));
        g.SetBrush(ghost.Color, BrushStyleOf(poly->Data().U8(PolylineRec::BrushStyle)));
        return;
    }
    default:
        return;
    }
}

} // namespace qv
