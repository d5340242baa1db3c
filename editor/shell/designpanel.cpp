// The Design tab over the Design palette.
#include "editor/shell/designpanel.h"

#include "controls/messageblock.h"
#include "controls/settings/hotkeys.h"
#include "controls/settings/settingsstore.h"
#include "editor/shell/palettepanels.h"
#include "editor/shell/programmodule.h"
#include "playback/dialogs/dialogservices.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <sstream>

namespace qv {

namespace {
constexpr const char* FormSection = "FDesign";

void Report(const std::exception& error) { ShowMessageBlock("Design", error.what(), 0, mbOk); }

// stoi alone would accept "12px" as 12, so the count of characters used must match the whole text.
// On failure, including empty or out-of-range text, value is left untouched, and ParseDesignBounds
// relies on that to keep its preset.
bool ParsePart(const std::string& text, int& value) {
    try {
        size_t used = 0;
        const int parsed = std::stoi(text, &used);
        if (used != text.size()) return false;
        value = parsed;
        return true;
    } catch (...) {
        return false;
    }
}
} // namespace

// The parts start as current's and are overwritten one by one, so a short or damaged text still
// gives a full rectangle. With current 10,40,864,59 on a 1920 x 1080 screen, "2000,abc,500" gives
// left 1890, top 40, width 500 and height 59.
QRect ParseDesignBounds(const std::string& value, const QRect& current, const QSize& screen) {
    int parts[4] = {current.left(), current.top(), current.width(), current.height()};
    std::stringstream stream(value);
    std::string part;
    for (int i = 0; i < 4 && std::getline(stream, part, ','); ++i) ParsePart(part, parts[i]);
    // The lower limit is applied last, so it wins where the two limits cross, as on a screen
    // narrower than 10 pixels.
    const int left = std::max(-20, std::min(parts[0], screen.width() - 30));
    const int top = std::max(0, std::min(parts[1], screen.height() - 30));
    return QRect(left, top, std::max(86, parts[2]), std::max(32, parts[3]));
}

TQVToolPanel* MakeDesignPanel(TFProgramModule& owner) { return new TQVDesignPanel(owner); }

TQVDesignPanel::TQVDesignPanel(TFProgramModule& owner) : TQVToolPanel(owner, tlDesign) {
    setWindowTitle("Design");
    setMinimumSize(86, 32);
    auto* layout = new QVBoxLayout(PClient);
    layout->setContentsMargins(0, 0, 0, 0);
    FPalette = new TFDesign(owner, PClient);
    layout->addWidget(FPalette);
    // This size also reaches ParseDesignBounds through geometry() below, for the parts a stored
    // text lacks.
    resize(864, 59);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1920, 1080);
    // Without a stored place the window opens where floating tool windows
    // open (PlaceToolWindow, when it shows).
    if (const std::string bounds = owner.Store().ReadRegString(FormSection, "Bounds", ""); !bounds.empty())
        setGeometry(ParseDesignBounds(bounds, geometry(), screenSize));

    // The owner's hooks set below are not taken back by the destructor, so they may run after the
    // panel is gone. The QPointer is null by then, and each callback tests it before use.
    QPointer<TQVDesignPanel> self(this);
    FPalette->IsAttached = [self] { return !self || !self->Floating(); };
    FPalette->OnAttach = [self] {
        if (self) self->Owner().SetToolAttached(tlDesign, true);
    };
    FPalette->DocumentLocked = [self] { return self && self->Owner().IsDocumentProtected(true); };
    FPalette->OnArranged = [self] {
        if (self && self->Floating()) self->FitFloating();
    };
    installEventFilter(this);
    FPalette->installEventFilter(this);
    // The main form's keys reach the palette while it is the active tool.
    auto previous = owner.PaletteKeyDown;
    // While Design is the active tool the key ends here, even if the palette has no use for it or
    // throws. Otherwise it goes on to the handler that was installed before this one.
    owner.PaletteKeyDown = [self, previous](int key, Qt::KeyboardModifiers modifiers) {
        if (self && self->HasPalette() && self->Owner().ToolOfSheet(self->Owner().GetActiveToolSheet()) == tlDesign) {
            try {
                self->FPalette->FormKeyDown(QtKeyToVirtualKey(key, modifiers), modifiers);
            } catch (const std::exception& error) {
                Report(error);
            }
            return;
        }
        if (previous) previous(key, modifiers);
    };
    auto reset = owner.ResetPalettesHook;
    // Unlike the key hook, both links of this chain run: the earlier hook first, then this
    // palette's reset.
    owner.ResetPalettesHook = [self, reset] {
        if (reset) reset();
        if (self) self->ResetTools();
    };
}

