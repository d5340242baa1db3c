// The frame of the play and record thread tests: small scores built in code
// and laid out, shown in a score window whose play events are recorded with
// the time of a test clock, and the threads made on that clock with a fake
// clip player.
#pragma once

#include "layout/layoutengine.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/audio/clipplayer.h"
#include "platform/base/clock.h"
#include "playback/threads/playthreads.h"
#include "scorewindow/window.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace qvtest {

using namespace qv;

// A clock whose time jumps to each due time waited for; after each wait the
// test may act (on the waiting thread, outside its lock) at the time reached.
class TTestClock final : public TQVClock {
public:
    double NowMs() override {
        std::lock_guard lock(FLock);
        return FNow;
    }
    void SleepUntil(double dueMs) override {
        double now = 0;
        {
            std::lock_guard lock(FLock);
            if (dueMs > FNow) FNow = dueMs;
            now = FNow;
        }
        if (OnWait) OnWait(now);
    }
    std::function<void(double now)> OnWait;

private:
    std::mutex FLock;
    double FNow = 0;
};

// What the fake clip player was asked to do.
struct TClipCall {
    bool Start = false;
    const void* Key = nullptr;
    double From = 0;
    double Time = 0;
};

class TFakeClips final : public TQVClipPlayer {
public:
    explicit TFakeClips(TQVClock& clock) : FClock(clock) {}
    void StartClip(const void* key, const TQVAudioClip&, double fromSeconds, double) override {
        Calls.push_back({true, key, fromSeconds, FClock.NowMs()});
    }
    void StopClip(const void* key) override { Calls.push_back({false, key, 0, FClock.NowMs()}); }
    std::vector<TClipCall> Calls;

private:
    TQVClock& FClock;
};

// One message the window sent, with the clock's time.
struct TPlaySent {
    double Time = 0;
    uint8_t Status = 0, Data1 = 0, Data2 = 0;
    int Device = 0, Instrument = 0;
    bool Show = false;
    std::vector<uint8_t> Bytes; // a long message
    void* Sender = nullptr;
    bool IsNoteOn() const { return Bytes.empty() && (Status & 0xF0) == 0x90 && Data2 != 0; }
    bool IsNoteOff() const { return Bytes.empty() && (Status & 0xF0) == 0x80; }
    int Channel() const { return Status & 15; }
};

// A piece of 4/4 measures at tempo 120 with parts of one staff and voice.
struct TPlayScore {
    TQVScore score;
    TQVPiece* piece = nullptr;

    explicit TPlayScore(int measures, int parts = 1) {
        score.FLayoutLocked = true;
        TQVPage& page = *score.Page();
        page.Data().SetExtended(PageRec::Width, 2100);
        page.Data().SetExtended(PageRec::Height, 2970);
        piece = new TQVPiece(&score);
        piece->Data().SetU16(PieceRec::Tempo, 120);
        piece->EnsureColumn(measures - 1);
        for (int m = 0; m < measures; ++m) piece->GetColumn(m)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
        static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)))->SetValueWord(0x0404);
        for (int p = 0; p < parts; ++p) {
            auto* part = new TQVPart(piece);
            new TQVVoice(new TQVStaff(part));
            part->EnsureMeasure(measures - 1);
            CreateItem(itClef, part->GetMeasure(0));
            CreateItem(itKeySignature, part->GetMeasure(0));
            part->Data().SetU8(PartRec::Channel, static_cast<uint8_t>(p));
            part->Data().SetI16(PartRec::PlayDevice, 0);
        }
    }
    TQVPart* Part(int index = 0) { return piece->GetPart(index); }
    TQVMeasure* Measure(int part, int measure) { return Part(part)->GetMeasure(measure); }
    // A note of the first voice; pitch 0x50 is middle C.
    TQVNote* Note(int part, int measure, int tick, int length, uint8_t pitch = 0x50) {
        auto* note = static_cast<TQVNote*>(CreateItem(itNote, Measure(part, measure)));
        TQVRecord& data = note->Data();
        data.SetU8(NoteRec::Pitch, pitch);
        data.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
        data.SetU16(NoteRec::Duration, static_cast<uint16_t>(length));
        data.SetU16(NoteRec::Length, static_cast<uint16_t>(length));
        return note;
    }
    // Four quarter notes in each of the part's measures.
    void Quarters(int part, int measures) {
        for (int m = 0; m < measures; ++m)
            for (int q = 0; q < 4; ++q) Note(part, m, q * 128, 128, static_cast<uint8_t>(0x50 + q));
    }
    TQVMark* Mark(uint8_t type, TQVItem* owner, int tick, uint8_t value = 0) {
        auto* mark = static_cast<TQVMark*>(CreateItem(type, owner));
        mark->SetPosition(static_cast<uint16_t>(tick));
        mark->SetValue(value);
        return mark;
    }
    // A tempo mark of quarters at a count at a column's tick.
    TQVMark* TempoMark(int column, int tick, int count) {
        TQVMark* mark = Mark(itTempo, piece->GetColumn(column), tick, 2);
        mark->SetValueWord(static_cast<uint16_t>(count));
        return mark;
    }
    // An expression text carrying a tempo action (relative: a change by
    // value, else the value itself).
    TQVLyric* TempoTerm(int part, int measure, int tick, bool relative, int value) {
        auto* text = static_cast<TQVLyric*>(CreateItem(itExpression, Measure(part, measure)));
        text->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(tick));
        text->Lines = {"tempo"};
        text->TermData = std::make_unique<TQVTermData>();
        text->TermData->SetValues(2, relative ? 1 : 0, value);
        return text;
    }
    void Layout() {
        score.FLayoutLocked = false;
        score.Relayout(0, -1, -1);
    }
};

