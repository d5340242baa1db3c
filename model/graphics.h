// The free drawing objects of the design palette: pictures (201), lines
// (202), rectangles and ellipses (203, 204), arcs, pies and chords (205 to
// 207) and polylines (208 straight, 209 smooth).
#pragma once

#include "model/pluginwrappers.h"
#include "model/item.h"
#include "platform/graphics/picture.h"

#include <string>
#include <vector>

namespace qv {

namespace ImageRec {
constexpr size_t Size = 20;
constexpr size_t X = 0;
constexpr size_t Y = 2;
constexpr size_t Width = 4;
constexpr size_t Height = 6;
constexpr size_t Page = 8;
constexpr size_t DrawFlags = 10; // bit 0 behind, bit 5 transparent, bit 6 stretched, bit 7 centred
constexpr size_t StaffVoice = 11;
constexpr size_t Tick = 12;
constexpr size_t PartX = 14;
constexpr size_t PartY = 16;
} // namespace ImageRec

namespace LineRec {
constexpr size_t Size = 36;
constexpr size_t X1 = 0;
constexpr size_t Y1 = 2;
constexpr size_t X2 = 4;
constexpr size_t Y2 = 6;
constexpr size_t Page = 8;
constexpr size_t Caps = 10;      // high nibble start, low nibble end: 0 none, 1 triangle, 2 circle, 3 arrowhead
constexpr size_t LineWidthByte = 11;
constexpr size_t LineColor = 12;
constexpr size_t PenStyle = 16;
constexpr size_t StaffVoice = 17;
constexpr size_t Tick = 18;
constexpr size_t PartX1 = 20;
constexpr size_t PartY1 = 22;
constexpr size_t Orientation = 28; // bits 0-2: 0 free, 1 vertical, 2 horizontal
constexpr size_t LineWidth = 32;
} // namespace LineRec

namespace RectRec {
constexpr size_t Size = 36;
constexpr size_t X = 0;
constexpr size_t Y = 2;
constexpr size_t Width = 4;
constexpr size_t Height = 6;
constexpr size_t Page = 8;
constexpr size_t DrawFlags = 10;
constexpr size_t LineWidthByte = 11;
constexpr size_t LineColor = 12;
constexpr size_t PenStyle = 16;
constexpr size_t Tick = 18;
constexpr size_t FillColor = 20;
constexpr size_t BrushStyle = 24;
constexpr size_t StaffVoice = 25;
constexpr size_t PartX = 26;
constexpr size_t PartY = 28;
constexpr size_t LineWidth = 32;
} // namespace RectRec

namespace ArcRec {
constexpr size_t Size = 44;
constexpr size_t X = 0;
constexpr size_t Y = 2;
constexpr size_t Width = 4;
constexpr size_t Height = 6;
constexpr size_t StartX = 8;   // radial points, the same in all views
constexpr size_t StartY = 10;
constexpr size_t EndX = 12;
constexpr size_t EndY = 14;
constexpr size_t Page = 16;
constexpr size_t DrawFlags = 18;
constexpr size_t LineWidthByte = 19;
constexpr size_t LineColor = 20;
constexpr size_t PenStyle = 24;
constexpr size_t Tick = 26;
constexpr size_t FillColor = 28;
constexpr size_t BrushStyle = 32;
constexpr size_t StaffVoice = 33;
constexpr size_t PartX = 34;
constexpr size_t PartY = 36;
constexpr size_t LineWidth = 40;
} // namespace ArcRec

namespace PolylineRec {
constexpr size_t Size = 48;
constexpr size_t X = 0;
constexpr size_t Y = 2;
constexpr size_t Width = 4;
constexpr size_t Height = 6;
constexpr size_t Page = 8;
constexpr size_t DrawFlags = 10;  // bit 0 behind, bit 4 closed
constexpr size_t LineWidthByte = 11;
constexpr size_t LineColor = 12;
constexpr size_t PenStyle = 16;
constexpr size_t Tick = 18;
constexpr size_t FillColor = 20;
constexpr size_t BrushStyle = 24;
constexpr size_t StaffVoice = 25;
constexpr size_t PartX = 26;
constexpr size_t PartY = 28;
constexpr size_t PointCount = 32; // i32
constexpr size_t PartWidth = 36;
constexpr size_t PartHeight = 38;
constexpr size_t Shape = 40;      // 0 zigzag, 1 ellipse, other steps
constexpr size_t LineWidth = 44;
} // namespace PolylineRec

// The kind numbers of the picture block.
namespace PictureKind {
constexpr uint16_t None = 0;
constexpr uint16_t First = 256; // bitmap
constexpr uint16_t Last = 261;  // PNG
} // namespace PictureKind

class TQVImage : public TQVItem {
public:
    explicit TQVImage(TQVObject* owner);
    const char* ClassName() const override { return "TQVImage"; }

