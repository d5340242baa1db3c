// The frame every editing operation runs in: refusal, one undo step, and the
// end steps (relayout, repaint, Changed, then the operation's own steps).
//
//     TQVEditFrame frame(score, UndoKind::InsertMark);
//     if (frame.Refused()) return nullptr;
//     frame.Save(measure);               // before the measure's first change
//     ... change the measure ...
//     frame.Touched(view->FCursorPage);  // relayout from this page at the end
//     frame.Then([&] { score.UpdateVelocities(column, 0); });
//     frame.Finish();                    // or let the destructor do it
//
// Refusal. Without an active window the frame is refused. A guarded frame
// (the default) is also refused on a protected score (TQVScore::Protected,
// silently: callers that face the user ask IsProtected first), except while
// the score is being read (FLoading). Recomputed playback data (velocities,
// effects, swing) opens unguarded frames. A refused frame does nothing: its
// writers, Touched and Finish are no-ops.
//
// Undo. The record is opened by the first snapshot (Save, SaveItem,
// SaveProperties, SaveOffset, Inserted, Removed, OpenRecord), never earlier,
// with the kind the outermost frame was made with; an operation that writes
// nothing and touches nothing leaves no record. Each measure, column or item
// is written once per step, however often it is saved. Exceptions raised while
// the record is opened (no memory, a failing OnUndoChanged handler) or an
// entry is written are swallowed: the edit goes on, and the step's record is
// marked incomplete (without a record, the newest one on the undo stack), so
// that undo refuses it with a message instead of giving back half the edit
// (TQVScore::UndoRecordFailed). While undo is suspended no record opens, but
// changes still count.
//
// Nesting. A frame made for a score while another frame of that score is
// open on the same thread joins it: its snapshots go into the outer record
// (opened with the outer kind), its Touched pages and changes are handed to
// the outer frame, and its own end steps (Then, AfterChanged, HoldRecalculate)
// are dropped: relayout, repaint, Changed, velocities and swing are the
// outermost operation's. A frame given a caller's record (the record argument
// of the services, e.g. ApplySwing's) writes into that record and is nested
// too: the caller runs the end steps. A frame opened during the outer frame's
// end steps (ApplySwing as a Then step) still writes into the outer record.
//
// End (Finish, or the destructor when Finish was not called; outermost frame
// only, and only when something changed): relayout from the lowest page
// Touched (with FSuppressRecalculate set around it after HoldRecalculate),
// the Then steps in the order given, repaint of every view, TQVScore::Changed,
// then the AfterChanged steps. When the relayout or a Then step fails, the
// views are still repainted and Changed raised before the failure goes on.
// Finish may throw what a step throws; the destructor swallows every
// exception (it may run while one unwinds). The undo step loses nothing by
// that: a Then step that changes the score saves what it changes first.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

class TQVItem;
class TQVMeasure;
class TQVObject;
class TQVPart;
class TQVScore;
class TQVScoreView;
class TQVUndoRecord;

class TQVEditFrame {
public:
    // Opens the frame of an operation whose undo step has Kind (UndoKind).
    // Record: a caller's record to write into (the frame is then nested);
    // Guarded: refuse on a protected score.
    TQVEditFrame(TQVScore& score, uint8_t undoKind, TQVUndoRecord* record = nullptr, bool guarded = true);
    ~TQVEditFrame();
    TQVEditFrame(const TQVEditFrame&) = delete;
    TQVEditFrame& operator=(const TQVEditFrame&) = delete;

    // No active window, or a guarded frame on a protected score.
    bool Refused() const { return FRefused; }
    // Joined an outer frame or a caller's record: the end steps are not ours.
    bool Nested() const { return FOuter != nullptr || FCallerRecord != nullptr; }
    TQVScore& Score() const { return FScore; }
    // The active window (nil when refused for want of one).
    TQVScoreView* View() const { return FView; }
    // Something was saved, touched or marked changed in this step so far
    // (of a nested frame: in the whole step).
    bool HasChanges() const;
    // The step's record; nil until it is opened (or when it could not be).
    TQVUndoRecord* Record() const;
    // Opens the step's record now and counts as a change; nil while undo is
    // suspended or when the record could not be opened.
    TQVUndoRecord* OpenRecord();

    // Snapshot writers: call each before the object's first change. Save
    // takes a measure or a column (Index: the index to write, -1 its own), an
    // item, or a voice, staff, part or piece (their stream; for the kinds that
    // add them, their place only). Each counts as a change. Only page objects
    // get item entries: an item held by a measure or column (also through the
    // note or mark it is attached to) is recorded by that measure's or
    // column's snapshot.
    void Save(TQVObject* object, int index = -1);
    void SaveItem(TQVItem* item);
    // The settings of a voice, staff, part, piece or the score (ObjectKind).
    void SaveProperties(uint8_t objectKind, TQVObject* object);
    // One layout value (LayoutValueKind) at an index.
    void SaveOffset(uint8_t kind, int index);
    // Structure entries: a measure or column just inserted, or one about to
    // be removed. Undo takes an inserted one away whole: no snapshot of it is
    // written into the step afterwards (Save passes over it).
    void Inserted(TQVObject* measureOrColumn);
    void Removed(TQVObject* measureOrColumn);
    // The measure of a part at an index (nil for a negative one), the
    // measures appended to reach it recorded as inserted.
    TQVMeasure* EnsureMeasure(TQVPart& part, int index);

    // The change needs a relayout from this page (the lowest asked for wins;
    // a negative page counts as 0). Counts as a change.
    void Touched(int page);
    // A change that needs no relayout (still repaint and Changed).
    void MarkChanged();
    // The relayout runs with FSuppressRecalculate set; the operation fires
    // OnRecalculate itself in a Then step (ThenRecalculate).
    void HoldRecalculate();
    // End steps after the relayout, in the order given (velocities, swing,
    // OnRecalculate, clearing rest marks ...), and after Changed.
    void Then(std::function<void()> step);
    void ThenRecalculate();
    void AfterChanged(std::function<void()> step);
    // The frame records undo only: its end runs no relayout, repaint, Changed
    // or steps (recomputed playback data such as swing, whose callers run
    // their own end).
    void NoEndSteps();

    // Runs the end steps once (see above); later calls do nothing.
    void Finish();

private:
    TQVScore& FScore;
    TQVScoreView* FView = nullptr;
    TQVEditFrame* FOuter = nullptr; // the outermost frame joined
    TQVUndoRecord* FCallerRecord = nullptr;
    uint8_t FKind;
    bool FRefused = false;
    bool FFinished = false;
    bool FRegistered = false;
    // Outermost frame's state.
    TQVUndoRecord* FRecord = nullptr;
    bool FOpenTried = false;
    bool FChanged = false;
    bool FHold = false;
    bool FNoEnd = false;
    int FPage = -1;
    std::vector<const TQVItem*> FSavedItems;
    std::vector<std::function<void()>> FThen;
    std::vector<std::function<void()>> FAfterChanged;

    TQVEditFrame& Root() { return FOuter ? *FOuter : *this; }
    // A snapshot or structure entry of this step failed.
    void RecordFailed();
    const TQVEditFrame& Root() const { return FOuter ? *FOuter : *this; }
    // The record to write into, opened on first use; nil when none can be.
    TQVUndoRecord* Writable();
    void RunEnd();
};

} // namespace qv
