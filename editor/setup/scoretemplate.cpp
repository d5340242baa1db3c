/*
 * Reads, writes and lists score template files, a binary format whose records each state how many
 * of their fields are present. One set of Visit functions describes the layout and runs with
 * either the reader or the writer, so both directions share field order, widths and counts.
 * Reading takes the header, then the body, then checks the ranges of the finished record; writing
 * checks first and then puts out header and body. Both sides track which nested record they are
 * in, which gives a fault its place. Loading and saving wrap this with file handling, and listing
 * merges two folders by name.
 */
#include "editor/setup/scoretemplate.h"

#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/inifile.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>

namespace qv {

namespace {

namespace fs = std::filesystem;

constexpr uint8_t TemplateMarker = 252;
constexpr std::string_view TemplateSignature = "Brasvel template file";
constexpr uint16_t TemplateVersion = 1096;

// --- the context of a fault: "part 2, staff 1, voice 3" ------------------------------------------

class TTemplateIo {
public:
    // Names the record being read or written while it lives.
    class TScope {
    public:
        // The index counts from 0 and the text from 1, so Enter("part", 1) reads "part 2" in a
        // message.
        TScope(TTemplateIo& io, const char* what, size_t index) : FIo(io) {
            FIo.FPath.push_back(std::string(what) + " " + std::to_string(index + 1));
        }
        // Drops the last step, so scopes must end in the reverse order of their creation. When a
        // fault is thrown its text has already been built, and unwinding may empty the path.
        ~TScope() { FIo.FPath.pop_back(); }
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        TTemplateIo& FIo;
    };
    // The scope cannot be copied; returning it works because the temporary is constructed directly
    // in the caller's variable. The caller must keep it in a named variable, or the step is popped
    // again at the end of the statement.
    TScope Enter(const char* what, size_t index) { return TScope(*this, what, index); }

    // "part 2, staff 1: " or nothing at the top level.
    std::string Where() const {
        std::string text;
        for (const std::string& step : FPath)
            text += (text.empty() ? "" : ", ") + step;
        return text.empty() ? text : text + ": ";
    }

private:
    std::vector<std::string> FPath;
};

// The largest counts a template holds, checked before anything is allocated.
struct TLimit {
    size_t Max;
    const char* Name;
};
// Each limit is compared with a count held in a word. The two limits of 0xFFFF therefore cannot
// fail in the reader; they matter to the writer, whose lists can be longer than a word can count.
constexpr TLimit PartsLimit{MaxTemplateParts, "parts"};
constexpr TLimit StavesLimit{MaxTemplateStaves, "staves"};
constexpr TLimit VoicesLimit{MaxTemplateVoices, "voices"};
constexpr TLimit BracesLimit{0xFFFF, "braces"};
constexpr TLimit LinesLimit{0xFFFF, "lines of text"};

// --- reading -------------------------------------------------------------------------------------

// Every read is checked against the end of the bytes first; a fault raises
// EQVError with its place in the file.
class TTemplateReader : public TTemplateIo {
public:
    // Keeps a reference, not a copy: the bytes must outlive the reader.
    explicit TTemplateReader(const std::vector<uint8_t>& bytes) : FBytes(bytes) {}

    // A value out of range.
    [[noreturn]] void Fault(const std::string& text) const { throw EQVError("Bad template file: " + text); }

    // FPosition never passes the end, so the subtraction cannot wrap, whereas adding count to the
    // position could overflow. With 10 bytes and position 8, 2 are left and a request for 4 raises
    // the fault.
    void Need(size_t count, const char* name) const {
        if (FBytes.size() - FPosition < count) throw EQVError("Template file ends early: " + Where() + name);
    }
    // Assembles the value with its low byte first, independent of the machine's own byte order:
    // the bytes 48 04 give 0x0448, which is 1096. The position moves on after the whole value has
    // been read.
    uint64_t Raw(size_t width, const char* name) {
        Need(width, name);
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i)
            value |= static_cast<uint64_t>(FBytes[FPosition + i]) << (8 * i);
        FPosition += width;
        return value;
    }

