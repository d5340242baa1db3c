// The music-font templates: how another TrueType font stands in for the
// program's music font (a scale, two beam values and, per glyph of the
// program's font, the character to draw instead and its offsets). The list
// is named in "Fonts.ini"; each template is a ".fnt" file in the templates.
#pragma once

#include "platform/base/streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// One glyph: the source font's character (0 = none) and its offsets, in
// eighths of a layout unit.
struct TQVFontChar {
    uint16_t Char = 0;
    int16_t OffsetX = 0;
    int16_t OffsetY = 0;
    bool operator==(const TQVFontChar&) const = default;
};

struct TQVFontRecord {
    std::string Name;
    uint16_t Scale = 100;   // size percent
    uint16_t CharCount = 0; // the entries of Chars
    uint16_t BeamSpace = 0; // eighths of a layout unit
    uint8_t BeamCount = 0;
    std::vector<TQVFontChar> Chars;
};

constexpr uint16_t FontFileVersion = 257; // 1.1: eighths; 1.0 stored whole layout units

class TQVFonts {
public:
    TQVFonts() = default;
    TQVFonts(const TQVFonts&) = delete;
    TQVFonts& operator=(const TQVFonts&) = delete;

    // The version of the last ".fnt" file read.
    uint16_t Version = 0;

    int GetCount() const { return static_cast<int>(FItems.size()); }
    TQVFontRecord* Get(int index) const;
    void Clear() { FItems.clear(); }
    // Copies every record with its glyphs.
    void Assign(const TQVFonts& source);
    // A new record: scale 100, everything else 0.
    TQVFontRecord* Add();
    TQVFontRecord* Insert(int index);
    void Remove(TQVFontRecord* record);
    // Case-insensitive; -1 when absent.
    int IndexOf(const std::string& name) const;

    // Grows the glyphs to index + 1 (new entries zero) when needed.
    void SetGlyphChar(TQVFontRecord* record, int index, uint16_t value);
    // Ignored beyond the glyph count.
    void SetGlyphOffsetX(TQVFontRecord* record, int index, int16_t value);
    void SetGlyphOffsetY(TQVFontRecord* record, int index, int16_t value);

    // The ".fnt" file of a template name (its extension replaced); empty for
    // a name that is no plain file name (a path, "..").
    static std::string FontFileName(const std::string& name);

    // Reads one ".fnt" file into the record; a file that is not a font
    // template, too new or damaged raises EQVError and leaves the record as
    // it was.
    void LoadFontFromStream(TQVFontRecord& record, TQVStream& stream);
    static void SaveFontToStream(const TQVFontRecord& record, TQVStream& stream);

    // The folders are the user's data folder and the program folder:
    // "Fonts.ini" is read from the user's folder, else the program's, and
    // each named template from the "Templates" folder beneath them, the
    // user's first. Names without a file are skipped. A damaged template
    // raises EQVError and leaves the list as it was.
    void Load(const std::string& userFolder, const std::string& programFolder);
    // Writes "Fonts.ini" and every template into the user's data folder,
    // each through a complete new file.
    void Save(const std::string& userFolder) const;

private:
    std::vector<std::unique_ptr<TQVFontRecord>> FItems;
};

} // namespace qv
