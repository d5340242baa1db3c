// A reader of a binary file format into a score: the score being filled, the
// stream being read and the read primitives of little-endian files with
// 8-bit strings. The stream's bytes are taken into memory when reading
// starts; every read checks what is left and reports the byte where the file
// ends too early.
#pragma once

#include "platform/base/exception.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TQVScore;
class TQVStream;

// A file that ends early, or whose counts ask for more than it holds.
class EQVDamagedFile : public EQVError {
public:
    using EQVError::EQVError;
};

class TQVReader {
public:
    TQVReader(TQVScore& score, TQVStream& stream);
    virtual ~TQVReader();
    TQVReader(const TQVReader&) = delete;
    TQVReader& operator=(const TQVReader&) = delete;

    // Reads the whole stream into the score.
    virtual void Execute() = 0;

    // The offset of the next byte to read.
    int64_t Offset() const { return FOffset; }

protected:
    // Takes the stream's bytes from its position to its end.
    void Open();

    int ReadByte();         // signed
    int ReadUnsignedByte(); // 0..255
    void Skip(int64_t count);
    int32_t ReadInt();
    // Size bytes when Size > 0, else Length bytes; the text is cut at Length
    // (a fixed field's filler is dropped). Valid UTF-8 stays, anything else
    // is taken as the ANSI code page.
    std::string ReadString(int size, int length);
    std::string ReadFixedString(int size) { return ReadString(size, size); }
    std::string ReadIntSizeString();
    std::string ReadByteSizeString(int size);
    std::string ReadIntByteSizeString();

    int64_t Remaining() const { return static_cast<int64_t>(FData.size()) - FOffset; }
    // Raises the damage error unless Count items of Size bytes are left.
    void Need(int64_t count, int64_t size = 1) const;
    [[noreturn]] void Damaged() const { Damaged(FOffset); }
    [[noreturn]] void Damaged(int64_t offset) const;

    TQVScore& FScore;
    TQVStream& FStream;

private:
    std::vector<uint8_t> FData;
    int64_t FOffset = 0;
};

} // namespace qv
