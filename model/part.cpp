/*
 * Holds a part's staves, measures and items, and keeps their numbering and the flat voice list in
 * step. A new staff or measure enters its list while it is being constructed, which is why results
 * of new are often not stored. The voice list is derived from the staves and supplies the voice
 * ids. Setters write a value if it differs and then tell the score; some also send a MIDI message
 * to a playing window. Further on, durations are snapped to event starts, and the part is saved
 * and loaded in numbered sections whose order writer and reader share.
 */
#include "model/part.h"

#include "model/block.h"
#include "model/column.h"
#include "model/itemfields.h"
#include "model/movement.h"
#include "model/routines.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "platform/base/exception.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace qv {

namespace {

// Limits on the counts read from a stream; a larger count raises an error before any child is
// created.
constexpr uint16_t MaxStaves = 10000;
constexpr uint16_t MaxMeasures = 10000;
constexpr uint16_t MaxPartItems = 10000;
constexpr int NoTick = 10000; // a start tick that stands for the column's length
constexpr int MaxSnapColumn = 10001;

void PartItemChangedQuietly(TQVScore* score, TQVObject* sender, TQVObject* owner) {
    if (!score) return;
    try {
        score->NotifyItemChanged(sender, owner);
    } catch (const std::exception&) {
        // A failing OnItemChanged handler never stops reading.
    }
}

TQVScoreView* ActiveWindow(TQVScore* score) { return score ? score->GetActiveWindow() : nullptr; }

} // namespace

TQVPart::TQVPart(TQVPiece* piece) : FPiece(piece) {
    if (!piece) throw EQVError("Is not owner of the Piece");
    // The record is filled before the part enters the piece's list, so whoever finds it there sees
    // valid settings.
    SetDefaults();
    piece->AddPartToList(this, -1);
}

// The voice list stays locked to the end, so a staff that goes cannot start a rebuild over staves
// that are half gone. The piece is told last, which keeps Score() working through FPiece while the
// children are destroyed.
TQVPart::~TQVPart() {
    FVoiceListLock = true;
    FStaves.Clear();
    FMeasures.Clear();
    FItems.Clear();
    FVoices.clear();
    if (FPiece) FPiece->RemovePart(this);
}

void TQVPart::SetDefaults() {
    FData.Clear();
    // 255 is outside the MIDI data range and stands for a default: SetVolume sends 127 for it and
    // SetPan sends 63.
    FData.SetU8(PartRec::Volume, 255);
    FData.SetU8(PartRec::Pan, 255);
    FData.SetU8(PartRec::Visible, 1);
    FData.SetI16(PartRec::PlayDevice, -1);
}

TQVScore* TQVPart::Score() const { return FPiece ? FPiece->Score() : nullptr; }

bool TQVPart::PieceHasSeveralParts() const { return FPiece && FPiece->GetPartCount() > 1; }

// The source must be a different part, since this part's staves and measures are cleared before
// the source's are read.
void TQVPart::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVPart*>(&source);
    if (!other) throw EQVAssignError(source.ClassName(), ClassName());
    FStaves.Clear();
    FMeasures.Clear();
    FData = other->FData;
    FData.Resize(PartRec::Size);
    FName = other->FName;
    FAbbreviation = other->FAbbreviation;
    FVSTName = other->FVSTName;
    FTransposition = other->FTransposition;
    FRowOffsets = other->FRowOffsets;
    FSystemLeftOffsets = other->FSystemLeftOffsets;
    FSystemRightOffsets = other->FSystemRightOffsets;
    FMeasureSpaces = other->FMeasureSpaces;
    FSystemAlignment = other->FSystemAlignment;
    FPageFlags = other->FPageFlags;
    FRowFlags = other->FRowFlags;
    FBottomOffsets = other->FBottomOffsets;
    for (const TQVStaff* src : other->FStaves) (new TQVStaff(this))->Assign(*src);
    // Done once all staves exist, because a voice can name a second staff that comes after its
    // own.
    LinkCrossStaffVoices();
    for (const TQVMeasure* src : other->FMeasures) AddNewMeasure()->Assign(*src);
    for (const TQVItem* src : other->FItems) {
        // A type for which CreateItem gives no object is left out of the copy.
        if (TQVItem* copy = CreateItem(src->ItemType(), this)) copy->Assign(*src);
    }
    if (TQVScore* score = Score()) score->NotifyItemChanged(this, nullptr);
}

