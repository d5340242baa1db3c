// The text properties dialog as the entry dialogs' text dialog.
#include "editor/tools/tooldialogs.h"

namespace qv {

std::optional<TQVTextValues> TQVToolDialogs::TextProperties(const TQVTextValues& values) { return TQVEntryDialogs::TextProperties(values); }

} // namespace qv
