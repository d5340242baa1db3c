// Pages of a score window as pictures.
#include "editor/export/exportimage.h"

#include "model/page.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "platform/base/exception.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/drawpage.h"

#include <QBuffer>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <string>

namespace qv {

namespace {

// The function-local static is built on the first call. It starts as an empty function, which
// HasImageWriter reads as "ask Qt".
TQVImageWriterProbe& Probe() {
    static TQVImageWriterProbe probe;
    return probe;
}

bool HasImageWriter(const QByteArray& format) {
    if (Probe()) return Probe()(format);
    return QImageWriter::supportedImageFormats().contains(format);
}

// The window's style for the export; back to normal on every way out.
struct TExportStyle {
    TQVScoreView& View;
    explicit TExportStyle(TQVScoreView& view) : View(view) { View.Style = TQVWindowStyle::wsExport; }
    ~TExportStyle() { View.Style = TQVWindowStyle::wsNormal; }
};

// The hourglass while a picture is made.
class TBusyCursor {
public:
    // The cursor is touched only when a QGuiApplication is running; without one, or with a plain
    // QCoreApplication, the cast gives null. FSet remembers the push, because Qt stacks override
    // cursors and the destructor must pop only its own.
    TBusyCursor() {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            FSet = true;
        }
    }
    ~TBusyCursor() {
        if (FSet) QGuiApplication::restoreOverrideCursor();
    }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    bool FSet = false;
};

// One page drawn on white paper at the zoom (percent).
QImage PageImage(TQVScoreView& view, int pageIndex, int width, int height, int zoom) {
    TQVBitmapCanvas canvas(width, height);
    if (canvas.Image().isNull()) throw EQVError("There is not enough memory!");
    canvas.SetAntialias(true);
    DrawPage(view, pageIndex, canvas, canvas, zoom, zoom, 0, 0, 0);
    canvas.End();
    return canvas.Image();
}

// Takes 64-bit sizes so that it can run before they are narrowed to int. The side tests come
// first, so the byte product cannot overflow. 20,000 x 30,000 pixels pass both side tests but need
// 2,400,000,000 bytes, over the 2,147,483,648 allowed, and are refused.
void CheckPictureSize(int64_t width, int64_t height) {
    if (width > MaxPictureSide || height > MaxPictureSide || width * height * 4 > MaxPictureBytes)
        throw EQVError("The picture is too large (" + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels): choose a lower resolution or fewer pages");
}

// Overwrites four existing bytes, lowest first, so the caller checks the length beforehand. 11812
// (0x2E24) becomes 24 2E 00 00.
void PutInt32LE(QByteArray& data, int at, int32_t value) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

// The JFIF header's density: dots per inch, the resolution across and down.
void SetJfifDensity(QByteArray& data, int resolution) {
    const int limit = static_cast<int>(std::min<qsizetype>(data.size(), 50));
    static const char jfif[5] = {'J', 'F', 'I', 'F', '\0'};
    // Counted from the marker's J at k, the unit byte is at k + 7 and the two densities at k + 8
    // and k + 10, high byte first: 300 is stored as 01 2C. Data without the marker in its first 50
    // bytes, or ending before k + 12, stays unchanged.
    for (int k = 0; k + 5 <= limit; ++k) {
        if (!std::equal(jfif, jfif + 5, data.constData() + k)) continue;
        if (k + 12 > data.size()) return;
        data[k + 7] = 1;
        for (int i : {k + 8, k + 10}) {
            data[i] = static_cast<char>((resolution >> 8) & 0xFF);
            data[i + 1] = static_cast<char>(resolution & 0xFF);
        }
        return;
    }
}

QByteArray WriteQtPicture(const QImage& image, const char* format, int quality) {
    if (!HasImageWriter(format))
        throw EQVError(std::string("No writer for ") + format + " pictures is installed");
    // The writer keeps a pointer to the buffer, so the buffer is declared first and destroyed
    // last.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // The text is compared as a std::string, since comparing the pointers would compare addresses.
    // The clamp also keeps out -1, which Qt takes as its default quality.
    if (std::string(format) == "jpeg") writer.setQuality(std::clamp(quality, 1, 100));
    if (!writer.write(image))
        throw EQVError("The picture could not be written: " + writer.errorString().toStdString());
    return buffer.data();
}

QImage WithPixelFormat(const QImage& image, int pixelFormat) {
    QImage result;
    switch (pixelFormat) {
    // These flags pick the closest palette colour for each pixel instead of spreading the error to
    // its neighbours, so flat areas stay flat.
    case 0: result = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither); break;
    case 1: result = image.convertToFormat(QImage::Format_RGB888); break;
    default: result = image.convertToFormat(QImage::Format_RGB32); break;
    }
    if (result.isNull()) throw EQVError("There is not enough memory!");
    return result;
}

} // namespace

void SetImageWriterProbe(TQVImageWriterProbe probe) { Probe() = std::move(probe); }

int PictureFormatOfExtension(const std::string& extension) {
    std::string lower = extension;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == ".bmp") return pfBMP;
    if (lower == ".gif") return pfGIF;
    if (lower == ".jpg" || lower == ".jpeg") return pfJPEG;
    if (lower == ".wmf") return pfWMF;
    if (lower == ".emf") return pfEMF;
    if (lower == ".png") return pfPNG;
    if (lower == ".tif" || lower == ".tiff") return pfTIFF;
    return -1;
}

