// The layout records of one measure column: the column record, its per-part,
// per-staff and per-voice records, the layout items (one per drawn symbol),
// position, tempo and dynamics entries, and the anchor codes that place a
// layout item relative to its column and system.
//
// The layout engine (layout/) fills these records; the model, the window,
// the renderer and playback read them. Nothing in them is stored in a file,
// and nothing in them owns a score item. The records of pagination (pages,
// systems, staff rows) are the layout's own (layout/layoutrecords.h): a
// layout item refers to them only through the pointers declared below.
//
// Units: ticks (128 to a quarter note) for time; eighths of a layout unit
// (a layout unit is one pixel of a 96 ppi screen at 100 %) for lengths.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TQVItem;
class TQVStaff;
struct TQVColumnLayout;
// Pagination's records (layout/layoutrecords.h).
struct TQVCalcSystem;
struct TQVCalcStaff;

// What holds a layout item: a column record, or a page record for the
// page-level items of pagination (flag bit 6).
struct TQVCalcOwner {};

// A rectangle and a point of a layout item, in eighths.
struct TQVCalcRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TQVCalcRect&) const = default;
};

struct TQVCalcPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TQVCalcPoint&) const = default;
};

// --- anchor codes -------------------------------------------------------------
// A layout item's Anchor: the high byte is the horizontal reference (where in
// the column's regions x = 0 lies), the low byte the vertical reference (which
// rows of the system y = 0 refers to). A code is one of each, or'ed:
// AnchorX::AtTick | AnchorY::SystemTop.
//
// The column's regions from left to right: StartGap (region 1), ClefWidth (2),
// KeyWidth (3), TimeWidth (4), RepeatStartWidth (5), the ticks, then
// EndClefWidth, EndKeyWidth, EndTimeWidth and EndBarWidth (the rightmost).
namespace AnchorX {
constexpr uint16_t Start = 0x0100;            // StartX
constexpr uint16_t AfterStartGap = 0x0200;    // StartX + StartGap
constexpr uint16_t AfterClef = 0x0300;        // + ClefWidth: key signatures at the start
constexpr uint16_t AfterKey = 0x0400;         // + KeyWidth
constexpr uint16_t AfterTime = 0x0500;        // + TimeWidth
constexpr uint16_t AfterRepeatStart = 0x0600; // + RepeatStartWidth
constexpr uint16_t AfterHeader = 0x0700;      // after regions 1 to 4 when 2 to 4 are not all 0, else StartX
constexpr uint16_t HeaderToEnd = 0x0800;      // left at AfterHeader, right at the end column's EndX
constexpr uint16_t TickToEnd = 0x0900;        // left at the tick, right at the end column's EndX
constexpr uint16_t AtTick = 0x0A00;           // StartX + TickX[Tick]; EndX when Tick >= Length
constexpr uint16_t TickToEndTick = 0x0B00;    // left at the tick, right at the end column's EndTick; >= 32 wide
constexpr uint16_t RegionsToEndTick = 0x0C00; // left after regions 1 to 5 (or StartX), right at the end tick
constexpr uint16_t EndTimeSignature = 0x0D00; // EndX - EndBarWidth - EndTimeWidth
constexpr uint16_t StartToEnd = 0x0E00;       // left at StartX, right at the end column's EndX
constexpr uint16_t End = 0x0F00;              // EndX
constexpr uint16_t Centre = 0x1000;           // centred between the signs at the column's start and end
constexpr uint16_t BeforeEndBar = 0x2000;     // EndX - EndBarWidth
constexpr uint16_t PageLeft = 0x3000;         // the page's left margin
constexpr uint16_t PageCentre = 0x4000;
constexpr uint16_t PageRight = 0x5000;        // the page's right margin
constexpr uint16_t SystemCentre = 0x6000;
constexpr uint16_t Header = 0x7000;           // StartX - HeaderWidth
constexpr uint16_t Column = 0x8000;           // left at StartX, right at EndX
constexpr uint16_t EndTime = 0xA000;          // as EndTimeSignature: time signatures at the end
constexpr uint16_t EndKey = 0xB000;           // EndX - EndBarWidth - EndKeyWidth - EndTimeWidth
constexpr uint16_t EndClef = 0xC000;          // ... - EndClefWidth: clefs at the column's end
constexpr uint16_t KeyToEndTick = 0xD000;     // left after regions 1 to 3, right at the end tick
} // namespace AnchorX

