// Portable codec for the 80-bit extended float (1 sign bit, 15-bit exponent
// with bias 16383, 64-bit significand with an explicit integer bit), as stored
// little-endian in records. Every double converts to an extended exactly; an
// extended converts to the nearest double (ties to even), overflowing to an
// infinity and underflowing to a denormal or zero.
#pragma once

#include <cstdint>

namespace qv {

constexpr int ExtendedSize = 10;

double ExtendedToDouble(const uint8_t* bytes);
void DoubleToExtended(double value, uint8_t* bytes);

} // namespace qv