    void Assign(const TQVObject& source) override;
    int16_t GetX(TQVViewStyle style) const;
    int16_t GetY(TQVViewStyle style) const;
    void SetX(TQVViewStyle style, int16_t value);
    void SetY(TQVViewStyle style, int16_t value);

    TQVPicture Picture;
    std::string ImageText;

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;
    void GetPropertyIds(std::vector<int>& list) const override;
    TQVVariant GetPropertyValue(TQVViewStyle viewStyle, uint8_t id) const override;
    void SetPropertyValue(TQVViewStyle viewStyle, uint8_t id, const TQVVariant& value) override;

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVImage& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVImage FPluginWrapper{this};
};

// The picture block: u16 tag 1, u16 kind, u32 length, the graphic's file.
void WritePictureBlock(TQVStream& stream, const TQVPicture& picture);
// A block of another tag or kind leaves the picture as it was.
void ReadPictureBlock(TQVStream& stream, TQVPicture& picture);

// Line, rectangle, arc and polyline share the pen fields.
class TQVPenItem : public TQVItem {
public:
    // Stores the width and its rounded byte.
    void SetLineWidth(float width);
    float LineWidth() const { return FData.Single(FLineWidthOffset); }

    // One section: the record.
    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;

protected:
    TQVPenItem(TQVObject* owner, uint16_t size, size_t lineWidth, size_t lineWidthByte);
    // The old records kept the width in a byte only.
    void FixLineWidth();
    size_t FLineWidthOffset = 0;
    size_t FLineWidthByteOffset = 0;
};

class TQVLine : public TQVPenItem {
public:
    explicit TQVLine(TQVObject* owner);
    const char* ClassName() const override { return "TQVLine"; }

    void Assign(const TQVObject& source) override;
    int16_t GetX1(TQVViewStyle style) const;
    int16_t GetY1(TQVViewStyle style) const;
    void SetX1(TQVViewStyle style, int16_t value);
    void SetY1(TQVViewStyle style, int16_t value);
    // The record has no part-view end point: in the part views the end point
    // moves with the start point, so the line keeps its length and direction.
    int16_t GetX2(TQVViewStyle style) const;
    int16_t GetY2(TQVViewStyle style) const;
    void SetX2(TQVViewStyle style, int16_t value);
    void SetY2(TQVViewStyle style, int16_t value);
    // The two points as drawn: a vertical line takes the middle x for both,
    // a horizontal one the middle y.
    void GetDrawnPoints(TQVViewStyle style, int& x1, int& y1, int& x2, int& y2) const;

    void GetPropertyIds(std::vector<int>& list) const override;
    TQVVariant GetPropertyValue(TQVViewStyle viewStyle, uint8_t id) const override;
    void SetPropertyValue(TQVViewStyle viewStyle, uint8_t id, const TQVVariant& value) override;

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVLine& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVLine FPluginWrapper{this};
};

// The box figures: rectangles and ellipses, arcs and polylines.
class TQVBoxItem : public TQVPenItem {
public:
    int16_t GetX(TQVViewStyle style) const;
    int16_t GetY(TQVViewStyle style) const;
    void SetX(TQVViewStyle style, int16_t value);
    void SetY(TQVViewStyle style, int16_t value);

