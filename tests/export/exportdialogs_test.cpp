// The "Export options" dialogs: what they store and read back, the page
// range kept in order, the resolution's bounds, the PDF printer list; the
// main form's documents exporting through them; grabs of the three.
#include "tests/shell/documentfixture.h"

#include "tests/document/testhost.h"

#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "editor/export/exportdialogs.h"
#include "editor/export/exportimage.h"
#include "scorewindow/drawpage.h"
#include "tests/support/tempdir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace qvtest {
namespace {

using namespace qv;
namespace fs = std::filesystem;

// Gives each test an empty folder with its own settings file. Dialogs made one after another in a
// test share the store, which is how the tests see what an earlier dialog left behind.
class ExportDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = TestTempPath("qv-export-dialogs");
        // A run that was cut short may have left its folder; old settings in it would break the
        // checks of the defaults.
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        Store = std::make_unique<TQVSettingsStore>((Folder / "settings.ini").string());
    }
    void TearDown() override {
        // The store is destroyed before its folder is removed, so it cannot touch a file that is
        // already gone. The error code keeps a failed removal from throwing out of the teardown.
        Store.reset();
        std::error_code error;
        fs::remove_all(Folder, error);
    }
    fs::path Folder;
    std::unique_ptr<TQVSettingsStore> Store;
};

// Saves a picture of the dialog under the pages folder, creating the folder if needed. The dialog
// is left showing, and the callers go on to operate it.
void Grab(QWidget& dialog, const char* name) {
    const QString dir = QString(QV_PAGES_DIR) + "/export";
    QDir().mkpath(dir);
    dialog.show();
    EXPECT_TRUE(dialog.grab().toImage().save(dir + "/" + name + ".png"));
}

