// The page as one bitmap inside a Windows metafile (placeable WMF) or an
// enhanced metafile (EMF), written byte by byte: the bitmap is a 24-bit DIB,
// bottom row first, rows padded to four bytes.
#include "editor/export/exportimage.h"

#include "platform/base/exception.h"

#include <QImage>

#include <cstdint>
#include <cmath>

namespace qv {

namespace {

constexpr uint32_t SrcCopy = 0x00CC0020;

// Little-endian fields appended to a byte array.
class TLittleEndian {
public:
    explicit TLittleEndian(QByteArray& data) : FData(data) {}
    TLittleEndian& U16(uint32_t value) {
        FData.append(static_cast<char>(value & 0xFF));
        FData.append(static_cast<char>((value >> 8) & 0xFF));
        return *this;
    }
    TLittleEndian& U32(uint32_t value) { return U16(value & 0xFFFF).U16(value >> 16); }

private:
    QByteArray& FData;
};

struct TDib {
    QByteArray Header; // BITMAPINFOHEADER
    QByteArray Bits;
};

TDib MakeDib(const QImage& source, int resolution) {
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) throw EQVError("There is not enough memory!");
    const int width = image.width(), height = image.height();
    const int64_t stride = (int64_t(width) * 3 + 3) & ~int64_t(3);
    if (stride * height > 0x7FFF0000LL) throw EQVError("The picture is too large for a metafile");
    TDib dib;
    TLittleEndian header(dib.Header);
    const uint32_t dotsPerMeter = static_cast<uint32_t>(resolution * 315 / 8);
    header.U32(40).U32(width).U32(height).U16(1).U16(24).U32(0).U32(static_cast<uint32_t>(stride * height));
    header.U32(dotsPerMeter).U32(dotsPerMeter).U32(0).U32(0);
    dib.Bits = QByteArray(static_cast<qsizetype>(stride * height), '\0');
    if (dib.Bits.size() != stride * height) throw EQVError("There is not enough memory!");
    for (int y = 0; y < height; ++y) {
        const uchar* from = image.constScanLine(y);
        char* to = dib.Bits.data() + (height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            to[3 * x] = static_cast<char>(from[3 * x + 2]);
            to[3 * x + 1] = static_cast<char>(from[3 * x + 1]);
            to[3 * x + 2] = static_cast<char>(from[3 * x]);
        }
    }
    return dib;
}

} // namespace

QByteArray WriteWmfPicture(const QImage& image, int resolution) {
    const int width = image.width(), height = image.height();
    // The placeable header and the records hold 16-bit coordinates.
    if (width > 32767 || height > 32767) throw EQVError("The picture is too large for a Windows metafile");
    const TDib dib = MakeDib(image, resolution);
    const uint32_t dibBytes = static_cast<uint32_t>(dib.Header.size() + dib.Bits.size());
    const uint32_t stretchWords = (28 + dibBytes) / 2;
    const uint32_t totalWords = 9 + 5 + 5 + stretchWords + 3;

    QByteArray data;
    data.reserve(22 + 2 * static_cast<qsizetype>(totalWords));
    TLittleEndian out(data);
    // Placeable header: key, handle, bounding box, units per inch, reserved, checksum.
    const uint16_t words[10] = {0xCDD7, 0x9AC6, 0, 0, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                                static_cast<uint16_t>(resolution), 0, 0};
    uint16_t checksum = 0;
    for (uint16_t word : words) {
        out.U16(word);
        checksum ^= word;
    }
    out.U16(checksum);
    // METAHEADER: memory metafile, 9-word header, version 3.0.
    out.U16(1).U16(9).U16(0x0300).U32(totalWords).U16(0).U32(stretchWords).U16(0);
    out.U32(5).U16(0x020B).U16(0).U16(0);                         // META_SETWINDOWORG y, x
    out.U32(5).U16(0x020C).U16(height).U16(width);                // META_SETWINDOWEXT y, x
    out.U32(stretchWords).U16(0x0F43).U32(SrcCopy).U16(0);        // META_STRETCHDIB, DIB_RGB_COLORS
    out.U16(height).U16(width).U16(0).U16(0);                     // source height, width, y, x
    out.U16(height).U16(width).U16(0).U16(0);                     // destination height, width, y, x
    data.append(dib.Header);
    data.append(dib.Bits);
    out.U32(3).U16(0);                                            // META_EOF
    return data;
}

QByteArray WriteEmfPicture(const QImage& image, int resolution) {
    const int width = image.width(), height = image.height();
    const TDib dib = MakeDib(image, resolution);
    constexpr uint32_t headerSize = 108, stretchHeader = 80, eofSize = 20;
    const uint32_t stretchSize = stretchHeader + static_cast<uint32_t>(dib.Header.size() + dib.Bits.size());
    const uint32_t total = headerSize + stretchSize + eofSize;
    // The reference device: the picture's pixels over its size at the resolution.
    const int millimetresX = std::max(1, static_cast<int>(std::lround(width * 25.4 / resolution)));
    const int millimetresY = std::max(1, static_cast<int>(std::lround(height * 25.4 / resolution)));

    QByteArray data;
    data.reserve(total);
    TLittleEndian out(data);
    // EMR_HEADER: bounds (pixels, inclusive), frame (0.01 mm), signature " EMF", version.
    out.U32(1).U32(headerSize);
    out.U32(0).U32(0).U32(width - 1).U32(height - 1);
    out.U32(0).U32(0).U32(static_cast<uint32_t>(std::lround(width * 2540.0 / resolution)) - 1)
        .U32(static_cast<uint32_t>(std::lround(height * 2540.0 / resolution)) - 1);
    out.U32(0x464D4520).U32(0x00010000).U32(total).U32(3).U16(1).U16(0);
    out.U32(0).U32(0).U32(0);                                      // no description, no palette
    out.U32(width).U32(height).U32(millimetresX).U32(millimetresY); // device pixels, millimetres
    out.U32(0).U32(0).U32(0);                                      // no pixel format, no OpenGL
    out.U32(millimetresX * 1000).U32(millimetresY * 1000);         // micrometres
    // EMR_STRETCHDIBITS: bounds, destination, source, the DIB's offsets, SRCCOPY.
    out.U32(81).U32(stretchSize);
    out.U32(0).U32(0).U32(width - 1).U32(height - 1);
    out.U32(0).U32(0).U32(0).U32(0).U32(width).U32(height);
    out.U32(stretchHeader).U32(static_cast<uint32_t>(dib.Header.size()));
    out.U32(stretchHeader + static_cast<uint32_t>(dib.Header.size())).U32(static_cast<uint32_t>(dib.Bits.size()));
    out.U32(0).U32(SrcCopy).U32(width).U32(height);
    data.append(dib.Header);
    data.append(dib.Bits);
    // EMR_EOF: no palette entries.
    out.U32(14).U32(eofSize).U32(0).U32(16).U32(eofSize);
    return data;
}

} // namespace qv