// --- staves ----------------------------------------------------------------------

void TQVPart::AddStaff(TQVStaff* staff, int index) {
    if (FListLock) return;
    // An index out of range means the end: with three staves, both -1 and 7 become 3.
    if (index < 0 || index > FStaves.Count()) index = FStaves.Count();
    FStaves.Insert(index, staff);
    // Staves before the insertion point keep their numbers, so numbering starts at the new one.
    // The score hears of the staff only after that, when its index is final.
    RenumberStaves(index);
    if (TQVScore* score = Score()) score->NotifyAddItem(staff, nullptr);
}

void TQVPart::RemoveStaff(TQVStaff* staff) {
    if (FStaves.IndexOf(staff) < 0) return;
    // Announced while the staff is still in the list with its old index; after the removal a
    // handler could no longer place it.
    if (TQVScore* score = Score()) score->NotifyDeleteItem(staff, nullptr);
    FStaves.Remove(staff);
    RenumberStaves();
}

void TQVPart::RenumberStaves(int from) {
    TQVScore* score = Score();
    for (int i = std::max(from, 0); i < FStaves.Count(); ++i) {
        TQVStaff* staff = FStaves[i];
        // Only staves that really move are reported: removing the first of three renumbers and
        // announces the other two.
        if (staff->StaffIndex() == i) continue;
        staff->SetStaffIndex(i);
        if (score) score->NotifyItemChanged(staff, nullptr);
    }
}

TQVStaff* TQVPart::AddNewStaff() {
    // The constructor has put the staff in the list already; what remains is the new layout and
    // the repaint.
    auto* staff = new TQVStaff(this);
    if (TQVScore* score = Score()) {
        score->RelayoutFromPiece(FPiece);
        score->InvalidateViews();
    }
    return staff;
}

// In a synchronized part the notes belong to staff 0, whichever staff is asked for.
TQVStaff* TQVPart::GetNoteStaff(int index) const { return IsSynchronized() ? GetStaff(0) : GetStaff(index); }

// --- voices ----------------------------------------------------------------------

TQVVoice* TQVPart::GetVoice(int index) const {
    return index >= 0 && index < GetVoiceCount() ? FVoices[index] : nullptr;
}

// Numbers the voices through all staves in order. With two voices on staff 0 and one on staff 1
// the ids are 0, 1 and 2. A voice is announced when its id changes, or in every case when notify
// is set.
void TQVPart::RebuildVoiceList(bool notify) {
    if (FVoiceListLock) return;
    FVoices.clear();
    TQVScore* score = Score();
    for (const TQVStaff* staff : FStaves) {
        for (int i = 0; i < staff->GetVoiceCount(); ++i) {
            TQVVoice* voice = staff->GetVoice(i);
            // A voice that crosses staves is listed by both; it is counted under its own staff
            // only, or it would get two ids.
            if (voice->Staff() != staff) continue;
            const int id = static_cast<int>(FVoices.size());
            const bool changed = voice->VoiceId() != id;
            voice->SetVoiceId(id);
            if ((changed || notify) && score) {
                score->NotifyItemChanged(voice, nullptr);
                if (voice->SecondStaff()) score->NotifyItemChanged(voice, voice->SecondStaff());
            }
            FVoices.push_back(voice);
        }
    }
}

// If the list is locked already, this lock holds no part and its destructor does nothing. So with
// nested locks the outermost one alone unlocks and rebuilds.
TQVVoiceListLock::TQVVoiceListLock(TQVPart* part) : FPart(part && !part->FVoiceListLock ? part : nullptr) {
    if (FPart) FPart->FVoiceListLock = true;
}

TQVVoiceListLock::~TQVVoiceListLock() {
    if (!FPart) return;
    // Cleared first, since RebuildVoiceList returns at once while the flag is set. An exception
    // must not leave a destructor, hence the catch.
    FPart->FVoiceListLock = false;
    try {
        FPart->RebuildVoiceList(false);
    } catch (const std::exception&) {
        // The list is whole; only a change handler failed.
    }
}

