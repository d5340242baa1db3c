// The user's chord library and its list file "Chords.ini" (section "Chords":
// "ChordMax" and "Chord0", "Chord1" ... naming the entries' chord files in
// library order).
#include "editor/chords/chordlibrary.h"

#include "model/routines.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/base/inifile.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace qv {

namespace {

// Keeps the chord library in memory as an ordered list of owned descriptions and mirrors that
// order in the ini list. Loading turns the listed names into descriptions read from the template
// folders. Adding and removing change the list first, then raise OnChanged and then rewrite the
// ini, while clearing leaves the disk alone. Importing parses a file, copies it into the user's
// template folder and ends in the same adding step. The ini holds names only, so the next load
// finds a chord only if its file is in one of the template folders.
const char* const LibrarySection = "Chords";
const char* const CountKey = "ChordMax";

bool SameFileName(const std::string& a, const std::string& b) { return SameText(a, b); }

std::string ChordKey(size_t index) { return "Chord" + std::to_string(index); }

// Compares the files themselves, so two spellings of one path match; an error counts as different.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

} // namespace

// The pointer stays owned by the library and is valid only until its entry is removed.
TQVChordDescription* TQVChordLibrary::Find(const std::string& fileName) const {
    for (const TQVChordDescriptionPtr& entry : FEntries)
        if (SameFileName(entry->FileName, fileName)) return entry.get();
    return nullptr;
}

void TQVChordLibrary::Changed() {
    if (OnChanged) OnChanged();
}

std::vector<std::string> TQVChordLibrary::Load() {
    std::vector<std::string> problems;
    FEntries.clear();
    TQVIniFile ini;
    try {
        ini.LoadFromFile(FFolders.LibraryIni);
    } catch (const EQVError& e) {
        // Returning here leaves the list on disk as it was; going on would take it for an empty
        // one.
        problems.push_back(FFolders.LibraryIni + ": " + e.Message());
        Changed();
        return problems;
    }
    // A negative count reads as 0, and a huge one cannot make the loop run past the limit.
    const int count = std::clamp(ini.ReadInteger(LibrarySection, CountKey, 0), 0, MaxLibraryChords);
    bool dropped = false;
    for (int i = 0; i < count; ++i) {
        const std::string name = ini.ReadString(LibrarySection, ChordKey(static_cast<size_t>(i)), "");
        std::string problem;
        // A missing key gives an empty name and is rejected here too. Find sees only the entries
        // taken so far, so a repeated name whose first chord failed is tried again.
        if (!IsChordBaseName(name))
            problem = "\"" + name + "\" is no chord file name";
        else if (Find(name))
            problem = name + ": named twice";
        auto description = std::make_unique<TQVChordDescription>();
        description->FileName = name;
        if (problem.empty()) {
            try {
                // The program's folder is tried only when the user's has no such file; a damaged
                // user file throws instead.
                if (!description->LoadByName(FFolders)) problem = name + ": the chord file is missing";
            } catch (const EQVError& e) {
                problem = name + ": " + e.Message();
            }
        }
        if (!problem.empty()) {
            problems.push_back(problem);
            dropped = true;
            continue;
        }
        FEntries.push_back(std::move(description));
    }
    // Rewriting closes the gaps: if Chord1 of three fails, the old Chord2 becomes Chord1 and
    // ChordMax 2. A failed write is one more problem, and the loaded entries stay.
    if (dropped) {
        try {
            WriteChordLibraryIni();
        } catch (const EQVError& e) {
            problems.push_back(FFolders.LibraryIni + ": " + e.Message());
        }
    }
    Changed();
    return problems;
}

void TQVChordLibrary::AddLibraryChord(TQVChordDescriptionPtr description) {
    // Find and the ini writer dereference each entry, so a null must not get in.
    if (!description) return;
    FEntries.insert(FEntries.begin(), std::move(description));
    Changed();
    WriteChordLibraryIni();
}

// The chord files stay on disk; without a match nothing is raised or written.
int TQVChordLibrary::RemoveLibraryChord(const std::string& fileName) {
    const auto removed = std::erase_if(
        FEntries, [&](const TQVChordDescriptionPtr& entry) { return SameFileName(entry->FileName, fileName); });
    if (removed == 0) return 0;
    Changed();
    WriteChordLibraryIni();
    return static_cast<int>(removed);
}

void TQVChordLibrary::ClearChordLibrary() {
    FEntries.clear();
    Changed();
}

void TQVChordLibrary::WriteChordLibraryIni() const {
    TQVIniFile ini;
    // Reading the file first keeps its other sections. Erasing this one drops leftover keys, such
    // as Chord3 and Chord4 when five entries shrink to three.
    ini.LoadFromFile(FFolders.LibraryIni);
    ini.EraseSection(LibrarySection);
    ini.WriteInteger(LibrarySection, CountKey, static_cast<int>(FEntries.size()));
    for (size_t i = 0; i < FEntries.size(); ++i) ini.WriteString(LibrarySection, ChordKey(i), FEntries[i]->FileName);
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(FFolders.LibraryIni).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    ini.SaveToFile(FFolders.LibraryIni);
}

// Stops at the first problem or refused replacement, but the files before it stay imported; the
// result is true if at least one was taken.
bool TQVChordLibrary::ImportChordFiles(const std::vector<std::string>& paths, const TQVChordImportHooks& hooks) {
    auto report = [&](TQVChordImportProblem problem, const std::string& path, const std::string& reason) {
        if (hooks.Report) hooks.Report(problem, path, reason);
    };
    bool taken = false;
    for (const std::string& path : paths) {
        auto description = std::make_unique<TQVChordDescription>();
        std::optional<std::vector<uint8_t>> bytes;
        try {
            bytes = ReadChordFileBytes(path);
            if (!bytes) {
                report(TQVChordImportProblem::Missing, path, "");
                break;
            }
            TQVMemoryStream stream(*bytes);
            description->ReadFromStream(stream);
            description->FileName = std::filesystem::path(path).stem().string();
        } catch (const EQVError& e) {
            report(TQVChordImportProblem::Unreadable, path, e.Message());
            break;
        }
        if (!IsChordBaseName(description->FileName)) {
            report(TQVChordImportProblem::Unreadable, path, "\"" + description->FileName + "\" is no chord file name");
            break;
        }
        const std::string target = ChordFilePath(FFolders.UserTemplates, description->FileName);
        std::error_code error;
        const bool exists = std::filesystem::exists(target, error);
        const bool itself = exists && SameFile(path, target);
        if (exists && !itself) {
            if (!hooks.AskReplace || !hooks.AskReplace(description->ChordDisplayName())) break;
        }
        if (!itself) {
            try {
                std::filesystem::create_directories(FFolders.UserTemplates, error);
                // The bytes are written as read, so a file of the older kind keeps its format.
                ReplaceFile(target, [&](TQVStream& stream) { stream.WriteBuffer(bytes->data(), bytes->size()); });
            } catch (const EQVError& e) {
                report(TQVChordImportProblem::NotWritten, target, e.Message());
                break;
            }
        }
        taken = true;
        // A file already in place and listed needs no second entry, yet counts as taken.
        if (itself && Find(description->FileName)) continue;
        // The replaced file's old entry goes, and the new description enters at the front.
        if (exists && !itself) {
            const auto same = std::find_if(FEntries.begin(), FEntries.end(), [&](const TQVChordDescriptionPtr& e) {
                return SameFileName(e->FileName, description->FileName);
            });
            if (same != FEntries.end()) FEntries.erase(same);
        }
        AddLibraryChord(std::move(description));
    }
    return taken;
}

} // namespace qv
