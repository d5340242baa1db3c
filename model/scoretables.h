// The score's drum note styles and drum map, and the selection record a
// score window keeps per piece.
#pragma once

#include "model/record.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TQVPiece;
struct TQVCalcItem;

// Offsets in the 12 stored bytes of a drum style.
namespace DrumStyleRec {
constexpr size_t Size = 12;
constexpr size_t Value0 = 0; // u16
constexpr size_t Value2 = 2; // i16
constexpr size_t Value4 = 4;
constexpr size_t Glyph = 6;  // u16, the low byte is drawn
constexpr size_t SizePercent = 8;
constexpr size_t Value9 = 9;
} // namespace DrumStyleRec

// A named notehead for drum notes: its stored bytes and its font.
struct TQVDrumStyle {
    std::string Name;
    TQVRecord Data{DrumStyleRec::Size};
    std::string FontName;
};

// The glyph a notehead style without a drum style is drawn with.
constexpr uint8_t MissingDrumGlyph = 211;

// Which MIDI key a drum note at a staff position (octave x 7 + step) and in a
// style plays.
struct TQVDrumMapEntry {
    uint8_t Key = 0;
    uint8_t StyleIndex = 255; // 255 none
    uint8_t Position = 0;
    uint8_t Reserved = 0;
    uint8_t Used = 0;
    std::string Name;
};

// The natural MIDI key of a staff position (58 is middle C), clamped to 0..127.
int DrumPositionKey(int position);

// The selection of one piece in a score window: per measure column the
// selected layout items, each list made on demand.
class TQVSelPiece {
public:
    TQVPiece* Piece = nullptr;
    // Appends empty entries until Index exists and makes its list when missing.
    std::vector<TQVCalcItem*>& GetMeasureList(int index);
    int MeasureCount() const { return static_cast<int>(FMeasures.size()); }
    // The list of a measure column; nil past the end or when none was made.
    const std::vector<TQVCalcItem*>* MeasureList(int index) const {
        return index >= 0 && index < MeasureCount() ? FMeasures[index].get() : nullptr;
    }
    // The list of a measure column to change; nil past the end or when none was made.
    std::vector<TQVCalcItem*>* MeasureList(int index) {
        return index >= 0 && index < MeasureCount() ? FMeasures[index].get() : nullptr;
    }
    // Frees the list of one measure column; its slot stays, empty.
    void FreeMeasureList(int index) {
        if (index >= 0 && index < MeasureCount()) FMeasures[index].reset();
    }
    // Frees the per-measure lists and keeps the record.
    void Clear() { FMeasures.clear(); }

private:
    std::vector<std::unique_ptr<std::vector<TQVCalcItem*>>> FMeasures;
};

} // namespace qv
