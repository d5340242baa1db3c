/*
 * Draws and runs a two-part arrow control whose position stays between FMin and FMax. A left press
 * records the half under the mouse in FPressed; the release clears it and, if still inside the
 * widget, hands its sign to Step. Step moves the position and calls OnClick, while SetPosition
 * moves it silently, so a handler can correct the position without being called again.
 */
#include "editor/palettes/paletteupdown.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace qv {

// A maximum below the minimum is raised to it, because std::clamp needs its bounds in order; the
// range is then a single value.
TQVUpDown::TQVUpDown(int minimum, int maximum, bool wrap, QWidget* parent)
    : QWidget(parent), FMin(minimum), FMax(std::max(minimum, maximum)), FWrap(wrap), FPosition(minimum) {
    resize(12, 26);
}

void TQVUpDown::SetPosition(int value) {
    const int position = std::clamp(value, FMin, FMax);
    if (position == FPosition)
        return;
    FPosition = position;
    update();
}

void TQVUpDown::Step(int delta) {
    // With a range of 0..3 a step up from 3 gives 4, which becomes 0 with wrap and 3 without; the
    // second leaves the position unchanged, so OnClick stays quiet.
    int position = FPosition + delta;
    if (position > FMax)
        position = FWrap ? FMin : FMax;
    else if (position < FMin)
        position = FWrap ? FMax : FMin;
    if (position == FPosition)
        return;
    FPosition = position;
    update();
    if (OnClick)
        OnClick(*this);
}

void TQVUpDown::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int half = height() / 2;
    painter.fillRect(rect(), QColor(0xEC, 0xEE, 0xF1));
    const auto drawHalf = [&](int top, int bottom, bool up, bool pressed) {
        painter.fillRect(QRect(0, top, w, bottom - top), pressed ? QColor(0x9C, 0xA9, 0xC9) : QColor(0xEC, 0xEE, 0xF1));
        painter.setPen(Qt::black);
        painter.drawRect(QRect(0, top, w - 1, bottom - top - 1));
        const int cx = w / 2;
        const int cy = (top + bottom) / 2;
        QPolygon arrow;
        if (up)
            arrow << QPoint(cx - 3, cy + 1) << QPoint(cx + 3, cy + 1) << QPoint(cx, cy - 2);
        else
            arrow << QPoint(cx - 3, cy - 1) << QPoint(cx + 3, cy - 1) << QPoint(cx, cy + 2);
        painter.setBrush(isEnabled() ? Qt::black : Qt::gray);
        painter.drawPolygon(arrow);
        painter.setBrush(Qt::NoBrush);
    };
    drawHalf(0, half, true, FPressed > 0);
    drawHalf(half, height(), false, FPressed < 0);
}

void TQVUpDown::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    FPressed = event->position().y() < height() / 2 ? 1 : -1;
    update();
}

void TQVUpDown::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || FPressed == 0)
        return;
    const int delta = FPressed;
    FPressed = 0;
    update();
    if (rect().contains(event->position().toPoint()))
        Step(delta);
}

} // namespace qv
