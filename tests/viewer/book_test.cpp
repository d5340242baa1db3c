// The book file: its tokens and levels, the tree the reader builds, and the
// limits on what it reads.
#include <gtest/gtest.h>

#include "viewer/book.h"

#include <QStandardItemModel>

#include <string>
#include <vector>

namespace {

using qv::FindBookKeyword;
using qv::ScanBookTokens;

TEST(BookKeywords, FoundIgnoringCaseAndOthersAreZero) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"caption", 1}, {"ELEMENT", 2}, {"Name", 3}, {"kInD", 4}, {"list", 5}, {"width", 6},
        {"xml", 0},     {"", 0},        {"names", 0}, {"nam", 0},
    };
    for (const auto& [name, index] : cases) EXPECT_EQ(FindBookKeyword(name), index) << name;
}

} // namespace
