// Marks of the whole measure column and re-barring.
#include "editing/editing.h"

namespace qv {

TQVMark* TQVEditing::InsertColumnMark(const TQVPresentation&, uint8_t, uint8_t, uint16_t, uint8_t,
                                      const std::string&, uint8_t) {
    return nullptr;
}

void TQVEditing::SetTimeSignatureFrom(TQVUndoRecord*, int, uint16_t) {}

} // namespace qv
