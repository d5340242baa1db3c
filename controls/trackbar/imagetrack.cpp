/*
 * A slider painted from pictures: a track of first, tiled centre and last piece, and a button cut
 * from a strip of frames. Mouse and keyboard handlers turn their input into a position and pass it
 * to SetPosition, which limits it, requests the repaint and calls OnChange. The style decides how
 * pixels relate to the position: itsTrack spreads Min..Max over the usable length, while itsScroll
 * moves the position pixel by pixel. ButtonRect bounds the button for hits and repaints,
 * ButtonImageOrigin says where its image is painted, and ButtonHit needs both.
 */
#include "controls/trackbar/imagetrack.h"

#include "controls/skin/bitmappicture.h"
#include "platform/graphics/canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace qv {

TECImageTrack::TECImageTrack(QWidget* parent) : QWidget(parent) {
    // Paint fills the whole client area itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a mouse button is held, and mouseMoveEvent
    // could not light the button up under a free pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    resize(100, 20);
}

// --- properties -------------------------------------------------------------------------

void TECImageTrack::SetFirstTrackPicture(const TQVPicture& value) {
    FFirstTrackPicture = value;
    update();
}

void TECImageTrack::SetCenterTrackPicture(const TQVPicture& value) {
    FCenterTrackPicture = value;
    update();
}

void TECImageTrack::SetLastTrackPicture(const TQVPicture& value) {
    FLastTrackPicture = value;
    update();
}

void TECImageTrack::SetButtonPicture(const TQVPicture& value) {
    FButtonPicture = value;
    update();
}

void TECImageTrack::SetOrientation(TTrackOrientation value) {
    if (value == FOrientation) return;
    FOrientation = value;
    update();
}

void TECImageTrack::SetPosition(int value) {
    // A value past an end the position already sits on counts as no change. Whatever gets beyond
    // this test really moves the position, so OnChange does not fire for nothing.
    if (value == FPosition || (value >= FMax && FPosition == FMax) || (value <= FMin && FPosition == FMin))
        return;
    // The old rectangle has to be taken before FPosition changes, or the button's former place
    // would not be repainted.
    const QRect before = ButtonRect();
    FPosition = std::clamp(value, FMin, FMax);
    const QRect after = ButtonRect();
    if (!FDrawProgress) {
        update(before);
        update(after);
    } else if (before.left() != after.left()) {
        // The span from the old button to the new one, for the progress drawn under it.
        QRect span = before;
        if (after.left() < span.left()) span.setLeft(after.left());
        if (after.right() > span.right()) span.setRight(after.right());
        update(span);
    }
    // Called last, so the handler already sees the new position and may read it back.
    if (OnChange) OnChange(*this);
}

void TECImageTrack::SetMin(int value) {
    // A minimum above Max is refused, which keeps Min <= Max as std::clamp in SetPosition
    // requires. To go from 0..100 to 200..300, raise Max first.
    if (value == FMin || value > FMax) return;
    FMin = value;
    // Raising Min from 0 to 20 with the position at 5 moves it to 20 and so also calls OnChange.
    if (FPosition < FMin) SetPosition(FMin);
    update();
}

void TECImageTrack::SetMax(int value) {
    if (value == FMax || value < FMin) return;
    FMax = value;
    if (FPosition > FMax) SetPosition(FMax);
    update();
}

void TECImageTrack::SetButtonWidth(int value) {
    if (value == FButtonWidth) return;
    FButtonWidth = value;
    update();
}

void TECImageTrack::SetButtonHeight(int value) {
    if (value == FButtonHeight) return;
    FButtonHeight = value;
    update();
}

void TECImageTrack::SetStyle(TImageTrackStyle value) {
    if (value == FStyle) return;
    // No repaint is requested: Paint places the button through ButtonImageOrigin, which does not
    // read the style. ButtonRect, KeyStep and the mouse handlers do.
    FStyle = value;
}

void TECImageTrack::SetDrawProgress(bool value) {
    if (value == FDrawProgress) return;
    // Paint draws no progress itself. The flag makes SetPosition repaint the stretch between the
    // old and the new button, for an OnPaint handler that draws there.
    FDrawProgress = value;
    update();
}

