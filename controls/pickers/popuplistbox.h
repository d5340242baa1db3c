// The pick list that drops down under an edit (the typed editor and the
// in-place editors of the grids): a Qt::Popup list with incremental search.
// Each user sets the row height and the number of rows shown before the list
// scrolls.
#pragma once

#include <QListWidget>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace qv {

class TQVClock;

class TPopupListbox : public QListWidget {
public:
    // The search text restarts after this pause between keys, and holds at
    // most this many characters.
    static constexpr double SearchRestartMs = 2000;
    static constexpr int SearchMaxLength = 32;
    // The frame adds this much to the height of the rows (2 pixels a side).
    static constexpr int FrameHeight = 4;

    explicit TPopupListbox(QWidget* ownerControl = nullptr);
    ~TPopupListbox() override;

    QWidget* OwnerControl() const { return FOwner; }
    void SetOwnerControl(QWidget* owner) { FOwner = owner; }

    // Row height in pixels; 0 (the default) takes the font's line height + 2.
    void SetRowHeight(int pixels);
    int RowHeight() const;
    // The most rows shown before the list scrolls (default 24, at least 1).
    void SetRowLimit(int rows);
    int RowLimit() const { return FRowLimit; }

    void SetItems(const QStringList& items);
    QStringList Items() const;
    // Sizes the list for its entries: min(count, RowLimit) rows high plus the
    // frame, and as wide as the widest entry (with the scroll bar when it
    // scrolls), at least minWidth.
    void FitToItems(int minWidth);
    // Width in pixels the widest entry needs, frame and margins included.
    int WidestEntryWidth() const;
    // Selects the first entry equal to text without regard to case; -1 and
    // no selection when none is.
    int SelectText(const QString& text);
    // The selected entry's index, -1 when none is selected.
    int SelectedIndex() const;

    QString SearchText() const { return FSearch; }
    // The clock of the incremental search (the system clock when none).
    void SetClock(TQVClock* clock) { FClock = clock; }

    // Shows the list under (or above) a control: see PrepareDropDown.
    void ShowUnder(QWidget* control);
    // The owner hands over a press dragged into the list (see TECPopupWindow).
    void BeginTracking() { FTracking = true; }

    // A key, offered to the owner first: true consumes it.
    std::function<bool(QKeyEvent* event)> OnKey;
    // A left-button release belonging to the list; inside tells whether it
    // lies in the list (the entry under it is then selected).
    std::function<void(bool inside)> OnMouseUp;
    // Moves and the release of a press that began on the owner before the
    // list opened, in global coordinates.
    std::function<void(QPoint globalPos, bool released)> OnOwnerMouse;
    // A press outside the list: true when it lies on the owner's button.
    std::function<bool(QPoint globalPos)> OnOutsidePress;
    // The list was hidden.
    std::function<void()> OnClosed;

protected:
    // Mouse events outside the list come to the list itself while it is the
    // popup, not to its viewport: they go to the same handlers.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class TRowDelegate;
    QPointer<QWidget> FOwner;
    TRowDelegate* FDelegate;
    int FRowHeight = 0;
    int FRowLimit = 24;
    QString FSearch;
    double FLastKeyMs = -1e18;
    TQVClock* FClock = nullptr;
    bool FTracking = false;

    double Now() const;
    void SearchKey(const QString& text);
    bool InsideList(QPoint global) const;
};

} // namespace qv
