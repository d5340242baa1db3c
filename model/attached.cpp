/*
 * Resolves a packed staff-and-voice byte against the part that holds an item and stores the result
 * in the item, replacing its whole earlier address.
 */
#include "model/attached.h"

#include "model/measure.h"
#include "model/part.h"
#include "model/staff.h"
#include "model/voice.h"

namespace qv {

void FillVoiceRef(TQVItem& item, uint8_t voiceCode) {
    TQVVoiceRef ref;
    const TQVMeasure* measure = item.GetMeasure();
    const TQVPart* part = measure ? measure->Part() : nullptr;
    if (part) {
        ref.PartIndex = static_cast<uint8_t>(part->PartIndex());
        // The high four bits are the staff and the low four the voice: 0x21 gives staff 2, voice
        // 1.
        ref.StaffIndex = static_cast<uint8_t>(voiceCode >> 4);
        ref.VoiceIndex = static_cast<uint8_t>(voiceCode & 15);
        const TQVStaff* staff = part->GetStaff(ref.StaffIndex);
        if (const TQVVoice* voice = staff ? staff->GetVoice(ref.VoiceIndex) : nullptr)
            ref.VoiceId = static_cast<uint16_t>(voice->VoiceId());
    }
    item.VoiceRef = ref;
}

} // namespace qv
