// Printing from the main form: the Print command through the print dialog,
// the print job that runs on the main thread after the command returned,
// and the Preview command with its modal form.
#include "editor/shell/programmodule.h"

#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/midiimport.h"
#include "editor/shell/printpreview.h"
#include "model/score.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <QAction>
#include <QApplication>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>

#include <algorithm>

namespace qv {

// One waiting job: a window of its own on the score and a printer with the
// options chosen in the dialog.
struct TFProgramModule::TQVPrintJob {
    std::unique_ptr<TQVWindow> Window;
    std::unique_ptr<QPrinter> Printer;
    // Kept for the failure text in RunPrintJob, which has no editor to ask.
    std::string DocumentName;
};

namespace {

// The hourglass while the guard lives; restored on every way out.
auto WaitCursor() {
    // Qt stacks override cursors, so each set needs exactly one restore. The caller must keep the
    // returned guard in a named variable, or the cursor is restored at once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return qScopeGuard([] { QApplication::restoreOverrideCursor(); });
}

// A printer with the choices of another: the printer or the file, the page
// range, the copies and the page layout.
std::unique_ptr<QPrinter> CopyPrinter(const QPrinter& from) {
    // A QPrinter cannot be copied, so the choices are carried over one by one; an option left out
    // here would be lost between the dialog and the job.
    auto to = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (from.outputFormat() == QPrinter::PdfFormat) {
        to->setOutputFormat(QPrinter::PdfFormat);
    } else {
        to->setPrinterName(from.printerName());
    }
    to->setOutputFileName(from.outputFileName());
    to->setResolution(from.resolution());
    // The layout carries the page size, the orientation and the margins together.
    to->setPageLayout(from.pageLayout());
    to->setCopyCount(from.copyCount());
    to->setCollateCopies(from.collateCopies());
    to->setDuplex(from.duplex());
    to->setColorMode(from.colorMode());
    to->setPageOrder(from.pageOrder());
    to->setDocName(from.docName());
    to->setPrintRange(from.printRange());
    to->setFromTo(from.fromPage(), from.toPage());
    return to;
}

// The printer and its options chosen last, kept in the settings so that the
// next start offers them again. The copies and the page range start afresh
// with every Print.
constexpr const char* PrintSection = "Printer";

// Called only after the dialog was accepted, so a cancelled dialog leaves the stored choice as it
// was.
void StorePrinterChoice(TQVSettingsStore& store, const QPrinter& printer) {
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    store.WriteRegBool(PrintSection, "ToFile", toFile);
    store.WriteRegString(PrintSection, "PrinterName", toFile ? std::string() : printer.printerName().toStdString());
    store.WriteRegString(PrintSection, "OutputFile", printer.outputFileName().toStdString());
    const QPageLayout layout = printer.pageLayout();
    // Only the id is kept, not the dimensions. A custom size is stored as Custom, which
    // RestorePrinterChoice passes over.
    store.WriteRegInteger(PrintSection, "PageSize", static_cast<int>(layout.pageSize().id()));
    store.WriteRegInteger(PrintSection, "Orientation", layout.orientation() == QPageLayout::Landscape ? 1 : 0);
    store.WriteRegInteger(PrintSection, "Duplex", static_cast<int>(printer.duplex()));
    store.WriteRegInteger(PrintSection, "ColorMode", static_cast<int>(printer.colorMode()));
    store.WriteRegBool(PrintSection, "Collate", printer.collateCopies());
}

// Values outside their choices are passed over; a printer that is no longer
// there leaves the system's default.
void RestorePrinterChoice(const TQVSettingsStore& store, QPrinter& printer) {
    if (store.ReadRegBool(PrintSection, "ToFile", false)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
    } else {
        const QString name = QString::fromStdString(store.ReadRegString(PrintSection, "PrinterName", ""));
        // The name is compared with the printers present now, since a stored one may have been
        // removed since the last run.
        if (!name.isEmpty() && QPrinterInfo::availablePrinterNames().contains(name)) printer.setPrinterName(name);
    }
    const std::string file = store.ReadRegString(PrintSection, "OutputFile", "");
    if (!file.empty()) printer.setOutputFileName(QString::fromStdString(file));
    // A missing entry reads as -1 and fails the range check below, so the printer keeps its own
    // page size; the orientation, duplex and colour entries use the same mark.
    const int size = store.ReadRegInteger(PrintSection, "PageSize", -1);
    if (size >= 0 && size <= static_cast<int>(QPageSize::LastPageSize) && size != static_cast<int>(QPageSize::Custom))
        printer.setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(size)));
    const int orientation = store.ReadRegInteger(PrintSection, "Orientation", -1);
    if (orientation == 0 || orientation == 1)
        printer.setPageOrientation(orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    const int duplex = store.ReadRegInteger(PrintSection, "Duplex", -1);
    if (duplex >= QPrinter::DuplexNone && duplex <= QPrinter::DuplexShortSide)
        printer.setDuplex(static_cast<QPrinter::DuplexMode>(duplex));
    const int color = store.ReadRegInteger(PrintSection, "ColorMode", -1);
    if (color == QPrinter::GrayScale || color == QPrinter::Color)
        printer.setColorMode(static_cast<QPrinter::ColorMode>(color));
    // Without a stored entry the printer's own setting is the fallback, so nothing changes.
    printer.setCollateCopies(store.ReadRegBool(PrintSection, "Collate", printer.collateCopies()));
}

// Looks up a text of the form's language record and puts the argument in place of the first %s; a
// text without %s stays as it is. With no language text, number 120 and "Suite" give "The document
// Suite could not be printed."
std::string PrintText(int number, const std::string& argument) {
    std::string text = LanguageString("FProgramModule", number);
    if (text.empty() && number == 120) text = "The document %s could not be printed.";
    if (text.empty() && number == 13) text = "Quavertone";
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

} // namespace

void TFProgramModule::ConnectPrinting(bool askImportOptions) {
    // A second call would connect the commands twice and open two dialogs for one click. It
    // returns here, so the askImportOptions of the first call stays in force.
    if (FPrintingConnected) return;
    FPrintingConnected = true;
    QObject::connect(APrint, &QAction::triggered, this, [this] {
        // Exceptions must not travel through Qt's signal delivery, so they end here as a message
        // box.
        try {
            APrintExecute();
        } catch (const std::exception& error) {
            ShowMessage(PrintText(13, {}), error.what(), 0, mbOk);
        }
    });
    QObject::connect(APreview, &QAction::triggered, this, [this] {
        try {
            APreviewExecute();
        } catch (const std::exception& error) {
            ShowMessage(PrintText(13, {}), error.what(), 0, mbOk);
        }
    });
    if (askImportOptions) {
        Dialogs.ImportMIDI = [this](TQVMidiImportOptions& options) { return RunImportMIDI(FStore, this, options); };
    } else {
        Dialogs.ImportMIDI = [this](TQVMidiImportOptions& options) {
            // Without a dialog the stored options are used and the answer is true, as if the user
            // had accepted them.
            options = StoredImportOptions(FStore);
            return true;
        };
    }
}

void TFProgramModule::UpdatePrintActions(bool document) {
    APrint->setEnabled(document);
    APreview->setEnabled(document);
}

// Makes the printer at the first call and keeps it, so choices made in the dialog last for the
// session. The settings are read just that once.
QPrinter& TFProgramModule::Printer() {
    if (!FPrinter) {
        FPrinter = std::make_shared<QPrinter>(QPrinter::HighResolution);
        RestorePrinterChoice(FStore, *FPrinter);
    }
    return *FPrinter;
}

void TFProgramModule::APrintExecute() {
    if (IsDocumentProtected(true)) return;
    TFFileEditor* editor = ActiveEditor();
    if (!editor || !editor->QVScore) return;
    // Set before PrintScore, which takes both the copied printer's document name and the job's
    // DocumentName from this printer.
    Printer().setDocName(QString::fromStdString(editor->Caption()));
    PrintScore(*editor->QVScore);
}

void TFProgramModule::PrintScore(TQVScore& score) {
    const int pageCount = LaidOutPageCount(score);
    // A score with no laid-out page ends here, before a dialog could offer the range 1 to 0.
    if (pageCount < 1) return;
    QPrinter& printer = Printer();
    // The printer is reused from one Print to the next, so the last copies and page range are
    // reset before the dialog shows them.
    printer.setCopyCount(1);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(1, pageCount);
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, pageCount);
    // RunPrintDialog, when set, stands in for the modal loop and must return a QDialog result
    // code; anything but Accepted cancels.
    const int result = RunPrintDialog ? RunPrintDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return;
    StorePrinterChoice(FStore, printer);

