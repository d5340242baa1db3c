// The plug-in output on the pulled host: the mix of mono, stereo and silent
// plug-ins, its two factors and its bound, events handed over with the first
// block, plug-ins without MIDI input, blocks longer than the buffers, and a
// plug-in closed while the audio thread renders it.
#include "platform/vst/lv2plugin.h"
#include "playback/plugins/vst.h"
#include "playback/plugins/vstoutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

namespace qv {
namespace {

class VSTOutput : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadPlugInBundle(QV_TEST_LV2_BUNDLE)); }

    void SetUp() override {
        Output.PlugInOf = [this](TQVVSTDescription& entry) -> TQVPlugIn* {
            auto found = PlugIns.find(&entry);
            return found == PlugIns.end() ? nullptr : found->second.get();
        };
    }
    void TearDown() override { Output.Stop(); }

    // A catalog entry playing an opened plug-in of the test bundle.
    TQVVSTDescription* Add(const std::string& variant) {
        TQVVSTDescription* entry = Catalog.Add();
        entry->SetName(variant);
        entry->SetPath("urn:quavertone:test:" + variant);
        auto plugIn = std::make_unique<TQVPlugIn>(entry->Path());
        plugIn->Open();
        PlugIns[entry] = std::move(plugIn);
        return entry;
    }
    // Queues an event as the device layer does (under the lock).
    static void Queue(TQVVSTDescription* entry, uint8_t status, uint8_t data1, uint8_t data2, uint32_t frame = 0) {
        std::lock_guard lock(PlugInHost().Lock());
        TQVPlugInMidiEvent& event = entry->Events[static_cast<size_t>(entry->PendingEvents++)];
        event.DeltaFrames = frame;
        event.Data[0] = status;
        event.Data[1] = data1;
        event.Data[2] = data2;
    }
    // The first frame of a pulled block: left and right.
    std::pair<float, float> PullFrame(int frames = 256) {
        const std::vector<float> audio = Host.Pull(frames);
        return {audio[0], audio[1]};
    }

    TQVVST Catalog;
    std::map<TQVVSTDescription*, std::unique_ptr<TQVPlugIn>> PlugIns;
    TQVVSTOutput Output{Catalog};
    TQVPullAudioHost Host{{"first", "second"}};
};

TEST_F(VSTOutput, OpensTheChosenDeviceWithBlocksOf256Frames) {
    ASSERT_TRUE(Output.Start(Host, 2));
    EXPECT_TRUE(Output.Active());
    EXPECT_EQ(Host.OpenDevice(), 2);
    EXPECT_EQ(Host.BlockFrames(), 256);
    EXPECT_TRUE(PlugInHost().Playing);
    Output.Stop();
    EXPECT_FALSE(Output.Active());
    EXPECT_FALSE(Host.IsOpen());
    EXPECT_FALSE(PlugInHost().Playing);
}

TEST_F(VSTOutput, MixesMonoOnBothChannelsWithStereoAndKeepsWhatASilentPlugInFollows) {
    TQVVSTDescription* mono = Add("mono");
    TQVVSTDescription* stereo = Add("stereo");
    Add("silent"); // no audio outputs, after the others: adds nothing, takes nothing
    Queue(mono, 0xB0, 20, 64);   // 0.5 on its one output
    Queue(stereo, 0xB0, 20, 32); // 0.25 left
    Queue(stereo, 0xB0, 21, 16); // 0.125 right
    ASSERT_TRUE(Output.Start(Host, 0));
    const auto [left, right] = PullFrame();
    EXPECT_FLOAT_EQ(left, 0.75f);
    EXPECT_FLOAT_EQ(right, 0.625f);
}

