// The chord form tests run under a QApplication with the layout engine, the
// editing operations and the file converters installed, as the program is at
// start (the English language file is loaded by the environment of
// tests/support/languageenvironment.cpp).
#include <QApplication>

#include "tests/support/programapplication.h"

namespace qvtest {

QGuiApplication* MakeTestApplication(int& argc, char** argv) { return MakeProgramApplication(argc, argv); }

} // namespace qvtest