    auto job = std::make_shared<TQVPrintJob>();
    {
        const auto wait = WaitCursor();
        job->Printer = CopyPrinter(printer);
        job->DocumentName = printer.docName().toStdString();
        job->Window = std::make_unique<TQVWindow>();
        job->Window->SetScore(&score);
        TFFileEditor* editor = ActiveEditor();
        // The note names and data style come from the active window only if the printed score is
        // the active editor's own. For another score the job's window keeps its defaults.
        if (TQVWindow* active = editor && editor->QVScore.get() == &score ? editor->GetActiveWindow() : nullptr) {
            job->Window->SetNoteShow(active->FNoteShow);
            job->Window->SetDataStyle(active->DataStyle);
        }
    }
    // This list is the job's only lasting owner, as the queued call holds just a weak pointer. A
    // job dropped from the list before its turn is therefore never printed.
    FPrintJobs.push_back(job);
    // The job runs once the command (and the dialog) has returned.
    std::weak_ptr<TQVPrintJob> waiting = job;
    // The form is the context object, so Qt discards the queued call if the form is destroyed
    // first.
    QMetaObject::invokeMethod(
        this, [this, waiting] {
            if (std::shared_ptr<TQVPrintJob> queued = waiting.lock()) RunPrintJob(queued);
        },
        Qt::QueuedConnection);
    UpdateActions();
}

