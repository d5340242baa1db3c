// A QApplication with the layout engine, the editing operations and the file
// converters installed, as the program has them at start: the test
// application of the test programs of the document form and the shell.
#pragma once

#include <QApplication>

#include "editing/editing.h"
#include "interchange/interchange.h"
#include "layout/layoutengine.h"

namespace qvtest {

inline QApplication* MakeProgramApplication(int& argc, char** argv) {
    auto* application = new QApplication(argc, argv);
    qv::InstallLayoutEngine();
    qv::InstallEditing();
    qv::InstallInterchange();
    return application;
}

} // namespace qvtest
