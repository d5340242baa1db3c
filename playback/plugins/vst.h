// The user's list of instrument plug-ins (VST.ini), each entry with the event
// queue through which the device layer feeds its plug-in, and the records of
// the note-entry shortcuts.
#pragma once

#include "platform/vst/lv2plugin.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TFVSTEditor; // the window that loads and holds an entry's plug-in

class TQVVSTDescription {
public:
    static constexpr int EventCapacity = 2048;

    // The plug-in's URI (where the file kept a DLL path), its display name and
    // its group. A setter stores a text only when it differs ignoring case,
    // then fires OnChange.
    const std::string& Path() const { return FPath; }
    const std::string& Name() const { return FName; }
    const std::string& Group() const { return FGroup; }
    void SetPath(const std::string& value);
    void SetName(const std::string& value);
    void SetGroup(const std::string& value);
    std::function<void()> OnChange;

    // The window holding the plug-in (set and cleared by the window).
    TFVSTEditor* Editor = nullptr;
    // The queued events, changed only under the plug-in event lock.
    int PendingEvents = 0;
    std::array<TQVPlugInMidiEvent, EventCapacity> Events{};
    // Milliseconds (steady clock) of the last queued event.
    uint32_t LastEventTick = 0;

private:
    void Change(std::string& field, const std::string& value);
    std::string FPath, FName, FGroup;
};

class TQVVST {
public:
    static constexpr const char* FileName = "VST.ini";

    TQVVST() = default;
    // Saves when modified (to the folder of the last Load or SetSaveFolder).
    ~TQVVST();
    TQVVST(const TQVVST&) = delete;
    TQVVST& operator=(const TQVVST&) = delete;

    void Clear();
    int Count() const { return static_cast<int>(FEntries.size()); }
    TQVVSTDescription* Get(int index) const;
    TQVVSTDescription* Add();
    // Frees the entry (the caller closes its window first).
    void Remove(TQVVSTDescription* entry);
    int IndexOf(const TQVVSTDescription* entry) const;
    void SetModified() { FModified = true; }
    bool Modified() const { return FModified; }
    TQVVSTDescription* FindByName(const std::string& name) const;
    // Each non-empty group once, in catalog order.
    std::vector<std::string> GetGroups() const;

    // Reads VST.ini from the user's folder, else from the program's; an entry
    // whose plug-in `known` does not know is dropped (by default the plug-in
    // world is asked). Clears the modified flag; later saves go to userFolder.
    void Load(const std::string& userFolder, const std::string& programFolder,
              const std::function<bool(const std::string& uri)>& known = PlugInKnown);
    // Writes VST.ini to the save folder and clears the modified flag.
    void Save();
    void SetSaveFolder(const std::string& folder) { FSaveFolder = folder; }

private:
    std::vector<std::unique_ptr<TQVVSTDescription>> FEntries;
    bool FModified = false;
    std::string FSaveFolder;
};

// The program's catalog.
TQVVST& VSTCatalog();

// A URI as VST.ini keeps it (a comma written as %2C, a percent as %25) and back.
std::string EncodeVSTPath(const std::string& uri);
std::string DecodeVSTPath(const std::string& text);

} // namespace qv
