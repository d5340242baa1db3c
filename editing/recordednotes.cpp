// Notes and rests played on a MIDI keyboard turned into notation.
#include "editing/editing.h"

namespace qv {

void TQVEditing::InsertRecordedNote(const TQVPresentation&, int, int, int, int, int, const std::vector<int>*, int,
                                    uint8_t, uint16_t) {}

void TQVEditing::InsertRecordedRest(const TQVPresentation&, int, int, int, const std::vector<int>*, uint16_t) {}

} // namespace qv
