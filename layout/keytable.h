// A table from keys (the address of an object of the score or the layout,
// with a few bits of kind beside it) to small values, for the steps that
// would otherwise search a list of every part or staff for each part or
// staff: an open table that finds a key at once however many it holds and
// keeps its storage from one use to the next (a layout done again allocates
// nothing).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// The key of an address with a kind of KindBits bits beside it.
template <int KindBits = 0> uint64_t TableKey(const void* address, unsigned kind = 0) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address)) << KindBits | kind;
}

template <class T> class TQVKeyTable {
public:
    void Clear() {
        for (const uint32_t slot : FUsed)
            FSlots[slot] = Empty;
        FUsed.clear();
        FEntries.clear();
    }
    size_t Size() const { return FEntries.size(); }

    // The value under the key; nil when the table has none.
    T* Find(uint64_t key) {
        if (FSlots.empty()) return nullptr;
        const size_t mask = FSlots.size() - 1;
        for (size_t slot = Hash(key) & mask; FSlots[slot] != Empty; slot = (slot + 1) & mask)
            if (FEntries[FSlots[slot]].Key == key) return &FEntries[FSlots[slot]].Value;
        return nullptr;
    }
    // Puts the value under the key unless the key has one already: true
    // when it did.
    bool Add(uint64_t key, const T& value) {
        if (Find(key)) return false;
        if ((FEntries.size() + 1) * 2 > FSlots.size()) Grow();
        FEntries.push_back({key, value});
        Insert(static_cast<uint32_t>(FEntries.size() - 1));
        return true;
    }

private:
    static constexpr uint32_t Empty = 0xFFFFFFFFu;
    struct TEntry {
        uint64_t Key;
        T Value;
    };
    static size_t Hash(uint64_t key) {
        key ^= key >> 33;
        key *= 0xFF51AFD7ED558CCDull;
        key ^= key >> 33;
        return static_cast<size_t>(key);
    }
    void Insert(uint32_t i) {
        const size_t mask = FSlots.size() - 1;
        size_t slot = Hash(FEntries[i].Key) & mask;
        while (FSlots[slot] != Empty)
            slot = (slot + 1) & mask;
        FSlots[slot] = i;
        FUsed.push_back(static_cast<uint32_t>(slot));
    }
    void Grow() {
        FSlots.assign(std::max<size_t>(64, FSlots.size() * 2), Empty);
        FUsed.clear();
        for (uint32_t i = 0; i < FEntries.size(); ++i)
            Insert(i);
    }
    std::vector<TEntry> FEntries;
    std::vector<uint32_t> FSlots;
    std::vector<uint32_t> FUsed;
};

} // namespace qv
