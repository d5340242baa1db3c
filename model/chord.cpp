/*
 * Keeps the data of two score items, a chord symbol and a chord diagram, and moves it between
 * memory, the stream and the property interface. Fixed-size fields sit in the byte record FData,
 * while the chord record, segments, fret flags and string entries live in lists beside it. Both
 * classes store a chord as a fitted copy of the bytes they are handed, but only the symbol asks
 * the score for display segments. In the diagram, FData holds the counts and the two lists must
 * follow them, so the counts are set or loaded before the entries.
 */
#include "model/chord.h"

#include "model/block.h"
#include "model/elementfields.h"
#include "model/routines.h"
#include "model/score.h"

#include <algorithm>

namespace qv {

namespace {
// Streams with a nonzero version below this get their part-view fields filled from the score-view
// fields after loading.
constexpr uint16_t ChordPartViewVersion = 1033;
constexpr uint16_t FormatBytes = 5;

// Fits the bytes to the length they announce, with a floor of two so that both length bytes exist.
// For example 3, 1, 7, 8 announces six bytes and gains two zeros, 1, 0, 7, 8 announces three and
// loses the last, and an empty span becomes 0, 0.
TQVChordRecord CopyChordRecord(std::span<const uint8_t> record) {
    TQVChordRecord copy(std::max<size_t>(ChordRecordSize(record), 2), 0);
    std::copy_n(record.begin(), std::min(record.size(), copy.size()), copy.begin());
    return copy;
}
} // namespace

// The length is checked against the stream before the record changes. Length 0 clears a record
// held earlier. The bytes are kept as read, without the fitting that SetChordData applies.
void ReadChordRecordSection(TQVStream& stream, std::optional<TQVChordRecord>& record) {
    const uint16_t length = stream.ReadU16();
    stream.CheckAvailable(length);
    if (length == 0) {
        record.reset();
        return;
    }
    record = stream.ReadBytes(length);
}

// The length field has 16 bits, so the size is capped at 65535 and just that many bytes follow. A
// missing record and an empty one both write length 0, so an empty one reads back as missing.
void WriteChordRecordSection(TQVStream& stream, const std::optional<TQVChordRecord>& record) {
    const size_t length = record ? std::min<size_t>(record->size(), 0xFFFF) : 0;
    stream.WriteU16(static_cast<uint16_t>(length));
    if (length) stream.WriteBuffer(record->data(), length);
}

// --- TQVChord ----------------------------------------------------------------

TQVChord::TQVChord(TQVObject* owner) : TQVItem(owner) {
    FItemType = itChordSymbol;
    SetDataSize(ChordRec::Size);
    FData.SetU8(ChordRec::SizePercent, 100);
}

// A source of another class is left to the base class. The score's GetChordText is not called
// here, so the copied segments stand until SetChordData runs on the copy.
void TQVChord::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVChord*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    SetType(other->ItemType());
    FData = other->FData;
    FontName = other->FontName;
    FChordData = other->FChordData;
    // The copy keeps the segments' texts and their format bytes, so that it
    // is drawn like its source before the chord text is asked again.
    Segments.clear();
    for (const TQVChordToken& s : other->Segments) {
        TQVChordToken copy = s;
        // Placement belongs to the layout of the source item, so the copy starts at zero until it
        // is laid out itself.
        copy.XStart = copy.Y = copy.XEnd = 0;
        Segments.push_back(std::move(copy));
    }
}

// The record is stored first because the handler is given the stored, fitted copy. Without a score
// or a handler the segments stay as they are.
void TQVChord::SetChordData(std::span<const uint8_t> record) {
    FChordData = CopyChordRecord(record);
    if (TQVScore* score = ItemScore(this); score && score->GetChordText)
        score->GetChordText(this, *FChordData, Segments);
}

// Creates an empty record when there is none; added bytes are 0. The two length bytes are not
// adjusted to the new size, and the segments are not rebuilt.
void TQVChord::ResizeChordData(size_t size) {
    if (!FChordData) FChordData.emplace();
    FChordData->resize(size, 0);
}

