// The MIDI event dialog as the entry dialogs' event dialog.
#include "editor/tools/tooldialogs.h"

#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "editor/tools/eventdialog.h"
#include "playback/dialogs/dialogservices.h"

namespace qv {

std::optional<std::string> TQVToolDialogs::EventProperties(const std::string& text) {
    const TFFileEditor* editor = Host().ActiveEditor();
    TFEventProperties dialog(Host().SettingsStore(), editor ? editor->QVScore.get() : nullptr, Parent());
    dialog.SetEvent(text);
    if (ExecDialog(dialog) != QDialog::Accepted) return {};
    return dialog.Event();
}

} // namespace qv
