/*
 * Implements two score items, TQVPause and TQVVorschlag, over byte records whose fields are
 * reached by the offsets in RestRec and GraceRec. Both save a block of numbered sections, load it
 * section by section and then fill in what early versions did not store. In the group,
 * SortChordNotes brings the notes of a chord into rising pitch order within the child list.
 * ArrangeChordHeads relies on that order and on the stem directions, which SetGraceStems sets
 * before calling it.
 */
#include "model/rest.h"

#include "model/block.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/routines.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"

#include <algorithm>

namespace qv {

namespace {
constexpr int LastLowVersion = 1025; // scores up to this version store no grace positions
} // namespace

// --- rest --------------------------------------------------------------------------

TQVPause::TQVPause(TQVObject* owner) : TQVItem(owner) {
    FItemType = itRest;
    // The record needs its size before SizePercent is set, because a write past the end is
    // ignored.
    SetDataSize(RestRec::Size);
    FData.SetU8(RestRec::SizePercent, 100);
}

TQVPause::~TQVPause() { FreeChildren(); }

void TQVPause::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVPause*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    SetType(other->ItemType());
    FData = other->FData;
    // The source's record may have another length; cutting or zero-filling the copy gives it the
    // full RestRec layout again.
    FData.Resize(RestRec::Size);
    Text = other->Text;
    CopyChildren(*other, this);
}

int16_t TQVPause::GetOffsetX(TQVViewStyle vs) const { return FData.I16(ViewOffset(vs, RestRec::OffsetX, RestRec::PartOffsetX)); }
int16_t TQVPause::GetOffsetY(TQVViewStyle vs) const { return FData.I16(ViewOffset(vs, RestRec::OffsetY, RestRec::PartOffsetY)); }
uint8_t TQVPause::GetViewFlags(TQVViewStyle vs) const {
    return FData.U8(ViewOffset(vs, RestRec::ViewFlags, RestRec::PartViewFlags));
}
void TQVPause::SetOffsetX(TQVViewStyle vs, int16_t v) {
    WriteByView(vs, RestRec::OffsetX, RestRec::PartOffsetX, [&](size_t o) { FData.SetI16(o, v); });
}
void TQVPause::SetOffsetY(TQVViewStyle vs, int16_t v) {
    WriteByView(vs, RestRec::OffsetY, RestRec::PartOffsetY, [&](size_t o) { FData.SetI16(o, v); });
}
void TQVPause::SetViewFlags(TQVViewStyle vs, uint8_t v) {
    WriteByView(vs, RestRec::ViewFlags, RestRec::PartViewFlags, [&](size_t o) { FData.SetU8(o, v); });
}

void TQVPause::SaveToStream(TQVStream& stream) const {
    // The number and order of these sections must match the Has(1) to Has(3) tests in
    // LoadFromStream.
    TQVBlockWriter block(stream, 3);
    WriteRecordSection(stream, FData);
    WriteChildItems(stream, &FChildren);
    WriteScoreString(stream, Text);
    block.Finish();
}

void TQVPause::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (block.Has(2)) ReadChildItems(stream, this, StreamVersion());
        if (block.Has(3)) ReadScoreString(stream, Text);
    });
    const uint16_t version = StreamVersion();
    // Has to follow the block, since it copies loaded values: before version 1033 the part view
    // takes its vertical offset and flags from the composition fields. A version of 0 is left
    // alone.
    if (version != 0 && version < 1033) {
        FData.SetI16(RestRec::PartOffsetY, FData.I16(RestRec::OffsetY));
        FData.SetU8(RestRec::PartViewFlags, FData.U8(RestRec::ViewFlags));
    }
}

void TQVPause::GetPropertyIds(std::vector<int>& list) const {
    // With bit 3 of FRunFlags set, the symbol set is the one property offered.
    if ((FRunFlags >> 3) & 1) {
        list.push_back(piSymbolSet);
        return;
    }
    list.insert(list.end(), {piOffsetY, piSymbolSet, piColor, piBrackets, piSize, piHidden});
}

