// The entry palettes' tool panel over the main form.
#include "editor/shell/entrytoolpanel.h"

#include "controls/buttons/charbutton.h"
#include "controls/messageblock.h"
#include "editor/chords/forms/chordspalette.h"
#include "editor/document/fileeditor.h"
#include "editor/document/palette.h"
#include "editor/palettes/notes.h"
#include "editor/shell/programmodule.h"
#include "playback/transport/playbackmodule.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>

#include <exception>

namespace qv {

// Joins an entry palette to the main form: the palette's calls are passed on to the owner's
// settings, documents, tool state and actions, while the panel looks after its own floating
// window. The Rotate button has no handler until SetPalette runs. Window events drive the rest:
// moving or resizing stores the rectangle, resizing also places the corner buttons again, and
// activation or an accepted close updates the active tool. Many paths test the owner's FDestroying
// first, since events can still arrive while the main form is being torn down.
TQVEntryToolPanel::TQVEntryToolPanel(TFProgramModule& owner, TQVTool tool, const std::string& section,
                                     QSize defaultSize)
    : TQVToolPanel(owner, tool), FSection(section) {
    // Must come before the stored bounds are read: geometry() is passed to ParseChordsBounds as
    // its fallback and so has to hold the default size already.
    resize(defaultSize);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1920, 1080);
    // Without a stored place the window opens where floating tool windows
    // open (PlaceToolWindow, when it shows).
    if (const std::string bounds = owner.Store().ReadRegString(section, "Bounds", ""); !bounds.empty())
        setGeometry(KeepChordsBoundsOnScreen(ParseChordsBounds(bounds, geometry()), screenSize));
    PRotate = new QWidget(PClient);
    PRotate->setObjectName("PRotate");
    auto make = [this](const char* name, const char* caption, const char* hint) {
        auto* button = new TECCharButton(PRotate);
        button->setObjectName(name);
        button->SetCaption(caption);
        button->setToolTip(hint);
        button->SetFlat(true);
        button->resize(16, 16);
        return button;
    };
    CBAttach = make("CBAttach", "A", "Attach");
    CBRotate = make("CBRotate", "R", "Rotate");
    CBAttach->OnClick = [this](TECCharButton&) { Guard([this] { SetAttached(true); }); };
}

// Stops exceptions derived from std::exception here, because Qt event handlers and click callbacks
// must not let them escape into the event loop.
void TQVEntryToolPanel::Guard(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        ShowMessageBlock(windowTitle().toStdString(), e.what(), 1, 0);
    }
}

void TQVEntryToolPanel::SetPalette(QWidget* palette, std::function<void()> rotate) {
    FPalette = palette;
    // setParent hides the widget, hence the show() below, and puts it above its siblings, hence
    // the final raise() of PRotate.
    palette->setParent(PClient);
    palette->move(0, 0);
    palette->show();
    CBRotate->OnClick = [this, rotate](TECCharButton&) { Guard(rotate); };
    PRotate->raise();
}

void TQVEntryToolPanel::PlaceRotateButtons() {
    if (!PRotate) return;
    const bool floating = !Attached();
    PRotate->setVisible(floating);
    CBAttach->move(0, 0);
    CBRotate->move(16, 0);
    PRotate->resize(32, 16);
    // Bottom right corner of PClient: in a client of 300 x 200 the 32 x 16 strip goes to (268,
    // 184).
    PRotate->move(PClient->width() - PRotate->width(), PClient->height() - PRotate->height());
    PRotate->raise();
}

void TQVEntryToolPanel::FitFloating(QSize preferred) {
    PlaceRotateButtons();
    if (Attached()) return;
    // Room for the corner buttons below the palette.
    preferred += QSize(0, 16);
    const QSize limit = MainClientSize();
    // The floors of 80 and 40 apply to the limit, not to the result. With 200 x 116 wanted and a
    // main form of 150 x 30 the window becomes 150 x 40, but a wanted width of 50 stays 50.
    resize(std::min(preferred.width(), std::max(limit.width(), 80)),
           std::min(preferred.height(), std::max(limit.height(), 40)));
    PlaceRotateButtons();
}

