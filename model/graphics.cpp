/*
 * Keeps free drawing objects (images, lines, box figures and polylines) as raw records in FData,
 * read and written at fixed byte offsets, and moves them between streams, property ids and other
 * objects. Most positions exist twice, for the score and for the part views, and a view style
 * picks the one to use. Rectangles, arcs and polylines share one set of accessors, driven by an
 * offset table that each class hands to its base at construction. Loading and saving walk numbered
 * sections in the same order, so the two sides must change together. Polylines also hold four
 * point arrays beside the record, whose length has to agree with the count stored in it.
 */
#include "model/graphics.h"

#include "model/block.h"
#include "model/elementfields.h"
#include "model/routines.h"
#include "platform/base/units.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

namespace {

// Products and sums of the point arrangement wrap at 16 bits.
int16_t W16(int64_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }

} // namespace

// --- the picture block ---------------------------------------------------------

void WritePictureBlock(TQVStream& stream, const TQVPicture& picture) {
    const TQVGraphic* graphic = picture.Graphic();
    // ReadPictureBlock accepts no other tag. The header is eight bytes in every branch below, so a
    // reader can step over the block by its length even when there is no picture.
    stream.WriteU16(1);
    if (!graphic || graphic->Kind() == TQVGraphicKind::None) {
        stream.WriteU16(PictureKind::None);
        stream.WriteU32(0);
        return;
    }
    if (graphic->Kind() == TQVGraphicKind::Tiff) {
        // The block has no number for TIFF: the decoded image goes as PNG.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A failed encode may leave partial bytes in the buffer, so they are dropped; an empty
        // array then gives kind None with length 0 instead of a broken PNG.
        if (graphic->Image().isNull() || !graphic->Image().save(&buffer, "PNG")) png.clear();
        stream.WriteU16(png.isEmpty() ? PictureKind::None : static_cast<uint16_t>(TQVGraphicKind::Png));
        stream.WriteU32(static_cast<uint32_t>(png.size()));
        if (!png.isEmpty()) stream.WriteBuffer(png.constData(), static_cast<size_t>(png.size()));
        return;
    }
    stream.WriteU16(static_cast<uint16_t>(graphic->Kind()));
    // The size of the graphic is not known until it has been written, so a zero holds the place of
    // the length and is overwritten afterwards. The stream must therefore allow seeking back.
    const int64_t lengthAt = stream.Position();
    stream.WriteU32(0);
    graphic->SaveToStream(stream);
    const int64_t end = stream.Position();
    stream.SetPosition(lengthAt);
    // The 4 takes out the length field itself: with the field at 4 and 100 bytes of graphic, end
    // is 108 and the stored length is 100.
    stream.WriteU32(static_cast<uint32_t>(end - lengthAt - 4));
    // Without the return to the end, the next section would be written over the graphic.
    stream.SetPosition(end);
}

void ReadPictureBlock(TQVStream& stream, TQVPicture& picture) {
    const uint16_t tag = stream.ReadU16();
    const uint16_t kind = stream.ReadU16();
    const uint32_t length = stream.ReadU32();
    // A length beyond what is left is damage: nothing is read or allocated.
    stream.CheckAvailable(length);
    // Kind 0, which the writer uses for no picture, is below First and is also handled here. The
    // payload is skipped by its length so that the stream stands at the next section.
    if (tag != 1 || kind < PictureKind::First || kind > PictureKind::Last) {
        stream.Skip(length);
        return;
    }
    TQVGraphic* graphic = picture.NewGraphic(static_cast<TQVGraphicKind>(kind));
    // With length 0 the new graphic of the given kind stays as NewGraphic made it.
    if (length > 0) graphic->LoadFromStream(stream, length);
}

// --- TQVImage ------------------------------------------------------------------

TQVImage::TQVImage(TQVObject* owner) : TQVItem(owner) {
    FItemType = itImage;
    SetDataSize(ImageRec::Size);
}

// Copies member by member, so the plug-in wrapper, which was built with a pointer to this object,
// stays bound to it. A source of another class goes to the base class.
void TQVImage::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVImage*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    SetType(other->ItemType());
    FData = other->FData;
    Picture.Assign(other->Picture);
    ImageText = other->ImageText;
}

