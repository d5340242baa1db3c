/*
 * Reads and writes little-endian numbers and raw bytes over memory or a file. The typed methods of
 * TQVStream rest on ReadBuffer and WriteBuffer, which turn a short transfer into an exception, and
 * these call the Read and Write of TQVMemoryStream or TQVFileStream. The checked reads stop at the
 * stream's size or at FLimit, whichever comes first; TQVReadLimit narrows that limit for as long
 * as it lives. The Read methods themselves do not look at the limit, so code that must respect it
 * has to use the checked ones.
 */
#include "platform/base/streams.h"

#include "platform/base/exception.h"
#include "platform/base/extended.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace qv {

// --- TQVStream ---------------------------------------------------------------

int64_t TQVStream::ReadEnd() const { return std::min(Size(), FLimit); }

// A position beyond the end counts as nothing left; a negative result would turn into a huge
// number in CheckAvailable.
int64_t TQVStream::BytesLeft() const { return std::max<int64_t>(0, ReadEnd() - Position()); }

void TQVStream::CheckAvailable(uint64_t count, uint64_t elementSize) const {
    const uint64_t left = static_cast<uint64_t>(BytesLeft());
    // Divides instead of multiplying, so a huge count cannot overflow: with 100 bytes left and
    // elements of 8, 12 pass and 13 throw.
    if (elementSize != 0 && count > left / elementSize) throw EQVReadError();
}

void TQVStream::ReadBuffer(void* buffer, size_t count) {
    if (count == 0) return;
    // Checked before reading, so a request that is too long throws without moving the position.
    CheckAvailable(count);
    if (Read(buffer, count) != count) throw EQVReadError();
}

void TQVStream::WriteBuffer(const void* buffer, size_t count) {
    if (count == 0) return;
    if (Write(buffer, count) != count) throw EQVWriteError();
}

void TQVStream::Skip(int64_t count) {
    // Tested before the cast to unsigned; skipping goes forward only.
    if (count < 0) throw EQVReadError();
    CheckAvailable(static_cast<uint64_t>(count));
    Seek(count, TQVSeekOrigin::Current);
}

uint8_t TQVStream::ReadU8() {
    uint8_t b;
    ReadBuffer(&b, 1);
    return b;
}

