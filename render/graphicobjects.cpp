// Free graphic objects on a page or in a measure: the common frame (pass,
// rectangle, drag offsets, selection fill and marks) and the simplest kinds:
// embedded objects, pictures, rectangles and ellipses. Lines, arcs,
// polylines, texts, page marks and chord frames have files of their own.
//
// Nothing stored in a score is ever run to draw it: a picture the drawing
// layer decodes is drawn, a metafile or an embedded object of another
// application is a placeholder box that names it.
#include "layout/layoutrecords.h"
#include "model/graphics.h"
#include "model/itemtypes.h"
#include "model/oleobject.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "platform/graphics/picture.h"
#include "render/drawers.h"
#include "render/objectdrawers.h"

#include <algorithm>

namespace qv {

// A rectangle in a measure is placed through its layout item. Without an item, even a call marked
// as in a measure falls back to the page placement.
TQVPixelRect ObjectRect(const TPageDrawContext& ctx, const TQVObjectCall& call, const TQVCalcRect& rect) {
    if (call.InMeasure && call.Item) return CalcItemRectPx(ctx, *call.Item, rect);
    return PageObjectRect(ctx, call.Item, rect);
}

// Code 1 moves the whole rectangle. Codes 2 to 9 go clockwise round the handles from the top left
// corner, and each moves just the edges its handle touches. With an offset of (10, 4), code 6 adds
// 10 to the right edge and 4 to the bottom. Other codes leave the rectangle alone. The edges are
// not put back in order if one is dragged past its opposite.
void ApplyObjectDrag(const TQVCalcItem* item, TQVPixelRect& r) {
    if (!item) return;
    const int dx = item->Offset.X, dy = item->Offset.Y;
    switch (DragCode(*item)) {
    case 1: r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; break;
    case 2: r.Left += dx, r.Top += dy; break;
    case 3: r.Top += dy; break;
    case 4: r.Right += dx, r.Top += dy; break;
    case 5: r.Right += dx; break;
    case 6: r.Right += dx, r.Bottom += dy; break;
    case 7: r.Bottom += dy; break;
    case 8: r.Left += dx, r.Bottom += dy; break;
    case 9: r.Left += dx; break;
    default: break;
    }
}

// Shifts the whole rectangle by the call's own offset. The drawers below apply it after the drag,
// to the figure and to its handles alike, so that the two stay together.
void OffsetObject(const TQVObjectCall& call, TQVPixelRect& r) {
    r = {r.Left + call.OffsetX, r.Top + call.OffsetY, r.Right + call.OffsetX, r.Bottom + call.OffsetY};
}

// The item counts as selected by either of the two tests, as an object or as a layout item. A call
// without an item is never selected.
bool ObjectSelected(const TPageDrawContext& ctx, const TQVObjectCall& call) {
    return call.Item && (IsObjectSelected(ctx, *call.Item) || IsItemSelected(ctx, *call.Item));
}

// Bytes above 6 are held at 6, so a stored 200 gives the same pen style as 6.
TQVPenStyle PenStyleOf(uint8_t style) { return static_cast<TQVPenStyle>(std::min<uint8_t>(style, 6)); }

TQVBrushStyle BrushStyleOf(uint8_t style) { return static_cast<TQVBrushStyle>(std::min<uint8_t>(style, 7)); }

// Draws a grey crossed box with the name in its top left corner. The caller passes the rectangle
// already dragged and offset.
void DrawPlaceholder(TPageDrawContext& ctx, const TQVPixelRect& r, const std::string& name) {
    TQVCanvas& g = ctx.G();
    g.SetPen(clGray, 1);
    // The clear brush leaves the inside of the box unpainted, so whatever lies beneath stays
    // visible.
    g.SetBrush(clWhite, TQVBrushStyle::Clear);
    g.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    // The right and bottom edges count as one past the last pixel. In a box from 0 to 20 the
    // diagonals therefore reach 19.
    g.Line(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
    g.Line(r.Left, r.Bottom - 1, r.Right - 1, r.Top);
    TQVFont font;
    const auto& fonts = ctx.Score->TextFonts();
    font.Name = fonts.empty() ? "Arial" : fonts[0].Name;
    // Printing uses a fixed 8 points; other window styles follow the vertical zoom, so 150 % gives
    // 12.
    font.Size = ctx.Style() == TQVWindowStyle::wsPrint ? 8 : 8.0 * ctx.ZoomY / 100;
    font.PixelsPerInch = ctx.Font.PixelsPerInch;
    font.Color = clGray;
    // The clip cuts a long name at the edge of the box. Restore must follow the text, or the clip
    // would stay on for whatever is drawn next.
    g.Save();
    g.IntersectClipRect({double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)});
    g.SetFont(font);
    g.TextOut(r.Left + 2, r.Top + 2, name);
    g.Restore();
}

namespace {

// The name of a picture the drawing layer does not show.
std::string PictureName(const TQVGraphic& graphic) {
    switch (graphic.Kind()) {
    case TQVGraphicKind::Metafile: {
        const auto& b = graphic.Bytes();
        // An enhanced metafile carries the signature " EMF" at bytes 40 to 43 of its header. The
        // size is tested first, so a shorter block is never read past its end and counts as WMF.
        const bool enhanced = b.size() >= 44 && b[40] == ' ' && b[41] == 'E' && b[42] == 'M' && b[43] == 'F';
        return enhanced ? "EMF picture" : "WMF picture";
    }
    case TQVGraphicKind::Bitmap: return "BMP picture";
    case TQVGraphicKind::Gif: return "GIF picture";
    case TQVGraphicKind::Jpeg: return "JPEG picture";
    case TQVGraphicKind::Icon: return "Icon";
    case TQVGraphicKind::Png: return "PNG picture";
    case TQVGraphicKind::Tiff: return "TIFF picture";
    default: return "Picture";
    }
}

// The box of a figure: its place and size in eighths.
TQVCalcRect BoxOf(int x, int y, int width, int height) { return {x, y, x + width, y + height}; }

void DrawOleObject(TPageDrawContext& ctx, const TQVObjectCall& call, const TQVOleObject& ole) {
    if (SkippedInPass(call, ole.Data().U8(OleRec::DrawFlags) & 1)) return;
    const TQVViewStyle vs = ctx.ViewStyle;
    const TQVCalcRect box = BoxOf(ole.GetX(vs), ole.GetY(vs), ole.Data().U16(OleRec::Width), ole.Data().U16(OleRec::Height));
    // In a measure the item's own layout rectangle is used and the box is ignored. The box counts
    // only for an object placed on the page.
    TQVPixelRect r = call.InMeasure && call.Item ? CalcItemRectPx(ctx, *call.Item) : PageObjectRect(ctx, call.Item, box);
    ApplyObjectDrag(call.Item, r);
    OffsetObject(call, r);
    // This system runs no other application: the object's stored data stays
    // as it is, and a box names the object.
    DrawPlaceholder(ctx, r, ole.Container().ObjectName());
    if (call.Item && ObjectSelected(ctx, call)) {
        // The handles start again from the item's layout rectangle instead of reusing r, so they
        // need the same drag and offset applied once more. The other drawers in this file do the
        // same.
        TQVPixelRect marks = CalcItemRectPx(ctx, *call.Item);
        ApplyObjectDrag(call.Item, marks);
        OffsetObject(call, marks);
        DrawHandles8(ctx, marks);
    }
}

void DrawImage(TPageDrawContext& ctx, const TQVObjectCall& call, TQVImage& image) {
    const uint8_t flags = image.Data().U8(ImageRec::DrawFlags);
    if (SkippedInPass(call, flags & 1)) return;
    const TQVViewStyle vs = ctx.ViewStyle;
    TQVPixelRect r = ObjectRect(
        ctx, call,
        BoxOf(image.GetX(vs), image.GetY(vs), image.Data().U16(ImageRec::Width), image.Data().U16(ImageRec::Height)));
    // The fill comes before the picture, so it lies beneath it, and it covers the rectangle as it
    // was before drag and offset. Objects in a measure get no fill here.
    if (!call.InMeasure && call.Item && IsObjectSelected(ctx, *call.Item)) FillSelection(ctx, r);
    ApplyObjectDrag(call.Item, r);
    OffsetObject(call, r);
    TQVGraphic* graphic = image.Picture.Graphic();
    if (graphic && !graphic->Empty()) {
        // Set on the picture object itself before each drawing, so the flag byte decides every
        // time and no earlier value is kept.
        graphic->Transparent = (flags & 0x20) != 0;
        TQVRectF target{double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)};
        // Bit 0x40 stretches the picture to the frame. Without it the picture keeps its own size
        // times the zoom, and bit 0x80 centres it, otherwise it starts at the frame's top left.
        // For example, 200 pixels at 150 % are 300 wide; centred in a frame from 100 to 500 they
        // run from 150 to 450.
        if (!(flags & 0x40)) {
            const int w = graphic->Width() * ctx.ZoomX / 100, h = graphic->Height() * ctx.ZoomY / 100;
            if (flags & 0x80)
                target = {double((r.Left + r.Right - w) / 2), double((r.Top + r.Bottom - h) / 2),
                          double((r.Left + r.Right + w) / 2), double((r.Top + r.Bottom + h) / 2)};
            else
                target = {double(r.Left), double(r.Top), double(r.Left + w), double(r.Top + h)};
        }
        // A graphic can hold data and still have no decoded image, so this is tested apart from
        // Empty().
        if (!graphic->Image().isNull()) {
            // At its own size the picture shows within its frame only: a
            // larger one is cut at the frame, not drawn over the music.
            const bool clipped = !(flags & 0x40);
            if (clipped) {
                ctx.G().Save();
                ctx.G().IntersectClipRect({double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)});
            }
            ctx.G().StretchDraw(target, *graphic);
            if (clipped) ctx.G().Restore();
        } else {
            // A metafile, or a picture too large for the drawing layer or
            // not readable: its box, at the object's size when it has none.
            TQVPixelRect box{int(target.Left), int(target.Top), int(target.Right), int(target.Bottom)};
            // A picture that reports no width or height gives an empty target, in which the
            // placeholder could not be seen; the object's frame takes its place.
            if (box.Right <= box.Left || box.Bottom <= box.Top) box = r;
            DrawPlaceholder(ctx, box, PictureName(*graphic));
        }
    }
    if (call.Item && ObjectSelected(ctx, call)) {
        TQVPixelRect marks = CalcItemRectPx(ctx, *call.Item);
        ApplyObjectDrag(call.Item, marks);
        OffsetObject(call, marks);
        DrawHandles8(ctx, marks);
    }
}

