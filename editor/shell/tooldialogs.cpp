// The main form's entry dialogs: the element tools' dialogs, which keep
// their places and choices in the program's settings.
#include "editor/tools/tooldialogs.h"

#include "editor/shell/programmodule.h"

namespace qv {

TQVEntryDialogs& TFProgramModule::EntryDialogs() {
    if (!FToolDialogs) {
        FToolDialogs = std::make_unique<TQVToolDialogs>(*this);
        FToolDialogs->DialogStore = &FStore;
    }
    return *FToolDialogs;
}

} // namespace qv
