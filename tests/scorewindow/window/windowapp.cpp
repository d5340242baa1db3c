// The widget tests run under a QApplication with the music fonts registered
// and the layout engine installed.
#include <gtest/gtest.h>

#include <QApplication>

#include "layout/layoutengine.h"
#include "platform/graphics/fonts.h"

namespace {

class TWidgetEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "quavertone-window-tests";
        static char* argv[] = {name, nullptr};
        FApplication = new QApplication(argc, argv);
        qv::RegisterMusicFonts(QV_PROGRAM_DIR);
        // Scores lay themselves out from their construction on.
        qv::InstallLayoutEngine();
    }
    void TearDown() override { delete FApplication; }

private:
    QApplication* FApplication = nullptr;
};

const auto* Environment = ::testing::AddGlobalTestEnvironment(new TWidgetEnvironment);

} // namespace
