// The controls' tests show widgets (score windows, popups): the test
// environment makes a QApplication for them.
#include <QApplication>

QCoreApplication* MakeWidgetApplication(int& argc, char** argv) {
    return new QApplication(argc, argv);
}
