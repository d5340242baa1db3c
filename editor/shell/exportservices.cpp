// The document form's export services: the option dialogs run modally (the
// main form's ExecExportDialog when set), their answers put into the form's
// options; pictures written by ExportImage.
#include "editor/shell/exportservices.h"

#include "editor/document/fileeditor.h"
#include "editor/export/exportdialogs.h"
#include "editor/export/exportimage.h"
#include "editor/shell/programmodule.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "playback/dialogs/dialogservices.h"

#include <QBuffer>
#include <QCheckBox>
#include <QPrinterInfo>

#include <charconv>
#include <string>

namespace qv {

namespace {

// Any result other than QDialog::Accepted counts as a cancel; the option services below then
// return false before they touch the caller's options.
bool RunExportDialog(TFProgramModule& form, QDialog& dialog) {
    const int result = form.ExecExportDialog ? form.ExecExportDialog(dialog) : ExecDialog(dialog);
    return result == QDialog::Accepted;
}

// The resolution of the options' text (dots per inch); 0 for none.
int ResolutionOf(const std::string& text) {
    // The whole text must be one decimal number: "300" gives 300, while "300 dpi", an empty text
    // or a number too large for int give 0.
    int value = 0;
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && at == text.data() + text.size() ? value : 0;
}

} // namespace

// The option services keep a reference to the form, so the form has to outlive every use the
// editor makes of them.
void InstallExportServices(TFProgramModule& form, TFFileEditor& editor) {
    TFFileEditor::TSaveServices& services = editor.SaveServices;
    services.PictureOptions = [&form](TFFileEditor::TPictureOptions& options) {
        TFExportSetting dialog(form.Store(), &form);
        dialog.SetPageCount(options.PageCount);
        dialog.ShowOptions(options.OptionKind);
        dialog.CBOneFile->setVisible(!options.SingleFileHidden);
        if (!RunExportDialog(form, dialog)) return false;
        // Range 1 is a chosen span of pages; any other choice is turned into 1 to PageCount, so
        // the caller gets valid bounds either way.
        if (dialog.GetPageRange() == 1) {
            options.FromPage = dialog.GetFromPage();
            options.ToPage = dialog.GetToPage();
        } else {
            options.FromPage = 1;
            options.ToPage = options.PageCount;
        }
        // Kept as text here; WritePicture turns it back into a number with ResolutionOf.
        options.Resolution = std::to_string(dialog.GetResolution());
        options.PixelFormat = dialog.GetPixelFormat();
        options.Quality = dialog.GetQuality();
        options.DoublePage = dialog.GetDoublePage();
        // A box that was not offered must not count, whatever state it holds.
        options.AllInOne = !options.SingleFileHidden && dialog.GetOneFile();
        return true;
    };
    services.WritePicture = [](TQVStream& stream, TQVScoreView& view, int first, int last,
                               const TFFileEditor::TPictureOptions& options, const std::string& extension) {
        // A negative result stops the export with an error before anything reaches the stream.
        const int format = PictureFormatOfExtension(extension);
        if (format < 0) throw EQVError("Unsupported picture format \"" + extension + "\"");
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // Both page numbers go one higher to ExportImage: 0 and 2 are passed as 1 and 3.
        ExportImage(view, buffer, format, first + 1, last + 1, options.PixelFormat, options.Quality,
                    options.DoublePage, ResolutionOf(options.Resolution));
        // The picture is built in memory first, so an exception from ExportImage leaves the stream
        // untouched.
        stream.WriteBuffer(buffer.data().constData(), static_cast<size_t>(buffer.data().size()));
    };
    services.PdfOptions = [&form](TFFileEditor::TPdfOptions& options) {
        TFPDFSetting dialog(form.Store(), QPrinterInfo::availablePrinterNames(), &form);
        dialog.SetPageCount(options.PageCount);
        if (!RunExportDialog(form, dialog)) return false;
        options.Printer = dialog.GetPrinterName();
        // Unlike the picture options, the page numbers are handed over as the dialog has them, and
        // this flag tells whether they were chosen.
        options.Range = dialog.GetPageRange() == 1;
        options.FromPage = dialog.GetFromPage();
        options.ToPage = dialog.GetToPage();
        return true;
    };
    services.MidiOptions = [&form](bool& skipMuted) {
        TFExportMIDI dialog(form.Store(), &form);
        if (!RunExportDialog(form, dialog)) return false;
        skipMuted = dialog.CBMute->isChecked();
        return true;
    };
}

} // namespace qv
