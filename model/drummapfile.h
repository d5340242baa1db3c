// The program's drum map: the file "DrumMap.ini" (section "Drums", one value
// "PitchN" per MIDI key N from 26 to 87, each "name,drum style,staff
// position,used flag") that a score whose drum map is empty takes over. The
// file is looked up in the user's data folder first, then in the program
// folder.
#pragma once

#include <string>

namespace qv {

class TQVIniFile;
class TQVScore;

constexpr const char* DrumMapFileName = "DrumMap.ini";
constexpr const char* DrumMapSection = "Drums";
constexpr int FirstDrumMapKey = 26;
constexpr int LastDrumMapKey = 87;
// What a value leaves out: no drum style (an ordinary head) on the middle line.
constexpr int DefaultDrumMapStyle = 255;
constexpr int DefaultDrumMapPosition = 64;

// The folders the drum map file is looked up in, the user's first (an empty
// name skips a folder). Until this is called: $XDG_DATA_HOME/Quavertone
// (~/.local/share/Quavertone without it) and the running program's folder.
void SetDrumMapFolders(const std::string& userFolder, const std::string& programFolder);

// The drum map file the next lookup takes: the first folder's that exists;
// empty when neither folder has one.
std::string FindDrumMapFile();

// Sets the score's drum map entries from the file's values of the keys 26 to
// 87 (a missing or empty value sets nothing) and rebuilds the lookups once.
// A value's name ends at its first comma (no comma: an empty name); then the
// drum style and the staff position, each the text up to the next comma,
// which is consumed with it (no comma left: the default, nothing consumed; a
// text that is no whole number, a style above 255 or a position outside
// 23..97, the places of the MIDI keys 0 to 127: the default); the entry is
// used when what remains is exactly "1".
void ReadDrumMapEntries(TQVScore& score, const TQVIniFile& file);

// Gives a score whose drum map is empty the program's drum map; a score with
// entries keeps them. False when nothing was applied (the score had a map, or
// no folder holds the file). A file that cannot be read raises EQVFileError
// naming it, and leaves the score as it was.
bool ApplyProgramDrumMap(TQVScore& score);

} // namespace qv
