// The shell tests run under a QApplication with the layout engine, the
// editing operations and the file converters installed, as the program is
// at start.
#include <gtest/gtest.h>

#include <QApplication>

#include "editing/editing.h"
#include "interchange/interchange.h"
#include "layout/layoutengine.h"

namespace qvtest {

QGuiApplication* MakeTestApplication(int& argc, char** argv) {
    auto* application = new QApplication(argc, argv);
    qv::InstallLayoutEngine();
    qv::InstallEditing();
    qv::InstallInterchange();
    return application;
}

} // namespace qvtest