// These accessors hand over both the score and the part offset of a field, and the view style
// selects the one used.
int16_t TQVChord::GetOffsetX(TQVViewStyle s) const { return GetViewI16(FData, s, ChordRec::OffsetX, ChordRec::PartOffsetX); }
int16_t TQVChord::GetOffsetY(TQVViewStyle s) const { return GetViewI16(FData, s, ChordRec::OffsetY, ChordRec::PartOffsetY); }
void TQVChord::SetOffsetX(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, ChordRec::OffsetX, ChordRec::PartOffsetX, v); }
void TQVChord::SetOffsetY(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, ChordRec::OffsetY, ChordRec::PartOffsetY, v); }
uint8_t TQVChord::GetViewFlags(TQVViewStyle s) const { return GetViewU8(FData, s, ChordRec::ViewFlags, ChordRec::PartViewFlags); }
void TQVChord::SetViewFlags(TQVViewStyle s, uint8_t v) { SetViewU8(FData, s, ChordRec::ViewFlags, ChordRec::PartViewFlags, v); }

// Segments are appended to the list, so an item that already has some needs FreeSegments before it
// is loaded again.
void TQVChord::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (block.Has(2)) {
            const uint16_t count = stream.ReadU16();
            // Each segment takes at least its length and its string's count.
            stream.CheckAvailable(count, 4);
            for (uint16_t i = 0; i < count; ++i) {
                const uint16_t length = stream.ReadU16();
                stream.CheckAvailable(length);
                uint8_t format[FormatBytes] = {};
                // Accepts format data of another length: with 3 bytes the last two stay 0, with 8
                // the first five are used and three skipped. Either way the stream ends up at the
                // segment's text.
                const uint16_t taken = std::min(length, FormatBytes);
                stream.ReadBuffer(format, taken);
                stream.Skip(length - taken);
                TQVChordToken segment;
                segment.SetFormat(format);
                ReadScoreString(stream, segment.Text);
                Segments.push_back(std::move(segment));
            }
        }
        if (block.Has(3)) ReadChordRecordSection(stream, FChordData);
        if (block.Has(4)) ReadScoreString(stream, FontName);
        // Runs after the sections, since it copies from the loaded record. Version 1032 takes the
        // score view's offsets and flags for the parts, 1033 keeps its own, and version 0 is left
        // alone.
        if (StreamVersion() != 0 && StreamVersion() < ChordPartViewVersion) {
            FData.SetI16(ChordRec::PartOffsetX, FData.I16(ChordRec::OffsetX));
            FData.SetI16(ChordRec::PartOffsetY, FData.I16(ChordRec::OffsetY));
            FData.SetU8(ChordRec::PartViewFlags, FData.U8(ChordRec::ViewFlags));
        }
    });
}

// The four sections must keep the order and numbers that LoadFromStream tests with Has.
void TQVChord::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 4);
    WriteRecordSection(stream, FData);
    // The count is a 16-bit field; the loop uses the same capped value so that count and segments
    // agree.
    const size_t count = std::min<size_t>(Segments.size(), 0xFFFF);
    stream.WriteU16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        uint8_t format[FormatBytes];
        Segments[i].GetFormat(format);
        stream.WriteU16(FormatBytes);
        stream.WriteBuffer(format, FormatBytes);
        WriteScoreString(stream, Segments[i].Text);
    }
    WriteChordRecordSection(stream, FChordData);
    WriteScoreString(stream, FontName);
    block.Finish();
}

void TQVChord::GetPropertyIds(std::vector<int>& list) const {
    AddPropertyIds(*this, list,
                   {piOffsetX, piOffsetY, piTextAlign, piText, piFontSize, piBold, piItalic, piUnderline,
                    piStrikeOut, piSmoothText, piBrackets, piSize, piColor, piHidden},
                   10);
}

