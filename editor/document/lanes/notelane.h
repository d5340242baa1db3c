// What the note lanes (velocity, piano roll) share over the lane frame:
// their entries (a note of the cursor's voice or a sounding effect of one)
// in measure order, the measures they sit in, adding a note with its
// effects, and the selection coupled with the score window's.
#pragma once

#include "editor/document/lanes/lane.h"

#include "model/measure.h"
#include "scorewindow/window.h"

#include <unordered_set>
#include <vector>

namespace qv {

class TQVEffect;

struct TQVLaneEntry {
    TQVCalcItem* Item = nullptr; // the note's layout item
    TQVEffect* Effect = nullptr; // nil: the entry stands for the note
    int MeasureIndex = 0;        // in the lane's measure list
    bool Selected = false;
};

struct TQVLaneMeasure {
    TQVMeasure* Measure = nullptr;
    int LastEntry = -1;
    TQVLaneRect Rect;
};

// Tick of an entry for ordering and following: the note's position, a grace
// note's group position (an effect counts with its note).
int LaneEntryPosition(const TQVLaneEntry& e);
// The effects of a note, in the order of its items.
std::vector<TQVEffect*> LaneEffectsOf(TQVCalcItem* item);
// The window's selected notes of its cursor voice (plain layout items).
std::unordered_set<const TQVCalcItem*> LaneSelectedNotes(TQVWindow& window);

template <class TEntry, class TMeasure> class TQVNoteLane : public TQVLane {
public:
    using TQVLane::TQVLane;

    const std::vector<TEntry>& Entries() const { return FEntries; }
    const std::vector<TMeasure>& Measures() const { return FMeasures; }
    // The entry is marked or the active one.
    bool InSelection(int index) const { return FEntries[index].Selected || index == FActiveIndex; }
    virtual void SetActiveIndex(int index) = 0;
    virtual void Clear() = 0;
    virtual void AddMeasure(TQVMeasure* measure) = 0;
    // The layout item of a note (nil is ignored).
    virtual void AddNote(TQVCalcItem* item) = 0;

    // Refills the lane from the score in one batch: the measures of the
    // active window's part and the notes (grace notes included) of its
    // cursor voice; nothing while a batch of the lane's own is open.
    void Fill(TQVScore* score) {
        if (UpdateCount() > 0) return;
        BeginUpdate();
        Clear();
        FScore = score;
        ForEachLaneNote(
            score, [this](TQVMeasure* measure) { AddMeasure(measure); }, [this](TQVCalcItem* item) { AddNote(item); });
        EndUpdate();
        SyncSelection();
    }

    // The entry at or before the window's cursor becomes active (without
    // moving the window back); without one the lane follows the measure.
    void SyncToCursor() {
        TQVWindow* window = LaneWindow(FScore);
        if (FSyncing || FMeasures.empty() || !window) return;
        const int m = window->FCursorMeasure - FMeasures.front().Measure->Index();
        if (m < 0 || m >= static_cast<int>(FMeasures.size())) return;
        for (int i = FMeasures[m].LastEntry; i >= 0 && FEntries[i].MeasureIndex == m; --i)
            if (LaneEntryPosition(FEntries[i]) <= window->FCursorTick) {
                FSyncing = true;
                SetActiveIndex(i);
                FSyncing = false;
                ScrollToActive();
                return;
            }
        FActiveMeasure = m;
        ScrollToActive();
    }
    // Marks the entries of the notes selected in the window, then follows
    // the cursor.
    void SyncSelection() {
        TQVWindow* window = LaneWindow(FScore);
        if (FSyncing || !window) return;
        std::unordered_set<const TQVCalcItem*> selected = LaneSelectedNotes(*window);
        for (int i = 0; i < static_cast<int>(FEntries.size()); ++i) {
            // The note's own entry comes before those of its effects.
            const bool mark = !FEntries[i].Effect && selected.erase(FEntries[i].Item) > 0;
            if (FEntries[i].Selected != mark) {
                FEntries[i].Selected = mark;
                InvalidateEntry(i);
            }
        }
        SyncToCursor();
    }

protected:
    virtual void InvalidateEntry(int index) = 0;

    void ClearEntries() {
        CancelDrag();
        FMeasures.clear();
        FEntries.clear();
        FActiveIndex = -1;
        FActiveMeasure = -1;
        InvalidateLane();
    }
    // Inserts a note's entry after the entries of its measure that do not
    // come after it (equal ticks keep their order of arrival) and appends
    // its effects; the note's index, -1 when it is not a note of a measure.
    int InsertNoteEntry(TQVCalcItem* item) {
        if (!item || !item->Item || FMeasures.empty()) return -1;
        TQVMeasure* measure = item->Item->GetMeasure();
        if (!measure) return -1;
        TEntry entry;
        entry.Item = item;
        entry.MeasureIndex = measure->Index() - FMeasures.front().Measure->Index();
        const int position = LaneEntryPosition(entry);
        int at = static_cast<int>(FEntries.size());
        while (at > 0 && FEntries[at - 1].MeasureIndex == entry.MeasureIndex &&
               LaneEntryPosition(FEntries[at - 1]) > position)
            --at;
        if (FEntries.capacity() == FEntries.size()) FEntries.reserve(FEntries.size() + 64);
        FEntries.insert(FEntries.begin() + at, entry);
        if (FActiveIndex >= at) ++FActiveIndex;
        for (TQVEffect* effect : LaneEffectsOf(item)) {
            TEntry e = entry;
            e.Effect = effect;
            FEntries.push_back(e);
        }
        return at;
    }
    // The new entry is active when the window's cursor stands on its note.
    bool AtCursor(int index) const {
        TQVWindow* window = LaneWindow(FScore);
        const TEntry& e = FEntries[index];
        return window && window->FCursorMeasure == e.Item->Item->GetMeasure()->Index() &&
               window->FCursorTick == LaneEntryPosition(e);
    }
    void ClearSelection() {
        for (int i = 0; i < static_cast<int>(FEntries.size()); ++i)
            if (i != FActiveIndex && FEntries[i].Selected) {
                FEntries[i].Selected = false;
                InvalidateEntry(i);
            }
        if (TQVWindow* window = LaneWindow(FScore)) {
            window->ClearSelection(true);
            window->InvalidateView();
        }
    }
    void SelectInWindow(int index) {
        TQVWindow* window = LaneWindow(FScore);
        if (!window || index < 0 || index >= static_cast<int>(FEntries.size())) return;
        FSyncing = true;
        window->SelectItem(FEntries[index].Item, true);
        FSyncing = false;
    }

    std::vector<TMeasure> FMeasures;
    std::vector<TEntry> FEntries;
};

} // namespace qv
