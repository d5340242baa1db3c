// The audio hosts: the pull host that stands in for a device, the null output
// that takes the stream in real time without a card, and the RtAudio host on
// a machine that may have no sound card at all.
#include <gtest/gtest.h>

#include "platform/audio/audiohost.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using qv::TQVPullAudioHost;
using qv::TQVRtAudioHost;

TEST(PullAudioHost, PullRunsTheCallbackInBlocksUntilClosed) {
    TQVPullAudioHost host({"First", "Second"});
    EXPECT_FALSE(host.IsOpen());
    // Closed: silence, and nothing to call.
    EXPECT_EQ(host.Pull(4), std::vector<float>(8, 0.0f));

    std::vector<int> blocks;
    float next = 0;
    ASSERT_TRUE(host.Open(2, 3, [&](float* stereo, int frames) {
        blocks.push_back(frames);
        for (int i = 0; i < frames; ++i) {
            stereo[2 * i] = next;
            stereo[2 * i + 1] = -next;
            next += 1;
        }
    }));
    EXPECT_TRUE(host.IsOpen());
    EXPECT_EQ(host.OpenDevice(), 2);
    EXPECT_EQ(host.BlockFrames(), 3);

    const std::vector<float> samples = host.Pull(7);
    EXPECT_EQ(blocks, (std::vector<int>{3, 3, 1}));
    ASSERT_EQ(samples.size(), 14u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(samples[2 * i], static_cast<float>(i));
        EXPECT_EQ(samples[2 * i + 1], -static_cast<float>(i));
    }

    host.Close();
    EXPECT_FALSE(host.IsOpen());
    EXPECT_EQ(host.Pull(5), std::vector<float>(10, 0.0f));
    EXPECT_EQ(blocks.size(), 3u);
}

TEST(PullAudioHost, DeviceOutOfRangeOpensTheDefault) {
    TQVPullAudioHost host({"Only"});
    EXPECT_EQ(host.OutputDevices(), std::vector<std::string>{"Only"});
    for (int device : {-1, 0, 2, 99}) {
        ASSERT_TRUE(host.Open(device, 64, [](float*, int) {}));
        EXPECT_EQ(host.OpenDevice(), 0) << device;
    }
    ASSERT_TRUE(host.Open(1, 64, [](float*, int) {}));
    EXPECT_EQ(host.OpenDevice(), 1);
}

// The null output asks for the stream as a card would: block after block on
// its own thread, never ahead of the time that passed, until it is closed;
// it is chosen only when QV_AUDIO_OUTPUT asks for it.
TEST(NullAudioHost, TakesTheStreamInRealTimeUntilClosedAndIsChosenOnlyWhenAskedFor) {
    qv::TQVNullAudioHost host;
    EXPECT_EQ(host.OutputDevices(), std::vector<std::string>{qv::TQVNullAudioHost::DeviceName});
    EXPECT_FALSE(host.IsOpen());
    std::atomic<int> calls{0};
    std::atomic<bool> sawSound{false};
    host.OnBlock = [&](const float* stereo, int frames) {
        for (int i = 0; i < 2 * frames; ++i) sawSound = sawSound || stereo[i] != 0;
    };
    const auto opened = std::chrono::steady_clock::now();
    ASSERT_TRUE(host.Open(0, 441, [&](float* stereo, int frames) {
        ++calls;
        std::fill(stereo, stereo + 2 * frames, 0.25f);
    }));
    EXPECT_TRUE(host.IsOpen());
    while (host.FramesPlayed() < 4410 * 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
    // Thirty blocks of 10 ms: never faster than the samples' own time.
    EXPECT_GE(seconds, 0.28);
    EXPECT_TRUE(sawSound);
    host.Close();
    EXPECT_FALSE(host.IsOpen());
    const int after = calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(calls, after) << "no callback once closed";

    unsetenv("QV_AUDIO_OUTPUT");
    EXPECT_FALSE(qv::NullAudioOutputRequested());
    EXPECT_NE(dynamic_cast<qv::TQVRtAudioHost*>(qv::MakeProgramAudioHost().get()), nullptr);
    setenv("QV_AUDIO_OUTPUT", "null", 1);
    EXPECT_NE(dynamic_cast<qv::TQVNullAudioHost*>(qv::MakeProgramAudioHost().get()), nullptr);
    unsetenv("QV_AUDIO_OUTPUT");
}

// CI machines have no sound card: the host lists no devices (or those there
// are), and an open either succeeds or says why; nothing is thrown out.
TEST(RtAudioHost, WorksOrFailsQuietlyWithoutSoundCard) {
    TQVRtAudioHost host;
    std::vector<std::string> devices;
    EXPECT_NO_THROW(devices = host.OutputDevices());
    EXPECT_FALSE(host.IsOpen());
    EXPECT_NO_THROW(host.Close());

    bool opened = false;
    EXPECT_NO_THROW(opened = host.Open(0, 512, [](float* stereo, int frames) {
        std::fill(stereo, stereo + 2 * frames, 0.0f);
    }));
    EXPECT_EQ(host.IsOpen(), opened);
    if (!opened) {
        EXPECT_FALSE(host.LastError().empty());
    }
    if (devices.empty()) {
        EXPECT_FALSE(opened);
    }
    EXPECT_NO_THROW(host.Close());
    EXPECT_FALSE(host.IsOpen());
}

} // namespace
