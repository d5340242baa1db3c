/*
 * Fills the shared chord chooser with the sus and sus4 buttons.
 */
#include "editor/chords/forms/suschooser.h"

namespace qv {

TFChooseChordSus::TFChooseChordSus(QWidget* caller)
    : TQVChordChooser(caller, "FChooseChordSus", 46, {{"CBSus", "sus", 2}, {"CBSus4", "sus4", 1}}, true) {}

} // namespace qv
