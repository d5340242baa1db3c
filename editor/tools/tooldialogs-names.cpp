// Instrument names, music characters and pictures as entry dialogs.
#include "editor/tools/tooldialogs.h"

namespace qv {

std::optional<TQVNameAnswer> TQVToolDialogs::NameProperties(const TQVNameRequest& request) { return TQVEntryDialogs::NameProperties(request); }

std::optional<std::string> TQVToolDialogs::CharProperties() { return TQVEntryDialogs::CharProperties(); }

std::optional<TQVImageAnswer> TQVToolDialogs::ImageProperties() { return TQVEntryDialogs::ImageProperties(); }

std::optional<TQVImageValues> TQVToolDialogs::ImageItemProperties(const TQVImageValues& values) { return TQVEntryDialogs::ImageItemProperties(values); }

} // namespace qv
