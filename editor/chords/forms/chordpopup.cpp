/*
 * Closes a chord tool window on Escape or deactivation and tells its owner once through OnClosed,
 * before Qt frees it.
 */
#include "editor/chords/forms/chordpopup.h"

#include "controls/buttons/buttonlook.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace qv {

TFChordPopup::TFChordPopup(QWidget* parent, bool captioned)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | (captioned ? Qt::WindowFlags() : Qt::FramelessWindowHint)) {
    setAttribute(Qt::WA_DeleteOnClose);
}

void TFChordPopup::Deactivated() {
    if (FMoving || Busy) return;
    close();
}

bool TFChordPopup::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate) Deactivated();
    return QWidget::event(event);
}

void TFChordPopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFChordPopup::moveEvent(QMoveEvent* event) {
    // The flag covers only deactivations that arrive while the base handler runs.
    FMoving = true;
    QWidget::moveEvent(event);
    FMoving = false;
}

void TFChordPopup::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Qt deletes the window later, so another close may still get here; the flag stops a second
    // OnClosed.
    if (!event->isAccepted() || FClosedFired) return;
    FClosedFired = true;
    FireEvent(OnClosed);
}

} // namespace qv
