// Playing and recording: starting and stopping the threads, the options they
// read, and the mapping between ticks and milliseconds.
#include "layout/layoutrecords.h"
#include "model/columnlayout.h"
#include "model/bend.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/score.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace qv {

namespace {

// Milliseconds per tick at a tempo (quarters per minute) and a speed in
// percent; both are kept from 0.
double MsPerTick(double tempo, int32_t scale) {
    // At tempo 120 and 100 percent this is 3.90625 ms, so the 128 ticks of a quarter last 500 ms;
    // at 200 percent they last 250 ms.
    return 6e6 / std::max(1.0, tempo) / 128 / std::clamp(scale, 10, 1000);
}

// Equal ends mean that no range is set, wherever they lie, so a range to be played must span at
// least one tick.
bool RangeEmpty(const TQVPlayRange& r) {
    return r.FromMeasure == r.ToMeasure && r.FromTick == r.ToTick;
}

// The time from a column's start to a tick in it, its tempo changes taken in.
double TimeInColumn(const TQVColumnLayout& column, int tick) {
    if (column.TempoChanges.empty()) return tick * column.TickMs;
    double sum = 0;
    int p = 0;
    // An entry's TickMs holds for the ticks before its Tick, and its Hold adds waiting time at
    // that same rate. With one entry at tick 256 of 4 ms and a column rate of 2 ms, tick 384 lies
    // at 256 * 4 + 128 * 2 = 1280 ms. The entries must be in rising tick order.
    for (const TQVTempoEntry& change : column.TempoChanges) {
        if (tick < change.Tick) return sum + (tick - p) * change.TickMs;
        sum += (change.Tick + change.Hold - p) * change.TickMs;
        p = change.Tick;
    }
    // After the last change the column's own rate takes over; a change at the very end of the
    // column leaves nothing to add.
    if (p < column.Length) sum += (tick - p) * column.TickMs;
    return sum;
}

// The tick of a column reached a time after its start (the inverse of
// TimeInColumn).
int TickAtTime(const TQVColumnLayout& column, double rest) {
    int p = 0;
    for (const TQVTempoEntry& change : column.TempoChanges) {
        // The stretch before this change outlasts the time left, so the tick lies within it. For
        // the column above, 1280 ms uses up 1024 in the first stretch, and the other 256 at 2 ms
        // give tick 256 + 128 = 384. A rate of 0 stays at the stretch's start instead of dividing
        // by it.
        if ((change.Tick - p) * change.TickMs > rest)
            return p + (change.TickMs > 0 ? static_cast<int>(std::trunc(rest / change.TickMs)) : 0);
        rest -= (change.Tick + change.Hold - p) * change.TickMs;
        p = change.Tick;
    }
    return p + (column.TickMs > 0 ? static_cast<int>(std::trunc(rest / column.TickMs)) : 0);
}

// Joins and frees a thread that has ended by itself.
void ReapFinished(std::unique_ptr<TQVSequencerThread>& thread) {
    // A thread still running is left alone, so this does not wait for one that is at work.
    if (thread && thread->Finished()) {
        thread->Join();
        thread.reset();
    }
}

} // namespace

// --- starting and stopping --------------------------------------------------------------

void TQVWindow::StartPlay() {
    if (!Score()) return;
    // Must come before the test below, or a thread that ended by itself would keep its pointer and
    // block every new start.
    ReapFinished(FPlayThread);
    if (FPlaying || FPlayThread) return;
    if (!RangeEmpty(FPlayRange))
        SetCursorMeasureTick(FPlayRangePiece, FPlayRange.FromMeasure, FPlayRange.FromTick, false);
    else if (FSelCount > 1)
        SetCursorMeasureTick(FSelFirst.Piece, FSelFirst.Measure, FSelFirst.Tick, false);
    // Noted after the jump to the range or the selection, so a later stop returns to that start
    // and not to where the cursor stood before.
    FReturnPos = {FCursorPiece, FCursorMeasure, FCursorTick};
    // Read at the cursor, which is why the cursor had to move first. A tempo below 1 is raised to
    // 1.
    FPlayTempo = std::max(1, GetTempoAtCursor());
    FMsPerTick = MsPerTick(FPlayTempo, FTempoScale);
    FPlayThread = CreateSequencerThread(TQVSequencerKind::skPlay, *this);
    // The flags and the rate are set before Start, so the thread finds them ready and they need no
    // lock yet.
    FPlaying = true;
    FPlayRepaint = true;
    FPlayThread->Start();
}

