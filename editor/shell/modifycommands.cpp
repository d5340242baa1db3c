// The main form's dialogs of the Modify commands: "Join notes style" runs
// the beaming-style form modally on the measure's beaming, "Add page break"
// the page-count form on the count of empty pages after the break.
#include "editor/shell/programmodule.h"
#include "editor/tools/modifydialogs.h"
#include "playback/dialogs/dialogservices.h"

#include <QSpinBox>

#include <algorithm>
#include <cstdint>

namespace qv {

void InstallModifyDialogs(TFProgramModule& form) {
    form.Dialogs.BarUnion = [&form](bool& active, uint8_t& style) {
        TFBarUnion dialog(&form);
        dialog.FSuppressChange = true;
        dialog.SetActive(active);
        dialog.SetStyle(style);
        dialog.FSuppressChange = false;
        if (ExecDialog(dialog) != QDialog::Accepted) return false;
        active = dialog.GetActive();
        style = static_cast<uint8_t>(std::clamp(dialog.GetStyle(), 0, 255));
        return true;
    };
    form.Dialogs.PageCount = [&form](int& count) {
        TFPageCount dialog(&form.Store(), &form);
        dialog.UDCount->setValue(count);
        if (ExecDialog(dialog) != QDialog::Accepted) return false;
        count = dialog.UDCount->value();
        return true;
    };
}

} // namespace qv
