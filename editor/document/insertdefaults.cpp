#include "editor/document/fileeditor.h"

namespace qv {

// The program's insert defaults are not copied into the score yet: the
// score keeps its own.
void TFFileEditor::ApplyInsertDefaults() {}

} // namespace qv
