// The piece and measure property dialogs behind the Document menu's
// "Composition properties", "Lesson properties" and "Measure properties".
#include "editor/setup/measureproperties.h"
#include "editor/setup/movementproperties.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/shelldialogs.h"
#include "playback/dialogs/dialogservices.h"

#include <QPointer>
#include <QString>

namespace qv {

namespace {

// An action's text as a caption: without its accelerator marks.
QString CaptionOf(const std::string& text) {
    QString caption = QString::fromStdString(text);
    caption.remove('&');
    return caption;
}

} // namespace

void InstallPieceMeasureProperties(TFProgramModule& form) {
    QPointer<TFProgramModule> owner(&form);
    form.Dialogs.PieceProperties = [owner](TQVScore&, TQVPiece& piece, const std::string& caption, bool lesson) {
        if (!owner) return;
        TFPieceProperties dialog(&owner->Store(), owner);
        if (!caption.empty()) dialog.setWindowTitle(CaptionOf(caption));
        dialog.ShowLessonFields(lesson);
        dialog.SetPiece(&piece);
        ExecDialog(dialog);
    };
    form.Dialogs.MeasureProperties = [owner](TQVShellDialogs::TMeasureProperties& p) {
        if (!owner) return false;
        TFMeasureProperties dialog(&owner->Store(), owner);
        dialog.SetTimeSignature(static_cast<uint16_t>(p.TimeSignature));
        dialog.SetStaffBreak(p.SystemBreak != 0);
        dialog.SetPageBreak(p.PageBreak);
        dialog.SetBeamActive(p.BeamActive != 0);
        dialog.SetBeamStyle(p.BeamStyle);
        dialog.SetAlign(p.Align);
        if (ExecDialog(dialog) != QDialog::Accepted) return false;
        p.PageBreak = static_cast<int16_t>(dialog.PageBreak());
        p.BeamActive = dialog.BeamActive() ? 1 : 0;
        p.BeamStyle = static_cast<uint8_t>(dialog.BeamStyle());
        p.Align = dialog.Align();
        // A stored break kind other than 1 stays while the box stays ticked.
        if (!dialog.StaffBreak()) p.SystemBreak = 0;
        else if (p.SystemBreak == 0) p.SystemBreak = 1;
        p.TimeSignature = static_cast<int16_t>(dialog.TimeSignature());
        return true;
    };
}

} // namespace qv
