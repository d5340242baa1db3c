// Reaches the plug-in windows' hooks for the main form's tests, apart from
// them: the plug-in forms name their own message box constants.
#include "playback/plugins/vstforms.h"

namespace qvtest {

void RunVSTCatalogChanged() {
    if (qv::VSTFormHooks().CatalogChanged) qv::VSTFormHooks().CatalogChanged();
}

bool HasVSTCatalogChanged() { return static_cast<bool>(qv::VSTFormHooks().CatalogChanged); }

} // namespace qvtest
