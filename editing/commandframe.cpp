/*
 * Gathers the items an edit command works on, keeps their holders in one undo step and ends that
 * step exactly once. The selection walks lower FMinPage as they go, the cursor walks only set
 * FCursorFallback, and Save sets FChanged. End reads these three to choose between doing nothing,
 * marking the score changed, and laying it out again from the lowest page. A command therefore
 * gathers first, saves before it writes, and ends last, at the latest through the destructor.
 */
#include "editing/commandframe.h"

#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/item.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/note.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"

#include <algorithm>

namespace qv {

using namespace MeasureItem;

// A page's own layout item answers directly; otherwise the path runs from column to system to
// page, and a missing link gives -1, which LowerMinPage ignores.
int CalcPageIndex(const TQVCalcItem& calc) {
    if (const TQVCalcPage* page = PageOf(calc)) return page->PageIndex;
    const TQVColumnLayout* column = calc.Column();
    if (!column || !column->System || !column->System->Page) return -1;
    return column->System->Page->PageIndex;
}

void SaveHolder(TQVEditFrame& frame, TQVItem* item) {
    if (TQVMeasure* measure = item->GetMeasure()) {
        frame.Save(measure);
        return;
    }
    // An item without a measure may sit inside other items, so the loop climbs through them until
    // it meets a column. An owner that is neither ends the climb, and the item itself is saved.
    for (TQVObject* owner = item->Owner(); owner;) {
        if (auto* column = dynamic_cast<TQVColumn*>(owner)) {
            frame.Save(column);
            return;
        }
        auto* ownerItem = dynamic_cast<TQVItem*>(owner);
        owner = ownerItem ? ownerItem->Owner() : nullptr;
    }
    frame.SaveItem(item);
}

std::vector<TQVNote*> ChordPartners(const TQVNote& note, bool always) {
    std::vector<TQVNote*> partners;
    if (!always && !(note.GetViewFlags(TQVViewStyle::vsComposition) & (1 << NoteFlag::Chord))) return partners;
    const int tick = note.Position();
    const uint8_t code = note.VoiceCode();
    auto consider = [&](TQVItem* item) {
        auto* other = dynamic_cast<TQVNote*>(item);
        if (other && other != &note && IsNote(other) && other->Position() == tick && other->VoiceCode() == code)
            partners.push_back(other);
    };
    // A grace note is compared only with the notes of its own group, so a note of the measure at
    // the same tick does not become its partner.
    if (auto* group = dynamic_cast<TQVVorschlag*>(note.Owner())) {
        for (int i = 0; i < group->GetNoteCount(); ++i)
            consider(group->GetNote(i));
    } else if (TQVMeasure* measure = note.GetMeasure()) {
        for (TQVItem* item : measure->Items())
            consider(item);
    }
    return partners;
}

TQVCommand::TQVCommand(TQVScore& score, uint8_t undoKind, TQVUndoRecord* record, TEnd end)
    : FScore(score), FFrame(score, undoKind, record), FEnd(end) {}

TQVCommand::~TQVCommand() {
    try {
        End();
    } catch (...) {
        // As the edit frame's own destructor: an end that fails (while an
        // exception unwinds, or in a step after the relayout) loses nothing
        // of the undo step, whose entries were all written, or marked
        // missing, before the change they stand for; the score was marked
        // changed before the failure went on.
    }
}

void TQVCommand::LowerMinPage(int page) {
    // The test for negative pages keeps an entry that is not laid out (-1) from becoming the
    // lowest page.
    if (page >= 0 && page < FMinPage) FMinPage = page;
}

std::vector<TQVItem*> TQVCommand::SelectedItems(int flags) {
    std::vector<TQVItem*> list;
    if (TQVScoreView* view = View()) view->GetSelectedItems(list, FMinPage, flags);
    return list;
}

std::vector<TQVCalcItem*> TQVCommand::SelectedCalcItems(int flags) {
    std::vector<TQVCalcItem*> list;
    if (TQVScoreView* view = View()) view->GetSelectedCalcItems(list, FMinPage, flags);
    return list;
}

void TQVCommand::WalkEntries(const std::function<void(TQVCalcItem& entry, int page)>& visit) {
    TQVScoreView* view = View();
    if (!view) return;
    for (const auto& record : view->FSelPieces) {
        if (!record) continue;
        for (int m = 0; m < record->MeasureCount(); ++m) {
            const std::vector<TQVCalcItem*>* list = std::as_const(*record).MeasureList(m);
            if (!list) continue;
            // A copy: a visit may change the selection.
            const std::vector<TQVCalcItem*> entries = *list;
            for (TQVCalcItem* entry : entries)
                if (entry) visit(*entry, CalcPageIndex(*entry));
        }
    }
    const std::vector<TQVCalcItem*> objects = view->FSelObjects;
    for (TQVCalcItem* entry : objects)
        if (entry) visit(*entry, CalcPageIndex(*entry));
}

std::vector<TQVItem*> TQVCommand::WalkSelection() {
    std::vector<TQVItem*> list;
    WalkEntries([&](TQVCalcItem& entry, int page) {
        if (!entry.Item || std::find(list.begin(), list.end(), entry.Item) != list.end()) return;
        list.push_back(entry.Item);
        LowerMinPage(page);
    });
    return list;
}

std::vector<TQVItem*> TQVCommand::CursorItems(const std::function<bool(TQVItem&)>& accept) {
    std::vector<TQVItem*> list;
    TQVScoreView* view = View();
    TQVMeasure* measure = view ? FScore.GetActiveMeasure() : nullptr;
    if (!measure) return list;
    // Set even when no item passes, since End looks at the flag only once something has changed.
    FCursorFallback = true;
    for (TQVItem* item : measure->Items())
        if (item && StartOf(item) == view->FCursorTick && accept(*item)) list.push_back(item);
    return list;
}

std::vector<TQVItem*> TQVCommand::CursorNotes(bool firstOfChord) {
    std::vector<TQVItem*> list;
    const TQVItem* previous = nullptr;
    TQVScoreView* view = View();
    TQVMeasure* measure = view ? FScore.GetActiveMeasure() : nullptr;
    if (!measure) return list;
    FCursorFallback = true;
    for (TQVItem* item : measure->Items()) {
        // The neighbour moves on over skipped items too, so a chord counts as a run only while its
        // notes lie side by side in the list. With a rest between two partners, both are returned.
        const TQVItem* last = previous;
        previous = item;
        if (!item || item->ItemType() != itNote || StartOf(item) != view->FCursorTick) continue;
        if (firstOfChord && last && last->ItemType() == itNote && StartOf(last) == StartOf(item) &&
            VoiceCodeOf(last) == VoiceCodeOf(item))
            continue;
        list.push_back(item);
    }
    return list;
}

std::vector<TQVItem*> TQVCommand::CursorVoiceNotes() {
    TQVScoreView* view = View();
    if (!view) return {};
    // Staff in the high four bits, voice in the low four: staff 1, voice 2 gives 18.
    const int code = view->FCursorStaff * 16 + view->FCursorVoice;
    return CursorItems([code](TQVItem& item) { return item.ItemType() == itNote && VoiceCodeOf(&item) == code; });
}

void TQVCommand::Save(TQVItem* item) {
    FChanged = true;
    if (item && !Refused()) SaveHolder(FFrame, item);
}

void TQVCommand::End() {
    if (FEnded) return;
    // Set before the work, so that when Finish throws, the destructor's call returns at once and
    // does not end the frame a second time.
    FEnded = true;
    TQVScoreView* view = View();
    // Must come before the NoPage test: a command that gathered only at the cursor has no other
    // page to lay out from.
    if (FChanged && FCursorFallback && view) LowerMinPage(view->FCursorPage);
    if (!view || !FChanged || FMinPage >= NoPage) {
        // Nothing laid out again: the frame must not end with a relayout of
        // its own either.
        if (!FChanged) return;
        FFrame.MarkChanged();
        FFrame.Finish();
        return;
    }
    // The selection has to be stored while the present layout still exists, so this precedes
    // Finish.
    if (FEnd != EndC) view->StoreSelection();
    FFrame.Touched(FMinPage);
    FFrame.Finish();
}

} // namespace qv
