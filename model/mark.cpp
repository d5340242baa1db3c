/*
 * Keeps the state of a score symbol in one fixed byte record plus a few side structures (texts,
 * extra block, tuplet slots, action, child items) and gives it out as typed accessors, numbered
 * properties and a sectioned stream block. The item type steers nearly everything: which sections
 * are stored, which record bits a property id means and which conversions a loaded mark gets, so
 * the type has to be set before loading or property access. Loading reads the block in section
 * order, restores a lacking font size, then converts values by stream version. The closing
 * functions unpack a mark into the plain-value music helpers.
 */
#include "model/mark.h"

#include "model/attached.h"
#include "model/block.h"
#include "model/marktypes.h"
#include "model/routines.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Counted in 16-bit words: seven of them make the 14-byte block of a key or time signature.
constexpr uint16_t ExtraEntries = 7;
// Bytes of the fixed part of a stored action: Kind 1, TargetKind 2, PassCount 4. The target name
// follows as a string of its own and is not counted.
constexpr uint16_t ActionLength = 7;

// A range test on type codes, so it depends on the repeat signs staying contiguous from
// itRepeatStart to itPieceStart; a type code inserted between them would count as a repeat sign
// here.
bool IsRepeatSign(uint8_t t) { return t >= itRepeatStart && t <= itPieceStart; }

// Multi-bit fields are written by replacing only their bits.
void SetBits(TQVRecord& r, size_t offset, int first, int count, uint32_t value) {
    // With first 4 and count 2 the mask is 0x30. A value too wide for the field loses its upper
    // bits instead of spilling into neighbours: 5 becomes 0x50, and masking leaves 0x10.
    const uint8_t mask = static_cast<uint8_t>(((1u << count) - 1) << first);
    r.SetU8(offset, static_cast<uint8_t>((r.U8(offset) & ~mask) | ((value << first) & mask)));
}

uint32_t Bits(const TQVRecord& r, size_t offset, int first, int count) {
    return (r.U8(offset) >> first) & ((1u << count) - 1);
}

} // namespace

TQVMark::TQVMark(TQVObject* owner) : TQVItem(owner) {
    SetDataSize(MarkRec::Size);
    // Only the score size gets its 100 here. The creation marker tells a mark made in memory from
    // one being loaded, since LoadFromStream clears it.
    FData.SetU8(MarkRec::SizePercent, 100);
    FData.SetU8(MarkRec::CreationMarker, 1);
}

// Clearing in the destructor's body lets the children go while the mark is still whole. Left to
// member destruction, it would happen after the plug-in wrapper, declared later, is already gone.
TQVMark::~TQVMark() { FChildItems.Clear(); }

// Without a term record the result is false and both output arguments keep what the caller had in
// them.
bool TQVMark::GetTermRecord(bool& relative, int& amount) const {
    if (!TermData) return false;
    const TQVTermAction action = TermData->Action();
    relative = action.Relative;
    amount = action.Value;
    return true;
}

void TQVMark::SetType(uint8_t type) {
    TQVItem::SetType(type);
    // A block already present is kept, so setting the type again does not wipe a key's entries.
    // Changing to a type without a block leaves the entries in memory, but SaveToStream goes by
    // the type and does not write them.
    if (MarkHasExtraBlock(type) && FExtra.empty()) FExtra.assign(ExtraEntries, 0);
}

// Copies the type, record, texts, extra block, children and action. Tuplet slots, the term record
// and the layout's run-time values stay as they were in the target, so a copied tuplet needs
// CalcTupletSlots before its slots are used or saved.
void TQVMark::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVMark*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    SetType(other->ItemType());
    FData = other->FData;
    // The accessors use fixed offsets up to the end of the 56-byte record, so the length is
    // restored whatever length the source record had.
    FData.Resize(MarkRec::Size);
    if (MarkHasExtraBlock(ItemType()) && !other->FExtra.empty()) {
        FExtra = other->FExtra;
        FExtra.resize(ExtraEntries, 0);
    }
    Text = other->Text;
    SecondText = other->SecondText;
    // Children are copied deeply: each new item has this mark as owner and fills itself through
    // its own Assign, which carries nested tuplets down level by level. A type for which
    // CreateItem returns null is skipped.
    for (const TQVItem* child : other->FChildItems) {
        TQVItem* copy = CreateItem(child->ItemType(), this);
        if (!copy) continue;
        FChildItems.Add(copy);
        copy->Assign(*child);
    }
    SetAction(other->FAction.get());
}

