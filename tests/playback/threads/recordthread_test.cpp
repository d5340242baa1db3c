// The record thread on a test clock: the count-in measure, the record clock
// and position with and without real-time recording, the accompaniment, the
// metronome's note-offs, the end message, a piece with nothing laid out.
#include "tests/playback/threads/playtest.h"

#include <mutex>

using namespace qv;
using namespace qvtest;

namespace {

// The record values at a time, read under the record lock.
struct TRecordState {
    double Time = 0;
    int32_t Clock = 0, Measure = 0, Tick = 0;
};

// Notes down the record values at each wait and stops at a time.
std::vector<TRecordState> Record(TPlayWindow& f, int measure, int tick, double until) {
    std::vector<TRecordState> states;
    f.clock.OnWait = [&](double now) {
        std::lock_guard lock(f.window->FRecordLock);
        states.push_back({now, f.window->FRecordClock, f.window->FRecordMeasure, f.window->FRecordTick});
        if (now >= until) f.window->FRecording = false;
    };
    f.window->FCursorPiece = 0;
    f.window->FCursorMeasure = measure;
    f.window->FCursorTick = tick;
    f.window->StartRecord();
    EXPECT_TRUE(f.WaitEnd(false)) << "recording did not end";
    f.window->StopPlayRecord(true);
    return states;
}

TEST(RecordThread, TheCountInClicksWhileTheClockAndThePositionStandStill) {
    TPlayWindow f(2);
    f.s.Quarters(0, 2);
    f.Show();
    f.window->FRecordRealTime = true;
    f.window->FRecordMetronome = true;
    f.window->FPlayRecord = true;
    f.window->FFirstProgram = 37;
    f.window->FOtherProgram = 42;
    const auto states = Record(f, 0, 0, Ticks(512 + 200));
    for (const TRecordState& s : states) {
        if (s.Time > Ticks(512)) break;
        EXPECT_EQ(s.Clock, 0) << s.Time;
        EXPECT_EQ(s.Measure, 0) << s.Time;
        EXPECT_EQ(s.Tick, 0) << s.Time;
    }
    const TRecordState& last = states.back();
    EXPECT_EQ(last.Clock, 200);
    EXPECT_EQ(last.Tick, 200);
    EXPECT_EQ(last.Measure, 0) << "the measure recorded is the one counted in";

    // Clicks on the beats, the first of the measure with its own key; the
    // accompaniment only after the count-in, on the first row.
    const auto clicks = f.Sent([](const TPlaySent& m) { return m.IsNoteOn() && !m.Show; });
    ASSERT_EQ(clicks.size(), 6u);
    for (size_t i = 0; i < clicks.size(); ++i) {
        EXPECT_DOUBLE_EQ(clicks[i].Time, Ticks(128.0 * i));
        EXPECT_EQ(clicks[i].Data1, i % 4 == 0 ? 37 : 42) << i;
    }
    const auto notes = f.Sent([](const TPlaySent& m) { return m.IsNoteOn() && m.Show; });
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_DOUBLE_EQ(notes[0].Time, Ticks(512));
    EXPECT_DOUBLE_EQ(notes[1].Time, Ticks(512 + 128));
    EXPECT_EQ(notes[0].Device, -1);
    EXPECT_EQ(notes[0].Instrument, 0);
    // Every click and note ends: the clicks at the next click and at the end.
    ExpectBalanced(f);
    const auto end = f.Sent([](const TPlaySent& m) { return m.Status == 0xFF; });
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].Data1, 0x2F);
    EXPECT_EQ(end[0].Device, -1);
}

TEST(RecordThread, WithoutRealTimeThePositionStaysAndTheClockRuns) {
    TPlayWindow f(2);
    f.s.Quarters(0, 2);
    f.Show();
    f.window->FPlayRecord = true; // no accompaniment outside real time
    const auto states = Record(f, 1, 64, Ticks(700));
    ASSERT_FALSE(states.empty());
    for (const TRecordState& s : states) {
        EXPECT_EQ(s.Measure, 1);
        EXPECT_EQ(s.Tick, 64);
    }
    EXPECT_EQ(states.back().Clock, 700);
    EXPECT_TRUE(f.NoteOns().empty());
}

TEST(RecordThread, APieceWithoutLaidOutColumnsEndsTheThreadAtOnce) {
    TPlayWindow f(2);
    f.s.Quarters(0, 2);
    f.window->SetScore(&f.s.score); // not laid out
    f.window->FRecordMetronome = true;
    f.window->StartRecord();
    ASSERT_TRUE(f.WaitEnd(false));
    EXPECT_TRUE(f.sent.empty());
    EXPECT_EQ(f.clock.NowMs(), 0);
}

} // namespace
