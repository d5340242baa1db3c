/*
 * Builds a popup with a guitar list and four display-style buttons and reports both choices in one
 * call. A mouse release in the list or a click on a style button ends in Select, which reads index
 * and style, closes the popup and then runs OnSelect. Hiding schedules the popup's deletion, so an
 * instance serves for one showing.
 */
#include "editor/chords/forms/guitarkindpopup.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QListWidget>

namespace qv {

namespace {
constexpr int DesignWidth = 265, DesignHeight = 140;
constexpr int ListLeft = 60, ListWidth = 197, ListHeight = 134;
constexpr int StyleLeft = 4, StyleWidth = 52, StyleHeight = 32;
} // namespace

TFGuitarName::TFGuitarName(QWidget* ownerControl, const std::vector<std::string>& guitars)
    : TECPopupWindow(ownerControl) {
    setObjectName("FGuitarName");
    setWindowTitle("Guitars");
    LBList = new QListWidget(this);
    LBList->setObjectName("LBList");
    LBList->setGeometry(ListLeft, 3, ListWidth, ListHeight);
    for (const std::string& name : guitars) LBList->addItem(QString::fromStdString(name));
    // A click anywhere in the list reports, also in an empty one.
    LBList->viewport()->installEventFilter(this);
    // The three tables share one order, so entry i gives a button's field, object name and arrow.
    TECCharButton** fields[] = {&CBLeftTop, &CBRightTop, &CBLeftBottom, &CBRightBottom};
    const char* names[] = {"CBLeftTop", "CBRightTop", "CBLeftBottom", "CBRightBottom"};
    const char* captions[] = {"\u2196", "\u2197", "\u2199", "\u2198"};
    for (int i = 0; i < 4; ++i) {
        auto* button = new TECCharButton(this);
        button->setObjectName(names[i]);
        button->SetCaption(captions[i]);
        button->setToolTip("Display style");
        button->SetFlat(true);
        button->SetGroupIndex(1);
        button->setGeometry(StyleLeft, 3 + i * StyleHeight, StyleWidth, StyleHeight);
        button->OnClick = [this](TECCharButton& b) {
            // Pressed first, because Select reads the style from the buttons' down state.
            b.SetDown(true);
            Select();
        };
        *fields[i] = button;
    }
    CBLeftTop->SetDown(true);
    resize(DesignWidth, DesignHeight);
}

int TFGuitarName::GetGuitarIndex() const { return LBList->currentRow(); }

void TFGuitarName::SetGuitarIndex(int index) {
    // An index outside the list clears the selection: with three guitars 2 is the last valid one
    // and 3 becomes -1.
    LBList->setCurrentRow(index >= 0 && index < LBList->count() ? index : -1);
}

int TFGuitarName::GetDisplayStyle() const {
    if (CBRightTop->Down()) return 1;
    if (CBLeftBottom->Down()) return 2;
    if (CBRightBottom->Down()) return 3;
    return 0;
}

void TFGuitarName::SetStyleButtonsVisible(bool visible) {
    for (TECCharButton* button : {CBLeftTop, CBRightTop, CBLeftBottom, CBRightBottom}) button->setVisible(visible);
}

void TFGuitarName::HideStyleButtons(int value) {
    // Read before the buttons change, so a second call does not narrow the popup again. isHidden
    // also works before the popup itself is on the screen, when isVisible would be false.
    const bool wasShown = !CBLeftTop->isHidden();
    SetStyleButtonsVisible(value == 0);
    if (value > 0 && wasShown) {
        LBList->setGeometry(StyleLeft, LBList->y(), ListWidth, LBList->height());
        resize(width() - 60, height());
    }
}

void TFGuitarName::ShowStyleButtons(bool value) {
    // Buttons already hidden stop here, so the width is not taken off twice.
    if (value || CBLeftTop->isHidden()) return;
    SetStyleButtonsVisible(false);
    LBList->move(StyleLeft, LBList->y());
    resize(width() - 56, height());
}

void TFGuitarName::Popup(QWidget* control) {
    PrepareDropDown(control, this);
    PlacePopupForm(control, this);
    show();
    LBList->setFocus();
}

void TFGuitarName::Select() {
    // Both are read while the popup is open; close leads to hideEvent, whose deleteLater waits for
    // the event loop, so OnSelect can still be called here.
    const int index = GetGuitarIndex(), style = GetDisplayStyle();
    close();
    if (OnSelect) OnSelect(index, style);
}

void TFGuitarName::PopupKey(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    event->ignore();
}

bool TFGuitarName::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LBList->viewport() && event->type() == QEvent::MouseButtonRelease) {
        try {
            // The list selects on the press; the release reports.
            Select();
        } catch (...) {
        }
        // Consumed, so the list does not handle a release after the popup has closed.
        return true;
    }
    return TECPopupWindow::eventFilter(watched, event);
}

void TFGuitarName::hideEvent(QHideEvent* event) {
    TECPopupWindow::hideEvent(event);
    deleteLater();
}

} // namespace qv
