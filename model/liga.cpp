/*
 * Keeps a slur as one fixed-size byte record and reaches it by view, by stream and by property id.
 * End points pass through GetWithTab and SetWithTab, which take the tablature copy for vsTab and
 * otherwise let the view helpers choose the copy; control points and flags go straight to those
 * helpers. SetDefaultOffsets works out the horizontal end offsets from the flag bits and the owner
 * note, so the curve direction has to be set before it is called. Property access goes through the
 * same accessors for positions, and loading fills the part-view copies for older streams.
 */
#include "model/liga.h"

#include "model/block.h"
#include "model/elementfields.h"
#include "model/itemfields.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/staff.h"

namespace qv {

namespace {
constexpr uint16_t LigaPartViewVersion = 1033; // older files had one set of offsets
}

TQVLiga::TQVLiga(TQVObject* owner) : TQVItem(owner) {
    FItemType = itLiga;
    SetDataSize(LigaRec::Size);
}

// A source of another class goes to the base method. For a slur the type and the whole record are
// taken over, which covers the score, part and tablature copies at once. FShape is not copied, so
// a pending reshape request stays with the source.
void TQVLiga::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVLiga*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    SetType(other->ItemType());
    FData = other->FData;
}

// The tablature offset is passed in by the caller because the tablature copies hold just the four
// end-point fields and do not follow the Part() distance.
int16_t TQVLiga::GetWithTab(TQVViewStyle style, size_t scoreOffset, size_t tabOffset) const {
    if (style == TQVViewStyle::vsTab) return FData.I16(tabOffset);
    return GetViewI16(FData, style, scoreOffset, LigaRec::Part(scoreOffset));
}

void TQVLiga::SetWithTab(TQVViewStyle style, size_t scoreOffset, size_t tabOffset, int16_t value) {
    if (style == TQVViewStyle::vsTab) FData.SetI16(tabOffset, value);
    else SetViewI16(FData, style, scoreOffset, LigaRec::Part(scoreOffset), value);
}

int16_t TQVLiga::GetStartX(TQVViewStyle s) const { return GetWithTab(s, LigaRec::StartX, LigaRec::TabStartX); }
int16_t TQVLiga::GetStartY(TQVViewStyle s) const { return GetWithTab(s, LigaRec::StartY, LigaRec::TabStartY); }
int16_t TQVLiga::GetEndX(TQVViewStyle s) const { return GetWithTab(s, LigaRec::EndX, LigaRec::TabEndX); }
int16_t TQVLiga::GetEndY(TQVViewStyle s) const { return GetWithTab(s, LigaRec::EndY, LigaRec::TabEndY); }
void TQVLiga::SetStartX(TQVViewStyle s, int16_t v) { SetWithTab(s, LigaRec::StartX, LigaRec::TabStartX, v); }
void TQVLiga::SetStartY(TQVViewStyle s, int16_t v) { SetWithTab(s, LigaRec::StartY, LigaRec::TabStartY, v); }
void TQVLiga::SetEndX(TQVViewStyle s, int16_t v) { SetWithTab(s, LigaRec::EndX, LigaRec::TabEndX, v); }
void TQVLiga::SetEndY(TQVViewStyle s, int16_t v) { SetWithTab(s, LigaRec::EndY, LigaRec::TabEndY, v); }

// Generates the getter and setter of one control coordinate. Part(Offset) adds the fixed distance
// of 24 bytes, so Control1X at 12 has its part-view copy at 36. This works only while the part
// copies keep the order and spacing of the score fields.
#define QV_LIGA_CONTROL(Name, Offset)                                                                     \
    int16_t TQVLiga::Get##Name(TQVViewStyle s) const {                                                    \
        return GetViewI16(FData, s, Offset, LigaRec::Part(Offset));                                       \
    }                                                                                                     \
    void TQVLiga::Set##Name(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, Offset, LigaRec::Part(Offset), v); }
