/*
 * Provides the window behaviour that the choosers share: showing, key preview, dragging and
 * closing. Keys pressed in child controls come through eventFilter and keys of the form itself
 * through keyPressEvent; both offer them to ChooserKey first and let Escape close the form.
 * Callbacks run inside Guarded, whose counter FReporting makes closeEvent refuse to close until
 * the outermost step has returned. A drag that starts in popup mode turns the form into a tool
 * window. A derived form creates its controls first and then calls Finish.
 */
#include "editor/palettes/choosers.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>
#include <exception>

namespace qv {

namespace {
constexpr int GripHeight = 16;
// One hook serves the whole program. As a local static it is built on first use, so it can be set
// at any point of startup.
std::function<void()>& HelpRestoreHook() {
    static std::function<void()> hook;
    return hook;
}
} // namespace

const char* ChooserMusicFont() { return "Corvant Glyphs"; }

void SetChooserHelpRestoreHook(std::function<void()> hook) { HelpRestoreHook() = std::move(hook); }

void RestoreChooserHelpTopics() {
    if (const auto& hook = HelpRestoreHook()) hook();
}

// The form deletes itself on closing, so it must be created with new, and a pointer kept by the
// opener dangles afterwards. formName is stored as a pointer, not copied, and must stay valid as
// long as the form.
TQVChooserForm::TQVChooserForm(const char* formName, const QString& caption)
    : QWidget(nullptr, Qt::Popup), FFormName(formName) {
    setObjectName(QLatin1String(formName));
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
}

TQVChooserForm::~TQVChooserForm() = default;

void TQVChooserForm::Finish() {
    CreateFormLanguage(this, FFormName)->Loaded();
    ApplyFormSkin(this, 2);
    // Only the widgets that exist now are covered; a control added later passes its keys by the
    // preview. A drag surface that already has the filter is not filtered twice, as Qt merely
    // moves a repeated filter to the front.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

// The flags are handed to setParent again because without them the chooser would become an
// ordinary child widget inside the dialog.
void TQVChooserForm::ShowUnder(QWidget* control) {
    // Opened from a modal dialog, the chooser belongs to it: the dialog's
    // modality would otherwise block the chooser's window.
    if (!parentWidget())
        if (QWidget* modal = QApplication::activeModalWidget()) setParent(modal, windowFlags());
    if (control) PlacePopupForm(control, this);
    show();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

// Steps may nest, hence a counter and not a flag. It is lowered only after the message box is
// done, so a popup that loses its activation to that box is not closed beneath the running step.
// An exception not derived from std::exception is dropped silently.
void TQVChooserForm::Guarded(const std::function<void()>& step) {
    ++FReporting;
    try {
        step();
    } catch (const std::exception& error) {
        ShowMessageBlock(windowTitle().toStdString(), error.what(), 0, nullptr, nullptr, mbOk);
    } catch (...) {
    }
    --FReporting;
    // Carries out a close that was put off. Qt deletes the form later, from the event loop, so
    // callers can still use it when this returns.
    if (FReporting == 0 && FCloseWanted) {
        FCloseWanted = false;
        close();
    }
}

void TQVChooserForm::CloseChooser() {
    if (FReporting > 0) FCloseWanted = true;
    else close();
}

bool TQVChooserForm::ChooserKey(QKeyEvent&) { return false; }

int TQVChooserForm::MakeGrip() {
    auto* grip = new QLabel(windowTitle(), this);
    // resizeEvent and changeEvent find the strip by this name to keep its width and caption up to
    // date.
    grip->setObjectName("LGrip");
    grip->setGeometry(0, 0, width(), GripHeight);
    grip->setIndent(4);
    grip->setAutoFillBackground(true);
    grip->setStyleSheet("QLabel { background: palette(dark); color: palette(bright-text); font-size: 8pt; }");
    grip->setCursor(Qt::SizeAllCursor);
    AddDragSurface(grip);
    return GripHeight;
}

void TQVChooserForm::AddDragSurface(QWidget* surface) {
    FDragSurfaces.push_back(surface);
    surface->installEventFilter(this);
}

void TQVChooserForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (auto* grip = findChild<QLabel*>("LGrip", Qt::FindDirectChildrenOnly)) grip->resize(width(), GripHeight);
}

void TQVChooserForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        if (auto* grip = findChild<QLabel*>("LGrip", Qt::FindDirectChildrenOnly)) grip->setText(windowTitle());
}

// Keeps the pointer and window positions of the press. DragMove adds the whole distance to these,
// so errors don't build up from move to move.
void TQVChooserForm::DragPress(QPoint global) {
    FDragging = true;
    FDragStart = global;
    FWindowStart = pos();
}

void TQVChooserForm::DragMove(QPoint global) {
    if (!FDragging) return;
    const QPoint delta = global - FDragStart;
    // A popup needs a small pull before it moves, so a shaky click doesn't detach it: 2 across and
    // 1 down is ignored, 2 and 2 is enough.
    if (FPopupMode && delta.manhattanLength() < 4) return;
    move(FWindowStart + delta);
    if (FPopupMode) {
        // This drag ends with the change of window type; moving further takes a new press.
        FDragging = false;
        EndPopupMode();
    }
}

// Mouse events on a drag surface are observed but not consumed. Returning true keeps a key from
// the control. A key that ChooserKey declines and the control ignores travels up to its parents
// and may be offered again, so declining must have no side effects.
bool TQVChooserForm::eventFilter(QObject* watched, QEvent* event) {
    if (std::find(FDragSurfaces.begin(), FDragSurfaces.end(), watched) != FDragSurfaces.end()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (FDraggable && mouse->button() == Qt::LeftButton) DragPress(mouse->globalPosition().toPoint());
            break;
        case QEvent::MouseMove: DragMove(mouse->globalPosition().toPoint()); break;
        case QEvent::MouseButtonRelease: FDragging = false; break;
        default: break;
        }
    }
    if (event->type() == QEvent::KeyPress && watched != this) {
        auto& key = static_cast<QKeyEvent&>(*event);
        bool used = false;
        Guarded([&] { used = ChooserKey(key); });
        if (used) return true;
        if (key.key() == Qt::Key_Escape) {
            CloseChooser();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TQVChooserForm::keyPressEvent(QKeyEvent* event) {
    bool used = false;
    Guarded([&] { used = ChooserKey(*event); });
    if (used) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        CloseChooser();
        return;
    }
    event->ignore();
}

void TQVChooserForm::mousePressEvent(QMouseEvent* event) {
    // While a popup is open, Qt also sends it presses made outside its area; the base class closes
    // it on those.
    if (isWindow() && windowType() == Qt::Popup && !rect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);   // a press outside closes the popup
        return;
    }
    if (FDraggable && event->button() == Qt::LeftButton) DragPress(event->globalPosition().toPoint());
}

void TQVChooserForm::mouseMoveEvent(QMouseEvent* event) { DragMove(event->globalPosition().toPoint()); }

void TQVChooserForm::mouseReleaseEvent(QMouseEvent*) { FDragging = false; }

void TQVChooserForm::EndPopupMode() {
    if (!FPopupMode) return;
    FPopupMode = false;
    // setWindowFlags hides the window and may lose its place, so both are noted first and restored
    // below. A further call returns at the top, so PopupModeEnded is not repeated.
    const QPoint at = pos();
    const bool shown = isVisible();
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    move(at);
    try {
        ApplyFormSkin(this, 4);
    } catch (...) {
    }
    if (shown) show();
    Guarded([this] { PopupModeEnded(); });
}

void TQVChooserForm::closeEvent(QCloseEvent* event) {
    // Catches closes that bypass CloseChooser, such as a click outside during a callback; Guarded
    // closes the form afterwards.
    if (FReporting > 0) {
        FCloseWanted = true;
        event->ignore();
        return;
    }
    event->accept();
    // Exceptions stop here because Qt does not support throwing through its event delivery.
    try {
        if (OnClosed) OnClosed();
        if (FRestoresHelp) RestoreChooserHelpTopics();
    } catch (...) {
    }
}

// paint runs twice for a pressed button, first one pixel right and down with the shadow flag set,
// so it should draw the same face each time it is called.
void TQVChooserForm::DrawTwice(TECCharButton& button, TQVCanvas& canvas, const QRect& rect,
                               const std::function<void(TQVCanvas&, const QRect&, bool)>& paint) {
    if (button.IsPressed()) {
        paint(canvas, rect.translated(1, 1), true);
        paint(canvas, rect, false);
    } else {
        paint(canvas, rect, false);
    }
}

} // namespace qv