TQVVariant TQVChord::GetPropertyValue(TQVViewStyle vs, uint8_t id) const {
    switch (id) {
    case piOffsetX: return GetOffsetX(vs);
    case piOffsetY: return GetOffsetY(vs);
    case piColor: return FData.I32(ChordRec::Color);
    case piText: return FontName;
    case piSize: {
        const uint8_t size = FData.U8(ChordRec::SizePercent);
        // A stored 0 is reported as 100. The cast keeps the value a uint8_t, as the conditional
        // alone would yield an int.
        return static_cast<uint8_t>(size == 0 ? 100 : size);
    }
    case piHidden: return (GetViewFlags(vs) & 0x80) != 0;
    case piBold: case piItalic: case piUnderline: case piStrikeOut: case piSmoothText:
        // The id's distance from piBold is the bit number, so these five ids must stay consecutive
        // and in the order of the style bits.
        return FData.Bit(ChordRec::FontStyle, id - piBold);
    case piFontSize: return FData.U8(ChordRec::FontSize);
    // Mask 3 and shift 2 select bits 2 and 3: flags 0x88 give 2. The score view's byte is read
    // whatever the view style, unlike piHidden.
    case piBrackets: return static_cast<uint32_t>(GetBits(FData, ChordRec::ViewFlags, 3, 2));
    case piTextAlign: return GetBits(FData, ChordRec::Alignment, 0x0F, 0);
    default: return {};
    }
}

// Numbers are narrowed to the field's width without a range check, so a size of 300 is stored as
// 44. Unknown ids are ignored.
void TQVChord::SetPropertyValue(TQVViewStyle vs, uint8_t id, const TQVVariant& value) {
    const int64_t n = VariantToInt(value);
    switch (id) {
    case piOffsetX: SetOffsetX(vs, static_cast<int16_t>(n)); break;
    case piOffsetY: SetOffsetY(vs, static_cast<int16_t>(n)); break;
    case piColor: FData.SetI32(ChordRec::Color, static_cast<int32_t>(n)); break;
    case piText: FontName = VariantToString(value); break;
    case piSize: FData.SetU8(ChordRec::SizePercent, static_cast<uint8_t>(n)); break;
    case piHidden:
        SetViewBit(FData, vs, ChordRec::ViewFlags, ChordRec::PartViewFlags, 7, VariantToBool(value));
        break;
    case piBold: case piItalic: case piUnderline: case piStrikeOut: case piSmoothText:
        FData.SetBit(ChordRec::FontStyle, id - piBold, VariantToBool(value));
        break;
    case piFontSize: FData.SetU8(ChordRec::FontSize, static_cast<uint8_t>(n)); break;
    case piBrackets: SetBits(FData, ChordRec::ViewFlags, 3, 2, static_cast<uint32_t>(n)); break;
    case piTextAlign: SetBits(FData, ChordRec::Alignment, 0x0F, 0, static_cast<uint32_t>(n)); break;
    default: break;
    }
}

// --- TQVFrame ----------------------------------------------------------------

TQVFrame::TQVFrame(TQVObject* owner) : TQVItem(owner) {
    FItemType = itChordFrame;
    SetDataSize(FrameRec::Size);
    FData.SetU8(FrameRec::FretCount, 24);
    FData.SetU8(FrameRec::FretRows, 5);
    // One flag for each of the five rows set above, so list and record agree from the start.
    FFretFlags.assign(5, 0);
}

void TQVFrame::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVFrame*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    SetType(other->ItemType());
    FData = other->FData;
    FChordData = other->FChordData;
    FFretFlags = other->FFretFlags;
    FStrings = other->FStrings;
    // Brings both lists to the counts in the copied record, should the source's lists differ from
    // them; new entries are zero.
    FFretFlags.resize(FretRowCount(), 0);
    FStrings.resize(StringCount(), TStringEntry{});
    Text = other->Text;
}

