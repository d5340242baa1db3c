// The control tests make widgets: they run under a QApplication, which
// takes the place of the plain GUI application of the test support.
#include <QApplication>

namespace qvtest {

QGuiApplication* MakeTestApplication(int& argc, char** argv) {
    return new QApplication(argc, argv);
}

} // namespace qvtest
