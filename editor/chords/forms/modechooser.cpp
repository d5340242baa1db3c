/*
 * Builds a popup of three stacked buttons and reports the pressed one as a mode number. The
 * buttons themselves hold the state: SetMode presses one and GetMode reads it back. A click or
 * Enter ends in Choose, while the arrow keys move the choice without reporting it. Showing and
 * hiding run the help callbacks, and hiding also schedules the popup's deletion.
 */
#include "editor/chords/forms/modechooser.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"

#include <QKeyEvent>
#include <QScrollArea>

#include <exception>

namespace qv {

namespace {
constexpr int ButtonWidth = 40, ButtonHeight = 20;
} // namespace

TFChooseChordMode::TFChooseChordMode(QWidget* ownerControl) : TECPopupWindow(ownerControl) {
    setObjectName("FChooseChordMode");
    setWindowTitle("Mode");
    SBModes = new QScrollArea(this);
    SBModes->setObjectName("SBModes");
    SBModes->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    SBModes->setWidget(inner);
    struct TDef {
        TECCharButton** Field;
        const char* Name;
        const char* Caption;
        const char* Hint;
    };
    // Table order is screen order; ModeButton and GetMode number the modes in the same order.
    const TDef defs[] = {{&CBDefChordAddition, "CBDefChordAddition", "Xm", "Text chord addition"},
                         {&CBChordAddition, "CBChordAddition", "Notes", "Chord addition "},
                         {&CBFrameAddition, "CBFrameAddition", "Frame", "Frame addition"}};
    int y = 0;
    for (const TDef& d : defs) {
        auto* button = new TECCharButton(inner);
        button->setObjectName(d.Name);
        button->SetCaption(d.Caption);
        button->setToolTip(d.Hint);
        button->SetFlat(true);
        button->SetGroupIndex(1);
        button->setGeometry(0, y, ButtonWidth, ButtonHeight);
        button->OnClick = [this](TECCharButton& b) {
            b.SetDown(true);
            Choose();
        };
        *d.Field = button;
        y += ButtonHeight;
    }
    inner->resize(ButtonWidth, y);
    SBModes->setGeometry(1, 1, ButtonWidth, y);
    // Three buttons of 20 make y = 60, so the popup is 42 by 62 with a one-pixel margin.
    resize(ButtonWidth + 2, y + 2);
    CBDefChordAddition->SetDown(true);
}

TECCharButton* TFChooseChordMode::ModeButton(int mode) const {
    switch (mode) {
    case 0: return CBDefChordAddition;
    case 1: return CBChordAddition;
    case 2: return CBFrameAddition;
    default: return nullptr;
    }
}

int TFChooseChordMode::GetMode() const {
    if (CBDefChordAddition->Down()) return 0;
    if (CBChordAddition->Down()) return 1;
    return 2;
}

void TFChooseChordMode::SetMode(int mode) {
    // A mode outside 0 to 2 has no button and leaves the choice as it was.
    if (TECCharButton* button = ModeButton(mode)) button->SetDown(true);
}

void TFChooseChordMode::Popup(QWidget* control) {
    PrepareDropDown(control, this);
    PlacePopupForm(control, this);
    show();
    setFocus();
}

void TFChooseChordMode::Choose() {
    // Read before closing; close runs hideEvent at once, so OnHelpDone comes before OnModeChosen.
    const int mode = GetMode();
    close();
    if (OnModeChosen) OnModeChosen(mode);
}

void TFChooseChordMode::PopupKey(QKeyEvent* event) {
    const int mode = GetMode();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Choose(); break;
    case Qt::Key_Escape: close(); break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        // The choice stops at either end instead of wrapping round.
        if (mode > 0) SetMode(mode - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (mode < 2) SetMode(mode + 1);
        break;
    // Other keys must return here, or the accept below would swallow them.
    default: event->ignore(); return;
    }
    event->accept();
}

void TFChooseChordMode::showEvent(QShowEvent* event) {
    TECPopupWindow::showEvent(event);
    // An exception from the handler stays here, as Qt event handlers must not throw.
    try {
        if (OnHelp) OnHelp(frameGeometry());
    } catch (const std::exception&) {
    }
}

void TFChooseChordMode::hideEvent(QHideEvent* event) {
    TECPopupWindow::hideEvent(event);
    try {
        if (OnHelpDone) OnHelpDone();
    } catch (const std::exception&) {
    }
    // Closed, the popup goes; the palette's reference clears itself.
    deleteLater();
}

} // namespace qv
