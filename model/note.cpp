/*
 * Implements a note whose state lives mostly in a packed byte record, with its accidentals as
 * child marks. Setting a MIDI key spells it as step and octave from the key signature, writes the
 * pitch byte, then reconciles the accidental child with the alteration already in force. Stem and
 * look settings exist separately for score and part views, so most accessors first choose a byte
 * by view style. The stream methods and the property methods work on that same record.
 */
#include "model/note.h"

#include "model/block.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/routines.h"
#include "model/score.h"
#include "model/scoreview.h"

#include <algorithm>

namespace qv {

namespace {

// Semitones of the steps C to B.
constexpr int NoteStepSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
// Chromatic degree to step: the sharp and the flat spelling.
constexpr int SharpSteps[13] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6, 0};
constexpr int FlatSteps[12] = {0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};

bool IsAccidental(const TQVItem* item) { return item && item->ItemType() == itAccidental; }
// Bit 4 separates accidentals of the written (transposed) pitch from those of the concert pitch.
// The item is not checked for null, so callers test IsAccidental first.
bool IsWrittenAccidental(const TQVItem* item) { return item->Data().Bit(MarkRec::ViewFlags, 4); }

TQVScore* ScoreOf(const TQVItem& item) {
    const TQVMeasure* measure = item.GetMeasure();
    const TQVPart* part = measure ? measure->Part() : nullptr;
    return part ? part->Score() : nullptr;
}

} // namespace

// MinorShift is 0 for major and 9 for minor, the semitones from a major tonic up to its relative
// minor. Key 66 with one sharp: root 7 (G), degree 11, letter (6 + 4) % 7 = 3, so F in octave 5,
// one semitone above the natural 65.
void SpellMidiKey(int key, int keyValue, int minorShift, int& step, int& octave) {
    const int k = keyValue;
    const int m = minorShift;
    // The root of the key as a pitch class, and its letter.
    const int r = k < 10 ? (7 * k + m) % 12 : (5 * (k - 10 + m)) % 12;
    const int d = (key - r + 12) % 12;
    // A flat key takes the letter above its root's pitch class: 10 is B, not A. Seven flats give
    // root 11 and so index 12, which is why SharpSteps has a thirteenth entry (C, for C flat).
    const int rootLetter = k <= 10 ? SharpSteps[r] : SharpSteps[r + 1];
    // The tables alone would spell degree 10 in major as a raised sixth and degree 1 in minor as a
    // raised tonic. The extra 1 makes them a lowered seventh and a lowered second: key 70 in C
    // major becomes B flat, not A sharp.
    int s = m == 0 ? (SharpSteps[d] + rootLetter) % 7 + 1 + (d == 10 ? 1 : 0)
                   : (FlatSteps[d] + rootLetter) % 7 + 1 + (d == 1 ? 1 : 0);
    if (s > 7) s -= 7;
    octave = key / 12;
    const int f = key % 12 - NoteStepSemitone[s - 1];
    // The octave belongs to the letter, not to the sounding key. Key 60 spelled as B gives 0 - 11
    // = -11 and drops to octave 4 (B sharp); key 71 spelled as C gives 11 and rises to octave 6 (C
    // flat).
    if (f <= -11) --octave;
    if (f >= 11) ++octave;
    step = s - 1;
}

uint8_t AccidentalKindOf(int alteration) {
    switch (alteration) {
    case 1: return AccidentalKind::Sharp;
    case 2: return AccidentalKind::DoubleSharp;
    case -1: return AccidentalKind::Flat;
    case -2: return AccidentalKind::DoubleFlat;
    default: return AccidentalKind::Natural;
    }
}

TQVNote::TQVNote(TQVObject* owner) : TQVItem(owner) {
    FItemType = itNote;
    SetDataSize(NoteRec::Size);
    FData.SetU8(NoteRec::Velocity, 64);
    FData.SetU8(NoteRec::StemLength, 20);
    FData.SetU8(NoteRec::SizePercent, 100);
}

TQVNote::~TQVNote() { FreeChildren(); }

void TQVNote::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVNote*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    SetType(other->ItemType());
    CopyRecord(*other);
    Text = other->Text;
    CopyChildren(*other, this);
}

// The copy is brought to NoteRec::Size whatever length the source record has, because the
// accessors use fixed offsets.
void TQVNote::CopyRecord(const TQVNote& source) {
    FData = source.FData;
    FData.Resize(NoteRec::Size);
}

