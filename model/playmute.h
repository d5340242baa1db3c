// The mute switches as the players of a score read them (playback and the
// MIDI file writer): an item of a measure plays unless its part, or the staff
// or voice of its voice code, is muted.
#pragma once

#include "model/item.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/staff.h"
#include "model/voice.h"

#include <cstdint>

namespace qv {

// The part of an item of a measure (held directly or through its note, rest,
// grace group or mark); nil for items of a column, piece or score.
inline const TQVPart* PartOfMeasureItem(const TQVItem* item) {
    const TQVMeasure* measure = item ? item->GetMeasure() : nullptr;
    return measure ? measure->Part() : nullptr;
}

// Whether the part of an item is muted or, with staffToo and voiceToo, the
// staff or the voice that a voice code (staff x 16 + voice) names in it.
inline bool IsItemMuted(const TQVItem* item, uint8_t voiceCode, bool staffToo, bool voiceToo) {
    const TQVPart* part = PartOfMeasureItem(item);
    if (!part) return false;
    if (part->Mute()) return true;
    const TQVStaff* staff = part->GetStaff(voiceCode >> 4);
    if (!staff) return false;
    if (staffToo && staff->Mute()) return true;
    const TQVVoice* voice = staff->GetVoice(voiceCode & 15);
    return voiceToo && voice && voice->Mute();
}

} // namespace qv