void TQVPart::LinkCrossStaffVoices() {
    // A copy, because adding a voice to its second staff may rebuild FVoices during the loop.
    const std::vector<TQVVoice*> voices = FVoices;
    for (TQVVoice* voice : voices) {
        // The stored number counts from 1, with 0 for no second staff: 3 names the staff at index
        // 2. It is reset to 0 on first use, so a second call does not link the voice again.
        const uint16_t number = voice->Data().U16(VoiceRec::SecondStaffNumber);
        if (number == 0) continue;
        voice->Data().SetU16(VoiceRec::SecondStaffNumber, 0);
        TQVStaff* second = GetStaff(number - 1);
        // A damaged number naming no other staff leaves the voice on its own staff.
        if (!second || second == voice->Staff() || voice->SecondStaff()) continue;
        voice->SetSecondStaffLink(second);
        second->AddVoice(voice, voice->Data().U16(VoiceRec::SecondStaffPosition));
    }
}

bool TQVPart::AnyVoiceUsesPartTimbre() const {
    return std::any_of(FVoices.begin(), FVoices.end(), [](const TQVVoice* v) { return !v->HasOwnTimbre(); });
}

// Gives each voice with its own timbre the next channel, starting after the part's channel if some
// voice still plays on that one. Channel 9, the General MIDI percussion channel, is passed over,
// and voices already on it stay there. With the part on 7 and one voice sharing its timbre, the
// others get 8, 10 and 11.
void TQVPart::AssignVoiceChannels() {
    int channel = Channel() + (AnyVoiceUsesPartTimbre() ? 1 : 0);
    for (const TQVStaff* staff : FStaves) {
        for (int i = 0; i < staff->GetVoiceCount(); ++i) {
            TQVVoice* voice = staff->GetVoice(i);
            if (!voice->HasOwnTimbre() || voice->Channel() == 9) continue;
            if (channel == 9) channel = 10;
            // The count can run past the last channel; the cap keeps the cast to a byte from
            // wrapping round.
            voice->SetChannel(static_cast<uint8_t>(std::min(channel, 255)));
            ++channel;
        }
    }
}

// --- measures --------------------------------------------------------------------

void TQVPart::AddMeasure(TQVMeasure* measure) {
    // InsertMeasureAt sets the lock while it constructs a measure that it will place itself.
    if (FListLock) return;
    FMeasures.Add(measure);
    measure->SetIndex(FMeasures.Count() - 1);
    MeasureItemsChanged();
    if (FPiece) FPiece->ColumnsAltered(measure->Index());
}

void TQVPart::RemoveMeasure(TQVMeasure* measure) {
    // Read before the removal, because the piece must learn from which column on things changed.
    const int index = measure ? measure->Index() : 0;
    if (!FMeasures.Remove(measure)) return;
    MeasureItemsChanged();
    if (FPiece) FPiece->ColumnsAltered(index);
    if (!FListLock) RenumberMeasures();
}

TQVMeasure* TQVPart::InsertMeasureAt(int index) {
    // The constructor would append the measure through AddMeasure. With the lock set AddMeasure
    // returns early, and the measure stays out of the list until it is inserted at its index.
    FListLock = true;
    TQVMeasure* measure = nullptr;
    try {
        measure = new TQVMeasure(this);
    } catch (...) {
        // Left set, the lock would keep every later measure and item out of the lists.
        FListLock = false;
        throw;
    }
    // Must be released before the padding loop, which counts on AddMeasure to make the list grow
    // and would otherwise never end. With three measures and index 5, two empty ones are added
    // first, then the new one goes in at 5.
    FListLock = false;
    while (FMeasures.Count() < index) AddNewMeasure();
    FMeasures.Insert(index, measure);
    RenumberMeasures();
    // Index() is right only after the renumbering, so the piece is told last.
    if (FPiece) FPiece->ColumnsAltered(measure->Index());
    return measure;
}

void TQVPart::PlaceMeasure(int index, TQVMeasure* measure) {
    // A measure already in the list is not moved.
    if (!measure || FMeasures.IndexOf(measure) >= 0) return;
    FMeasures.Insert(index, measure);
    RenumberMeasures();
    if (FPiece) FPiece->ColumnsAltered(measure->Index());
}

TQVMeasure* TQVPart::AddNewMeasure() { return new TQVMeasure(this); }

// Fills up with empty measures as needed: index 4 in a part with two measures adds three.
TQVMeasure* TQVPart::EnsureMeasure(int index) {
    while (FMeasures.Count() <= index) AddNewMeasure();
    return FMeasures.Get(index);
}