// The byte packs the octave in the high four bits and the step in the low four: 0x53 is octave 5,
// step 3 (F), MIDI key 65 before any alteration.
uint8_t TQVNote::GetPitchByte(bool transposed) const {
    return FData.U8(transposed ? NoteRec::WrittenPitch : NoteRec::Pitch);
}

// --- stems ---------------------------------------------------------------------

bool TQVNote::TransposedStemMode(bool forWriting) const {
    // Bit 5 gives the note stem directions of its own for transposed display. Reading then follows
    // what the score currently displays, while writing follows the score's setting, so the two can
    // choose different bits. A note outside a score uses the normal bits.
    if (!FData.Bit(NoteRec::StemFlags, 5)) return false;
    const TQVScore* score = ScoreOf(*this);
    if (!score) return false;
    return forWriting ? score->Settings().U8(ScoreRec::TransposedStems) != 0 : score->TransposedDisplay();
}

bool TQVNote::IsStemUp(TQVViewStyle style) const {
    if (style == TQVViewStyle::vsTab) return !FData.Bit(NoteRec::StemFlags, 4);
    return IsStemUpFor(style, TransposedStemMode(false));
}

// The stored bits mean "stem down", hence the negations. The transposed directions sit in
// otherwise separate places: bit 0 of the part view flags and bit 7 of the stem flags.
bool TQVNote::IsStemUpFor(TQVViewStyle style, bool transposed) const {
    if (transposed)
        return IsPartViewStyle(style) ? !FData.Bit(NoteRec::PartViewFlags, 0) : !FData.Bit(NoteRec::StemFlags, 7);
    return IsPartViewStyle(style) ? !FData.Bit(NoteRec::PartViewFlags, NoteFlag::StemDown)
                                  : !FData.Bit(NoteRec::ViewFlags, NoteFlag::StemDown);
}

void TQVNote::SetStemDirection(TQVViewStyle style, bool down) {
    if (style == TQVViewStyle::vsTab) {
        FData.SetBit(NoteRec::StemFlags, 4, down);
        return;
    }
    if (TransposedStemMode(true)) {
        // The two tests are not exclusive: vsAll has to reach the part bit as well as the score
        // bit.
        if (IsPartViewStyle(style) || style == TQVViewStyle::vsAll) FData.SetBit(NoteRec::PartViewFlags, 0, down);
        if (!IsPartViewStyle(style)) FData.SetBit(NoteRec::StemFlags, 7, down);
        return;
    }
    WriteByView(style, NoteRec::ViewFlags, NoteRec::PartViewFlags,
                [&](size_t o) { FData.SetBit(o, NoteFlag::StemDown, down); });
}

uint8_t TQVNote::GetStemLength(TQVViewStyle style) const {
    // A tab stem length of 0 means none was set, and the length of the view applies.
    if (style == TQVViewStyle::vsTab && FData.U8(NoteRec::TabStemLength) != 0) return FData.U8(NoteRec::TabStemLength);
    return FData.U8(ViewOffset(style, NoteRec::StemLength, NoteRec::PartStemLength));
}

// The value read back can differ from the one passed: 20 on an unbeamed note of duration 4 is
// stored as 26. The tab length gets no such addition.
void TQVNote::SetStemLength(TQVViewStyle style, int length) {
    length = std::clamp(length, 6, 255);
    if (style == TQVViewStyle::vsTab) {
        FData.SetU8(NoteRec::TabStemLength, static_cast<uint8_t>(length));
        return;
    }
    // An unbeamed note keeps room for its flags; the byte holds at most 255.
    if (FBeamGroup == 0) {
        if (Duration() == 4) length += 6;
        else if (Duration() == 8) length += 3;
        // The addition can pass the earlier clamp: 252 + 6 = 258 would wrap to 2 in the byte
        // without this second limit.
        length = std::min(length, 255);
    }
    WriteByView(style, NoteRec::StemLength, NoteRec::PartStemLength,
                [&](size_t o) { FData.SetU8(o, static_cast<uint8_t>(length)); });
}

uint8_t TQVNote::GetViewFlags(TQVViewStyle style) const {
    return FData.U8(ViewOffset(style, NoteRec::ViewFlags, NoteRec::PartViewFlags));
}

// Replaces the whole byte, not just one flag. In the part view byte that includes bit 0, the
// transposed stem direction, and bit 5, so start from GetViewFlags to keep them.
void TQVNote::SetViewFlags(TQVViewStyle style, uint8_t value) {
    WriteByView(style, NoteRec::ViewFlags, NoteRec::PartViewFlags, [&](size_t o) { FData.SetU8(o, value); });
}

// --- velocity and pitch --------------------------------------------------------------

