// Pictures held by score items: one graphic of a known kind, its original
// bytes kept so that saving writes back exactly what was read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>

namespace qv {

class TQVStream;

// The kinds with the numbers of the picture block.
enum class TQVGraphicKind : uint16_t {
    None = 0, Bitmap = 256, Gif = 257, Jpeg = 258, Icon = 259, Metafile = 260, Png = 261,
    Tiff = 262 // read from files only; the picture block has no number for it
};

class TQVGraphic {
public:
    explicit TQVGraphic(TQVGraphicKind kind) : FKind(kind) {}

    TQVGraphicKind Kind() const { return FKind; }
    // Reads exactly count bytes from the stream as this kind's file. Data
    // the kind cannot decode leaves the graphic empty (no exception); a
    // stream shorter than count raises EQVReadError.
    void LoadFromStream(TQVStream& stream, int64_t count);
    void LoadFromBytes(std::vector<uint8_t> bytes);
    // Writes the original bytes back.
    void SaveToStream(TQVStream& stream) const;

    bool Empty() const { return FBytes.empty(); }
    const std::vector<uint8_t>& Bytes() const { return FBytes; }
    // Decoded pixels; null for metafiles, for data that did not decode and
    // for pictures larger than 16,384 pixels a side or 64 MB of pixels.
    const QImage& Image() const { return FImage; }
    // Size in pixels; for metafiles the frame of the header at 96 ppi.
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Transparent drawing: for bitmaps the colour of the bottom-left pixel
    // becomes transparent; other kinds use their own transparency.
    bool Transparent = false;

    // The image with the transparency the flag asks for.
    QImage DrawableImage() const;

private:
    void Decode();
    TQVGraphicKind FKind;
    std::vector<uint8_t> FBytes;
    QImage FImage;
    int FWidth = 0;
    int FHeight = 0;
};

// The kind a file's first bytes show, or None.
TQVGraphicKind DetectGraphicKind(const std::vector<uint8_t>& bytes);

// Holder of at most one graphic (a picture of an image item or the page).
class TQVPicture {
public:
    TQVPicture() = default;
    TQVPicture(const TQVPicture& other) { Assign(other); }
    TQVPicture& operator=(const TQVPicture& other) { Assign(other); return *this; }

    TQVGraphic* Graphic() const { return FGraphic.get(); }
    // Gives the picture a new, empty graphic of a kind (None: no graphic).
    TQVGraphic* NewGraphic(TQVGraphicKind kind);
    void Clear() { FGraphic.reset(); }
    void Assign(const TQVPicture& other);
    // Loads a file, the kind taken from its contents.
    void LoadFromFile(const std::string& fileName);

private:
    std::unique_ptr<TQVGraphic> FGraphic;
};

} // namespace qv
