// The sound output: the mix of sources and clips, the volume and limits, the
// device on the host, and the lists changed from other threads while the mix
// is made. Clips are small sine tones written as WAV files and decoded.
#include <gtest/gtest.h>

#include "platform/audio/audioclip.h"
#include "platform/audio/audiohost.h"
#include "playback/devices/soundoutput.h"

#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <fstream>

#include <unistd.h>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using qv::TQVAudioClip;
using qv::TQVAudioSource;
using qv::TQVPullAudioHost;
using qv::TQVSoundOutput;

constexpr int Rate = TQVSoundOutput::SampleRate;
constexpr int Block = TQVSoundOutput::BlockFrames;
constexpr double Tone = 441; // Hz

// A source that plays a constant level on each side.
class TLevelSource final : public TQVAudioSource {
public:
    TLevelSource(float left, float right) : FLeft(left), FRight(right) {}
    void Render(float* stereo, int frames) override {
        if (Gone) ++ReadAfterRemoval;
        for (int i = 0; i < frames; ++i) {
            stereo[2 * i] = FLeft;
            stereo[2 * i + 1] = FRight;
        }
    }
    std::atomic<bool> Gone{false};
    std::atomic<int> ReadAfterRemoval{0};

private:
    float FLeft, FRight;
};

// A clip of a sine tone (amplitude 0.5) decoded from a WAV file that
// libsndfile writes.
TQVAudioClip SineClip(int rate, int channels, double seconds) {
    static int counter = 0;
    // Named by the process too: the test cases run in parallel processes.
    const std::string path = testing::TempDir() + "qv-sine-" + std::to_string(::getpid()) + "-" +
                             std::to_string(++counter) + ".wav";
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<sf_count_t>(std::lround(seconds * rate));
    std::vector<float> samples(static_cast<size_t>(frames * channels));
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i * channels + c)] =
                static_cast<float>(0.5 * std::sin(2 * M_PI * Tone * static_cast<double>(i) / rate));
    if (file) {
        sf_writef_float(file, samples.data(), frames);
        sf_close(file);
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    TQVAudioClip clip;
    EXPECT_TRUE(clip.Decode(bytes)) << clip.Error();
    return clip;
}

std::vector<float> RenderFrames(TQVSoundOutput& output, int frames) {
    std::vector<float> samples(static_cast<size_t>(frames) * 2, 99.0f);
    for (int done = 0; done < frames; done += Block)
        output.Render(samples.data() + static_cast<size_t>(done) * 2, std::min(Block, frames - done));
    return samples;
}

// The frames up to the last one that is not silent.
int SoundingFrames(const std::vector<float>& samples) {
    for (size_t i = samples.size(); i-- > 0;)
        if (std::fabs(samples[i]) > 1e-3f) return static_cast<int>(i / 2) + 1;
    return 0;
}

TEST(SoundOutput, SourcesAddAndARemovedSourceIsSilentAtOnce) {
    TQVSoundOutput output;
    TLevelSource a(0.25f, -0.125f), b(0.125f, 0.25f);
    output.AddSource(&a);
    output.AddSource(&b);
    output.AddSource(&a); // once is enough
    auto samples = RenderFrames(output, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(samples[2 * i], 0.375f);
        EXPECT_FLOAT_EQ(samples[2 * i + 1], 0.125f);
    }
    output.RemoveSource(&a);
    samples = RenderFrames(output, 2);
    EXPECT_FLOAT_EQ(samples[0], 0.125f);
    EXPECT_FLOAT_EQ(samples[1], 0.25f);
    output.RemoveSource(&b);
    output.RemoveSource(&b); // not there any more: nothing happens
    EXPECT_EQ(RenderFrames(output, 2), std::vector<float>(4, 0.0f));
}