// The counts go first because SetStringEntry and SetFretFlag ignore indexes beyond them. Strings
// or rows that the source's lists lack are written as zeros, which also clears what the item held
// before.
void TQVFrame::AssignGuitarFrame(const TQVGuitarFrame& frame) {
    FData.SetU8(FrameRec::FretCount, frame.FretCount);
    FData.SetU8(FrameRec::FirstFret, frame.FirstFret);
    SetStringCount(frame.StringCount);
    SetFretRowCount(frame.FretRows);
    for (int i = 0; i < StringCount(); ++i) {
        const TQVGuitarFrame::TString s = i < static_cast<int>(frame.Strings.size()) ? frame.Strings[i]
                                                                                     : TQVGuitarFrame::TString{};
        // The fret goes before the finger here, as the setter takes byte 2 before byte 1. Note 40,
        // finger 3, fret 2 is passed as 40, 2, 3 and stored as 40, 3, 2.
        SetStringEntry(i, s.Note, s.Fret, s.Finger);
    }
    for (int r = 0; r < FretRowCount(); ++r)
        SetFretFlag(r, r < static_cast<int>(frame.FretFlags.size()) ? frame.FretFlags[r] : 0);
    // An empty chord has to be reset here, since SetChordData would store the two-byte record 0, 0
    // instead.
    if (frame.Chord.empty()) FChordData.reset();
    else SetChordData(frame.Chord);
}

void TQVFrame::SetChordData(std::span<const uint8_t> record) { FChordData = CopyChordRecord(record); }

void TQVFrame::SetStringCount(uint8_t count) {
    // The list size is compared too, so that a list out of step with the record is still resized
    // when the count is unchanged.
    if (count == StringCount() && FStrings.size() == count) return;
    FData.SetU8(FrameRec::StringCount, count);
    FStrings.resize(count, TStringEntry{});
}

void TQVFrame::SetFretRowCount(uint8_t count) {
    if (count == FretRowCount() && FFretFlags.size() == count) return;
    FData.SetU8(FrameRec::FretRows, count);
    // Rows that remain keep their flags, new ones start at 0 and the flags of dropped rows are
    // lost.
    FFretFlags.resize(count, 0);
}

TQVFrame::TStringEntry TQVFrame::GetStringEntry(int index) const {
    if (FStrings.empty()) return TStringEntry{};
    // A bad index reads the first entry, while SetStringEntry ignores it, so a read that succeeds
    // does not prove the index valid.
    if (index < 0 || index >= static_cast<int>(FStrings.size())) index = 0;
    return FStrings[index];
}

void TQVFrame::SetStringEntry(int index, uint8_t byte0, uint8_t byte2, uint8_t byte1) {
    if (index < 0 || index >= StringCount() || index >= static_cast<int>(FStrings.size())) return;
    FStrings[index] = {byte0, byte1, byte2};
}

uint8_t TQVFrame::GetFretFlag(int row) const {
    if (FFretFlags.empty()) return 0;
    if (row < 0 || row >= static_cast<int>(FFretFlags.size())) row = 0;
    return FFretFlags[row];
}

void TQVFrame::SetFretFlag(int row, uint8_t value) {
    // Checked against both the record's count and the list, as either may be the shorter one.
    if (row < 0 || row >= FretRowCount() || row >= static_cast<int>(FFretFlags.size())) return;
    FFretFlags[row] = value;
}

int16_t TQVFrame::GetOffsetX(TQVViewStyle s) const { return GetViewI16(FData, s, FrameRec::OffsetX, FrameRec::PartOffsetX); }
int16_t TQVFrame::GetOffsetY(TQVViewStyle s) const { return GetViewI16(FData, s, FrameRec::OffsetY, FrameRec::PartOffsetY); }
void TQVFrame::SetOffsetX(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, FrameRec::OffsetX, FrameRec::PartOffsetX, v); }
void TQVFrame::SetOffsetY(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, FrameRec::OffsetY, FrameRec::PartOffsetY, v); }
uint8_t TQVFrame::GetViewFlags(TQVViewStyle s) const { return GetViewU8(FData, s, FrameRec::ViewFlags, FrameRec::PartViewFlags); }

