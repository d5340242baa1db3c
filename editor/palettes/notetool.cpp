#include "editor/palettes/notes.h"

namespace qv {

// stand-in until built
void TFNotes::SelectTool() {}

// stand-in until built
void TFNotes::GetAttributes(std::vector<int>& list, int& alteration, int& bracket) {}

} // namespace qv
