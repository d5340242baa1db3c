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

} // namespace qv
