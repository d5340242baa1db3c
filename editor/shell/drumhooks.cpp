// The palettes' drum styles as the main form hands them on: the drum style
// a note played while editing takes (playback's GetDrumNote, mapped through
// the score's drum map), the head of a new drum note, and the registration
// of the notes palette's drum styles in the documents' scores.
#include "editor/palettes/notes.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/toolpanel.h"
#include "model/score.h"
#include "playback/transport/playbackmodule.h"

namespace qv {

void InstallDrumHooks(TFProgramModule& form) {
    // The notes palette lists the program's drum styles once, at start.
    if (TFNotes* notes = form.NotesPalette()) notes->LoadDrums(form.ProgramFolder());
    if (TQVPlaybackModule* playback = form.PlaybackModule())
        playback->Hooks.GetDrumNote = [&form] { return form.GetDrumNote(); };
}

int TFProgramModule::GetDrumNote() {
    TQVToolPanel* notesPanel = ToolPanel(tlNotes);
    if (notesPanel && ActiveToolPanel() == notesPanel)
        if (TFNotes* notes = NotesPalette(); notes && notes->GetDrumNote() != 255) return notes->GetDrumNote();
    for (int tool : {int(tlPiano), int(tlRecording)})
        if (TQVToolPanel* panel = ToolPanel(tool); panel && panel->DrumNote() != 255) return panel->DrumNote();
    return 255;
}

int TFProgramModule::GetNotesDrumStyle() {
    TFNotes* notes = NotesPalette();
    TQVScore* score = ActiveScore();
    return notes && score ? notes->GetDrumHeadStyle(*score) : 0;
}

int TFProgramModule::RegisterNotesDrumStyle(TQVScore& score, int index) {
    TFNotes* notes = FDestroying ? nullptr : NotesPalette();
    return notes ? notes->FDrums.DrumHeadStyle(score, index) : 0;
}

TQVDrumStyles* TFProgramModule::NotesDrumStyles() {
    TFNotes* notes = FDestroying ? nullptr : NotesPalette();
    return notes ? &notes->FDrums : nullptr;
}

void TFProgramModule::RegisterDrumStyles(TQVScore& score) {
    if (TFNotes* notes = NotesPalette()) notes->RegisterDrumStyles(score);
}

} // namespace qv