// View-dependent fields exist twice in the record, for instance the horizontal offset at 8 for
// score views and at 30 for part views. ViewOffset picks the one to read.
int16_t TQVMark::GetOffsetX(TQVViewStyle vs) const { return FData.I16(ViewOffset(vs, MarkRec::OffsetX, MarkRec::PartOffsetX)); }
int16_t TQVMark::GetOffsetY(TQVViewStyle vs) const { return FData.I16(ViewOffset(vs, MarkRec::OffsetY, MarkRec::PartOffsetY)); }
int16_t TQVMark::GetEndOffsetX(TQVViewStyle vs) const {
    return FData.I16(ViewOffset(vs, MarkRec::EndOffsetX, MarkRec::PartEndOffsetX));
}
int16_t TQVMark::GetEndOffsetY(TQVViewStyle vs) const {
    return FData.I16(ViewOffset(vs, MarkRec::EndOffsetY, MarkRec::PartEndOffsetY));
}
int16_t TQVMark::GetExtent(TQVViewStyle vs) const { return FData.I16(ViewOffset(vs, MarkRec::Extent, MarkRec::PartExtent)); }
uint8_t TQVMark::GetViewFlags(TQVViewStyle vs) const {
    return FData.U8(ViewOffset(vs, MarkRec::ViewFlags, MarkRec::PartViewFlags));
}
uint8_t TQVMark::GetSizePercent(TQVViewStyle vs) const {
    return FData.U8(ViewOffset(vs, MarkRec::SizePercent, MarkRec::PartSizePercent));
}

// The lambda writes at whatever offset WriteByView hands it, so the choice between score and part
// fields stays in that helper and the setters hold no view logic.
void TQVMark::SetOffsetX(TQVViewStyle vs, int16_t v) {
    WriteByView(vs, MarkRec::OffsetX, MarkRec::PartOffsetX, [&](size_t o) { FData.SetI16(o, v); });
}
void TQVMark::SetOffsetY(TQVViewStyle vs, int16_t v) {
    WriteByView(vs, MarkRec::OffsetY, MarkRec::PartOffsetY, [&](size_t o) { FData.SetI16(o, v); });
}
void TQVMark::SetEndOffsetX(TQVViewStyle vs, int16_t v) {
    WriteByView(vs, MarkRec::EndOffsetX, MarkRec::PartEndOffsetX, [&](size_t o) { FData.SetI16(o, v); });
}
void TQVMark::SetEndOffsetY(TQVViewStyle vs, int16_t v) {
    WriteByView(vs, MarkRec::EndOffsetY, MarkRec::PartEndOffsetY, [&](size_t o) { FData.SetI16(o, v); });
}
void TQVMark::SetExtent(TQVViewStyle vs, int16_t v) {
    WriteByView(vs, MarkRec::Extent, MarkRec::PartExtent, [&](size_t o) { FData.SetI16(o, v); });
}
void TQVMark::SetViewFlags(TQVViewStyle vs, uint8_t v) {
    WriteByView(vs, MarkRec::ViewFlags, MarkRec::PartViewFlags, [&](size_t o) { FData.SetU8(o, v); });
}
void TQVMark::SetSizePercent(TQVViewStyle vs, uint8_t v) {
    WriteByView(vs, MarkRec::SizePercent, MarkRec::PartSizePercent, [&](size_t o) { FData.SetU8(o, v); });
}

// Touches bit 4 alone, the bit IsAbove reads, so the hidden flag and the other view flags survive
// a change of side.
void TQVMark::SetAbove(TQVViewStyle vs) {
    WriteByView(vs, MarkRec::ViewFlags, MarkRec::PartViewFlags, [&](size_t o) { FData.SetBit(o, 4, false); });
}

void TQVMark::SetBelow(TQVViewStyle vs) {
    WriteByView(vs, MarkRec::ViewFlags, MarkRec::PartViewFlags, [&](size_t o) { FData.SetBit(o, 4, true); });
}

