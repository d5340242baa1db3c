// Helpers for the tests of the element classes: writing an item's block and
// reading it back into a new item of the same type.
#pragma once

#include "model/item.h"
#include "platform/base/streams.h"

#include <memory>
#include <vector>

namespace qvtest {

using namespace qv;

inline std::vector<uint8_t> BlockBytes(const TQVItem& item) {
    TQVMemoryStream stream;
    item.SaveToStream(stream);
    return stream.Data();
}

// Reads a block into a new, ownerless item of the type; the stream must end
// exactly where the block ends.
template <class T>
std::unique_ptr<T> ReadItem(uint8_t type, const std::vector<uint8_t>& bytes, uint16_t version = 0,
                            TQVObject* owner = nullptr) {
    TQVMemoryStream stream(bytes);
    std::unique_ptr<TQVItem> item(CreateItem(type, owner));
    item->SetStreamVersion(version);
    item->LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(bytes.size()));
    auto* typed = dynamic_cast<T*>(item.get());
    EXPECT_NE(typed, nullptr);
    item.release();
    return std::unique_ptr<T>(typed);
}

template <class T>
std::unique_ptr<T> RoundTrip(const T& item, uint16_t version = 0) {
    return ReadItem<T>(item.ItemType(), BlockBytes(item), version);
}

// A block written by hand: u32 length, u16 sections and the given body.
inline std::vector<uint8_t> MakeBlock(uint16_t sections, const std::vector<uint8_t>& body) {
    TQVMemoryStream stream;
    stream.WriteU32(static_cast<uint32_t>(body.size() + 2));
    stream.WriteU16(sections);
    stream.WriteBytes(body);
    return stream.Data();
}

} // namespace qvtest
