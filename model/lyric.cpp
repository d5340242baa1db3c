#include "model/lyric.h"

#include "model/block.h"
#include "model/elementfields.h"
#include "platform/base/units.h"

namespace qv {

namespace {
constexpr uint16_t PartViewVersion = 1033;
constexpr uint16_t ActionSize = 7;
} // namespace

TQVLyric::TQVLyric(TQVObject* owner) : TQVItem(owner) {
    FItemType = LyricType::Syllable;
    SetDataSize(LyricRec::Size);
    FData.SetU8(LyricRec::Remeasure, 1);
    FData.SetI32(LyricRec::BackColor, 0xFFFFFF);
    FData.SetU8(LyricRec::BackSwitch, 1);
}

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

void TQVLyric::ResetNameOffset() {
    if (FItemType == LyricType::PartName) SetOffsetX(TQVViewStyle::vsAll, 0);
}

std::vector<std::string> TQVLyric::TermLines() const {
    std::vector<std::string> lines;
    if (!Text.empty()) lines.push_back(Text);
    lines.insert(lines.end(), Lines.begin(), Lines.end());
    return lines;
}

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
    const uint16_t taken = std::min(length, ActionSize);
    stream.ReadBuffer(bytes, taken);
    stream.Skip(length - taken);
    TQVLyricAction a;
    a.Kind = bytes[0];
    a.TargetKind = static_cast<uint16_t>(bytes[1] | (bytes[2] << 8));
    a.PassCount = static_cast<int32_t>(static_cast<uint32_t>(bytes[3]) | (static_cast<uint32_t>(bytes[4]) << 8) |
                                       (static_cast<uint32_t>(bytes[5]) << 16) |
                                       (static_cast<uint32_t>(bytes[6]) << 24));
    action = std::move(a);
    ReadScoreString(stream, action->TargetName);
}

void WriteLyricAction(TQVStream& stream, const std::optional<TQVLyricAction>& action) {
    if (!action) {
        stream.WriteU16(0);
        return;
    }
    stream.WriteU16(ActionSize);
    stream.WriteU8(action->Kind);
    stream.WriteU16(action->TargetKind);
    stream.WriteI32(action->PassCount);
    WriteScoreString(stream, action->TargetName);
}

void TQVLyric::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (block.Has(2)) ReadWideStringList(stream, Lines);
        if (block.Has(3)) ReadScoreString(stream, Text);
        if (block.Has(4)) ReadLyricAction(stream, Action);
        if (StreamVersion() != 0 && StreamVersion() < PartViewVersion) {
            FData.SetBit(LyricRec::ViewFlags, 7, false);
            FData.SetI16(LyricRec::PartOffsetX, FData.I16(LyricRec::OffsetX));
            FData.SetI16(LyricRec::PartOffsetY, FData.I16(LyricRec::OffsetY));
            FData.SetU8(LyricRec::PartViewFlags, FData.U8(LyricRec::ViewFlags) & 0x7F);
        }
    });
    if (FData.Single(LyricRec::FontSize) == 0 && FData.U8(LyricRec::FontSizeByte) != 0)
        FData.SetSingle(LyricRec::FontSize, FData.U8(LyricRec::FontSizeByte));
    FData.SetU8(LyricRec::Remeasure, 1);
}

void TQVLyric::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 4);
    WriteRecordSection(stream, FData);
    WriteWideStringList(stream, Lines);
    WriteScoreString(stream, Text);
    WriteLyricAction(stream, Action);
    block.Finish();
}

void TQVLyric::GetPropertyIds(std::vector<int>& list) const {
    if (IsStyleTemplate(*this)) {
        list.insert(list.end(), {1, 2, 98, 8, 31, 25, 26, 27, 28, 29, 70, 23, 21});
        return;
    }
    list.insert(list.end(), {1, 2, 98, 5, 8, 31, 25, 26, 27, 28, 29, 85, 87, 70, 23, 21});
    if (FItemType == LyricType::Syllable) list.insert(list.end(), {72, 73, 43});
    list.insert(list.end(), {6, 11});
}