void TQVPart::RenumberMeasures() {
    for (int i = 0; i < FMeasures.Count(); ++i) FMeasures[i]->SetIndex(i);
    MeasureItemsChanged();
}

// The list is built on demand and kept until the version of the measure items moves on, so changes
// to measures or their items must go through MeasureItemsChanged. The reference points at the
// cache itself, and the next rebuild changes its contents.
const std::vector<const TQVMeasure*>& TQVPart::ClefMeasures() const {
    if (FClefMeasuresVersion == FMeasureItemsVersion) return FClefMeasures;
    FClefMeasures.clear();
    for (const TQVMeasure* measure : FMeasures)
        if (std::any_of(measure->Items().begin(), measure->Items().end(),
                        [](const TQVItem* item) { return item->ItemType() == itClef; }))
            FClefMeasures.push_back(measure);
    FClefMeasuresVersion = FMeasureItemsVersion;
    return FClefMeasures;
}

// --- items -----------------------------------------------------------------------

void TQVPart::AddItem(TQVItem* item) {
    if (!FListLock) FItems.Add(item);
}

void TQVPart::RemoveItem(TQVItem* item) { FItems.Remove(item); }

void TQVPart::InsertItem(int index, TQVItem* item) { FItems.Insert(index, item); }

// --- settings --------------------------------------------------------------------

void TQVPart::NotifyChanged() {
    TQVScore* score = Score();
    if (!score) return;
    score->NotifyItemChanged(this, nullptr);
    score->NotifyChanged(this);
}

// Lets a change be heard at once, but only in an active window that is playing and has a handler.
// The channel goes into the low four bits of the status: 0xB0 on channel 3 is sent as 0xB3.
void TQVPart::SendLive(uint8_t status, uint8_t data1, uint8_t data2) {
    TQVScoreView* window = ActiveWindow(Score());
    if (window && window->OnPlayShort && window->FPlaying)
        window->OnPlayShort(window, static_cast<uint8_t>(status | (Channel() & 15)), data1, data2, -1, 0, true);
}

void TQVPart::SetTimbre(uint8_t program) {
    if (program == Timbre()) return;
    FData.SetU8(PartRec::Timbre, program);
    if (TQVScore* score = Score()) score->Relayout(0, -1, -1);
    NotifyChanged();
    // 0xC0 is the MIDI program change, which has one data byte; the second is sent as 0.
    SendLive(0xC0, program, 0);
}

void TQVPart::SetChannel(uint8_t channel) {
    // Limited before the comparison, so asking for 20 when the channel is 15 counts as no change.
    if (channel > 15) channel = 15;
    if (channel == Channel()) return;
    FData.SetU8(PartRec::Channel, channel);
    if (TQVScore* score = Score()) score->Relayout(0, -1, -1);
    NotifyChanged();
}

void TQVPart::SetVolume(uint8_t value) {
    if (value == Volume()) return;
    FData.SetU8(PartRec::Volume, value);
    NotifyChanged();
    // Controller 7 is the MIDI channel volume.
    SendLive(0xB0, 7, value == 255 ? 127 : value);
}

void TQVPart::SetPan(uint8_t value) {
    if (value == Pan()) return;
    FData.SetU8(PartRec::Pan, value);
    NotifyChanged();
    // Controller 10 is the MIDI pan position, where 63 is about the middle.
    SendLive(0xB0, 10, value == 255 ? 63 : value);
}

void TQVPart::SetMute(bool flag) {
    if (flag == Mute()) return;
    FData.SetU8(PartRec::Mute, flag ? 1 : 0);
    NotifyChanged();
}

void TQVPart::SetVisible(bool flag) {
    if (flag == Visible()) return;
    FData.SetU8(PartRec::Visible, flag ? 1 : 0);
    if (TQVScore* score = Score()) {
        score->Relayout(0, -1, -1);
        score->InvalidateViews();
    }
    NotifyChanged();
}

void TQVPart::SetActivePartMode(uint8_t value) {
    if (value == ActivePartMode()) return;
    FData.SetU8(PartRec::ActivePartMode, value);
    if (TQVScore* score = Score()) {
        score->Relayout(0, -1, -1);
        score->InvalidateViews();
    }
    NotifyChanged();
}

void TQVPart::SetRangeTop(uint8_t value) {
    if (value == RangeTop()) return;
    FData.SetU8(PartRec::RangeTop, value);
    // The range does not move anything on the page, so a repaint is enough and no layout is asked
    // for.
    if (TQVScore* score = Score()) score->InvalidateViews();
    NotifyChanged();
}

