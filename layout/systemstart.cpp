// What stands at the start of a system besides its measures: the clef and
// key signature in force on each staff, the instrument names repeated on
// every system and the braces that join parts, made as layout items of the
// system's first column that point back to the entry they repeat; the
// entries in force carried from column to column; and the measure numbers
// the numbering mode asks for.
#include "layout/columnhelpers.h"
#include "layout/layoutnumbers.h"
#include "layout/layoutengine.h"
#include "layout/measurecanvas.h"
#include "layout/pagination.h"
#include "layout/partmeasure.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qv {

namespace {

// Gives null for a null entry and also for an item that is not a mark, so callers need only the
// one check.
TQVMark* MarkOf(const TQVCalcItem* c) {
    return c ? dynamic_cast<TQVMark*>(c->Item) : nullptr;
}

// A view-flag bit 4 mark is not repeated at system starts.
bool NotRepeated(const TQVMark& mark) {
    return (mark.Data().U8(MarkRec::ViewFlags) & 0x10) != 0;
}

// The size percent of a system-start copy: the staff's, scaled by the
// mark's own when it has one.
void ScaleByMark(TQVCalcItem& c, const TQVMark& mark) {
    const uint8_t own = mark.Data().U8(MarkRec::SizePercent);
    // An own percent of 0 means none is set and keeps the staff's size. A staff at 80 with a mark
    // at 50 gives 50 * 80 / 100 = 40.
    if (own != 0) c.SizePercent = own * c.SizePercent / 100;
}

// Sets a link unless it would point at the item itself.
void Link(TQVCalcItem* from, TQVCalcItem* to) {
    // A carried entry can be the very item it would be linked to, and a Prev pointing at its own
    // item would make a walk back along the links endless.
    if (from && from != to) from->Prev = to;
}

// Null for the first column, without a piece, or when the records do not reach that far. The slot
// itself may also be empty, so callers test the result.
TQVColumnLayout* PreviousColumn(const PaginationContext& ctx) {
    if (ctx.ColumnIndex <= 0 || !ctx.Piece) return nullptr;
    auto& records = ctx.Piece->ColumnLayouts();
    const size_t index = static_cast<size_t>(ctx.ColumnIndex - 1);
    return index < records.size() ? records[index].get() : nullptr;
}

// Runs a step for each part the pagination shows: every part in the score
// views, the cursor's part in the part views.
template <class Step> void ForEachShownPart(PaginationContext& ctx, Step&& step) {
    // The step reads its part from ctx.Part, which is left on the last part visited. In the part
    // views it becomes null, and no step runs, when there is no cursor part.
    if (!ctx.Piece) return;
    if (ScoreViews(ctx)) {
        for (int p = 0; p < ctx.Piece->GetPartCount(); ++p) {
            ctx.Part = ctx.Piece->GetPart(p);
            step();
        }
    } else if ((ctx.Part = CursorPart(ctx))) {
        step();
    }
}

// The record is found by part index, with a negative index taken as 0. The pointer goes into the
// column's Parts and holds only while that list is not resized.
TQVPartLayout* PartRecord(PaginationContext& ctx) {
    if (!ctx.Part || !ctx.Column) return nullptr;
    const size_t index = static_cast<size_t>(std::max(ctx.Part->PartIndex(), 0));
    return index < ctx.Column->Parts.size() ? &ctx.Column->Parts[index] : nullptr;
}

void MusicFontAt144(PaginationContext& ctx) {
    TQVMeasureCanvas& canvas = *ctx.Canvas;
    canvas.SetFontStyle(0);
    canvas.SetFontName(ctx.Score->MusicFontName());
    canvas.SetFontSize(144);
}

// The system-start key signatures of a part (or the key for all parts):
// one item per standard staff, each linked to the one before it.
TQVCalcItem* KeyItems(PaginationContext& ctx, TQVCalcItem* entry, TQVMark& mark) {
    MusicFontAt144(ctx);
    // The signature is the same on every staff of the part, so its width is measured once before
    // the loop.
    const int width = KeySignatureWidth(ctx.Items, mark.Data().U8(MarkRec::SymbolSet), mark.Value(),
                                        mark.ExtraBlock(), false);
    TQVCalcItem* last = nullptr;
    TQVCalcItem* e = entry;
    for (int s = 0; s < ctx.Part->GetStaffCount(); ++s) {
        TQVStaff* staff = ctx.Part->GetStaff(s);
        if (staff->Data().U8(StaffRec::Kind) != 0) continue;
        ctx.CurrentStaff = staff;
        // Outside the range no copy is made, so the result stays null and the callers leave the
        // entry in force as it was.
        if (!ctx.SystemInRange) continue;
        TQVCalcItem* c = CreateColumnItem(ctx, &mark);
        c->Anchor = AnchorX::AfterClef | AnchorY::Staff;
        c->Flags |= CalcFlag::Ledger;
        ScaleByMark(*c, mark);
        // The first copy points back to the entry, the next one to the first copy, and so on. The
        // last copy is returned because the whole chain can be reached from it.
        Link(c, e);
        c->Number = 0;
        // Set again for each staff, so after the loop the mark points at the copy on the last
        // staff handled.
        mark.FirstLayoutItem = c;
        TQVCalcRect r = ScaledItemRect(ctx, 0, -80, width, 0, c->SizePercent);
        // The offsets follow the piece scale only, not the size percent: an offset of 10 at piece
        // scale 50 moves the item by 5 whatever its size.
        const int32_t dy = RoundI32(mark.Data().I16(MarkRec::OffsetY) * ctx.PieceScale / 100);
        r.Top += dy;
        r.Bottom += dy;
        r.Left += RoundI32(mark.Data().I16(MarkRec::OffsetX) * ctx.PieceScale / 100);
        c->Rect = r;
        e = c;
        last = c;
    }
    return last;
}

// Works on the entries that CarryInForceItems has already put in the first slots. The clefs come
// first because the key signature steps leave the method early.
void PartStartItems(PaginationContext& ctx) {
    TQVPartLayout* record = PartRecord(ctx);
    if (!record) return;
    TQVColumnLayout& column = *ctx.Column;
    TQVColumnLayout* previous = PreviousColumn(ctx);

    // Clefs.
    for (int s = 0; s < ctx.Part->GetStaffCount() && s < static_cast<int>(record->Staves.size()); ++s) {
        ctx.CurrentStaff = ctx.Part->GetStaff(s);
        TQVStaffLayout& staff = record->Staves[static_cast<size_t>(s)];
        // A staff marked Done or without a clef entry gets no copy. Slot 0 holds the clef in force
        // where the column begins.
        if (staff.Done || staff.ClefItems.empty()) continue;
        TQVCalcItem* entry = staff.ClefItems[0];
        TQVMark* mark = MarkOf(entry);
        if (!mark || NotRepeated(*mark)) continue;
        if (ctx.SystemInRange) {
            MusicFontAt144(ctx);
            const int width = SystemClefWidth(ctx, *mark);
            TQVCalcItem* c = CreateColumnItem(ctx, mark);
            c->Anchor = AnchorX::AfterStartGap | AnchorY::Staff;
            c->Flags |= CalcFlag::Ledger;
            ScaleByMark(*c, *mark);
            staff.SystemClef = c;
            // Must come before slot 0 is overwritten below: the copy takes the entry's place there
            // and keeps the way back to it through Prev.
            Link(c, entry);
            c->Number = 0;
            mark->FirstLayoutItem = c;
            int32_t top = 0, bottom = 0;
            ClefExtent(mark->Value(), top, bottom);
            const int32_t x = mark->Data().I16(MarkRec::OffsetX);
            const int32_t y = mark->Data().I16(MarkRec::OffsetY);
            c->Rect = ScaledItemRect(ctx, x, top + y, 0, bottom + y, c->SizePercent);
            // The measured width goes in as it is, while the other three values have been scaled
            // by ScaledItemRect.
            c->Rect.Right = width;
            staff.ClefItems[0] = c;
        } else if (previous && static_cast<size_t>(ctx.Part->PartIndex()) < previous->Parts.size()) {
            const TQVPartLayout& before = previous->Parts[static_cast<size_t>(ctx.Part->PartIndex())];
            if (static_cast<size_t>(s) < before.Staves.size() &&
                !before.Staves[static_cast<size_t>(s)].ClefItems.empty())
                Link(entry, before.Staves[static_cast<size_t>(s)].ClefItems.back());
            mark->FirstLayoutItem = entry;
        }
    }

    // The part's key signature.
    if (!record->KeyAtStart && !record->KeyItems.empty()) {
        TQVCalcItem* entry = record->KeyItems[0];
        TQVMark* mark = MarkOf(entry);
        // A key of value 0 has nothing to repeat, so the entry simply stays in force without a
        // copy.
        if (!mark || mark->Value() == 0 || NotRepeated(*mark)) return;
        if (TQVCalcItem* last = KeyItems(ctx, entry, *mark)) {
            record->StartKeyItem = last;
            record->KeyItems[0] = last;
        }
        return;
    }
    // The key for all parts.
    if (record->KeyAtStart || column.HasKeySignature) return;
    TQVMark* mark = MarkOf(column.KeyItem);
    if (!mark || mark->Value() == 0 || NotRepeated(*mark)) return;
    // Storing the last copy as the column's key item makes the next part continue the same chain.
    // With two parts of two standard staves, the third copy links to the second, not to the
    // original entry.
    if (TQVCalcItem* last = KeyItems(ctx, column.KeyItem, *mark)) column.KeyItem = last;
}

// The every-system flag of an instrument name.
bool EverySystem(const TQVItem& name) {
    return (name.Data().U8(LyricRec::ViewFlags) & 0x01) != 0;
}

// A name without a measure gives -1, which matches no real column, so it is never taken as
// standing here.
int NameColumn(const TQVItem& name) {
    const TQVMeasure* measure = name.GetMeasure();
    return measure ? measure->Index() : -1;
}

// Repeats the every-system names and moves CurrentX on by the widest name that counts. The names
// of the parts stand below one another, so they share one room instead of adding up.
void InstrumentNameItems(PaginationContext& ctx) {
    TQVColumnLayout& column = *ctx.Column;
    const TQVColumn* measureColumn = ctx.Piece->GetColumn(ctx.ColumnIndex);
    ctx.MovementStart = measureColumn && !measureColumn->MovementTitle().empty();
    int m = 0;
    const bool scoreViews = ScoreViews(ctx);
    const bool partViews = IsPartViewStyle(ctx.ViewStyle);
    for (size_t k = 0; k < column.InstrumentNames.size(); ++k) {
        TQVCalcItem* entry = column.InstrumentNames[k];
        TQVItem* name = entry ? entry->Item : nullptr;
        if (!name) continue;
        const int width = name->Data().U16(LyricRec::WidthCache);
        const bool here = NameColumn(*name) == ctx.ColumnIndex;
        // A name that is not repeated still needs room in the column where it stands, but nowhere
        // else.
        if (!EverySystem(*name)) {
            if (here) m = std::max(m, width);
            continue;
        }
        // A name standing in this column already has its item, and a column with a movement title
        // repeats none.
        if (here || ctx.MovementStart) continue;
        // Score views repeat the names on each system, part views only on the first system of a
        // page, and other views not at all.
        const bool counts = scoreViews || (partViews && ctx.Page->SystemCount == 0);
        if (!counts) continue;
        if (ctx.SystemInRange) {
            const TQVMeasure* measure = name->GetMeasure();
            const TQVPart* part = measure ? measure->Part() : nullptr;
            ctx.CurrentStaff = part ? part->GetStaff(0) : nullptr;
            TQVCalcItem* c = CreateColumnItem(ctx, name);
            c->Anchor = entry->Anchor;
            c->Flags |= CalcFlag::StaffUnits;
            name->FirstLayoutItem = c;
            // Copies of lyric blocks get neither the link back nor the ledger flag.
            if (entry->Kind != CalcKind::LyricBlock) {
                Link(c, entry);
                c->Flags |= CalcFlag::Ledger;
            }
            c->Rect = entry->Rect;
            c->Rect2 = entry->Rect2;
            // The copy replaces the entry in the list, so CarryInForceItems hands the copy on to
            // the next column.
            column.InstrumentNames[k] = c;
        }
        // Reached outside the range too, where no copy is made, so the room is still counted.
        // Widths of 300 and 420 give 420.
        m = std::max(m, width);
    }
    ctx.CurrentX += m;
    ctx.MovementStart = false;
}

// Passed from part to part within one column, so the parts have to be visited in score order.
// PlaceBraces starts a fresh one for each column.
struct TBraceState {
    int Span = 0;  // parts still under an open brace
    int32_t X = 0; // the offset of the current part's braces
    int32_t Saved = 0;
    int32_t MaxX = 0;
};

void PartBraces(PaginationContext& ctx, TBraceState& state) {
    TQVPartLayout* record = PartRecord(ctx);
    if (!record) return;
    TQVColumnLayout& column = *ctx.Column;
    // Under an open brace a part starts left of that brace; otherwise it starts again at the
    // system's edge.
    state.X = state.Span <= 0 ? 0 : state.Saved;
    const bool own = record->HasPartSigns != 0;
    // Braces are laid out in the first column of a system, and later only where the part has signs
    // of its own.
    if (!(ctx.System->ColumnCount > 0 && !own)) {
        for (size_t k = 0; k < record->PartSignItems.size(); ++k) {
            TQVCalcItem* entry = record->PartSignItems[k];
            TQVMark* mark = MarkOf(entry);
            if (!mark) continue;
            const int kind = mark->Value();
            const int32_t w = AccoladeWidth(kind);
            ctx.CurrentStaff = ctx.Part->GetStaff(0);
            column.StaffFlags |= ColumnStaffFlag::SeveralStaves;
            TQVCalcItem* c = entry;
            // The part's own signs are placed as they are; carried ones belong to an earlier
            // column and need a copy.
            if (!own) {
                c = CreateColumnItem(ctx, mark);
                c->Anchor = AnchorX::Start | AnchorY::PartRows;
                c->Flags |= CalcFlag::Ledger;
                Link(c, entry);
            }
            mark->FirstLayoutItem = c;
            const int32_t x = mark->Data().I16(MarkRec::OffsetX);
            const int32_t y = mark->Data().I16(MarkRec::OffsetY);
            // Braces stack leftwards from the system start. With no offsets at scale 100, a first
            // brace of width 96 spans -96 to 0 and a second of width 48 spans -144 to -96. The
            // third value is passed as a width and becomes an edge in the next line, so X may only
            // grow after this.
            c->Rect = ScaledRect(ctx, x - state.X - w, y, w, y);
            c->Rect.Right += c->Rect.Left;
            state.X += w;
            const int32_t room = RoundI32(state.X * ctx.System->SystemScale / 100);
            // Keeps the largest room that any part has asked for so far, held within the 16 bits
            // of the field.
            column.BraceRoom = static_cast<uint16_t>(
                std::clamp<int32_t>(std::max<int32_t>(column.BraceRoom, room), 0, 0xFFFF));
            const int joined = mark->ValueWord();
            // The value word counts the further parts the brace takes in. With 2, Span goes from 0
            // to 3 and drops to 2, 1 and 0 at the end of this part and the next two, so the part
            // after those starts at 0 again. A value of 0 opens no span and leaves Saved alone.
            if (state.Span < joined) {
                state.Saved = state.X;
                state.Span += joined + 1;
            }
            record->PartSignItems[k] = c;
            // The pending selection is moved to the layout item and the flag cleared, so that it
            // is carried out only once.
            if ((mark->FRunFlags & RunFlag::Selected) && ctx.ActiveWindow) {
                ctx.ActiveWindow->SelectItem(c, false);
                mark->FRunFlags = static_cast<uint8_t>(mark->FRunFlags & ~RunFlag::Selected);
            }
        }
    }
    // Counts this part off, also when its braces were skipped above; otherwise the span would
    // reach too far down.
    if (state.Span > 0) --state.Span;
    state.MaxX = std::max(state.MaxX, state.X);
}

} // namespace