// Works like StartPlay but neither moves the cursor nor notes a return position.
void TQVWindow::StartRecord() {
    if (!Score()) return;
    ReapFinished(FRecordThread);
    if (FRecording || FRecordThread) return;
    FRecordMsPerTick = MsPerTick(std::max(1, GetTempoAtCursor()), FTempoScale);
    FRecordThread = CreateSequencerThread(TQVSequencerKind::skRecord, *this);
    FRecording = true;
    FRecordThread->Start();
}

// Must not be called with the play or record lock held: Join waits for the thread, and the thread
// could be waiting for that lock. With stay set the cursor remains where playing or recording left
// it.
void TQVWindow::StopPlayRecord(bool stay) {
    if (FPlaying) {
        // Cleared before the join, because Join blocks and nothing after it could still tell the
        // thread to stop.
        FPlaying = false;
        if (FPlayThread) FPlayThread->Join();
        FPlayThread.reset();
    } else if (FRecording) {
        FRecording = false;
        if (FRecordThread) FRecordThread->Join();
        FRecordThread.reset();
        TQVScore* score = Score();
        // The rests are filled and the page laid out only after the join, when the record thread
        // can no longer change the measure. A window being destroyed skips this.
        if (FRecordRealTime && score && !FDestroying) {
            if (TQVMeasure* measure = GetCurrentMeasure()) measure->FillRests(false, 0, false, -1, false);
            score->Relayout(FCursorPage, -1, -1);
            score->InvalidateViews();
        }
    }
    // A thread that ended by itself is left for here or the next start.
    ReapFinished(FPlayThread);
    ReapFinished(FRecordThread);
    if (!stay && FReturnPos.Measure >= 0 && !FDestroying)
        SetCursorMeasureTick(FReturnPos.Piece, FReturnPos.Measure, FReturnPos.Tick, false);
    // A measure of -1 marks the position as used, so a second stop does not move the cursor again.
    FReturnPos.Measure = -1;
}

bool TQVWindow::HoldPlay() {
    // Copied before the base call, since a stop sets the measure of FReturnPos to -1. It is kept
    // only if the hold succeeds.
    const TQVScorePos back = FReturnPos;
    if (!TQVScoreView::HoldPlay()) return false;
    FHeldReturnPos = back;
    return true;
}

void TQVWindow::ResumePlay() {
    StartPlay();
    // StartPlay has just noted the place of resuming; the position from before the hold replaces
    // it, so the final stop goes back to where playing first began.
    if (FPlaying) FReturnPos = FHeldReturnPos;
    FHeldReturnPos.Measure = -1;
}

void TQVWindow::DoStopPlay() {
    // The play thread calls this with the play lock held: what touches the
    // window or the host runs later on the main thread.
    if (FFollowing || FUpdateLocked) return;
    FPlayRepaint = true;
    const bool toRange = !RangeEmpty(FPlayRange);
    // The range is copied by value, because it may have changed by the time the queued call runs.
    // With this window as its context, Qt drops the call if the window is destroyed first.
    const TQVScorePos start{FPlayRangePiece, FPlayRange.FromMeasure, FPlayRange.FromTick};
    QMetaObject::invokeMethod(
        this,
        [this, toRange, start] {
            if (OnStopPlay) OnStopPlay();
            if (toRange) SetCursorMeasureTick(start.Piece, start.Measure, start.Tick, false);
        },
        Qt::QueuedConnection);
}

