// Numbers of the layout records: held to the widths their fields have.
#pragma once

#include "platform/base/units.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qv {

// A real rounded half to even into a 32-bit field; 0 for what is not a number.
inline int32_t RoundI32(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int32_t>(Round(std::clamp(v, -2.0e9, 2.0e9)));
}

// A value held to a signed 32-bit or 16-bit field.
inline int32_t ClampI32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
inline int16_t ClampI16(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

// A value held to an unsigned 16-bit field.
inline uint16_t ClampU16(int64_t v) {
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 0xFFFF));
}

// The two halves of a packed pair of 16-bit values.
inline int LeftOf(uint32_t pair) {
    return static_cast<int>(pair & 0xFFFF);
}
inline int RightOf(uint32_t pair) {
    return static_cast<int>(pair >> 16);
}

} // namespace qv
