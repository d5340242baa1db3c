/*
 * Builds the part of a column's layout that belongs to its rows of staves rather than to single
 * notes: bar lines, time signatures, multi-measure rests and the room they take.
 * CollectColumnStaves comes first, because the items made later take their rows from ctx.Staves
 * and FRowIndex. LayoutBarlines then sends the column's marks through LayoutTimeSignatures and
 * ColumnMarkItem, and adds plain bar lines if no mark has replaced them. Widths are gathered in
 * the column layout as maxima, so several marks can share one region. OrderLyricItems and
 * PlaceTempoAfterWords rework items that already exist, and FinishColumn closes the column's
 * counters.
 */
#include "layout/columnframe.h"
#include "layout/layoutnumbers.h"

#include "layout/columnhelpers.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qv {

namespace {

// Chains of layout items are walked at most this far (a damaged chain never
// loops the layout).
constexpr int MaxChain = 4096;

// Round-half-even of a value that may be damaged: 0 for what is not a number,
// large values held to what an int32 holds.
int32_t SafeRound(double v) {
    if (!std::isfinite(v)) return 0;
    // The clamp has to come before the cast: converting a double that does not fit an int32 is
    // undefined in C++.
    return static_cast<int32_t>(Round(std::clamp(v, -2.0e9, 2.0e9)));
}

// A staff's size percent; a damaged value counts as 100.
double StaffScale(const TQVStaff& staff) {
    const double s = staff.Scale();
    return std::isfinite(s) && s > 0 ? s : 100;
}

// The largest rounded size percent of the column's staves (0 without staves).
int32_t LargestStaffScale(const ColumnLayoutContext& ctx) {
    // Starting from 0 makes an empty row list give 0, which would turn a width scaled by it into
    // nothing. ColumnMarkItem therefore returns early when there are no staves.
    int32_t largest = 0;
    for (const TQVStaff* staff : ctx.Staves)
        largest = std::max(largest, SafeRound(StaffScale(*staff)));
    return largest;
}

// These two views show the staves of every part in the piece; with any other view style
// CollectColumnStaves takes the active part alone.
bool ScoreView(const TQVScore& score) {
    return score.ViewStyle() == TQVViewStyle::vsComposition || score.ViewStyle() == TQVViewStyle::vsPiece;
}

// The distance of a staff's lines in eighths: the view page's line space (for
// a staff that is not standard times the tablature line factor) at the
// column's scale and the staff's size.
int32_t LineDistance(const ColumnLayoutContext& ctx, const TQVStaff& staff) {
    const TQVScore& score = *ctx.Score;
    const TQVPage* page = score.GetViewPage(0);
    double space = page ? page->TenthsMM(PageDim::LineSpace) : 0;
    if (staff.Data().U8(StaffRec::Kind) != 0) {
        const double factor = score.Settings().Double(ScoreRec::TabLineDistance);
        if (std::isfinite(factor) && factor > 0) space *= factor;
    }
    // The space is in tenths of a millimetre, so 96 / 254 turns it into pixels at 96 per inch, and
    // the two percentages add the factor 10000. It is rounded to whole pixels before the step to
    // eighths: 20 at 100 % gives 7.56, so 8 pixels or 64. The small addend lifts an exact half,
    // which half-even rounding could otherwise take down (6.5 to 6). The result is a multiple of
    // 8, so halving it loses nothing.
    return SafeRound(space * 96 * ctx.Scale * StaffScale(staff) / 2540000 + 0.0001) * 8;
}

// Runs visit(first, last) for each run of consecutive staves of ctx.Staves
// for which same(a, b) holds, in row order.
template <class Same, class Visit>
void ForEachStaffRun(const ColumnLayoutContext& ctx, Same&& same, Visit&& visit) {
    // The loop goes one step past the end so that the last run is closed too. Each staff is
    // compared with the first of its run: groups A A B give visit(0, 1) and visit(2, 2). Equal
    // staves with a different one between them form two runs, and an empty list gives no visit.
    const auto& staves = ctx.Staves;
    size_t start = 0;
    for (size_t i = 1; i <= staves.size(); ++i) {
        if (i < staves.size() && same(*staves[start], *staves[i])) continue;
        if (start < staves.size()) visit(staves[start], staves[i - 1]);
        start = i;
    }
}

bool SameGroup(const TQVStaff& a, const TQVStaff& b) {
    return a.Group() == b.Group();
}
bool SamePart(const TQVStaff& a, const TQVStaff& b) {
    return a.Part() == b.Part();
}

// A layout item of the mark for the staves first..last: the fields the
// frame's items do not set otherwise are cleared.
TQVCalcItem* NewMarkItem(ColumnLayoutContext& ctx, TQVItem* item, TQVStaff* first, TQVStaff* last,
                         bool select) {
    // ctx.Staff stays on the first staff of the run after the call, so a caller must not count on
    // the staff it had set before. The rows below are right only if CollectColumnStaves has
    // numbered these staves for the current column.
    ctx.Staff = first;
    TQVCalcItem* c = NewCalcItem(ctx, item, true, select);
    c->StaffRow = first->FRowIndex;
    c->EndStaffRow = last->FRowIndex;
    c->Members.clear();
    c->Width = 0;
    c->EndColumn = ctx.Column;
    c->Rect = {};
    c->Rect2 = {};
    return c;
}

// Key signatures widen the start's key region to the widest visible
// signature that the column's key chain shows.
void KeySignatureWidthOfColumn(ColumnLayoutContext& ctx) {
    // Reads the chain that starts at column.KeyItem, so the key signatures must already be laid
    // out and measured. Entries that are hidden or have no width are passed over and reserve no
    // room.
    TQVColumnLayout& column = *ctx.Column;
    const int gap = ctx.Score->Settings().U16(ScoreRec::AfterKeySignature);
    int steps = 0;
    for (const TQVCalcItem* k = column.KeyItem; k && steps < MaxChain; k = k->Prev, ++steps) {
        const int wide = k->Width + gap;
        if ((k->Flags & CalcFlag::Hidden) == 0 && k->Width != 0 && wide > column.KeyWidth) {
            column.KeyWidth = ClampU16(wide);
            return;
        }
    }
}

// Makes the items of one time signature and widens the region it stands in: the end region for a
// tick above 0, else the one at the start.
void TimeSignatureItems(ColumnLayoutContext& ctx, TQVMark& mark) {
    TQVColumnLayout& column = *ctx.Column;
    const TQVViewStyle vs = ctx.EffectiveViewStyle;
    const TQVRecord& data = mark.Data();
    const uint8_t flags = data.U8(MarkRec::ViewFlags);
    int64_t w = TimeSignatureWidth(ctx, mark.ValueWord(), flags, &mark);
    const int64_t staves = LargestStaffScale(ctx);
    const int64_t size = data.U8(MarkRec::SizePercent) != 0 ? data.U8(MarkRec::SizePercent) : 100;
    // Two percentages are multiplied, hence the 10000: a width of 200 at size 50 on staves of 100
    // becomes 100. The largest staff decides for the whole column, so the room suffices for every
    // row. The product is formed in 64 bits and then held to what the 16-bit width field can
    // store.
    if (staves != 100 || size != 100) w = w * size * staves / 10000;
    const int32_t width = static_cast<int32_t>(std::clamp<int64_t>(w, 0, 0xFFFF));

    const uint16_t tick = mark.Position();
    const int32_t x = mark.GetOffsetX(vs);
    const int32_t y = mark.GetOffsetY(vs);
    mark.FirstLayoutItem = nullptr;
    auto make = [&](TQVStaff* first, TQVStaff* last) {
        TQVCalcItem* c = NewMarkItem(ctx, &mark, first, last, true);
        c->Anchor = tick > 0 ? (AnchorX::EndTime | AnchorY::Staff) : (AnchorX::AfterKey | AnchorY::Staff);
        c->Tick = tick;
        mark.LayoutItem = c;
        if (const uint8_t own = mark.GetSizePercent(vs)) c->SizePercent = own * c->SizePercent / 100;
        // Each new item points back to the one before, so FirstLayoutItem ends up on the item made
        // last and Prev leads from there to the first. It has to be cleared before the loop, or
        // the chain would run on into items of an earlier layout.
        c->Prev = mark.FirstLayoutItem;
        mark.FirstLayoutItem = c;
        c->Rect = {x, y, x + width, y};
        c->Width = static_cast<uint16_t>(width);
    };
    // Bits 2 and 3 choose the spread: 0 gives an item per staff, 1 one per run of staves of the
    // same part, 2 a single item over all rows. The value 3 makes no item, yet the region below is
    // still widened.
    switch ((flags >> 2) & 3) {
    case 0:
        for (TQVStaff* staff : ctx.Staves)
            make(staff, staff);
        break;
    case 1:
        ForEachStaffRun(ctx, SamePart, make);
        break;
    case 2:
        make(ctx.Staves.front(), ctx.Staves.back());
        break;
    default:
        break;
    }

    if (data.U8(MarkRec::TimeFlags) & 0x40) return; // the signature takes no room
    const int wide = width + ctx.Score->Settings().U16(ScoreRec::AfterTimeSignature);
    uint16_t& region = tick > 0 ? column.EndTimeWidth : column.TimeWidth;
    region = std::max(region, ClampU16(wide));
}

void BarlineMarkItems(ColumnLayoutContext& ctx, TQVMark& mark, bool& replaced) {
    TQVColumnLayout& column = *ctx.Column;
    const TQVViewStyle vs = ctx.EffectiveViewStyle;
    const uint8_t type = mark.ItemType();
    const int16_t stored = mark.Data().I16(MarkRec::OffsetX);
    // The limited offset is written back into the mark's own record, so laying out a stored value
    // beyond 1000 either way changes the score data, not just the item.
    const int16_t limited = std::clamp<int16_t>(stored, -1000, 1000);
    if (limited != stored) mark.Data().SetI16(MarkRec::OffsetX, limited);

    const int tick = mark.Position();
    const int length = column.Length;
    const bool endBar = type == itRepeatEnd || type == itSectionEnd || type == itPieceEnd;
    // An end mark in the last four ticks stands in for the column's plain bar line. The flag is
    // only ever set here, so a later mark cannot take back what an earlier one decided.
    if (endBar && tick >= length - 4) replaced = true;

    int32_t w = 5;
    if (type == itRepeatStart || type == itRepeatEnd) w = 10;
    if (type == itBarLine) w = 3;
    // Staves below 100 % do not thin the line, while larger ones thicken it: a 10 at column scale
    // 50 becomes 5 on staves of 80 as well as of 100.
    const int32_t staves = std::max(100, LargestStaffScale(ctx));
    if (ctx.Scale != 100 || staves != 100) w = SafeRound(w * ctx.Scale * staves / 10000);

    int32_t x = -12;
    uint16_t anchor;
    if (endBar) {
        anchor = tick >= length - 1 ? AnchorX::End : AnchorX::AtTick;
        // An end mark grows to the left and keeps its right edge at 12, where a plain bar line
        // ends too. Unscaled, a width of 10 spans -68 to 12 and a width of 5 spans -28 to 12,
        // before the mark's own offset is added.
        x = -8 * w + 12;
    } else if (tick == 0) {
        if (type == itPieceStart || type == itBarLine) {
            anchor = AnchorX::Start;
        } else {
            // What is left at tick 0 is the start repeat. It stands behind the header and begins
            // right at its anchor, whereas the other two kinds straddle the column's start.
            anchor = AnchorX::AfterHeader;
            x = 0;
        }
    } else {
        anchor = tick >= length ? AnchorX::End : AnchorX::AtTick;
    }
    anchor |= AnchorY::StaffToStaff;
    const int32_t dx = SafeRound(mark.GetOffsetX(vs) * ctx.Scale / 100);

    TQVCalcItem* previous = nullptr;
    const TQVStaff* lastStaff = nullptr;
    auto make = [&](TQVStaff* first, TQVStaff* last) {
        TQVCalcItem* c = NewMarkItem(ctx, &mark, first, last, true);
        c->Anchor = anchor;
        c->Tick = static_cast<uint16_t>(tick);
        c->Prev = previous;
        mark.FirstLayoutItem = c;
        c->Rect = {x + dx, 0, x + 8 * w + dx, 0};
        previous = c;
        lastStaff = last;
    };
    // With this flag the line is broken between staff groups, one item per run; without it a
    // single item reaches from the first row to the last.
    if (mark.Data().U8(MarkRec::ViewFlags) & 0x40)
        ForEachStaffRun(ctx, SameGroup, make);
    else
        make(ctx.Staves.front(), ctx.Staves.back());
    // After the loop previous is the item of the lowest run, so this one alone receives the index
    // of the part its last staff belongs to.
    if (previous && lastStaff && lastStaff->Part())
        previous->Number = ClampU16(lastStaff->Part()->PartIndex());
    column.BarlineMarks.push_back(&mark);
}

void MultiRestItems(ColumnLayoutContext& ctx, TQVMark& mark) {
    TQVColumnLayout& column = *ctx.Column;
    const TQVScore& score = *ctx.Score;
    const TQVViewStyle vs = ctx.EffectiveViewStyle;
    const uint8_t flags = mark.Data().U8(MarkRec::ViewFlags);
    const uint16_t count = mark.ValueWord();
    // A merged column has no stretch of its own, so its rest begins and ends at tick 0. The max
    // keeps a column of length 0 from wrapping round in the unsigned tick.
    const uint16_t endTick = column.Merged ? 0 : static_cast<uint16_t>(std::max(column.Length - 1, 0));
    const int32_t before = score.Settings().I16(ScoreRec::BeforeFirstNote);
    const int32_t after = score.Settings().I16(ScoreRec::AfterLastNote);
    mark.FirstLayoutItem = nullptr;
    for (TQVStaff* staff : ctx.Staves) {
        TQVCalcItem* rest = NewMarkItem(ctx, &mark, staff, staff, true);
        rest->Anchor = AnchorX::TickToEndTick | AnchorY::SystemTop;
        rest->Tick = 0;
        rest->EndTick = endTick;
        rest->Prev = mark.FirstLayoutItem;
        mark.FirstLayoutItem = rest;

        const int32_t d = LineDistance(ctx, *staff);
        const double staffScale = StaffScale(*staff);
        auto scaled = [&](int32_t v) {
            return ctx.Scale != 100 || staffScale != 100 ? SafeRound(v * ctx.Scale * staffScale / 10000) : v;
        };
        const int32_t x = scaled(mark.GetOffsetX(vs));
        const int32_t y = scaled(mark.GetOffsetY(vs));
        // The boxes are measured down from the top line of a five-line staff. With d = 64 the bar
        // form spans 96 to 160, centred on the middle line at 128. Counts 2 and 3 fill 64 to 128,
        // the space above that line, and 4 to 9 fill 64 to 192, the second line to the fourth.
        const int32_t half = d / 2;
        if (flags & 0x02)
            rest->Rect2 = {x, y + d + half, 0, y + 2 * d + half};
        else if (count == 2 || count == 3)
            rest->Rect2 = {x, y + d, 0, y + 2 * d};
        else if (count >= 4 && count <= 9)
            rest->Rect2 = {x, y + d, 0, y + 3 * d};
        else
            rest->Rect2 = {x, y + d + half, 0, y + 2 * d + half};

        const TQVCalcRect box = ScaleRect(ctx, mark.GetOffsetX(vs), 0,
                                          mark.GetEndOffsetX(vs) + after - before, 4 * d, rest->SizePercent);
        rest->Rect2.Right = box.Right;
        rest->Rect = box;
        const int32_t down = SafeRound(mark.GetOffsetY(vs) * ctx.Scale / 100);
        rest->Rect.Top += down;
        rest->Rect.Bottom += down;
        rest->Rect = OffsetForStaffKind(*staff, rest->Rect, d);
        rest->Rect2 = OffsetForStaffKind(*staff, rest->Rect2, d);

        const int place = (flags >> 4) & 3;
        const TQVPart* part = staff->Part();
        const bool lastOfPart = part && staff->StaffIndex() == part->GetStaffCount() - 1;
        if (place == 2 && lastOfPart) continue;
        TQVCalcItem* number = NewMarkItem(ctx, &mark, staff, staff, true);
        switch (place) {
        case 0:
            number->Anchor = AnchorX::TickToEndTick | AnchorY::SystemTop;
            break;
        case 1:
            number->Anchor = AnchorX::TickToEndTick | AnchorY::SystemSecond;
            break;
        case 2:
            if (part && part->GetStaffCount() > 1) {
                number->Anchor = AnchorX::TickToEndTick | AnchorY::BetweenRows;
            } else {
                number->Anchor = AnchorX::TickToEndTick | AnchorY::SystemTop;
            }
            number->EndStaffRow = number->StaffRow + 1;
            break;
        default:
            break;
        }
        // The number is a second item of the same mark. Its own kind tells it from the rest, for
        // code that looks at the item's kind as IsStackedText does.
        number->Kind = CalcKind::RestCount;
        // Taken from box, which does not contain the mark's vertical offset: moving the rest up or
        // down leaves the number where it is.
        number->Rect = OffsetForStaffKind(*staff, box, d);
        number->Tick = 0;
        number->EndTick = endTick;
        number->Prev = rest->Prev;
    }
}

// The kind is tested as well as the item, since an item can exist without a score element, as the
// plain bar lines do, or be an additional item of one, like the count of a rest.
bool IsStackedText(const TQVCalcItem* c) {
    if (!c || c->Kind != CalcKind::Element || !c->Item) return false;
    const uint8_t type = c->Item->ItemType();
    return type == itExpression || type == itBracket;
}

} // namespace

