// The lanes under the score on the benchmark score (4 parts x 742
// measures): filling, frames after scrolling and zooming, following the
// cursor and a committed edit in the last measure. The lanes are 1280 x 200
// under the 1280 x 800 window, the cursor in the chord part.
#include "bench/windowbench.h"
#include "tests/document/wavfixture.h"

#include "editor/document/lanes/eventlane.h"
#include "editor/document/lanes/lyriclane.h"
#include "editor/document/lanes/pianorolllane.h"
#include "editor/document/lanes/soundlane.h"
#include "editor/document/lanes/tempolane.h"
#include "editor/document/lanes/velocitylane.h"

#include "model/column.h"
#include "model/itemtypes.h"
#include "model/sound.h"
#include "platform/base/streams.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

using namespace qv;

struct TLaneBench {
    qvbench::TBenchWindow frame{true, true};
    TQVVelocityEditor* velocity = new TQVVelocityEditor(&frame.host);
    TQVPlaybackEditor* roll = new TQVPlaybackEditor(&frame.host);
    TQVTempoEditor* tempo = new TQVTempoEditor(&frame.host);

    QImage target{1280, 200, QImage::Format_RGB32};
    // One frame of the lane, its scroll bars left out.
    void Frame(QWidget* lane) { lane->render(&target, QPoint(), QRegion(), QWidget::DrawWindowBackground); }

    TLaneBench() {
        frame.host.resize(1280, 1000);
        frame.window->SetCursorPart(1);
        frame.window->FCursorStaff = 0;
        frame.window->FCursorVoice = 0;
        velocity->setGeometry(0, 800, 1280, 200);
        velocity->show();
        velocity->Fill(&frame.score);
        Frame(velocity);
        roll->setGeometry(0, 800, 1280, 200);
        roll->Fill(&frame.score);
        Frame(roll);
        tempo->setGeometry(0, 800, 1280, 200);
        tempo->Fill(&frame.score);
        Frame(tempo);
    }
};

// The fixtures are kept to the end of the process: their widgets must not
// outlive the application in a static destructor.
TLaneBench& Bench() {
    static TLaneBench* bench = new TLaneBench;
    return *bench;
}

void BM_VelocityFill(benchmark::State& state) {
    TLaneBench& b = Bench();
    for (auto _ : state) b.velocity->Fill(&b.frame.score);
    state.counters["entries"] = static_cast<double>(b.velocity->Entries().size());
}
BENCHMARK(BM_VelocityFill)->Unit(benchmark::kMillisecond);

// A frame after a scroll by 20 pixels (Arg 0) or by a page (Arg 1).
void ScrollFrames(benchmark::State& state, TQVLane* lane) {
    TLaneBench& b = Bench();
    QScrollBar* bar = lane->HorzBar();
    const int step = state.range(0) ? bar->pageStep() : 20;
    int position = bar->maximum() / 2;
    for (auto _ : state) {
        position = position + step > bar->maximum() ? 0 : position + step;
        bar->setValue(position);
        b.Frame(lane);
    }
}

