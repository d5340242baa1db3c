// The spacing of a column's ticks with the settings of the system it is
// offered to (RespaceColumn): the widths its items need at each tick, the
// duration minimum of the proportional styles, the resolution into
// positions (voices apart) or width pairs, its body and total widths. Then
// the room that consecutive lyric syllables of a verse need (MakeLyricRoom).
#include "layout/columnhelpers.h"
#include "layout/layoutnumbers.h"
#include "layout/layoutengine.h"
#include "layout/measurecanvas.h"
#include "layout/pagination.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace qv {

namespace {

// Packs a tick's room into one word: the left width in the low half, the right width in the high
// half, each held to 16 bits, so Pair(3, 5) is 0x00050003. One unit of a pair is eight of the
// units that positions and column widths count in, hence the factor 8 wherever pairs turn into
// distances.
uint32_t Pair(int left, int right) {
    return uint32_t{ClampU16(left)} | (uint32_t{ClampU16(right)} << 16);
}

// The signs and gap that stand before the notes area. Positions resolved in TickWork count from
// the end of this room, so a distance measured across a bar line has to add or subtract it.
int32_t ColumnStartRoom(const TQVColumnLayout& c) {
    return int32_t{c.ClefWidth} + c.KeyWidth + c.TimeWidth + c.StartGap + c.RepeatStartWidth;
}
int32_t EndRoom(const TQVColumnLayout& c) {
    return int32_t{c.EndBarWidth} + c.EndKeyWidth + c.EndTimeWidth;
}

// Grace notes and rests are owned by their group. The width code passes over them one by one
// because the group itself records a width at its tick.
bool InGraceGroup(const TQVItem& item) {
    return dynamic_cast<const TQVVorschlag*>(item.Owner()) != nullptr;
}

// The spacing adjustment of the current column: the measure column's in
// the score views, the cursor part's measure's in the part views.
int SpacingAdjustment(const PaginationContext& ctx) {
    // Views laid out by whole columns share one adjustment, while a part view takes the one of its
    // own measure. The value is signed, so it can tighten as well as widen, and a missing column,
    // part or measure gives 0.
    if (ScoreViews(ctx) || (ctx.Piece && ctx.Piece->Separate())) {
        const TQVColumn* column = ctx.Piece->GetColumn(ctx.ColumnIndex);
        return column ? column->Data().I16(ColumnRec::SpaceAfter) : 0;
    }
    const TQVPart* part = CursorPart(ctx);
    const TQVMeasure* measure = part ? part->GetMeasure(ctx.ColumnIndex) : nullptr;
    return measure ? measure->Data().I16(MeasureRec::SpaceAfter) : 0;
}

// The style byte unpacked into one flag per bit. VoicesApart matters most: it decides whether
// TickWork ends up holding resolved positions or packed width pairs.
struct TStyle {
    bool VoicesApart, NoEndMinimum, Proportional, Fixed, Interpolated;
    explicit TStyle(uint8_t s)
        : VoicesApart(s & LayoutStyle::VoicesApart), NoEndMinimum(s & LayoutStyle::NoEndMinimum),
          Proportional(s & LayoutStyle::Proportional), Fixed(s & LayoutStyle::FixedSpacing),
          Interpolated(s & LayoutStyle::Interpolated) {}
};

// The voice an item stands in (by its part and its staff-and-voice byte);
// nil when the piece's spacing does not keep it.
TQVVoiceSpacing* VoiceSpacingOf(PaginationContext& ctx, const TQVItem& item, uint8_t staffVoice) {
    // Resolves the byte through the item's own part: the high four bits index the staff, the low
    // four the voice on it, so 0x12 means staff 1, voice 2. A failed step gives null, which
    // WidenTimePosition ignores when voices are spaced apart. The result points into ctx.Voices,
    // so CollectPieceVoices must have run first.
    const TQVMeasure* measure = item.GetMeasure();
    const TQVPart* part = measure ? measure->Part() : nullptr;
    const TQVStaff* staff = part ? part->GetStaff(staffVoice >> 4) : nullptr;
    const TQVVoice* voice = staff ? staff->GetVoice(staffVoice & 15) : nullptr;
    if (!voice) return nullptr;
    const uint32_t* at = ctx.VoiceIndex.Find(TableKey(voice));
    return at ? &ctx.Voices[*at] : nullptr;
}

uint8_t StaffVoiceOf(const TQVItem& item) {
    const TQVRecord& data = item.Data();
    // Each kind of record keeps its voice byte at its own offset, so the kind has to be settled
    // before the byte is read. Notes and rests return the whole byte, the others only its low four
    // bits.
    switch (item.ItemType()) {
    case itNote:
    case itAuxNote:
        return data.U8(NoteRec::VoiceCode);
    case itRest:
        return data.U8(RestRec::VoiceCode);
    case itGraceGroup:
        return data.U8(GraceRec::VoiceCode) & 0x0F;
    default:
        return data.U8(MarkRec::VoiceCode) & 0x0F;
    }
}

// The duration minimum's unit by a duration in ticks.
int DurationUnit(int d) {
    // The limits are exclusive, so an exact power of two falls to the smaller unit. With 512 ticks
    // in a 4/4 measure, a whole note gets 32, a half note (256) 16 and a quarter note (128) 8.
    if (d > 256) return 32;
    if (d > 128) return 16;
    if (d > 64) return 8;
    if (d > 32) return 4;
    if (d > 16) return 2;
    return 1;
}

bool HiddenMark(const PaginationContext& ctx, const TQVItem& item) {
    // Tests the flag for the view being laid out, so one mark can be hidden in one view and take
    // room in another. Items that are not marks are never hidden by this test.
    const auto* mark = dynamic_cast<const TQVMark*>(&item);
    return mark && (mark->GetViewFlags(ctx.EffectiveViewStyle) & 0x80);
}

// The widths of the column's items at their ticks.
class TColumnWidths {
public:
    // Works on references and holds nothing of its own but the flags, the scale and the latest
    // right reach. The ticks must be cleared and the voices collected before Run, because widths
    // are merged into whatever already stands there.
    TColumnWidths(PaginationContext& ctx, TQVColumnLayout& column)
        : FCtx(ctx), FColumn(column), FStyle(ctx.Style), FScale(ctx.PieceScale) {}

    void Run() {
        // The list may hold more entries than are in use, and the count is also held to the list's
        // real size. Entries of other kinds than Element are passed over.
        const size_t count = std::min<size_t>(FColumn.ItemCount, FColumn.Items.size());
        for (size_t i = 0; i < count; ++i) {
            TQVCalcItem& c = *FColumn.Items[i];
            if (c.Kind != CalcKind::Element || !c.Item) continue;
            Item(c, *c.Item);
        }
    }

    // Meaningful only after Run, and in pair units: ResolveVoices multiplies it by 8.
    int32_t LatestRight() const { return FLatestRight; }

private:
    PaginationContext& FCtx;
    TQVColumnLayout& FColumn;
    TStyle FStyle;
    double FScale;
    int FLatestStart = -1;
    int32_t FLatestRight = 0;

