// Clef marks of a staff. A clef at the column's start widens the clef
// region, one at the column's end (a courtesy clef before the next column)
// the end clef region, both drawn there; a clef inside the measure stands in
// the note column of its tick at 70 %. Every clef's layout item goes into the
// staff's record, where the notes find the clef in force (ClefLineAt).
#include "layout/columnhelpers.h"
#include "layout/layoutnumbers.h"
#include "layout/layoutscale.h"
#include "layout/measurecanvas.h"
#include "layout/partmeasure.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr int HighestClefKind = 18;

// The glyph of a clef kind (the tablature and percussion clefs have none).
uint8_t ClefGlyph(int kind) {
    if (kind == 2 || kind == 6 || kind == 7) return '#';
    if (kind == 3 || (kind >= 8 && kind <= 11)) return '$';
    return '"';
}

} // namespace

void LayoutClef(ColumnLayoutContext& ctx, TQVItem* item) {
    auto* clef = dynamic_cast<TQVMark*>(item);
    if (!clef || !ctx.Part || !ctx.Staff || !ctx.Column || !ctx.Score || !ctx.Canvas) return;
    TQVPartMeasureState& state = ctx.PartMeasure;
    TQVColumnLayout& column = *ctx.Column;
    TQVStaff& staff = *ctx.Staff;

    // The staff of reference shows the clef (every staff of a synchronized
    // part shows the first staff's), a tablature staff only its own.
    const int clefStaff = clef->VoiceCode() >> 4;
    const bool tablature = staff.Data().U8(StaffRec::Kind) != 0;
    if (tablature ? clefStaff != state.StaffIndex : clefStaff != state.ReferenceStaff) return;
    // A kind without a glyph or an offset of its own lays out nothing.
    const int kind = clef->Value();
    if (kind > HighestClefKind) return;

    const int partIndex = std::max(ctx.Piece ? ctx.Piece->IndexOfPart(ctx.Part) : ctx.Part->PartIndex(), 0);
    clef->VoiceRef = {static_cast<uint8_t>(partIndex), 0, static_cast<uint8_t>(clefStaff), 0};
    clef->FirstLayoutItem = nullptr;
    const TQVViewStyle view = ctx.EffectiveViewStyle;
    const uint16_t tick = clef->Position();
    const bool inside = tick != 0 && tick < column.Length - 1;
    const double staffSize = StaffPercent(&staff);

    TQVCalcItem* c = NewCalcItem(ctx, clef, true, true);
    c->Tick = tick;
    if (inside) {
        // Its rectangle is set when the note column of its tick closes.
        column.StaffFlags = static_cast<uint8_t>((column.StaffFlags & ~0x30) | ColumnStaffFlag::NotesSeen);
        c->Anchor = AnchorX::AtTick | AnchorY::Staff;
        c->SizePercent = Round(staffSize * 0.7);
        clef->LayoutItem = c;
        clef->FirstLayoutItem = c;
    } else {
        ctx.UserFontEntry = nullptr;
        c->Anchor = (tick == 0 ? AnchorX::AfterStartGap : AnchorX::EndClef) | AnchorY::Staff;
        if (const uint8_t own = clef->GetSizePercent(view)) c->SizePercent = c->SizePercent * own / 100;
        if (tick != 0) c->SizePercent = Round(c->SizePercent * 0.7);
        const double g = staffSize != 100 ? staffSize : ctx.Scale;
        TQVMeasureCanvas& canvas = *ctx.Canvas;
        canvas.SetFontSize(c->SizePercent == 100 && g == 100 ? 144 : Round(144 * c->SizePercent * g / 10000));
        canvas.SetFontStyle(0);
        if (kind < 13 || kind > 15) {
            ctx.Glyph = ClefGlyph(kind);
            SelectMusicFont(ctx, clef->Data().U8(MarkRec::SymbolSet));
        }
        const int w = MeasureClefWidth(ctx, kind);
        int32_t top = 0, bottom = 0;
        ClefExtent(kind, top, bottom);
        c->Span = 0;
        const double k = ctx.Scale * c->SizePercent / 10000;
        TQVCalcRect r;
        r.Left = ScaledOffset(ctx, clef->GetOffsetX(view));
        r.Right = r.Left + w;
        const int dy = ScaledOffset(ctx, clef->GetOffsetY(view));
        r.Top = dy + RoundToI32(top * k);
        r.Bottom = dy + RoundToI32(bottom * k);
        c->Rect = r;
        const int gap = ctx.Score->Settings().U16(ScoreRec::AfterClef);
        uint16_t& region = tick == 0 ? column.ClefWidth : column.EndClefWidth;
        region = std::max<uint16_t>(region, ClampU16(gap + w));
    }

    TQVPartLayout* record = PartLayoutOf(ctx);
    if (record && state.StaffIndex < static_cast<int>(record->Staves.size())) {
        TQVStaffLayout& staffRecord = record->Staves[state.StaffIndex];
        if (tick == 0) staffRecord.Done = 1;
        staffRecord.ClefItem = c;
        staffRecord.ClefItems.push_back(c);
    }
    if (inside) {
        UseNoteColumnAt(ctx, tick);
        JoinNoteColumn(ctx, clef->FirstLayoutItem);
    }
}

} // namespace qv
