#include "editor/shell/helppanel.h"
#include "editor/shell/helpbubble.h"

#include "controls/buttons/hideshow.h"
#include "controls/help/xmlhelp.h"
#include "controls/language/language.h"
#include "controls/language/languageswitch.h"
#include "controls/globals/globals.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "controls/pages/pagecontrol.h"
#include "editor/palettes/choosers.h"
#include "editor/shell/tutorial.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/toolpanel.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QFontMetrics>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace qv {

namespace {

constexpr TQVColor PanelColor = 15855340;
constexpr const char* Section = "FProgramModule";

std::string MainHint(int number, const char* english) {
    const std::string text = LanguageString("FProgramModule", number);
    return text.empty() ? english : text;
}

// The height at which the panel shows its page whole (at most half the
// splitter's height), laid out at the panel's width; `least` when the page
// cannot be measured yet.
int HelpPanelFitHeight(TECXMLHelp& help, const QSplitter& splitter, int least) {
    if (splitter.width() > 0 && help.width() != splitter.width()) help.resize(splitter.width(), help.height());
    const int limit = std::max(least, splitter.height() / 2);
    const int content = help.ContentHeight() + 2 * help.frameWidth() + 4;
    return content > least ? std::min(content, limit) : least;
}

} // namespace

std::string HelpPanelPage(bool document, Qt::KeyboardModifiers modifiers, bool otherHeld, bool quick) {
    int value = (modifiers & Qt::ShiftModifier ? 1 : 0) + (modifiers & Qt::AltModifier ? 2 : 0) +
                (modifiers & Qt::ControlModifier ? 4 : 0);
    if (otherHeld || (modifiers & ~(Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::KeypadModifier)))
        value = -1;
    if (!document) return value == 4 ? "CtrlStart.xml" : "Start.xml";
    switch (value) {
    case 0: return quick ? "NormalQuick.xml" : "Normal.xml";
    case 1: return "Shift.xml";
    case 2: return "Alt.xml";
    case 3: return "ShiftAlt.xml";
    case 4: return "Ctrl.xml";
    case 5: return "ShiftCtrl.xml";
    case 6: return quick ? "AltCtrlQuick.xml" : "AltCtrl.xml";
    case 7: return "ShiftAltCtrl.xml";
    default: return {};
    }
}

void TFProgramModule::CreateHelpPanel() {
    if (HHelper) return;
    // The document and tool area and the panel share a vertical splitter:
    // its handle is the panel's splitter.
    QWidget* client = takeCentralWidget();
    SHelper = new QSplitter(Qt::Vertical, this);
    SHelper->setObjectName("SHelper");
    SHelper->setChildrenCollapsible(false);
    SHelper->setHandleWidth(3);
    SHelper->setStyleSheet("QSplitter::handle { background: #0075cd; }");  // 13465088
    SHelper->addWidget(client);
    SHelper->addWidget(PBottom);
    SHelper->setStretchFactor(0, 1);
    SHelper->setStretchFactor(1, 0);
    setCentralWidget(SHelper);
    auto* layout = new QVBoxLayout(PBottom);
    layout->setContentsMargins(0, 0, 0, 0);
    HHelper = new TECXMLHelp(PBottom);
    HHelper->setObjectName("HHelper");
    HHelper->SetColor(PanelColor);
    HHelper->SetParagraph(16);
    HHelper->SetAutosize(false);
    HHelper->setFrameShape(QFrame::NoFrame);
    // An explicit minimum of one pixel: the splitter can drag the panel
    // down past the view's own size hint.
    HHelper->setMinimumSize(1, 1);
    PBottom->setMinimumSize(1, 1);
    layout->addWidget(HHelper);
    QObject::connect(SHelper, &QSplitter::splitterMoved, this, Guarded([this] { SHelperMoved(); }));
    HSHelper->OnClick = [run = Guarded([this] { HSHelperClick(); })](TECHideShow&) { run(); };
    HSHelper->show();

    // The stored state.
    const int height = FStore.ReadRegInteger(Section, "HelperHeight", HelperMinHeight());
    const bool shown = FStore.ReadRegBool(Section, "Helper", false);
    SetHelpPanelHeight(shown && height <= 0 ? HelperMinHeight() : std::max(0, height));
    PBottom->setVisible(shown);
    UpdateHelpPanelButton();
    PositionHideShowButtons();
}

int TFProgramModule::HelperMinHeight() const {
    const TQVFont& font = HHelper ? HHelper->DocumentFont() : TQVFont();
    QFont qfont(QString::fromStdString(font.Name));
    qfont.setPointSizeF(font.Size > 0 ? font.Size : 8);
    return std::max(1, QFontMetrics(qfont).boundingRect(QLatin1Char('A')).height());
}

