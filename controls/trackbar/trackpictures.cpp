/*
 * Paints the slider's pictures into in-memory images and hands them to a track control. One helper
 * paints a groove piece, another a strip of four thumbs, and the public function picks sizes by
 * orientation, wraps each image as a picture and sets button size, thickness and insets.
 * Orientation is read once at the start, so it must be set before the call, and the call repeated
 * after it changes.
 */
#include "controls/trackbar/trackpictures.h"

#include "controls/skin/bitmappicture.h"

#include <QPainter>

namespace qv {

namespace {

const QColor KeyColour(255, 0, 255);

// A groove piece: dark upper (left) edge, light lower (right) edge.
QImage Groove(int width, int height, bool horizontal, bool first, bool last) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    QPainter p(&image);
    const int thickness = 4;
    if (horizontal) {
        // Centres the groove across the piece: a height of 6 gives top 1, so rows 1 to 4 are
        // painted and rows 0 and 5 keep the background.
        const int top = (height - thickness) / 2;
        p.fillRect(0, top, width, thickness, QColor(214, 219, 229));
        p.fillRect(0, top, width, 1, QColor(130, 135, 144));
        p.fillRect(0, top + thickness - 1, width, 1, QColor(255, 255, 255));
        // The end caps come after the long edges because they overwrite the corner pixels those
        // edges have painted.
        if (first) p.fillRect(0, top, 1, thickness, QColor(130, 135, 144));
        if (last) p.fillRect(width - 1, top, 1, thickness, QColor(255, 255, 255));
    } else {
        const int left = (width - thickness) / 2;
        p.fillRect(left, 0, thickness, height, QColor(214, 219, 229));
        p.fillRect(left, 0, 1, height, QColor(130, 135, 144));
        p.fillRect(left + thickness - 1, 0, 1, height, QColor(255, 255, 255));
        if (first) p.fillRect(left, 0, thickness, 1, QColor(130, 135, 144));
        if (last) p.fillRect(left, height - 1, thickness, 1, QColor(255, 255, 255));
    }
    return image;
}

// Four thumbs side by side, each width x height, on the key colour.
QImage Thumbs(int width, int height) {
    QImage image(width * 4, height, QImage::Format_RGB32);
    image.fill(KeyColour);
    QPainter p(&image);
    const QColor fills[4] = {QColor(84, 130, 196), QColor(120, 170, 235), QColor(60, 100, 160),
                             QColor(170, 170, 170)};
    for (int frame = 0; frame < 4; ++frame) {
        // The outline reaches one pixel past the rectangle's size, so a width of 12 covers columns
        // 1 to 10 of its frame and leaves a key-colour margin on both sides.
        const QRect box(frame * width + 1, 1, width - 3, height - 3);
        p.setPen(frame == 3 ? QColor(120, 120, 120) : QColor(30, 60, 110));
        p.setBrush(fills[frame]);
        p.drawRoundedRect(box, 2, 2);
        // Half-transparent white blends with each fill, so the highlight keeps the frame's tint.
        p.setPen(QColor(255, 255, 255, 150));
        if (width < height)
            p.drawLine(box.left() + 2, box.top() + 3, box.left() + 2, box.bottom() - 3);
        else
            p.drawLine(box.left() + 3, box.top() + 2, box.right() - 3, box.top() + 2);
    }
    return image;
}

} // namespace

void ApplyStandardTrackLook(TECImageTrack& track) {
    const bool horizontal = track.Orientation() == TTrackOrientation::toHorizontal;
    if (horizontal) {
        track.SetFirstTrackPicture(BitmapPicture(Groove(2, 6, true, true, false)));
        // With neither cap the piece is uniform along its length, so tiling shows no seams.
        track.SetCenterTrackPicture(BitmapPicture(Groove(4, 6, true, false, false)));
        track.SetLastTrackPicture(BitmapPicture(Groove(2, 6, true, false, true)));
        track.SetButtonPicture(BitmapPicture(Thumbs(12, 18)));
        // The width of one frame, not of the 48-pixel strip.
        track.SetButtonWidth(12);
        track.SetButtonHeight(18);
        track.resize(track.width(), 18);
    } else {
        track.SetFirstTrackPicture(BitmapPicture(Groove(6, 2, false, true, false)));
        track.SetCenterTrackPicture(BitmapPicture(Groove(6, 4, false, false, false)));
        track.SetLastTrackPicture(BitmapPicture(Groove(6, 2, false, false, true)));
        track.SetButtonPicture(BitmapPicture(Thumbs(18, 12)));
        track.SetButtonWidth(18);
        track.SetButtonHeight(12);
        track.resize(18, track.height());
    }
    // Half the thumb's 12-pixel length along the track, in both orientations.
    track.SetLeftOffset(6);
    track.SetRightOffset(6);
}

} // namespace qv
