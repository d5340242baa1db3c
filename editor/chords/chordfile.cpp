// Chord descriptions and their chord files.
//
// Layout (little-endian; strings are a u16 byte count and the bytes): marker
// 31 (51 for files of the older kind), header text, version (880), section
// count, then the sections: the tokens (u16 count, per token a length byte,
// that many head bytes of which the first five count, and the text; before
// version 880 one text), the description, the notes (u16 count, per note its
// item block; the older kind: a length byte, step + 21 and octave, then u16
// marks of a length byte and a letter code), the group and the fixed-octave
// byte.
#include "editor/chords/chordlibrary.h"

#include "model/item.h"
#include "model/mark.h"
#include "model/routines.h"
#include "model/score.h"
#include "platform/base/exception.h"

#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace qv {

namespace {

constexpr uint8_t ChordMarker = 31;
constexpr uint8_t OldChordMarker = 51; // '3'
const char* const ChordHeader = "Quavertone Chord file";
constexpr uint16_t WrittenSections = 5;
constexpr uint8_t TokenHeadSize = 5;

// A note of the older kind: its record and its accidental marks by letter
// code ("g" .. "t" are the marks 0 to 6; other codes are skipped).
std::unique_ptr<TQVNote> ReadOldNote(TQVStream& stream) {
    auto note = std::make_unique<TQVNote>(nullptr);
    const uint8_t length = stream.ReadU8();
    const std::vector<uint8_t> record = stream.ReadBytes(length);
    if (record.size() < 2 || record[0] < 21 || record[0] > 27 || record[1] > 15)
        throw EQVError("The chord file holds a damaged note");
    note->Data().SetU8(NoteRec::Pitch, static_cast<uint8_t>((record[0] - 21) | (record[1] << 4)));
    const uint16_t marks = stream.ReadU16();
    stream.CheckAvailable(marks, 1);
    for (uint16_t m = 0; m < marks; ++m) {
        const std::vector<uint8_t> mark = stream.ReadBytes(stream.ReadU8());
        if (mark.empty()) continue;
        static const std::string Codes = "ghijkst";
        const size_t value = Codes.find(static_cast<char>(mark[0]));
        if (value == std::string::npos) continue;
        TQVItem* item = CreateItem(itAccidental, note.get());
        if (auto* accidental = dynamic_cast<TQVMark*>(item))
            accidental->SetValue(static_cast<uint8_t>(value));
        else
            delete item;
    }
    return note;
}

std::unique_ptr<TQVNote> ReadNote(TQVStream& stream) {
    auto note = std::make_unique<TQVNote>(nullptr);
    note->SetStreamVersion(QVFileVersion);
    note->LoadFromStream(stream);
    return note;
}

} // namespace

TQVChordFolders DefaultChordFolders(const std::string& programTemplates) {
    const std::string data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
    return {data + "/Templates", programTemplates, data + "/Chords.ini"};
}

bool IsChordBaseName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || u < 0x20 || u == 0x7F;
    });
}

std::string ChordFilePath(const std::string& folder, const std::string& name) {
    return folder + "/" + name + ".chd";
}

std::string TQVChordDescription::ChordDisplayName() const { return GetNameForRoot("X"); }

std::string TQVChordDescription::GetNameForRoot(const std::string& root) const {
    std::string name = root;
    for (const TQVChordToken& token : Tokens) name += token.Text;
    return name;
}

void TQVChordDescription::WriteToStream(TQVStream& stream) const {
    stream.WriteU8(ChordMarker);
    WriteStreamString(stream, ChordHeader);
    stream.WriteU16(ChordFileVersion);
    stream.WriteU16(WrittenSections);
    stream.WriteU16(static_cast<uint16_t>(std::min<size_t>(Tokens.size(), 0xFFFF)));
    for (size_t i = 0; i < Tokens.size() && i < 0xFFFF; ++i) {
        uint8_t head[TokenHeadSize];
        Tokens[i].GetFormat(head);
        stream.WriteU8(TokenHeadSize);
        stream.WriteBuffer(head, TokenHeadSize);
        WriteStreamString(stream, Tokens[i].Text);
    }
    WriteStreamString(stream, Description);
    stream.WriteU16(static_cast<uint16_t>(std::min<size_t>(Notes.size(), 0xFFFF)));
    for (size_t i = 0; i < Notes.size() && i < 0xFFFF; ++i) Notes[i]->SaveToStream(stream);
    WriteStreamString(stream, Group);
    stream.WriteU8(FixedOctave ? 1 : 0);
}

