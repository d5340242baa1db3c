/*
 * Turns the raw bytes of a file into integers and UTF-8 strings for a format reader derived from
 * it. Open has to run first: until then the buffer is empty and reading even one byte raises the
 * damage error. The reads pass through Need before FOffset moves, so a failed check reports where
 * that read began.
 */
#include "interchange/guitarpro/reader.h"

#include "platform/base/codepage.h"
#include "platform/base/streams.h"

#include <algorithm>

namespace qv {

namespace {

bool IsValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<uint8_t>(text[i]);
        int follow = 0;
        if (c < 0x80) follow = 0;
        else if (c >= 0xC2 && c <= 0xDF) follow = 1;
        else if (c >= 0xE0 && c <= 0xEF) follow = 2;
        else if (c >= 0xF0 && c <= 0xF4) follow = 3;
        else return false;
        // The last continuation byte stands at i + follow, so a sequence cut off by the text's end
        // fails here, before the loop could index past it.
        if (i + follow >= text.size() && follow > 0) return false;
        for (int k = 1; k <= follow; ++k)
            if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
        i += 1 + follow;
    }
    return true;
}

} // namespace

TQVReader::TQVReader(TQVScore& score, TQVStream& stream) : FScore(score), FStream(stream) {}

TQVReader::~TQVReader() = default;

void TQVReader::Open() {
    // A stream positioned past its end counts as empty; a negative difference would become a huge
    // size in resize.
    const int64_t left = std::max<int64_t>(FStream.Size() - FStream.Position(), 0);
    FData.resize(static_cast<size_t>(left));
    if (left > 0) FStream.ReadBuffer(FData.data(), FData.size());
    FOffset = 0;
}

void TQVReader::Damaged(int64_t offset) const {
    throw EQVDamagedFile("The Guitar Pro file is damaged at byte " + std::to_string(offset));
}

void TQVReader::Need(int64_t count, int64_t size) const {
    // Dividing avoids the overflow that count * size could have: with 10 bytes left and items of
    // 4, 10 / 4 is 2, so a count of 3 fails.
    if (count < 0 || size < 0 || (size > 0 && count > Remaining() / size)) Damaged();
}

int TQVReader::ReadByte() { return static_cast<int8_t>(ReadUnsignedByte()); }

int TQVReader::ReadUnsignedByte() {
    Need(1);
    return FData[static_cast<size_t>(FOffset++)];
}

void TQVReader::Skip(int64_t count) {
    Need(count);
    FOffset += count;
}

int32_t TQVReader::ReadInt() {
    Need(4);
    const auto* p = FData.data() + FOffset;
    FOffset += 4;
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

std::string TQVReader::ReadString(int size, int length) {
    const int count = size > 0 ? size : length;
    if (count <= 0) return {};
    Need(count);
    // With size 30 and length 5, five bytes are kept but all 30 are passed over; a length of 40 is
    // cut to 30.
    const int kept = std::clamp(length, 0, count);
    std::string text(reinterpret_cast<const char*>(FData.data() + FOffset), static_cast<size_t>(kept));
    FOffset += count;
    if (IsValidUtf8(text)) return text;
    return AnsiToUtf8(text);
}

std::string TQVReader::ReadIntSizeString() {
    const int32_t size = ReadInt();
    if (size < 0) Damaged();
    return ReadFixedString(size);
}

std::string TQVReader::ReadByteSizeString(int size) {
    const int length = ReadUnsignedByte();
    return ReadString(size, length);
}

std::string TQVReader::ReadIntByteSizeString() {
    const int32_t size = ReadInt();
    if (size < 0) Damaged();
    // The size counts the length byte.
    Need(size);
    // A size of 6 means one length byte and a field of five.
    return ReadByteSizeString(size - 1);
}

} // namespace qv
