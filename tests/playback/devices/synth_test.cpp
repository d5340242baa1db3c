// The FluidSynth stream with TimGM6mb: fonts that load or not, the pitch of a
// held key, silence around it, whole-font bank offsets and single presets.
#include <gtest/gtest.h>

#include "platform/audio/synth.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace qv;
namespace fs = std::filesystem;

const char* const TimGM = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int SynthRate = 44100;

// Renders some seconds; the left channel.
std::vector<float> RenderLeft(TQVSynthStream& stream, double seconds) {
    const int frames = static_cast<int>(seconds * SynthRate);
    std::vector<float> stereo(2 * static_cast<size_t>(frames));
    for (int done = 0; done < frames; done += 512)
        stream.Render(stereo.data() + 2 * done, std::min(512, frames - done));
    std::vector<float> left(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) left[static_cast<size_t>(i)] = stereo[2 * static_cast<size_t>(i)];
    return left;
}

float Peak(const std::vector<float>& samples, size_t from = 0) {
    float peak = 0;
    for (size_t i = from; i < samples.size(); ++i) peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

// The frequency between 100 and 2000 Hz where a windowed DFT of the samples
// is strongest: a search in 5 Hz steps, refined in steps of 0.5 Hz.
double StrongestFrequency(const std::vector<float>& samples) {
    const size_t n = samples.size();
    std::vector<double> windowed(n);
    for (size_t i = 0; i < n; ++i)
        windowed[i] = samples[i] * (0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(n)));
    // Goertzel's recurrence: the power of one frequency without a sine per sample.
    auto power = [&](double frequency) {
        const double coefficient = 2 * std::cos(2 * M_PI * frequency / SynthRate);
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < n; ++i) {
            const double s0 = windowed[i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    };
    auto search = [&](double from, double to, double step) {
        double best = from, bestPower = -1;
        for (double f = from; f <= to; f += step) {
            const double p = power(f);
            if (p > bestPower) {
                bestPower = p;
                best = f;
            }
        }
        return best;
    };
    const double coarse = search(100, 2000, 5);
    return search(coarse - 5, coarse + 5, 0.5);
}

class FluidSynthStream : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(TimGM)) GTEST_SKIP() << "TimGM6mb is not installed";
        Stream = NewFluidSynthStream(SynthRate);
        ASSERT_NE(Stream, nullptr);
    }
    // Sounds a key for a quarter second: the peak of what is heard.
    float Sound(int channel, int key) {
        Stream->Event(channel, TQVSynthStream::evNote, key + 100 * 256);
        const float peak = Peak(RenderLeft(*Stream, 0.25));
        Stream->Event(channel, TQVSynthStream::evSoundOff, 0);
        RenderLeft(*Stream, 0.05);
        return peak;
    }
    std::unique_ptr<TQVSynthStream> Stream;
};

