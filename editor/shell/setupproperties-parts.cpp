// The part, staff and voice properties dialogs behind the main form's
// commands (and the track list's double click, which runs those commands).
#include "editor/setup/partproperties.h"
#include "editor/setup/staffproperties.h"
#include "editor/setup/voiceproperties.h"
#include "editor/shell/programmodule.h"
#include "playback/dialogs/dialogservices.h"

#include <QPointer>

namespace qv {

void InstallPartPropertyDialogs(TFProgramModule& form) {
    QPointer<TFProgramModule> owner(&form);
    form.Dialogs.PartProperties = [owner](TQVScore&, TQVPart& part) {
        if (!owner) return;
        TFPartProperties dialog(*owner, owner);
        dialog.SetPart(&part);
        DialogServices().Exec(dialog);
    };
    form.Dialogs.StaffProperties = [owner](TQVScore&, TQVStaff& staff) {
        if (!owner) return;
        TFStaffProperties dialog(*owner, owner);
        dialog.SetStaff(&staff);
        DialogServices().Exec(dialog);
    };
    form.Dialogs.VoiceProperties = [owner](TQVScore&, TQVVoice& voice) {
        if (!owner) return;
        TFVoiceProperties dialog(*owner, owner);
        dialog.SetVoice(&voice);
        DialogServices().Exec(dialog);
    };
}

} // namespace qv
