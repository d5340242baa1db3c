// The chord-name editor the document form's "Edit chord" action shows: the
// chord widgets' editor control, made through the factory the document side
// reaches.
#include "editor/chords/forms/chordeditor.h"
#include "editor/document/chorditemeditor.h"

namespace qv {

void InstallChordEditors() {
    SetChordItemEditorFactory([](QWidget* parent) -> TQVChordItemEditor* { return new TECChordEditor(parent); });
}

} // namespace qv
