#include "model/measureedits.h"

namespace qv {

// The time edits work on notes and rests; until those classes exist a
// measure holds none of them and the edits leave it as it is.

void OpenMeasureRange(TQVMeasure&, int, int, int) {}

void ClearMeasureRange(TQVMeasure&, int, int, int) {}

void FillMeasureRests(TQVMeasure&, int) {}

// The accidental bookkeeping between the notes of a voice comes with the
// measure's accidental operations; until then a note's accidental changes
// leave the following notes as they are.

void FixNextAccidentalOnAdd(TQVMeasure&, int, int, bool, int, int) {}

void FixNextAccidentalOnRemove(TQVMeasure&, int, int, bool, bool, int, int) {}

} // namespace qv
