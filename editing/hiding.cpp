// Hiding and showing symbols, notes, stems, bar lines and column marks;
// hiding in lesson mode; default positions; copying positions between the
// score view and the part views.
#include "editing/commandframe.h"
#include "editing/editing.h"
#include "editing/placementfields.h"
#include "layout/layoutrecords.h"
#include "model/bend.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/undo.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace qv {

namespace {

// Every selected measure-level entry with its piece and the index of its
// measure column.
void ForEachMeasureEntry(const TQVScoreView& view,
                         const std::function<void(TQVPiece&, int, TQVCalcItem&)>& visit) {
    for (const auto& record : view.FSelPieces) {
        if (!record || !record->Piece) continue;
        for (int m = 0; m < record->MeasureCount(); ++m) {
            const std::vector<TQVCalcItem*>* list = std::as_const(*record).MeasureList(m);
            if (!list) continue;
            // The list is copied before the visits, so a visitor that changes the record's list
            // cannot upset the loop. Only the pointers are copied, so a visitor must not free
            // entries still to come.
            const std::vector<TQVCalcItem*> entries = *list;
            for (TQVCalcItem* entry : entries)
                if (entry) visit(*record->Piece, m, *entry);
        }
    }
}


// Changes a record field of a measure or column once it differs, saving
// the measure or column first unless it was made in this step (Made).
template <class T>
void ChangeField(TQVCommand& command, TQVItem& holder, size_t offset, T value, bool made = false) {
    TQVRecord& r = holder.Data();
    // The size of T picks the field width: one byte goes through U8, anything else through I16, so
    // T has to be a one-byte or two-byte type that matches the field at the offset. Both sides are
    // cast to the stored type, so a value is compared as it would be written.
    const bool differs = sizeof(T) == 1 ? r.U8(offset) != static_cast<uint8_t>(value)
                                        : r.I16(offset) != static_cast<int16_t>(value);
    // An equal value leaves the holder unsaved and the command unmarked, so setting a zero field
    // to zero leaves no trace in the undo step.
    if (!differs) return;
    // Saving has to come before the write below, or the frame would keep the new value as the old
    // one.
    if (!made) command.Frame().Save(&holder);
    command.MarkChanged();
    if constexpr (sizeof(T) == 1)
        r.SetU8(offset, static_cast<uint8_t>(value));
    else
        r.SetI16(offset, static_cast<int16_t>(value));
}

// Runs Change on an item and keeps it when it changed the item's record,
// saving what holds the item before; an item it leaves as it was is not
// recorded.
void ChangeItem(TQVCommand& command, TQVItem& item, const std::function<void(TQVItem&)>& change) {
    // The change is a trial run: the record is copied, Change runs once, and the two records are
    // compared. Only the record is put back and reapplied, so anything Change alters outside
    // Data() is neither compared nor undone here.
    const TQVRecord before = item.Data();
    change(item);
    if (item.Data() == before) return;
    const TQVRecord after = item.Data();
    // The old record goes back in for the moment of saving, so that Save sees the item as it was
    // before the change; the new record follows directly after.
    item.Data() = before;
    command.Save(&item);
    item.Data() = after;
}

// The marks ToggleHidden hides.
bool HideableMark(uint8_t t) {
    // Compared with PositionedMark, this list has 46, 70 to 72 and 210 in addition and lacks 27.
    return TypeIn(t, {{1, 4},     {6, 8},     28,         37,         {40, 42},   45,         46,
                      50,         {70, 72},   85,         {110, 118}, {120, 125}, {130, 133}, 135,
                      {141, 143}, {149, 151}, {153, 160}, 162,        {169, 173}, 175,        210});
}

// The marks whose positions CopyPartPositions copies.
bool PositionedMark(uint8_t t) {
    // The three type lists in ResetSymbolPositions together cover the same types as this one, each
    // type in one list. A type added here without a place there would be copied between views but
    // not reset.
    return TypeIn(t, {{1, 4},
                      {6, 8},
                      27,
                      28,
                      37,
                      {40, 42},
                      45,
                      50,
                      85,
                      {110, 118},
                      {120, 125},
                      {130, 133},
                      135,
                      {141, 143},
                      {149, 151},
                      {153, 160},
                      162,
                      {169, 173},
                      175});
}

// The test goes by class and not by type byte, which is what lets callers use the RestRec offsets
// on the items that pass.
bool IsRest(const TQVItem& item) {
    return dynamic_cast<const TQVPause*>(&item) != nullptr;
}

} // namespace

