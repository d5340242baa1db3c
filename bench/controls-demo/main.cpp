// A window that shows the controls of the library, one tab per family, to try
// them by hand on X11 and Wayland. Not installed.
#include "demopages.h"

#include <QApplication>
#include <QTabWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTabWidget window;
    window.setWindowTitle("Quavertone controls");
    for (const auto& [name, build] : qvdemo::DemoPages())
        window.addTab(build(&window), QString::fromStdString(name));
    window.resize(900, 640);
    window.show();
    return app.exec();
}