// --- options -----------------------------------------------------------------------

void TQVWindow::SetTempoScale(int32_t percent) {
    percent = std::clamp(percent, 10, 1000);
    if (percent == FTempoScale) return;
    // When nothing plays, storing the value is enough, as StartPlay works out the rate. During
    // play the rate must be renewed here, together with the scale and under one lock.
    if (!FPlaying) {
        FTempoScale = percent;
        return;
    }
    std::lock_guard lock(FPlayLock);
    FTempoScale = percent;
    FPlayTempo = std::max(1, GetTempoAtCursor());
    FMsPerTick = MsPerTick(FPlayTempo, FTempoScale);
}

void TQVWindow::SetTone(int32_t value) {
    if (value == FTone) return;
    if (!FPlaying) {
        FTone = value;
        return;
    }
    std::lock_guard lock(FPlayLock);
    // Status 0xB0 with controller 120 is the MIDI message All Sound Off, sent below to each of the
    // 16 channels while the lock is still held.
    FTone = value;
    // Every later key moves: whatever sounds on any channel is cut.
    if (OnPlayShort)
        for (uint8_t channel = 0; channel < 16; ++channel)
            OnPlayShort(static_cast<TQVScoreView*>(this), static_cast<uint8_t>(0xB0 | channel), 120, 0, -1, 0,
                        true);
}

int32_t TQVWindow::GetChannelTone(uint8_t channel) const {
    // Channel 9, counted from 0, is the percussion channel of General MIDI, where a key selects an
    // instrument and must not be shifted.
    return channel == 9 ? 0 : FTone;
}

namespace {

// Stores an option, under the lock while the thread it guards runs.
template <typename T>
void StoreLocked(const std::atomic<bool>& running, std::recursive_mutex& lock, T& field, T value) {
    // T is deduced from both field and value, so their types must match exactly for a call to
    // compile.
    if (!running) {
        field = value;
        return;
    }
    std::lock_guard guard(lock);
    field = value;
}

} // namespace

void TQVWindow::SetPlayMetronome(bool value) {
    StoreLocked(FPlaying, FPlayLock, FPlayMetronome, value);
}
void TQVWindow::SetConductor(bool value) {
    StoreLocked(FPlaying, FPlayLock, FConductor, value);
}

// Both threads use this option, so the lock follows the one that is running; with neither running
// the value is stored directly.
void TQVWindow::SetMetronomeSize(bool value) {
    if (FRecording)
        StoreLocked(FRecording, FRecordLock, FMetronomeSize, value);
    else
        StoreLocked(FPlaying, FPlayLock, FMetronomeSize, value);
}

void TQVWindow::SetScoreFollowing(bool value) {
    StoreLocked(FRecording, FRecordLock, FScoreFollowing, value);
}
void TQVWindow::SetRecordTrim(bool value) {
    StoreLocked(FRecording, FRecordLock, FRecordTrim, value);
}
void TQVWindow::SetRecordSmoothing(bool value) {
    StoreLocked(FRecording, FRecordLock, FRecordSmoothing, value);
}
void TQVWindow::SetRecordMetronome(bool value) {
    StoreLocked(FRecording, FRecordLock, FRecordMetronome, value);
}
void TQVWindow::SetRecordSplitPoint(uint8_t value) {
    StoreLocked(FRecording, FRecordLock, FRecordSplitPoint, value);
}

void TQVWindow::SetRecordRealTime(bool value) {
    // The lock is built unlocked and taken only while recording. It then covers both writes, so
    // the thread cannot see the option off with an old state.
    std::unique_lock<std::recursive_mutex> guard(FRecordLock, std::defer_lock);
    if (FRecording) guard.lock();
    FRecordRealTime = value;
    if (!value) FRealTimeState = 0;
}

