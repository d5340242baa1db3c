// Reading INI files: a drum map of 25,000 to 100,000 keys in one section
// (the score reads it on every MIDI and Guitar Pro import), and a file of
// 16 MiB, the largest the reader takes, from the disk.
#include "model/drummapfile.h"
#include "model/score.h"
#include "platform/base/inifile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace qv;

namespace {

// "[Drums]" and `keys` values "PitchN=name N,2,60,1".
std::string DrumMapText(int keys) {
    std::string text = "[Drums]\n";
    for (int i = 0; i < keys; ++i) text += "Pitch" + std::to_string(i) + "=name " + std::to_string(i) + ",2,60,1\n";
    return text;
}

void BM_IniReadDrumMap(benchmark::State& state) {
    const std::string text = DrumMapText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TQVIniFile ini;
        ini.LoadFromText(text);
        TQVScore score;
        ReadDrumMapEntries(score, ini);
        benchmark::DoNotOptimize(score.GetDrumMapCount());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_IniReadDrumMap)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A settings file of 16 MiB: sections of 100 keys each.
void BM_IniRead16MiBFile(benchmark::State& state) {
    const std::string file = (std::filesystem::temp_directory_path() / "qv-bench-16mib.ini").string();
    {
        std::string text;
        const size_t limit = 16 * 1024 * 1024;
        for (int section = 0; text.size() < limit; ++section) {
            std::string block = "[Section" + std::to_string(section) + "]\n";
            for (int key = 0; key < 100; ++key)
                block += "Key" + std::to_string(key) + "=value of key " + std::to_string(key) + "\n";
            if (text.size() + block.size() > limit) break;
            text += block;
        }
        std::ofstream(file, std::ios::binary) << text;
        state.counters["bytes"] = static_cast<double>(text.size());
    }
    for (auto _ : state) {
        TQVIniFile ini;
        ini.LoadFromFile(file);
        benchmark::DoNotOptimize(ini.ReadString("Section7", "Key99", ""));
    }
    std::remove(file.c_str());
}
BENCHMARK(BM_IniRead16MiBFile)->Unit(benchmark::kMillisecond);

} // namespace
