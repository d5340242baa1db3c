// Instrument names, music characters and pictures as entry dialogs: each
// dialog is made for one showing, filled, run modally and read on OK.
#include "editor/tools/tooldialogs.h"

#include "controls/settings/programsettings.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "editor/tools/namedialogs.h"
#include "editor/tools/picturedialogs.h"
#include "platform/base/codepage.h"
#include "playback/dialogs/dialogservices.h"

#include <QCheckBox>
#include <QPlainTextEdit>

namespace qv {

namespace {

// The picture dialog's files go through the active document form's
// choosers where it has them (tests answer there).
void UseDocumentChoosers(TQVDocumentHost& host, TFImageProperties& dialog) {
    TFFileEditor* editor = host.ActiveEditor();
    // Set ahead of the editor check, so a running tutorial supplies its picture name even when no
    // document is open.
    if (host.IsTutorialRunning()) dialog.StartFileName = host.TutorialPictureName();
    if (!editor) return;
    // Replaced only when the editor has a chooser of its own; otherwise the dialog's
    // `ChooseOpenFile` stays as constructed. The lambda holds a plain pointer, so the editor has
    // to outlive the modal run.
    if (editor->ChooseSoundFile)
        dialog.ChooseOpenFile = [editor](const std::string&, const std::string& filter) {
            // Only the filter is handed on; the chooser takes no start name, so the first argument
            // is dropped.
            return editor->ChooseSoundFile(filter);
        };
    if (editor->SaveServices.ChooseFile)
        dialog.ChooseSaveFile = [editor](std::string& fileName, const std::string& filter) {
            // The editor's chooser works on a request that carries the name in both directions.
            // `fileName` is written only after the chooser succeeds, so a cancelled choice leaves
            // the dialog's name as it was.
            TFFileEditor::TSaveRequest request;
            request.Filter = filter;
            request.FileName = fileName;
            if (!editor->SaveServices.ChooseFile(request)) return false;
            fileName = request.FileName;
            return true;
        };
}

// Runs the picture dialog over values and gives back what it shows on OK.
std::optional<TQVImageAnswer> RunImageDialog(TQVToolDialogs& dialogs, const TQVImageAnswer& shown) {
    TFImageProperties dialog(dialogs.DialogStore, dialogs.Parent());
    UseDocumentChoosers(dialogs.Host(), dialog);
    // A null picture marks a new image: the whole filling is skipped and the dialog keeps its own
    // starting values.
    if (shown.Picture) {
        dialog.SetImageSize(shown.Width, shown.Height);
        dialog.CBCenter->setChecked(shown.Center);
        dialog.CBStretch->setChecked(shown.Stretch);
        dialog.CBTransparent->setChecked(shown.Transparent);
        // `setChecked` does not emit Qt's `clicked` signal, so the click handlers are called by
        // hand once all three boxes are set.
        dialog.CBCenterClick();
        dialog.CBStretchClick();
        dialog.SetPicture(*shown.Picture);
    }
    if (ExecDialog(dialog) != QDialog::Accepted) return std::nullopt;
    TQVImageAnswer answer;
    answer.Width = dialog.ImageWidth();
    answer.Height = dialog.ImageHeight();
    answer.Center = dialog.CBCenter->isChecked();
    answer.Stretch = dialog.CBStretch->isChecked();
    answer.Transparent = dialog.CBTransparent->isChecked();
    // The picture goes into a new shared object, since the answer outlives the dialog on this
    // stack.
    answer.Picture = std::make_shared<TQVPicture>(dialog.Picture());
    return answer;
}

} // namespace

std::optional<TQVNameAnswer> TQVToolDialogs::NameProperties(const TQVNameRequest& request) {
    TFNameProperties dialog(DialogStore, Parent());
    TQVFont font;
    font.Name = request.FontName;
    font.Size = request.FontSize;
    font.SetStyleBits(request.FontStyle);
    font.Color = request.Color;
    // The font only goes in, for display. The answer holds just the two texts, so a caller gets no
    // font back.
    dialog.SetTextFont(font);
    TFNameProperties::SetLines(*dialog.MText, request.Text);
    TFNameProperties::SetLines(*dialog.MBrief, request.Brief);
    if (ExecDialog(dialog) != QDialog::Accepted) return std::nullopt;
    return TQVNameAnswer{TFNameProperties::Lines(*dialog.MText), TFNameProperties::Lines(*dialog.MBrief)};
}

std::optional<std::string> TQVToolDialogs::CharProperties() {
    const TQVProgramSettings* settings = Host().ProgramSettings();
    // Without program settings the characters are shown in note style 0.
    TFCharProperties dialog(DialogStore, Parent(), settings ? settings->Values().NoteStyle : 0);
    if (ExecDialog(dialog) != QDialog::Accepted) return std::nullopt;
    // No glyph pressed: nothing to insert.
    const int code = dialog.GetChar();
    if (code <= 0) return std::nullopt;
    // The code is one character of the ANSI code page, so it is narrowed to a byte and converted
    // as a string of length 1. Code 65 comes back as "A".
    const char byte = static_cast<char>(code);
    return AnsiToUtf8(std::string_view(&byte, 1));
}

// The default answer carries no picture, which makes `RunImageDialog` skip the filling.
std::optional<TQVImageAnswer> TQVToolDialogs::ImageProperties() { return RunImageDialog(*this, TQVImageAnswer{}); }

std::optional<TQVImageValues> TQVToolDialogs::ImageItemProperties(const TQVImageValues& values) {
    // An item without a picture gets an empty one here. A null pointer would be taken for a new
    // image, and the item's size and flags would not be shown.
    TQVImageAnswer shown{values.Width, values.Height, values.Picture ? values.Picture : std::make_shared<TQVPicture>(),
                         values.Center, values.Stretch, values.Transparent};
    const std::optional<TQVImageAnswer> answer = RunImageDialog(*this, shown);
    if (!answer) return std::nullopt;
    // The field order differs between the two types: the picture is third in `TQVImageAnswer` but
    // last in `TQVImageValues`.
    return TQVImageValues{answer->Width, answer->Height, answer->Center, answer->Stretch, answer->Transparent,
                          answer->Picture};
}

} // namespace qv
