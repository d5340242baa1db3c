#include "editor/palettes/notes.h"

namespace qv {

// stand-in until built
void TFNotes::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {}

} // namespace qv
