// The main form of the shell benchmarks, made over a temporary folder: its
// settings file and the XDG config and data folders lie there, the program
// folder is the build's (language files, fonts, help). The folder goes with
// the form.
#pragma once

#include "editor/shell/programmodule.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace qvbench {

struct TBenchMainForm {
    QTemporaryDir Folder;
    std::unique_ptr<qv::TFProgramModule> Form;

    TBenchMainForm() {
        const QDir folder(Folder.path());
        folder.mkpath("config");
        folder.mkpath("data");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Folder.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Folder.filePath("data")));
        qv::TQVShellStart start;
        start.SettingsFile = Folder.filePath("config/Quavertone7.ini").toStdString();
        start.ProgramFolder = std::string(QV_PROGRAM_DIR) + "/";
        Form = std::make_unique<qv::TFProgramModule>(start);
    }

    // The form shown in its normal state at the given size, its first
    // layout and paint done.
    void Show(int width = 1280, int height = 800) {
        Form->setWindowState(Qt::WindowNoState);
        Form->resize(width, height);
        Form->show();
        QApplication::processEvents();
    }
};

// One main form for all the benchmarks of a program, made on first use and
// closed, its folder removed, as the application ends (the form's
// destructor still needs the application).
inline std::unique_ptr<TBenchMainForm> SharedBenchMainForm;

inline qv::TFProgramModule& SharedMainForm() {
    if (!SharedBenchMainForm) {
        SharedBenchMainForm = std::make_unique<TBenchMainForm>();
        qAddPostRoutine([] { SharedBenchMainForm.reset(); });
    }
    return *SharedBenchMainForm->Form;
}

} // namespace qvbench
