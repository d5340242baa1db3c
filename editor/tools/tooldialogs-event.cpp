// The MIDI event dialog as the entry dialogs' event dialog.
#include "editor/tools/tooldialogs.h"

namespace qv {

std::optional<std::string> TQVToolDialogs::EventProperties(const std::string& text) { return TQVEntryDialogs::EventProperties(text); }

} // namespace qv
