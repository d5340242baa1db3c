// The volume and page-chooser popups (see pagepopups.h).
#include "editor/tools/popups/pagepopups.h"

#include "controls/buttons/charbutton.h"
#include "controls/fretboard/checkboxes.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/scroll/scrollbox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <qdrawutil.h>
#include <QScrollBar>
#include <QSlider>

#include <algorithm>
#include <exception>

namespace qv {

namespace {

// Provides two frameless popups that report through OnSelect: a slider with a lock box, and a grid
// of page buttons. PreparePopup gives both their look and makes them delete themselves on closing,
// while ClosingKey and CloseWhenDeactivated end them without a further report. The slider popup
// reports each change by the user and stays open; the page popup stores the index, reports once
// and closes. Value, page index and page count are set before showing, as the page count decides
// the popup's size.
const QColor PopupColor(0xD2, 0xD8, 0xEE);   // 0xEED8D2 as 0x00BBGGRR
constexpr int PageButtonWidth = 24;
constexpr int PageButtonHeight = 16;
constexpr int MaxChooserHeight = 450;

void PreparePopup(QWidget& popup, const char* name, const QString& caption) {
    CreateFormLanguage(&popup, name);
    popup.setWindowTitle(caption);
    // The popups must therefore be created with new, and the opener must not use its pointer after
    // the close.
    popup.setAttribute(Qt::WA_DeleteOnClose);
    popup.setFocusPolicy(Qt::StrongFocus);
    popup.setAutoFillBackground(true);
    QPalette colours = popup.palette();
    colours.setColor(QPalette::Window, PopupColor);
    popup.setPalette(colours);
    ApplyFormSkin(&popup, 2);
}

// Runs a report of the popup; an error of the opener is shown here.
void Report(QWidget& popup, const std::function<void()>& step) {
    // Qt does not support exceptions thrown out of its slots and event handlers, so they stop
    // here. One not derived from std::exception is dropped without a message.
    try {
        step();
    } catch (const std::exception& error) {
        ShowMessageBlock(popup.windowTitle().toStdString(), error.what(), 0, nullptr, nullptr, mbOk);
    } catch (...) {
    }
}

// Esc closes; so does losing the activation to another window.
bool ClosingKey(QWidget& popup, QKeyEvent& event) {
    if (event.key() != Qt::Key_Escape) return false;
    event.accept();
    popup.close();
    return true;
}

void CloseWhenDeactivated(QWidget& popup, QEvent& event) {
    // A popup can be on screen without being the active window. As long as Qt still counts it as
    // the open popup, the activation change is ignored.
    if (event.type() == QEvent::ActivationChange && popup.isVisible() && !popup.isActiveWindow() &&
        QApplication::activePopupWidget() != &popup)
        popup.close();
}

} // namespace

// --- volume --------------------------------------------------------------------------------------

TFVolumeBalance::TFVolumeBalance() : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint) {
    PreparePopup(*this, "FVolumeBalance", "Pitch");
    setMinimumWidth(10);
    setMaximumWidth(1000);
    // A thin frame of 2 pixels round the client area of 82 x 29.
    setContentsMargins(2, 2, 2, 2);
    resize(86, 33);
    CBLock = Named(new TECCheckBox(this), "CBLock");
    // Contents margins act on layouts only, so the 2 pixels of the frame are added by hand to each
    // position.
    CBLock->setGeometry(2 + 5, 2 + 4, 17, 17);
    TBValue = Named(new QSlider(Qt::Horizontal, this), "TBValue");
    TBValue->setGeometry(2 + 23, 2 + 3, 58, 25);
    TBValue->setRange(0, 127);
    TBValue->setTickInterval(64);
    TBValue->setTickPosition(QSlider::TicksBelow);
    // valueChanged also fires for setValue calls from code, and FSetting tells those apart from
    // the user's moves. A user's move checks CBLock first, so that GetValue returns the position
    // and not -1.
    QObject::connect(TBValue, &QSlider::valueChanged, this, [this](int) {
        if (FSetting) return;
        const bool was = FSetting;
        FSetting = true;
        CBLock->setChecked(true);
        FSetting = was;
        Report();
    });
    // clicked, unlike toggled, is not emitted by setChecked. The box changes made in SetValue and
    // in the slider's handler thus cause no report of their own.
    QObject::connect(CBLock, &QCheckBox::clicked, this, [this] { Report(); });
    FormLanguageOf(this)->Loaded();
}

