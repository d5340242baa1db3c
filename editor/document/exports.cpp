// The page exports of a document: pages as pictures (a file a page or all in
// one), the pages as a PDF document, and the score's sound as an MP3 file
// through the audio export form.
#include "editor/document/fileeditor.h"

#include "controls/messageblock.h"
#include "model/page.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "platform/base/exception.h"
#include "platform/base/inifile.h"
#include "platform/base/streams.h"
#include "platform/graphics/canvas.h"
#include "playback/devices/device.h"
#include "playback/export/exportaudio.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace qv {

namespace fs = std::filesystem;

namespace {

// The Qt image format of a picture file's extension; empty for the formats
// without a writer (GIF, the metafiles) and unknown ones.
const char* PictureFormat(const std::string& extension) {
    if (extension == ".png") return "png";
    if (extension == ".jpg" || extension == ".jpeg") return "jpeg";
    if (extension == ".bmp") return "bmp";
    if (extension == ".tif" || extension == ".tiff") return "tiff";
    return "";
}

// The extension of the picture export's file types, in the order of the
// save dialog's filter; ".jpg" for an index outside it.
std::string PictureFilterExtension(int filterIndex) {
    static const char* const extensions[] = {".gif", ".jpg", ".wmf", ".emf", ".bmp", ".png", ".tiff"};
    if (filterIndex < 1 || filterIndex > static_cast<int>(std::size(extensions))) return ".jpg";
    return extensions[filterIndex - 1];
}

// Pixels per inch of the resolution box's text: 300 for a text that is no
// number.
int ResolutionPpi(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value <= 0) return 300;
    return static_cast<int>(std::min<long>(value, 100000));
}

// The image of one page of the view's score at its zoom, on white paper.
QImage PageImage(TQVScoreView& view, int pageIndex) {
    const TQVPage& page = *view.Score()->GetViewPage(0);
    const int zoom = view.FZoom;
    const int width = std::max(1, page.GetPixelWidth() * zoom / 100);
    const int height = std::max(1, page.GetPixelHeight() * zoom / 100);
    TQVBitmapCanvas canvas(width, height);
    if (canvas.Image().isNull()) throw EQVError("There is not enough memory!");
    canvas.SetAntialias(true);
    DrawPage(view, pageIndex, canvas, canvas, zoom, zoom, 0, 0, 0);
    return canvas.Image();
}

// Draws pages First..Last into one picture (two pages a row for a double
// page, else one under the other) and writes it in the extension's format.
void DefaultWritePicture(TQVStream& stream, TQVScoreView& view, int first, int last,
                         const TFFileEditor::TPictureOptions& options, const std::string& extension) {
    const char* format = PictureFormat(extension);
    if (!*format || !QImageWriter::supportedImageFormats().contains(format))
        throw EQVError("Unsupported picture format \"" + extension + "\"");
    // The zoom is the resolution (96 pixels per inch at 100 %).
    const int ppi = view.FZoom * 96 / 100;
    QImage picture;
    const int count = last - first + 1;
    for (int i = 0; i < count; ++i) {
        const QImage page = PageImage(view, first + i);
        if (count == 1) {
            picture = page;
            break;
        }
        const int columns = options.DoublePage ? 2 : 1;
        if (picture.isNull()) {
            const int rows = (count + columns - 1) / columns;
            picture = QImage(page.width() * columns, page.height() * rows, QImage::Format_RGB32);
            if (picture.isNull()) throw EQVError("There is not enough memory!");
            picture.fill(Qt::white);
        }
        QPainter painter(&picture);
        painter.drawImage((i % columns) * page.width(), (i / columns) * page.height(), page);
    }
    switch (options.PixelFormat) {
    case 0: picture = picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither); break;
    case 1: picture = picture.convertToFormat(QImage::Format_Grayscale8); break;
    default: picture = picture.convertToFormat(QImage::Format_RGB888); break;
    }
    if (picture.isNull()) throw EQVError("There is not enough memory!");
    const int dotsPerMeter = static_cast<int>(ppi / 0.0254 + 0.5);
    picture.setDotsPerMeterX(dotsPerMeter);
    picture.setDotsPerMeterY(dotsPerMeter);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (std::string(format) == "jpeg") writer.setQuality(std::clamp(options.Quality, 0, 100));
    if (!writer.write(picture)) throw EQVError("The picture could not be written: " + writer.errorString().toStdString());
    stream.WriteBuffer(buffer.data().constData(), static_cast<size_t>(buffer.data().size()));
}

} // namespace

