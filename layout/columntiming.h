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

// The tempo of a metronome mark in quarter notes per minute: count beats a
// minute of the note value `kind` (0 whole, 1 half, 2 quarter, ... 9 the
// 1/512; a kind past 9 gives 0), dotted 0 to 3 times. Each dot adds half of
// what the one before it added, taken from the undotted tempo: tempo >> 1,
// then tempo >> 2, then tempo >> 3. Not limited: a column keeps it within
// LimitTempo.
inline int64_t BeatTempo(int kind, int64_t count, int dots) {
    if (kind < 0 || kind > 9) return 0;
    const int64_t tempo = (int64_t{512} >> kind) * count / 128;
    int64_t dotted = tempo;
    for (int d = 1; d <= dots && d <= 3; ++d) dotted += tempo >> d;
    return dotted;
}

// Milliseconds of one tick (128 to a quarter note) at a tempo; a tempo
// below 1 counts as 1.
inline double TickMsAt(int64_t tempo) { return 60000.0 / LimitTempo(tempo) / 128; }

} // namespace qv