void BM_VelocityScrollFrame(benchmark::State& state) { ScrollFrames(state, Bench().velocity); }
BENCHMARK(BM_VelocityScrollFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One zoom step and its frame (100 -> 125, then back).
void ZoomSteps(benchmark::State& state, TQVLane* lane) {
    TLaneBench& b = Bench();
    bool in = true;
    for (auto _ : state) {
        lane->SetZoom(in ? 125 : 100);
        b.Frame(lane);
        in = !in;
    }
    lane->SetZoom(100);
}

// The lane following the window's cursor from measure to measure.
template <class TLane> void CursorSyncs(benchmark::State& state, TLane* lane) {
    TQVWindow& w = *Bench().frame.window;
    int m = 0;
    for (auto _ : state) {
        w.FCursorMeasure = m;
        w.FCursorTick = 200;
        lane->SyncToCursor();
        m = (m + 37) % qvbench::Measures;
    }
}

void BM_VelocityZoomStep(benchmark::State& state) {
    TLaneBench& b = Bench();
    b.velocity->HorzBar()->setValue(b.velocity->HorzBar()->maximum() / 2);
    ZoomSteps(state, b.velocity);
}
BENCHMARK(BM_VelocityZoomStep)->Unit(benchmark::kMillisecond);

void BM_VelocitySyncToCursor(benchmark::State& state) { CursorSyncs(state, Bench().velocity); }
BENCHMARK(BM_VelocitySyncToCursor)->Unit(benchmark::kMicrosecond);

// An Alt-click on the last entry's column (one undo step) and the refill.
void BM_VelocityEditLastMeasure(benchmark::State& state) {
    TLaneBench& b = Bench();
    TQVVelocityEditor& lane = *b.velocity;
    int v = 0;
    for (auto _ : state) {
        const int last = static_cast<int>(lane.Entries().size()) - 1;
        lane.SetActiveIndex(last);
        const auto& e = lane.Entries()[last];
        const QRect column = lane.LaneToClient({e.Bar.Left, 0, e.Bar.Right, e.Bar.Bottom});
        const QPointF at(column.left() + 1, column.top() + 20 + (v++ % 20));
        QMouseEvent press(QEvent::MouseButtonPress, at, lane.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::AltModifier);
        QApplication::sendEvent(&lane, &press);
        lane.Fill(&b.frame.score);
    }
}
BENCHMARK(BM_VelocityEditLastMeasure)->Unit(benchmark::kMillisecond);

void BM_PianoRollFill(benchmark::State& state) {
    TLaneBench& b = Bench();
    for (auto _ : state) b.roll->Fill(&b.frame.score);
    state.counters["entries"] = static_cast<double>(b.roll->Entries().size());
}
BENCHMARK(BM_PianoRollFill)->Unit(benchmark::kMillisecond);

void BM_PianoRollScrollFrame(benchmark::State& state) { ScrollFrames(state, Bench().roll); }
BENCHMARK(BM_PianoRollScrollFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PianoRollZoomStep(benchmark::State& state) { ZoomSteps(state, Bench().roll); }
BENCHMARK(BM_PianoRollZoomStep)->Unit(benchmark::kMillisecond);

void BM_PianoRollSyncToCursor(benchmark::State& state) { CursorSyncs(state, Bench().roll); }
BENCHMARK(BM_PianoRollSyncToCursor)->Unit(benchmark::kMicrosecond);

// Lengthen on the last entry: one undo step, the relayout from the cursor's
// page and the refill; Shorten takes it back.
void BM_PianoRollEditLastMeasure(benchmark::State& state) {
    TLaneBench& b = Bench();
    TQVPlaybackEditor& lane = *b.roll;
    bool longer = true;
    for (auto _ : state) {
        lane.SetActiveIndex(static_cast<int>(lane.Entries().size()) - 1);
        longer ? lane.Lengthen() : lane.Shorten();
        longer = !longer;
    }
}
BENCHMARK(BM_PianoRollEditLastMeasure)->Unit(benchmark::kMillisecond);

void BM_TempoFill(benchmark::State& state) {
    TLaneBench& b = Bench();
    for (auto _ : state) b.tempo->Fill(&b.frame.score);
    state.counters["measures"] = static_cast<double>(b.tempo->Measures().size());
}
BENCHMARK(BM_TempoFill)->Unit(benchmark::kMillisecond);

void BM_TempoScrollFrame(benchmark::State& state) { ScrollFrames(state, Bench().tempo); }
BENCHMARK(BM_TempoScrollFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The MIDI event lane (all rows) under the same window.
TQVEventEditor* EventLane() {
    static TQVEventEditor* lane = [] {
        TLaneBench& b = Bench();
        auto* events = new TQVEventEditor(&b.frame.host);
        events->setGeometry(0, 800, 1280, 200);
        events->SetFilterMode(TQVEventEditor::AllRows);
        events->SetScore(&b.frame.score);
        b.Frame(events);
        return events;
    }();
    return lane;
}

// A rebuild of the whole piece, as after every layout.
void BM_EventRebuild(benchmark::State& state) {
    TQVEventEditor* lane = EventLane();
    for (auto _ : state) lane->Rebuild();
    size_t rows = 0;
    for (const auto& column : lane->Columns()) rows += column.Rows.size();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_EventRebuild)->Unit(benchmark::kMillisecond);

void BM_EventScrollFrame(benchmark::State& state) { ScrollFrames(state, EventLane()); }
BENCHMARK(BM_EventScrollFrame)->Arg(0)->Unit(benchmark::kMillisecond);
// The lyric lane on the melody's verse (one syllable a quarter, 2968 in
// all), the cursor in the melody part, its own score.
struct TLyricBench {
    qvbench::TBenchWindow frame{true, true};
    TQVLyricEditor* lane = new TQVLyricEditor(&frame.host);
    TLyricBench() {
        frame.host.resize(1280, 1000);
        frame.window->SetCursorPart(0);
        frame.window->FCursorStaff = 0;
        frame.window->FCursorVoice = 0;
        lane->setGeometry(0, 800, 1280, 200);
        lane->show();
        lane->Fill(&frame.score);
    }
};

TLyricBench& LyricBench() {
    static TLyricBench* bench = new TLyricBench;
    return *bench;
}

void BM_LyricFill(benchmark::State& state) {
    TLyricBench& b = LyricBench();
    for (auto _ : state) b.lane->Fill(&b.frame.score);
    state.counters["syllables"] = static_cast<double>(b.lane->Entries().size());
}
BENCHMARK(BM_LyricFill)->Unit(benchmark::kMillisecond);

// A character typed into the last measure's syllable and taken away again
// with Backspace: each one undo step, the relayout from its page and the
// lane's text layout.
void BM_LyricTypeLastMeasure(benchmark::State& state) {
    TLyricBench& b = LyricBench();
    TQVLyricEditor& lane = *b.lane;
    const int last = static_cast<int>(lane.Entries().size()) - 1;
    lane.MoveCaret(last, 1, true, true);
    bool typed = false;
    for (auto _ : state) {
        typed ? lane.DeleteChar(true) : lane.InsertChar(u'a');
        typed = !typed;
    }
}
BENCHMARK(BM_LyricTypeLastMeasure)->Unit(benchmark::kMillisecond);

// The sound lane on its own copy of the score: a 2-second WAV clip in
// every fourth measure column, every other one overlapping a second clip.
struct TSoundBench {
    qvbench::TBenchWindow frame{true, true};
    TQVSoundEditor* lane = new TQVSoundEditor(&frame.host);
    int sounds = 0;
    TSoundBench() {
        frame.host.resize(1280, 1000);
        const std::vector<uint8_t> clip = qvtest::WavBytes(2);
        TQVPiece* piece = frame.score.GetPiece(0);
        for (int c = 0; c < piece->GetColumnCount(); c += 4)
            for (int n = 0; n < (c % 8 == 0 ? 2 : 1); ++n) {
                auto* sound = static_cast<TQVSound*>(CreateItem(itSound, piece->GetColumn(c)));
                sound->Data().SetI16(SoundItemRec::Position, static_cast<int16_t>(n * 128));
                TQVMemoryStream stream(clip);
                sound->LoadData(stream);
                ++sounds;
            }
        lane->setGeometry(0, 800, 1280, 200);
        lane->show();
        lane->Fill(&frame.score);
        lane->render(&target, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    }
    QImage target{1280, 200, QImage::Format_RGB32};
};

TSoundBench& SoundBench() {
    static TSoundBench* bench = new TSoundBench;
    return *bench;
}

// A rebuild of the whole piece, as after every layout while the lane is open.
void BM_SoundRebuild(benchmark::State& state) {
    TSoundBench& b = SoundBench();
    for (auto _ : state) b.lane->Rebuild();
    state.counters["sounds"] = b.sounds;
    state.counters["levels"] = b.lane->HighestLevel() + 1;
}
BENCHMARK(BM_SoundRebuild)->Unit(benchmark::kMillisecond);

// A frame after a 20-pixel scroll.
void BM_SoundScrollFrame(benchmark::State& state) {
    TSoundBench& b = SoundBench();
    QScrollBar* bar = b.lane->HorzBar();
    int position = bar->maximum() / 2;
    for (auto _ : state) {
        position = position + 20 > bar->maximum() ? 0 : position + 20;
        bar->setValue(position);
        b.lane->render(&b.target, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    }
}
BENCHMARK(BM_SoundScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return qvbench::RunWindowBenchmarks(argc, argv); }