// Each accessor names two record offsets, the score field and then the part field; the view style
// decides between them.
int16_t TQVImage::GetX(TQVViewStyle s) const { return GetViewI16(FData, s, ImageRec::X, ImageRec::PartX); }
int16_t TQVImage::GetY(TQVViewStyle s) const { return GetViewI16(FData, s, ImageRec::Y, ImageRec::PartY); }
void TQVImage::SetX(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, ImageRec::X, ImageRec::PartX, v); }
void TQVImage::SetY(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, ImageRec::Y, ImageRec::PartY, v); }

// Sections are read in the order SaveToStream writes them. A section the block does not have
// leaves its member as it was before the load.
void TQVImage::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (block.Has(2)) ReadPictureBlock(stream, Picture);
        if (block.Has(3)) ReadScoreString(stream, ImageText);
    });
}

void TQVImage::SaveToStream(TQVStream& stream) const {
    // The 3 is the number of sections that follow: record, picture and text. Adding one means
    // raising it and adding a matching Has test in LoadFromStream.
    TQVBlockWriter block(stream, 3);
    WriteRecordSection(stream, FData);
    WritePictureBlock(stream, Picture);
    WriteScoreString(stream, ImageText);
    block.Finish();
}

void TQVImage::GetPropertyIds(std::vector<int>& list) const {
    AddPropertyIds(*this, list, {piOffsetX, piOffsetY, piWidth, piHeight, piOnEveryPage}, 4);
}

TQVVariant TQVImage::GetPropertyValue(TQVViewStyle vs, uint8_t id) const {
    switch (id) {
    case piOffsetX: return GetX(vs);
    case piOffsetY: return GetY(vs);
    case piWidth: return FData.U16(ImageRec::Width);
    case piHeight: return FData.U16(ImageRec::Height);
    // Page 0 in the record stands for every page.
    case piOnEveryPage: return FData.U16(ImageRec::Page) == 0;
    default: return {};
    }
}

void TQVImage::SetPropertyValue(TQVViewStyle vs, uint8_t id, const TQVVariant& value) {
    // Converted once for the numeric ids; the flag goes through VariantToBool instead. The casts
    // below keep the low 16 bits, so 70000 is stored as 4464.
    const int64_t n = VariantToInt(value);
    switch (id) {
    case piOffsetX: SetX(vs, static_cast<int16_t>(n)); break;
    case piOffsetY: SetY(vs, static_cast<int16_t>(n)); break;
    case piWidth: FData.SetU16(ImageRec::Width, static_cast<uint16_t>(n)); break;
    case piHeight: FData.SetU16(ImageRec::Height, static_cast<uint16_t>(n)); break;
    case piOnEveryPage: SetOnEveryPage(*this, ImageRec::Page, VariantToBool(value)); break;
    default: break;
    }
}

// --- TQVPenItem ----------------------------------------------------------------

TQVPenItem::TQVPenItem(TQVObject* owner, uint16_t size, size_t lineWidth, size_t lineWidthByte)
    : TQVItem(owner), FLineWidthOffset(lineWidth), FLineWidthByteOffset(lineWidthByte) {
    SetDataSize(size);
}

// Both fields change together because FixLineWidth falls back on the byte when the float is 0.
void TQVPenItem::SetLineWidth(float width) { SetSingleWithByte(FData, FLineWidthOffset, FLineWidthByteOffset, width); }

// A float width other than 0 wins over the byte. With float 0 and byte 3 the width becomes 3.0;
// with both 0 it stays 0.
void TQVPenItem::FixLineWidth() {
    if (FData.Single(FLineWidthOffset) == 0) FData.SetSingle(FLineWidthOffset, FData.U8(FLineWidthByteOffset));
}

void TQVPenItem::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        // Has to follow the record read, since it looks at the two width fields that were just
        // loaded.
        FixLineWidth();
    });
}

void TQVPenItem::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 1);
    WriteRecordSection(stream, FData);
    block.Finish();
}

// --- TQVLine -------------------------------------------------------------------

TQVLine::TQVLine(TQVObject* owner) : TQVPenItem(owner, LineRec::Size, LineRec::LineWidth, LineRec::LineWidthByte) {
    FItemType = itLine;
}

// The record holds all the line's geometry and pen fields, so type and record are enough. The
// width offsets of the base need no copying: every TQVLine is constructed with the same ones.
void TQVLine::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVLine*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    SetType(other->ItemType());
    FData = other->FData;
}