// Works in two passes. The first walks the selection, flips the column flags of bar lines and
// measure numbers at once, and gathers the other items; the second flips the view flags of the
// gathered items. Flags are flipped with XOR, not set, so a mixed selection stays mixed with its
// states exchanged.
void TQVEditing::ToggleHidden() {
    TQVCommand command(FScore, UndoKind::Erase, nullptr, TQVCommand::EndA);
    if (command.Refused()) return;
    TQVScoreView& view = *command.View();
    const TQVViewStyle vs = FScore.GetEffectiveViewStyle();
    bool gathered = false;
    bool columnMarkDone = false;
    std::vector<TQVItem*> items;
    std::vector<const TQVItem*> stems;
    // An item can be reached through several selected entries. Without this check it would be
    // flipped twice and end as it began: 0x00 to 0x80 and back to 0x00.
    auto add = [&](TQVItem* item) {
        if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    };

    ForEachMeasureEntry(view, [&](TQVPiece& piece, int index, TQVCalcItem& entry) {
        const int page = CalcPageIndex(entry);
        if (entry.Kind == CalcKind::BarLine) {
            // A bar line: the flag of its measure column.
            gathered = true;
            // Tells ChangeField whether the column was created in this step; an existing column
            // has to be saved before its flag changes.
            bool made = false;
            TQVColumn* column = EnsureLimitedColumn(FScore, command.Frame(), piece, index, &made);
            if (!column) return;
            command.LowerMinPage(page);
            // The XOR gives a value that differs from the stored one, so ChangeField does write
            // here: flags 0x01 become 0x81, and the next call brings back 0x01.
            ChangeField<uint8_t>(command, *column, ColumnRec::LayoutFlags,
                                 column->Data().U8(ColumnRec::LayoutFlags) ^ 0x80, made);
            return;
        }
        if (!entry.Item) return;
        gathered = true;
        command.LowerMinPage(page);
        if (entry.Item->ItemType() == itMeasureNumber && dynamic_cast<TQVMark*>(entry.Item)) {
            // The first column mark shows or hides the numbers of the cursor's column.
            if (columnMarkDone) return;
            // Set before the column is looked up, so later number marks in the selection do
            // nothing even if the lookup fails. With two marks selected, a second flip would
            // cancel the first.
            columnMarkDone = true;
            TQVPiece* active = FScore.GetActivePiece();
            bool made = false;
            // The column comes from the active piece and the cursor's measure, not from the piece
            // and index of the entry being visited.
            TQVColumn* column =
                active ? EnsureLimitedColumn(FScore, command.Frame(), *active, view.FCursorMeasure, &made)
                       : nullptr;
            if (column)
                ChangeField<uint8_t>(command, *column, ColumnRec::LayoutFlags,
                                     column->Data().U8(ColumnRec::LayoutFlags) ^ 0x40, made);
            return;
        }
        // The note goes into both lists. If its head and its stem are both selected, it is still
        // handled once, and the second pass then flips the stem bit only.
        if (entry.Kind == CalcKind::Stem && dynamic_cast<TQVNote*>(entry.Item)) stems.push_back(entry.Item);
        add(entry.Item);
    });
    const std::vector<TQVCalcItem*> objects = view.FSelObjects;
    for (TQVCalcItem* entry : objects)
        if (entry && entry->Item && entry->Item->ItemType() == itPageMark) {
            // Among the selected objects only page marks count. Others leave gathered as it is, so
            // they do not by themselves keep the rests at the cursor from being flipped.
            gathered = true;
            add(entry->Item);
        }

    bool pageMark = false;
    for (TQVItem* item : items) {
        const uint8_t t = item->ItemType();
        if (t == itPageMark) {
            // The title-page flag of the cursor's page; not kept for undo.
            pageMark = true;
            // A negative cursor page is taken as page 0, since the number is used as an index
            // below.
            const int page = std::max(0, view.FCursorPage);
            const TQVViewStyle style = FScore.ViewStyle();
            TQVPart* part = FScore.GetActivePart();
            // The composition and piece views, and a score with no active part, use the score's
            // own page flags; other views use those of the active part.
            if (style != TQVViewStyle::vsComposition && style != TQVViewStyle::vsPiece && part) {
                part->PageFlags().Set(page, static_cast<uint8_t>(part->PageFlags().Get(page) ^ 0x10));
            } else {
                std::vector<uint8_t>& flags = FScore.PageFlags();
                // The vector grows on demand with zeros: with two entries and page 3 it is resized
                // to four, and entry 3 then goes from 0 to 0x10.
                if (static_cast<int>(flags.size()) <= page) flags.resize(page + 1, 0);
                flags[page] ^= 0x10;
            }
            command.MarkChanged();
            continue;
        }
        if (auto* note = dynamic_cast<TQVNote*>(item)) {
            const bool stem = std::find(stems.begin(), stems.end(), item) != stems.end();
            command.Save(item);
            // Flips one bit in the flags of the current view style: 0x40 for the stem, 0x80 for
            // the note.
            note->SetViewFlags(vs, static_cast<uint8_t>(note->GetViewFlags(vs) ^ (stem ? 0x40 : 0x80)));
            continue;
        }
        // The type list is consulted for marks only; rests, slurs, chords and lyrics qualify by
        // class. Other items are passed over without being saved.
        const bool hideable = dynamic_cast<TQVMark*>(item)
                                  ? HideableMark(t)
                                  : IsRest(*item) || dynamic_cast<TQVLiga*>(item) ||
                                        dynamic_cast<TQVChord*>(item) || dynamic_cast<TQVLyric*>(item);
        if (!hideable) continue;
        command.Save(item);
        SetSymbolViewFlags(*item, vs, static_cast<uint8_t>(SymbolViewFlags(*item, vs) ^ 0x80));
    }
    if (pageMark) command.LowerMinPage(view.FCursorPage);
    // Selected items that cannot be hidden also count as gathered, so the command then ends
    // without touching the rests at the cursor.
    if (gathered) return;

    // Nothing selected: the rests at the cursor, in every view.
    for (TQVItem* item : command.CursorItems([](TQVItem& i) { return IsRest(i); })) {
        // Both flag bytes are flipped separately, so a rest hidden in just one of them, 0x80 and
        // 0x00, ends with the two exchanged, 0x00 and 0x80.
        command.Save(item);
        TQVRecord& r = item->Data();
        r.SetU8(RestRec::ViewFlags, r.U8(RestRec::ViewFlags) ^ 0x80);
        r.SetU8(RestRec::PartViewFlags, r.U8(RestRec::PartViewFlags) ^ 0x80);
    }
}

