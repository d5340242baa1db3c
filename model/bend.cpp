/*
 * Keeps bends and effects as fixed-size byte records read and written through named offsets, so
 * loading, saving and assigning move the record as one piece. A bend holds its offsets and segment
 * lengths twice, once for the score views and once for the part views, and the view style passed
 * in picks the copy. Its two texts live outside the record and are stored as sections of their
 * own.
 */
#include "model/bend.h"

#include "model/block.h"
#include "model/elementfields.h"
#include "model/routines.h"

namespace qv {

namespace {
constexpr uint16_t PartViewVersion = 1033;
constexpr int16_t DefaultSegment = 80;
constexpr int16_t DefaultHeight = 160;

// Segment lengths are consecutive 16-bit fields, so segment 3 lies at 4 + 2 * 2 = 8 here and at 38
// + 4 = 42 in the part copy. The segment must be 1 to 3; GetSegment and SetSegment check that
// before calling.
size_t ScoreSegment(int segment) { return BendRec::Segment1 + 2 * static_cast<size_t>(segment - 1); }
size_t PartSegment(int segment) { return BendRec::PartSegment1 + 2 * static_cast<size_t>(segment - 1); }
} // namespace

TQVBend::TQVBend(TQVObject* owner) : TQVItem(owner) {
    FItemType = itBend;
    SetDataSize(BendRec::Size);
    FData.SetU8(BendRec::SizePercent, 100);
}

void TQVBend::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVBend*>(&source);
    // Only a source of another class goes to the base method. Between bends the record and both
    // texts are copied, while the plug-in wrapper stays bound to this object.
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    SetType(other->ItemType());
    FData = other->FData;
    Text = other->Text;
    SecondText = other->SecondText;
}

int16_t TQVBend::GetOffsetX(TQVViewStyle s) const { return GetViewI16(FData, s, BendRec::OffsetX, BendRec::PartOffsetX); }
int16_t TQVBend::GetOffsetY(TQVViewStyle s) const { return GetViewI16(FData, s, BendRec::OffsetY, BendRec::PartOffsetY); }
void TQVBend::SetOffsetX(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, BendRec::OffsetX, BendRec::PartOffsetX, v); }
void TQVBend::SetOffsetY(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, BendRec::OffsetY, BendRec::PartOffsetY, v); }
uint8_t TQVBend::GetViewFlags(TQVViewStyle s) const { return GetViewU8(FData, s, BendRec::ViewFlags, BendRec::PartViewFlags); }

int16_t TQVBend::GetSegment(int segment, TQVViewStyle s) const {
    if (segment < 1 || segment > 3) return 0;
    return GetViewI16(FData, s, ScoreSegment(segment), PartSegment(segment));
}

void TQVBend::SetSegment(int segment, TQVViewStyle s, int16_t v) {
    if (segment < 1 || segment > 3) return;
    SetViewI16(FData, s, ScoreSegment(segment), PartSegment(segment), v);
}

void TQVBend::SetDefaultShape() {
    // Segments used by each kind 0..5: first, second, third.
    static constexpr bool Uses[6][3] = {
        {false, false, false}, {true, false, false}, {false, true, false},
        {true, true, false},   {false, true, true},  {true, true, true},
    };
    const uint8_t kind = FData.U8(BendRec::Kind);
    // The test keeps the table index in range; a kind above 5 changes only the height. Segments
    // the kind doesn't use keep their lengths: kind 4 sets segments 2 and 3 to 80 and leaves
    // segment 1 alone.
    if (kind < 6)
        for (int s = 1; s <= 3; ++s)
            if (Uses[kind][s - 1]) SetSegment(s, TQVViewStyle::vsAll, DefaultSegment);
    FData.SetI16(BendRec::Height, DefaultHeight);
}

void TQVBend::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (block.Has(2)) ReadScoreString(stream, Text);
        if (block.Has(3)) ReadScoreString(stream, SecondText);
        // Must follow the record section, whose score values it copies. Files below version 1033
        // take the three part-view offsets from the score view; from 1033 on, or with version 0,
        // the part fields stay as read.
        if (StreamVersion() != 0 && StreamVersion() < PartViewVersion) {
            FData.SetI16(BendRec::PartOffsetX, FData.I16(BendRec::OffsetX));
            FData.SetI16(BendRec::PartOffsetY, FData.I16(BendRec::OffsetY));
            FData.SetI16(BendRec::PartThird, FData.I16(BendRec::Third));
        }
    });
}

void TQVBend::SaveToStream(TQVStream& stream) const {
    // The count must match the sections written below, and their order must match LoadFromStream,
    // which finds each section by its number.
    TQVBlockWriter block(stream, 3);
    WriteRecordSection(stream, FData);
    WriteScoreString(stream, Text);
    WriteScoreString(stream, SecondText);
    block.Finish();
}

void TQVBend::GetPropertyIds(std::vector<int>& list) const {
    AddPropertyIds(*this, list, {piOffsetX, piOffsetY, piText, piSize}, 3);
}

// Only the two offsets depend on the view; text and size have a single copy, which all views
// share.
TQVVariant TQVBend::GetPropertyValue(TQVViewStyle vs, uint8_t id) const {
    switch (id) {
    case piOffsetX: return GetOffsetX(vs);
    case piOffsetY: return GetOffsetY(vs);
    case piText: return Text;
    case piSize: return FData.U8(BendRec::SizePercent);
    default: return {};
    }
}

void TQVBend::SetPropertyValue(TQVViewStyle vs, uint8_t id, const TQVVariant& value) {
    switch (id) {
    case piOffsetX: SetOffsetX(vs, static_cast<int16_t>(VariantToInt(value))); break;
    case piOffsetY: SetOffsetY(vs, static_cast<int16_t>(VariantToInt(value))); break;
    case piText: Text = VariantToString(value); break;
    case piSize: FData.SetU8(BendRec::SizePercent, static_cast<uint8_t>(VariantToInt(value))); break;
    default: break;
    }
}

// --- TQVEffect ---------------------------------------------------------------

TQVEffect::TQVEffect(TQVObject* owner) : TQVItem(owner) {
    FItemType = itEffect;
    SetDataSize(EffectRec::Size);
    FData.SetU8(EffectRec::ComputedVelocity, 64);
}

void TQVEffect::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVEffect*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    // The play fields are not copied here, nor saved below; they belong to the layout.
    SetType(other->ItemType());
    FData = other->FData;
}

uint8_t TQVEffect::GetVelocity() const {
    // Zero means "not set", so SetVelocity(0) brings back the computed velocity, which is 64 in a
    // new effect.
    const uint8_t own = FData.U8(EffectRec::OwnVelocity);
    return own != 0 ? own : FData.U8(EffectRec::ComputedVelocity);
}

void TQVEffect::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
    });
}

void TQVEffect::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 1);
    WriteRecordSection(stream, FData);
    block.Finish();
}

} // namespace qv