void TQVWindow::SetPlayRecord(bool value) {
    std::unique_lock<std::recursive_mutex> guard(FRecordLock, std::defer_lock);
    if (!FRecording) {
        FPlayRecord = value;
        return;
    }
    guard.lock();
    FPlayRecord = value;
    // Switching on needs nothing more; only switching off leaves notes sounding that have to be
    // ended.
    if (value) return;
    // Each held note ends as it began (channel, key, device) and leaves the
    // list, so the record thread does not end it a second time.
    for (size_t i = FHeldNotes.size(); i-- > 0;) {
        // A copy, not a reference, because the entry is erased before its values are used. The
        // loop runs backwards, so an erase does not shift the entries still to be visited; types
        // other than 20 and 22 stay in the list.
        const THeldNote held = FHeldNotes[i];
        if (held.Type != 20 && held.Type != 22) continue;
        FHeldNotes.erase(FHeldNotes.begin() + static_cast<std::ptrdiff_t>(i));
        if (auto* note = dynamic_cast<TQVNote*>(held.Item)) note->FSounding = false;
        if (OnPlayShort)
            OnPlayShort(static_cast<TQVScoreView*>(this), static_cast<uint8_t>(0x80 | (held.Channel & 15)),
                        held.Key, 0, held.Device, held.Instrument, true);
    }
}

// --- the record thread's values ----------------------------------------------------------

namespace {

int32_t ReadRecordValue(const std::atomic<bool>& recording, std::recursive_mutex& lock,
                        const int32_t& field) {
    // Gives 0 when nothing is recorded, so a caller cannot tell that from a true value of 0
    // without asking whether recording runs.
    if (!recording) return 0;
    std::lock_guard guard(lock);
    return field;
}

} // namespace

int32_t TQVWindow::GetRecordRealTimeState() {
    if (!FRecording) return 0;
    std::lock_guard guard(FRecordLock);
    return FRealTimeState;
}
int32_t TQVWindow::GetRecordClock() {
    return ReadRecordValue(FRecording, FRecordLock, FRecordClock);
}
int32_t TQVWindow::GetRecordTick() {
    return ReadRecordValue(FRecording, FRecordLock, FRecordTick);
}
int32_t TQVWindow::GetRecordMeasure() {
    return ReadRecordValue(FRecording, FRecordLock, FRecordMeasure);
}

// --- ticks and milliseconds --------------------------------------------------------------

double TQVWindow::GetTimeAt(int piece, int measure, int tick) const {
    const TQVScore* score = Score();
    if (!score || piece < 0 || piece >= score->GetPieceCount()) return 0;
    const TQVPiece* p = score->GetPiece(piece);
    // The measure is checked against both the count in use and the real size of the list, as the
    // two are kept separately.
    if (!p || measure < 0 || measure >= p->FCalcColumnCount ||
        measure >= static_cast<int>(p->ColumnLayouts().size()))
        return 0;
    const TQVColumnLayout* column = p->ColumnLayouts()[measure].get();
    if (!column) return 0;
    return column->StartTime + TimeInColumn(*column, tick);
}

// Searches from the last piece and entry back, so among entries with one start time the last wins.
// With entries at 0, 2000 and 4000 ms, 2500 finds the second and 500 ms into its column. A time
// before every entry leaves the position as it was.
void TQVWindow::SeekTime(double time) {
    const TQVScore* score = Score();
    if (!score) return;
    std::unique_lock<std::recursive_mutex> guard(FPlayLock, std::defer_lock);
    if (FPlaying) guard.lock();
    for (int b = score->GetPieceCount() - 1; b >= 0; --b) {
        const TQVPiece* piece = score->GetPiece(b);
        if (!piece) continue;
        const int count = std::min<int>(piece->FPlayEntryCount, static_cast<int>(piece->FPlayEntries.size()));
        for (int e = count - 1; e >= 0; --e) {
            const TQVPlayEntry& entry = piece->FPlayEntries[e];
            if (entry.StartTime > time) continue;
            FPlayPiece = b;
            // This is an index into the play entries, not a column; the column is looked up
            // through the entry.
            FPlayMeasure = e;
            const int c = entry.Column;
            const TQVColumnLayout* column = c >= 0 && c < static_cast<int>(piece->ColumnLayouts().size())
                                                ? piece->ColumnLayouts()[c].get()
                                                : nullptr;
            FPlayTick = column ? TickAtTime(*column, time - entry.StartTime) : 0;
            return;
        }
    }
}

