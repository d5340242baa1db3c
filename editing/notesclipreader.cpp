/*
 * Turns the bytes of a notes clip into items that belong to no score. The stream is read strictly
 * front to back: the blocks with their items first, then the page objects, and both kinds go
 * through the same record reader. Each count is weighed against the bytes left before its loop
 * runs, and running short of data, memory or valid sizes ends in the same kind of error. Items are
 * held by unique_ptr from creation, so an error midway frees those already read.
 */
#include "editing/notesclipreader.h"

#include "platform/base/exception.h"

#include <exception>
#include <new>
#include <string>

namespace qv {

namespace {

// A block header (tick offset, item count) and an item record (type byte,
// block length) at the least.
constexpr uint64_t BlockHeaderSize = 6;
constexpr uint64_t ItemRecordSize = 5;

[[noreturn]] void Damaged(const std::string& what) {
    throw EQVError("The notes clip is damaged: " + what);
}

// Compares with the least size the elements can have, so passing does not prove they all fit. 100
// blocks need at least 600 bytes: 599 left raises the error.
void CheckCount(const TQVStream& stream, uint16_t count, uint64_t elementSize, const char* what) {
    if (static_cast<uint64_t>(stream.BytesLeft()) < count * elementSize)
        Damaged(std::string("its ") + what + " count runs past its end");
}

// One item record; nil for a type without a class (skipped).
std::unique_ptr<TQVItem> ReadItemRecord(TQVStream& stream) {
    const uint8_t type = stream.ReadU8();
    const int64_t start = stream.Position();
    const uint32_t length = stream.ReadU32();
    if (static_cast<uint64_t>(length) > static_cast<uint64_t>(stream.BytesLeft()))
        Damaged("an item's length runs past its end");
    // The length does not count its own four bytes: a record with start 10 and length 20 ends at
    // 34.
    const int64_t end = start + 4 + static_cast<int64_t>(length);
    std::unique_ptr<TQVItem> item(CreateItem(type, nullptr));
    if (item) {
        // Back to the length, which the item's block includes.
        stream.SetPosition(start);
        const TQVReadLimit limit(stream, end);
        item->LoadFromStream(stream);
    }
    // Skips an unknown type, and whatever a known one left unread, so the next record starts in
    // the right place.
    stream.SetPosition(end);
    return item;
}

} // namespace

TQVNotesClip ReadNotesClip(TQVStream& stream) {
    TQVNotesClip clip;
    const int64_t start = stream.Position();
    try {
        clip.CommonVoice = stream.ReadU32();
        const uint16_t blocks = stream.ReadU16();
        CheckCount(stream, blocks, BlockHeaderSize, "block");
        clip.Blocks.reserve(blocks);
        for (uint16_t b = 0; b < blocks; ++b) {
            TQVNotesClipBlock& block = clip.Blocks.emplace_back();
            block.TickOffset = stream.ReadI32();
            if (block.TickOffset < NotesClipMinTickOffset || block.TickOffset > NotesClipMaxTickOffset)
                Damaged("a block's tick offset is out of range");
            const uint16_t items = stream.ReadU16();
            CheckCount(stream, items, ItemRecordSize, "item");
            for (uint16_t i = 0; i < items; ++i)
                if (auto item = ReadItemRecord(stream)) block.Items.push_back(std::move(item));
        }
        const uint16_t objects = stream.ReadU16();
        clip.ObjectPage = stream.ReadU16();
        // Checked only after the page number, whose two bytes would otherwise count as room for
        // records.
        CheckCount(stream, objects, ItemRecordSize, "object");
        for (uint16_t i = 0; i < objects; ++i)
            if (auto item = ReadItemRecord(stream)) clip.Objects.push_back(std::move(item));
    } catch (const EQVReadError&) {
        Damaged("it ends early");
    } catch (const std::bad_alloc&) {
        Damaged("it asks for more memory than there is");
    } catch (const std::length_error&) {
        Damaged("it holds an impossible size");
    }
    clip.Size = stream.Position() - start;
    return clip;
}

TQVNotesClip ReadNotesClip(const uint8_t* data, size_t size) {
    TQVMemoryStream stream(std::vector<uint8_t>(data, data + size));
    return ReadNotesClip(stream);
}

} // namespace qv