// Widths before scaling; any kind other than 0, 1 and 3 gets 48.
int32_t AccoladeWidth(int kind) {
    return kind == 0 || kind == 3 ? 96 : kind == 1 ? 64 : 48;
}

namespace {

void PlaceBraces(PaginationContext& ctx) {
    if (!ctx.SystemInRange) return;
    TBraceState state;
    ForEachShownPart(ctx, [&] { PartBraces(ctx, state); });
    ctx.CurrentX += (ctx.Style & LayoutStyle::FixedSpacing) ? state.MaxX : state.X;
}

// A copy of the number entry for a measure number shown at this column.
TQVCalcItem* NumberItem(PaginationContext& ctx, TQVMark& mark, TQVCalcItem* entry, int32_t width) {
    TQVColumnLayout& column = *ctx.Column;
    TQVCalcItem* c = CreateColumnItem(ctx, &mark);
    c->Anchor = AnchorX::Start | AnchorY::SystemTop;
    c->Flags |= CalcFlag::StaffUnits;
    const TQVColumn* measureColumn = ctx.Piece->GetColumn(ctx.ColumnIndex);
    // A hidden number still gets its item, so the links and the entry in force go on unbroken.
    if (measureColumn && (measureColumn->Data().U8(ColumnRec::LayoutFlags) & 0x40))
        c->Flags |= CalcFlag::Hidden;
    // Row 0 suits the first staff; MeasureNumbers sets the row anew for the numbers of further
    // groups.
    c->StaffRow = 0;
    mark.FirstLayoutItem = c;
    ScaleByMark(*c, mark);
    Link(c, entry);
    const int32_t x = mark.GetOffsetX(ctx.EffectiveViewStyle);
    const int32_t y = mark.GetOffsetY(ctx.EffectiveViewStyle);
    // The box reaches 48 above and below the offset. Right is first the scaled width and becomes
    // an edge below: offset 10 and width 60 at full size give 10 to 70.
    c->Rect = ScaledItemRect(ctx, x, y - 48, width, y + 48, c->SizePercent);
    c->Rect.Right += c->Rect.Left;
    c->Number = column.MeasureNumber;
    // From here on the copy is the number in force: a further number in this column links to it,
    // and the next column takes it over.
    column.MeasureNumberItem = c;
    return c;
}

} // namespace

