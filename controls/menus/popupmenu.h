// A small self-freeing popup list for the undo and redo history: moving the
// pointer down the list highlights the rows from the first to the one under
// the pointer; a footer shows a text the owner gives for the highlight; a
// click reports the row and the list closes and frees itself.
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

#include "platform/graphics/graphicstypes.h"

namespace qv {

class TECPopupMenu : public QWidget {
public:
    // Made without owner; it frees itself when it closes.
    explicit TECPopupMenu(QWidget* parent = nullptr);

    const QStringList& Items() const { return FItems; }
    void SetItems(const QStringList& items);
    const TQVFont& Font() const { return FFont; }
    void SetFont(const TQVFont& font);
    TQVColor Color() const { return FColor; }
    void SetColor(TQVColor value) { FColor = value; }
    // The last highlighted row (rows 0 to it are highlighted); -1 when empty.
    int Highlight() const { return FHighlight; }
    // The height of one row: that of "W" in the font.
    int RowHeight() const;
    // The row under a point of the window, -1 when none.
    int RowAt(int y) const;

    // Shows the list with its top-left corner at a screen point; nothing
    // when it has no items and no OnGetMessage.
    void ShowAt(int x, int y);
    // Closes and frees the list from the event loop.
    void Release();
    bool Closing() const { return FClosing; }
    // The picture of the list as painted.
    QImage Picture() const;

    std::function<void(TECPopupMenu* sender, QString& text)> OnGetMessage;
    std::function<void(TECPopupMenu* sender, int index)> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ItemsChanged();
    QStringList FItems;
    TQVFont FFont;
    TQVColor FColor = 0xFFFFFF;
    int FHighlight = -1;
    bool FClosing = false;
};

} // namespace qv
