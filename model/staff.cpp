/*
 * Holds one staff of a part: its look in a fixed record, a string tuning, and a list of voices.
 * The list mixes voices the staff owns with voices of other staves linked here as their second
 * staff; copying, saving and clearing tell them apart by the voice's Staff(). AddVoice and
 * RemoveVoice renumber the list, have the part rebuild its own and tell the score. The look
 * setters ignore an unchanged value and otherwise lay the score out again. Streams carry the
 * record, own voices and tuning; snapshots leave out the voices.
 */
#include "model/staff.h"

#include "model/block.h"
#include "model/part.h"
#include "model/score.h"
#include "model/voice.h"
#include "platform/base/exception.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>
#include <bit>

namespace qv {

namespace {

// The highest voice count accepted when reading; a larger one raises an error before any voice is
// created.
constexpr uint16_t MaxVoices = 10000;
constexpr uint8_t DefaultTuning[] = {40, 45, 50, 55, 59, 64};

void ItemChangedQuietly(TQVScore* score, TQVObject* sender, TQVObject* owner) {
    if (!score) return;
    try {
        score->NotifyItemChanged(sender, owner);
    } catch (const std::exception&) {
        // A failing OnItemChanged handler never stops reading.
    }
}

} // namespace

TQVStaff::TQVStaff(TQVPart* part) : FPart(part) {
    if (!part) throw EQVError("Is not owner of the Line");
    // Joining the part comes first, because SetDefaults takes the group from the part's index.
    part->AddStaff(this, -1);
    SetDefaults();
}

TQVStaff::~TQVStaff() {
    // Voices go while the staff still belongs to its part, since RemoveVoice reaches the score and
    // the part's voice list through it.
    ClearVoices();
    if (FPart) FPart->RemoveStaff(this);
}

void TQVStaff::SetDefaults() {
    FData.Clear();
    FData.SetU8(StaffRec::LineCount, 5);
    FData.SetU8(StaffRec::FretCount, 24);
    FData.SetI16(StaffRec::Group, static_cast<int16_t>(FPart->PartIndex()));
    FData.SetU8(StaffRec::ShowDuration, 1);
    FData.SetU8(StaffRec::RestVoice, 255);
    StoreScale(100.0);
    FTuning.fill(0);
    std::copy(std::begin(DefaultTuning), std::end(DefaultTuning), FTuning.begin());
}

TQVScore* TQVStaff::Score() const { return FPart ? FPart->Score() : nullptr; }

double TQVStaff::ReadScale() const {
    // The scale is a double kept as two 32-bit halves, the low one first; StoreScale splits it the
    // same way, so the exact bits survive.
    const uint64_t bits = static_cast<uint64_t>(FData.U32(StaffRec::Scale)) |
                          (static_cast<uint64_t>(FData.U32(StaffRec::Scale + 4)) << 32);
    return std::bit_cast<double>(bits);
}

void TQVStaff::StoreScale(double percent) {
    const uint64_t bits = std::bit_cast<uint64_t>(percent);
    FData.SetU32(StaffRec::Scale, static_cast<uint32_t>(bits));
    FData.SetU32(StaffRec::Scale + 4, static_cast<uint32_t>(bits >> 32));
}

void TQVStaff::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVStaff*>(&source);
    if (!other) throw EQVAssignError(source.ClassName(), ClassName());
    ClearVoices();
    FData = other->FData;
    FData.Resize(StaffRec::Size);
    FTuning = other->FTuning;
    for (const TQVVoice* src : other->FVoices) {
        // A linked voice is copied with the staff that owns it, not here.
        if (src->Staff() != other) continue;
        auto* voice = new TQVVoice(this);
        voice->Assign(*src);
        if (const TQVStaff* second = src->SecondStaff()) {
            // The link is copied as numbers, not as the source's pointer: the staff counts from 1,
            // the position from 0. A second staff at index 1 that lists the voice third gives 2
            // and 2.
            voice->Data().SetU16(VoiceRec::SecondStaffNumber, static_cast<uint16_t>(second->StaffIndex() + 1));
            voice->Data().SetU16(VoiceRec::SecondStaffPosition, static_cast<uint16_t>(second->IndexOfVoice(src)));
        }
    }
    if (TQVScore* score = Score()) score->NotifyItemChanged(this, nullptr);
}

// --- voices --------------------------------------------------------------------

void TQVStaff::ClearVoices() {
    const TQVVoiceListLock lock(FPart);
    while (!FVoices.empty()) {
        TQVVoice* voice = FVoices.back();
        if (voice->Staff() != this) {
            // A linked voice lives on in its own staff: it leaves this list first and then loses
            // its link.
            FVoices.pop_back();
            voice->SetSecondStaffLink(nullptr);
        } else {
            delete voice; // takes itself out of this list
        }
    }
}

