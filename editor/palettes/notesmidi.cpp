#include "editor/palettes/notes.h"

namespace qv {

// stand-in until built
void TFNotes::EnterMidiKey(int key) {}

} // namespace qv