QByteArray ExportImageBytes(TQVScoreView& window, int format, int first, int last, int pixelFormat, int quality,
                            bool doublePage, int resolution) {
    // The format switch at the end relies on this test: its default branch writes TIFF for
    // whatever number has no case of its own.
    if (format < pfBMP || format > pfTIFF) throw EQVError("Unknown picture format " + std::to_string(format));
    TQVScore* score = window.Score();
    if (!score) return {};
    const TQVPage* page = score->GetViewPage(0);
    const int pageCount = LaidOutPageCount(*score);
    if (!page || pageCount < 1) return {};
    // Both guards are set up after the early returns and undone on every exit, including an
    // exception from the drawing or a writer.
    TBusyCursor busy;
    TExportStyle style(window);

    // A window zoom of 150 gives 144 dots per inch; a zoom of 10 gives 9, which the clamp raises
    // to 25.
    if (resolution <= 0) resolution = window.FZoom * 96 / 100;
    resolution = std::clamp(resolution, MinPictureResolution, MaxPictureResolution);
    // The first page is clamped before it serves as the lower bound of the last. Pages 5 to 3 of
    // 10 therefore give page 5 alone.
    first = std::clamp(first, 1, pageCount);
    last = std::clamp(last, first, pageCount);
    const int count = last - first + 1;
    const int columns = doublePage && count > 1 ? 2 : 1;
    // Rounds up: five pages in two columns take (5 + 1) / 2 = 3 rows, and the last cell stays
    // white.
    const int rows = (count + columns - 1) / columns;
    // The page at the resolution: 96 pixels per inch at 100 %.
    const int64_t pageWidth = std::max<int64_t>(1, int64_t(page->GetPixelWidth()) * resolution / 96);
    const int64_t pageHeight = std::max<int64_t>(1, int64_t(page->GetPixelHeight()) * resolution / 96);
    // Must come before the casts to int below and before any picture memory is taken.
    CheckPictureSize(pageWidth * columns, pageHeight * rows);
    const int width = static_cast<int>(pageWidth), height = static_cast<int>(pageHeight);
    // Rounds to the nearest percent: 300 dots per inch is 312.5 %, giving 30048 / 96 = 313. The
    // pixel size is computed from the resolution itself, not from this rounded zoom.
    const int zoom = (resolution * 100 + 48) / 96;

    QImage picture;
    if (count == 1) {
        picture = PageImage(window, first - 1, width, height, zoom);
    } else {
        picture = QImage(width * columns, height * rows, QImage::Format_RGB32);
        if (picture.isNull()) throw EQVError("There is not enough memory!");
        // A new QImage holds undefined pixels, so the sheet needs filling, not least for a cell
        // that gets no page.
        picture.fill(Qt::white);
        QPainter painter(&picture);
        // Pages run left to right, then down: with two columns, i = 3 lands in column 1, row 1.
        // Each page image is released before the next is drawn.
        for (int i = 0; i < count; ++i)
            painter.drawImage((i % columns) * width, (i / columns) * height,
                              PageImage(window, first - 1 + i, width, height, zoom));
    }
    // 315 / 8 is 39.375, close to the 39.37 inches in a metre; 300 gives 11812. MakeDib in the
    // metafile writer uses the same formula.
    const int dotsPerMeter = resolution * 315 / 8;
    picture.setDotsPerMeterX(dotsPerMeter);
    picture.setDotsPerMeterY(dotsPerMeter);

    switch (format) {
    case pfWMF: return WriteWmfPicture(picture, resolution);
    case pfEMF: return WriteEmfPicture(picture, resolution);
    case pfGIF: return WriteGifPicture(picture);
    case pfJPEG: {
        // JPEG is made from 24-bit pixels whatever pixelFormat says.
        QByteArray data = WriteQtPicture(WithPixelFormat(picture, 1), "jpeg", quality);
        SetJfifDensity(data, resolution);
        return data;
    }
    case pfBMP: {
        QByteArray data = WriteQtPicture(WithPixelFormat(picture, pixelFormat), "bmp", quality);
        // The BITMAPINFOHEADER's pixels per metre, across and down.
        if (data.size() >= 46) {
            // The file header takes 14 bytes and the two fields lie 24 and 28 bytes into the info
            // header, hence 38 and 42. The last byte written is 45, which is why 46 bytes are
            // required.
            PutInt32LE(data, 38, dotsPerMeter);
            PutInt32LE(data, 42, dotsPerMeter);
        }
        return data;
    }
    case pfPNG: return WriteQtPicture(WithPixelFormat(picture, pixelFormat), "png", quality);
    default: return WriteQtPicture(WithPixelFormat(picture, pixelFormat), "tiff", quality);
    }
}

void ExportImage(TQVScoreView& window, QIODevice& device, int format, int first, int last, int pixelFormat,
                 int quality, bool doublePage, int resolution) {
    // Tested first, so that a closed device fails before the pages are drawn.
    if (!device.isWritable()) throw EQVError("The picture cannot be written: the file is not open for writing");
    const QByteArray data = ExportImageBytes(window, format, first, last, pixelFormat, quality, doublePage, resolution);
    if (data.isEmpty()) return;
    // A short write counts as a failure just like -1.
    if (device.write(data) != data.size())
        throw EQVError("The picture could not be written: " + device.errorString().toStdString());
}

} // namespace qv
