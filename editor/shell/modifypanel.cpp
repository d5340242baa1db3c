// The Modify tab over the Modify palette.
#include "editor/shell/modifypanel.h"

#include "controls/messageblock.h"
#include "editor/shell/palettepanels.h"
#include "editor/shell/programmodule.h"
#include "playback/dialogs/dialogservices.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <exception>

namespace qv {

namespace {
// The constructor reads the bounds from this section and StoreBounds writes them there, so the two
// must agree.
constexpr const char* FormSection = "FModify";
} // namespace

TQVToolPanel* MakeModifyPanel(TFProgramModule& owner) { return new TQVModifyPanel(owner); }

TQVModifyPanel::TQVModifyPanel(TFProgramModule& owner) : TQVToolPanel(owner, tlModify) {
    setWindowTitle("Modify");
    setMinimumWidth(74);
    auto* layout = new QVBoxLayout(PClient);
    layout->setContentsMargins(0, 0, 0, 0);
    // The panel is the palette's host and PClient its parent widget. Until this assignment is done
    // HasPalette() is false, which the methods below check before they touch the palette.
    FPalette = new TFModify(*this, PClient);
    layout->addWidget(FPalette);
    resize(FPalette->PreferredSize());
    RestoreBounds(*this, owner.Store().ReadRegString(FormSection, "Bounds", ""), true);
    // The main form's break and alignment commands refresh the toggles.
    QPointer<TQVModifyPanel> self(this);
    // The main form keeps this callback, so it holds a guarded pointer: a call after the panel has
    // gone does nothing.
    owner.UpdateModifyButtons = [self] {
        if (self) self->UpdateButtons();
    };
}

TQVModifyPanel::~TQVModifyPanel() {
    // While the main form is being destroyed its members are left alone; otherwise the callback is
    // removed along with the panel.
    if (!Owner().FDestroying) Owner().UpdateModifyButtons = nullptr;
}

void TQVModifyPanel::ArrangeButtons(bool) {
    if (!HasPalette()) return;
    // The buttons are arranged first, because FitFloating then asks the palette for its preferred
    // size. A docked panel is not resized here.
    FPalette->ArrangeButtons();
    if (!Attached()) FitFloating();
}

void TQVModifyPanel::UpdateButtons() {
    // The main form can call this through its callback at any time, so a missing palette or a form
    // being destroyed makes it a no-op.
    if (!HasPalette() || Owner().FDestroying) return;
    try {
        FPalette->UpdateButtons();
    } catch (const std::exception& error) {
        ShowMessageBlock("Modify", error.what(), 0, mbOk);
    }
}

void TQVModifyPanel::FitFloating() {
    if (!HasPalette() || Owner().FDestroying) return;
    const QSize preferred = FPalette->PreferredSize();
    const QSize limit = Owner().size();
    // The minimum wins over the main form's size. A preferred width of 50 becomes 74; a preferred
    // height of 900 over a form 600 high becomes 600; a form 60 wide still allows 74.
    resize(std::max(74, std::min(preferred.width(), std::max(limit.width(), 74))),
           std::max(40, std::min(preferred.height(), std::max(limit.height(), 40))));
}

// --- the host ------------------------------------------------------------------------------

TFFileEditor* TQVModifyPanel::ActiveEditor() { return Owner().FDestroying ? nullptr : Owner().ActiveEditor(); }

TQVSettingsStore* TQVModifyPanel::Store() { return &Owner().Store(); }

TQVProgramSettings* TQVModifyPanel::Settings() { return &Owner().Settings(); }

const TQVTransports* TQVModifyPanel::Transports() { return Owner().TransportCatalog(); }

bool TQVModifyPanel::DocumentProtected() { return Owner().IsDocumentProtected(true); }

// A form being destroyed counts as attached, which switches off the floating window's work:
// fitting, storing bounds and docking on minimize.
bool TQVModifyPanel::Attached() { return Owner().FDestroying || Owner().IsToolAttached(tlModify); }

void TQVModifyPanel::SetAttached(bool attached) { Owner().SetToolAttached(tlModify, attached); }

bool TQVModifyPanel::ToolsVertical() { return !Owner().FDestroying && Owner().IsToolsVertical(); }

bool TQVModifyPanel::OwnInterface() { return Owner().IsOwnInterface(); }

void TQVModifyPanel::MakeActiveTool() {
    if (Owner().FDestroying || !Sheet()) return;
    // Activation can arrive repeatedly, so the tool is set just when it is not already the active
    // one.
    if (Owner().FActiveToolSheet != Sheet()) Owner().SetActiveTool(Sheet());
}

void TQVModifyPanel::PopupClosed() {
    if (!Owner().FDestroying) Owner().UpdateHelperTopics(false);
}

void TQVModifyPanel::KeyDown(int key, Qt::KeyboardModifiers modifiers) { Owner().FormKeyDown(key, modifiers); }

// --- the floating window -----------------------------------------------------------------------

// The floating window's rectangle, kept as it moves and sizes (a store that
// cannot be written keeps the old one).
void TQVModifyPanel::StoreBounds() {
    // A docked panel's geometry is not a floating place and would overwrite the kept one. The
    // visibility check also keeps the constructor's sizing out of the store.
    if (Owner().FDestroying || !isVisible() || Attached()) return;
    try {
        Owner().Store().WriteRegString(FormSection, "Bounds", WindowBounds(*this));
    } catch (const std::exception&) {
    }
}

void TQVModifyPanel::moveEvent(QMoveEvent* event) {
    TQVToolPanel::moveEvent(event);
    StoreBounds();
}

void TQVModifyPanel::resizeEvent(QResizeEvent* event) {
    TQVToolPanel::resizeEvent(event);
    StoreBounds();
}

void TQVModifyPanel::changeEvent(QEvent* event) {
    TQVToolPanel::changeEvent(event);
    try {
        // This event comes on losing activation as well as gaining it, hence the isActiveWindow
        // test.
        if (event->type() == QEvent::ActivationChange && isActiveWindow()) MakeActiveTool();
        // Minimizing the floating palette docks it.
        if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && !Attached()) {
            // The minimized flag is cleared before docking, so the panel does not arrive on its
            // tab minimized. The change event this causes finds the flag gone and does not dock
            // again.
            setWindowState(windowState() & ~Qt::WindowMinimized);
            SetAttached(true);
        }
    } catch (const std::exception& error) {
        ShowMessageBlock("Modify", error.what(), 0, mbOk);
    }
}

void TQVModifyPanel::closeEvent(QCloseEvent* event) {
    TQVToolPanel::closeEvent(event);
    // The base class may refuse the close, and then the panel stays active. The comparison leaves
    // another panel's active sheet alone.
    if (event->isAccepted() && Owner().FActiveToolSheet == Sheet()) Owner().FActiveToolSheet = nullptr;
}

} // namespace qv