int16_t TQVLine::GetX1(TQVViewStyle s) const { return GetViewI16(FData, s, LineRec::X1, LineRec::PartX1); }
int16_t TQVLine::GetY1(TQVViewStyle s) const { return GetViewI16(FData, s, LineRec::Y1, LineRec::PartY1); }
// Moving the start point in one view also moves the end point seen in the part views, because that
// is derived from the difference of the two starts. To place both ends in a part view, set the
// start first and the end after it.
void TQVLine::SetX1(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, LineRec::X1, LineRec::PartX1, v); }
void TQVLine::SetY1(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, LineRec::Y1, LineRec::PartY1, v); }

int16_t TQVLine::GetX2(TQVViewStyle s) const {
    const int16_t x2 = FData.I16(LineRec::X2);
    if (!IsPartViewStyle(s)) return x2;
    // With X1 100, PartX1 130 and X2 200 the shift is 30 and the part view gets 230. If the score
    // start then moves to 110, the shift is 20 and the part view gets 220.
    return W16(x2 + FData.I16(LineRec::PartX1) - FData.I16(LineRec::X1));
}

int16_t TQVLine::GetY2(TQVViewStyle s) const {
    const int16_t y2 = FData.I16(LineRec::Y2);
    if (!IsPartViewStyle(s)) return y2;
    return W16(y2 + FData.I16(LineRec::PartY1) - FData.I16(LineRec::Y1));
}

// In a part view the end point is the score end point moved by the start
// point's shift; setting it there sets the score end point that gives it.
void TQVLine::SetX2(TQVViewStyle s, int16_t v) {
    // The inverse of GetX2: with a shift of 30, setting 230 stores 200. The field is shared, so
    // the end point in the score moves as well.
    if (IsPartViewStyle(s)) v = W16(v - (FData.I16(LineRec::PartX1) - FData.I16(LineRec::X1)));
    FData.SetI16(LineRec::X2, v);
}

void TQVLine::SetY2(TQVViewStyle s, int16_t v) {
    if (IsPartViewStyle(s)) v = W16(v - (FData.I16(LineRec::PartY1) - FData.I16(LineRec::Y1)));
    FData.SetI16(LineRec::Y2, v);
}

void TQVLine::GetDrawnPoints(TQVViewStyle s, int& x1, int& y1, int& x2, int& y2) const {
    x1 = GetX1(s);
    y1 = GetY1(s);
    x2 = GetX2(s);
    y2 = GetY2(s);
    // The low three bits hold the orientation; values other than 1 and 2 leave the points as they
    // are. The stored points are not changed, so a line set back to free regains its slant. The
    // middle is an integer division: 10 and 15 give 12.
    switch (FData.U8(LineRec::Orientation) & 7) {
    case 1: x1 = x2 = (x1 + x2) / 2; break;
    case 2: y1 = y2 = (y1 + y2) / 2; break;
    default: break;
    }
}

void TQVLine::GetPropertyIds(std::vector<int>& list) const {
    AddPropertyIds(
        *this, list,
        {piX1, piY1, piX2, piY2, piLineColor, piLineStyle, piLineWidth, piOrientation, piOnEveryPage}, 7);
}

TQVVariant TQVLine::GetPropertyValue(TQVViewStyle vs, uint8_t id) const {
    switch (id) {
    case piX1: return GetX1(vs);
    case piY1: return GetY1(vs);
    case piX2: return GetX2(vs);
    case piY2: return GetY2(vs);
    case piLineColor: return FData.I32(LineRec::LineColor);
    case piLineStyle: return FData.U8(LineRec::PenStyle);
    case piLineWidth: return static_cast<double>(LineWidth());
    case piOnEveryPage: return FData.U16(LineRec::Page) == 0;
    // Masked as in GetDrawnPoints, so the upper bits of the byte do not show up in the property.
    case piOrientation: return static_cast<uint8_t>(FData.U8(LineRec::Orientation) & 7);
    default: return {};
    }
}

