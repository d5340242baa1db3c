/*
 * Holds a help file in memory and finds its pages and pictures by name. Loading replaces the old
 * content, then reads a page directory and, if one follows, a picture directory; records
 * themselves are checked only when asked for. PageMarkup and PictureBytes return views into the
 * loaded bytes, not copies, so these are valid only until the next load or Clear. Names match
 * without regard to ASCII case throughout.
 */
#include "controls/help/helpcontainer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace qv {

namespace {

constexpr uint8_t PageDirectoryMarker = 0xF0;
constexpr uint8_t PageMarker = 0xF1;
constexpr uint8_t PictureDirectoryMarker = 0xF2;

// Folds A to Z only; bytes above 127 pass unchanged, so accented letters must match exactly.
uint8_t LowerAscii(uint8_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Little-endian reading that never passes the end: a read that does not fit
// fails and leaves the position where it was.
class TCursor {
public:
    // Keeps a reference, so the bytes must outlive the cursor. The position may lie beyond the
    // end, as offsets come straight from the file; Left() then gives 0 and reads fail.
    TCursor(const std::vector<uint8_t>& bytes, size_t position) : FBytes(bytes), FPosition(position) {}
    size_t Left() const { return FPosition < FBytes.size() ? FBytes.size() - FPosition : 0; }
    // Size may be at most 4, the width of value. The bytes 34 12 (hex) read with size 2 give
    // 0x1234.
    bool Unsigned(int size, uint32_t& value) {
        if (Left() < static_cast<size_t>(size))
            return false;
        value = 0;
        for (int i = 0; i < size; ++i)
            value |= static_cast<uint32_t>(FBytes[FPosition + i]) << (8 * i);
        FPosition += size;
        return true;
    }
    bool Name(std::string& name) {
        uint32_t length = 0;
        const size_t start = FPosition;
        if (!Unsigned(2, length))
            return false;
        if (Left() < length) {
            // Steps back over the two length bytes already read, so a failed name consumes
            // nothing.
            FPosition = start;
            return false;
        }
        name.assign(reinterpret_cast<const char*>(FBytes.data() + FPosition), length);
        FPosition += length;
        return true;
    }
    // A directory of count entries; the count is believed only as far as the
    // bytes left can hold entries (six bytes at least each).
    bool Directory(uint32_t count, std::vector<THelpContainer::TEntry>& entries) {
        entries.reserve(std::min<size_t>(count, Left() / 6));
        for (uint32_t i = 0; i < count; ++i) {
            THelpContainer::TEntry entry;
            // Entries read before a failure stay in the list, so a directory that is cut short
            // still yields its first part.
            if (!Name(entry.Name) || !Unsigned(4, entry.Offset))
                return false;
            entries.push_back(std::move(entry));
        }
        return true;
    }

private:
    const std::vector<uint8_t>& FBytes;
    size_t FPosition;
};

} // namespace

bool HelpSameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(static_cast<uint8_t>(a[i])) != LowerAscii(static_cast<uint8_t>(b[i])))
            return false;
    return true;
}

bool THelpContainer::LoadFromFile(const std::string& fileName)
{
    // Clearing first means that a failed load leaves an empty container, not the previous file.
    Clear();
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error))
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "rb"), &std::fclose);
    if (!file)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
        // Checked before the block is appended, so memory use stays within the limit even if the
        // file grows while it is read.
        if (static_cast<int64_t>(bytes.size() + got) > HelpMaxFileBytes)
            return false;
        bytes.insert(bytes.end(), block, block + got);
    }
    LoadFromBytes(std::move(bytes));
    // True means the file was read; bytes without a page directory also return true and leave no
    // pages.
    return true;
}

void THelpContainer::LoadFromBytes(std::vector<uint8_t> bytes)
{
    Clear();
    // Oversized input is dropped without a result, leaving the container empty.
    if (static_cast<int64_t>(bytes.size()) > HelpMaxFileBytes)
        return;
    FBytes = std::move(bytes);
    ReadDirectories();
}

void THelpContainer::Clear()
{
    FBytes.clear();
    FPages.clear();
    FPictures.clear();
}

