/*
 * Turns an image into a bitmap picture by writing it as BMP into memory and loading those bytes,
 * and reads a picture's image and size back; HasGraphic guards the readers, so an empty picture
 * gives a null image and size 0.
 */
#include "controls/skin/bitmappicture.h"

#include <QBuffer>
#include <QByteArray>

namespace qv {

TQVPicture BitmapPicture(const QImage& image) {
    TQVPicture picture;
    if (image.isNull()) return picture;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
    picture.NewGraphic(TQVGraphicKind::Bitmap)
        ->LoadFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return picture;
}

bool HasGraphic(const TQVPicture& picture) {
    const TQVGraphic* graphic = picture.Graphic();
    return graphic && !graphic->Image().isNull() && graphic->Width() > 0 && graphic->Height() > 0;
}

QImage PictureImage(const TQVPicture& picture, bool transparent) {
    TQVGraphic* graphic = picture.Graphic();
    if (!HasGraphic(picture)) return QImage();
    const bool was = graphic->Transparent;
    // The flag belongs to the picture's own graphic, so it is changed for this one drawing and
    // then put back.
    graphic->Transparent = transparent;
    QImage image = graphic->DrawableImage();
    graphic->Transparent = was;
    return image;
}

int PictureWidth(const TQVPicture& picture) {
    return HasGraphic(picture) ? picture.Graphic()->Width() : 0;
}

int PictureHeight(const TQVPicture& picture) {
    return HasGraphic(picture) ? picture.Graphic()->Height() : 0;
}

} // namespace qv