void TQVLine::SetPropertyValue(TQVViewStyle vs, uint8_t id, const TQVVariant& value) {
    const int64_t n = VariantToInt(value);
    switch (id) {
    case piX1: SetX1(vs, static_cast<int16_t>(n)); break;
    case piY1: SetY1(vs, static_cast<int16_t>(n)); break;
    case piX2: SetX2(vs, static_cast<int16_t>(n)); break;
    case piY2: SetY2(vs, static_cast<int16_t>(n)); break;
    case piLineColor: FData.SetI32(LineRec::LineColor, static_cast<int32_t>(n)); break;
    case piLineStyle: FData.SetU8(LineRec::PenStyle, static_cast<uint8_t>(n)); break;
    // Takes the variant as a float, since n has already lost the fraction of a width such as 0.5.
    case piLineWidth: SetLineWidth(static_cast<float>(VariantToFloat(value))); break;
    case piOnEveryPage: SetOnEveryPage(*this, LineRec::Page, VariantToBool(value)); break;
    case piOrientation: SetBits(FData, LineRec::Orientation, 7, 0, static_cast<uint32_t>(n)); break;
    default: break;
    }
}

// --- TQVBoxItem ----------------------------------------------------------------

TQVBoxItem::TQVBoxItem(TQVObject* owner, const TLayout& layout)
    : TQVPenItem(owner, layout.Size, layout.LineWidth, layout.LineWidthByte), FLayout(layout) {}

// The offsets come from FLayout, so the same code serves records that keep these fields in
// different places; the part position is at 26 in a rectangle and at 34 in an arc.
int16_t TQVBoxItem::GetX(TQVViewStyle s) const { return GetViewI16(FData, s, FLayout.X, FLayout.PartX); }
int16_t TQVBoxItem::GetY(TQVViewStyle s) const { return GetViewI16(FData, s, FLayout.Y, FLayout.PartY); }
void TQVBoxItem::SetX(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, FLayout.X, FLayout.PartX, v); }
void TQVBoxItem::SetY(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, FLayout.Y, FLayout.PartY, v); }

// The caller must already have checked that the source is of its own class. The cast here accepts
// any box figure, though the records differ in size and layout, and throws std::bad_cast for
// anything else.
void TQVBoxItem::CopyFrom(const TQVObject& source) {
    const auto& other = dynamic_cast<const TQVBoxItem&>(source);
    SetType(other.ItemType());
    FData = other.FData;
}

// For an id that is not common to the box figures it returns false and leaves result untouched.
// The callers pass in an empty variant, so an unknown id reads as empty.
bool TQVBoxItem::GetCommonProperty(TQVViewStyle vs, uint8_t id, TQVVariant& result) const {
    switch (id) {
    case piOffsetX: result = GetX(vs); return true;
    case piOffsetY: result = GetY(vs); return true;
    case piWidth: result = FData.U16(FLayout.Width); return true;
    case piHeight: result = FData.U16(FLayout.Height); return true;
    case piLineColor: result = FData.I32(FLayout.LineColor); return true;
    case piFillColor: result = FData.I32(FLayout.FillColor); return true;
    case piLineStyle: result = FData.U8(FLayout.PenStyle); return true;
    case piBrushStyle: result = FData.U8(FLayout.BrushStyle); return true;
    case piLineWidth: result = static_cast<double>(LineWidth()); return true;
    case piOnEveryPage: result = FData.U16(FLayout.Page) == 0; return true;
    default: return false;
    }
}

// Returns false, with nothing stored, for an id outside the common set. The figures handle their
// own ids first and pass the rest here.
bool TQVBoxItem::SetCommonProperty(TQVViewStyle vs, uint8_t id, const TQVVariant& value) {
    const int64_t n = VariantToInt(value);
    switch (id) {
    case piOffsetX: SetX(vs, static_cast<int16_t>(n)); return true;
    case piOffsetY: SetY(vs, static_cast<int16_t>(n)); return true;
    case piWidth: FData.SetU16(FLayout.Width, static_cast<uint16_t>(n)); return true;
    case piHeight: FData.SetU16(FLayout.Height, static_cast<uint16_t>(n)); return true;
    case piLineColor: FData.SetI32(FLayout.LineColor, static_cast<int32_t>(n)); return true;
    case piFillColor: FData.SetI32(FLayout.FillColor, static_cast<int32_t>(n)); return true;
    case piLineStyle: FData.SetU8(FLayout.PenStyle, static_cast<uint8_t>(n)); return true;
    case piBrushStyle: FData.SetU8(FLayout.BrushStyle, static_cast<uint8_t>(n)); return true;
    case piLineWidth: SetLineWidth(static_cast<float>(VariantToFloat(value))); return true;
    case piOnEveryPage: SetOnEveryPage(*this, FLayout.Page, VariantToBool(value)); return true;
    default: return false;
    }
}

