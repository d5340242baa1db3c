/*
 * Holds a text at a time position as a fixed-size record plus separate strings, further lines and
 * an optional play-order action. Loading and saving handle these as four sections in a fixed
 * order, and loading then repairs fields that older data lacks and asks for a new measurement.
 * Property access reads and writes the same record, and changes to the text or its font also clear
 * cached sizes or put a part name's offset back where needed. For term lookup the object offers
 * its own term record if it has one, or else its lines.
 */
#include "model/lyric.h"

#include "model/block.h"
#include "model/elementfields.h"
#include "platform/base/units.h"

namespace qv {

namespace {
// Streams below this version get their part-view offsets and flags from the score copy in
// LoadFromStream.
constexpr uint16_t LyricPartViewVersion = 1033;
// One byte of kind, two of target kind and four of pass count; the target name follows outside
// this length.
constexpr uint16_t ActionSize = 7;
} // namespace

// The record needs its size before the fields are written. A new text starts with Remeasure at 1,
// so the layout measures it before relying on the cached width and height.
TQVLyric::TQVLyric(TQVObject* owner) : TQVItem(owner) {
    FItemType = itLyric;
    SetDataSize(LyricRec::Size);
    FData.SetU8(LyricRec::Remeasure, 1);
    FData.SetI32(LyricRec::BackColor, 0xFFFFFF);
    FData.SetU8(LyricRec::BackSwitch, 1);
}

// Copies what is stored: type, record, text, lines and action. The run-time members, such as the
// syllable link, the term record and the block item, stay as they are in the target; the last two
// are uniquely owned and could not simply be shared.
void TQVLyric::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVLyric*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    SetType(other->ItemType());
    FData = other->FData;
    Text = other->Text;
    Lines = other->Lines;
    Action = other->Action;
}

int16_t TQVLyric::GetOffsetX(TQVViewStyle s) const { return GetViewI16(FData, s, LyricRec::OffsetX, LyricRec::PartOffsetX); }
int16_t TQVLyric::GetOffsetY(TQVViewStyle s) const { return GetViewI16(FData, s, LyricRec::OffsetY, LyricRec::PartOffsetY); }
void TQVLyric::SetOffsetX(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, LyricRec::OffsetX, LyricRec::PartOffsetX, v); }
void TQVLyric::SetOffsetY(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, LyricRec::OffsetY, LyricRec::PartOffsetY, v); }
uint8_t TQVLyric::GetViewFlags(TQVViewStyle s) const { return GetViewU8(FData, s, LyricRec::ViewFlags, LyricRec::PartViewFlags); }
void TQVLyric::SetViewFlags(TQVViewStyle s, uint8_t v) { SetViewU8(FData, s, LyricRec::ViewFlags, LyricRec::PartViewFlags, v); }

void TQVLyric::SetFontSize(float size) { SetSingleWithByte(FData, LyricRec::FontSize, LyricRec::FontSizeByte, size); }

// Uses vsAll so that the score and part copies are cleared together.
void TQVLyric::ResetNameOffset() {
    if (FItemType == itPartName) SetOffsetX(TQVViewStyle::vsAll, 0);
}

// Returns false and leaves both outputs untouched when there is no own record; the caller then has
// to go by TermLines.
bool TQVLyric::GetTermRecord(bool& relative, int& amount) const {
    if (!TermData) return false;
    const TQVTermAction action = TermData->Action();
    relative = action.Relative;
    amount = action.Value;
    return true;
}

// The main text comes first and is left out when empty, while empty entries of Lines are kept. A
// text with two further lines gives three entries.
std::vector<std::string> TQVLyric::TermLines() const {
    std::vector<std::string> lines;
    if (!Text.empty()) lines.push_back(Text);
    lines.insert(lines.end(), Lines.begin(), Lines.end());
    return lines;
}

// A length of 0 means no action, and then no target name follows either, so the method must return
// without reading one.
void ReadLyricAction(TQVStream& stream, std::optional<TQVLyricAction>& action) {
    const uint16_t length = stream.ReadU16();
    if (length == 0) {
        action.reset();
        return;
    }
    stream.CheckAvailable(length);
    // A shorter record leaves the rest 0; a longer one (a newer writer)
    // gives its first 7 bytes and the rest is passed over.
    uint8_t bytes[ActionSize] = {};
    // With a length of 10, 7 bytes are read and 3 skipped, which leaves the stream at the target
    // name. With a length of 3, kind and target kind are filled and the pass count stays 0.
    const uint16_t taken = std::min(length, ActionSize);
    stream.ReadBuffer(bytes, taken);
    stream.Skip(length - taken);
    TQVLyricAction a;
    a.Kind = bytes[0];
    // Multi-byte values are put together low byte first. The bytes 4, 1, 0, 12, 0, 0, 0 give kind
    // 4, target kind 1 and pass count 12, a jump to measure 12. The unsigned casts below keep the
    // shift by 24 out of the sign bit of an int.
    a.TargetKind = static_cast<uint16_t>(bytes[1] | (bytes[2] << 8));
    a.PassCount = static_cast<int32_t>(static_cast<uint32_t>(bytes[3]) | (static_cast<uint32_t>(bytes[4]) << 8) |
                                       (static_cast<uint32_t>(bytes[5]) << 16) |
                                       (static_cast<uint32_t>(bytes[6]) << 24));
    // The action has to be in place before the next line, which reads the name straight into it.
    action = std::move(a);
    ReadScoreString(stream, action->TargetName);
}

