// The small value dialogs behind the main form's commands: the name, the
// offset and the staff selection; and the timbre chooser's link to the
// program's playback and stored place.
#include "controls/settings/settingsstore.h"
#include "editor/setup/emptystaffs.h"
#include "editor/setup/getname.h"
#include "editor/setup/offsetvalue.h"
#include "editor/shell/programmodule.h"
#include "playback/dialogs/choosetembr.h"
#include "playback/transport/playbackmodule.h"

#include <QLineEdit>
#include <QPointer>

namespace qv {

// Fills the callbacks through which the main form asks for a name, an offset or a staff selection,
// and links the shared timbre chooser context to the form's playback module and settings store.
// Each callback holds a QPointer to the form, so one called after the form is gone returns without
// a dialog or with an empty string. The name and offset callbacks write to the caller's variable
// only after Accepted, so a cancelled dialog leaves it as it was.
void InstallValueDialogs(TFProgramModule& form) {
    QPointer<TFProgramModule> owner(&form);
    TQVChooseTembrContext& chooser = ChooseTembrContext();
    chooser.Module = form.PlaybackModule();
    chooser.ReadBounds = [owner] {
        return owner ? owner->Store().ReadRegString("FChooseTembr", "Bounds", std::string()) : std::string();
    };
    chooser.WriteBounds = [owner](const std::string& bounds) {
        if (owner) owner->Store().WriteRegString("FChooseTembr", "Bounds", bounds);
    };
    // The chooser context is shared and outlives the form, so its module and callbacks are reset
    // when the form goes.
    QObject::connect(&form, &QObject::destroyed, [] { ChooseTembrContext() = {}; });

    form.Dialogs.GetName = [owner](std::string& text) {
        if (!owner) return false;
        TFGetName dialog(&owner->Store(), owner);
        dialog.SetName(text);
        if (dialog.exec() != QDialog::Accepted) return false;
        text = dialog.Name();
        return true;
    };
    form.Dialogs.OffsetValue = [owner](int metrix, int& eighths) {
        if (!owner) return false;
        TFOffsetValue dialog(&owner->Store(), owner);
        // 1 selects inches and 2 pixels; every other value falls back to millimetres.
        dialog.Metrix = metrix == 1 ? TQVMetrix::rmInches : metrix == 2 ? TQVMetrix::rmPixels : TQVMetrix::rmMM;
        dialog.SetOffset(eighths);
        if (dialog.exec() != QDialog::Accepted) return false;
        eighths = dialog.GetOffset();
        return true;
    };
    form.Dialogs.EmptyStaffs = [owner](TQVScore& score, bool hiding) {
        if (!owner) return;
        TFEmptyStaffs dialog(&owner->Store(), owner);
        dialog.InstrumentName = [owner](int program) {
            return owner && owner->PlaybackModule() ? owner->PlaybackModule()->GetInstrumentName(program)
                                                    : std::string();
        };
        dialog.SetHideMode(hiding);
        // The dialog gets the caller's score itself, and the result of exec is not passed on.
        dialog.SetScore(&score);
        dialog.exec();
    };
}

} // namespace qv
