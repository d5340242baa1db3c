// The selection of the score window: layout items picked by the user or by
// commands, filed per piece and measure column (or as page objects), and
// kept across a relayout through the score items.
#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "platform/base/exception.h"
#include "scorewindow/window.h"

#include <algorithm>

namespace qv {

namespace {

// More layout items than this behind one score item end the walk.
constexpr int MaxChainLinks = 10001;

// Items that pass here weigh more in the selection: SelectLayoutItem adds one extra to FSelCount
// for the item itself and widens FSelFirst and FSelLast with it, and ForgetSelEntry takes that
// extra one back. An item without a measure never passes, so the callers may use GetMeasure()
// without a null test.
bool CountsInSpan(const TQVItem& item) {
    const uint8_t t = item.ItemType();
    return (t == itNote || t == itRest || t == itBeatRepeat || t == itMeasureRepeat) && item.GetMeasure();
}

// Entries of these two kinds stay out of FSelCount. AddMeasureEntry, AddPageEntry and
// ForgetSelEntry must agree on that, or the count drifts.
bool IsMeasureEntryKind(uint8_t kind) {
    return kind == CalcKind::BarLine || kind == CalcKind::MeasureHandle;
}

// The piece of a layout item's staff.
TQVPiece* StaffPiece(const TQVCalcItem& item) {
    if (item.StaffObject && item.StaffObject->Part()) return item.StaffObject->Part()->Piece();
    // Without a staff that has a part, the piece can still be found when the entry's score item is
    // itself a measure.
    if (const auto* measure = dynamic_cast<const TQVMeasure*>(item.Item))
        return measure->Part() ? measure->Part()->Piece() : nullptr;
    return nullptr;
}

// The piece a score item is filed under; nil for page objects.
TQVPiece* ItemPiece(const TQVItem& item) {
    // The order runs from the item itself to its surroundings: a measure or a column answers for
    // itself, other items go by their measure, and an item without one by the column that owns it.
    if (const auto* measure = dynamic_cast<const TQVMeasure*>(&item))
        return measure->Part() ? measure->Part()->Piece() : nullptr;
    if (const auto* column = dynamic_cast<const TQVColumn*>(&item)) return column->Piece();
    if (const TQVMeasure* measure = item.GetMeasure()) return measure->Part() ? measure->Part()->Piece() : nullptr;
    if (const auto* column = dynamic_cast<const TQVColumn*>(item.Owner())) return column->Piece();
    return nullptr;
}

// An entry without a column gets index 0, so a bar line or handle that has none is filed in the
// first measure list.
int ColumnIndexOf(const TQVCalcItem& item) {
    const TQVColumnLayout* column = item.Column();
    return column ? column->Index : 0;
}

} // namespace

// Creates the record on first use. The records are held by pointer, so a returned reference stays
// valid when a later call makes FSelPieces grow.
TQVSelPiece& TQVWindow::SelPieceOf(TQVPiece* piece) {
    if (TQVSelPiece* found = FindSelPiece(piece)) return *found;
    auto record = std::make_unique<TQVSelPiece>();
    record->Piece = piece;
    FSelPieces.push_back(std::move(record));
    return *FSelPieces.back();
}

// The margin is added to the entry's own rectangle before CalcItemRect converts it for the window.
// Selecting and clearing pass 4, removal of single entries passes 0. Without a parent there is
// nothing to repaint.
void TQVWindow::RepaintEntry(const TQVCalcItem& entry, int grow) {
    if (!HasParent()) return;
    const TQVCalcRect r{entry.Rect.Left - grow, entry.Rect.Top - grow, entry.Rect.Right + grow,
                        entry.Rect.Bottom + grow};
    InvalidateClientRect(InflateRepaintRect(CalcItemRect(entry, r, true)));
}

// Files an entry under its column, at most once per list. Only a newly filed entry is repainted
// and counted, while the flag below is set even for one that was already there.
void TQVWindow::AddMeasureEntry(TQVSelPiece& record, TQVCalcItem* entry, bool repaint) {
    std::vector<TQVCalcItem*>& list = record.GetMeasureList(ColumnIndexOf(*entry));
    if (std::find(list.begin(), list.end(), entry) == list.end()) {
        list.push_back(entry);
        if (repaint) RepaintEntry(*entry, 4);
        if (!IsMeasureEntryKind(entry->Kind)) ++FSelCount;
    }
    // A bar line raises the items flag although it is not counted, so FItemsSelected can be true
    // while FSelCount is 0.
    if (entry->Kind == CalcKind::MeasureHandle) SetMeasuresSelected(true);
    else SetItemsSelected(true);
}

// The counterpart of AddMeasureEntry for layout items without a column or a piece. It applies the
// same rules for duplicates and counting but raises only the items flag.
void TQVWindow::AddPageEntry(TQVCalcItem* entry, bool repaint) {
    if (std::find(FSelObjects.begin(), FSelObjects.end(), entry) == FSelObjects.end()) {
        FSelObjects.push_back(entry);
        if (repaint) RepaintEntry(*entry, 4);
        if (!IsMeasureEntryKind(entry->Kind)) ++FSelCount;
    }
    SetItemsSelected(true);
}

// Selects a score item through any one of its layout items: the whole chain of layout items is
// filed, so every link shows as selected. Bar lines and measure handles are filed alone, under the
// piece of their staff. Returns false when the item is refused and nothing was filed.
bool TQVWindow::SelectLayoutItem(TQVCalcItem* item, bool repaint) {
    if (!item) return false;
    // In a row whose lowest flag bit is clear, only score items that belong to no measure can be
    // selected.
    if (item->Row && !(item->Row->Flags & 1) && (!item->Item || item->Item->GetMeasure())) return false;
    if (IsMeasureEntryKind(item->Kind)) {
        TQVPiece* piece = StaffPiece(*item);
        if (!piece) return false;
        AddMeasureEntry(SelPieceOf(piece), item, repaint);
        return true;
    }
    TQVItem* scoreItem = item->Item;
    if (!scoreItem) return false;
    if (CountsInSpan(*scoreItem)) {
        const TQVMeasure* measure = scoreItem->GetMeasure();
        // This one is for the score item and comes on top of the one for each new entry: a newly
        // selected note with two layout items brings FSelCount to 3. ForgetSelEntry counts down
        // the same way.
        ++FSelCount;
        const int m = measure->Index();
        const int start = MeasureItem::StartOf(scoreItem);
        const int end = start + MeasureItem::LengthOf(scoreItem);
        // A measure of 10000 is the empty state set by ClearSelection, so the first item always
        // sets the start. From there the span only widens: a note at measure 3, tick 480, length
        // 240 gives 3/480 to 3/720, and a second one at measure 3, tick 0 with the same length
        // moves only the start, to 3/0.
        if (FSelFirst.Measure >= 10000 || m < FSelFirst.Measure) {
            const TQVPiece* piece = measure->Part() ? measure->Part()->Piece() : nullptr;
            FSelFirst = {piece ? piece->PieceIndex() : 0, m, start};
        } else if (m == FSelFirst.Measure && start < FSelFirst.Tick) {
            FSelFirst.Tick = start;
        }
        // The end is kept apart from the start and uses -1 as its empty state. It stores the tick
        // where the item ends, not where it begins.
        if (FSelLast.Measure < 0 || FSelLast.Measure < m) {
            FSelLast.Measure = m;
            FSelLast.Tick = end;
        } else if (m == FSelLast.Measure && end > FSelLast.Tick) {
            FSelLast.Tick = end;
        }
    }
    TQVPiece* piece = ItemPiece(*scoreItem);
    FLastSelected = item;
    // The walk starts at the score item's FirstLayoutItem and follows Prev, whichever link was
    // picked. If the score item has no such link, only the picked item is filed.
    TQVCalcItem* link = scoreItem->FirstLayoutItem ? scoreItem->FirstLayoutItem : item;
    const bool chain = scoreItem->FirstLayoutItem != nullptr;
    int added = 0;
    if (piece) {
        TQVSelPiece& record = SelPieceOf(piece);
        // The limit also ends a chain that loops back on itself. Here the walk just stops, and the
        // entries filed so far stay selected.
        while (link && added < MaxChainLinks) {
            // One score item can be split over both stores: links with a column go to the piece's
            // record, the others to FSelObjects. Code that looks for the rest of an item must
            // search both.
            if (link->Column()) AddMeasureEntry(record, link, repaint);
            else AddPageEntry(link, repaint);
            ++added;
            link = chain ? link->Prev : nullptr;
        }
        return true;
    }
    while (link) {
        AddPageEntry(link, repaint);
        // For items without a piece, reaching the limit is an error and not a quiet stop. The
        // entries filed before the throw remain in FSelObjects.
        if (++added >= MaxChainLinks) throw EQVError("Out of repeat add selected");
        link = chain ? link->Prev : nullptr;
    }
    return true;
}

// Removes every entry that shares the given item's score item, not just the one passed in.
// FSelFirst and FSelLast are left as they are.
void TQVWindow::DeselectItem(TQVCalcItem* item) {
    if (!item) return;
    for (auto& record : FSelPieces)
        for (int m = 0; m < record->MeasureCount(); ++m) {
            std::vector<TQVCalcItem*>* list = record->MeasureList(m);
            if (!list) continue;
            // Running backwards keeps the indexes still to be visited valid after an erase.
            for (int i = static_cast<int>(list->size()) - 1; i >= 0; --i) {
                TQVCalcItem* entry = (*list)[static_cast<size_t>(i)];
                // Bar lines have no score item: only the very entry goes.
                const bool same = item->Item ? entry->Item == item->Item : entry == item;
                // In the measure lists the kind must match too, so an entry of another kind for
                // the same score item stays. The page objects below are matched without regard to
                // kind.
                if (!same || entry->Kind != item->Kind) continue;
                list->erase(list->begin() + i);
                // The erase has to come first: ForgetSelEntry searches the remaining entries for
                // the same score item and would otherwise find this one.
                ForgetSelEntry(*entry);
                RepaintEntry(*entry, 0);
            }
        }
    for (int i = static_cast<int>(FSelObjects.size()) - 1; i >= 0; --i) {
        TQVCalcItem* entry = FSelObjects[static_cast<size_t>(i)];
        if (item->Item ? entry->Item != item->Item : entry != item) continue;
        FSelObjects.erase(FSelObjects.begin() + i);
        ForgetSelEntry(*entry);
        RepaintEntry(*entry, 0);
    }
}

// Drops whatever refers to a score item that is going away, and repaints nothing. The item must
// still be readable during the call, because ForgetSelEntry asks it for its type and measure.
// Nothing happens while FForgetFreed is off.
void TQVWindow::ItemFreed(const TQVItem* item) {
    if (!FForgetFreed || !item) return;
    if (FLastSelected && FLastSelected->Item == item) FLastSelected = nullptr;
    for (auto& record : FSelPieces)
        for (int m = 0; record && m < record->MeasureCount(); ++m) {
            std::vector<TQVCalcItem*>* list = record->MeasureList(m);
            if (!list) continue;
            for (int i = static_cast<int>(list->size()) - 1; i >= 0; --i) {
                TQVCalcItem* entry = (*list)[static_cast<size_t>(i)];
                if (!entry || entry->Item != item) continue;
                list->erase(list->begin() + i);
                ForgetSelEntry(*entry);
            }
        }
    for (int i = static_cast<int>(FSelObjects.size()) - 1; i >= 0; --i) {
        TQVCalcItem* entry = FSelObjects[static_cast<size_t>(i)];
        if (!entry || entry->Item != item) continue;
        FSelObjects.erase(FSelObjects.begin() + i);
        ForgetSelEntry(*entry);
    }
}

// Takes one entry out of FSelCount after the caller has erased it from its list. For a note with
// two entries and a count of 3, the first call leaves 2, and the second takes off one for the
// entry and one for the note, leaving 0.
void TQVWindow::ForgetSelEntry(const TQVCalcItem& entry) {
    if (IsMeasureEntryKind(entry.Kind)) return;
    FSelCount = std::max(0, FSelCount - 1);
    if (!entry.Item || !CountsInSpan(*entry.Item)) return;
    // The span count goes with the item's last entry.
    bool more = std::any_of(FSelObjects.begin(), FSelObjects.end(),
                            [&](const TQVCalcItem* e) { return e && e->Item == entry.Item; });
    for (const auto& record : FSelPieces)
        for (int m = 0; !more && record && m < record->MeasureCount(); ++m)
            if (const auto* list = std::as_const(*record).MeasureList(m))
                more = std::any_of(list->begin(), list->end(),
                                   [&](const TQVCalcItem* e) { return e && e->Item == entry.Item; });
    if (!more) FSelCount = std::max(0, FSelCount - 1);
}

// Compares layout items, not score items: another layout item of a selected note is reported only
// if it was filed itself.
bool TQVWindow::IsSelected(const TQVCalcItem* item) const {
    if (!item) return false;
    for (const auto& record : FSelPieces)
        for (int m = 0; m < record->MeasureCount(); ++m)
            if (const auto* list = record->MeasureList(m))
                if (std::find(list->begin(), list->end(), item) != list->end()) return true;
    return std::find(FSelObjects.begin(), FSelObjects.end(), item) != FSelObjects.end();
}

// Empties the selection and repaints where it was. The entries are still read for their
// rectangles, so the layout items must be alive; before a relayout StoreSelection is the way to
// let go of them.
void TQVWindow::ClearSelection(bool resetRange) {
    FLastSelected = nullptr;
    FSelCount = 0;
    if (resetRange) {
        // The play range collapses onto its To end, which GetPlayRange then reports as an empty
        // range.
        FPlayRange.FromMeasure = FPlayRange.ToMeasure;
        FPlayRange.FromTick = FPlayRange.ToTick;
    }
    // These values lie outside the measures in use on either side, so the next item that
    // SelectLayoutItem counts sets both ends of the span.
    FSelFirst.Measure = 10000;
    FSelFirst.Tick = 10000;
    FSelLast.Measure = -1;
    FSelLast.Tick = 0;
    // The frame is repainted while its corners are still known and then collapsed to zero size,
    // which marks it as absent.
    if (FSelFrame.Left != FSelFrame.Right && FSelFrame.Top != FSelFrame.Bottom) {
        if (HasParent())
            InvalidateClientRect(NormalizeRect({UnitsXToClient(FSelFrame.Left, FCursorPage),
                                                UnitsYToClient(FSelFrame.Top, FCursorPage),
                                                UnitsXToClient(FSelFrame.Right, FCursorPage),
                                                UnitsYToClient(FSelFrame.Bottom, FCursorPage)}));
        FSelFrame.Right = FSelFrame.Left;
        FSelFrame.Bottom = FSelFrame.Top;
    }
    SetTextEditItem(nullptr);
    for (auto& record : FSelPieces)
        for (int m = 0; m < record->MeasureCount(); ++m) {
            if (const auto* list = record->MeasureList(m)) {
                // A failing repaint must not stop the clearing: the list is freed after the catch
                // in any case.
                try {
                    for (const TQVCalcItem* entry : *list) RepaintEntry(*entry, 4);
                } catch (...) {
                }
            }
            record->FreeMeasureList(m);
        }
    try {
        for (const TQVCalcItem* entry : FSelObjects) RepaintEntry(*entry, 4);
    } catch (...) {
    }
    FSelObjects.clear();
    // The flags change last, so a handler of OnSelectedChanged finds the lists already empty. If
    // both flags were set, it is called twice.
    SetItemsSelected(false);
    SetMeasuresSelected(false);
}

// Moves the selection from the layout items to the model, as a run flag on score items and a
// column index on staves, so that the layout items can be replaced. The two selected flags are not
// touched, so OnSelectedChanged does not fire.
void TQVWindow::StoreSelection() {
    for (auto& record : FSelPieces)
        for (int m = 0; m < record->MeasureCount(); ++m) {
            if (const auto* list = record->MeasureList(m)) {
                for (const TQVCalcItem* entry : *list) {
                    if (entry->Kind == CalcKind::BarLine) {
                        // A bar line has no score item: its column goes to
                        // its first staff, whose layout selects it again.
                        if (entry->StaffObject)
                            entry->StaffObject->FSelectedMeasures.push_back(ColumnIndexOf(*entry));
                    } else if (entry->Item) {
                        // Several entries of one score item set the same flag, so the order and
                        // number of entries are not kept.
                        entry->Item->FRunFlags |= RunFlag::Selected;
                    }
                }
            }
            record->FreeMeasureList(m);
        }
    for (int i = static_cast<int>(FSelObjects.size()) - 1; i >= 0; --i)
        if (TQVItem* item = FSelObjects[static_cast<size_t>(i)]->Item) item->FRunFlags |= RunFlag::Selected;
    FSelObjects.clear();
    FSelCount = 0;
}

// Sets the same run flag as StoreSelection but keeps the lists and the count. Page objects and
// entries without a score item get no mark.
void TQVWindow::MarkSelection() {
    for (auto& record : FSelPieces)
        for (int m = 0; m < record->MeasureCount(); ++m)
            if (const auto* list = record->MeasureList(m))
                for (const TQVCalcItem* entry : *list)
                    if (entry->Item) entry->Item->FRunFlags |= RunFlag::Selected;
}

// Tells the listener only about a real change. While FUpdateLocked is set the flag still changes,
// but the event is skipped and not made up for here.
void TQVWindow::SetItemsSelected(bool value) {
    if (value == FItemsSelected) return;
    FItemsSelected = value;
    if (!FUpdateLocked && OnSelectedChanged) OnSelectedChanged();
}

void TQVWindow::SetMeasuresSelected(bool value) {
    if (value == FMeasuresSelected) return;
    FMeasuresSelected = value;
    if (!FUpdateLocked && OnSelectedChanged) OnSelectedChanged();
}

} // namespace qv
