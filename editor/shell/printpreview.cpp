/*
 * Shows the pages of a score in a preview-style score window and steers it from a toolbar and the
 * keyboard. The constructor builds the controls and restores placement, zoom entry and pages a row
 * from the settings store; the destructor writes them back. The caller hands over the score with
 * SetScore, and the first showEvent applies the zoom. The page buttons move the window's
 * FCursorPage, after which UpdateNavigation enables or disables them from that page and PageCount.
 * Printing is left to the OnPrint callback.
 */
#include "editor/shell/printpreview.h"

#include "controls/language/language.h"
#include "controls/skin/formdesigner.h"
#include "controls/settings/settingsstore.h"
#include "controls/globals/globals.h"
#include "model/page.h"
#include "model/score.h"
#include "playback/dialogs/dialogservices.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace qv {

namespace {

constexpr const char* Section = "FPreviewModule";
// ApplyZoomChoice goes by these positions and reads the percentage out of the text, so entries
// from index 2 on must be a whole number followed by one character.
constexpr const char* ScaleEntries[TFPreviewModule::ScaleCount] = {"By width", "By height", "25%",  "50%",
                                                                     "75%",      "100%",      "150%", "200%"};
// The grey around the pages (a record colour).
constexpr uint32_t PreviewBackground = 0x808080;

// The integer of a whole text; `fallback` for anything else.
int IntegerOf(const QString& text, int fallback) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

const char* StateName(Qt::WindowStates state) {
    // Maximised is tested first, so a form with both flags set is stored as wsMaximized.
    if (state & Qt::WindowMaximized) return "wsMaximized";
    if (state & Qt::WindowMinimized) return "wsMinimized";
    return "wsNormal";
}

// The screen's size (1024 x 768 without one).
QSize ScreenSize() {
    if (const QScreen* primary = QGuiApplication::primaryScreen()) return primary->geometry().size();
    return {1024, 768};
}

} // namespace

// The dialog gets no parent: mainForm lends nothing but its size and may be null.
TFPreviewModule::TFPreviewModule(TQVSettingsStore& store, QWidget* mainForm) : QDialog(nullptr), FStore(store) {
    setObjectName("FPreviewModule");
    setWindowTitle("Preview");
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    FLPreviewModule = CreateFormLanguage(this, "FPreviewModule");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MMPreview = Named(new QToolBar(this), "MMPreview");
    MMPreview->setToolButtonStyle(Qt::ToolButtonTextOnly);
    CBScale = Named(new QComboBox(MMPreview), "CBScale");
    for (const char* entry : ScaleEntries) CBScale->addItem(QString::fromLatin1(entry));
    MMPreview->addWidget(CBScale);
    MMPreview->addSeparator();
    EPagePerLine = Named(new QLineEdit("1", MMPreview), "EPagePerLine");
    EPagePerLine->setFixedWidth(40);
    MMPreview->addWidget(EPagePerLine);
    MIPagePerLineUp = Named(new QToolButton(MMPreview), "MIPagePerLineUp");
    MIPagePerLineUp->setArrowType(Qt::UpArrow);
    MIPagePerLineDown = Named(new QToolButton(MMPreview), "MIPagePerLineDown");
    MIPagePerLineDown->setArrowType(Qt::DownArrow);
    MMPreview->addWidget(MIPagePerLineDown);
    MMPreview->addWidget(MIPagePerLineUp);
    MMPreview->addSeparator();
    auto action = [this](const char* name, const char* text) {
        auto* made = Named(new QAction(QString::fromLatin1(text), this), name);
        MMPreview->addAction(made);
        return made;
    };
    AFirst = action("AFirst", "First page");
    APrev = action("APrev", "Previous page");
    ANext = action("ANext", "Next page");
    ALast = action("ALast", "Last page");
    MMPreview->addSeparator();
    APrint = action("APrint", "Print");
    MIExit = action("MIExit", "Close");
    layout->addWidget(MMPreview);

    QVPreview = Named(new TQVWindow(this), "QVPreview");
    QVPreview->Style = TQVWindowStyle::wsPreview;
    QVPreview->Color = PreviewBackground;
    QVPreview->Rule().SetVisible(false);
    QVPreview->SetScrollVisible(true);
    // The score window takes the keyboard focus, so without this filter its key presses would
    // reach it before FormKeyDown.
    QVPreview->installEventFilter(this);
    layout->addWidget(QVPreview, 1);

    connect(CBScale, &QComboBox::currentIndexChanged, this, [this] { CBScaleChange(); });
    connect(EPagePerLine, &QLineEdit::textEdited, this, [this] { EPagePerLineChange(); });
    connect(MIPagePerLineUp, &QToolButton::clicked, this, [this] { MIPagePerLineClick(true); });
    connect(MIPagePerLineDown, &QToolButton::clicked, this, [this] { MIPagePerLineClick(false); });
    connect(AFirst, &QAction::triggered, this, [this] { AFirstExecute(); });
    connect(APrev, &QAction::triggered, this, [this] { APrevExecute(); });
    connect(ANext, &QAction::triggered, this, [this] { ANextExecute(); });
    connect(ALast, &QAction::triggered, this, [this] { ALastExecute(); });
    connect(APrint, &QAction::triggered, this, [this] { APrintExecute(); });
    connect(MIExit, &QAction::triggered, this, [this] { reject(); });
    QVPreview->OnActiveChanged = [this](TQVVoice*) { UpdateNavigation(); };
    FLPreviewModule->Loaded();

    // The skin's caption button 1 (help) has no use here.
    if (TECFormDesigner* skin = ApplyFormSkin(this, 1); skin && skin->Buttons().Count() > 1)
        skin->Buttons().Items(1).SetVisible(false);

    // Bounds: a stored rectangle, else the main form's size; within the screen.
    const QSize screen = ScreenSize();
    // The main form's size comes first, so that a stored rectangle can replace it.
    if (mainForm) resize(mainForm->size());
    const std::string bounds = FStore.ReadRegString(Section, "Bounds", std::string());
    if (!bounds.empty()) RestoreBounds(*this, bounds, true);
    // Limits whichever size was taken: a width of 2560 on a screen of 1920 becomes 1920.
    resize(std::clamp(width(), 1, screen.width()), std::clamp(height(), 1, screen.height()));
    // A missing entry means maximised. Any other text, wsNormal included, leaves the window as it
    // is.
    const std::string state = FStore.ReadRegString(Section, "WindowState", "wsMaximized");
    if (state == "wsMaximized") setWindowState(Qt::WindowMaximized);
    else if (state == "wsMinimized") setWindowState(Qt::WindowMinimized);

    APrint->setEnabled(true);
    int scale = FStore.ReadRegInteger(Section, "Scale", 1);
    if (scale < 0 || scale >= ScaleCount) scale = 1;
    {
        // Blocks the change signal, which would otherwise run CBScaleChange before the form has
        // been shown; showEvent applies the entry instead.
        const QSignalBlocker quiet(CBScale);
        CBScale->setCurrentIndex(scale);
    }
    QVPreview->SetPagePerHorz(std::max(1, FStore.ReadRegInteger(Section, "PageCount", 1)));
    // setText does not emit textEdited, so EPagePerLineChange does not run here.
    EPagePerLine->setText(QString::number(QVPreview->PagePerHorz));
    UpdateNavigation();
}