// The first usable value wins: the part scale, if the view shows a part and the score has its own
// scale for parts switched on, then the piece's, then the score's, and at last 100. Usable means
// finite and still above 0 once rounded, so 0.4 is passed over. The result is therefore never zero
// or negative.
double ColumnScale(const TQVScore& score, const TQVPiece& piece) {
    auto usable = [](double v) { return std::isfinite(v) && SafeRound(v) > 0; };
    double scale = score.Scale();
    if (IsPartViewStyle(score.ViewStyle()) && score.Settings().U8(ScoreRec::PartOwnScale) != 0 &&
        usable(score.ScaleP()))
        scale = score.ScaleP();
    else if (usable(piece.Scale()))
        scale = piece.Scale();
    return usable(scale) ? scale : 100;
}

// The score's active part may belong to another piece than the one being laid out. In that case
// the part with the same index in ctx.Piece takes its place.
TQVPart* ActivePartOf(const ColumnLayoutContext& ctx) {
    TQVPart* part = ctx.Score ? ctx.Score->GetActivePart() : nullptr;
    if (!part || !ctx.Piece || part->Piece() == ctx.Piece) return part;
    return ctx.Piece->GetPart(part->PartIndex());
}

// Rebuilds the rows from nothing for each column. A staff's FRowIndex is its place in ctx.Staves,
// and the tick count of each shown voice goes back to 0. Staves left out keep the FRowIndex of an
// earlier call, so it means something only for staves in the list.
void CollectColumnStaves(ColumnLayoutContext& ctx) {
    ctx.Staves.clear();
    ctx.ShownVoices.clear();
    auto add = [&](TQVStaff* staff) {
        staff->FRowIndex = static_cast<int>(ctx.Staves.size());
        ctx.Staves.push_back(staff);
        for (int v = 0; v < staff->GetVoiceCount(); ++v) {
            TQVVoice* voice = staff->GetVoice(v);
            // A staff can list a voice whose home is another staff. It is taken up only at its
            // home, so it does not enter ShownVoices a second time.
            if (!voice || voice->Staff() != staff) continue;
            voice->FLayoutTicks = 0;
            ctx.ShownVoices.push_back(voice);
        }
    };
    if (ScoreView(*ctx.Score)) {
        for (int p = 0; p < ctx.Piece->GetPartCount(); ++p) {
            TQVPart* part = ctx.Piece->GetPart(p);
            // A part without staves is given one staff with one voice, which adds to the model
            // during layout. The loop after it asks for the staff count again and relies on the
            // new staff being attached to the part by then.
            if (part->GetStaffCount() == 0) new TQVVoice(new TQVStaff(part));
            for (int s = 0; s < part->GetStaffCount(); ++s)
                add(part->GetStaff(s));
        }
        return;
    }
    TQVPart* part = ActivePartOf(ctx);
    if (!part) return;
    const bool voiceView = ctx.EffectiveViewStyle == TQVViewStyle::vsVoice;
    for (int s = 0; s < part->GetStaffCount(); ++s) {
        TQVStaff* staff = part->GetStaff(s);
        if (voiceView && !staff->HasVoiceOf(ctx.ActiveVoice)) continue;
        add(staff);
    }
}

