// The Chords palette's drop-downs: the chord-part choosers under the root,
// extension, minor, major, omission, alteration and bass buttons, and the
// all-chords popup under "All chords" with the import of chord files.
#pragma once

#include "editor/chords/forms/chordproperties.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace qv {

class TFChords;
class TQVChordLibrary;
class TQVSettingsStore;

// The import of chord files: the chosen paths (several may be chosen; none
// on Cancel), then the library's import with its reports worded as
// messages. True when a file was taken.
bool ImportChordFilesFromDialog(TQVChordLibrary& library, QWidget* parent, const TQVChordMessage& message,
                                const std::function<std::vector<std::string>(QWidget* parent)>& choose = nullptr);

// Fills the palette's OnChoosePart and OnAllChords: each drop-down makes
// its popup under the button, preset with the palette's value; a choice
// goes back through TFChords::SetPartValue, a chosen library chord through
// the palette's own button of that chord.
void ConnectChordPopups(TFChords& palette, TQVSettingsStore* store);

} // namespace qv