int64_t TQVWindow::TimeOffsetToTicks(int piece, int measure, double offset, int tick) const {
    const TQVScore* score = Score();
    // A NaN or infinite offset is turned away here, since the casts to integers further down would
    // be undefined for it.
    if (!score || piece < 0 || piece >= score->GetPieceCount() || !std::isfinite(offset)) return 0;
    const TQVPiece* p = score->GetPiece(piece);
    if (!p) return 0;
    const auto& columns = p->ColumnLayouts();
    const int count = std::min<int>(p->FCalcColumnCount, static_cast<int>(columns.size()));
    if (measure < 0 || measure >= count || !columns[measure]) return 0;
    const TQVColumnLayout& given = *columns[measure];
    const double end = given.StartTime + TimeInColumn(given, tick) + offset;
    // The last column whose start the end passes, columns of one start time
    // (not played) stepping no further.
    int c = measure;
    // An end exactly on the next column's start stays in the earlier column. The walk goes only
    // forward, so with a negative offset the given column is kept and the time left may be
    // negative.
    while (c + 1 < count && columns[c + 1] && end > columns[c + 1]->StartTime &&
           columns[c + 1]->StartTime != columns[c]->StartTime)
        ++c;
    const TQVColumnLayout& column = *columns[c];
    double rest = end - column.StartTime;
    int64_t ticks = 0;
    // Whole passes of the column beyond its first (a column the end runs past).
    if (column.DurationMs > 0 && rest > column.DurationMs) {
        // With 5000 ms left in a column of 2000, ceil(2.5) - 1 = 2 whole passes are taken off and
        // 1000 ms remain for TickAtTime. The cap of 1e12 keeps the cast to 64 bits in range.
        const double passes = std::min(std::ceil(rest / column.DurationMs) - 1, 1e12);
        rest -= passes * column.DurationMs;
        ticks += static_cast<int64_t>(passes) * column.Length;
    }
    ticks += TickAtTime(column, rest);
    // Turns the place found into a distance from the given one. With columns of 512 ticks and 2000
    // ms, tick 256 of the first plus 1500 ms ends at tick 128 of the second: 128 + 512 - 0 - 256 =
    // 384.
    return ticks + int64_t{column.StartTick} - int64_t{given.StartTick} - tick;
}

void TQVWindow::SetPlayRangeToChord() {
    const TQVPiece* piece = GetCurrentPiece();
    const TQVColumnLayout* column = piece ? ColumnLayoutAt(piece, FCursorMeasure) : nullptr;
    if (!column) return;
    // At least one tick long, so the range does not count as empty even when no note starts at the
    // cursor. Notes from tick 128 that end at 256 and 384 give the range 128 to 384.
    int end = FCursorTick + 1;
    const size_t count = std::min<size_t>(column->ItemCount, column->Items.size());
    for (size_t i = 0; i < count; ++i) {
        const TQVCalcItem* item = column->Items[i].get();
        const auto* note = item && item->Tick == FCursorTick ? dynamic_cast<const TQVNote*>(item->Item) : nullptr;
        if (!note || note->ItemType() != itNote) continue;
        const TQVObject* owner = note->Owner();
        if (const auto* group = dynamic_cast<const TQVItem*>(owner); group && group->ItemType() == itGraceGroup)
            continue;
        // The note's sounding end, dots and tuplets counted.
        end = std::max(end, MeasureItem::EndOf(note));
        for (int k = 0; k < note->GetChildCount(); ++k) {
            const TQVItem* child = note->GetChild(k);
            if (!child || child->ItemType() != itEffect) continue;
            // An effect on the note may reach past its end, and the range then takes it in.
            end = std::max(end, child->Data().I16(EffectRec::Start) + child->Data().I16(EffectRec::Length));
        }
    }
    FPlayRangePiece = FCursorPiece;
    FPlayRange = {FCursorMeasure, FCursorTick, FCursorMeasure, end};
}

