/*
 * Builds the whole container in memory and puts it on disk as a separate step, so a refused folder
 * never reaches the output path. Files are listed, sorted, converted and split into pages and
 * pictures first. The two directories are then laid out with zero offsets, and the position of
 * each offset field is remembered; as a record is appended, its start is written back into the
 * field with the same index. Limits and conversions that fail end the packing with EQVError.
 */
#include "apps/helppack/helppack.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "controls/help/helpcontainer.h"
#include "platform/base/exception.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

constexpr uint8_t PageDirectoryMarker = 0xF0;
constexpr uint8_t PageMarker = 0xF1;
constexpr uint8_t PictureDirectoryMarker = 0xF2;
constexpr size_t MaxEntries = 0xFFFF;

struct TSource {
    std::string Name;  // single-byte, as stored
    std::string Bytes; // page markup (single-byte) or picture file
    uint16_t Type = 0; // picture type; 0 for a page
};

// Low byte first: 0x0102 goes out as 02 01. Higher bits are dropped silently, so callers check
// counts and lengths against 65535 beforehand.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back((v >> (8 * i)) & 0xFF);
}

// Overwrites four bytes that PutU32 has already reserved; it never grows the buffer.
void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = (v >> (8 * i)) & 0xFF;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
    return text;
}

// 256 bitmap, 257 GIF, 258 JPEG, 259 icon; 0 for a file that is no picture.
uint16_t PictureType(const std::string& extension) {
    if (extension == ".bmp") return 256;
    if (extension == ".gif") return 257;
    if (extension == ".jpg" || extension == ".jpeg") return 258;
    if (extension == ".ico") return 259;
    return 0;
}

std::string ReadWhole(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    // Tested before the size, which is the largest uintmax_t value after a failure and would give
    // the wrong message.
    if (error)
        throw EQVError("Cannot read " + file.string() + ": " + error.message());
    if (size > static_cast<uintmax_t>(HelpMaxRecordBytes))
        throw EQVError(file.string() + " is larger than a help record may be (" +
                       std::to_string(HelpMaxRecordBytes) + " bytes)");
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that did not open has failbit without eofbit and is refused here.
    if (!in.good() && !in.eof())
        throw EQVError("Cannot read " + file.string());
    return bytes;
}

std::string SingleByte(const std::string& utf8, TQVCodePage codePage, const fs::path& file, const char* what) {
    const auto converted = Utf8ToAnsiExact(utf8, codePage);
    if (!converted)
        throw EQVError(file.string() + ": the " + what + " holds a character code page " +
                       std::to_string(static_cast<int>(codePage)) + " cannot store (or is not UTF-8)");
    return *converted;
}

// Each entry is a 16-bit name length, the name and a 32-bit offset still unknown here. With one
// page "a.xml" the marker takes byte 0, the count 1 to 2, the length 3 to 4 and the name 5 to 9,
// so 10 is noted. Indexes are kept rather than pointers because the vector may move as it grows.
void PutDirectory(std::vector<uint8_t>& out, const std::vector<TSource>& entries, std::vector<size_t>& offsetFields) {
    PutU16(out, static_cast<uint32_t>(entries.size()));
    for (const auto& entry : entries) {
        PutU16(out, static_cast<uint32_t>(entry.Name.size()));
        out.insert(out.end(), entry.Name.begin(), entry.Name.end());
        offsetFields.push_back(out.size());
        PutU32(out, 0);
    }
}

} // namespace