TFPreviewModule::~TFPreviewModule() {
    FStore.BeginBatch();
    FStore.WriteRegString(Section, "Bounds", WindowBounds(*this));
    FStore.WriteRegString(Section, "WindowState", StateName(windowState()));
    FStore.WriteRegInteger(Section, "PageCount", QVPreview->PagePerHorz);
    FStore.WriteRegInteger(Section, "Scale", CBScale->currentIndex());
    FStore.EndBatch();
    // The window leaves its score before the form goes.
    QVPreview->SetScore(nullptr);
}

// The score is borrowed and must outlive its stay in the window; the destructor detaches it. The
// commands are updated because the page count may differ.
void TFPreviewModule::SetScore(TQVScore* score, bool noteShow) {
    QVPreview->SetScore(score);
    QVPreview->SetNoteShow(noteShow);
    UpdateNavigation();
}

int TFPreviewModule::PageCount() const {
    const TQVScore* score = QVPreview->Score();
    // Without a score the count is 0, which callers must allow for when they subtract 1.
    return score ? LaidOutPageCount(*score) : 0;
}

void TFPreviewModule::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first showing applies the zoom entry, so a zoom reached with the keypad survives a
    // later hide and show. The flag also lets eventFilter refit the page on a resize.
    if (FShown) return;
    FShown = true;
    CBScaleChange();
    UpdateNavigation();
}

void TFPreviewModule::CBScaleChange() {
    ApplyZoomChoice();
    if (QVPreview->isVisible()) QVPreview->setFocus();
}

void TFPreviewModule::ApplyZoomChoice() {
    const int index = CBScale->currentIndex();
    // An index of -1, meaning no entry, matches no branch and leaves the zoom alone.
    if (index == 0) {
        QVPreview->ZoomToPageWidth();
    } else if (index == 1) {
        QVPreview->ZoomToPageHeight();
    } else if (index > 1) {
        QString text = CBScale->currentText();
        // Cuts the percent sign: "75%" becomes "75" and the zoom 75. A text that still is no
        // number gives 100.
        text.chop(1);
        QVPreview->SetZoom(IntegerOf(text, 100));
    }
}

