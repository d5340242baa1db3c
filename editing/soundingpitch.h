// How a note of the score sounds, for naming chords from the notes: the
// alteration it is played with and the chord note (step, octave, accidental
// entry code) of its concert pitch.
#pragma once

#include "editing/editing.h"

#include <cstdint>

namespace qv {

class TQVNote;

// The semitones (-2..2) a note sounds away from its natural step: its own
// accidental signs (the concert accidental byte: bit 7 an explicit sign,
// bit 6 flats, bits 0-5 the count; an explicit sign without a count is a
// natural), else the alteration the layout found in force for it (the key
// signature, an earlier accidental of the measure). Read after a layout.
int SoundingAlteration(const TQVNote& note);

// The entry code of a chromatic shift: 50 flat, 51 double flat, 52 sharp,
// 53 double sharp; 0 for none (shifts past two count as two).
uint8_t AlterationEntryCode(int shift);

// The note's concert pitch as a chord note: step 1..7, octave, and the entry
// code of its sounding alteration (Key and the tablature bytes stay 0).
TQVEditing::TChordNote SoundingChordNote(const TQVNote& note);

} // namespace qv