// The score in a window; the play and record threads on the test clock.
struct TPlayWindow {
    TPlayScore s;
    TTestClock clock;
    TFakeClips clips{clock};
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    TQVWindow* window = new TQVWindow(host.get());
    std::mutex sentLock;
    std::vector<TPlaySent> sent;
    TQVThreadServices services;

    explicit TPlayWindow(int measures, int parts = 1) : s(measures, parts) {
        services.Clock = &clock;
        services.Clips = &clips;
        SetSequencerFactory([this](TQVSequencerKind kind, TQVScoreView&) -> std::unique_ptr<TQVSequencerThread> {
            if (kind == TQVSequencerKind::skPlay) return std::make_unique<TQVPlayThread>(*window, services);
            return std::make_unique<TQVRecordThread>(*window, services);
        });
        window->OnPlayShort = [this](void* sender, uint8_t status, uint8_t d1, uint8_t d2, int device, int instrument,
                                     bool show) {
            std::lock_guard lock(sentLock);
            sent.push_back({clock.NowMs(), status, d1, d2, device, instrument, show, {}, sender});
        };
        window->OnPlayLong = [this](void* sender, const uint8_t* data, int length, int device, int instrument) {
            std::lock_guard lock(sentLock);
            sent.push_back(
                {clock.NowMs(), 0, 0, 0, device, instrument, false, std::vector<uint8_t>(data, data + length), sender});
        };
    }
    ~TPlayWindow() {
        window->StopPlayRecord(true);
        host.reset();
        SetSequencerFactory(nullptr);
    }
    // Lays the score out and shows it.
    void Show() {
        s.Layout();
        host->resize(1000, 700);
        window->setGeometry(0, 0, 1000, 700);
        window->SetScore(&s.score);
        window->UpdatePages();
    }
    // Waits (a few seconds at most) until the thread of the kind has ended.
    bool WaitEnd(bool play = true) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            const auto& thread = play ? window->FPlayThread : window->FRecordThread;
            if (!thread || thread->Finished()) return true;
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::yield();
        }
    }
    // Plays from a measure and tick until playback ends (or the test ends
    // it) and joins the thread.
    void Play(int measure = 0, int tick = 0) {
        window->FCursorPiece = 0;
        window->FCursorMeasure = measure;
        window->FCursorTick = tick;
        window->StartPlay();
        ASSERT_TRUE(WaitEnd()) << "playback did not end";
        window->StopPlayRecord(true);
    }
    // Ends playback (or recording) at the first wait at or after a time.
    void StopAt(double ms) {
        clock.OnWait = [this, ms](double now) {
            if (now >= ms) {
                window->FPlaying = false;
                window->FRecording = false;
            }
        };
    }
    std::vector<TPlaySent> Sent(const std::function<bool(const TPlaySent&)>& test) {
        std::lock_guard lock(sentLock);
        std::vector<TPlaySent> found;
        for (const TPlaySent& m : sent)
            if (test(m)) found.push_back(m);
        return found;
    }
    std::vector<TPlaySent> NoteOns() { return Sent([](const TPlaySent& m) { return m.IsNoteOn(); }); }
    std::vector<TPlaySent> NoteOffs() { return Sent([](const TPlaySent& m) { return m.IsNoteOff(); }); }
};

// Every note-on has a later note-off of the same channel, key and device,
// and every note-off answers a note-on.
inline void ExpectBalanced(TPlayWindow& f) {
    std::map<std::tuple<int, int, int>, int> open;
    for (const TPlaySent& m : f.Sent([](const TPlaySent& m) { return m.IsNoteOn() || m.IsNoteOff(); })) {
        int& count = open[{m.Channel(), m.Data1, m.Device}];
        if (m.IsNoteOn()) {
            ++count;
        } else {
            EXPECT_GT(count, 0) << "note-off without its note-on: channel " << m.Channel() << " key " << int(m.Data1)
                                << " device " << m.Device;
            --count;
        }
    }
    for (const auto& [key, count] : open)
        EXPECT_EQ(count, 0) << "hanging note: channel " << std::get<0>(key) << " key " << std::get<1>(key)
                            << " device " << std::get<2>(key);
}

// Milliseconds of a number of ticks at a tempo.
inline double Ticks(double ticks, double tempo = 120) { return ticks * 60000 / (tempo * 128); }

} // namespace qvtest