TQVVariant TQVPause::GetPropertyValue(TQVViewStyle vs, uint8_t id) const {
    switch (id) {
    case piOffsetY: return GetOffsetY(vs);
    case piColor: return FData.I32(RestRec::Color);
    case piSymbolSet: return FData.U8(RestRec::SymbolSet);
    case piSize: {
        const uint8_t size = FData.U8(RestRec::SizePercent);
        // A stored 0 counts as full size. The conditional yields an int, so the cast is needed to
        // return a uint8_t.
        return static_cast<uint8_t>(size == 0 ? 100 : size);
    }
    case piHidden: return static_cast<bool>((GetViewFlags(vs) >> 7) & 1);
    // Brackets are bits 2 and 3 of one ViewFlags byte used for both views: 0x88 gives the value 2,
    // while its bit 7 is the hidden flag.
    case piBrackets: return static_cast<uint32_t>((FData.U8(RestRec::ViewFlags) >> 2) & 3);
    default: return std::monostate{};
    }
}

void TQVPause::SetPropertyValue(TQVViewStyle vs, uint8_t id, const TQVVariant& value) {
    const int64_t n = VariantToInt(value);
    switch (id) {
    case piOffsetY: SetOffsetY(vs, static_cast<int16_t>(n)); break;
    case piColor: FData.SetI32(RestRec::Color, static_cast<int32_t>(n)); break;
    case piSymbolSet: FData.SetU8(RestRec::SymbolSet, static_cast<uint8_t>(n)); break;
    case piSize: FData.SetU8(RestRec::SizePercent, static_cast<uint8_t>(n)); break;
    case piHidden: {
        const bool hidden = VariantToBool(value);
        WriteByView(vs, RestRec::ViewFlags, RestRec::PartViewFlags, [&](size_t o) { FData.SetBit(o, 7, hidden); });
        break;
    }
    case piBrackets: {
        const uint8_t flags = FData.U8(RestRec::ViewFlags);
        // Clears bits 2 and 3, then inserts the low two bits of n: flags 0x84 with n = 2 become
        // 0x88.
        FData.SetU8(RestRec::ViewFlags, static_cast<uint8_t>((flags & ~0x0C) | ((static_cast<uint32_t>(n) & 3) << 2)));
        break;
    }
    default: break;
    }
}

// --- grace-note group -------------------------------------------------------------

TQVVorschlag::TQVVorschlag(TQVObject* owner) : TQVItem(owner) {
    FItemType = itGraceGroup;
    SetDataSize(GraceRec::Size);
}

TQVVorschlag::~TQVVorschlag() { FreeChildren(); }

void TQVVorschlag::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVVorschlag*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    SetType(other->ItemType());
    FData = other->FData;
    FData.Resize(GraceRec::Size);
    CopyChildren(*other, this);
}

int16_t TQVVorschlag::GetOffsetX(TQVViewStyle vs) const {
    return FData.I16(ViewOffset(vs, GraceRec::OffsetX, GraceRec::PartOffsetX));
}

void TQVVorschlag::SetOffsetX(TQVViewStyle vs, int16_t v) {
    WriteByView(vs, GraceRec::OffsetX, GraceRec::PartOffsetX, [&](size_t o) { FData.SetI16(o, v); });
}

void TQVVorschlag::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 2);
    WriteRecordSection(stream, FData);
    WriteChildItems(stream, &FChildren);
    block.Finish();
}

void TQVVorschlag::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (block.Has(2)) ReadChildItems(stream, this, StreamVersion());
    });
    // Early scores keep no positions of the grace notes: they follow each other.
    const TQVMeasure* measure = GetMeasure();
    const TQVScore* score = measure && measure->Part() ? measure->Part()->Score() : nullptr;
    // A group that cannot reach its score has no file version to test, so it keeps the positions
    // it loaded, as in newer scores.
    if (!score || score->FileVersion() > LastLowVersion) return;
    int position = 0;
    for (TQVItem* item : FChildren) {
        auto* note = dynamic_cast<TQVNote*>(item);
        if (!note) continue;
        // Each note starts where the one before it ends: lengths 48 and 24 give the positions 0
        // and 48. Children that are not notes take no room.
        note->SetPosition(static_cast<uint16_t>(position));
        position += note->Length();
    }
}

