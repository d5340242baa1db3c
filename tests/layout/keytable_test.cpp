// The open table the layout looks parts, staves and voices up in instead of
// searching a list of them all.
#include "layout/keytable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qv;

TEST(KeyTable, EachKeyKeepsTheValueItWasFirstGivenThroughGrowingAndClearing) {
    TQVKeyTable<int> table;
    std::vector<char> objects(1000); // a thousand addresses side by side
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 1000; ++i)
            EXPECT_TRUE(table.Add(TableKey(&objects[i]), i + round));
        EXPECT_EQ(table.Size(), 1000u);
        EXPECT_FALSE(table.Add(TableKey(&objects[7]), -1));
        for (int i = 0; i < 1000; ++i) {
            const int* value = table.Find(TableKey(&objects[i]));
            ASSERT_NE(value, nullptr) << i;
            EXPECT_EQ(*value, i + round);
        }
        const char elsewhere = 0;
        EXPECT_EQ(table.Find(TableKey(&elsewhere)), nullptr);
        table.Clear();
        EXPECT_EQ(table.Size(), 0u);
        EXPECT_EQ(table.Find(TableKey(&objects[0])), nullptr);
        EXPECT_EQ(table.Find(TableKey(&objects[999])), nullptr);
    }
}

TEST(KeyTable, AnAddressWithEachKindIsAKeyOfItsOwnAndNilIsAnAddressToo) {
    const int a = 0;
    const int b = 0;
    struct Key {
        const void* Address;
        unsigned Kind;
    };
    const Key keys[] = {{nullptr, 0}, {nullptr, 3}, {&a, 0}, {&a, 1}, {&a, 2}, {&a, 3}, {&b, 0}, {&b, 2}};
    TQVKeyTable<int> table;
    int n = 0;
    for (const Key& key : keys)
        EXPECT_TRUE(table.Add(TableKey<2>(key.Address, key.Kind), n++));
    n = 0;
    for (const Key& key : keys) {
        const int* value = table.Find(TableKey<2>(key.Address, key.Kind));
        ASSERT_NE(value, nullptr) << n;
        EXPECT_EQ(*value, n++);
    }
    EXPECT_EQ(table.Find(TableKey<2>(&b, 1)), nullptr);
    EXPECT_EQ(table.Find(TableKey<2>(nullptr, 1)), nullptr);
}

} // namespace