// --- TQVRectangle --------------------------------------------------------------

namespace R = RectRec;

// Declared ahead because the constructor needs the table, which is defined with the others at the
// end.
static const TQVBoxItem::TLayout& RectLayout();

TQVRectangle::TQVRectangle(TQVObject* owner) : TQVBoxItem(owner, RectLayout()) { FItemType = itRectangle; }

void TQVRectangle::Assign(const TQVObject& source) {
    if (dynamic_cast<const TQVRectangle*>(&source)) CopyFrom(source);
    else TQVItem::Assign(source);
}

void TQVRectangle::GetPropertyIds(std::vector<int>& list) const {
    AddPropertyIds(*this, list,
                   {piOffsetX, piOffsetY, piWidth, piHeight, piLineColor, piLineStyle, piLineWidth,
                    piFillColor, piBrushStyle, piOnEveryPage},
                   9);
}

TQVVariant TQVRectangle::GetPropertyValue(TQVViewStyle vs, uint8_t id) const {
    TQVVariant result;
    GetCommonProperty(vs, id, result);
    return result;
}

void TQVRectangle::SetPropertyValue(TQVViewStyle vs, uint8_t id, const TQVVariant& value) {
    SetCommonProperty(vs, id, value);
}

// --- TQVArc --------------------------------------------------------------------

static const TQVBoxItem::TLayout& ArcLayout();

TQVArc::TQVArc(TQVObject* owner) : TQVBoxItem(owner, ArcLayout()) { FItemType = itArc; }

void TQVArc::Assign(const TQVObject& source) {
    if (dynamic_cast<const TQVArc*>(&source)) CopyFrom(source);
    else TQVItem::Assign(source);
}

void TQVArc::GetPropertyIds(std::vector<int>& list) const {
    AddPropertyIds(*this, list,
                   {piOffsetX, piOffsetY, piWidth, piHeight, piX1, piY1, piX2, piY2, piLineColor, piLineStyle,
                    piLineWidth, piFillColor, piBrushStyle, piOnEveryPage},
                   13);
}

TQVVariant TQVArc::GetPropertyValue(TQVViewStyle vs, uint8_t id) const {
    // Maps four ids onto four adjacent 16-bit fields, which needs the ids to be consecutive in the
    // order X1, Y1, X2, Y2. For piX2 the offset is 8 + 2 * 2 = 12, the field EndX. The view style
    // plays no part.
    if (id >= piX1 && id <= piY2) return FData.I16(ArcRec::StartX + 2 * static_cast<size_t>(id - piX1));
    TQVVariant result;
    GetCommonProperty(vs, id, result);
    return result;
}

void TQVArc::SetPropertyValue(TQVViewStyle vs, uint8_t id, const TQVVariant& value) {
    if (id >= piX1 && id <= piY2) {
        FData.SetI16(ArcRec::StartX + 2 * static_cast<size_t>(id - piX1),
                     static_cast<int16_t>(VariantToInt(value)));
        return;
    }
    SetCommonProperty(vs, id, value);
}

// --- TQVPolyline ---------------------------------------------------------------

static const TQVBoxItem::TLayout& PolylineLayout();

TQVPolyline::TQVPolyline(TQVObject* owner) : TQVBoxItem(owner, PolylineLayout()) { FItemType = itPolyline; }

void TQVPolyline::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVPolyline*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    // The record brings the point count with it, so the four arrays must be copied too or the
    // count would no longer match them.
    CopyFrom(source);
    FX = other->FX;
    FY = other->FY;
    FPartX = other->FPartX;
    FPartY = other->FPartY;
}

// Keeps the four arrays at one length, which lets other methods test the size of one and index
// another. Points at the front survive. The count in the record is left to the caller, and count
// must not be negative.
void TQVPolyline::ResizePoints(int count) {
    for (auto* a : {&FX, &FY, &FPartX, &FPartY}) a->resize(static_cast<size_t>(count), 0);
}

void TQVPolyline::SetPointCount(int count) {
    count = std::clamp(count, 3, MaxPoints);
    // Both the record and the arrays are compared, because a count in the record alone does not
    // prove that the arrays have that length.
    if (count == PointCount() && static_cast<int>(FX.size()) == count) return;
    ResizePoints(count);
    FData.SetI32(PolylineRec::PointCount, count);
}

