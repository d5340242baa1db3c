// Tests that draw or measure need a GUI application (fonts, images) and the
// music fonts registered from the program folder, as the programs do at start.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "platform/graphics/fonts.h"

namespace qvtest {

// The application a test program runs under. A program whose tests make
// widgets defines its own (a QApplication), which takes this one's place.
__attribute__((weak)) QGuiApplication* MakeTestApplication(int& argc, char** argv) {
    return new QGuiApplication(argc, argv);
}

} // namespace qvtest

namespace {

class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "quavertone-tests";
        static char* argv[] = {name, nullptr};
        FApplication = qvtest::MakeTestApplication(argc, argv);
        qv::RegisterMusicFonts(QV_PROGRAM_DIR);
    }
    void TearDown() override { delete FApplication; }

private:
    QCoreApplication* FApplication = nullptr;
};

const auto* Environment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

} // namespace
