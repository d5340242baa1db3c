// Plug-in devices through the playback module (the device hooks): plug-ins
// loaded into their windows, messages routed by the channel's program into
// the queues, full queues, plug-ins without MIDI input, closing, loading
// asked for on another thread, the volume bar, and a score played by the play
// thread on virtual time into the pulled host.
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/audio/audiohost.h"
#include "platform/base/exception.h"
#include "tests/playback/testscores.h"
#include "platform/vst/lv2plugin.h"
#include "playback/devices/devicehooks.h"
#include "playback/plugins/vst.h"
#include "playback/plugins/vsteditor.h"
#include "playback/threads/playthreads.h"
#include "playback/transport/documentplayback.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/sequencer.h"
#include "scorewindow/window.h"
#include "tests/playback/transport/renderclock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <cmath>
#include <thread>

namespace qv {
namespace {

class PlugInDevice : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadPlugInBundle(QV_TEST_LV2_BUNDLE)); }

    void SetUp() override {
        // The catalog is reached through a global function and outlives the fixture, so entries
        // from an earlier test are removed before the module is made.
        VSTCatalog().Clear();
        Module = std::make_unique<TQVPlaybackModule>(&Clock);
        Module->SetPlugInAudioHost(&Host);
    }
    // The order matters: the module goes first while the windows it works with still exist, then
    // the windows, and the catalog last because its entries hold the only pointers used to delete
    // them. Deleting the null Editor of an entry that never loaded does nothing.
    void TearDown() override {
        Module.reset();
        for (int i = 0; i < VSTCatalog().Count(); ++i) delete VSTCatalog().Get(i)->Editor;
        VSTCatalog().Clear();
    }
    TQVVSTDescription* Entry(const std::string& name, const std::string& variant) {
        TQVVSTDescription* entry = VSTCatalog().Add();
        entry->SetName(name);
        entry->SetPath("urn:quavertone:test:" + variant);
        return entry;
    }
    // A plug-in device in the module's list with instruments (program, entry).
    TQVDevice& Device(const std::vector<std::pair<int, TQVVSTDescription*>>& instruments) {
        TQVDevice* device = Module->Devices().Add();
        device->Kind = 1;
        device->SetName("Plug-ins");
        for (const auto& [program, entry] : instruments) {
            TQVDeviceInstrument* instrument = device->AddInstrument();
            instrument->SetProgram(program);
            // The instrument names its catalog entry and holds no pointer to it, so BindPlugIns is
            // called once all instruments are in the list.
            instrument->SetFileName(entry->Name());
        }
        Module->BindPlugIns();
        return *device;
    }
    // Pulls a whole block of 256 interleaved stereo frames and gives back only the first, left
    // then right. Queued events are delivered by the pull, so a changed level already shows in
    // that frame.
    std::pair<float, float> PullFrame() {
        const std::vector<float> audio = Host.Pull(256);
        return {audio[0], audio[1]};
    }

    // The module is given the addresses of Clock and Host. Members are destroyed in reverse order,
    // so both are declared before it.
    qvtest::transport::TRenderClock Clock;
    TQVPullAudioHost Host;
    std::unique_ptr<TQVPlaybackModule> Module;
};

