/*
 * Tells, for a mark's type byte, which property ids it offers and which optional sections its
 * stored block has, and splits a tuplet's time into slots. The ids come from a table built on the
 * first lookup and keyed by type, with a full and a reduced list per entry; a dynamic has a second
 * key for its hairpin form. The section predicates are plain tests on the type and share nothing
 * with the table, so a new mark type has to be entered in both places where they apply. The slot
 * split keeps no state.
 */
#include "model/marktypes.h"

#include "model/itemtypes.h"
#include "model/musichelpers.h"
#include "model/propertyids.h"

#include <map>

namespace qv {

namespace {

// The two id lists of one table entry. MarkTypePropertyIds hands them out by reference, so an
// entry must not change once the table is built.
struct TypeIds {
    std::vector<int> Own;
    std::vector<int> Reduced;
};

// Spliced into many lists of the table through the alias fs. Table copies the ids on its first
// call, so that call has to come after this file's static initialisation.
const std::vector<int> FontStyleIds = {piBold, piItalic, piUnderline, piStrikeOut, piSmoothText};

// Concatenates the parts in the order given; repeated ids stay in.
std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The lambda runs on the first call, and a function-local static is initialised once even when
// threads race for it. The table is const from then on, so references into it hold for the life of
// the program.
const std::map<int, TypeIds>& Table() {
    static const std::map<int, TypeIds> table = [] {
        std::map<int, TypeIds> t;
        // Stores the same pair of lists under each type named. A type named again in a later call
        // takes the lists of that call, so name each type once.
        auto set = [&t](std::initializer_list<int> types, std::vector<int> own, std::vector<int> reduced) {
            for (int type : types) t[type] = {own, reduced};
        };
        const auto& fs = FontStyleIds;
        set({itAccolade, itKeySignature, itSwing, itGlissando, itFall, itLift, itBowDirection, itSegno,
             itCoda},
            {piOffsetX, piOffsetY, piSymbolSet}, {piOffsetX, piOffsetY, piSymbolSet});
        set({itClef}, Join({{piOffsetX, piOffsetY, piEndOffsetX, piEndOffsetY, piSymbolSet, piText}, fs}),
            Join({{piOffsetX, piOffsetY, piEndOffsetX, piEndOffsetY, piSymbolSet, piText}, fs}));
        set({itTimeSignature},
            Join({{piOffsetX, piOffsetY, piEndOffsetY, piText},
                  fs,
                  {piTimeViewStyle, piTimeLayout, piTimeFlag3, piTimeFlag6, piTimeFlag7}}),
            Join({{piOffsetX, piOffsetY, piEndOffsetY, piText}, fs}));
        // A tempo mark's wording takes its font name and size as texts do.
        set({itTempo},
            Join({{piOffsetX, piOffsetY, piEndOffsetY, piSymbolSet, piText, piFontSize},
                  fs,
                  {piBeatLength, piBeatDotted, piBeatsPerMinute, piSecondNumber, piBrackets}}),
            Join({{piOffsetX, piOffsetY, piEndOffsetY, piSymbolSet, piText, piFontSize}, fs}));
        set({itBarLine, itRepeatStart, itRepeatEnd, itSectionEnd, itPieceEnd, itPieceStart},
            {piOffsetX, piViewFlag6}, {piOffsetX, piViewFlag6});
        set({itStaffLines}, {piStaffLineCount}, {piStaffLineCount});
        set({itMeasureNumber},
            Join({{piOffsetX, piOffsetY, piText},
                  fs,
                  {piViewFlag6, piNumberStyle, piBorder, piStartNumber, piSecondNumber, piBrackets}}),
            Join({{piOffsetX, piOffsetY, piText}, fs, {piViewFlag6}}));
        set({itRehearsal}, Join({{piOffsetX, piOffsetY, piText}, fs, {piBorder, piDigits, piStartNumber}}),
            Join({{piOffsetX, piOffsetY, piText}, fs, {piBorder}}));
        set({itBlockSeparator, itDots}, {piOffsetX, piOffsetY}, {piOffsetX, piOffsetY});
        set({itBeatRepeat, itMeasureRepeat, itLegato, itStopped, itUserSymbol, itMark162, itVoiceNumber,
             itHideStaff},
            {}, {});
        set({itMultiRest},
            Join({{piOffsetX, piOffsetY, piEndOffsetX, piEndOffsetY, piText},
                  fs,
                  {piMultiRestFlag1, piMultiRestStyle}}),
            Join({{piOffsetX, piOffsetY, piEndOffsetY, piText}, fs, {piMultiRestFlag1, piMultiRestStyle}}));
        set({itHarmonicHead}, {piOffsetX, piOffsetY, piSymbolSet, piLineStyle},
            {piOffsetX, piOffsetY, piSymbolSet, piLineStyle});
        set({itAccidental, itPedal, itBreath}, {piOffsetX, piOffsetY, piSymbolSet, piBrackets},
            {piOffsetX, piOffsetY, piSymbolSet});
        set({itTuplet},
            {piOffsetX, piOffsetY, piEndOffsetX, piExtent, piBracketShown, piTupletFlag3, piNumberShown,
             piFullFormat, piLineStyle, piMarkFontSize},
            {piOffsetX, piOffsetY, piLineStyle, piMarkFontSize});
        set({itArpeggio}, {piOffsetX, piOffsetY, piLength, piUpwards}, {piOffsetX, piOffsetY});
        set({itHang}, {piOffsetX, piOffsetY, piLineStyle, piBrackets}, {piOffsetX, piOffsetY, piLineStyle});
        set({itTrill},
            {piOffsetX, piOffsetY, piTextAlign, piEndOffsetX, piExtent, piSymbolSet, piExtent, piLength,
             piBrackets, piVoiceBound},
            {piOffsetX, piOffsetY, piTextAlign, piSymbolSet, piVoiceBound});
        set({itTurn, itMordent}, {piOffsetX, piOffsetY, piTextAlign, piSymbolSet, piBrackets, piVoiceBound},
            {piOffsetX, piOffsetY, piTextAlign, piSymbolSet, piVoiceBound});
        set({itFermata}, {piOffsetX, piOffsetY, piTextAlign, piSymbolSet, piUpwards, piBrackets},
            {piOffsetX, piOffsetY, piTextAlign, piSymbolSet});
        set({itArticulation, itOpenHiHat, itHalfOpenHiHat},
            {piOffsetX, piOffsetY, piSymbolSet, piPlaceBelow, piBrackets},
            {piOffsetX, piOffsetY, piSymbolSet});
        set({itBracket},
            {piOffsetX, piOffsetY, piTextAlign, piEndOffsetX, piExtent, piEndOffsetY, piLineStyle,
             piMarkFontSize, piUpwards, piExtent, piSecondValue},
            {piOffsetX, piOffsetY, piTextAlign, piEndOffsetY, piLineStyle, piMarkFontSize});
        set({itVibrato}, {piOffsetX, piOffsetY, piTextAlign, piEndOffsetX, piExtent, piLength, piVoiceBound},
            {piOffsetX, piOffsetY, piTextAlign, piVoiceBound});
        set({itFingering}, Join({{piOffsetX, piOffsetY, piText}, fs, {piBrackets}}),
            Join({{piOffsetX, piOffsetY, piText}, fs}));
        set({itStringNumber},
            Join({{piOffsetX, piOffsetY, piEndOffsetX, piEndOffsetY, piSymbolSet, piText},
                  fs,
                  {piBracketShown, piLineStyle, piMarkFontSize, piExtent, piLength}}),
            Join({{piOffsetX, piOffsetY, piEndOffsetY, piSymbolSet, piText},
                  fs,
                  {piBracketShown, piLineStyle, piMarkFontSize}}));
        set({itGuitarLine},
            {piOffsetX, piOffsetY, piTextAlign, piEndOffsetX, piExtent, piLineStyle, piMarkFontSize},
            {piOffsetX, piOffsetY, piTextAlign, piLineStyle, piMarkFontSize});
        set({itStaccato, itPortamento}, {piOffsetX, piOffsetY, piPlaceBelow}, {piOffsetX, piOffsetY});
        set({itTremolo}, {piOffsetX, piOffsetY, piEndOffsetX}, {piOffsetX, piOffsetY, piEndOffsetX});
        set({itHandDirection}, {piOffsetX, piOffsetY, piLineStyle}, {piOffsetX, piOffsetY, piLineStyle});
        set({itDaCapo, itDalSegno}, Join({{piOffsetX, piOffsetY}, fs}), Join({{piOffsetX, piOffsetY}, fs}));
        set({itOctaveLine},
            Join(
                {{piOffsetX, piOffsetY, piTextAlign, piEndOffsetX, piText},
                 fs,
                 {piLineStyle, piMarkFontSize, piExtent, piLength, piUpwards, piNumberShown, piOctaveFlag1}}),
            Join({{piOffsetX, piOffsetY, piTextAlign, piText},
                  fs,
                  {piLineStyle, piMarkFontSize, piNumberShown, piOctaveFlag1}}));
        set({itBarre},
            Join({{piOffsetX, piOffsetY, piTextAlign, piEndOffsetX, piExtent, piText},
                  fs,
                  {piBracketShown, piLineStyle, piMarkFontSize}}),
            Join({{piOffsetX, piOffsetY, piTextAlign, piText},
                  fs,
                  {piBracketShown, piLineStyle, piMarkFontSize}}));
        set({itVolta},
            {piOffsetX, piOffsetY, piEndOffsetX, piEndOffsetY, piText, piLineStyle, piMarkFontSize,
             piVoltaMeasures, piNumberShown, piSecondText},
            {piOffsetX, piOffsetY, piEndOffsetX, piEndOffsetY, piText, piLineStyle, piMarkFontSize});
        set({itHarmonicLine},
            Join({{piOffsetX, piOffsetY, piTextAlign, piEndOffsetX, piText},
                  fs,
                  {piLineStyle, piExtent, piLength, piMarkFontSize}}),
            Join({{piOffsetX, piOffsetY, piTextAlign, piText}, fs, {piLineStyle, piMarkFontSize}}));
        set({itBarreBracket}, {piOffsetX, piOffsetY, piLineStyle, piMarkFontSize, piLength},
            {piOffsetX, piOffsetY, piLineStyle, piMarkFontSize});
        // A dynamic: the text form here, the hairpin form under 256 + 110.
        set({itDynamic}, Join({{piOffsetX, piOffsetY, piTextAlign, piText}, fs, {piBrackets, piVoiceBound}}),
            Join({{piOffsetX, piOffsetY, piTextAlign, piText}, fs, {piVoiceBound}}));
        set({256 + itDynamic},
            {piOffsetX, piOffsetY, piTextAlign, piEndOffsetX, piEndOffsetY, piLineStyle, piMarkFontSize,
             piExtent, piLength, piVoiceBound},
            {piOffsetX, piOffsetY, piTextAlign, piEndOffsetY, piLineStyle, piMarkFontSize, piVoiceBound});
        return t;
    }();
    return table;
}

} // namespace

// Looks the type up and picks one of its two lists. The reference points into static storage in
// every case, and a type without a table entry gives an empty list rather than an error.
const std::vector<int>& MarkTypePropertyIds(uint8_t type, uint8_t value, bool reduced) {
    static const std::vector<int> none;
    int key = type;
    // The type is a byte and so at most 255; adding 256 gives the hairpin form a key that no plain
    // type can reach. An itDynamic with value 50 or 51 looks up 256 + itDynamic, one with value 49
    // or 52 plain itDynamic.
    if (type == itDynamic && (value == 50 || value == 51)) key = 256 + itDynamic;
    const auto& table = Table();
    const auto it = table.find(key);
    if (it == table.end()) return none;
    return reduced ? it->second.Reduced : it->second.Own;
}

bool MarkHasSlotArray(uint8_t type) { return type == itTuplet; }

bool MarkHasSecondTextFirst(uint8_t type) { return type == itVolta; }

// Includes itLegato, whose two property lists in the table are empty: what a block stores and what
// a type offers are decided separately.
bool MarkHasEarlyText(uint8_t type) {
    switch (type) {
    case itTimeSignature: case itMeasureNumber: case itRehearsal: case itFingering: case itStringNumber:
    case itLegato: case itBarre: case itHarmonicLine:
        return true;
    default: return false;
    }
}

// Each type here also answers true to MarkHasEarlyText, so a mark with this section has section 3
// as well.
bool MarkHasLineStyleCopy(uint8_t type) {
    return type == itStringNumber || type == itBarre || type == itHarmonicLine;
}

bool MarkHasExtraBlock(uint8_t type) { return type == itKeySignature || type == itTimeSignature; }

// No type listed here is in MarkHasEarlyText, so a mark has section 3 or section 7 but not both.
// Tuplets and voltas also have a section 2, the slot array or the second text.
bool MarkHasLateText(uint8_t type) {
    switch (type) {
    case itClef: case itTempo: case itMultiRest: case itTuplet: case itGuitarLine: case itDaCapo:
    case itDalSegno:
    case itOctaveLine: case itVolta:
        return true;
    default: return false;
    }
}

// Works from the slot ends and not from one rounded slot length, so rounding errors do not add up
// and the slots sum exactly to the scaled total. For a total of 512 and three notes the ends are
// 170, 341 and 512, which gives slots of 170, 171 and 171.
std::vector<uint16_t> TupletSlots(int count, int duration, int base) {
    std::vector<uint16_t> slots;
    // A count of zero or less gives an empty list; this also keeps the division below from
    // dividing by zero and resize from getting a negative size.
    if (count <= 0) return slots;
    // Held in 64 bits so that (i + 1) * total is computed in 64 bits too; in plain int a large
    // total could overflow.
    const int64_t total = static_cast<int64_t>(ScaleTupletDuration(count, base, duration));
    slots.resize(count);
    int64_t previous = 0;
    for (int i = 0; i < count; ++i) {
        const int64_t end = (i + 1) * total / count;
        // A slot is stored in 16 bits, so each one is expected to stay under 65536.
        slots[i] = static_cast<uint16_t>(end - previous);
        previous = end;
    }
    return slots;
}

} // namespace qv