void TFPreviewModule::EPagePerLineChange() {
    const QString text = EPagePerLine->text();
    // An emptied box is a number still being typed, so the present count stays.
    if (text.isEmpty()) return;
    // Both "0" and "-3" come out as 1, which keeps the count usable as a divisor.
    const int count = std::max(1, IntegerOf(text, 1));
    QVPreview->SetPagePerHorz(count);
    CBScaleChange();
}

void TFPreviewModule::MIPagePerLineClick(bool up) {
    // Counts from the window's value, not from the text, so an empty box does no harm. At 1 the
    // down button stays at 1.
    const int count = std::max(1, QVPreview->PagePerHorz + (up ? 1 : -1));
    EPagePerLine->setText(QString::number(count));
    // Called by hand, because setText emits no textEdited.
    EPagePerLineChange();
}

void TFPreviewModule::Navigated() {
    UpdateNavigation();
    // Gives the keyboard back to the pages after a toolbar click.
    if (QVPreview->isVisible()) QVPreview->setFocus();
}

void TFPreviewModule::AFirstExecute() {
    QVPreview->SetCursorPage(0);
    Navigated();
}

void TFPreviewModule::ALastExecute() {
    const int perRow = std::max(1, QVPreview->PagePerHorz);
    // Goes to the first page of the last row, counted from 0. With 11 pages and 4 a row, 10 / 4 is
    // 2 and the target is page 8.
    QVPreview->SetCursorPage(perRow * ((PageCount() - 1) / perRow));
    Navigated();
}

namespace {

// One step of the page buttons: a row of pages, two in book mode.
int PageStep(const TQVWindow& window) {
    // The first page's Book() decides for the whole score: 3 pages a row give a step of 3, or 6 in
    // book mode.
    const int perRow = std::max(1, window.PagePerHorz);
    const TQVScore* score = window.Score();
    const TQVPage* page = score ? score->GetViewPage(0) : nullptr;
    return page && page->Book() ? 2 * perRow : perRow;
}

} // namespace

void TFPreviewModule::ANextExecute() {
    QVPreview->SetCursorPage(QVPreview->FCursorPage + PageStep(*QVPreview));
    Navigated();
}

void TFPreviewModule::APrevExecute() {
    QVPreview->SetCursorPage(QVPreview->FCursorPage - PageStep(*QVPreview));
    Navigated();
}

void TFPreviewModule::APrintExecute() {
    // Without a score or a callback, Print does nothing.
    if (TQVScore* score = QVPreview->Score(); score && OnPrint) OnPrint(*score);
}

void TFPreviewModule::UpdateNavigation() {
    const bool score = QVPreview->Score() != nullptr;
    // Pages count from 0, so with 5 pages Next and Last go off at page 4.
    const int page = QVPreview->FCursorPage;
    AFirst->setEnabled(score && page > 0);
    APrev->setEnabled(score && page > 0);
    ANext->setEnabled(score && page < PageCount() - 1);
    ALast->setEnabled(score && page < PageCount() - 1);
}

// Returns true when the key was used, and both callers then keep it from going any further.
bool TFPreviewModule::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    // The plus and minus of the main keyboard lack this modifier and are left to others.
    if (!(modifiers & Qt::KeypadModifier)) return false;
    if (key == Qt::Key_Plus) {
        // From a zoom that is a multiple of 25 the limits are met exactly: 975 goes to 1000 and
        // stops there, and minus stops at 25.
        if (QVPreview->Zoom() < 1000) QVPreview->SetZoom(QVPreview->Zoom() + 25);
        return true;
    }
    if (key == Qt::Key_Minus) {
        if (QVPreview->Zoom() > 25) QVPreview->SetZoom(QVPreview->Zoom() - 25);
        return true;
    }
    return false;
}

void TFPreviewModule::keyPressEvent(QKeyEvent* event) {
    if (FormKeyDown(event->key(), event->modifiers())) return;
    QDialog::keyPressEvent(event);
}

bool TFPreviewModule::eventFilter(QObject* watched, QEvent* event) {
    // The form sees the window's keys first.
    if (watched == QVPreview && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (FormKeyDown(key->key(), key->modifiers())) return true;
    }
    // A window that gets its size after it was shown (maximised) fits the
    // page again.
    if (watched == QVPreview && event->type() == QEvent::Resize && FShown && CBScale->currentIndex() <= 1)
        ApplyZoomChoice();
    return QDialog::eventFilter(watched, event);
}

} // namespace qv
