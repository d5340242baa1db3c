// The main form's share of the palettes as the document forms meet them:
// the palettes' state they read (Palettes: the notes palette's tuplet
// options, the chords palette's level for new chord symbols, the design
// palette's level for the lyric lane), key releases passed on to the
// palettes (FormKeyUp), and the plug-in instruments a score asks for.
#include "editor/shell/programmodule.h"

#include "controls/pages/pagecontrol.h"
#include "editor/document/fileeditor.h"
#include "editor/document/palette.h"
#include "editor/palettes/notes.h"
#include "editor/palettes/piano.h"
#include "editor/shell/pianopanel.h"
#include "editor/shell/toolpanel.h"
#include "playback/plugins/vstmenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>

namespace qv {

namespace {

// The design palette's level when it has no panel (its stored default).
constexpr int WiringDesignLevel = 300;

// What the document forms read of the palettes whether or not a palette is
// the active tool; each answer asks the palette that owns it.
class TQVMainPaletteAccess : public TQVPaletteAccess {
public:
    explicit TQVMainPaletteAccess(TFProgramModule& owner) : FOwner(owner) {}

    bool HasNotesPalette() override { return FOwner.NotesPalette() != nullptr; }
    TQVTupletOptions TupletOptions() override {
        TFNotes* notes = FOwner.NotesPalette();
        return notes ? notes->TupletOptions() : TQVTupletOptions();
    }
    int ChordLevel() override {
        TQVToolPanel* panel = FOwner.ToolPanel(tlChords);
        TQVPaletteAccess* chords = panel ? panel->PaletteAccess() : nullptr;
        return chords ? chords->ChordLevel() : 0;
    }
    // New lyrics take the design palette's level.
    int InsertLevel() override {
        TQVToolPanel* panel = FOwner.ToolPanel(tlDesign);
        return panel ? panel->GetLevel() : WiringDesignLevel;
    }

private:
    TFProgramModule& FOwner;
};

// Key releases of the main window's widgets go to FormKeyUp, seen once at
// the focus widget as the key preview sees the presses. The repeats of a
// key held down are no releases.
class TQVKeyReleasePreview : public QObject {
public:
    explicit TQVKeyReleasePreview(TFProgramModule& owner) : QObject(&owner), FOwner(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyRelease) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat()) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != &FOwner) return false;
        QWidget* focus = QApplication::focusWidget();
        if (focus ? widget != focus : widget != &FOwner) return false;
        try {
            FOwner.FormKeyUp(key->key(), key->modifiers());
        } catch (...) {
            FOwner.ReportCurrentFailure("the release of the key " +
                                        QKeySequence(key->keyCombination()).toString().toStdString());
        }
        return false;
    }

private:
    TFProgramModule& FOwner;
};

} // namespace

TQVPaletteAccess* TFProgramModule::Palettes() {
    if (!FPaletteAccess) FPaletteAccess = std::make_unique<TQVMainPaletteAccess>(*this);
    return FPaletteAccess.get();
}

void* TFProgramModule::GetVSTHandle(const std::string& name) { return qv::GetVSTHandle(name); }

void TFProgramModule::FormKeyUp(int key, Qt::KeyboardModifiers modifiers) {
    // The notes palette's key is up again (with a document tab active).
    if (ActiveEditor())
        if (TFNotes* notes = NotesPalette()) notes->FormKeyUp();
    // The piano enters its note when its key is released.
    if (ToolOfSheet(GetActiveToolSheet()) == tlPiano)
        if (auto* piano = dynamic_cast<TQVPianoPanel*>(ToolPanel(tlPiano)); piano && piano->HasPalette())
            piano->Palette().FormKeyUp(key, modifiers);
}

void InstallPaletteWiring(TFProgramModule& form) { qApp->installEventFilter(new TQVKeyReleasePreview(form)); }

} // namespace qv
