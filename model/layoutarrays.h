// The per-system, per-row, per-measure and per-page adjustment arrays that
// pieces and parts keep for the layout, stored as a u16 count and the values.
#pragma once

#include "platform/base/streams.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace qv {

template <class T>
class TQVLayoutArray {
    static_assert(std::is_integral_v<T> && sizeof(T) <= 4);

public:
    int Count() const { return static_cast<int>(FValues.size()); }
    bool Empty() const { return FValues.empty(); }
    // 0 past the end.
    T Get(int index) const { return index >= 0 && index < Count() ? FValues[index] : T{0}; }
    // Grows the array with zeros until index exists.
    void Set(int index, T value) {
        if (index < 0) return;
        EnsureCount(index + 1);
        FValues[index] = value;
    }
    void EnsureCount(int count) {
        if (count > Count()) FValues.resize(count, T{0});
    }
    void Clear() { FValues.clear(); }
    std::vector<T>& Values() { return FValues; }
    const std::vector<T>& Values() const { return FValues; }
    bool operator==(const TQVLayoutArray&) const = default;

    // u16 count and the values; a count of 0 for an empty array.
    void Write(TQVStream& stream) const {
        const int count = std::min(Count(), 0xFFFF);
        stream.WriteU16(static_cast<uint16_t>(count));
        for (int i = 0; i < count; ++i) WriteValue(stream, FValues[i]);
    }
    void Read(TQVStream& stream) {
        const uint16_t count = stream.ReadU16();
        ReadValues(stream, count);
    }
    // The values only, the count given by the caller.
    void WriteValues(TQVStream& stream, int count) const {
        for (int i = 0; i < count; ++i) WriteValue(stream, Get(i));
    }
    void ReadValues(TQVStream& stream, int count) {
        stream.CheckAvailable(static_cast<uint64_t>(count), sizeof(T));
        FValues.assign(count, T{0});
        for (int i = 0; i < count; ++i) FValues[i] = ReadValue(stream);
    }

private:
    static void WriteValue(TQVStream& stream, T v) {
        if constexpr (sizeof(T) == 1) stream.WriteU8(static_cast<uint8_t>(v));
        else if constexpr (sizeof(T) == 2) stream.WriteU16(static_cast<uint16_t>(v));
        else stream.WriteU32(static_cast<uint32_t>(v));
    }
    static T ReadValue(TQVStream& stream) {
        if constexpr (sizeof(T) == 1) return static_cast<T>(stream.ReadU8());
        else if constexpr (sizeof(T) == 2) return static_cast<T>(stream.ReadU16());
        else return static_cast<T>(stream.ReadU32());
    }

    std::vector<T> FValues;
};

// The system alignment of a piece or part: one alignment byte and one 32-bit
// value per system, the two growing together. Stored as a u16 count, the
// count bytes followed by count zero bytes, and (in a later section, without
// a count of its own) the count values.
class TQVSystemAlignment {
public:
    int Count() const { return FBytes.Count(); }
    uint8_t GetByte(int index) const { return FBytes.Get(index); }
    int32_t GetValue(int index) const { return FValues.Get(index); }
    void Set(int index, uint8_t align, int32_t value) {
        if (index < 0) return;
        FBytes.Set(index, align);
        FValues.Set(index, value);
    }
    void Clear() {
        FBytes.Clear();
        FValues.Clear();
    }
    bool operator==(const TQVSystemAlignment&) const = default;

    void WriteBytes(TQVStream& stream) const {
        const int count = std::min(Count(), 0xFFFF);
        stream.WriteU16(static_cast<uint16_t>(count));
        FBytes.WriteValues(stream, count);
        for (int i = 0; i < count; ++i) stream.WriteU8(0);
    }
    void ReadBytes(TQVStream& stream) {
        const uint16_t count = stream.ReadU16();
        stream.CheckAvailable(count, 2);
        FBytes.ReadValues(stream, count);
        stream.Skip(count);
        FValues.Clear();
        FValues.EnsureCount(count);
    }
    void WriteValues(TQVStream& stream) const { FValues.WriteValues(stream, std::min(Count(), 0xFFFF)); }
    void ReadValues(TQVStream& stream) { FValues.ReadValues(stream, Count()); }

private:
    TQVLayoutArray<uint8_t> FBytes;
    TQVLayoutArray<int32_t> FValues;
};

} // namespace qv
