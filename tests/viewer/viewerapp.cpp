// The viewer's tests run under a QApplication with the layout engine, the
// editing operations and the file readers installed, as the program is at
// start; the web pane shares the window's drawing contexts.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/programapplication.h"

namespace qvtest {

QGuiApplication* MakeTestApplication(int& argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return MakeProgramApplication(argc, argv);
}

} // namespace qvtest
