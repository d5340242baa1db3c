/*
 * Keeps the list of plug-in entries and moves it to and from an INI file. The catalog owns its
 * entries, and each one added reports changes through OnChange, which sets the catalog's modified
 * flag. Load and Save clear that flag, and the destructor saves only while it is set. Paths are
 * escaped in the file because commas separate the fields of an entry.
 */
#include "playback/plugins/vst.h"

#include "model/routines.h"
#include "platform/base/inifile.h"

#include <algorithm>
#include <filesystem>

namespace qv {

namespace {

std::string IniPath(const std::string& folder) {
    return (std::filesystem::path(folder) / TQVVST::FileName).string();
}

} // namespace

void TQVVSTDescription::Change(std::string& field, const std::string& value) {
    if (SameText(field, value)) return;
    field = value;
    if (OnChange) OnChange();
}

void TQVVSTDescription::SetPath(const std::string& value) { Change(FPath, value); }
void TQVVSTDescription::SetName(const std::string& value) { Change(FName, value); }
void TQVVSTDescription::SetGroup(const std::string& value) { Change(FGroup, value); }

// Without a save folder nothing is written, although Save itself would fall back to the current
// directory. An exception leaving a destructor would end the program, so all are caught.
TQVVST::~TQVVST() {
    if (!FModified || FSaveFolder.empty()) return;
    try {
        Save();
    } catch (...) {
        // Nothing can be reported while the program ends.
    }
}

// Frees the entries, so pointers obtained from Add or Get dangle afterwards. The modified flag is
// left alone.
void TQVVST::Clear() {
    FEntries.clear();
}

TQVVSTDescription* TQVVST::Get(int index) const {
    return index >= 0 && index < Count() ? FEntries[static_cast<size_t>(index)].get() : nullptr;
}

TQVVSTDescription* TQVVST::Add() {
    auto entry = std::make_unique<TQVVSTDescription>();
    // Capturing this is sound because the catalog can be neither copied nor moved.
    entry->OnChange = [this] { FModified = true; };
    FEntries.push_back(std::move(entry));
    FModified = true;
    // The entry is held by unique_ptr, so its address survives later growth of the vector.
    return FEntries.back().get();
}

// An entry that is not in the list, null included, changes nothing and leaves the flag as it was.
void TQVVST::Remove(TQVVSTDescription* entry) {
    auto it = std::find_if(FEntries.begin(), FEntries.end(), [&](const auto& e) { return e.get() == entry; });
    if (it == FEntries.end()) return;
    FEntries.erase(it);
    FModified = true;
}

int TQVVST::IndexOf(const TQVVSTDescription* entry) const {
    for (int i = 0; i < Count(); ++i)
        if (FEntries[static_cast<size_t>(i)].get() == entry) return i;
    return -1;
}

TQVVSTDescription* TQVVST::FindByName(const std::string& name) const {
    for (const auto& entry : FEntries)
        if (SameText(entry->Name(), name)) return entry.get();
    return nullptr;
}

std::vector<std::string> TQVVST::GetGroups() const {
    std::vector<std::string> groups;
    for (const auto& entry : FEntries) {
        const std::string& group = entry->Group();
        // Groups are compared exactly, unlike names in FindByName: "Keys" and "keys" are listed as
        // two groups.
        if (!group.empty() && std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(group);
    }
    return groups;
}

void TQVVST::Load(const std::string& userFolder, const std::string& programFolder,
                  const std::function<bool(const std::string& uri)>& known) {
    Clear();
    // Set even when the file is then read from the program's folder, so later saves go to the
    // user's.
    FSaveFolder = userFolder;
    TQVIniFile ini;
    std::string file = IniPath(userFolder);
    if (!std::filesystem::exists(file) && !programFolder.empty()) file = IniPath(programFolder);
    ini.LoadFromFile(file);
    const int count = ini.ReadInteger("VST", "VSTMax", 0);
    // A count that cannot be right is bounded by the values the file holds.
    const int limit = std::min(count, static_cast<int>(ini.ReadSection("VST").size()));
    for (int i = 0; i < limit; ++i) {
        const std::string value = ini.ReadString("VST", "VST" + std::to_string(i), "");
        if (value.empty()) continue;
        // For "urn:x,Piano,Keys" the commas are at 5 and 11: the path is the first 5 characters,
        // the name the 5 from position 6, the group the rest from 12. Without a comma the whole
        // value is the path.
        const size_t first = value.find(',');
        const std::string path = DecodeVSTPath(value.substr(0, first));
        std::string name, group;
        if (first != std::string::npos) {
            const size_t second = value.find(',', first + 1);
            name = value.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
            if (second != std::string::npos) group = value.substr(second + 1);
        }
        if (!known || !known(path)) continue;
        TQVVSTDescription* entry = Add();
        entry->SetPath(path);
        entry->SetName(name);
        entry->SetGroup(group);
    }
    // Must stay last: Add and the setters above have set the flag, and loading alone should not
    // cause a save.
    FModified = false;
}

// Numbers the entries from VST0 in list order, so gaps left by skipped or removed entries close.
void TQVVST::Save() {
    TQVIniFile ini;
    ini.WriteInteger("VST", "VSTMax", Count());
    for (int i = 0; i < Count(); ++i) {
        const TQVVSTDescription& entry = *FEntries[static_cast<size_t>(i)];
        ini.WriteString("VST", "VST" + std::to_string(i),
                        EncodeVSTPath(entry.Path()) + "," + entry.Name() + "," + entry.Group());
    }
    // The user's folder may not exist yet, for instance when the list came from the program's
    // folder. If this or the write throws, the flag stays set.
    std::filesystem::create_directories(FSaveFolder.empty() ? "." : FSaveFolder);
    ini.SaveToFile(IniPath(FSaveFolder));
    FModified = false;
}

// Created at the first call and destroyed at program exit, when its destructor may save.
TQVVST& VSTCatalog() {
    static TQVVST catalog;
    return catalog;
}

// The percent is escaped too, so that decoding is exact: "a,b%20" becomes "a%2Cb%2520" and comes
// back unchanged.
std::string EncodeVSTPath(const std::string& uri) {
    std::string text;
    for (const char c : uri) {
        if (c == ',') text += "%2C";
        else if (c == '%') text += "%25";
        else text += c;
    }
    return text;
}

std::string DecodeVSTPath(const std::string& text) {
    std::string uri;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only the two codes written by EncodeVSTPath are replaced; another one, such as "%20",
        // passes through. Skipping the code's characters keeps "%252C" from decoding twice: it
        // gives "%2C", not a comma.
        if (text[i] == '%' && i + 2 < text.size()) {
            const std::string code = text.substr(i + 1, 2);
            if (SameText(code, "2C")) { uri += ','; i += 2; continue; }
            if (code == "25") { uri += '%'; i += 2; continue; }
        }
        uri += text[i];
    }
    return uri;
}

} // namespace qv
