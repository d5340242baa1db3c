/*
 * Checks how the graphic items of a score keep their data: pictures, lines, polylines and arcs.
 * Items are filled through setters or property values, then read back directly, from their raw
 * record, or after a trip through a stream with the helpers of elementtest.h. Hand-made blocks
 * feed the reader unknown, damaged or oversized pictures. Much of the rest concerns the
 * composition and part views, which can hold different positions for the same item, and values
 * that the record stores in another form than the property shows.
 */
#include <gtest/gtest.h>

#include "elementtest.h"
#include "model/graphics.h"

#include <QBuffer>
#include <QImage>

using namespace qv;
using namespace qvtest;

namespace {

constexpr auto GraphicsVsC = TQVViewStyle::vsComposition;
constexpr auto vsP = TQVViewStyle::vsPart;

// Makes a small picture file in memory with Qt's own writer. The result of save is not looked at
// here: a format Qt cannot write leaves the vector empty, which the caller asserts against.
std::vector<uint8_t> Encode(const char* format) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    image.setPixel(1, 1, qRgb(255, 0, 0));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return {data.begin(), data.end()};
}

// A 1 x 1 GIF89a with one red pixel (Qt writes no GIF).
const std::vector<uint8_t> Gif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                  0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                  0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
// A placeable metafile header: 1 inch by half an inch.
const std::vector<uint8_t> Wmf = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0xA0, 0x05, 0xD0,
                                  0x02, 0xA0, 0x05, 0, 0, 0, 0, 0, 0, 1, 0, 9, 0};

// An image block with a hand-made picture block and ImageText "after".
std::vector<uint8_t> ImageBlock(uint16_t tag, uint16_t kind, uint32_t length, const std::vector<uint8_t>& data) {
    // The body has three sections: a zeroed record behind its size, the picture, and the text
    // behind its length. MakeBlock puts the block length and the section count in front.
    TQVMemoryStream body;
    body.WriteU16(ImageRec::Size);
    body.WriteBytes(std::vector<uint8_t>(ImageRec::Size, 0));
    body.WriteU16(tag);
    body.WriteU16(kind);
    // Written as given and not taken from data, so that a test can announce more bytes than
    // follow.
    body.WriteU32(length);
    body.WriteBytes(data);
    body.WriteU16(5);
    body.WriteBytes({'a', 'f', 't', 'e', 'r'});
    return MakeBlock(3, body.Data());
}

} // namespace

TEST(Image, EveryKindKeepsItsExactBytes) {
    struct TCase {
        std::vector<uint8_t> File;
        TQVGraphicKind Kind;
        int Width;
    };
    // The width is what the graphic must report after reading, 4 or 1 pixels for the images. The
    // metafile has no pixels: its one inch is expected as 96.
    const TCase cases[] = {{Encode("bmp"), TQVGraphicKind::Bitmap, 4}, {Gif, TQVGraphicKind::Gif, 1},
                           {Encode("jpeg"), TQVGraphicKind::Jpeg, 4},  {Encode("ico"), TQVGraphicKind::Icon, 4},
                           {Wmf, TQVGraphicKind::Metafile, 96},        {Encode("png"), TQVGraphicKind::Png, 4}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Kind));
        ASSERT_FALSE(c.File.empty());
        TQVImage image(nullptr);
        image.Picture.NewGraphic(c.Kind)->LoadFromBytes(c.File);
        image.ImageText = "t";
        const std::vector<uint8_t> bytes = BlockBytes(image);
        // Record section, then tag 1, the kind, the length and the file.
        TQVMemoryStream s(bytes);
        // Skips the block length (4), the section count (2), the record size (2) and the record
        // itself, which leaves the stream at the picture's tag.
        s.SetPosition(4 + 2 + 2 + ImageRec::Size);
        EXPECT_EQ(s.ReadU16(), 1);
        EXPECT_EQ(s.ReadU16(), static_cast<uint16_t>(c.Kind));
        EXPECT_EQ(s.ReadU32(), c.File.size());
        const auto read = ReadItem<TQVImage>(itImage, bytes);
        ASSERT_NE(read->Picture.Graphic(), nullptr);
        EXPECT_EQ(read->Picture.Graphic()->Kind(), c.Kind);
        // Compares the file itself, not the decoded image: encoding a JPEG again on saving could
        // change its bytes and would fail here.
        EXPECT_EQ(read->Picture.Graphic()->Bytes(), c.File);
        EXPECT_EQ(read->Picture.Graphic()->Width(), c.Width);
        EXPECT_EQ(read->ImageText, "t");
    }
}

