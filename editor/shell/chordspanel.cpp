// The Chords tab over the Chords palette.
#include "editor/shell/chordspanel.h"

#include "controls/buttons/charbutton.h"
#include "controls/messageblock.h"
#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editor/chords/chordtokens.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/programmodule.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <exception>

namespace qv {

namespace {
constexpr const char* FormSection = "FChords";
} // namespace

TQVChordsPanel::TQVChordsPanel(TFProgramModule& owner) : TQVToolPanel(owner, tlChords) {
    setWindowTitle("Chords");
    // The scores made from now on name their chord symbols.
    InstallChordTokens();
    auto* layout = new QVBoxLayout(PClient);
    layout->setContentsMargins(0, 0, 0, 0);
    FPalette = new TFChords(*this, PClient);
    layout->addWidget(FPalette);
    // The stored rectangle of the floating palette, kept on the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1920, 1080);
    const QRect stored = ParseChordsBounds(owner.Store().ReadRegString(FormSection, "Bounds", ""), geometry());
    setGeometry(KeepChordsBoundsOnScreen(stored, screenSize));
    // Start goes on whatever the library holds.
    FPalette->LoadLibrary();
    FPalette->OnArranged = [this] {
        if (!Attached()) FitFloating();
    };
    // Keys reach the palette while it is the active tool.
    QPointer<TQVChordsPanel> self(this);
    auto previous = owner.PaletteKeyDown;
    owner.PaletteKeyDown = [self, previous](int key, Qt::KeyboardModifiers modifiers) {
        if (self && self->HasPalette() && self->Owner().ToolOfSheet(self->Owner().GetActiveToolSheet()) == tlChords) {
            self->FPalette->FormKeyDown(key, modifiers);
            return;
        }
        if (previous) previous(key, modifiers);
    };
}

TQVChordsPanel::~TQVChordsPanel() {
    try {
        if (!Attached()) {
            const QRect r = geometry();
            Owner().Store().WriteRegString(
                FormSection, "Bounds",
                std::to_string(r.left()) + "," + std::to_string(r.top()) + "," + std::to_string(r.width()) + "," +
                    std::to_string(r.height()));
        }
    } catch (...) {
    }
}

// --- the tool panel --------------------------------------------------------------------------

void TQVChordsPanel::ArrangeButtons(bool) {
    FPalette->ArrangeButtons();
    if (!Attached()) FitFloating();
}

void TQVChordsPanel::FitFloating() {
    const QSize limit = MainClientSize();
    const QSize natural = FPalette->NaturalSize();
    resize(std::min(natural.width(), std::max(limit.width(), 80)), std::min(natural.height(), std::max(limit.height(), 10)));
}

void TQVChordsPanel::ApplyTool() { FPalette->ApplyTool(); }

void TQVChordsPanel::RefreshCursor() { FPalette->FollowCursor(); }

bool TQVChordsPanel::IsPointDown() const { return FPalette->PointDown(); }

void TQVChordsPanel::PointClick() { FPalette->Click("CBPoint"); }

int TQVChordsPanel::GetLevel() const { return FPalette->GetInsertLevel(); }

void TQVChordsPanel::SetLevel(int level) { FPalette->SetInsertLevel(level); }

void TQVChordsPanel::ResetTool() { FPalette->ResetTool(); }

void TQVChordsPanel::changeEvent(QEvent* event) {
    TQVToolPanel::changeEvent(event);
    // Activating the floating palette makes it the active tool.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        try {
            MakeActiveTool();
        } catch (const std::exception& e) {
            ShowMessageBlock("Chords", e.what(), 1, 0);
        }
    }
}

void TQVChordsPanel::closeEvent(QCloseEvent* event) {
    TQVToolPanel::closeEvent(event);
    // Closed, the palette is no longer the active tool.
    if (event->isAccepted() && Owner().FActiveToolSheet == Sheet()) Owner().FActiveToolSheet = nullptr;
}

// --- the host ------------------------------------------------------------------------------

TFFileEditor* TQVChordsPanel::ActiveEditor() { return Owner().ActiveEditor(); }

bool TQVChordsPanel::DocumentLocked() { return Owner().IsDocumentProtected(true); }

TQVSettingsStore& TQVChordsPanel::Store() { return Owner().Store(); }

TQVChordFolders TQVChordsPanel::ChordFolders() { return DefaultChordFolders(Owner().ProgramTemplates()); }

void TQVChordsPanel::MakeActiveTool() {
    if (Sheet() && Owner().FActiveToolSheet != Sheet()) Owner().SetActiveTool(Sheet());
}

void TQVChordsPanel::StopPlayback() { Owner().StopPlayback(); }

void TQVChordsPanel::ApplyInsertLevel() { Owner().ApplyInsertLevel(); }

bool TQVChordsPanel::PlayPiano() { return Owner().Settings().Values().PlayPiano; }

void TQVChordsPanel::SetInsertItem(uint8_t kind, const std::function<void(TQVItem*)>& init) {
    if (!init) {
        Owner().SetInsertItem(0, nullptr, true);
        return;
    }
    Owner().SetInsertItem(kind, [init](TFProgramModule&, TQVItem* item) { init(item); }, false);
}

bool TQVChordsPanel::ToolsVertical() { return Owner().IsToolsVertical(); }

int TQVChordsPanel::PaletteMargin() { return Owner().GetPaletteMargin(); }

bool TQVChordsPanel::Attached() { return Owner().IsToolAttached(tlChords); }

void TQVChordsPanel::SetAttached(bool value) { Owner().SetToolAttached(tlChords, value); }

QSize TQVChordsPanel::MainClientSize() { return Owner().size(); }

void TQVChordsPanel::ShowHelpTopic(const std::string& topic, const QRect&) {
    if (Owner().ShowHelpTopicHook) Owner().ShowHelpTopicHook(topic);
}

// --- what the document forms read ---------------------------------------------------------------

bool TQVChordsPanel::Down(const std::string& name) { return FPalette->Down(name); }

bool TQVChordsPanel::Quick() { return FPalette->QuickInput(); }

void TQVChordsPanel::Click(const std::string& name) { FPalette->Click(name); }

std::string TQVChordsPanel::Caption(const std::string& name) {
    TECCharButton* button = FPalette->Button(name);
    return button ? button->Caption() : std::string();
}

int TQVChordsPanel::ChordLevel() { return FPalette->GetInsertLevel(); }

void TQVChordsPanel::InsertChordAtCursor(TFFileEditor& editor) { FPalette->InsertAtCursor(editor); }

} // namespace qv