uint8_t TQVNote::GetVelocity() const {
    const uint8_t own = FData.U8(NoteRec::OwnVelocity);
    return own != 0 ? own : FData.U8(NoteRec::Velocity);
}

int TQVNote::ExtraFlags() const {
    switch (Duration()) {
    case 32: return 1;
    case 16: return 2;
    case 8: return 3;
    case 4: return 4;
    default: return 0;
    }
}

// The override is stored as key + 1 so that 0 can mean "none" while key 0 stays expressible: a
// stored 61 plays key 60.
int TQVNote::GetPlayKey() const {
    const uint8_t override = FData.U8(NoteRec::PlayKeyOverride);
    return override != 0 ? override - 1 : PlayKey;
}

// The line count goes into bits 4 to 6; the other bits, among them the brackets in bits 2 and 3,
// are kept. Joining at duration 8 stores 3 << 4 = 0x30. Joining at a duration not listed leaves
// the old count, whereas false clears it.
void TQVNote::SetSecondaryBeams(bool joined) {
    uint8_t lines = 0;
    if (joined) {
        switch (Duration()) {
        case 4: lines = 4; break;
        case 8: lines = 3; break;
        case 16: lines = 2; break;
        case 32: lines = 1; break;
        default: return;
        }
    }
    const uint8_t flags = FData.U8(NoteRec::BeamFlags);
    FData.SetU8(NoteRec::BeamFlags, static_cast<uint8_t>((flags & ~0x70) | (lines << 4)));
}

TQVMark* TQVNote::AttachAccidental(uint8_t kind) {
    TQVItem* item = CreateItem(itAccidental, this);
    if (!item) return nullptr;
    // An item that did not enter the owner list has no owner to free it, so it is deleted here.
    if (!item->InOwnerList()) {
        delete item; // the attach lock is set
        return nullptr;
    }
    auto* mark = dynamic_cast<TQVMark*>(item);
    if (mark) mark->SetValue(kind);
    return mark;
}

// The order matters: the old accidentals are withdrawn from the following notes while the pitch
// bytes still hold the old pitch, then the note is respelled, then its present accidentals are
// announced. Without a measure, or without a key mark from the active window, the key is spelled
// as in C major.
void TQVNote::SetMidiKey(int key) {
    key = std::clamp(key, 0, 127);
    TQVMeasure* measure = GetMeasure();
    TQVPart* part = measure ? measure->Part() : nullptr;
    const int position = Position();
    const int voiceCode = VoiceCode();
    int k = 0;
    int m = 0;
    if (measure) {
        TQVScore* score = part ? part->Score() : nullptr;
        TQVScoreView* view = score ? score->GetActiveWindow() : nullptr;
        const TQVItem* keyMark =
            view && part ? view->GetKeySignatureAtCursor(part->PartIndex(), measure->Index(), position) : nullptr;
        if (keyMark) {
            k = keyMark->Data().U8(MarkRec::Value);
            m = keyMark->Data().Bit(MarkRec::ViewFlags, 0) ? 9 : 0;
        }
        // The old accidentals stop acting on the following notes.
        for (int i = GetChildCount() - 1; i >= 0; --i) {
            const TQVItem* child = GetChild(i);
            if (!IsAccidental(child)) continue;
            if (IsWrittenAccidental(child)) {
                measure->FixNextAccidentalOnRemove(child->Data().U8(MarkRec::Value), GetPitchByte(true), false,
                                          false, position, voiceCode);
            } else {
                // For a concert accidental the alteration in force at the old pitch is passed on,
                // rather than the mark's own value as for a written one.
                const uint8_t pitch = GetPitchByte(false);
                const int inForce =
                    part ? part->GetAccidentalAt(measure, pitch >> 4, position, VoiceRef, pitch & 15) : 0;
                measure->FixNextAccidentalOnRemove(AccidentalKindOf(inForce), pitch, true, false, position,
                                          voiceCode);
            }
        }
    }

    SpellWithAccidental(key, k, m, [&](int octave, int step) {
        return measure && part ? part->GetAccidentalAt(measure, octave, position, VoiceRef, step) : 0;
    });

    FixNextAccidentals();
}

bool TQVNote::FixNextAccidentals() {
    TQVMeasure* measure = GetMeasure();
    if (!measure) return false;
    bool changed = false;
    for (int i = GetChildCount() - 1; i >= 0; --i) {
        const TQVItem* child = GetChild(i);
        if (!IsAccidental(child)) continue;
        const bool written = IsWrittenAccidental(child);
        // The |= evaluates the call for every accidental; a short-circuiting || would skip the
        // remaining ones after the first change.
        changed |= measure->FixNextAccidentalOnAdd(child->Data().U8(MarkRec::Value), GetPitchByte(written), !written,
                                                   Position(), VoiceCode());
    }
    return changed;
}

