/*
 * Keeps a voice's record, name and transposition, and links the voice to its staff and to an
 * optional second one. The setters that notify do nothing when the value is unchanged; otherwise
 * they store it first and then tell the score. Items name their voice by its position in a staff's
 * list, so spreading a voice over two staves or taking it back must also rewrite the codes of the
 * items affected. Two formats are written: the full block stream and a shorter snapshot that
 * leaves the transposition out.
 */
#include "model/voice.h"

#include "model/block.h"
#include "model/itemfields.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/routines.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "platform/base/exception.h"

namespace qv {

int TranspositionSemitones(const TQVTransposition& entries) {
    int sum = 0;
    for (const TQVTransposeEntry& e : entries) sum += e.Semitones;
    return sum;
}

void WriteTransposition(TQVStream& stream, const TQVTransposition& entries) {
    // The count field holds 16 bits, so entries past 65535 are left out instead of letting the
    // count wrap and disagree with the data after it.
    const size_t count = std::min<size_t>(entries.size(), 0xFFFF);
    stream.WriteU16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        stream.WriteI16(entries[i].Tag);
        stream.WriteI16(entries[i].Semitones);
    }
}

void ReadTransposition(TQVStream& stream, TQVTransposition& entries) {
    const uint16_t count = stream.ReadU16();
    // Asked before the list is sized, because the count comes from the stream; an entry takes 4
    // bytes, two i16 values.
    stream.CheckAvailable(count, 4);
    entries.assign(count, {});
    for (TQVTransposeEntry& e : entries) {
        e.Tag = stream.ReadI16();
        e.Semitones = stream.ReadI16();
    }
}

namespace {

void VoiceItemChangedQuietly(TQVScore* score, TQVObject* sender, TQVObject* owner) {
    if (!score) return;
    try {
        score->NotifyItemChanged(sender, owner);
    } catch (const std::exception&) {
        // A failing OnItemChanged handler never stops reading.
    }
}

// Sets the voice index (low nibble) of an item's staff-and-voice byte and
// the cached voice fields.
void SetItemVoice(TQVItem* item, int offset, int staffIndex, int voiceIndex, const TQVStaff* staff) {
    // The staff goes in the high nibble and the voice in the low one: staff 1, voice 2 give 0x12.
    item->Data().SetU8(offset, static_cast<uint8_t>(((staffIndex & 15) << 4) | (voiceIndex & 15)));
    item->VoiceRef.StaffIndex = static_cast<uint8_t>(staffIndex);
    item->VoiceRef.VoiceIndex = static_cast<uint8_t>(voiceIndex);
    // The cached id keeps its old value when there is no staff or GetVoice finds no voice at that
    // index.
    if (const TQVVoice* v = staff ? staff->GetVoice(voiceIndex) : nullptr)
        item->VoiceRef.VoiceId = static_cast<uint16_t>(v->VoiceId());
}

// Calls fn(item, offset) for the part's measure items that carry a voice code.
template <class Fn>
void ForEachVoiceItem(TQVPart* part, Fn&& fn) {
    for (int m = 0; m < part->GetMeasureCount(); ++m) {
        for (TQVItem* item : part->GetMeasure(m)->Items()) {
            const int offset = VoiceCodeOffset(item->ItemType());
            if (offset >= 0) fn(item, offset);
        }
    }
}

} // namespace

TQVVoice::TQVVoice(TQVStaff* staff) : FStaff(staff) {
    if (!staff) throw EQVError("Is not owner of the Voice");
    // The defaults are in place before the staff gets to see the voice.
    SetDefaults();
    staff->AddVoice(this, -1);
}

TQVVoice::~TQVVoice() {
    if (FSecondStaff) {
        TQVStaff* second = FSecondStaff;
        // The link is cleared before the removal, so whatever RemoveVoice does with this voice no
        // longer finds a second staff.
        FSecondStaff = nullptr;
        second->RemoveVoice(this);
    }
    if (FStaff) FStaff->RemoveVoice(this);
}