uint16_t TQVStream::ReadU16() {
    uint8_t b[2];
    ReadBuffer(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t TQVStream::ReadU32() {
    uint8_t b[4];
    ReadBuffer(b, 4);
    // Each byte is widened before its shift, as a top byte of 0x80 or more would not fit a signed
    // int. The bytes 78 56 34 12 give 0x12345678.
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

uint64_t TQVStream::ReadU64() {
    // Two statements fix the order, low half first; within one expression the compiler could call
    // the reads in either order.
    const uint64_t lo = ReadU32();
    const uint64_t hi = ReadU32();
    return lo | (hi << 32);
}

float TQVStream::ReadSingle() { return std::bit_cast<float>(ReadU32()); }

double TQVStream::ReadDouble() { return std::bit_cast<double>(ReadU64()); }

double TQVStream::ReadExtended() {
    uint8_t b[ExtendedSize];
    ReadBuffer(b, ExtendedSize);
    return ExtendedToDouble(b);
}

std::vector<uint8_t> TQVStream::ReadBytes(size_t count) {
    // Comes before the allocation, so a damaged count raises EQVReadError instead of asking for
    // that much memory.
    CheckAvailable(count);
    std::vector<uint8_t> bytes(count);
    ReadBuffer(bytes.data(), count);
    return bytes;
}

void TQVStream::WriteU8(uint8_t value) { WriteBuffer(&value, 1); }

void TQVStream::WriteU16(uint16_t value) {
    const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    WriteBuffer(b, 2);
}

void TQVStream::WriteU32(uint32_t value) {
    const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    WriteBuffer(b, 4);
}

void TQVStream::WriteU64(uint64_t value) {
    WriteU32(static_cast<uint32_t>(value));
    WriteU32(static_cast<uint32_t>(value >> 32));
}

void TQVStream::WriteSingle(float value) { WriteU32(std::bit_cast<uint32_t>(value)); }

void TQVStream::WriteDouble(double value) { WriteU64(std::bit_cast<uint64_t>(value)); }

void TQVStream::WriteExtended(double value) {
    uint8_t b[ExtendedSize];
    DoubleToExtended(value, b);
    WriteBuffer(b, ExtendedSize);
}

void TQVStream::WriteBytes(const std::vector<uint8_t>& bytes) { WriteBuffer(bytes.data(), bytes.size()); }

int64_t TQVStream::CopyFrom(TQVStream& source, int64_t count) {
    // A negative count means the rest of the source up to its read limit.
    if (count < 0) count = source.BytesLeft();
    source.CheckAvailable(static_cast<uint64_t>(count));
    // Copies in pieces of at most 64 KiB: 150000 bytes go as 65536, 65536 and 18928.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, 1 << 16)));
    int64_t done = 0;
    while (done < count) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(count - done, buffer.size()));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        done += n;
    }
    return done;
}

// --- TQVReadLimit ------------------------------------------------------------

TQVReadLimit::TQVReadLimit(TQVStream& stream, int64_t end)
    : FStream(stream), FSaved(stream.Limit()), FEnd(std::min(end, stream.ReadEnd())) {
    // FEnd is never beyond the limit already in force, so a nested block cannot read past the
    // block around it.
    FStream.SetLimit(FEnd);
}

// Puts back the limit found at construction, so nested limits must end in the reverse order of
// their creation.
TQVReadLimit::~TQVReadLimit() { FStream.SetLimit(FSaved); }

// --- TQVMemoryStream ---------------------------------------------------------

size_t TQVMemoryStream::Read(void* buffer, size_t count) {
    // Seek may leave the position past the end; a read there gives 0 bytes.
    const int64_t avail = std::max<int64_t>(0, Size() - FPosition);
    const size_t n = static_cast<size_t>(std::min<int64_t>(avail, static_cast<int64_t>(count)));
    if (n) std::memcpy(buffer, FData.data() + FPosition, n);
    FPosition += static_cast<int64_t>(n);
    return n;
}

size_t TQVMemoryStream::Write(const void* buffer, size_t count) {
    if (count == 0) return 0;
    const int64_t end = FPosition + static_cast<int64_t>(count);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (FPosition == Size()) {
        // Appending, the usual case: the bytes go in once, with no zero fill first.
        FData.insert(FData.end(), bytes, bytes + count);
    } else {
        // After a seek past the end the gap is filled with zeros: with 4 bytes held and 2 written
        // at position 6, the size becomes 8 and bytes 4 and 5 are 0.
        if (end > Size()) FData.resize(static_cast<size_t>(end));
        std::memcpy(FData.data() + FPosition, buffer, count);
    }
    FPosition = end;
    return count;
}

int64_t TQVMemoryStream::Seek(int64_t offset, TQVSeekOrigin origin) {
    int64_t base = 0;
    if (origin == TQVSeekOrigin::Current) base = FPosition;
    else if (origin == TQVSeekOrigin::End) base = Size();
    // Held at the start but not at the end, so a later write can extend the data.
    FPosition = std::max<int64_t>(0, base + offset);
    return FPosition;
}

void TQVMemoryStream::SetSize(int64_t size) {
    FData.resize(static_cast<size_t>(std::max<int64_t>(0, size)));
    if (FPosition > size) FPosition = size;
}

void TQVMemoryStream::Clear() {
    FData.clear();
    FPosition = 0;
}

void TQVMemoryStream::LoadFromFile(const std::string& fileName, int64_t maxBytes) {
    TQVFileStream file(fileName, TQVFileMode::OpenRead);
    const int64_t size = file.Size();
    if (size > maxBytes) throw EQVFileError(FileTooLargeText(fileName, size, maxBytes));
    // The former content is lost from here on, even if the read below fails; a file that is too
    // large or cannot be opened leaves it untouched.
    FData.assign(static_cast<size_t>(size), 0);
    file.ReadBuffer(FData.data(), FData.size());
    FPosition = 0;
}

void TQVMemoryStream::SaveToFile(const std::string& fileName) const {
    TQVFileStream file(fileName, TQVFileMode::Create);
    file.WriteBuffer(FData.data(), FData.size());
    // Closed explicitly, because the destructor drops an error from fclose while Close raises it.
    file.Close();
}

std::string ByteSizeText(int64_t bytes) {
    char text[32];
    // Cuts to one decimal instead of rounding up: 2097151 bytes give 1.9 MiB, where rounding would
    // show 2.0. Exact multiples take the branches without a decimal, so 2097152 gives "2 MiB".
    const auto cut = [](int64_t value, int shift) { return double((value * 10) >> shift) / 10; };
    if (bytes >= (int64_t(1) << 30) && bytes % (int64_t(1) << 30) != 0)
        std::snprintf(text, sizeof text, "%.1f GiB", cut(bytes, 30));
    else if (bytes >= (int64_t(1) << 30))
        std::snprintf(text, sizeof text, "%lld GiB", static_cast<long long>(bytes >> 30));
    else if (bytes >= (int64_t(1) << 20) && bytes % (int64_t(1) << 20) != 0)
        std::snprintf(text, sizeof text, "%.1f MiB", cut(bytes, 20));
    else if (bytes >= (int64_t(1) << 20))
        std::snprintf(text, sizeof text, "%lld MiB", static_cast<long long>(bytes >> 20));
    else
        std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
    return std::string(text);
}

std::string FileTooLargeText(const std::string& fileName, int64_t size, int64_t maxBytes, const std::string& kind) {
    const auto inUnits = ByteSizeText;
    const std::string has = ": it has " + inUnits(size) + " (" + std::to_string(size) + " bytes); ";
    if (kind.empty())
        return "The file \"" + fileName + "\" is too large" + has + "it is read up to " + inUnits(maxBytes) + ".";
    return "The file \"" + fileName + "\" is too large for a " + kind + has + "a " + kind + " is read up to " +
           inUnits(maxBytes) + ".";
}

// --- TQVFileStream -----------------------------------------------------------

TQVFileStream::TQVFileStream(const std::string& fileName, TQVFileMode mode, const std::string& shownName)
    : FFileName(fileName), FShownName(shownName.empty() ? fileName : shownName) {
    // The first two modes need an existing file; "w+b" creates one or empties the one that is
    // there.
    const char* m = mode == TQVFileMode::OpenRead ? "rb" : mode == TQVFileMode::OpenReadWrite ? "r+b" : "w+b";
    FFile = std::fopen(fileName.c_str(), m);
    if (!FFile) {
        // Taken at once, before another call can change errno.
        const std::string reason = std::strerror(errno);
        if (mode == TQVFileMode::Create)
            throw EQVFileError("Cannot create file \"" + FShownName + "\". " + reason);
        throw EQVFileError("Cannot open file \"" + FShownName + "\". " + reason);
    }
    // The size is measured once here and kept in FSize, which Write and SetSize bring up to date.
    std::fseek(FFile, 0, SEEK_END);
    FSize = std::ftell(FFile);
    std::fseek(FFile, 0, SEEK_SET);
}

TQVFileStream::~TQVFileStream() {
    if (FFile) std::fclose(FFile);
}

size_t TQVFileStream::Read(void* buffer, size_t count) { return FFile ? std::fread(buffer, 1, count, FFile) : 0; }

size_t TQVFileStream::Write(const void* buffer, size_t count) {
    if (!FFile) return 0;
    const size_t n = std::fwrite(buffer, 1, count, FFile);
    // A short write is the file's failure (no space, no permission): said
    // with the file and the reason.
    if (n != count) throw EQVWriteError("Error writing file \"" + FShownName + "\": " + std::strerror(errno));
    // Grows only when the write went past the old end; overwriting in the middle leaves the size
    // as it was.
    FSize = std::max<int64_t>(FSize, std::ftell(FFile));
    return n;
}

int64_t TQVFileStream::Seek(int64_t offset, TQVSeekOrigin origin) {
    if (!FFile) return 0;
    const int whence = origin == TQVSeekOrigin::Begin ? SEEK_SET : origin == TQVSeekOrigin::Current ? SEEK_CUR : SEEK_END;
    // A zero move from the current position just asks where the stream is, so fseek is left out:
    // it would flush pending output and may drop buffered input.
    if (!(origin == TQVSeekOrigin::Current && offset == 0)) std::fseek(FFile, offset, whence);
    return std::ftell(FFile);
}

int64_t TQVFileStream::Size() const { return FFile ? FSize : 0; }

void TQVFileStream::SetSize(int64_t size) {
    if (!FFile) return;
    // Bytes still in the buffer must go out first, or they could be written after the cut and
    // lengthen the file again.
    std::fflush(FFile);
    if (ftruncate(fileno(FFile), size) != 0) throw EQVWriteError();
    FSize = size;
}

void TQVFileStream::Flush() {
    if (!FFile) return;
    // The order matters: fflush hands the buffer to the system, and fsync then forces the system's
    // copy to the disk.
    if (std::fflush(FFile) != 0 || fsync(fileno(FFile)) != 0)
        throw EQVWriteError("Error writing file \"" + FShownName + "\": " + std::strerror(errno));
}

void TQVFileStream::Close() {
    if (!FFile) return;
    std::FILE* f = FFile;
    // Cleared before fclose, which ends the stream even when it fails; the destructor must not
    // close it a second time.
    FFile = nullptr;
    if (std::fclose(f) != 0) throw EQVWriteError("Error writing file \"" + FShownName + "\": " + std::strerror(errno));
}

} // namespace qv