TQVCalcRect ScaledRect(const PaginationContext& ctx, int32_t left, int32_t top, int32_t right,
                       int32_t bottom) {
    const double p = ctx.PieceScale;
    if (p == 100) return {left, top, right, bottom};
    return {RoundI32(left * p / 100), RoundI32(top * p / 100), RoundI32(right * p / 100),
            RoundI32(bottom * p / 100)};
}

// Both percentages are applied as one factor, so each value is rounded only once. Piece scale 50
// and size 80 give 0.4, which turns 100 into 40.
TQVCalcRect ScaledItemRect(const PaginationContext& ctx, int32_t left, int32_t top, int32_t right,
                           int32_t bottom, double sizePercent) {
    const double p = ctx.PieceScale;
    if (p == 100 && sizePercent == 100) return {left, top, right, bottom};
    const double f = p * sizePercent / 10000;
    return {RoundI32(left * f), RoundI32(top * f), RoundI32(right * f), RoundI32(bottom * f)};
}

int SystemClefWidth(PaginationContext& ctx, const TQVItem& clef) {
    const int kind = clef.Data().U8(MarkRec::Value);
    // The glyph is chosen first because the symbol set is given only here, not to the measuring
    // call.
    SelectClefGlyph(ctx.Items, kind, clef.Data().U8(MarkRec::SymbolSet));
    return MeasureClefWidth(ctx.Items, kind);
}