void TFVolumeBalance::SetValue(int value) {
    // The slider signals during setValue itself, so the flag has to be up before it; otherwise a
    // preset would check the box and be reported as a choice.
    FSetting = true;
    // A value of 200 is cut to 127. With -1 the 63 is only a resting place for the slider, since
    // GetValue still gives -1.
    TBValue->setValue(value < 0 ? 63 : std::min(value, 127));
    CBLock->setChecked(value >= 0);
    FSetting = false;
}

int TFVolumeBalance::GetValue() const { return CBLock->isChecked() ? TBValue->value() : -1; }

void TFVolumeBalance::Report() {
    // The qv:: prefix is needed because the member Report hides the free function of that name.
    if (OnSelect) qv::Report(*this, [this] { OnSelect(this, GetValue()); });
}

void TFVolumeBalance::ShowAt(QPoint topRight) {
    // Belonging to the modal dialog keeps the popup usable while that dialog blocks other windows.
    // The flags are passed along because setParent would otherwise make it a plain child widget.
    if (QWidget* modal = QApplication::activeModalWidget()) setParent(modal, windowFlags());
    move(topRight - QPoint(width(), 0));
    show();
    activateWindow();
    // Focus goes to the popup itself, so its keyPressEvent sees Esc before a child control does.
    setFocus(Qt::PopupFocusReason);
}

void TFVolumeBalance::paintEvent(QPaintEvent*) {
    // The thin frame round the client area.
    QPainter painter(this);
    qDrawShadePanel(&painter, rect(), palette(), false, 2);
}

void TFVolumeBalance::keyPressEvent(QKeyEvent* event) {
    if (!ClosingKey(*this, *event)) QWidget::keyPressEvent(event);
}

void TFVolumeBalance::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    CloseWhenDeactivated(*this, *event);
}

// --- page chooser ------------------------------------------------------------------------------

TFChoosePage::TFChoosePage() : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint) {
    PreparePopup(*this, "FChoosePage", "Choose Page");
    SBPages = Named(new TECScrollWinControl(this), "SBPages");
    SBPages->SetBorderStyle(TBorderStyle::bsNone);
    SBPages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette white = SBPages->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    SBPages->setPalette(white);
    SBPages->Content()->setAutoFillBackground(true);
    BuildPageButtons();
    FormLanguageOf(this)->Loaded();
}

void TFChoosePage::SetPageIndex(int index) {
    // An index out of range is kept too: BuildPageButtons presses its button once the count covers
    // it, so index and count may be set in either order.
    FPageIndex = index;
    if (index >= 0 && index < static_cast<int>(FButtons.size())) FButtons[static_cast<size_t>(index)]->SetDown(true);
}

void TFChoosePage::SetPageCount(int count) {
    count = std::max(count, 0);
    if (count == FPageCount) return;
    FPageCount = count;
    BuildPageButtons();
}

