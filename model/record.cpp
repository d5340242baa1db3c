/*
 * Stores floating-point fields through the integer and byte accessors, so that the bounds rule and
 * the byte order of the record hold for them too.
 */
#include "model/record.h"

#include "platform/base/extended.h"

#include <bit>

namespace qv {

float TQVRecord::Single(size_t offset) const { return std::bit_cast<float>(U32(offset)); }

void TQVRecord::SetSingle(size_t offset, float v) { SetU32(offset, std::bit_cast<uint32_t>(v)); }

double TQVRecord::Double(size_t offset) const {
    // The low half comes first: 1.0 is stored as 0 at offset and 0x3FF00000 at offset + 4.
    return std::bit_cast<double>(static_cast<uint64_t>(U32(offset)) | (static_cast<uint64_t>(U32(offset + 4)) << 32));
}

void TQVRecord::SetDouble(size_t offset, double v) {
    const auto bits = std::bit_cast<uint64_t>(v);
    SetU32(offset, static_cast<uint32_t>(bits));
    SetU32(offset + 4, static_cast<uint32_t>(bits >> 32));
}

double TQVRecord::Extended(size_t offset) const {
    uint8_t b[ExtendedSize];
    // Copied byte by byte, so that bytes past the end read as 0.
    for (int i = 0; i < ExtendedSize; ++i) b[i] = U8(offset + i);
    return ExtendedToDouble(b);
}

void TQVRecord::SetExtended(size_t offset, double v) {
    uint8_t b[ExtendedSize];
    DoubleToExtended(v, b);
    for (int i = 0; i < ExtendedSize; ++i) SetU8(offset + i, b[i]);
}

} // namespace qv
