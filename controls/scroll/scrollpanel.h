// A panel whose child controls move as one block when they do not fit: small
// arrow buttons appear at the edges only where content is hidden, scroll it
// by Step when clicked and repeat while held; the content can also be
// dragged with the mouse. No scroll bars: the children themselves move. A
// panel made larger brings content scrolled out at the left or top back
// into the room freed at the right or bottom (all of it once it fits). The
// tool palettes hold their rows of tool buttons in such panels; dialogs use
// one as a bevelled sample area painted through OnPaint.
#pragma once

#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "controls/buttons/buttonlook.h"
#include "platform/graphics/graphicstypes.h"
#include "platform/graphics/picture.h"

namespace qv {

class TECScrollPanel;
class TQVCanvas;

// An arrow button of the scroll panel. A short click scrolls one step on
// release; held, it scrolls one step per TimeOut from the first interval on.
class TECPanelScrollButton : public QWidget {
public:
    TECPanelScrollButton(TECScrollPanel& panel, TECArrowDirection direction);

    TECArrowDirection Direction() const { return FDirection; }
    void SetDirection(TECArrowDirection value);
    bool Pressed() const { return FPressed; }
    bool Hover() const { return FHover; }
    // The repeat timer's interval while the button is held; 0 when none runs.
    int RepeatInterval() const { return FTimer ? FTimer->interval() : 0; }
    // One tick of the repeat timer (what the timer calls).
    void RepeatTick();

    std::function<void(TECPanelScrollButton&)> OnClick;

    QImage RenderFace();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void StopTimer();
    TECScrollPanel& FPanel;
    TECArrowDirection FDirection;
    bool FPressed = false;
    bool FHover = false;
    std::unique_ptr<QTimer> FTimer;
    bool FRepeated = false;
};

enum class TPanelBevel { bvNone, bvLowered, bvRaised };

class TECScrollPanel : public QWidget {
public:
    using TPaintEvent = std::function<void(TECScrollPanel& sender, TQVCanvas& canvas, const QRect& rect)>;

    explicit TECScrollPanel(QWidget* parent = nullptr);
    ~TECScrollPanel() override;

    bool HorzScroll() const { return FHorzScroll; }
    void SetHorzScroll(bool value);
    bool VertScroll() const { return FVertScroll; }
    void SetVertScroll(bool value);
    // Repeat interval of a held arrow, in milliseconds.
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int value) { FTimeOut = value > 0 ? value : 1; }
    // Gap between an arrow and the panel's edges (0: 6 pixels).
    int ButtonOffset() const { return FButtonOffset; }
    void SetButtonOffset(int value);
    // Width and height of the arrows (0: 14 pixels).
    int ButtonSize() const { return FButtonSize; }
    void SetButtonSize(int value);
    // Extra space counted after the right and bottom edges of the content.
    int RightBottomSpace() const { return FRightBottomSpace; }
    void SetRightBottomSpace(int value);
    // A one-pixel border instead of the bevels.
    bool BlackBorder() const { return FBlackBorder; }
    void SetBlackBorder(bool value);
    TQVColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TQVColor value);
    // Scroll step in pixels; values of 0 or less are ignored.
    int Step() const { return FStep; }
    void SetStep(int value);
    // Whether hidden children are measured and moved too.
    bool ScrollHidden() const { return FScrollHidden; }
    void SetScrollHidden(bool value);
    // Tiled over the client area in place of Color.
    const TQVPicture& WallPaper() const { return FWallPaper; }
    void SetWallPaper(const TQVPicture& value);
    TQVColor Color() const { return FColor; }
    void SetColor(TQVColor value);
    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel value);
    TPanelBevel BevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);

    // How far the content was moved left and up from its starting place.
    int HorzOffset() const { return FHorzOffset; }
    int VertOffset() const { return FVertOffset; }

    // Lays the arrows out.
    void UpdateButtons();
    // Moves the content; positive values move it right or down.
    void ScrollContent(int dx, int dy);
    // Sets both offsets to 0 without moving anything.
    void ResetOffsets();
    // The arrow of a direction; nil until first needed.
    TECPanelScrollButton* Arrow(TECArrowDirection direction) const {
        return FArrows[static_cast<size_t>(direction)];
    }
    // The arrow is there and shown.
    bool ArrowShown(TECArrowDirection direction) const;

    // Raised after the panel is painted.
    TPaintEvent OnPaint;

    QImage RenderFace();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class TECPanelScrollButton;
    bool IsArrow(const QObject* object) const;
    std::vector<QWidget*> Content() const;
    void ButtonClick(TECPanelScrollButton& button);
    TECPanelScrollButton* NeedArrow(TECArrowDirection direction);
    void Paint(TQVCanvas& canvas);
    void ChildrenChanged();
    // After a resize: scrolled-out content into the room that was freed.
    void TakeBackFreedRoom();

    bool FHorzScroll = true;
    bool FVertScroll = true;
    int FTimeOut = 20;
    int FButtonOffset = 0;
    int FButtonSize = 0;
    int FRightBottomSpace = 0;
    bool FBlackBorder = false;
    TQVColor FBorderColor = clBlack;
    int FStep = 1;
    bool FScrollHidden = false;
    TQVPicture FWallPaper;
    TQVColor FColor;
    TPanelBevel FBevelOuter = TPanelBevel::bvRaised;
    TPanelBevel FBevelInner = TPanelBevel::bvNone;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    std::array<TECPanelScrollButton*, 4> FArrows{};
    bool FLayingOut = false;
    bool FMovingContent = false;
    bool FDestroying = false;
    int FHorzOffset = 0;
    int FVertOffset = 0;
    bool FDragging = false;
    QPoint FLastMouse;
};

} // namespace qv
