/*
 * Keeps a picture as its original bytes and derives an image or a size from them. Every load ends
 * in Decode, which uses the graphic's kind to choose between reading a metafile's header and
 * decoding pixels through Qt. Bytes that do not decode are still kept, so SaveToStream writes back
 * what was loaded. TQVPicture holds one graphic or none, and picks its kind from the leading bytes
 * when it loads a file.
 */
#include "platform/graphics/picture.h"

#include <cstring>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "platform/base/exception.h"
#include "platform/base/streams.h"

namespace qv {

namespace {

// Data too short to hold the magic at that offset gives false, so callers need no size check of
// their own.
bool StartsWith(const std::vector<uint8_t>& b, std::initializer_list<uint8_t> magic, size_t at = 0)
{
    if (b.size() < at + magic.size())
        return false;
    size_t i = at;
    for (uint8_t m : magic)
        if (b[i++] != m)
            return false;
    return true;
}

// Little-endian, without a bounds check: the caller makes sure that at + 4 bytes exist. The top
// byte is widened first, as shifting it as an int could reach the sign bit.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
int32_t I32(const std::vector<uint8_t>& b, size_t at) { return static_cast<int32_t>(U32(b, at)); }
// Signed, because metafile box corners may be negative: bytes FF FF give -1.
int16_t I16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<int16_t>(b[at] | (b[at + 1] << 8));
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(I16(b, at)); }

const char* FormatOf(TQVGraphicKind kind)
{
    switch (kind) {
    case TQVGraphicKind::Bitmap: return "bmp";
    case TQVGraphicKind::Gif: return "gif";
    case TQVGraphicKind::Jpeg: return "jpeg";
    case TQVGraphicKind::Icon: return "ico";
    case TQVGraphicKind::Png: return "png";
    case TQVGraphicKind::Tiff: return "tiff";
    default: return nullptr;
    }
}

// The largest picture decoded: 16,384 pixels a side and 64 MB of pixels (at
// four bytes a pixel). A larger one stays undecoded, as data that does not
// decode.
constexpr int MaxPictureSide = 16384;
constexpr int64_t MaxPictureBytes = 64LL * 1024 * 1024;

// 4096 by 4096 is exactly 64 MB and passes; 16384 by 1025 is within the side limit but fails on
// bytes.
bool WithinDecodeLimits(const QSize& size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= MaxPictureSide &&
           size.height() <= MaxPictureSide &&
           int64_t{size.width()} * size.height() * 4 <= MaxPictureBytes;
}

} // namespace

TQVGraphicKind DetectGraphicKind(const std::vector<uint8_t>& b)
{
    if (StartsWith(b, {'B', 'M'}))
        return TQVGraphicKind::Bitmap;
    if (StartsWith(b, {'G', 'I', 'F', '8'}))
        return TQVGraphicKind::Gif;
    if (StartsWith(b, {0xFF, 0xD8, 0xFF}))
        return TQVGraphicKind::Jpeg;
    if (StartsWith(b, {0x89, 'P', 'N', 'G'}))
        return TQVGraphicKind::Png;
    if (StartsWith(b, {'I', 'I', 42, 0}) || StartsWith(b, {'M', 'M', 0, 42}))
        return TQVGraphicKind::Tiff;
    if (StartsWith(b, {0, 0, 1, 0}))
        return TQVGraphicKind::Icon;
    // An enhanced metafile opens with a plain 1, too common to go by, so the mark at byte 40 must
    // match as well.
    if (StartsWith(b, {0xD7, 0xCD, 0xC6, 0x9A}) ||
        (StartsWith(b, {0x01, 0, 0, 0}) && StartsWith(b, {' ', 'E', 'M', 'F'}, 40)))
        return TQVGraphicKind::Metafile;
    return TQVGraphicKind::None;
}

void TQVGraphic::LoadFromStream(TQVStream& stream, int64_t count)
{
    // A negative count loads nothing and leaves the graphic empty.
    if (count < 0)
        count = 0;
    stream.CheckAvailable(static_cast<uint64_t>(count));
    LoadFromBytes(stream.ReadBytes(static_cast<size_t>(count)));
}

void TQVGraphic::LoadFromBytes(std::vector<uint8_t> bytes)
{
    FBytes = std::move(bytes);
    Decode();
}

void TQVGraphic::SaveToStream(TQVStream& stream) const
{
    // No length is written, so whoever reads the data back must know the count for LoadFromStream.
    if (!FBytes.empty())
        stream.WriteBuffer(FBytes.data(), FBytes.size());
}

