// Palette elements applied to notes, and slurs and ties drawn from notes.
#include "editing/editing.h"

namespace qv {

TQVItem* TQVEditing::ApplyElement(const TQVPresentation&, TQVItem*, uint8_t, uint8_t, uint16_t, int, int, int) {
    return nullptr;
}

TQVLiga* TQVEditing::InsertLiga(const TQVPresentation&, TQVItem*, uint8_t, uint16_t, uint8_t, int16_t,
                                int16_t) {
    return nullptr;
}

} // namespace qv