void TQVMark::SetFontSize(float size) {
    FData.SetSingle(MarkRec::FontSize, size);
    // An infinite or NaN size has no integer value, so its whole-point copy becomes 0. Otherwise
    // the copy is limited to a byte: 12.6 gives 13 and 300 gives 255, while the single keeps the
    // size as passed.
    const int64_t rounded = std::isfinite(size) ? Round(size) : 0;
    FData.SetU8(MarkRec::FontSizeRounded, static_cast<uint8_t>(std::clamp<int64_t>(rounded, 0, 255)));
}

void TQVMark::SetTextSize(int points) {
    // Clamping first makes the word, the single and the rounded byte agree: 300 is stored as 255
    // in all three.
    const int held = std::clamp(points, 0, 255);
    FData.SetI16(MarkRec::SymbolFontSize, static_cast<int16_t>(held));
    SetFontSize(static_cast<float>(held));
}

TQVKeyEntries TQVMark::KeyEntries() const {
    TQVKeyEntries entries{};
    // Both lengths bound the loop, so a mark without an extra block yields entries that are all
    // zero.
    for (size_t i = 0; i < entries.size() && i < FExtra.size(); ++i) entries[i] = FExtra[i];
    return entries;
}

// The slots are a stored result, not a live view. Setting the value, value word or second value
// does not refresh them, so call this again afterwards.
void TQVMark::CalcTupletSlots() { FSlots = TupletSlots(Value(), ValueWord(), FData.U8(MarkRec::SecondValue)); }

void TQVMark::SetAction(const TQVMarkAction* action) {
    // Stores a copy, and a null argument removes the action. The copy is complete before the old
    // record is released, so a mark's own Action() may be passed in.
    if (action) FAction = std::make_unique<TQVMarkAction>(*action);
    else FAction.reset();
}

// --- stream --------------------------------------------------------------------

void TQVMark::SaveToStream(TQVStream& stream) const {
    const uint8_t t = ItemType();
    const bool children = FChildItems.Count() > 0;
    // Sections are known by number. A section that does not apply to the type writes no bytes but
    // keeps its number, so the type tests and the order here must match ReadSections. The ninth
    // section is announced only when there are children.
    TQVBlockWriter block(stream, children ? 9 : 8);
    WriteRecordSection(stream, FData);
    if (MarkHasSlotArray(t)) {
        // Exactly Value() words are written because the reader takes its count from the value byte
        // in the record. Missing slots go out as 0: value 3 with two slots held writes those two
        // and a zero.
        for (int i = 0; i < Value(); ++i) stream.WriteU16(i < static_cast<int>(FSlots.size()) ? FSlots[i] : 0);
    } else if (MarkHasSecondTextFirst(t)) {
        WriteScoreString(stream, SecondText);
    }
    if (MarkHasEarlyText(t)) WriteScoreString(stream, Text);
    if (MarkHasLineStyleCopy(t)) stream.WriteU8(FData.U8(MarkRec::LineStyle));
    if (FAction) {
        stream.WriteU16(ActionLength);
        stream.WriteU8(FAction->Kind);
        stream.WriteU16(FAction->TargetKind);
        stream.WriteU32(FAction->PassCount);
        WriteScoreString(stream, FAction->TargetName);
    } else {
        // A zero length means no action; neither fixed bytes nor a name follow it.
        stream.WriteU16(0);
    }
    if (MarkHasExtraBlock(t))
        for (uint16_t i = 0; i < ExtraEntries; ++i) stream.WriteU16(i < FExtra.size() ? FExtra[i] : 0);
    if (MarkHasLateText(t)) WriteScoreString(stream, Text);
    // A volta writes an empty string here to keep the section in place. The reader discards this
    // section for a volta, so a second text taken from section 2 is not overwritten.
    WriteScoreString(stream, t == itVolta ? std::string() : SecondText);
    if (children) WriteChildItems(stream, &FChildItems);
    block.Finish();
}