// Unlike the other box figures, a polyline has its own size for the part views, so width and
// height do not go through the common property code.
uint16_t TQVPolyline::GetWidth(TQVViewStyle s) const {
    return FData.U16(ViewOffset(s, PolylineRec::Width, PolylineRec::PartWidth));
}
uint16_t TQVPolyline::GetHeight(TQVViewStyle s) const {
    return FData.U16(ViewOffset(s, PolylineRec::Height, PolylineRec::PartHeight));
}
void TQVPolyline::SetWidth(TQVViewStyle s, uint16_t v) {
    // The cast keeps the bits: 40000 is stored as -25536 and GetWidth reads it back unsigned as
    // 40000. Points do not move here, only in ArrangePoints.
    SetViewI16(FData, s, PolylineRec::Width, PolylineRec::PartWidth, static_cast<int16_t>(v));
}
void TQVPolyline::SetHeight(TQVViewStyle s, uint16_t v) {
    SetViewI16(FData, s, PolylineRec::Height, PolylineRec::PartHeight, static_cast<int16_t>(v));
}

int16_t TQVPolyline::GetPointX(int index, TQVViewStyle s) const {
    const auto& a = Xs(s);
    index = std::max(index, 0);
    return index < static_cast<int>(a.size()) && index < PointCount() ? a[static_cast<size_t>(index)] : 0;
}

int16_t TQVPolyline::GetPointY(int index, TQVViewStyle s) const {
    const auto& a = Ys(s);
    index = std::max(index, 0);
    return index < static_cast<int>(a.size()) && index < PointCount() ? a[static_cast<size_t>(index)] : 0;
}

void TQVPolyline::SetPointX(int index, TQVViewStyle s, int16_t v) {
    index = std::max(index, 0);
    if (index >= PointCount() || index >= static_cast<int>(FX.size())) return;
    // Writing for all views has to fill both arrays, since Xs returns a single one.
    if (s == TQVViewStyle::vsAll) FX[static_cast<size_t>(index)] = FPartX[static_cast<size_t>(index)] = v;
    else Xs(s)[static_cast<size_t>(index)] = v;
}

void TQVPolyline::SetPointY(int index, TQVViewStyle s, int16_t v) {
    index = std::max(index, 0);
    if (index >= PointCount() || index >= static_cast<int>(FY.size())) return;
    if (s == TQVViewStyle::vsAll) FY[static_cast<size_t>(index)] = FPartY[static_cast<size_t>(index)] = v;
    else Ys(s)[static_cast<size_t>(index)] = v;
}

