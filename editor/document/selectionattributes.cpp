#include "editor/document/fileeditor.h"

namespace qv {

bool TFFileEditor::ApplyToSelection(const std::string&) { return false; }
void TFFileEditor::PreviewChangedNote() {}

} // namespace qv
