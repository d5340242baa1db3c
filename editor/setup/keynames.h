// Names of MIDI keys in the property dialogs, from the program's pitch
// names; the octave number is key div 12 - 1, so key 60 is C4.
#pragma once

#include <QStringList>

#include <string>

namespace qv {

// "C4", "C#4": the pitch name followed by the octave (a part's range).
std::string RangeKeyName(int key);
// "C4", "C4#", "E4b": the letter, the octave, then the accidental of a
// two-character pitch name (a tablature string's open key).
std::string TuningKeyName(int key);
// The 128 names, entry k for key k.
QStringList RangeKeyNames();
QStringList TuningKeyNames();

} // namespace qv