TQVVariant TQVLyric::GetPropertyValue(TQVViewStyle vs, uint8_t id) const {
    switch (id) {
    case 1: return GetOffsetX(vs);
    case 2: return GetOffsetY(vs);
    case 5: return FData.U16(LyricRec::Extender);
    case 6: return FData.I32(LyricRec::Color);
    case 8: return Text;
    case 11: return (GetViewFlags(vs) & 0x80) != 0;
    case 21: return FData.I32(LyricRec::BackColor);
    case 23: return FData.U8(LyricRec::BackSwitch);
    case 25: case 26: case 27: case 28: case 29: return FData.Bit(LyricRec::FontStyle, id - 25);
    case 31: return static_cast<double>(FontSize());
    case 43: return FData.Bit(LyricRec::PartViewFlags, 4);
    case 70: return static_cast<uint8_t>(GetBits(FData, LyricRec::PartViewFlags, 3, 4) == 2 ? 1 : 0);
    case 72: return static_cast<uint32_t>(FData.U8(LyricRec::Verse) + 1);
    case 73: return FData.Bit(LyricRec::ViewFlags, 0);
    case 85: return static_cast<uint32_t>(GetBits(FData, LyricRec::ViewFlags, 3, 4));
    case 86: return GetBits(FData, LyricRec::Nibbles, 0x0F, 0);
    case 87: return static_cast<uint32_t>(GetBits(FData, LyricRec::Nibbles, 0x0F, 4));
    case 98: return GetBits(FData, LyricRec::Alignment, 0x0F, 0);
    default: return {};
    }
}

void TQVLyric::SetPropertyValue(TQVViewStyle vs, uint8_t id, const TQVVariant& value) {
    const int64_t n = VariantToInt(value);
    switch (id) {
    case 1: SetOffsetX(vs, static_cast<int16_t>(n)); break;
    case 2: SetOffsetY(vs, static_cast<int16_t>(n)); break;
    case 5: FData.SetU16(LyricRec::Extender, static_cast<uint16_t>(n)); break;
    case 6: FData.SetI32(LyricRec::Color, static_cast<int32_t>(n)); break;
    case 8:
        Text = VariantToString(value);
        ResetNameOffset();
        break;
    case 11: SetViewBit(FData, vs, LyricRec::ViewFlags, LyricRec::PartViewFlags, 7, VariantToBool(value)); break;
    case 21: FData.SetI32(LyricRec::BackColor, static_cast<int32_t>(n)); break;
    case 23: FData.SetU8(LyricRec::BackSwitch, static_cast<uint8_t>(n)); break;
    case 25: case 26: case 27: case 28: case 29:
        FData.SetBit(LyricRec::FontStyle, id - 25, VariantToBool(value));
        if (id == 25 || id == 26 || id == 29) ResetNameOffset();
        break;
    case 31: {
        const double size = VariantToFloat(value);
        SetFontSize(size < 0 ? 0.0f : static_cast<float>(size));
        FData.SetU16(LyricRec::WidthCache, 0);
        FData.SetU16(LyricRec::HeightCache, 0);
        ResetNameOffset();
        break;
    }
    case 43:
        FData.SetBit(LyricRec::PartViewFlags, 4, VariantToBool(value));
        FData.SetU16(LyricRec::WidthCache, 0);
        break;
    case 70: SetBits(FData, LyricRec::PartViewFlags, 3, 4, n == 1 ? 2 : 0); break;
    case 72: FData.SetU8(LyricRec::Verse, static_cast<uint8_t>(n < 1 ? 0 : n - 1)); break;
    case 73: FData.SetBit(LyricRec::ViewFlags, 0, VariantToBool(value)); break;
    case 85: SetBits(FData, LyricRec::ViewFlags, 3, 4, static_cast<uint32_t>(n)); break;
    case 86: SetBits(FData, LyricRec::Nibbles, 0x0F, 0, static_cast<uint32_t>(n)); break;
    case 87: SetBits(FData, LyricRec::Nibbles, 0x0F, 4, static_cast<uint32_t>(n)); break;
    case 98: SetBits(FData, LyricRec::Alignment, 0x0F, 0, static_cast<uint32_t>(n)); break;
    default: break;
    }
}

} // namespace qv
