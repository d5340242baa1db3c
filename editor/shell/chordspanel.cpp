// The Chords tab over the Chords palette.
#include "editor/shell/chordspanel.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "controls/messageblock.h"
#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editor/chords/chordtokens.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/programmodule.h"

#include <QCloseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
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
    // Without a stored place the window opens where floating tool windows
    // open (PlaceToolWindow, when it shows).
    if (const std::string bounds = owner.Store().ReadRegString(FormSection, "Bounds", ""); !bounds.empty())
        setGeometry(KeepChordsBoundsOnScreen(ParseChordsBounds(bounds, geometry()), screenSize));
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

// The main form's members are gone when its children are freed (the host
// answers nothing once the form is being destroyed): the rectangle is
// stored while the palette floats and moves, not here.
TQVChordsPanel::~TQVChordsPanel() = default;

void TQVChordsPanel::StoreBounds() {
    if (Owner().FDestroying || !isVisible() || Attached()) return;
    const QRect r = geometry();
    Owner().Store().WriteRegString(FormSection, "Bounds",
                                   std::to_string(r.left()) + "," + std::to_string(r.top()) + "," +
                                       std::to_string(r.width()) + "," + std::to_string(r.height()));
}

void TQVChordsPanel::moveEvent(QMoveEvent* event) {
    TQVToolPanel::moveEvent(event);
    try {
        StoreBounds();
    } catch (...) {
    }
}

void TQVChordsPanel::resizeEvent(QResizeEvent* event) {
    TQVToolPanel::resizeEvent(event);
    try {
        StoreBounds();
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

TFFileEditor* TQVChordsPanel::ActiveEditor() { return Owner().FDestroying ? nullptr : Owner().ActiveEditor(); }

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

bool TQVChordsPanel::ToolsVertical() { return !Owner().FDestroying && Owner().IsToolsVertical(); }

int TQVChordsPanel::PaletteMargin() { return Owner().FDestroying ? 0 : Owner().GetPaletteMargin(); }

bool TQVChordsPanel::Attached() { return Owner().FDestroying || Owner().IsToolAttached(tlChords); }

void TQVChordsPanel::SetAttached(bool value) { Owner().SetToolAttached(tlChords, value); }

QSize TQVChordsPanel::MainClientSize() { return Owner().FDestroying ? size() : Owner().size(); }

void TQVChordsPanel::ShowHelpTopic(const std::string& topic, const QRect& rect) {
    // The help bubble takes the topic beside the asking popup, without being
    // made visible; the help window stays for the Help commands.
    ShowHelperTopics({topic}, false, rect.left(), rect.top(), rect.width(), rect.height());
}

void TQVChordsPanel::HelpTopicDone() {
    if (!Owner().FDestroying) Owner().UpdateHelperTopics(false);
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
