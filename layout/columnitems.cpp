// The items of a measure column: the marks that belong to all parts at once.
// They set the column's timing and running state (time signature, tempo,
// measure and rehearsal numbers, swing, multi-measure rests, navigation
// marks, play events) and get their layout items: key signatures on every
// shown staff, tempo, swing, measure-number and rehearsal marks, segno and
// coda signs, D.C. and D.S., voltas, term texts and texts. Bar lines only
// widen the column's regions; time signatures get their symbols from the
// bar-line step.
#include "layout/columnpasses.h"
#include "layout/layoutnumbers.h"

#include "layout/columnhelpers.h"
#include "layout/columnlayoutcontext.h"
#include "layout/columntiming.h"
#include "layout/layoutscale.h"
#include "layout/measurecanvas.h"
#include "layout/partmeasure.h"
#include "layout/textboxes.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/midievent.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/routines.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/text.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qv {

namespace {

// Text font list entries of the column items.
constexpr size_t MeasureNumberFont = 1;
// These are positions in the score's text font list, not font sizes; TextFontAt turns one into an
// entry, or null where the list is shorter.
constexpr size_t TempoFont = 5;
constexpr size_t RehearsalFont = 13;
constexpr size_t JumpFont = 14;
constexpr size_t SwingFont = 15;

// Null past the end of the list, so a score with a short font list still lays out: callers then
// keep the canvas's current font name and take size 8.
const TQVTextFont* TextFontAt(const TQVScore& score, size_t index) {
    return index < score.TextFonts().size() ? &score.TextFonts()[index] : nullptr;
}

// A MIDI status byte of 0xC0 to 0xCF is a program change, its low four bits being the channel. The
// test for an empty message comes first because the byte is then read without a further check.
bool IsProgramChange(const std::vector<uint8_t>& message) {
    return !message.empty() && message[0] >= 0xC0 && message[0] <= 0xCF;
}

// The step that lays out the items of one measure column.
class TColumnItems {
public:
    // Dereferences the context's column record and score, so both must be set before an object is
    // made; LayoutColumnItems checks them.
    TColumnItems(ColumnLayoutContext& ctx, TQVColumn& column)
        : FCtx(ctx), FRecord(*ctx.Column), FColumn(column), FScore(*ctx.Score),
          FView(ctx.EffectiveViewStyle) {}

    void Run();

private:
    ColumnLayoutContext& FCtx;
    // Bound once to the record of the column being laid out. It stays there while MakeNaturals
    // points FCtx.Column at the previous column's record.
    TQVColumnLayout& FRecord;
    TQVColumn& FColumn;
    TQVScore& FScore;
    // Selects which of an item's offsets and size percents are read; taken once, so one run uses
    // the same view throughout.
    TQVViewStyle FView;

    TQVStaff* FirstStaff() const;
    int Scaled(int offset) const { return ScaledOffset(FCtx, offset); }
    TQVCalcItem* StandardItem(TQVItem* item, uint16_t tick, bool selectable);
    void PlaceBox(TQVCalcItem* c, const TQVMark& mark, int32_t left, int32_t top, int32_t width,
                  int32_t bottom);
    void UseMarkFont(const TQVMark& mark, size_t entry, bool italic = false);

