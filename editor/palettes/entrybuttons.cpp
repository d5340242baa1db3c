// The shared buttons and faces of the keyboard palette and the record panel.
#include "editor/palettes/entrybuttons.h"

#include "controls/buttons/charbutton.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/window.h"

#include <QWidget>

namespace qv {

// Qt deletes the button with its parent, so callers keep a plain pointer.
TECCharButton* MakeEntryButton(QWidget* parent, const std::string& name, const std::string& hint, QSize size) {
    auto* button = new TECCharButton(parent);
    button->setObjectName(QString::fromStdString(name));
    button->setToolTip(QString::fromStdString(hint));
    button->SetFlat(true);
    button->resize(size);
    return button;
}

TQVFont EntryMusicFont(double size) {
    TQVFont font;
    font.Name = "Corvant Glyphs";
    font.Size = size;
    return font;
}

void DrawDotFace(TQVCanvas& canvas, const QRect& rect, int count, TQVColor colour, int dx, int dy) {
    canvas.SetPen(colour, 1);
    canvas.SetBrush(colour);
    // Half the total spread is taken off, so the row stays centred: 3 dots stand at -7, 0 and +7
    // from the middle, 1 dot at 0.
    const double first = rect.center().x() + dx - (count - 1) * 3.5;
    const double y = rect.center().y() + dy;
    for (int i = 0; i < count; ++i) {
        const double x = first + i * 7;
        canvas.Ellipse(x - 2.5, y - 2.5, x + 2.5, y + 2.5);
    }
}

void DrawTremoloFace(TQVCanvas& canvas, const QRect& rect, int strokes, TQVColor colour, int dx, int dy) {
    canvas.SetPen(colour, 2);
    const double cx = rect.center().x() + dx;
    // Three strokes are centred at -4, 0 and +4 from the middle; each rises 4 pixels from left to
    // right.
    const double first = rect.center().y() + dy - (strokes - 1) * 2.0;
    for (int i = 0; i < strokes; ++i) {
        const double y = first + i * 4.0;
        canvas.Line(cx - 5, y + 2, cx + 5, y - 2);
    }
}

void DrawTupletFace(TQVCanvas& canvas, const QRect& rect, int count, TQVColor colour, int dx, int dy) {
    const double cx = rect.center().x() + dx, cy = rect.center().y() + dy;
    canvas.SetPen(colour, 1);
    // The sign mirrors one hook into the other, both with their short ends pointing inwards.
    for (int side : {-1, 1}) {
        canvas.Line(cx + side * 8, cy + 2, cx + side * 8, cy - 3);
        canvas.Line(cx + side * 8, cy - 3, cx + side * 5, cy - 3);
    }
    TQVFont font;
    font.Name = "Arial";
    font.Size = 8;
    font.Bold = true;
    font.Color = colour;
    // The font has to be set before TextWidthF measures the count, or the text would be centred by
    // another font's width.
    canvas.SetFont(font);
    const std::string text = std::to_string(count);
    canvas.DrawText(cx - canvas.TextWidthF(text) / 2, cy + 4, text);
}

// True means only that the key belongs to the cursor keys, whatever the window made of it.
bool WindowCursorKey(TQVWindow& window, int key) {
    switch (key) {
    case Vk::Left: window.MoveCursorLeft(false); return true;
    case Vk::Right: window.MoveCursorRight(false, false, false, false); return true;
    case Vk::Up: window.MoveCursorUp(false); return true;
    case Vk::Down: window.MoveCursorDown(false); return true;
    case Vk::Home: window.MoveCursorToSystemStart(false); return true;
    case Vk::End: window.MoveCursorToSystemEnd(false); return true;
    case Vk::Delete: window.DeleteAtCursor(false); return true;
    case Vk::Back: window.DeleteAtCursor(true); return true;
    default: return false;
    }
}

QSize ShownChildrenSize(const QWidget& widget) {
    QRect bounds;
    // Only direct children count, since a nested widget's geometry is relative to its own parent.
    // isHidden also lets children count before the parent window itself is shown, when isVisible
    // would still be false.
    for (QWidget* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isHidden()) bounds = bounds.united(child->geometry());
    // QRect's right() is left + width - 1: a button at x 2, 25 wide, ends at 26 and asks for a
    // width of 30. With no child shown the result is 3 by 3.
    return {bounds.right() + 4, bounds.bottom() + 4};
}

void PlaceRotatePanel(QWidget& owner, QWidget& panel, TECCharButton& attach, TECCharButton& rotate,
                      int buttonAlign) {
    const bool attachShown = !attach.isHidden();
    if (attachShown && buttonAlign == 0) {
        panel.resize(16, 32);
        attach.move(0, 0);
        rotate.move(0, 16);
    } else if (attachShown) {
        panel.resize(32, 16);
        attach.move(0, 0);
        rotate.move(16, 0);
    } else {
        // The hidden Attach button keeps its old position; only Rotate needs a place.
        panel.resize(16, 16);
        rotate.move(0, 0);
    }
    // The corner is worked out from the owner's present size, so this has to be called again after
    // the owner is resized.
    panel.move(owner.width() - panel.width(), owner.height() - panel.height());
    panel.raise();
}

} // namespace qv