// Draws rectangles and ellipses in two steps, the inside first and the outline over it, so that
// the fill does not cover the line. Either step can drop out: brush style 1 skips the fill, a
// clear pen the outline.
void DrawBoxFigure(TPageDrawContext& ctx, const TQVObjectCall& call, const TQVRectangle& figure) {
    const TQVRecord& d = figure.Data();
    if (SkippedInPass(call, d.U8(RectRec::DrawFlags) & 1)) return;
    const TQVViewStyle vs = ctx.ViewStyle;
    TQVPixelRect r =
        ObjectRect(ctx, call, BoxOf(figure.GetX(vs), figure.GetY(vs), d.U16(RectRec::Width), d.U16(RectRec::Height)));
    if (!call.InMeasure && call.Item && IsObjectSelected(ctx, *call.Item)) FillSelection(ctx, r);
    ApplyObjectDrag(call.Item, r);
    OffsetObject(call, r);
    const bool ellipse = figure.ItemType() == itEllipse;
    TQVCanvas& g = ctx.G();
    const uint8_t fill = d.U8(RectRec::BrushStyle);
    if (fill != 1) {
        g.SetBrush(d.U32(RectRec::FillColor), BrushStyleOf(fill));
        if (ellipse) g.FillEllipse(r.Left, r.Top, r.Right, r.Bottom);
        else g.FillRect(r.Left, r.Top, r.Right, r.Bottom);
    }
    const TQVPenStyle pen = PenStyleOf(d.U8(RectRec::PenStyle));
    if (pen != TQVPenStyle::Clear) {
        g.SetPen(d.U32(RectRec::LineColor), figure.LineWidth() * ctx.ZoomScale / 10000, pen);
        // The fill's brush is still set at this point. A clear one keeps the outline call from
        // painting over the inside just filled.
        g.SetBrush(clWhite, TQVBrushStyle::Clear);
        if (ellipse) g.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
        else g.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    }
    if (call.Item && ObjectSelected(ctx, call)) {
        TQVPixelRect marks = CalcItemRectPx(ctx, *call.Item);
        ApplyObjectDrag(call.Item, marks);
        OffsetObject(call, marks);
        DrawHandles8(ctx, marks);
    }
}

} // namespace

