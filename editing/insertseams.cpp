// The insert operations of drawn objects and of slurs drawn with the mouse;
// still to come: they make nothing.
#include "editing/editing.h"

namespace qv {

void TQVEditing::InsertLine(int, int, int, int, float, uint32_t, uint8_t, int32_t) {}

void TQVEditing::InsertRectangle(uint8_t, int, int, int, int, float, uint32_t, uint8_t, uint32_t, uint8_t) {}

void TQVEditing::InsertArc(uint8_t, int, int, int, int, float, uint32_t, uint8_t, uint32_t, uint8_t) {}

void TQVEditing::InsertPolyline(uint8_t, int, int, int, int, float, uint32_t, uint8_t, uint32_t, uint8_t) {}

TQVLiga* TQVEditing::InsertLiga(const TQVPresentation&, TQVItem*, uint8_t, uint16_t, uint8_t, int16_t,
                                int16_t) {
    return nullptr;
}

} // namespace qv
