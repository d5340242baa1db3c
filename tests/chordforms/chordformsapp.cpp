// The chord form tests run under a QApplication with the layout engine, the
// editing operations and the file converters installed, as the program is at
// start (the English language file is loaded by the environment of
// tests/support/languageenvironment.cpp).
#include <QApplication>

#include "editor/chords/chordtokens.h"
#include "tests/support/programapplication.h"

namespace qvtest {

QGuiApplication* MakeTestApplication(int& argc, char** argv) {
    QApplication* application = MakeProgramApplication(argc, argv);
    // Chord symbols are named as the program names them.
    qv::InstallChordTokens();
    return application;
}

} // namespace qvtest
