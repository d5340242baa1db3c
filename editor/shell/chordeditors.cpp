// The chord widgets the program wires up: the chord-name editor the
// document form's "Edit chord" shows (through the factory the document side
// reaches), and the Chords palette's chord-part choosers and all-chords
// popup.
#include "editor/chords/forms/chordeditor.h"
#include "editor/chords/forms/palettepopups.h"
#include "editor/document/chorditemeditor.h"
#include "editor/shell/chordspanel.h"
#include "editor/shell/programmodule.h"

namespace qv {

void InstallChordEditors(TFProgramModule& form) {
    SetChordItemEditorFactory([](QWidget* parent) -> TQVChordItemEditor* { return new TECChordEditor(parent); });
    if (auto* panel = dynamic_cast<TQVChordsPanel*>(form.ToolPanel(tlChords)))
        ConnectChordPopups(panel->Palette(), &form.Store());
}

} // namespace qv
