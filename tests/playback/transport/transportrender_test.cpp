// The whole road: a short score played by the play thread through the
// transport to a SoundFont device (TimGM6mb), mixed by the sound output into
// the pulled host, on a clock that the rendering steps.
#include <gtest/gtest.h>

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
#include "playback/devices/soundoutput.h"
#include "playback/threads/playthreads.h"
#include "playback/transport/documentplayback.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/sequencer.h"
#include "scorewindow/window.h"
#include "tests/playback/testscores.h"
#include "tests/playback/transport/renderclock.h"

#include <QCoreApplication>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <memory>

using namespace qv;

namespace {

constexpr const char* TimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int TransportRenderRate = TQVSoundOutput::SampleRate;

using qvtest::scores::BuildShortScore;

double Loudness(const std::vector<float>& audio, double from, double to) {
    return qvtest::scores::Loudness(audio, 2, TransportRenderRate, from, to);
}

} // namespace

TEST(TransportRender, AShortScoreSoundsWhereItsNotesSoundAndIsSilentAfterTheLastRelease) {
    if (!std::filesystem::exists(TimGM6mb)) GTEST_SKIP() << "TimGM6mb.sf2 is not installed";
    TQVPullAudioHost host;
    SoundOutput().SetHost(&host);
    qvtest::transport::TRenderClock clock;
    InstallPlaybackThreads(&clock, &SoundOutput());
    std::vector<float> audio;
    {
        TQVScore score;
        BuildShortScore(score);
        QWidget widget;
        auto* window = new TQVWindow(&widget);
        widget.resize(800, 600);
        window->setGeometry(0, 0, 800, 600);
        window->SetScore(&score);

        TQVPlaybackModule module(&clock);
        TQVDevice* device = module.Devices().Add();
        device->Kind = 0;
        device->SetName("TimGM6mb");
        TQVDeviceInstrument* instrument = device->AddInstrument();
        instrument->SetFileName(TimGM6mb);
        instrument->SetProgram(-1);
        module.PlayDevices().Add("TimGM6mb");
        module.PlayDevices().ResolveDevices();
        module.SetOutputDevice(0);
        TQVDocumentPlayback document(module, *window);
        module.ActiveDocument = [&] { return &document; };

        module.APlayExecute();
        ASSERT_TRUE(window->FPlaying);
        const auto playing = [&] { return window->FPlaying.load(); };
        constexpr int Block = 256;
        // The score ends at 6 s; a little more is rendered after its end.
        while ((playing() || audio.size() < 2u * 6 * TransportRenderRate) && audio.size() < 2u * 8 * TransportRenderRate) {
            if (playing()) clock.WaitForWaiter(playing);
            const std::vector<float> block = host.Pull(Block);
            audio.insert(audio.end(), block.begin(), block.end());
            clock.Rendered(Block);
        }
        EXPECT_FALSE(playing()) << "the play thread ends with the score";
        clock.Free();
        QCoreApplication::processEvents();
        document.TFileEditorTimer();
        EXPECT_FALSE(module.Playing());
    }
    InstallPlaybackThreads(nullptr, nullptr);
    SetSequencerFactory(nullptr);
    SoundOutput().Close();
    SoundOutput().SetHost(nullptr);

    // The notes sound from their ticks on (0 s and 2 s) and die away after
    // their releases (0.5 s and 3 s); nothing sounds between them or after.
    EXPECT_GT(Loudness(audio, 0.0, 0.45), 0.001);
    EXPECT_GT(Loudness(audio, 2.0, 2.1), 0.001);
    EXPECT_GT(Loudness(audio, 2.5, 2.95), 0.0005) << "a half note sounds to its end";
    EXPECT_LT(Loudness(audio, 1.5, 1.99), 1e-5);
    EXPECT_LT(Loudness(audio, 4.5, 8.0), 1e-5) << "silent after the last release";
}
