/*
 * Checks rounding to the nearest integer with halves going to the even neighbour: 2.5 gives 2 and
 * 3.5 gives 4.
 */
#include "platform/base/units.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(Units, RoundHalvesToEven) {
    const std::pair<double, int64_t> cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},   {3.5, 4},  {-0.5, 0},
                                                {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3},
                                                {7.0, 7},  {1e9 + 0.5, 1000000000}};
    for (auto [v, r] : cases) EXPECT_EQ(Round(v), r) << v;
}
