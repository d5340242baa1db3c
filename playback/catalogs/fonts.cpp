/*
 * Keeps the list of music fonts, each with its glyph codes, offsets and beam measures, and moves
 * it between memory and disk. Fonts.ini holds the order and the names; a name leads through
 * FontFileName to a font file in the Templates folder beside it. Load and LoadFontFromStream parse
 * into temporaries and replace the current data once reading has succeeded. The list owns its
 * records through pointers, so a record keeps its address while others are inserted or removed,
 * until it is removed itself or Load or Assign replaces the list.
 */
#include "playback/catalogs/fonts.h"

#include "model/routines.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/base/inifile.h"
#include "playback/catalogs/catalogfile.h"

#include <algorithm>
#include <filesystem>

namespace qv {

namespace {

constexpr uint8_t FontMarker = '(';
constexpr uint8_t FontBlockSize = 7;
const char* const FontsIni = "Fonts.ini";
const char* const FontsSection = "Fonts";

std::filesystem::path TemplatesOf(const std::string& folder) { return std::filesystem::path(folder) / "Templates"; }

// Reads as many fields as the file says it has, in fixed order: name, measures, glyphs. A field
// that is absent leaves what the caller put in the record, except the glyphs, which are reset.
void ReadFont(TQVFontRecord& record, TQVStream& stream, uint16_t& version) {
    if (stream.ReadU8() != FontMarker) throw EQVError("File is not font");
    std::string title;
    ReadStreamString(stream, title);
    version = stream.ReadU16();
    if (version > FontFileVersion) throw EQVError("Version of file is more then 1.0");
    const uint16_t fields = stream.ReadU16();
    if (fields >= 1) ReadStreamString(stream, record.Name);
    if (fields >= 2) {
        const uint8_t size = stream.ReadU8();
        std::vector<uint8_t> block = stream.ReadBytes(size);
        // A block shorter than 7 bytes is padded with zeros, so the indexing below stays in range;
        // extra bytes of a longer one have been read and are ignored.
        block.resize(std::max<size_t>(block.size(), FontBlockSize), 0);
        // Low byte first: 0x34 then 0x12 gives 0x1234.
        record.Scale = static_cast<uint16_t>(block[0] | block[1] << 8);
        record.CharCount = static_cast<uint16_t>(block[2] | block[3] << 8);
        record.BeamSpace = static_cast<uint16_t>(block[4] | block[5] << 8);
        record.BeamCount = block[6];
    }
    // Keeps Chars as long as CharCount even when the file has no glyph field.
    record.Chars.assign(record.CharCount, TQVFontChar{});
    if (fields >= 3) {
        // A glyph takes 6 bytes: its code and two offsets of 2 bytes each.
        stream.CheckAvailable(record.CharCount, 6);
        for (TQVFontChar& c : record.Chars) {
            c.Char = stream.ReadU16();
            c.OffsetX = stream.ReadI16();
            c.OffsetY = stream.ReadI16();
        }
    }
    // Brings old files to the finer unit used in memory, so an offset of 3 becomes 24.
    if (version <= 256) {
        // Whole layout units in 1.0 files.
        record.BeamSpace = static_cast<uint16_t>(record.BeamSpace * 8);
        for (TQVFontChar& c : record.Chars) {
            c.OffsetX = static_cast<int16_t>(c.OffsetX * 8);
            c.OffsetY = static_cast<int16_t>(c.OffsetY * 8);
        }
    }
}

} // namespace

TQVFontRecord* TQVFonts::Get(int index) const {
    return index >= 0 && index < GetCount() ? FItems[index].get() : nullptr;
}

// Copies the records themselves, so that later edits in one list do not show in the other.
void TQVFonts::Assign(const TQVFonts& source) {
    if (&source == this) return;
    std::vector<std::unique_ptr<TQVFontRecord>> copy;
    for (const auto& record : source.FItems) copy.push_back(std::make_unique<TQVFontRecord>(*record));
    FItems = std::move(copy);
}

TQVFontRecord* TQVFonts::Add() { return Insert(GetCount()); }

TQVFontRecord* TQVFonts::Insert(int index) {
    // An index out of range is moved to the nearest end: -1 inserts at the front, a large one
    // appends.
    index = std::clamp(index, 0, GetCount());
    FItems.insert(FItems.begin() + index, std::make_unique<TQVFontRecord>());
    return FItems[index].get();
}

// Frees the record, so the caller's pointer is dead afterwards. A pointer not in the list is
// ignored.
void TQVFonts::Remove(TQVFontRecord* record) {
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (it->get() == record) {
            FItems.erase(it);
            return;
        }
}

int TQVFonts::IndexOf(const std::string& name) const {
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(FItems[i]->Name, name)) return i;
    return -1;
}

void TQVFonts::SetGlyphChar(TQVFontRecord* record, int index, uint16_t value) {
    // The highest index is 0xFFFE because CharCount, index + 1, has to fit in 16 bits.
    if (!record || index < 0 || index > 0xFFFE) return;
    if (index >= static_cast<int>(record->Chars.size())) {
        // Glyphs between the old end and index are filled with defaults. The offset setters do not
        // grow the list, so a new glyph needs its code set first.
        record->Chars.resize(index + 1);
        record->CharCount = static_cast<uint16_t>(index + 1);
    }
    record->Chars[index].Char = value;
}

