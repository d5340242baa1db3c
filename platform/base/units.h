// Arithmetic shared by the whole program: rounding as the stored values
// expect it, and the one screen resolution every conversion uses.
#pragma once

#include <cmath>
#include <cstdint>

namespace qv {

// Every conversion between lengths and pixels assumes a 96 ppi screen,
// whatever the real screen is.
constexpr int PixelsPerInch = 96;

// Rounds to the nearest integer; halves go to the even neighbour (2.5 -> 2,
// 3.5 -> 4): the default rounding of the floating-point unit, which the
// program never changes.
inline int64_t Round(double value) { return static_cast<int64_t>(std::nearbyint(value)); }

} // namespace qv
