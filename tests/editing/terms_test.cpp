/*
 * Checks that a term lookup asks the score's handler first and then answers repeats from the
 * score's own table.
 */
#include "model/score.h"
#include "services.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace qv;

TEST(Terms, GetTermCachesTheHandlersAnswers) {
    qvtest::TInstalledServices services;
    TQVScore score;
    int asked = 0;
    score.OnGetTerms = [&](TQVObject*, int kind, const std::string& text, int& v1, int& v2, std::string& data) {
        ++asked;
        EXPECT_EQ(kind, 1);
        if (text != "rit.") return 0;
        v1 = 1;
        v2 = -20;
        data = "C0";
        return 2;
    };
    int v1 = 0, v2 = 0;
    std::string data;
    // Only the first line reaches the handler and names the entry.
    EXPECT_EQ(score.GetTerm(1, {"rit.", "second line"}, v1, v2, data), 2);
    EXPECT_EQ(score.GetTerm(1, {"unknown"}, v1, v2, data), 0);
    // Cleared so the values compared below must come from the table, not the first call.
    v1 = v2 = 0;
    data.clear();
    EXPECT_EQ(score.GetTerm(1, {"rit."}, v1, v2, data), 2);
    EXPECT_EQ(std::make_tuple(v1, v2, data), std::make_tuple(1, -20, std::string("C0")));
    EXPECT_EQ(asked, 2);
    // The refused "unknown" leaves no entry.
    ASSERT_EQ(score.Terms().size(), 1u);
    EXPECT_EQ(score.Terms()[0].Name, "rit.");
    // An empty text yields 0 without a handler call, so the count stays 2.
    EXPECT_EQ(score.GetTerm(1, {}, v1, v2, data), 0);
    // The same term in another letter case is found in the table.
    EXPECT_EQ(score.GetTerm(1, {"RIT."}, v1, v2, data), 2);
    EXPECT_EQ(asked, 2);
}