void WriteLyricAction(TQVStream& stream, const std::optional<TQVLyricAction>& action) {
    if (!action) {
        stream.WriteU16(0);
        return;
    }
    // The fields must add up to ActionSize and keep the order in which ReadLyricAction takes them
    // apart.
    stream.WriteU16(ActionSize);
    stream.WriteU8(action->Kind);
    stream.WriteU16(action->TargetKind);
    stream.WriteI32(action->PassCount);
    WriteScoreString(stream, action->TargetName);
}

// Sections are read in the order SaveToStream writes them. A section the block does not have
// leaves its member as it was.
void TQVLyric::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (block.Has(2)) ReadWideStringList(stream, Lines);
        if (block.Has(3)) ReadScoreString(stream, Text);
        if (block.Has(4)) ReadLyricAction(stream, Action);
        // For older streams the hidden bit is dropped first, then offsets and flags are copied to
        // the part view, so the text is visible in both. Flags of 0x89 become 0x09 in both copies.
        // Version 0 is left out.
        if (StreamVersion() != 0 && StreamVersion() < LyricPartViewVersion) {
            FData.SetBit(LyricRec::ViewFlags, 7, false);
            FData.SetI16(LyricRec::PartOffsetX, FData.I16(LyricRec::OffsetX));
            FData.SetI16(LyricRec::PartOffsetY, FData.I16(LyricRec::OffsetY));
            FData.SetU8(LyricRec::PartViewFlags, FData.U8(LyricRec::ViewFlags) & 0x7F);
        }
    });
    // A record may hold the size only in its byte, with the float still 0; a byte of 12 then gives
    // 12.0 points. If both are 0 the size stays 0.
    if (FData.Single(LyricRec::FontSize) == 0 && FData.U8(LyricRec::FontSizeByte) != 0)
        FData.SetSingle(LyricRec::FontSize, FData.U8(LyricRec::FontSizeByte));
    // Set after the record has been read, because the stored byte would otherwise overwrite it and
    // cached sizes from the file could be used unmeasured.
    FData.SetU8(LyricRec::Remeasure, 1);
}

void TQVLyric::SaveToStream(TQVStream& stream) const {
    // The count of 4 and the order of the writes belong together: the reader finds sections by
    // number.
    TQVBlockWriter block(stream, 4);
    WriteRecordSection(stream, FData);
    WriteWideStringList(stream, Lines);
    WriteScoreString(stream, Text);
    WriteLyricAction(stream, Action);
    block.Finish();
}

void TQVLyric::GetPropertyIds(std::vector<int>& list) const {
    // A style template offers the shared text settings, without those of a single placed text such
    // as length, colour and hidden.
    if (IsStyleTemplate(*this)) {
        list.insert(list.end(),
                    {piOffsetX, piOffsetY, piTextAlign, piText, piFontSize, piBold, piItalic, piUnderline,
                     piStrikeOut, piSmoothText, piVoiceBound, piBackSwitch, piBackColor});
        return;
    }
    list.insert(list.end(), {piOffsetX, piOffsetY, piTextAlign, piLength, piText, piFontSize, piBold,
                             piItalic, piUnderline, piStrikeOut, piSmoothText, piDrawFlags, piPlacementHigh,
                             piVoiceBound, piBackSwitch, piBackColor});
    // Verse, hyphen and verse number are offered for syllables only, not for expression texts or
    // part names.
    if (FItemType == itLyric) list.insert(list.end(), {piVerse, piBlockFlag, piNumberShown});
    list.insert(list.end(), {piColor, piHidden});
}

