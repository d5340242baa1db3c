/*
 * Shared steps for laying out one column: taking layout items from the column's pool, keeping its
 * list of position entries in order of time, counting its duration through tempo changes, and
 * measuring key and time signatures. Nearly everything works through ColumnLayoutContext, whose
 * current staff, part, column and canvas must be set before a call. Position entries may wait in
 * the context's pending run instead of the column's list, so FlushPositionEntries has to run
 * before code reads that list. The width functions change the canvas font while they measure and
 * put it back, but SelectMusicFont leaves both the font and ctx.Glyph changed for its caller.
 */
#include "layout/columnhelpers.h"
#include "layout/layoutnumbers.h"

#include "layout/columntiming.h"
#include "layout/measurecanvas.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "platform/base/units.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>

namespace qv {

namespace {

// An infinite or NaN product gives 0. The clamp to 1e15 keeps the value far inside the 64-bit
// range before it is rounded, and ClampI32 then limits it to 32 bits.
int32_t ScaleValue(int32_t v, double factor) {
    const double x = v * factor;
    if (!std::isfinite(x)) return 0;
    return ClampI32(Round(std::clamp(x, -1e15, 1e15)));
}

// The place in the context's piece wins; the part's own index serves when there is no piece or the
// piece does not hold the part. A null part gives 0, the same as the first part, so a caller that
// must tell them apart tests first, as ItemPartIndex does.
int PartIndexOf(const ColumnLayoutContext& ctx, const TQVPart* part) {
    if (!part) return 0;
    const int index = ctx.Piece ? ctx.Piece->IndexOfPart(part) : -1;
    return index >= 0 ? index : part->PartIndex();
}

// The index of the part that holds an item's measure; -1 without one.
int ItemPartIndex(const ColumnLayoutContext& ctx, const TQVItem* item) {
    const TQVMeasure* measure = item ? item->GetMeasure() : nullptr;
    if (!measure || !measure->Part()) return -1;
    return PartIndexOf(ctx, measure->Part());
}

// The column index of the measure (or measure column) that holds an item.
int ItemColumnIndex(const ColumnLayoutContext& ctx, const TQVItem* item) {
    if (const TQVMeasure* measure = item ? item->GetMeasure() : nullptr) return measure->Index();
    if (item)
        if (const auto* column = dynamic_cast<const TQVColumn*>(item->Owner())) return column->ColumnIndex();
    return ctx.ColumnIndex;
}

// Null for an index outside the list as well as for an empty slot, so one test by the caller
// covers both.
TQVColumnLayout* RecordAt(const ColumnLayoutContext& ctx, int index) {
    if (!ctx.Piece || index < 0) return nullptr;
    auto& layouts = ctx.Piece->ColumnLayouts();
    return index < static_cast<int>(layouts.size()) ? layouts[index].get() : nullptr;
}

// Keeps the canvas font through a measurement that changes it.
class TFontKeeper {
public:
    // Takes a copy of the font at construction and sets it again when the scope ends, on each
    // return path. A null canvas is allowed and makes both steps do nothing.
    explicit TFontKeeper(TQVMeasureCanvas* canvas)
        : FCanvas(canvas), FFont(canvas ? canvas->Font() : TQVFont{}) {}
    ~TFontKeeper() {
        if (FCanvas) FCanvas->SetFont(FFont);
    }

private:
    TQVMeasureCanvas* FCanvas;
    TQVFont FFont;
};

// The result points into the score's own list, so it must not be held across a change of that
// list.
const TQVTextFont* TextFontAt(const TQVScore* score, size_t index) {
    if (!score || index >= score->TextFonts().size()) return nullptr;
    return &score->TextFonts()[index];
}

} // namespace

// Both percentages are multiplied: a scale of 50 with a size of 80 gives the factor 0.4, and a
// left edge of 200 becomes 80. At 100 and 100 the values pass through without rounding.
TQVCalcRect ScaleRect(const ColumnLayoutContext& ctx, int32_t left, int32_t top, int32_t right,
                      int32_t bottom, double sizePercent) {
    if (ctx.Scale == 100 && sizePercent == 100) return {left, top, right, bottom};
    const double factor = ctx.Scale * sizePercent / 10000;
    return {ScaleValue(left, factor), ScaleValue(top, factor), ScaleValue(right, factor),
            ScaleValue(bottom, factor)};
}

int64_t TempoOfMark(const TQVMark& mark) {
    // Bits 4 and 5 of the view flags hold the number of dots, 0 to 3: 0x10 is one dot, 0x20 two.
    const int dots = (mark.Data().U8(MarkRec::ViewFlags) >> 4) & 3;
    return BeatTempo(mark.Value(), mark.ValueWord(), dots);
}

// ItemCount tells how many pool items are in use; those behind it are left over and are taken
// again before new ones are made. The pool holds pointers, so items handed out earlier stay where
// they are when the vector grows.
TQVCalcItem* NewCalcItem(ColumnLayoutContext& ctx, TQVItem* item, bool clearSystem, bool select) {
    TQVColumnLayout& column = *ctx.Column;
    auto& pool = column.Items;
    while (pool.size() <= column.ItemCount)
        pool.push_back(std::make_unique<TQVCalcItem>());
    TQVCalcItem* c = pool[column.ItemCount].get();
    ++column.ItemCount;
    return ReuseCalcItem(ctx, c, item, clearSystem, select);
}

// Brings a used layout item back to its starting state for another mark. Rect, Rect2, Width and
// Members are not touched here and may still hold old values, so the caller sets or clears the
// ones it uses, as PlaceCourtesyKey does.
TQVCalcItem* ReuseCalcItem(ColumnLayoutContext& ctx, TQVCalcItem* c, TQVItem* item, bool clearSystem,
                           bool select) {
    c->Owner = ctx.Column;
    c->Item = item;
    c->Flags = 0;
    c->DrawFlags = 0;
    c->Kind = CalcKind::Element;
    c->Anchor = 0;
    c->Tick = 0;
    c->EndTick = 0;
    c->Prev = nullptr;
    c->Text.clear();
    c->LeftWeight = 0;
    c->RightWeight = 0;
    c->Number = 0;
    if (clearSystem) c->System = nullptr;
    // Size and row come from the staff current at this moment, so ctx.Staff has to be set before
    // the item is asked for. Without a staff the item gets row 0 and full size.
    if (ctx.Staff) {
        c->SizePercent = StaffPercent(ctx.Staff);
        c->StaffRow = ctx.Staff->FRowIndex;
        c->StaffObject = ctx.Staff;
    } else {
        c->SizePercent = 100;
        c->StaffRow = 0;
        c->StaffObject = nullptr;
    }
    c->Offset = {};
    c->Span = 0;
    c->Placed = false;
    // A selected item must point to its new layout item, and the view is told of it as well, since
    // the one it had before may now serve another mark.
    if (select && item && (item->FRunFlags & RunFlag::Selected)) {
        item->LayoutItem = c;
        if (ctx.View) ctx.View->SelectItem(c, false);
    }
    return c;
}

// The search goes on from the caller's cursor, which is left just behind the match, so repeated
// calls give the matching items one after another. The two key flags must equal the wanted one
// exactly: an item with both set matches neither. When nothing is found, the cursor ends at count.
TQVCalcItem* EarlierEndKeyItem(TQVColumnLayout& column, size_t count, size_t& from, const TQVItem& mark,
                               uint8_t flag) {
    for (; from < count; ++from) {
        TQVCalcItem* c = column.Items[from].get();
        if (c->Item == &mark && (c->DrawFlags & (KeyDrawFlag::EndNaturals | KeyDrawFlag::Courtesy)) == flag)
            return column.Items[from++].get();
    }
    return nullptr;
}

// The key goes directly to the right of the naturals and takes their height and size, so their
// Rect must be final before this call. With naturals ending at 300, a gap of 20 and a width of 90,
// it reaches from 320 to 410. It starts out hidden.
TQVCalcItem* PlaceCourtesyKey(ColumnLayoutContext& ctx, TQVCalcItem* earlier, TQVItem& mark, uint16_t tick,
                              const TQVCalcItem& naturals, int gap, int width) {
    TQVCalcItem* k = earlier ? ReuseCalcItem(ctx, earlier, &mark, false, true) : NewCalcItem(ctx, &mark, false, true);
    k->Anchor = AnchorX::EndKey | AnchorY::Staff;
    k->Tick = tick;
    k->Span = tick;
    k->Members.clear();
    k->Rect2 = {};
    k->DrawFlags = static_cast<uint8_t>((k->DrawFlags & ~KeyDrawFlag::NeverShown) | KeyDrawFlag::Courtesy);
    k->SizePercent = naturals.SizePercent;
    const TQVCalcRect& r = naturals.Rect;
    k->Rect = {r.Right + gap, r.Top, r.Right + gap + width, r.Bottom};
    k->Width = ClampU16(width);
    k->Flags |= CalcFlag::Hidden;
    return k;
}

// Keeps the members in order of tick, those at the same tick in the order they were added. The
// member's Tick must be set beforehand, because the group's Tick and EndTick are read from its
// first and last members.
uint16_t AddGroupMember(TQVCalcItem* group, TQVCalcItem* member) {
    auto& members = group->Members;
    auto at = std::upper_bound(members.begin(), members.end(), member->Tick,
                               [](uint16_t tick, const TQVCalcItem* m) { return tick < m->Tick; });
    members.insert(at, member);
    group->Tick = members.front()->Tick;
    group->EndTick = members.back()->Tick;
    return group->EndTick;
}

void AddDynamicEntry(ColumnLayoutContext& ctx, TQVItem* item, uint16_t tick, uint16_t duration,
                     uint8_t value) {
    TQVColumnLayout& column = *ctx.Column;
    auto& entries = column.DynamicEntries;
    const uint16_t part = static_cast<uint16_t>(PartIndexOf(ctx, ctx.Part));
    const size_t count = std::min<size_t>(column.DynamicEntryCount, entries.size());
    // An entry with a duration is taken once per part and tick; a second one at the same place is
    // dropped.
    if (duration > 0)
        for (size_t i = 0; i < count; ++i)
            if (entries[i].Duration > 0 && entries[i].PartIndex == part && entries[i].Tick == tick) return;
    // The list may be longer than the count in use. It has to grow before a reference to the last
    // entry is taken below, because growing can move the entries.
    if (entries.size() <= count) entries.resize(count + 1);
    size_t at = count;
    // An entry without duration goes before the last one when both have the same part and tick.
    // With entries at 0 and 480, a new one at 480 takes index 1, and the old one moves to index 2
    // with its velocities back at 64. Only the last entry is looked at.
    if (count > 0 && duration == 0) {
        TQVDynamicEntry& last = entries[count - 1];
        if (last.PartIndex == part && last.Tick == tick) {
            entries[count] = last;
            entries[count].StartVelocity = 64;
            entries[count].EndVelocity = 64;
            entries[count].Skip = 0;
            at = count - 1;
        }
    }
    entries[at] = TQVDynamicEntry{item, part, tick, duration, 64, 64, value, 0};
    column.DynamicEntryCount = static_cast<uint16_t>(count + 1);
}

// A null staff, or a scale that is zero, negative or not finite, counts as 100, so the result can
// be used as a factor or divisor.
double StaffPercent(const TQVStaff* staff) {
    const double s = staff ? staff->Scale() : 100;
    return std::isfinite(s) && s > 0 ? s : 100;
}

// Closes the stretch since the last change at the old speed: from tick 0 to 480 at 1.5 ms a tick
// adds 720 ms. Changes must come in order of tick, because the time is counted from ctx.TempoTick;
// FinishColumn adds the rest of the column.
void ChangeColumnTempo(ColumnLayoutContext& ctx, uint16_t tick, int64_t tempo) {
    TQVColumnLayout& column = *ctx.Column;
    column.DurationMs += (tick - ctx.TempoTick) * column.TickMs;
    column.Tempo = LimitTempo(tempo);
    // The record keeps the milliseconds per tick that held before the change, so it has to be made
    // before TickMs gets its new value.
    column.TempoChanges.push_back({tick, 0, column.TickMs});
    column.TickMs = TickMsAt(column.Tempo);
    column.PlayFlags |= ColumnPlayFlag::TempoChanges;
    ctx.TempoTick = tick;
}

// Puts the entry into the column at its tick, or into the pending run. The returned pointer stays
// good when the entry is later merged into the list, because the entry itself does not move in
// memory.
TQVPositionEntry* AddPositionEntry(ColumnLayoutContext& ctx, TQVItem* item, int tick, int order) {
    TQVColumnLayout* target = ctx.Column;
    int k = ItemColumnIndex(ctx, item);
    // A negative tick belongs to an earlier column: -100 in column 5 becomes 1820 in column 4 when
    // that one is 1920 long. If there is no earlier record left, the tick stays negative and is
    // clamped to 0 below.
    while (tick < 0 && k > 0) {
        TQVColumnLayout* earlier = RecordAt(ctx, k - 1);
        if (!earlier) break;
        --k;
        target = earlier;
        tick += target->Length;
    }
    // Entries kept apart go on only with later ones of their column.
    if (ctx.PendingColumn &&
        (ctx.PendingColumn != target || order != 1 || tick < ctx.PendingTicks.back()))
        FlushPositionEntries(ctx);
    auto entry = target->TakePositionEntry();
    entry->Item = item;
    entry->ColumnIndex = target->Index;
    entry->Tick = static_cast<uint16_t>(std::clamp(tick, 0, 0xFFFF));
    TQVPositionEntry* result = entry.get();
    // The item points to the entry added last, so a repeated note ends up pointing to its latest
    // repeat.
    if (item) item->PositionEntry = result;
    if (ctx.PendingColumn) {
        ctx.PendingPositions.push_back(std::move(entry));
        ctx.PendingTicks.push_back(tick);
        return result;
    }
    // The list is in the order of time: the place after the last entry at
    // or before the tick, or (Order 0) before the last one at the tick.
    auto& list = target->Positions;
    const auto after = std::upper_bound(list.begin(), list.end(), tick,
                                        [](int t, const std::unique_ptr<TQVPositionEntry>& e) { return t < e->Tick; });
    size_t at = static_cast<size_t>(after - list.begin());
    if (at > 0 && list[at - 1]->Tick == tick)
        at = static_cast<size_t>(std::clamp<int64_t>(static_cast<int64_t>(at) - 1 + order, 0,
                                                     static_cast<int64_t>(list.size())));
    // One that belongs well before the end starts a run kept apart.
    constexpr size_t NearEnd = 32;
    // An insertion far from the end would move every later entry, and a run of them would do so
    // each time. Such a run is gathered in the context and merged in one pass.
    if (order == 1 && list.size() - at > NearEnd) {
        ctx.PendingColumn = target;
        ctx.PendingPositions.push_back(std::move(entry));
        ctx.PendingTicks.push_back(tick);
        return result;
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    return result;
}

// Each kept entry goes after the list's entries at or before its tick, as
// its own insertion would have put it (the kept ones are in the order of
// time already): merged from the end, in the list's own storage.
void FlushPositionEntries(ColumnLayoutContext& ctx) {
    // A null PendingColumn means that nothing is kept, so this may be called at any time.
    if (!ctx.PendingColumn) return;
    auto& list = ctx.PendingColumn->Positions;
    auto& kept = ctx.PendingPositions;
    size_t i = list.size(), j = kept.size();
    list.resize(i + j);
    // The write place k is always i + j, so no entry is overwritten before it has been moved. An
    // entry kept at 480 comes after a listed one at 480, because only later ticks are moved behind
    // it. Once the kept entries are used up, the rest of the list is already in place.
    for (size_t k = list.size(); j > 0;) {
        if (i > 0 && list[i - 1]->Tick > ctx.PendingTicks[j - 1])
            list[--k] = std::move(list[--i]);
        else
            list[--k] = std::move(kept[--j]);
    }
    ctx.PendingColumn = nullptr;
    kept.clear();
    ctx.PendingTicks.clear();
}

// Repeats the notes of one voice that lie wholly between startTick and endTick, among the first
// count entries of the record. A note that sounds past endTick is left out.
void RepeatBeatPositions(ColumnLayoutContext& ctx, const TQVColumnLayout& record, int count,
                         uint8_t voiceCode, int shift, int endTick, int startTick) {
    // The record's own entries may still be in the pending run, and the loop below reads only its
    // list.
    FlushPositionEntries(ctx);
    // The repeats are gathered first and added afterwards: the record can be the very column that
    // receives them, and adding during the walk would change the list being read.
    auto& repeats = ctx.RepeatedPositions;
    repeats.clear();
    const int n = std::min<int>(count, static_cast<int>(record.Positions.size()));
    for (int i = 0; i < n; ++i) {
        const TQVPositionEntry& e = *record.Positions[i];
        TQVItem* note = e.Item;
        if (!note || note->ItemType() != itNote || note->Data().U8(NoteRec::VoiceCode) != voiceCode) continue;
        const int length = note->Data().U16(NoteRec::Length);
        if (e.Tick >= startTick && e.Tick + length <= endTick) {
            TQVPositionEntry repeat;
            repeat.Item = note;
            // The start of the beat moves to shift: a note at 600 with startTick 480 and shift 960
            // is repeated at 1080.
            repeat.Tick = static_cast<uint16_t>(std::clamp(e.Tick + shift - startTick, 0, 0xFFFF));
            repeats.push_back(repeat);
        }
    }
    for (const TQVPositionEntry& r : repeats)
        AddPositionEntry(ctx, r.Item, r.Tick, 1);
}

// Copies the entries of an earlier column into the current one at the same ticks, for one voice of
// one part. Notes and rests must match the whole voice code, while lyrics, expressions and the
// numbered mark types need only the same staff. Entries without an item, and item types not named
// in the switch, are taken whatever their part.
void RepeatMeasurePositions(ColumnLayoutContext& ctx, int columnIndex, int partIndex, uint8_t voiceCode) {
    FlushPositionEntries(ctx);
    if (!ctx.Piece || columnIndex < 0 || columnIndex >= ctx.Piece->PlacedColumns()) return;
    const TQVColumnLayout* source = RecordAt(ctx, columnIndex);
    if (!source) return;
    // The high four bits of a voice code stand for the staff: 0x21 gives 2.
    const uint8_t staffNibble = voiceCode >> 4;
    auto& repeats = ctx.RepeatedPositions;
    repeats.clear();
    for (const auto& e : source->Positions) {
        TQVItem* item = e->Item;
        bool take = true;
        if (item) {
            const TQVRecord& data = item->Data();
            switch (item->ItemType()) {
            case itTempo:
            case itMidiEvent:
            case itSound:
                take = false;
                break;
            case itNote:
                take = data.U8(NoteRec::VoiceCode) == voiceCode && ItemPartIndex(ctx, item) == partIndex;
                break;
            case itRest:
                take = data.U8(RestRec::VoiceCode) == voiceCode && ItemPartIndex(ctx, item) == partIndex;
                break;
            case itEffect:
                take = ItemPartIndex(ctx, item) == partIndex;
                break;
            case itLyric:
            case itExpression:
                take = (data.U8(LyricRec::VoiceCode) >> 4) == staffNibble &&
                       ItemPartIndex(ctx, item) == partIndex;
                break;
            case 116:
            case 121:
            case 142:
                take = (data.U8(MarkRec::VoiceCode) >> 4) == staffNibble &&
                       ItemPartIndex(ctx, item) == partIndex;
                break;
            default:
                break;
            }
        }
        if (take) {
            TQVPositionEntry repeat;
            repeat.Item = item;
            repeat.Tick = e->Tick;
            repeat.Value = e->Value;
            repeats.push_back(repeat);
        }
    }
    // The value is set through the returned pointer, which works whether the entry went into the
    // list or into the pending run.
    for (const TQVPositionEntry& r : repeats)
        AddPositionEntry(ctx, r.Item, r.Tick, 1)->Value = r.Value;
}

// Serves measure repeats that reach into this column from an earlier one. The source lies two
// columns back, so column 6 takes the entries of column 4; a negative source index is turned away
// by RepeatMeasurePositions.
void RepeatSpanningMeasures(ColumnLayoutContext& ctx) {
    if (!ctx.Column) return;
    // Adding entries never changes the spanning list (ties and slurs that
    // cross bar lines are in it too: no copy is made of it); by index all
    // the same.
    const auto& spanningItems = ctx.Column->SpanningItems;
    for (size_t i = 0; i < spanningItems.size(); ++i) {
        const TQVCalcItem* spanning = spanningItems[i];
        TQVItem* item = spanning ? spanning->Item : nullptr;
        if (!item || item->ItemType() != itMeasureRepeat) continue;
        RepeatMeasurePositions(ctx, ctx.ColumnIndex - 2, ItemPartIndex(ctx, item),
                               item->Data().U8(MarkRec::VoiceCode));
    }
}

// ctx.Glyph is input and output: set it before the call and draw or measure with its value
// afterwards, since an extra font may have the sign under another code.
void SelectMusicFont(ColumnLayoutContext& ctx, int fontIndex) {
    if (!ctx.Canvas || !ctx.Score) return;
    TQVMeasureCanvas& canvas = *ctx.Canvas;
    const auto& extra = ctx.Score->FExtraMusicFonts;
    // Indices from 12 on mean the score's extra fonts, 12 being the first. When the chosen font
    // has no entry for the glyph, the regular font names below are used and the glyph keeps its
    // code.
    if (!extra.empty() && fontIndex >= 12 && fontIndex - 12 < static_cast<int>(extra.size())) {
        const TQVExtraMusicFont& entry = extra[fontIndex - 12];
        if (ctx.Glyph < entry.GlyphMap.size() && entry.GlyphMap[ctx.Glyph] != 0) {
            canvas.SetFontName(entry.Name);
            // The size is scaled from whatever the canvas has now, so a second call without
            // restoring the font would scale it again: 200 at 90 percent becomes 180, then 162.
            canvas.SetFontSize(static_cast<int64_t>(canvas.Font().Size) * entry.SizePercent / 100);
            ctx.Glyph = static_cast<uint8_t>(entry.GlyphMap[ctx.Glyph] & 0xFF);
            ctx.UserFontEntry = &entry;
            return;
        }
    }
    const auto& names = ctx.Score->MusicFontNames();
    if (names.empty()) return;
    canvas.SetFontName(fontIndex >= 0 && fontIndex < static_cast<int>(names.size()) ? names[fontIndex]
                                                                                    : names[0]);
}

namespace {

// The width of one glyph of a symbol set at the canvas's current size; the
// canvas font is kept, so that replacing fonts never compound their sizes.
int KeyGlyphWidth(ColumnLayoutContext& ctx, int fontIndex, uint8_t glyph) {
    // The caller must have a canvas. The font comes back at the end, but ctx.Glyph keeps the code
    // measured here.
    TFontKeeper keep(ctx.Canvas);
    ctx.Glyph = glyph;
    SelectMusicFont(ctx, fontIndex);
    return ctx.Canvas->GlyphWidth(ctx.Glyph);
}

// The glyph of a custom key's accidental kind; 0 for a kind without one.
uint8_t CustomAccidentalGlyph(int kind) {
    switch (kind) {
    case 1:
        return 64;
    case 2:
        return 'A';
    case 3:
        return 'B';
    case 4:
        return 'C';
    case 5:
        return 'D';
    default:
        break;
    }
    // Two ranges of kinds share one run of codes: 102 to 105 give 230 to 233, and 134 to 139 go on
    // with 234 to 239.
    if (kind >= 102 && kind <= 105) return static_cast<uint8_t>(230 + kind - 102);
    if (kind >= 134 && kind <= 139) return static_cast<uint8_t>(234 + kind - 134);
    return 0;
}

} // namespace

// Missing entries become 0 and surplus ones are dropped, so the result always has its full size.
TQVKeyEntries KeyEntriesOf(std::span<const uint16_t> custom) {
    TQVKeyEntries entries{};
    for (size_t i = 0; i < entries.size() && i < custom.size(); ++i)
        entries[i] = custom[i];
    return entries;
}

// Both marks can stand in one column; the repeat end then wins and PieceEnd stays false. The whole
// list is read before deciding, so the order of the marks does not matter.
TColumnEnd ColumnEndOf(const TQVColumnLayout& record) {
    TColumnEnd end;
    bool finalBar = false;
    for (const TQVItem* nav : record.Navigation) {
        if (!nav) continue;
        if (nav->ItemType() == itRepeatEnd) end.RepeatEnd = true;
        if (nav->ItemType() == itPieceEnd) finalBar = true;
    }
    end.PieceEnd = finalBar && !end.RepeatEnd;
    return end;
}

// The room a key needs at its left when the previous column closes with a repeat end or the end of
// the piece, and 0 otherwise. The scale is in percent.
int KeyClearOfEndBar(const ColumnLayoutContext& ctx, double scale) {
    if (!ctx.Piece || ctx.ColumnIndex < 1) return 0;
    const auto& records = ctx.Piece->ColumnLayouts();
    const size_t index = static_cast<size_t>(ctx.ColumnIndex - 1);
    if (index >= records.size() || !records[index]) return 0;
    const TQVColumnLayout& previous = *records[index];
    for (const TQVItem* nav : previous.Navigation) {
        if (!nav || (nav->ItemType() != itRepeatEnd && nav->ItemType() != itPieceEnd)) continue;
        const auto* mark = dynamic_cast<const TQVMark*>(nav);
        // The mark counts only at the column's very end: with a length of 1920, from position 1919
        // on.
        if (mark && mark->Position() + 1 >= previous.Length) return static_cast<int>(Round(EndBarOverhang * scale / 100));
    }
    return 0;
}

// The key number picks the signs: 1 to 10 use one glyph, 11 and up the other, with at most seven
// signs, and 20 takes its signs from the custom entries. Key 3 and key 13 thus both have three
// signs. With cancel set, the naturals that take back the old key are measured instead.
int KeySignatureWidth(ColumnLayoutContext& ctx, int fontIndex, int key, std::span<const uint16_t> custom,
                      bool cancel, int nextKey, std::span<const uint16_t> nextCustom) {
    if (!ctx.Canvas) return 0;
    const size_t steps = std::min<size_t>(custom.size(), 7);
    if (cancel && (key == 20 || (key >= 1 && key <= 7) || (key >= 11 && key <= 17))) {
        // Each set bit is one sign to be taken back, so the number of bits is the number of
        // naturals.
        const int naturals =
            std::popcount(CancelledKeySigns(key, KeyEntriesOf(custom), nextKey, KeyEntriesOf(nextCustom)));
        if (key == 20) return naturals * 48;
        // Naturals stand further apart than sharps or flats (their stems
        // would touch), with the same room again after the last.
        return naturals == 0 ? 0 : naturals * (KeyGlyphWidth(ctx, fontIndex, 'D') + 8 + NaturalsGap) + NaturalsGap;
    }
    // Has to come before the ranges below, where 20 would pass as a key above 10 with seven signs.
    if (key == 20) {
        int width = 0;
        for (size_t i = 0; i < steps; ++i) {
            // An entry of an unknown kind shows nothing and takes no room.
            const uint8_t glyph = CustomAccidentalGlyph(custom[i] & 0xFF);
            if (glyph == 0) continue;
            width += KeyGlyphWidth(ctx, fontIndex, glyph) + 8;
        }
        return width;
    }
    if (key >= 1 && key <= 10) return std::min(key, 7) * (KeyGlyphWidth(ctx, fontIndex, 'B') + 8);
    if (key > 10) return std::min(key - 10, 7) * (KeyGlyphWidth(ctx, fontIndex, 64) + 8);
    return 0;
}

// The value holds the beats in its high byte and the beat note in its low byte: 0x0304 is 3/4. The
// mark is optional; without one its flags count as 0 and the font comes from the score's text
// fonts.
int TimeSignatureWidth(ColumnLayoutContext& ctx, uint16_t value, uint8_t style, const TQVItem* mark) {
    if (!ctx.Canvas || !ctx.Score) return 0;
    TQVMeasureCanvas& canvas = *ctx.Canvas;
    TFontKeeper keep(&canvas);
    const TQVScore& score = *ctx.Score;
    const auto* m = dynamic_cast<const TQVMark*>(mark);
    const uint8_t flags = m ? m->Data().U8(MarkRec::ViewFlags) : 0;
    const uint8_t timeFlags = m ? m->Data().U8(MarkRec::TimeFlags) : 0;
    const int beats = value >> 8;
    const int beatNote = value & 0xFF;
    const double scale = ctx.Scale != 100 ? ctx.Scale / 100 : 1;

    // The composite parts: up to three, counted when the first is a value.
    std::vector<uint16_t> parts;
    if (m && !m->ExtraBlock().empty() && m->ExtraBlock()[0] >= 256)
        for (size_t i = 0; i < 3 && i < m->ExtraBlock().size(); ++i)
            if (m->ExtraBlock()[i] >= 256) parts.push_back(m->ExtraBlock()[i]);

    // The mark's font.
    const TQVTextFont* role = TextFontAt(ctx.Score, 2);
    double size = 12;
    // Without this style flag the size is 12 whatever the mark says. With it the mark's own size
    // comes first, then the one from the score's text fonts.
    if (score.StyleFlags() & 0x10) {
        const int own = m ? m->Data().I16(MarkRec::SymbolFontSize) : 0;
        size = own != 0 ? own : (role ? role->Size : 12);
    }
    size *= 8;
    const std::string fontName = m && !m->Text.empty() ? m->Text : (role ? role->Name : std::string());
    const int fontStyle = m ? m->Data().U8(MarkRec::FontStyle) & 15 : 0;
    auto useMarkFont = [&](double points) {
        canvas.SetFontName(fontName);
        canvas.SetFontSize(points);
        canvas.SetFontStyle(fontStyle);
    };
    auto musicGlyph = [&](uint8_t code) {
        canvas.SetFontName(score.MusicFontName());
        canvas.SetFontSize(144 * scale);
        canvas.SetFontStyle(0);
        return canvas.GlyphWidth(code);
    };

    int width = 0;
    // With this flag the composite parts replace the main value, which then takes no room;
    // otherwise they follow it in parentheses.
    if ((flags & 0x20) && !parts.empty()) {
        width = 0;
    } else if ((style & 0x0F) == 1 && value == 0x0404) {
        width = musicGlyph('\'');
    } else if ((style & 0x0F) == 2 && (value == 0x0202 || value == 0x0204 || value == 0x0404)) {
        width = musicGlyph('(');
    } else {
        int d = 0;
        // Measured before the mark's font is chosen, because musicGlyph leaves the music font on
        // the canvas and the beats below need the mark's font.
        if (timeFlags & 0x20) d = musicGlyph('0');
        useMarkFont(size * scale);
        const int n = canvas.TextWidth(std::to_string(beats));
        if (!(timeFlags & 0x20)) d = canvas.TextWidth(std::to_string(beatNote));
        // Side by side the widths add up; one above the other the wider counts, so 12/8 is as wide
        // as its 12.
        width = (timeFlags & 3) ? d + n : std::max(n, d);
    }

    if (!parts.empty()) {
        useMarkFont(size);
        for (size_t i = 0; i < parts.size(); ++i) {
            // With n parts both forms count n - 1 plus signs, either before or after each part but
            // the first. In the first form 3/8 and 2/8 take the wider digit of each and one plus
            // sign between them.
            if (i > 0 && (flags & 0x20) && !(flags & 0x10)) width += canvas.TextWidth("+");
            width += std::max(canvas.TextWidth(std::to_string(parts[i] >> 8)),
                              canvas.TextWidth(std::to_string(parts[i] & 0xFF)));
            if (i == 0 && !(flags & 0x20)) width += 32;
            if (i > 0 && (flags & 0x10)) width += canvas.TextWidth("+");
        }
        if (!(flags & 0x20)) width += canvas.TextWidth("()");
    }
    return width;
}

} // namespace qv
