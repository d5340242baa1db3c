#include "editor/setup/templateparts.h"

namespace qv {

void BuildTemplateParts(TQVDocumentHost&, TQVScore&, TQVPiece&, const TQVScoreTemplate&) {}
void TemplatePartsFromPiece(const TQVPiece&, TQVScoreTemplate&) {}

} // namespace qv
