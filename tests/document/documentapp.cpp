// The document tests run under a QApplication with the layout engine, the
// editing operations and the file converters installed, and the English
// language file loaded, as the program is at start.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/programapplication.h"

#include "controls/language/language.h"

#include <memory>

namespace qvtest {

QGuiApplication* MakeTestApplication(int& argc, char** argv) { return MakeProgramApplication(argc, argv); }

} // namespace qvtest

namespace {

class TLanguageEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        FLanguage = std::make_unique<qv::TECLanguage>(nullptr, QV_PROGRAM_DIR "/Quavertone7");
        FLanguage->ApplyLanguage("ENU");
    }
    void TearDown() override { FLanguage.reset(); }

private:
    std::unique_ptr<qv::TECLanguage> FLanguage;
};

const auto* Environment = ::testing::AddGlobalTestEnvironment(new TLanguageEnvironment);

} // namespace