namespace AnchorY {
constexpr uint16_t SystemTop = 0x01;    // the system's top row
constexpr uint16_t SystemSecond = 0x02; // the system's second reference row
constexpr uint16_t Staff = 0x03;        // the staff's top and bottom lines
constexpr uint16_t PartRows = 0x05;     // a part's top to the bottom of the part of the last row
constexpr uint16_t StaffToStaff = 0x06; // a staff's top to a further staff's line
constexpr uint16_t StaffToStaff2 = 0x07;
constexpr uint16_t BetweenRows = 0x08;  // centred between two staff rows
} // namespace AnchorY

constexpr uint16_t AnchorXOf(uint16_t anchor) { return anchor & 0xFF00; }
constexpr uint16_t AnchorYOf(uint16_t anchor) { return anchor & 0x00FF; }

// --- layout items ---------------------------------------------------------------

// Kind of a symbol the layout adds by itself (0: the symbol of a score item).
namespace CalcKind {
constexpr uint8_t Element = 0;
constexpr uint8_t BarLine = 7;           // a staff group's bar line (also a measure entry)
constexpr uint8_t Stem = 25;
constexpr uint8_t Beam = 26;
constexpr uint8_t LyricBlock = 35;
constexpr uint8_t RestCount = 44;        // the count over a multi-measure rest
constexpr uint8_t Accidental = 50;       // a note's accidental (its item is the note)
constexpr uint8_t SystemBreakSign = 190; // measure frame marks of the measure column
constexpr uint8_t PageBreakSign = 191;
constexpr uint8_t MeasureHandle = 246;   // a measure entry of one staff
} // namespace CalcKind

// Bits of a key signature's layout item's DrawFlags: the naturals that
// cancel the old key at the previous column's end, the courtesy key after
// them (shown when that column ends its system), and a courtesy key that
// stays hidden (its staff hides it, or the part's key replaces it).
namespace KeyDrawFlag {
constexpr uint8_t EndNaturals = 0x20;
constexpr uint8_t Courtesy = 0x40;
constexpr uint8_t NeverShown = 0x80;
} // namespace KeyDrawFlag

// Bits of a layout item's Flags.
namespace CalcFlag {
constexpr uint8_t Hidden = 0x01;      // the staff or the column hides it; for a note only the head
constexpr uint8_t Ledger = 0x02;      // a ledger line through a rest off the staff; blue marks when selected
// Read by the drawing as "vertical values in staff units"; which items set
// it is the layout's decision.
constexpr uint8_t StaffUnits = 0x10;
constexpr uint8_t ClefFromBottom = 0x20; // a clef measured from the row's bottom
constexpr uint8_t PageItem = 0x40;       // a page-level item: Owner is a page record
// A tie's continuation at the target of a jump, appended by the play order
// after pagination; the next play order takes it back.
constexpr uint8_t PlayOrderItem = 0x80;
} // namespace CalcFlag

// One layout item: one drawn symbol of a score item, or a symbol the layout
// adds by itself (bar lines, stems, measure frames). Items live in a column's
// pool (TQVColumnLayout::Items) or a page's and are reused from one layout to
// the next; fields a step does not set keep what an earlier use left.
struct TQVCalcItem {
    TQVCalcOwner* Owner = nullptr; // the column record, or for page-level items the page record
    TQVItem* Item = nullptr;       // the score item shown; nil for added symbols
    TQVCalcItem* Prev = nullptr;   // the previous layout item of the same score item (a chain from the last)
    TQVCalcSystem* System = nullptr;
    int32_t StaffRow = 0;          // row index of the staff (its place in the column's staves)
    TQVCalcStaff* Row = nullptr;   // the staff-row record of pagination
    int32_t EndStaffRow = 0;       // row index where a spanning item (bar line, brace) ends
    uint8_t Kind = CalcKind::Element;
    std::vector<TQVCalcItem*> Members; // a beam's notes, a chord's stems, the cancelled key
    std::string Text;
    uint8_t DrawFlags = 0;         // bit 5: a key signature drawn as cancelling naturals
    uint8_t DragState = 0;         // low nibble: what is being dragged (1 the whole item)
    double SizePercent = 0;        // the staff's size percent x the item's own / 100
    uint16_t Span = 0;             // end tick of a spanning item, or a number of columns
    uint16_t LeftWeight = 0;       // spacing weights of notes, rests and signs
    uint16_t RightWeight = 0;
    uint16_t Width = 0;            // the symbol's width (key signatures)
    uint16_t Number = 0;           // a rest's drawn duration, an accidental's code, a measure number
    int16_t CurveWidth = 0;
    uint8_t Flags = 0;             // CalcFlag
    uint16_t Anchor = 0;           // AnchorX | AnchorY
    uint16_t Tick = 0;             // groups: the first member's tick
    uint16_t EndTick = 0;          // groups: the last member's tick
    TQVColumnLayout* EndColumn = nullptr;
    TQVCalcRect Rect;              // relative to the anchor
    TQVCalcRect Rect2;             // spanning items: the end part; rotated texts: the top in Top
    TQVCalcPoint Offset;           // extra offset; the drag offset while dragged
    TQVStaff* StaffObject = nullptr;
    uint8_t LeftCorrection = 0;    // stems: one-pixel corrections the renderer writes
    uint8_t RightCorrection = 0;
    // Page item placement has given the item its place on the page; cleared
    // when the column layout makes the item anew. A pagination over items
    // that were not laid out again moves nothing a second time.
    bool Placed = false;
    // A tuplet bracket's end as the column layout gave it (Rect2.Bottom
    // then). Pagination slopes the bracket from it on every pass, so that a
    // pass over items that were not laid out again gives the same bracket.
    int32_t BracketEnd = 0;

