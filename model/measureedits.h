// The time edits of a measure that the piece's measure refit calls: opening
// a time range for one voice, clearing one, and filling the gaps with rests.
#pragma once

namespace qv {

class TQVMeasure;

// Moves the items of a voice at or after From by To - From, opening the range.
void OpenMeasureRange(TQVMeasure& measure, int voiceId, int from, int to);
// Removes the items of a voice that start within From..To.
void ClearMeasureRange(TQVMeasure& measure, int voiceId, int from, int to);
// Fills the gaps of a voice with rests.
void FillMeasureRests(TQVMeasure& measure, int voiceId);

// After an accidental of Kind was put on a note at Tick (or taken off it),
// brings the next note of that pitch and staff-and-voice byte in step: the
// concert pitch when Sounding, else the written pitch.
void FixNextAccidentalOnAdd(TQVMeasure& measure, int kind, int pitch, bool sounding, int tick, int staffVoice);
void FixNextAccidentalOnRemove(TQVMeasure& measure, int kind, int pitch, bool sounding, bool keepNatural, int tick,
                               int staffVoice);

} // namespace qv
