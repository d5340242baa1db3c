// GIF pictures through giflib: one 8-bit image with a global palette of 256
// colours.
#include "editor/export/exportimage.h"

#include "platform/base/exception.h"

#include <QImage>

#include <gif_lib.h>

#include <cstring>
#include <string>

namespace qv {

namespace {

// giflib calls this for its output; UserData is the byte array handed to EGifOpen. Returning the
// full length reports success, as giflib takes any other count as a write error.
int AppendOutput(GifFileType* gif, const GifByteType* bytes, int length) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), length);
    return length;
}

// Throws, so callers release giflib's objects first. GifErrorString gives null for a code it does
// not know.
[[noreturn]] void GifFailed(int error) {
    const char* text = GifErrorString(error);
    throw EQVError(std::string("The GIF picture could not be written: ") + (text ? text : "unknown error"));
}

} // namespace

QByteArray WriteGifPicture(const QImage& source) {
    const QImage image = source.format() == QImage::Format_Indexed8
                             ? source
                             : source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    if (image.isNull()) throw EQVError("There is not enough memory!");
    // GIF stores width and height in 16-bit fields.
    if (image.width() > 65535 || image.height() > 65535) throw EQVError("The picture is too large for a GIF file");

    QByteArray output;
    int error = 0;
    GifFileType* gif = EGifOpen(&output, AppendOutput, &error);
    if (!gif) GifFailed(error);
    ColorMapObject* palette = GifMakeMapObject(256, nullptr);
    if (!palette) {
        EGifCloseFile(gif, &error);
        throw EQVError("There is not enough memory!");
    }
    const QList<QRgb> colors = image.colorTable();
    for (int i = 0; i < 256; ++i) {
        // A colour table may be shorter than 256 entries; with two colours, entries 2 to 255
        // become white.
        const QRgb color = i < colors.size() ? colors[i] : qRgb(255, 255, 255);
        palette->Colors[i] = GifColorType{static_cast<GifByteType>(qRed(color)), static_cast<GifByteType>(qGreen(color)),
                                          static_cast<GifByteType>(qBlue(color))};
    }
    // The null colour map in the image descriptor makes the picture use the global palette.
    bool written = EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, palette) == GIF_OK &&
                   EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
    for (int y = 0; written && y < image.height(); ++y)
        written = EGifPutLine(gif, const_cast<GifPixelType*>(image.constScanLine(y)), image.width()) == GIF_OK;
    // Read before closing, because EGifCloseFile frees gif.
    if (!written) error = gif->Error;
    // giflib made its own copy of the palette for the screen descriptor, so this one is still ours
    // to free.
    GifFreeMapObject(palette);
    int closeError = 0;
    // Closing comes first in the condition so that it runs even after a failure. It also writes
    // the file's trailer, so its own error counts, but never replaces an earlier one.
    if (EGifCloseFile(gif, &closeError) != GIF_OK && written) written = false, error = closeError;
    if (!written) GifFailed(error);
    return output;
}

} // namespace qv