TEST(Image, MissingUnknownDamagedAndOversizedPictures) {
    // No graphic: tag 1, kind 0, length 0, and none after reading.
    TQVImage empty(nullptr);
    const std::vector<uint8_t> bytes = BlockBytes(empty);
    // Block length 4, section count 2, record size 2, the record, then 8 for the picture's tag,
    // kind and length, and 2 for the length of an empty text.
    EXPECT_EQ(bytes.size(), 4u + 2 + 2 + ImageRec::Size + 8 + 2);
    EXPECT_EQ(ReadItem<TQVImage>(itImage, bytes)->Picture.Graphic(), nullptr);

    // An unknown kind is skipped and what follows is read.
    const auto unknown = ReadItem<TQVImage>(itImage, ImageBlock(1, 300, 40, std::vector<uint8_t>(40, 7)));
    EXPECT_EQ(unknown->Picture.Graphic(), nullptr);
    EXPECT_EQ(unknown->ImageText, "after");

    // Bytes that do not decode: the graphic of that kind keeps them.
    const auto damaged = ReadItem<TQVImage>(itImage, ImageBlock(1, 261, 6, {0x89, 'P', 'N', 'G', 0, 0}));
    ASSERT_NE(damaged->Picture.Graphic(), nullptr);
    EXPECT_EQ(damaged->Picture.Graphic()->Kind(), TQVGraphicKind::Png);
    EXPECT_TRUE(damaged->Picture.Graphic()->Image().isNull());
    EXPECT_EQ(damaged->ImageText, "after");

    // A length beyond the block: nothing is read or allocated, the block ends.
    const auto oversized = ReadItem<TQVImage>(itImage, ImageBlock(1, 261, 0xFFFFFFF0u, {1, 2, 3}));
    EXPECT_EQ(oversized->Picture.Graphic(), nullptr);
    EXPECT_EQ(oversized->ImageText, "");
}

TEST(Line, PositionsPerViewAndDrawnOrientation) {
    TQVLine line(nullptr);
    // Setting for vsAll writes both fields of the record, the composition's X1 and the part's
    // PartX1. A single view changes its own start alone, as the next lines show.
    line.SetX1(TQVViewStyle::vsAll, 100);
    EXPECT_EQ(line.Data().I16(LineRec::X1), 100);
    EXPECT_EQ(line.Data().I16(LineRec::PartX1), 100);
    line.SetX1(vsP, 120);
    EXPECT_EQ(line.GetX1(vsP), 120);
    EXPECT_EQ(line.GetX1(GraphicsVsC), 100);
    // The part-view end point moves with the start point.
    line.SetX2(GraphicsVsC, 300);
    // The distance between the ends is common to both views: 300 - 100 = 200, and the part view's
    // start of 120 gives 320. Setting the part view's end to 330 makes it 210, so the
    // composition's end becomes 100 + 210 = 310.
    EXPECT_EQ(line.GetX2(vsP), 320);
    line.SetX2(vsP, 330);
    EXPECT_EQ(line.GetX2(GraphicsVsC), 310);
    EXPECT_EQ(line.GetX1(vsP), 120);

    TQVLine vertical(nullptr);
    vertical.SetX2(GraphicsVsC, 80);
    vertical.SetY2(GraphicsVsC, 40);
    vertical.SetPropertyValue(GraphicsVsC, piOrientation, uint8_t{0xF9});
    EXPECT_EQ(vertical.Data().U8(LineRec::Orientation), 1);
    int x1, y1, x2, y2;
    vertical.GetDrawnPoints(GraphicsVsC, x1, y1, x2, y2);
    // Drawn upright in the middle of its 80 x 40 box: x is 80 / 2 = 40 at both ends, and y runs
    // over the full height from 0 to 40.
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{40, 0, 40, 40}));
}