// Takes the key mark and the lookup of alterations in force from the caller, so it needs no
// measure or window. Unlike SetMidiKey it does not adjust the accidentals of following notes.
void TQVNote::SetMidiKeyInOrder(int key, const TQVItem* keyMark, const std::function<int(int, int)>& inForce) {
    const int k = keyMark ? keyMark->Data().U8(MarkRec::Value) : 0;
    const int m = keyMark && keyMark->Data().Bit(MarkRec::ViewFlags, 0) ? 9 : 0;
    SpellWithAccidental(std::clamp(key, 0, 127), k, m, inForce);
}

void TQVNote::SpellWithAccidental(int key, int keyValue, int minorShift,
                                  const std::function<int(int, int)>& inForce) {
    int step = 0;
    int octave = 0;
    SpellMidiKey(key, keyValue, minorShift, step, octave);
    FData.SetU8(NoteRec::Pitch, static_cast<uint8_t>((octave << 4) | step));
    // h is the alteration the key needs over the natural note, a the one already in force there.
    // For key 66 spelled as F in octave 5, h = 66 - 60 - 5 = 1: with a = 1 no sign is needed, with
    // a = 0 a sharp is.
    int h = key - 12 * octave - NoteStepSemitone[step];
    int a = inForce(octave, step);

    // One concert accidental at most, and only where the alteration needs it.
    for (int i = GetChildCount() - 1; i >= 0; --i) {
        TQVItem* child = GetChild(i);
        if (!IsAccidental(child) || IsWrittenAccidental(child)) continue;
        if (h == a) {
            RemoveChild(child);
            delete child;
        } else {
            child->Data().SetU8(MarkRec::Value, AccidentalKindOf(h));
        }
        // Equal values mark the matter as settled: further concert accidentals then fall into the
        // removing branch, and the test after the loop attaches nothing.
        h = 0;
        a = 0;
    }
    if (h != a) AttachAccidental(AccidentalKindOf(h));
}

// --- stream ------------------------------------------------------------------------

void TQVNote::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 3);
    WriteRecordSection(stream, FData);
    WriteChildItems(stream, &FChildren);
    WriteScoreString(stream, Text);
    block.Finish();
}

void TQVNote::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (block.Has(2)) ReadChildItems(stream, this, StreamVersion());
        if (block.Has(3)) ReadScoreString(stream, Text);
    });
    FillVoiceRef(*this, VoiceCode());
    const uint16_t version = StreamVersion();
    if (version == 0) return;
    // Streams before 1033 get their part view flags and stem length from the score view, so both
    // views start out alike.
    if (version < 1033) {
        FData.SetU8(NoteRec::PartViewFlags, FData.U8(NoteRec::ViewFlags));
        FData.SetU8(NoteRec::PartStemLength, FData.U8(NoteRec::StemLength));
    }
    // Before 1072 bit 7 of the view flags stood for head style 1; it is moved to the head style
    // byte and cleared.
    if (version < 1072 && FData.Bit(NoteRec::ViewFlags, 7)) {
        FData.SetBit(NoteRec::ViewFlags, 7, false);
        FData.SetU8(NoteRec::HeadStyle, 1);
    }
}

// --- property ids --------------------------------------------------------------------

void TQVNote::GetPropertyIds(std::vector<int>& list) const {
    // With run flag bit 3 set, only the symbol set is offered. The duration is missing from the
    // full list too, though the getter and setter accept its id.
    if ((FRunFlags >> 3) & 1) {
        list.push_back(piSymbolSet);
        return;
    }
    list.insert(list.end(), {piStep, piOctave, piSymbolSet, piHeadColor, piVisible, piHeadOtherSide,
                             piHeadStyle, piStemColor, piStemLength, piStemUp, piPartViewFlag5, piPlayShift,
                             piPlayLength, piBrackets, piStemHidden, piSize});
}

