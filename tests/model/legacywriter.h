// Builds score files of the two older layouts field by field, for the tests
// of their reader: blocks with their length written back, records of a
// length byte (or word) and their bytes, and records filled at offsets.
#pragma once

#include "platform/base/streams.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace qvtest {

// The bytes of one record, set field by field at their offsets.
class TRecordBytes {
public:
    explicit TRecordBytes(size_t size = 0, uint8_t code = 0) : FBytes(size, 0) {
        if (size > 0) FBytes[0] = code;
    }
    TRecordBytes& U8(size_t at, uint8_t value) {
        Grow(at + 1);
        FBytes[at] = value;
        return *this;
    }
    TRecordBytes& I16(size_t at, int value) {
        U8(at, static_cast<uint8_t>(value));
        return U8(at + 1, static_cast<uint8_t>(value >> 8));
    }
    TRecordBytes& I32(size_t at, int32_t value) {
        I16(at, value & 0xFFFF);
        return I16(at + 2, static_cast<int>(static_cast<uint32_t>(value) >> 16));
    }
    const std::vector<uint8_t>& Bytes() const { return FBytes; }

private:
    void Grow(size_t size) {
        if (FBytes.size() < size) FBytes.resize(size, 0);
    }
    std::vector<uint8_t> FBytes;
};

class TLegacyWriter {
public:
    qv::TQVMemoryStream S;

    TLegacyWriter& U8(uint8_t v) {
        S.WriteU8(v);
        return *this;
    }
    TLegacyWriter& U16(uint16_t v) {
        S.WriteU16(v);
        return *this;
    }
    TLegacyWriter& I32(int32_t v) {
        S.WriteI32(v);
        return *this;
    }
    TLegacyWriter& Ext(double v) {
        S.WriteExtended(v);
        return *this;
    }
    // A stream string: u16 count and the bytes as they stand.
    TLegacyWriter& Str(const std::string& text) {
        S.WriteU16(static_cast<uint16_t>(text.size()));
        S.WriteBuffer(text.data(), text.size());
        return *this;
    }
    TLegacyWriter& List(std::initializer_list<std::string> lines) {
        S.WriteU16(static_cast<uint16_t>(lines.size()));
        for (const std::string& line : lines) Str(line);
        return *this;
    }
    // A byte length and the bytes.
    TLegacyWriter& Rec(const TRecordBytes& record) {
        S.WriteU8(static_cast<uint8_t>(record.Bytes().size()));
        S.WriteBytes(record.Bytes());
        return *this;
    }
    TLegacyWriter& Rec(std::initializer_list<uint8_t> bytes) { return Rec(Bytes(bytes)); }
    // A u16 length and the bytes.
    TLegacyWriter& WordRec(const TRecordBytes& record) {
        S.WriteU16(static_cast<uint16_t>(record.Bytes().size()));
        S.WriteBytes(record.Bytes());
        return *this;
    }
    TLegacyWriter& WordRec(std::initializer_list<uint8_t> bytes) { return WordRec(Bytes(bytes)); }

    // A block: its marker, the u32 length (written back by End) and the
    // section count.
    int64_t Begin(uint8_t marker, uint16_t sections) {
        S.WriteU8(marker);
        const int64_t at = S.Position();
        S.WriteU32(0);
        S.WriteU16(sections);
        return at;
    }
    void End(int64_t at) {
        const int64_t end = S.Position();
        S.SetPosition(at);
        S.WriteU32(static_cast<uint32_t>(end - at - 4));
        S.SetPosition(end);
    }

    std::vector<uint8_t> Data() const { return S.Data(); }

private:
    static TRecordBytes Bytes(std::initializer_list<uint8_t> bytes) {
        TRecordBytes record;
        size_t i = 0;
        for (uint8_t b : bytes) record.U8(i++, b);
        return record;
    }
};

} // namespace qvtest