void TFChoosePage::BuildPageButtons() {
    // From 40 pages on the grid doubles its columns: 39 pages take four rows of 12, 40 pages two
    // rows of 24.
    const int columns = FPageCount < 40 ? 12 : 24;
    TQVFont face;
    face.Name = "Arial Narrow";
    face.Size = 7;
    setUpdatesEnabled(false);
    // Buttons beyond the count go first, from the last one.
    while (static_cast<int>(FButtons.size()) > FPageCount) {
        // Deleting a button also removes it from its parent sheet. The remaining ones are reused
        // and moved below, as the column count may have changed.
        delete FButtons.back();
        FButtons.pop_back();
    }
    // The buttons stand on one sheet: the scroll box follows one child.
    if (!FSheet) {
        FSheet = new QWidget(SBPages->Content());
        FSheet->move(0, 0);
        FSheet->show();
    }
    QWidget* area = FSheet;
    for (int i = 0; i < FPageCount; ++i) {
        TECCharButton* button;
        if (i < static_cast<int>(FButtons.size())) {
            button = FButtons[static_cast<size_t>(i)];
        } else {
            button = new TECCharButton(area);
            button->SetGroupIndex(1);
            button->SetFlat(true);
            button->SetBlackBorder(true);
            button->SetFont(face);
            // The captured index stays right because buttons are added and removed only at the end
            // of the vector.
            button->OnClick = [this, i](TECCharButton&) { PageClick(i); };
            FButtons.push_back(button);
            // Qt does not show a child by itself when it is added to a parent that is already
            // visible.
            button->show();
        }
        button->SetCaption(std::to_string(i + 1));
        // Steps are one pixel smaller than the buttons, so neighbouring borders overlap. In 12
        // columns, index 14 is in column 2, row 1, at x = 46 and y = 15.
        button->setGeometry((i % columns) * (PageButtonWidth - 1), (i / columns) * (PageButtonHeight - 1),
                            PageButtonWidth, PageButtonHeight);
    }
    if (FPageIndex >= 0 && FPageIndex < FPageCount) FButtons[static_cast<size_t>(FPageIndex)]->SetDown(true);
    const int used = std::min(FPageCount, columns);
    // Rounds up: 30 pages in 12 columns give (30 + 11) / 12 = 3 rows, and so a sheet of 277 x 46
    // pixels.
    const int rows = (FPageCount + columns - 1) / columns;
    const int width = used * (PageButtonWidth - 1) + 1;
    const int height = rows * (PageButtonHeight - 1);
    // With 24 columns, 696 pages make 29 rows or 435 pixels and fit; one page more makes 30 rows
    // or 450, over the limit of 449, and the list scrolls.
    const bool fits = height >= 1 && height <= MaxChooserHeight - 1;
    // A scrolling list widens by its scroll bar, so no column hides under it.
    const int bar = fits || FPageCount == 0 ? 0 : SBPages->verticalScrollBar()->sizeHint().width();
    SBPages->setVerticalScrollBarPolicy(bar == 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    FSheet->resize(width, height + 1);
    setFixedSize(width + bar, fits ? height + 1 : MaxChooserHeight);
    SBPages->setGeometry(rect());
    SBPages->UpdateScrollBars();
    setUpdatesEnabled(true);
}

void TFChoosePage::PageClick(int index) {
    // Stored before the report, because OnSelect passes only the sender and the opener has to ask
    // GetPageIndex for the page.
    FPageIndex = index;
    if (OnSelect) Report(*this, [this] { OnSelect(this); });
    close();
}

// The scrolling below puts the current button near the middle by taking (450 - 16) / 2 = 217 from
// its y. The scroll bar holds negative results at 0, so early pages leave the list at its top.
void TFChoosePage::ShowUnder(QWidget* control) {
    if (control) PlacePopupForm(control, this);
    show();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
    // The current page in sight.
    if (FPageIndex >= 0 && FPageIndex < FPageCount)
        SBPages->verticalScrollBar()->setValue(FButtons[static_cast<size_t>(FPageIndex)]->y() -
                                               (MaxChooserHeight - PageButtonHeight) / 2);
}

void TFChoosePage::keyPressEvent(QKeyEvent* event) {
    if (!ClosingKey(*this, *event)) QWidget::keyPressEvent(event);
}

void TFChoosePage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Closing this way skips PageClick, so leaving the popup for another window reports no page.
    CloseWhenDeactivated(*this, *event);
}

} // namespace qv