void TQVVorschlag::GetPropertyIds(std::vector<int>& list) const {
    list.insert(list.end(), {piGraceAfter, piGraceShort, piGraceStrikeOut});
}

TQVVariant TQVVorschlag::GetPropertyValue(TQVViewStyle, uint8_t id) const {
    // The three flags share one byte and ignore the view: 0x12 means short (bit 4) and struck out
    // (bit 1), but not after (bit 0).
    const uint8_t flags = FData.U8(GraceRec::Flags);
    switch (id) {
    case piGraceAfter: return static_cast<uint8_t>(flags & 1);
    case piGraceShort: return static_cast<uint8_t>((flags >> 4) & 1);
    case piGraceStrikeOut: return static_cast<bool>((flags >> 1) & 1);
    default: return std::monostate{};
    }
}

void TQVVorschlag::SetPropertyValue(TQVViewStyle, uint8_t id, const TQVVariant& value) {
    switch (id) {
    case piGraceAfter: FData.SetBit(GraceRec::Flags, 0, VariantToInt(value) != 0); break;
    case piGraceShort: FData.SetBit(GraceRec::Flags, 4, VariantToInt(value) != 0); break;
    case piGraceStrikeOut: FData.SetBit(GraceRec::Flags, 1, VariantToBool(value)); break;
    default: break;
    }
}

// --- chords and stems in the group ----------------------------------------------------

namespace {

bool SameChordVoice(const TQVVoiceRef& a, const TQVVoiceRef& b) {
    return a.PartIndex == b.PartIndex && a.VoiceId == b.VoiceId && a.StaffIndex == b.StaffIndex;
}

int PitchValue(const TQVItem* note) {
    const uint8_t pitch = note->Data().U8(NoteRec::Pitch);
    // The high four bits count sevens and the low four the step within them, so neighbouring steps
    // differ by 1 across the boundary too: 0x36 gives 27 and 0x40 gives 28.
    return (pitch & 15) + 7 * (pitch >> 4);
}

} // namespace

// Exchange sort over the matching children only; others keep their index. Pitches 5, 3, 4 become
// 3, 5, 4 and then 3, 4, 5, while equal pitches are not exchanged. The result tells whether the
// order changed; the heads are arranged in either case.
bool TQVVorschlag::SortChordNotes(const TQVVoiceRef& voice, int position, bool clearSingle) {
    auto matches = [&](const TQVItem* item) {
        return item->ItemType() == itNote && SameChordVoice(item->VoiceRef, voice) &&
               item->Data().U16(NoteRec::Position) == position;
    };
    bool exchanged = false;
    int matching = 0;
    TQVItem* single = nullptr;
    const int count = FChildren.Count();
    for (int i = 0; i < count; ++i) {
        if (!matches(FChildren[i])) continue;
        ++matching;
        single = FChildren[i];
        for (int j = i + 1; j < count; ++j) {
            if (!matches(FChildren[j]) || PitchValue(FChildren[j]) >= PitchValue(FChildren[i])) continue;
            // Exchange the two entries, leaving everything between in place.
            TQVItem* lower = FChildren[j];
            TQVItem* higher = FChildren[i];
            // The first move pushes the higher note to i + 1, which is why the second one starts
            // there. If j is i + 1, that second move has nothing left to do.
            FChildren.Move(j, i);     // lower to i, the rest shifts right
            FChildren.Move(i + 1, j); // higher back to j
            (void)lower;
            (void)higher;
            exchanged = true;
        }
    }
    // A lone note is no chord. Its OtherSide bit must be cleared here, because ArrangeChordHeads
    // skips notes without the Chord bit.
    if (matching <= 1 && clearSingle && single) {
        single->Data().SetBit(NoteRec::ViewFlags, NoteFlag::Chord, false);
        single->Data().SetBit(NoteRec::ViewFlags, NoteFlag::OtherSide, false);
    }
    ArrangeChordHeads(voice, position);
    return exchanged;
}

