#include "model/marktypes.h"

#include "model/musichelpers.h"

#include <map>

namespace qv {

namespace {

struct TypeIds {
    std::vector<int> Own;
    std::vector<int> Reduced;
};

const std::vector<int> FontStyleIds = {25, 26, 27, 28, 29};

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const std::map<int, TypeIds>& Table() {
    static const std::map<int, TypeIds> table = [] {
        std::map<int, TypeIds> t;
        auto set = [&t](std::initializer_list<int> types, std::vector<int> own, std::vector<int> reduced) {
            for (int type : types) t[type] = {own, reduced};
        };
        const auto& fs = FontStyleIds;
        set({1, 3, 8, 70, 71, 72, 133, 150, 151}, {1, 2, 7}, {1, 2, 7});
        set({2}, Join({{1, 2, 12, 13, 7, 8}, fs}), Join({{1, 2, 12, 13, 7, 8}, fs}));
        set({4}, Join({{1, 2, 13, 8}, fs, {81, 82, 80, 83, 120}}), Join({{1, 2, 13, 8}, fs}));
        set({6}, Join({{1, 2, 13, 7, 8}, fs, {64, 67, 65, 96, 75}}), Join({{1, 2, 13, 7, 8}, fs}));
        set({7, 155, 156, 157, 158, 159}, {1, 94}, {1, 94});
        set({9}, {62}, {62});
        set({27}, Join({{1, 2, 8}, fs, {94, 91, 92, 95, 96, 75}}), Join({{1, 2, 8}, fs, {94}}));
        set({28}, Join({{1, 2, 8}, fs, {92, 93, 95}}), Join({{1, 2, 8}, fs, {92}}));
        set({37, 45}, {1, 2}, {1, 2});
        set({40, 41, 124, 135, 160, 162, 175, 210}, {}, {});
        set({42}, Join({{1, 2, 12, 13, 8}, fs, {76, 77}}), Join({{1, 2, 13, 8}, fs, {76, 77}}));
        set({46}, {1, 2, 7, 22}, {1, 2, 7, 22});
        set({50, 121, 125}, {1, 2, 7, 75}, {1, 2, 7});
        set({85}, {1, 2, 12, 48, 42, 63, 43, 44, 22, 24}, {1, 2, 22, 24});
        set({111}, {1, 2, 5, 47}, {1, 2});
        set({112}, {1, 2, 22, 75}, {1, 2, 22});
        set({113}, {1, 2, 98, 12, 48, 7, 48, 5, 75, 70}, {1, 2, 98, 7, 70});
        set({114, 115}, {1, 2, 98, 7, 75, 70}, {1, 2, 98, 7, 70});
        set({116}, {1, 2, 98, 7, 47, 75}, {1, 2, 98, 7});
        set({117, 131, 132}, {1, 2, 7, 69, 75}, {1, 2, 7});
        set({118}, {1, 2, 98, 12, 48, 13, 22, 24, 47, 48, 131}, {1, 2, 98, 13, 22, 24});
        set({120}, {1, 2, 98, 12, 48, 5, 70}, {1, 2, 98, 70});
        set({122}, Join({{1, 2, 8}, fs, {75}}), Join({{1, 2, 8}, fs}));
        set({123}, Join({{1, 2, 12, 13, 7, 8}, fs, {42, 22, 24, 48, 5}}), Join({{1, 2, 13, 7, 8}, fs, {42, 22, 24}}));
        set({130}, {1, 2, 98, 12, 48, 22, 24}, {1, 2, 98, 22, 24});
        set({141, 142}, {1, 2, 69}, {1, 2});
        set({143}, {1, 2, 12}, {1, 2, 12});
        set({149}, {1, 2, 22}, {1, 2, 22});
        set({153, 154}, Join({{1, 2}, fs}), Join({{1, 2}, fs}));
        set({169}, Join({{1, 2, 98, 12, 8}, fs, {22, 24, 48, 5, 47, 43, 71}}),
            Join({{1, 2, 98, 8}, fs, {22, 24, 43, 71}}));
        set({170}, Join({{1, 2, 98, 12, 48, 8}, fs, {42, 22, 24}}), Join({{1, 2, 98, 8}, fs, {42, 22, 24}}));
        set({171}, {1, 2, 12, 13, 8, 22, 24, 41, 43, 97}, {1, 2, 12, 13, 8, 22, 24});
        set({172}, Join({{1, 2, 98, 12, 8}, fs, {22, 48, 5, 24}}), Join({{1, 2, 98, 8}, fs, {22, 24}}));
        set({173}, {1, 2, 22, 24, 5}, {1, 2, 22, 24});
        // A dynamic: the text form here, the hairpin form under 256 + 110.
        set({110}, Join({{1, 2, 98, 8}, fs, {75, 70}}), Join({{1, 2, 98, 8}, fs, {70}}));
        set({256 + 110}, {1, 2, 98, 12, 13, 22, 24, 48, 5, 70}, {1, 2, 98, 13, 22, 24, 70});
        return t;
    }();
    return table;
}

} // namespace

const std::vector<int>& MarkTypePropertyIds(uint8_t type, uint8_t value, bool reduced) {
    static const std::vector<int> none;
    int key = type;
    if (type == 110 && (value == 50 || value == 51)) key = 256 + 110;
    const auto& table = Table();
    const auto it = table.find(key);
    if (it == table.end()) return none;
    return reduced ? it->second.Reduced : it->second.Own;
}

bool MarkHasSlotArray(uint8_t type) { return type == 85; }

bool MarkHasSecondTextFirst(uint8_t type) { return type == 171; }

bool MarkHasEarlyText(uint8_t type) {
    switch (type) {
    case 4: case 27: case 28: case 122: case 123: case 124: case 170: case 172: return true;
    default: return false;
    }
}

bool MarkHasLineStyleCopy(uint8_t type) { return type == 123 || type == 170 || type == 172; }

bool MarkHasExtraBlock(uint8_t type) { return type == 3 || type == 4; }

bool MarkHasLateText(uint8_t type) {
    switch (type) {
    case 2: case 6: case 42: case 85: case 130: case 153: case 154: case 169: case 171: return true;
    default: return false;
    }
}

std::vector<uint16_t> TupletSlots(int count, int duration, int base) {
    std::vector<uint16_t> slots;
    if (count <= 0) return slots;
    const int64_t total = static_cast<int64_t>(ScaleTupletDuration(count, base, duration));
    slots.resize(count);
    int64_t previous = 0;
    for (int i = 0; i < count; ++i) {
        const int64_t end = (i + 1) * total / count;
        slots[i] = static_cast<uint16_t>(end - previous);
        previous = end;
    }
    return slots;
}

} // namespace qv
