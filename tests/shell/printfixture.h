// What the print and preview tests share: paged scores opened in tabs, the
// print dialog answered with a PDF file, and the PDF files read back with
// pdfinfo and pdftoppm (poppler-utils).
#pragma once

#include "tests/shell/documentfixture.h"

#include "scorewindow/drawpage.h"

#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>

#include <string>
#include <vector>

namespace qvtest {

class PrintFixture : public DocumentFixture {
protected:
    // Measures of the test score (40 a page) that make these page counts.
    static constexpr int OnePage = 20;
    static constexpr int FivePages = 270;
    static constexpr int TenPages = 560;

    // Opens a score of `measures` measures in a tab of its own; the active document.
    qv::TFFileEditor& OpenPaged(const std::string& name, int measures) {
        if (!Form) MakeForm();
        WriteTestScore(FilePath(name), measures);
        EXPECT_TRUE(Form->OpenDocument(FilePath(name).string(), false));
        return *Form->ActiveEditor();
    }

    // What the print dialog offered: its page range and the printer's "to" page.
    struct TOffered {
        int Min = 0, Max = 0, To = 0;
        std::string FileName; // the printer's output file when it opened
    };
    std::vector<TOffered> Offered;

    // Answers the print dialog with a PDF file and pages from..to (0: all).
    void AnswerPrintDialog(const fs::path& file, int from = 0, int to = 0) {
        Form->RunPrintDialog = [this, file, from, to](QPrintDialog& dialog) {
            QPrinter& printer = *dialog.printer();
            Offered.push_back({dialog.minPage(), dialog.maxPage(), printer.toPage(),
                               printer.outputFileName().toStdString()});
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(file.string()));
            if (from > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(from, to);
            }
            return static_cast<int>(QDialog::Accepted);
        };
    }

    // Lets the queued print jobs run.
    static void RunQueued() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    // The standard output of a program of poppler-utils; empty when it failed.
    static std::string Poppler(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            ADD_FAILURE() << program.toStdString() << " failed (poppler-utils installed?)";
            return {};
        }
        return process.readAllStandardOutput().toStdString();
    }
    // One "Name: value" line of pdfinfo.
    static std::string PdfInfo(const fs::path& file, const std::string& name) {
        const std::string info = Poppler("pdfinfo", {QString::fromStdString(file.string())});
        const size_t at = info.find(name + ":");
        if (at == std::string::npos) return {};
        size_t start = info.find_first_not_of(' ', at + name.size() + 1);
        return info.substr(start, info.find('\n', start) - start);
    }
    // Pictures of the PDF's pages in build/pages/shell/NAME-N.png.
    static void PdfPictures(const fs::path& file, const std::string& name) {
        const QString dir = QString(QV_PAGES_DIR) + "/shell";
        QDir().mkpath(dir);
        Poppler("pdftoppm", {"-r", "40", "-png", QString::fromStdString(file.string()), dir + "/" + QString::fromStdString(name)});
    }
};

} // namespace qvtest
