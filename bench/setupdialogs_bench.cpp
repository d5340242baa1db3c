// The small value dialogs of score setup: the timbre chooser made, filled
// for a voice (none row, program, bank) and shown, with the General MIDI
// list and with an own device's instruments; the staff selection listing
// the current system of the bench score.
#include "bench/windowbench.h"
#include "editor/setup/emptystaffs.h"
#include "playback/devices/device.h"
#include "playback/devices/playdevices.h"
#include "playback/dialogs/choosetembr.h"
#include "playback/transport/playbackmodule.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void ShowChooser(benchmark::State& state, qv::TQVPlaybackModule* module) {
    for (auto _ : state) {
        qv::TFChooseTembr chooser(module, nullptr);
        chooser.SetNoneEntry(true);
        chooser.SetTembr(33);
        chooser.SetBank(0x8581);
        chooser.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(chooser.GetTembr());
    }
}

void BM_ChooseTembrShownGeneralMidi(benchmark::State& state) { ShowChooser(state, nullptr); }
BENCHMARK(BM_ChooseTembrShownGeneralMidi)->Unit(benchmark::kMillisecond);

// An own device with 64 instruments is the output's first row.
void BM_ChooseTembrShownOwnDevice(benchmark::State& state) {
    qv::TQVPlaybackModule module;
    qv::TQVDevice* device = module.Devices().Add();
    device->SetName("Bench");
    for (int program = 0; program < 128; program += 2) {
        qv::TQVDeviceInstrument* instrument = device->AddInstrument();
        instrument->SetFileName("/fonts/font" + std::to_string(program) + ".sf2");
        instrument->SetProgram(program);
    }
    module.PlayDevices().Clear();
    module.PlayDevices().Add("Bench")->AppendRow("Bench", 0);
    ShowChooser(state, &module);
}
BENCHMARK(BM_ChooseTembrShownOwnDevice)->Unit(benchmark::kMillisecond);

void BM_EmptyStaffsListed(benchmark::State& state) {
    qvbench::TBenchWindow bench(false, true);
    bench.window->SetCursorMeasure(300);
    size_t rows = 0;
    for (auto _ : state) {
        qv::TFEmptyStaffs dialog(nullptr);
        dialog.SetHideMode(true);
        dialog.SetScore(&bench.score);
        rows = dialog.StaffRows().size();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_EmptyStaffsListed)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return qvbench::RunWindowBenchmarks(argc, argv); }