// The order matters: the system-start copies are made from the carried entries and then replace
// them. Carrying afterwards would overwrite the copies.
void PrepareColumn(PaginationContext& ctx) {
    if (!ctx.Column || !ctx.Piece) return;
    CarryInForceItems(ctx);
    SystemStartItems(ctx);
}

// Looks back one column only, so an entry travels through the system step by step and the columns
// have to be prepared in ascending order.
void CarryInForceItems(PaginationContext& ctx) {
    if (ctx.ColumnIndex <= 0 || !ctx.SystemInRange) return;
    TQVColumnLayout* previous = PreviousColumn(ctx);
    if (!previous) return;
    TQVColumnLayout& column = *ctx.Column;
    if (!column.HasMeasureNumber) column.MeasureNumberItem = previous->MeasureNumberItem;
    const size_t parts = std::min(column.Parts.size(), previous->Parts.size());
    for (size_t p = 0; p < parts; ++p) {
        TQVPartLayout& record = column.Parts[p];
        const TQVPartLayout& before = previous->Parts[p];
        const size_t staves = std::min(record.Staves.size(), before.Staves.size());
        for (size_t s = 0; s < staves; ++s) {
            TQVStaffLayout& staff = record.Staves[s];
            const TQVStaffLayout& was = before.Staves[s];
            // The last clef of the column before is the one in force here. If that column holds A
            // and B, slot 0 becomes B, while clefs later in this column keep their slots.
            if (!staff.Done && !staff.ClefItems.empty() && !was.ClefItems.empty())
                staff.ClefItems[0] = was.ClefItems.back();
        }
        if (!record.KeyAtStart && !record.KeyItems.empty() && !before.KeyItems.empty()) {
            record.KeyItems[0] = before.KeyItems.back();
            record.StartKeyItem = record.KeyItems[0];
        }
        // Brace signs are taken over as a whole list, but only where the part has a slot for them
        // and no signs of its own.
        if (!record.PartSignItems.empty() && !record.HasPartSigns)
            record.PartSignItems = before.PartSignItems;
    }
    // A name of the column before is carried on unless the column holds one
    // of the same kind (every system or not) for the same part; the parts
    // that hold one, by kind, are looked up rather than searched for.
    TQVKeyTable<bool>& named = ctx.NamedParts;
    // The key joins the part and the every-system flag, so one part can carry one name of each
    // kind. Names without a measure share the null part.
    auto key = [](const TQVCalcItem* e) {
        const TQVMeasure* m = e->Item->GetMeasure();
        return TableKey<1>(m ? m->Part() : nullptr, EverySystem(*e->Item) ? 1 : 0);
    };
    // The table lives in the context and is reused, so keys from an earlier column have to go
    // first.
    named.Clear();
    for (const TQVCalcItem* e : column.InstrumentNames)
        if (e && e->Item) named.Add(key(e), true);
    // Adding the key tests and records it in one step, so a second name with the same part and
    // kind is not carried either.
    for (TQVCalcItem* entry : previous->InstrumentNames)
        if (entry && entry->Item && named.Add(key(entry), true)) column.InstrumentNames.push_back(entry);
}

