// The notes palette's keys and MIDI input as the main form passes them on.
#include "editor/shell/notesinput.h"

#include "controls/buttons/charbutton.h"
#include "controls/messageblock.h"
#include "controls/settings/programsettings.h"
#include "editor/document/fileeditor.h"
#include "editor/palettes/notes.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/toolpanel.h"
#include "model/score.h"
#include "playback/transport/playbackmodule.h"

#include <QPointer>

#include <exception>

namespace qv {

namespace {

// Runs a palette step from an event or a MIDI message: errors are shown,
// never passed on.
template <typename Step>
void Guarded(Step&& step) {
    try {
        step();
    } catch (const std::exception& error) {
        ShowMessageBlock("Notes", error.what(), 0, nullptr, nullptr, mbOk);
    } catch (...) {
        ShowMessageBlock("Notes", "Unknown error", 0, nullptr, nullptr, mbOk);
    }
}

} // namespace

void ConnectNotesInput(TFProgramModule& owner, TFNotes& palette) {
    QPointer<TFNotes> notes(&palette);
    TFProgramModule* main = &owner;
    const auto notesActive = [main, notes] {
        return notes && main->ToolOfSheet(main->GetActiveToolSheet()) == tlNotes;
    };

    // Keys that get past the main form's shortcuts; the palette's answer
    // tells whether it used the key.
    owner.NotesKeyDown = [notesActive, notes, main](int key, Qt::KeyboardModifiers modifiers) {
        if (!notesActive()) return false;
        bool used = false;
        Guarded([&] {
            int code = TFNotes::KeyCode(key, modifiers, main->FKeyScanCode);
            if (code == 0) return;
            notes->FormKeyDown(code, modifiers);
            used = code == 0;
        });
        return used;
    };
    // Space enters a rest or switches note and rest in quick input; with
    // Ctrl or Shift, or in multiple input, it starts and stops playback.
    owner.NotesTakeSpace = [notesActive, notes](Qt::KeyboardModifiers modifiers) {
        return notesActive() && notes->QuickInput() && !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier));
    };

    // MIDI step entry while the Notes tab is active with its MIDI button down.
    if (TQVPlaybackModule* playback = owner.PlaybackModule()) {
        TQVPlaybackHooks& hooks = playback->Hooks;
        hooks.NotesMidiEntry = [notesActive, notes] { return notesActive() && notes->CBMIDIEvent->Down(); };
        hooks.NotesChordDown = [notes] { return notes && notes->CBChord->Down(); };
        hooks.NotesGraceDown = [notes] { return notes && notes->CBVorschlag->Down(); };
        hooks.NotesAddChordKey = [notes](int key) {
            if (notes) Guarded([&] { notes->EnterMidiKey(key); });
        };
        hooks.NotesKeyDown = [notes](int key) {
            if (!notes) return;
            Guarded([&] { notes->FormKeyDown(key, Qt::NoModifier); });
        };
        hooks.EntryLength = [main] {
            TFFileEditor* editor = main->ActiveEditor();
            return editor && editor->QVScore ? editor->QVScore->FLastDuration : 0;
        };
    }

    // The note keys' order changed: the note buttons show their new keys.
    auto durationChanged = owner.Settings().Hooks.NoteDurationChanged;
    owner.Settings().Hooks.NoteDurationChanged = [durationChanged, notes] {
        if (durationChanged) durationChanged();
        if (notes) notes->UpdateHotKeyCaptions();
    };
    // The settings dialog closes the MIDI input first: the button goes up.
    auto releaseMidi = owner.ReleaseMidiInputButtonHook;
    owner.ReleaseMidiInputButtonHook = [releaseMidi, notes] {
        if (releaseMidi) releaseMidi();
        if (!notes) return;
        notes->CBMIDIEvent->SetDown(false);
        notes->UpdateScaleButtons();
    };
}

} // namespace qv
