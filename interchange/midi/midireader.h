// The Standard MIDI File reader: turns a format 0, 1 or 2 file (also inside a
// RIFF "RMID" file) into the score's piece: parts by channel, measures cut by
// the file's time signatures, notes quantised to the import grid and spelled
// into note values, voices and grand staves, clefs by the range of the
// notes, keys, tempo marks, karaoke lyrics and the remaining controller
// traffic as raw MIDI event items. The score lasts as long as the file: a
// first note inside a measure starts a pick-up, and the last measure ends
// where the file ends.
//
// Every file is untrusted: lengths are checked against the bytes there are,
// times are kept in 64 bits, and the piece is cut after MaxMeasures measures.
// The work grows with the file's events and the measures it makes.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

class TQVMeasureCanvas;
class TQVScore;
class TQVStream;

class TQVMidiReader {
public:
    // Canvas measures the track-name widths (96 ppi); nil leaves them unmeasured.
    TQVMidiReader(TQVScore& score, TQVMeasureCanvas* canvas);
    ~TQVMidiReader();

    // Reads the stream from its position to its end into the score's piece
    // (made when the score has none). Raises "This is not a MIDI file" or
    // "The MIDI file is damaged: division 0"; a file longer than MaxMeasures
    // keeps what fits and notes TooLong as a read problem of the score.
    void Load(TQVStream& stream);

    // Thousands of measures are more than any piece holds; a damaged time
    // that would make more is cut there.
    static constexpr int MaxMeasures = 5000;
    static constexpr const char* TooLong = "The MIDI file is longer than 5,000 measures; the rest was left out";

private:
    TQVScore& FScore;
    TQVMeasureCanvas* FCanvas;
};

} // namespace qv