void TQVPart::SetRangeBottom(uint8_t value) {
    if (value == RangeBottom()) return;
    FData.SetU8(PartRec::RangeBottom, value);
    if (TQVScore* score = Score()) score->InvalidateViews();
    NotifyChanged();
}

void TQVPart::SetStaffFlags(uint8_t flags) {
    if (flags == StaffFlags()) return;
    FData.SetU8(PartRec::StaffFlags, flags);
    if (TQVScore* score = Score()) {
        score->Relayout(0, -1, -1);
        score->InvalidateViews();
        // Reported as a change of the score, not through NotifyChanged, so the part itself is not
        // announced here as a changed item.
        score->Changed();
    }
}

void TQVPart::SetInstrumentId(uint16_t id) {
    if (id == InstrumentId()) return;
    FData.SetU16(PartRec::InstrumentId, id);
    if (TQVScore* score = Score()) {
        score->Relayout(0, -1, -1);
        score->Changed();
    }
}

void TQVPart::SetName(const std::string& text) {
    if (text == FName) return;
    FName = text;
    NotifyChanged();
}

void TQVPart::SetAbbreviation(const std::string& text) {
    if (text == FAbbreviation) return;
    FAbbreviation = text;
    if (TQVScore* score = Score()) score->Changed();
}

void TQVPart::SetVSTName(const std::string& text) {
    if (text == FVSTName) return;
    FVSTName = text;
    if (TQVScore* score = Score()) score->Changed();
}

// The interval is stored in tenths of a millimetre and given in the unit of the score's second
// page, or in millimetres without a score. SetStaffInterval converts back with the same unit, so
// the two must choose it alike.
double TQVPart::GetStaffInterval() const {
    const TQVScore* score = Score();
    const TQVMetrix metrix = score ? score->SecondPage()->Metrix() : TQVMetrix::rmMM;
    return TenthsMMToMetric(metrix, FData.Extended(PartRec::StaffInterval));
}

void TQVPart::SetStaffInterval(double value) {
    TQVScore* score = Score();
    const TQVMetrix metrix = score ? score->SecondPage()->Metrix() : TQVMetrix::rmMM;
    const double tenths = MetricToTenthsMM(metrix, value);
    if (tenths == FData.Extended(PartRec::StaffInterval)) return;
    FData.SetExtended(PartRec::StaffInterval, tenths);
    if (!score) return;
    score->Relayout(0, -1, -1);
    score->InvalidateViews();
    score->Changed();
}

void TQVPart::SetTransposition(const TQVTransposition& entries, TQVUndoRecord* undoRecord) {
    if (entries == FTransposition) return;
    FTransposition = entries;
    TQVScore* score = Score();
    // Without a score only the table is stored. With one, FPiece is certainly set, as Score() is
    // reached through it.
    if (!score) return;
    // The key signatures are adapted first, so that the pitches are spelled against the new ones.
    FPiece->ApplyKeySignature(-1, undoRecord);
    const TQVScoreView* window = score->GetActiveWindow();
    RespellPitches(window ? window->FCursorMeasure : 0, 0, undoRecord);
    score->Relayout(0, -1, -1);
    score->InvalidateViews();
    score->NotifyChanged(this);
}

// The voice code is staff * 16 + voice: 18 means voice 2 of staff 1. A negative code takes the
// cursor's voice in the active window. A transposition of the voice itself wins over the part's,
// which also serves when no such voice or window exists.
int TQVPart::GetTransposition(int voiceCode) const {
    if (voiceCode < 0) {
        if (const TQVScoreView* window = ActiveWindow(Score()))
            voiceCode = window->FCursorStaff * 16 + window->FCursorVoice;
    }
    if (voiceCode >= 0) {
        if (const TQVStaff* staff = GetNoteStaff(voiceCode >> 4)) {
            const TQVVoice* voice = staff->GetVoice(voiceCode & 15);
            if (voice && !voice->Transposition().empty()) return TranspositionSemitones(voice->Transposition());
        }
    }
    return TranspositionSemitones(FTransposition);
}