void TQVEditing::ToggleHiddenInLesson() {
    // No undo and no relayout: the lesson marks only change the drawing.
    TQVCommand command(FScore, UndoKind::Erase);
    if (command.Refused()) return;
    for (TQVItem* item : command.WalkSelection()) {
        const uint8_t t = item->ItemType();
        TQVRecord& r = item->Data();
        // The class decides which record layout applies, and the bit differs with it: 0x20 for
        // notes, chords and the listed marks, 0x02 for rests, 0x80 for lyrics. A lyric must also
        // have the type itLyric.
        if (dynamic_cast<TQVNote*>(item))
            r.SetU8(NoteRec::ViewFlags, r.U8(NoteRec::ViewFlags) ^ 0x20);
        else if (dynamic_cast<TQVPause*>(item))
            r.SetU8(RestRec::ViewFlags, r.U8(RestRec::ViewFlags) ^ 0x02);
        else if (dynamic_cast<TQVChord*>(item))
            r.SetU8(ChordRec::ViewFlags, r.U8(ChordRec::ViewFlags) ^ 0x20);
        else if (dynamic_cast<TQVLyric*>(item) && t == itLyric)
            r.SetU8(LyricRec::ViewFlags, r.U8(LyricRec::ViewFlags) ^ 0x80);
        else if (dynamic_cast<TQVMark*>(item) && TypeIn(t, {40,
                                                            46,
                                                            85,
                                                            {110, 118},
                                                            {120, 123},
                                                            125,
                                                            {130, 133},
                                                            135,
                                                            {141, 143},
                                                            149,
                                                            160,
                                                            162,
                                                            169,
                                                            170,
                                                            172,
                                                            173,
                                                            175}))
            r.SetU8(MarkRec::ViewFlags, r.U8(MarkRec::ViewFlags) ^ 0x20);
    }
    // When no page has been noted for the command, the views are not redrawn and the score is not
    // reported as changed.
    if (command.MinPage() >= NoPage) return;
    FScore.InvalidateViews();
    FScore.Changed();
}

