// A list of single-line texts, each with its own font and left indent,
// stacked from the top and shifted upward by OffsetY: the credits of the
// about box, whose buttons move OffsetY by pages of whole lines and stop at
// TextHeight. No scroll bar and no timer of its own.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/graphicstypes.h"

namespace qv {

class TQVCanvas;

// One line of the list.
class TECTextItem {
public:
    const TQVFont& Font() const { return FFont; }
    void SetFont(const TQVFont& value);
    const std::string& Text() const { return FText; }
    void SetText(const std::string& value);
    int X() const { return FX; }
    void SetX(int value);
    // Raised after Font, Text or X took a new value.
    std::function<void(TECTextItem&)> OnChange;

private:
    void Changed();
    TQVFont FFont;
    std::string FText;
    int FX = 0;
};

class TECScrollText : public QWidget {
public:
    explicit TECScrollText(QWidget* parent = nullptr);

    // Stored; does not move the text.
    int OffsetX() const { return FOffsetX; }
    void SetOffsetX(int value);
    // How far the lines are shifted up, in pixels.
    int OffsetY() const { return FOffsetY; }
    void SetOffsetY(int value);
    // The sum of the line heights (the height of "A" in each line's font).
    int TextHeight() const { return FTextHeight; }

    // The lines. Editing one in place repaints nothing; SetText copies a
    // whole list, measures and repaints.
    std::vector<TECTextItem>& Items() { return FItems; }
    const std::vector<TECTextItem>& Items() const { return FItems; }
    void SetText(const std::vector<TECTextItem>& items);
    // Recomputes TextHeight.
    void Measure();
    // Repaints a rectangle in client coordinates.
    void RequestRepaint(const QRect& rect);

    // The font new lines take.
    const TQVFont& Font() const { return FFont; }
    void SetFont(const TQVFont& value) { FFont = value; }

    QImage RenderFace();

    std::function<void(TECScrollText&)> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Paint(TQVCanvas& canvas);

    int FOffsetX = 0;
    int FOffsetY = 0;
    int FTextHeight = 0;
    std::vector<TECTextItem> FItems;
    TQVFont FFont;
};

} // namespace qv
