// Ties and slurs that start at a note. Each curve gets a layout item whose
// second rectangle holds its two end points (left, top: the start; right,
// bottom: the end); a split curve gets a second item for its second half.
// A tie (and a slur that ends where the note ends) waits in the column's
// pending ties for the note it ends on; a curve that ends in a later column
// joins the column's spanning items.
#include "layout/columnhelpers.h"
#include "layout/layoutnumbers.h"
#include "layout/layoutscale.h"
#include "layout/measurelookups.h"
#include "layout/partmeasure.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"

#include <algorithm>

namespace qv {

namespace {

constexpr uint8_t SplitBit = 0x02;
constexpr uint8_t TieBit = 0x10;

// The line kind, bits 2-3 of the flag byte: 0 and 12 curves, 4 a wavy line,
// 8 a straight line. The wavy and straight lines stand where their end
// offsets put them, from the middle of the head; curves are fitted round
// the notes.
constexpr uint8_t LineKindBits = 0x0C;
bool PlacedByOffsets(uint8_t flags) {
    const int kind = flags & LineKindBits;
    return kind == 4 || kind == 8;
}

// The curves of one note.
class TCurves {
public:
    TCurves(ColumnLayoutContext& ctx, TQVNote& note)
        : FCtx(ctx), FState(ctx.PartMeasure), FNote(note), FScore(*ctx.Score),
          FTab(ctx.Staff && ctx.Staff->Data().U8(StaffRec::Kind) != 0),
          FView(FTab ? TQVViewStyle::vsTab : ctx.EffectiveViewStyle) {}
    void Run();

private:
    ColumnLayoutContext& FCtx;
    TQVPartMeasureState& FState;
    TQVNote& FNote;
    TQVScore& FScore;
    bool FTab;
    TQVViewStyle FView;