TQVVariant TQVLyric::GetPropertyValue(TQVViewStyle vs, uint8_t id) const {
    switch (id) {
    case piOffsetX: return GetOffsetX(vs);
    case piOffsetY: return GetOffsetY(vs);
    case piLength: return FData.U16(LyricRec::Extender);
    case piColor: return FData.I32(LyricRec::Color);
    case piText: return Text;
    case piHidden: return (GetViewFlags(vs) & 0x80) != 0;
    case piBackColor: return FData.I32(LyricRec::BackColor);
    case piBackSwitch: return FData.U8(LyricRec::BackSwitch);
    // The five ids must be consecutive and in the order of the FontStyle bits, because the
    // difference from piBold is the bit number: bold is bit 0, smooth bit 4. SetPropertyValue
    // relies on the same order.
    case piBold: case piItalic: case piUnderline: case piStrikeOut: case piSmoothText:
        return FData.Bit(LyricRec::FontStyle, id - piBold);
    case piFontSize: return static_cast<double>(FontSize());
    case piNumberShown: return FData.Bit(LyricRec::PartViewFlags, 4);
    case piVoiceBound:
        return static_cast<uint8_t>(GetBits(FData, LyricRec::PartViewFlags, 3, 4) == 2 ? 1 : 0);
    // Stored from 0 but shown from 1, so a stored 0 reads as verse 1.
    case piVerse: return static_cast<uint32_t>(FData.U8(LyricRec::Verse) + 1);
    case piBlockFlag: return FData.Bit(LyricRec::ViewFlags, 0);
    case piDrawFlags: return static_cast<uint32_t>(GetBits(FData, LyricRec::ViewFlags, 3, 4));
    case piPlacementLow: return GetBits(FData, LyricRec::Nibbles, 0x0F, 0);
    case piPlacementHigh: return static_cast<uint32_t>(GetBits(FData, LyricRec::Nibbles, 0x0F, 4));
    case piTextAlign: return GetBits(FData, LyricRec::Alignment, 0x0F, 0);
    default: return {};
    }
}

void TQVLyric::SetPropertyValue(TQVViewStyle vs, uint8_t id, const TQVVariant& value) {
    // Converted once for the numeric cases; text, switches and font size convert the value
    // themselves.
    const int64_t n = VariantToInt(value);
    switch (id) {
    case piOffsetX: SetOffsetX(vs, static_cast<int16_t>(n)); break;
    case piOffsetY: SetOffsetY(vs, static_cast<int16_t>(n)); break;
    case piLength: FData.SetU16(LyricRec::Extender, static_cast<uint16_t>(n)); break;
    case piColor: FData.SetI32(LyricRec::Color, static_cast<int32_t>(n)); break;
    case piText:
        Text = VariantToString(value);
        ResetNameOffset();
        break;
    case piHidden:
        SetViewBit(FData, vs, LyricRec::ViewFlags, LyricRec::PartViewFlags, 7, VariantToBool(value));
        break;
    case piBackColor: FData.SetI32(LyricRec::BackColor, static_cast<int32_t>(n)); break;
    case piBackSwitch: FData.SetU8(LyricRec::BackSwitch, static_cast<uint8_t>(n)); break;
    case piBold: case piItalic: case piUnderline: case piStrikeOut: case piSmoothText:
        FData.SetBit(LyricRec::FontStyle, id - piBold, VariantToBool(value));
        // Bold, italic and smoothing put a part name's offset back to 0; underline and strike-out
        // leave it alone.
        if (id == piBold || id == piItalic || id == piSmoothText) ResetNameOffset();
        break;
    case piFontSize: {
        const double size = VariantToFloat(value);
        // A negative size is stored as 0. The cached width and height belong to the old size, so
        // both are cleared with it.
        SetFontSize(size < 0 ? 0.0f : static_cast<float>(size));
        FData.SetU16(LyricRec::WidthCache, 0);
        FData.SetU16(LyricRec::HeightCache, 0);
        ResetNameOffset();
        break;
    }
    case piNumberShown:
        FData.SetBit(LyricRec::PartViewFlags, 4, VariantToBool(value));
        // Showing or hiding the number changes the width but not the height, so only the width
        // cache is cleared.
        FData.SetU16(LyricRec::WidthCache, 0);
        break;
    case piVoiceBound: SetBits(FData, LyricRec::PartViewFlags, 3, 4, n == 1 ? 2 : 0); break;
    // Turns the shown verse back into the stored one: 3 is stored as 2, and anything below 1 as 0,
    // the first verse.
    case piVerse: FData.SetU8(LyricRec::Verse, static_cast<uint8_t>(n < 1 ? 0 : n - 1)); break;
    case piBlockFlag: FData.SetBit(LyricRec::ViewFlags, 0, VariantToBool(value)); break;
    case piDrawFlags: SetBits(FData, LyricRec::ViewFlags, 3, 4, static_cast<uint32_t>(n)); break;
    case piPlacementLow: SetBits(FData, LyricRec::Nibbles, 0x0F, 0, static_cast<uint32_t>(n)); break;
    case piPlacementHigh: SetBits(FData, LyricRec::Nibbles, 0x0F, 4, static_cast<uint32_t>(n)); break;
    case piTextAlign: SetBits(FData, LyricRec::Alignment, 0x0F, 0, static_cast<uint32_t>(n)); break;
    default: break;
    }
}

} // namespace qv