// Runs in two passes over the selection: spacing of measures and bar lines first, then the
// symbols. A symbol takes the position the GetDefaultPosition handler gives, or a fixed fallback
// for its kind. Both passes set gathered, which decides whether the rests at the cursor are reset
// instead.
void TQVEditing::ResetSymbolPositions() {
    TQVCommand command(FScore, UndoKind::Move, nullptr, TQVCommand::EndC);
    if (command.Refused()) return;
    TQVScoreView& view = *command.View();
    const TQVViewStyle vs = FScore.ViewStyle();
    // In the composition view the spacing sits in the piece's columns; in other views it sits in
    // the measures of the active part.
    const bool columns = vs == TQVViewStyle::vsComposition;
    bool gathered = false;

    // Measure areas and bar lines: the space after the measure and the bar
    // line's offset.
    ForEachMeasureEntry(view, [&](TQVPiece& piece, int index, TQVCalcItem& entry) {
        if (entry.Kind != CalcKind::MeasureHandle && entry.Kind != CalcKind::BarLine) return;
        gathered = true;
        const bool area = entry.Kind == CalcKind::MeasureHandle;
        TQVItem* holder = nullptr;
        if (columns) {
            // Only looks the column up and, unlike ToggleHidden, does not ask for one to be made;
            // with no column there is no spacing to reset and the entry is skipped.
            holder = piece.GetColumn(index);
        } else if (TQVPart* part = FScore.GetActivePart()) {
            holder = part->GetMeasure(index);
        }
        if (!holder) return;
        command.LowerMinPage(CalcPageIndex(entry));
        // The offset must belong to the kind of holder chosen above: ColumnRec for a column,
        // MeasureRec for a measure. A measure handle resets the space after, a bar line its own
        // shift.
        const size_t offset = columns ? (area ? ColumnRec::SpaceAfter : ColumnRec::HorizontalOffset)
                                      : (area ? MeasureRec::SpaceAfter : MeasureRec::DragOffset);
        ChangeField<int16_t>(command, *holder, offset, 0);
    });

    uint8_t attach = 0;
    // The event's offsets for an item type at a size percent; false when
    // there is no event or it does not answer.
    auto event = [&](uint8_t type, int size, int& x, int& y) {
        TFPoint point;
        if (!FScore.GetDefaultPosition || !FScore.GetDefaultPosition(&FScore, type, point, attach))
            return false;
        // Scales the handler's point by the percent and rounds halves away from zero: 25 at 50
        // percent gives 12.5 and so 13, and -25 gives -13.
        x = static_cast<int>(std::lround(point.X * size / 100.0));
        y = static_cast<int>(std::lround(point.Y * size / 100.0));
        return true;
    };
    auto place = [&](TQVItem& item, int x, int y) {
        SetSymbolOffsetX(item, vs, x);
        SetSymbolOffsetY(item, vs, y);
    };

    for (TQVItem* item : command.WalkSelection()) {
        gathered = true;
        const uint8_t t = item->ItemType();
        const int size = SymbolSizePercent(*item);
        int x = 0, y = 0;
        bool autoPlace = true;
        if (auto* mark = dynamic_cast<TQVMark*>(item)) {
            // These marks fall back to 0, 0. Their end offset and extent are cleared as well, even
            // when the handler supplied the position.
            if (TypeIn(t, {{1, 4}, 37, {40, 42}, 45, 50, 85, 111, 120, 124, 150, 162, 171})) {
                ChangeItem(command, *item, [&](TQVItem&) {
                    if (!event(t, size, x, y)) x = y = 0;
                    place(*item, x, y);
                    mark->SetEndOffsetX(vs, 0);
                    mark->SetExtent(vs, 0);
                });
            } else if (TypeIn(
                           t,
                           {{6, 8}, 27, 28, 110, 112, 113, 118, 130, 151, {153, 160}, 169, 170, 172, 173})) {
                // These marks fall back to 200 units off in y, with no shift in x.
                ChangeItem(command, *item, [&](TQVItem&) {
                    if (!event(t, size, x, y)) x = 0, y = -200;
                    place(*item, x, y);
                });
            } else if (TypeIn(t, {{114, 117}, {121, 123}, 125, {131, 133}, 135, {141, 143}, 149, 175})) {
                ChangeItem(command, *item, [&](TQVItem&) {
                    // Without an answer from the handler, the lowest bit of the mark's view flags
                    // picks the fallback: y is 0 when it is set and -200 when it is clear.
                    if (!event(t, size, x, y))
                        x = 0, y = (item->Data().U8(MarkRec::ViewFlags) & 1) ? 0 : -200;
                    place(*item, x, y);
                });
            } else {
                // A mark in none of the lists keeps its offsets, and its run flags are left alone
                // too.
                autoPlace = false;
            }
        } else if (dynamic_cast<TQVChord*>(item) || dynamic_cast<TQVFrame*>(item) ||
                   dynamic_cast<TQVBend*>(item)) {
            ChangeItem(command, *item, [&](TQVItem&) {
                if (!event(t, size, x, y)) x = 0, y = -200;
                place(*item, x, y);
            });
        } else if (dynamic_cast<TQVLyric*>(item)) {
            ChangeItem(command, *item, [&](TQVItem&) {
                // Lyrics are scaled by the score's scale instead of the symbol's own size percent.
                if (!event(t, static_cast<int>(std::lround(FScore.Scale())), x, y)) x = y = 0;
                place(*item, x, y);
            });
        } else if (auto* rest = dynamic_cast<TQVPause*>(item)) {
            // Rests are reset in y only. The handler's x is dropped, and y is clamped because the
            // record holds it in 16 bits.
            autoPlace = false;
            ChangeItem(command, *item, [&](TQVItem&) {
                if (!event(t, size, x, y)) y = 0;
                rest->SetOffsetY(vs, ClampI16(y));
            });
        } else if (dynamic_cast<TQVLiga*>(item)) {
            ChangeItem(command, *item, [&](TQVItem&) { FScore.FitLiga(item, vs); });
        } else {
            autoPlace = false;
        }
        // An assignment, not an OR, so other run flags of the item are dropped. It happens even
        // when ChangeItem found nothing to change.
        if (autoPlace) item->FRunFlags = RunFlag::AutoPlace;
    }
    // The fallback below asks no handler: it writes 0 straight into RestRec::OffsetY, whatever the
    // view style.
    if (gathered) return;

    // Nothing selected: the rests at the cursor.
    for (TQVItem* item : command.CursorItems([](TQVItem& i) { return IsRest(i); }))
        ChangeItem(command, *item, [](TQVItem& rest) { rest.Data().SetI16(RestRec::OffsetY, 0); });
}

