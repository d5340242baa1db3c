// Fills the "%s" places of a message text.
#pragma once

#include <initializer_list>
#include <string>

namespace qv {

// Replaces each "%s" of `text` in turn by the next argument; places left
// over stay, arguments left over are dropped.
std::string FormatText(std::string text, std::initializer_list<std::string> arguments);

} // namespace qv