    // A staff's own scale replaces the piece's rather than multiplying it. A staff scale of 0, 100
    // or a value that is not finite counts as unset and leaves the piece's in force. A width of 20
    // on a staff at 75 becomes 15, whatever the piece's scale.
    int Scaled(int width, const TQVCalcItem& c) const {
        const double staff = c.StaffObject ? c.StaffObject->Scale() : 0;
        const double s = std::isfinite(staff) && staff != 0 && staff != 100 ? staff : FScale;
        return s != 100 ? RoundI32(width * s / 100) : width;
    }

    void Record(TQVVoiceSpacing* voice, int tick, int left, int right) {
        WidenTimePosition(FCtx, voice, tick, left, right);
    }

    void Track(int start, int right) {
        // Both conditions must hold, so a later item with a smaller reach leaves the value alone:
        // a reach of 5 at tick 0 followed by 3 at tick 128 stays 5.
        if (start >= FLatestStart && right > FLatestRight) {
            FLatestStart = start;
            FLatestRight = right;
        }
    }

    // Positional: a timed item or a mark with a staff only marks its tick.
    void Mark(TQVVoiceSpacing* voice, int tick) {
        // ResolveVoices skips ticks whose pair is 0, so a width of 1 is enough to give the tick a
        // position. Ticks spaced together get nothing here.
        if (FStyle.VoicesApart) Record(voice, tick, 1, 0);
    }

    // Records an item's own widths and, for notes and rests (minimum true), widens the right side
    // to the duration minimum. An item spaced by position alone leaves before any width is
    // recorded.
    void Timed(const TQVCalcItem& c, const TQVItem& item, TQVVoiceSpacing* voice, bool minimum) {
        const int tick = c.Tick;
        const int left = Scaled(c.LeftWeight, c);
        int right = Scaled(c.RightWeight, c);
        const int length = FColumn.Length;
        const bool rest = item.ItemType() == itRest;
        if (FCtx.AlignStyle > 100 || (rest && RestPositional(c, item))) {
            Mark(voice, tick);
            return;
        }
        // The reach is noted before the duration minimum widens it, so the column's end is held by
        // what the item itself needs and not by its length.
        if (minimum || item.ItemType() == itGraceGroup) Track(tick, right);
        const int d = std::max<int>(c.EndTick - c.Tick, 0);
        const int end = tick + d;
        // The minimum belongs to align styles from 50 up without fixed spacing. With NoEndMinimum
        // it is dropped for items that end within the last two ticks of the column, and a rest
        // with view flag 0x80 gets none.
        if (minimum && !FStyle.Fixed && FCtx.AlignStyle >= 50 && (!FStyle.NoEndMinimum || end < length - 2) &&
            !(rest && (item.Data().U8(RestRec::ViewFlags) & 0x80))) {
            int unit = DurationUnit(d);
            // A rest that fills the whole measure alone on its staff would otherwise claim the
            // largest unit and stretch an empty measure, so it falls back to the smallest.
            if (rest && d > 256 && SingleVoice(c, item) && item.Data().U16(RestRec::Length) == length)
                unit = 1;
            // The minimum grows with the align style: a quarter note (unit 8) needs 8 at style 50
            // and 32 at style 53. The item's own width wins when it is larger.
            right = std::max(right, (FCtx.AlignStyle - 49) * unit);
            if (!FStyle.VoicesApart) {
                // Ticks spaced together share the minimum out: each following tick without a right
                // width takes 1 until 4 are left for the item's own tick. A right width of 8 over
                // empty ticks puts 1 on each of the next four and records 4 here, 8 in all. Ticks
                // that already have a right width are passed over, so room claimed by another item
                // is not counted twice.
                for (int p = tick + 1; p <= tick + d && p <= length && right > 4; ++p) {
                    uint32_t& pair = reinterpret_cast<uint32_t&>(FColumn.TickWork[static_cast<size_t>(p)]);
                    if (RightOf(pair) == 0) {
                        pair = Pair(LeftOf(pair), 1);
                        --right;
                    }
                }
            }
        }
        Record(voice, tick, left, right);
    }

    // A rest takes no width of its own when its part lies past the column's
    // parts, or (without proportional resolution) when it ends its voice's
    // content in the column.
    bool RestPositional(const TQVCalcItem& c, const TQVItem& item) const {
        const TQVMeasure* measure = item.GetMeasure();
        const TQVPart* part = measure ? measure->Part() : nullptr;
        const int partIndex = part ? part->PartIndex() : -1;
        // A part index outside the column's part records must be caught here, because the index is
        // used to address Parts below.
        if (partIndex < 0 || partIndex >= static_cast<int>(FColumn.Parts.size())) return true;
        if (FStyle.Proportional) return false;
        const TQVPartLayout& record = FColumn.Parts[static_cast<size_t>(partIndex)];
        const uint8_t code = item.Data().U8(RestRec::VoiceCode);
        const TQVStaff* staff = part->GetStaff(code >> 4);
        const TQVVoice* voice = staff ? staff->GetVoice(code & 15) : nullptr;
        const int index = voice ? voice->VoiceId() : -1;
        if (index < 0 || index >= static_cast<int>(record.Voices.size())) return false;
        // The voice's content ends no later than this rest, so nothing follows it that would need
        // the room. In a voice ending at 512, a rest from 384 to 512 qualifies and one from 128 to
        // 256 does not.
        return record.Voices[static_cast<size_t>(index)].EndTick <= c.EndTick;
    }

    bool SingleVoice(const TQVCalcItem& c, const TQVItem& item) const {
        const TQVMeasure* measure = item.GetMeasure();
        const uint8_t code = item.Data().U8(RestRec::VoiceCode);
        // The conditional yields a vector by value, and binding it to the reference keeps it alive
        // to the end of the method. Without a measure it is empty, so the range test below answers
        // false.
        const auto& flags = measure ? measure->StaffFlags() : std::vector<uint8_t>{};
        const size_t staff = code >> 4;
        return staff < flags.size() && !(flags[staff] & 1);
    }

