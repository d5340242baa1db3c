// Where the score puts a new mark, chord symbol or lyric: the default item
// of the element style of its kind, else the "Positions" settings.
#include "editor/document/fileeditor.h"

#include "controls/settings/programsettings.h"
#include "editor/document/mousesettings.h"
#include "model/chord.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/musichelpers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace qv {

namespace {

// The class a style's default item must be of for its place to count.
enum class TDefaultClass : uint8_t { Mark, Chord, Lyric, None };

// One row ties an item type to the style whose default item gives the place, the class that item
// must have, and the settings name used when that fails. TakesAttach false means the caller keeps
// its own attach byte even when the style supplies the point.
struct TDefaultPlace {
    uint8_t ItemType;
    int StyleId; // -1: no style, the settings always
    TDefaultClass Class;
    bool TakesAttach;
    const char* Setting;
};

// The search takes the first row with a matching ItemType, so a second row for the same type would
// never be reached. Styles and settings may repeat: types 131 and 132 share style 24 and
// "OpenHat", while 135 pairs the same setting with style 49. Each Setting must match an entry of
// SymbolOffsetNames letter for letter, since an unmatched name yields the default point without
// any error.
constexpr TDefaultPlace DefaultPlaces[] = {
    {6, 7, TDefaultClass::Mark, false, "Tempo"},
    {27, 9, TDefaultClass::Mark, false, "Number"},
    {28, 42, TDefaultClass::Mark, false, "RehersalMark"},
    {31, 38, TDefaultClass::Chord, true, "Chord"},
    {33, 4, TDefaultClass::Lyric, true, "Lyric"},
    {34, 5, TDefaultClass::Lyric, true, "Inscription"},
    {50, 12, TDefaultClass::Mark, false, "HalfTone"},
    {70, 21, TDefaultClass::Mark, false, "Glissando"},
    {71, 22, TDefaultClass::Mark, false, "Fall"},
    {72, 23, TDefaultClass::Mark, false, "Lift"},
    {110, 6, TDefaultClass::Mark, true, "Dynamic"},
    {113, 27, TDefaultClass::Mark, true, "Trill"},
    {114, 28, TDefaultClass::Mark, true, "Group"},
    {115, 29, TDefaultClass::Mark, true, "Mordent"},
    {116, 17, TDefaultClass::Mark, true, "Fermata"},
    {117, 11, TDefaultClass::Mark, false, "Accent"},
    {118, 30, TDefaultClass::Mark, true, "Bracket"},
    {119, -1, TDefaultClass::None, false, "Bend"},
    {120, 36, TDefaultClass::Mark, true, "Vibrato"},
    {121, 31, TDefaultClass::Mark, false, "Pedal"},
    {122, 18, TDefaultClass::Mark, false, "Finger"},
    {123, 32, TDefaultClass::Mark, false, "String"},
    {130, 34, TDefaultClass::Mark, true, "Continue"},
    {131, 24, TDefaultClass::Mark, false, "OpenHat"},
    {132, 24, TDefaultClass::Mark, false, "OpenHat"},
    {133, 19, TDefaultClass::Mark, false, "Bow"},
    {135, 49, TDefaultClass::Mark, false, "OpenHat"},
    {141, 14, TDefaultClass::Mark, false, "Staccato"},
    {142, 15, TDefaultClass::Mark, false, "Portamento"},
    {143, 16, TDefaultClass::Mark, false, "Tremolo"},
    {149, 20, TDefaultClass::Mark, false, "Hand"},
    {150, 26, TDefaultClass::Mark, false, "Coda"},
    {151, 26, TDefaultClass::Mark, false, "Coda"},
    {153, 26, TDefaultClass::Mark, false, "Coda"},
    {154, 26, TDefaultClass::Mark, false, "Coda"},
    {169, 25, TDefaultClass::Mark, true, "Ottava"},
    {170, 33, TDefaultClass::Mark, true, "Barre"},
    {172, 35, TDefaultClass::Mark, true, "Flajolet"},
};

// The offsets and attach byte of a style's default item when it is of the
// class; false otherwise. The score views' fields are the item's place.
template <class Item>
bool PlaceOf(const TQVItem* styleItem, TFPoint& point, uint8_t& attach) {
    // The cast gives null both for a null styleItem and for an item of another class, so either
    // case returns false before point or attach is written.
    const auto* item = dynamic_cast<const Item*>(styleItem);
    if (!item) return false;
    point.X = static_cast<float>(item->GetOffsetX(TQVViewStyle::vsComposition));
    point.Y = static_cast<float>(item->GetOffsetY(TQVViewStyle::vsComposition));
    attach = item->GetViewFlags(TQVViewStyle::vsComposition);
    return true;
}

} // namespace

