// Hit tests at the mouse: the handle of a selected item under a client point,
// the linked text or picture under it, and the scale the drags measure with.
#include "layout/layoutrecords.h"
#include "model/bend.h"
#include "model/chord.h"
#include "model/graphics.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/oleobject.h"
#include "model/score.h"
#include "model/text.h"
#include "platform/base/units.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <vector>

namespace qv {

namespace {

// Integer half of a sum, truncated toward zero.
int Half(int a, int b) { return (a + b) / 2; }

// The left and top edges belong to the rectangle, the right and bottom ones do not. Rectangles
// that touch therefore share no pixel, and one without width or height holds no point.
bool Holds(const TQVPixelRect& r, QPoint p) {
    return r.Left <= p.x() && p.x() < r.Right && r.Top <= p.y() && p.y() < r.Bottom;
}

// The handle sizes of a zoom, in pixels.
struct THandleSizes {
    // s2, s3 and s6 are 2, 3 and 6 hundredths of the zoom; r is half the side of a square handle.
    // At zoom 100 they are 2, 3, 6 and 3. From 200 on r grows by one pixel per 200, so it is 5 at
    // 200 and 6 at 400, while s6 goes from 12 to 24.
    int s2, s3, s6, r;
    explicit THandleSizes(int zoom)
        : s2(zoom * 2 / 100), s3(zoom * 3 / 100), s6(zoom * 6 / 100), r(zoom < 200 ? zoom * 3 / 100 : zoom / 200 + 4) {}
    TQVPixelRect Square(int x, int y) const { return {x - r, y - r, x + r, y + r}; }
};

// The box of a free object in a view style: x, y, width and height in eighths.
struct TObjectBox {
    int X = 0, Y = 0, W = 0, H = 0;
};

// Fills the box and returns true for the free object types; for other types the box keeps what it
// held. The position follows the view style, the size comes straight from the record, except for
// polylines and curves, whose size depends on the style too.
bool ObjectBox(const TQVItem& item, TQVViewStyle vs, TObjectBox& box) {
    const TQVRecord& d = item.Data();
    switch (item.ItemType()) {
    case itOleObject: {
        const auto& o = static_cast<const TQVOleObject&>(item);
        box = {o.GetX(vs), o.GetY(vs), d.U16(OleRec::Width), d.U16(OleRec::Height)};
        return true;
    }
    case itText: {
        const auto& t = static_cast<const TQVText&>(item);
        box = {t.GetX(vs), t.GetY(vs), d.U16(TextRec::Width), d.U16(TextRec::Height)};
        return true;
    }
    case itImage: {
        const auto& i = static_cast<const TQVImage&>(item);
        box = {i.GetX(vs), i.GetY(vs), d.U16(ImageRec::Width), d.U16(ImageRec::Height)};
        return true;
    }
    case itRectangle:
    case itEllipse: {
        const auto& b = static_cast<const TQVBoxItem&>(item);
        box = {b.GetX(vs), b.GetY(vs), d.U16(RectRec::Width), d.U16(RectRec::Height)};
        return true;
    }
    case itArc:
    case itPie:
    case itArcChord: {
        const auto& b = static_cast<const TQVBoxItem&>(item);
        box = {b.GetX(vs), b.GetY(vs), d.U16(ArcRec::Width), d.U16(ArcRec::Height)};
        return true;
    }
    case itPolyline:
    case itCurve: {
        const auto& p = static_cast<const TQVPolyline&>(item);
        box = {p.GetX(vs), p.GetY(vs), p.GetWidth(vs), p.GetHeight(vs)};
        return true;
    }
    default:
        return false;
    }
}

// Line-like marks that offer an end point and a side handle.
bool IsLineLikeMark(const TQVItem& item) {
    // A dynamic counts as line-like with value 50 or 51; the other types listed here count
    // whatever their value.
    switch (item.ItemType()) {
    case itDynamic: {
        const uint8_t v = static_cast<const TQVMark&>(item).Value();
        return v == 50 || v == 51;
    }
    case itTrill:
    case itBracket:
    case itVibrato:
    case itStringNumber:
    case itGuitarLine:
    case itTremolo:
    case itOctaveLine:
    case itBarre:
    case itHarmonicLine:
        return true;
    default:
        return false;
    }
}

} // namespace

// The scale in force for the cursor's piece: the part views' own, else the
// piece's, else the score's; 100 for 0.
double TQVWindow::GetViewScale() {
    TQVScore* score = Score();
    if (!score) return 100;
    double scale = 0;
    if (IsPartViewStyle(score->ViewStyle()) && score->Settings().U8(ScoreRec::PartOwnScale) != 0 &&
        Round(score->ScaleP()) != 0)
        scale = score->ScaleP();
    else if (TQVPiece* piece = score->GetPiece(FCursorPiece); piece && Round(piece->Scale()) != 0)
        scale = piece->Scale();
    else
        scale = score->GetScale();
    // The first two branches reject a scale that rounds to 0, so this catches a score scale of 0.
    // The result is a percentage: callers divide by 100.
    return scale == 0 ? 100 : scale;
}

// Returns the code of the handle under a client point, 0 for none, and leaves its item in
// FHandleItem. On 0 that field keeps its earlier value, so it belongs to a nonzero result. Codes 1
// to 8 lie around a box, 9 and 10 are control points or arc ends, and 20 upward are polyline
// points; other item types reuse the low codes for their own handles.
int TQVWindow::HandleAtPoint(QPoint point) {
    if (FToolTarget != 0) return 0;
    TQVScore* score = Score();
    if (!score) return 0;
    const THandleSizes hs(FZoom);
    const int r = hs.r, s2 = hs.s2, s3 = hs.s3, s6 = hs.s6;
    // The style in effect picks the stored positions of free objects below; symbols and page-level
    // lines read theirs for vsComposition instead.
    const TQVViewStyle vs = score->GetEffectiveViewStyle();
    const TQVItem* edited = TextEditItem();
    int code = 0;
    TQVCalcItem* hit = nullptr;

    // The first rectangle that holds the point wins: it records code and item, and later calls
    // change nothing. The order of the tests is therefore the priority where handles overlap, and
    // the helpers can be chained with ||.
    auto test = [&](TQVCalcItem* c, int handle, const TQVPixelRect& rect) {
        if (code == 0 && Holds(rect, point)) {
            code = handle;
            hit = c;
        }
        return code != 0;
    };
    const TPageDrawContext ctx = ItemRectContext();
    // Turns a layout rectangle into client pixels. The drawing context is built once above and
    // shared, so all entries are measured under the same conditions.
    auto client = [&](const TQVCalcItem& c, const TQVCalcRect& rect) { return CalcItemRect(c, rect, true, ctx); };
    // Box handles 1 to 8 on a client rectangle; onlyCorner keeps 5 alone.
    auto boxHandles = [&](TQVCalcItem* c, const TQVPixelRect& b, bool onlyCorner) {
        // The handles run clockwise from the top left corner: odd numbers are corners, even ones
        // the middles of the sides.
        const int L = b.Left, T = b.Top, R = b.Right, B = b.Bottom, mx = Half(L, R), my = Half(T, B);
        const TQVPixelRect boxes[8] = {
            {L, T, L + s6, T + s6},         {mx - r, T, mx + r, T + 2 * r}, {R - s6, T, R, T + s6},
            {R - s6, my - 3, R, my + r},    {R - s6, B - s6, R, B},         {mx - r, B - 2 * r, mx + 2 * r, B},
            {L, B - 2 * r, L + 2 * r, B},   {L, my - 3, L + 6, my + 3},
        };
        for (int i = 0; i < 8; ++i) {
            // In a small box the lowest number wins. With a 10 by 10 box at zoom 100, point (5, 5)
            // lies in both corner boxes 1 and 5 and gives 1.
            if (!Holds(boxes[i], point)) continue;
            // A frame grabbed elsewhere than at its bottom-right corner is no hit.
            if (onlyCorner && i != 4) return false;
            return test(c, i + 1, boxes[i]);
        }
        return false;
    };
    // The rectangle stands for two points here, not an area: Left and Top are the first, Right and
    // Bottom the second, each with its own square.
    auto pairHandles = [&](TQVCalcItem* c, const TQVPixelRect& b, int first, int second) {
        return test(c, first, hs.Square(b.Left, b.Top)) || test(c, second, hs.Square(b.Right, b.Bottom));
    };
    // Adds 24 eighths, that is 3 whole units, on every side, so the handles sit slightly outside
    // the object.
    auto grown = [](const TObjectBox& o) {
        return TQVCalcRect{o.X - 24, o.Y - 24, o.X + o.W + 24, o.Y + o.H + 24};
    };
    // Polylines and curves: the bottom-right corner in shapes 0 and 1, every
    // point while they are edited point by point.
    auto polylineHandles = [&](TQVCalcItem* c, const TQVPixelRect& b) {
        const auto& p = static_cast<const TQVPolyline&>(*c->Item);
        const uint8_t state = p.Data().U8(PolylineRec::Shape);
        // Shapes from 2 to 254 fall through both tests and offer no handle; 255 is the state of
        // editing point by point.
        if (state < 2) return test(c, 5, {b.Right - s6, b.Bottom - s6, b.Right, b.Bottom});
        if (state != 255) return false;
        TObjectBox o;
        ObjectBox(p, vs, o);
        for (int i = 0; i < p.PointCount(); ++i) {
            // Points are stored relative to the object's position, so that position is added
            // before the conversion. Each point gets a square reaching 24 eighths either way and
            // the code 20 plus its index: the third point answers 22. An earlier point wins over a
            // later one under the same pixel.
            const int x = o.X + p.GetPointX(i, vs), y = o.Y + p.GetPointY(i, vs);
            if (test(c, 20 + i, client(*c, {x - 24, y - 24, x + 24, y + 24}))) return true;
        }
        return false;
    };
    // The two arc ends come from the record as they are, alike in every view style, and without
    // the object's position added.
    auto arcPoints = [&](const TQVItem& item) {
        const TQVRecord& d = item.Data();
        return TQVCalcRect{d.I16(ArcRec::StartX), d.I16(ArcRec::StartY), d.I16(ArcRec::EndX), d.I16(ArcRec::EndY)};
    };
    // Converts eighths to pixels with both percentages applied, the item's size and the zoom. For
    // example, 80 eighths at size 50 and zoom 200 give 10 * 50 * 200 / 10000 = 10 pixels. Rounding
    // comes last, so no fraction is lost earlier.
    auto scaled = [&](const TQVCalcItem& c, double eighths) {
        return static_cast<int>(Round(eighths / 8 * c.SizePercent * FZoom / 10000));
    };

    // An entry of a measure's selection list.
    auto measureEntry = [&](TQVCalcItem* c) -> bool {
        switch (c->Kind) {
        case CalcKind::Element:
            break;
        case CalcKind::BarLine: {
            const TQVPixelRect cr = client(*c, c->Rect);
            return test(c, 2, hs.Square(Half(cr.Left, cr.Right), cr.Bottom));
        }
        case CalcKind::Stem: {
            const TQVPixelRect cr = client(*c, c->Rect);
            // Either end: left and right alike.
            if (point.x() < cr.Left - s2 || point.x() >= cr.Right + s2) return false;
            // The handle sits at the free end of the stem, the top when it points up. When the
            // item is not a note the cast gives null, and the bottom is used.
            const auto* note = dynamic_cast<const TQVNote*>(c->Item);
            const TQVStaff* staff = c->StaffObject;
            const bool up = note && note->IsStemUp(score->GetStaffViewStyle(staff));
            const int y = up ? cr.Top : cr.Bottom;
            return test(c, 2, {cr.Left - s2, y - s6 / 2, cr.Right + s2, y + s6 / 2});
        }
        case CalcKind::Beam: {
            const TQVPixelRect cr = client(*c, c->Rect);
            return test(c, 2, {cr.Left - s2, cr.Top - s6 / 2, cr.Left + s2, cr.Top + s6 / 2});
        }
        case CalcKind::MeasureHandle: {
            const TQVColumnLayout* column = c->Column();
            // The handle's height comes from the entry's own rectangle but its x from the end of
            // the column, so without a column there is no place to test.
            if (!column) return false;
            const TQVPixelRect cr = client(*c, c->Rect);
            const int x = UnitsXToClient(column->EndX, ItemPageIndex(*c));
            return test(c, 4, hs.Square(x, Half(cr.Top, cr.Bottom)));
        }
        default:
            return false;
        }
        TQVItem* item = c->Item;
        // The text being edited offers no handles, so a click in it is not taken for a drag of its
        // frame.
        if (!item || item == edited) return false;
        const uint8_t type = item->ItemType();
        switch (type) {
        case itAccolade:
        case itBarLine:
        case itRepeatStart:
        case itRepeatEnd:
        case itSectionEnd:
        case itPieceEnd:
        case itPieceStart:
        case itArpeggio:
        case itHang:
        case itMark162:
        case itBarreBracket: {
            // These symbols share one handle, 2, centred on the bottom edge.
            const TQVPixelRect cr = client(*c, c->Rect);
            return test(c, 2, hs.Square(Half(cr.Left, cr.Right), cr.Bottom));
        }
        case itClef: {
            const auto& clef = static_cast<const TQVMark&>(*item);
            const uint8_t kind = clef.Value();
            // Six clef values have a handle, 3; the rest have none.
            if (kind != 4 && kind != 5 && kind != 6 && kind != 16 && kind != 17 && kind != 18) return false;
            const TQVPixelRect cr = client(*c, c->Rect);
            // The offsets are cut to whole units before scaling: 20 eighths count as 2.
            const int fx = clef.GetEndOffsetX(TQVViewStyle::vsComposition) / 8;
            const int fy = clef.GetEndOffsetY(TQVViewStyle::vsComposition) / 8;
            const double k = c->SizePercent * FZoom / 10000;
            const int x = Half(cr.Left, cr.Right) + static_cast<int>(Round(fx * k));
            int y;
            // Values 4 and 16 measure from the top edge of the clef, the other four from its
            // bottom edge.
            if (kind == 4 || kind == 16) y = cr.Top + static_cast<int>(Round((fy - s3) * k));
            else if (kind == 5 || kind == 17) y = cr.Bottom + static_cast<int>(Round(fy * k));
            else y = cr.Bottom + static_cast<int>(Round((fy - s3) * k));
            return test(c, 3, hs.Square(x, y));
        }
        case itLiga: {
            const auto& liga = static_cast<const TQVLiga&>(*item);
            const TQVPixelRect cs = client(*c, c->Rect2);
            // The end points are tested before the control points. A control offset of 0 puts its
            // handle right on the end, and the end must win there.
            if (test(c, 1, hs.Square(cs.Left, cs.Top)) || test(c, 3, hs.Square(cs.Right, cs.Bottom))) return true;
            const double v = GetViewScale();
            const TQVViewStyle sv = TQVViewStyle::vsComposition;
            auto by = [&](int value) { return static_cast<int>(Round(value * v / 100)); };
            // Each control point is an offset from its own end, scaled by the view scale: 40 at 80
            // percent becomes 32. It is added in layout coordinates, so that client() applies page
            // position and zoom to ends and controls alike.
            const TQVCalcRect k{c->Rect2.Left + by(liga.GetControl1X(sv)), c->Rect2.Top + by(liga.GetControl1Y(sv)),
                                c->Rect2.Right + by(liga.GetControl2X(sv)),
                                c->Rect2.Bottom + by(liga.GetControl2Y(sv))};
            const TQVPixelRect kc = client(*c, k);
            // Handle 6 lies halfway between the two control points and comes last, so a control
            // point under the same pixel is preferred.
            return test(c, 9, hs.Square(kc.Left, kc.Top)) || test(c, 10, hs.Square(kc.Right, kc.Bottom)) ||
                   test(c, 6, hs.Square(Half(kc.Left, kc.Right), Half(kc.Top, kc.Bottom)));
        }
        case itLyric:
        case itExpression:
        case itPartName: {
            const TQVPixelRect cr = client(*c, c->Rect);
            return test(c, 4, {cr.Right - 2 * r, cr.Top - r, cr.Right, cr.Top + r});
        }
        case itTuplet: {
            const TQVPixelRect cs = client(*c, c->Rect2);
            // Two boxes side by side, 6 on the left and 4 at the right edge. At zoom 100 they
            // cover 12 to 5 and 6 to 0 pixels left of that edge; the one shared column goes to 6,
            // which is tested first.
            return test(c, 6, {cs.Right - r - s3 - s6, cs.Bottom - r, cs.Right - r - s2, cs.Bottom + r}) ||
                   test(c, 4, {cs.Right - r - s3, cs.Bottom - r, cs.Right, cs.Bottom + r});
        }
        case itBend: {
            const auto& bend = static_cast<const TQVBend&>(*item);
            const TQVPixelRect cs = client(*c, c->Rect2);
            // Segment widths are read as unsigned 16-bit values in eighths, then scaled to pixels.
            auto d = [&](int segment) {
                return scaled(*c, static_cast<uint16_t>(bend.GetSegment(segment, TQVViewStyle::vsComposition)));
            };
            // The corners of the bend add up from the left edge. Segments of 80, 40 and 40 eighths
            // at size and zoom 100 put x1, x2 and x3 at 10, 15 and 20 pixels.
            const int x1 = cs.Left + d(1), x2 = x1 + d(2), x3 = x2 + d(3);
            const uint8_t kind = bend.Data().U8(BendRec::Kind);
            // Several corners answer with the same handle 4, so the drag state kept in the item
            // tells them apart. It is written after a hit only, leaving entries that were missed
            // unchanged.
            auto bendHit = [&](int handle, const TQVPixelRect& rect, uint8_t state) {
                if (!test(c, handle, rect)) return false;
                c->DragState = state;
                return true;
            };
            if (bendHit(3, hs.Square(cs.Right, cs.Top), 4) || bendHit(4, hs.Square(x1, cs.Top), 5)) return true;
            // The kind decides which further corners exist: 2 and 3 add one at the bottom, 4 and
            // above add one at the top and one at the bottom, lower kinds have none.
            if (kind == 2 || kind == 3) return bendHit(4, hs.Square(x2, cs.Bottom), 6);
            if (kind >= 4) return bendHit(4, hs.Square(x2, cs.Top), 6) || bendHit(4, hs.Square(x3, cs.Bottom), 7);
            return false;
        }
        case itHandDirection: {
            const TQVPixelRect cr = client(*c, c->Rect);
            // A nonzero value puts the handle at the top edge, 0 at the bottom.
            const int y = static_cast<const TQVMark&>(*item).Value() != 0 ? cr.Top : cr.Bottom;
            return test(c, 2, hs.Square(Half(cr.Left, cr.Right), y));
        }
        case itOleObject:
        case itImage:
        case itRectangle:
        case itEllipse: {
            TObjectBox o;
            ObjectBox(*item, vs, o);
            // The frame is rebuilt from the stored position in the current style rather than taken
            // from the entry's rectangle, then grown on all sides.
            return boxHandles(c, client(*c, grown(o)), false);
        }
        case itVolta: {
            const TQVPixelRect cr = client(*c, c->Rect);
            // The stored extent moves the lower end of the bracket; handle 4 follows the middle of
            // the resulting height and handle 2 its lower end.
            const int b = cr.Bottom + EighthUnitsToPixels(static_cast<const TQVMark&>(*item).GetExtent(
                                          TQVViewStyle::vsComposition));
            const int m = (cr.Top + b) / 2;
            return test(c, 4, {cr.Right - 2 * s2 - r, m - r - s2, cr.Right - 2 * s2 + r, m + r + s2}) ||
                   test(c, 2, {cr.Right - r, b - r - s2, cr.Right + r, b + r - s2});
        }
        case itText: {
            const TQVPixelRect cr = client(*c, c->Rect);
            // A text in a measure can be resized at its bottom right corner alone, while a
            // page-level text has all eight box handles.
            return test(c, 5, {cr.Right - s6, cr.Bottom - s6, cr.Right, cr.Bottom});
        }
        case itLine: {
            const auto& line = static_cast<const TQVLine&>(*item);
            return pairHandles(c, client(*c, {line.GetX1(vs), line.GetY1(vs), line.GetX2(vs), line.GetY2(vs)}), 1, 3);
        }
        case itArc:
        case itPie:
        case itArcChord: {
            TObjectBox o;
            ObjectBox(*item, vs, o);
            // The box handles go first, so an arc end lying under one of them cannot be reached
            // there.
            return boxHandles(c, client(*c, grown(o)), false) || pairHandles(c, client(*c, arcPoints(*item)), 9, 10);
        }
        case itPolyline:
        case itCurve: {
            TObjectBox o;
            ObjectBox(*item, vs, o);
            return polylineHandles(c, client(*c, grown(o)));
        }
        default:
            break;
        }
        if (IsLineLikeMark(*item)) {
            // The end point: the shape's top moved by the mark's stored end
            // height, at the right edge of the item.
            const auto& mark = static_cast<const TQVMark&>(*item);
            const TQVPixelRect cr = client(*c, c->Rect);
            const TQVPixelRect cs = client(*c, c->Rect2);
            const int ye = cs.Top + scaled(*c, mark.GetExtent(TQVViewStyle::vsComposition));
            if (test(c, 4, hs.Square(cr.Right, ye))) return true;
            // A guitar line of value 2 keeps its end point but has no side handle.
            if (type == itGuitarLine && mark.Value() == 2) return false;
            // The side handle lies just left of the end point: at zoom 100 it covers 9 to 5 pixels
            // before the right edge, while the end square begins 3 before it, so the two do not
            // overlap.
            return test(c, 6, {cr.Right - r - s6, ye - r, cr.Right - r - s2, ye + r});
        }
        return false;
    };

    // A selected page-level object.
    auto pageEntry = [&](TQVCalcItem* c) -> bool {
        if (c->Kind != CalcKind::Element || !c->Item || c->Item == edited) return false;
        TQVItem* item = c->Item;
        switch (item->ItemType()) {
        case itChordFrame:
            // A chord frame can be grabbed at handle 5 alone.
            return boxHandles(c, client(*c, c->Rect), true);
        case itOleObject:
        case itText:
        case itImage:
        case itRectangle:
        case itEllipse:
            return boxHandles(c, client(*c, c->Rect), false);
        case itLine: {
            const auto& line = static_cast<const TQVLine&>(*item);
            const TQVViewStyle sv = TQVViewStyle::vsComposition;
            return pairHandles(c, client(*c, {line.GetX1(sv), line.GetY1(sv), line.GetX2(sv), line.GetY2(sv)}), 1,
                               3);
        }
        case itArc:
        case itPie:
        case itArcChord:
            // The box comes from the second rectangle of the entry, the end points from the
            // record, as for arcs in a measure.
            return boxHandles(c, client(*c, c->Rect2), false) || pairHandles(c, client(*c, arcPoints(*item)), 9, 10);
        case itPolyline:
        case itCurve:
            return polylineHandles(c, client(*c, c->Rect));
        default:
            return false;
        }
    };

    // No handle lies as far as a page's size off its page: the entries of
    // pages whose place, grown by its own size on every side, misses the
    // point are passed over (a mouse move over a large selection visits
    // only the pages around it).
    const QPoint doc = ClientToDocument(point);
    // All pages start as near, so one without a place is still searched and not silently skipped.
    std::vector<uint8_t> near(static_cast<size_t>(std::max(FPageCount, 0)), 1);
    for (int p = 0; p < FPageCount; ++p)
        if (const TQVPagePlace* place = PagePlace(p)) {
            const int w = place->Right - place->Left, h = place->Bottom - place->Top;
            // A page from 0 to 800 accepts x from -800 up to, but not including, 1600; the height
            // works the same way.
            near[static_cast<size_t>(p)] = doc.x() >= place->Left - w && doc.x() < place->Right + w &&
                                           doc.y() >= place->Top - h && doc.y() < place->Bottom + h;
        }
    auto farOff = [&](const TQVCalcItem& c) {
        const int p = ItemPageIndex(c);
        // An entry whose page index is out of range cannot be ruled out this way and is tested
        // like a near one.
        return p >= 0 && p < static_cast<int>(near.size()) && !near[static_cast<size_t>(p)];
    };

    // Entries in measures are searched before page-level objects, so they win where handles of
    // both lie under the point. The first hit ends the search.
    for (const auto& record : FSelPieces) {
        if (!record) continue;
        for (int m = 0; m < record->MeasureCount(); ++m) {
            const std::vector<TQVCalcItem*>* list = std::as_const(*record).MeasureList(m);
            if (!list) continue;
            for (TQVCalcItem* c : *list)
                if (c && !farOff(*c) && measureEntry(c)) {
                    FHandleItem = hit;
                    return code;
                }
        }
    }
    for (TQVCalcItem* c : FSelObjects)
        if (c && !farOff(*c) && pageEntry(c)) {
            FHandleItem = hit;
            return code;
        }
    return 0;
}

// Finds the text or picture with a nonempty link string under a client point, or null. The pointer
// refers to an entry owned by the layout, so it must not be kept beyond a new layout.
TQVCalcItem* TQVWindow::LinkedItemAt(QPoint point) {
    TQVScore* score = Score();
    if (!score) return nullptr;
    const QPoint d = ClientToDocument(point);
    // The item type is checked before each cast, because the static casts check nothing
    // themselves.
    auto linked = [](const TQVCalcItem& c) {
        if (!c.Item) return false;
        if (c.Item->ItemType() == itText) return !static_cast<const TQVText*>(c.Item)->SecondText.empty();
        if (c.Item->ItemType() == itImage) return !static_cast<const TQVImage*>(c.Item)->ImageText.empty();
        return false;
    };
    const int pages = LaidOutPageCount(*score);
    for (int p = 0; p < pages; ++p) {
        const TQVPagePlace* place = PagePlace(p);
        TQVCalcPage* page = LaidOutPage(*score, p);
        if (!place || !page) continue;
        if (d.x() < place->Left || d.x() >= place->Right || d.y() < place->Top || d.y() >= place->Bottom) continue;
        // From here the point is relative to the page's top left corner, and the item rectangles
        // are requested in that same frame.
        const QPoint at(d.x() - place->Left, d.y() - place->Top);
        auto holds = [&](TQVCalcItem& c) { return linked(c) && Holds(CalcItemRect(c, c.Rect, false), at); };
        for (size_t s = 0; s < page->SystemCount && s < page->Systems.size(); ++s) {
            const TQVCalcSystem& system = *page->Systems[s];
            for (int k = system.FirstColumn; k < system.FirstColumn + system.ColumnCount; ++k) {
                TQVColumnLayout* column = system.Piece ? system.Piece->GetColumnLayout(k) : nullptr;
                if (!column) continue;
                // The count may differ from the length of the vector, so the smaller of the two
                // bounds the loop.
                const size_t n = std::min<size_t>(column->ItemCount, column->Items.size());
                for (size_t i = 0; i < n; ++i)
                    if (holds(*column->Items[i])) return column->Items[i].get();
            }
        }
        const size_t n = std::min<size_t>(page->ItemCount, page->Items.size());
        // Page-level items are searched from last to first, so the later of two overlapping ones
        // wins; items in columns go in list order and come before them. Testing before the
        // decrement keeps the unsigned index valid at 0.
        for (size_t i = n; i-- > 0;)
            if (holds(*page->Items[i])) return page->Items[i].get();
    }
    return nullptr;
}

} // namespace qv