    // The overloads pick the width in the file from the type of the record's member. Changing a
    // member from uint8_t to uint16_t in the header thus changes the file format without any edit
    // here, for the reader and the writer alike.
    void Value(uint8_t& value, const char* name) { value = static_cast<uint8_t>(Raw(1, name)); }
    void Value(uint16_t& value, const char* name) { value = static_cast<uint16_t>(Raw(2, name)); }
    void Value(uint32_t& value, const char* name) { value = static_cast<uint32_t>(Raw(4, name)); }
    // Goes through the unsigned type of the same width, so that FF FF FF FF becomes -1 and not
    // 4294967295.
    void Value(int32_t& value, const char* name) {
        value = static_cast<int32_t>(static_cast<uint32_t>(Raw(4, name)));
    }
    // Copies the bit pattern instead of converting the number: 0x401C000000000000 becomes 7.0.
    void Value(double& value, const char* name) {
        const uint64_t bits = Raw(8, name);
        std::memcpy(&value, &bits, sizeof value);
    }
    // A length word, then that many bytes of Windows-1252. The limit applies to the bytes in the
    // file; the UTF-8 text in the record can be longer, since an accented letter takes one byte
    // there and two here.
    void Value(std::string& value, const char* name) {
        const uint16_t length = static_cast<uint16_t>(Raw(2, name));
        if (length > MaxTemplateText)
            Fault(Where() + name + " of " + std::to_string(length) + " bytes (at most " +
                  std::to_string(MaxTemplateText) + ")");
        Need(length, name);
        const auto* first = reinterpret_cast<const char*>(FBytes.data() + FPosition);
        value = AnsiToUtf8(std::string_view(first, length), TQVCodePage::Windows1252);
        FPosition += length;
    }
    // Each line begins with its own length word, hence the minimum of 2 bytes a line, which is
    // what an empty line takes.
    void Value(std::vector<std::string>& lines, const char* name) {
        Count(lines, LinesLimit, name, 2);
        for (std::string& line : lines)
            Value(line, name);
    }

    // A word count, then room for that many records of at least minSize
    // bytes each.
    template <class T>
    void Count(std::vector<T>& list, const TLimit& limit, const char* name, size_t minSize) {
        // The count is checked against its limit and against the bytes left before the list grows,
        // so a short file announcing 65535 lines fails here without allocating them. Need tests a
        // lower bound; every record still checks its own fields as they are read.
        const uint16_t count = static_cast<uint16_t>(Raw(2, name));
        if (count > limit.Max)
            Fault(Where() + std::to_string(count) + " " + limit.Name + " (at most " +
                  std::to_string(limit.Max) + ")");
        Need(count * minSize, name);
        // The list now has the file's count of default records, and the callers loop over its size
        // to fill them.
        list.assign(count, T{});
    }

    // Field 28: one entry for each part.
    void Entries(std::vector<uint32_t>& entries, size_t count) {
        // The count comes from the parts already read, as the file stores none for this field: 3
        // parts take 12 bytes.
        Need(count * 4, "transpositions");
        entries.assign(count, 0);
        for (size_t p = 0; p < count; ++p) {
            const auto scope = Enter("part", p);
            Value(entries[p], "transposition");
        }
    }