void TQVVoice::SetDefaults() {
    FData.Clear();
    FData.SetU8(VoiceRec::Timbre, OwnTimbreNone);
    FData.SetU8(VoiceRec::Volume, 255);
    FData.SetU8(VoiceRec::Pan, 255);
    FData.SetU8(VoiceRec::Visible, 1);
    FData.SetI16(VoiceRec::PlayDevice, -1);
}

TQVPart* TQVVoice::Part() const { return FStaff ? FStaff->Part() : nullptr; }

TQVScore* TQVVoice::Score() const { return FStaff ? FStaff->Score() : nullptr; }

// Copies the record, name and transposition only; the staff links, voice number and voice id
// remain those of this voice. A source of another class raises an assign error.
void TQVVoice::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVVoice*>(&source);
    if (!other) throw EQVAssignError(source.ClassName(), ClassName());
    FData = other->FData;
    // Holds the record at its full size whatever length the source's had, so the VoiceRec offsets
    // stay inside it.
    FData.Resize(VoiceRec::Size);
    FName = other->FName;
    if (FStaff) VoiceItemChangedQuietly(Score(), this, nullptr);
    FTransposition = other->FTransposition;
}

int TQVVoice::GetIndex(const TQVStaff* staff) const {
    if (!staff) return FVoiceNumber;
    return staff->IndexOfVoice(this);
}

// True for a voice that lies next to another staff: the first voice of a staff with one above, or
// the last voice of a staff with one below. With two staves of two voices each, voice 1 of staff 0
// and voice 0 of staff 1 qualify, the other two do not.
bool TQVVoice::CanAddSecondStaff() const {
    TQVPart* part = Part();
    if (FSecondStaff || !part || part->GetStaffCount() < 2) return false;
    const int index = GetIndex(FStaff);
    if (index == 0 && FStaff->StaffIndex() > 0) return true;
    return index == FStaff->GetVoiceCount() - 1 && FStaff->StaffIndex() < part->GetStaffCount() - 1;
}

// Switching on takes the staff below when there is one and the staff above only from the last
// staff. Switching off moves the items on the second staff back to the voice's own staff.
void TQVVoice::SetTwoStaves(bool on) {
    TQVPart* part = Part();
    if (!part) return;
    bool changed = false;
    if (on && !FSecondStaff) {
        const int staffIndex = FStaff->StaffIndex();
        if (staffIndex < part->GetStaffCount() - 1) {
            TQVStaff* next = part->GetStaff(staffIndex + 1);
            FSecondStaff = next;
            next->AddVoice(this, 0);
            // The voices already on that staff move up by one.
            const int nextIndex = next->StaffIndex();
            // Runs after AddVoice, so SetItemVoice looks up ids in the new list. With the next
            // staff at index 1, an item coded 0x10 becomes 0x11.
            ForEachVoiceItem(part, [&](TQVItem* item, int offset) {
                const uint8_t code = item->Data().U8(offset);
                if ((code >> 4) != nextIndex) return;
                SetItemVoice(item, offset, nextIndex, (code & 15) + 1, next);
            });
            changed = true;
        } else if (staffIndex >= 1) {
            TQVStaff* previous = part->GetStaff(staffIndex - 1);
            FSecondStaff = previous;
            // Added at the end, the voice shifts no existing index, so no item code needs
            // rewriting.
            previous->AddVoice(this, -1);
            changed = true;
        }
    } else if (!on && FSecondStaff) {
        TQVStaff* second = FSecondStaff;
        const int secondIndex = second->StaffIndex();
        // Both positions are read while the voice is still in both lists. Example: own staff 0 at
        // index 1, second staff 1 at position 0; an item coded 0x10 returns home as 0x01, and one
        // coded 0x11 moves down to 0x10.
        const int position = second->IndexOfVoice(this);
        const int ownStaff = FStaff->StaffIndex();
        const int ownIndex = FStaff->IndexOfVoice(this);
        ForEachVoiceItem(part, [&](TQVItem* item, int offset) {
            const uint8_t code = item->Data().U8(offset);
            if ((code >> 4) != secondIndex) return;
            const int voiceIndex = code & 15;
            if (voiceIndex == position) {
                SetItemVoice(item, offset, ownStaff, ownIndex, FStaff);
            } else if (voiceIndex > position) {
                // Named after the removal below.
                item->Data().SetU8(offset, static_cast<uint8_t>((secondIndex << 4) | (voiceIndex - 1)));
                item->VoiceRef.VoiceIndex = static_cast<uint8_t>(voiceIndex - 1);
                // The list still contains this voice here, so the item's voice is found under its
                // old index although the item already carries the new one.
                if (const TQVVoice* v = second->GetVoice(voiceIndex))
                    item->VoiceRef.VoiceId = static_cast<uint16_t>(v->VoiceId());
            }
        });
        FSecondStaff = nullptr;
        second->RemoveVoice(this);
        FStaff->RenumberVoices();
        changed = true;
    }
    // Reached unchanged when the voice is already in the wanted state or the part has no
    // neighbouring staff.
    if (!changed) return;
    if (TQVScore* score = Score()) {
        score->Relayout(0, -1, -1);
        score->InvalidateViews();
    }
    NotifyChanged();
}