void TQVMark::LoadFromStream(TQVStream& stream) {
    // Cleared ahead of the sections, so a block that lacks the record section still leaves the
    // mark flagged as loaded.
    FData.SetU8(MarkRec::CreationMarker, 0);
    ReadBlock(stream, [&](TQVBlockReader& block) { ReadSections(stream, block); });
    // Streams may carry only the whole-point size: a single of 0 with a rounded byte of 12 becomes
    // 12.0.
    if (FData.Single(MarkRec::FontSize) == 0.0f)
        FData.SetSingle(MarkRec::FontSize, static_cast<float>(FData.U8(MarkRec::FontSizeRounded)));
    // Must come after the whole block is read, because the conversions work on record values and
    // may replace Text.
    ApplyVersionFixups();
}

// Each section is read only if the block has it, so a shorter block leaves the later fields as
// they were. The record comes first because the slot count below is taken from it.
void TQVMark::ReadSections(TQVStream& stream, TQVBlockReader& block) {
    const uint8_t t = ItemType();
    const uint16_t version = StreamVersion();
    if (block.Has(1)) ReadRecordSection(stream, FData);
    if (block.Has(2)) {
        if (MarkHasSlotArray(t)) {
            const int count = Value();
            // Availability is checked before the vector is sized and filled, so a count the stream
            // cannot satisfy is dealt with first.
            stream.CheckAvailable(count, 2);
            FSlots.assign(count, 0);
            for (int i = 0; i < count; ++i) FSlots[i] = stream.ReadU16();
        } else if (MarkHasSecondTextFirst(t)) {
            ReadScoreString(stream, SecondText);
        }
    }
    if (block.Has(3) && MarkHasEarlyText(t)) ReadScoreString(stream, Text);
    if (block.Has(4) && MarkHasLineStyleCopy(t)) FData.SetU8(MarkRec::LineStyle, stream.ReadU8());
    if (block.Has(5)) {
        const uint16_t length = stream.ReadU16();
        if (length == 0) {
            FAction.reset();
        } else {
            stream.CheckAvailable(length);
            uint8_t bytes[ActionLength] = {};
            // A shorter record is accepted too, its missing bytes counting as zero: length 3 gives
            // Kind and TargetKind with PassCount 0. Length 10 takes 7 bytes and skips 3.
            const uint16_t taken = std::min(length, ActionLength);
            stream.ReadBuffer(bytes, taken);
            // A longer record from a newer writer: its surplus is skipped.
            stream.Skip(length - taken);
            auto action = std::make_unique<TQVMarkAction>();
            action->Kind = bytes[0];
            action->TargetKind = static_cast<uint16_t>(bytes[1] | (bytes[2] << 8));
            // The fields are little-endian. The top byte is widened to unsigned before its shift,
            // since shifting it by 24 as an int could run into the sign bit.
            action->PassCount = static_cast<uint32_t>(bytes[3] | (bytes[4] << 8) | (bytes[5] << 16)) |
                                (static_cast<uint32_t>(bytes[6]) << 24);
            FAction = std::move(action);
            ReadScoreString(stream, FAction->TargetName);
        }
    }
    // Time signatures carry their block from version 1093 on; a stream of
    // this build (version 0) carries it too.
    const bool extra = t == itKeySignature || (t == itTimeSignature && (version == 0 || version > 1092));
    // A time signature from an earlier stream keeps the zero block SetType gave it; trying to read
    // one would consume bytes of the sections that follow.
    if (block.Has(6) && extra) {
        stream.CheckAvailable(ExtraEntries, 2);
        FExtra.assign(ExtraEntries, 0);
        for (uint16_t i = 0; i < ExtraEntries; ++i) FExtra[i] = stream.ReadU16();
    }
    if (block.Has(7) && MarkHasLateText(t)) ReadScoreString(stream, Text);
    if (block.Has(8)) {
        // Read into a local because the string must be consumed for a volta as well, though its
        // SecondText is to stay unchanged.
        std::string second;
        ReadScoreString(stream, second);
        if (t != itVolta) SecondText = std::move(second);
    }
    if (block.Has(9)) {
        // Loaded children replace those already held instead of joining them.
        FChildItems.Clear();
        ReadChildItems(stream, this, version, &FChildItems);
    }
}