    // Leaves the position at the first body field and puts the field count, which decides what
    // VisitBody reads, into the record. A file that ends within the header raises the "ends early"
    // fault instead of notTemplate.
    void Header(TQVScoreTemplate& record) {
        if (FBytes.size() > MaxTemplateFileSize) throw EQVError("Template file is larger than 1 MiB");
        const EQVError notTemplate("This is not Brasvel template file");
        uint8_t marker = 0;
        Value(marker, "marker");
        if (marker != TemplateMarker) throw notTemplate;
        // The signature's length word must announce exactly the signature.
        uint16_t length = 0;
        Value(length, "signature");
        // The signature has 21 characters. Testing the length first also keeps memcmp within the
        // signature's own bytes.
        if (length != TemplateSignature.size()) throw notTemplate;
        Need(length, "signature");
        if (std::memcmp(FBytes.data() + FPosition, TemplateSignature.data(), length) != 0) throw notTemplate;
        FPosition += length;
        Value(record.Version, "version");
        if (record.Version > TemplateVersion) throw EQVError("Version of file is more then $0100");
        Value(record.FieldCount, "field count");
    }

private:
    const std::vector<uint8_t>& FBytes;
    size_t FPosition = 0;
};

// --- writing -------------------------------------------------------------------------------------

// Writes what the reader takes back: the same counts and limits.
class TTemplateWriter : public TTemplateIo {
public:
    [[noreturn]] void Fault(const std::string& text) const {
        throw EQVError("Template cannot be written: " + text);
    }

    // The names are unused here but keep the signatures equal to the reader's, which lets the
    // Visit functions call either one.
    void Value(uint8_t value, const char*) { FStream.WriteU8(value); }
    void Value(uint16_t value, const char*) { FStream.WriteU16(value); }
    void Value(uint32_t value, const char*) { FStream.WriteU32(value); }
    void Value(int32_t value, const char*) { FStream.WriteI32(value); }
    void Value(double value, const char*) { FStream.WriteDouble(value); }
    void Value(const std::string& value, const char* name) {
        // Converted before it is measured, because the limit and the length word both count the
        // bytes written and not those of the UTF-8 text.
        const std::string ansi = Utf8ToAnsi(value, TQVCodePage::Windows1252);
        if (ansi.size() > MaxTemplateText)
            Fault(Where() + name + " is longer than " + std::to_string(MaxTemplateText) + " bytes");
        FStream.WriteU16(static_cast<uint16_t>(ansi.size()));
        FStream.WriteBuffer(ansi.data(), ansi.size());
    }
    void Value(const std::vector<std::string>& lines, const char* name) {
        Count(lines, LinesLimit, name, 0);
        for (const std::string& line : lines)
            Value(line, name);
    }
    // The last argument, the reader's minimum record size, has no use when writing. The limit test
    // comes before the cast, which would otherwise cut 65536 down to 0.
    template <class T> void Count(const std::vector<T>& list, const TLimit& limit, const char* name, size_t) {
        if (list.size() > limit.Max)
            Fault(Where() + std::to_string(list.size()) + " " + limit.Name + " (at most " +
                  std::to_string(limit.Max) + ")");
        FStream.WriteU16(static_cast<uint16_t>(list.size()));
    }

    // An entry missing from the record is written empty.
    void Entries(const std::vector<uint32_t>& entries, size_t count) {
        // Writes exactly count entries, as the reader expects one for each part: with 3 parts and
        // a single entry the file gets that entry and two zeros. Entries beyond the parts are left
        // out.
        for (size_t p = 0; p < count; ++p)
            FStream.WriteU32(p < entries.size() ? entries[p] : 0);
    }

    void Header(const TQVScoreTemplate& record) {
        FStream.WriteU8(TemplateMarker);
        Value(std::string(TemplateSignature), "signature");
        FStream.WriteU16(record.Version);
        FStream.WriteU16(record.FieldCount);
    }