TEST(PenItems, LineWidthAndItsByte) {
    for (uint8_t type : {itLine, itRectangle, itArc, itPolyline}) {
        SCOPED_TRACE(int(type));
        std::unique_ptr<TQVItem> item(CreateItem(type, nullptr));
        // A cast to a reference throws when the type is not a pen item, so a wrong class fails
        // here instead of giving a null pointer.
        auto& pen = dynamic_cast<TQVPenItem&>(*item);
        pen.SetLineWidth(2.5f);
        EXPECT_EQ(std::get<double>(item->GetPropertyValue(GraphicsVsC, piLineWidth)), 2.5);
        // An old record with only the byte.
        std::vector<uint8_t> bytes = BlockBytes(*item);
        const size_t at = 4 + 2 + 2;
        const size_t widthAt = at + (type == itLine ? LineRec::LineWidth
                                     : type == itRectangle ? RectRec::LineWidth
                                     : type == itArc ? ArcRec::LineWidth
                                                   : PolylineRec::LineWidth);
        // Clears the four bytes of the float width and leaves the separate width byte alone. With
        // the float at 0 the reader has to fall back to that byte.
        std::fill_n(bytes.begin() + static_cast<long>(widthAt), 4, 0);
        const auto read = ReadItem<TQVPenItem>(type, bytes);
        EXPECT_EQ(read->LineWidth(), 2.0f); // 2.5 rounds to even
    }
}

TEST(Polyline, PointCountAndBlock) {
    TQVPolyline poly(nullptr);
    poly.SetPointCount(2);
    // Fewer than three points are not accepted, so asking for 2 gives 3.
    EXPECT_EQ(poly.PointCount(), 3);
    poly.SetPointX(2, GraphicsVsC, 7);
    poly.SetPointCount(5);
    EXPECT_EQ(poly.GetPointX(2, GraphicsVsC), 7);
    EXPECT_EQ(poly.GetPointX(4, GraphicsVsC), 0);
    // A negative index reads point 0, whereas an index past the end reads 0 and writes nothing.
    EXPECT_EQ(poly.GetPointX(-3, GraphicsVsC), poly.GetPointX(0, GraphicsVsC));
    poly.SetPointX(5, GraphicsVsC, 9); // past the points: nothing
    EXPECT_EQ(poly.GetPointX(5, GraphicsVsC), 0);
    poly.SetPointY(1, vsP, -4);
    const auto copy = RoundTrip(poly);
    EXPECT_EQ(copy->PointCount(), 5);
    EXPECT_EQ(copy->GetPointX(2, GraphicsVsC), 7);
    EXPECT_EQ(copy->GetPointY(1, vsP), -4);
    EXPECT_EQ(copy->GetPointY(1, GraphicsVsC), 0);

    // No points written: three points at 0 after reading.
    TQVPolyline none(nullptr);
    const auto read = RoundTrip(none);
    EXPECT_EQ(read->PointCount(), 3);
    EXPECT_EQ(read->GetPointX(2, GraphicsVsC), 0);
}

TEST(Polyline, ArrangePointsByShape) {
    struct TCase {
        uint8_t Shape;
        int Count, W, H, From;
        std::vector<std::pair<int, int>> Points;
    };
    // For shape 0 the step is the width over 2 x (count - 2): 600 / 6 = 100, so the inner points
    // stand at 100, 300 and 500 and the last at the full width. In the wrapping case the last
    // point is 60000 - 65536 = -5536.
    const TCase cases[] = {
        {0, 5, 600, 100, 0, {{0, 50}, {100, 0}, {300, 100}, {500, 0}, {600, 50}}},
        {1, 4, 200, 100, 0, {{0, 50}, {100, 0}, {200, 50}, {100, 100}}},
        {255, 4, 400, 100, 0, {{0, 25}, {100, 75}, {200, 25}, {300, 75}}},
        // 16-bit arithmetic: (2i - 1) x step wraps past 32767.
        {0, 3, 60000, 10, 0, {{0, 5}, {30000, 0}, {-5536, 5}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Shape));
        TQVPolyline poly(nullptr);
        poly.Data().SetU8(PolylineRec::Shape, c.Shape);
        poly.SetPointCount(c.Count);
        // The width goes in unsigned, as 60000 would not fit a signed 16-bit value.
        poly.SetWidth(GraphicsVsC, static_cast<uint16_t>(c.W));
        poly.SetHeight(GraphicsVsC, static_cast<uint16_t>(c.H));
        poly.ArrangePoints(GraphicsVsC, c.From);
        for (int i = 0; i < c.Count; ++i) {
            EXPECT_EQ(poly.GetPointX(i, GraphicsVsC), c.Points[i].first) << i;
            EXPECT_EQ(poly.GetPointY(i, GraphicsVsC), c.Points[i].second) << i;
            // Arranging one view must leave the other alone, so the part view's points are still
            // 0.
            EXPECT_EQ(poly.GetPointX(i, vsP), 0) << i;
        }
    }
}

