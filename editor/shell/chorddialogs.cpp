// The chord-diagram tools the program puts in at start: the diagram dialog
// behind the document form's frame slot (new diagrams and "Edit frame"), and
// the diagram popup behind the Chords palette's "Create diagram" button.
#include "controls/settings/programsettings.h"
#include "controls/buttons/charbutton.h"
#include "editor/chords/forms/chordspalette.h"
#include "editor/chords/forms/diagramdialog.h"
#include "editor/chords/forms/diagrampopup.h"
#include "editor/chords/forms/guitarkindpopup.h"
#include "editor/chords/forms/modechooser.h"
#include "editor/document/entrydialogs.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/toolpanel.h"

#include <QPointer>

namespace qv {

void InstallChordDialogs(TFProgramModule& form) {
    QPointer<TFProgramModule> owner(&form);
    FrameEditorDialog() = [owner](const std::optional<TQVFrameAnswer>& preset) -> std::optional<TQVFrameAnswer> {
        if (!owner) return std::nullopt;
        TFFrameEditor dialog(&owner->Store(), owner->Settings().Values().FrameOrientation, owner);
        return RunFrameEditor(dialog, preset);
    };

    // The palette's diagram popup, unless the palette's own panel made it.
    TQVToolPanel* panel = form.ToolPanel(tlChords);
    auto* host = dynamic_cast<TQVChordsHost*>(panel);
    TFChords* palette = panel ? panel->findChild<TFChords*>() : nullptr;
    if (!host || !palette || palette->OnCreateDiagram) return;
    palette->OnCreateDiagram = [owner, host](TFChords& sender, TECCharButton& button) {
        if (!owner) return;
        ShowUserFrame(sender, *host, button, owner->Settings().Values().FrameOrientation);
    };
}

} // namespace qv