QV_LIGA_CONTROL(Control1X, LigaRec::Control1X)
QV_LIGA_CONTROL(Control1Y, LigaRec::Control1Y)
QV_LIGA_CONTROL(Control2X, LigaRec::Control2X)
QV_LIGA_CONTROL(Control2Y, LigaRec::Control2Y)
#undef QV_LIGA_CONTROL

uint8_t TQVLiga::GetViewFlags(TQVViewStyle s) const { return GetViewU8(FData, s, LigaRec::Flags, LigaRec::PartFlags); }
void TQVLiga::SetViewFlags(TQVViewStyle s, uint8_t v) { SetViewU8(FData, s, LigaRec::Flags, LigaRec::PartFlags, v); }
// Bit 0 set means the curve bends down, so turning it up clears the bit. The other bits of the
// flag byte, such as placement and tie, share the byte and must survive.
void TQVLiga::SetCurveUp(TQVViewStyle s) { SetViewBit(FData, s, LigaRec::Flags, LigaRec::PartFlags, 0, false); }
void TQVLiga::SetCurveDown(TQVViewStyle s) { SetViewBit(FData, s, LigaRec::Flags, LigaRec::PartFlags, 0, true); }

void TQVLiga::SetDefaultOffsets(TQVViewStyle style) {
    // The start note owns the slur; its stem and staff decide.
    bool stemUp = true;
    bool singleLine = false;
    // The owner is expected to be the start note. If it is no item, the defaults above stand: stem
    // up on a staff with more than one line. The stem is asked for through TQVStemSource, so an
    // owner without that interface also counts as stem up.
    if (const auto* note = dynamic_cast<const TQVItem*>(Owner())) {
        if (const auto* stem = dynamic_cast<const TQVStemSource*>(note)) stemUp = stem->IsStemUp(style);
        // An auxiliary note is looked up under the type code of a plain note. A negative result
        // means there is no voice code to read, and the staff check is then left out.
        const int voiceOffset =
            VoiceCodeOffset(note->ItemType() == itAuxNote ? uint8_t{itNote} : note->ItemType());
        TQVMeasure* measure = GetMeasure();
        if (voiceOffset >= 0 && measure && measure->Part()) {
            // The high four bits of the voice code are the staff: 0x21 gives staff 2. A staff that
            // is not found counts as an ordinary one.
            const TQVStaff* staff = measure->Part()->GetStaff(note->Data().U8(voiceOffset) >> 4);
            singleLine = staff && staff->LineCount() == 1;
        }
    }
    SetDefaultOffsets(style, stemUp, singleLine);
}

void TQVLiga::SetDefaultOffsets(TQVViewStyle style, bool stemUp, bool singleLineStaff) {
    // Placement and the tie and stem-side bits are read from the score flags whatever the style,
    // while the direction below comes from the flags of the given view.
    const uint8_t flags = FData.U8(LigaRec::Flags);
    const int placement = (flags >> 2) & 3;
    // Placements 1 and 2 move both ends inwards by a fixed 32, whatever the stem, the direction
    // and the staff. Flags of 0x08, for example, give placement 2.
    if (placement == 1 || placement == 2) {
        SetStartX(style, 32);
        SetEndX(style, -32);
        return;
    }
    const int16_t d = singleLineStaff ? 16 : 32;
    const bool up = IsCurveUp(style);
    // The mask covers bit 4, the tie, and bit 5, the low bit of the stem side, so stem sides 1 and
    // 3 come here but 2 does not. Both ends then shift by the same amount, which keeps the curve's
    // width: right for an upward curve on an up stem, left for a downward curve on a down stem,
    // otherwise not at all.
    if (flags & 0x30) {
        int16_t both = 0;
        if (up && stemUp) both = d;
        else if (!up && !stemUp) both = static_cast<int16_t>(-d);
        SetStartX(style, both);
        SetEndX(style, both);
        return;
    }
    // An upward curve on an up stem gives 32 and 0, on a single-line staff 16 and 0. A downward
    // curve gives 0 and -32 whatever the stem direction.
    SetStartX(style, up && stemUp ? d : 0);
    SetEndX(style, up ? 0 : static_cast<int16_t>(-d));
}