int TFProgramModule::HelpPanelHeight() const { return PBottom ? PBottom->height() : 0; }

void TFProgramModule::SetHelpPanelHeight(int height) {
    if (!SHelper) return;
    FHelpPanelHeight = height;
    QList<int> sizes = SHelper->sizes();
    const int total = std::max(1, sizes.value(0) + sizes.value(1));
    SHelper->setSizes({std::max(0, total - height), height});
    PBottom->resize(PBottom->width(), height);
}

void TFProgramModule::LoadHelpPanelFile() {
    if (!HHelper) return;
    std::string code = "ENU";
    if (TECLanguage* language = LanguageInstance()) code = language->GetLanguage();
    HHelper->SetFileName(LanguageFileName(TQVLanguageFamily::HelpPanel, code, FProgramFolder));
    ShowHelpPanelPage(Qt::NoModifier);
}

bool TFProgramModule::NotesQuickInput() {
    TQVToolPanel* panel = ToolPanel(tlNotes);
    if (!panel || !panel->Sheet() || GetActiveToolSheet() != panel->Sheet()) return false;
    QWidget* quick = panel->findChild<QWidget*>("CBQuickNotes");
    return quick && quick->isVisibleTo(panel);
}

void TFProgramModule::ShowHelpPanelPage(Qt::KeyboardModifiers modifiers, bool otherHeld) {
    if (!HHelper) return;
    HHelper->BeginUpdate();
    try {
        HHelper->ClearTopics();
        const std::string page = HelpPanelPage(ActiveEditor() != nullptr, modifiers, otherHeld, NotesQuickInput());
        if (!page.empty()) HHelper->AddTopic(page);
    } catch (...) {
        HHelper->EndUpdate();
        throw;
    }
    HHelper->EndUpdate();
}

void TFProgramModule::HelpPanelShown() {
    // The rotate button's bottom stays level with the tool tabs' bottom.
    if (PRotate && PCTools)
        PRotate->move(PRotate->x(), PCTools->y() + PCTools->height() - PRotate->height());
    PCToolsResize();
    UpdateHelpPanelButton();
    PositionHideShowButtons();
}

void TFProgramModule::HSHelperClick() {
    if (!PBottom) return;
    const bool show = PBottom->isHidden();
    PBottom->setVisible(show);
    FStore.WriteRegBool(Section, "Helper", show);
    // A panel that would open as a strip too low for its text (as it is
    // left when dragged shut) opens at the height of its page of keys.
    if (show && FHelpPanelHeight <= HelperMinHeight() * 2)
        SetHelpPanelHeight(HHelper ? HelpPanelFitHeight(*HHelper, *SHelper, std::max(16, 8 * HelperMinHeight()))
                                   : 16);
    else if (show) SetHelpPanelHeight(FHelpPanelHeight);
    HelpPanelShown();
}

void TFProgramModule::SHelperMoved() {
    if (!PBottom) return;
    const int height = PBottom->height();
    FHelpPanelHeight = height;
    FStore.WriteRegInteger(Section, "HelperHeight", height);
    if (height <= HelperMinHeight()) {
        FHelpPanelHeight = HelperMinHeight();
        PBottom->hide();
        FStore.WriteRegBool(Section, "Helper", false);
        HelpPanelShown();
        return;
    }
    PositionHideShowButtons();
}

void TFProgramModule::UpdateHelpPanelButton() {
    if (!HSHelper || !PBottom) return;
    const bool shown = !PBottom->isHidden() && FHelpPanelHeight > 0;
    HSHelper->SetImage(shown ? 4 : 6);
    HSHelper->SetOverImage(shown ? 5 : 7);
    HSHelper->SetPressImage(shown ? 4 : 6);
    HSHelper->setToolTip(QString::fromStdString(shown ? MainHint(50, "Hide the keys panel")
                                                      : MainHint(49, "Show the keys panel")));
}

// --- wiring --------------------------------------------------------------------------------

namespace {

// The main form's keys for the help: the panel follows the modifiers held,
// Esc stops a running lesson.
class TQVHelperKeys : public QObject {
public:
    explicit TQVHelperKeys(TFProgramModule& main) : QObject(&main), FMain(main) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != &FMain) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        try {
            const bool press = event->type() == QEvent::KeyPress;
            if (press && key->key() == Qt::Key_Escape && FMain.FTutorialThread) FMain.FTutorialThread->Stop();
            Qt::KeyboardModifiers modifiers = key->modifiers();
            const std::pair<int, Qt::KeyboardModifier> own[] = {
                {Qt::Key_Shift, Qt::ShiftModifier}, {Qt::Key_Control, Qt::ControlModifier}, {Qt::Key_Alt, Qt::AltModifier}};
            for (const auto& [code, modifier] : own)
                if (key->key() == code) modifiers.setFlag(modifier, press);
            FMain.ShowHelpPanelPage(modifiers, QGuiApplication::mouseButtons() != Qt::NoButton);
        } catch (const std::exception& error) {
            ShowMessageBlock("Helper", error.what(), 0, 0);
        }
        return false;
    }