// Steps run from the oldest threshold to the newest, and one stream may pass through several.
// Version 0 is this build's own format and needs no conversion.
void TQVMark::ApplyVersionFixups() {
    const uint16_t version = StreamVersion();
    if (version == 0) return;
    const uint8_t t = ItemType();
    if (version <= 1031) {
        if (t == itTuplet) {
            FData.SetU8(MarkRec::LineStyle, 0);
            FData.SetI16(MarkRec::OffsetY, 0);
            FData.SetI16(MarkRec::Extent, 0);
        }
        if (t == itBarLine || t == itDynamic || IsRepeatSign(t) || t == itBarreBracket)
            FData.SetU8(MarkRec::LineStyle, 0);
        if (IsRepeatSign(t)) FData.SetI16(MarkRec::OffsetX, 0);
        if (t == itTimeSignature) {
            FData.SetU8(MarkRec::FontStyle, 1);
            FData.SetI16(MarkRec::OffsetX, 0);
        }
    }
    if (version < 1072) {
        if (t == itTempo || t == itSwing || t == itRehearsal)
            FData.SetI16(MarkRec::OffsetY, static_cast<int16_t>(FData.I16(MarkRec::OffsetY) - 46));
        if (t == itMeasureNumber)
            FData.SetI16(MarkRec::OffsetY, static_cast<int16_t>(FData.I16(MarkRec::OffsetY) - 120));
        // Bit 7 is what the hidden property reads, so a barre's old flag moves to bit 6: 0x80
        // becomes 0x40. Left alone, such a barre would read as hidden.
        if (t == itBarre && FData.Bit(MarkRec::ViewFlags, 7)) {
            FData.SetBit(MarkRec::ViewFlags, 6, true);
            FData.SetBit(MarkRec::ViewFlags, 7, false);
        }
        // The part fields are filled from the score fields only after the resets and shifts above,
        // so both hold converted values. A tempo mark from version 1050 with a vertical offset of
        // 10 ends at -36 in both.
        FData.SetI16(MarkRec::PartOffsetX, FData.I16(MarkRec::OffsetX));
        FData.SetI16(MarkRec::PartOffsetY, FData.I16(MarkRec::OffsetY));
        FData.SetI16(MarkRec::PartExtent, FData.I16(MarkRec::Extent));
        FData.SetI16(MarkRec::PartEndOffsetX, FData.I16(MarkRec::EndOffsetX));
        FData.SetI16(MarkRec::PartEndOffsetY, FData.I16(MarkRec::EndOffsetY));
        FData.SetU8(MarkRec::PartViewFlags, FData.U8(MarkRec::ViewFlags));
    }
    // Version 1072 itself is included here, unlike in the step before. Style 3 sets bits 0 and 1,
    // bold and italic, and Text receives the font name.
    if (version <= 1072 && t == itDynamic) {
        FData.SetU8(MarkRec::FontStyle, 3);
        Text = "Times New Roman";
    }
    if (version < 1095 && (t == itBarLine || IsRepeatSign(t))) FData.SetBit(MarkRec::ViewFlags, 6, true);
}

// --- property ids ------------------------------------------------------------

void TQVMark::GetPropertyIds(std::vector<int>& list) const {
    // Ids are appended, so what the list already holds stays. With run flag bit 3 set, the shared
    // size, color and hidden ids are left out.
    const bool reduced = (FRunFlags >> 3) & 1;
    const auto& own = MarkTypePropertyIds(ItemType(), Value(), reduced);
    list.insert(list.end(), own.begin(), own.end());
    if (!reduced) list.insert(list.end(), {piSize, piColor, piHidden});
}