void TQVLiga::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        // Must run after the record has been read, since it copies from the score fields just
        // loaded. Version 0 is left out and keeps its part fields as read.
        if (StreamVersion() != 0 && StreamVersion() < LigaPartViewVersion) {
            // Copies the eight 16-bit fields at 4 to 18 onto 28 to 42. The flag byte lies outside
            // that run, so it is copied separately to its own offset.
            for (size_t o = LigaRec::StartX; o <= LigaRec::Control2Y; o += 2)
                FData.SetI16(LigaRec::Part(o), FData.I16(o));
            FData.SetU8(LigaRec::PartFlags, FData.U8(LigaRec::Flags));
        }
    });
}

// The single section written here is the one LoadFromStream asks for with Has(1); a further
// section needs a matching count and a matching read.
void TQVLiga::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 1);
    WriteRecordSection(stream, FData);
    block.Finish();
}

void TQVLiga::GetPropertyIds(std::vector<int>& list) const {
    if (IsStyleTemplate(*this)) list.insert(list.end(), {piX1, piY1, piX2, piY2, piLineStyle, piLineWidth});
    else
        list.insert(list.end(), {piX1, piY1, piX2, piY2, piStemSide, piControl1X, piControl1Y, piControl2X,
                                 piControl2Y, piUpwards, piLineStyle, piLineWidth, piColor});
}

// Positions depend on the view. Colour, line style and line width have one value for all views. An
// unknown id gives an empty variant.
TQVVariant TQVLiga::GetPropertyValue(TQVViewStyle vs, uint8_t id) const {
    switch (id) {
    case piColor: return FData.I32(LigaRec::Color);
    case piX1: return GetStartX(vs);
    case piY1: return GetStartY(vs);
    case piX2: return GetEndX(vs);
    case piY2: return GetEndY(vs);
    case piControl1X: return GetControl1X(vs);
    case piControl1Y: return GetControl1Y(vs);
    case piControl2X: return GetControl2X(vs);
    case piControl2Y: return GetControl2Y(vs);
    case piLineStyle: return FData.U8(LigaRec::LineStyle);
    case piLineWidth: return static_cast<double>(FData.Single(LigaRec::LineWidth));
    // The stored bit means down, so the value is inverted here and again when it is set.
    case piUpwards: return !FData.Bit(LigaRec::Flags, 0);
    case piStemSide: return static_cast<uint32_t>(GetBits(FData, LigaRec::Flags, 3, 5));
    default: return {};
    }
}

void TQVLiga::SetPropertyValue(TQVViewStyle vs, uint8_t id, const TQVVariant& value) {
    // A lambda, so the conversion runs only for the ids that hold a 16-bit position.
    const auto i16 = [&] { return static_cast<int16_t>(VariantToInt(value)); };
    switch (id) {
    case piColor: FData.SetI32(LigaRec::Color, static_cast<int32_t>(VariantToInt(value))); break;
    case piX1: SetStartX(vs, i16()); break;
    case piY1: SetStartY(vs, i16()); break;
    case piX2: SetEndX(vs, i16()); break;
    case piY2: SetEndY(vs, i16()); break;
    case piControl1X: SetControl1X(vs, i16()); break;
    case piControl1Y: SetControl1Y(vs, i16()); break;
    case piControl2X: SetControl2X(vs, i16()); break;
    case piControl2Y: SetControl2Y(vs, i16()); break;
    case piLineStyle: FData.SetU8(LigaRec::LineStyle, static_cast<uint8_t>(VariantToInt(value))); break;
    case piLineWidth: FData.SetSingle(LigaRec::LineWidth, static_cast<float>(VariantToFloat(value))); break;
    case piUpwards: FData.SetBit(LigaRec::Flags, 0, !VariantToBool(value)); break;
    case piStemSide: SetBits(FData, LigaRec::Flags, 3, 5, static_cast<uint32_t>(VariantToInt(value))); break;
    default: break;
    }
}

} // namespace qv
