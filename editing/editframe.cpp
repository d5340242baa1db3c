#include "editing/editframe.h"

#include "model/column.h"
#include "model/item.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/undo.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

namespace qv {

namespace {

// The outermost open frames, one per score at most, of the thread that runs
// the operations.
thread_local std::vector<TQVEditFrame*> OpenFrames;

TQVEditFrame* OpenFrameOf(const TQVScore& score) {
    for (TQVEditFrame* frame : OpenFrames)
        if (&frame->Score() == &score) return frame;
    return nullptr;
}

// The measure or column that holds an item, directly or through the notes,
// rests, groups and marks it is attached to; nil for a page object.
TQVObject* HoldingContainer(const TQVItem& item) {
    for (TQVObject* owner = item.Owner(); owner;) {
        if (dynamic_cast<TQVMeasure*>(owner) || dynamic_cast<TQVColumn*>(owner)) return owner;
        const auto* ownerItem = dynamic_cast<const TQVItem*>(owner);
        if (!ownerItem) return nullptr;
        owner = ownerItem->Owner();
    }
    return nullptr;
}

// The message of the failure being handled.
std::string EditFrameFailureMessage() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

// A failure the frame cannot pass on (its end steps run from the destructor)
// told to the user through the score, with the failure's own message; when
// even that fails, on the error output.
void ReportEditFrameFailure(TQVScore& score) noexcept {
    const std::string message = EditFrameFailureMessage();
    try {
        if (score.OnShowMessage) score.OnShowMessage(message);
    } catch (...) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
}

} // namespace

TQVEditFrame::TQVEditFrame(TQVScore& score, uint8_t undoKind, TQVUndoRecord* record, bool guarded)
    : FScore(score), FCallerRecord(record), FKind(undoKind) {
    FView = score.GetActiveWindow();
    if (!FView || (guarded && score.Protected() && !score.FLoading)) {
        FRefused = true;
        FFinished = true;
        return;
    }
    FOuter = OpenFrameOf(score);
    if (!FOuter) {
        OpenFrames.push_back(this);
        FRegistered = true;
    }
}

TQVEditFrame::~TQVEditFrame() {
    try {
        Finish();
    } catch (...) {
        // The destructor may run while an exception unwinds: a failing end
        // step must not end the program, so it is reported here. Nothing of
        // the undo step is lost with it: every change was saved before it
        // was made (an end step that changes notes saves their measures
        // first, and a save that failed has marked the record), and RunEnd
        // marked the score changed before passing the failure on.
        ReportEditFrameFailure(FScore);
    }
    if (FRegistered) std::erase(OpenFrames, this);
}

bool TQVEditFrame::HasChanges() const {
    return Root().FChanged;
}

TQVUndoRecord* TQVEditFrame::Record() const {
    if (FCallerRecord) return FCallerRecord;
    if (FOuter) return FOuter->Record();
    return FRecord;
}

TQVUndoRecord* TQVEditFrame::Writable() {
    if (FCallerRecord) return FCallerRecord;
    if (FOuter) return FOuter->Writable();
    if (FRecord || FOpenTried) return FRecord;
    FOpenTried = true;
    TQVUndoRecord* newest = FScore.GetUndoRecord(FScore.GetUndoCount() - 1);
    try {
        FRecord = FScore.BeginUndo(FKind);
    } catch (...) {
        // A record that was put on the stack before its OnUndoChanged handler
        // failed still takes this step's entries. Without one the step goes
        // unrecorded, and undo must stop before it.
        TQVUndoRecord* top = FScore.GetUndoRecord(FScore.GetUndoCount() - 1);
        FRecord = top && top != newest && top->Kind == FKind && top->Count == 0 ? top : nullptr;
        if (!FRecord) FScore.UndoRecordFailed(nullptr);
    }
    return FRecord;
}

void TQVEditFrame::RecordFailed() {
    try {
        FScore.UndoRecordFailed(Record());
    } catch (...) {
        ReportEditFrameFailure(FScore);
    }
}

TQVUndoRecord* TQVEditFrame::OpenRecord() {
    if (FRefused) return nullptr;
    Root().FChanged = true;
    return Writable();
}

void TQVEditFrame::Save(TQVObject* object, int index) {
    if (FRefused || !object) return;
    // Measures and columns are items too, but are written whole, once.
    auto* item = dynamic_cast<TQVItem*>(object);
    if (item && !dynamic_cast<TQVMeasure*>(object) && !dynamic_cast<TQVColumn*>(object)) {
        SaveItem(item);
        return;
    }
    Root().FChanged = true;
    try {
        UndoSaveObject(Writable(), object, index);
    } catch (...) {
        // Recording undo never stops the change it is taken for; the step
        // refuses to be undone instead.
        RecordFailed();
    }
}

void TQVEditFrame::SaveItem(TQVItem* item) {
    if (FRefused || !item) return;
    // The replay applies item entries to the page objects of the view
    // style: an item of a measure or column is recorded by its holder's
    // snapshot, never by an item entry.
    if (TQVObject* holder = HoldingContainer(*item)) {
        Save(holder);
        return;
    }
    Root().FChanged = true;
    // Items are written once per record: the list belongs to the frame that
    // holds the record.
    std::vector<const TQVItem*>& saved = FCallerRecord || !FOuter ? FSavedItems : FOuter->FSavedItems;
    if (std::find(saved.begin(), saved.end(), item) != saved.end()) return;
    try {
        TQVUndoRecord* record = Writable();
        if (!record) return;
        saved.push_back(item);
        FScore.UndoSaveItem(record, item);
    } catch (...) {
        RecordFailed();
    }
}

void TQVEditFrame::SaveProperties(uint8_t objectKind, TQVObject* object) {
    if (FRefused || !object) return;
    Root().FChanged = true;
    try {
        FScore.UndoSaveProperties(Writable(), objectKind, object);
    } catch (...) {
        RecordFailed();
    }
}

void TQVEditFrame::SaveOffset(uint8_t kind, int index) {
    if (FRefused) return;
    Root().FChanged = true;
    try {
        FScore.UndoSaveOffset(Writable(), kind, index);
    } catch (...) {
        RecordFailed();
    }
}

void TQVEditFrame::Inserted(TQVObject* measureOrColumn) {
    if (FRefused || !measureOrColumn) return;
    Root().FChanged = true;
    try {
        TQVUndoRecord* record = Writable();
        UndoRecordStructure(record, UndoAction::Insert, measureOrColumn, -1);
        // Undo takes a made measure or column away whole; a snapshot of it
        // would bring it back (snapshots are replayed after the structure
        // entries), so none is written.
        if (record) record->Saved.push_back(measureOrColumn);
    } catch (...) {
        RecordFailed();
    }
}

TQVMeasure* TQVEditFrame::EnsureMeasure(TQVPart& part, int index) {
    if (index < 0) return nullptr;
    const int before = part.GetMeasureCount();
    TQVMeasure* measure = part.EnsureMeasure(index);
    for (int m = before; m < part.GetMeasureCount(); ++m)
        Inserted(part.GetMeasure(m));
    return measure;
}

void TQVEditFrame::Removed(TQVObject* measureOrColumn) {
    if (FRefused || !measureOrColumn) return;
    Root().FChanged = true;
    try {
        UndoRecordStructure(Writable(), UndoAction::Remove, measureOrColumn, -1);
    } catch (...) {
        RecordFailed();
    }
}

void TQVEditFrame::Touched(int page) {
    if (FRefused) return;
    TQVEditFrame& root = Root();
    root.FChanged = true;
    page = std::max(page, 0);
    if (root.FPage < 0 || page < root.FPage) root.FPage = page;
}

void TQVEditFrame::MarkChanged() {
    if (!FRefused) Root().FChanged = true;
}

void TQVEditFrame::HoldRecalculate() {
    if (!FRefused && !Nested()) FHold = true;
}

void TQVEditFrame::Then(std::function<void()> step) {
    if (!FRefused && !Nested() && step) FThen.push_back(std::move(step));
}

void TQVEditFrame::ThenRecalculate() {
    Then([this] {
        if (FScore.OnRecalculate) FScore.OnRecalculate(&FScore);
    });
}

void TQVEditFrame::AfterChanged(std::function<void()> step) {
    if (!FRefused && !Nested() && step) FAfterChanged.push_back(std::move(step));
}

void TQVEditFrame::NoEndSteps() {
    FNoEnd = true;
}

void TQVEditFrame::Finish() {
    if (FFinished) return;
    FFinished = true;
    struct TUnregister {
        TQVEditFrame& Frame;
        ~TUnregister() {
            if (Frame.FRegistered) std::erase(OpenFrames, &Frame);
            Frame.FRegistered = false;
        }
    } unregister{*this};
    if (Nested() || !FChanged || FNoEnd) return;
    RunEnd();
}

void TQVEditFrame::RunEnd() {
    try {
        if (FPage >= 0) {
            const bool held = FScore.FSuppressRecalculate;
            if (FHold) FScore.FSuppressRecalculate = true;
            struct TRestore {
                TQVScore& Score;
                bool Value;
                ~TRestore() { Score.FSuppressRecalculate = Value; }
            } restore{FScore, held};
            FScore.Relayout(FPage, -1, -1);
        }
        for (auto& step : FThen)
            step();
    } catch (...) {
        // The score has changed whatever a later step failed at: it is
        // still repainted and marked modified, then the failure goes on.
        FScore.InvalidateViews();
        FScore.Changed();
        throw;
    }
    FScore.InvalidateViews();
    FScore.Changed();
    for (auto& step : FAfterChanged)
        step();
}

} // namespace qv
