// The Notes tab's tool panel over the notes palette.
#include "editor/shell/notespanel.h"

#include "controls/common/toolwindows.h"
#include "controls/language/language.h"
#include "controls/buttons/charbutton.h"
#include "controls/messageblock.h"
#include "controls/settings/hotkeys.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/fileeditor.h"
#include "editor/palettes/notes.h"
#include "editor/palettes/noteschoosers.h"
#include "editor/shell/chooserhooks.h"
#include "editor/shell/palettepanels.h"
#include "editor/shell/notesinput.h"
#include "editor/shell/programmodule.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace qv {

TQVToolPanel* MakeNotesPanel(TFProgramModule& owner) { return new TQVNotesPanel(owner); }

TQVNotesPanel::TQVNotesPanel(TFProgramModule& owner) : TQVToolPanel(owner, tlNotes) {
    setWindowTitle("Notes");
    auto* layout = new QVBoxLayout(PClient);
    layout->setContentsMargins(0, 0, 0, 0);
    FPalette = new TFNotes(owner, nullptr);
    FPalette->setParent(PClient, Qt::Widget);
    layout->addWidget(FPalette);
    ConnectNotesInput(owner, *FPalette);
    // The palette's hints and captions from its record of the language file.
    if (!FormLanguageOf(FPalette)) CreateFormLanguage(FPalette, "FNotes")->Loaded();
    // The drop parts and the quick-input chooser keys open the choosers; the
    // property panel's drum chooser offers the palette's drum styles.
    FPalette->OnOpenChooser = OpenNotesChooser;
    QPointer<TFNotes> palette(FPalette);
    SetPropertyDrumStyles([palette]() -> TQVDrumStyles* { return palette ? &palette->FDrums : nullptr; });
    // The tutorial's reset puts the palette back to its first input mode.
    auto previousReset = owner.ResetPalettesHook;
    QPointer<TQVNotesPanel> self(this);
    owner.ResetPalettesHook = [self, previousReset] {
        if (previousReset) previousReset();
        if (self) self->ResetModes();
    };
    FPalette->OnArranged = [this] {
        if (!Owner().FDestroying && !Owner().IsToolAttached(tlNotes)) FitFloating();
    };
    // The stored rectangle of the floating palette, kept on the screen.
    const std::string bounds = owner.Store().ReadRegString("FNotes", "Bounds", "");
    int left = 0, top = 0, width = 0, height = 0;
    if (std::sscanf(bounds.c_str(), "%d,%d,%d,%d", &left, &top, &width, &height) == 4 && width > 0 && height > 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSize screenSize = screen ? screen->geometry().size() : QSize(1920, 1080);
        setGeometry(std::min(std::max(left, -20), screenSize.width() - 30),
                    std::min(std::max(top, 0), screenSize.height() - 30), width, height);
    }
}

// The main form's members are gone when its children are freed: the
// rectangle is stored while the palette floats and moves.
TQVNotesPanel::~TQVNotesPanel() = default;

void TQVNotesPanel::StoreBounds() {
    if (Owner().FDestroying || !isVisible() || Owner().IsToolAttached(tlNotes)) return;
    const QRect r = geometry();
    Owner().Store().WriteRegString("FNotes", "Bounds",
                                   std::to_string(r.left()) + "," + std::to_string(r.top()) + "," +
                                       std::to_string(r.width()) + "," + std::to_string(r.height()));
}

void TQVNotesPanel::moveEvent(QMoveEvent* event) {
    TQVToolPanel::moveEvent(event);
    try {
        StoreBounds();
    } catch (...) {
    }
}

void TQVNotesPanel::resizeEvent(QResizeEvent* event) {
    TQVToolPanel::resizeEvent(event);
    try {
        StoreBounds();
    } catch (...) {
    }
}

void TQVNotesPanel::changeEvent(QEvent* event) {
    TQVToolPanel::changeEvent(event);
    try {
        // Activating the floating palette makes it the active tool;
        // minimising it docks it.
        if (event->type() == QEvent::ActivationChange && isActiveWindow() && Sheet() &&
            Owner().FActiveToolSheet != Sheet())
            Owner().SetActiveTool(Sheet());
        else if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            Owner().SetNotesAttached(true);
        }
    } catch (const std::exception& e) {
        ShowMessageBlock("Notes", e.what(), 1, 0);
    }
}

void TQVNotesPanel::FitFloating() {
    if (!HasPalette()) return;
    // No larger than the main window, nor than the room below its bars (a
    // column of buttons as tall as the screen would cover the menus).
    const QSize limit = Owner().size().boundedTo(ToolWindowRoom(*this));
    resize(std::min(FPalette->FContentWidth, std::max(limit.width(), 90)),
           std::min(FPalette->FContentHeight, std::max(limit.height(), 64)));
    // Grown (its buttons rotated), it stays on the screen.
    if (isVisible()) PlaceToolWindow(*this);
}

void TQVNotesPanel::ArrangeButtons(bool rescroll) {
    if (!HasPalette()) return;
    FPalette->FAttached = Owner().IsToolAttached(tlNotes);
    FPalette->Arrange(rescroll);
}

void TQVNotesPanel::ApplyTool() {
    if (HasPalette()) FPalette->ApplyTool();
}

void TQVNotesPanel::RefreshCursor() {
    if (HasPalette()) FPalette->SyncKeyFromCursor();
}

bool TQVNotesPanel::IsPointDown() const { return HasPalette() && FPalette->CBPointNotes->Down(); }

void TQVNotesPanel::PointClick() {
    if (!HasPalette()) return;
    FPalette->PointMode();
}

int TQVNotesPanel::GetNoteDuration() const { return HasPalette() ? FPalette->GetDuration() : 0; }

void TQVNotesPanel::SetNoteDuration(int duration) {
    if (HasPalette()) FPalette->SetDuration(duration);
}

TQVPaletteAccess* TQVNotesPanel::PaletteAccess() { return HasPalette() ? FPalette.data() : nullptr; }

bool NotesHotKeyDown(TFProgramModule& form, int key, Qt::KeyboardModifiers modifiers) {
    TFNotes* notes = form.NotesPalette();
    if (!notes) return false;
    if (key == Qt::Key_Escape) {
        if (notes->CBPointNotes->Down()) return false;
        notes->PointMode();
        return true;
    }
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const uint16_t code = QtKeyToVirtualKey(key, modifiers);
    if (code == 0) return false;
    static const char* const HotKeys[] = {"NOTE", "NOTE2", "NOTE4", "NOTE8", "NOTE16", "NOTE32", "NOTE64", "NOTE128"};
    for (size_t i = 0; i < notes->NoteButtons().size(); ++i) {
        if (form.GetHotKey(HotKeys[i]) != code && form.GetHotKeyAlternate(HotKeys[i]) != code) continue;
        TECCharButton* button = notes->NoteButtons()[i];
        button->SetDown(true);
        notes->SetNoteDuration(notes->GetNoteButtonDuration());
        notes->ClearModes();
        notes->ReleaseButtons(button, 2);
        notes->ApplyTool();
        if (TFFileEditor* editor = form.ActiveEditor())
            editor->InsertAtCursor(false, true, !notes->CBChord->Down() && !notes->CBVorschlag->Down(), true);
        return true;
    }
    return false;
}

void TQVNotesPanel::ResetModes() {
    if (HasPalette()) FPalette->ResetModes();
}

} // namespace qv
