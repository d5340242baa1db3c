// What the editing commands ask of the selection: the score items (or their
// layout items) a command works on, the play range in musical order, and
// whether the selection holds items of a kind.
#include "editing/commandframe.h"
#include "layout/layoutrecords.h"
#include "model/item.h"
#include "model/itemfields.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <vector>

namespace qv {

namespace {

// The page that shows a layout item; 0 for one that is not placed.
int PageOfEntry(const TQVCalcItem& calc) {
    // A negative index becomes 0, so an entry that is not placed also pulls the gatherer's lowest
    // page down to 0.
    return std::max(CalcPageIndex(calc), 0);
}

bool IsPlainNote(const TQVItem* item) {
    return item && item->ItemType() == itNote;
}

// The smaller of the two counts keeps the loop index inside Items even when ItemCount is larger.
size_t ItemCountOf(const TQVColumnLayout& column) {
    return std::min<size_t>(column.ItemCount, column.Items.size());
}

// The cast yields null for an owner that is no score item, and the answer is then false.
bool OwnedByGraceGroup(const TQVItem& item) {
    const auto* owner = dynamic_cast<const TQVItem*>(item.Owner());
    return owner && owner->ItemType() == itGraceGroup;
}

// The item's own staff decides; the staff of its row is used only when the item has none.
bool OnTablature(const TQVCalcItem& calc) {
    const TQVStaff* staff = calc.StaffObject;
    if (!staff && calc.Row) staff = calc.Row->Staff;
    return staff && staff->Tablature();
}

// The marks whose extent the Notes palette moves with Shift and an arrow
// key instead of the cursor.
bool IsSpanMarkType(uint8_t t) {
    // These cases and the range in the default branch cover the same types as the Flippable table
    // in SelectionHasFlippableItems, so a change to one set should be checked against the other.
    switch (t) {
    case 30:
    case 121:
    case 122:
    case 123:
    case 125:
    case 131:
    case 132:
    case 133:
    case 135:
    case 141:
    case 142:
    case 149:
    case 175:
        return true;
    default:
        return t >= 114 && t <= 117;
    }
}

// The gathering shared by both queries: score items unique, each with the
// first layout item met for it.
class TTargetGatherer {
public:
    // The callers pass one list and null for the other. The page is written straight to the
    // caller's variable and only ever lowered, so it must start at a high enough value. Items
    // already in the list count as seen and are not added again.
    TTargetGatherer(std::vector<TQVItem*>* items, std::vector<TQVCalcItem*>* calcs, int& minPage)
        : FItems(items), FCalcs(calcs), FMinPage(minPage) {
        if (FItems) FSeen.insert(FItems->begin(), FItems->end());
        if (FCalcs)
            for (const TQVCalcItem* c : *FCalcs)
                if (c) FSeen.insert(c->Item);
    }