    void Item(const TQVCalcItem& c, const TQVItem& item) {
        const uint8_t type = item.ItemType();
        switch (type) {
        case itNote: {
            if (InGraceGroup(item)) return;
            Timed(c, item, VoiceSpacingOf(FCtx, item, StaffVoiceOf(item)), true);
            return;
        }
        case itRest: {
            if (InGraceGroup(item)) return;
            // A rest on a tablature staff claims no room at all, not even a marked tick.
            if (c.StaffObject && c.StaffObject->Tablature()) return;
            Timed(c, item, VoiceSpacingOf(FCtx, item, StaffVoiceOf(item)), true);
            return;
        }
        // These take their own widths but no duration minimum.
        case itGraceGroup:
        case itBeatRepeat:
        case itAuxNote:
            Timed(c, item, VoiceSpacingOf(FCtx, item, StaffVoiceOf(item)), false);
            return;
        case itAccidental: {
            // An accidental widens only the left side, at the tick and in the voice of the note
            // that owns it. The tick is read from the note's record and not from the accidental.
            const TQVItem* note = dynamic_cast<const TQVItem*>(item.Owner());
            if (!note || InGraceGroup(*note)) return;
            if (FStyle.Interpolated && HiddenMark(FCtx, item)) return;
            // When spacing goes by position alone the owning note marks the tick itself, so the
            // accidental has nothing to add.
            if (FCtx.AlignStyle > 100) return;
            TQVVoiceSpacing* voice = VoiceSpacingOf(FCtx, *note, StaffVoiceOf(*note));
            Record(voice, note->Data().U16(NoteRec::Position), Scaled(c.LeftWeight, c), 0);
            return;
        }
        case itClef:
        case itKeySignature:
        case itArpeggio:
        case itHang:
        case itTremolo:
        case itMark162:
        case itBarreBracket: {
            if (FStyle.Interpolated && HiddenMark(FCtx, item)) return;
            if (!c.StaffObject) return;
            const int tick = item.Data().U16(MarkRec::Position);
            // The staff's voices (one after the other in Voices).
            const auto* staffVoices = FCtx.StaffVoices.Find(TableKey(c.StaffObject));
            if (!staffVoices) return;
            // These signs belong to a staff and not to one voice, so each voice of the staff must
            // keep the room free; otherwise a voice resolved on its own could run through the
            // sign. When ticks are spaced together the repeated calls change nothing, since
            // WidenTimePosition keeps the larger width.
            for (uint32_t k = 0; k < staffVoices->second; ++k) {
                TQVVoiceSpacing& voice = FCtx.Voices[staffVoices->first + k];
                if (FCtx.AlignStyle > 100)
                    Mark(&voice, tick);
                else
                    Record(&voice, tick, Scaled(c.LeftWeight, c), Scaled(c.RightWeight, c));
            }
            return;
        }
        case itBarLine: {
            // A bar line inside the measure keeps the last occupied tick
            // before its own.
            TQVCalcItem& line = const_cast<TQVCalcItem&>(c);
            int before = c.Tick;
            // The search reads TickWork, so it sees only what items earlier in the list have put
            // there. With ticks 0 and 128 occupied, a line at 256 gets EndTick 128; with nothing
            // before it, it keeps its own tick.
            for (int t = std::min<int>(c.Tick, FColumn.Length) - 1; t >= 0; --t)
                if (FColumn.TickWork[static_cast<size_t>(t)] != 0) {
                    before = t;
                    break;
                }
            line.EndTick = static_cast<uint16_t>(std::max(before, 0));
            return;
        }
        default:
            return;
        }
    }
};

// What stands drawn at a tick of a column, by band: the notes and rests of
// a staff with their stems, dots and accidentals (band 0), its chord symbols
// and chord diagrams (band 1), its dynamics (band 2). Successive ticks of one
// band on one staff keep their drawn symbols apart; a band's last symbol
// ends before the column's end.
struct TDrawnExtent {
    // Band, staff and tick together identify an extent. Left and Right are distances and not
    // coordinates, so neither is negative.
    int Band = 0;
    const TQVStaff* Staff = nullptr;
    int Tick = 0;
    int32_t Left = 0;  // reach left of the tick's x (eighths)
    int32_t Right = 0; // reach right of it
};

// Sorts an item into the band whose symbols it must not touch; -1 leaves it out. Dots and
// accidentals follow the note or rest that owns them and drop out with it inside a grace group.
int DrawnBand(const TQVCalcItem& c) {
    if (c.Kind == CalcKind::Stem) return 0;
    if (c.Kind != CalcKind::Element || !c.Item) return -1;
    switch (c.Item->ItemType()) {
    case itNote:
    case itRest:
        return InGraceGroup(*c.Item) ? -1 : 0;
    case itDots:
    case itAccidental: {
        const auto* owner = dynamic_cast<const TQVItem*>(c.Item->Owner());
        return owner && !InGraceGroup(*owner) ? 0 : -1;
    }
    case itChordSymbol:
    case itChordFrame:
        return 1;
    case itDynamic:
        return 2;
    default:
        return -1;
    }
}

// The drawn extents of the column's items anchored at their ticks, merged
// per band, staff and tick, in tick order (in a list kept from one column to
// the next: a relayout allocates nothing).
const std::vector<TDrawnExtent>& DrawnExtents(const TQVColumnLayout& column) {
    // The symbols' reaches, then each band, staff and tick once (its widest
    // reaches), in the order they first came; sorted, not searched, however
    // many symbols the column holds.
    struct TReach {
        // Order is the place in which the symbol was collected. It makes each sort key unique, so
        // the result of the sort does not hang on how equal elements are arranged.
        TDrawnExtent Extent;
        size_t Order;
    };
    // The returned reference is to this thread's own list and stays valid only until the next call
    // on the same thread, so a caller must finish with one column's extents before asking for
    // another's.
    thread_local std::vector<TReach> reaches;
    thread_local std::vector<TDrawnExtent> out;
    reaches.clear();
    out.clear();
    const size_t count = std::min<size_t>(column.ItemCount, column.Items.size());
    for (size_t i = 0; i < count; ++i) {
        const TQVCalcItem& c = *column.Items[i];
        // Only symbols placed relative to a tick can push ticks apart. Those at or past the
        // column's end, and hidden ones, are left out.
        if (AnchorXOf(c.Anchor) != AnchorX::AtTick || c.Tick >= column.Length || (c.Flags & CalcFlag::Hidden))
            continue;
        const int band = DrawnBand(c);
        if (band < 0 || c.Rect.Right <= c.Rect.Left) continue;
        // The rectangle is relative to the tick's x. One from -24 to 72 reaches 24 left and 72
        // right; one from 8 to 72 reaches 0 left, because it starts beyond the tick.
        const int32_t left = std::max(-c.Rect.Left, 0);
        const int32_t right = std::max(c.Rect.Right, 0);
        reaches.push_back({{band, c.StaffObject, c.Tick, left, right}, reaches.size()});
    }
    auto place = [](const TReach& r) { return std::make_tuple(r.Extent.Band, r.Extent.Staff, r.Extent.Tick); };
    // Brings equal band, staff and tick together with the first-come symbol in front, so that one
    // pass can merge them. Staves are compared by address, which groups them but says nothing of
    // their order on the page.
    std::sort(reaches.begin(), reaches.end(), [&](const TReach& a, const TReach& b) {
        return std::make_pair(place(a), a.Order) < std::make_pair(place(b), b.Order);
    });
    // Merges in place: kept never runs ahead of i, so no entry is overwritten before it has been
    // read. Each merged entry keeps the Order of the first symbol of its group.
    size_t kept = 0;
    for (size_t i = 0; i < reaches.size(); ++i) {
        if (kept > 0 && place(reaches[kept - 1]) == place(reaches[i])) {
            TDrawnExtent& same = reaches[kept - 1].Extent;
            same.Left = std::max(same.Left, reaches[i].Extent.Left);
            same.Right = std::max(same.Right, reaches[i].Extent.Right);
        } else {
            reaches[kept++] = reaches[i];
        }
    }
    reaches.resize(kept);
    // Takes the list out of the address order of the staves and back to the order of first
    // appearance.
    std::sort(reaches.begin(), reaches.end(), [](const TReach& a, const TReach& b) { return a.Order < b.Order; });
    for (const TReach& r : reaches) out.push_back(r.Extent);
    // ResolveVoices walks this list once alongside its own tick loop and would miss symbols if the
    // ticks did not ascend.
    std::sort(out.begin(), out.end(),
                     [](const TDrawnExtent& a, const TDrawnExtent& b) { return a.Tick < b.Tick; });
    return out;
}

// The room kept between neighbouring symbols of a band: half a staff space.
int32_t BandGap(const PaginationContext& ctx, int) {
    return ctx.LineDistance / 2;
}

// The resolution of independently spaced voices: the constraints in tick
// order give each tick its position from the notes area's start.
int32_t ResolveVoices(PaginationContext& ctx, TQVColumnLayout& column, double spacing, int32_t latestRight,
                      const std::vector<TDrawnExtent>& drawn) {
    const TQVScore& score = *ctx.Score;
    const TStyle style(ctx.Style);
    const int n = column.Length;
    const int32_t before = score.Settings().I16(ScoreRec::BeforeFirstNote);
    const int32_t after = score.Settings().I16(ScoreRec::AfterLastNote);
    // Each constraint says that tick To stands at least Width to the right of tick From. They are
    // gathered in ascending To, so when one is worked off the position of its From tick is already
    // settled. The buffer is kept in the context and reused from column to column.
    auto& list = ctx.SlotBuffer;
    list.clear();
    if (list.capacity() < 128) list.reserve(128);
    auto add = [&](int to, int from, int32_t width) {
        if (list.size() == list.capacity()) list.reserve(list.capacity() + 64);
        list.push_back({to, from, width});
    };
    // The room the voices' weights ask for, as tight as the system is packed.
    const double tightness = ctx.Tightness > 0 && ctx.Tightness < 1 ? ctx.Tightness : 1;
    // Only the room asked for by the voices' weights shrinks in a tight system: 80 at tightness
    // 0.75 becomes 60. The constraints between drawn symbols stay at full width, so packing never
    // makes them overlap.
    auto packed = [&](int32_t width) { return tightness < 1 ? RoundI32(width * tightness) : width; };
    add(0, 0, before);
    // The constraint from the last occupied tick to the column's end. It starts out for a column
    // without content, and each occupied tick found below replaces it.
    TQVSpacingConstraint end{n, 0, after};
    if (style.Interpolated)
        end.Width =
            std::max<int32_t>(after - (column.EndKeyWidth + column.EndTimeWidth + column.EndClefWidth), 0);
    // The last drawn symbols of each band and staff.
    struct TChain {
        int Band;
        const TQVStaff* Staff;
        int Tick;
        int32_t Right;
    };
    // A chain remembers the last symbol of one band on one staff. The table holds indexes and not
    // pointers, because chains may move when it grows.
    thread_local std::vector<TChain> chains;
    // Where the chain of a band (of the three) of a staff stands in chains.
    thread_local TQVKeyTable<uint32_t> chainOf;
    chains.clear();
    chainOf.Clear();
    size_t next = 0;
    for (int t = 0; t <= n; ++t) {
        for (TQVVoiceSpacing& voice : ctx.Voices) {
            if (static_cast<size_t>(t) >= voice.Pairs.size()) continue;
            const uint32_t pair = voice.Pairs[static_cast<size_t>(t)];
            if (pair == 0) continue;
            // The room from the voice's previous occupied tick is that tick's right width plus
            // this one's left width: 6 and 2 make 64. LastTick is 0 at the start, so a voice that
            // enters later is measured from the column's first tick.
            const int32_t width =
                t > 0 ? (RightOf(voice.Pairs[static_cast<size_t>(voice.LastTick)]) + LeftOf(pair)) * 8
                      : LeftOf(pair) * 8;
            add(t, voice.LastTick, packed(width));
            voice.LastTick = t;
            end = {n, t, packed(RightOf(pair) * 8)};
        }
        // The symbols drawn at the tick clear those drawn before them.
        for (; next < drawn.size() && drawn[next].Tick == t; ++next) {
            const TDrawnExtent& e = drawn[next];
            const int32_t gap = BandGap(ctx, e.Band);
            const uint64_t key = TableKey<2>(e.Staff, static_cast<unsigned>(e.Band));
            const uint32_t* found = chainOf.Find(key);
            if (!found) {
                // The first symbol of a chain has no neighbour to clear. Only notes and rests at
                // tick 0 are held off the start of the notes area, so a reach of 40 to the left
                // with a gap of 32 puts the tick at 72 or further.
                if (t == 0 && e.Band == 0) add(0, 0, e.Left + gap);
                chainOf.Add(key, static_cast<uint32_t>(chains.size()));
                chains.push_back({e.Band, e.Staff, t, e.Right});
            } else {
                TChain* chain = &chains[*found];
                // The distance covers the earlier symbol's right reach, the gap and this one's
                // left reach, counted from the tick of the last symbol in the same chain, however
                // many ticks of other staves lie between.
                add(t, chain->Tick, chain->Right + gap + e.Left);
                chain->Tick = t;
                chain->Right = e.Right;
            }
        }
    }
    if (style.Proportional) add(end.To, end.From, end.Width);

    // TickWork receives positions here. A tick that gets no constraint keeps the 0 left by
    // ClearTicks, which PositionAtOrBefore reads as having no position of its own.
    auto& pos = column.TickWork;
    // With fixed proportional spacing the ticks also keep a distance in proportion to their time:
    // 128 ticks at a spacing of 0.5 stand at least 64 apart, more if the symbols need it.
    const bool spaced = style.Proportional && style.Fixed && ctx.AlignStyle >= 50 && ctx.AlignStyle <= 100;
    const int32_t interval = ctx.NoteInterval > 0 ? RoundI32(ctx.NoteInterval * ctx.PieceScale / 100) : 0;
    int32_t r = 0;
    int previousTo = -1;
    // r is the furthest position reached so far and never falls, which keeps later ticks from
    // landing left of earlier ones. Several constraints may name one tick; the last write leaves
    // the furthest of them.
    for (size_t k = 0; k < list.size(); ++k) {
        const TQVSpacingConstraint& c = list[k];
        int32_t x = c.To == 0 ? c.Width : pos[static_cast<size_t>(c.From)] + c.Width;
        if (spaced && c.To != 0)
            x = std::max(x, pos[static_cast<size_t>(c.From)] + RoundI32((c.To - c.From) * spacing));
        // Takes the opening gap off the column's end again when enough room remains. With before
        // 40, Width 30, r 100 and x 180, 70 is less than 80, so x becomes 140, still more than 30
        // past r.
        if (style.Proportional && style.Interpolated && c.To == n && list.size() > 1 &&
            c.Width + before < x - r)
            x -= before;
        if (x != 0 && interval > 0) x += interval;
        if (ctx.ExtraSpaces && c.To < ctx.ExtraSpaceCount && (!style.Proportional || x > 0))
            x += ctx.ExtraSpaces[c.To];
        x = std::max(x, 0);
        if (x > r)
            r = x;
        else if (c.To > previousTo && ctx.AlignStyle <= 100)
            r += ctx.LineDistance;
        pos[static_cast<size_t>(c.To)] = r;
        previousTo = c.To;
    }

    int32_t endWidth = after;
    // The last symbols of every band end before the column's end: notes and
    // rests with their room, texts at it.
    for (const TChain& chain : chains) {
        // How far the chain's last symbol sticks out past the last resolved position. With r at
        // 500, a symbol at 460 reaching 90 and a gap of 32, 82 must be kept free behind r.
        const int32_t reach = pos[static_cast<size_t>(chain.Tick)] + chain.Right +
                              (chain.Band == 0 ? BandGap(ctx, 0) : 0) - std::max(r, 0);
        endWidth = std::max(endWidth, reach);
    }
    if (!style.Fixed) {
        endWidth = std::max(endWidth, latestRight * 8);
        // The last symbol of each voice needs its right width too. Entries without a voice are
        // leftovers of a larger piece, and voices flagged SecondStaff are passed over.
        for (const TQVVoiceSpacing& voice : ctx.Voices) {
            if (!voice.Voice || voice.Voice->SecondStaff()) continue;
            if (static_cast<size_t>(voice.LastTick) < voice.Pairs.size())
                endWidth = std::max<int32_t>(
                    endWidth, packed(RightOf(voice.Pairs[static_cast<size_t>(voice.LastTick)]) * 8));
        }
    }
    // The body runs from the start of the notes area to the column's end; the signs on either side
    // are added by RespaceColumn.
    return std::max(r, 0) + endWidth;
}

// The body width from width pairs (voices spaced together).
int32_t BodyFromPairs(PaginationContext& ctx, TQVColumnLayout& column) {
    // Adds up the room between neighbouring ticks. Pairs (2,3), (0,0) and (1,4) at scale 100,
    // without interval or margins, give 16 + 24 + 8 + 32 = 80.
    const TQVScore& score = *ctx.Score;
    const int n = column.Length;
    auto& work = column.TickWork;
    auto pairAt = [&](int j) -> uint32_t& {
        return reinterpret_cast<uint32_t&>(work[static_cast<size_t>(j)]);
    };
    // The margins are divided by 8 to match the pairs they are compared with. They act as
    // minimums, so a wider first or last symbol replaces the margin instead of adding to it.
    const int before = score.Settings().I16(ScoreRec::BeforeFirstNote) / 8;
    const int after = score.Settings().I16(ScoreRec::AfterLastNote) / 8;
    pairAt(0) = Pair(std::max(LeftOf(pairAt(0)), before), RightOf(pairAt(0)));
    pairAt(n) = Pair(LeftOf(pairAt(n)), std::max(RightOf(pairAt(n)), after));
    const double p = ctx.PieceScale;
    auto scaled = [&](double v) { return p != 100 ? RoundI32(v * p / 100) : static_cast<int32_t>(v); };
    int64_t body = scaled(LeftOf(pairAt(0)) * 8.0);
    for (int j = 0; j < n; ++j) {
        int32_t w = (RightOf(pairAt(j)) + LeftOf(pairAt(j + 1))) * 8;
        // The interval goes only between ticks that claim room; otherwise a measure would widen
        // with each empty tick in it.
        if (w != 0) w += ctx.NoteInterval;
        w = scaled(w);
        if (ctx.ExtraSpaces && j < ctx.ExtraSpaceCount && (w != 0 || ctx.AlignStyle >= 100))
            w += ctx.ExtraSpaces[j];
        // The sum is kept in 64 bits and cut to the 32-bit range at the end. A negative extra
        // space can close a gap but not pull the ticks behind it backwards.
        body += std::max(w, 0);
    }
    body += scaled(RightOf(pairAt(n)) * 8.0);
    return static_cast<int32_t>(std::clamp<int64_t>(body, 0, 0x7FFFFFFF));
}

void ClearTicks(TQVColumnLayout& column) {
    // One entry more than the length, for the column's end. The arrays grow but do not shrink, and
    // only TickWork is cleared; TickX keeps what it held.
    const size_t n = size_t{column.Length} + 1;
    if (column.TickWork.size() < n) column.TickWork.resize(n);
    if (column.TickX.size() < n) column.TickX.resize(n);
    std::fill(column.TickWork.begin(), column.TickWork.begin() + static_cast<std::ptrdiff_t>(n), 0);
}

void CountColumn(PaginationContext& ctx) {
    ++ctx.ColumnsTried;
}

} // namespace