double TQVWindow::GetPositionTime() {
    const TQVScore* score = Score();
    if (!score) return 0;
    // At rest the cursor is the position; during play and in the real-time style it is the play
    // position, which is read under the play lock while the thread runs.
    if (!FPlaying && Style != TQVWindowStyle::wsRealTime)
        return GetTimeAt(FCursorPiece, FCursorMeasure, FCursorTick);
    std::unique_lock<std::recursive_mutex> guard(FPlayLock, std::defer_lock);
    if (FPlaying) guard.lock();
    if (FPlayPiece < 0 || FPlayPiece >= score->GetPieceCount()) return 0;
    const TQVPiece* piece = score->GetPiece(FPlayPiece);
    if (!piece || FPlayMeasure < 0 || FPlayMeasure >= piece->FPlayEntryCount ||
        FPlayMeasure >= static_cast<int>(piece->FPlayEntries.size()))
        return 0;
    const TQVPlayEntry& entry = piece->FPlayEntries[FPlayMeasure];
    const int c = entry.Column;
    const TQVColumnLayout* column = c >= 0 && c < static_cast<int>(piece->ColumnLayouts().size())
                                        ? piece->ColumnLayouts()[c].get()
                                        : nullptr;
    // The start comes from the entry and not from the column, since it is the entry's place in
    // playing order that counts. SeekTime makes the opposite conversion.
    return column ? entry.StartTime + TimeInColumn(*column, FPlayTick) : entry.StartTime;
}

double TQVWindow::GetTotalTime() {
    const TQVScore* score = Score();
    if (!score) return 0;
    std::unique_lock<std::recursive_mutex> guard(FPlayLock, std::defer_lock);
    if (FPlaying) guard.lock();
    const int index = FPlaying || Style == TQVWindowStyle::wsRealTime ? FPlayPiece : FCursorPiece;
    if (index < 0 || index >= score->GetPieceCount()) return 0;
    const TQVPiece* piece = score->GetPiece(index);
    if (!piece) return 0;
    if (!piece->Separate()) return score->FPlayTime;
    // A piece placed apart runs its own time from its first entry on.
    const double first =
        piece->FPlayEntryCount > 0 && !piece->FPlayEntries.empty() ? piece->FPlayEntries[0].StartTime : 0;
    return piece->FStartTime - first;
}

// --- following the play and record position -------------------------------------------------

int TQVWindow::PageStartingBefore(const TQVScore& score, int piece, int measure, int from) {
    // A page counts when its first system begins at or before the position. Empty pages and pages
    // with a separate piece are passed over.
    auto starts = [&](int p) {
        const TQVCalcPage* page = LaidOutPage(score, p);
        if (!page || PageHoldsSeparatePiece(*page) || page->SystemCount == 0 || page->Systems.empty())
            return false;
        const TQVCalcSystem& first = *page->Systems[0];
        const int firstPiece = first.Piece ? score.IndexOfPiece(first.Piece) : 0;
        return firstPiece < piece || (firstPiece == piece && first.FirstColumn <= measure);
    };
    const int count = LaidOutPageCount(score);
    // A negative from gives the last such page, otherwise the first one at or after from. With
    // pages starting at measures 0, 10 and 20, measure 15 gives page 1; from page 1 on, measure 9
    // gives -1 and measure 10 gives page 1.
    if (from < 0) {
        for (int p = count - 1; p >= 0; --p)
            if (starts(p)) return p;
    } else {
        for (int p = from; p < count; ++p)
            if (starts(p)) return p;
    }
    return -1;
}

