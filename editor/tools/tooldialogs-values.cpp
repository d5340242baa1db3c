// Time signature, link, tempo, grace-note and numbering dialogs as entry dialogs.
#include "editor/tools/tooldialogs.h"

#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "editor/tools/linkproperties.h"
#include "editor/tools/tempodialogs.h"
#include "editor/tools/timesignature.h"
#include "model/mark.h"
#include "playback/dialogs/dialogservices.h"

#include <QCheckBox>
#include <QComboBox>

namespace qv {

namespace {

// Dividend for turning a grace note's duration into a track position and back; the same division
// works both ways.
constexpr int GraceUnits = 512;

bool Confirmed(QDialog& dialog) { return ExecDialog(dialog) == QDialog::Accepted; }

std::optional<TQVTempoAnswer> RunTempo(TFTempoProperties& dialog, const TQVTempoAnswer& shown, int dotFlags) {
    // Shared by the new tempo and the edited mark. The dot comes in separately as flags, because
    // the two callers derive it differently, and leaves as a plain bool.
    dialog.SetNoteValue(shown.BeatNote);
    dialog.SetTempo(shown.Tempo);
    dialog.SetDotFlag(dotFlags);
    dialog.CBText->setEditText(QString::fromStdString(shown.Text));
    if (!Confirmed(dialog)) return {};
    TQVTempoAnswer answer;
    answer.BeatNote = dialog.GetNoteValue();
    answer.Tempo = dialog.GetTempo();
    answer.Dot = dialog.GetDotFlag() != 0;
    answer.Text = dialog.CBText->currentText().toStdString();
    // `isHidden` tells whether the box was hidden on purpose, and still does so after the dialog
    // has closed, when `isVisible` would be false for every control. A hidden box always answers
    // false.
    answer.ActivePart = !dialog.CBActivePart->isHidden() && dialog.CBActivePart->isChecked();
    return answer;
}

} // namespace

std::optional<TQVSizeAnswer> TQVToolDialogs::SizeProperties(const TQVSizeAnswer& initial) {
    TFSizeProperties dialog(DialogStore, Parent());
    dialog.SetTimeSignature(initial.Size);
    dialog.SetSignatureFlags(initial.Style);
    dialog.SetDisplayFlags(initial.State);
    if (!Confirmed(dialog)) return {};
    TQVSizeAnswer answer;
    answer.Style = dialog.GetSignatureFlags();
    answer.State = dialog.GetDisplayFlags();
    answer.Size = dialog.GetTimeSignature();
    std::vector<uint8_t> detail;
    dialog.GetDetail(detail);
    // The bytes are captured by value, because the caller applies them to a mark after this dialog
    // and the local vector are gone.
    answer.ApplyDetail = [detail](TQVMark& mark) {
        std::vector<uint16_t>& block = mark.ExtraBlock();
        // The block grows to three words if it is shorter but is never cut, so words past the
        // third survive.
        if (block.size() < 3) block.resize(3, 0);
        // Joins byte pairs low byte first: 0x34, 0x12 becomes 0x1234. Three words need six bytes
        // from `GetDetail`.
        for (size_t i = 0; i < 3; ++i) block[i] = static_cast<uint16_t>(detail[2 * i] | (detail[2 * i + 1] << 8));
    };
    return answer;
}

std::optional<TQVLinkValues> TQVToolDialogs::LinkProperties(const TQVLinkValues& values) {
    TFLinkProperties dialog(DialogStore, Parent());
    dialog.SetLink(values.Link);
    // The score is only lent to the dialog. With no active editor the link can still be edited,
    // just without a score.
    if (TFFileEditor* editor = Host().ActiveEditor()) dialog.SetScore(editor->QVScore.get());
    if (!Confirmed(dialog)) return {};
    return TQVLinkValues{dialog.LinkText()};
}

std::optional<TQVTempoAnswer> TQVToolDialogs::TempoProperties(int note, int size, int style) {
    TFTempoProperties dialog(DialogStore, Parent());
    TQVTempoAnswer shown;
    shown.BeatNote = note;
    shown.Tempo = size;
    // `style` is passed on as the dot flags. The active-part box is left as the dialog made it, so
    // its choice can reach the answer.
    return RunTempo(dialog, shown, style);
}

std::optional<TQVTempoAnswer> TQVToolDialogs::TempoMarkProperties(const TQVTempoAnswer& values) {
    TFTempoProperties dialog(DialogStore, Parent());
    dialog.CBActivePart->hide();
    // The mark already has its place, so the box is hidden and `RunTempo` reports no active part.
    // A dotted beat goes in as flag 16; coming back, any nonzero flag means dotted.
    return RunTempo(dialog, values, values.Dot ? 16 : 0);
}

std::optional<TQVGraceValues> TQVToolDialogs::GraceNoteProperties(const TQVGraceValues& values) {
    TFVorschlagProperties dialog(DialogStore, Parent());
    dialog.SetPlaceBefore(values.Place == 0);
    dialog.SetShortStyle(values.Style == 1);
    dialog.CBStrike->setChecked(values.Strike);
    // Going in, the duration is the track's position (512 / units).
    dialog.SetDuration(values.Default || values.Duration <= 0 ? 0 : GraceUnits / values.Duration);
    dialog.SetNoteInterval(values.NoteInterval);
    const bool confirmed = Confirmed(dialog);
    // Stands before the check of the result so that the helper topics are updated after Cancel as
    // well as after OK.
    Host().UpdateHelperTopics();
    if (!confirmed) return {};
    TQVGraceValues answer;
    answer.Place = dialog.GetPlaceBefore() ? 0 : 1;
    answer.Style = dialog.GetShortStyle() ? 1 : 0;
    answer.Strike = dialog.CBStrike->isChecked();
    const int duration = dialog.GetDuration();
    answer.Default = duration == 0;
    // Position 0 stands for the default: the old duration is kept and the division by zero
    // avoided. Otherwise a duration of 64 was shown at 512 / 64 = 8, and 512 / 8 gives 64 again.
    answer.Duration = duration == 0 ? values.Duration : GraceUnits / duration;
    answer.NoteInterval = dialog.GetNoteInterval();
    return answer;
}

std::optional<int> TQVToolDialogs::RehearsalMarkCount(int kind, int number) {
    TFRehearsalMarkCount dialog(DialogStore, Parent());
    // Kind 0 letters, 1 digits.
    dialog.SetDigits(kind == 1);
    dialog.SetNumber(number);
    if (!Confirmed(dialog)) return {};
    return dialog.GetNumber();
}

void TQVToolDialogs::VoiceNumberProperties() {
    TFVoiceNumberProperties dialog(DialogStore, Parent());
    // There is no answer to hand back, so OK and Cancel look the same to the caller.
    Confirmed(dialog);
}

} // namespace qv