void TQVPolyline::ArrangePoints(TQVViewStyle s, int from) {
    const int n = std::min<int>(PointCount(), static_cast<int>(FX.size()));
    // Also keeps the zigzag division valid: with two points 2 * n - 4 would be 0.
    if (n < 3) return;
    // One call arranges one view. Callers that want both call it twice, as SetPropertyValue does.
    if (s == TQVViewStyle::vsAll) s = TQVViewStyle::vsComposition;
    auto& xs = Xs(s);
    auto& ys = Ys(s);
    const int w = GetWidth(s);
    const int h = GetHeight(s);
    from = std::max(from, 0);
    switch (FData.U8(PolylineRec::Shape)) {
    case 0: {
        // The ends sit at half height and the inner points alternate between top and bottom, at
        // odd multiples of the step. Width 100, height 40 and 4 points give step 25 and (0,20),
        // (25,0), (75,40), (100,20).
        const int step = w / (2 * n - 4);
        auto x = [&](int i) { return W16(static_cast<int64_t>(W16(2 * i - 1)) * step); };
        auto y = [&](int i) { return static_cast<int16_t>(i % 2 == 1 ? 0 : h); };
        if (from <= 1) {
            xs[0] = 0;
            ys[0] = static_cast<int16_t>(h / 2);
            for (int i = 1; i <= n - 2; ++i) {
                xs[i] = x(i);
                ys[i] = y(i);
            }
        } else {
            // A new count changes the step, so kept points need a new x but hold their y. The
            // former last point, from - 1, stood at half height and now needs an inner y too.
            // Growing from 4 to 6 points at width 100 gives step 12: points 1 and 2 get x 12 and
            // 36, points 3 and 4 get both values, and the end lands on 96.
            for (int i = 1; i <= std::min(from - 2, n - 2); ++i) xs[i] = x(i);
            for (int i = std::max(from - 1, 1); i <= n - 2; ++i) {
                xs[i] = x(i);
                ys[i] = y(i);
            }
        }
        xs[n - 1] = W16(static_cast<int64_t>(W16(2 * n - 4)) * step);
        ys[n - 1] = static_cast<int16_t>(h / 2);
        break;
    }
    case 1: {
        // Spreads the points evenly on the ellipse inside the box, starting at the left. Every
        // angle depends on n, so from is ignored and all points are set. Width 100, height 40 and
        // 4 points give (0,20), (50,0), (100,20), (50,40).
        const int hw = w / 2;
        const int hh = h / 2;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * i / n;
            xs[i] = W16(hw + W16(Round(std::cos(a) * -hw)));
            ys[i] = W16(hh + W16(Round(std::sin(a) * -hh)));
        }
        break;
    }
    default: {
        const int stepX = w / n;
        const int stepY = h / n;
        int x = 0;
        int level = h / 2;
        // Added points carry on from the last kept one: its x plus one step, alternating around
        // its y rather than around half the height.
        if (from > 0) {
            x = W16(GetPointX(from - 1, s) + stepX);
            level = GetPointY(from - 1, s);
        }
        for (int j = from; j < n; ++j) {
            xs[j] = static_cast<int16_t>(x);
            ys[j] = W16(j % 2 == 0 ? level - stepY : level + stepY);
            x = W16(x + stepX);
        }
        // The box is fitted to the points, so its size can change. Width 100, height 40 and 4
        // points from 0 give (0,10), (25,30), (50,10), (75,30) and a box of 75 by 30. A maximum of
        // 0 or less leaves that size alone.
        const int maxX = *std::max_element(xs.begin(), xs.begin() + n);
        const int maxY = *std::max_element(ys.begin(), ys.begin() + n);
        if (maxX > 0) SetWidth(s, static_cast<uint16_t>(maxX));
        if (maxY > 0) SetHeight(s, static_cast<uint16_t>(maxY));
        break;
    }
    }
}

bool TQVPolyline::IsClosedFigure() const {
    // Any brush other than 1 closes the figure even when the closed bit is off.
    return FData.U8(PolylineRec::BrushStyle) != 1 || FData.Bit(PolylineRec::DrawFlags, 4);
}

void TQVPolyline::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (block.Has(2)) {
            const uint16_t n = stream.ReadU16();
            // Eight bytes a point, for four 16-bit values; checked before the arrays grow, so a
            // damaged count cannot cause a large allocation.
            stream.CheckAvailable(n, 8);
            ResizePoints(n);
            // The values are stored array by array, not point by point: all x, all y, then the
            // same for the part views.
            for (auto* a : {&FX, &FY, &FPartX, &FPartY})
                for (int16_t& v : *a) v = stream.ReadI16();
            // The count of the section replaces the one read with the record. It is set before
            // SetPointCount, which compares against it and pads short figures with points at 0.
            FData.SetI32(PolylineRec::PointCount, n);
            if (n < 3) SetPointCount(3);
        } else {
            // No point section: as many points as the record says, at 0.
            const int count = std::clamp(PointCount(), 0, MaxPoints);
            ResizePoints(count);
            FData.SetI32(PolylineRec::PointCount, count);
        }
        // This override does not call the one in TQVPenItem, so the width has to be completed here
        // as well.
        FixLineWidth();
    });
}

void TQVPolyline::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 2);
    WriteRecordSection(stream, FData);
    // Limited to the length of the arrays, so the loops below stay inside them. The record written
    // above keeps its own count; on loading, this one takes over.
    const auto n = static_cast<uint16_t>(std::min<size_t>(static_cast<uint16_t>(PointCount()), FX.size()));
    stream.WriteU16(n);
    for (const auto* a : {&FX, &FY, &FPartX, &FPartY})
        for (uint16_t i = 0; i < n; ++i) stream.WriteI16((*a)[i]);
    block.Finish();
}

void TQVPolyline::GetPropertyIds(std::vector<int>& list) const {
    AddPropertyIds(*this, list,
                   {piOffsetX, piOffsetY, piWidth, piHeight, piShape, piClosed, piLineColor, piLineStyle,
                    piLineWidth, piFillColor, piBrushStyle, piPointCount, piOnEveryPage},
                   12);
}