TEST_F(VSTOutput, AppliesBothFactorsAndBoundsTheSum) {
    TQVVSTDescription* first = Add("stereo");
    TQVVSTDescription* second = Add("stereo");
    Queue(first, 0xB0, 20, 64);
    Queue(first, 0xB0, 21, 96);
    Queue(second, 0xB0, 21, 96);
    ASSERT_TRUE(Output.Start(Host, 0));
    // Right: 0.75 + 0.75 leaves the callback as 1.
    auto [left, right] = PullFrame();
    EXPECT_FLOAT_EQ(left, 0.5f);
    EXPECT_FLOAT_EQ(right, 1.0f);
    // The volume bar at half sets both factors: a sample of 0.5 becomes 0.125.
    Output.FInstrumentGain = 0.5f;
    Output.FMasterVolume = 0.5f;
    std::tie(left, right) = PullFrame();
    EXPECT_FLOAT_EQ(left, 0.125f);
    EXPECT_FLOAT_EQ(right, 0.375f);
}

TEST_F(VSTOutput, HandsEventsQueuedBeforeTheStartToTheFirstBlockAndAnEmptyBlockChangesNothing) {
    TQVVSTDescription* stereo = Add("stereo");
    Queue(stereo, 0xB0, 20, 64, 100);
    ASSERT_TRUE(Output.Start(Host, 0));
    std::vector<float> block(2 * 8, 7.0f);
    Output.BufferSwitch(block.data(), 0);
    EXPECT_EQ(block, std::vector<float>(2 * 8, 7.0f));
    EXPECT_EQ(stereo->PendingEvents, 1);

    const std::vector<float> audio = Host.Pull(256);
    EXPECT_EQ(stereo->PendingEvents, 0);
    EXPECT_EQ(audio[2 * 99], 0.0f);
    EXPECT_EQ(audio[2 * 100], 0.5f);
}

TEST_F(VSTOutput, DropsTheEventsOfAPlugInWithoutMidiInput) {
    TQVVSTDescription* deaf = Add("nomidi");
    Queue(deaf, 0xB0, 20, 0);
    ASSERT_TRUE(Output.Start(Host, 0));
    const auto [left, right] = PullFrame();
    EXPECT_EQ(deaf->PendingEvents, 0);
    EXPECT_FLOAT_EQ(left, 0.5f); // its constant output, unchanged by the controller
    EXPECT_FLOAT_EQ(right, 0.5f);
}

TEST_F(VSTOutput, RendersABlockLongerThanItsBuffersInPieces) {
    TQVVSTDescription* stereo = Add("stereo");
    Queue(stereo, 0xB0, 20, 64, 300); // past the first piece: the last frame of it
    Output.Reset(256);
    std::vector<float> block(2 * 600, 7.0f);
    Output.BufferSwitch(block.data(), 600);
    EXPECT_EQ(block[2 * 254], 0.0f);
    EXPECT_EQ(block[2 * 255], 0.5f);
    EXPECT_EQ(block[2 * 599], 0.5f);
    EXPECT_EQ(block[2 * 599 + 1], 0.0f);
}

TEST_F(VSTOutput, PassesOverAPlugInClosedOrFreedWhileTheStreamRuns) {
    TQVVSTDescription* stereo = Add("stereo");
    TQVVSTDescription* mono = Add("mono");
    Queue(stereo, 0xB0, 20, 32);
    Queue(mono, 0xB0, 20, 64);
    ASSERT_TRUE(Output.Start(Host, 0));
    EXPECT_FLOAT_EQ(PullFrame().first, 0.75f);

    // The audio thread pulls while the main thread closes and opens the
    // plug-in again and again; each block sees it whole or not at all.
    std::atomic<bool> done{false};
    std::thread audio([&] {
        while (!done) {
            const float left = PullFrame().first;
            if (left != 0.5f && left != 0.75f) ADD_FAILURE() << left;
        }
    });
    TQVPlugIn& plugIn = *PlugIns[stereo];
    for (int i = 0; i < 40; ++i) {
        plugIn.Close();
        plugIn.Open();
    }
    done = true;
    audio.join();
    // Reopened, it starts from silence; closed, it is passed over.
    EXPECT_FLOAT_EQ(PullFrame().first, 0.5f);
    plugIn.Close();
    EXPECT_FLOAT_EQ(PullFrame().first, 0.5f);
    {
        // Freed under the hand-over lock, it is gone from the next block.
        std::lock_guard lock(PlugInHost().Lock());
        PlugIns.erase(stereo);
    }
    EXPECT_FLOAT_EQ(PullFrame().first, 0.5f);
}

} // namespace
} // namespace qv
