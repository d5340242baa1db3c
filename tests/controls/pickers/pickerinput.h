// Key and mouse input for the picker tests, sent straight to a widget as the
// application delivers it.
#pragma once

#include "tests/controls/keyinput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

namespace pickertest {

using qvtest::Key;
using qvtest::Type;

inline void Mouse(QWidget* target, QEvent::Type type, QPoint global,
                  Qt::MouseButtons buttons = Qt::NoButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF local = target->mapFromGlobal(global);
    const Qt::MouseButton button =
        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, local, QPointF(global), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

// A click at a point of a widget (its own coordinates).
inline void Click(QWidget* target, QPoint local) {
    const QPoint g = target->mapToGlobal(local);
    Mouse(target, QEvent::MouseButtonPress, g, Qt::LeftButton);
    Mouse(target, QEvent::MouseButtonRelease, g, Qt::NoButton);
}

} // namespace pickertest

#include "controls/common/beep.h"

#include <QLocale>

namespace pickertest {

// A default locale for the life of a test.
struct TLocaleScope {
    explicit TLocaleScope(const char* name) : FSaved(QLocale()) { QLocale::setDefault(QLocale(name)); }
    ~TLocaleScope() { QLocale::setDefault(FSaved); }
    QLocale FSaved;
};

// Counts the controls' beeps for the life of a test.
struct TBeepCounter {
    TBeepCounter() {
        qv::SetControlBeepHook([this] { ++Count; });
    }
    ~TBeepCounter() { qv::SetControlBeepHook(nullptr); }
    int Count = 0;
};

} // namespace pickertest
