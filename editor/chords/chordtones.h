// The notes of a chord symbol: the tones its chord byte string names, spelled
// on the letters of their degrees above the root.
//
// The reading of the items: a minor item lowers the third, sus places it at a
// second (variant 0) or a fourth, omit empties the third or (odd variant) the
// fifth, aug raises the fifth; the last of these decides. Extension 1 adds the
// sixth, 2 and up the seventh (minor, major when a major item is there), 3
// and up the ninth, 4 the eleventh, 5 the thirteenth without the eleventh. An
// altered tone of the fifth, seventh, ninth, eleventh or thirteenth places
// that tone, raised for an odd variant and lowered for an even one (the plain
// seventh item is the minor seventh, major with a major item); "dim" and
// "dim7" also lower the third when no quality item is there, "dim7" lowers
// the fifth and "aug7" raises it when no altered fifth decides it.
#pragma once

#include "editing/editing.h"
#include "editor/chords/chordtokens.h"

#include <span>

namespace qv {

using TQVChordTone = TQVEditing::TChordNote;

// Accidentals of a chord tone (those of the chord-note insertion).
namespace ToneAccidental {
constexpr uint8_t None = 0, Flat = 50, DoubleFlat = 51, Sharp = 52, DoubleSharp = 53;
}

constexpr size_t ChordToneCount = 8;

// Clears key, step and accidental of the first eight entries, then fills the
// chord's tones from entry 0 (the root, octave 0; the bass, when it is no
// tone of the chord, is added below as entry 0 with octave -1). Returns the
// number of entries in use, 3 to 8 (entries within it may be empty: step
// 0), and 0 for no chord. Bytes past the string's end are not read; root and
// bass letters above 6 voice as C. Tones raises EQVError when it has fewer
// than eight entries.
int ChordToTones(TQVChordBytes bytes, std::span<TQVChordTone> tones);

// Puts entry Index on the letter of the degree Semitones above the root,
// with the root's accidental, raised where the interval needs it.
void PlaceChordTone(int index, int semitones, std::span<TQVChordTone> tones);
// One semitone up or down; a double sharp (flat) stays as it is.
void RaiseChordTone(int index, std::span<TQVChordTone> tones);
void LowerChordTone(int index, std::span<TQVChordTone> tones);

// The semitone of a tone counted from C of its octave 0 (its step and
// accidental, octave ignored); double accidentals count two.
int ChordTonePitchClass(const TQVChordTone& tone);

} // namespace qv