    void Add(TQVCalcItem& calc, int page) {
        // The page and the note flag are updated before the duplicate test. If a score item is met
        // first on page 5 and again on page 2, the list keeps the layout item from page 5 but the
        // lowest page becomes 2.
        FMinPage = std::min(FMinPage, page);
        if (IsPlainNote(calc.Item)) FNoteFound = true;
        if (!FSeen.insert(calc.Item).second) return;
        if (FItems) FItems->push_back(calc.Item);
        if (FCalcs) FCalcs->push_back(&calc);
    }
    // Looks at the list itself, including what the caller had put in it, so a list that is not
    // empty at the start rules out the range and cursor steps. NoteFound, in contrast, knows only
    // what went through Add.
    bool Empty() const { return (FItems && FItems->empty()) || (FCalcs && FCalcs->empty()); }
    bool NoteFound() const { return FNoteFound; }
    // Takes every item but the notes out of the list.
    void KeepNotes() {
        // This also removes items that were in the list before the gathering began.
        if (FItems) std::erase_if(*FItems, [](const TQVItem* item) { return !IsPlainNote(item); });
        if (FCalcs)
            std::erase_if(*FCalcs, [](const TQVCalcItem* calc) { return !calc || !IsPlainNote(calc->Item); });
    }

private:
    std::vector<TQVItem*>* FItems;
    std::vector<TQVCalcItem*>* FCalcs;
    int& FMinPage;
    std::unordered_set<const TQVItem*> FSeen;
    bool FNoteFound = false;
};

} // namespace

// Returns the range in musical order whichever way it was set. Mind the order of the parameters:
// the last tick comes before the first.
void TQVWindow::GetPlayRange(int& firstMeasure, int& lastMeasure, int& lastTick, int& firstTick) const {
    const TQVPlayRange& r = FPlayRange;
    // Each tick moves together with its measure: from 5/120 to 3/240 becomes first 3/240, last
    // 5/120.
    if (r.ToMeasure < r.FromMeasure) {
        firstMeasure = r.ToMeasure;
        lastMeasure = r.FromMeasure;
        lastTick = r.FromTick;
        firstTick = r.ToTick;
        return;
    }
    firstMeasure = r.FromMeasure;
    lastMeasure = r.ToMeasure;
    lastTick = r.ToTick;
    firstTick = r.FromTick;
    // Within a single measure only the ticks can be the wrong way round.
    if (r.FromMeasure == r.ToMeasure && r.ToTick < r.FromTick) {
        lastTick = r.FromTick;
        firstTick = r.ToTick;
    }
}

namespace {

// The notes of the cursor's part, staff and voice among a column's layout
// items, each with its layout item.
template <class Visit>
void ForEachCursorVoiceNote(const TQVWindow& w, TQVColumnLayout& column, Visit&& visit) {
    // Staff and voice are packed into one number in the form VoiceCodeOf returns: staff 1, voice 2
    // gives 18. The part is not in it and has to be compared separately.
    const int code = w.FCursorStaff * 16 + w.FCursorVoice;
    for (size_t j = 0; j < ItemCountOf(column); ++j) {
        TQVCalcItem* c = column.Items[j].get();
        if (c->Kind != CalcKind::Element || !IsPlainNote(c->Item)) continue;
        const TQVMeasure* measure = c->Item->GetMeasure();
        if (!measure || !measure->Part() || measure->Part()->PartIndex() != w.FCursorPart) continue;
        if (MeasureItem::VoiceCodeOf(c->Item) != code) continue;
        visit(*c);
    }
}

} // namespace

namespace {

// Collects in steps, each enabled by a flag: selected measure entries, page objects, notes of the
// play range or of a selected measure, and the notes at the cursor. The last two are fallbacks
// that run only while nothing has been gathered, so the order of the steps decides what a command
// works on.
void GatherTargets(TQVWindow& w, TTargetGatherer& gather, int flags) {
    const TQVCalcItem* measureEntry = nullptr;
    if (flags & Targets::Items)
        for (const auto& record : w.FSelPieces) {
            if (!record) continue;
            for (int m = 0; m < record->MeasureCount(); ++m) {
                const std::vector<TQVCalcItem*>* list = record->MeasureList(m);
                if (!list) continue;
                for (TQVCalcItem* c : *list) {
                    if (c->Kind == CalcKind::MeasureHandle) {
                        // A measure handle is no target itself. The last one met is remembered and
                        // gives the range step its column.
                        measureEntry = c;
                        continue;
                    }
                    if (c->Item) gather.Add(*c, PageOfEntry(*c));
                }
            }
        }
    // Once a note is found only notes survive the end of this function, so page objects are
    // skipped and their pages do not affect the lowest page.
    if ((flags & Targets::PageObjects) && !gather.NoteFound())
        for (TQVCalcItem* c : w.FSelObjects)
            if (c->Kind == CalcKind::Element && c->Item) gather.Add(*c, PageOfEntry(*c));

    TQVPiece* piece = w.GetCurrentPiece();
    int firstMeasure = 0, lastMeasure = 0, lastTick = 0, firstTick = 0;
    w.GetPlayRange(firstMeasure, lastMeasure, lastTick, firstTick);
    const bool range = firstMeasure != lastMeasure || firstTick != lastTick;
    if ((flags & Targets::RangeNotes) && gather.Empty() && piece && (measureEntry || range)) {
        // A real play range takes precedence over a selected handle. Without a range, the handle's
        // column is taken from tick 0 to its length.
        if (!range) {
            const TQVColumnLayout* column = measureEntry->Column();
            firstMeasure = lastMeasure = column ? column->Index : 0;
            firstTick = 0;
            lastTick = column ? column->Length : 0;
        }
        for (int m = firstMeasure; m <= lastMeasure; ++m) {
            TQVColumnLayout* column = piece->GetColumnLayout(m);
            if (!column) continue;
            ForEachCursorVoiceNote(w, *column, [&](TQVCalcItem& c) {
                // Ticks limit only the outer measures, and both ends are included: for 2/480 to
                // 4/240, measure 2 counts from tick 480, measure 3 entirely, and measure 4 up to
                // and including tick 240.
                if ((m == firstMeasure && c.Tick < firstTick) || (m == lastMeasure && c.Tick > lastTick))
                    return;
                gather.Add(c, PageOfEntry(c));
            });
        }
    }
    if ((flags & Targets::CursorNotes) && gather.Empty() && piece)
        if (TQVColumnLayout* column = piece->GetColumnLayout(w.FCursorMeasure))
            ForEachCursorVoiceNote(w, *column, [&](TQVCalcItem& c) {
                // Only notes that start exactly at the cursor tick count, not those still sounding
                // there.
                if (c.Tick == w.FCursorTick) gather.Add(c, PageOfEntry(c));
            });
    // Notes take precedence over everything else: with a note and a slur selected, only the note
    // is returned.
    if (gather.NoteFound()) gather.KeepNotes();
}

} // namespace

// Adds to the list without clearing it first. The flags choose the steps of GatherTargets.
void TQVWindow::GetSelectedItems(std::vector<TQVItem*>& list, int& minPage, int flags) {
    TTargetGatherer gather(&list, nullptr, minPage);
    GatherTargets(*this, gather, flags);
}

// Gives one layout item per score item, the first one met, even when several of them are selected.
void TQVWindow::GetSelectedCalcItems(std::vector<TQVCalcItem*>& list, int& minPage, int flags) {
    TTargetGatherer gather(nullptr, &list, minPage);
    GatherTargets(*this, gather, flags);
}

bool TQVWindow::SelectionHasType(int typeFrom, int typeTo) {
    // An upper bound of 0 asks for the single type typeFrom.
    if (typeTo == 0) typeTo = typeFrom;
    auto inRange = [&](const TQVItem& item) {
        const int t = item.ItemType();
        return t >= typeFrom && t <= typeTo;
    };
    bool found = false;
    ForEachSelectedMeasureItem([&](const TQVCalcItem& c) {
        // The callback cannot end the walk, so after a hit it just ignores the remaining entries.
        if (found) return;
        const TQVItem& item = *c.Item;
        // Two lower bounds match more than their own range: 32 also accepts notes owned by a grace
        // group, and 60 notes on a tablature staff. Page objects, checked afterwards, go by the
        // range alone.
        if (inRange(item))
            found = true;
        else if (typeFrom == 32 && item.ItemType() == itNote && OwnedByGraceGroup(item))
            found = true;
        else if (typeFrom == 60 && item.ItemType() == itNote && OnTablature(c))
            found = true;
    });
    if (found) return true;
    for (const TQVCalcItem* c : FSelObjects)
        if (c->Item && inRange(*c->Item)) return true;
    return false;
}

// Asks only the measure entries. SelectionHasFlippableItems tests the same types but also looks
// through the page objects.
bool TQVWindow::SelectionHasSpanItem() const {
    bool found = false;
    ForEachSelectedMeasureItem(
        [&](const TQVCalcItem& c) { found = found || IsSpanMarkType(c.Item->ItemType()); });
    return found;
}

bool TQVWindow::SelectionHasFlippableItems() const {
    static constexpr std::array<std::pair<int, int>, 9> Flippable{{
        {30, 30}, {114, 117}, {121, 123}, {125, 125}, {131, 133}, {135, 135},
        {141, 142}, {149, 149}, {175, 175},
    }};
    // Accepts null, since a page object may have no score item.
    const auto flippable = [](const TQVItem* item) {
        if (!item) return false;
        const int t = item->ItemType();
        return std::any_of(Flippable.begin(), Flippable.end(),
                           [t](const std::pair<int, int>& r) { return t >= r.first && t <= r.second; });
    };
    bool found = false;
    ForEachSelectedMeasureItem([&](const TQVCalcItem& c) { found = found || flippable(c.Item); });
    if (found) return true;
    return std::any_of(FSelObjects.begin(), FSelObjects.end(),
                       [&](const TQVCalcItem* c) { return c && flippable(c->Item); });
}

// Types 200 to 209 are looked for among the page objects only; an entry filed under a measure does
// not count.
bool TQVWindow::SelectionHasGraphic() const {
    for (const TQVCalcItem* c : FSelObjects)
        if (c->Kind == CalcKind::Element && c->Item && c->Item->ItemType() >= 200 &&
            c->Item->ItemType() <= 209)
            return true;
    return false;
}

// Compares each note with the note accepted just before it, so two notes of a chord are recognised
// only when they follow each other in the walk. Start ticks 0, 0 in one voice and measure with
// equal durations match, while 0, 240, 0 do not.
bool TQVWindow::SelectionHasChordNotes() const {
    const TQVItem* previous = nullptr;
    bool found = false;
    ForEachSelectedMeasureItem([&](const TQVCalcItem& c) {
        const TQVItem* item = c.Item;
        // Further layout items of the same note are skipped, or a note would form a chord with
        // itself. Grace notes are passed over without becoming the previous note.
        if (found || c.Kind != CalcKind::Element || item == previous || item->ItemType() != itNote ||
            OwnedByGraceGroup(*item))
            return;
        // The measure is needed besides the voice and tick, because notes in different measures or
        // parts can share the same start and voice code.
        if (previous && MeasureItem::VoiceCodeOf(previous) == MeasureItem::VoiceCodeOf(item) &&
            MeasureItem::StartOf(previous) == MeasureItem::StartOf(item) &&
            MeasureItem::DurationOf(previous) == MeasureItem::DurationOf(item) &&
            previous->GetMeasure() == item->GetMeasure())
            found = true;
        previous = item;
    });
    return found;
}

} // namespace qv
