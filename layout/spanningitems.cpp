// Slurs, ties, voltas, lyric extensions and line marks that run across a
// system break: an item that began in an earlier system is cut at the end of
// the previous system and continues in a new layout item at the first column
// of this one, so that the renderer draws one piece per system; an item that
// began in this system gets the last column of the system in which it is
// still active.
#include "layout/columnhelpers.h"
#include "layout/layoutengine.h"
#include "layout/layoutnumbers.h"
#include "layout/measurecanvas.h"
#include "layout/pagination.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

bool IsLineMark(uint8_t type) {
    switch (type) {
    case itLyric:
    case itExpression:
    case itDynamic:
    case itTrill:
    case itBracket:
    case itVibrato:
    case itStringNumber:
    case itGuitarLine:
    case itOctaveLine:
    case itBarre:
    case itHarmonicLine:
        return true;
    default:
        return false;
    }
}

// The newest piece of a spanning item cut in this pagination (the item
// itself before its first cut).
TQVCalcItem*& NewestPiece(PaginationContext& ctx, TQVCalcItem* item) {
    const uint64_t key = TableKey(item);
    if (TQVCalcItem** newest = ctx.Continued.Find(key)) return *newest;
    ctx.Continued.Add(key, item);
    return *ctx.Continued.Find(key);
}

// The staff of a note's staff nibble in its part (the first staff of a
// synchronized part).
TQVStaff* NoteStaffOf(const TQVItem& item, uint8_t staffVoice) {
    const TQVMeasure* measure = item.GetMeasure();
    const TQVPart* part = measure ? measure->Part() : nullptr;
    return part ? part->GetNoteStaff(staffVoice >> 4) : nullptr;
}

class TContinuation {
public:
    explicit TContinuation(PaginationContext& ctx) : FCtx(ctx), FSystem(*ctx.System) {}

    void Run() {
        const size_t count = std::min<size_t>(FSystem.ColumnCount, FSystem.Columns.size());
        if (count == 0) return;
        FFirst = FSystem.Columns[0];
        FLast = FSystem.Columns[count - 1];
        FCtx.HandledSpans.Clear();
        FNextListed = nullptr;
        for (size_t i = 0; i < count; ++i) {
            TQVColumnLayout& c = *FSystem.Columns[i];
            for (size_t k = c.SpanningItems.size(); k-- > 0;) {
                TQVCalcItem* item = c.SpanningItems[k];
                if (!item || !item->Item || !item->Column()) continue;
                if (FCtx.HandledSpans.Find(TableKey(item))) continue;
                if (Item(c, *item)) FCtx.HandledSpans.Add(TableKey(item), true);
            }
        }
    }

private:
    PaginationContext& FCtx;
    TQVCalcSystem& FSystem;
    TQVColumnLayout* FFirst = nullptr;
    TQVColumnLayout* FLast = nullptr;
    // The column whose spanning items FCtx.NextColumnSpans holds.
    const TQVColumnLayout* FNextListed = nullptr;

    TQVColumnLayout* ColumnBeforeFirst() const {
        auto& records = FCtx.Piece->ColumnLayouts();
        const size_t index = FFirst->Index;
        return index > 0 && index - 1 < records.size() ? records[index - 1].get() : nullptr;
    }

    // A continuation item in the system's first column, ending in column c.
    TQVCalcItem* Continuation(TQVCalcItem& piece, TQVColumnLayout& c, uint16_t anchor, int endTick) {
        TQVColumnLayout* saved = FCtx.Column;
        FCtx.Column = FFirst;
        TQVCalcItem* n = CreateColumnItem(FCtx, piece.Item);
        FCtx.Column = saved;
        n->Anchor = anchor;
        n->EndColumn = &c;
        n->Tick = 0;
        n->EndTick = ClampU16(endTick);
        n->Span = piece.Span;
        n->Prev = &piece;
        piece.Item->FirstLayoutItem = n;
        n->DragState = 1;
        return n;
    }

