// The fixed names of the twelve pitch classes, C = 0, as the diagram tools
// name a string's note when the chord does not spell it.
#pragma once

#include <array>
#include <string_view>

namespace qv {

const std::array<std::string_view, 12>& PitchClassNames();
// The name of a pitch class, any integer taken modulo 12.
std::string_view PitchClassName(int pitchClass);

} // namespace qv
