/*
 * Keeps the saved symbols in memory and mirrors their file names in an ini file. EnsureLoaded has
 * to run before AddToSymbolLibrary, because WriteSymbolList writes the count and the names from
 * FEntries alone. The list holds file names, while names, groups and items come from the symbol
 * files themselves.
 */
#include "editor/tools/symbollibrary.h"

#include "model/routines.h"
#include "platform/base/exception.h"
#include "platform/base/inifile.h"

#include <algorithm>
#include <filesystem>

namespace qv {

namespace {

constexpr const char* Section = "Symbols";
constexpr const char* CountKey = "SymbolMax";

std::string SymbolKey(size_t index) { return "Symbol" + std::to_string(index); }

} // namespace

std::vector<std::string> TQVSymbolLibrary::EnsureLoaded() {
    std::vector<std::string> skipped;
    if (FLoaded) return skipped;
    // Set before the reading, so a list file that fails is reported once and not tried again at
    // the next call.
    FLoaded = true;
    TQVIniFile ini;
    try {
        ini.LoadFromFile(FListFile);
    } catch (const EQVError& e) {
        skipped.push_back(FListFile + ": " + e.Message());
        return skipped;
    }
    const int count = std::clamp(ini.ReadInteger(Section, CountKey, 0), 0, MaxLibrarySymbols);
    for (int i = 0; i < count; ++i) {
        auto description = std::make_unique<TQVSymbolDescription>();
        description->FileName = ini.ReadString(Section, SymbolKey(static_cast<size_t>(i)), "");
        if (!IsSymbolBaseName(description->FileName)) {
            skipped.push_back("\"" + description->FileName + "\" is no symbol file name");
            continue;
        }
        try {
            if (!description->LoadByName(FFolders)) {
                skipped.push_back(SymbolFileName(description->FileName) + ": the file is missing");
                continue;
            }
        } catch (const EQVError& e) {
            skipped.push_back(e.Message());
            continue;
        }
        FEntries.push_back(std::move(description));
    }
    return skipped;
}

std::vector<std::string> TQVSymbolLibrary::Groups() const {
    std::vector<std::string> groups;
    for (const TQVSymbolDescriptionPtr& entry : FEntries) {
        // Quadratic, but it keeps library order: groups "Brass", "brass" and "Keys" give "Brass"
        // and "Keys".
        const bool listed = std::any_of(groups.begin(), groups.end(),
                                        [&](const std::string& g) { return SameText(g, entry->Group); });
        if (!listed && !entry->Group.empty()) groups.push_back(entry->Group);
    }
    return groups;
}

// Takes ownership; null is ignored. The entry goes in before the write, since WriteSymbolList
// takes the names from FEntries.
void TQVSymbolLibrary::AddToSymbolLibrary(TQVSymbolDescriptionPtr description) {
    if (!description) return;
    FEntries.insert(FEntries.begin(), std::move(description));
    WriteSymbolList();
}

void TQVSymbolLibrary::WriteSymbolList() const {
    TQVIniFile ini;
    // The present file is loaded first so that its other sections and keys survive the rewrite.
    ini.LoadFromFile(FListFile);
    ini.WriteInteger(Section, CountKey, static_cast<int>(FEntries.size()));
    for (size_t i = 0; i < FEntries.size(); ++i) ini.WriteString(Section, SymbolKey(i), FEntries[i]->FileName);
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(FListFile).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    ini.SaveToFile(FListFile);
}

} // namespace qv
