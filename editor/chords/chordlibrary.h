// The user's library of named chords: chord descriptions, the chord files
// (".chd") they are kept in and the list file "Chords.ini" that names the
// library's files in order.
//
// Chord files are looked up in the user's Templates folder, then in the
// program's; they are written to the user's only, always through a
// temporary file that replaces the target when it is complete. The library
// is read from "Chords.ini" at start and the list file is rewritten on every
// change of the library.
#pragma once

#include "model/chordrecord.h"
#include "model/note.h"
#include "platform/base/streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// Where chord files and the list file live.
struct TQVChordFolders {
    std::string UserTemplates;    // searched first, written to
    std::string ProgramTemplates; // searched second, never written
    std::string LibraryIni;       // the path of "Chords.ini"
};
// The user data folder's "Templates" and "Chords.ini" with the program's
// templates folder.
TQVChordFolders DefaultChordFolders(const std::string& programTemplates);

// A chord file's base name: not empty, no '/' or '\', not "." or "..", no
// control characters.
bool IsChordBaseName(const std::string& name);
// Folder + "/" + name + ".chd".
std::string ChordFilePath(const std::string& folder, const std::string& name);

// Chord files above this size are refused unread.
constexpr int64_t MaxChordFileSize = 1 << 20;
// The version written; readers refuse a greater one.
constexpr uint16_t ChordFileVersion = 880;
// "Chords.ini" names at most this many entries.
constexpr int MaxLibraryChords = 1000;

// The bytes of a chord file; nothing when it is no file. A file above
// MaxChordFileSize or one that cannot be read raises EQVError.
std::optional<std::vector<uint8_t>> ReadChordFileBytes(const std::string& path);

class TQVChordDescription {
public:
    TQVChordDescription() = default;
    TQVChordDescription(const TQVChordDescription&) = delete;
    TQVChordDescription& operator=(const TQVChordDescription&) = delete;

    // The name after the root ("m", "7" ...).
    TQVChordTokenList Tokens;
    std::string Description; // the hint of its palette button
    std::string Group;
    std::string FileName; // base name of its chord file
    // The notes voiced on the root C (step 0 = C, octave and accidental
    // marks), owned and in no measure.
    std::vector<std::unique_ptr<TQVNote>> Notes;
    bool FixedOctave = true;
    // Set when a file was read into the description whole; false is "new".
    bool Loaded = false;
    uint16_t Version = 0; // of the file last read

    void ClearTokens() { Tokens.clear(); }
    void ClearNotes() { Notes.clear(); }
    void AddNote(std::unique_ptr<TQVNote> note) { Notes.push_back(std::move(note)); }

    // "X" and the token texts ("X" for any root).
    std::string ChordDisplayName() const;
    // The root's letter and the token texts.
    std::string GetNameForRoot(const std::string& root) const;

    void WriteToStream(TQVStream& stream) const;
    // Reads the sections the file announces and keeps the other fields. A
    // damaged stream raises EQVError ("File is not chord", "Version of file
    // is more then 3.2", a read error) and leaves the description as it was.
    void ReadFromStream(TQVStream& stream);

    // Reads "<FileName>.chd" from the user's templates, else the program's;
    // false (nothing changed) when neither has it. Raises as LoadFromFile.
    bool LoadByName(const TQVChordFolders& folders);
    // False when the file does not exist. A file above MaxChordFileSize or
    // one that cannot be read raises EQVError and changes nothing; read whole,
    // FileName becomes its base name.
    bool LoadFromFile(const std::string& path);
    // Writes "<FileName>.chd" in the user's templates (made when missing).
    // A FileName that is no base name raises EQVError.
    void SaveByName(const TQVChordFolders& folders) const;
    // Writes through a temporary file: the old file stays on any failure.
    void SaveToFile(const std::string& path) const;
};

using TQVChordDescriptionPtr = std::unique_ptr<TQVChordDescription>;

// What the import reports; the caller words it.
enum class TQVChordImportProblem {
    Missing,    // the chosen file does not exist (argument: its path)
    Unreadable, // the file is refused (its path; the reason)
    NotWritten, // the copy could not be written (the target's path; the reason)
};

struct TQVChordImportHooks {
    std::function<void(TQVChordImportProblem problem, const std::string& path, const std::string& reason)> Report;
    // Whether to replace the library's chord of that display name; no hook
    // answers no.
    std::function<bool(const std::string& chordDisplayName)> AskReplace;
};

class TQVChordLibrary {
public:
    explicit TQVChordLibrary(TQVChordFolders folders) : FFolders(std::move(folders)) {}

    const TQVChordFolders& Folders() const { return FFolders; }
    // In library order (the first is the newest); the chord list dialog may
    // reorder and edit them and then call WriteChordLibraryIni.
    std::vector<TQVChordDescriptionPtr>& Entries() { return FEntries; }
    const std::vector<TQVChordDescriptionPtr>& Entries() const { return FEntries; }
    size_t Count() const { return FEntries.size(); }
    // The first entry of that file name (case ignored), or nil.
    TQVChordDescription* Find(const std::string& fileName) const;

    // Replaces the library by the entries "Chords.ini" names ("ChordMax" of
    // them, at most MaxLibraryChords), each read from its chord file. An
    // entry that is no base name, repeats an earlier one, or whose file is
    // missing or refused is dropped (and the list file rewritten). Returns
    // one line per dropped entry or failure; start-up goes on whatever
    // happens.
    std::vector<std::string> Load();

    // Puts the description first and rewrites the list file.
    void AddLibraryChord(TQVChordDescriptionPtr description);
    // Removes every entry of that file name (case ignored) and rewrites the
    // list file when one was removed. Returns how many were removed. A list
    // file that cannot be written raises EQVError after the list changed.
    int RemoveLibraryChord(const std::string& fileName);
    void ClearChordLibrary();
    // "ChordMax" and "Chord0".. in list order; keys of a longer list written
    // before are deleted. Raises EQVError when the file cannot be written.
    void WriteChordLibraryIni() const;

    // Takes chosen chord files into the user's templates and the library,
    // in order, stopping at the first that is missing, refused, not replaced
    // or not written. True when at least one file was taken.
    bool ImportChordFiles(const std::vector<std::string>& paths, const TQVChordImportHooks& hooks);

    // After every change of the entries (the palette rebuilds its buttons).
    std::function<void()> OnChanged;

private:
    void Changed();

    TQVChordFolders FFolders;
    std::vector<TQVChordDescriptionPtr> FEntries;
};

} // namespace qv