// Sends an element to the drawer of its type. The layout item may be null, in which case the
// drawers here skip drag, selection fill and handles. Types without a case draw nothing.
void DrawGraphicObjects(TPageDrawContext& ctx, TQVItem* element, TQVCalcItem* item, int offsetX, int offsetY,
                        int pass, bool inMeasure) {
    if (!element) return;
    // Bundles the arguments for the drawers. Any pass other than 0 counts as the same second pass,
    // since only true or false is kept.
    const TQVObjectCall call{element, item, offsetX, offsetY, pass != 0, inMeasure};
    switch (element->ItemType()) {
    case itChordFrame: DrawPageChordFrame(ctx, call); break;
    case itOleObject:
        // The type byte alone does not prove the class. If the two disagree the cast gives null
        // and the element is passed over. Images and box figures are handled the same way.
        if (auto* ole = dynamic_cast<TQVOleObject*>(element)) DrawOleObject(ctx, call, *ole);
        break;
    case itText: DrawTextObject(ctx, call); break;
    case itImage:
        if (auto* image = dynamic_cast<TQVImage*>(element)) DrawImage(ctx, call, *image);
        break;
    case itLine: DrawLineObject(ctx, call); break;
    case itRectangle:
    case itEllipse:
        if (auto* figure = dynamic_cast<TQVRectangle*>(element)) DrawBoxFigure(ctx, call, *figure);
        break;
    case itArc:
    case itPie:
    case itArcChord: DrawArcObject(ctx, call); break;
    case itPolyline:
    case itCurve: DrawPolylineObject(ctx, call); break;
    case itPageMark: DrawPageMarkObject(ctx, call); break;
    default: break;
    }
}

} // namespace qv
