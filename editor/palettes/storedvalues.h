// Stored values of the palettes: a number outside the range its control
// takes reads as the default, so a damaged or hand-edited settings file
// never puts a palette into a state its buttons cannot show.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

class TQVSettingsStore;

// The integer `name` of `section`, or `defaultValue` when it is missing or
// outside low..high.
int32_t ReadRangedInteger(const TQVSettingsStore& store, const std::string& section, const std::string& name,
                          int32_t low, int32_t high, int32_t defaultValue);

} // namespace qv
