// Real input through the X server's XTEST extension (see realinput.h). This
// file includes Xlib, whose macros (None, Bool, KeyPress ...) clash with Qt's
// and GoogleTest's names: it is kept out of the test program's unity units.
#include "tests/shell/windowed/realinput.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace qvtest::xinput {

namespace {

// Stays false until SetSession runs; a program that never calls it reports the text below as its
// reason.
bool SessionAvailable = false;
std::string SessionWhy = "the test application did not start an X server";

// A connection of our own to the program's X server: the fake events go
// through the server, which hands them to the program's own connection.
Display* Connection() {
    // XOpenDisplay(nullptr) reads DISPLAY at the first call, so that call must come after DISPLAY
    // names the test server. The result is kept for the whole run, and a failed open is not tried
    // again.
    static Display* display = [] { return XOpenDisplay(nullptr); }();
    return display;
}

void Flush() {
    // XSync waits until the server has handled the requests; a plain flush would only send them,
    // and the Settle that follows could end before the events exist.
    if (Display* display = Connection()) XSync(display, False);
}

unsigned ButtonNumber(Qt::MouseButton button) {
    switch (button) {
    case Qt::RightButton: return 3;
    case Qt::MiddleButton: return 2;
    default: return 1;
    }
}

KeySym SymOf(const std::string& name) {
    // Names are matched by case: "Esc" is an alias, while a name not listed, such as "Right" or
    // "b", goes to Xlib as it stands.
    static const std::pair<const char*, const char*> aliases[] = {
        {"ctrl", "Control_L"}, {"control", "Control_L"}, {"shift", "Shift_L"},
        {"alt", "Alt_L"},      {"super", "Super_L"},     {"Esc", "Escape"},
        {"Enter", "Return"},   {"Del", "Delete"},        {"PgUp", "Prior"},
        {"PgDn", "Next"},      {"space", "space"},       {"Tab", "Tab"},
    };
    for (const auto& [alias, real] : aliases)
        if (name == alias) return XStringToKeysym(real);
    return XStringToKeysym(name.c_str());
}

// Presses or releases one key of a keysym; with `shiftForSym` the keysym
// sits on the key's shifted level and shift is held around it.
void FakeKey(KeySym sym, bool down) {
    Display* display = Connection();
    if (!display || sym == NoSymbol) return;
    // XTEST presses keys, not characters: "a" and "A" share one keycode, so a caller who wants the
    // shifted character must hold shift itself, as Type does.
    const KeyCode code = XKeysymToKeycode(display, sym);
    if (code == 0) return;
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
}

bool NeedsShift(KeySym sym) {
    Display* display = Connection();
    const KeyCode code = XKeysymToKeycode(display, sym);
    if (code == 0) return false;
    // Level 0 is the plain key and level 1 the shifted one. On a US layout "A" is found only at
    // level 1 and needs shift; "a" matches level 0 and does not.
    return XkbKeycodeToKeysym(display, code, 0, 0) != sym && XkbKeycodeToKeysym(display, code, 0, 1) == sym;
}

std::vector<std::string> Split(const std::string& keys) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : keys) {
        // A '+' separates only when text stands before it, so no part is ever empty: "ctrl+z"
        // gives "ctrl" and "z".
        if (c == '+' && !part.empty()) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

} // namespace

void SetSession(bool available, const std::string& why) {
    // The connection is tried only for an available session, so a failed start never opens a
    // display.
    SessionAvailable = available && Connection() != nullptr;
    SessionWhy = available && !Connection() ? "cannot open the X display" : why;
}

bool Available() { return SessionAvailable; }
std::string WhyUnavailable() { return SessionWhy; }

void Settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    // The body runs at least once, even for 0 ms, and the short sleep keeps the wait from
    // spinning.
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    } while (timer.elapsed() < ms);
    // Takes what arrived during the last sleep.
    QApplication::processEvents();
}

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before any event is processed, and again on each pass, so `done`
    // should only look and change nothing.
    while (!done()) {
        if (timer.elapsed() > ms) return done();
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void MoveTo(QPoint global) {
    Display* display = Connection();
    if (!display) return;
    // Screen -1 stands for the screen the pointer is on.
    XTestFakeMotionEvent(display, -1, global.x(), global.y(), CurrentTime);
    Flush();
    Settle(30);
}

void MoveTo(const QWidget& widget, QPoint local) { MoveTo(widget.mapToGlobal(local)); }

void Press(Qt::MouseButton button) {
    if (Display* display = Connection()) XTestFakeButtonEvent(display, ButtonNumber(button), True, CurrentTime);
    Flush();
    Settle(20);
}

void Release(Qt::MouseButton button) {
    if (Display* display = Connection()) XTestFakeButtonEvent(display, ButtonNumber(button), False, CurrentTime);
    Flush();
    Settle(20);
}

void Click(const QWidget& widget, QPoint local, Qt::MouseButton button, int holdMs) {
    // The pointer goes first, so the program has handled the move before the press. With the
    // default hold, the pauses add up to at least 210 ms, about 60 of them with the button down.
    MoveTo(widget, local);
    Settle(40);
    Press(button);
    Settle(holdMs);
    Release(button);
    Settle(60);
}

void Click(const QWidget& widget, Qt::MouseButton button) { Click(widget, widget.rect().center(), button); }

void Drag(const QWidget& widget, QPoint from, QPoint to, int steps) {
    MoveTo(widget, from);
    Settle(40);
    Press(Qt::LeftButton);
    // Multiplying before dividing makes the last step land exactly on `to`; an 80 pixel drag in 8
    // steps moves 10 pixels at a time.
    for (int i = 1; i <= steps; ++i) MoveTo(widget, from + (to - from) * i / steps);
    Settle(40);
    Release(Qt::LeftButton);
    Settle(60);
}

void Key(const std::string& keys) {
    std::vector<KeySym> syms;
    for (const std::string& part : Split(keys)) syms.push_back(SymOf(part));
    for (KeySym sym : syms) FakeKey(sym, true);
    Flush();
    Settle(20);
    // Released in reverse, so a modifier encloses its key: for "ctrl+z" Control goes down, z down,
    // z up, Control up.
    for (auto it = syms.rbegin(); it != syms.rend(); ++it) FakeKey(*it, false);
    Flush();
    Settle(60);
}

void Type(const std::string& text) {
    const KeySym shift = XStringToKeysym("Shift_L");
    for (unsigned char c : text) {
        // Printable ASCII characters have keysyms equal to their codes, so 'a' (0x61) needs no
        // lookup; a newline has none and is sent as Return.
        KeySym sym = c == '\n' ? XStringToKeysym("Return") : static_cast<KeySym>(c);
        const bool shifted = NeedsShift(sym);
        if (shifted) FakeKey(shift, true);
        FakeKey(sym, true);
        FakeKey(sym, false);
        if (shifted) FakeKey(shift, false);
        Flush();
        Settle(25);
    }
    Settle(40);
}

QString ActiveWindowTitle() {
    Display* display = Connection();
    if (!display) return {};
    // With True the atom is only looked up, not created; if nobody has made it, the title is
    // empty.
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    if (active == 0) return {};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window window = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display), active, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success && data) {
        // Xlib hands 32-bit properties back as longs, the size of Window, so the cast fits on
        // 64-bit systems too.
        if (count == 1) window = *reinterpret_cast<Window*>(data);
        XFree(data);
    }
    if (window == 0) return {};
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    QString title;
    // Cleared because the old buffer is freed and the next check tests this pointer.
    data = nullptr;
    // The length counts 32-bit units, so up to 4096 bytes of title are read.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success && data) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(count));
        XFree(data);
    }
    return title;
}

bool SaveScreen(const std::string& name) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    const QString dir = QString(QV_PAGES_DIR) + "/shell/windowed";
    QDir().mkpath(dir);
    // A failed mkpath shows up here, as save then returns false.
    return screen->grabWindow(0).toImage().save(dir + "/" + QString::fromStdString(name) + ".png");
}

} // namespace qvtest::xinput
