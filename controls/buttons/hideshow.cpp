/*
 * Draws a small tab-shaped handle and turns mouse events into look changes and callbacks. Size,
 * Bend and Orientation feed RegionPolygon, whose result masks the window, while OutlinePoints
 * gives the grey edge that Paint lays over the brush fill. The mouse handlers share FMouseInside
 * and FButtonHeld and hand the resulting look to SetState, which schedules a repaint; Paint then
 * picks the picture by FState.
 */
#include "controls/buttons/hideshow.h"

#include <QMouseEvent>
#include <QRegion>

#include "controls/buttons/buttonlook.h"
#include "controls/common/imagelist.h"
#include "platform/graphics/canvas.h"

namespace qv {

TECHideShow::TECHideShow(QWidget* parent) : QWidget(parent) {
    // Qt skips erasing the background, so Paint has to cover the whole rectangle itself, which its
    // first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(35, 8);
}

TECHideShow::~TECHideShow() {
    if (FImages) FImages->RemoveChangeListener(FImagesListener);
}

void TECHideShow::SetBrush(const TQVBrush& value) {
    if (value == FBrush) return;
    FBrush = value;
    update();
}

// The shape follows Bend and Orientation at once: a handle turned to
// another side keeps no stale cut of its old side.
void TECHideShow::SetBend(int value) {
    if (value == FBend) return;
    FBend = value;
    Reshape();
}

void TECHideShow::SetOrientation(TECHideShowOrientation value) {
    if (value == FOrientation) return;
    FOrientation = value;
    Reshape();
}

void TECHideShow::Reshape() {
    UpdateRegion();
    update();
}

void TECHideShow::SetImages(TECImageList* value) {
    if (value == FImages) return;
    if (FImages) FImages->RemoveChangeListener(FImagesListener);
    FImages = value;
    FImagesListener = 0;
    if (FImages) {
        // The list notifies from a copy of its listeners, so this callback can still run after the
        // destructor has removed it; the guarded pointer then makes it do nothing.
        QPointer<TECHideShow> self(this);
        FImagesListener = FImages->AddChangeListener([self] {
            if (self) self->update();
        });
    }
    update();
}

// SetState is generated here as well, so the mouse handlers get their repaint from it.
#define QV_HIDESHOW_INDEX_SETTER(Name, Field) \
    void TECHideShow::Set##Name(int value) { \
        if (value == Field) return; \
        Field = value; \
        update(); \
    }

QV_HIDESHOW_INDEX_SETTER(Image, FImage)
QV_HIDESHOW_INDEX_SETTER(OverImage, FOverImage)
QV_HIDESHOW_INDEX_SETTER(PressImage, FPressImage)
QV_HIDESHOW_INDEX_SETTER(DisableImage, FDisableImage)
QV_HIDESHOW_INDEX_SETTER(State, FState)

#undef QV_HIDESHOW_INDEX_SETTER

QPolygon TECHideShow::RegionPolygon() const {
    // R and B lie one past the last pixel. With width 8, height 35 and Bend 3, hoLeft runs from
    // (0, 0) through (6, 2), (7, 3) and (8, 4) down to (8, 32) and ends at (0, 35).
    const int L = 0, T = 0, R = width(), B = height(), b = FBend;
    switch (FOrientation) {
    case TECHideShowOrientation::hoLeft:
        return QPolygon({{L, T}, {R - 2, T + b - 1}, {R - 1, T + b}, {R, T + b + 1}, {R, B - b},
                         {R - 1, B - b + 1}, {R - 2, B - b + 2}, {L, B}});
    case TECHideShowOrientation::hoTop:
        return QPolygon({{L, T}, {L + b - 1, B - 2}, {L + b, B - 1}, {L + b + 1, B}, {R - b - 1, B},
                         {R - b, B - 1}, {R - b + 1, B - 2}, {R, T}});
    case TECHideShowOrientation::hoRight:
        return QPolygon({{R, T}, {L + 2, T + b - 1}, {L + 1, T + b}, {L, T + b + 1}, {L, B - b},
                         {L + 1, B - b + 1}, {L + 2, B - b + 2}, {R, B}});
    case TECHideShowOrientation::hoBottom:
        return QPolygon({{L, B}, {L + b - 1, T + 2}, {L + b, T + 1}, {L + b + 1, T}, {R - b - 1, T},
                         {R - b, T + 1}, {R - b + 1, T + 2}, {R, B}});
    }
    return {};
}

