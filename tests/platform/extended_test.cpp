/*
 * Checks the conversions between double and the 10-byte extended format in both directions,
 * against fixed byte images, by round trips through Encode, and with hand-built values that no
 * double can hold.
 */
#include "platform/base/extended.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace qv;

namespace {
using Bytes = std::array<uint8_t, 10>;

Bytes Encode(double v) {
    Bytes b{};
    DoubleToExtended(v, b.data());
    return b;
}
} // namespace

// Byte images as the original platform stores them.
TEST(Extended, KnownImages) {
    struct Case {
        double value;
        Bytes bytes;
    };
    // Bytes 0 to 7 are the significand, low byte first, with its leading 1 stored as the top bit;
    // bytes 8 and 9 are the exponent plus 0x3FFF, with the sign on top. So 2970 = 0xB9A gives B9
    // A0 at the high end, and its exponent 11 gives 0x400A.
    const Case cases[] = {
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00}},
        {1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {-1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xBF}},
        {2.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x40}},
        {0.5, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F}},
        {3.0, {0, 0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0x40}},
        {100.0, {0, 0, 0, 0, 0, 0, 0, 0xC8, 0x05, 0x40}},
        {2970.0, {0, 0, 0, 0, 0, 0, 0xA0, 0xB9, 0x0A, 0x40}},
        {0.1, {0x00, 0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Encode(c.value), c.bytes) << c.value;
        EXPECT_EQ(ExtendedToDouble(c.bytes.data()), c.value) << c.value;
    }
}

TEST(Extended, DoublesRoundTripExactly) {
    // The two ldexp values are subnormal as doubles but within the normal exponent range of the
    // wider format.
    const double values[] = {1e-300, -1e300, 123456.789, std::ldexp(1.0, -1074), std::ldexp(1.0, -1030) * 3,
                             std::numeric_limits<double>::max(), -std::numeric_limits<double>::min(), 210.0,
                             297.0, -0.0};
    for (double v : values) {
        const Bytes b = Encode(v);
        const double back = ExtendedToDouble(b.data());
        EXPECT_EQ(back, v);
        // -0.0 == 0.0 holds, so the comparison above would not notice a lost sign.
        EXPECT_EQ(std::signbit(back), std::signbit(v));
    }
    const Bytes inf = Encode(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isinf(ExtendedToDouble(inf.data())));
    const Bytes nan = Encode(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(ExtendedToDouble(nan.data())));
}

TEST(Extended, WiderValuesRoundToNearestEven) {
    // 1 + 2^-53 exactly halfway between 1 and the next double: ties to even (1).
    Bytes half = {0, 0x04, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    // The significand has 11 bits more than a double's; 0x400 is exactly half of the 0x800 step.
    EXPECT_EQ(ExtendedToDouble(half.data()), 1.0);
    // A little more than halfway rounds up.
    Bytes above = {1, 0x04, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    EXPECT_EQ(ExtendedToDouble(above.data()), 1.0 + std::ldexp(1.0, -52));
    // Beyond the double range: infinity; far below: zero.
    Bytes huge = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F};
    // The exponent 0x7FFE means 2^16383, while doubles end below 2^1024.
    EXPECT_TRUE(std::isinf(ExtendedToDouble(huge.data())));
    Bytes tiny = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00};
    // This is 2^-16382, far under the smallest subnormal double, 2^-1074.
    EXPECT_EQ(ExtendedToDouble(tiny.data()), 0.0);
}