void TQVStaff::RenumberVoices(int from) {
    for (size_t i = std::max(from, 0); i < FVoices.size(); ++i)
        FVoices[i]->SetVoiceNumber(static_cast<int>(i));
}

void TQVStaff::AddVoice(TQVVoice* voice, int index) {
    if (FListLock) return;
    // A place out of range appends: with 3 voices, -1 and 7 both become 3.
    if (index < 0 || index > GetVoiceCount()) index = GetVoiceCount();
    FVoices.insert(FVoices.begin() + index, voice);
    RenumberVoices(index);
    if (FPart) FPart->RebuildVoiceList(false);
    // A linked voice is announced with this staff as owner, an own voice with none.
    if (TQVScore* score = Score()) score->NotifyAddItem(voice, voice->Staff() == this ? nullptr : this);
}

TQVVoice* TQVStaff::AddNewVoice() { return new TQVVoice(this); }

void TQVStaff::RemoveVoice(TQVVoice* voice) {
    // Voices mostly leave from the end (ClearVoices): look from there.
    auto position = [&] { return std::find(FVoices.rbegin(), FVoices.rend(), voice); };
    if (position() == FVoices.rend()) return;
    // The score is told while the voice is still in place. A handler may change the list, so the
    // position is looked up again afterwards instead of reusing an iterator that could be stale.
    if (TQVScore* score = Score()) score->NotifyDeleteItem(voice, voice->Staff() == this ? nullptr : this);
    const auto it = position();
    if (it == FVoices.rend()) return;
    // Turns the reverse iterator into a forward index: for the last of 4 voices the distance to
    // rend is 4, giving 3.
    const int index = static_cast<int>(FVoices.rend() - it) - 1;
    FVoices.erase(FVoices.begin() + index);
    RenumberVoices(index);
    if (FPart) FPart->RebuildVoiceList(false);
}

TQVVoice* TQVStaff::GetVoice(int index) const {
    return index >= 0 && index < GetVoiceCount() ? FVoices[index] : nullptr;
}

int TQVStaff::IndexOfVoice(const TQVVoice* voice) const {
    const auto it = std::find(FVoices.begin(), FVoices.end(), voice);
    return it == FVoices.end() ? -1 : static_cast<int>(it - FVoices.begin());
}

bool TQVStaff::HasVoiceOf(const TQVVoice* voice) const {
    if (!voice) return false;
    // Compares ids, not addresses, so another voice object with the same id counts too.
    return std::any_of(FVoices.begin(), FVoices.end(),
                       [&](const TQVVoice* v) { return v->VoiceId() == voice->VoiceId(); });
}

int TQVStaff::OwnVoiceCount() const {
    return static_cast<int>(std::count_if(FVoices.begin(), FVoices.end(),
                                          [&](const TQVVoice* v) { return v->Staff() == this; }));
}

// --- the look --------------------------------------------------------------------

void TQVStaff::NotifyChanged() {
    TQVScore* score = Score();
    if (!score) return;
    score->NotifyItemChanged(this, nullptr);
    score->Changed();
}

void TQVStaff::SetMute(bool flag) {
    if (flag == Mute()) return;
    FData.SetU8(StaffRec::Mute, flag ? 1 : 0);
    NotifyChanged();
}

void TQVStaff::LookChanged() {
    TQVScore* score = Score();
    if (!score) return;
    // Page 0 with -1 for both columns covers the whole score; the views are invalidated only once
    // the new layout has been asked for.
    score->Relayout(0, -1, -1);
    score->InvalidateViews();
    score->NotifyChanged(this);
}

void TQVStaff::SetLineCount(uint8_t value) {
    if (value == LineCount()) return;
    FData.SetU8(StaffRec::LineCount, value);
    LookChanged();
}

void TQVStaff::SetTablature(bool value) {
    if (value == Tablature()) return;
    FData.SetU8(StaffRec::Kind, value ? 1 : 0);
    LookChanged();
}

void TQVStaff::SetShowDuration(bool value) {
    if (value == ShowDuration()) return;
    FData.SetU8(StaffRec::ShowDuration, value ? 1 : 0);
    LookChanged();
}

void TQVStaff::SetFretCount(uint8_t value) {
    if (value == FretCount()) return;
    FData.SetU8(StaffRec::FretCount, value);
    LookChanged();
}