// Builds the voice table once per piece. It is built again only when VoicesOf names another piece
// or the table is empty, so a change of view or part within the same piece does not refresh it by
// itself.
void CollectPieceVoices(PaginationContext& ctx) {
    if (ctx.VoicesOf == ctx.Piece && !ctx.Voices.empty()) return;
    size_t used = 0;
    ctx.VoiceIndex.Clear();
    ctx.StaffVoices.Clear();
    auto add = [&](TQVStaff* staff) {
        const size_t first = used;
        for (int v = 0; v < staff->GetVoiceCount(); ++v) {
            TQVVoice* voice = staff->GetVoice(v);
            // A voice can be listed by a staff that is not its own. Taking it only where it
            // belongs keeps it in the table once and the voices of a staff in one unbroken run, as
            // StaffVoices needs.
            if (!voice || voice->Staff() != staff) continue;
            if (ctx.Voices.size() <= used) ctx.Voices.emplace_back();
            ctx.VoiceIndex.Add(TableKey(voice), static_cast<uint32_t>(used));
            ctx.Voices[used++].Voice = voice;
        }
        // A staff's voices are these (a voice stands with its own staff only).
        ctx.StaffVoices.Add(TableKey(staff),
                            {static_cast<uint32_t>(first), static_cast<uint32_t>(used - first)});
    };
    if (ctx.Piece) {
        if (ScoreViews(ctx) || ctx.Piece->Separate()) {
            for (int p = 0; p < ctx.Piece->GetPartCount(); ++p) {
                TQVPart* part = ctx.Piece->GetPart(p);
                for (int s = 0; s < part->GetStaffCount(); ++s)
                    add(part->GetStaff(s));
            }
        } else if (TQVPart* part = CursorPart(ctx)) {
            for (int s = 0; s < part->GetStaffCount(); ++s) {
                TQVStaff* staff = part->GetStaff(s);
                // The voice view lays out only the staves on which the active voice stands, so the
                // others must not claim room.
                if (ctx.EffectiveViewStyle == TQVViewStyle::vsVoice && !staff->HasVoiceOf(ctx.ActiveVoice))
                    continue;
                add(staff);
            }
        }
    }
    // Entries past the piece's voices keep their arrays' room.
    for (size_t i = used; i < ctx.Voices.size(); ++i)
        ctx.Voices[i].Voice = nullptr;
    ctx.VoicesOf = ctx.Piece;
}

