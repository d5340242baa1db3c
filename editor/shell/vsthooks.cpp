// The plug-in windows' hooks. Kept apart from the main form's creation
// because the plug-in forms name their own message box constants.
#include "playback/plugins/vstforms.h"

namespace qv {

void InstallVSTFormMessageBox(std::function<int(const std::string&, const std::string&, int, int)> box) {
    VSTFormHooks().MessageBox = std::move(box);
}

} // namespace qv
