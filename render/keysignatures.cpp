// Key signatures: the sharps, flats or naturals of a key on one staff, placed
// by the clef in force, and the naturals that cancel the previous key.
#include "layout/layoutrecords.h"
#include "model/mark.h"
#include "model/musichelpers.h"
#include "model/score.h"
#include "model/staff.h"
#include "render/drawers.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace qv {

namespace {

enum TPattern { Standard, Tenor, Soprano };

// Positions of the first to seventh sharp and flat, in half line
// distances below the origin.
constexpr int SharpHalves[3][7] = {{0, 3, -1, 2, 5, 1, 4}, {6, 2, 5, 1, 4, 0, 3}, {4, 7, 3, 6, 2, 5, 1}};
constexpr int FlatHalves[3][7] = {{4, 1, 5, 2, 6, 3, 7}, {3, 0, 4, 1, 5, 2, 6}, {1, 5, 2, 6, 3, 7, 4}};

// The clef in force at the column's start on the staff: the last clef at
// tick 0 of the staff's list, else its first; -1 without one.
int ClefInForce(const TPageDrawContext& ctx, const TQVStaff* staff) {
    const TQVStaffLayout* record = StaffRecordOf(ctx.ColumnRec, staff);
    if (!record || record->ClefItems.empty()) return -1;
    for (auto it = record->ClefItems.rbegin(); it != record->ClefItems.rend(); ++it) {
        const auto* clef = *it ? dynamic_cast<const TQVMark*>((*it)->Item) : nullptr;
        if (clef && clef->Position() == 0) return clef->Value();
    }
    const TQVCalcItem* first = record->ClefItems.front();
    const auto* clef = first ? dynamic_cast<const TQVMark*>(first->Item) : nullptr;
    return clef ? clef->Value() : -1;
}

// The clef in force at a tick of the column on the staff, for a key item
// drawn away from the column's start: the last clef of the staff's list at or
// before the tick (the list's first counts from tick 0); -1 without one. A
// key change inside the measure stands on the lines of the clef in force at
// its tick, the naturals of the next column's key (tick 0, drawn at this
// column's end) on those of the clef in force at the end.
int ClefAtTick(const TPageDrawContext& ctx, const TQVStaff* staff, int tick) {
    const TQVStaffLayout* record = StaffRecordOf(ctx.ColumnRec, staff);
    if (!record) return -1;
    for (size_t i = record->ClefItems.size(); i-- > 0;) {
        const TQVCalcItem* c = record->ClefItems[i];
        const auto* clef = c ? dynamic_cast<const TQVMark*>(c->Item) : nullptr;
        if (clef && (i == 0 || clef->Position() <= tick)) return clef->Value();
    }
    return -1;
}

} // namespace

uint8_t CustomKeyGlyph(int kind) {
    switch (kind) {
    case 1: return '@';
    case 2: return 'A';
    case 3: return 'B';
    case 4: return 'C';
    case 5: return 'D';
    default: break;
    }
    if (kind >= 102 && kind <= 105) return static_cast<uint8_t>(0xE6 + kind - 102);
    if (kind >= 134 && kind <= 139) return static_cast<uint8_t>(0xEA + kind - 134);
    return 0;
}

