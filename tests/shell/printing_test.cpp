// The Print command: the print dialog's page range, the job that prints once
// the command has returned, pages chosen into a PDF file, and what goes
// wrong on the way (a document closed before its job, a file that cannot be
// written, a protected document).
#include "tests/shell/printfixture.h"

#include "editor/shell/printpreview.h"
#include "model/page.h"
#include "model/score.h"

#include <QPageSize>

namespace qvtest {

namespace {

class PrintingTest : public PrintFixture {};

TEST_F(PrintingTest, ChosenPagesPrintToPdfAfterTheCommandReturned) {
    qv::TFFileEditor& editor = OpenPaged("five.sfd", FivePages);
    ASSERT_EQ(qv::LaidOutPageCount(*editor.QVScore), 5);
    const fs::path pdf = FilePath("five.pdf");
    AnswerPrintDialog(pdf, 2, 4);
    ASSERT_TRUE(Form->APrint->isEnabled());
    const int windows = editor.QVScore->GetWindowCount();

    Form->APrint->trigger();
    ASSERT_EQ(Offered.size(), 1u);
    EXPECT_EQ(Offered[0].Min, 1);
    EXPECT_EQ(Offered[0].Max, 5);
    EXPECT_EQ(Offered[0].To, 5);
    // The job title is the document's caption.
    EXPECT_EQ(Form->Printer().docName().toStdString(), "five");
    // Nothing is printed while the command runs: the job waits its turn.
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(Form->FPrintJobs.size(), 1u);

    RunQueued();
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_TRUE(Form->FPrintJobs.empty());
    EXPECT_EQ(editor.QVScore->GetWindowCount(), windows);
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "3");
    // The score's paper (A4 portrait).
    EXPECT_NE(PdfInfo(pdf, "Page size").find("(A4)"), std::string::npos) << PdfInfo(pdf, "Page size");
    EXPECT_EQ(PdfInfo(pdf, "Title"), "five");
    PdfPictures(pdf, "print-pages-2-4");
}

TEST_F(PrintingTest, LandscapeScoresPrintOnLandscapeSheets) {
    qv::TFFileEditor& editor = OpenPaged("wide.sfd", OnePage);
    editor.QVScore->GetViewPage(0)->SetOrientation(qv::TQVPrinterOrientation::poLandscape);
    const fs::path pdf = FilePath("wide.pdf");
    AnswerPrintDialog(pdf);
    Form->APrint->trigger();
    RunQueued();
    const std::string size = PdfInfo(pdf, "Page size");
    EXPECT_EQ(size.rfind("842 x 595", 0), 0u) << size;
    PdfPictures(pdf, "print-landscape");
}

TEST_F(PrintingTest, EachWaitingJobPrintsItsOwnWindowOnce) {
    qv::TFFileEditor& editor = OpenPaged("five.sfd", FivePages);
    const int windows = editor.QVScore->GetWindowCount();
    AnswerPrintDialog(FilePath("first.pdf"), 1, 1);
    Form->APrint->trigger();
    AnswerPrintDialog(FilePath("second.pdf"));
    Form->APrint->trigger();
    // The second dialog offers the printer chosen for the first.
    ASSERT_EQ(Offered.size(), 2u);
    EXPECT_EQ(Offered[1].FileName, FilePath("first.pdf").string());
    ASSERT_EQ(Form->FPrintJobs.size(), 2u);
    EXPECT_EQ(editor.QVScore->GetWindowCount(), windows + 2);

    RunQueued();
    EXPECT_TRUE(Form->FPrintJobs.empty());
    EXPECT_EQ(editor.QVScore->GetWindowCount(), windows);
    EXPECT_EQ(PdfInfo(FilePath("first.pdf"), "Pages"), "1");
    EXPECT_EQ(PdfInfo(FilePath("second.pdf"), "Pages"), "5");
}

TEST_F(PrintingTest, FailedOrRefusedJobsPrintNothingAndSaySo) {
    struct TCase {
        const char* Name;
        // What happens between the command and the job's turn.
        std::function<void(qv::TFProgramModule& form, qv::TFFileEditor& editor)> Meanwhile;
        const char* Output;  // relative to the test's files
        bool Protected;
        size_t Messages;      // message boxes shown
        const char* Message;  // in the first box's text
        size_t Dialogs;       // print dialogs shown
    };
    const TCase cases[] = {
        {"document closed before its job",
         [](qv::TFProgramModule& form, qv::TFFileEditor& editor) { form.FreeDocument(&editor); }, "closed.pdf",
         false, 0, "", 1},
        {"output file not writable", nullptr, "no-such-folder/out.pdf", false, 1, "could not be printed", 1},
        {"protected document", nullptr, "protected.pdf", true, 1, "protected", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Form.reset();
        Offered.clear();
        qv::TFFileEditor& editor = OpenPaged("doc.sfd", OnePage);
        if (c.Protected) editor.QVScore->SetProtected(true);
        AnswerPrintDialog(FilePath(c.Output));
        TBoxAnswers boxes;
        Form->APrint->trigger();
        if (c.Meanwhile) c.Meanwhile(*Form, editor);
        RunQueued();
        EXPECT_EQ(Offered.size(), c.Dialogs);
        EXPECT_FALSE(fs::exists(FilePath(c.Output)));
        EXPECT_TRUE(Form->FPrintJobs.empty());
        ASSERT_EQ(boxes.Texts.size(), c.Messages);
        if (c.Messages > 0) EXPECT_NE(boxes.Texts[0].find(c.Message), std::string::npos) << boxes.Texts[0];
    }
}

// The printer and options chosen last come back after a restart; a Cancel
// keeps what was stored, and stored values outside their choices are passed
// over.
TEST_F(PrintingTest, ThePrinterChosenLastIsOfferedAfterARestart) {
    OpenPaged("doc.sfd", OnePage);
    const fs::path pdf = FilePath("kept.pdf");
    AnswerPrintDialog(pdf);
    const auto chooseFile = Form->RunPrintDialog;
    Form->RunPrintDialog = [&](QPrintDialog& dialog) {
        QPrinter& printer = *dialog.printer();
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setColorMode(QPrinter::GrayScale);
        return chooseFile(dialog);
    };
    Form->APrint->trigger();
    RunQueued();
    ASSERT_TRUE(fs::exists(pdf));
    // A fresh main form offers the same printer and options; Cancel changes nothing.
    for (int restart = 0; restart < 2; ++restart) {
        Form.reset();
        MakeForm();
        QPrinter& printer = Form->Printer();
        EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
        EXPECT_EQ(printer.outputFileName().toStdString(), pdf.string());
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Letter);
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        EXPECT_EQ(printer.colorMode(), QPrinter::GrayScale);
        OpenPaged("doc.sfd", OnePage);
        Form->RunPrintDialog = [&](QPrintDialog& dialog) {
            Offered.push_back({0, 0, 0, dialog.printer()->outputFileName().toStdString()});
            dialog.printer()->setPageSize(QPageSize(QPageSize::A3));
            return static_cast<int>(QDialog::Rejected);
        };
        Form->APrint->trigger();
        EXPECT_EQ(Offered.back().FileName, pdf.string());
    }
    // Damaged values: a page size, a duplex mode and a colour out of range,
    // a printer that does not exist.
    Form.reset();
    {
        qv::TQVSettingsStore store(IniFile().string());
        store.WriteRegBool("Printer", "ToFile", false);
        store.WriteRegString("Printer", "PrinterName", "no such printer here");
        store.WriteRegInteger("Printer", "PageSize", 9999);
        store.WriteRegInteger("Printer", "Duplex", 77);
        store.WriteRegInteger("Printer", "ColorMode", -3);
    }
    MakeForm();
    const QPrinter plain(QPrinter::HighResolution);
    QPrinter& printer = Form->Printer();
    EXPECT_EQ(printer.printerName(), plain.printerName());
    EXPECT_EQ(printer.pageLayout().pageSize().id(), plain.pageLayout().pageSize().id());
    EXPECT_EQ(printer.duplex(), plain.duplex());
    EXPECT_EQ(printer.colorMode(), plain.colorMode());
}

TEST_F(PrintingTest, PreviewPrintsThroughTheGuard) {
    qv::TFFileEditor& editor = OpenPaged("doc.sfd", OnePage);
    const fs::path pdf = FilePath("preview.pdf");
    AnswerPrintDialog(pdf);
    int previews = 0;
    Form->RunPreview = [&](qv::TFPreviewModule& form) {
        ++previews;
        EXPECT_EQ(form.QVPreview->Score(), editor.QVScore.get());
        EXPECT_TRUE(form.APrint->isEnabled());
        form.APrint->trigger();
        return 0;
    };
    {
        // Protected: the guard's message, no dialog.
        editor.QVScore->SetProtected(true);
        TBoxAnswers boxes;
        Form->APreview->trigger();
        RunQueued();
        EXPECT_EQ(previews, 1);
        EXPECT_TRUE(Offered.empty());
        ASSERT_EQ(boxes.Texts.size(), 1u);
        EXPECT_NE(boxes.Texts[0].find("protected"), std::string::npos) << boxes.Texts[0];
    }
    // Unprotected: the preview's Print prints the previewed score, the job
    // title left as it was.
    editor.QVScore->SetProtected(false);
    Form->Printer().setDocName("earlier");
    Form->APreview->trigger();
    RunQueued();
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(Offered.size(), 1u);
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "1");
    EXPECT_EQ(PdfInfo(pdf, "Title"), "earlier");
}

} // namespace

} // namespace qvtest
