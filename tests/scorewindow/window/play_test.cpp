// Play and record state: the tempo and tone options, the mapping between
// ticks and milliseconds, starting and stopping with fake sequencer threads.
#include <gtest/gtest.h>

#include "model/bend.h"
#include "model/columnlayout.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "scorewindow/sequencer.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <QCoreApplication>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// Drives a real window through play and record while its sequencer threads are replaced by fakes,
// and checks cursor, timing, sent messages and thread lifetimes. PlayWindow installs a factory, so
// StartPlay builds a FakePlayThread that shares FPlaying and FPlayLock with the window. That
// thread runs until FPlaying clears, or ends by itself and calls DoStopPlay, whose report waits in
// Qt's event queue until the test calls processEvents. Tests therefore set the thread options
// before StartPlay, and wait for the thread to finish before they process events.
struct MidiMessage {
    uint8_t Status, Data1, Data2;
    int Device;
    bool operator==(const MidiMessage&) const = default;
};

// What the fake threads did, kept beyond their lives.
struct ThreadLog {
    std::atomic<int> Created{0};
    // Counts calls to Join, so a thread that is only waited for in its destructor shows up in
    // Destroyed but not here.
    std::atomic<int> Joined{0};
    std::atomic<int> Destroyed{0};
};

// A play thread that either waits for its stop flag or, when EndsItself,
// moves the play position, ends playback and reports it as the real thread
// does: from its own thread, with the play lock held.
class FakePlayThread : public TQVSequencerThread {
public:
    // The ending mode is copied, while the log and mayEnd are held by reference: both must outlive
    // the thread, and mayEnd can still be changed after the start.
    FakePlayThread(TQVWindow& window, bool endsItself, ThreadLog& log, const std::atomic<bool>& mayEnd)
        : FWindow(window), FEndsItself(endsItself), FLog(log), FMayEnd(mayEnd) {}
    // Destroying a std::thread that is still joinable terminates the program, so the destructor
    // joins if nobody has. It would hang here if the thread were still waiting for FPlaying to
    // clear.
    ~FakePlayThread() override {
        if (FThread.joinable()) FThread.join();
        ++FLog.Destroyed;
    }
    // The lambda works on this object's members, so the object has to stay alive until the thread
    // is joined.
    void Start() override {
        FThread = std::thread([this] {
            if (FEndsItself) {
                while (!FMayEnd)
                    std::this_thread::yield();
                // Whoever joins this thread must not hold FPlayLock, or both sides wait for each
                // other. The lock's scope ends with this branch, so it is free again before
                // FFinished is set.
                std::lock_guard lock(FWindow.FPlayLock);
                FWindow.FPlayMeasure = 2;
                FWindow.FPlayTick = 64;
                FWindow.FPlayRepaint = true;
                FWindow.FPlaying = false;
                // Called after FPlaying is cleared and before FFinished is set, so a test that
                // sees Finished() knows that the end has already been reported.
                FWindow.DoStopPlay();
            } else {
                while (FWindow.FPlaying)
                    std::this_thread::yield();
            }
            FFinished = true;
        });
    }
    void Join() override {
        // The count goes up even when there is nothing left to join; the joinable test makes a
        // repeated Join or the later destructor harmless.
        ++FLog.Joined;
        if (FThread.joinable()) FThread.join();
    }
    bool Finished() const override { return FFinished; }

private:
    TQVWindow& FWindow;
    bool FEndsItself;
    ThreadLog& FLog;
    const std::atomic<bool>& FMayEnd;
    std::thread FThread;
    std::atomic<bool> FFinished{false};
};

// A window at tempo 120 whose play threads are fakes; it records the MIDI
// messages the window sends.
struct PlayWindow : WindowFixture {
    ThreadLog log;
    // Read by the factory when it creates a thread, so it takes effect only if set before
    // StartPlay.
    bool endsItself = false;
    // A thread that ends by itself waits for this first.
    std::atomic<bool> mayEnd{true};
    std::vector<MidiMessage> sent;
    // The thread on which each OnStopPlay call ran, which lets a test tell a queued report from a
    // direct call.
    std::vector<std::thread::id> stopThreads;