void SystemStartItems(PaginationContext& ctx) {
    // A column count of 0 means that this column opens the system. Braces are placed outside this
    // test because a part may bring its own signs in a later column.
    if (ctx.System->ColumnCount == 0) {
        ForEachShownPart(ctx, [&] { PartStartItems(ctx); });
        InstrumentNameItems(ctx);
    }
    PlaceBraces(ctx);
}

void MeasureNumbers(PaginationContext& ctx) {
    TQVColumnLayout& column = *ctx.Column;
    TQVCalcItem* entry = column.MeasureNumberItem;
    TQVMark* mark = MarkOf(entry);
    if (!mark || column.Merged) return;
    const uint8_t flags = mark->Data().U8(MarkRec::ViewFlags);
    const int mode = flags & 3;
    const bool groups = (flags & 0x40) != 0;
    // A column with its own number already has the item for the first staff; only numbering by
    // groups has more to add.
    if (column.HasMeasureNumber && !groups) return;
    const bool systemStart = ctx.System->ColumnCount == 0;
    // Mode 0 shows each number, 1 those at system starts, 2 the one at the start of a page's first
    // system, 3 the multiples of ten: 20 shows, 21 does not. The group flag limits mode 0 to
    // system starts and adds system starts to mode 3.
    const bool shows = (mode == 0 && !groups) || ((mode == 1 || groups) && systemStart) ||
                       (mode == 2 && systemStart && ctx.Page->SystemCount == 0) ||
                       (mode == 3 && column.MeasureNumber > 1 && column.MeasureNumber % 10 == 0);
    if (!shows) return;

    int32_t width = 0;
    if (ctx.SystemInRange) {
        TQVMeasureCanvas& canvas = *ctx.Canvas;
        const auto& fonts = ctx.Score->TextFonts();
        const TQVTextFont role = fonts.size() > 1 ? fonts[1] : TQVTextFont{};
        // The font of the measure-number mark, as the column's own number
        // is measured.
        canvas.SetFontName(mark->Text.empty() ? role.Name : mark->Text);
        const int own = mark->Data().I16(MarkRec::SymbolFontSize);
        // The mark's own font size wins; 0 falls back to the text font's. A size of 12 is set as
        // 96.
        canvas.SetFontSize((own != 0 ? own : role.Size) * 8.0);
        canvas.SetFontStyle(mark->Data().U8(MarkRec::SymbolSet) & 0x0F);
        width = canvas.TextWidth(std::to_string(column.MeasureNumber));
        if (flags & 0x30) width += 48;
        // A positive mark value adds a second number in brackets, so number 12 with value 4 is
        // measured as "12 (16)".
        if (mark->Value() > 0)
            width += canvas.TextWidth(" (" + std::to_string(column.MeasureNumber + mark->Value()) + ")");
        if (!column.HasMeasureNumber) {
            const TQVPart* first = ctx.Piece->GetPart(0);
            ctx.CurrentStaff = first ? first->GetStaff(0) : nullptr;
            entry = NumberItem(ctx, *mark, entry, width);
        }
    } else if (ctx.ColumnIndex > 0) {
        // No copy is made outside the range, so the column's entry itself is tied to the number
        // before it. Link ignores the case where both are the same item.
        if (TQVColumnLayout* previous = PreviousColumn(ctx)) Link(entry, previous->MeasureNumberItem);
        mark->FirstLayoutItem = entry;
    }

    // Numbering by staff groups: a further number at the first staff of each
    // group after the first.
    const TQVMark* current = MarkOf(column.MeasureNumberItem);
    if (!current || !(current->Data().U8(MarkRec::ViewFlags) & 0x40)) return;
    const TQVStaff* groupStart = nullptr;
    for (int p = 0; p < ctx.Piece->GetPartCount(); ++p) {
        const TQVPart* part = ctx.Piece->GetPart(p);
        for (int s = 0; s < part->GetStaffCount(); ++s) {
            TQVStaff* staff = part->GetStaff(s);
            if (!groupStart) {
                groupStart = staff;
                continue;
            }
            // Compared with the latest group start only, so a group that comes back counts as new:
            // groups 1, 1, 2, 2, 1 give further numbers at the third and fifth staff.
            if (staff->Group() == groupStart->Group()) continue;
            groupStart = staff;
            if (!ctx.SystemInRange) continue;
            ctx.CurrentStaff = staff;
            // The column's number item is read afresh each time, so each further number links to
            // the one made just before it.
            TQVCalcItem* c = NumberItem(ctx, *mark, column.MeasureNumberItem, width);
            c->StaffRow = staff->FRowIndex;
        }
    }
}

} // namespace qv
