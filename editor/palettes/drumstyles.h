// Drum styles: the note-head shapes of percussion notes, listed in the
// program folder's Drums.ini, each read from its ".drm" file in Templates
// when first needed, and registered by name in a score, whose drum notes
// carry the registered index + 5 as their head style.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TQVScore;

class TECDrumDescription {
public:
    std::string FHint;
    std::string FName;
    bool FLoaded = false;
    std::string FFileName;
    std::array<uint8_t, 16> FHead{};
    std::string FFontName = "Corvant Glyphs";
    uint16_t FVersion = 0;
};

// The drum styles of the notes palette, in Drums.ini's order.
class TQVDrumStyles {
public:
    // Lists the styles of `programFolder`'s Drums.ini whose files exist
    // (none are read yet).
    void LoadDrums(const std::string& programFolder);
    void ClearDrums() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    // The description at `index`; nil outside the list.
    TECDrumDescription* Item(int index) const {
        return index >= 0 && index < Count() ? FItems[static_cast<size_t>(index)].get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<TECDrumDescription>> FItems;
};

} // namespace qv
