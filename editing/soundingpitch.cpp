/*
 * Turns a note's accidental byte, or else its layout alteration, into a semitone shift, which
 * becomes the entry code stored with step and octave in a chord note.
 */
#include "editing/soundingpitch.h"

#include "editing/entrycodes.h"
#include "model/note.h"

#include <algorithm>

namespace qv {

int SoundingAlteration(const TQVNote& note) {
    const uint8_t accidental = note.GetAccidental(false);
    // A count wins over the explicit-sign bit tested next; 0x43 has count 3, cut to 2, and returns
    // -2.
    if (const int count = std::min(accidental & 0x3F, 2)) return (accidental & 0x40) ? -count : count;
    if (accidental & 0x80) return 0;
    // The layout keeps only the direction of the alteration in force.
    return (note.FAlteration & 1) ? 1 : (note.FAlteration & 2) ? -1 : 0;
}

uint8_t AlterationEntryCode(int shift) {
    if (shift <= -2) return EntryCode::DoubleFlat;
    if (shift == -1) return EntryCode::Flat;
    if (shift == 1) return EntryCode::Sharp;
    if (shift >= 2) return EntryCode::DoubleSharp;
    return 0;
}

TQVEditing::TChordNote SoundingChordNote(const TQVNote& note) {
    const uint8_t pitch = note.GetPitchByte(false);
    TQVEditing::TChordNote tone;
    // The low nibble counts steps from 0; 7 to 15 are cut to 6, so 0x4F gives step 7.
    tone.Step = static_cast<uint8_t>(std::min(pitch & 15, 6) + 1);
    tone.Octave = static_cast<int16_t>(pitch >> 4);
    tone.Code = AlterationEntryCode(SoundingAlteration(note));
    return tone;
}

} // namespace qv