// Sorts the expression and bracket items of each measure into the order the measure holds them in.
// Only the places these items already occupy are exchanged, so everything between them stays put.
// With measure indexes 5, 2, 9 the first place swaps 5 for 2, and q has to follow to the item now
// standing there.
void OrderLyricItems(ColumnLayoutContext& ctx) {
    if (!ctx.StackedTexts || !ctx.Column) return;
    auto& items = ctx.Column->Items;
    const size_t count = std::min<size_t>(ctx.Column->ItemCount, items.size());
    for (size_t i = 0; i < count; ++i) {
        TQVCalcItem* q = items[i].get();
        if (!IsStackedText(q)) continue;
        const TQVMeasure* measure = q->Item->GetMeasure();
        if (!measure) continue;
        for (size_t j = i + 1; j < count; ++j) {
            TQVCalcItem* r = items[j].get();
            if (!IsStackedText(r) || r->Item->GetMeasure() != measure) continue;
            if (measure->IndexOfItem(q->Item) > measure->IndexOfItem(r->Item)) {
                std::swap(items[i], items[j]);
                q = r;
            }
        }
    }
}

// Pushes a tempo mark to the right until it clears the words at its tick. The rectangles of both
// must be final before this runs, as nothing moves the tempo again if the words change later.
void PlaceTempoAfterWords(ColumnLayoutContext& ctx) {
    if (!ctx.Column) return;
    auto& items = ctx.Column->Items;
    const size_t count = std::min<size_t>(ctx.Column->ItemCount, items.size());
    auto shown = [](const TQVCalcItem* c, uint8_t type) {
        return c && c->Kind == CalcKind::Element && c->Item && c->Item->ItemType() == type &&
               !(c->Flags & CalcFlag::Hidden);
    };
    for (size_t i = 0; i < count; ++i) {
        TQVCalcItem* tempo = items[i].get();
        // Only words with the same tick, staff object and anchor are compared, because rectangles
        // are relative to the anchor and their numbers would otherwise not share an origin.
        if (!shown(tempo, itTempo)) continue;
        // About a word space of the tempo's text.
        const int32_t space = std::max<int32_t>((tempo->Rect.Bottom - tempo->Rect.Top) / 6, 8);
        // Words met further on may reach past ones met before: until none is met.
        for (size_t pass = 0; pass <= count; ++pass) {
            bool moved = false;
            for (size_t k = 0; k < count; ++k) {
                const TQVCalcItem* words = items[k].get();
                if (!shown(words, itExpression) || words->Tick != tempo->Tick ||
                    words->StaffObject != tempo->StaffObject || words->Anchor != tempo->Anchor)
                    continue;
                const TQVCalcRect& w = words->Rect;
                TQVCalcRect& t = tempo->Rect;
                if (w.Top >= t.Bottom || t.Top >= w.Bottom || w.Left >= t.Right || t.Left >= w.Right) continue;
                // The tempo's left edge lands one space behind the words. With words ending at
                // 100, a space of 20 and a tempo at 50, the shift is 70 and the tempo starts at
                // 120. Rectangles that merely touch do not count as overlapping.
                const int32_t shift = w.Right + space - t.Left;
                if (shift <= 0) continue;
                t.Left += shift;
                t.Right += shift;
                moved = true;
            }
            if (!moved) break;
        }
    }
}

