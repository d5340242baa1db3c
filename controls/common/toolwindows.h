// Where the program's floating tool windows open (the tool panels and
// palettes of the main window, the floating lane windows): one rule for
// all of them.
#pragma once

#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

class QWidget;

namespace qv {

// What the main window tells the rule, in screen coordinates: the area
// beside the score where a tool window opens by default (its document
// area), and the band of its menu and tool bars that no tool window opens
// over (empty when the menu area is hidden).
struct TQVToolWindowArea {
    QRect Free;
    QRect Bars;
};
// The main window sets the hook; without one (or when it answers false:
// the main window is not on the screen) the screen's work area is free.
void SetToolWindowAreaHook(std::function<bool(TQVToolWindowArea& area)> hook);

// The pure rule. `frame` is the window's rectangle with its frame,
// `placed` whether it has a place of its own (stored, or where the user
// put it); `screen` the screen's work area; `shown` the frames of the tool
// windows shown already. A window without a place of its own goes to the
// top right corner of the free area, 8 pixels in, below the shown tool
// windows it would cover there (as long as it stays in the free area).
// Then every window lies wholly on the screen (a larger one is cut to the
// screen) and, where it would cover the bars, just below them.
QRect ToolWindowPlace(const QRect& frame, bool placed, const TQVToolWindowArea& area, const QRect& screen,
                      const std::vector<QRect>& shown = {});

// Places a floating tool window as it is about to show (its show event):
// by the rule above, with the hook's area and the work area of the screen
// the main window is on. A window counts as placed once it was moved
// explicitly (a stored rectangle) or placed here before; a user's later
// move keeps its place.
void PlaceToolWindow(QWidget& window);

// The largest size a floating tool window may take without covering the
// main window's bars: the screen's work area below them, less the window's
// frame. A window that grows (a palette turned to a column) keeps to it.
QSize ToolWindowRoom(const QWidget& window);

} // namespace qv
