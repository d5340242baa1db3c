// How soon sound follows the transport, with the null output (a device that
// takes the samples in real time without a card): from Play to the first
// sample of the score's first note reaching the output, and from Stop to the
// first silent block. Play opens the SoundFont device (TimGM6mb) as the
// program does, fonts loaded, so its time is what a user waits; the output
// takes blocks of 512 frames (11.6 ms), the measure's grain.
#include "bench/windowbench.h"
#include "platform/audio/audiohost.h"
#include "playback/devices/device.h"
#include "playback/devices/playdevices.h"
#include "playback/devices/soundoutput.h"
#include "playback/threads/playthreads.h"
#include "playback/transport/documentplayback.h"
#include "playback/transport/playbackmodule.h"
#include "tests/playback/testscores.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

using namespace qv;
using Clock = std::chrono::steady_clock;

constexpr const char* LatencySoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The null output, the real-time play threads and a module whose output is
// a SoundFont device, around a short score in a window.
struct TLatencyRig {
    TQVNullAudioHost Host;
    // The time of the first block with sound, and of the first silent block,
    // since they were last reset (on the output's thread).
    std::atomic<int64_t> FirstSound{0};
    std::atomic<int64_t> FirstSilence{0};
    TQVScore Score;
    QWidget Widget;
    TQVWindow* Window = new TQVWindow(&Widget);
    std::unique_ptr<TQVPlaybackModule> Module;
    std::unique_ptr<TQVDocumentPlayback> Document;

    TLatencyRig() {
        Host.OnBlock = [this](const float* stereo, int frames) {
            bool sound = false;
            for (int i = 0; i < 2 * frames && !sound; ++i) sound = std::fabs(stereo[i]) > 1e-5f;
            const int64_t now = Clock::now().time_since_epoch().count();
            int64_t none = 0;
            if (sound) FirstSound.compare_exchange_strong(none, now);
            else FirstSilence.compare_exchange_strong(none, now);
        };
        SoundOutput().SetHost(&Host);
        InstallPlaybackThreads(nullptr, &SoundOutput());
        qvtest::scores::BuildShortScore(Score);
        Widget.resize(800, 600);
        Window->setGeometry(0, 0, 800, 600);
        Window->SetScore(&Score);
        Module = std::make_unique<TQVPlaybackModule>();
        TQVDevice* device = Module->Devices().Add();
        device->SetName("TimGM6mb");
        device->AddInstrument()->SetFileName(LatencySoundFont);
        Module->PlayDevices().Add("TimGM6mb");
        Module->PlayDevices().ResolveDevices();
        Module->SetOutputDevice(0);
        Document = std::make_unique<TQVDocumentPlayback>(*Module, *Window);
        Module->ActiveDocument = [this] { return Document.get(); };
    }
    ~TLatencyRig() {
        if (Module->Playing()) Module->AStopExecute();
        Document.reset();
        Module.reset();
        InstallPlaybackThreads(nullptr, nullptr);
        SetSequencerFactory(nullptr);
        SoundOutput().Close();
        SoundOutput().SetHost(nullptr);
    }
    // Waits (the main thread's events running) until a time is set, at
    // most 5 s; false when it was not.
    static bool WaitFor(const std::atomic<int64_t>& when) {
        const Clock::time_point until = Clock::now() + std::chrono::seconds(5);
        while (when == 0 && Clock::now() < until) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return when != 0;
    }
    // Play pressed, and the first sound waited for; the time of the press.
    // Nothing when no sound came (the benchmark is skipped).
    std::optional<Clock::time_point> PlayUntilHeard(benchmark::State& state) {
        FirstSound = 0;
        const Clock::time_point pressed = Clock::now();
        Module->APlayExecute();
        if (WaitFor(FirstSound)) return pressed;
        state.SkipWithError("no sound reached the output");
        return std::nullopt;
    }
    // The seconds from `from` to a time that was set.
    static double SecondsFrom(Clock::time_point from, const std::atomic<int64_t>& when) {
        return std::chrono::duration<double>(Clock::time_point(Clock::duration(when.load())) - from).count();
    }
};

// The benchmarks need the SoundFont; without it they are skipped.
bool HasLatencySoundFont(benchmark::State& state) {
    if (std::filesystem::exists(LatencySoundFont)) return true;
    state.SkipWithError("TimGM6mb.sf2 is not installed");
    return false;
}

void BM_PlayToFirstSample(benchmark::State& state) {
    if (!HasLatencySoundFont(state)) return;
    TLatencyRig rig;
    for (auto _ : state) {
        const std::optional<Clock::time_point> pressed = rig.PlayUntilHeard(state);
        if (!pressed) break;
        state.SetIterationTime(TLatencyRig::SecondsFrom(*pressed, rig.FirstSound));
        rig.Module->AStopExecute();
    }
}
BENCHMARK(BM_PlayToFirstSample)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_StopToSilence(benchmark::State& state) {
    if (!HasLatencySoundFont(state)) return;
    TLatencyRig rig;
    for (auto _ : state) {
        if (!rig.PlayUntilHeard(state)) break;
        rig.FirstSilence = 0;
        const Clock::time_point pressed = Clock::now();
        rig.Module->AStopExecute();
        if (!TLatencyRig::WaitFor(rig.FirstSilence)) {
            state.SkipWithError("the output never fell silent");
            break;
        }
        state.SetIterationTime(TLatencyRig::SecondsFrom(pressed, rig.FirstSilence));
    }
}
BENCHMARK(BM_StopToSilence)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