void TFProgramModule::RunPrintJob(const std::shared_ptr<TQVPrintJob>& job) {
    // Taken off the list before printing, so a failing job does not stay queued. The caller's own
    // shared pointer keeps the job alive until this method returns.
    std::erase(FPrintJobs, job);
    // A document closed before its turn took its score with it: nothing to print.
    if (job->Window && job->Window->Score()) {
        try {
            job->Window->PrintScore(*job->Printer);
        } catch (const std::exception& error) {
            ShowMessage(PrintText(13, {}), PrintText(120, job->DocumentName) + "\n" + error.what(), 0, mbOk);
        }
    }
    // The window lets go of the score before the commands' state is worked out again.
    job->Window.reset();
    UpdateActions();
}

void TFProgramModule::APreviewExecute() {
    TFFileEditor* editor = ActiveEditor();
    if (!editor || !editor->QVScore) return;
    // The form lives on the stack, so the preview must be over when this method returns; its
    // destructor then stores its settings.
    TFPreviewModule form(FStore, this);
    {
        const auto wait = WaitCursor();
        const TQVWindow* active = editor->GetActiveWindow();
        // Without an active window the note names are off.
        form.SetScore(editor->QVScore.get(), active && active->FNoteShow);
    }
    form.OnPrint = [this](TQVScore& score) {
        if (IsDocumentProtected(true)) return;
        PrintScore(score);
    };
    // RunPreview, when set, replaces the modal loop and gets the form fully prepared, with its
    // score and OnPrint in place.
    if (RunPreview) RunPreview(form);
    else form.exec();
}

} // namespace qv
