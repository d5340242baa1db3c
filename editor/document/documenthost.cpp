#include "editor/document/documenthost.h"

#include "controls/messageblock.h"

namespace qv {

int TQVDocumentHost::ShowMessage(const std::string& caption, const std::string& text, uint8_t iconKind,
                                 uint16_t flags) {
    return ShowMessageBlock(caption, text, iconKind, nullptr, nullptr, flags);
}

} // namespace qv
