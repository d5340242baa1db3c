// A fixture that makes the main form in temporary folders: its settings in
// a temporary INI file, the XDG folders pointing into the same temporary
// folder, the program folder the build's (language files, fonts, catalogs).
#pragma once

#include <gtest/gtest.h>

#include "editor/shell/programmodule.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QDir>
#include <QImage>

#include <filesystem>
#include <memory>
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
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((Folder / "config").string()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((Folder / "data").string()));
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString((Folder / "runtime").string()));
    }
    void TearDown() override {
        Form.reset();
        std::error_code error;
        fs::remove_all(Folder, error);
    }

    // The settings file the form reads and writes.
    fs::path IniFile() const { return Folder / "config" / "Quavertone7.ini"; }
    // A path for the test's own files.
    fs::path FilePath(const std::string& name) const { return Folder / "files" / name; }

    // Makes the main form (not shown) with these command-line arguments.
    qv::TFProgramModule& MakeForm(std::vector<std::string> arguments = {}) {
        qv::TQVShellStart start;
        start.SettingsFile = IniFile().string();
        start.ProgramFolder = std::string(QV_PROGRAM_DIR) + "/";
        start.Arguments = std::move(arguments);
        Form = std::make_unique<qv::TFProgramModule>(start);
        return *Form;
    }

    fs::path Folder;
    std::unique_ptr<qv::TFProgramModule> Form;
};

// Writes a picture of a widget to build/pages/shell/NAME.png.
inline bool SaveShellGrab(QWidget& widget, const std::string& name) {
    const QString dir = QString(QV_PAGES_DIR) + "/shell";
    QDir().mkpath(dir);
    return widget.grab().toImage().save(dir + "/" + QString::fromStdString(name) + ".png");
}

} // namespace qvtest
