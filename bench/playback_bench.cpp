// The play thread's scheduling on the machine's clock: the first 64 measures
// of the benchmark score at 400 % tempo into an output that only notes the
// time; how late each note-on goes out against its due time (the entry's
// start plus its ticks at the milliseconds per tick of that speed).
#include "bench/windowbench.h"
#include "interchange/interchange.h"
#include "platform/audio/midirender.h"
#include "platform/audio/mp3encoder.h"
#include "platform/base/clock.h"
#include "playback/devices/device.h"
#include "playback/export/exportaudio.h"
#include "playback/threads/playthreads.h"

#include <QTemporaryFile>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace qvbench;

void BM_PlaybackScheduling(benchmark::State& state) {
    TBenchWindow bench(false, false);
    qv::TQVWindow& window = *bench.window;
    qv::InstallPlaybackThreads(nullptr, nullptr);
    std::vector<double> late;
    late.reserve(32768);
    // Called on the play thread with the play lock held: FNextDue is the
    // due time of the tick being played.
    window.OnPlayShort = [&](void*, uint8_t status, uint8_t, uint8_t velocity, int, int, bool) {
        if ((status & 0xF0) == 0x90 && velocity != 0) late.push_back(qv::SystemClock().NowMs() - window.FNextDue);
    };
    window.OnPlayLong = [](void*, const uint8_t*, int, int, int) {};
    window.SetTempoScale(400);
    window.FPlayRangePiece = 0;
    window.FPlayRange = {0, 0, 64, 0};
    for (auto _ : state) {
        late.clear();
        window.StartPlay();
        while (window.FPlayThread && !window.FPlayThread->Finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        window.StopPlayRecord(true);
    }
    qv::SetSequencerFactory(nullptr);
    if (late.empty()) {
        state.SkipWithError("no note was played");
        return;
    }
    std::sort(late.begin(), late.end());
    auto at = [&](double q) { return late[std::min(late.size() - 1, static_cast<size_t>(q * (late.size() - 1)))]; };
    state.counters["notes"] = static_cast<double>(late.size());
    state.counters["late_median_ms"] = at(0.5);
    state.counters["late_p99_ms"] = at(0.99);
    state.counters["late_max_ms"] = late.back();
}
BENCHMARK(BM_PlaybackScheduling)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// --- audio export ------------------------------------------------------------
// The benchmark score exported as the export dialog does it: its MIDI file,
// the render through TimGM6mb at 44.1 kHz into a WAV file, the MP3 at CBR
// 224 kbps, on this thread. "realtime" is the whole export as a multiple of
// real time (audio seconds per second of the machine); "render_realtime" and
// "encode_realtime" are the render (with the MIDI file) and the encoding alone.

namespace {

void BM_ExportAudio(benchmark::State& state) {
    constexpr const char* SoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!std::filesystem::exists(SoundFont)) {
        state.SkipWithError("TimGM6mb.sf2 is not installed");
        return;
    }
    qv::InstallInterchange();
    TBenchWindow bench(false, false);
    qv::TQVDevice device;
    device.Kind = 0;
    device.SetName("TimGM6mb");
    qv::TQVDeviceInstrument* instrument = device.AddInstrument();
    instrument->SetFileName(SoundFont);
    instrument->SetProgram(-1);
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point from) {
        return std::chrono::duration<double>(Clock::now() - from).count();
    };
    double audioSeconds = 0, renderSeconds = 0, encodeSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::unique_ptr<QTemporaryFile> midi = qv::NewCacheTemporaryFile(".mid");
        qv::WriteScoreMidiFile(bench.score, false, *midi);
        std::unique_ptr<QTemporaryFile> wav = qv::NewCacheTemporaryFile(".wav");
        std::unique_ptr<QTemporaryFile> mp3 = qv::NewCacheTemporaryFile(".mp3");
        const qv::TQVMidiRenderResult render =
            qv::RenderMidiToWav(midi->fileName().toStdString(), wav->fileName().toStdString(), 44100,
                                [&](qv::TQVSynthStream& stream) { device.ApplyFontsToStream(stream); });
        renderSeconds += seconds(start);
        const auto encodeStart = Clock::now();
        qv::EncodeWavToMp3(wav->fileName().toStdString(), mp3->fileName().toStdString(),
                           qv::Mp3CbrOptions(224).Settings);
        encodeSeconds += seconds(encodeStart);
        audioSeconds += static_cast<double>(render.Frames) / 44100;
    }
    state.counters["realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.counters["render_realtime"] = audioSeconds / renderSeconds;
    state.counters["encode_realtime"] = audioSeconds / encodeSeconds;
    state.counters["audio_s"] = audioSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ExportAudio)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return qvbench::RunWindowBenchmarks(argc, argv); }