void TQVFonts::SetGlyphOffsetX(TQVFontRecord* record, int index, int16_t value) {
    if (record && index >= 0 && index < static_cast<int>(record->Chars.size())) record->Chars[index].OffsetX = value;
}

void TQVFonts::SetGlyphOffsetY(TQVFontRecord* record, int index, int16_t value) {
    if (record && index >= 0 && index < static_cast<int>(record->Chars.size())) record->Chars[index].OffsetY = value;
}

std::string TQVFonts::FontFileName(const std::string& name) {
    // Names with path separators are refused so that the file stays inside the Templates folder.
    // The empty result tells callers that the name is unusable.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
        name.find('\0') != std::string::npos)
        return {};
    const size_t dot = name.rfind('.');
    // Replaces the last extension: "abc.def" gives "abc.fnt". A leading dot is not taken for one,
    // so ".abc" gives ".abc.fnt".
    return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + ".fnt";
}

void TQVFonts::LoadFontFromStream(TQVFontRecord& record, TQVStream& stream) {
    // Works on a copy, so a failed read leaves the caller's record and Version as they were.
    TQVFontRecord read = record;
    uint16_t version = 0;
    try {
        ReadFont(read, stream, version);
    } catch (const EQVReadError&) {
        throw EQVReadError("Error reading font file");
    }
    record = std::move(read);
    Version = version;
}

void TQVFonts::SaveFontToStream(const TQVFontRecord& record, TQVStream& stream) {
    // Counts the glyphs actually held rather than trusting CharCount, so the count written matches
    // the glyphs that follow.
    const size_t count = std::min<size_t>(record.Chars.size(), 0xFFFF);
    stream.WriteU8(FontMarker);
    WriteStreamString(stream, "Quavertone Font file");
    stream.WriteU16(FontFileVersion);
    stream.WriteU16(3);
    WriteStreamString(stream, record.Name);
    stream.WriteU8(FontBlockSize);
    stream.WriteU16(record.Scale);
    stream.WriteU16(static_cast<uint16_t>(count));
    stream.WriteU16(record.BeamSpace);
    stream.WriteU8(record.BeamCount);
    for (size_t i = 0; i < count; ++i) {
        stream.WriteU16(record.Chars[i].Char);
        stream.WriteI16(record.Chars[i].OffsetX);
        stream.WriteI16(record.Chars[i].OffsetY);
    }
}

void TQVFonts::Load(const std::string& userFolder, const std::string& programFolder) {
    TQVIniFile ini;
    const std::string iniFile = FindTemplateFile(userFolder, programFolder, FontsIni);
    if (!iniFile.empty()) ini.LoadFromFile(iniFile);
    // FontMax cannot name more templates than the section holds values.
    const int count = std::min<int>(ini.ReadInteger(FontsSection, "FontMax", 0),
                                    static_cast<int>(ini.ReadSection(FontsSection).size()));
    std::vector<std::unique_ptr<TQVFontRecord>> read;
    // Starts from the current value, which therefore stays when no font is read; otherwise the
    // last font read decides.
    uint16_t version = Version;
    const std::string userTemplates = TemplatesOf(userFolder).string();
    const std::string programTemplates = TemplatesOf(programFolder).string();
    for (int i = 0; i < count; ++i) {
        const std::string name = ini.ReadString(FontsSection, "Font" + std::to_string(i), "");
        const std::string fileName = FontFileName(name);
        if (fileName.empty()) continue;
        // An empty folder is passed on as empty, because TemplatesOf would turn it into the
        // relative path "Templates" and the search would look in the working directory.
        const std::string file = FindTemplateFile(userFolder.empty() ? "" : userTemplates,
                                                  programFolder.empty() ? "" : programTemplates, fileName);
        // A font whose file is missing is left out, while a damaged file ends the whole load.
        if (file.empty()) continue;
        auto record = std::make_unique<TQVFontRecord>();
        // Set before reading, so the name from the ini file remains when the font file has none of
        // its own.
        record->Name = name;
        TQVFileStream stream(file, TQVFileMode::OpenRead);
        try {
            ReadFont(*record, stream, version);
        } catch (const EQVReadError&) {
            throw EQVReadError("Error reading font file");
        }
        read.push_back(std::move(record));
    }
    FItems = std::move(read);
    Version = version;
}

void TQVFonts::Save(const std::string& userFolder) const {
    const std::filesystem::path templates = TemplatesOf(userFolder);
    std::error_code error;
    std::filesystem::create_directories(templates, error);
    // Checks the names before any file is written, so a bad one does not leave a half-saved set.
    for (const auto& record : FItems)
        if (FontFileName(record->Name).empty()) throw EQVError("Invalid font name \"" + record->Name + "\"");
    const std::string iniFile = (std::filesystem::path(userFolder) / FontsIni).string();
    TQVIniFile ini;
    // The existing file is read first so that its other sections survive the save.
    ini.LoadFromFile(iniFile);
    // Clears old entries: going from 5 fonts to 3 would otherwise leave Font3 and Font4 behind.
    ini.EraseSection(FontsSection);
    ini.WriteInteger(FontsSection, "FontMax", GetCount());
    for (int i = 0; i < GetCount(); ++i) ini.WriteString(FontsSection, "Font" + std::to_string(i), FItems[i]->Name);
    ini.SaveToFile(iniFile);
    for (const auto& record : FItems)
        ReplaceFile((templates / FontFileName(record->Name)).string(),
                    [&](TQVStream& stream) { SaveFontToStream(*record, stream); });
}

} // namespace qv
