/*
 * Walks the text once from left to right, replacing in place.
 */
#include "platform/base/formattext.h"

namespace qv {

std::string FormatText(std::string text, std::initializer_list<std::string> arguments) {
    size_t from = 0;
    for (const std::string& argument : arguments) {
        const size_t at = text.find("%s", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, argument);
        // Resumes behind the inserted text, so a "%s" inside an argument stays as it is.
        from = at + argument.size();
    }
    return text;
}

} // namespace qv
