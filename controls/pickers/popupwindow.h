// The window a drop-down picker shows under its edit: a popup that holds the
// picker's controls and reports its result. It is a Qt::Popup, so it takes
// the keys and the mouse while it is shown; keys are first offered to the
// owner (Enter, Esc, Alt+arrows end the pick there), and a click outside
// closes it.
#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class QKeyEvent;

namespace qv {

class TECPopupWindow : public QWidget {
public:
    // The owner is the control the popup belongs to (it is not the popup's
    // parent widget: the popup is a top-level window).
    explicit TECPopupWindow(QWidget* ownerControl);
    ~TECPopupWindow() override;

    QWidget* OwnerControl() const { return FOwner; }

    // The picked value; each popup kind gives its own.
    virtual QVariant GetValue() const = 0;
    virtual void SetValue(const QVariant& value) = 0;
    // Raises OnResult.
    virtual void ResultClick(bool accept);
    // The picked value as text; empty here.
    virtual QString GetText() const { return QString(); }
    // Repaints the owner control at once.
    void InvalidateOwner();

    // Shows the popup under (or above) a control: see PrepareDropDown.
    void ShowUnder(QWidget* control);
    // The owner hands over a press that started on it and was dragged into
    // the popup: the next left-button release is the popup's own.
    void BeginTracking() { FTracking = true; }
    bool Tracking() const { return FTracking; }

    std::function<void(TECPopupWindow* sender, bool accept)> OnResult;
    // A key the popup receives, offered to the owner first: true consumes it.
    std::function<bool(QKeyEvent* event)> OnKey;
    // A left-button release that belongs to the popup (after a press in it
    // or a handed-over drag); inside tells whether it lies in the popup.
    // Unset, the release raises ResultClick(inside).
    std::function<void(bool inside)> OnMouseUp;
    // Mouse moves and the release of a press that began on the owner before
    // the popup opened, in global coordinates.
    std::function<void(QPoint globalPos, bool released)> OnOwnerMouse;
    // A press outside the popup: true when it lies on the owner's button, so
    // that the closing click is not replayed there (it would open again).
    std::function<bool(QPoint globalPos)> OnOutsidePress;
    // The popup was hidden (by the owner, a click outside or lost activation).
    std::function<void()> OnClosed;

protected:
    // Keys the owner left: the popup's own handling; nothing here.
    virtual void PopupKey(QKeyEvent* event);

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> FOwner;
    bool FTracking = false;
};

// Places a drop-down under a control on the control's screen: right-aligned
// with the control (never left of the screen), directly below it, or above
// it when it would pass the bottom of the screen.
void PlaceDropDown(QWidget* control, QWidget* popup);
// Places a drop-down under its control and makes the control's window the
// popup's transient parent (Wayland places a popup against its parent).
void PrepareDropDown(QWidget* control, QWidget* popup);

// Shared handling of a press on a popup window outside its rectangle: true
// when the popup should close (the press was outside). WA_NoMouseReplay is
// set when the owner says the press lies on its button, cleared otherwise.
bool PopupPressOutside(QWidget* popup, QMouseEvent* event,
                       const std::function<bool(QPoint)>& onOwnerButton);

} // namespace qv
