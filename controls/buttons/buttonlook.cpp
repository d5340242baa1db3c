/*
 * Draws the 3-D look shared by owner-drawn controls and carries the finished picture to the
 * screen. A control hands its drawing to DrawFaceImage, which runs it on a canvas over a fresh
 * image; PaintFaceImage then copies that image onto the widget from its paint event. The frame and
 * arrow functions work on the canvas they are given and build on one another: the scroll arrow
 * button uses the push-button frame, which is made of two nested edges. SysColor supplies the
 * standard colours, and nothing is kept between calls.
 */
#include "controls/buttons/buttonlook.h"

#include <QApplication>
#include <QDebug>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>

#include "platform/graphics/canvas.h"

namespace qv {

namespace {

TQVColor FromQColor(const QColor& c) { return RGBColor(c.red(), c.green(), c.blue()); }

} // namespace

TQVColor SysColor(TECSysColor which) {
    // The palette is read at each call, so a changed application palette shows at the next
    // painting.
    const QPalette palette = QApplication::palette();
    switch (which) {
    case TECSysColor::BtnFace: return FromQColor(palette.color(QPalette::Button));
    case TECSysColor::BtnHighlight: return FromQColor(palette.color(QPalette::Light));
    case TECSysColor::BtnShadow: return FromQColor(palette.color(QPalette::Mid));
    case TECSysColor::DkShadow: return FromQColor(palette.color(QPalette::Shadow));
    case TECSysColor::BtnText: return FromQColor(palette.color(QPalette::ButtonText));
    case TECSysColor::Window: return FromQColor(palette.color(QPalette::Window));
    }
    return clBlack;
}

QImage DrawFaceImage(int width, int height, bool transparent, const std::function<void(TQVCanvas&)>& draw) {
    // A control of zero width or height still gets a 1 by 1 image, since an empty QImage is null
    // and cannot be painted on.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(transparent ? Qt::transparent : Qt::white);
    {
        // The canvas has a block of its own so that it is destroyed, and its painting ended,
        // before the image is returned.
        TQVPaintDeviceCanvas canvas(&image, 96);
        draw(canvas);
    }
    return image;
}

void PaintFaceImage(QWidget& widget, const QImage& face) {
    QPainter painter(&widget);
    if (!widget.testAttribute(Qt::WA_OpaquePaintEvent)) painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, face);
}

// The text goes in as an argument, not as the format, so a percent sign in it is harmless.
void ReportEventError(const char* what) { qWarning("Event handler failed: %s", what); }

void DrawEdge(TQVCanvas& canvas, int left, int top, int right, int bottom, TQVColor light, TQVColor dark) {
    if (right - left < 1 || bottom - top < 1) return;
    // The dark sides own the two shared corners: in a box from 0 to 10 the light lines cover
    // pixels 0 to 8, the dark ones 0 to 9.
    canvas.SetBrush(light);
    canvas.FillRect(left, top, right - 1, top + 1);
    canvas.FillRect(left, top, left + 1, bottom - 1);
    canvas.SetBrush(dark);
    canvas.FillRect(left, bottom - 1, right, bottom);
    canvas.FillRect(right - 1, top, right, bottom);
}

void DrawPushButtonFrame(TQVCanvas& canvas, int& left, int& top, int& right, int& bottom, bool pushed) {
    const TQVColor face = SysColor(TECSysColor::BtnFace);
    canvas.SetBrush(face);
    canvas.FillRect(left, top, right, bottom);
    if (pushed) {
        DrawEdge(canvas, left, top, right, bottom, SysColor(TECSysColor::DkShadow), SysColor(TECSysColor::BtnHighlight));
        DrawEdge(canvas, left + 1, top + 1, right - 1, bottom - 1, SysColor(TECSysColor::BtnShadow), face);
    } else {
        DrawEdge(canvas, left, top, right, bottom, SysColor(TECSysColor::BtnHighlight), SysColor(TECSysColor::DkShadow));
        DrawEdge(canvas, left + 1, top + 1, right - 1, bottom - 1, face, SysColor(TECSysColor::BtnShadow));
    }
    // The two nested edges take two pixels on each side. A box under four pixels wide comes back
    // with right less than left, so callers must expect an empty inside.
    left += 2;
    top += 2;
    right -= 2;
    bottom -= 2;
}

void DrawArrowTriangle(TQVCanvas& canvas, int left, int top, int right, int bottom, TECArrowDirection direction,
                       TQVColor color) {
    const int w = right - left;
    const int h = bottom - top;
    // Half the base of the triangle; its height is one pixel more than that.
    const int half = std::max(1, std::min(w, h) / 4);
    // The centre is a whole pixel. A 16 by 16 box at 0 has half 4 and centre 7, so the down arrow
    // runs from (3, 5) and (11, 5) to the tip (7, 9.5).
    const double cx = left + (w - 1) / 2;
    const double cy = top + (h - 1) / 2;
    std::vector<TQVPointF> points;
    switch (direction) {
    case TECArrowDirection::Down:
        points = {{cx - half, cy - half / 2.0}, {cx + half, cy - half / 2.0}, {cx, cy + half / 2.0 + 0.5}};
        break;
    case TECArrowDirection::Up:
        points = {{cx - half, cy + half / 2.0}, {cx + half, cy + half / 2.0}, {cx, cy - half / 2.0 - 0.5}};
        break;
    case TECArrowDirection::Right:
        points = {{cx - half / 2.0, cy - half}, {cx - half / 2.0, cy + half}, {cx + half / 2.0 + 0.5, cy}};
        break;
    case TECArrowDirection::Left:
        points = {{cx + half / 2.0, cy - half}, {cx + half / 2.0, cy + half}, {cx - half / 2.0 - 0.5, cy}};
        break;
    }
    // The caller's smoothing setting is put back after the polygon.
    const bool antialias = canvas.Antialias();
    canvas.SetAntialias(false);
    canvas.SetPen(color);
    canvas.SetBrush(color);
    canvas.Polygon(points);
    canvas.SetAntialias(antialias);
}

void DrawScrollArrowButton(TQVCanvas& canvas, int left, int top, int right, int bottom,
                           TECArrowDirection direction, TECArrowButtonState state, bool enabled) {
    if (right - left < 1 || bottom - top < 1) return;
    const TQVColor face = SysColor(TECSysColor::BtnFace);
    if (state == TECArrowButtonState::Pressed) {
        canvas.SetBrush(face);
        canvas.FillRect(left, top, right, bottom);
        canvas.SetBrush(SysColor(TECSysColor::BtnShadow));
        canvas.FillRect(left, top, right, top + 1);
        canvas.FillRect(left, top, left + 1, bottom);
        canvas.FillRect(left, bottom - 1, right, bottom);
        canvas.FillRect(right - 1, top, right, bottom);
        ++left;
        ++top;
    } else {
        // The frame works on copies because it shrinks its arguments; the arrow is centred in the
        // whole box, not in the inside left by the frame.
        int l = left, t = top, r = right, b = bottom;
        DrawPushButtonFrame(canvas, l, t, r, b, false);
        if (state == TECArrowButtonState::Hot) {
            canvas.SetBrush(FlatHotColor);
            canvas.FillRect(l, t, r, b);
        }
    }
    DrawArrowTriangle(canvas, left, top, right, bottom, direction,
                      enabled ? SysColor(TECSysColor::BtnText) : SysColor(TECSysColor::BtnShadow));
}

} // namespace qv
