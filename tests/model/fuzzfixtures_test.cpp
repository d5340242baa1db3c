// Every file the fuzz target keeps (seeds and inputs that once broke the
// reader) is read by the normal build: refused or read, never a crash.
#include "model/score.h"
#include "model/scoreview.h"
#include "platform/base/exception.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;

TEST(FuzzFixtures, EveryKeptInputIsReadSafely) {
    const std::filesystem::path dir = std::filesystem::path(QV_TEST_DATA_DIR) / "fuzz";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        TQVMemoryStream data;
        data.LoadFromFile(entry.path().string());
        TQVScore score;
        TQVScoreView view;
        view.SetScore(&score);
        try {
            score.LoadFromStream(data);
        } catch (const EQVError&) {
            continue;
        }
        TQVMemoryStream again;
        score.SaveToStream(again);
        again.SetPosition(0);
        TQVScore copy;
        EXPECT_NO_THROW(copy.LoadFromStream(again)) << entry.path();
    }
    EXPECT_GT(files, 0);
}
