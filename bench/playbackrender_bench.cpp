// Playback rendered offline: the generated 4 x 742 score played by the play
// thread through a SoundFont device (TimGM6mb) into the sound output, pulled
// at 44.1 kHz on a clock that the rendering steps. "realtime" is the speed
// as a multiple of real time (audio seconds per second of the machine).
#include "bench/windowbench.h"
#include "platform/audio/audiohost.h"
#include "playback/devices/device.h"
#include "playback/devices/playdevices.h"
#include "playback/devices/soundoutput.h"
#include "playback/threads/playthreads.h"
#include "playback/transport/documentplayback.h"
#include "playback/transport/playbackmodule.h"
#include "tests/playback/transport/renderclock.h"

#include <filesystem>

namespace {

using namespace qv;

constexpr const char* SoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int Block = 512;

// Each iteration builds a fresh host, clock and module, starts playback, then alternates between
// waiting on the clock and pulling a block until the window's playing flag drops. The loop has no
// timing pauses, so setup and teardown count in the measured time.
void BM_RenderScore(benchmark::State& state) {
    if (!std::filesystem::exists(SoundFont)) {
        state.SkipWithError("TimGM6mb.sf2 is not installed");
        return;
    }
    qvbench::TBenchWindow bench(false, true);
    double audioSeconds = 0;
    for (auto _ : state) {
        TQVPullAudioHost host;
        SoundOutput().SetHost(&host);
        qvtest::transport::TRenderClock clock;
        InstallPlaybackThreads(&clock, &SoundOutput());
        {
            TQVPlaybackModule module(&clock);
            TQVDevice* device = module.Devices().Add();
            device->Kind = 0;
            device->SetName("TimGM6mb");
            TQVDeviceInstrument* instrument = device->AddInstrument();
            instrument->SetFileName(SoundFont);
            instrument->SetProgram(-1);
            // Carries the same name as the device set up above; both entries exist before
            // ResolveDevices runs.
            module.PlayDevices().Add("TimGM6mb");
            module.PlayDevices().ResolveDevices();
            module.SetOutputDevice(0);
            TQVDocumentPlayback document(module, *bench.window);
            module.ActiveDocument = [&] { return &document; };
            // The window outlives the iterations, so each one sets its own start position.
            bench.window->SetCursorMeasureTick(0, 0, 0, false);

            module.APlayExecute();
            TQVWindow& window = *bench.window;
            const auto playing = [&] { return window.FPlaying.load(); };
            while (playing()) {
                clock.WaitForWaiter(playing);
                benchmark::DoNotOptimize(host.Pull(Block));
                // The clock moves only after its block has been pulled: 512 frames, about 11.6 ms
                // of audio at 44.1 kHz.
                clock.Rendered(Block);
            }
            clock.Free();
            module.AStopExecute();
            audioSeconds += static_cast<double>(clock.Frames()) / TQVSoundOutput::SampleRate;
        }
        // The module and document are already destroyed here, while host and clock still exist.
        // Both are locals of the iteration, so the global pointers to them must be cleared before
        // it ends.
        InstallPlaybackThreads(nullptr, nullptr);
        SoundOutput().Close();
        SoundOutput().SetHost(nullptr);
    }
    // kIsRate divides by elapsed time, wall time here because of UseRealTime: 120 s of audio
    // rendered in 4 s gives 30.
    state.counters["realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.counters["audio_s"] = audioSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RenderScore)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
