// The Piano tab over the Piano palette.
#include "editor/shell/pianopanel.h"

#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/musickeyboard/musickeyboard.h"
#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editor/chords/forms/chordspalette.h"
#include "editor/document/fileeditor.h"
#include "editor/document/palette.h"
#include "editor/palettes/entrychoosers.h"
#include "editor/palettes/notes.h"
#include "editor/shell/palettepanels.h"
#include "editor/shell/programmodule.h"
#include "model/noteletters.h"
#include "playback/transport/playbackmodule.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include <exception>

namespace qv {

namespace {
// Section of the settings store that holds the floating window's place. The constructor reads its
// Bounds entry and StoreBounds writes it, so both must keep the same name.
constexpr const char* FormSection = "FPiano";
} // namespace

TQVToolPanel* MakePianoPanel(TFProgramModule& owner) { return new TQVPianoPanel(owner); }

// Builds the palette first, then gives the window its stored place, and last hooks itself into the
// main form, the settings and the playback module. The hooks call into FPalette, so it has to
// exist before them.
TQVPianoPanel::TQVPianoPanel(TFProgramModule& owner) : TQVToolPanel(owner, tlPiano) {
    setWindowTitle("Piano");
    auto* layout = new QVBoxLayout(PClient);
    layout->setContentsMargins(0, 0, 0, 0);
    FPalette = new TFPiano(*this, PClient);
    FPalette->OnOpenChooser = OpenPianoChooser;
    layout->addWidget(FPalette);
    // The palette's hints and captions from its record of the language file.
    if (!FormLanguageOf(FPalette)) CreateFormLanguage(FPalette, "FPiano")->Loaded();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1920, 1080);
    // Without a stored place the window opens where floating tool windows
    // open (PlaceToolWindow, when it shows).
    if (const std::string bounds = owner.Store().ReadRegString(FormSection, "Bounds", ""); !bounds.empty())
        setGeometry(KeepChordsBoundsOnScreen(ParseChordsBounds(bounds, geometry()), screenSize));
    FPalette->SetKeys(NoteLettersText());

    // The main form and the playback module keep the hooks below and may outlive the panel. The
    // guarded pointer turns null when the panel goes, and each hook tests it before it touches the
    // palette.
    QPointer<TQVPianoPanel> self(this);
    // Keys reach the palette while it is the active tool.
    auto previousKey = owner.PaletteKeyDown;
    // The handler set before is kept and called on. While the piano is the active tool it takes
    // the key and returns, so the earlier handler sees keys only at other times.
    owner.PaletteKeyDown = [self, previousKey](int key, Qt::KeyboardModifiers modifiers) {
        if (self && self->HasPalette() && self->Owner().ToolOfSheet(self->Owner().GetActiveToolSheet()) == tlPiano) {
            self->FPalette->FormKeyDown(key, modifiers);
            return;
        }
        if (previousKey) previousKey(key, modifiers);
    };
    // The settings dialog's note names.
    auto previousLetters = owner.Settings().Hooks.ApplyNoteLettersToPiano;
    // Here the earlier handler runs in either case: the letters are for each listener, not just
    // for the active tool.
    owner.Settings().Hooks.ApplyNoteLettersToPiano = [self, previousLetters](const std::string& letters) {
        if (self && self->HasPalette()) self->FPalette->SetKeys(letters);
        if (previousLetters) previousLetters(letters);
    };
    // The notes playing show on the keyboard; the highlights never press a key.
    if (TQVPlaybackModule* playback = owner.PlaybackModule()) {
        TQVPlaybackHooks& hooks = playback->Hooks;
        hooks.PianoShown = [self] { return self && self->HasPalette() && self->PianoShown(); };
        hooks.PianoPress = [self](int octave, int step, bool black) {
            if (self && self->HasPalette()) self->FPalette->MKKeyboard->HighlightKey(octave, step, black);
        };
        hooks.PianoRelease = [self](int octave, int step, bool black) {
            if (self && self->HasPalette()) self->FPalette->MKKeyboard->UnhighlightKey(octave, step, black);
        };
        hooks.PianoReleaseAll = [self] {
            if (self && self->HasPalette()) self->FPalette->MKKeyboard->ClearHighlights();
        };
    }
    // A plain this is enough here, as the palette sits in the panel's own client area and goes
    // with it. When the palette has laid itself out anew, the floating window follows its size; an
    // attached or hidden panel is left alone.
    FPalette->OnArranged = [this] {
        if (!Owner().FDestroying && !Attached() && isVisible()) FitFloating();
    };
}

TQVPianoPanel::~TQVPianoPanel() = default;