void TQVPart::ChangeSystemLeftOffset(int value, bool replace) {
    const TQVScoreView* window = ActiveWindow(Score());
    if (!window) return;
    const int system = window->GetCursorSystemIndex();
    // Either adds to the stored offset or replaces it: with -20 stored, a value of 5 gives -15, or
    // 5 when replace is set.
    const int old = replace ? 0 : FSystemLeftOffsets.Get(system);
    FSystemLeftOffsets.Set(system, static_cast<int16_t>(old + value));
}

// --- lookups ---------------------------------------------------------------------

int TQVPart::CountMeasuresToContent(int from) const {
    // A negative start means the cursor's measure; with no active window to ask, the answer is 1.
    if (from < 0) {
        const TQVScoreView* window = ActiveWindow(Score());
        if (!window) return 1;
        from = window->FCursorMeasure;
    }
    auto hasContent = [&](int index) {
        for (const TQVItem* item : GetMeasure(index)->Items()) {
            switch (item->ItemType()) {
            case itClef: case itKeySignature: case itNote: case itLyric: case itExpression: case itBeatRepeat:
            case itMeasureRepeat: case itText:
                return true;
            default: break;
            }
        }
        // Time signatures and some texts belong to the column shared by the parts, not to the
        // measure, so both places are searched.
        if (const TQVColumn* column = FPiece->GetColumn(index)) {
            for (int i = 0; i < column->GetItemCount(); ++i) {
                const uint8_t t = column->GetItem(i)->ItemType();
                if (t == itTimeSignature || t == itExpression || t == itText) return true;
            }
        }
        return false;
    };
    // The starting measure always counts, whatever it holds. From measure 4, with 5 and 6 empty
    // and a note in 7, the result is 3. The end of the part stops the count as well.
    int count = 1;
    for (int m = from + 1; m < GetMeasureCount() && !hasContent(m); ++m) ++count;
    return count;
}

// Looks in this measure only, for the latest note, rest or beat repeat that starts strictly before
// tick. With starts at 0, 24 and 48, tick 48 gives 24, while tick 0 has nothing before it and
// comes back unchanged.
int TQVPart::PrevEventTick(int measure, int tick) const {
    const TQVMeasure* m = GetMeasure(measure);
    if (!m) return tick;
    int best = -1;
    for (const TQVItem* item : m->Items()) {
        const uint8_t t = item->ItemType();
        if (t != itNote && t != itRest && t != itBeatRepeat) continue;
        const int start = ItemTick(item);
        if (start < tick && start > best) best = start;
    }
    return best < 0 ? tick : best;
}

// The mirror of PrevEventTick: the earliest start strictly after tick, or tick itself when the
// measure has none.
int TQVPart::NextEventTick(int measure, int tick) const {
    const TQVMeasure* m = GetMeasure(measure);
    if (!m) return tick;
    int best = -1;
    for (const TQVItem* item : m->Items()) {
        const uint8_t t = item->ItemType();
        if (t != itNote && t != itRest && t != itBeatRepeat) continue;
        const int start = ItemTick(item);
        if (start > tick && (best < 0 || start < best)) best = start;
    }
    return best < 0 ? tick : best;
}

// A column without a layout has length 0, which makes WalkToEnd give up.
int TQVPart::ColumnLength(int column) const {
    const TQVColumnLayout* layout = FPiece->GetColumnLayout(column);
    return layout ? layout->Length : 0;
}

namespace {
// Walks the column lengths from (measure, tick) forward by duration; returns
// the column in which the end falls and the end's tick there.
bool WalkToEnd(int measure, int tick, int duration, int& endMeasure, int& endTick,
               const std::function<int(int)>& length) {
    int m = measure;
    int end = tick + duration;
    while (m <= MaxSnapColumn) {
        const int len = length(m);
        // A column without length would never use up the duration, so the walk fails and the
        // callers return the duration unchanged.
        if (len <= 0) return false;
        // An end exactly on the column's end stays in that column. With columns of 96 and a start
        // at 72, a duration of 24 ends at 96 here, and one of 48 ends at 24 in the next.
        if (end <= len) break;
        end -= len;
        ++m;
    }
    if (m > MaxSnapColumn) return false;
    endMeasure = m;
    endTick = end;
    return true;
}
} // namespace