    PlayWindow() : WindowFixture("systems", 0, 800, 600) {
        score.GetPiece(0)->SetTempo(120);
        SetSequencerFactory(
            [this](TQVSequencerKind kind, TQVScoreView& view) -> std::unique_ptr<TQVSequencerThread> {
                // Other kinds, such as the record thread, get null and are not counted in the log.
                if (kind != TQVSequencerKind::skPlay) return nullptr;
                ++log.Created;
                return std::make_unique<FakePlayThread>(dynamic_cast<TQVWindow&>(view), endsItself, log, mayEnd);
            });
        window->OnPlayShort = [this](void*, uint8_t status, uint8_t d1, uint8_t d2, int device, int, bool) {
            sent.push_back({status, d1, d2, device});
        };
        window->OnStopPlay = [this] { stopThreads.push_back(std::this_thread::get_id()); };
    }
    // The window has to go first: its thread refers to log and mayEnd, and these members would be
    // destroyed before the base class's host. Resetting the host again is harmless for tests that
    // have already done so.
    ~PlayWindow() {
        host.reset();
        SetSequencerFactory(nullptr);
    }
    // Measures here count from 0, and the range always lies in piece 0.
    void SetRange(int fromMeasure, int fromTick, int toMeasure, int toTick) {
        window->FPlayRangePiece = 0;
        window->FPlayRange = {fromMeasure, fromTick, toMeasure, toTick};
    }
    // Returns at once without a thread, but spins forever if the thread can't end, for example
    // while mayEnd is false. It does not process events, so a queued report is still pending
    // afterwards.
    void WaitUntilFinished() {
        while (window->FPlayThread && !window->FPlayThread->Finished())
            std::this_thread::yield();
    }
};

TEST(WindowPlay, TempoScaleSetsTheMillisecondsPerTickWithinItsBounds) {
    PlayWindow f;
    f.window->SetTempoScale(50);
    f.window->StartPlay();
    ASSERT_TRUE(f.window->FPlaying);
    EXPECT_DOUBLE_EQ(f.window->FPlayTempo, 120);
    // 6e6 / tempo / 128 / scale: 6e6 / 120 / 128 = 390.625, and divided by 50 percent this gives
    // 7.8125 ms. At 100 percent a tick takes half as long, and the change applies without a
    // restart.
    EXPECT_DOUBLE_EQ(f.window->FMsPerTick, 7.8125);
    f.window->SetTempoScale(100);
    EXPECT_DOUBLE_EQ(f.window->FMsPerTick, 3.90625);
    struct Case {
        // The scale is kept within 10 to 1000, so 5 becomes 10 and a tick then lasts 39.0625 ms.
        int set, kept;
    } cases[] = {{5, 10}, {0, 10}, {-40, 10}, {1000, 1000}, {5000, 1000}};
    for (const Case& c : cases) {
        f.window->SetTempoScale(c.set);
        EXPECT_EQ(f.window->FTempoScale, c.kept) << c.set;
        EXPECT_DOUBLE_EQ(f.window->FMsPerTick, 6e6 / 120 / 128 / c.kept) << c.set;
    }
    // The tempo at the cursor never goes below 1.
    f.window->StopPlayRecord(true);
    // Written straight into the piece's record while playback is stopped. The next start uses 1
    // instead of 0, which avoids a division by zero and gives 6e6 / 128 / 100 = 468.75 ms per
    // tick.
    f.score.GetPiece(0)->Data().SetU16(PieceRec::Tempo, 0);
    f.window->SetTempoScale(100);
    f.window->StartPlay();
    EXPECT_DOUBLE_EQ(f.window->FPlayTempo, 1);
    EXPECT_DOUBLE_EQ(f.window->FMsPerTick, 6e6 / 128 / 100);
}

