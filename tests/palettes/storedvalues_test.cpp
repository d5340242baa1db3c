/*
 * Checks that a stored integer reads back as itself inside its range, and as the default when it
 * is below, above, missing or not a number, using a settings file of its own that is removed
 * before and after.
 */
#include "editor/palettes/storedvalues.h"

#include "controls/settings/settingsstore.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(StoredValuesTest, AValueOutsideItsRangeReadsAsTheDefault) {
    const auto file = qvtest::TestTempPath("storedvalues.ini");
    std::filesystem::remove(file);
    qv::TQVSettingsStore store(file.string());
    store.WriteRegInteger("Notes", "Inside", 4);
    store.WriteRegInteger("Notes", "Below", -1);
    store.WriteRegInteger("Notes", "Above", 12);
    store.WriteRegString("Notes", "Text", "many");
    struct Case { const char* name; int expected; };
    for (const Case& c : {Case{"Inside", 4}, Case{"Below", 7}, Case{"Above", 7}, Case{"Missing", 7}, Case{"Text", 7}})
        EXPECT_EQ(qv::ReadRangedInteger(store, "Notes", c.name, 0, 11, 7), c.expected) << c.name;
    // Both limits belong to the range, so a range of one value still accepts it.
    EXPECT_EQ(qv::ReadRangedInteger(store, "Notes", "Inside", 4, 4, 0), 4);
    std::filesystem::remove(file);
}

} // namespace
