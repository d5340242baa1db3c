/*
 * Runs a popup list that its owner steers through callbacks. Keys go to OnKey first, then to the
 * incremental search, then to QListWidget. FTracking tells whose mouse press is under way: while
 * it is false, drags outside the list and the release go to OnOwnerMouse; once the press starts in
 * or enters the list, the release goes to OnMouseUp. Hiding resets the tracking and the search and
 * reports OnClosed. Fill and size the list before ShowUnder, which places it by its current size.
 */
#include "controls/pickers/popuplistbox.h"

#include "controls/pickers/popupwindow.h"
#include "platform/base/clock.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace qv {

// Every row is the list's row height high.
class TPopupListbox::TRowDelegate : public QStyledItemDelegate {
public:
    explicit TRowDelegate(TPopupListbox* list) : QStyledItemDelegate(list), FList(list) {}
    // The height is asked from the list at each call, so a changed row height needs no new
    // delegate, just a new layout.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(FList->RowHeight());
        return size;
    }

private:
    TPopupListbox* FList;
};

TPopupListbox::TPopupListbox(QWidget* ownerControl)
    : QListWidget(nullptr), FOwner(ownerControl), FDelegate(new TRowDelegate(this)) {
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameStyle(QFrame::WinPanel | QFrame::Raised);   // 2 pixels a side
    setItemDelegate(FDelegate);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    hide();
}

TPopupListbox::~TPopupListbox() = default;

void TPopupListbox::SetRowHeight(int pixels) {
    // A negative height becomes 0, which RowHeight reads as the font's own line height plus 2.
    pixels = std::max(pixels, 0);
    if (pixels == FRowHeight) return;
    FRowHeight = pixels;
    doItemsLayout();
}

int TPopupListbox::RowHeight() const {
    return FRowHeight > 0 ? FRowHeight : fontMetrics().height() + 2;
}

void TPopupListbox::SetRowLimit(int rows) { FRowLimit = std::max(rows, 1); }

void TPopupListbox::SetItems(const QStringList& items) {
    clear();
    addItems(items);
    FSearch.clear();
}

QStringList TPopupListbox::Items() const {
    QStringList result;
    result.reserve(count());
    for (int i = 0; i < count(); ++i) result << item(i)->text();
    return result;
}

int TPopupListbox::WidestEntryWidth() const {
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (int i = 0; i < count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(item(i)->text()));
    // The item's text margins (the style's focus frame on either side), and the frame.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    // With a widest text of 80, a focus margin of 2 and a frame of 2 this is 80 + 6 + 4 = 90
    // pixels.
    int width = widest + margin + 2 * frameWidth();
    if (count() > FRowLimit) width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return width;
}

// 30 entries with a limit of 24 and rows of 16 pixels give 24 * 16 + 4 = 388; an empty list keeps
// just the 4 pixels of the frame.
void TPopupListbox::FitToItems(int minWidth) {
    const int rows = std::min(count(), FRowLimit);
    const int height = rows * RowHeight() + FrameHeight;
    resize(std::max(minWidth, WidestEntryWidth()), height);
}

int TPopupListbox::SelectText(const QString& text) {
    for (int i = 0; i < count(); ++i)
        if (item(i)->text().compare(text, Qt::CaseInsensitive) == 0) {
            setCurrentRow(i);
            scrollToItem(item(i));
            return i;
        }
    // Without this, a row chosen earlier would stay selected although the text matches no entry.
    clearSelection();
    setCurrentRow(-1);
    return -1;
}

int TPopupListbox::SelectedIndex() const {
    const QList<QListWidgetItem*> items = selectedItems();
    return items.isEmpty() ? -1 : row(items.first());
}

void TPopupListbox::ShowUnder(QWidget* control) {
    PrepareDropDown(control, this);
    FTracking = false;
    show();
}

double TPopupListbox::Now() const { return (FClock ? *FClock : SystemClock()).NowMs(); }