bool TQVVoice::SharesStaff() const {
    // A voice on two staves counts as sharing only if both staves hold another voice as well.
    if (FSecondStaff) return FStaff->GetVoiceCount() > 1 && FSecondStaff->GetVoiceCount() > 1;
    return FStaff->GetVoiceCount() > 1;
}

void TQVVoice::NotifyChanged() {
    TQVScore* score = Score();
    if (!score) return;
    score->NotifyItemChanged(this, nullptr);
    score->Changed();
}

void TQVVoice::SetTimbre(uint8_t program) {
    if (program == Timbre()) return;
    FData.SetU8(VoiceRec::Timbre, program);
    TQVScore* score = Score();
    if (score) score->Relayout(0, -1, -1);
    NotifyChanged();
    // The rest lets a running playback hear the new program at once. OwnTimbreNone is no program,
    // so nothing is sent for it. The message is a MIDI program change, its channel in the low
    // nibble: channel 3 gives 0xC3.
    if (!score || program == OwnTimbreNone) return;
    TQVScoreView* window = score->GetActiveWindow();
    if (window && window->OnPlayShort && window->FPlaying)
        window->OnPlayShort(window, static_cast<uint8_t>(0xC0 | (Channel() & 15)), program, 0, -1, 0, true);
}

void TQVVoice::SendControl(uint8_t controller, uint8_t value) {
    TQVScore* score = Score();
    // Without a timbre of its own the voice's channel byte means nothing, so there is no channel
    // to address.
    if (!score || !HasOwnTimbre()) return;
    TQVScoreView* window = score->GetActiveWindow();
    if (window && window->OnPlayShort && window->FPlaying)
        window->OnPlayShort(window, static_cast<uint8_t>(0xB0 | (Channel() & 15)), controller, value, -1, 0, true);
}

void TQVVoice::SetVolume(uint8_t value) {
    if (value == Volume()) return;
    FData.SetU8(VoiceRec::Volume, value);
    NotifyChanged();
    // Controller 7 is the MIDI channel volume. 255 stands for the part's value and does not fit a
    // MIDI data byte (0 to 127), so 127 goes out instead.
    SendControl(7, value == 255 ? 127 : value);
}

void TQVVoice::SetPan(uint8_t value) {
    if (value == Pan()) return;
    FData.SetU8(VoiceRec::Pan, value);
    NotifyChanged();
    // Controller 10 is the MIDI pan; for 255 a value near the middle is sent.
    SendControl(10, value == 255 ? 63 : value);
}

