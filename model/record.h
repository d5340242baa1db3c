// A fixed data record held as bytes, with little-endian field access at byte
// offsets. Reads past the end give 0 and writes past the end are ignored, so a
// record read from an older, shorter layout keeps working.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qv {

// Multi-byte access is built from U8 and SetU8, which hold the bounds checks. A field that
// straddles the end is therefore handled per byte: SetU32 at Size() - 2 stores its low two bytes
// and drops the rest. Access through Data() has no such check.
class TQVRecord {
public:
    explicit TQVRecord(size_t size = 0) : FBytes(size, 0) {}

    size_t Size() const { return FBytes.size(); }
    uint8_t* Data() { return FBytes.data(); }
    const uint8_t* Data() const { return FBytes.data(); }
    const std::vector<uint8_t>& Bytes() const { return FBytes; }
    // Keeps the leading bytes and cuts or zero-fills the tail. The storage may move, so pointers
    // from Data() must be fetched again.
    void Resize(size_t size) { FBytes.resize(size, 0); }
    void Clear() { std::fill(FBytes.begin(), FBytes.end(), 0); }
    // The size counts as well: a record with extra zero bytes is not equal to the shorter one.
    bool operator==(const TQVRecord&) const = default;

    uint8_t U8(size_t offset) const { return offset < FBytes.size() ? FBytes[offset] : 0; }
    int8_t I8(size_t offset) const { return static_cast<int8_t>(U8(offset)); }
    // The bytes 34 12 (hex) give 0x1234.
    uint16_t U16(size_t offset) const { return static_cast<uint16_t>(U8(offset) | (U8(offset + 1) << 8)); }
    int16_t I16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
    uint32_t U32(size_t offset) const {
        // Widened to 32 unsigned bits before the shift, since a set top bit would not fit a signed
        // int.
        return static_cast<uint32_t>(U16(offset)) | (static_cast<uint32_t>(U16(offset + 2)) << 16);
    }
    int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
    float Single(size_t offset) const;
    double Double(size_t offset) const;
    double Extended(size_t offset) const;
    bool Bit(size_t offset, int bit) const { return (U8(offset) >> bit) & 1; }

    void SetU8(size_t offset, uint8_t v) {
        if (offset < FBytes.size()) FBytes[offset] = v;
    }
    void SetI8(size_t offset, int8_t v) { SetU8(offset, static_cast<uint8_t>(v)); }
    void SetU16(size_t offset, uint16_t v) {
        SetU8(offset, static_cast<uint8_t>(v));
        SetU8(offset + 1, static_cast<uint8_t>(v >> 8));
    }
    void SetI16(size_t offset, int16_t v) { SetU16(offset, static_cast<uint16_t>(v)); }
    void SetU32(size_t offset, uint32_t v) {
        SetU16(offset, static_cast<uint16_t>(v));
        SetU16(offset + 2, static_cast<uint16_t>(v >> 16));
    }
    void SetI32(size_t offset, int32_t v) { SetU32(offset, static_cast<uint32_t>(v)); }
    void SetSingle(size_t offset, float v);
    void SetDouble(size_t offset, double v);
    void SetExtended(size_t offset, double v);
    void SetBit(size_t offset, int bit, bool on) {
        // bit must be 0 to 7 within the byte at offset, as a larger one drops out of the 8-bit
        // mask. The other seven bits are written back unchanged.
        const uint8_t mask = static_cast<uint8_t>(1u << bit);
        SetU8(offset, on ? (U8(offset) | mask) : (U8(offset) & ~mask));
    }

private:
    std::vector<uint8_t> FBytes;
};

} // namespace qv