TEST_F(PlugInDevice, OpensItsPlugInsInTheirWindowsAndRoutesByTheChannelsProgram) {
    TQVVSTDescription* zero = Entry("Zero", "stereo");
    TQVVSTDescription* every = Entry("Every", "mono");
    // Program -1 makes an instrument the fallback for programs that have none of their own.
    TQVDevice& device = Device({{0, zero}, {-1, every}});
    ASSERT_EQ(&DeviceHooks(), static_cast<TQVDeviceHooks*>(Module.get()));
    ASSERT_TRUE(device.OpenDevice());
    ASSERT_NE(zero->Editor, nullptr);
    ASSERT_NE(every->Editor, nullptr);
    EXPECT_TRUE(zero->Editor->PlugIn()->Active());
    EXPECT_TRUE(Module->AsioOutputActive());
    EXPECT_EQ(zero->PendingEvents, 144); // every key off, then all notes off
    EXPECT_EQ(PullFrame(), (std::pair<float, float>{0.0f, 0.0f}));
    EXPECT_EQ(zero->PendingEvents, 0);

    // Program 5 on channel 2 has no instrument: the one for every program.
    device.SendShortMessage(0xC2, 5, 0, 0);
    // Value 64 of 128 sets the level to 0.5. The mono plug-in has one output, yet both sides of
    // the pulled frame carry it.
    device.SendShortMessage(0xB2, 20, 64, 0);
    // The program change is queued for the plug-in too, which makes two events with the
    // controller.
    EXPECT_EQ(every->PendingEvents, 2);
    EXPECT_EQ(PullFrame(), (std::pair<float, float>{0.5f, 0.5f}));
    // A channel never given a program plays the instrument for program 0.
    device.SendShortMessage(0xB3, 21, 32, 0);
    EXPECT_EQ(zero->PendingEvents, 1);
    // The plug-ins are mixed: the mono one still holds 0.5 on both sides, and the stereo one adds
    // 32 / 128 = 0.25 on the right, giving 0.75.
    EXPECT_EQ(PullFrame(), (std::pair<float, float>{0.5f, 0.75f}));
    EXPECT_EQ(zero->PendingEvents, 0);

    // The window is not shown: closing the device closes the plug-ins.
    device.CloseDevice();
    EXPECT_FALSE(Module->AsioOutputActive());
    // The window object survives the closing and only its plug-in is inactive, which is why the
    // pointer can be compared after the next open.
    EXPECT_FALSE(zero->Editor->PlugIn()->Active());
    // The next open loads them again into the same windows.
    TFVSTEditor* window = zero->Editor;
    ASSERT_TRUE(device.OpenDevice());
    EXPECT_EQ(zero->Editor, window);
    EXPECT_TRUE(window->PlugIn()->Active());
    // A shown window keeps its plug-in open.
    window->show();
    PullFrame(); // the output delivers what opening queued
    device.CloseDevice();
    EXPECT_TRUE(window->PlugIn()->Active());
    EXPECT_FALSE(every->Editor->PlugIn()->Active());
}

TEST_F(PlugInDevice, DropsTheMessageThatWouldFillTheQueueAndThoseOfAPlugInWithoutMidiInput) {
    TQVVSTDescription* stereo = Entry("Stereo", "stereo");
    TQVVSTDescription* deaf = Entry("Deaf", "nomidi");
    TQVDevice& device = Device({{0, stereo}, {1, deaf}});
    ASSERT_TRUE(device.OpenDevice());
    // Stopping the output keeps the pulled host from draining the queue while the count is
    // checked.
    Module->StopAsioOutput();
    {
        // The queue count is shared with the audio side, so it is changed under the plug-in host's
        // lock.
        std::lock_guard lock(PlugInHost().Lock());
        stereo->PendingEvents = MaxPendingVSTEvents;
    }
    device.SendShortMessage(0x90, 60, 100, 0);
    // The expected number is written out and not derived from MaxPendingVSTEvents, so a change of
    // the limit is noticed here.
    EXPECT_EQ(stereo->PendingEvents, 2047);

    // Opening may itself have queued something, so the check is against the count at this point
    // and not against zero.
    const int opened = deaf->PendingEvents;
    // The low four bits of the status are the channel: 0xC1 gives channel 1 program 1, the
    // instrument without MIDI input. The device still remembers the program although the message
    // is not queued.
    device.SendShortMessage(0xC1, 1, 0, 0);
    device.SendShortMessage(0x91, 60, 100, 0);
    EXPECT_EQ(deaf->PendingEvents, opened);
    EXPECT_EQ(device.ChannelPrograms[1], 1);

    // With the output stopped nothing drains the queues: closing clears them.
    device.CloseDevice();
    EXPECT_EQ(stereo->PendingEvents, 0);
    EXPECT_EQ(deaf->PendingEvents, 0);
}

