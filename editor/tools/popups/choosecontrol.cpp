// The controller chooser (see choosecontrol.h).
#include "editor/tools/popups/choosecontrol.h"

#include "controls/globals/globals.h"
#include "controls/globals/nametables.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace qv {

// Shows a modal list of the named MIDI controllers and yields the number of the one taken. Each
// row stores its controller number as user data, because nameless controllers are skipped and a
// row's index can differ from its number. A click or Enter goes through Choose, which writes
// FControl before it accepts. FClosing links done, showEvent and changeEvent, so that the
// activation lost while closing is not taken for a cancel.
QString ControlEntryText(int control) {
    const char* name = control >= 0 && control < 128 ? ControllerNames()[static_cast<size_t>(control)] : "";
    return QStringLiteral("%1.%2").arg(control, 3).arg(QString::fromLatin1(name));
}

TFChooseControl::TFChooseControl(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FChooseControl"));
    setWindowTitle(QStringLiteral("Controls"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);
    ApplyFormSkin(this, 2);
    LBControls = new QListWidget(this);
    LBControls->setObjectName(QStringLiteral("LBControls"));
    QFont fixed = LBControls->font();
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFamily(QStringLiteral("monospace"));
    LBControls->setFont(fixed);
    const auto& names = ControllerNames();
    for (int c = 0; c < 128; ++c) {
        // An empty name marks a controller without an entry; the table must hold no null pointers,
        // as the first character is read directly.
        if (!*names[static_cast<size_t>(c)]) continue;
        auto* item = new QListWidgetItem(ControlEntryText(c), LBControls);
        item->setData(Qt::UserRole, c);
    }
    // Mouse presses in an item view arrive at its viewport, so a filter on the list itself would
    // miss them.
    LBControls->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LBControls);
    resize(280, 300);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TFChooseControl::SetControl(int control) {
    FControl = control;
    // Clearing the current row first lets a number without an entry end with no row, and
    // GetControl then falls back on FControl.
    LBControls->setCurrentRow(-1);
    for (int row = 0; row < LBControls->count(); ++row) {
        if (LBControls->item(row)->data(Qt::UserRole).toInt() != control) continue;
        LBControls->setCurrentRow(row);
        LBControls->scrollToItem(LBControls->item(row));
        break;
    }
}

int TFChooseControl::GetControl() const {
    const QListWidgetItem* item = LBControls->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : FControl;
}

void TFChooseControl::Choose(const QListWidgetItem* item) {
    // The answer is the entry taken, whatever the list's selection says.
    if (item) FControl = item->data(Qt::UserRole).toInt();
    accept();
}

void TFChooseControl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Without a current entry Choose gets null and accepts with the number kept in FControl.
        Choose(LBControls->currentItem());
        return;
    }
    QDialog::keyPressEvent(event); // Esc rejects
}

void TFChooseControl::done(int result) {
    // Closing takes the activation away: that is no cancel of the answer
    // already given.
    FClosing = true;
    QDialog::done(result);
}

void TFChooseControl::showEvent(QShowEvent* event) {
    // Re-arms the cancel on lost activation when the same dialog is shown again after a close.
    FClosing = false;
    QDialog::showEvent(event);
}

void TFChooseControl::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !FClosing && isVisible() && !isActiveWindow()) reject();
}

bool TFChooseControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LBControls->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (QListWidgetItem* item = LBControls->itemAt(mouse->position().toPoint())) {
            // GetControl prefers the selected row to FControl, so the row must move to the pressed
            // entry before the dialog ends. A press below the last row finds no item and goes on
            // to the base class.
            LBControls->setCurrentItem(item);
            Choose(item);
            return true;
        }
    }

    return QDialog::eventFilter(watched, event);
}

} // namespace qv
