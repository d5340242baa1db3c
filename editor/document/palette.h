// The palettes' state a document form reads: answers for palettes that do
// not exist are the defaults below. The program implements it over its
// palettes.
#pragma once

namespace qv {

// How the notes palette makes new tuplets.
struct TQVTupletOptions {
    bool Bracket = true;
    bool Format = false;
    bool Number = true;
};

class TQVPaletteAccess {
public:
    virtual ~TQVPaletteAccess() = default;

    // The notes palette exists.
    virtual bool HasNotesPalette() { return false; }
    // Its three tuplet options.
    virtual TQVTupletOptions TupletOptions() { return {}; }
    // The chord palette's naming level (0 without that palette).
    virtual int ChordLevel() { return 0; }
};

} // namespace qv
