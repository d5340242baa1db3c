/*
 * Draws a stack of text lines, each in its own font, shifted up by a pixel offset. SetText copies
 * the lines, has Measure add up their heights and asks for a repaint; Paint then walks the same
 * heights to find each line's place. Neither offset is reset by a new list.
 */
#include "controls/scroll/scrolltext.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/buttons/buttonlook.h"
#include "platform/graphics/canvas.h"

namespace qv {

void TECTextItem::Changed() {
    if (OnChange) OnChange(*this);
}

void TECTextItem::SetFont(const TQVFont& value) {
    if (value == FFont) return;
    FFont = value;
    Changed();
}

void TECTextItem::SetText(const std::string& value) {
    if (value == FText) return;
    FText = value;
    Changed();
}

void TECTextItem::SetX(int value) {
    if (value == FX) return;
    FX = value;
    Changed();
}

TECScrollText::TECScrollText(QWidget* parent) : QWidget(parent) {
    FFont.Name = "Arial";
}

void TECScrollText::SetOffsetX(int value) {
    if (value == FOffsetX) return;
    FOffsetX = value;
    RequestRepaint(rect());
}

// No limit is applied here: from an offset of TextHeight on, Paint finds no line left to draw.
void TECScrollText::SetOffsetY(int value) {
    if (value == FOffsetY) return;
    FOffsetY = value;
    RequestRepaint(rect());
}

void TECScrollText::SetText(const std::vector<TECTextItem>& items) {
    FItems = items;
    Measure();
    RequestRepaint(rect());
}

void TECScrollText::Measure() {
    TQVCanvas canvas;
    int height = 0;
    for (const TECTextItem& item : FItems) {
        canvas.SetFont(item.Font());
        // Measuring "A" rather than the text gives an empty line its full height. Paint must use
        // the same measure, or TextHeight would not match what is drawn.
        height += canvas.TextHeight("A");
    }
    FTextHeight = height;
}

void TECScrollText::RequestRepaint(const QRect& rect) { update(rect); }

void TECScrollText::Paint(TQVCanvas& canvas) {
    canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
    int y = 0;
    for (const TECTextItem& item : FItems) {
        canvas.SetFont(item.Font());
        const int lineHeight = canvas.TextHeight("A");
        if (y - FOffsetY + lineHeight > 0 && y - FOffsetY < height())
            canvas.TextOut(item.X(), y - FOffsetY, item.Text());
        y += lineHeight;
    }
}

QImage TECScrollText::RenderFace() {
    return DrawFaceImage(width(), height(), true, [this](TQVCanvas& canvas) { Paint(canvas); });
}

void TECScrollText::paintEvent(QPaintEvent*) {
    try {
        PaintFaceImage(*this, RenderFace());
    } catch (...) {
        // Nothing may leave the event handler.
    }
}

void TECScrollText::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) FireEvent(OnClick, *this);
}

} // namespace qv