void TQVStaff::SetGroup(int16_t value) {
    if (value == Group()) return;
    FData.SetI16(StaffRec::Group, value);
    LookChanged();
}

void TQVStaff::SetScale(double percent) {
    // The whole-percent byte holds it too: 1 to 255 percent. A value that is
    // not a number changes nothing.
    if (std::isnan(percent)) return;
    // 300 becomes 255 and 0 becomes 1, so the rounded value fits its byte and is not 0, which
    // loading skips as unset.
    percent = std::clamp(percent, 1.0, 255.0);
    if (percent == Scale()) return;
    StoreScale(percent);
    FData.SetU8(StaffRec::ScalePercent, static_cast<uint8_t>(Round(percent)));
    LookChanged();
}

uint8_t TQVStaff::GetStringTuning(int string) const {
    return string >= 0 && string < TuningSize ? FTuning[string] : 0;
}

void TQVStaff::SetStringTuning(int string, uint8_t key) {
    if (string < 0 || string >= TuningSize || FTuning[string] == key) return;
    FTuning[string] = key;
    LookChanged();
}

bool TQVStaff::PartHasSeveralStaves() const { return FPart && FPart->GetStaffCount() > 1; }

// --- streams ---------------------------------------------------------------------

// One tuning byte per line, for writer and reader alike; strings past the
// tuning's 24 are written as 0 and dropped when read.
void TQVStaff::WriteTuning(TQVStream& stream) const {
    const int count = LineCount();
    for (int i = 0; i < count; ++i) stream.WriteU8(GetStringTuning(i));
}

void TQVStaff::ReadTuning(TQVStream& stream) {
    // The line count sits in the record, so the record must be read before the tuning; 5 lines
    // take exactly 5 bytes.
    const int count = LineCount();
    stream.CheckAvailable(count);
    for (int i = 0; i < count; ++i) {
        const uint8_t key = stream.ReadU8();
        if (i < TuningSize) FTuning[i] = key;
    }
}

void TQVStaff::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 3);
    WriteRecordSection(stream, FData);
    // Counts own voices only, matching the filter in the loop; linked ones are saved by their own
    // staff.
    stream.WriteU16(static_cast<uint16_t>(std::min(OwnVoiceCount(), 0xFFFF)));
    for (const TQVVoice* voice : FVoices)
        if (voice->Staff() == this) voice->SaveToStream(stream);
    WriteTuning(stream);
    block.Finish();
}

void TQVStaff::LoadFromStream(TQVStream& stream) {
    {
        // The part's voice list is rebuilt once, when the voices are read.
        const TQVVoiceListLock lock(FPart);
        ReadBlock(stream, [&](TQVBlockReader& block) {
            if (block.Has(1)) ReadRecordSection(stream, FData);
            if (Scale() == 0.0) StoreScale(100.0);
            if (block.Has(2)) {
                const uint16_t count = stream.ReadU16();
                if (count > MaxVoices) throw EQVError("Error reading voices");
                // Each voice block takes at least its length and section count.
                stream.CheckAvailable(count, 6);
                for (uint16_t i = 0; i < count; ++i) AddNewVoice()->LoadFromStream(stream);
            }
            if (block.Has(3)) ReadTuning(stream);
        });
    }
    // The lock's scope has closed by now, so handlers told below find the part's voice list
    // rebuilt.
    TQVScore* score = Score();
    if (score && score->FileVersion() < 1025) FData.SetU8(StaffRec::ShowDuration, 1);
    const uint8_t whole = FData.U8(StaffRec::ScalePercent);
    // The whole-percent byte wins when the two disagree: 90 beside a stored 87.4 gives 90, while
    // 87 agrees and keeps the 87.4.
    if (whole != 0 && whole != Round(Scale())) StoreScale(whole);
    ItemChangedQuietly(score, this, nullptr);
}

void TQVStaff::WriteSnapshot(TQVStream& stream) const {
    // The number of sections that follow; ReadSnapshot reads the tuning only when it is at least
    // 2.
    stream.WriteU16(2);
    WriteRecordSection(stream, FData);
    WriteTuning(stream);
}

void TQVStaff::ReadSnapshot(TQVStream& stream) {
    const uint16_t sections = stream.ReadU16();
    if (sections >= 1) ReadRecordSection(stream, FData);
    if (sections >= 2) ReadTuning(stream);
    // A snapshot brings no voices, so existing ones stay and an empty staff gets one.
    if (FVoices.empty()) AddNewVoice();
    // Unlike in loading, an exception from a handler passes on to the caller here.
    if (TQVScore* score = Score()) score->NotifyItemChanged(this, FPart);
}

} // namespace qv