TQVDesignPanel::~TQVDesignPanel() = default;

// FDestroying is tested first, so the owner is not asked about its tools during its teardown; the
// panel then counts as not floating.
bool TQVDesignPanel::Floating() const { return !Owner().FDestroying && !Owner().IsToolAttached(tlDesign); }

// Only a visible floating window writes its place, so the geometry the panel has on its tab never
// replaces the stored one.
void TQVDesignPanel::StoreBounds() {
    if (Owner().FDestroying || !isVisible() || !Floating()) return;
    Owner().Store().WriteRegString(FormSection, "Bounds", WindowBounds(*this));
}

void TQVDesignPanel::moveEvent(QMoveEvent* event) {
    TQVToolPanel::moveEvent(event);
    try {
        StoreBounds();
    } catch (...) {
    }
}

void TQVDesignPanel::resizeEvent(QResizeEvent* event) {
    TQVToolPanel::resizeEvent(event);
    try {
        StoreBounds();
    } catch (...) {
    }
}

void TQVDesignPanel::FitFloating() {
    if (!HasPalette()) return;
    const QSize preferred = FPalette->PreferredSize();
    const QSize limit = Owner().FDestroying ? preferred : Owner().size();
    // The minimum size wins over the main form's size. A preferred size of 900 x 60 with a form of
    // 800 x 600 gives 800 x 60.
    resize(std::max(86, std::min(preferred.width(), std::max(limit.width(), 86))),
           std::max(32, std::min(preferred.height(), std::max(limit.height(), 32))));
}

void TQVDesignPanel::ArrangeButtons(bool rescroll) {
    if (HasPalette()) FPalette->ArrangeButtons(rescroll);
}

void TQVDesignPanel::ApplyTool() {
    if (HasPalette()) FPalette->ApplyTool();
}

void TQVDesignPanel::UpdateButtons() {
    if (HasPalette()) FPalette->UpdateView();
}

bool TQVDesignPanel::IsPointDown() const { return HasPalette() && FPalette->IsDown("CBPointDesign"); }

void TQVDesignPanel::PointClick() {
    if (HasPalette()) FPalette->Click("CBPointDesign");
}

int TQVDesignPanel::GetLevel() const { return HasPalette() ? FPalette->Level() : 300; }

void TQVDesignPanel::SetLevel(int level) {
    if (HasPalette()) FPalette->SetLevel(level);
}

TQVPaletteAccess* TQVDesignPanel::PaletteAccess() { return HasPalette() ? FPalette.data() : nullptr; }

void TQVDesignPanel::ResetTools() {
    if (HasPalette()) FPalette->ResetTools();
}

// Returning true stops the key press here. That happens when the palette used the key, and also
// after an error was reported, so the failed key is not handled further. While the panel is
// docked, key presses go straight to the base class.
bool TQVDesignPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && HasPalette() && Floating()) {
        auto* key = static_cast<QKeyEvent*>(event);
        try {
            if (FPalette->FormKeyDown(QtKeyToVirtualKey(key->key(), key->modifiers()), key->modifiers())) return true;
        } catch (const std::exception& error) {
            Report(error);
            return true;
        }
    }
    return TQVToolPanel::eventFilter(watched, event);
}

void TQVDesignPanel::changeEvent(QEvent* event) {
    TQVToolPanel::changeEvent(event);
    try {
        // Activating the floating palette makes it the active tool.
        if (event->type() == QEvent::ActivationChange && isActiveWindow() && Sheet() &&
            Owner().FActiveToolSheet != Sheet())
            Owner().SetActiveTool(Sheet());
        // Minimizing the floating palette docks it.
        if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && Floating()) {
            // Changing the state can send another WindowStateChange into this method; with the
            // flag already cleared, that nested call does not dock the panel again.
            setWindowState(windowState() & ~Qt::WindowMinimized);
            Owner().SetToolAttached(tlDesign, true);
        }
    } catch (const std::exception& error) {
        Report(error);
    }
}

void TQVDesignPanel::closeEvent(QCloseEvent* event) {
    TQVToolPanel::closeEvent(event);
    // The base class may refuse the close, and then the sheet stays the active tool.
    if (event->isAccepted() && Owner().FActiveToolSheet == Sheet()) Owner().FActiveToolSheet = nullptr;
}

} // namespace qv
