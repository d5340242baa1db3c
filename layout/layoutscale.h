// Rounding of layout values: offsets stored at 100 % scaled by the
// column's scale, kept inside what a layout item's fields hold.
#pragma once

#include "layout/columnlayoutcontext.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qv {

// Round(v) limited to the 32-bit range (0 for a value that is no number).
inline int32_t RoundToI32(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int32_t>(Round(std::clamp(v, -2147483648.0, 2147483647.0)));
}

// An offset given at 100 %: Round(v x Scale / 100).
inline int32_t ScaledOffset(const ColumnLayoutContext& ctx, double v) { return RoundToI32(v * ctx.Scale / 100); }

} // namespace qv