QPolygon TECHideShow::OutlinePoints() const {
    // The pointing side runs one pixel inside the region's edge, so that its line falls on visible
    // pixels: x = 7 for an hoLeft handle 8 wide. The points do not return to the first one, which
    // leaves the broad side open.
    const int L = 0, T = 0, R = width(), B = height(), b = FBend;
    switch (FOrientation) {
    case TECHideShowOrientation::hoLeft:
        return QPolygon({{L, T + 1}, {R - 3, T + b - 1}, {R - 2, T + b}, {R - 1, T + b + 1}, {R - 1, B - b - 1},
                         {R - 2, B - b}, {R - 2, B - b + 2}, {L, B}});
    case TECHideShowOrientation::hoTop:
        return QPolygon({{L, T}, {L + b - 1, B - 3}, {L + b, B - 2}, {L + b + 1, B - 1}, {R - b - 2, B - 1},
                         {R - b - 1, B - 2}, {R - b + 1, B - 2}, {R, T}});
    case TECHideShowOrientation::hoRight:
        return QPolygon({{R - 1, T + 1}, {L + 3, T + b - 1}, {L + 2, T + b}, {L + 1, T + b + 1},
                         {L + 1, B - b - 2}, {L + 2, B - b - 1}, {L + 2, B - b + 1}, {R - 1, B}});
    case TECHideShowOrientation::hoBottom:
        return QPolygon({{L, B}, {L + b - 1, T + 3}, {L + b, T + 2}, {L + b + 1, T + 1}, {R - b - 1, T + 1},
                         {R - b, T + 2}, {R - b + 1, T + 2}, {R - 1, B}});
    }
    return {};
}

void TECHideShow::UpdateRegion() {
    clearMask();
    setMask(QRegion(RegionPolygon(), Qt::WindingFill));
}

void TECHideShow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateRegion();
}

void TECHideShow::Paint(TQVCanvas& canvas) {
    canvas.SetAntialias(false);
    canvas.SetBrush(FBrush);
    canvas.FillRect(0, 0, width(), height());
    std::vector<TQVPointF> points;
    for (const QPoint& p : OutlinePoints()) points.push_back({double(p.x()), double(p.y())});
    canvas.SetPen(clGray, 1);
    canvas.Polyline(points);
    int index = FImage;
    if (FState == 1) index = FOverImage;
    else if (FState == 2) index = FPressImage;
    // A look without a picture of its own falls back to Image; if that is negative too, or the
    // list is gone, only the fill and outline remain.
    if (index < 0) index = FImage;
    if (index < 0 || !FImages) return;
    // Centred, then moved one pixel towards the broad side: a picture 16 wide in a handle 35 wide
    // gets x = 9, and 8 with hoLeft.
    int x = (width() - FImages->Width()) / 2;
    int y = (height() - FImages->Height()) / 2;
    switch (FOrientation) {
    case TECHideShowOrientation::hoLeft: --x; break;
    case TECHideShowOrientation::hoTop: --y; break;
    case TECHideShowOrientation::hoRight: ++x; break;
    case TECHideShowOrientation::hoBottom: ++y; break;
    }
    FImages->Draw(canvas, x, y, index);
}

QImage TECHideShow::RenderFace() {
    return DrawFaceImage(width(), height(), false, [this](TQVCanvas& canvas) { Paint(canvas); });
}

void TECHideShow::paintEvent(QPaintEvent*) {
    try {
        PaintFaceImage(*this, RenderFace());
    } catch (...) {
        // Nothing may leave the event handler; the old pixels stay.
    }
}

void TECHideShow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (FMouseInside || !isEnabled()) return;
    FMouseInside = true;
    SetState(FButtonHeld ? 2 : 1);
}

void TECHideShow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!FMouseInside || !isEnabled()) return;
    FMouseInside = false;
    SetState(0);
}

void TECHideShow::mousePressEvent(QMouseEvent* event) {
    FireEvent(OnMouseDown, *this, *event);
    FButtonHeld = true;
    SetState(2);
}

// Both callbacks run before the held flag is cleared. A click needs the left button released
// inside the client rectangle; other buttons only raise OnMouseUp.
void TECHideShow::mouseReleaseEvent(QMouseEvent* event) {
    FireEvent(OnMouseUp, *this, *event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) FireEvent(OnClick, *this);
    FButtonHeld = false;
    SetState(FMouseInside ? 1 : 0);
}

// Qt sends a double click in place of the second press, so the press step runs here to pair with
// the release that follows.
void TECHideShow::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
    FireEvent(OnDblClick, *this);
}

} // namespace qv