    bool IsPageItem() const { return (Flags & CalcFlag::PageItem) != 0; }
    // The owning column record; nil for a page-level item.
    TQVColumnLayout* Column() const;
};

// --- timing entries ---------------------------------------------------------------

// A timing fact of a column at a tick: tempo changes, MIDI messages and term
// actions. Sorted by tick in the column's Positions; a score item keeps a
// link to its own entry (TQVItem::PositionEntry).
struct TQVPositionEntry {
    TQVItem* Item = nullptr;
    uint32_t ColumnIndex = 0;
    uint32_t Word = 0;
    uint16_t Tick = 0;
    // Tempo changes of terms: the tempo (or the change) + 100, as a signed
    // 16-bit value; fermatas: the hold in ticks; portamento marks: the value
    // of their note.
    uint16_t Value = 0;
    uint8_t Unused = 0;
    uint8_t Kind = 0;
    // Tempo changes of terms: 1 for a change relative to the tempo in force
    // (tempo + Value - 100), 0 for an absolute one (Value - 100); the play
    // order reads it so. Kind 7: the part's channel.
    uint8_t Extra = 0;
};

namespace PositionKind {
constexpr uint8_t Tempo = 2;
constexpr uint8_t MidiMessage = 3;
constexpr uint8_t TermMark = 6;   // a term action
constexpr uint8_t TermAction = 7; // a term action carrying the part's channel
} // namespace PositionKind

// A tempo change inside a column.
struct TQVTempoEntry {
    uint16_t Tick = 0;
    uint16_t Hold = 0;  // 0 for a tempo change; the ticks a fermata adds
    double TickMs = 0;  // TickMs in force before the entry
};

// A note or event of a column that takes part in the dynamics: the piece's
// dynamics pass gives it its start and end velocities.
struct TQVDynamicEntry {
    TQVItem* Item = nullptr;
    uint16_t PartIndex = 0;
    uint16_t Tick = 0;
    uint16_t Duration = 0; // 0 for events without length
    uint8_t StartVelocity = 64;
    uint8_t EndVelocity = 64;
    uint8_t Value = 0;
    uint8_t Skip = 0; // set for entries that carry no dynamics
};

// One played column of a piece's play order (TQVPiece::FPlayEntries).
struct TQVPlayEntry {
    int32_t Column = 0;     // index of the measure column
    uint16_t Playback1 = 0; // two fields of the playback; 0 when appended
    uint16_t Playback2 = 0;
    uint16_t Tempo = 0;     // quarter notes per minute to switch to here; 0 none
    uint8_t Pass = 0;       // low byte of the repeat pass in force
    double StartTime = 0;   // ms from the start of the score (of the piece when separate)
};

// --- per-voice, per-staff and per-part records ---------------------------------

struct TQVVoiceSlot {
    uint16_t EndTick = 0;  // latest end of the voice's notes and rests in the column
    uint16_t Position = 0; // position of its last item
};

