// The timing values of a column record, kept inside what the record's
// fields hold: a time signature's length in ticks and the duration of a tick
// at a tempo.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qv {

// The ticks of a time signature value (beats << 8 | beat note): beats x 512
// / beat note, half as long again when dotted. A beat note of 0 counts as 1,
// and the length lies in 1..65535, what a column's Length holds.
inline uint16_t TimeSignatureLength(uint16_t value, bool dotted = false) {
    const int64_t beats = value >> 8;
    const int64_t beatNote = std::max<int64_t>(value & 0xFF, 1);
    int64_t length = beats * 512 / beatNote;
    if (dotted) length += length / 2;
    return static_cast<uint16_t>(std::clamp<int64_t>(length, 1, 0xFFFF));
}

// A tempo in quarter notes per minute as a column record keeps it: 1..65535.
inline uint16_t LimitTempo(int64_t tempo) { return static_cast<uint16_t>(std::clamp<int64_t>(tempo, 1, 0xFFFF)); }

// Milliseconds of one tick (128 to a quarter note) at a tempo; a tempo
// below 1 counts as 1.
inline double TickMsAt(int64_t tempo) { return 60000.0 / LimitTempo(tempo) / 128; }

} // namespace qv