    // True when the item was handled in this system.
    bool Item(TQVColumnLayout& c, TQVCalcItem& item) {
        TQVColumnLayout& start = *item.Column();
        const bool lastColumn = &c == FLast;
        const bool earlier = FFirst->StartTick > start.StartTick;
        const uint8_t type = item.Item->ItemType();
        const double p = FCtx.PieceScale;

        // What remains of the item after column c (a volta counts columns):
        // an item is handled where it ends, or at the system's last column
        // when it goes on.
        if (type == itVolta) {
            const int64_t remaining = int64_t{start.Index} + item.Span - (int64_t{c.Index} + 1);
            if (!lastColumn && remaining > 0) return false;
            RecordVolta(c, item);
            const auto* mark = dynamic_cast<const TQVMark*>(item.Item);
            if (earlier && mark) {
                TQVCalcItem*& newest = NewestPiece(FCtx, &item);
                FCtx.CurrentStaff = item.StaffObject;
                TQVCalcItem* n = Continuation(*newest, c, AnchorX::HeaderToEnd | AnchorY::SystemTop, 0);
                const int32_t x = RoundI32(mark->GetOffsetX(FCtx.EffectiveViewStyle) * p / 100);
                const int32_t y = RoundI32(mark->GetOffsetY(FCtx.EffectiveViewStyle) * p / 100);
                n->Rect = {x, y, 12, 0};
                newest = n;
            } else {
                item.EndColumn = &c;
                item.DragState = 1;
            }
            return true;
        }

        // A curve or a lyric extension that ends on the bar line ends on the
        // next measure's first note: it belongs to the next column (end time
        // 0), which lists it too.
        const int64_t remaining = int64_t{start.StartTick} + item.Span - (int64_t{c.StartTick} + c.Length);
        const bool toNextNote = remaining == 0 && EndsOnANote(type) && NextColumnHolds(c, item);
        const bool goesOn = remaining > 0 || toNextNote;
        if (!lastColumn && goesOn) return false;
        const int endTick = static_cast<int>(int64_t{start.StartTick} + item.Span - c.StartTick);

        if (type == itLiga) {
            Curve(c, item, earlier, goesOn, endTick);
            return true;
        }
        if (IsLineMark(type)) {
            Line(c, item, earlier, endTick);
            return true;
        }
        return false;
    }

    static bool EndsOnANote(uint8_t type) {
        return type == itLiga || type == itLyric || type == itExpression;
    }

    // True when the column after c still lists the item (looked up in a set
    // of its list, made once for all the items of c).
    bool NextColumnHolds(const TQVColumnLayout& c, const TQVCalcItem& item) {
        const auto& records = FCtx.Piece->ColumnLayouts();
        const size_t next = static_cast<size_t>(c.Index) + 1;
        if (next >= records.size() || !records[next]) return false;
        const TQVColumnLayout* column = records[next].get();
        if (FNextListed != column) {
            FCtx.NextColumnSpans.Clear();
            for (const TQVCalcItem* listed : column->SpanningItems) FCtx.NextColumnSpans.Add(TableKey(listed), true);
            FNextListed = column;
        }
        return FCtx.NextColumnSpans.Find(TableKey(&item)) != nullptr;
    }

    void RecordVolta(TQVColumnLayout& c, TQVCalcItem& item) {
        const TQVStaff* staff = item.StaffObject;
        const TQVPart* part = staff ? staff->Part() : nullptr;
        const size_t p = part ? static_cast<size_t>(std::max(part->PartIndex(), 0)) : 0;
        const size_t s = staff ? static_cast<size_t>(std::max(staff->StaffIndex(), 0)) : 0;
        if (p < c.Parts.size() && s < c.Parts[p].Staves.size()) c.Parts[p].Staves[s].VoltaSlot = &item;
    }

    // The height of a curve's end in the staff, from the clef in force.
    int32_t EndHeight(const TQVColumnLayout& c, int tick, const TQVLiga& liga, const TQVStaff* staff) const {
        const double p = FCtx.PieceScale;
        const double ss = StaffPercent(staff);
        const int32_t endY = liga.GetEndY(FCtx.EffectiveViewStyle);
        if (staff && staff->Tablature()) return RoundI32(endY * p * ss / 10000);
        return RoundI32(ClefOffsetAt(FCtx, c, tick) * FCtx.LineDistance / 2 + endY * p * ss / 10000);
    }

