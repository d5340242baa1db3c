// Chord descriptions and a library in a temporary data folder for the chord
// file and library tests.
#pragma once

#include "editor/chords/chordlibrary.h"
#include "editor/chords/chordtokens.h"
#include "model/item.h"
#include "model/mark.h"
#include "platform/base/streams.h"

#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace chordtest {

using namespace qv;

// The tokens after the root of a chord string ("m", "7" ...).
inline TQVChordTokenList NameTokens(std::vector<uint8_t> bytes) {
    // The list ChordToTokens fills starts with the root's token, and descriptions hold only what
    // follows it. For example {3, 0, 0x00, 0x20, 0x12} leaves the two tokens "m" and "7".
    TQVChordTokenList tokens;
    ChordToTokens(bytes, tokens);
    // Needs at least one token: erasing from an empty list is undefined, so the bytes must
    // describe a chord that has a root.
    tokens.erase(tokens.begin());
    return tokens;
}

// A note on the root C: pitch byte (step | octave << 4) and accidental marks.
inline std::unique_ptr<TQVNote> Note(uint8_t pitch, std::vector<uint8_t> accidentals = {}) {
    auto note = std::make_unique<TQVNote>(nullptr);
    // 0x52 is step 2 in octave 5: the low four bits hold the step, the high four the octave.
    note->Data().SetU8(NoteRec::Pitch, pitch);
    for (uint8_t value : accidentals) {
        // The new item is attached to the note as its child, which is where NotesText looks for
        // marks. The cast below holds only while itAccidental creates a TQVMark.
        TQVItem* item = CreateItem(itAccidental, note.get());
        static_cast<TQVMark*>(item)->SetValue(value);
    }
    return note;
}

// "pitch:marks" per note, e.g. "50:0 52 54".
inline std::string NotesText(const TQVChordDescription& d) {
    std::string text;
    for (const auto& note : d.Notes) {
        if (!text.empty()) text += ' ';
        // Two hex digits and the terminating zero fit, since a pitch is one byte.
        char pitch[4];
        std::snprintf(pitch, sizeof pitch, "%02X", note->Data().U8(NoteRec::Pitch));
        text += pitch;
        // Children that are not marks are skipped, so the text shows pitches and mark values only.
        for (int i = 0; i < note->GetChildCount(); ++i)
            if (auto* mark = dynamic_cast<const TQVMark*>(note->GetChild(i)))
                text += ":" + std::to_string(mark->Value());
    }
    return text;
}

// Gives each token as its text and five head bytes, e.g. "[m 0 0 0 1 0]". The bytes are printed
// unsigned, so a level of -2 appears as 254.
inline std::string TokensText(const TQVChordDescription& d) {
    std::string text;
    for (const TQVChordToken& t : d.Tokens) {
        uint8_t head[5];
        t.GetFormat(head);
        text += "[" + t.Text;
        for (uint8_t b : head) text += " " + std::to_string(b);
        text += "]";
    }
    return text;
}

// Cm7 with its notes, named "minor7".
inline std::unique_ptr<TQVChordDescription> MinorSeventh(const std::string& fileName = "minor7") {
    // The name is only set in memory; nothing reaches the disk until a caller saves the
    // description. Tests pass other names to get several files with the same chord.
    auto d = std::make_unique<TQVChordDescription>();
    d->Tokens = NameTokens({3, 0, 0x00, 0x20, 0x12});
    d->Description = "Minor seventh";
    d->Group = "Sevenths";
    d->FileName = fileName;
    d->FixedOctave = false;
    // Steps 0, 2, 4 and 6 in octave 5, with an accidental of value 0 on the second and fourth
    // notes: NotesText gives "50 52:0 54 56:0".
    d->AddNote(Note(0x50));
    d->AddNote(Note(0x52, {0}));
    d->AddNote(Note(0x54));
    d->AddNote(Note(0x56, {0}));
    return d;
}

inline std::vector<uint8_t> Bytes(const TQVChordDescription& d) {
    TQVMemoryStream stream;
    d.WriteToStream(stream);
    return stream.Data();
}

inline std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector, the same as an empty file.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Lets a test place a file in the user's templates before any save has made that folder.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A data folder with user and program templates.
struct TChordFolders {
    // Removes the folder and its contents when the struct is destroyed, so it must outlive every
    // library that uses these paths.
    QTemporaryDir Dir;
    TQVChordFolders Folders;

    TChordFolders() {
        const std::string root = Dir.path().toStdString();
        Folders = {root + "/data/Templates", root + "/program/Templates", root + "/data/Chords.ini"};
        // Only the program's folder is made here, as tests copy and save straight into it. The
        // data folder stays absent until something is written, as on a first start.
        std::filesystem::create_directories(Folders.ProgramTemplates);
    }
    std::string Root() const { return Dir.path().toStdString(); }
    std::string User(const std::string& name) const { return ChordFilePath(Folders.UserTemplates, name); }
    std::string Program(const std::string& name) const { return ChordFilePath(Folders.ProgramTemplates, name); }
    std::string Ini() const {
        const std::vector<uint8_t> bytes = FileBytes(Folders.LibraryIni);
        return {bytes.begin(), bytes.end()};
    }
};

} // namespace chordtest
