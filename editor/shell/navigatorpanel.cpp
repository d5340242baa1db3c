// The Navigator tab over the navigator ruler.
#include "editor/shell/navigatorpanel.h"

#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/palettepanels.h"
#include "editor/shell/programmodule.h"
#include "model/score.h"
#include "playback/dialogs/dialogservices.h"

#include <QEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace qv {

namespace {
// Settings section for the panel: the constructor reads "Bounds" from it and StoreBounds writes
// the same key, so both must use this name.
constexpr const char* FormSection = "FNavigator";

void Report(const std::exception& error) { ShowMessageBlock("Navigator", error.what(), 0, mbOk); }
} // namespace

TQVToolPanel* MakeNavigatorPanel(TFProgramModule& owner) { return new TQVNavigatorPanel(owner); }

TQVNavigatorPanel::TQVNavigatorPanel(TFProgramModule& owner) : TQVToolPanel(owner, tlNavigator) {
    setWindowTitle("Navigator");
    setMinimumWidth(100);
    auto* layout = new QVBoxLayout(PClient);
    layout->setContentsMargins(0, 0, 0, 0);
    FNavigator = new TFNavigator(&owner.Store(), PClient);
    layout->addWidget(FNavigator);
    QPointer<TQVNavigatorPanel> self(this);
    // The callbacks hold a QPointer because the ruler is a child widget, which Qt frees only after
    // this class's own part is gone. A call that arrives then finds self null and gets the docked
    // answer.
    FNavigator->IsDocked = [self] { return !self || !self->Floating(); };
    FNavigator->IsToolsVertical = [self] { return self && !self->Owner().FDestroying && self->Owner().IsToolsVertical(); };
    FNavigator->OnAttach = [self] {
        try {
            if (self) self->Owner().SetToolAttached(tlNavigator, true);
        } catch (const std::exception& error) {
            Report(error);
        }
    };
    FNavigator->OnRotated = [self] {
        if (self) self->FitFloating();
    };
    resize(800, 100);
    RestoreBounds(*this, owner.Store().ReadRegString(FormSection, "Bounds", ""), true);
}

TQVNavigatorPanel::~TQVNavigatorPanel() = default;

// While the main form is being destroyed this answers false without asking IsToolAttached, so the
// callers that fit or store a floating window do nothing.
bool TQVNavigatorPanel::Floating() const { return !Owner().FDestroying && !Owner().IsToolAttached(tlNavigator); }

void TQVNavigatorPanel::StoreBounds() {
    // Only a visible floating window has a place worth storing. Without these tests the size the
    // panel gets on its tab would overwrite the stored rectangle.
    if (Owner().FDestroying || !isVisible() || !Floating()) return;
    Owner().Store().WriteRegString(FormSection, "Bounds", WindowBounds(*this));
}

void TQVNavigatorPanel::ArrangeButtons(bool) {
    if (!FNavigator) return;
    // The ruler arranges its buttons first, since FitFloating reads the preferred size that
    // results.
    FNavigator->ArrangeButtons();
    if (Floating()) FitFloating();
}

void TQVNavigatorPanel::FitFloating() {
    if (!FNavigator || Owner().FDestroying) return;
    const QSize preferred = FNavigator->PreferredSize();
    // Finds the first row below the lowest visible bar. QRect::bottom() is the last row inside,
    // hence the + 1: bars ending at rows 27 and 55 give 56, and a main window 600 high leaves 544.
    int bars = 0;
    for (const QToolBar* band : Owner().FCoolBands)
        if (band && band->isVisible()) bars = std::max(bars, band->geometry().bottom() + 1);
    const int width = std::min(preferred.width(), Owner().width());
    const int height = std::min(preferred.height(), Owner().height() - bars);
    // The minimum is applied last and wins over the limit: if only 14 rows are left below the
    // bars, the height still becomes 32.
    resize(std::max(100, width), std::max(32, height));
}

void TQVNavigatorPanel::Follow(TFFileEditor& editor) {
    TQVScore* score = editor.QVScore.get();
    // UpdateButtons comes here again and again, so a score already in the set is skipped.
    // Otherwise each call would wrap OnRecalculate in one more handler.
    if (!score || !FFollowed.insert(score).second) return;
    QPointer<TFNavigator> navigator(FNavigator);
    score->OnRecalculate = [navigator, score, previous = score->OnRecalculate](TQVObject* sender) {
        // The handler found on the score is kept and runs first, so whoever installed it still
        // gets the call.
        if (previous) previous(sender);
        if (navigator && navigator->Viewer()->Score() == score) navigator->Viewer()->update();
    };
    // The ruler lets go of the score when its document closes.
    connect(&editor, &QObject::destroyed, this, [this, navigator, score] {
        // The score serves here only as an address to compare and is not dereferenced. Erasing it
        // lets a later score allocated at the same address be followed anew.
        FFollowed.erase(score);
        if (navigator && navigator->Viewer()->Score() == score) navigator->UpdateView(nullptr);
    });
}

void TQVNavigatorPanel::UpdateButtons() {
    if (!FNavigator || Owner().FDestroying) return;
    try {
        TFFileEditor* editor = Owner().ActiveEditor();
        TQVScore* score = editor ? editor->QVScore.get() : nullptr;
        if (editor) Follow(*editor);
        // With no active editor the score is null, which empties the view the same way as a
        // closing document does.
        FNavigator->UpdateView(score);
        FNavigator->Viewer()->update();
    } catch (const std::exception& error) {
        Report(error);
    }
}

bool TQVNavigatorPanel::event(QEvent* event) {
    // The base class handles the event first and its answer is returned unchanged, so the steps
    // below only add to it.
    const bool handled = TQVToolPanel::event(event);
    try {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            StoreBounds();
            break;
        case QEvent::Show:
            if (Floating()) FitFloating();
            break;
        case QEvent::ActivationChange:
            // Activating the floating navigator makes it the active tool.
            if (isActiveWindow() && Sheet() && Owner().FActiveToolSheet != Sheet()) Owner().SetActiveTool(Sheet());
            break;
        case QEvent::WindowStateChange:
            // Minimizing the floating navigator docks it.
            if ((windowState() & Qt::WindowMinimized) && Floating()) {
                // The flag is cleared before docking. The WindowStateChange this sets off finds
                // the window no longer minimized and does nothing.
                setWindowState(windowState() & ~Qt::WindowMinimized);
                Owner().SetToolAttached(tlNavigator, true);
            }
            break;
        default:
            break;
        }
    } catch (const std::exception& error) {
        Report(error);
    }
    return handled;
}

} // namespace qv
