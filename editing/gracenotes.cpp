// Grace notes and grace rests at the cursor.
#include "editing/editing.h"

namespace qv {

TQVNote* TQVEditing::InsertGraceNote(const TQVPresentation&, int, int, int, uint8_t, uint8_t, int, bool,
                                     const std::vector<int>*, int, uint8_t, bool) {
    return nullptr;
}

int TQVEditing::InsertGraceRest(const TQVPresentation&, int, uint8_t, uint8_t, int, int, int) { return 0; }

} // namespace qv