TEST_F(PlugInDevice, LoadsAPlugInAskedForOnAnotherThreadOnTheMainThread) {
    TQVVSTDescription* entry = Entry("Later", "stereo");
    TQVVSTDescription* missing = Entry("Missing", "missing");
    std::string failure;
    std::thread player([&] {
        Module->StartPlugIn(*entry);
        // The exception has to be caught inside the thread, since one that leaves a std::thread's
        // function ends the process. An unknown plug-in is thus reported to the caller at once,
        // not when loading is due.
        try {
            Module->StartPlugIn(*missing);
        } catch (const EQVError& error) {
            failure = error.Message();
        }
    });
    // Joining first makes it safe to read failure here without a lock, and shows that StartPlugIn
    // does not wait for the main thread, which is blocked in this call.
    player.join();
    EXPECT_NE(failure.find("urn:quavertone:test:missing"), std::string::npos);
    EXPECT_EQ(entry->Editor, nullptr);
    EXPECT_TRUE(Module->CanReceiveMidi(*entry)); // known before it loads
    // Qt widgets may only be made on the main thread, so the window appears when the main thread
    // handles its queued events.
    QCoreApplication::processEvents();
    ASSERT_NE(entry->Editor, nullptr);
    EXPECT_TRUE(entry->Editor->PlugIn()->Active());
}

// An audio host whose device never opens.
class TPluginDeviceFailingHost final : public TQVAudioHost {
public:
    std::vector<std::string> OutputDevices() override { return {}; }
    bool Open(int, int, TQVAudioCallback) override { return false; }
    void Close() override {}
    bool IsOpen() const override { return false; }
    std::string LastError() const override { return "no device"; }
};