void THelpContainer::ReadDirectories()
{
    if (FBytes.empty() || FBytes[0] != PageDirectoryMarker)
        return;
    TCursor cursor(FBytes, 1);
    uint32_t count = 0;
    // The picture directory begins right after the last page entry, so it can be located only if
    // every page entry was read.
    bool whole = cursor.Unsigned(2, count) && cursor.Directory(count, FPages);
    uint32_t marker = 0;
    if (whole && cursor.Unsigned(1, marker) && marker == PictureDirectoryMarker && cursor.Unsigned(2, count))
        cursor.Directory(count, FPictures);

    // Uses the same case folding as HelpSameName, which puts names that differ only in case next
    // to each other, as std::unique needs.
    const auto less = [](const TEntry& a, const TEntry& b) {
        return std::lexicographical_compare(a.Name.begin(), a.Name.end(), b.Name.begin(), b.Name.end(),
                                            [](char x, char y) {
                                                return LowerAscii(static_cast<uint8_t>(x)) <
                                                       LowerAscii(static_cast<uint8_t>(y));
                                            });
    };
    // The stable sort keeps duplicates in file order, so the first of them in the file survives
    // the erase. Pictures are not sorted, but PictureBytes also takes the first match.
    std::stable_sort(FPages.begin(), FPages.end(), less);
    FPages.erase(std::unique(FPages.begin(), FPages.end(),
                             [](const TEntry& a, const TEntry& b) { return HelpSameName(a.Name, b.Name); }),
                 FPages.end());
}

// The index is a position in the sorted list, not in the file, and holds until the next load; -1
// means no such page.
int THelpContainer::FindPage(std::string_view name) const
{
    for (size_t i = 0; i < FPages.size(); ++i)
        if (HelpSameName(FPages[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

THelpContainer::TRecord THelpContainer::PageMarkup(int index, std::string_view& markup) const
{
    markup = {};
    if (index < 0 || index >= static_cast<int>(FPages.size()))
        return TRecord::Bad;
    TCursor cursor(FBytes, FPages[index].Offset);
    uint32_t marker = 0, length = 0;
    if (!cursor.Unsigned(1, marker))
        return TRecord::Bad;
    // Kept apart from Bad so that callers can tell an offset pointing at something else from a
    // damaged record.
    if (marker != PageMarker)
        return TRecord::NoMarker;
    // Left() is taken after the length has been read, so it counts only the bytes that can belong
    // to the text.
    if (!cursor.Unsigned(4, length) || length > HelpMaxRecordBytes || length > cursor.Left())
        return TRecord::Bad;
    // Skips one marker byte and four length bytes: a record at offset 100 has its text at 105.
    const size_t start = FPages[index].Offset + 5;
    markup = std::string_view(reinterpret_cast<const char*>(FBytes.data() + start), length);
    return TRecord::Ok;
}

bool THelpContainer::PictureBytes(std::string_view name, TQVGraphicKind& kind, std::string_view& bytes) const
{
    // Both outputs are reset first and set only after the last check, so a false return leaves no
    // kind and no bytes.
    bytes = {};
    kind = TQVGraphicKind::None;
    const auto entry = std::find_if(FPictures.begin(), FPictures.end(),
                                    [&](const TEntry& e) { return HelpSameName(e.Name, name); });
    if (entry == FPictures.end())
        return false;
    TCursor cursor(FBytes, entry->Offset);
    uint32_t version = 0, type = 0, length = 0;
    if (!cursor.Unsigned(2, version) || !cursor.Unsigned(2, type) || !cursor.Unsigned(4, length))
        return false;
    if (version != 1 || type < 256 || type > 259 || length > HelpMaxRecordBytes || length > cursor.Left())
        return false; // 260 is a metafile, which the viewer does not draw
    // The file's type number is cast directly, so the TQVGraphicKind values for 256 to 259 must
    // stay equal to the numbers in the file.
    kind = static_cast<TQVGraphicKind>(type);
    // The record header takes 8 bytes: two for the version, two for the type and four for the
    // length.
    bytes = std::string_view(reinterpret_cast<const char*>(FBytes.data() + entry->Offset + 8), length);
    return true;
}

} // namespace qv