void TECImageTrack::SetLeftOffset(int value) {
    if (value == FLeftOffset) return;
    FLeftOffset = value;
    update();
}

void TECImageTrack::SetRightOffset(int value) {
    if (value == FRightOffset) return;
    FRightOffset = value;
    update();
}

void TECImageTrack::SetTopOffset(int value) {
    if (value == FTopOffset) return;
    FTopOffset = value;
    update();
}

void TECImageTrack::SetBottomOffset(int value) {
    if (value == FBottomOffset) return;
    FBottomOffset = value;
    update();
}

void TECImageTrack::SetColor(TQVColor value) {
    if (value == FColor) return;
    FColor = value;
    update();
}

// --- geometry ---------------------------------------------------------------------------

int TECImageTrack::UsableLength() const {
    // Can be zero or negative when the offsets exceed the track; KeyStep and PositionAt test for
    // that before they divide by it.
    return TrackLength() - FLeftOffset - FRightOffset;
}

int TECImageTrack::KeyStep() const {
    const int usable = UsableLength();
    if (FStyle == TImageTrackStyle::itsScroll || usable <= 0) return 1;
    // (Max - Min + 1) / usable length, rounded half to even; a short range
    // still moves by one.
    const int64_t count = static_cast<int64_t>(FMax) - FMin + 1;
    // With a usable length of 400, the range 0..999 gives 2 rest 200, a tie that stays at the even
    // 2, and 0..1399 gives 3 rest 200, a tie that goes up to 4.
    int64_t step = count / usable;
    const int64_t rest = count % usable;
    if (2 * rest > usable || (2 * rest == usable && step % 2 != 0)) ++step;
    return static_cast<int>(std::clamp<int64_t>(step, 1, INT32_MAX));
}