TEST_F(FluidSynthStream, FontsThatLoadAndFontsThatDoNot) {
    const fs::path folder = fs::temp_directory_path() / ("qv-synth-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "text.sf2") << "not a SoundFont";
    fs::copy_file(TimGM, folder / "packed.sf2pack", fs::copy_options::overwrite_existing);

    EXPECT_GT(Stream->FontInit(TimGM), 0);
    EXPECT_EQ(Stream->FontInit((folder / "packed.sf2pack").string()), 0);
    EXPECT_EQ(Stream->FontInit((folder / "text.sf2").string()), 0);
    EXPECT_EQ(Stream->FontInit((folder / "missing.sf2").string()), 0);
    EXPECT_EQ(Stream->FontInit(folder.string()), 0);
    fs::remove_all(folder);

    // A table entry without a font is refused; the others still serve.
    const int font = Stream->FontInit(TimGM);
    EXPECT_FALSE(Stream->SetFonts({{font, -1, 0}, {999, -1, 0}}));
    Stream->Event(0, TQVSynthStream::evProgram, 0);
    EXPECT_GT(Sound(0, 69), 0.01f);
    EXPECT_FALSE(Stream->Event(16, TQVSynthStream::evNote, 60));
    EXPECT_FALSE(Stream->Event(0, 99, 0));
}

TEST_F(FluidSynthStream, AHeldKeySoundsAtItsPitchBetweenSilences) {
    const int font = Stream->FontInit(TimGM);
    ASSERT_GT(font, 0);
    ASSERT_TRUE(Stream->SetFonts({{font, -1, 0}}));
    Stream->Event(0, TQVSynthStream::evProgram, 73); // a flute: a clear fundamental

    EXPECT_LT(Peak(RenderLeft(*Stream, 0.2)), 1e-6f);
    Stream->Event(0, TQVSynthStream::evNote, 69 + 100 * 256);
    const std::vector<float> held = RenderLeft(*Stream, 0.6);
    EXPECT_GT(Peak(held), 0.01f);
    // A tenth of a second once the attack is over.
    const std::vector<float> steady(held.begin() + SynthRate / 4, held.begin() + SynthRate / 4 + 4410);
    const double frequency = StrongestFrequency(steady);
    EXPECT_NEAR(frequency, 440.0, 440.0 * 0.02);

    Stream->Event(0, TQVSynthStream::evNote, 69); // velocity 0: released
    // The flute and the reverb have died away two seconds later.
    const std::vector<float> after = RenderLeft(*Stream, 2.0);
    EXPECT_LT(Peak(after, after.size() - SynthRate / 10), 1e-5f);
}

TEST_F(FluidSynthStream, WholeFontsAreShiftedByTheirBank) {
    const int font = Stream->FontInit(TimGM);
    ASSERT_TRUE(Stream->SetFonts({{font, -1, 5}}));
    Stream->Event(0, TQVSynthStream::evProgram, 0);
    EXPECT_LT(Sound(0, 60), 1e-6f); // bank 0 is empty now
    Stream->Event(0, TQVSynthStream::evBank, 5);
    Stream->Event(0, TQVSynthStream::evProgram, 0);
    EXPECT_GT(Sound(0, 60), 0.01f);
}

TEST_F(FluidSynthStream, SinglePresetsServeTheirProgramOnly) {
    const int font = Stream->FontInit(TimGM);
    ASSERT_TRUE(Stream->SetFonts({{font, 40, 0}}));
    Stream->Event(1, TQVSynthStream::evProgram, 0);
    EXPECT_LT(Sound(1, 60), 1e-6f);
    Stream->Event(2, TQVSynthStream::evBank, 1);
    Stream->Event(2, TQVSynthStream::evProgram, 40);
    EXPECT_LT(Sound(2, 60), 1e-6f);
    Stream->Event(0, TQVSynthStream::evProgram, 40);
    EXPECT_GT(Sound(0, 60), 0.01f);
}

TEST_F(FluidSynthStream, TheDrumChannelAndTheProgramSync) {
    const int font = Stream->FontInit(TimGM);
    ASSERT_TRUE(Stream->SetFonts({{font, -1, 0}}));
    // Channel 10 is melodic until the drums event: program 73, a pitched flute.
    Stream->Event(9, TQVSynthStream::evProgram, 73);
    Stream->Event(9, TQVSynthStream::evNote, 69 + 100 * 256);
    std::vector<float> melodic = RenderLeft(*Stream, 0.4);
    EXPECT_NEAR(StrongestFrequency({melodic.begin() + SynthRate / 4, melodic.begin() + SynthRate / 4 + 4410}), 440.0, 9.0);
    Stream->Event(9, TQVSynthStream::evSoundOff, 0);
    RenderLeft(*Stream, 0.05);
    // As a drum channel, key 38 is a snare of the drum kit (bank 128).
    ASSERT_TRUE(Stream->Event(9, TQVSynthStream::evDrums, 1));
    Stream->Event(9, TQVSynthStream::evProgram, 0);
    EXPECT_GT(Sound(9, 38), 0.01f);

    std::vector<std::pair<int, int>> synced;
    Stream->SetProgramSync([&](int channel, int program) {
        synced.emplace_back(channel, program);
        Stream->Event(channel, TQVSynthStream::evProgram, 1); // does not call the sync again
    });
    Stream->Event(4, TQVSynthStream::evProgram, 7);
    Stream->Event(4, TQVSynthStream::evNote, 60);
    EXPECT_EQ(synced, (std::vector<std::pair<int, int>>{{4, 7}}));
}

} // namespace