std::vector<uint8_t> PackHelpFolder(const fs::path& folder, TQVCodePage codePage)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
        throw EQVError("The help folder " + folder.string() + " does not exist");

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // Dot names are passed over before the type test, so a hidden folder does not refuse the
        // whole pack.
        if (name.empty() || name[0] == '.')
            continue;
        if (!entry.is_regular_file())
            throw EQVError(entry.path().string() + ": only page and picture files can be packed");
        files.push_back(entry.path());
    }
    // When the folder cannot be opened the iterator equals the end and the loop is skipped, so
    // that error shows up only here.
    if (error)
        throw EQVError("Cannot list " + folder.string() + ": " + error.message());
    // The listing order is unspecified; sorting makes the same files give the same bytes.
    std::sort(files.begin(), files.end());

    std::vector<TSource> pages, pictures;
    for (const auto& file : files) {
        const std::string extension = Lower(file.extension().string());
        TSource source;
        source.Name = SingleByte(file.filename().string(), codePage, file, "file name");
        if (source.Name.size() > 0xFFFF)
            throw EQVError(file.string() + ": the file name is too long");
        if (extension == ".xml") {
            source.Bytes = SingleByte(ReadWhole(file), codePage, file, "page");
            pages.push_back(std::move(source));
        } else if ((source.Type = PictureType(extension)) != 0) {
            source.Bytes = ReadWhole(file);
            pictures.push_back(std::move(source));
        } else {
            throw EQVError(file.string() + ": neither a page (.xml) nor a picture (.bmp, .gif, .jpg, .ico)");
        }
    }
    for (size_t i = 1; i < pages.size(); ++i)
        if (HelpSameName(pages[i - 1].Name, pages[i].Name))
            throw EQVError(folder.string() + ": two pages named " + pages[i].Name + " (names ignore case)");
    if (pages.size() > MaxEntries || pictures.size() > MaxEntries)
        throw EQVError(folder.string() + ": more than 65535 pages or pictures");

    std::vector<uint8_t> out;
    std::vector<size_t> pageFields, pictureFields;
    out.push_back(PageDirectoryMarker);
    PutDirectory(out, pages, pageFields);
    out.push_back(PictureDirectoryMarker);
    PutDirectory(out, pictures, pictureFields);
    for (size_t i = 0; i < pages.size(); ++i) {
        // Taken before the marker is added, so the offset points at the record's first byte,
        // counted from the start of the container. With only a three-byte "a.xml" the directories
        // take 14 and 3 bytes, the record starts at 17 and ends at 25.
        SetU32(out, pageFields[i], static_cast<uint32_t>(out.size()));
        out.push_back(PageMarker);
        PutU32(out, static_cast<uint32_t>(pages[i].Bytes.size()));
        out.insert(out.end(), pages[i].Bytes.begin(), pages[i].Bytes.end());
        // Stops copying once the limit is passed; the unfilled offsets do not matter, since the
        // test after both loops throws.
        if (static_cast<int64_t>(out.size()) > HelpMaxFileBytes)
            break;
    }
    for (size_t i = 0; i < pictures.size() && static_cast<int64_t>(out.size()) <= HelpMaxFileBytes; ++i) {
        SetU32(out, pictureFields[i], static_cast<uint32_t>(out.size()));
        PutU16(out, 1);
        PutU16(out, pictures[i].Type);
        PutU32(out, static_cast<uint32_t>(pictures[i].Bytes.size()));
        out.insert(out.end(), pictures[i].Bytes.begin(), pictures[i].Bytes.end());
    }
    if (static_cast<int64_t>(out.size()) > HelpMaxFileBytes)
        throw EQVError(folder.string() + ": the container would be larger than the reader takes (" +
                       std::to_string(HelpMaxFileBytes) + " bytes)");
    return out;
}

void WriteHelpContainer(const fs::path& output, const std::vector<uint8_t>& bytes)
{
    std::error_code error;
    // A folder that cannot be made is not reported here: opening the temporary file then fails,
    // and that is.
    if (output.has_parent_path())
        fs::create_directories(output.parent_path(), error);
    const fs::path temporary = output.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test, so bytes that fail only when flushed count as a failed write.
        out.close();
        if (!out) {
            fs::remove(temporary, error);
            throw EQVError("Cannot write " + temporary.string());
        }
    }
    fs::rename(temporary, output, error);
    if (error) {
        fs::remove(temporary, error);
        throw EQVError("Cannot replace " + output.string());
    }
}

} // namespace qv