// Maps a pixel, counted from the start of the usable length, to a position. For 0..99 over 200
// pixels, 50 gives 25 and 200 gives 100, one past Max: the result is limited to the int range here
// and to Min..Max in SetPosition.
int TECImageTrack::PositionAt(int64_t coordinate) const {
    const int usable = UsableLength();
    if (usable <= 0) return FMin;
    const int64_t value = FMin + (static_cast<int64_t>(FMax) - FMin + 1) * coordinate / usable;
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

QImage TECImageTrack::ButtonImage() const {
    const QImage strip = PictureImage(FButtonPicture, true);
    if (strip.isNull()) return QImage();
    // With no button width set, the whole strip counts as one frame.
    const int frameWidth = FButtonWidth > 0 ? FButtonWidth : strip.width();
    const int frame = ButtonFrame();
    const int height = Horizontal() ? strip.height() : (FButtonHeight > 0 ? FButtonHeight : strip.height());
    return strip.copy(frame * frameWidth, 0, frameWidth, height);
}

int TECImageTrack::ButtonFrame() const {
    const int strip = PictureWidth(FButtonPicture);
    // The disabled frame is the fourth, used when the strip is wide enough for it: at a button
    // width of 19 a 76 pixel strip qualifies, a 57 pixel one falls back to frame 0.
    if (!isEnabled()) return strip >= 4 * FButtonWidth && FButtonWidth > 0 ? 3 : 0;
    if (FHot) return FButtonWidth > 0 && FButtonWidth < strip ? 1 : 0;
    return 0;
}

QPoint TECImageTrack::ButtonImageOrigin() const {
    const QImage image = ButtonImage();
    const int along = Horizontal() ? image.width() : image.height();
    const int across = Horizontal() ? image.height() : image.width();
    int lead = 0;
    // The test keeps an empty range from dividing by zero. For 0..100, a usable length of 80, a
    // left offset of 10 and position 50, lead is 10 + 40 = 50, and a 20 pixel image then starts at
    // 40.
    if (FMax != FMin)
        lead = FLeftOffset + static_cast<int>(static_cast<int64_t>(UsableLength()) * (FPosition - FMin) /
                                              (static_cast<int64_t>(FMax) - FMin));
    lead -= along / 2;
    const int side = ((Horizontal() ? height() : width()) - across) / 2;
    return Horizontal() ? QPoint(lead, side) : QPoint(side, lead);
}

// The button's bounds for hit tests and repaints. In the itsScroll style the position itself is
// the centre in pixels; otherwise the centre is found in proportion to Min..Max.
QRect TECImageTrack::ButtonRect() const {
    int centre;
    if (FStyle == TImageTrackStyle::itsScroll)
        centre = FPosition;
    else if (FMax == FMin)
        centre = FLeftOffset;
    else
        centre = FLeftOffset + static_cast<int>(static_cast<int64_t>(UsableLength()) * (FPosition - FMin) /
                                                (static_cast<int64_t>(FMax) - FMin));
    // The rectangle is slightly longer than the button: size 19 around centre 50 gives half 9,
    // start 40 and length 20.
    const int half = ButtonSize() / 2;
    const int start = centre - half - 1;
    const int length = 2 * half + 2;
    const int clientAcross = Horizontal() ? height() : width();
    int acrossStart, acrossLength;
    if (HasGraphic(FButtonPicture)) {
        const QImage image = ButtonImage();
        acrossLength = Horizontal() ? image.height() : image.width();
        acrossStart = (clientAcross - acrossLength) / 2;
    } else {
        acrossStart = Horizontal() ? FTopOffset : FTopOffset;
        acrossLength = clientAcross - FBottomOffset - acrossStart;
    }
    return Horizontal() ? QRect(start, acrossStart, length, acrossLength)
                        : QRect(acrossStart, start, acrossLength, length);
}

bool TECImageTrack::ButtonHit(const QPoint& point) const {
    if (!ButtonRect().contains(point)) return false;
    if (!HasGraphic(FButtonPicture)) return true;
    // The transparent parts of the button (the colour of the frame's
    // bottom-left pixel) do not count; the pixel is looked up where the
    // button is painted.
    const QImage image = ButtonImage();
    const QPoint at = point - ButtonImageOrigin();
    // ButtonRect can reach past the image, so the point is checked again before its pixel is read.
    if (!image.rect().contains(at)) return false;
    return image.pixel(at) != image.pixel(0, image.height() - 1);
}

void TECImageTrack::SetHot(bool value) {
    // Mouse moves call this constantly; an unchanged state costs no repaint.
    if (value == FHot) return;
    FHot = value;
    update(ButtonRect());
}

// --- painting ---------------------------------------------------------------------------

void TECImageTrack::Paint(TQVBitmapCanvas& canvas) {
    // Back to front: background, track, button, then OnPaint, whose drawing therefore lies over
    // everything else.
    const int w = width(), h = height();
    canvas.SetBrush(FColor);
    canvas.FillRect(0, 0, w, h);
    const QImage first = PictureImage(FFirstTrackPicture, true);
    const QImage centre = PictureImage(FCenterTrackPicture, true);
    const QImage last = PictureImage(FLastTrackPicture, true);
    if (Horizontal()) {
        int start = 0;
        if (!first.isNull()) {
            canvas.DrawImage(0, (h - first.height()) / 2, first);
            start = first.width();
        }
        const int end = w - (last.isNull() ? 0 : last.width());
        // The last tile may run past the end, so the last piece has to be drawn after the tiles to
        // cover the surplus. At width 100 with end pieces of 10 and a tile of 30, tiles start at
        // 10, 40 and 70, and the last piece covers from 90.
        if (!centre.isNull())
            for (int x = start; x < end; x += centre.width()) canvas.DrawImage(x, (h - centre.height()) / 2, centre);
        if (!last.isNull()) canvas.DrawImage(end, (h - last.height()) / 2, last);
    } else {
        int start = 0;
        if (!first.isNull()) {
            canvas.DrawImage((w - first.width()) / 2, 0, first);
            start = first.height();
        }
        const int end = h - (last.isNull() ? 0 : last.height());
        if (!centre.isNull())
            for (int y = start; y < end; y += centre.height()) canvas.DrawImage((w - centre.width()) / 2, y, centre);
        if (!last.isNull()) canvas.DrawImage((w - last.width()) / 2, end, last);
    }
    const QImage button = ButtonImage();
    if (!button.isNull()) {
        const QPoint origin = ButtonImageOrigin();
        canvas.DrawImage(origin.x(), origin.y(), button);
    }
    if (OnPaint) OnPaint(*this, canvas, rect());
}

QImage TECImageTrack::Render() {
    // A control shrunk to nothing still gets a canvas of one pixel each way.
    TQVBitmapCanvas canvas(std::max(1, width()), std::max(1, height()));
    Paint(canvas);
    return canvas.Image();
}

void TECImageTrack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    try {
        // The control is rendered off screen first, so a handler that throws midway leaves no
        // half-drawn picture on the widget.
        painter.drawImage(0, 0, Render());
    } catch (const std::exception&) {
        // A failing owner-draw handler leaves the control as it was.
    }
}