// The casts choose the type held by the variant, since the bit operations would otherwise yield
// int. Stem up comes straight from the view flags, without the tab and transposed bits IsStemUp
// considers. Stem length and part view flag 5 ignore the view style. An unknown id yields an empty
// variant.
TQVVariant TQVNote::GetPropertyValue(TQVViewStyle vs, uint8_t id) const {
    const TQVRecord& r = FData;
    const uint8_t flags = GetViewFlags(vs);
    switch (id) {
    case piSymbolSet: return r.U8(NoteRec::SymbolSet);
    case piStemColor: return r.I32(NoteRec::StemColor);
    case piSize: {
        const uint8_t size = r.U8(NoteRec::SizePercent);
        return static_cast<uint8_t>(size == 0 ? 100 : size);
    }
    case piStep: return static_cast<uint8_t>(r.U8(NoteRec::Pitch) & 15);
    case piOctave: return static_cast<uint32_t>(r.U8(NoteRec::Pitch) >> 4);
    case piHeadStyle: return r.U8(NoteRec::HeadStyle);
    case piStemLength: return r.U8(NoteRec::StemLength);
    case piStemUp: return !((flags >> NoteFlag::StemDown) & 1);
    case piStemHidden: return static_cast<bool>((flags >> NoteFlag::StemHidden) & 1);
    case piDuration: return r.U16(NoteRec::Duration);
    case piBrackets: return static_cast<uint32_t>((r.U8(NoteRec::BeamFlags) >> 2) & 3);
    case piHeadOtherSide: return static_cast<bool>((flags >> NoteFlag::OtherSide) & 1);
    case piVisible: return !((flags >> NoteFlag::Hidden) & 1);
    case piHeadColor: return r.I32(NoteRec::HeadColor);
    case piPartViewFlag5: return r.Bit(NoteRec::PartViewFlags, 5);
    case piPlayShift: return r.I16(NoteRec::PlayShift);
    case piPlayLength: return r.U16(NoteRec::PlayLength);
    default: return std::monostate{};
    }
}

// Values go into the record as given: the stem length skips the limits and flag room of
// SetStemLength, and a new step or octave leaves the accidentals alone. Stem up and visible are
// negated because the stored bits mean down and hidden. Unknown ids change nothing.
void TQVNote::SetPropertyValue(TQVViewStyle vs, uint8_t id, const TQVVariant& value) {
    TQVRecord& r = FData;
    const int64_t n = VariantToInt(value);
    const bool b = VariantToBool(value);
    auto setFlag = [&](int bit, bool on) {
        WriteByView(vs, NoteRec::ViewFlags, NoteRec::PartViewFlags, [&](size_t o) { r.SetBit(o, bit, on); });
    };
    switch (id) {
    case piSymbolSet: r.SetU8(NoteRec::SymbolSet, static_cast<uint8_t>(n)); break;
    case piStemColor: r.SetI32(NoteRec::StemColor, static_cast<int32_t>(n)); break;
    case piSize: r.SetU8(NoteRec::SizePercent, static_cast<uint8_t>(n)); break;
    case piStep:
        r.SetU8(NoteRec::Pitch, static_cast<uint8_t>((r.U8(NoteRec::Pitch) & 0xF0) | (n & 15)));
        break;
    case piOctave:
        r.SetU8(NoteRec::Pitch, static_cast<uint8_t>(((n & 15) << 4) | (r.U8(NoteRec::Pitch) & 15)));
        break;
    case piHeadStyle: r.SetU8(NoteRec::HeadStyle, static_cast<uint8_t>(n)); break;
    case piStemLength: r.SetU8(NoteRec::StemLength, static_cast<uint8_t>(n)); break;
    case piStemUp: setFlag(NoteFlag::StemDown, !b); break;
    // Reads and writes the same bit: stem and beam hidden.
    case piStemHidden: setFlag(NoteFlag::StemHidden, b); break;
    case piDuration: r.SetU16(NoteRec::Duration, static_cast<uint16_t>(n)); break;
    case piBrackets:
        // Only bits 2 and 3 change, so the beam line count survives: value 2 turns 0x31 into 0x39.
        r.SetU8(NoteRec::BeamFlags,
                static_cast<uint8_t>((r.U8(NoteRec::BeamFlags) & ~0x0C) | ((static_cast<uint32_t>(n) & 3) << 2)));
        break;
    case piHeadOtherSide: setFlag(NoteFlag::OtherSide, b); break;
    case piVisible: setFlag(NoteFlag::Hidden, !b); break;
    case piHeadColor: r.SetI32(NoteRec::HeadColor, static_cast<int32_t>(n)); break;
    case piPartViewFlag5: r.SetBit(NoteRec::PartViewFlags, 5, b); break;
    case piPlayShift: r.SetI16(NoteRec::PlayShift, static_cast<int16_t>(n)); break;
    case piPlayLength: r.SetU16(NoteRec::PlayLength, static_cast<uint16_t>(n)); break;
    default: break;
    }
}

} // namespace qv