bool TQVPianoPanel::PianoShown() {
    if (Owner().FDestroying) return false;
    if (Attached()) return Owner().ToolOfSheet(Owner().GetActiveToolSheet()) == tlPiano;
    return isVisible();
}

void TQVPianoPanel::StoreBounds() {
    // Only the place of a visible floating window is worth keeping: attached, the geometry is that
    // of the tab.
    if (Owner().FDestroying || !isVisible() || Attached()) return;
    // Written as left, top, width and height with commas, such as 100,80,640,200, without the
    // window frame. ParseChordsBounds reads this text in the constructor.
    const QRect r = geometry();
    Owner().Store().WriteRegString(FormSection, "Bounds",
                                   std::to_string(r.left()) + "," + std::to_string(r.top()) + "," +
                                       std::to_string(r.width()) + "," + std::to_string(r.height()));
}

void TQVPianoPanel::FitFloating() {
    // The palette's OnArranged calls this method, and ArrangeControls below lays the palette out;
    // the flag stops one from calling the other without end.
    if (FFitting) return;
    FFitting = true;
    const QSize limit = MainClientSize();
    const QSize preferred = FPalette->PreferredSize();
    // The palette's wish, cut to the main window's size, which counts as at least 80 x 40. A wish
    // of 900 x 150 with a main window of 700 x 500 gives 700 x 150.
    const QSize size(std::min(preferred.width(), std::max(limit.width(), 80)),
                     std::min(preferred.height(), std::max(limit.height(), 40)));
    if (size != this->size()) resize(size);
    // The palette is laid out for the window's new size at once.
    if (layout()) layout()->activate();
    FPalette->ArrangeControls();
    FFitting = false;
}

void TQVPianoPanel::moveEvent(QMoveEvent* event) {
    TQVToolPanel::moveEvent(event);
    try {
        StoreBounds();
    } catch (...) {
    }
}

void TQVPianoPanel::resizeEvent(QResizeEvent* event) {
    TQVToolPanel::resizeEvent(event);
    try {
        StoreBounds();
    } catch (...) {
    }
}

void TQVPianoPanel::showEvent(QShowEvent* event) {
    // Sized first, then placed.
    try {
        if (!Attached()) FitFloating();
    } catch (const std::exception& e) {
        ShowMessageBlock("Piano", e.what(), 1, 0);
    }
    // Runs even when the sizing above failed with a std::exception, so the window still gets its
    // place and shows.
    TQVToolPanel::showEvent(event);
}

void TQVPianoPanel::changeEvent(QEvent* event) {
    TQVToolPanel::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        try {
            MakeActiveTool();
        } catch (const std::exception& e) {
            ShowMessageBlock("Piano", e.what(), 1, 0);
        }
    }
}

void TQVPianoPanel::closeEvent(QCloseEvent* event) {
    TQVToolPanel::closeEvent(event);
    // The base class may refuse the close, so its answer is read first. The field is cleared
    // directly, without going through SetActiveTool.
    if (event->isAccepted() && Owner().FActiveToolSheet == Sheet()) Owner().FActiveToolSheet = nullptr;
}

// --- the tool panel --------------------------------------------------------------------------

void TQVPianoPanel::ArrangeButtons(bool) {
    if (!HasPalette()) return;
    FPalette->ArrangeControls();
}

void TQVPianoPanel::ApplyTool() {
    if (HasPalette()) FPalette->ApplyToolState();
}

void TQVPianoPanel::RefreshCursor() {
    if (HasPalette()) FPalette->ShowCursorNotes();
}

void TQVPianoPanel::ResetTool() {
    if (HasPalette()) FPalette->ResetDefaults();
}

int TQVPianoPanel::DrumNote() const {
    if (!HasPalette() || Owner().FDestroying || Owner().ActiveToolPanel() != this) return 255;
    return FPalette->Down("CBDrumNote") ? FPalette->DrumStyle() : 255;
}

// --- the host --------------------------------------------------------------------------------

TFFileEditor* TQVPianoPanel::ActiveEditor() { return Owner().FDestroying ? nullptr : Owner().ActiveEditor(); }

bool TQVPianoPanel::DocumentLocked() { return Owner().IsDocumentProtected(true); }

TQVSettingsStore& TQVPianoPanel::Store() { return Owner().Store(); }

// The comparison keeps a tab that is already active from being activated again each time the
// palette or the window asks.
void TQVPianoPanel::MakeActiveTool() {
    if (Sheet() && Owner().FActiveToolSheet != Sheet()) Owner().SetActiveTool(Sheet());
}

bool TQVPianoPanel::PlayPiano() { return Owner().Settings().Values().PlayPiano; }

