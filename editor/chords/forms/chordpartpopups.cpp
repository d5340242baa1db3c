/*
 * Builds small choice windows for a chord's parts and returns the user's pick to the caller
 * through callbacks. The base popup handles placement, focus and closing; the choosers only add
 * buttons and read them back. A click runs Choose(), which calls OnSelect while the popup and its
 * buttons still exist and then closes it, so the caller must read the choice inside that callback.
 * Closing fires OnClosed and frees the window, and Busy holds off every close until the caller
 * clears it.
 */
#include "editor/chords/forms/chordpartpopups.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "model/noteletters.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTabBar>

#include <algorithm>

namespace qv {

namespace {

constexpr int ButtonHeight = 20;
constexpr int Margin = 2;
const char* const ChooserHint = "5 staff";
const char* const AlterationHint = "Low 5 staff";

// All buttons of a popup share group 1, so pressing one releases the others. Width is that of the
// whole popup: with 44 the button is 40 wide, leaving a margin of 2 on both sides.
TECCharButton* ChoiceButton(QWidget* parent, const char* name, const std::string& caption, int y, int width,
                            bool allowAllUp, const char* hint) {
    auto* button = new TECCharButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetCaption(caption);
    button->SetGroupIndex(1);
    button->SetAllowAllUp(allowAllUp);
    button->SetFlat(true);
    button->setToolTip(QString::fromUtf8(hint));
    button->setGeometry(Margin, y, width - 2 * Margin, ButtonHeight);
    return button;
}

} // namespace

// --- the popup window ---------------------------------------------------------------------------

TQVChordPopup::TQVChordPopup(QWidget* caller)
    : QWidget(caller ? caller->window() : nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // Callers must not keep the pointer after the popup has closed, because Qt then deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
}

TQVChordPopup::~TQVChordPopup() = default;

// Activation matters as much as showing: a popup that never became active gets no deactivation to
// close it, and without the focus Escape would not reach keyPressEvent. A null control only skips
// the placing.
void TQVChordPopup::ShowBelow(QWidget* control) {
    if (control) PlacePopupForm(control, this);
    show();
    raise();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

bool TQVChordPopup::event(QEvent* event) {
    // The visibility test ignores deactivations that arrive before the popup is shown or after it
    // is hidden. Qt defers the deletion that close() causes, so the base call below still has a
    // live object.
    if (event->type() == QEvent::WindowDeactivate && !Busy && isVisible()) close();
    return QWidget::event(event);
}

void TQVChordPopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TQVChordPopup::closeEvent(QCloseEvent* event) {
    // Refusing here covers each route to close(), so Escape and Choose() also leave the popup open
    // while Busy is set.
    if (Busy) {
        event->ignore();
        return;
    }
    // An exception must not travel through Qt's event handling, so a failing OnClosed is dropped
    // and the popup still closes.
    try {
        if (OnClosed) OnClosed();
    } catch (...) {
    }
    QWidget::closeEvent(event);
}

// A handler that throws does not keep the popup open. One that leaves Busy set does, since
// closeEvent then refuses the close.
void TQVChordPopup::Choose() {
    try {
        if (OnSelect) OnSelect(*this);
    } catch (...) {
    }
    close();
}

// --- the choosers -------------------------------------------------------------------------------

TQVChordChooser::TQVChordChooser(QWidget* caller, const char* formName, int width, std::vector<TChoice> choices,
                                 bool allowAllUp)
    : TQVChordPopup(caller), FChoices(std::move(choices)) {
    setObjectName(QLatin1String(formName));
    int y = Margin;
    // FButtons gets one entry for each choice in the same order; Value() and Button() rely on
    // equal indexes in both lists. Seven letters take y from 2 to 142, which gives a window height
    // of 144.
    for (const TChoice& choice : FChoices) {
        TECCharButton* button = ChoiceButton(this, choice.Name, choice.Caption, y, width, allowAllUp, ChooserHint);
        button->OnClick = [this](TECCharButton&) { Choose(); };
        FButtons.push_back(button);
        y += ButtonHeight;
    }
    CreateFormLanguage(this, formName)->Loaded();
    ApplyFormSkin(this, 2);
    setFixedSize(width, y + Margin);
}

// The fallback cannot be told from a real choice: the extension chooser with no button down gives
// 5, just as with "13" down. An empty list gives 0.
int TQVChordChooser::Value() const {
    for (size_t i = 0; i < FButtons.size(); ++i)
        if (FButtons[i]->Down()) return FChoices[i].Value;
    return FChoices.empty() ? 0 : FChoices.back().Value;
}

void TQVChordChooser::SetValue(int value) {
    if (TECCharButton* button = Button(value)) button->SetDown(true);
}

TECCharButton* TQVChordChooser::Button(int value) const {
    for (size_t i = 0; i < FChoices.size(); ++i)
        if (FChoices[i].Value == value) return FButtons[i];
    return nullptr;
}

namespace {

// The value of a choice is its index in NoteLetters(), from 0 to 6, so names and letters must stay
// in the same order.
std::vector<TQVChordChooser::TChoice> LetterChoices() {
    const char* names[7] = {"CBC", "CBD", "CBE", "CBF", "CBG", "CBA", "CBB"};
    std::vector<TQVChordChooser::TChoice> choices;
    for (int i = 0; i < 7; ++i) choices.push_back({names[i], NoteLetters()[static_cast<size_t>(i)], i});
    return choices;
}

} // namespace

// Passing false for allowAllUp means a click cannot release the letter that is down, so a letter
// once set can only be replaced by another.
TFChooseChordNote::TFChooseChordNote(QWidget* caller)
    : TQVChordChooser(caller, "FChooseChordNote", 44, LetterChoices(), false) {}

TFChooseChordBase::TFChooseChordBase(QWidget* caller)
    : TQVChordChooser(caller, "FChooseChordBase", 44,
                      {{"CB5", "5", 0}, {"CB6", "6", 1}, {"CB7", "7", 2}, {"CB9", "9", 3}, {"CB11", "11", 4},
                       {"CB13", "13", 5}},
                      true) {}

TFChooseChordMinor::TFChooseChordMinor(QWidget* caller)
    : TQVChordChooser(caller, "FChooseChordMinor", 46, {{"CBm", "m", 0}, {"CBmi", "mi", 1}, {"CBmin", "min", 2}},
                      true) {}

TFChooseChordMajor::TFChooseChordMajor(QWidget* caller)
    : TQVChordChooser(caller, "FChooseChordMajor", 46, {{"CBmaj", "maj", 0}, {"CBM", "M", 1}}, true) {}

TFChooseChordOmit::TFChooseChordOmit(QWidget* caller)
    : TQVChordChooser(caller, "FChooseChordOmit", 56,
                      {{"CBOmit3", "omit3", 0}, {"CBOmit5", "omit5", 1}, {"CBNo3", "no3", 2}, {"CBNo5", "no5", 3}},
                      true) {}

// --- the alteration chooser ----------------------------------------------------------------------

TFChooseChordAdd::TFChooseChordAdd(QWidget* caller) : TQVChordPopup(caller) {
    setObjectName("FChooseChordAdd");
    constexpr int width = 96;
    CBAdd = ChoiceButton(this, "CBAdd", "5", Margin, width, true, ChooserHint);
    CBDiesis = ChoiceButton(this, "CBDiesis", "5+", Margin + ButtonHeight, width, true, AlterationHint);
    CBBemol = ChoiceButton(this, "CBBemol", "5-", Margin + 2 * ButtonHeight, width, true, AlterationHint);
    for (TECCharButton* button : {CBAdd, CBDiesis, CBBemol})
        button->OnClick = [this](TECCharButton&) { Choose(); };
    TCNotation = new QTabBar(this);
    TCNotation->setObjectName("TCNotation");
    TCNotation->setShape(QTabBar::RoundedSouth);
    TCNotation->setExpanding(true);
    TCNotation->setDrawBase(false);
    TCNotation->setFocusPolicy(Qt::NoFocus);
    for (const char* page : {"1", "2", "3", "4"}) TCNotation->addTab(QString::fromLatin1(page));
    // Three buttons of 20 under the margin of 2, plus a gap of 2, put the tabs at 64; the window
    // is then 64 + 22 + 2 = 88 high.
    const int tabsTop = Margin + 3 * ButtonHeight + 2;
    TCNotation->setGeometry(Margin, tabsTop, width - 2 * Margin, 22);
    // Connected after the tabs were added, because Qt also reports a change when the first tab
    // becomes current.
    connect(TCNotation, &QTabBar::currentChanged, this, [this](int) {
        UpdateCaptions();
        try {
            if (OnNotationChange) OnNotationChange(*this);
        } catch (...) {
        }
    });
    CreateFormLanguage(this, "FChooseChordAdd")->Loaded();
    ApplyFormSkin(this, 2);
    setFixedSize(width, tabsTop + 22 + Margin);
    UpdateCaptions();
}

int TFChooseChordAdd::GetAlteration() const {
    if (CBDiesis->Down()) return 1;
    if (CBBemol->Down()) return 2;
    return 0;
}

void TFChooseChordAdd::SetAlteration(int value) {
    (value == 1 ? CBDiesis : value == 2 ? CBBemol : CBAdd)->SetDown(true);
}

// Qt answers -1 for a tab bar without a current tab; that counts as the first notation.
int TFChooseChordAdd::GetNotation() const { return std::max(0, TCNotation->currentIndex()); }

void TFChooseChordAdd::SetNotation(int value) {
    // With four pages, 5 hides pages "2" to "4" and selects the first, while 4 is not above the
    // count and is clamped to 3.
    if (value > TCNotation->count()) {
        for (int page = 1; page < TCNotation->count(); ++page) TCNotation->setTabVisible(page, false);
        value = 0;
    }
    value = std::clamp(value, 0, TCNotation->count() - 1);
    // Qt sends no currentChanged when the index stays the same, so the captions are refreshed
    // directly; OnNotationChange does not fire in that case.
    if (value == TCNotation->currentIndex()) UpdateCaptions();
    TCNotation->setCurrentIndex(value);
}

void TFChooseChordAdd::SetDegree(int degree) {
    FDegree = degree;
    UpdateCaptions();
}

// Needs both the degree and the page, so it runs after a change of either. For degree 7 the pages
// give "7+" and "7-", "+7" and "-7", "#7" and "b7", "aug7" and "dim7".
void TFChooseChordAdd::UpdateCaptions() {
    const std::string degree = std::to_string(FDegree);
    CBAdd->SetCaption(degree);
    switch (GetNotation()) {
    case 1:
        CBDiesis->SetCaption("+" + degree);
        CBBemol->SetCaption("-" + degree);
        break;
    case 2:
        CBDiesis->SetCaption("#" + degree);
        CBBemol->SetCaption("b" + degree);
        break;
    case 3:
        CBDiesis->SetCaption("aug" + degree);
        CBBemol->SetCaption("dim" + degree);
        break;
    default:
        CBDiesis->SetCaption(degree + "+");
        CBBemol->SetCaption(degree + "-");
        break;
    }
}

} // namespace qv