// --- input ------------------------------------------------------------------------------

void TECImageTrack::mousePressEvent(QMouseEvent* event) {
    // Focus is taken before the button test, so a press with another mouse button also brings the
    // keys here.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const int along = Along(point);
    if (FStyle == TImageTrackStyle::itsTrack) {
        SetPosition(PositionAt(static_cast<int64_t>(along) - FLeftOffset));
    } else {
        // The button's near edge comes to the pointer.
        const QRect button = ButtonRect();
        const int first = Horizontal() ? button.left() : button.top();
        const int last = Horizontal() ? button.right() : button.bottom();
        const int half = ButtonSize() / 2;
        // With a left offset of 0 and a button of 20, a press at 30 before the button asks for
        // position 40. A press between first and last leaves the position alone.
        if (along < first)
            SetPosition(along + half - FLeftOffset);
        else if (along > last)
            SetPosition(along - half - FLeftOffset);
    }
    // Tested after the jump and against the button's new place, so a press on the bare track can
    // go straight into a drag.
    if (ButtonHit(point)) {
        FDragging = true;
        FLastPoint = point;
        // Corner minus pointer, so neither part is positive; mouseMoveEvent adds it to the pointer
        // to find the button's edge.
        FGrabOffset = ButtonRect().topLeft() - point;
        SetHot(true);
    }
    event->accept();
}

void TECImageTrack::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // During a drag the button stays hot even when the pointer slips off it.
    SetHot(FDragging || (rect().contains(point) && ButtonHit(point)));
    // A button as long as the track has no room to move, and movement across the track's direction
    // is ignored.
    if (FDragging && TrackLength() != ButtonSize() && Along(point) != Along(FLastPoint)) {
        if (FStyle == TImageTrackStyle::itsTrack)
            SetPosition(PositionAt(static_cast<int64_t>(Along(point)) + Along(FGrabOffset)));
        else
            SetPosition(FPosition + Along(point) - Along(FLastPoint));
        FLastPoint = point;
    }
    event->accept();
}

void TECImageTrack::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && FDragging) {
        FDragging = false;
        const QPoint point = event->position().toPoint();
        // Qt sends the release here even when the pointer has left the widget, so the hot state is
        // worked out again from where it is.
        SetHot(rect().contains(point) && ButtonHit(point));
    }
    event->accept();
}

void TECImageTrack::enterEvent(QEnterEvent* event) {
    if (isEnabled() && !FInside) {
        FInside = true;
        SetHot(ButtonHit(event->position().toPoint()));
    }
}

void TECImageTrack::leaveEvent(QEvent*) {
    if (isEnabled() && FInside) {
        FInside = false;
        // A drag keeps the button hot; mouseReleaseEvent settles the state afterwards.
        if (!FDragging) SetHot(false);
    }
}

void TECImageTrack::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_End: SetPosition(FMax); break;
    case Qt::Key_Home: SetPosition(FMin); break;
    case Qt::Key_Left:
    // Subtracted in 64 bits, since a position near the lowest int would wrap around; SetPosition
    // then limits the result to Min..Max.
    case Qt::Key_Up: SetPosition(static_cast<int>(std::max<int64_t>(INT32_MIN, int64_t(FPosition) - KeyStep()))); break;
    case Qt::Key_Right:
    case Qt::Key_Down: SetPosition(static_cast<int>(std::min<int64_t>(INT32_MAX, int64_t(FPosition) + KeyStep()))); break;
    // Other keys are left unaccepted so that Qt offers them to the parent.
    default: event->ignore(); return;
    }
    event->accept();
}

void TECImageTrack::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // Disabling ends a drag at once, as the release that normally ends it may not arrive. FHot
        // is set directly because the whole control is repainted below anyway.
        if (!isEnabled()) {
            FDragging = false;
            FHot = false;
        }
        update();
    }
}

} // namespace qv
