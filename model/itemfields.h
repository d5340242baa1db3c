// Where the tree containers find the few record fields they read of the
// element classes: the start tick and the staff-and-voice byte.
#pragma once

#include "model/item.h"

#include <cstdint>

namespace qv {

// Record offset of the staff-and-voice byte (staff x 16 + voice) of notes,
// rests, grace-note groups and the voice-bound marks; -1 for other types.
inline int VoiceCodeOffset(uint8_t type) {
    switch (type) {
    case 20: return 13;
    case 21: return 6;
    case 32: return 2;
    case 40: case 41: case 85: case 111: case 112: case 162: case 173: return 14;
    case 31: return 8;                   // chord symbol
    case 33: case 34: case 35: return 2; // lyrics
    case 36: return 6;                   // chord diagram
    case 119: return 18;                 // bend
    default: return -1;
    }
}

// The start tick of an item in its measure or column; -1 where the model
// does not know it.
inline int ItemTick(const TQVItem* item) {
    const uint8_t t = item->ItemType();
    if (t == 20 || t == 43) return item->Data().U16(2);
    if (t == 21 || t == 32) return item->Data().U16(0);
    if (IsMarkType(t)) return item->Data().U16(2);
    if (t == 31 || (t >= 33 && t <= 36)) return item->Data().U16(0); // chords, lyrics, diagrams
    if (t == 119) return item->Data().U16(2);                         // bend
    if (t == 220) return item->Data().I16(0);                         // MIDI event
    if (t == 221) return item->Data().I16(2);                         // sound clip
    return -1;
}

} // namespace qv