TEST(SoundOutput, VolumeScalesAndTheMixIsLimited) {
    TQVSoundOutput output;
    TLevelSource a(0.75f, -0.75f), b(0.5f, -0.5f);
    output.AddSource(&a);
    output.SetVolume(0.5);
    auto samples = RenderFrames(output, 1);
    EXPECT_FLOAT_EQ(samples[0], 0.375f);
    EXPECT_FLOAT_EQ(samples[1], -0.375f);

    // Levels outside 0..1 are taken as the nearest end.
    struct Case {
        double Set, Got;
    };
    for (const Case c : {Case{-0.5, 0}, Case{1.5, 1}, Case{NAN, 0}, Case{0.25, 0.25}}) {
        output.SetVolume(c.Set);
        EXPECT_DOUBLE_EQ(output.Volume(), c.Got) << c.Set;
    }

    output.SetVolume(1);
    output.AddSource(&b);
    samples = RenderFrames(output, 1);
    EXPECT_FLOAT_EQ(samples[0], 1.0f);
    EXPECT_FLOAT_EQ(samples[1], -1.0f);
    output.SetVolume(0.5); // the volume applies before the limit
    samples = RenderFrames(output, 1);
    EXPECT_FLOAT_EQ(samples[0], 0.625f);
}

struct ClipCase {
    const char* Name;
    int Rate, Channels;
    double Seconds, From, Gain;
    int Frames; // expected output frames
};

void PrintTo(const ClipCase& c, std::ostream* out) { *out << c.Name; }

class SoundOutputClip : public testing::TestWithParam<ClipCase> {};

