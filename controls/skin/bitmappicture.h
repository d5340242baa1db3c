// Pictures the controls draw in code: an image held as a 24-bit bitmap
// picture, as skins and sliders keep their looks, and the image a picture
// draws (with the bitmap transparency of its bottom-left pixel when asked).
#pragma once

#include "platform/graphics/picture.h"

#include <QImage>

namespace qv {

// A picture holding the image as a bitmap (alpha dropped).
TQVPicture BitmapPicture(const QImage& image);
// True when the picture holds a graphic with pixels.
bool HasGraphic(const TQVPicture& picture);
// Its pixels: null without a graphic; with `transparent` the colour of the
// bottom-left pixel of a bitmap becomes transparent.
QImage PictureImage(const TQVPicture& picture, bool transparent);
// The size of the picture's graphic; 0 x 0 without one.
int PictureWidth(const TQVPicture& picture);
int PictureHeight(const TQVPicture& picture);

} // namespace qv