void TQVEntryToolPanel::StoreBounds() {
    // A hidden window is skipped, so placing it in the constructor writes nothing back; a docked
    // one is skipped because its geometry is not the floating rectangle.
    if (Owner().FDestroying || !isVisible() || Attached()) return;
    const QRect r = geometry();
    Owner().Store().WriteRegString(FSection, "Bounds",
                                   std::to_string(r.left()) + "," + std::to_string(r.top()) + "," +
                                       std::to_string(r.width()) + "," + std::to_string(r.height()));
}

void TQVEntryToolPanel::moveEvent(QMoveEvent* event) {
    TQVToolPanel::moveEvent(event);
    Guard([this] { StoreBounds(); });
}

void TQVEntryToolPanel::resizeEvent(QResizeEvent* event) {
    TQVToolPanel::resizeEvent(event);
    Guard([this] {
        StoreBounds();
        if (!Owner().FDestroying) PlaceRotateButtons();
    });
}

void TQVEntryToolPanel::changeEvent(QEvent* event) {
    TQVToolPanel::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Guard([this] { MakeActiveTool(); });
    // The window never minimises: the command docks it.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        // Clears just the minimised bit and keeps the others, such as maximised. The state change
        // this causes fails the test above, so the handler does not loop.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        Guard([this] { SetAttached(true); });
    }
}

void TQVEntryToolPanel::closeEvent(QCloseEvent* event) {
    TQVToolPanel::closeEvent(event);
    // The base class may refuse the close, and the tool then stays active.
    if (event->isAccepted()) ClearActiveTool();
}

// --- the host ------------------------------------------------------------------------------

TFFileEditor* TQVEntryToolPanel::ActiveEditor() { return Owner().FDestroying ? nullptr : Owner().ActiveEditor(); }

TQVSettingsStore& TQVEntryToolPanel::Store() { return Owner().Store(); }

TQVProgramSettings* TQVEntryToolPanel::Settings() { return &Owner().Settings(); }

bool TQVEntryToolPanel::DocumentProtected() { return Owner().IsDocumentProtected(true); }

void TQVEntryToolPanel::MakeActiveTool() {
    if (Owner().FDestroying || !Sheet()) return;
    if (Owner().FActiveToolSheet != Sheet()) Owner().SetActiveTool(Sheet());
}

void TQVEntryToolPanel::ClearActiveTool() {
    // Leaves the field alone when another tool's sheet has become active meanwhile.
    if (Owner().FActiveToolSheet == Sheet()) Owner().FActiveToolSheet = nullptr;
}

// Answers true during destruction, so callers skip their work for a floating window.
bool TQVEntryToolPanel::Attached() { return Owner().FDestroying || Owner().IsToolAttached(Tool()); }

void TQVEntryToolPanel::SetAttached(bool value) { Owner().SetToolAttached(Tool(), value); }

bool TQVEntryToolPanel::ToolsVertical() { return !Owner().FDestroying && Owner().IsToolsVertical(); }

QSize TQVEntryToolPanel::MainClientSize() { return Owner().FDestroying ? size() : Owner().size(); }

void TQVEntryToolPanel::ClearInsertCursor() {
    Owner().SetInsertCursor("");
    TFFileEditor* editor = ActiveEditor();
    if (!editor || !editor->QVScore) return;
    for (int i = 0; i < editor->QVScore->GetWindowCount(); ++i)
        if (auto* window = dynamic_cast<TQVWindow*>(editor->QVScore->GetWindow(i))) window->SetToolTarget(0);
}

namespace {
TFNotes* NotesOf(TFProgramModule& owner) { return owner.FDestroying ? nullptr : owner.NotesPalette(); }
} // namespace

// The pointer leads into the notes palette itself, so it must not outlive that palette.
const TQVDrumStyles* TQVEntryToolPanel::Drums() {
    TFNotes* notes = NotesOf(Owner());
    return notes ? &notes->FDrums : nullptr;
}

bool TQVEntryToolPanel::TupletBracket() {
    TFNotes* notes = NotesOf(Owner());
    return notes ? notes->TupletOptions().Bracket : true;
}

void TQVEntryToolPanel::SetTupletBracket(bool value) {
    if (TFNotes* notes = NotesOf(Owner())) notes->SetTreoleBracket(value);
}

void TQVEntryToolPanel::Stop() {
    // Goes through the action, so a disabled AStop does nothing.
    if (QAction* stop = Owner().AStop) stop->trigger();
}

} // namespace qv