void TQVWindow::FollowPlayPosition() {
    TQVScore* score = Score();
    if (!score) return;
    auto scrollToCursor = [this] {
        // While this is set DoStopPlay returns at once. It has to be cleared on an exception too,
        // or later stops would be ignored.
        FFollowing = true;
        try {
            ScrollCursorIntoView(-1, true);
        } catch (...) {
            FFollowing = false;
            throw;
        }
        FFollowing = false;
        UpdateRuleMarkers();
        SetCursorShown(true);
    };
    auto turnTo = [this](int page) {
        // A result of -1 from the page searches means that no page was found, and the present one
        // is kept.
        if (page < 0 || page == FCursorPage) return;
        const int old = FCursorPage;
        FCursorPage = page;
        LayoutStatusButtons();
        UpdateStatusButtons();
        InvalidateRuleOnPageTurn(old);
    };
    auto ownPage = [](const TQVPiece& piece) {
        const int n = piece.Data().U16(PieceRec::StartPage);
        // StartPage counts from 1 and 0 means none: 3 gives page index 2, and 0 gives -1, which
        // turnTo ignores.
        return n > 0 ? n - 1 : -1;
    };

    if (FPlaying) {
        std::unique_lock<std::recursive_mutex> guard(FPlayLock, std::defer_lock);
        const TQVPiece* piece =
            FPlayPiece >= 0 && FPlayPiece < score->GetPieceCount() ? score->GetPiece(FPlayPiece) : nullptr;
        if (piece && FPlayMeasure >= 0 && FPlayMeasure < piece->FPlayEntryCount &&
            FPlayMeasure < static_cast<int>(piece->FPlayEntries.size())) {
            guard.lock();
            // Taken together under the lock, so piece, column and tick belong to one moment. The
            // column comes from the entry, because the cursor counts columns and not play entries.
            const int b = FPlayPiece, d = piece->FPlayEntries[FPlayMeasure].Column, e = FPlayTick;
            if (b != FCursorPiece || d != FCursorMeasure || e != FCursorTick) {
                SetCursorShown(false);
                FCursorMeasure = d;
                FCursorTick = e;
                if (b != FCursorPiece) {
                    FCursorPiece = b;
                    DoActiveChanged(GetCurrentVoice());
                }
                turnTo(piece->Separate() ? ownPage(*piece) : PageStartingBefore(*score, b, d, -1));
                scrollToCursor();
            }
        }
        if (FPlayRepaint && FShowPlayback) {
            InvalidateView();
            // One repaint answers one request; without the reset each call would redraw the whole
            // view.
            FPlayRepaint = false;
        }
        return;
    }
    if (!FRecording) return;
    std::lock_guard guard(FRecordLock);
    if (FRecordMeasure == FCursorMeasure && FRecordTick == FCursorTick) return;
    // The measure being left gets its rests before FCursorMeasure changes, since GetCurrentMeasure
    // goes by the cursor.
    if (FRecordMeasure != FCursorMeasure)
        if (TQVMeasure* measure = GetCurrentMeasure()) measure->FillRests(false, 0, false, -1, false);
    SetCursorShown(false);
    FCursorMeasure = FRecordMeasure;
    FCursorTick = FRecordTick;
    const TQVPiece* piece = GetCurrentPiece();
    if (piece && piece->Separate()) {
        turnTo(ownPage(*piece));
    } else {
        const TQVCalcPage* current = LaidOutPage(*score, FCursorPage);
        // Searches only from the next page on, so recording turns pages forward. A cursor page
        // that holds a separate piece is not turned.
        if (!current || !PageHoldsSeparatePiece(*current))
            turnTo(PageStartingBefore(*score, FCursorPiece, FCursorMeasure, FCursorPage + 1));
    }
    scrollToCursor();
}

} // namespace qv