void TQVChordDescription::ReadFromStream(TQVStream& stream) {
    // Read aside first: a damaged file changes nothing.
    const uint8_t marker = stream.ReadU8();
    if (marker != ChordMarker && marker != OldChordMarker) throw EQVError("File is not chord");
    std::string header;
    ReadStreamString(stream, header);
    const uint16_t version = stream.ReadU16();
    if (version > ChordFileVersion) throw EQVError("Version of file is more then 3.2");
    const uint16_t sections = stream.ReadU16();

    std::optional<TQVChordTokenList> tokens;
    std::optional<std::string> description, group;
    std::optional<std::vector<std::unique_ptr<TQVNote>>> notes;
    std::optional<bool> fixedOctave;
    if (sections >= 1) {
        tokens.emplace();
        if (version < ChordFileVersion) {
            ReadStreamString(stream, tokens->emplace_back().Text);
        } else {
            const uint16_t count = stream.ReadU16();
            // A length byte and a text length at least per token.
            stream.CheckAvailable(count, 3);
            for (uint16_t i = 0; i < count; ++i) {
                TQVChordToken& token = tokens->emplace_back();
                const std::vector<uint8_t> head = stream.ReadBytes(stream.ReadU8());
                uint8_t format[TokenHeadSize] = {};
                std::copy_n(head.begin(), std::min<size_t>(head.size(), TokenHeadSize), format);
                token.SetFormat(format);
                ReadStreamString(stream, token.Text);
            }
        }
    }
    if (sections >= 2) ReadStreamString(stream, description.emplace());
    if (sections >= 3) {
        notes.emplace();
        const uint16_t count = stream.ReadU16();
        // The smallest note: a length byte, two record bytes and a mark
        // count; an item block's length and section count.
        stream.CheckAvailable(count, marker == OldChordMarker ? 5 : 6);
        for (uint16_t i = 0; i < count; ++i)
            notes->push_back(marker == OldChordMarker ? ReadOldNote(stream) : ReadNote(stream));
    }
    if (sections >= 4) ReadStreamString(stream, group.emplace());
    if (sections >= 5) fixedOctave = stream.ReadU8() != 0;

    if (tokens) Tokens = std::move(*tokens);
    if (description) Description = std::move(*description);
    if (notes) Notes = std::move(*notes);
    if (group) Group = std::move(*group);
    if (fixedOctave) FixedOctave = *fixedOctave;
    Version = version;
    Loaded = true;
}

bool TQVChordDescription::LoadByName(const TQVChordFolders& folders) {
    if (!IsChordBaseName(FileName)) return false;
    const std::string name = FileName;
    for (const std::string& folder : {folders.UserTemplates, folders.ProgramTemplates}) {
        if (folder.empty()) continue;
        if (LoadFromFile(ChordFilePath(folder, name))) return true;
    }
    return false;
}

std::optional<std::vector<uint8_t>> ReadChordFileBytes(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    TQVFileStream file(path, TQVFileMode::OpenRead);
    if (file.Size() > MaxChordFileSize) throw EQVError("The chord file is too large");
    return file.ReadBytes(static_cast<size_t>(file.Size()));
}

bool TQVChordDescription::LoadFromFile(const std::string& path) {
    std::optional<std::vector<uint8_t>> bytes = ReadChordFileBytes(path);
    if (!bytes) return false;
    TQVMemoryStream stream(std::move(*bytes));
    ReadFromStream(stream);
    FileName = std::filesystem::path(path).stem().string();
    return true;
}

void TQVChordDescription::SaveByName(const TQVChordFolders& folders) const {
    if (!IsChordBaseName(FileName)) throw EQVError("\"" + FileName + "\" is no chord file name");
    std::error_code error;
    std::filesystem::create_directories(folders.UserTemplates, error);
    SaveToFile(ChordFilePath(folders.UserTemplates, FileName));
}

void TQVChordDescription::SaveToFile(const std::string& path) const {
    ReplaceFile(path, [this](TQVStream& stream) { WriteToStream(stream); });
}

} // namespace qv
