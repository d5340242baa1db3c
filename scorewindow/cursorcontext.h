// The records the queries at the cursor fill: the notes at the cursor as
// chord tones (the record that chord entry reads back), the chord record of
// a chord symbol or chord diagram, and a copy of a chord diagram.
#pragma once

#include "editing/editing.h"
#include "model/chordrecord.h"

namespace qv {

struct TQVGuitarFrame;

// One note of a chord, 8 bytes: the sounding MIDI key, the diatonic step + 1
// (1 C .. 7 B; 0 with key 0 an empty entry), tablature string and fret + 1,
// the accidental as an entry code (50 flat, 51 double flat, 52 sharp, 53
// double sharp) and the octave.
using TQVChordTone = TQVEditing::TChordNote;

} // namespace qv