    void Curve(TQVLiga& liga);
    int StartY(const TQVLiga& liga, uint8_t flags, double p) const;
};

int TCurves::StartY(const TQVLiga& liga, uint8_t flags, double p) const {
    const TQVCalcRect& head = FState.HeadRect;
    const int s = FState.StaffSpace;
    const double scale = FCtx.Scale;
    const int start = liga.GetStartY(FView);
    const int stemSide = (flags >> 5) & 3;
    if (PlacedByOffsets(flags)) return RoundToI32(start * scale * p / 10000) + s / 2 + head.Top;
    if (stemSide != 0 && FNote.Duration() < 512) {
        // From the stem's end.
        const TQVViewStyle stemView = TQVScore::AdjustViewStyleForStaff(FCtx.EffectiveViewStyle, FCtx.Staff);
        int d = FNote.GetStemLength(stemView) * s / 6 + FScore.Settings().I16(ScoreRec::StemLengthOffset);
        if (stemSide == 2) d /= 2;
        const bool up = FTab ? FNote.IsStemUp(TQVViewStyle::vsTab)
                             : FNote.IsStemUpFor(FCtx.EffectiveViewStyle, FState.TransposedDisplay);
        return up ? RoundToI32((start - d) * p / 100) + head.Top
                  : RoundToI32((start + d) * p / 100) + head.Bottom;
    }
    if (liga.IsCurveUp(FView)) return RoundToI32((start - 16) * scale * p / 10000) + head.Top;
    return RoundToI32((start + 16) * scale * p / 10000) + head.Bottom;
}

void TCurves::Curve(TQVLiga& liga) {
    TQVRecord& data = liga.Data();
    TQVColumnLayout& column = *FCtx.Column;

    // What a damaged or edited curve stores is put right in place: a length
    // past 10000 means the note's own; an end voice the part does not have
    // is the note's. (A slur may end in another voice or on another staff
    // of the part: a voice that moves, a phrase across the hands.)
    int length = data.U16(LigaRec::Span);
    if (length >= 10001) {
        length = 0;
        data.SetU16(LigaRec::Span, 0);
    }
    const uint8_t own = FNote.VoiceCode();
    uint8_t endVoice = data.U8(LigaRec::EndVoice);
    const TQVStaff* endStaff = FCtx.Part ? FCtx.Part->GetStaff(endVoice >> 4) : nullptr;
    const bool known = endStaff && (endVoice & 15) < std::max(endStaff->GetVoiceCount(), 1);
    if (!known) {
        const int staff = std::min(endVoice >> 4, own >> 4);
        const int index = std::min(endVoice & 15, own & 15);
        endVoice = static_cast<uint8_t>(staff << 4 | index);
        data.SetU8(LigaRec::EndVoice, endVoice);
    }

    const uint16_t tick = FNote.Position();
    const int real = length != 0 ? length : FNote.Length();
    const int endTick = tick + real;
    liga.FirstLayoutItem = nullptr;
    TQVCalcItem* c = NewCalcItem(FCtx, &liga, true, true);
    c->Flags |= CalcFlag::StaffUnits;
    c->Anchor = AnchorX::TickToEndTick | AnchorY::SystemTop;
    c->Tick = tick;
    c->EndColumn = &column;
    c->EndTick = ClampU16(endTick);
    c->Span = ClampU16(endTick);
    c->Members.clear();
    liga.LayoutItem = c;

    // The end: a clef line inside the column, or a later column's business.
    const bool inside = endTick < column.Length;
    int endLine = 0;
    if (inside) {
        endLine = CurveEndLine(FCtx, FNote.VoiceCode(), endVoice, endTick) * FState.StaffSpace / 2;
    } else if (FCtx.Part && FCtx.ColumnIndex + 1 < FCtx.Part->GetMeasureCount()) {
        column.SpanningItems.push_back(c);
    }

    const uint8_t flags = liga.GetViewFlags(FView);
    const double p = c->SizePercent;
    const int startY = StartY(liga, flags, p);
    const int startX = ScaledOffset(FCtx, liga.GetStartX(FView));
    const int endX = ScaledOffset(FCtx, liga.GetEndX(FView));

    if (flags & SplitBit) {
        c->Anchor = AnchorX::RegionsToEndTick | AnchorY::SystemTop;
        c->EndTick = tick;
        c->Rect2 = {startX, startY, endX, startY};
        c->DrawFlags = 2;
        c->Rect = c->Rect2;
        if (inside) {
            TQVCalcItem* second = NewCalcItem(FCtx, &liga, true, false);
            second->Flags |= CalcFlag::StaffUnits;
            second->Anchor = AnchorX::TickToEnd | AnchorY::SystemTop;
            second->EndColumn = &column;
            second->Tick = ClampU16(endTick);
            second->EndTick = second->Tick;
            second->Span = ClampU16(real);
            second->DrawFlags = 3;
            second->Members.clear();
            second->Rect2 = {endX, startY, startX, startY};
            second->Rect = second->Rect2;
            liga.FirstLayoutItem = c;
            c->Prev = second;
        }
        return;
    }

    int endY;
    if (flags & TieBit) {
        endY = PlacedByOffsets(flags) ? RoundToI32(liga.GetEndY(FView) * FCtx.Scale * p / 10000) +
                                            FState.StaffSpace / 2 + FState.HeadRect.Top
                                      : startY;
        FState.PendingTie = c;
    } else {
        endY = RoundToI32(liga.GetEndY(FView) * FCtx.Scale * p / 10000) + endLine;
        if (FState.TransposedDisplay)
            endY -= TranspositionSteps(FState.Transposition) * FState.StaffSpace / 2;
        if (real == FNote.Length()) FState.PendingTie = c;
    }
    c->Rect2 = {startX + FState.HeadShift, startY, endX, endY};
    c->Rect = c->Rect2;
}

void TCurves::Run() {
    for (int i = 0; i < FNote.GetChildCount(); ++i)
        if (auto* liga = dynamic_cast<TQVLiga*>(FNote.GetChild(i)); liga && liga->ItemType() == itLiga)
            Curve(*liga);
}

} // namespace

// The diatonic steps of a transposition in semitones, spelled with sharps
// (0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 in an octave), for any sign.
int TranspositionSteps(int semitones) {
    static constexpr int Steps[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    int octaves = semitones / 12;
    int rest = semitones % 12;
    if (rest < 0) {
        rest += 12;
        --octaves;
    }
    return Steps[rest] + 7 * octaves;
}

int CurveEndLine(ColumnLayoutContext& ctx, uint8_t startVoice, uint8_t endVoice, int endTick) {
    TQVStaff* own = ctx.Staff;
    TQVStaff* staff = own;
    if ((endVoice >> 4) != (startVoice >> 4) && ctx.Part)
        if (TQVStaff* other = ctx.Part->GetStaff(endVoice >> 4)) staff = other;
    const bool percussion = ctx.PartMeasure.Percussion;
    ctx.Staff = staff;
    const int line = ClefLineAt(ctx, ClampU16(endTick));
    ctx.Staff = own;
    ctx.PartMeasure.Percussion = percussion;
    return line;
}

void LayoutNoteTies(ColumnLayoutContext& ctx, TQVNote* note) {
    if (!note || !ctx.Score || !ctx.Column) return;
    TCurves(ctx, *note).Run();
}

} // namespace qv
