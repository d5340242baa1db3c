// The windows that show a list of menu items: the common painting and mouse
// routing of the bar control and the popups, and the popup list window.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QScrollBar;

namespace qv {

class TQVBitmapCanvas;
class TECMenuItem;

// A window showing the children of one item. It paints through a
// back-buffer; list coordinates are window coordinates less ClientOrigin
// (the popup's border) with the scroll position added.
class TECMenuListWindow : public QWidget {
public:
    explicit TECMenuListWindow(QWidget* parent, Qt::WindowFlags flags = {});
    ~TECMenuListWindow() override;

    virtual TECMenuItem* ListItem() const = 0;
    virtual int ScrollPosition() const { return 0; }
    virtual bool ScrollBarShown() const { return false; }
    virtual QPoint ClientOrigin() const { return {}; }
    int ClientWidth() const;
    int ClientHeight() const;

    // The whole list is painted again; an item alone is painted at once.
    void InvalidateList();
    void RepaintItem(const TECMenuItem* child);
    // The back-buffer as last painted (for tests and pictures).
    QImage ListImage();

    // Mouse events in list coordinates, from this window or handed on by
    // the popup that holds the mouse.
    virtual void ListPress(QPoint list);
    virtual void ListMove(QPoint list, bool leftDown);
    virtual void ListRelease(QPoint list);
    virtual void ListLeave();
    QPoint ToList(QPoint window) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void PaintBuffer();
    virtual void PaintFrame(TQVBitmapCanvas&) {}

    std::unique_ptr<TQVBitmapCanvas> FCanvas;
    bool FDirty = true;
};

// A popup list window: a frameless Qt::Popup showing the children of one item,
// with a vertical scroll bar when the item's MenuHeight limits it.
class TECSubMenu : public TECMenuListWindow {
public:
    explicit TECSubMenu(QWidget* parent);
    ~TECSubMenu() override;

    TECMenuItem* ListItem() const override { return FItem; }
    void SetItem(TECMenuItem* item);
    // Places the window at a screen point (negative coordinates become the
    // screen's edge), fires the item's OnMenuShow and shows it.
    void PopupAt(QPoint point);
    // Told to close: hidden now, freed from the event loop.
    void Release();
    bool Closing() const { return FClosing; }
    void SetClosing(bool value) { FClosing = value; }

    int ScrollPosition() const override;
    bool ScrollBarShown() const override;
    QPoint ClientOrigin() const override { return {1, 1}; }
    QScrollBar* ScrollBar() const { return FScrollBar; }
    // Shows the scroll bar for a content of `contentHeight` seen `pageHeight` high.
    void SetScrolling(bool on, int contentHeight, int pageHeight);
    void ScrollTo(int position);
    // Scrolls by three rows a notch of the wheel (120 to a notch).
    void WheelScroll(int angle);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void PaintFrame(TQVBitmapCanvas& canvas) override;

private:
    // The list window of this tree under a screen point, the innermost first.
    TECMenuListWindow* WindowAt(QPoint global) const;
    void KeyHere(QKeyEvent* event);
    void ClosedFromOutside();

    QPointer<TECMenuItem> FItem;
    QScrollBar* FScrollBar = nullptr;
    QPointer<TECMenuListWindow> FPressTarget;
    QPointer<TECMenuListWindow> FMoveTarget;
    bool FClosing = false;
};

// The screen area a popup at `point` must stay in.
QRect MenuScreenRect(QPoint point);

} // namespace qv
