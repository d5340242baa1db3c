// The editor program's entry.
#include "editor/shell/programmodule.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    qv::TQVShellStart start;
    start.SettingsFile = qv::TQVSettingsStore::ProgramFileName();
    start.ProgramFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    for (int i = 1; i < argc; ++i) start.Arguments.push_back(argv[i]);
    qv::TFProgramModule form(start);
    form.show();
    return application.exec();
}