// Merges a width into a tick, keeping the larger of old and new on each side, so the order of
// calls does not matter and repeating one is harmless. The target is the column's shared tick or
// the voice's own, by style. Widths are in pair units.
void WidenTimePosition(PaginationContext& ctx, TQVVoiceSpacing* voice, int tick, int left, int right) {
    TQVColumnLayout& column = *ctx.Column;
    if (tick < 0 || tick > column.Length) return;
    if (!(ctx.Style & LayoutStyle::VoicesApart)) {
        uint32_t& pair = reinterpret_cast<uint32_t&>(column.TickWork[static_cast<size_t>(tick)]);
        pair = Pair(std::max(LeftOf(pair), left), std::max(RightOf(pair), right));
        return;
    }
    // With voices apart the column's end tick takes no widths; ResolveVoices works out the room
    // before the bar line by itself.
    if (!voice || !voice->Voice || tick >= column.Length) return;
    uint32_t& pair = voice->Pairs[static_cast<size_t>(tick)];
    pair = Pair(std::max(LeftOf(pair), left), std::max(RightOf(pair), right));
    voice->Used[static_cast<size_t>(tick)] = 1;
    voice->Used[static_cast<size_t>(tick) + 1] = 1;
}

// Spaces one column for the system being tried and leaves its record in ctx.Column. Widths are
// gathered per tick, resolved into a body width, and the signs at both ends are added. Merged,
// placed and unchanged columns leave early, so the steps up to the clearing of the ticks must not
// count on the rest having run.
void RespaceColumn(PaginationContext& ctx) {
    TQVPiece& piece = *ctx.Piece;
    const TQVScore& score = *ctx.Score;
    const TStyle style(ctx.Style);
    const int index = ctx.ColumnIndex;
    auto& records = piece.ColumnLayouts();
    // Looked up anew at each call, because laying out an automatic measure can add the record that
    // was missing a moment before.
    auto record = [&]() -> TQVColumnLayout* {
        return index >= 0 && index < static_cast<int>(records.size())
                   ? records[static_cast<size_t>(index)].get()
                   : nullptr;
    };
    // Both point into the data of one particular column, so they are cleared before any exit can
    // leave the previous column's values behind.
    ctx.ExtraSpaces = nullptr;
    ctx.ExtraSpaceCount = 0;

    // A column untouched by the change keeps the spacing it has; only ctx.Column is set for the
    // caller.
    if (OutsideChangedRange(ctx, index)) {
        if (index < piece.FCalcColumnCount) ctx.Column = record();
        return;
    }

    const bool first = index == ctx.SystemFirstColumn;
    const int32_t before = score.Settings().I16(ScoreRec::BeforeFirstNote);
    const int32_t after = score.Settings().I16(ScoreRec::AfterLastNote);
    const int32_t empty = score.Settings().U16(ScoreRec::EmptyMeasureWidth);

    if (index >= piece.FCalcColumnCount) {
        // A column past the piece (automatic measures) is laid out as an
        // empty measure.
        ctx.Engine->LayoutColumn(ctx.PieceIndex, index, true);
        ctx.Column = record();
        if (!ctx.Column) {
            CountColumn(ctx);
            return;
        }
        TQVColumnLayout& c = *ctx.Column;
        if (c.Merged) return;
        ClearTicks(c);
        if (first) SystemStartWidths(ctx);
        // The same margin in the two meanings of TickWork: a position when voices are apart, a
        // left width in pair units when ticks are spaced together.
        c.TickWork[0] = style.VoicesApart ? before : before / 8;
        int64_t total;
        if (style.Fixed && ctx.AlignStyle >= 50 && ctx.AlignStyle <= 100 && c.Length > 1)
            total = RoundI32(c.Length * ctx.NoteSpacing) + int64_t{c.StartGap} + before + c.ClefWidth +
                    c.KeyWidth + after;
        else
            total = int64_t{c.ClefWidth} + c.KeyWidth + empty;
        c.Width = ClampU16(total);
        c.CourtesyShown = 0;
        CountColumn(ctx);
        return;
    }

    TQVColumnLayout* found = record();
    if (!found) {
        CountColumn(ctx);
        return;
    }
    ctx.Column = found;
    TQVColumnLayout& c = *found;
    // A merged column has no spacing of its own. Its ticks are cleared so that no positions from
    // an earlier pass remain.
    if (c.Merged) {
        ClearTicks(c);
        return;
    }

    double spacing = ctx.NoteSpacing;
    if (ctx.AlignStyle >= 50 && ctx.AlignStyle <= 100 && c.Length != 0) {
        const int adjustment = SpacingAdjustment(ctx);
        // The adjustment is meant for the whole column and is spread over its ticks: 64 over 512
        // ticks adds 0.125 to each. The length test above guards the division.
        if (adjustment != 0) spacing += double(adjustment) / c.Length;
    }

    // A column can be offered to several systems. Going back to the count in ItemsDone makes each
    // attempt start from the same items.
    c.ItemCount = std::min<uint16_t>(c.ItemsDone, static_cast<uint16_t>(c.Items.size()));
    if (first) SystemStartWidths(ctx);
    // A placed column keeps its spacing. MakeLyricRoom tests the same flag and leaves it alone
    // too.
    if (c.PlacedFlag) {
        CountColumn(ctx);
        return;
    }

    ClearTicks(c);
    CollectPieceVoices(ctx);
    const size_t ticks = size_t{c.Length} + 1;
    // Only the entries this column can reach are cleared. Longer arrays keep old values behind
    // them, so loops over Pairs have to stop at the column's length.
    for (TQVVoiceSpacing& voice : ctx.Voices) {
        if (voice.Pairs.size() < ticks) voice.Pairs.resize(ticks);
        if (voice.Used.size() < ticks + 1) voice.Used.resize(ticks + 1);
        std::fill(voice.Pairs.begin(), voice.Pairs.begin() + static_cast<std::ptrdiff_t>(ticks), 0u);
        std::fill(voice.Used.begin(), voice.Used.begin() + static_cast<std::ptrdiff_t>(ticks + 1),
                  uint8_t{0});
        voice.LastTick = 0;
    }

    TColumnWidths widths(ctx, c);
    widths.Run();

    // The extra space before each tick.
    if (const TQVColumn* measureColumn =
            ScoreViews(ctx) || piece.Separate() ? piece.GetColumn(index) : nullptr) {
        const auto& extra = measureColumn->SpaceBefore();
        if (extra.Count() > 0) {
            ctx.ExtraSpaces = extra.Values().data();
            ctx.ExtraSpaceCount = extra.Count();
        }
    }

    int32_t body;
    if (style.VoicesApart) {
        // TickWork holds positions from here on.
        body = ResolveVoices(ctx, c, spacing, widths.LatestRight(), DrawnExtents(c));
    } else {
        // Ticks spaced together: each takes the reach of what is drawn at
        // it, half the room between symbols on either side.
        const double scale = ctx.PieceScale > 0 && std::isfinite(ctx.PieceScale) ? ctx.PieceScale / 100 : 1;
        // Turns a drawn reach plus its half of the gap into pair units, rounding up so that
        // nothing is cut short. BodyFromPairs applies the piece's scale, so it is divided out
        // first: a reach of 40 with a gap of 32 gives 7 at full scale and 14 at half.
        auto units = [&](int32_t reach, int band) {
            return static_cast<int>(std::ceil((reach + BandGap(ctx, band) / 2) / scale / 8));
        };
        bool notes = false;
        for (const TDrawnExtent& e : DrawnExtents(c)) {
            WidenTimePosition(ctx, nullptr, e.Tick, units(e.Left, e.Band), units(e.Right, e.Band));
            notes = notes || e.Band == 0;
        }
        // The other half before the bar line.
        if (notes) WidenTimePosition(ctx, nullptr, c.Length, units(0, 0), 0);
        body = BodyFromPairs(ctx, c);
    }

    int64_t parts = ColumnStartRoom(c) + int64_t{c.EndBarWidth} + c.EndKeyWidth + c.EndTimeWidth + c.EndClefWidth;
    int64_t total = parts + body;
    const int notesWidth = score.Settings().I16(ScoreRec::NotesWidth);
    if ((style.Proportional && ctx.AlignStyle >= 50 && ctx.AlignStyle <= 100) ||
        (!style.Proportional && ctx.AlignStyle <= 100)) {
        if (after + notesWidth > body) total = parts + after + notesWidth;
        // A column narrower than the score's empty measure is widened, and its body takes the
        // whole difference: at a minimum of 800, a total of 650 with a body of 400 becomes 800
        // with a body of 550.
        if (total < empty) {
            body += static_cast<int32_t>(empty - total);
            total = empty;
        }
    }
    c.BodyWidth = ClampU16(body);
    c.Width = ClampU16(total);
    c.CourtesyShown = 0;
    c.Spaced = true;
    CountColumn(ctx);
}

