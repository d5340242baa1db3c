// User symbols: a named group of free objects (texts, pictures, lines,
// rectangles, ellipses, arcs, pies and segments) kept in a symbol file
// (".smb") of the user's Templates folder.
//
// The file: byte 0xA0, the title, u16 version (1024), u16 section count
// (5), then the sections Name, Group, Width, Height (i32, eighths of a
// layout unit) and the items (u16 count, per item its type byte and its own
// block). Files of the old kind (byte 0xC8, version up to 800) keep their
// items as short records and are read only.
//
// Reading never leaves the stream: a count, a length or a record that does
// not fit what is left refuses the file with its name; files above
// MaxSymbolFileSize are refused unread.
#pragma once

#include "model/item.h"
#include "platform/base/streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TQVUserSymbol;

// Where symbol files are looked up (the user's first) and written.
struct TQVSymbolFolders {
    std::string UserTemplates;    // searched first, written to
    std::string ProgramTemplates; // searched second, never written
};

constexpr uint16_t SymbolFileVersion = 1024;
constexpr uint16_t OldSymbolFileVersion = 800;
constexpr int64_t MaxSymbolFileSize = 16 << 20;

// A symbol's file name as typed: a base name (not empty, no "/" or "\",
// no "..", no leading dot, no control character).
bool IsSymbolBaseName(const std::string& name);
// The typed name with its extension replaced by ".smb".
std::string SymbolFileName(const std::string& typed);

class TQVSymbolDescription : public TQVObject, public TQVItemOwner {
public:
    TQVSymbolDescription() = default;
    ~TQVSymbolDescription() override;
    const char* ClassName() const override { return "TQVSymbolDescription"; }

    std::string Name;
    std::string Group;
    // As the user typed it; its extension becomes ".smb" when used as a path.
    std::string FileName;
    // Set when reading a file starts; false is "new".
    bool Loaded = false;
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t Version = 0;

    const TQVItemList& Items() const { return FItems; }
    void ClearItems() { FItems.Clear(); }
    // Takes the item (made with another owner or none) into the list.
    void AddItem(TQVItem* item);
    // Copies of a user symbol's items and its extent; Loaded is set.
    void AssignSymbol(const TQVUserSymbol& symbol);

    void WriteToStream(TQVStream& stream) const;
    // Reads a symbol file. Raises EQVError: "File is not symbol", "Version
    // of file is more then 4.0" ("3.2" for the old kind), or a read error
    // for a file cut short or whose counts do not fit; what was read before
    // stays.
    void ReadFromStream(TQVStream& stream);

    // Reads "<FileName>.smb" from the user's templates, else the program's.
    // False when neither has it (Loaded stays clear). A file refused raises
    // EQVError naming the file.
    bool LoadByName(const TQVSymbolFolders& folders);
    // Reads a file; false when it does not exist; refused: EQVError naming
    // the file.
    bool LoadFromFile(const std::string& path);
    // Writes "<FileName>.smb" into the user's templates (made when missing).
    // A FileName that is no base name raises EQVError.
    void SaveByName(const TQVSymbolFolders& folders) const;
    // Writes through a temporary file: the old file stays on any failure.
    void SaveToFile(const std::string& path) const;
    // The path SaveByName writes.
    std::string TargetPath(const TQVSymbolFolders& folders) const;

    // TQVItemOwner: items made with the description as owner join the list.
    bool ItemListLocked() const override { return false; }
    void AttachItem(TQVItem* item) override { FItems.Add(item); }
    void DetachItem(TQVItem* item) override { FItems.Remove(item); }
    int IndexOfOwnedItem(const TQVItem* item) const override { return FItems.IndexOf(item); }

private:
    void ReadItems(TQVStream& stream);
    void ReadOldItems(TQVStream& stream);
    TQVItemList FItems;
};

using TQVSymbolDescriptionPtr = std::unique_ptr<TQVSymbolDescription>;

} // namespace qv