// Goes by the selection alone; unlike the two commands above that fall back to the rests at the
// cursor, it does nothing when nothing is selected.
void TQVEditing::CopyPartPositions() {
    TQVCommand command(FScore, UndoKind::Move, nullptr, TQVCommand::EndC);
    if (command.Refused()) return;
    TQVScoreView& view = *command.View();
    // The score view takes the part views' positions; the part views the
    // score view's.
    const bool toScore = FScore.ViewStyle() == TQVViewStyle::vsComposition;
    // Any style other than composition counts as a part view here, so a call from the piece view
    // also copies from vsComposition to vsPart.
    const TQVViewStyle from = toScore ? TQVViewStyle::vsPart : TQVViewStyle::vsComposition;
    const TQVViewStyle to = toScore ? TQVViewStyle::vsComposition : TQVViewStyle::vsPart;

    ForEachMeasureEntry(view, [&](TQVPiece& piece, int index, TQVCalcItem& entry) {
        if (entry.Kind != CalcKind::BarLine) return;
        bool made = false;
        TQVColumn* column = EnsureLimitedColumn(FScore, command.Frame(), piece, index, &made);
        if (!column) return;
        command.LowerMinPage(CalcPageIndex(entry));
        // Bar lines have nothing copied: the space after their column is set to 0 in both
        // directions.
        ChangeField<int16_t>(command, *column, ColumnRec::SpaceAfter, 0, made);
    });

    for (TQVItem* item : command.WalkSelection()) {
        const uint8_t t = item->ItemType();
        // A rest carries over only its y offset and does not get the AutoPlace flag.
        if (auto* rest = dynamic_cast<TQVPause*>(item)) {
            ChangeItem(command, *item, [&](TQVItem&) { rest->SetOffsetY(to, rest->GetOffsetY(from)); });
            continue;
        }
        const bool copied = dynamic_cast<TQVMark*>(item)
                                ? PositionedMark(t)
                                : dynamic_cast<TQVChord*>(item) || dynamic_cast<TQVLyric*>(item) ||
                                      dynamic_cast<TQVFrame*>(item) || dynamic_cast<TQVBend*>(item) ||
                                      dynamic_cast<TQVLiga*>(item);
        if (!copied) continue;
        // Only offsets of the target style are written. If they already equal the source, the
        // record stays the same and ChangeItem saves nothing, so a repeated call adds no further
        // change.
        ChangeItem(command, *item, [&](TQVItem&) {
            SetSymbolOffsetX(*item, to, SymbolOffsetX(*item, from));
            SetSymbolOffsetY(*item, to, SymbolOffsetY(*item, from));
        });
        // Replaces the item's run flags as a whole, also when the offsets were already equal.
        item->FRunFlags = RunFlag::AutoPlace;
    }
}

} // namespace qv
