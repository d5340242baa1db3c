// The chord byte string of the chords subsystem and the display tokens of a
// chord's name built from it.
//
// Bytes: N (root and chord items, 0 = no chord), B (bass bytes, 0 or 1), the
// root (low nibble letter index 0..6, high nibble 0 none, 1 sharp, 2 flat),
// N - 1 chord items (high nibble kind, low nibble variant) and the bass.
#pragma once

#include "model/chordrecord.h"

#include <span>
#include <string>

namespace qv {

using TQVChordBytes = std::span<const uint8_t>;

// Clears the list and appends the tokens of the chord's name. Bytes that the
// string announces but does not hold are not read.
void ChordToTokens(TQVChordBytes bytes, TQVChordTokenList& tokens);

// Every score made after this call names its chord symbols with
// ChordToTokens (its GetChordText).
void InstallChordTokens();

} // namespace qv
