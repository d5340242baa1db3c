// The LV2 host on the test instrument bundle: describing and probing, opening
// with the features a plug-in requires, MIDI events placed in the block, the
// variants without outputs or MIDI input, closing, and the loaded plug-ins.
#include "platform/base/exception.h"
#include "platform/vst/lv2plugin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qv {
namespace {

constexpr const char* Stereo = "urn:quavertone:test:stereo";
constexpr const char* Mono = "urn:quavertone:test:mono";
constexpr const char* PluginSilent = "urn:quavertone:test:silent";
constexpr const char* NoMidi = "urn:quavertone:test:nomidi";
constexpr const char* Worker = "urn:quavertone:test:worker";

class LV2Host : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadPlugInBundle(QV_TEST_LV2_BUNDLE)); }

    // Runs one block of `frames` with the events and gives back the left
    // and right outputs (the right one empty for fewer outputs).
    static std::vector<std::vector<float>> Block(TQVPlugIn& plugIn, std::vector<TQVPlugInMidiEvent> events,
                                                 int frames = 256) {
        std::vector<std::vector<float>> out(2, std::vector<float>(static_cast<size_t>(frames), -9.0f));
        float* outputs[2] = {out[0].data(), out[1].data()};
        plugIn.SetMidiEvents(events.data(), static_cast<int>(events.size()));
        plugIn.Process(nullptr, outputs, frames);
        out.resize(static_cast<size_t>(std::max(plugIn.NumOutputs(), 0)));
        return out;
    }
    static TQVPlugInMidiEvent Event(uint32_t frame, uint8_t status, uint8_t data1, uint8_t data2) {
        TQVPlugInMidiEvent event;
        event.DeltaFrames = frame;
        event.Data[0] = status;
        event.Data[1] = data1;
        event.Data[2] = data2;
        return event;
    }
};

TEST_F(LV2Host, DescribesEachVariantOfTheBundle) {
    struct Case {
        const char* Uri;
        const char* Name;
        int Outputs;
        bool Midi;
        bool Editor; // the stereo variant's only interface is a Gtk one
    };
    for (const Case& c : {Case{Stereo, "QV Test Stereo", 2, true, false}, Case{Mono, "QV Test Mono", 1, true, false},
                          Case{PluginSilent, "QV Test Silent", 0, true, false},
                          Case{NoMidi, "QV Test No MIDI", 2, false, false},
                          Case{Worker, "QV Test Worker", 2, true, true}}) {
        SCOPED_TRACE(c.Uri);
        EXPECT_TRUE(PlugInKnown(c.Uri));
        const auto info = DescribePlugIn(c.Uri);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->Name, c.Name);
        EXPECT_EQ(info->AudioInputs, 0);
        EXPECT_EQ(info->AudioOutputs, c.Outputs);
        EXPECT_EQ(info->MidiInput, c.Midi);
        EXPECT_EQ(info->HasEditor, c.Editor);

        TQVPlugIn plugIn(c.Uri);
        plugIn.Open();
        EXPECT_TRUE(plugIn.Active());
        EXPECT_EQ(plugIn.NumInputs(), 0);
        EXPECT_EQ(plugIn.NumOutputs(), c.Outputs);
        EXPECT_EQ(plugIn.CanReceiveMidi(), c.Midi);
        EXPECT_EQ(plugIn.ProductString(), c.Name);
        EXPECT_EQ(plugIn.HasEditor(), c.Editor);
    }
    // The catalog compares URIs ignoring case.
    EXPECT_TRUE(PlugInKnown("URN:quavertone:TEST:stereo"));
    EXPECT_FALSE(PlugInKnown("urn:quavertone:test:missing"));
    EXPECT_FALSE(PlugInKnown(""));
}

TEST_F(LV2Host, ProbesABundleFolderForItsFirstInstrumentWithMidiInput) {
    const auto info = ProbePlugInBundle(QV_TEST_LV2_BUNDLE);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->MidiInput);
    EXPECT_EQ(info->Uri.rfind("urn:quavertone:test:", 0), 0u);

    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / ("qv-empty-" + std::to_string(getpid()) + ".lv2");
    std::filesystem::create_directories(empty);
    EXPECT_FALSE(LoadPlugInBundle(empty.string()));
    EXPECT_FALSE(ProbePlugInBundle(empty.string()));
    EXPECT_FALSE(ProbePlugInBundle(""));
    std::filesystem::remove_all(empty);
}

TEST_F(LV2Host, RefusesAnUnknownPlugInAndOneNeedingAFeatureNotOffered) {
    TQVPlugIn unknown("urn:quavertone:test:missing");
    EXPECT_THROW(unknown.Open(), EQVError);
    EXPECT_FALSE(unknown.Active());

    // A bundle of its own whose plug-in requires a feature no host offers.
    const std::filesystem::path bundle =
        std::filesystem::temp_directory_path() / ("qv-needy-" + std::to_string(getpid()) + ".lv2");
    std::filesystem::create_directories(bundle);
    const std::string binary = (std::filesystem::path(QV_TEST_LV2_BUNDLE) / "testinstrument.so").string();
    std::ofstream(bundle / "manifest.ttl")
        << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
        << "<urn:quavertone:test:needy> a lv2:Plugin ; lv2:binary <file://" << binary << "> ;\n"
        << "  lv2:requiredFeature <urn:quavertone:test:feature> ;\n"
        << "  <http://usefulinc.com/ns/doap#name> \"Needy\" .\n";
    ASSERT_TRUE(LoadPlugInBundle(bundle.string()));
    TQVPlugIn needy("urn:quavertone:test:needy");
    try {
        needy.Open();
        ADD_FAILURE() << "opened";
    } catch (const EQVError& error) {
        EXPECT_NE(error.Message().find("urn:quavertone:test:feature"), std::string::npos) << error.Message();
    }
    EXPECT_FALSE(needy.Active());
    std::filesystem::remove_all(bundle);
}