TEST(Polyline, ShapeAndPointCountProperties) {
    TQVPolyline poly(nullptr);
    poly.SetPropertyValue(GraphicsVsC, piShape, uint8_t{0});
    // The record holds the property value less one in a byte: 0 wraps to 255, and 1 is stored as
    // 0.
    EXPECT_EQ(poly.Data().U8(PolylineRec::Shape), 255);
    EXPECT_EQ(std::get<uint8_t>(poly.GetPropertyValue(GraphicsVsC, piShape)), 0);
    poly.SetPropertyValue(GraphicsVsC, piShape, uint8_t{1});
    EXPECT_EQ(poly.Data().U8(PolylineRec::Shape), 0);
    EXPECT_EQ(std::get<uint8_t>(poly.GetPropertyValue(GraphicsVsC, piShape)), 1);

    // A zigzag of 4 points in a 400 x 100 box grows to 6.
    poly.SetPointCount(4);
    // Both views need a size, because changing the point count below arranges the part view as
    // well.
    poly.SetWidth(TQVViewStyle::vsAll, 400);
    poly.SetHeight(TQVViewStyle::vsAll, 100);
    poly.ArrangePoints(GraphicsVsC, 0);
    EXPECT_EQ(poly.GetPointX(1, GraphicsVsC), 100); // step 400 / 4
    poly.SetPointY(1, GraphicsVsC, 33);              // y of point 1 is kept
    poly.SetPropertyValue(GraphicsVsC, piPointCount, int32_t{6});
    EXPECT_EQ(poly.PointCount(), 6);
    // With 6 points the step is 400 / (2 x 4) = 50, which puts the inner points at 50, 150, 250
    // and 350. The 33 is the height set by hand above.
    const std::vector<std::pair<int, int>> expected = {{0, 50}, {50, 33}, {150, 100}, {250, 0}, {350, 100}, {400, 50}};
    for (int i = 0; i < 6; ++i) {
        if (i == 0) continue; // point 0 is left as it was
        EXPECT_EQ(poly.GetPointX(i, GraphicsVsC), expected[i].first) << i;
        EXPECT_EQ(poly.GetPointY(i, GraphicsVsC), expected[i].second) << i;
    }
    EXPECT_EQ(poly.GetPointX(5, vsP), 400); // the part view too
    // A huge count is bounded by what the block can hold.
    poly.SetPropertyValue(GraphicsVsC, piPointCount, int32_t{2000000000});
    EXPECT_EQ(poly.PointCount(), TQVPolyline::MaxPoints);
}

TEST(Arc, RadialPointsAreTheSameInEveryView) {
    TQVArc arc(nullptr);
    arc.SetPropertyValue(vsP, piX1, int16_t{-5});
    // The radial point set through the part view is read back through the composition, while the
    // offset set next stays with the part view.
    EXPECT_EQ(std::get<int16_t>(arc.GetPropertyValue(GraphicsVsC, piX1)), -5);
    arc.SetPropertyValue(vsP, piOffsetX, int16_t{9});
    EXPECT_EQ(arc.GetX(GraphicsVsC), 0);
    EXPECT_EQ(arc.GetX(vsP), 9);
    std::vector<int> ids;
    // The flag has to be set before the ids are collected: the list is expected to end with the
    // brush style while it is on.
    arc.FRunFlags = 0x08;
    arc.GetPropertyIds(ids);
    EXPECT_EQ(ids.back(), piBrushStyle);
}