// --- lyric room -------------------------------------------------------------------

namespace {

const TQVLyric* LyricOf(const TQVCalcItem* c) {
    return c ? dynamic_cast<const TQVLyric*>(c->Item) : nullptr;
}

int LyricColumn(const TQVLyric& lyric) {
    const TQVMeasure* measure = lyric.GetMeasure();
    return measure ? measure->Index() : -1;
}

const TQVPart* LyricPart(const TQVLyric& lyric) {
    const TQVMeasure* measure = lyric.GetMeasure();
    return measure ? measure->Part() : nullptr;
}

// Whether an earlier syllable belongs to the same verse of the same voice
// and part as a later one, and stands before it.
bool SameVerseBefore(const TQVLyric& earlier, const TQVLyric& later) {
    if (LyricPart(earlier) != LyricPart(later)) return false;
    if (earlier.Data().U8(LyricRec::VoiceCode) != later.Data().U8(LyricRec::VoiceCode)) return false;
    if (earlier.Data().U8(LyricRec::Verse) != later.Data().U8(LyricRec::Verse)) return false;
    const int ce = LyricColumn(earlier);
    const int cl = LyricColumn(later);
    return ce < cl ||
           (ce == cl && earlier.Data().U16(LyricRec::Position) < later.Data().U16(LyricRec::Position));
}

// The resolved position of the nearest tick at or before a tick that has
// one; position 0's entry when none has.
int32_t PositionAtOrBefore(const TQVColumnLayout& column, int tick) {
    // A 0 in TickWork means that the tick was given no position. The search stops short of tick 0,
    // whose entry is returned as it stands, even when it is 0. This holds only while TickWork
    // contains positions, with voices apart.
    const int last = std::min<int>(tick, static_cast<int>(column.TickWork.size()) - 1);
    for (int t = last; t > 0; --t)
        if (column.TickWork[static_cast<size_t>(t)] != 0) return column.TickWork[static_cast<size_t>(t)];
    return column.TickWork.empty() ? 0 : column.TickWork[0];
}

// Measures how far apart two syllables of a verse stand and widens the columns by what is lacking.
// The spacing must already be resolved. The two meanings of TickWork need two ways of measuring
// and widening, chosen by FApart.
class TLyricRoom {
public:
    explicit TLyricRoom(PaginationContext& ctx) : FCtx(ctx), FApart(ctx.Style & LayoutStyle::VoicesApart) {}

