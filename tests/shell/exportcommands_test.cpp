// The File menu's export commands: the protection guard, no document, the
// document form's exports reached, and the HTML5 page dialog with a stand-in
// page writer.
#include "tests/shell/shellfixture.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "editor/shell/html5export.h"
#include "model/score.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <fstream>
#include <sstream>

namespace qvtest {
namespace {

// Runs the export actions with their dialogs replaced by callbacks, so that what a command reached
// can be read from Requests and DialogsShown. Document installs the callbacks for saving and PDF
// options on a new editor; they note the call and return false, which cancels it. The HTML5 dialog
// goes through the form's ExecExportDialog, which a test sets itself before triggering the
// actions. The last test builds that dialog directly and follows a page from the writer to the
// file.
class ExportFixture : public ShellFixture {
protected:
    // The document's save dialog, picture and PDF options are counted and cancelled.
    qv::TFFileEditor& Document(const std::string& name = "Song.sfd") {
        auto& editor = AddDocument(name, false);
        editor.SaveServices.ChooseFile = [this](qv::TFFileEditor::TSaveRequest& request) {
            // The filter tells the exports apart, since image and audio both come through this
            // callback.
            Requests.push_back(request.Filter);
            return false;
        };
        editor.SaveServices.PdfOptions = [this](qv::TFFileEditor::TPdfOptions&) {
            Requests.push_back("pdf");
            return false;
        };
        return editor;
    }
    std::vector<std::string> Requests;
    int DialogsShown = 0;
};

TEST_F(ExportFixture, AProtectedDocumentGetsOnlyTheProtectionMessage) {
    auto& form = MakeForm();
    // The comma operator counts the call and then returns 0, the value of QDialog::Rejected.
    form.ExecExportDialog = [this](QDialog&) { return ++DialogsShown, 0; };
    Document().QVScore->SetProtected(true);
    for (QAction* action : {form.AExportImage, form.AExportPDF, form.AExportAudio, form.AExportHTML5}) {
        // Cleared for each action, so the comparison below means exactly one message per action
        // and not a growing list.
        BoxTexts.clear();
        // The answer is set before the trigger because the box opens while the action runs.
        AnswerBoxes({qv::mrOk});
        action->trigger();
        EXPECT_EQ(BoxTexts, std::vector<std::string>{"Protected document"}) << action->objectName().toStdString();
    }
    EXPECT_TRUE(Requests.empty());
    EXPECT_EQ(DialogsShown, 0);
}

TEST_F(ExportFixture, TheExportsReachTheDocumentFormOrDoNothingWithoutOne) {
    auto& form = MakeForm();
    std::unique_ptr<qv::TFExportHTML5> shown;
    form.ExecExportDialog = [&](QDialog& dialog) {
        ++DialogsShown;
        // A cast to a reference throws std::bad_cast if another kind of dialog arrives, so a wrong
        // one can't go unnoticed.
        auto& html5 = dynamic_cast<qv::TFExportHTML5&>(dialog);
        // With no document, starting must leave the page empty and both output buttons disabled.
        html5.BBStart->click();
        EXPECT_TRUE(html5.MFile->document()->isEmpty());
        EXPECT_FALSE(html5.BBSave->isEnabled());
        EXPECT_FALSE(html5.BBUpload->isEnabled());
        return 0;
    };
    for (QAction* action : {form.AExportImage, form.AExportPDF, form.AExportAudio, form.AExportHTML5})
        action->trigger();
    EXPECT_TRUE(Requests.empty());
    // Of the four actions, only HTML5 opens its dialog without a document; the other three end
    // without a request or a message.
    EXPECT_EQ(DialogsShown, 1);
    EXPECT_TRUE(BoxTexts.empty());

    Document();
    form.AExportImage->trigger();
    form.AExportAudio->trigger();
    // Stops here unless both requests came, as the next lines index them.
    ASSERT_EQ(Requests.size(), 2u);
    // The image filter is only searched for one of its patterns, while the audio filter is
    // compared whole.
    EXPECT_NE(Requests[0].find("*.jpg"), std::string::npos) << Requests[0];
    EXPECT_EQ(Requests[1], "MP3 (*.mp3)");
    EXPECT_TRUE(form.AExportAudio->isEnabled());
}

TEST_F(ExportFixture, TheFileMenuHoldsTheCommands) {
    auto& form = MakeForm();
    qv::TECMenuItem* file = form.MMProgramModule->Item()->Find("MIFile");
    ASSERT_NE(file, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < file->GetCount(); ++i) names.push_back(file->GetItem(i)->objectName().toStdString());
    // The exports stand in the Export submenu, mail and publishing after it.
    const auto at = std::find(names.begin(), names.end(), "MIExport");
    // The range and the index below are both taken from this iterator, so it must point at an
    // entry.
    ASSERT_NE(at, names.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 4),
              (std::vector<std::string>{"MIExport", "MIMailTo", "MIPublishSite", "MIPublishQuavertone"}));
    // The image command may stand only in the submenu, not directly in the File menu as well.
    EXPECT_EQ(std::count(names.begin(), names.end(), "MIExportImage"), 0);
    // The names were gathered in menu order, so the distance from the start is the item's index: a
    // name found at position 5 belongs to GetItem(5).
    qv::TECMenuItem* exports = file->GetItem(int(at - names.begin()));
    EXPECT_EQ(exports->Caption(), "Export");
    std::vector<std::string> exportNames, captions;
    for (int i = 0; i < exports->GetCount(); ++i) {
        exportNames.push_back(exports->GetItem(i)->objectName().toStdString());
        captions.push_back(exports->GetItem(i)->Caption().toStdString());
    }
    EXPECT_EQ(exportNames, (std::vector<std::string>{"MIExportImage", "MIExportPDF", "MIExportAudio", "MIExportHTML5"}));
    EXPECT_EQ(captions, (std::vector<std::string>{"to Image", "to PDF", "to Audio", "to HTML5"}));
    EXPECT_EQ(form.AMailTo->text(), "Mail to..");
    // These two actions are invisible although their items are in the lists checked above, so the
    // order holds for hidden entries too.
    EXPECT_FALSE(form.AExportHTML5->isVisible());
    EXPECT_FALSE(form.APublishQuavertone->isVisible());
}

TEST_F(ExportFixture, TheHtml5PageComesFromThePageWriterAndIsSavedAsHtml) {
    auto& form = MakeForm();
    Document();
    std::vector<int> calls;
    form.ExportPageHTML5 = [&](qv::TQVWindow&, std::vector<std::string>& lines, int page, int scaleX, int scaleY) {
        // Keeps the arguments, so the test can check that the dialog asked for page 0 at a scale
        // of 125 both ways.
        calls = {page, scaleX, scaleY};
        lines = {"<!DOCTYPE html>", "<canvas id=\"page\"></canvas>", "</html>"};
    };
    qv::TFExportHTML5 dialog(form);
    std::vector<std::string> messages;
    dialog.Message = [&](const std::string&, const std::string& text, uint16_t) {
        messages.push_back(text);
        // Every question gets No, and its text is kept for the count at the end.
        return int(qv::mrNo);
    };
    std::string chosen = FilePath("page.htm").string();
    dialog.ChooseSaveFile = [&](const std::string&) { return chosen; };
    EXPECT_FALSE(dialog.BBUpload->isEnabled());
    dialog.BBStart->click();
    EXPECT_EQ(calls, (std::vector<int>{0, 125, 125}));
    // In the text box the lines are joined by a bare line feed with none after the last; the saved
    // file below has CR LF after every line, the last included.
    EXPECT_EQ(dialog.MFile->toPlainText(), "<!DOCTYPE html>\n<canvas id=\"page\"></canvas>\n</html>");
    EXPECT_TRUE(dialog.BBSave->isEnabled());
    EXPECT_TRUE(dialog.BBUpload->isEnabled());
    dialog.show();
    SaveShellGrab(dialog, "html5export");

    // Upload only saves; the file is named ".html".
    dialog.BBUpload->click();
    // The chosen name was page.htm, yet only page.html may appear.
    EXPECT_FALSE(fs::exists(FilePath("page.htm")));
    // Binary mode keeps the CR LF pairs as they were written on platforms that translate line
    // ends.
    std::ifstream in(FilePath("page.html"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "<!DOCTYPE html>\r\n<canvas id=\"page\"></canvas>\r\n</html>\r\n");
    EXPECT_FALSE(dialog.BBSave->isEnabled());

    // Closing with a page not saved offers the save; No to replacing keeps the file.
    dialog.BBStart->click();
    dialog.BBClose->click();
    // The list is never cleared, so this counts the whole test: one question in all. It was
    // answered No, so the page still counts as unsaved although the dialog has closed.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(dialog.PageUnsaved);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
} // namespace qvtest