TEST_P(SoundOutputClip, PlaysFromThePositionToTheEndAt44100Stereo) {
    const ClipCase& c = GetParam();
    const TQVAudioClip clip = SineClip(c.Rate, c.Channels, c.Seconds);
    TQVSoundOutput output;
    int key = 0;
    output.StartClip(&key, clip, c.From, c.Gain);
    const auto samples = RenderFrames(output, static_cast<int>(Rate * (c.Seconds + 0.5)));

    EXPECT_NEAR(SoundingFrames(samples), c.Frames, Block);
    if (c.Frames == 0) return;
    float peak = 0;
    int crossings = 0, uneven = 0;
    const int steady = c.Frames - Block; // clear of the clip's end
    for (int i = 0; i < steady; ++i) {
        if (samples[2 * i] != samples[2 * i + 1]) ++uneven;
        // (a clip cut in mid-wave rings a little where it starts)
        if (i >= Block) peak = std::max(peak, std::fabs(samples[2 * i]));
        if (i > 0 && (samples[2 * i - 2] < 0) != (samples[2 * i] < 0)) ++crossings;
    }
    EXPECT_EQ(uneven, 0); // both sides alike
    EXPECT_NEAR(peak, 0.5 * c.Gain, 0.02);
    // The tone keeps its pitch: two crossings per period.
    EXPECT_NEAR(crossings, 2 * Tone * steady / Rate, 4);
    // The clip is over: silence from here on.
    EXPECT_EQ(SoundingFrames(RenderFrames(output, Block)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundOutputClip,
    testing::Values(ClipCase{"LastHalfSecond", 44100, 2, 2.0, 1.5, 1.0, 22050},
                    ClipCase{"MonoAt22050", 22050, 1, 1.0, 0.0, 0.5, 44100},
                    ClipCase{"StereoAt48000", 48000, 2, 0.5, 0.25, 1.0, 11025},
                    ClipCase{"PastTheEnd", 44100, 1, 1.0, 1.0, 1.0, 0},
                    ClipCase{"InfinitelyFar", 22050, 1, 0.25, INFINITY, 1.0, 0},
                    ClipCase{"NegativePositionIsTheStart", 44100, 1, 0.25, -3.0, 1.0, 11025}),
    [](const testing::TestParamInfo<ClipCase>& info) { return info.param.Name; });

TEST(SoundOutput, ClipsStopByKeyAndUnplayableClipsPlayNothing) {
    const TQVAudioClip clip = SineClip(44100, 1, 1.0);
    TQVSoundOutput output;
    int first = 0, second = 0, unknown = 0;
    output.StartClip(&first, clip, 0, 1);
    output.StartClip(&second, clip, 0, 1);
    auto samples = RenderFrames(output, 200);
    EXPECT_NEAR(*std::max_element(samples.begin(), samples.end()), 1.0, 0.02); // both sound

    output.StopClip(&unknown);
    output.StopClip(&first);
    samples = RenderFrames(output, 200);
    EXPECT_NEAR(*std::max_element(samples.begin(), samples.end()), 0.5, 0.02);

    // Starting a key again replaces its clip.
    output.StartClip(&second, clip, 0, 0.5);
    samples = RenderFrames(output, 200);
    EXPECT_NEAR(*std::max_element(samples.begin(), samples.end()), 0.25, 0.02);

    output.StopAllClips();
    EXPECT_EQ(SoundingFrames(RenderFrames(output, Block)), 0);

    TQVAudioClip broken;
    const std::vector<uint8_t> junk = {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E', 9, 9};
    EXPECT_FALSE(broken.Decode(junk));
    TQVPullAudioHost host;
    output.SetHost(&host);
    output.StartClip(&first, broken, 0, 1);
    output.StartClip(&first, TQVAudioClip(), 0, 1);
    EXPECT_FALSE(host.IsOpen()); // nothing started, so no device either
    EXPECT_EQ(SoundingFrames(RenderFrames(output, Block)), 0);
    output.SetHost(nullptr);
}

TEST(SoundOutput, TheClipIsCopiedWhenItStarts) {
    TQVAudioClip clip = SineClip(22050, 1, 0.5);
    TQVSoundOutput output;
    int key = 0;
    output.StartClip(&key, clip, 0, 1);
    clip.Clear();
    EXPECT_NEAR(SoundingFrames(RenderFrames(output, Rate)), Rate / 2, Block);
}

TEST(SoundOutput, DeviceOpensOnFirstStartMovesAndCloses) {
    TQVPullAudioHost host({"One", "Two"});
    TQVSoundOutput output;
    output.SetHost(&host);
    EXPECT_EQ(output.Host(), &host);
    EXPECT_FALSE(host.IsOpen());

    TLevelSource source(0.5f, 0.25f);
    output.AddSource(&source);
    ASSERT_TRUE(host.IsOpen());
    EXPECT_EQ(host.OpenDevice(), 0);
    EXPECT_EQ(host.BlockFrames(), Block);
    auto samples = host.Pull(3); // the host's callback makes the mix
    EXPECT_FLOAT_EQ(samples[4], 0.5f);
    EXPECT_FLOAT_EQ(samples[5], 0.25f);

    output.SetDevice(2);
    EXPECT_TRUE(host.IsOpen());
    EXPECT_EQ(host.OpenDevice(), 2);
    EXPECT_FLOAT_EQ(host.Pull(1)[0], 0.5f);

    output.Close();
    EXPECT_FALSE(host.IsOpen());
    output.SetDevice(1); // closed: kept for the next open
    EXPECT_FALSE(host.IsOpen());

    int key = 0;
    output.StartClip(&key, SineClip(44100, 1, 0.1), 0, 1);
    EXPECT_TRUE(host.IsOpen());
    EXPECT_EQ(host.OpenDevice(), 1);

    // A new host takes over the open device.
    TQVPullAudioHost other;
    output.SetHost(&other);
    EXPECT_FALSE(host.IsOpen());
    EXPECT_TRUE(other.IsOpen());
    output.SetHost(nullptr);
    EXPECT_FALSE(other.IsOpen());
    output.RemoveSource(&source);
}

// A machine whose device does not open.
class TFailingHost final : public qv::TQVAudioHost {
public:
    int Opens = 0;
    std::vector<std::string> OutputDevices() override { return {}; }
    bool Open(int, int, qv::TQVAudioCallback) override {
        ++Opens;
        return false;
    }
    void Close() override {}
    bool IsOpen() const override { return false; }
    std::string LastError() const override { return "No audio output device"; }
};

TEST(SoundOutput, AFailedOpenIsTriedAgainAfterADeviceChangeOrClose) {
    TFailingHost host;
    TQVSoundOutput output;
    output.SetHost(&host);
    TLevelSource a(0.25f, 0.25f), b(0.25f, 0.25f);
    int key = 0;
    const TQVAudioClip clip = SineClip(44100, 1, 0.1);
    output.AddSource(&a);
    output.AddSource(&b);
    output.StartClip(&key, clip, 0, 1);
    EXPECT_EQ(host.Opens, 1);
    EXPECT_NEAR(RenderFrames(output, 1)[0], 0.5f, 1e-6); // the mix is still made

    output.SetDevice(1);
    output.StartClip(&key, clip, 0, 1);
    EXPECT_EQ(host.Opens, 2);
    output.Close();
    output.RemoveSource(&b);
    output.AddSource(&b);
    EXPECT_EQ(host.Opens, 3);
    output.SetHost(nullptr);
    output.RemoveSource(&a);
    output.RemoveSource(&b);
}

// Opening on purpose says which device failed and why, and tries again when
// asked to; a device that stops by itself while open is lost, one closed on
// purpose is not.
TEST(SoundOutput, OpeningSaysWhyItFailsAndALostDeviceIsTold) {
    TQVSoundOutput output;
    std::string error;
    EXPECT_TRUE(output.OpenOutput(error)) << "without a host the mix is pulled";
    EXPECT_TRUE(error.empty());

    TFailingHost failing;
    output.SetHost(&failing);
    EXPECT_FALSE(output.OpenOutput(error));
    EXPECT_EQ(error, "The audio output \"the default output\" cannot be opened: No audio output device.");
    error.clear();
    EXPECT_FALSE(output.OpenOutput(error));
    EXPECT_EQ(failing.Opens, 1) << "a failure is kept: the machine is not probed again and again";
    EXPECT_FALSE(error.empty());
    output.RetryOpen();
    EXPECT_FALSE(output.OpenOutput(error));
    EXPECT_EQ(failing.Opens, 2) << "tried again when asked to";
    EXPECT_FALSE(output.Lost(error)) << "never opened: not lost";

    TQVPullAudioHost host({"Card"});
    output.SetHost(&host);
    output.SetDevice(1);
    ASSERT_TRUE(output.OpenOutput(error));
    EXPECT_TRUE(host.IsOpen());
    EXPECT_EQ(output.DeviceName(), "Card");
    EXPECT_FALSE(output.Lost(error));
    host.Close(); // the device goes away under the output
    ASSERT_TRUE(output.Lost(error));
    EXPECT_EQ(error, "The audio output \"Card\" stopped.");
    ASSERT_TRUE(output.OpenOutput(error)) << "opened again";
    output.Close();
    EXPECT_FALSE(output.Lost(error)) << "closed on purpose";
    output.SetHost(nullptr);
}

TEST(SoundOutput, FreeingTheOutputClosesItsDevice) {
    TQVPullAudioHost host;
    TLevelSource source(0.5f, 0.5f);
    {
        TQVSoundOutput output;
        output.SetHost(&host);
        output.AddSource(&source);
        EXPECT_TRUE(host.IsOpen());
    }
    EXPECT_FALSE(host.IsOpen());
    EXPECT_EQ(host.Pull(4), std::vector<float>(8, 0.0f));
}

// Sources join and leave and clips start and stop from other threads while
// the host's thread pulls the mix; a removed source is never read again.
TEST(SoundOutput, ListsChangeWhileTheMixIsPulled) {
    TQVPullAudioHost host;
    TQVSoundOutput output;
    output.SetHost(&host);
    const TQVAudioClip clip = SineClip(22050, 1, 0.05);
    TLevelSource keep(0.01f, 0.01f);
    output.AddSource(&keep);

    std::atomic<bool> stop{false};
    std::thread renderer([&] {
        while (!stop) {
            host.Pull(Block);
            std::this_thread::yield();
        }
    });
    constexpr int Rounds = 150;
    // Removed sources stay alive to the end, so a late read is counted, not a crash.
    std::vector<std::unique_ptr<TLevelSource>> removed[2];
    auto churnSources = [&](int thread) {
        for (int round = 0; round < Rounds; ++round) {
            auto source = std::make_unique<TLevelSource>(0.1f, -0.1f);
            output.AddSource(source.get());
            std::this_thread::yield();
            output.RemoveSource(source.get());
            source->Gone = true;
            removed[thread].push_back(std::move(source));
        }
    };
    std::thread sources1(churnSources, 0), sources2(churnSources, 1);
    std::thread clips([&] {
        int keys[4] = {};
        for (int round = 0; round < Rounds; ++round) {
            output.StartClip(&keys[round % 4], clip, 0.01 * (round % 3), 0.5);
            if (round % 5 == 0) output.StopClip(&keys[(round + 1) % 4]);
            output.SetVolume((round % 10) / 10.0);
        }
        output.StopAllClips();
    });
    sources1.join();
    sources2.join();
    clips.join();
    stop = true;
    renderer.join();

    for (const auto& list : removed)
        for (const auto& source : list) EXPECT_EQ(source->ReadAfterRemoval, 0);
    output.SetVolume(1);
    const auto samples = host.Pull(4);
    EXPECT_FLOAT_EQ(samples[0], 0.01f); // only the kept source is left
    output.RemoveSource(&keep);
    output.SetHost(nullptr);
}

} // namespace