// --- pictures -------------------------------------------------------------------------------------

bool TFFileEditor::ExportPicture() {
    if (FHost.IsDocumentProtected(*this)) return false;
    TSaveRequest request;
    request.Filter = SaveText(36);
    request.FileName = LowerExtension(FileName) == ".sfd" ? fs::path(FileName).replace_extension().string() : FileName;
    request.FilterIndex = FPictureFilterIndex;
    if (!ChooseSaveFile(request) || request.FileName.empty()) return false;
    FPictureFilterIndex = request.FilterIndex;
    std::string name = request.FileName;
    // A name without a picture extension takes the extension of the type
    // chosen in the dialog (JPEG when the choice is unknown).
    const std::string extension = LowerExtension(name);
    static const char* const known[] = {".gif", ".jpg", ".jpeg", ".wmf", ".emf", ".bmp", ".png", ".tif", ".tiff"};
    if (std::none_of(std::begin(known), std::end(known), [&](const char* e) { return extension == e; }))
        name += PictureFilterExtension(request.FilterIndex);
    if (!ConfirmReplace(name)) return false;
    return ExportPages(name, false);
}

void TFFileEditor::WritePages(const std::string& fileName, TQVScoreView& view, int first, int last,
                              const TPictureOptions& options) {
    const std::string extension = LowerExtension(fileName);
    ReplaceFile(fileName, [&](TQVStream& stream) {
        if (SaveServices.WritePicture) SaveServices.WritePicture(stream, view, first, last, options, extension);
        else DefaultWritePicture(stream, view, first, last, options, extension);
    });
}

bool TFFileEditor::ExportPages(const std::string& fileName, bool singleFile) {
    const int pageCount = LaidOutPageCount(*QVScore);
    if (pageCount < 1) return false;
    TPictureOptions options;
    // What the options offer for the file's format: the quality for JPEG,
    // the pixel format for BMP, PNG and TIFF.
    const std::string format = LowerExtension(fileName);
    options.OptionKind = format == ".jpg" || format == ".jpeg" ? 2
                         : format == ".bmp" || format == ".png" || format == ".tif" || format == ".tiff" ? 1
                                                                                                          : 0;
    options.PageCount = pageCount;
    options.SingleFileHidden = singleFile;
    options.FromPage = 1;
    options.ToPage = pageCount;
    if (SaveServices.PictureOptions && !SaveServices.PictureOptions(options)) return false;
    const int first = std::clamp(options.FromPage, 1, pageCount) - 1;
    const int last = std::clamp(options.ToPage, first + 1, pageCount) - 1;

    // A view of its own draws the pages; the active window stays active.
    TQVScoreView view;
    view.SetScore(QVScore.get());
    view.Style = TQVWindowStyle::wsExport;
    view.SetZoom(ResolutionPpi(options.Resolution) * 100 / 96);

    if (singleFile || options.AllInOne) {
        try {
            WritePages(fileName, view, first, last, options);
            return true;
        } catch (const std::exception& e) {
            ReportSaveError(e.what());
            return false;
        }
    }

    // A file a page: Song.jpg gives Song.001.jpg, Song.002.jpg ...
    const std::string stem = fs::path(fileName).replace_extension().string();
    const std::string extension = fs::path(fileName).extension().string();
    auto pageName = [&](int page) {
        char number[16];
        std::snprintf(number, sizeof number, ".%03d", page + 1);
        return stem + number + extension;
    };
    for (int page = first; page <= last; ++page) {
        std::error_code error;
        if (!fs::exists(pageName(page), error)) continue;
        if (FHost.ShowMessage(SaveText(27), SaveText(78, pageName(page)), 1, mbYes | mbNo) != mrYes) return false;
        break;
    }
    // A double page is a file a pair of pages.
    const int step = options.DoublePage ? 2 : 1;
    for (int page = first; page <= last; page += step) {
        try {
            WritePages(pageName(page), view, page, std::min(page + step - 1, last), options);
        } catch (const std::exception& e) {
            ReportSaveError(e.what());
            return false;
        }
    }
    return true;
}

// --- PDF ----------------------------------------------------------------------------------------------------

