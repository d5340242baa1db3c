// Automatic placement: items marked for it are moved clear of their
// neighbours once, and tuplet brackets slope along their notes.
//
// Coordinates are eighths of a layout unit on the page (the items' rectangles
// through their anchors, layout/anchors.h); offsets written to the model are
// in its units, eighths at 100 %.
#include "layout/anchors.h"
#include "layout/layoutnumbers.h"
#include "layout/markplacement.h"
#include "layout/measurecanvas.h"
#include "layout/pagination.h"
#include "model/chord.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/page.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "model/staff.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

namespace qv {

namespace {

constexpr uint8_t HiddenBit = 0x80;
constexpr int PointRoom = 24;   // half the box round a curve's end point
constexpr int CrossOverlap = 8; // how far an obstacle must reach across the search
constexpr int HookHeight = 32;  // the hooks at a tuplet bracket's ends

// Passes a collision search makes beyond one per obstacle box (a slur or tie
// gives two). Each pass that moves the box leaves at least one box behind for
// good (the box moves one way only, and touching is no overlap), so one pass
// per box and one that moves nothing suffice.
constexpr size_t ExtraPasses = 2;

// The marks that automatic placement moves up or down.
bool IsPlacedMark(uint8_t t) {
    switch (t) {
    case itTempo:
    case itSwing:
    case itRehearsal:
    case itHarmonicHead:
    case itDynamic:
    case itArpeggio:
    case itHang:
    case itTrill:
    case itTurn:
    case itMordent:
    case itFermata:
    case itArticulation:
    case itBracket:
    case itVibrato:
    case itPedal:
    case itFingering:
    case itLegato:
    case itBreath:
    case itGuitarLine:
    case itOpenHiHat:
    case itHalfOpenHiHat:
    case itBowDirection:
    case itStopped:
    case itStaccato:
    case itPortamento:
    case itTremolo:
    case itHandDirection:
    case itSegno:
    case itCoda:
    case itDaCapo:
    case itDalSegno:
    case itUserSymbol:
    case itMark162:
    case itOctaveLine:
    case itBarre:
    case itBarreBracket:
    case itVoiceNumber:
        return true;
    default:
        return false;
    }
}

// The marks that a placed item keeps clear of.
bool IsObstacleMark(uint8_t t) {
    switch (t) {
    case itTempo:
    case itSwing:
    case itMeasureNumber:
    case itRehearsal:
    case itBlockSeparator:
    case itBeatRepeat:
    case itMeasureRepeat:
    case itMultiRest:
    case itDots:
    case itAccidental:
    case itGlissando:
    case itFall:
    case itLift:
    case itTuplet:
    case itDynamic:
    case itArpeggio:
    case itHang:
    case itTrill:
    case itTurn:
    case itMordent:
    case itFermata:
    case itArticulation:
    case itBracket:
    case itVibrato:
    case itPedal:
    case itFingering:
    case itStringNumber:
    case itLegato:
    case itBreath:
    case itGuitarLine:
    case itOpenHiHat:
    case itHalfOpenHiHat:
    case itBowDirection:
    case itStopped:
    case itStaccato:
    case itPortamento:
    case itTremolo:
    case itHandDirection:
    case itSegno:
    case itCoda:
    case itDaCapo:
    case itDalSegno:
    case itUserSymbol:
    case itMark162:
    case itOctaveLine:
    case itBarre:
    case itHarmonicLine:
    case itBarreBracket:
    case itVoiceNumber:
    case itHideStaff:
        return true;
    default:
        return false;
    }
}

// Which of the item classes placement tells apart an item is. The pass asks
// it of every item of every system, often several times: it is found once
// per class of object with dynamic_cast and then known by the object's
// type_info.
enum class TItemClass { Mark, Note, Pause, Liga, Chord, Frame, Lyric, Other };

TItemClass ItemClassOf(const TQVItem& item) {
    thread_local std::vector<std::pair<const std::type_info*, TItemClass>> known;
    const std::type_info* type = &typeid(item);
    for (const auto& [t, c] : known)
        if (t == type) return c;
    TItemClass c = TItemClass::Other;
    if (dynamic_cast<const TQVMark*>(&item))
        c = TItemClass::Mark;
    else if (dynamic_cast<const TQVNote*>(&item))
        c = TItemClass::Note;
    else if (dynamic_cast<const TQVPause*>(&item))
        c = TItemClass::Pause;
    else if (dynamic_cast<const TQVLiga*>(&item))
        c = TItemClass::Liga;
    else if (dynamic_cast<const TQVChord*>(&item))
        c = TItemClass::Chord;
    else if (dynamic_cast<const TQVFrame*>(&item))
        c = TItemClass::Frame;
    else if (dynamic_cast<const TQVLyric*>(&item))
        c = TItemClass::Lyric;
    known.emplace_back(type, c);
    return c;
}

// The item as the class ItemClassOf found (nil for another).
template <class T, TItemClass C, class I> T* As(I* item) {
    return item && ItemClassOf(*item) == C ? static_cast<T*>(item) : nullptr;
}

// The view flags of the item classes that can be obstacles (bit 7 hidden).
uint8_t ViewFlagsOf(const TQVItem& item, TQVViewStyle vs) {
    switch (ItemClassOf(item)) {
    case TItemClass::Mark:
        return static_cast<const TQVMark&>(item).GetViewFlags(vs);
    case TItemClass::Note:
        return static_cast<const TQVNote&>(item).GetViewFlags(vs);
    case TItemClass::Pause:
        return static_cast<const TQVPause&>(item).GetViewFlags(vs);
    case TItemClass::Liga:
        return static_cast<const TQVLiga&>(item).GetViewFlags(vs);
    case TItemClass::Chord:
        return static_cast<const TQVChord&>(item).GetViewFlags(vs);
    case TItemClass::Frame:
        return static_cast<const TQVFrame&>(item).GetViewFlags(vs);
    case TItemClass::Lyric:
        return static_cast<const TQVLyric&>(item).GetViewFlags(vs);
    case TItemClass::Other:
        break;
    }
    return 0;
}

// Whether an item of type `candidate` is an obstacle for a placed item of
// type `placed`.
bool KeepsClearOf(const TQVItem& placed, const TQVItem& candidate) {
    const uint8_t p = placed.ItemType();
    const uint8_t t = candidate.ItemType();
    switch (t) {
    case itNote:
    case itRest:
        return p != itLiga;
    case itLiga:
        return p != itLiga;
    case itChordSymbol:
    case itChordFrame:
    case itExpression:
        return true;
    case itVolta:
        // A volta's line and number; a volta placed itself rises above
        // what stands over the staff instead.
        return p != itVolta && p != itLiga;
    case itLyric:
        return p != itLyric || placed.Data().U8(LyricRec::Verse) != candidate.Data().U8(LyricRec::Verse);
    default:
        return IsMarkType(t) && IsObstacleMark(t);
    }
}

TQVAnchorPage AnchorPageOf(const PaginationContext& ctx) {
    const int32_t left = TenthsToEighths8(ctx.LeftMargin);
    const int32_t right = TenthsToEighths8(ctx.RightEdge);
    return {left, static_cast<int32_t>((int64_t{left} + right) / 2), right};
}

// The box of PointRoom round a point.
TQVCalcRect PointBox(int32_t x, int32_t y) {
    return {ClampI32(int64_t{x} - PointRoom), ClampI32(int64_t{y} - PointRoom),
            ClampI32(int64_t{x} + PointRoom), ClampI32(int64_t{y} + PointRoom)};
}

// The boxes round a curve's start point and end point.
TQVCalcRect StartPointBox(const TQVCalcRect& ends) {
    return PointBox(ends.Left, ends.Top);
}
TQVCalcRect EndPointBox(const TQVCalcRect& ends) {
    return PointBox(ends.Right, ends.Bottom);
}

void MoveBox(TQVCalcRect& r, bool horizontal, int64_t d) {
    if (horizontal) {
        r.Left = ClampI32(r.Left + d);
        r.Right = ClampI32(r.Right + d);
    } else {
        r.Top = ClampI32(r.Top + d);
        r.Bottom = ClampI32(r.Bottom + d);
    }
}

double SystemScaleOf(const TQVCalcSystem& system) {
    const double s = system.SystemScale;
    return std::isfinite(s) && s > 0 ? s : 100;
}

// The staff row before and after a row on its page.
const TQVCalcStaff* PageRow(const TQVCalcPage* page, int index) {
    if (!page || index < 0) return nullptr;
    const int count = std::min<int>(page->StaffCount, static_cast<int>(page->Staves.size()));
    return index < count ? page->Staves[static_cast<size_t>(index)].get() : nullptr;
}

// The room between the neighbouring rows of the item's row: from the
// previous row's bottom line (0 on the page's first row) to the next row's
// top line (the page's bottom edge under its last row).
void SetLimits(const PaginationContext& ctx, const TQVCalcStaff& row, TQVClearSearch& search) {
    const TQVCalcPage* page = row.Page ? row.Page : ctx.Page;
    const int index = row.IndexOnPage;
    const TQVCalcStaff* previous = PageRow(page, index - 1);
    search.Upper = previous ? previous->Bottom : 0;
    const TQVCalcStaff* next = PageRow(page, index + 1);
    search.Lower = next ? next->Top : TenthsToEighths8(ctx.BottomEdge + ctx.BottomOffset);
}

// Items that stand above or below the staff, never on its lines: dynamics
// and hairpins, chord symbols and diagrams, tempo and rehearsal marks.
bool KeepsOffTheStaff(const TQVItem& item) {
    switch (item.ItemType()) {
    case itDynamic:
    case itTempo:
    case itRehearsal:
    case itChordSymbol:
    case itChordFrame:
        return true;
    default:
        return false;
    }
}

bool Overlaps(const TQVCalcRect& a, const TQVCalcRect& b) {
    return a.Left < b.Right && a.Right > b.Left && a.Top < b.Bottom && a.Bottom > b.Top;
}

// --- tuplet brackets ---------------------------------------------------------------

// The x of a tick in a column's positions, the tick held to the column.
int64_t PositionAt(const TQVColumnLayout& column, int tick) {
    if (column.TickX.empty()) return 0;
    const int last = std::min<int>(column.Length, static_cast<int>(column.TickX.size()) - 1);
    return column.TickX[static_cast<size_t>(std::clamp(tick, 0, last))];
}

double Percent(double v) {
    return std::isfinite(v) && v > 0 ? v : 100;
}

// The top (or bottom) of a layout item's first rectangle on the page.
int64_t AbsoluteTop(const TQVCalcItem& item, const TQVCalcStaff* fallback) {
    const TQVCalcStaff* row = item.Row ? item.Row : fallback;
    return int64_t{item.Rect.Top} + (row ? row->Top : 0);
}
int64_t AbsoluteBottom(const TQVCalcItem& item, const TQVCalcStaff* fallback) {
    const TQVCalcStaff* row = item.Row ? item.Row : fallback;
    return int64_t{item.Rect.Bottom} + (row ? row->Top : 0);
}

bool StemUpOf(const TQVCalcItem& item, TQVViewStyle vs) {
    const auto* note = As<const TQVNote, TItemClass::Note>(item.Item);
    return note ? note->IsStemUp(vs) : true;
}

} // namespace

TQVCalcRect CollisionRect(const PaginationContext& ctx, const TQVCalcItem& item) {
    // A volta is its line and the number under it: two line distances
    // down from its top, whatever its right hook reaches.
    if (item.Item && item.Item->ItemType() == itVolta && item.Row)
        return {item.Rect.Left, item.Rect.Top, item.Rect.Right,
                ClampI32(int64_t{item.Rect.Top} + 2 * int64_t{item.Row->LineDistance})};
    // A dynamic's letters stand on their advance from the box's left; their
    // ink may reach past it (the tail of an f runs left of its origin, by
    // half a space), and what keeps clear of the notes is the ink.
    if (item.Item && item.Item->ItemType() == itDynamic && ctx.Canvas && ctx.Score &&
        item.Rect.Right > item.Rect.Left) {
        const auto* mark = dynamic_cast<const TQVMark*>(item.Item);
        const uint8_t glyph = mark ? DynamicGlyph(mark->Value()) : 0;
        const auto& names = ctx.Score->MusicFontNames();
        const size_t set = mark ? mark->Data().U8(MarkRec::SymbolSet) : 0;
        // The extra music fonts (symbol sets from 12 on) map their glyphs
        // elsewhere: their boxes stay as they are.
        if (glyph != 0 && set < 12 && !names.empty()) {
            TQVMeasureCanvas& canvas = *ctx.Canvas;
            canvas.SetFontName(set < names.size() ? names[set] : names[0]);
            canvas.SetFontSize(144);
            canvas.SetFontStyle(0);
            const int w = canvas.GlyphWidth(glyph);
            const TQVRectF ink = canvas.GlyphInk(glyph);
            if (w > 0 && ink.Right > ink.Left && std::isfinite(ink.Left) && std::isfinite(ink.Right)) {
                const double k = static_cast<double>(int64_t{item.Rect.Right} - item.Rect.Left) / w;
                const double left = std::max(std::min(0.0, static_cast<double>(ink.Left)), -2.0 * w) * k;
                const double right = std::min(static_cast<double>(ink.Right), 3.0 * w) * k;
                TQVCalcRect r = item.Rect;
                r.Left = ClampI32(int64_t{item.Rect.Left} + static_cast<int64_t>(std::floor(left)));
                r.Right = std::max(item.Rect.Right,
                                   ClampI32(int64_t{item.Rect.Left} + static_cast<int64_t>(std::ceil(right))));
                return r;
            }
        }
    }
    const auto* text =
        item.Item && item.Item->ItemType() == itExpression ? dynamic_cast<const TQVLyric*>(item.Item) : nullptr;
    if (!text || !ctx.Score || text->Lines.size() != 1 || text->Text != ctx.Score->MusicFontName()) return item.Rect;
    const double k = (text->FontSize() > 0 ? text->FontSize() : 18) / 18.0;
    const int64_t base = int64_t{item.Rect.Top} + RoundI32(ctx.Score->MusicFontMetrics().Ascent * k);
    const TQVCalcRect band =
        ctx.Canvas ? DynamicLettersBand(*ctx.Canvas, ctx.Score->MusicFontName()) : TQVCalcRect{0, -48, 0, 48};
    return {item.Rect.Left, ClampI32(base + RoundI32(band.Top * k)), item.Rect.Right,
            ClampI32(base + RoundI32(band.Bottom * k))};
}

// --- the collision search -------------------------------------------------------------

void MovePastObstacle(TQVClearSearch& search, const TQVCalcRect& obstacle) {
    TQVCalcRect& box = search.Box;
    if (!Overlaps(box, obstacle)) return;
    const int64_t gap = search.Gap;
    int64_t d;
    if (search.Horizontal)
        d = search.Mode == 2 ? int64_t{obstacle.Left} - box.Right - gap
                             : int64_t{obstacle.Right} - box.Left + gap;
    else
        d = search.Upward ? int64_t{obstacle.Top} - box.Bottom - gap
                          : int64_t{obstacle.Bottom} - box.Top + gap;
    search.Done = false;
    MoveBox(box, search.Horizontal, d);
    search.Shift = ClampI32(search.Shift + d);
    if (box.Top < search.Upper || box.Bottom > search.Lower) {
        // Out of the room between the rows: the item stays where it was;
        // the rest of the pass may still move it, and the pass is the last.
        box = search.Start;
        search.Shift = 0;
        search.Done = true;
        search.GivenUp = true;
    }
}

namespace {

bool IsBeamOf(const TQVCalcItem& c) {
    return c.Kind == CalcKind::Beam && c.Item && c.Item->ItemType() == itNote;
}

// The band a beam fills over the box's width: the line from its first stem's
// end to its last one's (which may stand on another row), as thick as a beam
// either side of it. Empty (Left = Right) where the beam does not reach.
TQVCalcRect BeamBand(const PaginationContext& ctx, const TQVCalcItem& beam, const TQVCalcRect& box) {
    TQVCalcRect line = AnchoredRect(beam, beam.Rect, AnchorPageOf(ctx));
    // A beam whose stems stand on two rows lies level between the staves:
    // in the middle of the room that the stems keep from their heads, a
    // short stem's length (two and a half spaces) each.
    bool up = false, down = false, across = false;
    int64_t belowDown = INT32_MIN, aboveUp = INT32_MAX;
    for (const TQVCalcItem* stem : beam.Members) {
        if (!stem || !stem->Row || !stem->Item) continue;
        across = across || stem->Row != beam.Members.front()->Row;
        const TQVCalcRect r = AnchoredRect(*stem, stem->Rect, AnchorPageOf(ctx));
        const int64_t shortest = int64_t{stem->Row->LineDistance} * 5 / 2;
        const TQVStaff* staff = stem->StaffObject ? stem->StaffObject : stem->Row->Staff;
        if (StemUpOf(*stem, TQVScore::AdjustViewStyleForStaff(ctx.EffectiveViewStyle, staff))) {
            up = true;
            aboveUp = std::min(aboveUp, r.Bottom - shortest);
        } else {
            down = true;
            belowDown = std::max(belowDown, r.Top + shortest);
        }
    }
    if (across && (up || down)) {
        const int64_t level = up && down ? belowDown + (aboveUp - belowDown) / 2 : up ? aboveUp : belowDown;
        line.Top = line.Bottom = ClampI32(level);
    }
    const int64_t left = std::max(line.Left, box.Left);
    const int64_t right = std::min(line.Right, box.Right);
    if (right <= left) return {box.Left, box.Top, box.Left, box.Top};
    const int64_t span = int64_t{line.Right} - line.Left;
    auto yAt = [&](int64_t x) {
        return span <= 0 ? int64_t{line.Top}
                         : line.Top + (int64_t{line.Bottom} - line.Top) * (x - line.Left) / span;
    };
    const int thickness = ctx.Score ? ctx.Score->Settings().U16(ScoreRec::BeamEighths) : 0;
    const int64_t t = thickness == 0 ? 24 : thickness;
    return {ClampI32(left), ClampI32(std::min(yAt(left), yAt(right)) - t), ClampI32(right),
            ClampI32(std::max(yAt(left), yAt(right)) + t)};
}

// Whether a beam among the obstacles joins the row to another.
bool AcrossBeamInTheWay(const PaginationContext& ctx, const TQVCalcStaff* row) {
    for (const TQVCalcItem* obstacle : ctx.Obstacles)
        if (obstacle && IsBeamOf(*obstacle))
            for (const TQVCalcItem* stem : obstacle->Members)
                if (stem && stem->Row && stem->Row != row) return true;
    return false;
}

} // namespace

void CollectObstacle(PaginationContext& ctx, const TQVCalcItem& item, TQVCalcItem& candidate,
                     const TQVClearSearch& search) {
    if (&candidate == &item || !candidate.Item || !item.Item) return;
    // A note's stem stands in the way of what keeps clear of its note (a
    // tempo mark, a chord symbol over the up-stems of a second voice).
    const bool stem = candidate.Kind == CalcKind::Stem && candidate.Item->ItemType() == itNote;
    // So does a beam of what keeps off the staff, also one that joins the
    // item's row to another (a hairpin between the staves of a piano).
    const bool beam = IsBeamOf(candidate) && KeepsOffTheStaff(*item.Item) && candidate.Row && item.Row &&
                      (candidate.Row == item.Row ||
                       std::any_of(candidate.Members.begin(), candidate.Members.end(),
                                   [&](const TQVCalcItem* stem) { return stem && stem->Row == item.Row; }));
    if (candidate.Kind != CalcKind::Element && !stem && !beam) return;
    if ((candidate.Row != item.Row && !beam) || !KeepsClearOf(*item.Item, *candidate.Item)) return;
    if (ViewFlagsOf(*candidate.Item, ctx.EffectiveViewStyle) & HiddenBit) return;
    const TQVCalcRect& box = search.Box;
    if (beam) {
        const TQVCalcRect band = BeamBand(ctx, candidate, box);
        if (band.Right > band.Left) ctx.Obstacles.push_back(&candidate);
        return;
    }
    const TQVCalcRect r = AnchoredRect(candidate, CollisionRect(ctx, candidate), AnchorPageOf(ctx));
    // A stem is thinner than the overlap asked of the others: it stands in
    // the way wherever it reaches into the box.
    const bool across =
        stem ? (search.Horizontal ? r.Top < box.Bottom && r.Bottom > box.Top : r.Left < box.Right && r.Right > box.Left)
        : search.Horizontal
            ? int64_t{r.Top} <= int64_t{box.Bottom} - CrossOverlap && int64_t{r.Bottom} >= int64_t{box.Top} + CrossOverlap
            : int64_t{r.Left} <= int64_t{box.Right} - CrossOverlap && int64_t{r.Right} >= int64_t{box.Left} + CrossOverlap;
    if (across) ctx.Obstacles.push_back(&candidate);
}

int32_t FindClearShift(PaginationContext& ctx, TQVCalcSystem& system, const TQVCalcItem& item, int mode,
                       bool horizontal) {
    // An item without a staff row has no place among the others.
    const TQVCalcStaff* row = item.Row;
    if (!row || !item.Item) return 0;
    const TQVAnchorPage page = AnchorPageOf(ctx);
    TQVClearSearch search;
    search.Mode = static_cast<uint8_t>(mode);
    search.Horizontal = horizontal;
    search.Gap = std::max<int32_t>(ctx.Score ? ctx.Score->FPlacementGap : 8, 0);
    if (mode > 0) {
        const TQVCalcRect ends = AnchoredRect(item, item.Rect2, page);
        search.Box = mode == 1 ? StartPointBox(ends) : EndPointBox(ends);
    } else {
        search.Box = AnchoredRect(item, CollisionRect(ctx, item), page);
        // A tempo mark keeps half a space clear of the staff's lines and of
        // the stems, beams and heads under it: what comes nearer is in its way.
        if (item.Item->ItemType() == itTempo)
            search.Box.Bottom = ClampI32(int64_t{search.Box.Bottom} + row->LineDistance / 2);
    }
    search.Start = search.Box;

    // Breathing and bowing marks stand above the staff: one reaching into it
    // is lifted until its bottom is on the top line.
    const uint8_t type = item.Item->ItemType();
    if ((type == itBreath || type == itBowDirection) && !horizontal && row->Bottom > search.Box.Top &&
        row->Top < search.Box.Bottom) {
        const int64_t lift = int64_t{row->Top} - search.Box.Bottom;
        MoveBox(search.Box, false, lift);
        search.Shift = ClampI32(lift);
    }

    ctx.Obstacles.clear();
    const size_t columns = std::min<size_t>(system.ColumnCount, system.Columns.size());
    for (size_t c = 0; c < columns; ++c) {
        TQVColumnLayout* column = system.Columns[c];
        if (!column) continue;
        const size_t count = std::min<size_t>(column->ItemCount, column->Items.size());
        for (size_t i = 0; i < count; ++i)
            if (TQVCalcItem* candidate = column->Items[i].get())
                CollectObstacle(ctx, item, *candidate, search);
    }
    // The staff's lines, from the top line to the bottom line, across the
    // whole row: what stands off the staff over it (where such marks go by
    // default) is moved up past them too.
    const bool offStaff = mode == 0 && !horizontal && KeepsOffTheStaff(*item.Item) && row->Bottom > row->Top &&
                          (int64_t{row->Top} + row->Bottom) / 2 >= (int64_t{search.Box.Top} + search.Box.Bottom) / 2;
    const TQVCalcRect lines{INT32_MIN / 2, row->Top, INT32_MAX / 2, row->Bottom};
    if (ctx.Obstacles.empty() && !(offStaff && Overlaps(search.Box, lines))) return search.Shift;
    SetLimits(ctx, *row, search);

    const auto* liga = dynamic_cast<const TQVLiga*>(item.Item);
    const size_t passes = 2 * ctx.Obstacles.size() + ExtraPasses + (offStaff ? 1 : 0);
    // What keeps off the staff and finds no room below it between the rows
    // (a hairpin between the staves of a piano under beams that join them)
    // is tried once more upwards.
    auto searchPasses = [&](bool up) {
        for (size_t pass = 0; pass < passes; ++pass) {
            search.Done = true;
            search.Upward =
                up || type == itVolta ? true
                : liga               ? liga->IsCurveUp(ctx.EffectiveViewStyle)
                     : (int64_t{row->Top} + row->Bottom) / 2 >= (int64_t{search.Box.Top} + search.Box.Bottom) / 2;
            if (offStaff) MovePastObstacle(search, lines);
            for (TQVCalcItem* obstacle : ctx.Obstacles) {
                if (obstacle->Item->ItemType() == itLiga && type == itVolta) {
                    // A volta rises over the whole arch of a curve under it,
                    // not only over its ends.
                    MovePastObstacle(search, AnchoredRect(*obstacle, obstacle->Rect, page));
                } else if (obstacle->Item->ItemType() == itLiga) {
                    const TQVCalcRect ends = AnchoredRect(*obstacle, obstacle->Rect2, page);
                    MovePastObstacle(search, StartPointBox(ends));
                    MovePastObstacle(search, EndPointBox(ends));
                } else if (IsBeamOf(*obstacle)) {
                    MovePastObstacle(search, BeamBand(ctx, *obstacle, search.Box));
                    // The stems of a beam that joins the item's row to another
                    // reach from their heads to the beam between the staves:
                    // each is in the way from its head to the beam.
                    const bool joins =
                        std::any_of(obstacle->Members.begin(), obstacle->Members.end(),
                                    [&](const TQVCalcItem* m) { return m && m->Row && m->Row != row; });
                    for (const TQVCalcItem* stem : obstacle->Members) {
                        if (!joins || !stem || !stem->Row || !stem->Item) continue;
                        TQVCalcRect r = AnchoredRect(*stem, stem->Rect, page);
                        const TQVCalcRect band = BeamBand(ctx, *obstacle, r);
                        if (band.Right > band.Left) {
                            r.Top = std::min(r.Top, band.Top);
                            r.Bottom = std::max(r.Bottom, band.Bottom);
                        }
                        if (r.Left < search.Box.Right && r.Right > search.Box.Left) MovePastObstacle(search, r);
                    }
                } else {
                    MovePastObstacle(search, AnchoredRect(*obstacle, CollisionRect(ctx, *obstacle), page));
                }
            }
            if (search.Done || search.GivenUp) break;
        }
    };
    searchPasses(false);
    const bool down = !search.Upward && !liga && type != itVolta;
    if (search.GivenUp && down && mode == 0 && !horizontal && KeepsOffTheStaff(*item.Item) &&
        AcrossBeamInTheWay(ctx, row)) {
        search.Box = search.Start;
        search.Shift = 0;
        search.GivenUp = false;
        searchPasses(true);
    }
    return search.Shift;
}

int32_t AutoPlaceItem(PaginationContext& ctx, TQVCalcSystem& system, TQVCalcItem& item, int mode,
                      bool horizontal) {
    TQVItem* element = item.Item;
    if (!element || !(element->FRunFlags & RunFlag::AutoPlace)) return 0;
    const int32_t d = FindClearShift(ctx, system, item, mode, horizontal);
    if (d != 0) {
        if (mode == 0) {
            MoveBox(item.Rect, horizontal, d);
            MoveBox(item.Rect2, horizontal, d);
        } else {
            // The first rectangle grows on the side of the move; the moved
            // end of the curve follows.
            int32_t& side = horizontal ? (d < 0 ? item.Rect.Left : item.Rect.Right)
                                       : (d < 0 ? item.Rect.Top : item.Rect.Bottom);
            side = ClampI32(int64_t{side} + d);
            int32_t& end = horizontal ? (mode == 1 ? item.Rect2.Left : item.Rect2.Right)
                                      : (mode == 1 ? item.Rect2.Top : item.Rect2.Bottom);
            end = ClampI32(int64_t{end} + d);
        }
    }
    if (mode != 1) element->FRunFlags = 0;
    return d == 0 ? 0 : RoundI32(d * 100.0 / SystemScaleOf(system));
}

// --- tuplet brackets ----------------------------------------------------------------------

void SlopeTupletBracket(PaginationContext& ctx, TQVCalcSystem& system, TQVCalcItem& item) {
    auto* tuplet = dynamic_cast<TQVMark*>(item.Item);
    TQVColumnLayout* column = item.Column();
    if (!tuplet || !column || !ctx.Score) return;
    TQVMeasure* measure = tuplet->GetMeasure();
    const TQVStaff* staff = item.StaffObject ? item.StaffObject : (item.Row ? item.Row->Staff : nullptr);
    if (!measure || !staff) return;
    const TQVScore& score = *ctx.Score;
    const TQVViewStyle vs = ctx.EffectiveViewStyle;
    const TQVViewStyle stemView = TQVScore::AdjustViewStyleForStaff(vs, staff);
    const bool above = tuplet->IsAbove(vs);
    const bool tab = staff->Tablature();
    const double s = Percent(staff->Scale());

    const int64_t g = tuplet->Position();
    const int64_t n =
        ScaleTupletDuration(tuplet->Value(), tuplet->Data().U8(MarkRec::SecondValue), tuplet->ValueWord());
    if (n <= 0) return;

    // The line distance of the staff at the score's scale.
    const TQVPage* page = score.GetViewPage(0);
    double lineSpace = page ? page->TenthsMM(PageDim::LineSpace) : 0;
    if (tab) {
        const double factor = score.Settings().Double(ScoreRec::TabLineDistance);
        lineSpace *= std::isfinite(factor) && factor > 0 ? factor : 1;
    }
    // Held to lengths a page can have, so that no product below overflows.
    constexpr int64_t MaxLength = 1 << 24;
    const int64_t f = std::clamp<int64_t>(
        int64_t{RoundI32(lineSpace * Percent(score.Scale()) * 96 * s / 2540000 + 0.0001)} * 8, -MaxLength,
        MaxLength);
    const int64_t stemExtension = score.Settings().I16(ScoreRec::StemLengthOffset);
    const int64_t scoreStem = std::clamp<int64_t>(score.StemLength(), INT16_MIN, INT16_MAX);

    // Where the bracket must clear the stems (Y) and the heads (Z): one entry
    // per note, chord or rest of the tuplet's voice in its range.
    std::vector<int32_t>& stems = ctx.BracketStems;
    std::vector<int32_t>& heads = ctx.BracketHeads;
    stems.clear();
    heads.clear();
    int64_t l = g;
    int beam = 0;
    const uint8_t voice = tuplet->VoiceCode();
    for (int i = 0; i < measure->GetItemCount(); ++i) {
        TQVItem* entry = measure->GetItem(i);
        if (!entry) continue;
        if (auto* note = dynamic_cast<TQVNote*>(entry)) {
            const int64_t start = note->Position();
            if (note->VoiceCode() != voice || start + note->Length() <= g || start >= g + n || start < l)
                continue;
            l = start;
            if (note->FBeamGroup != 0) beam = note->FBeamGroup;
            int64_t c =
                tab ? f * (int64_t{staff->LineCount()} - note->Data().U8(NoteRec::TabString) - 1) - f / 4
                    : note->FLine * f / 2 - f / 4;
            const int64_t r = note->Duration() <= 256 && note->IsStemUp(stemView) == above
                                  ? note->GetStemLength(stemView) * f / 6 + stemExtension
                                  : RoundI32(static_cast<double>(scoreStem * f / 6) / 3);
            c = above ? c - r - f : c + r + f;
            const bool chord = (note->GetViewFlags(vs) & (1 << NoteFlag::Chord)) != 0;
            if (chord && !stems.empty()) {
                int32_t& last = stems.back();
                last = ClampI32(above ? std::min<int64_t>(last, c) : std::max<int64_t>(last, c));
                heads.back() = last;
            } else {
                stems.push_back(ClampI32(c));
                heads.push_back(ClampI32(c));
            }
        } else if (auto* rest = dynamic_cast<TQVPause*>(entry)) {
            const int64_t start = rest->Data().U16(RestRec::Position);
            const int64_t length = rest->Data().U16(RestRec::Length);
            if (rest->Data().U8(RestRec::VoiceCode) != voice || start + length <= g || start >= g + n ||
                start < l)
                continue;
            l = start;
            const int64_t z = RoundI32(rest->GetOffsetY(vs) * s / 100) + 2 * f;
            const int64_t w = scoreStem * f / 6 + stemExtension;
            stems.push_back(ClampI32(above ? z - f - w : z + f + w));
            heads.push_back(ClampI32(above ? z - 3 * f : z + 3 * f));
        }
    }
    // Without notes or rests the bracket keeps what the column layout gave it.
    if (stems.empty()) return;
    const int64_t j = static_cast<int64_t>(stems.size());
    item.EndTick = ClampU16(l == g ? g + n - 1 : l);

    // The bracket line from (left, t) to (right, b). Its end starts from the
    // end the column layout gave it, not from what an earlier pass left in
    // the second rectangle.
    int64_t t = item.Rect2.Top;
    int64_t b = item.BracketEnd;
    const int64_t o = RoundI32(tuplet->GetOffsetY(vs) * s / 100);
    const std::vector<TQVBeamGroup>& groups = measure->BeamGroups();
    const TQVCalcItem* beamItem = beam > 0 && beam < static_cast<int>(groups.size())
                                      ? groups[static_cast<size_t>(beam)].BeamItem
                                      : nullptr;
    if (beamItem && !beamItem->Members.empty() && beamItem->Members.front() && beamItem->Members.back()) {
        t = o + heads.front();
        if (tab) {
            b = t;
        } else {
            // Parallel to the group's beam.
            const TQVCalcItem& first = *beamItem->Members.front();
            const TQVCalcItem& last = *beamItem->Members.back();
            const bool up0 = StemUpOf(first, stemView);
            const bool upK = StemUpOf(last, stemView);
            int64_t rise;
            if (up0 == upK) {
                rise = above ? AbsoluteTop(last, item.Row) - AbsoluteTop(first, item.Row)
                             : AbsoluteBottom(last, item.Row) - AbsoluteBottom(first, item.Row);
            } else {
                rise = up0 ? AbsoluteBottom(last, item.Row) - AbsoluteTop(first, item.Row)
                           : AbsoluteTop(last, item.Row) - AbsoluteBottom(first, item.Row);
                const int thickness = score.Settings().U16(ScoreRec::BeamEighths);
                const int64_t T =
                    thickness == 0
                        ? 24
                        : RoundI32(thickness * SystemScaleOf(system) * Percent(item.SizePercent) / 10000);
                rise += up0 ? -T : T;
            }
            const int64_t span = PositionAt(*column, item.EndTick) + item.Rect2.Right -
                                 PositionAt(*column, item.Tick) - item.Rect2.Left;
            const int64_t beamSpan = PositionAt(*column, last.Tick) + last.Rect.Right -
                                     PositionAt(*column, first.Tick) - first.Rect.Left;
            // A beam whose ends stand one above the other gives no slope.
            b = t + (beamSpan == 0 ? 0 : RoundI32(static_cast<double>(rise) * span / beamSpan));
        }
    } else {
        if (stems.front() < stems.back()) {
            t = o + stems.front();
            b += stems.back();
        } else {
            t = o + heads.front();
            b += heads.back();
        }
        if (tab) b = t;
    }

    // The inner notes and rests: the line moves out until it clears them.
    int64_t a = 0;
    for (int64_t k = 1; k + 1 < j; ++k) {
        const int64_t u = k * (b - t) / j + t - o - heads[static_cast<size_t>(k)];
        if (above ? u > a : u < a) a = u;
    }
    t -= a;
    b -= a;

    // No steeper than one line distance.
    if (above) {
        if (b > t + f)
            b = t + f;
        else if (b < t - f)
            t = b + f;
    } else {
        if (b < t - f)
            b = t - f;
        else if (t < b - f)
            t = b - f;
    }

    item.Rect2.Top = ClampI32(t);
    item.Rect2.Bottom = ClampI32(b);
    item.Rect = item.Rect2;
    const int16_t rise = tuplet->GetExtent(vs);
    if (rise != 0) {
        b += rise;
        item.Rect2.Bottom = ClampI32(b);
    }
    // The first rectangle covers the hooks too.
    if (b < t) {
        item.Rect.Top = ClampI32(above ? b : b - HookHeight);
        item.Rect.Bottom = ClampI32(above ? t + HookHeight : t);
    } else {
        item.Rect.Top = ClampI32(above ? t : t - HookHeight);
        item.Rect.Bottom = ClampI32(above ? b + HookHeight : b);
    }
}

// --- the pass -----------------------------------------------------------------------------

namespace {

// A curve just inserted under a volta keeps its ends at its notes: the
// voltas of its row that its arch runs into rise clear of it instead.
bool LiftVoltasOver(PaginationContext& ctx, TQVCalcSystem& system, const TQVCalcItem& curve) {
    if (!curve.Row) return false;
    const TQVViewStyle vs = ctx.EffectiveViewStyle;
    const TQVAnchorPage page = AnchorPageOf(ctx);
    const TQVCalcRect arch = AnchoredRect(curve, curve.Rect, page);
    bool moved = false;
    const size_t columns = std::min<size_t>(system.ColumnCount, system.Columns.size());
    for (size_t c = 0; c < columns; ++c) {
        TQVColumnLayout* column = system.Columns[c];
        if (!column) continue;
        const size_t count = std::min<size_t>(column->ItemCount, column->Items.size());
        for (size_t i = 0; i < count; ++i) {
            TQVCalcItem* item = column->Items[i].get();
            if (!item || item->Kind != CalcKind::Element || item->Row != curve.Row || !item->Item ||
                item->Item->ItemType() != itVolta)
                continue;
            auto* volta = As<TQVMark, TItemClass::Mark>(item->Item);
            if (!volta || (volta->GetViewFlags(vs) & HiddenBit)) continue;
            if (!Overlaps(AnchoredRect(*item, CollisionRect(ctx, *item), page), arch)) continue;
            const int32_t d = FindClearShift(ctx, system, *item, 0, false);
            if (d == 0) continue;
            MoveBox(item->Rect, false, d);
            MoveBox(item->Rect2, false, d);
            item->Rect.Bottom = std::max<int32_t>(item->Rect.Top, 0);
            volta->SetOffsetY(vs, ClampI16(int64_t{volta->GetOffsetY(vs)} +
                                           RoundI32(d * 100.0 / SystemScaleOf(system))));
            moved = true;
        }
    }
    return moved;
}

// The value bytes of the hairpins.
constexpr uint8_t CrescendoValue = 50;
constexpr uint8_t DiminuendoValue = 51;

// A hairpin ends before the note it ends at: its end keeps a gap clear of
// that note's stem and head where they reach its height (a stem down into a
// crescendo under the staff), rather than running into them. It keeps at
// least two staff spaces of length.
void EndHairpinsBeforeTheirNotes(const PaginationContext& ctx, TQVCalcSystem& system) {
    const TQVAnchorPage page = AnchorPageOf(ctx);
    const int32_t gap = std::max<int32_t>(ctx.Score->FPlacementGap, 8);
    const size_t columns = std::min<size_t>(system.ColumnCount, system.Columns.size());
    for (size_t c = 0; c < columns; ++c) {
        TQVColumnLayout* column = system.Columns[c];
        if (!column) continue;
        const size_t count = std::min<size_t>(column->ItemCount, column->Items.size());
        for (size_t i = 0; i < count; ++i) {
            TQVCalcItem* hairpin = column->Items[i].get();
            if (!hairpin || hairpin->Kind != CalcKind::Element || !hairpin->Item || !hairpin->Row ||
                hairpin->Item->ItemType() != itDynamic || (hairpin->Flags & CalcFlag::Hidden))
                continue;
            const auto* mark = As<const TQVMark, TItemClass::Mark>(hairpin->Item);
            if (!mark || (mark->Value() != CrescendoValue && mark->Value() != DiminuendoValue)) continue;
            const TQVCalcRect box = AnchoredRect(*hairpin, hairpin->Rect, page);
            const int64_t shortest = 2 * int64_t{hairpin->Row->LineDistance};
            int64_t end = box.Right;
            for (size_t k = c; k < columns; ++k) {
                const TQVColumnLayout* other = system.Columns[k];
                if (!other) continue;
                const size_t n = std::min<size_t>(other->ItemCount, other->Items.size());
                for (size_t j = 0; j < n; ++j) {
                    const TQVCalcItem* note = other->Items[j].get();
                    if (!note || !note->Item || note->Item->ItemType() != itNote || note->Row != hairpin->Row ||
                        (note->Kind != CalcKind::Stem && note->Kind != CalcKind::Element) ||
                        (note->Flags & CalcFlag::Hidden))
                        continue;
                    const TQVCalcRect r = AnchoredRect(*note, note->Rect, page);
                    // What stands at the hairpin's end, over its last two
                    // spaces, and reaches its height.
                    if (r.Left >= end || r.Right <= box.Left || int64_t{r.Left} < int64_t{box.Right} - shortest ||
                        r.Top >= box.Bottom || r.Bottom <= box.Top)
                        continue;
                    if (int64_t{r.Left} - gap - box.Left < shortest) continue;
                    end = int64_t{r.Left} - gap;
                }
            }
            if (end < box.Right) hairpin->Rect.Right = ClampI32(int64_t{hairpin->Rect.Right} - (box.Right - end));
        }
    }
}

} // namespace

void AutoPlaceSystem(PaginationContext& ctx, TQVCalcSystem& system) {
    if (!ctx.Score) return;
    EndHairpinsBeforeTheirNotes(ctx, system);
    const TQVViewStyle vs = ctx.EffectiveViewStyle;
    bool moved = false;
    // The syllables placed in this pass, with how far each moved.
    struct TPlacedSyllable {
        TQVCalcItem* Item;
        TQVLyric* Lyric;
        int Row;
        int Verse;
        int64_t Moved;
    };
    thread_local std::vector<TPlacedSyllable> syllables;
    syllables.clear();
    const size_t columns = std::min<size_t>(system.ColumnCount, system.Columns.size());
    for (size_t c = 0; c < columns; ++c) {
        TQVColumnLayout* column = system.Columns[c];
        if (!column) continue;
        const size_t count = std::min<size_t>(column->ItemCount, column->Items.size());
        for (size_t i = 0; i < count; ++i) {
            TQVCalcItem* item = column->Items[i].get();
            if (!item || item->Kind != CalcKind::Element || !item->Item) continue;
            TQVItem* element = item->Item;
            const uint8_t type = element->ItemType();
            if (IsMarkType(type)) {
                auto* mark = As<TQVMark, TItemClass::Mark>(element);
                // Tremolo strokes at a note cross its stem: they are not
                // moved off it.
                const bool acrossStem = type == itTremolo && mark && PlacedAtNote(*mark);
                if (mark && IsPlacedMark(type) && !acrossStem) {
                    const int32_t d = AutoPlaceItem(ctx, system, *item, 0, false);
                    if (d != 0) mark->SetOffsetY(vs, ClampI16(int64_t{mark->GetOffsetY(vs)} + d));
                    moved = moved || d != 0;
                } else if (mark && type == itVolta) {
                    // A volta rises above what stands over the staff; its
                    // right hook still reaches down to the staff.
                    const int32_t d = AutoPlaceItem(ctx, system, *item, 0, false);
                    if (d != 0) {
                        mark->SetOffsetY(vs, ClampI16(int64_t{mark->GetOffsetY(vs)} + d));
                        item->Rect.Bottom = std::max<int32_t>(item->Rect.Top, 0);
                    }
                    moved = moved || d != 0;
                } else if (mark && type == itTuplet && !dynamic_cast<TQVMark*>(mark->Owner())) {
                    SlopeTupletBracket(ctx, system, *item);
                }
            } else if (auto* liga = As<TQVLiga, TItemClass::Liga>(element)) {
                const uint8_t flags = liga->Data().U8(LigaRec::Flags);
                const int kind = flags & 0x0C;
                const bool inserted = (element->FRunFlags & RunFlag::AutoPlace) != 0;
                if (kind == 0 || kind == 0x0C) {
                    const int32_t startY = item->Rect2.Top;
                    const int32_t d1 = AutoPlaceItem(ctx, system, *item, 1, false);
                    if (d1 != 0) liga->SetStartY(vs, ClampI16(int64_t{liga->GetStartY(vs)} + d1));
                    moved = moved || d1 != 0;
                    if (flags & 0x10) {
                        // Level ends: the end follows the start.
                        if (d1 != 0) liga->SetEndY(vs, ClampI16(int64_t{liga->GetEndY(vs)} + d1));
                        item->Rect2.Bottom = ClampI32(int64_t{item->Rect2.Bottom} + item->Rect2.Top - startY);
                    } else {
                        const int32_t d2 = AutoPlaceItem(ctx, system, *item, 2, false);
                        if (d2 != 0) liga->SetEndY(vs, ClampI16(int64_t{liga->GetEndY(vs)} + d2));
                        moved = moved || d2 != 0;
                    }
                } else {
                    const int32_t d1 = AutoPlaceItem(ctx, system, *item, 1, true);
                    if (d1 != 0) liga->SetStartX(vs, ClampI16(int64_t{liga->GetStartX(vs)} + d1));
                    const int32_t d2 = AutoPlaceItem(ctx, system, *item, 2, true);
                    if (d2 != 0) liga->SetEndX(vs, ClampI16(int64_t{liga->GetEndX(vs)} + d2));
                    moved = moved || d1 != 0 || d2 != 0;
                }
                if (inserted && (kind == 0 || kind == 0x0C) && LiftVoltasOver(ctx, system, *item)) moved = true;
            } else if (auto* chord = As<TQVChord, TItemClass::Chord>(element)) {
                const int32_t d = AutoPlaceItem(ctx, system, *item, 0, false);
                if (d != 0) chord->SetOffsetY(vs, ClampI16(int64_t{chord->GetOffsetY(vs)} + d));
                moved = moved || d != 0;
            } else if (auto* lyric = As<TQVLyric, TItemClass::Lyric>(element)) {
                const bool syllable = type == itLyric && (element->FRunFlags & RunFlag::AutoPlace);
                const int32_t top = item->Rect.Top;
                const int32_t d = AutoPlaceItem(ctx, system, *item, 0, false);
                if (d != 0) lyric->SetOffsetY(vs, ClampI16(int64_t{lyric->GetOffsetY(vs)} + d));
                moved = moved || d != 0;
                if (syllable)
                    syllables.push_back({item, lyric, item->StaffRow, lyric->Data().U8(LyricRec::Verse),
                                         int64_t{item->Rect.Top} - top});
            } else if (auto* frame = As<TQVFrame, TItemClass::Frame>(element)) {
                const int32_t d = AutoPlaceItem(ctx, system, *item, 0, false);
                if (d != 0) frame->SetOffsetY(vs, ClampI16(int64_t{frame->GetOffsetY(vs)} + d));
                moved = moved || d != 0;
            }
            element->FRunFlags = 0;
        }
    }
    // A verse stands on one line: when one of its syllables had to move,
    // every syllable placed here on that staff goes as far. Only where the
    // staff has one verse here: the verses of a staff move each other, so
    // their places are left as found (as are syllables moved both up and
    // down).
    std::sort(syllables.begin(), syllables.end(),
              [](const TPlacedSyllable& a, const TPlacedSyllable& b) { return a.Row < b.Row; });
    for (size_t a = 0; a < syllables.size();) {
        size_t b = a;
        int64_t down = 0, up = 0;
        bool oneVerse = true;
        for (; b < syllables.size() && syllables[b].Row == syllables[a].Row; ++b) {
            down = std::max(down, syllables[b].Moved);
            up = std::min(up, syllables[b].Moved);
            oneVerse = oneVerse && syllables[b].Verse == syllables[a].Verse;
        }
        const int64_t furthest = !oneVerse ? 0 : up == 0 ? down : down == 0 ? up : 0;
        for (; a < b; ++a) {
            const TPlacedSyllable& s = syllables[a];
            const int64_t extra = furthest == 0 ? 0 : furthest - s.Moved;
            if (extra == 0) continue;
            MoveBox(s.Item->Rect, false, extra);
            MoveBox(s.Item->Rect2, false, extra);
            s.Lyric->SetOffsetY(vs, ClampI16(int64_t{s.Lyric->GetOffsetY(vs)} +
                                             RoundI32(static_cast<double>(extra) * 100.0 / SystemScaleOf(system))));
            moved = true;
        }
    }
    // The syllables of the verse placed before (typed earlier, laid out
    // since) join the line the ones placed here moved down to: a first
    // syllable whose note's stem is short does not stay above the line its
    // verse goes on with.
    for (const TPlacedSyllable& placed : syllables) {
        if (placed.Moved <= 0) continue;
        const int32_t line = placed.Lyric->GetOffsetY(vs);
        for (size_t c = 0; c < columns; ++c) {
            TQVColumnLayout* column = system.Columns[c];
            if (!column) continue;
            for (TQVCalcItem* item : column->LyricItems) {
                auto* other = item ? As<TQVLyric, TItemClass::Lyric>(item->Item) : nullptr;
                if (!other || other == placed.Lyric || other->ItemType() != itLyric ||
                    item->StaffRow != placed.Row || other->Data().U8(LyricRec::Verse) != placed.Verse ||
                    item->Anchor != placed.Item->Anchor)
                    continue;
                const int32_t own = other->GetOffsetY(vs);
                if (own >= line) continue;
                const int64_t extra = RoundI32((line - own) * SystemScaleOf(system) / 100.0);
                MoveBox(item->Rect, false, extra);
                MoveBox(item->Rect2, false, extra);
                other->SetOffsetY(vs, ClampI16(line));
                moved = true;
            }
        }
    }
    if (moved && ctx.Page && (ctx.AutoPlacedPage < 0 || ctx.Page->PageIndex < ctx.AutoPlacedPage))
        ctx.AutoPlacedPage = ctx.Page->PageIndex;
}

} // namespace qv
