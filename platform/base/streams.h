// Byte streams (memory and file) with little-endian readers and writers.
//
// Every stream has a read limit: block readers narrow it to the end of the
// block they read (TQVReadLimit), so that no length or count found inside a
// block can make a reader run past the block's end. A read that would cross
// the limit or the end of the stream raises EQVReadError and reads nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qv {

enum class TQVSeekOrigin { Begin, Current, End };

class TQVStream {
public:
    virtual ~TQVStream() = default;

    // Raw transfer; return the number of bytes actually moved.
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual size_t Write(const void* buffer, size_t count) = 0;
    virtual int64_t Seek(int64_t offset, TQVSeekOrigin origin) = 0;
    virtual int64_t Size() const = 0;
    virtual void SetSize(int64_t size) = 0;

    int64_t Position() const { return const_cast<TQVStream*>(this)->Seek(0, TQVSeekOrigin::Current); }
    void SetPosition(int64_t position) { Seek(position, TQVSeekOrigin::Begin); }

    // End of the readable area: the stream's size or the innermost block end.
    int64_t ReadEnd() const;
    // Bytes that may still be read before the read end.
    int64_t BytesLeft() const;
    int64_t Limit() const { return FLimit; }
    void SetLimit(int64_t limit) { FLimit = limit; }

    // Exact transfers: raise EQVReadError / EQVWriteError when short.
    void ReadBuffer(void* buffer, size_t count);
    void WriteBuffer(const void* buffer, size_t count);
    void Skip(int64_t count);
    // Raises EQVReadError unless count elements of elementSize bytes fit in what is left.
    void CheckAvailable(uint64_t count, uint64_t elementSize = 1) const;

    uint8_t ReadU8();
    int8_t ReadI8() { return static_cast<int8_t>(ReadU8()); }
    uint16_t ReadU16();
    int16_t ReadI16() { return static_cast<int16_t>(ReadU16()); }
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    uint64_t ReadU64();
    int64_t ReadI64() { return static_cast<int64_t>(ReadU64()); }
    float ReadSingle();
    double ReadDouble();
    // The 80-bit extended float, returned as the nearest double.
    double ReadExtended();
    std::vector<uint8_t> ReadBytes(size_t count);

    void WriteU8(uint8_t value);
    void WriteI8(int8_t value) { WriteU8(static_cast<uint8_t>(value)); }
    void WriteU16(uint16_t value);
    void WriteI16(int16_t value) { WriteU16(static_cast<uint16_t>(value)); }
    void WriteU32(uint32_t value);
    void WriteI32(int32_t value) { WriteU32(static_cast<uint32_t>(value)); }
    void WriteU64(uint64_t value);
    void WriteI64(int64_t value) { WriteU64(static_cast<uint64_t>(value)); }
    void WriteSingle(float value);
    void WriteDouble(double value);
    void WriteExtended(double value);
    void WriteBytes(const std::vector<uint8_t>& bytes);

    // Copies count bytes (all from the position when count is negative) from source.
    int64_t CopyFrom(TQVStream& source, int64_t count);

private:
    int64_t FLimit = INT64_MAX;
};

// Narrows the read limit of a stream to an end position for the lifetime of the
// object; the previous limit comes back on destruction. The new limit never
// reaches beyond the one in force.
class TQVReadLimit {
public:
    TQVReadLimit(TQVStream& stream, int64_t end);
    ~TQVReadLimit();
    TQVReadLimit(const TQVReadLimit&) = delete;
    TQVReadLimit& operator=(const TQVReadLimit&) = delete;
    int64_t End() const { return FEnd; }

private:
    TQVStream& FStream;
    int64_t FSaved;
    int64_t FEnd;
};

class TQVMemoryStream : public TQVStream {
public:
    TQVMemoryStream() = default;
    explicit TQVMemoryStream(std::vector<uint8_t> bytes) : FData(std::move(bytes)) {}

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TQVSeekOrigin origin) override;
    int64_t Size() const override { return static_cast<int64_t>(FData.size()); }
    void SetSize(int64_t size) override;

    const std::vector<uint8_t>& Data() const { return FData; }
    std::vector<uint8_t>& Data() { return FData; }
    void Clear();
    // Reads the whole file. A file larger than maxBytes is refused before
    // anything is read (EQVFileError naming the file and its size).
    void LoadFromFile(const std::string& fileName, int64_t maxBytes = INT64_MAX);
    void SaveToFile(const std::string& fileName) const;

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

// A size as the messages give it: bytes below a mebibyte, else MiB or GiB,
// whole or with one decimal, cut (never rounded) down: 5 MiB plus a few
// bytes reads "5.0 MiB", never "6 MiB".
std::string ByteSizeText(int64_t bytes);

// The message of a file refused for its size: names the file, its size and
// the most that is read (of a kind of file, such as "MIDI file", when given).
std::string FileTooLargeText(const std::string& fileName, int64_t size, int64_t maxBytes,
                             const std::string& kind = std::string());

enum class TQVFileMode { OpenRead, OpenReadWrite, Create };

class TQVFileStream : public TQVStream {
public:
    // `shownName` (when given) is the name its errors give for the file: a
    // temporary file that stands in for another names that one.
    TQVFileStream(const std::string& fileName, TQVFileMode mode, const std::string& shownName = std::string());
    ~TQVFileStream() override;
    TQVFileStream(const TQVFileStream&) = delete;
    TQVFileStream& operator=(const TQVFileStream&) = delete;

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TQVSeekOrigin origin) override;
    int64_t Size() const override;
    void SetSize(int64_t size) override;

    // Pushes written data to the disk; raises EQVWriteError when that fails.
    void Flush();
    // Closes the file, reporting a failed final write.
    void Close();
    const std::string& FileName() const { return FFileName; }

private:
    std::FILE* FFile = nullptr;
    std::string FFileName;
    std::string FShownName; // the name in error messages
    int64_t FSize = 0; // kept up to date by Write and SetSize
};

} // namespace qv