void TQVVoice::SetName(const std::string& text) {
    if (text == FName) return;
    FName = text;
    NotifyChanged();
}

void TQVVoice::SetTransposition(const TQVTransposition& entries, TQVUndoRecord* undoRecord) {
    if (entries == FTransposition) return;
    FTransposition = entries;
    TQVPart* part = Part();
    TQVScore* score = Score();
    // Without a part and score the entries are just stored; the key signature, respelling and
    // layout steps need both.
    if (!part || !score) return;
    part->Piece()->ApplyKeySignature(-1, undoRecord);
    const TQVScoreView* window = score->GetActiveWindow();
    part->RespellPitches(window ? window->FCursorMeasure : 0, 0, undoRecord);
    score->Relayout(0, -1, -1);
    score->InvalidateViews();
    score->NotifyChanged(this);
}

void TQVVoice::SetChannel(uint8_t channel) {
    // Limited before the comparison, so 20 on a voice already at channel 15 changes nothing, and
    // 0xFF cannot be set this way.
    if (channel > 15) channel = 15;
    if (channel == Channel()) return;
    FData.SetU8(VoiceRec::Channel, channel);
    if (TQVScore* score = Score()) score->Relayout(0, -1, -1);
    NotifyChanged();
}

void TQVVoice::SetMute(bool flag) {
    if (flag == Mute()) return;
    FData.SetU8(VoiceRec::Mute, flag ? 1 : 0);
    NotifyChanged();
}

void TQVVoice::SetVisible(bool flag) {
    if (flag == Visible()) return;
    FData.SetU8(VoiceRec::Visible, flag ? 1 : 0);
    if (TQVScore* score = Score()) score->InvalidateViews();
    NotifyChanged();
}

void TQVVoice::SetInstrumentId(int16_t id) {
    if (id == InstrumentId()) return;
    FData.SetI16(VoiceRec::InstrumentId, id);
    if (TQVScore* score = Score()) {
        score->NotifyChanged(this);
        score->Relayout(0, -1, -1);
    }
}

// Works on a copy, as the second staff is held as a pointer and its two fields are filled in only
// for writing. A second staff with index 1 is stored as 2, which leaves 0 to mean none. Reading
// brings the fields back into FData but does not set the pointer.
TQVRecord TQVVoice::RecordToWrite() const {
    TQVRecord record = FData;
    if (FSecondStaff) {
        record.SetU16(VoiceRec::SecondStaffNumber, static_cast<uint16_t>(FSecondStaff->StaffIndex() + 1));
        record.SetU16(VoiceRec::SecondStaffPosition, static_cast<uint16_t>(FSecondStaff->IndexOfVoice(this)));
    }
    return record;
}

void TQVVoice::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 3);
    WriteRecordSection(stream, RecordToWrite());
    WriteWideStreamString(stream, FName);
    WriteTransposition(stream, FTransposition);
    block.Finish();
}

void TQVVoice::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        // Sections are numbered in the order SaveToStream writes them; one that is absent leaves
        // its field untouched.
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (block.Has(2)) ReadWideStreamString(stream, FName);
        if (block.Has(3)) ReadTransposition(stream, FTransposition);
    });
    VoiceItemChangedQuietly(Score(), this, nullptr);
}

void TQVVoice::WriteSnapshot(TQVStream& stream) const {
    // The number of sections that follow, which ReadSnapshot uses to decide what to read.
    stream.WriteU16(2);
    WriteRecordSection(stream, RecordToWrite());
    WriteWideStreamString(stream, FName);
}

void TQVVoice::ReadSnapshot(TQVStream& stream) {
    const uint16_t sections = stream.ReadU16();
    if (sections >= 1) ReadRecordSection(stream, FData);
    if (sections >= 2) ReadWideStreamString(stream, FName);
    if (TQVScore* score = Score()) score->NotifyItemChanged(this, nullptr);
}

} // namespace qv
