// The state that every step of one measure column's layout shares, and the
// working state of the part measure layout inside it (alteration tables,
// accidental table, the measure and staff being laid out).
#pragma once

#include "layout/keytable.h"
#include "model/columnlayout.h"
#include "model/types.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qv {

class TQVMeasure;
class TQVPart;
class TQVPiece;
class TQVScore;
class TQVScoreView;
class TQVStaff;
class TQVVoice;
class TQVMeasureCanvas;
struct TQVExtraMusicFont;

// Alterations in semitones (-2..2) that a note receives without an accidental
// of its own, by octave (the high nibble of a pitch byte) and diatonic step
// (its low nibble). Indexes outside the table read 0 and write nothing.
class TQVAlterationTable {
public:
    static constexpr int Rows = 16;
    static constexpr int Columns = 16;

    int Get(int octave, int step) const { return Inside(octave, step) ? FValues[octave][step] : 0; }
    void Set(int octave, int step, int value) {
        if (Inside(octave, step)) FValues[octave][step] = static_cast<int16_t>(value);
    }
    int ForPitch(uint8_t pitch) const { return Get(pitch >> 4, pitch & 15); }
    void Clear() { FValues = {}; }
    bool operator==(const TQVAlterationTable&) const = default;

private:
    static bool Inside(int octave, int step) { return octave >= 0 && octave < Rows && step >= 0 && step < Columns; }
    std::array<std::array<int16_t, Columns>, Rows> FValues{};
};

// One diatonic position of the accidental table (layout units).
struct TQVAccidentalEntry {
    int16_t HeadExtent = 0; // how far the heads at the position reach to the left
    int16_t InnerEdge = 0;  // right edge of the first accidental placed there; 0 none
    int16_t OuterEdge = 0;  // left edge of the outermost sign there
};

// The space the notes and accidentals of a note column need at each diatonic
// position (octave x 7 + step; tablature strings from 66 on). A position
// outside the table has no entry: At gives nil and the caller skips it.
class TQVAccidentalTable {
public:
    static constexpr int Size = 128;

    TQVAccidentalEntry* At(int position) { return position >= 0 && position < Size ? &FEntries[position] : nullptr; }
    const TQVAccidentalEntry* At(int position) const {
        return position >= 0 && position < Size ? &FEntries[position] : nullptr;
    }
    void Clear() { FEntries = {}; }

private:
    std::array<TQVAccidentalEntry, Size> FEntries{};
};

// The layout items of one tick of a staff: heads, accidentals and the signs
// that stand left of the notes. It holds at most Capacity items; the layout
// closes a full note column and opens another at the same tick.
struct TQVNoteColumn {
    static constexpr int Capacity = 64;
    std::array<TQVCalcItem*, Capacity> Items{};
    int Count = 0;
    int Tick = -1;              // -1: no note column open
    int RightExtent = 0;        // room the column needs right of the notes (layout units)
};

// What one grace-note group keeps while it is laid out (eighths).
struct TQVGraceGroupState {
    std::vector<uint16_t> TickX;       // x of each tick of the group
    TQVAccidentalTable Accidentals;    // the group's own, cleared at every new grace tick
    int Width = 0;                     // over the finished grace ticks
    int RoomLeft = 0;                  // at the current grace tick
    int RoomRight = 0;
    int Gap = 0;
    int Tick = 0;                      // the tick of the item laid out last
    int Value = 0;                     // the group's value (glyph of its notes)
    std::vector<std::pair<int, TQVCalcItem*>> Beams; // beam group number and its beam item
    TQVCalcItem* ChordStem = nullptr;  // the stem a chord continuation joins
};