// Handles every kind of column mark, not just time signatures, and returns whether the plain bar
// line is to be left out. For parts with multi-measure rests, the active part's own measure is
// searched too, unless the column is merged.
bool LayoutTimeSignatures(ColumnLayoutContext& ctx) {
    bool replaced = false;
    if (const TQVColumn* column = ctx.Piece->GetColumn(ctx.ColumnIndex))
        for (TQVItem* item : column->Items())
            ColumnMarkItem(ctx, *item, replaced);
    if (IsPartViewStyle(ctx.Score->ViewStyle()) && ctx.Score->FPartMultiRests) {
        // A column merged into a part's multi-measure rest shows no bar lines.
        replaced = replaced || ctx.Column->Merged;
        const TQVMeasure* measure = ctx.Part ? ctx.Part->GetMeasure(ctx.ColumnIndex) : nullptr;
        if (!ctx.Column->Merged && measure)
            for (TQVItem* item : measure->Items())
                ColumnMarkItem(ctx, *item, replaced);
    }
    return replaced;
}

// Makes the items of one mark by its type; other items are ignored. A key signature only adds its
// width here, since its items already hang on the column's key chain.
void ColumnMarkItem(ColumnLayoutContext& ctx, TQVItem& item, bool& replaced) {
    auto* mark = dynamic_cast<TQVMark*>(&item);
    if (!mark || ctx.Staves.empty()) return;
    switch (mark->ItemType()) {
    case itKeySignature:
        KeySignatureWidthOfColumn(ctx);
        break;
    case itTimeSignature:
        TimeSignatureItems(ctx, *mark);
        break;
    case itBarLine:
    case itRepeatStart:
    case itRepeatEnd:
    case itSectionEnd:
    case itPieceEnd:
    case itPieceStart:
        BarlineMarkItems(ctx, *mark, replaced);
        break;
    case itMultiRest:
        MultiRestItems(ctx, *mark);
        break;
    default:
        break;
    }
}

