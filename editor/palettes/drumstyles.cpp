#include "editor/palettes/drumstyles.h"

namespace qv {

void TQVDrumStyles::LoadDrums(const std::string& programFolder) { FItems.clear(); }

} // namespace qv
