// The whole road: a short score played by the play thread through the
// transport to a SoundFont device (TimGM6mb), mixed by the sound output into
// the pulled host, on a clock that the rendering steps; and a score played
// in real time into the null output while its measures are deleted.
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

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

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

// Ctrl+Delete while playing: measures are deleted one after another at the
// play position while the play thread reads the column layouts in real time
// and the SoundFont device sounds into the null output. No deletion frees
// what the thread reads (run by hand under the thread sanitizer and ASan);
// playback goes on after each one and is heard.
TEST(TransportRender, MeasuresDeletedWhilePlayingIntoTheNullOutput) {
    if (!std::filesystem::exists(TimGM6mb)) GTEST_SKIP() << "TimGM6mb.sf2 is not installed";
    TQVNullAudioHost host;
    std::atomic<bool> heard{false};
    host.OnBlock = [&](const float* stereo, int frames) {
        for (int i = 0; i < 2 * frames && !heard; ++i) heard = std::fabs(stereo[i]) > 1e-4f;
    };
    SoundOutput().SetHost(&host);
    InstallPlaybackThreads(nullptr, &SoundOutput());
    constexpr int Measures = 40;
    int deleted = 0;
    {
        TQVScore score;
        score.FLayoutLocked = true;
        TQVPiece* piece = qvtest::scores::AddPiece(score, Measures);
        piece->SetTempo(960); // a measure every quarter of a second
        for (int p = 0; p < 2; ++p) {
            TQVPart* part = qvtest::scores::AddPart(piece, Measures);
            for (int m = 0; m < Measures; ++m)
                for (int tick = 0; tick < 512; tick += 64)
                    qvtest::scores::AddNote(part->GetMeasure(m), tick, 64, static_cast<uint8_t>(0x50 + p * 2));
        }
        score.FLayoutLocked = false;
        score.Relayout(0, -1, -1);
        QWidget widget;
        auto* window = new TQVWindow(&widget);
        widget.resize(800, 600);
        window->setGeometry(0, 0, 800, 600);
        window->SetScore(&score);

        TQVPlaybackModule module;
        TQVDevice* device = module.Devices().Add();
        device->SetName("TimGM6mb");
        device->AddInstrument()->SetFileName(TimGM6mb);
        module.PlayDevices().Add("TimGM6mb");
        module.PlayDevices().ResolveDevices();
        module.SetOutputDevice(0);
        TQVDocumentPlayback document(module, *window);
        module.ActiveDocument = [&] { return &document; };

        module.APlayExecute();
        ASSERT_TRUE(window->FPlaying);
        for (int i = 0; i < 12 && window->FPlaying; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            QCoreApplication::processEvents();
            // The cursor follows the play position; the measure there goes.
            document.TFileEditorTimer();
            const int before = piece->GetPart(0)->GetMeasureCount();
            score.DeleteMeasures(1, false);
            deleted += before - piece->GetPart(0)->GetMeasureCount();
            EXPECT_TRUE(window->FPlaying) << "playback goes on after deletion " << i;
            EXPECT_TRUE(module.Playing());
        }
        module.AStopExecute();
        EXPECT_FALSE(window->FPlaying);
        EXPECT_FALSE(module.Playing());
    }
    InstallPlaybackThreads(nullptr, nullptr);
    SetSequencerFactory(nullptr);
    SoundOutput().Close();
    SoundOutput().SetHost(nullptr);
    EXPECT_EQ(deleted, 12);
    EXPECT_GT(host.FramesPlayed(), 0);
    EXPECT_TRUE(heard) << "the notes reached the null output";
}