TEST(WindowPlay, ToneCutsEverySoundingChannelWhilePlaying) {
    PlayWindow f;
    f.window->SetTone(3);
    EXPECT_EQ(f.window->Tone(), 3);
    EXPECT_TRUE(f.sent.empty()) << "nothing plays";
    f.window->StartPlay();
    f.window->SetTone(3);
    EXPECT_TRUE(f.sent.empty()) << "unchanged";
    f.window->SetTone(-2);
    EXPECT_EQ(f.window->Tone(), -2);
    ASSERT_EQ(f.sent.size(), 16u);
    // 0xB0 | channel is a control change and controller 120 is All Sound Off, so notes begun at
    // the old tone do not hang. One message goes to each of the 16 channels, in order.
    for (int channel = 0; channel < 16; ++channel)
        EXPECT_EQ(f.sent[channel], (MidiMessage{static_cast<uint8_t>(0xB0 | channel), 120, 0, -1}))
            << channel;
    for (uint8_t channel : {0, 1, 8, 10, 15})
        EXPECT_EQ(f.window->GetChannelTone(channel), -2) << int(channel);
    // Channel 9, counted from 0, is the percussion channel of General MIDI, where a shift would
    // pick other instruments, so it keeps tone 0.
    EXPECT_EQ(f.window->GetChannelTone(9), 0);
}

TEST(WindowPlay, TimeOfATickAndSeekingBackToIt) {
    PlayWindow f;
    TQVPiece* piece = f.score.GetPiece(0);
    ASSERT_GE(piece->FPlayEntryCount, 2);
    // FPlayEntries is the play order, and each entry names the column it plays. FPlayMeasure
    // indexes this order, while GetTimeAt and the cursor use the column.
    const TQVPlayEntry& entry = piece->FPlayEntries[1];
    TQVColumnLayout* column = piece->ColumnLayouts()[entry.Column].get();
    ASSERT_NE(column, nullptr);
    ASSERT_GT(column->Length, 256);
    ASSERT_GT(column->TickMs, 0);
    const double start = column->StartTime, rate = column->TickMs;
    EXPECT_DOUBLE_EQ(entry.StartTime, start);

    column->TempoChanges.clear();
    EXPECT_DOUBLE_EQ(f.window->GetTimeAt(0, entry.Column, 256), start + 256 * rate);
    // One change at tick 192: twice as slow before it.
    column->TempoChanges.push_back({192, 0, 2 * rate});
    // The third value of a change is the rate of the ticks before it; the column's own rate
    // applies after the last change. Tick 256 is thus 192 * 2 + 64 = 448 rates after the start.
    EXPECT_DOUBLE_EQ(f.window->GetTimeAt(0, entry.Column, 256), start + 192 * 2 * rate + 64 * rate);
    struct Case {
        double time;
        int tick;
    } cases[] = {{start + 100 * 2 * rate, 100},
                 {start + 192 * 2 * rate, 192},
                 {start + 192 * 2 * rate + 10 * rate, 202}};
    for (const Case& c : cases) {
        f.window->SeekTime(c.time);
        EXPECT_EQ(f.window->FPlayPiece, 0) << c.tick;
        EXPECT_EQ(f.window->FPlayMeasure, 1) << c.tick;
        EXPECT_EQ(f.window->FPlayTick, c.tick);
    }
    // While playing, the play position's time.
    f.window->StartPlay();
    f.window->SeekTime(start + 192 * 2 * rate + 10 * rate);
    EXPECT_DOUBLE_EQ(f.window->GetPositionTime(), start + 192 * 2 * rate + 10 * rate);
    EXPECT_DOUBLE_EQ(f.window->GetTotalTime(), f.score.FPlayTime);
    // One past the last play entry, so there is no position to take a time from.
    f.window->FPlayMeasure = piece->FPlayEntryCount;
    EXPECT_EQ(f.window->GetPositionTime(), 0);
    f.window->StopPlayRecord(true);
    // Otherwise the cursor's.
    f.window->FCursorPiece = 0;
    f.window->FCursorMeasure = entry.Column;
    f.window->FCursorTick = 256;
    EXPECT_DOUBLE_EQ(f.window->GetPositionTime(), start + 192 * 2 * rate + 64 * rate);
    // Positions that do not exist have no time.
    EXPECT_EQ(f.window->GetTimeAt(5, 0, 0), 0);
    EXPECT_EQ(f.window->GetTimeAt(0, 999, 0), 0);
    EXPECT_EQ(f.window->GetTimeAt(0, -1, 0), 0);
}