// Needs the chord in pitch order, as each note is compared only with the one before it. For
// pitches 0, 1, 2 with stems up the middle head goes to the other side; with stems down the outer
// two do.
void TQVVorschlag::ArrangeChordHeads(const TQVVoiceRef& voice, int position) {
    TQVItem* previous = nullptr;
    int previousPitch = -1;
    bool alternate = false;
    for (TQVItem* note : FChildren) {
        TQVRecord& r = note->Data();
        if (note->ItemType() != itNote || !SameChordVoice(note->VoiceRef, voice) ||
            r.U16(NoteRec::Position) != position || !r.Bit(NoteRec::ViewFlags, NoteFlag::Chord))
            continue;
        const int pitch = PitchValue(note);
        // The first note, or a gap of more than one step, starts a new run on the normal side. A
        // difference of 0 counts as close, just like 1.
        if (!previous || std::abs(pitch - previousPitch) > 1) {
            r.SetBit(NoteRec::ViewFlags, NoteFlag::OtherSide, false);
            alternate = false;
        } else {
            const bool down = r.Bit(NoteRec::ViewFlags, NoteFlag::StemDown);
            // On: a stem-down note takes the other side; off: the previous one does.
            const bool noteOther = alternate ? down : !down;
            r.SetBit(NoteRec::ViewFlags, NoteFlag::OtherSide, noteOther);
            previous->Data().SetBit(NoteRec::ViewFlags, NoteFlag::OtherSide, !noteOther);
            alternate = !alternate;
        }
        previous = note;
        previousPitch = pitch;
    }
}

// A beamGroup other than 0 selects the voice's notes in that beam, and position is then ignored; 0
// selects the voice's notes at position.
void TQVVorschlag::SetGraceStems(int beamGroup, const TQVVoiceRef& voice, int position) {
    TQVMeasure* measure = GetMeasure();
    TQVPart* part = measure ? measure->Part() : nullptr;
    const TQVStaff* staff = part ? part->GetStaff(voice.StaffIndex) : nullptr;
    const TQVVoice* v = staff ? staff->GetVoice(voice.VoiceIndex) : nullptr;
    for (TQVItem* item : FChildren) {
        auto* note = dynamic_cast<TQVNote*>(item);
        if (!note || note->VoiceRef.VoiceId != voice.VoiceId) continue;
        if (beamGroup != 0 ? note->FBeamGroup != beamGroup : note->Position() != position) continue;
        const int noteStaff = note->VoiceCode() >> 4;
        bool down;
        if (v && v->SecondStaff()) {
            const int first = v->Staff() ? v->Staff()->StaffIndex() : 0;
            const int higher = std::max(first, v->SecondStaff()->StaffIndex());
            // For a voice on staves 0 and 1, higher is 1: notes on staff 1 get stems up and notes
            // on staff 0 stems down.
            down = noteStaff != higher;
        } else {
            const auto& flags = measure ? measure->StaffFlags() : std::vector<uint8_t>{};
            const bool multiVoice = noteStaff < static_cast<int>(flags.size()) && (flags[noteStaff] & 1);
            // Stems go down only where bit 0 of the staff's flags is set and the low four bits of
            // the voice code are not 0. A staff beyond the end of the flags gets stems up.
            down = multiVoice && (note->VoiceCode() & 15) != 0;
        }
        note->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, down);
        // Head sides depend on the stem, so they are redone after each change; the last selected
        // note of a chord repeats the pass with the final stems. The note's own VoiceRef is passed
        // because its staff can differ from that of voice.
        ArrangeChordHeads(note->VoiceRef, note->Position());
    }
    if (v && v->SecondStaff()) return;
    TQVScore* score = part ? part->Score() : nullptr;
    if (!score) return;
    for (TQVItem* item : FChildren) {
        auto* note = dynamic_cast<TQVNote*>(item);
        if (!note) continue;
        // Covers all notes of the group, not just those selected above, and fits each itLiga child
        // separately for the two views once the stems are set.
        for (TQVItem* child : note->Children()) {
            if (child->ItemType() != itLiga) continue;
            score->FitLiga(child, TQVViewStyle::vsComposition);
            score->FitLiga(child, TQVViewStyle::vsPart);
        }
    }
}

} // namespace qv
