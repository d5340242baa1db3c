// The choosers behind the drop parts of the notes palette (and its chooser
// keys in quick input): each opens under its button with the palette's
// values and reports to the palette's method for that chooser. The shell
// sets OpenNotesChooser as the palette's OnOpenChooser.
#pragma once

#include <string>

namespace qv {

class TFNotes;

// Opens the chooser of a button ("CBClef", "CBTone", ...); other names open
// nothing.
void OpenNotesChooser(TFNotes& notes, const std::string& button);

} // namespace qv