void TQVGraphic::Decode()
{
    // Cleared first, so that each early return below leaves no image or size of the previous
    // bytes.
    FImage = QImage();
    FWidth = FHeight = 0;
    if (FBytes.empty())
        return;
    if (FKind == TQVGraphicKind::Metafile) {
        // Placeable Windows metafile: bounding box in units of a given
        // number per inch; enhanced metafile: the frame in 0.01 mm.
        if (StartsWith(FBytes, {0xD7, 0xCD, 0xC6, 0x9A}) && FBytes.size() >= 22) {
            // Opposite corners are subtracted and the sign dropped later, so a mirrored box works.
            // A width of 2880 units at 1440 per inch gives 2880 * 96 / 1440 = 192 pixels.
            const int w = I16(FBytes, 10) - I16(FBytes, 6);
            const int h = I16(FBytes, 12) - I16(FBytes, 8);
            const int inch = U16(FBytes, 14);
            if (inch > 0) {
                FWidth = static_cast<int>(std::abs(w) * 96LL / inch);
                FHeight = static_cast<int>(std::abs(h) * 96LL / inch);
            }
        } else if (FBytes.size() >= 40 && U32(FBytes, 0) == 1) {
            // The frame fills bytes 24 to 39, hence the size check of 40. An inch is 2540 units,
            // so a width of 5080 gives 192 pixels.
            const int w = I32(FBytes, 32) - I32(FBytes, 24);
            const int h = I32(FBytes, 36) - I32(FBytes, 28);
            FWidth = static_cast<int>(std::abs(static_cast<int64_t>(w)) * 96 / 2540);
            FHeight = static_cast<int>(std::abs(static_cast<int64_t>(h)) * 96 / 2540);
        }
        // A metafile gets a size but no image, so FImage stays null.
        return;
    }
    const char* format = FormatOf(FKind);
    if (!format)
        return;
    // The buffer reads from data and the reader from the buffer, so they must be declared in this
    // order to be destroyed in reverse.
    QByteArray data(reinterpret_cast<const char*>(FBytes.data()), static_cast<qsizetype>(FBytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Keeps Qt from disregarding the format name taken from FKind.
    reader.setDecideFormatFromContent(false);
    // Qt counts this limit in megabytes, here 64, and holds one value for the whole process.
    reader.setAllocationLimit(static_cast<int>(MaxPictureBytes / (1024 * 1024)));
    // The size the file states is checked before any pixel is decoded.
    const QSize stated = reader.size();
    // Some formats cannot tell their size in advance; an invalid size goes on to the read, and the
    // decoded image is checked instead.
    if (stated.isValid() && !WithinDecodeLimits(stated))
        return;
    QImage image;
    if (reader.read(&image) && WithinDecodeLimits(image.size())) {
        FImage = image;
        FWidth = image.width();
        FHeight = image.height();
    }
}

// For a transparent bitmap the bottom-left pixel sets the colour to leave out. The work is done on
// a copy, so FImage keeps its pixels.
QImage TQVGraphic::DrawableImage() const
{
    if (FImage.isNull() || !Transparent || FKind != TQVGraphicKind::Bitmap)
        return FImage;
    QImage image = FImage.convertToFormat(QImage::Format_ARGB32);
    // Alpha is forced to opaque here and in the comparison, so only red, green and blue decide a
    // match.
    const QRgb key = image.pixel(0, image.height() - 1) | 0xFF000000u;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
    }
    return image;
}

// The previous graphic is destroyed, so pointers to it become invalid. The new one stays owned by
// the picture; None gives null.
TQVGraphic* TQVPicture::NewGraphic(TQVGraphicKind kind)
{
    if (kind == TQVGraphicKind::None)
        FGraphic.reset();
    else
        FGraphic = std::make_unique<TQVGraphic>(kind);
    return FGraphic.get();
}

// Copies the graphic itself, so the two pictures can change independently afterwards.
void TQVPicture::Assign(const TQVPicture& other)
{
    if (&other == this)
        return;
    if (other.FGraphic)
        FGraphic = std::make_unique<TQVGraphic>(*other.FGraphic);
    else
        FGraphic.reset();
}

void TQVPicture::LoadFromFile(const std::string& fileName)
{
    TQVMemoryStream stream;
    stream.LoadFromFile(fileName);
    // The content decides the kind, not the file extension. An unknown format throws before
    // NewGraphic, which leaves the current graphic in place.
    const TQVGraphicKind kind = DetectGraphicKind(stream.Data());
    if (kind == TQVGraphicKind::None)
        throw EQVError("Unknown picture format: " + fileName);
    NewGraphic(kind)->LoadFromBytes(stream.Data());
}

} // namespace qv