TQVVariant TQVPolyline::GetPropertyValue(TQVViewStyle vs, uint8_t id) const {
    switch (id) {
    case piWidth: return GetWidth(vs);
    case piHeight: return GetHeight(vs);
    case piPointCount: return PointCount();
    case piShape: {
        const uint8_t shape = FData.U8(PolylineRec::Shape);
        // The property numbers the shapes differently from the record: zigzag 0 reads as 1,
        // ellipse 1 as 2 and any other value as 0. The table in SetPropertyValue is the inverse
        // and must change with it.
        return static_cast<uint8_t>(shape == 0 ? 1 : shape == 1 ? 2 : 0);
    }
    // Reports the stored bit, which can be false while IsClosedFigure returns true because of the
    // brush.
    case piClosed: return FData.Bit(PolylineRec::DrawFlags, 4);
    default: {
        TQVVariant result;
        GetCommonProperty(vs, id, result);
        return result;
    }
    }
}

void TQVPolyline::SetPropertyValue(TQVViewStyle vs, uint8_t id, const TQVVariant& value) {
    const int64_t n = VariantToInt(value);
    switch (id) {
    case piWidth: SetWidth(vs, static_cast<uint16_t>(n)); break;
    case piHeight: SetHeight(vs, static_cast<uint16_t>(n)); break;
    case piPointCount: {
        // Read before the change, since ArrangePoints needs the old count to know where the added
        // points begin.
        const int old = PointCount();
        // Clamped while still 64 bits wide; a plain cast would turn 4294967300 into 4.
        // SetPointCount then raises anything below 3.
        SetPointCount(static_cast<int>(std::clamp<int64_t>(n, 0, MaxPoints)));
        ArrangePoints(TQVViewStyle::vsComposition, old);
        ArrangePoints(TQVViewStyle::vsPart, old);
        break;
    }
    case piShape: {
        static constexpr uint8_t Shapes[3] = {255, 0, 1};
        // A number outside 0 to 2 keeps the current shape, but the points of both views are still
        // arranged anew from the first one.
        if (n >= 0 && n <= 2) FData.SetU8(PolylineRec::Shape, Shapes[n]);
        ArrangePoints(TQVViewStyle::vsComposition, 0);
        ArrangePoints(TQVViewStyle::vsPart, 0);
        break;
    }
    case piClosed: FData.SetBit(PolylineRec::DrawFlags, 4, VariantToBool(value)); break;
    default: SetCommonProperty(vs, id, value); break;
    }
}

// --- record layouts of the box figures -------------------------------------------

static const TQVBoxItem::TLayout& RectLayout() {
    // Filled by position, so the order must follow TLayout; nearly all members are size_t and a
    // swapped pair would still compile. The table is static because FLayout is a reference and has
    // to stay valid as long as any figure exists.
    static const TQVBoxItem::TLayout layout{R::Size,      R::X,         R::Y,          R::PartX,
                                            R::PartY,     R::Width,     R::Height,     R::Page,
                                            R::LineColor, R::PenStyle,  R::FillColor,  R::BrushStyle,
                                            R::LineWidth, R::LineWidthByte};
    return layout;
}

static const TQVBoxItem::TLayout& ArcLayout() {
    namespace A = ArcRec;
    // The radial points have no place in the common layout; TQVArc reaches them directly through
    // ArcRec.
    static const TQVBoxItem::TLayout layout{A::Size,      A::X,        A::Y,         A::PartX,
                                            A::PartY,     A::Width,    A::Height,    A::Page,
                                            A::LineColor, A::PenStyle, A::FillColor, A::BrushStyle,
                                            A::LineWidth, A::LineWidthByte};
    return layout;
}

static const TQVBoxItem::TLayout& PolylineLayout() {
    namespace P = PolylineRec;
    // Width and Height here are the score fields. The part size, the point count and the shape are
    // handled by TQVPolyline itself.
    static const TQVBoxItem::TLayout layout{P::Size,      P::X,        P::Y,         P::PartX,
                                            P::PartY,     P::Width,    P::Height,    P::Page,
                                            P::LineColor, P::PenStyle, P::FillColor, P::BrushStyle,
                                            P::LineWidth, P::LineWidthByte};
    return layout;
}

} // namespace qv