void DrawKeySignature(TPageDrawContext& ctx, const TQVCalcItem& item) {
    const auto* mark = dynamic_cast<const TQVMark*>(item.Item);
    if (!mark || (item.Flags & CalcFlag::Hidden) || !StaffGuard(ctx, item)) return;
    const TQVCalcStaff& row = *item.Row;
    int clef = ClefInForce(ctx, row.Staff);
    if (AnchorXOf(item.Anchor) == AnchorX::EndKey)
        clef = ClefAtTick(ctx, row.Staff, mark->Position() != 0 ? mark->Position() : INT_MAX);
    if (clef == 14 || clef == 15) return;
    const int ss = row.PixelLineDistance;
    ctx.StaffSpace = ss;
    int shift = 0;
    TPattern pattern = Standard;
    switch (clef) {
    case 2: case 6: case 18: shift = ss; break;
    case 3: shift = ss / 2; break;
    case 8: pattern = Tenor; break;
    case 9: shift = ss / 2, pattern = Soprano; break;
    case 10: shift = -(ss / 2), pattern = Soprano; break;
    case 11: pattern = Soprano; break;
    default: break;
    }
    TQVPixelRect r = CalcItemRectPx(ctx, item);
    ApplyHorizontalDrag(item, r);
    const uint8_t scoreFlags = mark->Data().U8(MarkRec::ViewFlags);
    const bool hidden = (mark->GetViewFlags(ctx.ViewStyle) & 0x80) != 0;
    if (hidden && !(ctx.Window && ctx.Window->FHideShow)) {
        CloseMark(ctx, item, r, true, scoreFlags);
        return;
    }
    ctx.Font.Color = MarkColor(ctx, *mark, item, hidden, row.Staff ? row.Staff->StaffIndex() : 0);
    const double scale = ItemScale(item);
    SetFontSize18(ctx, scale);
    const int g = scale == 100 ? ctx.Px1 : RoundPx(ctx.ZoomX * ctx.SystemScale * scale / 1000000);
    double origin = shift + RoundPx(row.Top * ctx.ZoomX / 800.0);
    const int x0 = r.Left;
    const int fontIndex = mark->Data().U8(MarkRec::SymbolSet);

    // The font's glyph offset is that of its full size: a smaller staff's
    // signs sit as much higher as they are smaller.
    double glyphOffset = 0;
    auto select = [&](uint8_t glyph) {
        ctx.GlyphChar = glyph;
        SelectDrawMusicFont(ctx, fontIndex, 100);
        glyphOffset = RoundPx(ctx.GlyphOffsetY * scale / 100);
        return RoundPx(GlyphWidthPx(ctx, ctx.GlyphChar));
    };
    // n glyphs at the sharp or flat positions of a pattern, advance apart
    // (each at its whole pixel); with a mask only the positions of its bits,
    // one after the other.
    auto row7 = [&](const int (*halves)[7], TPattern p, int n, double advance, uint8_t mask = 0x7F) {
        n = std::clamp(n, 0, 7);
        int drawn = 0;
        for (int k = 0; k < n; ++k) {
            if (!(mask & (1u << k))) continue;
            DrawGlyphChar(ctx, x0 + RoundPx(drawn * advance), origin + halves[p][k] * ss / 2.0);
            ++drawn;
        }
    };
    // The advance of cancelling naturals: the natural's own width and the
    // three units the layout gives each (the gap of any key sign and the
    // naturals' extra room), unrounded, so that the naturals keep their room
    // at every zoom and size instead of losing a rounded pixel each.
    auto naturalAdvance = [&]() {
        select('D');
        return GlyphWidthPx(ctx, 'D') + 3 * ctx.ZoomX * ctx.SystemScale * scale / 1000000;
    };
    // The position of a custom entry: its octave and step on the staff.
    auto entryY = [&](uint16_t entry) {
        const int octave = entry >> 12, step = (entry >> 8) & 0x0F;
        return origin + 5 * ss - std::trunc(((octave - 5) * 7 + step) * ss / 2.0);
    };

    if (!item.Members.empty()) {
        // The naturals that cancel the signs of the previous key that this
        // mark's key drops.
        const TQVCalcItem* previousItem = item.Members.front();
        const auto* previous = previousItem ? dynamic_cast<const TQVMark*>(previousItem->Item) : nullptr;
        const int code = previous ? previous->Value() : 0;
        const uint8_t dropped =
            previous ? CancelledKeySigns(code, previous->KeyEntries(), mark->Value(), mark->KeyEntries())
                     : 0x7F;
        if (code == 20) {
            const int w = select('D');
            int x = x0;
            const auto& entries = previous->ExtraBlock();
            for (size_t k = 0; k < entries.size() && k < 7; ++k) {
                if (!(dropped & (1u << k))) continue;
                DrawGlyphChar(ctx, x, entryY(entries[k]) + glyphOffset);
                x += w + g;
            }
        } else {
            const double w = naturalAdvance();
            origin += glyphOffset;
            if (code == 0) row7(SharpHalves, pattern, 1, w);
            else if (code <= 10) row7(SharpHalves, pattern, code, w, dropped);
            else row7(FlatHalves, pattern, code - 10, w, dropped);
        }
    } else {
        const int code = mark->Value();
        if (code == 20) {
            int x = x0;
            for (uint16_t entry : mark->ExtraBlock()) {
                const int kind = entry & 0xFF;
                if (kind == 0) continue;
                // An entry whose kind names no glyph draws nothing.
                const uint8_t glyph = CustomKeyGlyph(kind);
                if (glyph == 0) continue;
                const int w = select(glyph);
                DrawGlyphChar(ctx, x, entryY(entry));
                x += w + g;
            }
        } else if (code == 0) {
            const int cancel = mark->PreviousKey;
            if (cancel != 0) {
                const double w = naturalAdvance();
                origin += glyphOffset;
                if (cancel <= 10) row7(SharpHalves, Standard, std::max(cancel, 1), w);
                else row7(FlatHalves, Standard, cancel - 10, w);
            }
        } else if (code <= 10) {
            const int w = select('B');
            origin += glyphOffset;
            row7(SharpHalves, pattern, code, w + g);
        } else {
            const int w = select('@');
            origin += glyphOffset;
            row7(FlatHalves, pattern, code - 10, w);
        }
    }
    CloseMark(ctx, item, r, true, scoreFlags);
}

} // namespace qv
