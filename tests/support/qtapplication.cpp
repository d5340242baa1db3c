// Tests that draw or measure need a GUI application (fonts, images) and the
// music fonts registered from the program folder, as the programs do at start.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "platform/graphics/fonts.h"

// A test program that shows widgets defines this to make a QApplication
// (which draws as well); the others get a QGuiApplication.
QCoreApplication* MakeWidgetApplication(int& argc, char** argv) __attribute__((weak));

namespace {

class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "quavertone-tests";
        static char* argv[] = {name, nullptr};
        FApplication = MakeWidgetApplication ? MakeWidgetApplication(argc, argv) : new QGuiApplication(argc, argv);
        qv::RegisterMusicFonts(QV_PROGRAM_DIR);
    }
    void TearDown() override { delete FApplication; }

private:
    QCoreApplication* FApplication = nullptr;
};

const auto* Environment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

} // namespace
