// Keys sent to a widget as the application delivers them, with the text a
// keyboard gives for them, for the tests of the controls.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace qvtest {

inline void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                const QString& text = QString()) {
    QString t = text;
    if (t.isEmpty()) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) t = "\r";
        else if (key == Qt::Key_Escape) t = QString(QChar(27));
        else if (key == Qt::Key_Space) t = " ";
        else if (key == Qt::Key_Backspace) t = QString(QChar(8));
        else if (key == Qt::Key_Tab) t = "\t";
    }
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) t.clear();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, t);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, t);
    QApplication::sendEvent(target, &release);
}

// Types each character of a text.
inline void Type(QWidget* target, const QString& text) {
    for (QChar c : text) {
        int key = c.toUpper().unicode();
        if (c == '.') key = Qt::Key_Period;
        else if (c == ',') key = Qt::Key_Comma;
        Key(target, key, Qt::NoModifier, QString(c));
    }
}

} // namespace qvtest
