// The plug-in windows' hooks: the program's message box and form skins. Kept apart from the main form's creation
// because the plug-in forms name their own message box constants.
#include "playback/plugins/vstforms.h"

#include "controls/globals/globals.h"

namespace qv {

void InstallVSTFormMessageBox(std::function<int(const std::string&, const std::string&, int, int)> box) {
    VSTFormHooks().MessageBox = std::move(box);
    VSTFormHooks().ApplyFormSkin = [](QWidget* form, int kind) { ApplyFormSkin(form, kind); };
}

// The list dialog changed the catalog: the main form rebuilds its plug-in
// menu (nil: nobody listens).
void InstallVSTCatalogChanged(std::function<void()> changed) { VSTFormHooks().CatalogChanged = std::move(changed); }

} // namespace qv
