// "Save chord" and "Save chord as" of the main form: the chord selected in
// the active document goes into the Chords palette's library, or into a
// chord file the user chooses.
#pragma once

#include <functional>

namespace qv {

class TFChordProperties;
class TFProgramModule;

// Connects ASaveChord (library mode) and ASaveChordAs (export mode), shows
// them in the Templates menu ("Chords") and enables them each time that menu
// opens, while the active window's selection holds the notes of one chord.
// Run without a chord (no document, nothing selected), they do nothing.
void InstallSaveChord(TFProgramModule& form);

// Enables both actions from the active document's selection.
void UpdateSaveChordActions(TFProgramModule& form);

// Runs the chord properties dialog of both commands; nil runs it modally.
// Tests answer the dialog through it.
std::function<int(TFChordProperties&)>& SaveChordDialogRunner();

} // namespace qv