bool TFFileEditor::ExportPDF() {
    if (FHost.IsDocumentProtected(*this)) return false;
    const int pageCount = LaidOutPageCount(*QVScore);
    if (pageCount < 1) return false;
    TPdfOptions options;
    options.PageCount = pageCount;
    options.FromPage = 1;
    options.ToPage = pageCount;
    if (SaveServices.PdfOptions && !SaveServices.PdfOptions(options)) return false;
    int first = 0, last = pageCount - 1;
    if (options.Range) {
        first = std::clamp(options.FromPage, 1, pageCount) - 1;
        last = std::clamp(options.ToPage, first + 1, pageCount) - 1;
    }

    // The pages printed by a window of its own, as on paper.
    auto printPages = [&](QPrinter& printer) {
        TQVWindow window;
        window.SetScore(QVScore.get());
        if (TQVWindow* active = GetActiveWindow()) {
            window.SetDataStyle(active->DataStyle);
            window.SetNoteShow(active->FNoteShow);
        }
        printer.setDocName(QString::fromStdString(fs::path(FileName).stem().string()));
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(first + 1, last + 1);
        printer.setCopyCount(1);
        printer.setCollateCopies(false);
        window.PrintScore(printer);
    };
    // An installed PDF printer writes the file where it is set up to.
    if (!options.Printer.empty()) {
        try {
            QPrinter printer(QPrinter::HighResolution);
            printer.setPrinterName(QString::fromStdString(options.Printer));
            if (!printer.isValid()) throw EQVError("The printer \"" + options.Printer + "\" is not available");
            printPages(printer);
            return true;
        } catch (const std::exception& e) {
            ReportSaveError(e.what());
            return false;
        }
    }

    TSaveRequest request;
    request.Filter = "PDF document (*.pdf)";
    request.FileName = fs::path(FileName).replace_extension(".pdf").string();
    if (!ChooseSaveFile(request) || request.FileName.empty()) return false;
    const std::string name = fs::path(request.FileName).replace_extension(".pdf").string();
    if (!ConfirmReplace(name)) return false;

    try {
        // Printed as on paper through a printer in PDF format, by a window of
        // its own; the file is written beside the target and takes its place
        // when whole.
        const fs::path target(name);
        QTemporaryFile temporary(QString::fromStdString(
            (target.parent_path().empty() ? fs::path(".") : target.parent_path()).string() + "/.XXXXXX.pdf"));
        if (!temporary.open()) throw EQVFileError("Cannot write in the folder of " + name);
        temporary.close();
        const std::string temporaryName = temporary.fileName().toStdString();
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(temporaryName));
            printer.setResolution(300);
            printPages(printer);
        }
        std::error_code error;
        if (fs::file_size(temporaryName, error) == 0 || error) throw EQVFileError("Error writing file " + name);
        // The mode of a file saved over, or the user's for a new one.
        fs::permissions(temporaryName, static_cast<fs::perms>(TargetFileMode(name)), fs::perm_options::replace, error);
        fs::rename(temporaryName, name, error);
        if (error) throw EQVFileError("Error writing file " + name + ": " + error.message());
        temporary.setAutoRemove(false);
        return true;
    } catch (const std::exception& e) {
        ReportSaveError(e.what());
        return false;
    }
}

// --- MP3 ------------------------------------------------------------------------------------------------------

bool TFFileEditor::ExportMP3() {
    if (FHost.IsDocumentProtected(*this)) return false;
    TSaveRequest request;
    request.Filter = "MP3 (*.mp3)";
    const fs::path document(FileName);
    request.FileName =
        document.is_absolute()
            ? ExportAudioTargetName(FileName)
            : (fs::path(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString()) /
               ExportAudioTargetName(document.filename().string()))
                  .string();
    if (!ChooseSaveFile(request) || request.FileName.empty()) return false;
    const std::string target = ExportAudioTargetName(request.FileName);
    if (!ConfirmReplace(target)) return false;
    if (SaveServices.ExportAudio) return SaveServices.ExportAudio(target);

    TQVDevices none;
    TQVPlaybackModule* module = FHost.PlaybackModule();
    TFExportAudio form(module ? module->Devices() : none, [this] { return QVScore.get(); }, FHost.DialogParent());
    form.SetTarget(target);
    form.exec();
    return form.Exported();
}

} // namespace qv