    // True when the pair did not qualify (the search goes on).
    bool SpaceSyllablePair(const TQVCalcItem& e, TQVColumnLayout& eColumn, const TQVCalcItem& l) {
        const TQVLyric* earlier = LyricOf(&e);
        const TQVLyric* later = LyricOf(&l);
        if (!earlier || !later || !SameVerseBefore(*earlier, *later)) return true;
        // The link is set before room is considered, so syllables that already stand far enough
        // apart are linked as well.
        const_cast<TQVLyric*>(earlier)->NextSyllable = const_cast<TQVLyric*>(later);
        // Syllables can collide only if their heights overlap by more than 64. Against one from 0
        // to 200, another from 150 to 350 is ignored and one from 120 to 320 is spaced. Returning
        // false ends the caller's search in that column.
        if (!(l.Rect.Top < e.Rect.Bottom - 64 && l.Rect.Bottom > e.Rect.Top + 64)) return false;

        TQVColumnLayout& current = *FCtx.Column;
        auto& records = FCtx.Piece->ColumnLayouts();
        const int from = eColumn.Index;
        const int to = current.Index;
        const int eStart = e.Tick;
        const int lStart = l.Tick;
        int64_t d = 0;
        int64_t g = 0;
        int f = 0;
        if (FApart) {
            if (from == to) {
                d = PositionAtOrBefore(current, lStart) - PositionAtOrBefore(current, eStart);
            } else {
                // The positions count from the notes area, past the
                // signs at each column's start.
                d = int64_t{eColumn.Width} - ColumnStartRoom(eColumn) - PositionAtOrBefore(eColumn, eStart);
                for (int k = from + 1; k < to && k < static_cast<int>(records.size()); ++k)
                    d += records[static_cast<size_t>(k)]->Width;
                d += ColumnStartRoom(current) + PositionAtOrBefore(current, lStart);
            }
        } else {
            // Pairs hold no positions, so the distance is summed tick by tick, with the signs at
            // each bar line crossed. f counts the ticks among which missing room can be shared; g
            // is the part that lies before the current column.
            for (int k = from; k <= to && k < static_cast<int>(records.size()); ++k) {
                const TQVColumnLayout& col = *records[static_cast<size_t>(k)];
                int64_t added = 0;
                if (k != from) added += ColumnStartRoom(col);
                if (k != to) added += EndRoom(col);
                Walk(col, k == from ? eStart : 0, k == to ? lStart : col.Length - 1, eStart,
                     [&](int, int add) {
                         added += add;
                         ++f;
                     });
                d += added;
                if (k != to) g += added;
            }
        }

        TQVMeasureCanvas& canvas = *FCtx.Canvas;
        const auto& fonts = FCtx.Score->TextFonts();
        // The font comes from the score's list, or a default one when the list is too short. The
        // syllable's own size goes before the font's when it is finite and positive.
        const TQVTextFont role = fonts.size() > 24 ? fonts[24] : TQVTextFont{};
        canvas.SetFontName(role.Name);
        const float points = earlier->FontSize();
        canvas.SetFontSize(std::isfinite(points) && points > 0 ? points * 8.0 : role.Size * 8.0);
        canvas.SetFontStyle(earlier->Data().U8(LyricRec::FontStyle) & 0x0F);
        // The hyphen is recorded on the later syllable, as a flag that it continues the word
        // before it.
        const bool hyphen = (later->Data().U8(LyricRec::ViewFlags) & 0x01) != 0;
        // The hyphen or word space between them, and half a space more: drawn
        // at a zoom, the letters' hinted advances run wider than measured
        // here and would close the space.
        int64_t u = int64_t{e.Rect.Right} - l.Rect.Left - d + canvas.TextWidth(hyphen ? "-" : " ") +
                    canvas.TextWidth(" ") / 2 + FCtx.Score->Settings().U16(ScoreRec::AfterSyllables);
        // u is the room lacking. If the earlier text reaches 120 right, the later 100 left, the
        // ticks stand 150 apart and hyphen, half space and setting take 20, 15 and 10, then 115
        // are missing. Zero or less means the pair fits.
        if (u <= 0) return false;

        if (FApart) {
            // Everything from the later syllable's tick on moves right by the shortfall, and the
            // column widens by the same amount. Entries of 0 are left alone, since adding to them
            // would turn ticks without a position into positioned ones.
            for (int t = std::max(lStart, 0);
                 t <= current.Length && t < static_cast<int>(current.TickWork.size()); ++t)
                if (current.TickWork[static_cast<size_t>(t)] != 0)
                    current.TickWork[static_cast<size_t>(t)] += static_cast<int32_t>(u);
            current.Width = ClampU16(current.Width + u);
            return false;
        }
        // With no tick to widen there is nothing to share among, and f is a divisor below. Nor is
        // room made when the earlier columns already reach the right edge.
        if (f <= 0 || FCtx.CurrentX + g >= FCtx.RightEdgeX) return false;
        const double p = FCtx.PieceScale;
        // c is each tick's share in pair units with the piece's scale divided out, dd the width it
        // yields once scaled. A shortfall of 240 over three ticks at scale 100 gives c 10 and dd
        // 80. A share that rounds to nothing ends the work, as it could not reduce u.
        const int32_t c = RoundI32(double(u / 8) / f * 100 / p);
        const int32_t dd = RoundI32(c * 8 * p / 100);
        if (dd <= 0) return false;
        // An earlier column takes one share, on the left side of its end tick. The current column
        // takes one at each counted tick for as long as any shortfall remains.
        for (int k = from; k <= to && u > 0 && k < static_cast<int>(records.size()); ++k) {
            TQVColumnLayout& col = *records[static_cast<size_t>(k)];
            if (k == to) {
                Walk(col, k == from ? eStart : 0, lStart, eStart, [&](int t, int) {
                    // Walk cannot be stopped from inside, so ticks visited after the shortfall is
                    // used up are simply passed over.
                    if (u <= 0) return;
                    uint32_t& pair = reinterpret_cast<uint32_t&>(col.TickWork[static_cast<size_t>(t)]);
                    // Room helps only between the two syllables: right of the earlier one's tick,
                    // left of the later one's, and on both sides of the ticks between them.
                    if (t == eStart && k == from)
                        pair = Pair(LeftOf(pair), RightOf(pair) + c);
                    else if (t == lStart)
                        pair = Pair(LeftOf(pair) + c, RightOf(pair));
                    else
                        pair = Pair(LeftOf(pair) + c / 2, RightOf(pair) + c / 2);
                    col.Width = ClampU16(col.Width + dd);
                    u -= dd;
                });
            } else if (col.Length < col.TickWork.size()) {
                uint32_t& pair = reinterpret_cast<uint32_t&>(col.TickWork[col.Length]);
                pair = Pair(LeftOf(pair) + c, RightOf(pair));
                col.Width = ClampU16(col.Width + dd);
                u -= dd;
                // The current column starts further right once a column before it has grown.
                FCtx.CurrentX += RoundI32(dd * p / 100);
            }
        }
        return false;
    }

private:
    PaginationContext& FCtx;
    bool FApart;