    void KeySignature(TQVMark& mark);
    void MakeNaturals(TQVMark& mark, TQVCalcItem* previousKey, int width, bool atEnd, TQVColumnLayout* record,
                      int lead = 0, int keyWidth = 0);
    void TimeSignature(TQVMark& mark);
    void TempoMark(TQVMark& mark);
    void BarLine(TQVMark& mark);
    void Swing(TQVMark& mark);
    void MeasureNumber(TQVMark& mark);
    void Rehearsal(TQVMark& mark);
    void SegnoOrCoda(TQVMark& mark);
    void Jump(TQVMark& mark);
    void Volta(TQVMark& mark);
    void TermText(TQVLyric& text);
    void Text(TQVText& text);
    uint16_t AnchorOfSign(uint16_t tick) const;
};

// Null when the piece has no first part or that part has no staff; NewCalcItem then works with a
// size of 100 percent.
TQVStaff* TColumnItems::FirstStaff() const {
    TQVPart* part = FCtx.Piece->GetPart(0);
    return part ? part->GetStaff(0) : nullptr;
}

// Sets the context staff again for each item, because the key signature loops leave it on the last
// shown staff. Anchor and Rect are left to the caller, and Rect would otherwise still hold the box
// of an earlier use. Selectable only decides the StaffUnits flag; the view's selection is handed
// on either way.
TQVCalcItem* TColumnItems::StandardItem(TQVItem* item, uint16_t tick, bool selectable) {
    FCtx.Staff = FirstStaff();
    TQVCalcItem* c = NewCalcItem(FCtx, item, true, true);
    c->Tick = tick;
    if (selectable) c->Flags |= CalcFlag::StaffUnits;
    item->LayoutItem = c;
    return c;
}

// The standard box of a mark: (left, top, width, bottom) scaled with the
// item's size (the mark's own size percent included), moved by the mark's
// offsets, the right edge at left + width.
void TColumnItems::PlaceBox(TQVCalcItem* c, const TQVMark& mark, int32_t left, int32_t top, int32_t width,
                            int32_t bottom) {
    // A mark's size of 0 means it has none of its own. Otherwise it multiplies the staff's: staff
    // 80 and mark 50 give 40.
    if (const uint8_t own = mark.GetSizePercent(FView)) c->SizePercent = c->SizePercent * own / 100;
    // Width travels in the Right field so that it is scaled as a length; it becomes an edge only
    // after Left has its offset. With Scale 100 and size 50, left -40 and width 80 scale to -20
    // and 40; a scaled offset of 6 then gives -14 to 26.
    TQVCalcRect r = ScaleRect(FCtx, left, top, width, bottom, c->SizePercent);
    const int dy = Scaled(mark.GetOffsetY(FView));
    r.Top += dy;
    r.Bottom += dy;
    r.Left += Scaled(mark.GetOffsetX(FView));
    r.Right = r.Left + r.Right;
    c->Rect = r;
}

// The mark's text font: its own name (the mark's text) or the list entry's,
// its style bits, its own size or the entry's, eight times.
void TColumnItems::UseMarkFont(const TQVMark& mark, size_t entry, bool italic) {
    // Here the mark's Text is a font name. Marks whose Text is wording, as tempo marks have, must
    // not come through this method.
    const TQVTextFont* font = TextFontAt(FScore, entry);
    TQVMeasureCanvas& canvas = *FCtx.Canvas;
    if (!mark.Text.empty())
        canvas.SetFontName(mark.Text);
    else if (font)
        canvas.SetFontName(font->Name);
    const int own = mark.Data().I16(MarkRec::SymbolFontSize);
    // A stored size of 0 falls back to the list entry and then to 8. Size 12 becomes 96 on the
    // canvas.
    canvas.SetFontSize((own != 0 ? own : (font ? font->Size : 8)) * 8.0);
    canvas.SetFontStyle((mark.Data().U8(MarkRec::SymbolSet) & 15) | (italic ? 2 : 0));
}

// Compares with the column's current Length, which a time signature earlier in the item list may
// just have changed. With Length 960, tick 959 is anchored at its tick and tick 960 at the
// column's end.
uint16_t TColumnItems::AnchorOfSign(uint16_t tick) const {
    if (tick == 0) return AnchorX::AfterRepeatStart | AnchorY::SystemTop;
    if (tick < FRecord.Length) return AnchorX::AtTick | AnchorY::SystemTop;
    return AnchorX::End | AnchorY::SystemTop;
}

// Handles the items strictly in list order, since the handlers share the record: a time signature
// sets the Length that later bar lines and signs compare with, and each key signature leaves the
// KeyItem that the next one cancels.
void TColumnItems::Run() {
    FCtx.ColumnExists = true;
    // The break signs of the score views.
    if (FView == TQVViewStyle::vsComposition || FView == TQVViewStyle::vsPiece) {
        // Break signs belong to no item and no staff; with the staff null, NewCalcItem gives them
        // size 100, and their box is a fixed one.
        FCtx.Staff = nullptr;
        auto sign = [&](uint8_t kind) {
            TQVCalcItem* c = NewCalcItem(FCtx, nullptr, true, false);
            c->Kind = kind;
            c->Anchor = AnchorX::End | AnchorY::SystemTop;
            c->Rect = {-64, -160, 0, 0};
        };
        if (FColumn.Data().U8(ColumnRec::SystemBreak) != 0) sign(CalcKind::SystemBreakSign);
        if (FColumn.Data().I16(ColumnRec::PageBreak) != 0) sign(CalcKind::PageBreakSign);
    }
    // Assigned before the loop because BarLine adds its width on top; done later it would wipe out
    // the room of the end bar lines. A negative value leaves EndBarWidth as it is.
    const int16_t endWidth = FColumn.Data().I16(ColumnRec::SpaceAfter);
    if (!(FScore.StyleFlags() & 0x08) && endWidth >= 0) FRecord.EndBarWidth = static_cast<uint16_t>(endWidth);
    // BarLine scales by the context staff without setting it, and the break signs may just have
    // made it null.
    FCtx.Staff = FirstStaff();

    for (int i = 0; i < FColumn.GetItemCount(); ++i) {
        TQVItem* item = FColumn.GetItem(i);
        if (!item) continue;
        // Both the type code and the class must match before a handler runs, so an item whose two
        // disagree is passed over.
        auto* mark = dynamic_cast<TQVMark*>(item);
        switch (item->ItemType()) {
        case itKeySignature:
            if (mark) KeySignature(*mark);
            break;
        case itTimeSignature:
            if (mark) TimeSignature(*mark);
            break;
        case itTempo:
            if (mark) TempoMark(*mark);
            break;
        case itRepeatStart:
        case itRepeatEnd:
        case itSectionEnd:
        case itPieceEnd:
        case itPieceStart:
            if (mark) BarLine(*mark);
            break;
        case itSwing:
            if (mark) Swing(*mark);
            break;
        case itMeasureNumber:
            if (mark) MeasureNumber(*mark);
            break;
        case itRehearsal:
            if (mark) Rehearsal(*mark);
            break;
        case itExpression:
            if (auto* text = dynamic_cast<TQVLyric*>(item)) TermText(*text);
            break;
        case itBlockSeparator:
            FRecord.Type37Mark = item;
            break;
        case itMultiRest:
            if (mark) {
                FRecord.Navigation.push_back(item);
                // The column itself counts as one of the measures: a rest of 4 adds 3, and a value
                // of 0 counts as 1 and adds nothing.
                FRecord.ExtraMeasures =
                    ClampU16(FRecord.ExtraMeasures + std::max<int>(mark->ValueWord(), 1) - 1);
                FRecord.StaffFlags |= ColumnStaffFlag::MultiRest;
            }
            break;
        case itSegno:
        case itCoda:
            if (mark) SegnoOrCoda(*mark);
            break;
        case itDaCapo:
        case itDalSegno:
            if (mark) Jump(*mark);
            break;
        case itVolta:
            if (mark) Volta(*mark);
            break;
        case itText:
            if (auto* text = dynamic_cast<TQVText*>(item)) Text(*text);
            break;
        case itMidiEvent: {
            // Play events get a position entry but no layout item. The tick is read as signed,
            // since a negative one reaches back into earlier columns; order 1 puts the event after
            // entries already at its tick.
            AddPositionEntry(FCtx, item, item->Data().I16(0), 1);
            if (const auto* event = dynamic_cast<const TQVMidiMessageHolder*>(item))
                if (IsProgramChange(event->MidiMessage())) FRecord.PlayFlags |= ColumnPlayFlag::ProgramChange;
            break;
        }
        case itSound:
            AddPositionEntry(FCtx, item, item->Data().I16(2), 1);
            break;
        default:
            break;
        }
    }
}

// --- key signatures ----------------------------------------------------------------

void TColumnItems::KeySignature(TQVMark& mark) {
    // The method first finds the signature's width, then decides where the previous key is
    // cancelled, and last makes one item per shown staff. KeyMark is set at once, so it names this
    // mark even when the key turns out unchanged and nothing is drawn.
    FRecord.KeyMark = &mark;
    mark.FRunFlags &= RunFlag::Selected;
    // Starts the chain of items linked through Prev anew. Naturals are linked in first and the
    // key's own items after them, so the chain must be emptied before either.
    mark.FirstLayoutItem = nullptr;

    // The size the signature is measured at: the largest staff size of the
    // piece replaces the scale, the mark's own size multiplies it.
    double largest = 0;
    // Runs over all staves of the piece, not only the shown ones, so hiding a staff does not
    // change the measured width.
    for (int p = 0; p < FCtx.Piece->GetPartCount(); ++p)
        if (const TQVPart* part = FCtx.Piece->GetPart(p))
            for (int s = 0; s < part->GetStaffCount(); ++s)
                if (const TQVStaff* staff = part->GetStaff(s)) largest = std::max(largest, staff->Scale());
    double g = largest;
    const int64_t rounded = Round(g);
    // No staff (0), a plain 100 or a value that is not finite falls back to the context's scale.
    // With Scale 80, a largest size of 100 measures at 80 and one of 120 at 120; a mark size of 50
    // then halves either.
    if (rounded == 0 || rounded == 100 || !std::isfinite(g)) g = FCtx.Scale;
    if (const uint8_t own = mark.GetSizePercent(FView)) g = own * g / 100;

    const int font = mark.Data().U8(MarkRec::SymbolSet);
    const int key = mark.Value();
    // With cancel, the naturals by which this mark cancels the key given.
    auto measure = [&](int keyValue, const std::vector<uint16_t>& custom, bool cancel) {
        // KeySignatureWidth measures in the canvas's current size, and other handlers leave theirs
        // behind, so the size is set for each call. The result at full size is then brought to g
        // percent.
        FCtx.Canvas->SetFontSize(144);
        return static_cast<int>(
            Round(KeySignatureWidth(FCtx, font, keyValue, custom, cancel, key, mark.ExtraBlock()) * g / 100));
    };
    int width = measure(key, mark.ExtraBlock(), false);
    FRecord.HasKeySignature = 1;

    // At this point KeyItem still belongs to the key before this one; it is replaced only at the
    // end of the method, so the old mark can be read from it here.
    TQVCalcItem* previousItem = FRecord.KeyItem;
    const auto* previous = previousItem ? dynamic_cast<const TQVMark*>(previousItem->Item) : nullptr;
    // A key at the column's start (its naturals first) keeps clear of the
    // thick line of a repeat end or final bar line before it.
    const int clear = mark.Position() == 0 ? KeyClearOfEndBar(FCtx, g) : 0;
    int shift = clear;
    // A previous key of 0 has no signs to cancel, so no naturals are made and the new key starts
    // at the clearance alone.
    if (previous && previous->Value() != 0) {
        const int previousKey = previous->Value();
        // An unchanged key makes no items and reserves no room. KeyItem stays on the earlier mark,
        // which the next change then cancels.
        if (previousKey == key) return;
        mark.PreviousKey = static_cast<uint8_t>(previousKey);
        if (FCtx.ColumnIndex > 0) {
            // A key change at the column's start cancels the previous key at
            // the previous column's end, unless that column ends with a
            // repeat (then here) or with the piece's end (then nowhere). A
            // change to C is drawn as naturals by the key's own items (their
            // mark's PreviousKey), which take the room of those naturals.
            TQVColumnLayout* record = &FRecord;
            if (mark.Position() == 0) {
                auto& records = FCtx.Piece->ColumnLayouts();
                const size_t prev = static_cast<size_t>(FCtx.ColumnIndex - 1);
                // Without a record for the previous column, record stays this column's own, so the
                // end test below and any naturals work on this one.
                if (prev < records.size() && records[prev]) record = records[prev].get();
            }
            bool showHere = mark.Position() != 0;
            bool naturals = key != 0;
            // This flag bit forces the naturals into this column and skips the look at how the
            // previous column ends, so they appear even after the piece's end.
            if (mark.Data().U8(MarkRec::ViewFlags) & 0x20) {
                showHere = true;
            } else {
                const TColumnEnd end = ColumnEndOf(*record);
                // The repeat end is tested first, so a column that has both a repeat end and a
                // final bar line still gets its naturals, here.
                if (end.RepeatEnd) showHere = true;
                else if (end.PieceEnd) naturals = false;
            }
            if (naturals) {
                const int cancelWidth = measure(previousKey, previous->ExtraBlock(), true);
                if (cancelWidth >= 1) {
                    if (showHere) {
                        // After the bar line the naturals keep the room they
                        // keep between each other before the first of them.
                        const int lead = static_cast<int>(Round(NaturalsGap * g / 100));
                        MakeNaturals(mark, previousItem, cancelWidth, false, &FRecord, clear + lead);
                        // The new key starts where the naturals end. With no clearance, a lead of
                        // 16 and naturals 60 wide, they stand from 16 to 76 and the key's shift is
                        // 76.
                        shift = clear + lead + cancelWidth;
                    } else {
                        // The new key's width goes along so that a courtesy key can be placed
                        // after the naturals. Shift is left alone, as these naturals take no room
                        // in this column.
                        MakeNaturals(mark, previousItem, cancelWidth, true, record, 0, width);
                    }
                }
            }
            // For a change to C the items of this mark show the naturals, so the room they need is
            // the width of the cancelled key's naturals rather than that of the new key.
            width = key == 0 ? measure(previousKey, previous->ExtraBlock(), true)
                             : measure(key, mark.ExtraBlock(), false);
        }
    }

    // The signature on every shown staff.
    const uint16_t tick = mark.Position();
    TQVCalcItem* last = nullptr;
    for (TQVStaff* staff : FCtx.Staves) {
        FCtx.Staff = staff;
        TQVCalcItem* c = NewCalcItem(FCtx, &mark, true, true);
        c->Anchor = (tick != 0 ? AnchorX::EndKey : AnchorX::AfterClef) | AnchorY::Staff;
        c->Tick = tick;
        c->Span = tick;
        // NewCalcItem leaves Members from an earlier use. Items made by MakeNaturals hold the
        // cancelled key there, so a key's own item must have none.
        c->Members.clear();
        last = c;
        // A tablature staff still gets an item, but a hidden one outside the Prev chain with no
        // box set.
        if (staff->Tablature()) {
            c->Flags |= CalcFlag::Hidden;
            continue;
        }
        if (const uint8_t own = mark.GetSizePercent(FView)) c->SizePercent = c->SizePercent * own / 100;
        c->Prev = mark.FirstLayoutItem;
        mark.FirstLayoutItem = c;
        TQVCalcRect r = ScaleRect(FCtx, 0, -80, 0, 0, c->SizePercent);
        const int dy = Scaled(mark.GetOffsetY(FView));
        r.Top += dy;
        r.Bottom += dy;
        // Scaled by the context's scale without the staff's size, so the signatures start at the
        // same x on staves of different sizes.
        r.Left = static_cast<int32_t>(Round((mark.GetOffsetX(FView) + shift) * FCtx.Scale / 100));
        r.Right = r.Left + width;
        c->Rect = r;
        c->Width = ClampU16(width);
    }
    if (width > 0) {
        const int gap = FScore.Settings().I16(ScoreRec::AfterKeySignature);
        uint16_t& region = tick == 0 ? FRecord.KeyWidth : FRecord.EndKeyWidth;
        // The widest signature sets the region, since signatures on several staves stand above
        // each other and share the room.
        region = std::max<uint16_t>(region, ClampU16(gap + Scaled(shift) + width));
    }
    // The next key signature needs only the mark this item points to, so the item of any staff
    // will do, even a hidden one. With no shown staves it becomes null, and the next key finds
    // nothing to cancel.
    FRecord.KeyItem = last;
}

// The naturals that cancel the previous key, on every shown staff: in this
// column in front of the new key, or at the end of the previous column.
void TColumnItems::MakeNaturals(TQVMark& mark, TQVCalcItem* previousKey, int width, bool atEnd,
                                TQVColumnLayout* record, int lead, int keyWidth) {
    // NewCalcItem and ReuseCalcItem take items from the context's column, so the target record is
    // swapped in for the whole loop. It must be put back on every way out, or later items would
    // land in the previous column.
    TQVColumnLayout* own = FCtx.Column;
    FCtx.Column = record;
    const uint16_t tick = mark.Position();
    const int gap = FScore.Settings().I16(ScoreRec::AfterKeySignature);
    // At the end of the previous column, which keeps its place on its system:
    // when this column is laid out again without that one, the naturals an
    // earlier layout left there are used again rather than added once more.
    // The courtesy key after them (keyWidth) is found again the same way.
    size_t next = 0, nextCourtesy = 0;
    // Taken before the loop adds items, so the search sees only those of an earlier layout. In the
    // column itself the count is 0, and each staff gets a new item.
    const size_t count = atEnd ? std::min<size_t>(record->ItemCount, record->Items.size()) : 0;
    auto earlier = [&] { return EarlierEndKeyItem(*record, count, next, mark, KeyDrawFlag::EndNaturals); };
    for (TQVStaff* staff : FCtx.Staves) {
        FCtx.Staff = staff;
        TQVCalcItem* c = earlier();
        c = c ? ReuseCalcItem(FCtx, c, &mark, !atEnd, true) : NewCalcItem(FCtx, &mark, !atEnd, true);
        c->Anchor = (atEnd || tick != 0 ? AnchorX::EndKey : AnchorX::AfterClef) | AnchorY::Staff;
        c->Tick = tick;
        c->Members.clear();
        // This flag is how a later layout finds the item again. Setting up an item clears it, so
        // it is set for new and re-used ones alike.
        if (atEnd) c->DrawFlags |= KeyDrawFlag::EndNaturals;
        // The hidden item of a tablature staff carries the flag too, which keeps the re-used items
        // in step with the staves. Courtesy keys are made only for the other staves and are
        // therefore searched with a position of their own.
        if (staff->Tablature()) {
            c->Flags |= CalcFlag::Hidden;
            c->Members.clear();
        } else {
            if (const uint8_t own = mark.GetSizePercent(FView)) c->SizePercent = c->SizePercent * own / 100;
            c->Prev = mark.FirstLayoutItem;
            mark.FirstLayoutItem = c;
            c->Span = tick;
            TQVCalcRect r = ScaleRect(FCtx, 0, -80, 0, 0, c->SizePercent);
            const int dy = Scaled(mark.GetOffsetY(FView));
            r.Top += dy;
            r.Bottom += dy;
            // The lead is added as it is because the caller has already scaled it; only the mark's
            // own offset is scaled here.
            r.Left = Scaled(mark.GetOffsetX(FView)) + lead;
            r.Right = r.Left + width;
            c->Rect = r;
            // The single member is the item of the key being cancelled.
            c->Members.assign(1, previousKey);
            c->Width = ClampU16(width);
            // The new key after them, shown when the column ends its system.
            if (atEnd && keyWidth > 0)
                PlaceCourtesyKey(FCtx, EarlierEndKeyItem(*record, count, nextCourtesy, mark, KeyDrawFlag::Courtesy),
                                 mark, tick, *c, gap, keyWidth);
        }
        if (TQVPart* part = staff->Part()) {
            // Overwritten for each staff that has a part, so the mark ends up with the channel and
            // program of the last one.
            mark.LayoutChannel = part->Channel();
            mark.LayoutProgram = part->Timbre();
        }
    }
    if (atEnd) record->EndKeyWidth = std::max<uint16_t>(record->EndKeyWidth, ClampU16(gap + width));
    // Kept apart from EndKeyWidth because the courtesy key takes room only when the column ends
    // its system.
    if (atEnd && keyWidth > 0)
        record->CourtesyKeyWidth = std::max<uint16_t>(record->CourtesyKeyWidth, ClampU16(gap + keyWidth));
    // Marks the items just added as done along with the rest of that record.
    record->ItemsDone = record->ItemCount;
    FCtx.Column = own;
}

// --- time signatures, tempo, bar lines --------------------------------------------------

void TColumnItems::TimeSignature(TQVMark& mark) {
    // Beats stand in the high byte and the beat note in the low one: 4/4 is 0x0404.
    const uint16_t value = mark.ValueWord();
    // Both bits must be set; one alone leaves the length undotted.
    const bool dotted = (mark.Data().U8(MarkRec::TimeFlags) & 0x30) == 0x30;
    FRecord.TimeSignatureMark = &mark;
    // The running values change wherever the mark stands. The column's own length follows only
    // below, so a mark in the middle of a measure does not resize that measure.
    FRecord.RunningLength = TimeSignatureLength(value, dotted);
    FRecord.RunningTimeSignature = value;
    const uint16_t pickup = FCtx.Piece->Pickup();
    const bool pickupColumn = FCtx.ColumnIndex == 0 && (pickup >> 8) != 0 && (pickup & 0xFF) != 0;
    // The column's length is left alone when it has a time signature of its own, when the mark is
    // not at its start, or when it is the first column and the piece has a pickup.
    if (FColumn.TimeSignature() == 0 && mark.Position() == 0 && !pickupColumn) {
        FRecord.Length = FRecord.RunningLength;
        FRecord.TimeSignature = value;
        if (FRecord.TickCapacity < FRecord.Length) {
            // One entry more than Length, so that the tick at the column's very end is a valid
            // index. The tables only grow here: a shorter length keeps the larger ones.
            FRecord.TickWork.assign(FRecord.Length + 1u, 0);
            FRecord.TickX.assign(FRecord.Length + 1u, 0);
            FRecord.TickCapacity = FRecord.Length;
        }
    }
}

// A tempo change at a tick: the time up to it at the old tempo, then the new
// tempo (never below 1) from it.
void TColumnItems::TempoMark(TQVMark& mark) {
    mark.LayoutTempo = mark.Data().U16(MarkRec::Extent);
    const uint16_t tick = mark.Position();
    TQVCalcItem* c = StandardItem(&mark, tick, true);
    c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;

    // The beat note and "= value", with the mark's wording before it.
    TQVMeasureCanvas& canvas = *FCtx.Canvas;
    const int kind = mark.Value();
    // The glyph goes up with the mark's value, so value 2 takes character 44. It must be set
    // before SelectMusicFont, which may put a replacing character in its place; the width is
    // therefore measured from the context's glyph afterwards.
    FCtx.Glyph = static_cast<uint8_t>(42 + kind);
    canvas.SetFontSize(112);
    canvas.SetFontStyle(0);
    SelectMusicFont(FCtx, mark.Data().U8(MarkRec::SymbolSet));
    int width = canvas.GlyphWidth(FCtx.Glyph);
    // The second value is an increment, not the upper limit itself: 120 with 8 reads "=120-128".
    std::string text = "=" + std::to_string(mark.ValueWord());
    if (const uint8_t range = mark.Data().U8(MarkRec::SecondValue))
        text += "-" + std::to_string(mark.ValueWord() + range);
    if (!mark.Text.empty()) text = mark.Text + " " + text;
    const TQVTextFont* font = TextFontAt(FScore, TempoFont);
    const int own = mark.Data().I16(MarkRec::SymbolFontSize);
    const double points = (own != 0 ? own : (font ? font->Size : 8)) * 8.0;
    // The font name comes from the list alone, since the mark's Text is its wording here.
    if (font) canvas.SetFontName(font->Name);
    // Measures through the graphics object when there is one. The fallback on the canvas uses a
    // rounded size and takes its style bits from another field.
    if (FCtx.Graphics) {
        canvas.SetFontSize(points);
        canvas.SetFontStyle(mark.Data().U8(MarkRec::FontStyle) & 3);
        width += static_cast<int>(Round(FCtx.Graphics->MeasureString(text).Width()));
    } else {
        canvas.SetFontSize(static_cast<double>(Round(points)));
        canvas.SetFontStyle(mark.Data().U8(MarkRec::SymbolSet) & 15);
        width += canvas.TextWidth(text);
    }
    // Two bits give 0 to 3 dots, each widening the box by 40 before scaling.
    const int dots = (mark.Data().U8(MarkRec::ViewFlags) >> 4) & 3;
    width += 40 * dots;
    PlaceBox(c, mark, 0, -96, width, 96);

    AddPositionEntry(FCtx, &mark, tick, 1);
    ChangeColumnTempo(FCtx, tick, TempoOfMark(mark));
}

void TColumnItems::BarLine(TQVMark& mark) {
    const uint8_t type = mark.ItemType();
    const uint16_t tick = mark.Position();
    // The play order follows repeat signs and the final bar line wherever
    // they stand; the key cancellation of the next column looks for the
    // repeat end and the final bar line.
    if (type == itRepeatStart || type == itRepeatEnd || type == itPieceEnd)
        FRecord.Navigation.push_back(&mark);
    const bool atStart = (type == itRepeatStart || type == itPieceStart) && tick == 0;
    // One tick short of the end still counts as the end: with Length 960, a repeat end at 959 gets
    // its room.
    const bool atEnd =
        (type == itRepeatEnd || type == itSectionEnd || type == itPieceEnd) && tick + 1 >= FRecord.Length;
    if (!atStart && !atEnd) return;
    int width = type == itRepeatStart || type == itRepeatEnd ? 80 : 40;
    const double staffSize = FCtx.Staff ? FCtx.Staff->Scale() : 100;
    // Staff size and scale are both percents, hence the 10000: a repeat sign on a staff of 50 at
    // scale 100 takes 50 x 100 x 80 / 10000 = 40.
    if (FCtx.Scale != 100 || staffSize != 100)
        width = static_cast<int>(Round(staffSize * FCtx.Scale * width / 10000));
    // The widths are added up rather than compared, so several signs at one end each keep their
    // room. EndBarWidth already holds the space set in Run.
    if (tick != 0)
        FRecord.EndBarWidth = ClampU16(FRecord.EndBarWidth + width);
    else if (type == itPieceStart)
        FRecord.StartGap = ClampU16(FRecord.StartGap + width);
    else
        FRecord.RepeatStartWidth = ClampU16(FRecord.RepeatStartWidth + width);
}

// --- signs and numbers ----------------------------------------------------------------

void TColumnItems::Swing(TQVMark& mark) {
    const bool on = mark.Value() != 0;
    auto& marks = FRecord.SwingMarks;
    // Looks only at the last mark in the list. A mark that switches swing off with no swing in
    // force is dropped before it makes a layout item.
    const bool lastOn = !marks.empty() && marks.back() && marks.back()->Data().U8(MarkRec::Value) != 0;
    if (!on && !lastOn) return;
    TQVCalcItem* c = StandardItem(&mark, mark.Position(), true);
    c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    TQVMeasureCanvas& canvas = *FCtx.Canvas;
    canvas.SetFontSize(112);
    canvas.SetFontStyle(0);
    FCtx.Glyph = 42;
    SelectMusicFont(FCtx, mark.Data().U8(MarkRec::SymbolSet));
    int width = 6 * canvas.GlyphWidth(FCtx.Glyph);
    // Comes after the glyph has been measured, because it replaces the music font on the canvas.
    UseMarkFont(mark, SwingFont);
    width += canvas.TextWidth("(=)");
    PlaceBox(c, mark, 0, -96, width, 96);
    // A mark that switches swing off shows the value it ends.
    if (!on && lastOn) mark.SetValueWord(marks.back()->Data().U16(MarkRec::ValueWord));
    // A mark at the column's start replaces the marks in the list; a later one joins them, since
    // the earlier swing holds up to its tick.
    if (mark.Position() == 0) marks.clear();
    marks.push_back(&mark);
}

void TColumnItems::MeasureNumber(TQVMark& mark) {
    TQVCalcItem* c = StandardItem(&mark, mark.Position(), true);
    c->Anchor = AnchorX::Start | AnchorY::SystemTop;
    FRecord.MeasureNumberItem = c;
    mark.FirstLayoutItem = c;
    UseMarkFont(mark, MeasureNumberFont);
    // A value of 0 keeps the number already in the record. This precedes the measuring, which uses
    // the number.
    if (mark.ValueWord() != 0) FRecord.MeasureNumber = mark.ValueWord();
    TQVMeasureCanvas& canvas = *FCtx.Canvas;
    int width = canvas.TextWidth(std::to_string(FRecord.MeasureNumber));
    if (mark.Data().U8(MarkRec::ViewFlags) & 0x30) width += 48;
    // The second value is a distance: measure 12 with 3 is measured as "12 (15)".
    if (const uint8_t second = mark.Value())
        width += canvas.TextWidth(" (" + std::to_string(FRecord.MeasureNumber + second) + ")");
    PlaceBox(c, mark, 0, -48, width, 48);
    FRecord.HasMeasureNumber = 1;
    // A hidden number is still measured and recorded; only its item is flagged.
    if (FColumn.Data().U8(ColumnRec::LayoutFlags) & 0x40) c->Flags |= CalcFlag::Hidden;
}

void TColumnItems::Rehearsal(TQVMark& mark) {
    TQVCalcItem* c = StandardItem(&mark, mark.Position(), true);
    c->Anchor = AnchorX::AfterTime | AnchorY::SystemTop;
    UseMarkFont(mark, RehearsalFont);
    FRecord.RehearsalMark = &mark;
    // A given number restarts the count; 0 takes the next one, so 4 becomes 5.
    if (mark.ValueWord() != 0)
        FRecord.RehearsalNumber = mark.ValueWord();
    else
        FRecord.RehearsalNumber = ClampU16(FRecord.RehearsalNumber + 1);
    // The box is one "W" wide whatever the number, plus room for the border style.
    int width = FCtx.Canvas->TextWidth("W");
    const int border = mark.Data().U8(MarkRec::ViewFlags) & 0x0C;
    if (border == 8)
        width += 64;
    else if (border == 4 || border == 12)
        width += 32;
    // Starting half the width to the left centres the box on its anchor: width 100 runs from -50
    // to 50.
    PlaceBox(c, mark, -width / 2, -80, width, 80);
}

void TColumnItems::SegnoOrCoda(TQVMark& mark) {
    const uint16_t tick = mark.Position();
    TQVCalcItem* c = StandardItem(&mark, tick, true);
    c->Anchor = AnchorOfSign(tick);
    TQVMeasureCanvas& canvas = *FCtx.Canvas;
    FCtx.Glyph = mark.ItemType() == itSegno ? 'x' : 'y';
    canvas.SetFontSize(144);
    canvas.SetFontStyle(0);
    SelectMusicFont(FCtx, mark.Data().U8(MarkRec::SymbolSet));
    const int width = canvas.GlyphWidth(FCtx.Glyph);
    PlaceBox(c, mark, -width / 2, -80, width, 80);
    FRecord.Navigation.push_back(&mark);
    // A later coda in the column replaces an earlier one here, while Navigation keeps both.
    if (mark.ItemType() == itCoda) FRecord.CodaMark = &mark;
}

void TColumnItems::Jump(TQVMark& mark) {
    const uint16_t tick = mark.Position();
    TQVCalcItem* c = StandardItem(&mark, tick, true);
    c->Anchor = AnchorOfSign(tick);
    UseMarkFont(mark, JumpFont, true);
    const int width = FCtx.Canvas->TextWidth(mark.ItemType() == itDaCapo ? "D.C." : "D.S.");
    PlaceBox(c, mark, -width / 2, -48, width, 48);
    // The jump text is measured in italics; the style is reset so that it does not carry over to
    // the next item.
    FCtx.Canvas->SetFontStyle(0);
    FRecord.Navigation.push_back(&mark);
}

void TColumnItems::Volta(TQVMark& mark) {
    TQVCalcItem* c = StandardItem(&mark, mark.Position(), false);
    c->Anchor = AnchorX::HeaderToEnd | AnchorY::SystemTop;
    // Set to this column because NewCalcItem leaves the EndColumn of an earlier use.
    c->EndColumn = &FRecord;
    FRecord.VoltaMark = &mark;
    const int count = mark.ValueWord();
    // The span counts the measures after this one: a volta over 3 measures has 2 and goes on the
    // spanning list, one over a single measure has 0 and does not.
    c->Span = ClampU16(count - 1);
    if (count > 1) FRecord.SpanningItems.push_back(c);
    const int x = Scaled(mark.GetOffsetX(FView));
    const int y = Scaled(mark.GetOffsetY(FView));
    // The two cases keep Top above Bottom whichever way the bracket is moved: a scaled offset of
    // -40 gives -40 to 0, and 40 gives 0 to 40.
    if (mark.Data().I16(MarkRec::OffsetY) < 1)
        c->Rect = {x, y, x + 12, 0};
    else
        c->Rect = {x, 0, x + 12, y};
    FRecord.Navigation.push_back(&mark);
}

// --- texts ------------------------------------------------------------------------------

void TColumnItems::TermText(TQVLyric& text) {
    const uint16_t tick = text.Data().U16(LyricRec::Position);
    TQVCalcItem* c = StandardItem(&text, tick, false);
    if (const uint16_t extender = text.Data().U16(LyricRec::Extender)) {
        c->Anchor = AnchorX::TickToEndTick | AnchorY::SystemTop;
        c->EndColumn = &FRecord;
        c->Span = ClampU16(tick + extender);
        // An extender ending exactly at the column's end counts as reaching beyond it: with Length
        // 960, tick 720 plus 240 goes on the spanning list.
        if (c->Span < FRecord.Length)
            c->EndTick = c->Span;
        else
            FRecord.SpanningItems.push_back(c);
    } else {
        c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    }
    LayoutTextTerm(FCtx, text, tick);

    // The box: cached, or measured with the text's font.
    const int angle = text.Data().U16(LyricRec::Rotation);
    int width = text.Data().U16(LyricRec::WidthCache);
    int height = text.Data().U16(LyricRec::HeightCache);
    // Both sizes must be present; a 0 in either has the text measured again.
    const bool cached = width != 0 && height != 0;
    if (!cached) {
        TQVTextMeasure m;
        m.FontName = &text.Text;
        m.FontEntry = 0;
        m.Size = text.FontSize();
        m.Style = text.Data().U8(LyricRec::FontStyle);
        m.Lines = &text.Lines;
        m.Angle = angle;
        m.TermRules = true;
        // Verses are stored from 0, so the first is measured with the prefix "1.".
        if (text.Data().U8(LyricRec::PartViewFlags) & 0x10)
            m.FirstLinePrefix = std::to_string(text.Data().U8(LyricRec::Verse) + 1) + ".";
        const TQVTextSize size = MeasureTextLines(FCtx, m);
        width = size.Width;
        height = size.Height;
    }
    if (height == 0) height = 128;

    const int y = Scaled(text.GetOffsetY(FView));
    TQVCalcRect r;
    // The placements 1 to 3 replace the tick anchor chosen above and ignore the horizontal offset;
    // the box lies right of, centred on or left of its anchor. Right holds the width until the end
    // of the method.
    switch (text.Data().U8(LyricRec::Nibbles) >> 4) {
    case 1:
        r = {0, y, width, y + height};
        c->Anchor = AnchorX::PageLeft | AnchorY::BetweenRows;
        break;
    case 2:
        r = {-width / 2, y, width, y + height};
        c->Anchor = AnchorX::SystemCentre | AnchorY::BetweenRows;
        break;
    case 3:
        r = {-width, y, width, y + height};
        c->Anchor = AnchorX::Header | AnchorY::BetweenRows;
        break;
    default: {
        const double staffSize = FCtx.Staff ? FCtx.Staff->Scale() : 100;
        const int x = static_cast<int>(Round(text.GetOffsetX(FView) * FCtx.Scale * staffSize / 10000));
        r = {x, y, width, y + height};
        break;
    }
    }
    // Only the size of an unturned text is cached; a measured box that is turned depends on the
    // angle as well.
    if (!cached && angle != 0) {
        FCtx.TextAngle = angle;
        r = RotatedBox(FCtx, r);
    } else if (!cached) {
        text.Data().SetU16(LyricRec::WidthCache, ClampU16(width));
        text.Data().SetU16(LyricRec::HeightCache, ClampU16(height));
    }
    // Turns the width into the right edge: left -50 with width 100 ends at 50.
    r.Right = r.Right + r.Left;
    c->Rect = r;
}

void TColumnItems::Text(TQVText& text) {
    text.FirstLayoutItem = nullptr;
    TQVCalcItem* c = StandardItem(
        &text, static_cast<uint16_t>(std::max<int16_t>(text.Data().I16(TextRec::Tick), 0)), false);
    // NewCalcItem leaves Rect2 as it was, and only a measured text sets the offset below.
    c->Rect2.Top = 0;
    const TQVFreeTextBox box = FreeTextBox(FCtx, text, text.GetX(FView), text.GetY(FView));
    TQVCalcRect r = box.Box;
    const int width = box.Width;
    if (box.Measured) {
        // A column's text keeps its measured size, turned or not.
        c->Rect2.Top = box.TopOffset;
        const int height = box.Turned ? r.Bottom - r.Top : box.Height;
        // The stored size is updated only when the box was really measured, so a size that came
        // with the text is not overwritten.
        text.Data().SetU16(TextRec::Width, ClampU16(width));
        text.Data().SetU16(TextRec::Height, ClampU16(height));
    }
    // False means the placement is not one that AlignFreeText anchors, so the text stands at its
    // tick. The box is stored only afterwards, since the alignment works on it.
    if (!AlignFreeText(*c, r, width, text.Data().U8(TextRec::Placement) >> 4))
        c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    c->Rect = r;
    // The score's hook, when set, supplies the text to show; otherwise the stored text is used
    // unchanged.
    c->Text = FScore.OnParceLink ? FScore.OnParceLink(&FScore, text.SecondText) : text.SecondText;
}

} // namespace

void LayoutColumnItems(ColumnLayoutContext& ctx) {
    // The constructor dereferences the record and score, and the handlers use the piece and canvas
    // without checking, so a context lacking any of the four is left untouched.
    if (!ctx.Piece || !ctx.Column || !ctx.Score || !ctx.Canvas) return;
    TQVColumn* column = ctx.Piece->GetColumn(ctx.ColumnIndex);
    if (!column) return;
    TColumnItems(ctx, *column).Run();
}

} // namespace qv