// The working state of the layout of one part's measure in the column.
// Ties by a key of where they end, in the order they were added: an open
// table that keeps its storage from one part measure to the next.
class TQVTieEnds {
public:
    void Clear() {
        for (const uint32_t slot : FUsed) FSlots[slot] = Empty;
        FUsed.clear();
        FTies.clear();
    }
    void Add(uint64_t key, TQVCalcItem* tie) {
        if ((FTies.size() + 1) * 2 > FSlots.size()) Grow();
        FTies.push_back({key, tie});
        Insert(static_cast<uint32_t>(FTies.size() - 1));
    }
    // The first tie added under the key that Accept takes; nil when none.
    template <class F> TQVCalcItem* First(uint64_t key, F&& accept) const {
        if (FSlots.empty()) return nullptr;
        const size_t mask = FSlots.size() - 1;
        uint32_t best = Empty;
        for (size_t slot = Hash(key) & mask; FSlots[slot] != Empty; slot = (slot + 1) & mask) {
            const uint32_t i = FSlots[slot];
            if (i < best && FTies[i].Key == key && accept(FTies[i].Tie)) best = i;
        }
        return best == Empty ? nullptr : FTies[best].Tie;
    }

private:
    static constexpr uint32_t Empty = 0xFFFFFFFFu;
    struct TEntry {
        uint64_t Key;
        TQVCalcItem* Tie;
    };
    static size_t Hash(uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20); }
    void Insert(uint32_t i) {
        const size_t mask = FSlots.size() - 1;
        size_t slot = Hash(FTies[i].Key) & mask;
        while (FSlots[slot] != Empty) slot = (slot + 1) & mask;
        FSlots[slot] = i;
        FUsed.push_back(static_cast<uint32_t>(slot));
    }
    void Grow() {
        FSlots.assign(std::max<size_t>(64, FSlots.size() * 2), Empty);
        FUsed.clear();
        for (uint32_t i = 0; i < FTies.size(); ++i) Insert(i);
    }
    std::vector<TEntry> FTies;
    std::vector<uint32_t> FSlots;
    std::vector<uint32_t> FUsed;
};

struct TQVPartMeasureState {
    TQVMeasure* Measure = nullptr;          // the measure being laid out
    int StaffIndex = 0;                     // the staff being laid out, in its part
    TQVAlterationTable Alterations;         // by sounding pitch byte
    TQVAlterationTable WrittenAlterations;  // by written pitch byte (transposing parts)
    bool Percussion = false;                // the clef in force is a percussion clef
    TQVAccidentalTable AccidentalTable;
    int Transposition = 0;                  // semitones

    // Set per staff.
    int ReferenceStaff = 0;                 // staff index of the voice-bound items laid out
    int StaffSpace = 64;                    // eighths between two staff lines
    int TabLineSpace = 64;                  // eighths between two tablature lines
    bool TransposedDisplay = false;         // the part transposes and written pitches show
    int LargestRightWeight = 0;             // of the staff's notes
    // The voices (a bit for each voice index) whose heads at BesideTick stand
    // beside another voice's head on their step (FindHeadsBeside).
    int BesideTick = -1;
    uint16_t BesideVoices = 0;

    TQVNoteColumn NoteColumn;
    int FirstGraceRoom = -1;                // room fixed by the note column's first preceding group
    TQVGraceGroupState Grace;

    // Lists of one call, emptied at its start (their storage is kept).
    std::vector<TQVItem*> LateItems;        // items at or beyond the column's end: no layout item
    std::vector<TQVCalcItem*> LongNotes;    // candidates for a shared head
    std::vector<TQVCalcItem*> BesideHeads;  // heads moved beside another voice's (BesideVoices)
    std::vector<TQVCalcItem*> StandaloneTremolos;
    std::vector<TQVCalcItem*> DotItems;     // dots of the current note column
    std::vector<TQVCalcItem*> AlignmentList; // items AlignColumnMarks gives one left edge

    // The stem a chord's further notes join, by staff-and-voice byte; the
    // start of every staff forgets them.
    std::array<TQVCalcItem*, 256> ChordStems{};

