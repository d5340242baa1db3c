// Where floating tool windows open.
#include "controls/common/toolwindows.h"

#include <QApplication>
#include <QMargins>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace qv {

namespace {

std::function<bool(TQVToolWindowArea&)>& AreaHook() {
    static std::function<bool(TQVToolWindowArea&)> hook;
    return hook;
}

// Distance of a window opened by default from the free area's edges.
constexpr int Inset = 8;
// A window pushed below the bars is cut to the screen only while this much
// of it remains; a lower room leaves it where the screen allows.
constexpr int LeastHeight = 100;
// The frame a window manager adds to a window not shown yet (its real
// frame is known once it was shown).
const QMargins AssumedFrame(4, 28, 4, 4);

constexpr const char* PlacedProperty = "qvToolWindowPlaced";

} // namespace

void SetToolWindowAreaHook(std::function<bool(TQVToolWindowArea& area)> hook) { AreaHook() = std::move(hook); }

QRect ToolWindowPlace(const QRect& frame, bool placed, const TQVToolWindowArea& area, const QRect& screen,
                      const std::vector<QRect>& shown) {
    QRect r = frame;
    const QRect free = area.Free.isEmpty() ? screen : area.Free;
    if (!placed) {
        r.moveTopLeft(QPoint(free.right() + 1 - Inset - r.width(), free.top() + Inset));
        if (r.left() < free.left()) r.moveLeft(free.left());
        // Below the windows that stand there already.
        for (bool moved = true; moved;) {
            moved = false;
            for (const QRect& other : shown)
                if (r.intersects(other) && other.bottom() + 1 + r.height() <= free.bottom() + 1) {
                    r.moveTop(other.bottom() + 1);
                    moved = true;
                }
        }
    }
    if (!area.Bars.isEmpty() && r.intersects(area.Bars)) {
        r.moveTop(area.Bars.bottom() + 1);
        if (r.bottom() > screen.bottom() && screen.bottom() - r.top() + 1 >= LeastHeight) r.setBottom(screen.bottom());
    }
    if (screen.isEmpty()) return r;
    r.setWidth(std::min(r.width(), screen.width()));
    r.setHeight(std::min(r.height(), screen.height()));
    r.moveLeft(std::clamp(r.left(), screen.left(), screen.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), screen.top(), screen.bottom() + 1 - r.height()));
    return r;
}

namespace {

// The area the main window gives and the work area of the screen it is on.
QRect ToolWindowScreen(const QWidget& window, TQVToolWindowArea& area) {
    if (!AreaHook() || !AreaHook()(area)) area = TQVToolWindowArea();
    const QScreen* screen = nullptr;
    if (!area.Free.isEmpty()) screen = QGuiApplication::screenAt(area.Free.center());
    if (!screen && window.parentWidget()) screen = window.parentWidget()->window()->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The frame: the real one of a window shown before (its position is then
// its frame's), else an assumed one (none for a window without a frame)
// around the window's own rectangle, where a window manager puts a window
// not shown yet.
QMargins ToolWindowFrame(const QWidget& window, bool& known) {
    const QRect inner = window.geometry();
    known = window.frameGeometry() != inner;
    if (known) {
        const QRect outer = window.frameGeometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    }
    return (window.windowFlags() & Qt::FramelessWindowHint) ? QMargins() : AssumedFrame;
}

} // namespace

QSize ToolWindowRoom(const QWidget& window) {
    TQVToolWindowArea area;
    const QRect work = ToolWindowScreen(window, area);
    if (work.isEmpty()) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QRect room = work;
    if (!area.Bars.isEmpty() && area.Bars.bottom() >= room.top() && room.bottom() - area.Bars.bottom() >= LeastHeight)
        room.setTop(area.Bars.bottom() + 1);
    bool known = false;
    return room.marginsRemoved(ToolWindowFrame(window, known)).size();
}

void PlaceToolWindow(QWidget& window) {
    if (!window.isWindow()) return;
    TQVToolWindowArea area;
    const QRect work = ToolWindowScreen(window, area);
    const QRect inner = window.geometry();
    bool frameKnown = false;
    const QMargins frame = ToolWindowFrame(window, frameKnown);
    const QRect outer = inner.marginsAdded(frame);
    const bool placed = window.property(PlacedProperty).toBool() || window.testAttribute(Qt::WA_Moved);
    // The tool windows shown already.
    std::vector<QRect> shown;
    if (!placed)
        for (QWidget* other : QApplication::topLevelWidgets())
            if (other != &window && other->isVisible() && other->windowType() == Qt::Tool)
                shown.push_back(other->frameGeometry());
    const QRect to = ToolWindowPlace(outer, placed, area, work, shown);
    window.setProperty(PlacedProperty, true);
    if (to.size() != outer.size()) window.resize(to.size().shrunkBy(frame));
    if (to.topLeft() == outer.topLeft() && window.testAttribute(Qt::WA_Moved)) return;
    window.move(frameKnown ? to.topLeft() : to.topLeft() + QPoint(frame.left(), frame.top()));
}

} // namespace qv
