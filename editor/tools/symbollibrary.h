// The user's symbol library: the saved symbols, newest first, and the list
// file "Symbols.ini" (section "Symbols": "SymbolMax" and "Symbol0",
// "Symbol1" ... naming each entry's symbol file). The library is read at its
// first use; every symbol saved joins it at the front and the list file is
// written again.
#pragma once

#include "editor/tools/symbolfiles.h"

#include <string>
#include <vector>

namespace qv {

// "Symbols.ini" names at most this many entries.
constexpr int MaxLibrarySymbols = 1000;

class TQVSymbolLibrary {
public:
    // The folders of the symbol files and the path of "Symbols.ini".
    TQVSymbolLibrary(TQVSymbolFolders folders, std::string listFile)
        : FFolders(std::move(folders)), FListFile(std::move(listFile)) {}

    const TQVSymbolFolders& Folders() const { return FFolders; }
    const std::string& ListFile() const { return FListFile; }

    // Reads the list file and its symbol files the first time it is called;
    // later calls do nothing. Returns the entries that were skipped (a file
    // missing, damaged or no base name), one line each, for one message.
    std::vector<std::string> EnsureLoaded();
    bool IsLoaded() const { return FLoaded; }

    const std::vector<TQVSymbolDescriptionPtr>& Entries() const { return FEntries; }
    // The groups of the entries in library order, each once (case ignored;
    // the first spelling stays).
    std::vector<std::string> Groups() const;

    // Puts the description first and writes the list file (raises EQVError
    // when it cannot be written; the entry stays).
    void AddToSymbolLibrary(TQVSymbolDescriptionPtr description);
    // "SymbolMax" and one key per entry; keys of a longer list written
    // before are left in place.
    void WriteSymbolList() const;

private:
    TQVSymbolFolders FFolders;
    std::string FListFile;
    std::vector<TQVSymbolDescriptionPtr> FEntries;
    bool FLoaded = false;
};

} // namespace qv