    // Gives access to the stream's own buffer, so WriteScoreTemplate can move the bytes out
    // instead of copying them.
    std::vector<uint8_t>& Bytes() { return FStream.Data(); }

private:
    TQVMemoryStream FStream;
};

// --- the records, field by field, for the reader and the writer alike ---------------------------
// Record is the record or its const form; a field is taken when the
// record's field count reaches its number.

// A word count, then that many records, each named in faults by its number.
template <class Io, class List, class Visit>
void VisitRecords(Io& io, List& list, const TLimit& limit, const char* each, Visit visit) {
    // The minimum of 2 bytes is the field count word that opens each of these records. In the
    // reader this call also sizes the list, so the loop below must come after it.
    io.Count(list, limit, limit.Name, 2);
    for (size_t i = 0; i < list.size(); ++i) {
        const auto scope = io.Enter(each, i);
        visit(io, list[i]);
    }
}

// Field counts are cumulative: 1 means the program alone, 2 adds both words of the second staff. A
// field that is absent keeps the default of its member.
template <class Io, class Voice> void VisitVoice(Io& io, Voice& voice) {
    io.Value(voice.FieldCount, "voice field count");
    if (voice.FieldCount >= 1) io.Value(voice.Program, "voice program");
    if (voice.FieldCount >= 2) {
        io.Value(voice.SecondStaff, "second staff");
        io.Value(voice.SecondIndex, "voice index in the second staff");
    }
}

template <class Io, class Staff> void VisitStaff(Io& io, Staff& staff) {
    io.Value(staff.FieldCount, "staff field count");
    if (staff.FieldCount >= 1) io.Value(staff.Clef, "clef");
    if (staff.FieldCount >= 2) io.Value(staff.VoiceCount, "voice count");
    if (staff.FieldCount >= 3) io.Value(staff.LineCount, "line count");
    if (staff.FieldCount >= 4) io.Value(staff.Kind, "staff kind");
    // VoiceCount of field 2 and the count written with these records are separate values; nothing
    // here makes one follow the other.
    if (staff.FieldCount >= 5)
        VisitRecords(io, staff.Voices, VoicesLimit, "voice",
                     [](Io& i, auto& voice) { VisitVoice(i, voice); });
}

template <class Io, class Part> void VisitPart(Io& io, Part& part) {
    io.Value(part.FieldCount, "part field count");
    if (part.FieldCount >= 1) io.Value(part.Name, "part name");
    if (part.FieldCount >= 2) io.Value(part.Brief, "part abbreviation");
    if (part.FieldCount >= 3) io.Value(part.Program, "part program");
    if (part.FieldCount >= 4) io.Value(part.Key, "key signature");
    if (part.FieldCount >= 5)
        VisitRecords(io, part.Staves, StavesLimit, "staff", [](Io& i, auto& staff) { VisitStaff(i, staff); });
    if (part.FieldCount >= 6) {
        // A brace has no field count of its own. Its fixed size of 3 bytes is the kind, one byte,
        // and the span, a word.
        io.Count(part.Braces, BracesLimit, "braces", 3);
        for (auto& brace : part.Braces) {
            io.Value(brace.Kind, "brace kind");
            io.Value(brace.Span, "brace span");
        }
    }
    if (part.FieldCount >= 7) io.Value(part.StaffFlags, "staff flags");
}

// The order of the calls is the order in the file, so a new field belongs at the end with the next
// number. A record with a field count of 10 stops after the staff interval, and the members from
// field 11 on keep their defaults when read.
template <class Io, class Record> void VisitBody(Io& io, Record& record) {
    const auto field = [&](int number, auto& value, const char* name) {
        if (record.FieldCount >= number) io.Value(value, name);
    };
    field(1, record.Title, "title");
    field(2, record.Composer, "composer");
    if (record.FieldCount >= 3)
        VisitRecords(io, record.Parts, PartsLimit, "part", [](Io& i, auto& part) { VisitPart(i, part); });
    field(4, record.Tempo, "tempo");
    field(5, record.Beats, "beats");
    field(6, record.BeatIndex, "beat value");
    field(7, record.Pickup, "pick-up");
    field(8, record.PickupBeats, "pick-up beats");
    field(9, record.PickupIndex, "pick-up beat value");
    field(10, record.StaffInterval, "staff interval");
    field(11, record.Slider, "scale");
    field(12, record.MeasureCode, "measure count");
    field(13, record.Beaming, "beaming");
    field(14, record.AlignMeasures, "measure alignment");
    field(15, record.AlignStaves, "staff alignment");
    field(16, record.PaperIndex, "paper size");
    field(17, record.LeftMargin, "left margin");
    field(18, record.TopMargin, "top margin");
    field(19, record.RightMargin, "right margin");
    field(20, record.BottomMargin, "bottom margin");
    field(21, record.Width, "paper width");
    field(22, record.Height, "paper length");
    field(23, record.Portrait, "orientation");
    field(24, record.Metric, "measuring unit");
    field(25, record.PartNames, "part names");
    field(26, record.Poet, "poet");
    field(27, record.Rastrum, "rastrum");
    // Needs the number of parts from field 3, which has been visited by now since a count of 28
    // includes it.
    if (record.FieldCount >= 28) io.Entries(record.Transpositions, record.Parts.size());
    field(29, record.NoteSpacing, "note spacing");
}

// The values the builder relies on, checked whole; Fault names the first
// that is out of range.
template <class Io> void CheckValues(Io& io, const TQVScoreTemplate& record) {
    const size_t partCount = record.Parts.size();
    for (size_t p = 0; p < partCount; ++p) {
        const auto scope = io.Enter("part", p);
        const TQVTemplatePart& part = record.Parts[p];
        for (size_t s = 0; s < part.Staves.size(); ++s) {
            const auto staffScope = io.Enter("staff", s);
            const TQVTemplateStaff& staff = part.Staves[s];
            if (staff.Clef < 1 || staff.Clef > 18)
                io.Fault(io.Where() + "clef " + std::to_string(staff.Clef) + " is not one of 1 to 18");
            if (staff.VoiceCount > MaxTemplateVoices)
                io.Fault(io.Where() + std::to_string(staff.VoiceCount) + " voices (at most " +
                         std::to_string(MaxTemplateVoices) + ")");
            if (staff.LineCount > MaxTemplateLines)
                io.Fault(io.Where() + std::to_string(staff.LineCount) + " staff lines (at most " +
                         std::to_string(MaxTemplateLines) + ")");
            for (size_t v = 0; v < staff.Voices.size(); ++v) {
                const auto voiceScope = io.Enter("voice", v);
                const uint16_t second = staff.Voices[v].SecondStaff;
                // The number is an index plus 1, with 0 for none. In a part with 2 staves, 0, 1
                // and 2 pass and 3 is refused.
                if (second > part.Staves.size())
                    io.Fault(io.Where() + "second staff " + std::to_string(second) + " of a part with " +
                             std::to_string(part.Staves.size()) + " staves");
            }
        }
        for (const TQVTemplateBrace& brace : part.Braces) {
            if (brace.Kind > 3)
                io.Fault(io.Where() + "brace kind " + std::to_string(brace.Kind) + " is not one of 0 to 3");
            // The span counts the parts after the one that holds the brace. With 4 parts, a brace
            // at p = 1 may span 2, reaching index 3; a span of 3 would need index 4 and is
            // refused.
            if (p + brace.Span >= partCount)
                io.Fault(io.Where() + "a brace over " + std::to_string(brace.Span) + " further parts of " +
                         std::to_string(partCount - p - 1));
        }
    }
}

// Compares names as a person sorts them: letters without case first, then
// exactly.
bool NameBefore(const std::string& a, const std::string& b) {
    // Folds the letters A to Z alone. Bytes of other letters in UTF-8 are compared as they are.
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                   [&](char x, char y) { return fold(x) < fold(y); });
    const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                      [&](char x, char y) { return fold(x) < fold(y); });
    // The exact comparison decides when neither name is less without case, which keeps the order
    // definite for std::sort: "apple" comes before "Zebra", and "Band" before "band".
    return less || (!greater && a < b);
}

