/*
 * Reads and writes the time, voice and layout values of a measure's items in their raw records,
 * choosing the field by item type so that callers can treat mixed items alike. Ticks go through
 * one clamp on the way in. A voice is found in steps: the staff-and-voice byte is read, split into
 * indexes, and looked up in the measure's part for its identifier. Measure length and time
 * signature both come from one column record, which may belong to an earlier column.
 */
#include "model/measureitems.h"

#include "model/itemfields.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"

#include <algorithm>

namespace qv::MeasureItem {

namespace {
constexpr uint16_t MaxTick = 0xFFFF;
// The record fields hold 16 bits. Without the clamp a tick of -10 would wrap to 65526; here it
// becomes 0, and 70000 becomes 65535.
uint16_t ClampTick(int tick) {
    return static_cast<uint16_t>(std::clamp(tick, 0, static_cast<int>(MaxTick)));
}
} // namespace

int StartOf(const TQVItem* item) {
    const uint8_t t = item->ItemType();
    if (t == itRest || t == itGraceGroup) return item->Data().U16(RestRec::Position);
    if (t == itNote || t == itAuxNote) return item->Data().U16(NoteRec::Position);
    if (IsMarkType(t)) return item->Data().U16(MarkRec::Position);
    // A negative tick counts as 0 for the remaining types.
    return std::max(ItemTick(item), 0);
}

// Types outside these three groups are left unchanged without notice, though StartOf may still
// report a tick for them.
void SetStartOf(TQVItem* item, int tick) {
    const uint8_t t = item->ItemType();
    if (t == itRest || t == itGraceGroup)
        item->Data().SetU16(RestRec::Position, ClampTick(tick));
    else if (t == itNote || t == itAuxNote)
        item->Data().SetU16(NoteRec::Position, ClampTick(tick));
    else if (IsMarkType(t))
        item->Data().SetU16(MarkRec::Position, ClampTick(tick));
}

int LengthOf(const TQVItem* item) {
    switch (item->ItemType()) {
    case itNote:
    case itAuxNote:
        return item->Data().U16(NoteRec::Length);
    case itRest:
        return item->Data().U16(RestRec::Length);
    case itBeatRepeat:
        return item->Data().U16(MarkRec::ValueWord);
    case itTuplet:
        // A tuplet's span is computed from its values, so SetLengthOf has no case for it.
        return TupletSpan(static_cast<const TQVMark&>(*item));
    default:
        return 0;
    }
}

void SetLengthOf(TQVItem* item, int length) {
    switch (item->ItemType()) {
    case itNote:
    case itAuxNote:
        item->Data().SetU16(NoteRec::Length, ClampTick(length));
        break;
    case itRest:
        item->Data().SetU16(RestRec::Length, ClampTick(length));
        break;
    case itBeatRepeat:
        item->Data().SetU16(MarkRec::ValueWord, ClampTick(length));
        break;
    default:
        break;
    }
}

int DurationOf(const TQVItem* item) {
    switch (item->ItemType()) {
    case itNote:
    case itAuxNote:
        return item->Data().U16(NoteRec::Duration);
    case itRest:
        return item->Data().U16(RestRec::Duration);
    case itBeatRepeat:
        // A beat repeat has one word for both length and duration. It is written through
        // SetLengthOf; SetDurationOf passes it by.
        return item->Data().U16(MarkRec::ValueWord);
    default:
        return 0;
    }
}

void SetDurationOf(TQVItem* item, int duration) {
    switch (item->ItemType()) {
    case itNote:
    case itAuxNote:
        item->Data().SetU16(NoteRec::Duration, ClampTick(duration));
        break;
    case itRest:
        item->Data().SetU16(RestRec::Duration, ClampTick(duration));
        break;
    default:
        break;
    }
}

int VoiceCodeOf(const TQVItem* item) {
    const uint8_t t = item->ItemType();
    if (t == itAuxNote) return item->Data().U8(NoteRec::VoiceCode);
    int offset = VoiceCodeOffset(t);
    // A mark type without an offset of its own falls back to the common mark field, so -1 is left
    // for types that are not marks.
    if (offset < 0 && IsMarkType(t)) offset = static_cast<int>(MarkRec::VoiceCode);
    return offset < 0 ? -1 : item->Data().U8(static_cast<size_t>(offset));
}

TQVVoiceRef AddressOf(const TQVMeasure& measure, const TQVItem* item) {
    const int code = VoiceCodeOf(item);
    const TQVPart* part = measure.Part();
    if (code < 0 || !part) return item->VoiceRef;
    TQVVoiceRef ref;
    ref.PartIndex = static_cast<uint8_t>(part->PartIndex());
    // The high four bits are the staff, the low four the voice: 0x21 is staff 2, voice 1. VoiceId
    // keeps its default when the part has no such staff or voice.
    ref.StaffIndex = static_cast<uint8_t>(code >> 4);
    ref.VoiceIndex = static_cast<uint8_t>(code & 15);
    const TQVStaff* staff = part->GetStaff(ref.StaffIndex);
    if (const TQVVoice* voice = staff ? staff->GetVoice(ref.VoiceIndex) : nullptr)
        ref.VoiceId = static_cast<uint16_t>(voice->VoiceId());
    return ref;
}

bool InVoice(const TQVMeasure& measure, const TQVItem* item, int voiceId) {
    if (measure.Data().Bit(MeasureRec::Flags, 0)) return true;
    return AddressOf(measure, item).VoiceId == voiceId;
}

TQVVoiceRef VoiceAddress(const TQVPart& part, const TQVVoice& voice) {
    TQVVoiceRef ref;
    ref.PartIndex = static_cast<uint8_t>(part.PartIndex());
    ref.VoiceId = static_cast<uint16_t>(voice.VoiceId());
    if (const TQVStaff* staff = voice.Staff()) {
        ref.StaffIndex = static_cast<uint8_t>(staff->StaffIndex());
        // A negative index is raised to 0, since the cast would turn -1 into 255.
        ref.VoiceIndex = static_cast<uint8_t>(std::max(0, voice.GetIndex(staff)));
    }
    return ref;
}

bool SameAddress(const TQVVoiceRef& a, const TQVVoiceRef& b) {
    // VoiceIndex is not compared, so addresses differing only there count as the same.
    return a.PartIndex == b.PartIndex && a.VoiceId == b.VoiceId && a.StaffIndex == b.StaffIndex;
}

int TupletSpan(const TQVMark& tuplet) {
    return ScaleTupletDuration(tuplet.Value(), tuplet.Data().U8(MarkRec::SecondValue), tuplet.ValueWord());
}

int StaffPosition(uint8_t pitch) {
    // The pitch byte has the octave in its high four bits and the step in the low four: 0x42 gives
    // 2 + 28 = 30.
    return (pitch & 15) + 7 * (pitch >> 4);
}

TQVColumnLayout* LayoutOf(const TQVMeasure& measure) {
    if (measure.FColumnLayout) return measure.FColumnLayout;
    const TQVPart* part = measure.Part();
    const TQVPiece* piece = part ? part->Piece() : nullptr;
    return piece ? piece->GetColumnLayout(measure.Index()) : nullptr;
}

int MeasureLengthOf(const TQVMeasure& measure) {
    const TQVColumnLayout* layout = LayoutOf(measure);
    if (!layout) return 0;
    // A running length of 0 counts as not set, and the record's own length is used instead.
    // TimeSignatureOf has no such fallback.
    if (layout->Index == measure.Index() || layout->RunningLength == 0) return layout->Length;
    return layout->RunningLength;
}

int TimeSignatureOf(const TQVMeasure& measure) {
    const TQVColumnLayout* layout = LayoutOf(measure);
    if (!layout) return 0;
    if (layout->Index == measure.Index()) return layout->TimeSignature;
    return layout->RunningTimeSignature;
}

int LargestPowerOfTwoAtMost(int value, int limit) {
    // Value 13 with limit 8 gives 8, and value 6 with limit 16 gives 4. Anything below 1 gives 0.
    value = std::min(value, limit);
    if (value < 1) return 0;
    int power = 1;
    while (power * 2 <= value)
        power *= 2;
    return power;
}

void FillKeyAlterations(TKeyAlterations& table, const TQVItem* key) {
    // Clearing comes first, so a null key or an item that is not a mark leaves zeros and no
    // remains of an earlier fill.
    for (auto& row : table)
        row.fill(0);
    const auto* mark = dynamic_cast<const TQVMark*>(key);
    if (!mark) return;
    for (int step = 0; step < 7; ++step) {
        int alteration = 0;
        bool major = true;
        GetKeyAccidental(*mark, step, alteration, major);
        for (auto& row : table)
            row[static_cast<size_t>(step)] = alteration;
    }
}

} // namespace qv::MeasureItem