TEST_F(PlugInDevice, AnOutputThatCannotStartIsReportedLaterOnTheMainThread) {
    TPluginDeviceFailingHost failing;
    Module->SetPlugInAudioHost(&failing);
    std::vector<std::string> shown;
    Module->Hooks.MessageBox = [&](const std::string& caption, const std::string& text) {
        shown.push_back(caption + "|" + text);
    };
    // The start is asked for away from the main thread. The box must not open from there, so the
    // list is still empty after the join and gets its one entry from processEvents.
    std::thread player([&] { Module->StartAsioOutput(); });
    player.join();
    EXPECT_FALSE(Module->AsioOutputActive());
    EXPECT_TRUE(shown.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this checks the caption
    // and leaves the wording of the text open.
    EXPECT_EQ(shown[0].rfind("Plug-in output|", 0), 0u) << shown[0];
    // The failing host is a local of this test while the module lives until TearDown, so the
    // fixture's host is put back before the local goes.
    Module->SetPlugInAudioHost(&Host);
}

TEST_F(PlugInDevice, TheVolumeBarSetsBothFactorsWhileAPlugInDeviceIsTheOutput) {
    TQVVSTDescription* stereo = Entry("Stereo", "stereo");
    Device({{-1, stereo}});
    // The play list refers to the device by the name that Device gave it. It has to be in the
    // module's list before ResolveDevices, and resolved before output 0 is chosen and opened.
    Module->PlayDevices().Add("Plug-ins");
    Module->PlayDevices().ResolveDevices();
    Module->SetOutputDevice(0);
    Module->OpenPlayDevice();
    ASSERT_TRUE(Module->AsioOutputActive());
    Module->TBVolumeChange(TQVPlaybackModule::VolumeMaximum / 2);
    EXPECT_NEAR(Module->InstrumentGain(), 0.5, 1e-4);
    EXPECT_NEAR(Module->MasterVolume(), 0.5, 1e-4);
    Module->PlayShort(0xB0, 20, 64, 0, 0);
    // The controller level 64 / 128 = 0.5 is scaled by both factors: 0.5 x 0.5 x 0.5 = 0.125. With
    // only one of them applied it would be 0.25.
    EXPECT_NEAR(PullFrame().first, 0.125f, 1e-4);
    Module->ClosePlayDevice();
    EXPECT_FALSE(Module->AsioOutputActive());
}

// --- a score played into the plug-in output ---

// One 4/4 measure at 120 quarters a minute: a half note (0 to 1 s) on key 69.
void BuildScore(TQVScore& score) {
    // The layout stays locked while the piece is put together, and the single Relayout runs after
    // the lock is taken off.
    score.FLayoutLocked = true;
    TQVPiece* piece = qvtest::scores::AddPiece(score, 1);
    qvtest::scores::AddNote(qvtest::scores::AddPart(piece, 1)->GetMeasure(0), 0, 256, 0x50, 69);
    score.FLayoutLocked = false;
    score.Relayout(0, -1, -1);
}

// The frequency of the left channel from its upward zero crossings.
double Frequency(const std::vector<float>& audio, double from, double to) {
    const size_t first = static_cast<size_t>(from * TQVPlugIn::SampleRate);
    const size_t last = static_cast<size_t>(to * TQVPlugIn::SampleRate);
    size_t crossings = 0, firstCrossing = 0, lastCrossing = 0;
    // The audio is interleaved, so left sample s is at index 2 * s. The scan starts one past the
    // first sample because it looks back at the one before.
    for (size_t s = first + 1; s < last && 2 * s < audio.size(); ++s) {
        if (audio[2 * (s - 1)] < 0 && audio[2 * s] >= 0) {
            if (crossings == 0) firstCrossing = s;
            lastCrossing = s;
            ++crossings;
        }
    }
    // Fewer than two crossings hold no full period. Returning 0 avoids a division by zero and is
    // also what the test expects from silence.
    if (crossings < 2) return 0;
    // The span between the first and last of n crossings holds n - 1 periods. At 44100 Hz a 440 Hz
    // period is about 100.2 samples, and averaging over many evens out the rounding to whole
    // samples.
    return (crossings - 1) * static_cast<double>(TQVPlugIn::SampleRate) / (lastCrossing - firstCrossing);
}

TEST_F(PlugInDevice, AScorePlayedByThePlayThreadSoundsAtItsKeysFrequency) {
    TQVVSTDescription* stereo = Entry("Sine", "stereo");
    InstallPlaybackThreads(&Clock, nullptr);
    std::vector<float> audio;
    {
        TQVScore score;
        BuildScore(score);
        QWidget widget;
        // The window is a child of widget, which deletes it. The score is declared before the
        // widget and so outlives the window that shows it.
        auto* window = new TQVWindow(&widget);
        widget.resize(800, 600);
        window->setGeometry(0, 0, 800, 600);
        window->SetScore(&score);
        Device({{-1, stereo}});
        Module->PlayDevices().Add("Plug-ins");
        Module->PlayDevices().ResolveDevices();
        Module->SetOutputDevice(0);
        TQVDocumentPlayback document(*Module, *window);
        Module->ActiveDocument = [&] { return &document; };

        Module->APlayExecute();
        ASSERT_TRUE(window->FPlaying);
        ASSERT_TRUE(Module->AsioOutputActive());
        const auto playing = [&] { return window->FPlaying.load(); };
        constexpr int Block = 256;
        // The counts are in values, two per frame. Pulling goes on to at least 3 s, so there is
        // audio after the release to measure, and ends at 4 s so that a playback that never stops
        // fails the test instead of hanging it.
        while ((playing() || audio.size() < 2u * 3 * 44100) && audio.size() < 2u * 4 * 44100) {
            // Waits until the play thread waits on the clock, so it has sent what is due before
            // the block is pulled. The predicate ends the wait if playing stops meanwhile.
            if (playing()) Clock.WaitForWaiter(playing);
            const std::vector<float> block = Host.Pull(Block);
            audio.insert(audio.end(), block.begin(), block.end());
            // Virtual time moves on only after the block was pulled, 256 frames or about 5.8 ms at
            // a time, which keeps the result independent of the machine's speed.
            Clock.Rendered(Block);
        }
        EXPECT_FALSE(playing());
        Clock.Free();
        QCoreApplication::processEvents();
        // No event loop runs in the test, so it handles the queued events and calls the timer
        // method itself before checking that the module has stopped.
        document.TFileEditorTimer();
        EXPECT_FALSE(Module->Playing());
        EXPECT_FALSE(Module->AsioOutputActive()) << "the output stops with playback";
    }
    // The thread and sequencer factories are global and were given this test's clock, so they are
    // reset for the tests that follow.
    InstallPlaybackThreads(nullptr, nullptr);
    SetSequencerFactory(nullptr);

    // The note lasts from 0 to 1 s; measuring from 0.1 to 0.9 keeps clear of its start and its
    // release.
    EXPECT_NEAR(Frequency(audio, 0.1, 0.9), 440.0, 2.0);
    EXPECT_EQ(Frequency(audio, 2.0, 2.5), 0.0) << "silent after the release";
}

} // namespace
} // namespace qv