    // The ticks of a column from start to end that count for the distance
    // between two syllables, with the width each adds.
    template <class Visit>
    void Walk(const TQVColumnLayout& col, int start, int end, int eStart, Visit&& visit) const {
        const TQVScore& score = *FCtx.Score;
        const int mark = (col.StaffFlags >> 4) & 3;
        // The interval counts between ticks only for a score alignment above 100 or when bits 4
        // and 5 of the column's staff flags hold 2 or more.
        const int ni = score.Align() > 100 || mark >= 2 ? FCtx.NoteInterval : 0;
        const int last = std::min<int>(end, static_cast<int>(col.TickWork.size()) - 1);
        for (int p = std::max(start, 0); p <= last; ++p) {
            const uint32_t pair = static_cast<uint32_t>(col.TickWork[static_cast<size_t>(p)]);
            const int left = LeftOf(pair);
            const int right = RightOf(pair);
            // The left width at the first tick and the right width at the last lie outside the
            // stretch measured. Pairs (2,3), (1,4) and (5,6) from start to end, without interval,
            // add 24, 40 and 40.
            const bool counts = (left != 0 && p < end) || (right != 0 && (p > eStart || p == 0));
            if (!counts) continue;
            int add;
            if (p == eStart)
                add = right * 8 + ni;
            else if (p == end)
                add = left * 8;
            else
                add = (left + right) * 8 + ni;
            visit(p, add);
        }
    }
};

} // namespace

// Pairs each syllable of the current column with earlier ones of its verse, first in the column
// and then back to the start of the system. It relies on the ticks and widths that RespaceColumn
// left, and it may widen earlier columns as well.
void MakeLyricRoom(PaginationContext& ctx) {
    TQVColumnLayout* column = ctx.Column;
    if (!column || column->PlacedFlag || !ctx.Piece) return;
    auto& lyrics = column->LyricItems;
    if (lyrics.empty()) return;
    // When spacing goes by position alone no room is made and only the links within the column are
    // set. Since i runs downward, a nearer following syllable overwrites the link set by one
    // further on.
    if (ctx.AlignStyle > 100) {
        for (size_t i = lyrics.size(); i-- > 0;) {
            const TQVLyric* later = LyricOf(lyrics[i]);
            if (!later) continue;
            for (size_t j = 0; j < i; ++j) {
                const TQVLyric* earlier = LyricOf(lyrics[j]);
                if (earlier && SameVerseBefore(*earlier, *later))
                    const_cast<TQVLyric*>(earlier)->NextSyllable = const_cast<TQVLyric*>(later);
            }
        }
        return;
    }
    TLyricRoom room(ctx);
    auto& records = ctx.Piece->ColumnLayouts();
    for (size_t i = lyrics.size(); i-- > 0;) {
        const TQVCalcItem* later = lyrics[i];
        if (!LyricOf(later)) continue;
        // The nearest earlier syllable of the verse ends the search; those that do not qualify are
        // passed over.
        for (size_t j = i; j-- > 0;)
            if (lyrics[j] && !room.SpaceSyllablePair(*lyrics[j], *column, *later)) break;
        for (int k = ctx.ColumnIndex - 1; k >= ctx.SystemFirstColumn && k < static_cast<int>(records.size());
             --k) {
            // The break below leaves only the inner loop, so each earlier column of the system is
            // still tried. A long syllable can thus be kept clear even when a short one stands in
            // a column between.
            TQVColumnLayout& earlier = *records[static_cast<size_t>(k)];
            for (size_t j = earlier.LyricItems.size(); j-- > 0;)
                if (earlier.LyricItems[j] && !room.SpaceSyllablePair(*earlier.LyricItems[j], earlier, *later))
                    break;
        }
    }
}

} // namespace qv
