#include "platform/base/extended.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace qv {

double ExtendedToDouble(const uint8_t* bytes) {
    uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | bytes[i];
    const uint16_t se = static_cast<uint16_t>(bytes[8] | (bytes[9] << 8));
    const bool negative = (se & 0x8000) != 0;
    const int exponent = se & 0x7FFF;

    double result;
    if (exponent == 0x7FFF) {
        // Infinity when the fraction (below the integer bit) is zero, else NaN.
        if ((mantissa & 0x7FFFFFFFFFFFFFFFull) == 0)
            result = std::numeric_limits<double>::infinity();
        else
            result = std::numeric_limits<double>::quiet_NaN();
    } else if (mantissa == 0) {
        result = 0.0;
    } else {
        // value = mantissa * 2^(exponent - 16383 - 63); denormals use exponent 1.
        const int e = (exponent == 0 ? 1 : exponent) - 16383 - 63;
        // Round the 64-bit significand to 53 bits, ties to even, taking the
        // target's subnormal range into account.
        const int lead = 63 - std::countl_zero(mantissa); // index of the top set bit
        const int valueExp = e + lead;                    // exponent of the top bit
        int keep = 53;
        if (valueExp < -1022) keep = 53 - (-1022 - valueExp); // subnormal double
        if (keep <= 0) {
            // Below half the smallest subnormal, or at most exactly half of it.
            const bool aboveHalf = keep == 0 && (mantissa & ~(1ull << lead)) != 0;
            result = aboveHalf ? std::ldexp(1.0, -1074) : 0.0;
        } else {
            const int drop = lead + 1 - keep;
            uint64_t m = mantissa;
            int shift = e;
            if (drop > 0) {
                const uint64_t rest = m & ((1ull << drop) - 1);
                const uint64_t half = 1ull << (drop - 1);
                m >>= drop;
                if (rest > half || (rest == half && (m & 1))) ++m;
                shift += drop;
            }
            result = std::ldexp(static_cast<double>(m), shift);
        }
    }
    return negative ? -result : result;
}

void DoubleToExtended(double value, uint8_t* bytes) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & 0xFFFFFFFFFFFFFull;

    uint64_t mantissa = 0;
    int e = 0;
    if (exponent == 0x7FF) {
        e = 0x7FFF;
        mantissa = 0x8000000000000000ull | (fraction << 11);
    } else if (exponent == 0) {
        if (fraction != 0) {
            // Subnormal double: normalise into the wider exponent range.
            const int lead = 63 - std::countl_zero(fraction);
            mantissa = fraction << (63 - lead);
            e = -1074 + lead + 16383;
        }
    } else {
        mantissa = 0x8000000000000000ull | (fraction << 11);
        e = exponent - 1023 + 16383;
    }
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(mantissa >> (8 * i));
    const uint16_t se = static_cast<uint16_t>(e | (negative ? 0x8000 : 0));
    bytes[8] = static_cast<uint8_t>(se);
    bytes[9] = static_cast<uint8_t>(se >> 8);
}

} // namespace qv