TEST_F(LV2Host, PlacesEventsAtTheirFramesClampedIntoTheBlockAndNonDecreasing) {
    TQVPlugIn plugIn(Stereo);
    plugIn.Open();
    // Left level 0.5 from frame 100; right 0.25 asked for frame 40, after the
    // left one, so it comes at 100 as well; a frame past the block is its last.
    auto out = Block(plugIn, {Event(100, 0xB0, 20, 64), Event(40, 0xB0, 21, 32), Event(9999, 0xB0, 20, 32)});
    EXPECT_EQ(out[0][99], 0.0f);
    EXPECT_EQ(out[0][100], 0.5f);
    EXPECT_EQ(out[1][99], 0.0f);
    EXPECT_EQ(out[1][100], 0.25f);
    EXPECT_EQ(out[0][254], 0.5f);
    EXPECT_EQ(out[0][255], 0.25f);
    // Events are delivered once: the next block keeps the levels.
    out = Block(plugIn, {});
    EXPECT_EQ(out[0][0], 0.25f);
    EXPECT_EQ(out[1][255], 0.25f);
    // A key sounds: the output leaves the constant level.
    out = Block(plugIn, {Event(0, 0x90, 69, 100), Event(0, 0xB0, 20, 0)});
    float peak = 0;
    for (float sample : out[0]) peak = std::max(peak, std::abs(sample));
    EXPECT_NEAR(peak, 0.25f, 0.01f);
}

TEST_F(LV2Host, DropsEventsForAPlugInWithoutMidiInputAndWritesNothingOnceClosed) {
    TQVPlugIn plugIn(NoMidi);
    plugIn.Open();
    auto out = Block(plugIn, {Event(0, 0xB0, 20, 0), Event(0, 0x90, 60, 100)});
    EXPECT_EQ(out[0][0], 0.5f);
    EXPECT_EQ(out[1][255], 0.5f);
    plugIn.Close();
    EXPECT_FALSE(plugIn.Active());
    EXPECT_EQ(plugIn.NumOutputs(), 0);
    out.assign(2, std::vector<float>(256, -9.0f));
    float* outputs[2] = {out[0].data(), out[1].data()};
    plugIn.Process(nullptr, outputs, 256);
    EXPECT_EQ(out[0][0], -9.0f);
    // Opened again, it starts afresh.
    plugIn.Open();
    EXPECT_TRUE(plugIn.Active());
    EXPECT_EQ(Block(plugIn, {})[1][7], 0.5f);
}

TEST_F(LV2Host, RunsTheWorkerAndHandsItsAnswerToALaterBlock) {
    TQVPlugIn plugIn(Worker);
    plugIn.Open();
    Block(plugIn, {Event(0, 0xB0, 22, 64)});
    // The worker thread answers soon; the answer reaches the plug-in before
    // a block.
    float level = 0;
    for (int i = 0; i < 1000 && level == 0; ++i) {
        level = Block(plugIn, {})[0][0];
        if (level == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(level, 0.5f);
    plugIn.Close();
    EXPECT_FALSE(plugIn.Active());
}

TEST_F(LV2Host, EmbedsAnX11EditorWhoseValuesReachThePlugInBeforeItsNextBlock) {
    TQVPlugIn plugIn(Worker);
    EXPECT_EQ(plugIn.OpenEditor(1), nullptr) << "not open";
    plugIn.Open();
    EXPECT_EQ(plugIn.OpenEditor(0), nullptr) << "no parent window";
    TQVPlugInEditor* editor = plugIn.OpenEditor(1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(plugIn.Editor(), editor);
    EXPECT_EQ(plugIn.OpenEditor(1), editor);
    EXPECT_EQ(editor->Width(), 320);
    EXPECT_EQ(editor->Height(), 200);
    EXPECT_EQ(Block(plugIn, {Event(0, 0xB0, 20, 64)})[0][0], 0.5f);
    // The editor was shown the gain (1) and writes half of it on its first
    // idle call; the plug-in reads it with its next block.
    editor->Idle();
    EXPECT_EQ(Block(plugIn, {})[0][0], 0.25f);
    plugIn.CloseEditor();
    EXPECT_EQ(plugIn.Editor(), nullptr);
    ASSERT_NE(plugIn.OpenEditor(1), nullptr);
    plugIn.Close(); // closes the editor first
    EXPECT_EQ(plugIn.Editor(), nullptr);
    // A Gtk interface is not embedded.
    TQVPlugIn gtk(Stereo);
    gtk.Open();
    EXPECT_EQ(gtk.OpenEditor(1), nullptr);
}

TEST_F(LV2Host, FindsLoadedPlugInsIgnoringCaseAndFreesThemOnRemove) {
    TQVPlugInHost host;
    TQVPlugIn* plugIn = host.Add(Mono);
    plugIn->Open();
    EXPECT_EQ(host.Count(), 1);
    EXPECT_EQ(host.Get(0), plugIn);
    EXPECT_EQ(host.Get(1), nullptr);
    EXPECT_EQ(host.FindLoadedPlugIn("URN:QUAVERTONE:TEST:MONO"), plugIn);
    EXPECT_EQ(host.FindLoadedPlugIn(Stereo), nullptr);
    host.Remove(plugIn);
    EXPECT_EQ(host.Count(), 0);
    EXPECT_EQ(host.FindLoadedPlugIn(Mono), nullptr);
}

} // namespace
} // namespace qv
