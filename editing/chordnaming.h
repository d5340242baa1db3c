// The chord byte string that names a chord of notes: the lowest note is the
// root, the other notes are read as intervals above it (octaves ignored).
//
// Items, in the order the chords palette writes them: minor (0x20), the
// major seventh (0x30; 0x70 0x30 after a minor third, "m(maj7)"), the
// extension (0x10 + 0..5: sixth, seventh, ninth, eleventh, thirteenth with
// the ninth), augmented (0xF0), sus4 (0x41), sus2 (0x40) or no third (0x50),
// an added ninth without a seventh ("add", 0xC0), the altered tones b5/#5,
// b9/#9, #11 and b13 (variants 6 and 5), and natural tones the extension
// does not reach in brackets ("(11)"). A minor triad with a lowered fifth is
// "dim" (0x98), with the diminished seventh "dim7" (0xB8); the augmented
// triad with the minor seventh is "aug7" (0xB7).
#pragma once

#include "editing/editing.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qv {

// The semitones an accidental code of a chord note moves it (50 flat -1, 51
// double flat -2, 52 sharp +1, 53 double sharp +2, others 0).
int ChordNoteShift(uint8_t code);

// The chord string of the notes (entries with step 0 are skipped): empty
// without notes, the root alone for one pitch class.
std::vector<uint8_t> NameChordNotes(std::span<const TQVEditing::TChordNote> notes);

} // namespace qv