// Typing b and then e within two seconds searches for "be"; after a longer pause the e starts
// afresh. A text that matches nothing leaves the selection alone but is kept, so further letters
// extend it until a pause, Backspace or Escape clears it.
void TPopupListbox::SearchKey(const QString& text) {
    const double now = Now();
    if (now - FLastKeyMs > SearchRestartMs) FSearch.clear();
    FLastKeyMs = now;
    if (FSearch.size() < SearchMaxLength) FSearch += text;
    for (int i = 0; i < count(); ++i)
        if (item(i)->text().startsWith(FSearch, Qt::CaseInsensitive)) {
            setCurrentRow(i);
            scrollToItem(item(i));
            return;
        }
}

void TPopupListbox::keyPressEvent(QKeyEvent* event) {
    try {
        if (OnKey && OnKey(event)) {
            event->accept();
            return;
        }
        // Neither key closes the list here; an owner that wants Escape to close it handles that in
        // OnKey.
        if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Escape) {
            FSearch.clear();
            event->accept();
            return;
        }
        const QString text = event->text();
        // Codes below 32, such as Enter and Tab, and keys without text, such as the arrows, pass
        // on to QListWidget.
        if (!text.isEmpty() && text.at(0).unicode() >= 32 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            SearchKey(text);
            event->accept();
            return;
        }
        QListWidget::keyPressEvent(event);
    } catch (...) {
        // Qt does not support exceptions leaving an event handler, so they end here and the key
        // counts as taken.
        event->accept();
    }
}

bool TPopupListbox::InsideList(QPoint global) const {
    return rect().contains(mapFromGlobal(global));
}

// QAbstractScrollArea ignores mouse events sent to itself rather than to its viewport, so they are
// passed to the handlers directly.
bool TPopupListbox::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mousePressEvent(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonDblClick:
        mouseDoubleClickEvent(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseMove:
        mouseMoveEvent(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        mouseReleaseEvent(static_cast<QMouseEvent*>(event));
        return true;
    default:
        return QListWidget::event(event);
    }
}

void TPopupListbox::mousePressEvent(QMouseEvent* event) {
    try {
        if (PopupPressOutside(this, event, OnOutsidePress)) {
            close();
            return;
        }
        if (event->button() == Qt::LeftButton) FTracking = true;
        QListWidget::mousePressEvent(event);
    } catch (...) {
    }
}

void TPopupListbox::mouseMoveEvent(QMouseEvent* event) {
    try {
        // The event's own position is relative to the list or to its viewport, depending on how it
        // arrived; the global one suits both.
        const QPoint global = event->globalPosition().toPoint();
        if (!(event->buttons() & Qt::LeftButton)) return;
        if (!FTracking) {
            if (InsideList(global)) FTracking = true;
            else if (OnOwnerMouse) {
                OnOwnerMouse(global, false);
                return;
            }
        }
        // The entry under a dragging pointer follows it.
        if (QListWidgetItem* entry = itemAt(viewport()->mapFromGlobal(global))) setCurrentItem(entry);
    } catch (...) {
    }
}

void TPopupListbox::mouseReleaseEvent(QMouseEvent* event) {
    try {
        if (event->button() != Qt::LeftButton) return;
        const QPoint global = event->globalPosition().toPoint();
        if (!FTracking) {
            if (OnOwnerMouse) OnOwnerMouse(global, true);
            return;
        }
        // Cleared before the callback, which may hide the list or start something new.
        FTracking = false;
        const bool inside = InsideList(global);
        if (inside)
            if (QListWidgetItem* entry = itemAt(viewport()->mapFromGlobal(global))) setCurrentItem(entry);
        if (OnMouseUp) OnMouseUp(inside);
    } catch (...) {
    }
}

// The second press of a quick pair arrives as a double click; treated otherwise, it would not
// start tracking and its release would go to the owner.
void TPopupListbox::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TPopupListbox::hideEvent(QHideEvent* event) {
    QListWidget::hideEvent(event);
    FTracking = false;
    FSearch.clear();
    try {
        if (OnClosed) OnClosed();
    } catch (...) {
    }
}

} // namespace qv