// Adds the folder's templates to the map. A folder that is missing or cannot be opened sets the
// error code, the loop does not start, and the list simply gets nothing from it.
void AddFolder(std::map<std::string, TQVTemplateEntry>& found, const std::string& folder, bool user) {
    if (folder.empty()) return;
    std::error_code error;
    fs::directory_iterator it(fs::path(folder), error), end;
    for (; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        std::string extension = path.extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Kept apart from the loop's error, so that one file whose type cannot be read is skipped
        // without ending the listing.
        std::error_code typeError;
        if (extension != ".ctf" || !it->is_regular_file(typeError)) continue;
        const std::string name = path.stem().string();
        if (!IsValidTemplateName(name)) continue;
        // The user's file wins the name.
        if (!user && found.count(name)) continue;
        found[name] = TQVTemplateEntry{name, path.string(), user};
    }
}

} // namespace

// The header must come first, since it supplies the field count for the body. Bytes left over
// after the last known field are not looked at.
TQVScoreTemplate ReadScoreTemplate(const std::vector<uint8_t>& bytes) {
    TTemplateReader reader(bytes);
    TQVScoreTemplate record;
    reader.Header(record);
    record.Transpositions.clear();
    VisitBody(reader, record);
    CheckValues(reader, record);
    return record;
}