// A time offset from a position counts the ticks it reaches along the
// columns' start times, across bar lines and past the last column.
TEST(WindowPlay, TimeOffsetsCountTheTicksTheyReach) {
    PlayWindow f;
    TQVPiece* piece = f.score.GetPiece(0);
    const int count = piece->FCalcColumnCount;
    ASSERT_GE(count, 2);
    auto& columns = piece->ColumnLayouts();
    const TQVColumnLayout& first = *columns[0];
    const TQVColumnLayout& last = *columns[static_cast<size_t>(count - 1)];
    // With no tempo change in the first column and the same rate in the second, an offset of n *
    // rate is exactly n ticks, also across the bar line: 192 is 64 ticks to the end and 128 in the
    // next column. Fractions of a tick are dropped.
    ASSERT_TRUE(first.TempoChanges.empty());
    ASSERT_GT(first.TickMs, 0);
    ASSERT_EQ(columns[1]->TickMs, first.TickMs) << "one tempo throughout";
    const double rate = first.TickMs;
    const int length = first.Length;
    struct Case {
        const char* What;
        int Measure, Tick;
        double Offset;
        int64_t Ticks;
    } cases[] = {
        {"no time", 0, 64, 0, 0},
        {"inside the column", 0, 0, 128 * rate, 128},
        {"across the bar line", 0, length - 64, 192 * rate, 192},
        {"a part of a tick", 0, 0, 10.5 * rate, 10},
        {"past the last column: its passes repeat", count - 1, 0, 2.5 * last.DurationMs,
         2 * int64_t{last.Length} + last.Length / 2},
        {"no such column", count + 5, 0, 100, 0},
        {"no such column before the first", -1, 0, 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.window->TimeOffsetToTicks(0, c.Measure, c.Offset, c.Tick), c.Ticks) << c.What;
    EXPECT_EQ(f.window->TimeOffsetToTicks(7, 0, 100, 0), 0) << "no such piece";
}

// The chord at the cursor: its notes' latest end, or an effect segment's
// beyond it; one tick where nothing sounds; nothing off the laid-out columns.
TEST(WindowPlay, ThePlayRangeOfTheChordAtTheCursor) {
    PlayWindow f;
    TQVWindow& w = *f.window;
    TQVMeasure* measure = f.score.GetPiece(0)->GetPart(0)->GetMeasure(0);
    TQVNote* note = nullptr;
    for (int i = 0; i < measure->GetItemCount() && !note; ++i)
        note = measure->GetItem(i)->ItemType() == itNote ? dynamic_cast<TQVNote*>(measure->GetItem(i)) : nullptr;
    ASSERT_NE(note, nullptr);
    const int tick = MeasureItem::StartOf(note);
    w.FCursorPiece = w.FCursorPart = w.FCursorStaff = w.FCursorVoice = 0;
    w.FCursorMeasure = 0;
    // The range is filled with 9s before each call, so a call that leaves it alone can be told
    // from one that sets it.
    auto range = [&](int at) {
        w.FCursorTick = at;
        w.FPlayRange = {9, 9, 9, 9};
        w.SetPlayRangeToChord();
        return w.FPlayRange;
    };
    const TQVPlayRange chord = range(tick);
    EXPECT_EQ(chord.FromMeasure, 0);
    EXPECT_EQ(chord.ToMeasure, 0);
    EXPECT_EQ(chord.FromTick, tick);
    EXPECT_GE(chord.ToTick, MeasureItem::EndOf(note)) << "the note sounds to its end";
    EXPECT_EQ(range(tick + 1).ToTick, tick + 2) << "no note starts there";

    auto* effect = static_cast<TQVEffect*>(CreateItem(itEffect, note));
    effect->Data().SetI16(EffectRec::Start, static_cast<int16_t>(tick));
    // Start plus length comes to chord.ToTick + 300, so the segment outlasts the chord and must
    // set the end of the range.
    effect->Data().SetI16(EffectRec::Length, static_cast<int16_t>(chord.ToTick - tick + 300));
    EXPECT_EQ(range(tick).ToTick, chord.ToTick + 300) << "an effect segment sounding longer";

    w.FCursorMeasure = 999;
    EXPECT_EQ(range(0).FromMeasure, 9) << "a measure not laid out leaves the range";
}

TEST(WindowPlay, StoppingReturnsToWherePlaybackBeganUnlessStaying) {
    for (const bool stay : {true, false}) {
        PlayWindow f;
        f.SetRange(1, 0, 1, 128);
        f.window->StartPlay();
        EXPECT_EQ(f.window->FCursorMeasure, 1) << "starts at the range";
        EXPECT_EQ(f.window->FReturnPos.Measure, 1);
        // Where following the play position left the cursor.
        f.window->FCursorMeasure = 2;
        f.window->FCursorTick = 64;
        f.window->StopPlayRecord(stay);
        EXPECT_FALSE(f.window->FPlaying);
        EXPECT_EQ(f.window->FPlayThread, nullptr);
        EXPECT_EQ(f.log.Joined.load(), 1);
        EXPECT_EQ(f.log.Destroyed.load(), 1);
        EXPECT_EQ(f.window->FCursorMeasure, stay ? 2 : 1) << stay;
        EXPECT_EQ(f.window->FCursorTick, stay ? 64 : 0) << stay;
        // Measure -1 means that no return position is set; stopping clears it whether or not the
        // cursor went back.
        EXPECT_EQ(f.window->FReturnPos.Measure, -1);
    }
    // With nothing playing only the return position is handled.
    PlayWindow f;
    f.window->FReturnPos = {0, 2, 0};
    f.window->StopPlayRecord(false);
    EXPECT_EQ(f.window->FCursorMeasure, 2);
    EXPECT_EQ(f.window->FReturnPos.Measure, -1);
    EXPECT_EQ(f.log.Created.load(), 0);
}

TEST(WindowPlay, TurningTheAccompanimentOffSilencesHeldNotesLastToFirst) {
    PlayWindow f;
    // The values start with type, channel byte, note and device. Types 20 and 22 are ended, while
    // type 5 stays in the list. Only the low four bits of the channel byte count, so 0x13 gives
    // status 0x83, and an entry without a device is sent to -1.
    f.window->FHeldNotes = {{20, 2, 60, 3, 5}, {5, 4, 70}, {22, 0x13, 40}, {20, 0, 62}};
    f.window->SetPlayRecord(false);
    EXPECT_TRUE(f.sent.empty()) << "not recording";
    f.window->StartRecord(); // the stand-in record thread
    ASSERT_TRUE(f.window->FRecording);
    f.window->SetPlayRecord(false);
    EXPECT_FALSE(f.window->FPlayRecord);
    // Each ends on the row its note-on went to, and leaves the list.
    const std::vector<MidiMessage> expected = {{0x80, 62, 0, -1}, {0x83, 40, 0, -1}, {0x82, 60, 0, 3}};
    EXPECT_EQ(f.sent, expected);
    ASSERT_EQ(f.window->FHeldNotes.size(), 1u);
    EXPECT_EQ(f.window->FHeldNotes[0].Type, 5);
    f.window->StopPlayRecord(true);
    EXPECT_FALSE(f.window->FRecording);
    EXPECT_EQ(f.window->FRecordThread, nullptr);
}

TEST(WindowPlay, AThreadThatEndsItselfReportsOnTheMainThreadAndIsJoinedByTheNextStart) {
    PlayWindow f;
    f.endsItself = true;
    f.SetRange(1, 0, 1, 128);
    f.window->StartPlay();
    f.WaitUntilFinished();
    EXPECT_FALSE(f.window->FPlaying);
    EXPECT_TRUE(f.window->FPlayRepaint);
    // A thread can't join itself, so the object stays until the next StartPlay or StopPlayRecord
    // joins and frees it.
    EXPECT_NE(f.window->FPlayThread, nullptr) << "left for the next start";
    EXPECT_TRUE(f.stopThreads.empty()) << "queued, not run on the play thread";
    // Moved away from the range start, so the return to measure 1 can only come from the queued
    // report.
    f.window->FCursorMeasure = 3;
    QCoreApplication::processEvents();
    ASSERT_EQ(f.stopThreads.size(), 1u);
    EXPECT_EQ(f.stopThreads[0], std::this_thread::get_id());
    EXPECT_EQ(f.window->FCursorMeasure, 1) << "back at the range start";

    f.window->StartPlay();
    EXPECT_EQ(f.log.Created.load(), 2);
    EXPECT_EQ(f.log.Joined.load(), 1);
    EXPECT_EQ(f.log.Destroyed.load(), 1);
    f.WaitUntilFinished();
    QCoreApplication::processEvents();
    // StopPlayRecord frees a thread that ended by itself too.
    f.window->StopPlayRecord(true);
    EXPECT_EQ(f.window->FPlayThread, nullptr);
    EXPECT_EQ(f.log.Destroyed.load(), 2);
}

TEST(WindowPlay, TheEndOfPlaybackStaysSilentWhileTheWindowIsBusy) {
    for (const bool layout : {true, false}) {
        PlayWindow f;
        f.endsItself = true;
        // Holds the thread back until the busy flag is set. The atomic store that releases it also
        // makes the flag visible to the thread, so the window is busy both when the end is
        // reported and when events are processed.
        f.mayEnd = false;
        f.window->StartPlay();
        if (layout)
            f.window->FUpdateLocked = true;
        else
            f.window->FFollowing = true;
        f.mayEnd = true;
        f.WaitUntilFinished();
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.stopThreads.empty()) << layout;
        f.window->FUpdateLocked = false;
        f.window->FFollowing = false;
    }
}

