// The forms and messages of the test programs take their texts from the
// English language file the build wrote beside the programs, as the program
// loads it at start.
#include <gtest/gtest.h>

#include "controls/language/language.h"

#include <memory>

namespace {

class TLanguageEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        FLanguage = std::make_unique<qv::TECLanguage>(nullptr, QV_PROGRAM_DIR "/Quavertone7");
        FLanguage->ApplyLanguage("ENU");
        ASSERT_TRUE(FLanguage->DataLoaded()) << "the build writes Quavertone7.ENU.lrf";
    }
    void TearDown() override { FLanguage.reset(); }

private:
    std::unique_ptr<qv::TECLanguage> FLanguage;
};

const auto* LanguageEnvironmentEnvironment = ::testing::AddGlobalTestEnvironment(new TLanguageEnvironment);

} // namespace
