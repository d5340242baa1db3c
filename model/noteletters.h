// The program-wide note letters: the letters of the steps C to B as the
// program settings name them. Chord names and note names read them; the
// settings rebuild them from the pitch names.
#pragma once

#include <array>
#include <string>

namespace qv {

// One letter (one UTF-8 character) per step 0..6; "C" "D" "E" "F" "G" "A"
// "B" until the settings change them.
using TQVNoteLetters = std::array<std::string, 7>;
TQVNoteLetters& NoteLetters();
// The letters as one text.
std::string NoteLettersText();

} // namespace qv