std::vector<uint8_t> WriteScoreTemplate(const TQVScoreTemplate& record) {
    TTemplateWriter writer;
    // Checked before the first byte is written; limits on counts and text lengths are met later,
    // while the body is written. Either fault leaves the caller without any bytes.
    CheckValues(writer, record);
    writer.Header(record);
    VisitBody(writer, record);
    return std::move(writer.Bytes());
}

TQVScoreTemplate LoadScoreTemplate(const std::string& fileName) {
    try {
        std::error_code error;
        const fs::path path = fs::path(fileName);
        if (!fs::is_regular_file(path, error)) throw EQVError("There is no such file.");
        const auto size = fs::file_size(path, error);
        if (error) throw EQVError("The file cannot be read.");
        // Tested before loading, so a huge file is not brought into memory. The reader tests the
        // size again for callers that pass bytes directly.
        if (size > MaxTemplateFileSize) throw EQVError("Template file is larger than 1 MiB");
        TQVMemoryStream stream;
        stream.LoadFromFile(fileName);
        return ReadScoreTemplate(stream.Data());
    } catch (const EQVError& e) {
        // Faults from the checks above and from the reader alike get the file name in front here.
        throw EQVError("Cannot read template \"" + fileName + "\": " + e.Message());
    }
}

void SaveScoreTemplate(const std::string& fileName, const TQVScoreTemplate& record) {
    // The bytes first: a record that cannot be written leaves the file alone.
    const std::vector<uint8_t> bytes = WriteScoreTemplate(record);
    const fs::path folder = fs::path(fileName).parent_path();
    std::error_code error;
    // A bare file name has no folder, and then there is nothing to create. A folder that already
    // exists is not an error.
    if (!folder.empty()) fs::create_directories(folder, error);
    if (error) throw EQVFileError("Cannot create folder \"" + folder.string() + "\"");
    WriteFileReplacing(fileName, [&](TQVStream& stream) { stream.WriteBuffer(bytes.data(), bytes.size()); });
}

std::vector<TQVTemplateEntry> ListScoreTemplates(const std::string& userFolder,
                                                 const std::string& programFolder) {
    std::map<std::string, TQVTemplateEntry> found;
    // The user's folder goes first: AddFolder skips a name already found when it reads the
    // program's folder.
    AddFolder(found, userFolder, true);
    AddFolder(found, programFolder, false);
    std::vector<TQVTemplateEntry> list;
    list.reserve(found.size());
    for (auto& [name, entry] : found)
        list.push_back(std::move(entry));
    // The map is ordered by plain bytes, with capitals before small letters, so the list is sorted
    // again for display.
    std::sort(list.begin(), list.end(), [](const TQVTemplateEntry& a, const TQVTemplateEntry& b) {
        return NameBefore(a.Name, b.Name);
    });
    return list;
}

// The test of the first character covers "." and ".." as well as hidden names. Spaces are allowed
// but not alone, and bytes above 0x7F pass, so names with accented letters in UTF-8 are accepted.
bool IsValidTemplateName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    if (name.find_first_not_of(' ') == std::string::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || u < 0x20 || u == 0x7F;
    });
}

} // namespace qv