// Several ids share one field, their meaning resting on the type: ValueWord serves length, volta
// measures, start number, staff lines and tempo. Nothing here checks that an id suits the mark, so
// callers should keep to those from GetPropertyIds. Unknown ids read as 0.
TQVVariant TQVMark::GetPropertyValue(TQVViewStyle vs, uint8_t id) const {
    const TQVRecord& r = FData;
    const uint8_t t = ItemType();
    constexpr size_t F = MarkRec::ViewFlags;
    constexpr size_t TF = MarkRec::TimeFlags;
    switch (id) {
    case piOffsetX: return GetOffsetX(vs);
    case piOffsetY: return GetOffsetY(vs);
    case piLength: case piVoltaMeasures: case piStartNumber: return r.U16(MarkRec::ValueWord);
    case piColor: return r.I32(MarkRec::Color);
    case piSymbolSet: return r.U8(MarkRec::SymbolSet);
    // A tempo mark's text is its wording; its font name is its second text.
    case piText: return t == itTempo ? SecondText : Text;
    case piFontSize: return static_cast<int32_t>(r.I16(MarkRec::SymbolFontSize));
    case piSize: {
        const uint8_t size = r.U8(MarkRec::SizePercent);
        // A stored 0 means no size was set and reads as 100 percent.
        return static_cast<uint8_t>(size == 0 ? 100 : size);
    }
    case piHidden: return static_cast<bool>((GetViewFlags(vs) >> 7) & 1);
    case piEndOffsetX: return GetEndOffsetX(vs);
    case piEndOffsetY: return GetEndOffsetY(vs);
    case piLineStyle: return r.U8(MarkRec::LineStyle);
    case piMarkFontSize: return static_cast<double>(r.Single(MarkRec::FontSize));
    case piBold: case piItalic: case piUnderline: case piStrikeOut: case piSmoothText:
        // The id's distance from piBold is the bit number, so these five ids must stay consecutive
        // and in the order of the style bits.
        return r.Bit(MarkRec::FontStyle, id - piBold);
    // The polarity differs by type: a tuplet's bit 0 set hides the bracket, while bit 6 set shows
    // it elsewhere. The setter mirrors this.
    case piBracketShown: return t == itTuplet ? !r.Bit(F, 0) : r.Bit(F, 6);
    case piNumberShown: return t == itOctaveLine ? !r.Bit(F, 0) : !r.Bit(F, 2);
    case piFullFormat: return r.Bit(F, 1);
    case piUpwards: return r.U8(MarkRec::Value) == 0;
    case piExtent: return r.I16(MarkRec::Extent);
    case piStaffLineCount: return r.U16(MarkRec::ValueWord); // capped when written
    case piTupletFlag3: return r.Bit(F, 3);
    case piBeatLength: {
        // The beat note code 0 (whole) .. 9; another code reads as a quarter.
        const uint8_t code = r.U8(MarkRec::Value);
        // Each code halves the length: 0 gives 512, 2 gives 128 and 9 gives 1.
        return static_cast<uint32_t>(code <= 9 ? 1u << (9 - code) : 128u);
    }
    case piBeatsPerMinute: return r.U16(MarkRec::ValueWord); // capped when written
    case piBeatDotted: return Bits(r, F, 4, 2) != 0;
    case piPlaceBelow: return static_cast<bool>(GetViewFlags(vs) & 1);
    // Kept in bits 4 and 5 of the part flags whatever the view; only the field value 2 reads as
    // bound.
    case piVoiceBound: return static_cast<uint8_t>(Bits(r, MarkRec::PartViewFlags, 4, 2) == 2 ? 1 : 0);
    case piOctaveFlag1: return !r.Bit(F, 1);
    case piBrackets: case piTimeViewStyle: return Bits(r, F, 2, 2);
    case piMultiRestFlag1: return r.Bit(F, 1);
    case piMultiRestStyle: return Bits(r, F, 4, 2);
    case piTimeFlag3: return r.Bit(TF, 3);
    case piTimeLayout: return static_cast<uint8_t>(Bits(r, TF, 0, 2));
    case piTimeFlag6: return !r.Bit(TF, 6);
    // Bit 6 takes precedence and stands for style 4, which the two-bit field, holding 0 to 3,
    // cannot express.
    case piNumberStyle: return static_cast<uint8_t>(r.Bit(F, 6) ? 4 : Bits(r, F, 0, 2));
    case piBorder: return t == itRehearsal ? Bits(r, F, 2, 2) : Bits(r, F, 4, 2);
    case piDigits: return Bits(r, F, 6, 1);
    case piViewFlag6: return r.Bit(F, 6);
    case piSecondNumber: {
        // The second number is stored as a distance from ValueWord: 120 with 20 reads as 140. A
        // tempo mark keeps it in SecondValue because its value byte already holds the beat code.
        const uint32_t second = t == itTempo ? r.U8(MarkRec::SecondValue) : r.U8(MarkRec::Value);
        return static_cast<uint32_t>(r.U16(MarkRec::ValueWord) + second);
    }
    case piSecondText: return SecondText;
    case piTextAlign: return static_cast<uint8_t>(Bits(r, MarkRec::TextAlign, 0, 4));
    case piTimeFlag7: return !r.Bit(TF, 7);
    case piSecondValue: return r.U8(MarkRec::SecondValue);
    default: return int32_t{0};
    }
}

