// Real input for tests of the running main form: the test program runs on a
// virtual X server of its own with a window manager (windowedapp.cpp), and
// these calls put mouse and key events into the X server through its XTEST
// extension. They reach the program as a user's do: through the window
// manager, to the window the X server finds under the pointer or the one
// that has the focus, never straight to a widget. Between the steps the
// program's events are processed for a short while, as a user's slow hand
// leaves it time.
#pragma once

#include <QPoint>
#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace qvtest::xinput {

// True when the test program runs on its own X server with XTEST and a
// window manager; the windowed fixture skips its tests otherwise.
bool Available();
// Why Available() is false, for the skip message.
std::string WhyUnavailable();
// Set once by the test application after it started (or failed to start)
// the X server and the window manager.
void SetSession(bool available, const std::string& why);

// Processes the program's events for `ms` milliseconds.
void Settle(int ms = 60);
// Processes events until `done` holds or `ms` milliseconds have passed;
// returns whether it held.
bool WaitFor(const std::function<bool()>& done, int ms = 5000);

// The pointer to a point of the screen, or of a widget (its own coordinates).
void MoveTo(QPoint global);
void MoveTo(const QWidget& widget, QPoint local);
// A mouse button pressed or released where the pointer is.
void Press(Qt::MouseButton button = Qt::LeftButton);
void Release(Qt::MouseButton button = Qt::LeftButton);
// Pointer to the point, a pause, press, `holdMs` held, release; then the
// events are processed. The point is a widget's own coordinates.
void Click(const QWidget& widget, QPoint local, Qt::MouseButton button = Qt::LeftButton, int holdMs = 40);
// The centre of a widget.
void Click(const QWidget& widget, Qt::MouseButton button = Qt::LeftButton);
// Press at `from`, move in `steps` steps to `to`, release there.
void Drag(const QWidget& widget, QPoint from, QPoint to, int steps = 8);

// Keys as xdotool names them, pressed and released together:
// "Escape", "Right", "ctrl+z", "alt+Return", "shift+F10", "F11", "b".
void Key(const std::string& keys);
// Printable text typed key by key (ASCII; capitals and signs with shift).
void Type(const std::string& text);

// The title of the window the window manager has made active
// (_NET_ACTIVE_WINDOW), empty when none.
QString ActiveWindowTitle();

// Writes a picture of the whole screen to build/pages/shell/windowed/NAME.png.
bool SaveScreen(const std::string& name);

} // namespace qvtest::xinput