    void Curve(TQVColumnLayout& c, TQVCalcItem& item, bool earlier, bool goesOn, int endTick) {
        auto* liga = dynamic_cast<TQVLiga*>(item.Item);
        if (!liga) return;
        const TQVViewStyle vs = FCtx.EffectiveViewStyle;
        const uint8_t flags = liga->GetViewFlags(vs);
        const double p = FCtx.PieceScale;
        FCtx.CurrentStaff = item.StaffObject;
        TQVCalcItem* handled = &item;

        if (flags & 0x02) {
            // A split curve: its second half starts at the next system.
            const double ss = StaffPercent(FCtx.CurrentStaff);
            TQVCalcItem* n = Continuation(item, c, AnchorX::TickToEnd | AnchorY::SystemTop, endTick);
            const int32_t x1 = RoundI32(liga->GetEndX(vs) * p / 100);
            const int32_t y1 =
                RoundI32((ClefOffsetAt(FCtx, *FFirst, 0) * FCtx.LineDistance / 2.0 + liga->GetEndY(vs)) * p *
                         ss / 10000);
            n->Rect2 = {x1, y1, x1, y1};
            handled = n;
        } else if (earlier) {
            TQVCalcItem*& newest = NewestPiece(FCtx, &item);
            TQVCalcItem& before = *newest;
            before.Anchor = &before == &item ? (AnchorX::TickToEnd | AnchorY::SystemTop)
                                             : (AnchorX::HeaderToEnd | AnchorY::SystemTop);
            before.EndColumn = ColumnBeforeFirst();
            before.Rect2.Bottom = before.Rect2.Top;
            // The piece on this system starts after its opening signs, time
            // signature and repeat bar line included.
            TQVCalcItem* n = Continuation(before, c, AnchorX::RegionsToEndTick | AnchorY::SystemTop, endTick);
            n->Rect2.Right = before.Rect2.Right;
            n->Rect.Right = before.Rect.Right;
            before.Rect2.Right = 0;
            before.Rect.Right = 0;
            newest = n;

            // Its start height: under the staff while the curve goes on,
            // else at the height its end has in this system.
            const TQVItem* note = dynamic_cast<const TQVItem*>(liga->Owner());
            const uint8_t staffVoice = note ? note->Data().U8(NoteRec::VoiceCode) : 0;
            TQVStaff* staff = note ? NoteStaffOf(*note, staffVoice) : FCtx.CurrentStaff;
            if (staff) FCtx.CurrentStaff = staff;
            const double ss = StaffPercent(FCtx.CurrentStaff);
            const bool up = liga->IsCurveUp(vs);
            const int lines = FCtx.CurrentStaff ? FCtx.CurrentStaff->LineCount() : 5;
            int32_t y1;
            if (goesOn) {
                y1 = (lines + 1) * FCtx.LineDistance;
            } else if (FCtx.CurrentStaff && FCtx.CurrentStaff->Tablature()) {
                if (!(flags & 0x10)) {
                    y1 = RoundI32(liga->GetEndY(vs) * p * ss / 10000);
                } else {
                    const int string = note ? note->Data().U8(NoteRec::TabString) : 0;
                    y1 = (lines - string - 1) * FCtx.TabLineDistance +
                         (up ? -1 : 1) * (FCtx.TabLineDistance / 2);
                }
            } else if (!(flags & 0x10)) {
                y1 = RoundI32((ClefOffsetAt(FCtx, c, endTick) * FCtx.LineDistance / 2.0 + liga->GetEndY(vs)) *
                              p * ss / 10000);
            } else {
                const uint8_t pitch = note ? note->Data().U8(NoteRec::Pitch) : 0;
                const int position = ClefOffsetAt(FCtx, c, endTick) + 45 - 7 * (pitch >> 4) - (pitch & 15);
                y1 = position * FCtx.LineDistance / 2 + liga->GetStartY(vs);
                y1 += (up ? -1 : 1) * (FCtx.LineDistance / 2 + 16);
            }
            n->Rect2.Top = y1;
            n->Rect2.Bottom = y1;
            handled = n;
            if (goesOn) return; // a piece in the middle keeps its height
        } else {
            item.EndColumn = &c;
            item.EndTick = ClampU16(endTick);
        }

        // The end of the piece that ends here.
        TQVCalcItem& piece = *handled;
        if (flags & 0x10)
            piece.Rect2.Bottom = piece.Rect2.Top;
        else
            piece.Rect2.Bottom = EndHeight(c, endTick, *liga, FCtx.CurrentStaff);
        piece.DragState = 1;
    }

    // The rectangle of a line mark's continuation, by the mark's kind.
    TQVCalcRect Template(const TQVItem& item) const {
        const uint8_t type = item.ItemType();
        const auto* mark = dynamic_cast<const TQVMark*>(&item);
        const int value = mark ? mark->Value() : 0;
        auto glyph = [&](int first, int count) {
            if (value < 1 || value > count) return 0;
            TQVMeasureCanvas& canvas = *FCtx.Canvas;
            canvas.SetFontName(FCtx.Score->MusicFontName());
            canvas.SetFontSize(144);
            canvas.SetFontStyle(0);
            return canvas.GlyphWidth(static_cast<uint8_t>(first + value - 1));
        };
        switch (type) {
        case itDynamic: {
            const int size = mark ? mark->Data().U8(MarkRec::FontSizeRounded) : 0;
            const int32_t h = size != 0 ? 8 * size : 32;
            return {-32, -h, 32, h};
        }
        case itTrill: {
            const int32_t w = glyph(157, 4);
            return {-w / 2, -48, w, 48};
        }
        case itBracket:
            return {-32, -32, 16, 16};
        case itVibrato:
            return value != 0 ? TQVCalcRect{-32, -64, 32, 64} : TQVCalcRect{-32, -32, 32, 32};
        case itStringNumber: {
            const int32_t w = glyph(148, 8);
            return {-w / 2, -48, w, 48};
        }
        case itGuitarLine:
            return value != 0 ? TQVCalcRect{-32, -64, 24, 64} : TQVCalcRect{-32, -32, 24, 24};
        case itOctaveLine:
            return {-32, -32, 32, 32};
        default:
            return {-32, -64, 32, 64}; // lyric extensions, barres, harmonic lines
        }
    }