// --- the plug-in output's block callback ---
// Eight test instruments (a sine per held key), four keys held on each (the
// argument), and
// 50 events queued before every block of 256 frames: the block callback's
// time against the block's own 5.8 ms (the goal is a tenth of it).
#include "platform/vst/lv2plugin.h"
#include "playback/plugins/vst.h"
#include "playback/plugins/vstoutput.h"

#include <time.h>

#include <map>
#include <memory>
#include <mutex>

namespace {

void BM_PlugInBlock(benchmark::State& state) {
    if (!qv::LoadPlugInBundle(QV_TEST_LV2_BUNDLE)) {
        state.SkipWithError("the test instrument bundle is missing");
        return;
    }
    qv::TQVVST catalog;
    std::map<qv::TQVVSTDescription*, std::unique_ptr<qv::TQVPlugIn>> plugIns;
    qv::TQVVSTOutput output(catalog);
    output.PlugInOf = [&](qv::TQVVSTDescription& entry) { return plugIns[&entry].get(); };
    const auto queue = [](qv::TQVVSTDescription& entry, uint8_t status, uint8_t key, uint8_t value, uint32_t frame) {
        qv::TQVPlugInMidiEvent& event = entry.Events[static_cast<size_t>(entry.PendingEvents++)];
        event.DeltaFrames = frame;
        event.Data[0] = status;
        event.Data[1] = key;
        event.Data[2] = value;
    };
    for (int i = 0; i < 8; ++i) {
        qv::TQVVSTDescription* entry = catalog.Add();
        entry->SetPath("urn:quavertone:test:stereo");
        auto plugIn = std::make_unique<qv::TQVPlugIn>(entry->Path());
        plugIn->Open();
        plugIns[entry] = std::move(plugIn);
        for (int key = 0; key < state.range(0); ++key)
            queue(*entry, 0x90, static_cast<uint8_t>(48 + 7 * i + key), 90, 0);
    }
    output.Reset(qv::TQVVSTOutput::BufferSize);
    std::vector<float> block(2 * qv::TQVVSTOutput::BufferSize);
    output.BufferSwitch(block.data(), qv::TQVVSTOutput::BufferSize);
    // Time on this thread's processor: a busy machine does not count.
    const auto cpuNow = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    };
    const double start = cpuNow();
    for (auto _ : state) {
        {
            std::lock_guard lock(qv::PlugInHost().Lock());
            // Controllers the instruments pass over: the keys keep sounding.
            for (int e = 0; e < 50; ++e)
                queue(*catalog.Get(e % 8), 0xB0, 7, static_cast<uint8_t>(e), static_cast<uint32_t>(e * 5));
        }
        output.BufferSwitch(block.data(), qv::TQVVSTOutput::BufferSize);
        benchmark::DoNotOptimize(block.data());
    }
    // The share of the block's own time one block takes on one core.
    const double seconds = cpuNow() - start;
    const double blockSeconds = static_cast<double>(qv::TQVVSTOutput::BufferSize) / 44100.0;
    state.counters["block_percent"] = 100.0 * seconds / static_cast<double>(state.iterations()) / blockSeconds;
}
// Four keys on each instrument; none, for the host's own share.
BENCHMARK(BM_PlugInBlock)->Arg(4)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