// Lengthens the duration until its end meets the next event start in the column where it ends, or
// that column's end. From tick 0, a duration of 30 with a note at 48 becomes 48.
int TQVPart::SnapDurationForward(int measure, int tick, int duration) const {
    auto length = [this](int c) { return ColumnLength(c); };
    int endMeasure = 0, endTick = 0;
    if (!WalkToEnd(measure, tick, duration, endMeasure, endTick, length)) return duration;
    const int columnLength = length(endMeasure);
    int newEnd = columnLength;
    if (const TQVMeasure* m = GetMeasure(endMeasure)) {
        for (const TQVItem* item : m->Items()) {
            const uint8_t t = item->ItemType();
            if (t != itNote && t != itBeatRepeat && t != itRest) continue;
            int start = ItemTick(item);
            // Such an item starts at the column's end, which is already the fallback, so it never
            // shortens the result.
            if (start == NoTick) start = columnLength;
            if (start > endTick && start < newEnd) newEnd = start;
        }
    }
    return duration + (newEnd - endTick);
}

// Shortens the duration to the latest event start before its end, within the column where it ends.
// From tick 0, a duration of 30 with starts at 0 and 24 becomes 24.
int TQVPart::SnapDurationBack(int measure, int tick, int duration) const {
    auto length = [this](int c) { return ColumnLength(c); };
    int endMeasure = 0, endTick = 0;
    if (!WalkToEnd(measure, tick, duration, endMeasure, endTick, length)) return duration;
    const int columnLength = length(endMeasure);
    int newEnd = -1;
    if (const TQVMeasure* m = GetMeasure(endMeasure)) {
        for (const TQVItem* item : m->Items()) {
            const uint8_t t = item->ItemType();
            if (t != itNote && t != itBeatRepeat && t != itRest) continue;
            int start = ItemTick(item);
            if (start == NoTick) start = columnLength;
            if (start < endTick && start > newEnd) newEnd = start;
        }
    }
    // No event starts before the end in that column, so there is nothing to snap to; earlier
    // columns are not searched.
    if (newEnd < 0) return duration;
    // The start found can lie before the duration's own start: from tick 36 with duration 6 and a
    // start at 24 the sum is -12, which becomes 0.
    return std::max(0, duration - (endTick - newEnd));
}

// --- streams ---------------------------------------------------------------------

void TQVPart::SaveToStream(TQVStream& stream) const {
    // The 18 sections must keep the order in which ReadSections numbers them, so a new one belongs
    // at the end with the count raised.
    TQVBlockWriter block(stream, 18);
    WriteRecordSection(stream, FData);
    WriteScoreString(stream, FName);
    stream.WriteU16(static_cast<uint16_t>(std::min(FStaves.Count(), 0xFFFF)));
    for (const TQVStaff* staff : FStaves) staff->SaveToStream(stream);
    stream.WriteU16(static_cast<uint16_t>(std::min(FMeasures.Count(), 0xFFFF)));
    for (const TQVMeasure* measure : FMeasures) measure->SaveToStream(stream);
    WriteChildItems(stream, &FItems);
    FRowOffsets.Write(stream);
    FSystemLeftOffsets.Write(stream);
    FSystemRightOffsets.Write(stream);
    FMeasureSpaces.Write(stream);
    FSystemAlignment.WriteBytes(stream);
    WriteTransposition(stream, FTransposition);
    WriteScoreString(stream, FVSTName);
    FRowFlags.Write(stream);
    FPageFlags.Write(stream);
    FSystemAlignment.WriteValues(stream);
    // The name was already written as section 2. This wide form is read later and replaces that
    // one.
    WriteWideStreamString(stream, FName);
    WriteWideStreamString(stream, FAbbreviation);
    FBottomOffsets.Write(stream);
    block.Finish();
}

void TQVPart::ReadItems(TQVStream& stream) {
    const uint16_t count = stream.ReadU16();
    if (count > MaxPartItems) throw EQVError("Error reading score items");
    // Makes sure the stream can hold this many items of at least 5 bytes each before the loop
    // starts.
    stream.CheckAvailable(count, 5);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t type = stream.ReadU8();
        TQVItem* item = CreateItem(type, this);
        if (!item) {
            // An unknown type still has a block behind it, which is skipped so that the next type
            // byte is read from the right place.
            SkipBlock(stream);
            continue;
        }
        // An item that did not enter its owner's list belongs to nobody, so it is freed here, also
        // when loading throws. One in the list is left to the list.
        std::unique_ptr<TQVItem> orphan(item->InOwnerList() ? nullptr : item);
        // Set before loading, so that the item can consult it while it reads.
        item->SetStreamVersion(static_cast<uint16_t>(FLoadVersion));
        item->LoadFromStream(stream);
    }
}

