// The history drop-down.
#include "controls/menus/popupmenu.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "platform/graphics/canvas.h"

namespace qv {

namespace {
constexpr TQVColor clHistoryHighlight = 11899524;
constexpr TQVColor clFooterFace = 0xF0F0F0;
}

TECPopupMenu::TECPopupMenu(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    FFont.Name = "Tahoma";
    FFont.Size = 8;
    FFont.Color = clBlack;
    // Qt does not clear the window before a paint, so Picture has to cover all of it: the list
    // area and the footer together fill the whole height.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The press that closes the popup is not sent again to the widget under it.
    setAttribute(Qt::WA_NoMouseReplay);
    // Without tracking, moves would arrive only while a button is down and the highlight would not
    // follow a hovering pointer.
    setMouseTracking(true);
    resize(200, 20);
}

void TECPopupMenu::SetItems(const QStringList& items) {
    FItems = items;
    ItemsChanged();
}

void TECPopupMenu::SetFont(const TQVFont& font) {
    if (FFont == font) return;
    FFont = font;
    update();
}

void TECPopupMenu::ItemsChanged() {
    // Keeps the highlight at -1 for an empty list and on an existing row otherwise: a first fill
    // highlights row 0, and going from five items to three moves a highlight of 4 to 2.
    if (FItems.isEmpty()) FHighlight = -1;
    else if (FHighlight < 0) FHighlight = 0;
    else if (FHighlight >= FItems.size()) FHighlight = static_cast<int>(FItems.size()) - 1;
    update();
}

int TECPopupMenu::RowHeight() const {
    TQVCanvas canvas;
    canvas.SetFont(FFont);
    // At least 1, because RowAt divides by this height.
    return std::max(1, canvas.TextHeight("W"));
}

int TECPopupMenu::RowAt(int y) const {
    if (y < 0) return -1;
    const int row = y / RowHeight();
    return row < FItems.size() ? row : -1;
}

void TECPopupMenu::ShowAt(int x, int y) {
    if (FItems.isEmpty() && !OnGetMessage) return;
    const int h = RowHeight();
    // With rows of 13 pixels, five items take 69; a footer adds 29 and makes it 98. Picture then
    // starts the footer at 98 - 13 - 9 = 76, below the last row's end at 65.
    int height = h * static_cast<int>(FItems.size()) + 4;
    if (OnGetMessage) height += h + 16;
    // A list longer than the screen is cut at the screen's height (the
    // footer stays at the bottom).
    QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) height = std::min(height, screen->geometry().height());
    setGeometry(x, y, width(), height);
    show();
}

// FClosing is shared with closeEvent, so deletion is asked for once, whichever comes first.
// deleteLater keeps the object alive until control is back in the event loop, which lets the
// list's own event handlers call this.
void TECPopupMenu::Release() {
    if (FClosing) return;
    FClosing = true;
    hide();
    deleteLater();
}

QImage TECPopupMenu::Picture() const {
    TQVBitmapCanvas canvas(std::max(1, width()), std::max(1, height()));
    const int h = RowHeight();
    int listBottom = height();
    canvas.SetAntialias(false);
    canvas.SetPen(clBlack, 1, TQVPenStyle::Clear);
    if (OnGetMessage) {
        QString text;
        // Asked again at each painting, so the text can follow the highlight.
        OnGetMessage(const_cast<TECPopupMenu*>(this), text);
        const int top = height() - h - 9;
        canvas.SetBrush(clFooterFace);
        canvas.FillRect(0, top, width(), height());
        // A sunken box round the footer text.
        const int l = 2, t = height() - h - 6, r = width() - 2, b = height() - 2;
        canvas.SetPen(clGray);
        canvas.Line(l, t, r - 1, t);
        canvas.Line(l, t, l, b - 1);
        canvas.SetPen(clWhite);
        canvas.Line(l, b - 1, r - 1, b - 1);
        canvas.Line(r - 1, t, r - 1, b);
        canvas.SetFont(FFont);
        canvas.SetBrush(clFooterFace);
        const std::string utf8 = text.toStdString();
        canvas.TextOut((width() - canvas.TextWidth(utf8) - 4) / 2, height() - h - 4, utf8);
        listBottom = top;
    }
    canvas.SetPen(clBlack, 1, TQVPenStyle::Clear);
    if (FHighlight < 0) {
        canvas.SetBrush(FColor);
        canvas.FillRect(0, 0, width(), listBottom);
    } else {
        // Rows 0 to FHighlight are one filled block: a highlight of 2 with rows of 13 ends it at
        // 39. The minimum keeps it out of the footer when the list was cut.
        const int split = std::min(listBottom, (FHighlight + 1) * h);
        canvas.SetBrush(clHistoryHighlight);
        canvas.FillRect(0, 0, width(), split);
        canvas.SetBrush(FColor);
        canvas.FillRect(0, split, width(), listBottom);
    }
    canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
    for (int i = 0; i < FItems.size(); ++i) {
        TQVFont font = FFont;
        if (i <= FHighlight) font.Color = clWhite;
        canvas.SetFont(font);
        canvas.TextOut(2, i * h, FItems[i].toStdString());
    }
    return canvas.Image().copy();
}

void TECPopupMenu::paintEvent(QPaintEvent*) {
    // Picture runs OnGetMessage; an exception must not pass through Qt's event dispatch, so that
    // painting is dropped instead.
    try {
        QPainter painter(this);
        painter.drawImage(0, 0, Picture());
    } catch (...) {
    }
}

void TECPopupMenu::mouseMoveEvent(QMouseEvent* event) {
    const int row = RowAt(event->position().toPoint().y());
    if (row >= 0 && row != FHighlight) {
        FHighlight = row;
        update();
    }
}

void TECPopupMenu::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // A press on a row does nothing yet, as the click is reported on release; a press elsewhere
    // closes the list.
    if (!rect().contains(p) || RowAt(p.y()) < 0) Release();
}

void TECPopupMenu::mouseReleaseEvent(QMouseEvent* event) {
    if (FClosing) return;
    try {
        if (event->button() == Qt::LeftButton) {
            const QPoint p = event->position().toPoint();
            const int row = rect().contains(p) ? RowAt(p.y()) : -1;
            if (row >= 0 && OnClick) {
                // The handler may destroy the list; after that no member may be touched, not even
                // by Release.
                QPointer<TECPopupMenu> self(this);
                const auto handler = OnClick;  // outlives the list if the handler frees it
                handler(this, row);
                if (!self) return;
            }
        }
    } catch (...) {
    }
    // Releasing any button closes the list, on a row or not; only the left button over a row
    // reports a click first.
    Release();
}

void TECPopupMenu::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) Release();
}

void TECPopupMenu::closeEvent(QCloseEvent* event) {
    // Lost the focus or closed by the system: it frees itself all the same.
    if (!FClosing) {
        FClosing = true;
        deleteLater();
    }
    event->accept();
}

} // namespace qv