void TQVPianoPanel::SetInsertCursor(const std::string& name) { Owner().SetInsertCursor(name); }

bool TQVPianoPanel::LoadCursor(const std::string& name, QCursor& cursor) {
    // The picture's text keys HotX and HotY give the hot spot (the centre
    // without them).
    const QImage picture(QString::fromStdString(Owner().CursorFolder() + name + ".png"));
    // A missing or unreadable picture leaves the caller's cursor as it was.
    if (picture.isNull()) return false;
    bool hasX = false, hasY = false;
    const int x = picture.text("HotX").toInt(&hasX);
    const int y = picture.text("HotY").toInt(&hasY);
    // A hot spot counts only when both keys are whole numbers and the point lies in the picture.
    // For a 32 x 32 picture 31,31 is used, while 32,10 falls back to the centre.
    const bool inside = hasX && hasY && x >= 0 && y >= 0 && x < picture.width() && y < picture.height();
    cursor = inside ? QCursor(QPixmap::fromImage(picture), x, y) : QCursor(QPixmap::fromImage(picture));
    return true;
}

bool TQVPianoPanel::ToolsVertical() { return !Owner().FDestroying && Owner().IsToolsVertical(); }

// While the main form is being destroyed the panel counts as attached, which keeps the code for
// floating windows, such as StoreBounds and the fitting on show, from running then.
bool TQVPianoPanel::Attached() { return Owner().FDestroying || Owner().IsToolAttached(tlPiano); }

void TQVPianoPanel::SetAttached(bool value) { Owner().SetToolAttached(tlPiano, value); }

bool TQVPianoPanel::OwnInterface() { return Owner().Settings().Values().OwnInterface; }

// During the form's destruction the panel's own size is given, so the form's size is not asked for
// any more.
QSize TQVPianoPanel::MainClientSize() { return Owner().FDestroying ? size() : Owner().size(); }

// The notes palette's options, through what the document forms read of it.
namespace {
// Returns null both without a notes panel and with a panel that has no palette, so the four
// methods below need one test only.
TQVPaletteAccess* NotesAccess(TFProgramModule& owner) {
    TQVToolPanel* notes = owner.ToolPanel(tlNotes);
    TQVPaletteAccess* access = notes ? notes->PaletteAccess() : nullptr;
    return access && access->HasNotesPalette() ? access : nullptr;
}
} // namespace

bool TQVPianoPanel::NotesTreoleBracket(bool& value) {
    TQVPaletteAccess* notes = NotesAccess(Owner());
    if (!notes) return false;
    value = notes->TupletOptions().Bracket;
    return true;
}

void TQVPianoPanel::SetNotesTreoleBracket(bool value) {
    if (TQVPaletteAccess* notes = NotesAccess(Owner())) notes->SetValue("TreoleBracket", value ? 1 : 0);
}

bool TQVPianoPanel::NotesGraceOptions(TQVGraceOptions& options) {
    TQVPaletteAccess* notes = NotesAccess(Owner());
    if (!notes) return false;
    options.Before = notes->Value("VorschlagBefore") != 0;
    options.Short = notes->Value("VorschlagShort") != 0;
    options.Strike = notes->Value("VorschlagStrike") != 0;
    options.Liga = notes->Value("VorschlagLiga") != 0;
    options.Duration = notes->Value("VorschlagDuration");
    options.Interval = notes->Value("VorschlagInterval");
    return true;
}

void TQVPianoPanel::SetNotesGraceOptions(const TQVGraceOptions& options) {
    TQVPaletteAccess* notes = NotesAccess(Owner());
    // Without a notes palette the options are dropped. The names must match those read in
    // NotesGraceOptions.
    if (!notes) return;
    notes->SetValue("VorschlagBefore", options.Before);
    notes->SetValue("VorschlagShort", options.Short);
    notes->SetValue("VorschlagStrike", options.Strike);
    notes->SetValue("VorschlagLiga", options.Liga);
    notes->SetValue("VorschlagDuration", options.Duration);
    notes->SetValue("VorschlagInterval", options.Interval);
}

// The notes palette's drum styles: the piano's drum notes take the heads
// the notes palette registers in the score.
const TQVDrumStyles* TQVPianoPanel::NotesDrums() {
    // The result points into the notes palette itself, so it holds only while that palette lives
    // and must not be kept.
    TFNotes* notes = Owner().FDestroying ? nullptr : Owner().NotesPalette();
    return notes ? &notes->FDrums : nullptr;
}

int TQVPianoPanel::RegisterDrumStyle(TQVScore& score, int index) {
    return Owner().RegisterNotesDrumStyle(score, index);
}

} // namespace qv
