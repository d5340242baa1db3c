// A fixture that makes the main form in temporary folders: its settings in
// a temporary INI file, the XDG folders pointing into the same temporary
// folder, the program folder the build's (language files, fonts, catalogs).
#pragma once

#include <gtest/gtest.h>

#include "controls/messageblock.h"
#include "controls/pages/pagecontrol.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/programmodule.h"
#include "tests/document/testhost.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QImage>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvtest {

namespace fs = std::filesystem;

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = TestTempPath("qv-shell-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(Folder);
        fs::create_directories(Folder / "config");
        fs::create_directories(Folder / "data");
        fs::create_directories(Folder / "runtime");
        fs::create_directories(Folder / "files");
        // The runtime folder is only used when it is the user's alone.
        fs::permissions(Folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((Folder / "config").string()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((Folder / "data").string()));
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString((Folder / "runtime").string()));
        // The reopen thumbnails' pictures (and other cached files) stay in
        // the test's folder.
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((Folder / "cache").string()));
        // The main form's sound goes to the null output: a machine without a
        // sound card plays as one with a card does.
        qputenv("QV_AUDIO_OUTPUT", "null");
    }
    void TearDown() override {
        AnswerTimer.reset();
        Form.reset();
        std::error_code error;
        fs::remove_all(Folder, error);
    }

    // The settings file the form reads and writes.
    fs::path IniFile() const { return Folder / "config" / "Quavertone7.ini"; }
    // A path for the test's own files.
    fs::path FilePath(const std::string& name) const { return Folder / "files" / name; }

    // The program folder the form is made with: the build's, unless a test
    // gives one of its own (ProgramDirWithout).
    std::string ProgramDir = std::string(QV_PROGRAM_DIR) + "/";
    // A program folder of the test's: the build's files linked in, less the
    // named top-level entries.
    std::string ProgramDirWithout(const std::vector<std::string>& left) {
        const fs::path folder = Folder / "program";
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(QV_PROGRAM_DIR)) {
            const std::string name = entry.path().filename().string();
            if (std::find(left.begin(), left.end(), name) == left.end())
                fs::create_symlink(entry.path(), folder / name);
        }
        return folder.string() + "/";
    }
    // A program folder of the test's with a language file for each code (the
    // English one's copy), so that those languages are offered.
    std::string ProgramDirWithLanguages(const std::vector<std::string>& codes) {
        ProgramDir = ProgramDirWithout({});
        AddLanguageFiles(codes);
        return ProgramDir;
    }
    // The same in the test's own program folder made already.
    void AddLanguageFiles(const std::vector<std::string>& codes) {
        for (const std::string& code : codes)
            fs::copy_file(fs::path(QV_PROGRAM_DIR) / "Quavertone7.ENU.lrf",
                          fs::path(ProgramDir) / ("Quavertone7." + code + ".lrf"), fs::copy_options::overwrite_existing);
    }

    // The desktop's languages the form starts with (unset: the system's).
    std::optional<QStringList> DesktopLanguages;

    // Makes the main form (not shown) with these command-line arguments.
    int PrintDialogsShown = 0;

    qv::TFProgramModule& MakeForm(std::vector<std::string> arguments = {}) {
        qv::TQVShellStart start;
        start.SettingsFile = IniFile().string();
        start.ProgramFolder = ProgramDir;
        start.Arguments = std::move(arguments);
        start.DesktopLanguages = DesktopLanguages;
        // No test waits on the print dialog: it is cancelled and counted
        // unless a test answers it itself.
        start.RunPrintDialog = [this](QPrintDialog&) {
            ++PrintDialogsShown;
            return 0;
        };
        Form = std::make_unique<qv::TFProgramModule>(start);
        return *Form;
    }

    // A document form on the main form, in a tab of its own, made active.
    // With a file name it is `name` in the test's folder (not written).
    qv::TFFileEditor& AddDocument(const std::string& name, bool modified, bool hasFileName = true) {
        auto* editor = new qv::TFFileEditor(*Form);
        if (hasFileName) {
            fs::create_directories(FilePath(name).parent_path());
            if (!fs::exists(FilePath(name))) WriteTestScore(FilePath(name), 2);
            editor->SetHasFileName(true);
            editor->SetFileName(FilePath(name).string());
        }
        editor->Modified = modified;
        Form->FEditors.push_back(editor);
        Form->FActiveEditor = editor;
        auto* sheet = new qv::TECTabSheet(Form->PCFiles);
        sheet->SetCaption(QString::fromStdString(name));
        return *editor;
    }

    // Answers the next message boxes by clicking their buttons, first
    // answer first (mrYes, mrNo, mrCancel, mrOk); records their texts.
    void AnswerBoxes(std::deque<int> answers) {
        Answers = std::move(answers);
        if (!AnswerTimer) {
            AnswerTimer = std::make_unique<QTimer>();
            AnswerTimer->setInterval(10);
            QObject::connect(AnswerTimer.get(), &QTimer::timeout, [this] { ClickAnswer(); });
        }
        AnswerTimer->start();
    }
    void ClickAnswer() {
        auto* box = dynamic_cast<qv::TFMessageBlock*>(QApplication::activeModalWidget());
        if (!box || Answers.empty()) return;
        const int answer = Answers.front();
        Answers.pop_front();
        const char* name = answer == qv::mrYes ? "BYes" : answer == qv::mrNo ? "BNo" : answer == qv::mrOk ? "BOk" : "BCancel";
        BoxTexts.push_back(box->windowTitle().toStdString());
        std::string lines;
        for (const std::string& line : box->Lines()) lines += (lines.empty() ? "" : " ") + line;
        BoxMessages.push_back(lines);
        if (auto* button = box->findChild<QPushButton*>(name)) button->click();
        else box->done(qv::mrCancel);
    }

    fs::path Folder;
    std::unique_ptr<qv::TFProgramModule> Form;
    std::deque<int> Answers;
    std::vector<std::string> BoxTexts;
    // The answered boxes' texts, their wrapped lines joined by blanks.
    std::vector<std::string> BoxMessages;
    std::unique_ptr<QTimer> AnswerTimer;
};

// Writes a picture of a widget to build/pages/shell/NAME.png.
inline bool SaveShellGrab(QWidget& widget, const std::string& name) {
    const QString dir = QString(QV_PAGES_DIR) + "/shell";
    QDir().mkpath(dir);
    return widget.grab().toImage().save(dir + "/" + QString::fromStdString(name) + ".png");
}

} // namespace qvtest