// Marks are laid out first because their answer decides about the plain bar line. One replacing
// mark suppresses it for all rows, including those of other groups.
void LayoutBarlines(ColumnLayoutContext& ctx) {
    if (ctx.Staves.empty()) return;
    if (LayoutTimeSignatures(ctx)) return;
    const TQVColumn* measureColumn = ctx.Piece->GetColumn(ctx.ColumnIndex);
    const bool hidden = measureColumn && (measureColumn->Data().U8(ColumnRec::LayoutFlags) & 0x80);
    // Only an offset to the left is used: -30 moves the line to -42 to -18, while 30 counts as 0.
    const int32_t offset =
        measureColumn ? std::min<int32_t>(measureColumn->Data().I16(ColumnRec::HorizontalOffset), 0) : 0;
    ForEachStaffRun(ctx, SameGroup, [&](TQVStaff* first, TQVStaff* last) {
        TQVCalcItem* c = NewMarkItem(ctx, nullptr, first, last, false);
        c->Anchor = AnchorX::End | AnchorY::StaffToStaff;
        c->Kind = CalcKind::BarLine;
        c->Rect = {-12 + offset, 0, 12 + offset, 0};
        // A hidden bar line still gets its item, so the selection below has something to attach
        // to.
        if (hidden) c->Flags |= CalcFlag::Hidden;
        // Layout items are made anew, so a selected bar line is remembered by column index on the
        // first staff of its run. The index is used up here: it selects the new item if there is a
        // view and is then erased.
        auto& selected = first->FSelectedMeasures;
        const auto it = std::find(selected.begin(), selected.end(), ctx.ColumnIndex);
        if (it != selected.end()) {
            if (ctx.View) ctx.View->SelectItem(c, false);
            selected.erase(it);
        }
    });
}

