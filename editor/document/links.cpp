// The link texts of the score and the following of links from the window.
#include "editor/document/fileeditor.h"

namespace qv {

void TFFileEditor::ConnectLinkEvents() {}

} // namespace qv
