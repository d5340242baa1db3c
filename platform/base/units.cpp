/*
 * Rounds through floor and remainder, halves to even: -2.5 has floor -3, which is odd, so it gives
 * -2.
 */
#include "platform/base/units.h"

#include <cmath>

namespace qv {

int64_t Round(double value) {
    const double floor = std::floor(value);
    const double diff = value - floor;
    double result = floor;
    if (diff > 0.5) result = floor + 1.0;
    else if (diff == 0.5) result = std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
    return static_cast<int64_t>(result);
}

} // namespace qv