TEST(WindowPlay, FollowingMovesTheCursorOnlyWhenThePlayPositionMovesAndRepaintsOncePerChange) {
    PlayWindow f;
    TQVPiece* piece = f.score.GetPiece(0);
    ASSERT_GE(piece->FPlayEntryCount, 2);
    f.window->StartPlay();
    {
        std::lock_guard lock(f.window->FPlayLock);
        f.window->FPlayPiece = 0;
        f.window->FPlayMeasure = 1;
        f.window->FPlayTick = 64;
    }
    f.window->FollowPlayPosition();
    EXPECT_EQ(f.window->FCursorMeasure, piece->FPlayEntries[1].Column);
    EXPECT_EQ(f.window->FCursorTick, 64);
    EXPECT_FALSE(f.window->FPlayRepaint) << "the start's repaint is done";

    // Inside an update batch a repaint only notes itself: count them.
    f.score.BeginUpdate();
    struct Step {
        // A repaint needs both a change in what sounds and playback being shown. Step two uses up
        // the change, so step three does not repaint; step four hides playback, so FPlayRepaint
        // stays set and is cleared by hand after the loop.
        bool soundingChanged, showPlayback, repaints;
    } steps[] = {{false, true, false}, {true, true, true}, {false, true, false}, {true, false, false}};
    for (const Step& s : steps) {
        f.window->FShowPlayback = s.showPlayback;
        if (s.soundingChanged) f.window->FPlayRepaint = true;
        f.window->FRepaintPending = false;
        f.window->FollowPlayPosition();
        EXPECT_EQ(f.window->FRepaintPending, s.repaints) << s.soundingChanged << s.showPlayback;
        EXPECT_EQ(f.window->FPlayRepaint, s.soundingChanged && !s.showPlayback);
        EXPECT_EQ(f.window->FCursorTick, 64) << "the play position stands still";
    }
    f.window->FPlayRepaint = false;
    f.score.EndUpdate();
    // A play position outside the play order leaves the cursor.
    f.window->FPlayMeasure = piece->FPlayEntryCount;
    f.window->FPlayTick = 0;
    f.window->FollowPlayPosition();
    EXPECT_EQ(f.window->FCursorTick, 64);
}

TEST(WindowPlay, DestroyingAPlayingWindowStopsItsThread) {
    {
        PlayWindow f;
        f.window->StartPlay();
        f.host.reset();
        // This thread ends only once FPlaying is cleared, so the window has to clear the flag
        // before it joins. The log belongs to the fixture and can still be read, unlike f.window.
        EXPECT_EQ(f.log.Joined.load(), 1);
        EXPECT_EQ(f.log.Destroyed.load(), 1);
    }
    {
        // The end reported just before the window goes is dropped with it.
        PlayWindow f;
        f.endsItself = true;
        f.window->StartPlay();
        f.WaitUntilFinished();
        f.host.reset();
        // Qt discards events posted to an object when that object is destroyed, so the pending
        // report never reaches OnStopPlay.
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.stopThreads.empty());
        EXPECT_EQ(f.log.Destroyed.load(), 1);
    }
}

} // namespace