private:
    TFProgramModule& FMain;
};

} // namespace

void TFProgramModule::ConnectHelpers() {
    if (FHelpersConnected) return;
    FHelpersConnected = true;
    CreateHelpPanel();
    LoadHelpPanelFile();
    UpdateHelperTopicsHook = [this] {
        UpdateHelperTopics(false);
        ShowHelpPanelPage(Qt::NoModifier);
    };
    // A chooser that showed its own topics gives the bubble back.
    SetChooserHelpRestoreHook([self = QPointer<TFProgramModule>(this)] {
        if (self) self->UpdateHelperTopics(false);
    });
    // A popup shown after the form is gone finds no form behind the hook.
    SetShowHelperTopicsHook([self = QPointer<TFProgramModule>(this)](const std::vector<std::string>& topics, bool show,
                                                                     int left, int top, int width, int height) {
        if (self) self->ShowHelperTopics(topics, show, left, top, width, height);
    });
    if (AHelper) {
        AHelper->setText("Helper");
        QObject::connect(AHelper, &QAction::triggered, this, Guarded([this] { AHelperExecute(); }));
        if (TECMenuItem* help = MMProgramModule ? MMProgramModule->Item()->Find("Help") : nullptr)
            if (!help->Find("Helper")) {
                TECMenuItem* item = help->AddNew("Helper");
                item->setObjectName("MIHelper");
                item->SetAction(AHelper);
            }
    }
    if (FLanguageSwitch) {
        if (AHelper) AHelper->setVisible(FLanguageSwitch->HelperVisible());
        FLanguageSwitch->OnHelperVisible = [this](bool visible) {
            if (AHelper) AHelper->setVisible(visible);
        };
        FLanguageSwitch->OnReloadHelper = [this] { ReloadHelper(); };
        FLanguageSwitch->OnLoadHelpPanel = [this] { LoadHelpPanelFile(); };
    }
    qApp->installEventFilter(new TQVHelperKeys(*this));
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, this,
                     [this](QWindow*) { RememberActiveForm(QApplication::activeWindow()); });
    HelpTimer = new QTimer(this);
    HelpTimer->setObjectName("HelpTimer");
    HelpTimer->setInterval(20);
    QObject::connect(HelpTimer, &QTimer::timeout, this, Guarded([this] { HelpTimerTick(); }));
    HelpTimer->start();
    // The bubble at start: made now, shown once the main window is on the
    // screen, so that the window manager keeps it above the main window as
    // its tool window (shown before, it was stacked below).
    if (AHelper && AHelper->isVisible() && FSettings.Values().HelperAtStart) {
        UpdateHelperTopics(false);
        if (isVisible()) {
            AHelperExecute();
        } else {
            FHelperModule = new TFHelperModule(*this);
            FHelperAfterShow = true;
        }
    }
}

void TFProgramModule::ShowHelperAfterShow() {
    if (!FHelperAfterShow && !FFirstShowPending) return;
    FFirstShowPending = false;
    // The main window is mapped when it is exposed; a platform that never
    // says so shows the bubble after a while all the same.
    auto* wait = new QTimer(this);
    wait->setInterval(50);
    auto tries = std::make_shared<int>(0);
    QObject::connect(wait, &QTimer::timeout, this, [this, wait, tries] {
        const bool exposed = windowHandle() && windowHandle()->isExposed();
        if (!exposed && ++*tries < 60) return;
        wait->deleteLater();
        // Floating tool windows restored at start were shown before the
        // main window, which a window manager then stacks over them: they
        // are shown again, over it, where they were.
        for (QWidget* tool : QApplication::topLevelWidgets())
            if (tool != this && tool->windowType() == Qt::Tool && tool->isVisible() && tool->parentWidget() &&
                tool->parentWidget()->window() == this && tool != FHelperModule) {
                tool->hide();
                tool->show();
            }
        if (!FHelperAfterShow) return;
        FHelperAfterShow = false;
        if (FHelperModule && isVisible())
            Guarded([this] {
                // The main window keeps the keyboard: asked again after the
                // bubble, for a platform that activates every window it shows.
                const bool active = isActiveWindow();
                AHelperExecute();
                if (active) activateWindow();
            })();
    });
    wait->start();
}

} // namespace qv