TEST_F(ExportDialogsTest, PictureOptionsStoredOnOkOnly) {
    {
        TFExportSetting dialog(*Store);
        EXPECT_EQ(dialog.windowTitle(), "Export options");
        // The defaults: 24 bit, quality 50, all pages, 300 dpi.
        EXPECT_EQ(dialog.GetPixelFormat(), 1);
        EXPECT_EQ(dialog.GetQuality(), 50);
        EXPECT_EQ(dialog.GetPageRange(), 0);
        EXPECT_EQ(dialog.GetResolution(), 300);
        EXPECT_FALSE(dialog.GetDoublePage());
        EXPECT_FALSE(dialog.GetOneFile());
        // The page count bounds both page boxes, so it is set before any page is entered.
        dialog.SetPageCount(5);
        // 3 is both option bits together, quality (2) and pixel format (1), so the grab shows both
        // groups.
        dialog.ShowOptions(3);
        Grab(dialog, "picture-options");
        dialog.RB8Bit->setChecked(true);
        dialog.TBQuality->setValue(80);
        dialog.Range.RBPages->setChecked(true);
        // The last page is entered before the first, because a first page beyond the last would
        // drag the last one along. With 4 and then 2 the boxes never cross.
        dialog.Range.ETo->setValue(4);
        dialog.Range.EFrom->setValue(2);
        dialog.CBResolution->setCurrentText("600");
        dialog.CBDoublePage->setChecked(true);
        dialog.CBOneFile->setChecked(true);
        dialog.BBOk->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // The fallback -1 is no value the dialog stores, so a missing key fails here instead of
    // passing for the 0 of the 8 bit choice.
    EXPECT_EQ(Store->ReadRegInteger("ExportSetting", "PixelFormat", -1), 0);
    EXPECT_EQ(Store->ReadRegInteger("ExportSetting", "Quality", -1), 80);
    EXPECT_EQ(Store->ReadRegInteger("ExportSetting", "PageRange", -1), 1);
    EXPECT_EQ(Store->ReadRegInteger("ExportSetting", "FromPage", -1), 2);
    EXPECT_EQ(Store->ReadRegInteger("ExportSetting", "ToPage", -1), 4);
    EXPECT_EQ(Store->ReadRegInteger("ExportSetting", "Scale", -1), 600);
    EXPECT_TRUE(Store->ReadRegBool("ExportSetting", "DoublePage", false));
    EXPECT_TRUE(Store->ReadRegBool("ExportSetting", "OneFile", false));
    // The window's bounds are kept in a section of their own, "FExportSetting", apart from the
    // options in "ExportSetting".
    EXPECT_FALSE(Store->ReadRegString("FExportSetting", "Bounds", "").empty());

    // Shown again as stored; Cancel keeps the stored options.
    {
        TFExportSetting dialog(*Store);
        dialog.SetPageCount(5);
        EXPECT_EQ(dialog.GetPixelFormat(), 0);
        EXPECT_EQ(dialog.GetFromPage(), 2);
        EXPECT_EQ(dialog.GetToPage(), 4);
        EXPECT_EQ(dialog.GetResolution(), 600);
        // A change made only to be cancelled: the store must still hold the 80 from the first
        // dialog, not 30.
        dialog.TBQuality->setValue(30);
        dialog.BBCancel->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(Store->ReadRegInteger("ExportSetting", "Quality", -1), 80);
}

TEST_F(ExportDialogsTest, ResolutionAndPagesWithinBounds) {
    TFExportSetting dialog(*Store);
    dialog.SetPageCount(5);
    // A resolution that is no number counts as 300; others are clamped to 25..1200.
    const std::pair<const char*, int> resolutions[] = {{"abc", 300}, {"", 300},   {"5000", 1200},
                                                       {"10", 25},   {"-3", 25}, {" 150 ", 150}};
    for (const auto& [text, value] : resolutions) {
        dialog.CBResolution->setCurrentText(text);
        EXPECT_EQ(dialog.GetResolution(), value) << text;
    }
    // OK shows the resolution used and stores it.
    dialog.CBResolution->setCurrentText("1500");
    // Calls the handler directly, without the button. The typed 1500 is replaced by 1200 in the
    // box as well as in the store, so the user sees the value that was used.
    dialog.BBOkClick();
    EXPECT_EQ(dialog.CBResolution->currentText(), "1200");
    EXPECT_EQ(Store->ReadRegInteger("ExportSetting", "Scale", -1), 1200);

    // The first page never passes the last one.
    dialog.Range.ETo->setValue(2);
    dialog.Range.EFrom->setValue(1);
    // The box being changed wins and the other follows: with pages 1 to 2, a first page of 4 lifts
    // the last page to 4. Below, with pages 3 to 4, a last page of 1 pulls the first page down to
    // 1.
    dialog.Range.EFrom->setValue(4);
    EXPECT_EQ(dialog.GetToPage(), 4);
    dialog.Range.EFrom->setValue(3);
    dialog.Range.ETo->setValue(1);
    EXPECT_EQ(dialog.GetFromPage(), 1);
    // Both go up to the page count: pages 5 to 5 of a five-page score.
    dialog.Range.ETo->setValue(9);
    dialog.Range.EFrom->setValue(9);
    EXPECT_EQ(dialog.GetFromPage(), 5);
    EXPECT_EQ(dialog.GetToPage(), 5);

    // What the file's format offers: quality (2), pixel format (1).
    for (int mask : {0, 1, 2, 3}) {
        dialog.ShowOptions(mask);
        // The dialog is not shown in this test, so isVisible would be false for both controls.
        // isVisibleTo asks whether the control would appear if the dialog did.
        EXPECT_EQ(dialog.TBQuality->isVisibleTo(&dialog), (mask & 2) != 0) << mask;
        EXPECT_EQ(dialog.RGFormat->isVisibleTo(&dialog), (mask & 1) != 0) << mask;
    }
}

TEST_F(ExportDialogsTest, StoredValuesOutsideTheListsReadAsDefaults) {
    const std::pair<const char*, int> stored[] = {{"PixelFormat", 7}, {"Quality", 3},  {"PageRange", 5},
                                                  {"FromPage", 9},    {"ToPage", -2},  {"Scale", 99999}};
    // The values are written before the dialog is made, since it takes its options from the store.
    // Stored values are treated differently from typed ones: a typed 5000 is clamped to 1200,
    // while a stored 99999 falls back to 300. In the same way the quality 3 becomes 50 and not the
    // nearest bound.
    for (const auto& [name, value] : stored) Store->WriteRegInteger("ExportSetting", name, value);
    Store->WriteRegString("FExportSetting", "Bounds", "-1500,-40,300,200");
    TFExportSetting dialog(*Store);
    dialog.SetPageCount(5);
    EXPECT_EQ(dialog.GetPixelFormat(), 1);
    EXPECT_EQ(dialog.GetQuality(), 50);
    EXPECT_EQ(dialog.GetPageRange(), 0);
    EXPECT_EQ(dialog.GetFromPage(), 1);
    EXPECT_EQ(dialog.GetToPage(), 5) << "a last page outside the score's pages reads as its last page";
    EXPECT_EQ(dialog.GetResolution(), 300);
    // A window stored left of the screen comes back to its edge.
    EXPECT_EQ(dialog.pos(), QPoint(-20, 0));
}

TEST_F(ExportDialogsTest, PdfPrintersAndRange) {
    // The names cover the filter: one without "PDF", one with it in capitals and one in small
    // letters, since the match ignores case.
    const QStringList printers = {"Laser in the hall", "Cute PDF Writer", "pdf24"};
    {
        TFPDFSetting dialog(*Store, printers);
        EXPECT_EQ(dialog.windowTitle(), "Export options");
        // Qt's own PDF output first, then the printers named with "PDF".
        ASSERT_EQ(dialog.CBPrinter->count(), 3);
        EXPECT_EQ(dialog.CBPrinter->itemText(0), "PDF file");
        EXPECT_EQ(dialog.CBPrinter->itemText(1), "Cute PDF Writer");
        EXPECT_EQ(dialog.CBPrinter->itemText(2), "pdf24");
        // An empty printer name stands for Qt's own PDF output, the first entry, and not for a
        // missing choice.
        EXPECT_EQ(dialog.GetPrinterName(), "");
        dialog.SetPageCount(5);
        // A first export offers the whole score: all pages, from the first
        // to the last.
        EXPECT_EQ(dialog.GetPageRange(), 0);
        EXPECT_EQ(dialog.GetFromPage(), 1);
        EXPECT_EQ(dialog.GetToPage(), 5);
        Grab(dialog, "pdf-options");
        dialog.CBPrinter->setCurrentIndex(2);
        dialog.Range.RBPages->setChecked(true);
        dialog.Range.ETo->setValue(5);
        dialog.Range.EFrom->setValue(5);
        EXPECT_EQ(dialog.GetPrinterName(), "pdf24");
        // Cancel stores the options too.
        dialog.BBCancel->click();
    }
    // What is stored is the position in the box, not the printer's name. It leads back to "pdf24"
    // below because the second dialog is given the same printers.
    EXPECT_EQ(Store->ReadRegInteger("PDFSetting", "Printer", -1), 2);
    EXPECT_EQ(Store->ReadRegInteger("PDFSetting", "PageRange", -1), 1);
    EXPECT_EQ(Store->ReadRegInteger("PDFSetting", "FromPage", -1), 5);
    EXPECT_EQ(Store->ReadRegInteger("PDFSetting", "ToPage", -1), 5);
    EXPECT_FALSE(Store->ReadRegString("PDFSettingForm", "Bounds", "").empty());
    {
        TFPDFSetting dialog(*Store, printers);
        dialog.SetPageCount(5);
        EXPECT_EQ(dialog.CBPrinter->currentIndex(), 2);
        EXPECT_EQ(dialog.GetPageRange(), 1);
        EXPECT_EQ(dialog.GetFromPage(), 5);
        // A three-page score: the stored pages lie outside and read as the
        // first and the last page.
        dialog.SetPageCount(3);
        EXPECT_EQ(dialog.GetFromPage(), 1);
        EXPECT_EQ(dialog.GetToPage(), 3);
    }

    // "Printer" 9 of 2 reads as the first; OK with none chosen takes the first.
    Store->WriteRegInteger("PDFSetting", "Printer", 9);
    // "Laser" is filtered out, so the box holds the built-in entry and "PDF printer", which makes
    // two.
    TFPDFSetting dialog(*Store, {"Laser", "PDF printer"});
    EXPECT_EQ(dialog.CBPrinter->count(), 2);
    EXPECT_EQ(dialog.CBPrinter->currentIndex(), 0);
    // Index -1 clears the selection in a combo box. OK still has to accept the dialog and fall
    // back to entry 0, whose printer name is empty.
    dialog.CBPrinter->setCurrentIndex(-1);
    dialog.BBOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.CBPrinter->currentIndex(), 0);
    EXPECT_EQ(dialog.GetPrinterName(), "");
}

TEST_F(ExportDialogsTest, MidiOptionStoredOnEveryClose) {
    {
        TFExportMIDI dialog(*Store);
        EXPECT_EQ(dialog.windowTitle(), "Export options");
        EXPECT_FALSE(dialog.CBMute->isChecked());
        Grab(dialog, "midi-options");
        dialog.CBMute->setChecked(true);
        // The box is ticked and the dialog cancelled, yet the tick must be in the store and show
        // up in the next dialog.
        dialog.BBCancel->click();
    }
    EXPECT_TRUE(Store->ReadRegBool("ExportMIDI", "Mute", false));
    TFExportMIDI dialog(*Store);
    EXPECT_TRUE(dialog.CBMute->isChecked());
}

TEST_F(ExportDialogsTest, EveryEnglishEntryFindsItsControl) {
    // The English file the build wrote beside the program.
    TECLanguage english(nullptr, QV_PROGRAM_DIR "/Quavertone7");
    english.ApplyLanguage("ENU");
    // Stops the test if the language file was not loaded, because the lookups below would then
    // fail for that reason alone.
    ASSERT_TRUE(english.DataLoaded());
    TFExportSetting picture(*Store);
    // An empty printer list is enough here, as only the texts of the controls are compared.
    TFPDFSetting pdf(*Store, {});
    TFExportMIDI midi(*Store);
    for (TECFormLanguage* language : {picture.FLExportSetting, pdf.FLPDFSetting, midi.FLExportMIDI}) {
        const TECApplyReport report = language->ApplyFormLanguage();
        EXPECT_TRUE(report.Found) << language->GetFormKey();
        // Each entry without a control becomes a failure of its own, so one run names every path
        // that has to be corrected.
        for (const std::string& path : report.Unset) ADD_FAILURE() << language->GetFormKey() << ": " << path;
    }
    // The texts as the program shows them.
    EXPECT_EQ(picture.RB8Bit->text(), " 8 bit");
    EXPECT_EQ(picture.Range.RGPageRange->title(), " Page range ");
    EXPECT_EQ(midi.CBMute->text(), "Do not save muted");
}

// --- the main form's documents -------------------------------------------------------------------------

class ExportServicesTest : public DocumentFixture {
protected:
    // A five-page score open in the main form; the export dialogs answered by `answer`.
    TFFileEditor& OpenFivePages(std::function<void(QDialog&)> answer) {
        MakeForm();
        // "x" is not a file that gets made; it only serves to find the test folder, which must
        // exist before the score is written into it.
        fs::create_directories(FilePath("x").parent_path());
        WriteTestScore(FilePath("five.sfd"), 270);
        EXPECT_TRUE(Form->OpenDocument(FilePath("five.sfd").string(), false));
        // Stands in for running the dialog: the answer operates the controls and its click on a
        // button sets the result that is returned. The answer is copied into the callback, because
        // the callback is used after this function has returned.
        Form->ExecExportDialog = [this, answer](QDialog& dialog) {
            Shown.push_back(dialog.metaObject()->className());
            answer(dialog);
            return dialog.result();
        };
        return *Form->ActiveEditor();
    }
    // The class names of the dialogs answered so far, in the order they came up.
    std::vector<std::string> Shown;
};

TEST_F(ExportServicesTest, PicturesThroughTheOptions) {
    // The dialog callback holds both variables by reference. The mask brings out what each export
    // offered, and -1 would show that no dialog came up; changing oneFile later alters the answer
    // for the exports that follow.
    int mask = -1;
    bool oneFile = true;
    TFFileEditor& editor = OpenFivePages([&](QDialog& shown) {
        // The cast to a reference throws if some other dialog is shown, so a wrong dialog cannot
        // pass unnoticed.
        auto& dialog = dynamic_cast<TFExportSetting&>(shown);
        mask = (dialog.TBQuality->isVisibleTo(&dialog) ? 2 : 0) | (dialog.RGFormat->isVisibleTo(&dialog) ? 1 : 0);
        dialog.Range.RBPages->setChecked(true);
        dialog.Range.ETo->setValue(4);
        dialog.Range.EFrom->setValue(2);
        // A low resolution keeps the pictures small, and 30 still lies above the lower bound of
        // 25.
        dialog.CBResolution->setCurrentText("30");
        dialog.CBDoublePage->setChecked(true);
        dialog.CBOneFile->setChecked(oneFile);
        dialog.BBOk->click();
    });
    // One file, pages 2 to 4, double: two pages wide, two rows.
    ASSERT_TRUE(editor.ExportPages(FilePath("pages.png").string(), false));
    EXPECT_EQ(mask, 1);
    const QImage picture(QString::fromStdString(FilePath("pages.png").string()));
    const TQVPage& page = *editor.QVScore->GetViewPage(0);
    // The page is measured in pixels at 96 to the inch and scaled to 30, dropping the fraction.
    // The doubling comes after the scaling: a width of 98 gives 30 and then 60, while doubling
    // first would give 61.
    const QSize size(page.GetPixelWidth() * 30 / 96, page.GetPixelHeight() * 30 / 96);
    EXPECT_EQ(picture.size(), QSize(2 * size.width(), 2 * size.height()));

    // The formats without a Qt writer are written too; JPEG offers the quality alone.
    for (const char* name : {"pages.gif", "pages.wmf", "pages.emf", "pages.jpg"}) {
        ASSERT_TRUE(editor.ExportPages(FilePath(name).string(), false)) << name;
        // The content is not decoded; a size above 1000 bytes only shows that something
        // substantial was written.
        EXPECT_GT(fs::file_size(FilePath(name)), 1000u) << name;
    }
    // The mask is that of the last export in the loop, so "pages.jpg" has to stay last in the
    // list.
    EXPECT_EQ(mask, 2);

    // Double pages a file each pair: pages 2 and 3, then page 4 alone.
    oneFile = false;
    ASSERT_TRUE(editor.ExportPages(FilePath("pair.png").string(), false));
    // A file is numbered by the first page it holds: 002 carries pages 2 and 3, which is why there
    // is no 003. Page 4 has no partner, so its picture is one page wide.
    EXPECT_EQ(QImage(QString::fromStdString(FilePath("pair.002.png").string())).size(),
              QSize(2 * size.width(), size.height()));
    EXPECT_EQ(QImage(QString::fromStdString(FilePath("pair.004.png").string())).size(), size);
    EXPECT_FALSE(fs::exists(FilePath("pair.003.png")));
    EXPECT_TRUE(BoxTexts.empty());
}

TEST_F(ExportServicesTest, APictureTooLargeIsReportedAndNotWritten) {
    TFFileEditor& editor = OpenFivePages([](QDialog& shown) {
        auto& dialog = dynamic_cast<TFExportSetting&>(shown);
        dialog.Range.RBAll->setChecked(true);
        // The highest resolution, with all five pages in one picture, is what pushes the size past
        // the limit.
        dialog.CBResolution->setCurrentText("1200");
        dialog.CBDoublePage->setChecked(false);
        dialog.CBOneFile->setChecked(true);
        dialog.BBOk->click();
    });
    // The answer to the message box is set up before the export, because the box opens while
    // ExportPages is running.
    TBoxAnswers answers({"BOk"});
    EXPECT_FALSE(editor.ExportPages(FilePath("huge.png").string(), false));
    EXPECT_FALSE(fs::exists(FilePath("huge.png")));
    // Exactly one message is expected, and the check also guards the access to the first text
    // below.
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_NE(answers.Texts[0].find("too large"), std::string::npos) << answers.Texts[0];
}

TEST_F(ExportServicesTest, PdfAndMidiOptionsReachTheForm) {
    TFFileEditor& editor = OpenFivePages([](QDialog& shown) {
        // One callback answers both dialogs, so it tries the casts to pointers, which give null
        // for the other type instead of throwing.
        if (auto* pdf = dynamic_cast<TFPDFSetting*>(&shown)) {
            EXPECT_EQ(pdf->CBPrinter->itemText(0), "PDF file");
            EXPECT_EQ(pdf->Range.ETo->maximum(), 5);
            pdf->Range.RBPages->setChecked(true);
            pdf->Range.ETo->setValue(3);
            pdf->Range.EFrom->setValue(2);
            pdf->BBOk->click();
        } else if (auto* midi = dynamic_cast<TFExportMIDI*>(&shown)) {
            midi->CBMute->setChecked(true);
            midi->BBOk->click();
        }
    });
    TFFileEditor::TPdfOptions pdf;
    // The page count is what the caller passes in; the range, the pages and the printer are read
    // back after the call.
    pdf.PageCount = 5;
    ASSERT_TRUE(editor.SaveServices.PdfOptions(pdf));
    EXPECT_TRUE(pdf.Range);
    EXPECT_EQ(pdf.FromPage, 2);
    EXPECT_EQ(pdf.ToPage, 3);
    EXPECT_EQ(pdf.Printer, "");
    bool skipMuted = false;
    ASSERT_TRUE(editor.SaveServices.MidiOptions(skipMuted));
    EXPECT_TRUE(skipMuted);
    // Each of the two calls brought up one dialog and no more.
    EXPECT_EQ(Shown.size(), 2u);
}

} // namespace
} // namespace qvtest