    void Line(TQVColumnLayout& c, TQVCalcItem& item, bool earlier, int endTick) {
        if (!earlier) {
            item.EndColumn = &c;
            item.EndTick = ClampU16(endTick);
            item.DragState = 1;
            return;
        }
        const TQVItem& score = *item.Item;
        const uint8_t type = score.ItemType();
        const uint8_t staffVoice = type == itLyric || type == itExpression
                                       ? score.Data().U8(LyricRec::VoiceCode)
                                       : score.Data().U8(MarkRec::VoiceCode);
        if (TQVStaff* staff = NoteStaffOf(score, staffVoice))
            FCtx.CurrentStaff = staff;
        else
            FCtx.CurrentStaff = item.StaffObject;
        TQVCalcItem*& newest = NewestPiece(FCtx, &item);
        TQVCalcItem& before = *newest;
        TQVCalcItem* n = Continuation(before, c, AnchorX::RegionsToEndTick | AnchorY::SystemTop, endTick);
        const double ss = StaffPercent(FCtx.CurrentStaff);
        const TQVCalcRect t = Template(score);
        n->Rect = ScaledItemRect(FCtx, t.Left, t.Top, t.Right, t.Bottom, ss);
        const TQVViewStyle vs = FCtx.EffectiveViewStyle;
        int32_t offsetX = 0, offsetY = 0;
        if (const auto* mark = dynamic_cast<const TQVMark*>(&score)) {
            offsetX = mark->GetOffsetX(vs);
            offsetY = mark->GetOffsetY(vs);
        } else if (const auto* lyric = dynamic_cast<const TQVLyric*>(&score)) {
            offsetX = lyric->GetOffsetX(vs);
            offsetY = lyric->GetOffsetY(vs);
        }
        const double p = FCtx.PieceScale;
        const int32_t dy = RoundI32(offsetY * p / 100);
        n->Rect2.Top = dy;
        n->Rect.Top += dy;
        n->Rect.Bottom += dy;
        const int32_t dx = p != 100 || ss != 100 ? RoundI32(offsetX * p * ss / 10000) : offsetX;
        n->Rect.Left += dx;
        if (type == itDynamic) n->Rect.Right += dx;
        const uint16_t tickToEnd = AnchorX::TickToEnd | AnchorY::SystemTop;
        before.Anchor = before.Anchor == tickToEnd ? (AnchorX::HeaderToEnd | AnchorY::SystemTop) : tickToEnd;
        before.EndColumn = ColumnBeforeFirst();
        newest = n;
    }
};

} // namespace

int ClefOffsetAt(const PaginationContext& ctx, const TQVColumnLayout& column, int tick) {
    const TQVStaff* staff = ctx.CurrentStaff;
    const TQVPart* part = staff ? staff->Part() : nullptr;
    if (!part) return 0;
    const size_t p = static_cast<size_t>(std::max(part->PartIndex(), 0));
    const size_t s = static_cast<size_t>(std::max(staff->StaffIndex(), 0));
    if (p >= column.Parts.size() || s >= column.Parts[p].Staves.size()) return 0;
    const auto& clefs = column.Parts[p].Staves[s].ClefItems;
    for (size_t i = clefs.size(); i-- > 0;) {
        const TQVCalcItem* clef = clefs[i];
        const auto* mark = clef ? dynamic_cast<const TQVMark*>(clef->Item) : nullptr;
        if (!mark) continue;
        const int start = i == 0 ? 0 : mark->Position();
        const TQVMeasure* measure = mark->GetMeasure();
        const bool before = measure && measure->Index() < column.Index;
        if (start <= tick || before) return GetClefLineOffset(*mark);
    }
    return 0;
}

void ContinueSpanningItems(PaginationContext& ctx) {
    if (!ctx.System || !ctx.Piece) return;
    TContinuation(ctx).Run();
}

} // namespace qv
