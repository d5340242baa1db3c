#include "editor/setup/titletexts.h"

namespace qv {

TQVTitleSizes TitleFontSizes(TQVDocumentHost&) { return {}; }
void PlaceTitleTexts(TQVDocumentHost&, TQVScore&, TQVWindow*, const TQVTitleTexts&, TQVMetrix) {}
void FinishNewScore(TQVDocumentHost&, TQVScore&, bool, TQVMetrix) {}

} // namespace qv