    // Where a figure's record keeps the common fields.
    struct TLayout {
        uint16_t Size;
        size_t X, Y, PartX, PartY, Width, Height, Page, LineColor, PenStyle, FillColor, BrushStyle, LineWidth,
            LineWidthByte;
    };

protected:
    TQVBoxItem(TQVObject* owner, const TLayout& layout);
    void CopyFrom(const TQVObject& source);
    // The common property ids 1 to 4 and 20 to 24, 121.
    bool GetCommonProperty(TQVViewStyle vs, uint8_t id, TQVVariant& result) const;
    bool SetCommonProperty(TQVViewStyle vs, uint8_t id, const TQVVariant& value);
    const TLayout& FLayout;
};

// A directly constructed figure takes the first type byte of its class; the
// factory gives it the one asked for.
class TQVRectangle : public TQVBoxItem {
public:
    explicit TQVRectangle(TQVObject* owner);
    const char* ClassName() const override { return "TQVRectangle"; }
    void Assign(const TQVObject& source) override;
    void GetPropertyIds(std::vector<int>& list) const override;
    TQVVariant GetPropertyValue(TQVViewStyle viewStyle, uint8_t id) const override;
    void SetPropertyValue(TQVViewStyle viewStyle, uint8_t id, const TQVVariant& value) override;

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVRectangle& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVRectangle FPluginWrapper{this};
};

class TQVArc : public TQVBoxItem {
public:
    explicit TQVArc(TQVObject* owner);
    const char* ClassName() const override { return "TQVArc"; }
    void Assign(const TQVObject& source) override;
    void GetPropertyIds(std::vector<int>& list) const override;
    TQVVariant GetPropertyValue(TQVViewStyle viewStyle, uint8_t id) const override;
    void SetPropertyValue(TQVViewStyle viewStyle, uint8_t id, const TQVVariant& value) override;

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVArc& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVArc FPluginWrapper{this};
};

class TQVPolyline : public TQVBoxItem {
public:
    // The most points the block can store.
    static constexpr int MaxPoints = 0xFFFF;

    explicit TQVPolyline(TQVObject* owner);
    const char* ClassName() const override { return "TQVPolyline"; }
    void Assign(const TQVObject& source) override;

    int32_t PointCount() const { return FData.I32(PolylineRec::PointCount); }
    // At least 3 (at most MaxPoints); added points are 0.
    void SetPointCount(int count);
    uint16_t GetWidth(TQVViewStyle style) const;
    uint16_t GetHeight(TQVViewStyle style) const;
    void SetWidth(TQVViewStyle style, uint16_t value);
    void SetHeight(TQVViewStyle style, uint16_t value);
    // A negative index is taken as 0; reading past the points gives 0,
    // writing there does nothing.
    int16_t GetPointX(int index, TQVViewStyle style) const;
    int16_t GetPointY(int index, TQVViewStyle style) const;
    void SetPointX(int index, TQVViewStyle style, int16_t value);
    void SetPointY(int index, TQVViewStyle style, int16_t value);
    // Recomputes the points of one view from index From on by the shape.
    void ArrangePoints(TQVViewStyle style, int from);
    // Drawn as a closed figure (filled unless the brush is 1).
    bool IsClosedFigure() const;

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;
    void GetPropertyIds(std::vector<int>& list) const override;
    TQVVariant GetPropertyValue(TQVViewStyle viewStyle, uint8_t id) const override;
    void SetPropertyValue(TQVViewStyle viewStyle, uint8_t id, const TQVVariant& value) override;

private:
    std::vector<int16_t>& Xs(TQVViewStyle style) { return IsPartViewStyle(style) ? FPartX : FX; }
    std::vector<int16_t>& Ys(TQVViewStyle style) { return IsPartViewStyle(style) ? FPartY : FY; }
    const std::vector<int16_t>& Xs(TQVViewStyle style) const { return IsPartViewStyle(style) ? FPartX : FX; }
    const std::vector<int16_t>& Ys(TQVViewStyle style) const { return IsPartViewStyle(style) ? FPartY : FY; }
    void ResizePoints(int count);
    std::vector<int16_t> FX, FY, FPartX, FPartY;
};

} // namespace qv
