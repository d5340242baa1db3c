// The layout record of one measure column, as far as the score model reads
// it: the column's length, the entries it plays, the key signature and clefs
// in force per part and staff, and its position entries. The layout engine
// fills these records; nothing in them is stored or owns a score item.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

class TQVItem;

// A note or event to sound in a column.
struct TQVPlayEntry {
    TQVItem* Item = nullptr;
    uint16_t PartIndex = 0;
    uint16_t Tick = 0;
    uint16_t Duration = 0; // 0 for events without length
    uint8_t StartVelocity = 64;
    uint8_t EndVelocity = 64;
    uint8_t Value = 0;
    uint8_t Skip = 0; // set for entries that carry no dynamics
};

// One laid-out symbol of a score item.
struct TQVCalcItem {
    TQVItem* Item = nullptr;
    uint16_t Tick = 0;
};

// One staff of a part in a column: its clef layout items, starting with the
// clef carried into the column.
struct TQVStaffLayout {
    std::vector<TQVCalcItem*> ClefItems;
};

// One part in a column.
struct TQVPartLayout {
    TQVItem* KeyMark = nullptr; // the key-signature mark in force
    std::vector<TQVStaffLayout> Staves;
};

// A timing fact of a column at a tick: tempo changes (kind 2), MIDI messages
// (3) and term actions (6, 7).
struct TQVPositionEntry {
    TQVItem* Item = nullptr;
    uint32_t ColumnIndex = 0;
    uint32_t Word = 0;
    uint16_t Tick = 0;
    uint16_t Value = 0;
    uint8_t Unused = 0;
    uint8_t Kind = 0;
    uint8_t Extra = 0; // tempo: relative flag; kind 7: the part's channel
};

namespace PositionKind {
constexpr uint8_t Tempo = 2;
constexpr uint8_t MidiMessage = 3;
constexpr uint8_t TermAction = 7;
} // namespace PositionKind

struct TQVColumnLayout {
    uint16_t Index = 0;
    uint32_t StartTick = 0;
    uint16_t TimeSignature = 0;
    uint16_t Length = 0; // ticks, at least 1 once laid out
    uint16_t PlayEntryCount = 0;
    std::vector<TQVPlayEntry> PlayEntries;
    uint8_t PlayFlags = 0;          // bit 0: a program change lies in the column
    TQVItem* KeyMark = nullptr;     // the key-signature mark in force
    std::vector<TQVPartLayout> Parts;
    std::vector<std::unique_ptr<TQVPositionEntry>> Positions; // sorted by tick
};

} // namespace qv