// One staff of a part in a column.
struct TQVStaffLayout {
    TQVCalcItem* ClefItem = nullptr;       // the clef in force at the column's end (carried)
    std::vector<TQVCalcItem*> ClefItems;   // the carried clef first, then this column's
    uint8_t Done = 0;                      // a clef of the staff's own at tick 0
    uint8_t Carried = 0;
    uint8_t Flags = 0;                     // bit 0: notes or lyrics on the staff in the column
    std::vector<TQVCalcItem*> LineCountItems; // line-count marks; the last one is carried
    // Read by pagination and the drawing.
    TQVCalcItem* SystemClef = nullptr;     // the clef shown at a system start
    bool Hidden = false;                   // a hidden-staff mark hides the staff in the column
    std::vector<TQVCalcItem*> LyricItems;
    std::vector<TQVCalcItem*> SpanningItems;
    std::vector<TQVCalcItem*> OctaveMarks; // octave lines in force
    TQVCalcItem* VoltaSlot = nullptr;
    TQVItem* SeparatorMark = nullptr;      // the block separator in force
    int32_t PageStaffRow = 0;              // the staff's row on its page (index in the page's staves)
};

// One part in a column.
struct TQVPartLayout {
    TQVColumnLayout* Column = nullptr;
    std::vector<TQVCalcItem*> PartSignItems; // accolades, copied from the previous column
    uint8_t HasPartSigns = 0;
    TQVCalcItem* StartKeyItem = nullptr;     // the key signature at the column's start (carried)
    TQVItem* KeyMark = nullptr;              // the key-signature mark in force (carried)
    std::vector<TQVCalcItem*> KeyItems;      // starts with StartKeyItem
    uint8_t KeyAtStart = 0;
    std::vector<TQVStaffLayout> Staves;
    std::vector<TQVVoiceSlot> Voices;
    int32_t FirstStaffRow = 0;               // the part's first staff row in its system
};

// --- the column record ----------------------------------------------------------

// Bits of StaffFlags and PlayFlags.
namespace ColumnStaffFlag {
constexpr uint8_t SeveralStaves = 0x04;
constexpr uint8_t RestsSeen = 0x10;  // bits 4-5: 1 rests only, 2 notes
constexpr uint8_t NotesSeen = 0x20;
constexpr uint8_t MultiRest = 0x80;
} // namespace ColumnStaffFlag

namespace ColumnPlayFlag {
constexpr uint8_t ProgramChange = 0x01;
constexpr uint8_t TempoChanges = 0x02;
} // namespace ColumnPlayFlag

// The layout record of one measure column. A piece keeps one per column
// (TQVPiece::ColumnLayouts, read through GetColumnLayout); records are reset
// and refilled at every layout of their column, never freed before the piece.
struct TQVColumnLayout : TQVCalcOwner {
    TQVColumnLayout() = default;
    TQVColumnLayout(const TQVColumnLayout&) = delete;
    TQVColumnLayout& operator=(const TQVColumnLayout&) = delete;