// Adds the time from the last tempo change to the column's end: with length 96, TempoTick 48 and
// 10 ms per tick that is 480 ms. The max keeps a tempo tick past the end from subtracting. Because
// it adds, it must run once per column.
void FinishColumn(ColumnLayoutContext& ctx) {
    TQVColumnLayout& column = *ctx.Column;
    column.ItemsDone = column.ItemCount;
    column.DurationMs += std::max(column.Length - ctx.TempoTick, 0.0) * column.TickMs;
}

// Moves a rectangle made for five lines so that its middle falls on the middle of a staff with
// fewer. With d = 64 the centre lies at 128; three lines have theirs at 64, so it goes up by d,
// and a single line lies at 0, so it goes up by 2 * d. Standard staves and those with five or more
// lines keep the rectangle as it is.
TQVCalcRect OffsetForStaffKind(const TQVStaff& staff, TQVCalcRect rect, int32_t lineDistance) {
    if (staff.Data().U8(StaffRec::Kind) == 0) return rect;
    const int32_t d = lineDistance;
    int32_t up = 0;
    switch (staff.LineCount()) {
    case 1:
        up = 2 * d;
        break;
    case 2:
        up = d + d / 2;
        break;
    case 3:
        up = d;
        break;
    case 4:
        up = d / 2;
        break;
    default:
        break;
    }
    rect.Top -= up;
    rect.Bottom -= up;
    return rect;
}

} // namespace qv
