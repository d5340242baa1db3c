// Pages of a score window as a picture: BMP, GIF, JPEG, WMF, EMF, PNG or
// TIFF, drawn with the page drawing that paints the screen, at a resolution
// of its own (not bound to the window's zoom range).
//
// The picture is made whole in memory and written to the device in one go:
// a failure (no writer for the format, a picture too large, a device that
// does not take the bytes) raises EQVError before anything reaches the
// device.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <string>

class QIODevice;
class QImage;

namespace qv {

class TQVScoreView;

// The format numbers ExportImage takes.
enum TQVPictureFormat : int { pfBMP = 0, pfGIF = 1, pfJPEG = 2, pfWMF = 3, pfEMF = 4, pfPNG = 5, pfTIFF = 6 };

// The format of a file extension with its dot, any letter case (".png",
// ".JPEG", ".tif"); -1 for none of the seven.
int PictureFormatOfExtension(const std::string& extension);

// The resolution range of a picture, in dots per inch.
constexpr int MinPictureResolution = 25;
constexpr int MaxPictureResolution = 1200;
// The largest picture made: a side of at most 65,500 pixels and at most
// 2 GiB of 32-bit pixels.
constexpr int MaxPictureSide = 65500;
constexpr int64_t MaxPictureBytes = int64_t(2) << 30;

// Whether Qt has a writer for an image format ("tiff", "png" ...); tests
// replace it to take a writer away, an empty function restores the default.
using TQVImageWriterProbe = std::function<bool(const QByteArray& format)>;
void SetImageWriterProbe(TQVImageWriterProbe probe);

// Writes pages First..Last (numbered from 1, clamped to the laid-out pages)
// of the window's score as one picture: one page under the other, or two
// side by side a row with DoublePage. PixelFormat 0 makes an 8-bit picture
// with a palette, 1 a 24-bit one, another value keeps 32 bits (the
// metafiles and GIF decide for themselves); Quality is the JPEG quality
// (1..100). Resolution is in dots per inch (clamped to 25..1200); 0 takes
// the window's zoom (100 % is 96 dots per inch). Nothing is written for a
// window without a score or pages.
void ExportImage(TQVScoreView& window, QIODevice& device, int format, int first, int last, int pixelFormat,
                 int quality, bool doublePage, int resolution = 0);

// The picture ExportImage would write, as bytes (empty without a score).
QByteArray ExportImageBytes(TQVScoreView& window, int format, int first, int last, int pixelFormat, int quality,
                            bool doublePage, int resolution = 0);

// --- the writers of the formats Qt does not write (gifwriter.cpp, metafiles.cpp) ---

// A GIF file of an 8-bit picture with a palette (other pictures are
// converted first).
QByteArray WriteGifPicture(const QImage& image);
// A placeable Windows metafile holding the picture as one bitmap
// (META_STRETCHDIB), its size in inches given by the resolution.
QByteArray WriteWmfPicture(const QImage& image, int resolution);
// An enhanced metafile holding the picture as one bitmap
// (EMR_STRETCHDIBITS), its size in millimetres given by the resolution.
QByteArray WriteEmfPicture(const QImage& image, int resolution);

} // namespace qv
