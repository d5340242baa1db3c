// The chord-diagram tools the program puts in at start: the diagram dialog
// behind the document form's frame slot (new diagrams and "Edit frame"), and
// the diagram popup behind the Chords palette's "Create diagram" button, and
// "Save chord" / "Save chord as".
#include "controls/settings/programsettings.h"
#include "controls/buttons/charbutton.h"
#include "editor/chords/forms/chordspalette.h"
#include "editor/chords/forms/diagramdialog.h"
#include "editor/chords/forms/diagrampopup.h"
#include "editor/chords/forms/guitarkindpopup.h"
#include "editor/chords/forms/modechooser.h"
#include "editor/document/entrydialogs.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/chordspanel.h"
#include "editor/shell/savechord.h"

#include <QPointer>

namespace qv {

void InstallChordDialogs(TFProgramModule& form) {
    QPointer<TFProgramModule> owner(&form);
    FrameEditorDialog() = [owner](const std::optional<TQVFrameAnswer>& preset) -> std::optional<TQVFrameAnswer> {
        if (!owner) return std::nullopt;
        TFFrameEditor dialog(&owner->Store(), owner->Settings().Values().FrameOrientation, owner);
        return RunFrameEditor(dialog, preset);
    };

    InstallSaveChord(form);

    // The palette's diagram popup, unless the palette's own panel made it.
    auto* panel = dynamic_cast<TQVChordsPanel*>(form.ToolPanel(tlChords));
    if (!panel || panel->Palette().OnCreateDiagram) return;
    TQVChordsHost* host = panel;
    panel->Palette().OnCreateDiagram = [owner, host](TFChords& sender, TECCharButton& button) {
        if (!owner) return;
        ShowUserFrame(sender, *host, button, owner->Settings().Values().FrameOrientation);
    };
}

} // namespace qv
