// The Standard MIDI File writer: the laid-out score as a format 1 file that
// sounds as playback would. It does not write the notation: it walks each
// piece's play order (repeats, voltas and jumps as the layout resolved them)
// through the columns' timelines and records what playback would send, with
// times instead of waits: a conductor track with the score's texts, time
// signatures and tempo changes, and one track per MIDI channel with the
// notes, controllers, program changes, key signatures, instrument names,
// lyrics and raw MIDI messages. 384 ticks to a quarter note (3 to each of
// the model's).
#pragma once

namespace qv {

class TQVScore;
class TQVStream;

// Writes the whole file at the stream's position; the bytes are gathered in
// memory and written at the end in one piece. A score without a layout
// engine is refused, and so is a score whose times do not fit the file ("The
// score is too long for a MIDI file"). With the score's ExportSkipMuted,
// muted voices, staves and parts are left out.
void WriteMidiFile(TQVScore& score, TQVStream& stream);

} // namespace qv