void TQVMark::SetPropertyValue(TQVViewStyle vs, uint8_t id, const TQVVariant& value) {
    TQVRecord& r = FData;
    const uint8_t t = ItemType();
    constexpr size_t F = MarkRec::ViewFlags;
    constexpr size_t TF = MarkRec::TimeFlags;
    const int64_t n = VariantToInt(value);
    const bool b = VariantToBool(value);
    switch (id) {
    case piOffsetX: SetOffsetX(vs, static_cast<int16_t>(n)); break;
    case piOffsetY: SetOffsetY(vs, static_cast<int16_t>(n)); break;
    case piLength:
    case piVoltaMeasures:
    case piStartNumber:
        r.SetU16(MarkRec::ValueWord, static_cast<uint16_t>(n));
        break;
    case piColor: r.SetI32(MarkRec::Color, static_cast<int32_t>(n)); break;
    case piSymbolSet: r.SetU8(MarkRec::SymbolSet, static_cast<uint8_t>(n)); break;
    case piText: (t == itTempo ? SecondText : Text) = VariantToString(value); break;
    case piFontSize: SetTextSize(static_cast<int>(n)); break;
    case piSize: r.SetU8(MarkRec::SizePercent, static_cast<uint8_t>(n)); break;
    case piHidden:
        WriteByView(vs, MarkRec::ViewFlags, MarkRec::PartViewFlags, [&](size_t o) { r.SetBit(o, 7, b); });
        break;
    case piEndOffsetX: SetEndOffsetX(vs, static_cast<int16_t>(n)); break;
    case piEndOffsetY: SetEndOffsetY(vs, static_cast<int16_t>(n)); break;
    case piLineStyle: r.SetU8(MarkRec::LineStyle, static_cast<uint8_t>(n)); break;
    case piMarkFontSize: SetFontSize(static_cast<float>(VariantToFloat(value))); break;
    case piBold: case piItalic: case piUnderline: case piStrikeOut: case piSmoothText:
        r.SetBit(MarkRec::FontStyle, id - piBold, b);
        break;
    case piBracketShown:
        if (t == itTuplet) r.SetBit(F, 0, !b);
        else r.SetBit(F, 6, b);
        break;
    case piNumberShown:
        if (t == itOctaveLine) r.SetBit(F, 0, !b);
        else r.SetBit(F, 2, !b);
        break;
    case piFullFormat: case piMultiRestFlag1: r.SetBit(F, 1, b); break;
    case piUpwards: r.SetU8(MarkRec::Value, b ? 0 : 1); break;
    case piExtent: r.SetI16(MarkRec::Extent, static_cast<int16_t>(n)); break;
    case piStaffLineCount:
        r.SetU16(MarkRec::ValueWord, static_cast<uint16_t>(std::clamp<int64_t>(n, 0, 12)));
        break;
    case piTupletFlag3: r.SetBit(F, 3, b); break;
    case piBeatLength: {
        // The lower bound of 1 keeps the logarithm finite for zero or negative input, which ends
        // as code 9.
        const double v = static_cast<double>(std::max<int64_t>(n, 1));
        // Rounds to the nearest power of two on a log scale: 128 gives 9 - 7 = 2 and reads back as
        // 128, while 192 has a logarithm near 7.58, gives code 1 and reads back as 256.
        const uint8_t code = n > 512 ? 1 : static_cast<uint8_t>(std::clamp<int64_t>(9 - Round(std::log2(v)), 0, 9));
        r.SetU8(MarkRec::Value, code);
        break;
    }
    case piBeatsPerMinute:
        r.SetU16(MarkRec::ValueWord, static_cast<uint16_t>(std::clamp<int64_t>(n, 0, 512)));
        break;
    case piBeatDotted: SetBits(r, F, 4, 2, b ? 1 : 0); break;
    case piPlaceBelow:
        WriteByView(vs, MarkRec::ViewFlags, MarkRec::PartViewFlags, [&](size_t o) { r.SetBit(o, 0, b); });
        break;
    case piVoiceBound: SetBits(r, MarkRec::PartViewFlags, 4, 2, n == 1 ? 2 : 0); break;
    case piOctaveFlag1: r.SetBit(F, 1, !b); break;
    case piBrackets: case piTimeViewStyle: SetBits(r, F, 2, 2, static_cast<uint32_t>(n)); break;
    case piMultiRestStyle: SetBits(r, F, 4, 2, static_cast<uint32_t>(n)); break;
    case piTimeFlag3: r.SetBit(TF, 3, b); break;
    case piTimeLayout: SetBits(r, TF, 0, 2, static_cast<uint32_t>(n)); break;
    case piTimeFlag6: r.SetBit(TF, 6, !b); break;
    case piNumberStyle:
        // Both branches write both places. Bit 6 has to be cleared for styles 0 to 3, or the
        // getter would go on answering 4; negative input becomes 0.
        if (n > 3) {
            SetBits(r, F, 0, 2, 0);
            r.SetBit(F, 6, true);
        } else {
            r.SetBit(F, 6, false);
            SetBits(r, F, 0, 2, static_cast<uint32_t>(std::max<int64_t>(n, 0)));
        }
        break;
    case piBorder:
        if (t == itRehearsal) SetBits(r, F, 2, 2, static_cast<uint32_t>(n));
        else SetBits(r, F, 4, 2, static_cast<uint32_t>(n));
        break;
    case piDigits: r.SetBit(F, 6, n != 0); break;
    case piViewFlag6: r.SetBit(F, 6, b); break;
    case piSecondNumber: {
        if (t != itMeasureNumber && t != itTempo) break;
        const int64_t word = r.U16(MarkRec::ValueWord);
        // Set the first number before this one, since only the distance is kept: raising ValueWord
        // from 120 to 130 later moves a second number of 140 to 150. A number below the first is
        // stored as distance 0.
        const uint8_t diff = n < word ? 0 : static_cast<uint8_t>(n - word);
        r.SetU8(t == itTempo ? MarkRec::SecondValue : MarkRec::Value, diff);
        break;
    }
    case piSecondText: SecondText = VariantToString(value); break;
    case piTextAlign: SetBits(r, MarkRec::TextAlign, 0, 4, static_cast<uint32_t>(n)); break;
    case piTimeFlag7: r.SetBit(TF, 7, !b); break;
    case piSecondValue: r.SetU8(MarkRec::SecondValue, static_cast<uint8_t>(n)); break;
    default: break;
    }
}

// --- mark-taking forms of the music helpers ----------------------------------------

void GetKeyAccidental(const TQVMark& keyMark, int step, int& alteration, bool& isMajor) {
    // The flags come from the score field directly, so the answer does not depend on a view.
    GetKeyAccidental(keyMark.Value(), keyMark.KeyEntries(), keyMark.Data().U8(MarkRec::ViewFlags), step, alteration,
                     isMajor);
}

bool KeyHasAccidental(int step, const TQVMark& keyMark) {
    return KeyHasAccidental(step, keyMark.Value(), keyMark.KeyEntries());
}

// The second value byte is passed along as the tuplet's explicit base.
int GetTupletBase(const TQVMark& tuplet) { return GetTupletBase(tuplet.Value(), tuplet.Data().U8(MarkRec::SecondValue)); }

int VoltaMatches(const TQVMark& volta, int pass) { return VoltaMatches(volta.Value(), volta.SecondText, pass); }

int GetVoltaMaxNumber(const TQVMark& volta) { return GetVoltaMaxNumber(volta.Value(), volta.SecondText); }

int GetClefLineOffset(const TQVMark& clef) { return GetClefLineOffset(clef.Value(), 0, 0); }

} // namespace qv
