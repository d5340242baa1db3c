// The Symbols tab over the Symbols palette, and the main form's answers to
// the palettes' host questions.
#include "editor/shell/symbolspanel.h"

#include "controls/messageblock.h"
#include "controls/pages/pagecontrol.h"
#include "controls/settings/hotkeys.h"
#include "controls/settings/settingsstore.h"
#include "editor/shell/palettepanels.h"
#include "editor/shell/programmodule.h"
#include "playback/dialogs/dialogservices.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include <exception>

namespace qv {

namespace {
// Key of the settings section for the floating rectangle. The constructor reads "Bounds" from it
// and StoreBounds writes it back, so both have to use the same name.
constexpr const char* FormSection = "FSymbols";

// Shows the error in a message box. The key and window handlers end their exceptions here, because
// Qt does not support exceptions thrown through its event loop.
void Report(const std::exception& error) { ShowMessageBlock("Symbols", error.what(), 0, mbOk); }
} // namespace

TQVToolPanel* MakeSymbolsPanel(TFProgramModule& owner) { return new TQVSymbolsPanel(owner); }

TQVSymbolsPanel::TQVSymbolsPanel(TFProgramModule& owner) : TQVToolPanel(owner, tlSymbols) {
    setWindowTitle("Symbols");
    setMinimumSize(80, 64);
    auto* layout = new QVBoxLayout(PClient);
    layout->setContentsMargins(0, 0, 0, 0);
    FPalette = new TFSymbols(owner, PClient);
    layout->addWidget(FPalette);
    resize(1024, 134);
    // Comes after the default size so that a stored rectangle can replace it. The resize above
    // writes nothing, since StoreBounds ignores a panel that is not visible yet.
    RestoreBounds(*this, owner.Store().ReadRegString(FormSection, "Bounds", ""), true);
    FPalette->OnArranged = [this] {
        if (Floating()) FitFloating();
    };
    // The palette previews the keys of its floating window.
    installEventFilter(this);
    FPalette->installEventFilter(this);
    // The main form's keys reach the palette while it is the active tool.
    QPointer<TQVSymbolsPanel> self(this);
    // The handler set before is kept and called whenever Symbols is not the active tool, so
    // several handlers can share the one hook. The hook stays in the owner, hence the guarded
    // pointer, which turns null when the panel is destroyed.
    auto previous = owner.PaletteKeyDown;
    owner.PaletteKeyDown = [self, previous](int key, Qt::KeyboardModifiers modifiers) {
        if (self && self->HasPalette() && self->Owner().ToolOfSheet(self->Owner().GetActiveToolSheet()) == tlSymbols) {
            try {
                self->FPalette->FormKeyDown(QtKeyToVirtualKey(key, modifiers), modifiers);
            } catch (const std::exception& error) {
                Report(error);
            }
            // A key offered to this palette ends here, whether it was used, ignored or failed; the
            // earlier handler does not see it.
            return;
        }
        if (previous) previous(key, modifiers);
    };
    auto reset = owner.ResetPalettesHook;
    owner.ResetPalettesHook = [self, reset] {
        if (reset) reset();
        if (self) self->ResetTool();
    };
}

// The rectangle is stored while the palette floats and moves: the main
// form's members are gone when its children are freed.
TQVSymbolsPanel::~TQVSymbolsPanel() = default;

// FDestroying is tested first, so the owner is not asked about its tools while it is being torn
// down.
bool TQVSymbolsPanel::Floating() const { return !Owner().FDestroying && !Owner().IsToolAttached(tlSymbols); }

void TQVSymbolsPanel::StoreBounds() {
    // The rectangle of a hidden or docked panel is not a floating position and would overwrite the
    // stored one.
    if (Owner().FDestroying || !isVisible() || !Floating()) return;
    Owner().Store().WriteRegString(FormSection, "Bounds", WindowBounds(*this));
}

void TQVSymbolsPanel::moveEvent(QMoveEvent* event) {
    TQVToolPanel::moveEvent(event);
    try {
        // A failed write is dropped and the move stands; the next move or resize while floating
        // tries again.
        StoreBounds();
    } catch (...) {
    }
}

void TQVSymbolsPanel::resizeEvent(QResizeEvent* event) {
    TQVToolPanel::resizeEvent(event);
    try {
        StoreBounds();
    } catch (...) {
    }
}

// Runs after the palette has arranged itself. The resize leads to resizeEvent, so the fitted size
// of a visible panel is stored too.
void TQVSymbolsPanel::FitFloating() {
    if (!HasPalette()) return;
    const QSize preferred = FPalette->PreferredSize();
    const QSize limit = Owner().FDestroying ? preferred : Owner().size();
    // The preferred size is capped by the main form, but never falls below the 80 by 64 minimum.
    // For example, 1024 by 134 in a form of 800 by 600 gives 800 by 134.
    resize(std::max(80, std::min(preferred.width(), std::max(limit.width(), 80))),
           std::max(64, std::min(preferred.height(), std::max(limit.height(), 64))));
}

void TQVSymbolsPanel::ArrangeButtons(bool rescroll) {
    if (!HasPalette()) return;
    FPalette->ArrangeButtons(rescroll);
}

void TQVSymbolsPanel::ApplyTool() {
    if (HasPalette()) FPalette->RefreshTool();
}

bool TQVSymbolsPanel::IsPointDown() const { return HasPalette() && FPalette->IsDown("CBPointSymbols"); }

void TQVSymbolsPanel::PointClick() {
    if (HasPalette()) FPalette->Click("CBPointSymbols");
}

int TQVSymbolsPanel::GetLevel() const { return HasPalette() ? FPalette->Level() : -140; }

void TQVSymbolsPanel::SetLevel(int level) {
    if (HasPalette()) FPalette->SetLevel(level);
}

TQVPaletteAccess* TQVSymbolsPanel::PaletteAccess() { return HasPalette() ? FPalette.data() : nullptr; }

void TQVSymbolsPanel::ResetTool() {
    if (HasPalette()) FPalette->ResetInputMode();
}

// Handles keys only while the palette floats; docked, they arrive through PaletteKeyDown.
// Returning true stops the key, also after a reported error.
bool TQVSymbolsPanel::eventFilter(QObject* watched, QEvent* event) {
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

void TQVSymbolsPanel::changeEvent(QEvent* event) {
    TQVToolPanel::changeEvent(event);
    try {
        // Activating the floating palette makes it the active tool.
        if (event->type() == QEvent::ActivationChange && isActiveWindow() && Sheet() &&
            Owner().FActiveToolSheet != Sheet())
            Owner().SetActiveTool(Sheet());
        // Minimizing the floating palette docks it.
        if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && Floating()) {
            // Cleared before docking, so the panel is not docked minimized. The state change this
            // causes no longer has the flag and does not enter this branch again.
            setWindowState(windowState() & ~Qt::WindowMinimized);
            Owner().SetSymbolsAttached(true);
        }
    } catch (const std::exception& error) {
        Report(error);
    }
}

// The base class decides first, so a refused close leaves the active tool as it was.
void TQVSymbolsPanel::closeEvent(QCloseEvent* event) {
    TQVToolPanel::closeEvent(event);
    // Closed, the palette is no longer the active tool.
    if (event->isAccepted() && Owner().FActiveToolSheet == Sheet()) Owner().FActiveToolSheet = nullptr;
}

// --- the main form as the palettes' host -------------------------------------------------------

bool TFProgramModule::IsSymbolsAttached() { return FDestroying || IsToolAttached(tlSymbols); }


} // namespace qv