// The field is a pointer to member, so one function reads whichever bool the caller names. The
// fallback answers only when the host holds no settings; a stored false is returned as false.
bool ProgramSettingOn(TQVDocumentHost& host, bool TQVSettingsValues::*field, bool fallback) {
    const TQVProgramSettings* settings = host.ProgramSettings();
    return settings ? settings->Values().*field : fallback;
}

// The symbol's index in SymbolOffsetNames also indexes OffsetX and OffsetY, so the names and both
// arrays must keep the same order.
TFPoint PositionSetting(TQVDocumentHost& host, const std::string& symbol) {
    const auto* found = std::find(SymbolOffsetNames.begin(), SymbolOffsetNames.end(), symbol);
    if (found == SymbolOffsetNames.end()) return {};
    const auto index = static_cast<size_t>(std::distance(SymbolOffsetNames.begin(), found));
    if (const TQVProgramSettings* settings = host.ProgramSettings()) {
        const TQVSettingsValues& values = settings->Values();
        return {static_cast<float>(values.OffsetX[index]), static_cast<float>(values.OffsetY[index])};
    }
    // Without held settings, the defaults of the settings' rows.
    TFPoint point;
    // For "Tempo" the two row names are "OffsetTempoX" and "OffsetTempoY".
    const std::string x = "Offset" + symbol + "X", y = "Offset" + symbol + "Y";
    // X and Y are separate rows, so the loop does not stop at the first hit; a coordinate without
    // a row keeps its default.
    for (const TQVSettingRow& row : SettingsTable()) {
        if (std::strcmp(row.Section, "Positions") != 0) continue;
        if (row.Name == x) point.X = static_cast<float>(row.FloatDefault);
        if (row.Name == y) point.Y = static_cast<float>(row.FloatDefault);
    }
    return point;
}

// Returns false, with point and attach untouched, only for an item type that has no row. Type 110
// looks up style 6 and, if its item is a mark, takes both offsets and the attach byte; type 117
// takes the offsets from style 11 but leaves attach alone.
bool TFFileEditor::QVScoreGetDefaultPosition(TQVObject*, uint8_t itemType, TFPoint& point, uint8_t& attach) {
    const auto* place = std::find_if(std::begin(DefaultPlaces), std::end(DefaultPlaces),
                                     [itemType](const TDefaultPlace& p) { return p.ItemType == itemType; });
    if (place == std::end(DefaultPlaces)) return false;
    // Type 119 has style -1 and goes straight to the settings.
    if (place->StyleId >= 0) {
        TQVPresentation presentation;
        // Only StyleItem is read from this record, so coordination is off and the offsets are
        // zero.
        FHost.GetPresentation(place->StyleId, false, 0, 0, presentation);
        TFPoint styled;
        // The style's values go into locals first, so attach can be held back when the row does
        // not take it.
        uint8_t styledAttach = attach;
        bool found = false;
        switch (place->Class) {
        case TDefaultClass::Mark:
            found = PlaceOf<TQVMark>(presentation.StyleItem, styled, styledAttach);
            break;
        case TDefaultClass::Chord:
            found = PlaceOf<TQVChord>(presentation.StyleItem, styled, styledAttach);
            break;
        case TDefaultClass::Lyric:
            found = PlaceOf<TQVLyric>(presentation.StyleItem, styled, styledAttach);
            break;
        case TDefaultClass::None:
            break;
        }
        if (found) {
            point = styled;
            if (place->TakesAttach) attach = styledAttach;
            return true;
        }
    }
    // Reached when the row has no style, or when the style's item is absent or of another class.
    // Attach stays as the caller passed it, even for rows that take it from a style.
    point = PositionSetting(FHost, place->Setting);
    return true;
}

} // namespace qv