// Sections a block does not have are passed over, and their values stay as they were.
void TQVPart::ReadSections(TQVStream& stream, TQVBlockReader& block) {
    if (block.Has(1)) ReadRecordSection(stream, FData);
    if (block.Has(2)) ReadScoreString(stream, FName);
    if (block.Has(3)) {
        const uint16_t count = stream.ReadU16();
        if (count > MaxStaves) throw EQVError("Error reading staffs");
        stream.CheckAvailable(count, 6);
        {
            // The voice list is rebuilt once, when all staves are read.
            const TQVVoiceListLock lock(this);
            for (uint16_t i = 0; i < count; ++i) (new TQVStaff(this))->LoadFromStream(stream);
        }
        // Placed after the lock's scope on purpose: the linking walks FVoices, which is filled
        // only when the lock is released.
        LinkCrossStaffVoices();
    }
    if (block.Has(4)) {
        const uint16_t count = stream.ReadU16();
        if (count > MaxMeasures) throw EQVError("Error reading measures");
        stream.CheckAvailable(count, 6);
        for (uint16_t i = 0; i < count; ++i) AddNewMeasure()->LoadFromStream(stream);
    }
    if (block.Has(5)) ReadItems(stream);
    if (block.Has(6)) FRowOffsets.Read(stream);
    if (block.Has(7)) FSystemLeftOffsets.Read(stream);
    if (block.Has(8)) FSystemRightOffsets.Read(stream);
    if (block.Has(9)) FMeasureSpaces.Read(stream);
    if (block.Has(10)) FSystemAlignment.ReadBytes(stream);
    if (block.Has(11)) ReadTransposition(stream, FTransposition);
    if (block.Has(12)) ReadScoreString(stream, FVSTName);
    if (block.Has(13)) FRowFlags.Read(stream);
    if (block.Has(14)) FPageFlags.Read(stream);
    if (block.Has(15)) FSystemAlignment.ReadValues(stream);
    if (block.Has(16)) ReadWideStreamString(stream, FName);
    if (block.Has(17)) ReadWideStreamString(stream, FAbbreviation);
    if (block.Has(18)) FBottomOffsets.Read(stream);
}

void TQVPart::LoadFromStream(TQVStream& stream) {
    // Fetched before the block is read, because ReadItems hands it on to each item.
    if (FPiece) FLoadVersion = FPiece->LoadVersion();
    ReadBlock(stream, [&](TQVBlockReader& block) { ReadSections(stream, block); });
    // A part is never left without a staff after loading, even if the stream names none.
    if (FStaves.Empty()) new TQVStaff(this);
    // Each measure built its beams as it was read; a beam that goes on into
    // the next measure needs that measure read too.
    for (TQVMeasure* measure : FMeasures) measure->Rebeam(0, -1, true, nullptr, false);
    PartItemChangedQuietly(Score(), this, nullptr);
}

// Holds the part's settings and names, without staves, measures or items. The leading 6 is the
// number of sections and must grow with them, as ReadSnapshot decides by it what to read.
void TQVPart::WriteSnapshot(TQVStream& stream) const {
    stream.WriteU16(6);
    WriteRecordSection(stream, FData);
    WriteScoreString(stream, FName);
    WriteTransposition(stream, FTransposition);
    WriteScoreString(stream, FVSTName);
    WriteWideStreamString(stream, FName);
    WriteWideStreamString(stream, FAbbreviation);
}

void TQVPart::ReadSnapshot(TQVStream& stream) {
    // A smaller count ends the reading early and leaves the remaining values untouched; the
    // sections follow each other without gaps, so their order is fixed.
    const uint16_t sections = stream.ReadU16();
    if (sections >= 1) ReadRecordSection(stream, FData);
    if (sections >= 2) ReadScoreString(stream, FName);
    if (sections >= 3) ReadTransposition(stream, FTransposition);
    if (sections >= 4) ReadScoreString(stream, FVSTName);
    if (sections >= 5) ReadWideStreamString(stream, FName);
    if (sections >= 6) ReadWideStreamString(stream, FAbbreviation);
    if (TQVScore* score = Score()) score->NotifyItemChanged(this, FPiece);
}

} // namespace qv