    TQVCalcSystem* System = nullptr;
    uint16_t Index = 0;
    int32_t StartX = 0;              // in its system
    int32_t EndX = 0;                // StartX + Width
    uint32_t StartTick = 0;          // from the piece's start
    uint16_t TimeSignature = 0;      // beats << 8 | beat note; 0 = free measure
    uint16_t Length = 0;             // ticks, at least 1 once laid out
    uint16_t RunningTimeSignature = 0;
    uint16_t RunningLength = 0;
    uint16_t TickCapacity = 0;       // entries of TickWork and TickX, less one
    uint8_t PlacedFlag = 0;          // pagination has handled the column
    std::vector<int32_t> TickWork;   // per tick 0..Length: spacing work array
    std::vector<int32_t> TickX;      // per tick: x from StartX
    uint8_t HasMeasureNumber = 0;
    TQVCalcItem* MeasureNumberItem = nullptr;
    uint16_t MeasureNumber = 0;
    uint16_t ExtraMeasures = 0;      // a multi-measure rest of N measures adds N - 1
    uint16_t MergeCountdown = 0;     // following columns an earlier multi-measure rest still covers
    bool Merged = false;             // MergeCountdown != 0: drawn in the previous column's place
    TQVItem* RehearsalMark = nullptr;
    uint16_t RehearsalNumber = 0;
    std::vector<TQVItem*> SwingMarks;
    TQVItem* Type37Mark = nullptr;   // the block separator in force
    std::vector<TQVPartLayout> Parts;
    std::vector<TQVCalcItem*> SpanningItems;
    // The width regions (eighths).
    uint16_t HeaderWidth = 0;        // in front of StartX
    uint16_t ClefWidth = 0;
    uint16_t KeyWidth = 0;
    uint16_t TimeWidth = 0;
    uint16_t StartExtra = 0;
    uint16_t StartGap = 0;
    uint16_t RepeatStartWidth = 0;
    uint16_t EndBarWidth = 0;
    uint16_t EndKeyWidth = 0;
    // The room of the courtesy key at the column's end: the next column's
    // new key, after the naturals that cancel the old one there, shown
    // when the column ends its system (CourtesyShown: its room is in the
    // width and the advance).
    uint16_t CourtesyKeyWidth = 0;
    uint8_t CourtesyShown = 0;
    uint16_t EndTimeWidth = 0;
    uint16_t EndClefWidth = 0;
    uint16_t EndExtra = 0;
    uint16_t Width = 0;              // total
    uint16_t BodyWidth = 0;          // the notes area
    uint16_t Advance = 0;            // from the column's start to the next column's start
    uint16_t BraceRoom = 0;          // the widest brace offset at the column
    uint8_t StaffFlags = 0;          // ColumnStaffFlag
    uint8_t PlayFlags = 0;           // ColumnPlayFlag
    // Staff, system and bar lines in the darker grey. Nothing sets it yet:
    // the lines of every column are drawn in the lighter grey.
    bool DarkLines = false;
    uint16_t ItemCount = 0;          // items of the pool in use
    uint16_t ItemsDone = 0;          // ItemCount when the column's layout ended
    std::vector<std::unique_ptr<TQVCalcItem>> Items; // the pool
    double DurationMs = 0;
    double TickMs = 0;
    double StartTime = 0;            // ms from the start of the score, written by the play order
    uint16_t Tempo = 0;              // quarter notes per minute, never below 1
    std::vector<TQVTempoEntry> TempoChanges;
    std::vector<std::unique_ptr<TQVPositionEntry>> Positions; // sorted by tick
    std::vector<TQVCalcItem*> PendingTies;
    uint16_t DynamicEntryCount = 0;  // entries of DynamicEntries in use
    std::vector<TQVDynamicEntry> DynamicEntries;
    std::vector<TQVItem*> Navigation; // marks the play order follows
    std::vector<TQVCalcItem*> LongItems;
    std::vector<TQVCalcItem*> LyricItems;
    std::vector<TQVCalcItem*> InstrumentNames;
    std::vector<TQVItem*> BarlineMarks;
    uint8_t HasKeySignature = 0;
    TQVCalcItem* KeyItem = nullptr;  // the last column key signature's item (carried)
    TQVItem* KeyMark = nullptr;      // the key-signature mark in force (carried)
    TQVItem* TimeSignatureMark = nullptr;
    TQVItem* VoltaMark = nullptr;
    TQVItem* CodaMark = nullptr;
    int32_t Top = 0;                 // the column's top and bottom y on its page
    int32_t Bottom = 0;
    bool Spaced = false;             // the column spacing computed its widths

    // Empties Positions; the entries are kept for AddPositionEntry to reuse.
    void ClearPositions();
    // A position entry, zeroed: a kept one, or a new one.
    std::unique_ptr<TQVPositionEntry> TakePositionEntry();

private:
    std::vector<std::unique_ptr<TQVPositionEntry>> FSparePositions;
};

// The room of the key signs at a column's end: the naturals of the next
// column's key, and its courtesy key when the column ends its system.
inline int32_t EndKeyRoom(const TQVColumnLayout& c) {
    return int32_t{c.EndKeyWidth} + (c.CourtesyShown ? c.CourtesyKeyWidth : 0);
}

inline TQVColumnLayout* TQVCalcItem::Column() const {
    return IsPageItem() ? nullptr : static_cast<TQVColumnLayout*>(Owner);
}

inline void TQVColumnLayout::ClearPositions() {
    for (auto& entry : Positions) FSparePositions.push_back(std::move(entry));
    Positions.clear();
}

inline std::unique_ptr<TQVPositionEntry> TQVColumnLayout::TakePositionEntry() {
    if (FSparePositions.empty()) return std::make_unique<TQVPositionEntry>();
    auto entry = std::move(FSparePositions.back());
    FSparePositions.pop_back();
    *entry = TQVPositionEntry{};
    return entry;
}

} // namespace qv