void TQVFrame::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        // Sections 3 and 4 carry no counts of their own, so the lists must be sized from the
        // record before they are read. Six strings, for instance, mean exactly 18 bytes in section
        // 4.
        FFretFlags.resize(FretRowCount(), 0);
        FStrings.resize(StringCount(), TStringEntry{});
        if (block.Has(2)) ReadChordRecordSection(stream, FChordData);
        if (block.Has(3)) {
            stream.CheckAvailable(FFretFlags.size());
            if (!FFretFlags.empty()) stream.ReadBuffer(FFretFlags.data(), FFretFlags.size());
        }
        if (block.Has(4)) {
            stream.CheckAvailable(FStrings.size(), 3);
            for (TStringEntry& e : FStrings) stream.ReadBuffer(e.data(), 3);
        }
        if (block.Has(5)) ReadScoreString(stream, Text);
        // Same fallback as for the chord symbol, on the diagram's own record offsets.
        if (StreamVersion() != 0 && StreamVersion() < ChordPartViewVersion) {
            FData.SetI16(FrameRec::PartOffsetX, FData.I16(FrameRec::OffsetX));
            FData.SetI16(FrameRec::PartOffsetY, FData.I16(FrameRec::OffsetY));
            FData.SetU8(FrameRec::PartViewFlags, FData.U8(FrameRec::ViewFlags));
        }
    });
}

void TQVFrame::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 5);
    WriteRecordSection(stream, FData);
    WriteChordRecordSection(stream, FChordData);
    // As many flags and entries as the record's counts say.
    for (int r = 0; r < FretRowCount(); ++r) stream.WriteU8(r < static_cast<int>(FFretFlags.size()) ? FFretFlags[r] : 0);
    for (int i = 0; i < StringCount(); ++i) {
        // An entry missing from the list is written as three zeros; leaving it out would shift
        // what follows, because the reader relies on the record's count.
        const TStringEntry e = i < static_cast<int>(FStrings.size()) ? FStrings[i] : TStringEntry{};
        stream.WriteBuffer(e.data(), 3);
    }
    WriteScoreString(stream, Text);
    block.Finish();
}

void TQVFrame::GetPropertyIds(std::vector<int>& list) const {
    AddPropertyIds(
        *this, list,
        {piOffsetX, piOffsetY, piText, piBold, piItalic, piUnderline, piStrikeOut, piSmoothText, piSize}, 8);
}

TQVVariant TQVFrame::GetPropertyValue(TQVViewStyle vs, uint8_t id) const {
    switch (id) {
    case piOffsetX: return GetOffsetX(vs);
    case piOffsetY: return GetOffsetY(vs);
    case piText: return Text;
    // Returned as stored; a 0 is not turned into 100 as it is for the chord symbol.
    case piSize: return FData.U8(FrameRec::SizePercent);
    case piBold: case piItalic: case piUnderline: case piStrikeOut: case piSmoothText:
        return FData.Bit(FrameRec::FontStyle, id - piBold);
    default: return {};
    }
}

void TQVFrame::SetPropertyValue(TQVViewStyle vs, uint8_t id, const TQVVariant& value) {
    switch (id) {
    case piOffsetX: SetOffsetX(vs, static_cast<int16_t>(VariantToInt(value))); break;
    case piOffsetY: SetOffsetY(vs, static_cast<int16_t>(VariantToInt(value))); break;
    case piText: Text = VariantToString(value); break;
    case piSize: FData.SetU8(FrameRec::SizePercent, static_cast<uint8_t>(VariantToInt(value))); break;
    case piBold: case piItalic: case piUnderline: case piStrikeOut: case piSmoothText:
        // Uses the same distance from piBold as the getter, so both depend on the order of the
        // ids.
        FData.SetBit(FrameRec::FontStyle, id - piBold, VariantToBool(value));
        break;
    default: break;
    }
}

} // namespace qv