    // The note being laid out, for the passes that follow its head.
    TQVCalcItem* HeadItem = nullptr;        // the head's layout item
    TQVCalcRect HeadRect;                   // the head's rectangle
    int HeadY = 0;                          // its vertical position (tablature: the string's line)
    int HeadWidth = 0;                      // the width stems and beams start from
    int HeadShift = 0;                      // its horizontal shift (other side, collisions)
    int StemUpShift = 0;                    // base shifts of the stem
    int StemDownShift = 0;
    int FlagShift = 0;
    int DotShift = 0;
    int Alteration = 0;                     // in force for the note's pitch
    int WrittenAlteration = 0;              // for its written pitch
    int HarmonicKey = -1;                   // the key a harmonic symbol sounds; -1 none
    TQVCalcItem* PendingTie = nullptr;      // the note's tie that waits for its end note
    // The part measure's ties that wait for their end notes, by where they
    // end (TieEndKey: end tick, voice code, natural key of the start note);
    // each note looks up its own place only.
    TQVTieEnds TieEnds;
    static uint64_t TieEndKey(int endTick, uint8_t voiceCode, int naturalKey) {
        return static_cast<uint64_t>(static_cast<uint32_t>(endTick)) << 24 | static_cast<uint64_t>(voiceCode) << 16 |
               static_cast<uint16_t>(naturalKey);
    }
};

// The state of one column's layout. The per-column routine owns it and every
// step receives it.
struct ColumnLayoutContext {
    double Scale = 100;                     // percent, 0 never
    TQVPiece* Piece = nullptr;
    int PieceIndex = 0;
    int ColumnIndex = 0;
    TQVColumnLayout* Column = nullptr;      // set by PrepareColumnLayout
    TQVScore* Score = nullptr;
    TQVPart* Part = nullptr;                // the part being laid out
    double TempoTick = 0;                   // tick up to which DurationMs is summed
    TQVStaff* Staff = nullptr;              // new layout items take its size and row
    TQVScoreView* View = nullptr;           // the active view; nil without one
    TQVMeasureCanvas* Canvas = nullptr;     // 96 ppi, starts with the music font at 144
    uint8_t Glyph = 0;                      // the music-font character being measured
    const TQVExtraMusicFont* UserFontEntry = nullptr; // chosen by SelectMusicFont
    bool ColumnExists = false;
    TQVViewStyle EffectiveViewStyle = TQVViewStyle::vsComposition;
    TQVVoice* ActiveVoice = nullptr;
    // The string measuring of texts (the padded boxes of MeasureString); the
    // per-column routine points it at Canvas.
    TQVMeasureCanvas* Graphics = nullptr;
    int GdiFontStyle = 0;                   // scratch: 1 bold, 2 italic, 4 underline, 8 strike-out
    std::vector<TQVStaff*> Staves;          // in system order; a staff's row is its place here
    std::vector<TQVVoice*> ShownVoices;     // the voices of Staves whose own staff is shown, in row order
    // Texts to put in measure order: set by a lyric of a verse after the first.
    bool StackedTexts = false;
    // The parts that hold a name among a column's instrument names, kept
    // while the column's names join (lyrics.cpp) so that a part's first name
    // joins without a search: the column they were gathered for and how
    // many names it held then (another column or number tells they are old).
    const TQVColumnLayout* NamedColumn = nullptr;
    size_t NamedCount = 0;
    TQVKeyTable<bool> NamedParts;
    double TextAngle = 0;                   // degrees: the text being placed (RotatePoint)
    // The entries a repeat sign plays again, gathered before they are added
    // (its storage is kept from one layout to the next).
    std::vector<TQVPositionEntry> RepeatedPositions;
    // Position entries that belong before the end of their column's list,
    // in the order of time (a lower staff's notes after an upper staff's):
    // kept apart with the ticks they were given and merged in at once
    // (FlushPositionEntries) instead of one insertion each.
    TQVColumnLayout* PendingColumn = nullptr;
    std::vector<std::unique_ptr<TQVPositionEntry>> PendingPositions;
    std::vector<int> PendingTicks;
    TQVPartMeasureState PartMeasure;
};

} // namespace qv
