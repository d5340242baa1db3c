/*
 * Checks that a graphic takes exactly its stated length from a stream, decodes what it can and
 * hands back the original bytes whether or not decoding worked. The pictures are mostly encoded in
 * memory from small QImages; a GIF and a metafile are given as byte lists. Other tests cover
 * copying, stretched drawing with a transparent colour, and the sizes beyond which a picture keeps
 * its bytes but gets no image. For one of those a PNG header is rewritten together with its
 * checksum.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/picture.h"

using namespace qv;

namespace {

// The buffer writes straight into data, so the bytes are complete once save returns. Its result is
// not looked at: a format Qt cannot write gives an empty vector, which the first test catches with
// its check for an empty file.
std::vector<uint8_t> Encode(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return {data.begin(), data.end()};
}

QImage TwoColours()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    // The red pixel lies off the corner, so the corner stays blue for the transparency test.
    image.setPixel(1, 1, qRgb(255, 0, 0));
    return image;
}

} // namespace

TEST(Picture, ReadsEachKindFromAnExactLengthOfTheStreamAndKeepsItsBytes)
{
    // Qt writes no GIF: a 1 x 1 GIF89a with one red pixel, made by hand.
    const std::vector<uint8_t> gif = {
        0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02,
        0x02, 0x44, 0x01, 0x00, 0x3B};
    struct TCase {
        const char* Format;
        TQVGraphicKind Kind;
    };
    for (const TCase c : {TCase{"png", TQVGraphicKind::Png}, TCase{"bmp", TQVGraphicKind::Bitmap},
                          TCase{"gif", TQVGraphicKind::Gif}, TCase{"jpeg", TQVGraphicKind::Jpeg},
                          TCase{"tiff", TQVGraphicKind::Tiff}, TCase{"ico", TQVGraphicKind::Icon}}) {
        SCOPED_TRACE(c.Format);
        const bool isGif = c.Kind == TQVGraphicKind::Gif;
        const std::vector<uint8_t> file = isGif ? gif : Encode(TwoColours(), c.Format);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(DetectGraphicKind(file), c.Kind);
        TQVMemoryStream stream;
        stream.WriteBytes(file);
        stream.WriteU32(0xDEADBEEF); // what follows the picture in a block
        stream.SetPosition(0);
        TQVGraphic graphic(c.Kind);
        // Reading has to stop exactly behind the picture: only then do the next four bytes come
        // back as 0xDEADBEEF.
        graphic.LoadFromStream(stream, static_cast<int64_t>(file.size()));
        EXPECT_EQ(stream.ReadU32(), 0xDEADBEEFu);
        EXPECT_EQ(graphic.Width(), isGif ? 1 : 4);
        EXPECT_EQ(graphic.Height(), isGif ? 1 : 3);
        // JPEG is lossy, so one red pixel among blue ones need not come back exactly. The mask
        // drops the alpha byte.
        if (c.Kind != TQVGraphicKind::Jpeg) {
            const int at = isGif ? 0 : 1;
            EXPECT_EQ(graphic.Image().pixel(at, at) & 0xFFFFFF, 0xFF0000u);
        }
        TQVMemoryStream out;
        graphic.SaveToStream(out);
        // Saving returns the bytes as loaded and not a new encoding, so this holds for the lossy
        // format too.
        EXPECT_EQ(out.Data(), file);
    }
}

TEST(Picture, UndecodableDataAndMetafilesKeepTheirBytes)
{
    TQVGraphic broken(TQVGraphicKind::Png);
    broken.LoadFromBytes({1, 2, 3, 4, 5});
    EXPECT_TRUE(broken.Image().isNull());
    EXPECT_EQ(broken.Bytes().size(), 5u);

    // Placeable metafile: key, handle, box (0, 0)-(1440, 720) at 1440 per inch.
    std::vector<uint8_t> wmf = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0xA0, 0x05, 0xD0, 0x02,
                                0xA0, 0x05, 0, 0, 0, 0, 0, 0, 1, 0, 9, 0};
    EXPECT_EQ(DetectGraphicKind(wmf), TQVGraphicKind::Metafile);
    TQVGraphic metafile(TQVGraphicKind::Metafile);
    metafile.LoadFromBytes(wmf);
    // 1440 units at 1440 per inch are one inch, 96 pixels at 96 ppi; 720 units are half of that.
    EXPECT_EQ(metafile.Width(), 96);
    EXPECT_EQ(metafile.Height(), 48);
    EXPECT_EQ(metafile.Bytes(), wmf);

    TQVMemoryStream shortStream(std::vector<uint8_t>(10, 0));
    TQVGraphic graphic(TQVGraphicKind::Bitmap);
    EXPECT_THROW(graphic.LoadFromStream(shortStream, 11), EQVReadError);
}

TEST(Picture, CopiesAreIndependentAndTransparentBitmapsDropTheirCornerColour)
{
    TQVPicture picture;
    picture.NewGraphic(TQVGraphicKind::Bitmap)->LoadFromBytes(Encode(TwoColours(), "bmp"));
    TQVPicture copy = picture;
    // The source is emptied before the copy is looked at, so a copy that depended on it would fail
    // here.
    picture.Clear();
    ASSERT_NE(copy.Graphic(), nullptr);
    EXPECT_EQ(copy.Graphic()->Width(), 4);

    TQVBitmapCanvas canvas(20, 20);
    copy.Graphic()->Transparent = true;
    // The 4 x 3 picture fills 8 x 6, so each source pixel covers 2 x 2: pixel (1, 1) lands on (2,
    // 2) to (3, 3).
    canvas.StretchDraw({0, 0, 8, 6}, *copy.Graphic());
    EXPECT_EQ(canvas.Pixel(0, 0), clWhite); // the blue of the corner is transparent
    EXPECT_EQ(canvas.Pixel(3, 3), clRed);   // pixel (1, 1) stretched to twice its size
}

namespace {

// CRC-32 as PNG uses it, bit by bit with the low bit first. 0u - (crc & 1) is all ones for a set
// low bit and zero otherwise, so the polynomial is applied without a branch.
uint32_t Crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A PNG file whose header states another size than its pixels have.
std::vector<uint8_t> PngStating(int width, int height)
{
    std::vector<uint8_t> png = Encode(TwoColours(), "png");
    // The header chunk: length at 8, "IHDR" at 12, width and height at 16.
    auto put = [&](size_t at, uint32_t v) {
        // PNG numbers are big-endian: the shifts run 24, 16, 8, 0, so 20,000 (0x4E20) is stored as
        // 00 00 4E 20.
        for (int i = 0; i < 4; ++i)
            png[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    put(16, static_cast<uint32_t>(width));
    put(20, static_cast<uint32_t>(height));
    // The checksum covers the chunk type and its data, 4 + 13 = 17 bytes from offset 12, and so
    // stands at 29. Left as it was, it would let a reader refuse the file for damage and not for
    // its size.
    put(29, Crc32(png.data() + 12, 17));
    return png;
}

} // namespace

TEST(Picture, PicturesBeyondTheDecodeLimitsStayUndecoded)
{
    struct TCase {
        std::vector<uint8_t> File;
        bool Decoded;
        const char* What;
    };
    // 4,097 x 4,097 x 4 is 67,141,636 bytes, just above 64 x 1,048,576 = 67,108,864; 4,000 x 4,000
    // x 4 is 64,000,000. Both are well within 16,384 a side, so these two cases test the area and
    // not the side length.
    const TCase cases[] = {
        {Encode(QImage(16384, 1, QImage::Format_RGB32), "png"), true, "16,384 pixels wide"},
        {Encode(QImage(16385, 1, QImage::Format_RGB32), "png"), false, "16,385 pixels wide"},
        {Encode(QImage(1, 16385, QImage::Format_RGB32), "png"), false, "16,385 pixels high"},
        // 4,097 x 4,097 pixels are more than 64 MB at four bytes a pixel,
        // however few bits the file gives each.
        {Encode(QImage(4097, 4097, QImage::Format_Mono), "png"), false, "4,097 x 4,097 in one bit a pixel"},
        {Encode(QImage(4000, 4000, QImage::Format_Mono), "png"), true, "4,000 x 4,000 in one bit a pixel"},
        // Refused by the size the file states, before anything is decoded.
        {PngStating(20000, 20000), false, "stating 20,000 x 20,000"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TQVGraphic graphic(TQVGraphicKind::Png);
        graphic.LoadFromBytes(c.File);
        EXPECT_EQ(!graphic.Image().isNull(), c.Decoded);
        EXPECT_EQ(graphic.Width() != 0, c.Decoded);
        EXPECT_EQ(graphic.Bytes(), c.File);
    }
}
