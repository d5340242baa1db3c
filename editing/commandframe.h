// The frame of the modify commands: the items a command changes (the
// selected items of the active window, or what lies at its cursor), the page
// it lays out again from, one undo step, and the way it ends.
//
//     TQVCommand command(score, UndoKind::ItemProperties);
//     if (command.Refused()) return;
//     for (TQVItem* item : command.SelectedItems(Targets::All)) {
//         command.Save(item);            // before the item's first change
//         ... change it ...
//     }
//     command.End(TQVCommand::EndB);     // or let the destructor end it
//
// Pages. MinPage starts at NoPage; every gathered item lowers it to the page
// that shows it, the cursor fallback to the cursor's page. A command whose
// MinPage is still NoPage at its end changes nothing and notifies nothing.
//
// Ends. EndA and EndB: when something changed, the window keeps its
// selection through the relayout (StoreSelection) and the score is laid out
// again from MinPage, repainted and marked changed. EndC the same without
// keeping the selection. Nothing changed: no relayout, no repaint, no
// Changed, no undo step. The end runs also when an exception leaves the
// command (the destructor ends it with what was changed until then).
#pragma once

#include "editing/editframe.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

class TQVItem;
class TQVMeasure;
class TQVNote;
class TQVScore;
class TQVScoreView;
class TQVUndoRecord;
struct TQVCalcItem;

// What GetSelectedItems gathers (the view's flags).
namespace Targets {
// The score items of the selected measure-level entries; when a note is
// among them only the notes.
constexpr int Items = 1;
// The selected page objects (only when no note was found).
constexpr int PageObjects = 2;
// The notes of the cursor's voice inside the selected range (only while the
// list is empty).
constexpr int RangeNotes = 4;
// The notes of the cursor's voice at the cursor tick (only while the list is
// empty).
constexpr int CursorNotes = 8;
constexpr int All = 15;
constexpr int NoPageObjects = 13;
} // namespace Targets

// The page no item lowered MinPage to.
constexpr int NoPage = 100000;

// The laid-out page that shows a layout item (a column's or a page's); -1
// when it is not laid out.
int CalcPageIndex(const TQVCalcItem& calc);

// Saves into a frame's step what holds an item, before the item's first
// change: its measure, the column of a column item, the item itself for a
// page object.
void SaveHolder(TQVEditFrame& frame, TQVItem* item);

// The chord partners of a note: the other notes of its grace-note group at
// its tick, or of its measure with its staff/voice byte and tick. Empty for a
// note that is no chord member (view flag bit 0 of the score views clear)
// unless Always.
std::vector<TQVNote*> ChordPartners(const TQVNote& note, bool always = false);

class TQVCommand {
public:
    enum TEnd : uint8_t { EndA, EndB, EndC };

    // Opens the command's frame: refused without an active window or on a
    // protected score. Record: a caller's undo record to write into.
    TQVCommand(TQVScore& score, uint8_t undoKind, TQVUndoRecord* record = nullptr, TEnd end = EndB);
    ~TQVCommand();
    TQVCommand(const TQVCommand&) = delete;
    TQVCommand& operator=(const TQVCommand&) = delete;

    bool Refused() const { return FFrame.Refused(); }
    TQVScore& Score() const { return FScore; }
    // The active window (nil when refused).
    TQVScoreView* View() const { return FFrame.View(); }
    TQVEditFrame& Frame() { return FFrame; }

    // --- targets ---
    // The view's selected score items by Targets flags; lowers MinPage.
    std::vector<TQVItem*> SelectedItems(int flags);
    // The same as layout items.
    std::vector<TQVCalcItem*> SelectedCalcItems(int flags);
    // The walk of the window's selection lists: the score item of every
    // selected measure-level entry, then of every selected page object, each
    // once, lowering MinPage to the entry's page. Entries without a score
    // item (bar lines, measure areas) are reached through WalkEntries.
    std::vector<TQVItem*> WalkSelection();
    // Every selected entry (measure-level entries, then page objects) with
    // its page; visits also entries without a score item.
    void WalkEntries(const std::function<void(TQVCalcItem& entry, int page)>& visit);
    // The cursor fallback: the items of the active measure that start at the
    // cursor tick and pass Accept, in item order. Marks the cursor's page to
    // be taken as MinPage once anything changed.
    std::vector<TQVItem*> CursorItems(const std::function<bool(TQVItem&)>& accept);
    // The notes of the active measure at the cursor tick (all voices); First
    // of a chord only when FirstOfChord (the first of each run of
    // consecutive partners in the item list).
    std::vector<TQVItem*> CursorNotes(bool firstOfChord = false);
    // The notes of the active measure on the cursor's staff and voice at the
    // cursor tick.
    std::vector<TQVItem*> CursorVoiceNotes();

    int MinPage() const { return FMinPage; }
    void LowerMinPage(int page);

    // --- undo and changes ---
    // Saves what holds the item before its first change: its measure, the
    // column of a column item, the item itself for a page object. Counts as
    // a change.
    void Save(TQVItem* item);
    // A change that needs no snapshot (the command's own record keeps it).
    void MarkChanged() { FChanged = true; }
    bool Changed() const { return FChanged; }
    // Ends the command now by its end variant (again: nothing).
    void End();
    void SetEnd(TEnd end) { FEnd = end; }

private:
    TQVScore& FScore;
    TQVEditFrame FFrame;
    TEnd FEnd;
    int FMinPage = NoPage;
    bool FCursorFallback = false;
    bool FChanged = false;
    bool FEnded = false;
};

} // namespace qv
