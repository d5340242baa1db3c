// Mouse events sent straight to a widget, as the window system would
// deliver them, for the tests of the owner-drawn controls.
#pragma once

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

namespace qvtest {

inline void SendMouse(QWidget& widget, QEvent::Type type, QPoint point, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(point), widget.mapToGlobal(QPointF(point)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

inline void Press(QWidget& widget, QPoint point) { SendMouse(widget, QEvent::MouseButtonPress, point); }
inline void Release(QWidget& widget, QPoint point) { SendMouse(widget, QEvent::MouseButtonRelease, point); }
// A move with the left button held (moves without a button reach only widgets that track the mouse).
inline void Move(QWidget& widget, QPoint point) {
    QMouseEvent event(QEvent::MouseMove, QPointF(point), widget.mapToGlobal(QPointF(point)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}
inline void ClickAt(QWidget& widget, QPoint point) {
    Press(widget, point);
    Release(widget, point);
}

inline void Enter(QWidget& widget) {
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget.mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(&widget, &event);
}

inline void Leave(QWidget& widget) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &event);
}

// Pixels of an image in exactly one colour (0x00BBGGRR) inside a rectangle.
inline int CountColour(const QImage& image, unsigned colour, QRect area = {}) {
    if (area.isNull()) area = image.rect();
    area &= image.rect();
    const QRgb wanted = qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255 && (image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF)) ++count;
    return count;
}

} // namespace qvtest
