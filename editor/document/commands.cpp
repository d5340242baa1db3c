// The context menu's clipboard, note value, fret and bookmark commands.
#include "editor/document/fileeditor.h"

namespace qv {

void TFFileEditor::ConnectCommandEvents() {}

} // namespace qv
