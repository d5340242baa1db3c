// The audio export: a short score rendered offline through a SoundFont
// device (TimGM6mb) into WAV and MP3 files, the form's options, outputs and
// messages, muted parts, the stop flag and a failing encoder.
#include <gtest/gtest.h>

#include "interchange/interchange.h"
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
#include "platform/audio/midirender.h"
#include "platform/audio/synth.h"
#include "platform/base/exception.h"
#include "playback/devices/device.h"
#include "tests/playback/export/soundfontdevice.h"
#include "playback/export/exportaudio.h"
#include "tests/playback/testscores.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace qv;

namespace {

using qvtest::TimGM6mb;

using qvtest::scores::BuildShortScore;

using qvtest::scores::ReadSound;
using qvtest::scores::TSound;

// A loudness between the two limits passes neither check, so a faint tail counts neither as a
// sounding note nor as silence.
constexpr double Audible = 0.001;
constexpr double Silent = 0.0002;

// Each test gets a fresh score, a device list holding the TimGM6mb device and a folder of its own.
// The form's settings and the hooks are shared by the whole process instead, so SetUp resets the
// former and TearDown the latter.
class ExportAudio : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip leaves SetUp at once and the test body does not run, so no test meets a null
        // FDevice.
        if (!std::filesystem::exists(TimGM6mb)) GTEST_SKIP() << "TimGM6mb.sf2 is not installed";
        InstallInterchange();
        ASSERT_TRUE(FDir.isValid());
        FScore = std::make_unique<TQVScore>();
        FDevice = qvtest::AddTimGM6mbDevice(FDevices);
        // Forms write every change into these settings and the next form starts from them. Without
        // the reset, a sample rate chosen in one test would carry over into another.
        ExportAudioSettings() = TQVExportAudioSettings();
    }
    // The hooks hold references to locals of the test body, which are gone by now, so they must
    // not stay installed.
    void TearDown() override { SetExportAudioHooks({}); }

    // Message boxes say their text into `messages` and answer No.
    static void KeepMessages(std::vector<std::string>& messages) {
        // The hooks come in the order message, device list, file opener. Leaving the last one
        // empty makes the Open button use the desktop's opener, which a later test relies on. The
        // vector must live as long as the hooks are installed.
        SetExportAudioHooks({[&messages](const std::string&, const std::string& text, bool) {
                                 messages.push_back(text);
                                 return false;
                             },
                             {},
                             {}});
    }

    // Only builds the name and creates nothing, so a name with a subfolder points into a folder
    // that the test has to make itself, or leave out on purpose.
    std::string Path(const std::string& name) const {
        return FDir.filePath(QString::fromStdString(name)).toStdString();
    }

    // Starts the form's export and waits for its end on the event loop.
    static void RunExport(TFExportAudio& form) {
        // The click only starts the export. Running() turns false through events, so the loop must
        // keep processing them, here for at most 60 seconds.
        form.BBStartClick();
        QDeadlineTimer deadline(60000);
        while (form.Running() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // A fatal assertion returns from this helper only; the calling test goes on with its own
        // checks.
        ASSERT_FALSE(form.Running());
    }

    // Declared first and so destroyed last: the folder is removed after the devices and the score
    // are gone.
    QTemporaryDir FDir;
    std::unique_ptr<TQVScore> FScore;
    TQVDevices FDevices;
    // Points to the device that SetUp added to FDevices. A test that clears the list works with
    // devices of its own instead.
    TQVDevice* FDevice = nullptr;
};

// Sets the controls to each row's values and compares the encoder's option text with the numeric
// settings, which have to agree.
TEST_F(ExportAudio, OptionsOfTheFormGiveTheEncoderTextAndSettings) {
    // No export is started here, so the form can do with a score source that gives none.
    TFExportAudio form(FDevices, [] { return nullptr; });
    struct TCase {
        bool Cbr;
        int BitRate, BitRate1, BitRate2, Quality;
        const char* Text;
        int Kbps, MaxKbps, VbrQuality;
    };
    // The first columns are positions in the lists, not rates: position 3 of the constant rates is
    // 224, and position 1 of the minimum rates is 160. The quality slider runs against the
    // encoder's scale as 9 minus its value, so 5 gives "-V 4", 9 gives "-V 0" and 0 gives "-V 9".
    const TCase cases[] = {
        {true, 3, 0, 5, 5, "-b 224", 224, 0, 0},
        {false, 3, 0, 5, 5, "-v -b 128 -B 320 -V 4", 128, 320, 4},
        {false, 3, 0, 5, 9, "-v -b 128 -B 320 -V 0", 128, 320, 0},
        {false, 3, 1, 2, 0, "-v -b 160 -B 192 -V 9", 160, 192, 9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        (c.Cbr ? form.RBCBR : form.RBVBR)->setChecked(true);
        form.CBBitRate->setCurrentIndex(c.BitRate);
        form.CBBitRate1->setCurrentIndex(c.BitRate1);
        form.CBBitRate2->setCurrentIndex(c.BitRate2);
        form.ITQuality->setValue(c.Quality);
        const TQVMp3Options options = form.Mp3Options();
        EXPECT_EQ(options.Text, c.Text);
        EXPECT_EQ(options.Settings.Vbr, !c.Cbr);
        EXPECT_EQ(options.Settings.Bitrate, c.Kbps);
        // The zeros in the constant-rate row are only fillers, so the maximum and the quality are
        // compared for variable rate alone.
        if (!c.Cbr) {
            EXPECT_EQ(options.Settings.MaxBitrate, c.MaxKbps);
            EXPECT_EQ(options.Settings.VbrQuality, c.VbrQuality);
        }
        // The bit-rate controls of the other mode are hidden.
        EXPECT_EQ(form.CBBitRate->isVisibleTo(&form), c.Cbr);
        // The form is never shown, so isVisible() would be false for both controls. isVisibleTo()
        // tells whether a control would appear if the form did.
        EXPECT_EQ(form.ITQuality->isVisibleTo(&form), !c.Cbr);
        // Each change is kept for the next form.
        EXPECT_EQ(ExportAudioSettings().CRB, c.Cbr);
        EXPECT_EQ(ExportAudioSettings().Quality, c.Quality);
    }
    form.CBSampleRate->setCurrentIndex(1);
    EXPECT_EQ(form.CBSampleRate->currentText().toStdString(), "11 kHz");
    EXPECT_EQ(form.SampleRate(), 11025);
    // What is kept is the position in the list, 1, and not the rate of 11025.
    EXPECT_EQ(ExportAudioSettings().SampleRate, 1);

    // The target offered for a document, and ".mp3" forced on a chosen name.
    for (const auto& [document, target] :
         std::vector<std::pair<std::string, std::string>>{{"/scores/Song.sfd", "/scores/Song.mp3"},
                                                          {"", "Untitled.mp3"},
                                                          {"/music/take", "/music/take.mp3"}})
        EXPECT_EQ(ExportAudioTargetName(document), target);
}

// Starts with a plug-in device (Kind 1) alone, which leaves the output list empty. Start then asks
// a question, the Yes opens the device list, and the SoundFont device (Kind 0) made there appears
// among the outputs.
TEST_F(ExportAudio, OffersOnlySoundFontDevicesAndTheDeviceListWithoutOne) {
    FDevices.Clear();
    TQVDevice* plugIns = FDevices.Add();
    plugIns->Kind = 1;
    plugIns->SetName("Plug-ins");
    BuildShortScore(*FScore);
    TQVScore* score = FScore.get();
    std::vector<std::string> asked;
    int deviceListShown = 0;
    SetExportAudioHooks({[&](const std::string&, const std::string& text, bool question) {
                             asked.push_back(text);
                             // Answers Yes to a question and No to a plain message, so that the
                             // start goes on to the device list.
                             return question;
                         },
                         [&] {
                             ++deviceListShown;
                             TQVDevice* added = FDevices.Add();
                             added->Kind = 0;
                             added->SetName("Made in the list");
                         },
                         {}});
    TFExportAudio form(FDevices, [score] { return score; });
    form.SetTarget(Path("none.mp3"));
    EXPECT_EQ(form.CBOutput->count(), 0);
    form.BBStartClick();
    // Making a device does not start the export by itself, and no target file exists at the end of
    // the test either.
    EXPECT_FALSE(form.Running());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], ExportAudioText(eaNoDevice));
    EXPECT_EQ(deviceListShown, 1);
    // The list is filled again after the device list closed.
    ASSERT_EQ(form.CBOutput->count(), 1);
    EXPECT_EQ(form.CBOutput->itemText(0).toStdString(), "Made in the list");
    // Row 0 of the outputs is device 1 of the list, because the plug-in device before it is not
    // offered. A row must therefore not be used as an index into FDevices.
    EXPECT_EQ(form.ChosenDevice(), FDevices.GetDevice(1));

    TQVDevice* second = FDevices.Add();
    second->Kind = 0;
    second->SetName("Second");
    // A device added while the form is open gets its row through this call. "Second" is row 1 here
    // but device 2 of the list.
    form.FillOutputs();
    ASSERT_EQ(form.CBOutput->count(), 2);
    form.CBOutput->setCurrentIndex(1);
    EXPECT_EQ(form.ChosenDevice(), second);
    EXPECT_FALSE(std::filesystem::exists(Path("none.mp3")));
}

TEST_F(ExportAudio, RendersAShortScoreWhereItsNotesSound) {
    BuildShortScore(*FScore);
    TQVAudioExportOptions options;
    options.SampleRate = ExportAudioSampleRate(1);
    // Without MP3 the target itself is the WAV file, so it can be measured without an encoder's
    // delay or loss.
    options.Mp3 = false;
    const TQVAudioExportResult result =
        ExportScoreAudio(*FScore, *FDevice, false, Path("short.wav"), options);
    EXPECT_FALSE(result.Stopped);
    EXPECT_TRUE(result.EncodeError.empty());
    const TSound wav = ReadSound(Path("short.wav"));
    EXPECT_EQ(wav.Rate, 11025);
    EXPECT_EQ(wav.Channels, 2);
    // The samples of both channels are interleaved, so half their number is the number of frames.
    EXPECT_EQ(static_cast<int64_t>(wav.Samples.size()) / 2, result.Frames);
    // Three measures of 2 s, and at most a second of release after them.
    EXPECT_GE(wav.Seconds(), 5.5);
    EXPECT_LE(wav.Seconds(), 7.2);
    // The measures start at 0, 2 and 4 seconds. The windows look for sound at the start of the
    // first two, and for silence late in the first, after the release has faded, and through the
    // third. A wrong tempo or a shifted start would move sound into a silent window.
    EXPECT_GT(wav.Loudness(0.0, 0.4), Audible);
    EXPECT_LT(wav.Loudness(1.2, 1.9), Silent);
    EXPECT_GT(wav.Loudness(2.0, 2.9), Audible);
    EXPECT_LT(wav.Loudness(4.0, 5.5), Silent);
}

TEST_F(ExportAudio, MutedPartIsLeftOutWithDoNotExportMuted) {
    BuildShortScore(*FScore, true);
    TQVAudioExportOptions options;
    options.SampleRate = 11025;
    options.Mp3 = false;
    // The pass that keeps muted parts is the control: it proves that the second measure does sound
    // when its part is not left out. The first measure must be heard in both passes.
    for (bool skipMuted : {false, true}) {
        SCOPED_TRACE(skipMuted ? "skip muted" : "export muted");
        const std::string target = Path(skipMuted ? "skip.wav" : "all.wav");
        ExportScoreAudio(*FScore, *FDevice, skipMuted, target, options);
        const TSound wav = ReadSound(target);
        EXPECT_GT(wav.Loudness(0.0, 0.4), Audible);
        if (skipMuted)
            EXPECT_LT(wav.Loudness(2.0, 2.9), Silent);
        else
            EXPECT_GT(wav.Loudness(2.0, 2.9), Audible);
    }
}

TEST_F(ExportAudio, FormExportsAnMp3ThatDecodesToTheLengthOfTheRender) {
    BuildShortScore(*FScore);
    TQVScore* score = FScore.get();
    std::vector<std::string> messages;
    KeepMessages(messages);
    TFExportAudio form(FDevices, [score] { return score; });
    form.CBSampleRate->setCurrentIndex(1); // "11 kHz"
    form.SetTarget(Path("short.mp3"));
    EXPECT_FALSE(form.BBOpen->isEnabled());
    RunExport(form);
    // The text after the check is evaluated only when the check fails, so front() is never called
    // on an empty vector.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(form.BBOpen->isEnabled());
    EXPECT_FALSE(form.LastResult().Stopped);
    EXPECT_TRUE(form.Exported());
    // The length of the render in seconds. The decoded file may differ from it by at most 2257 /
    // 11025, about 0.2 seconds.
    const double rendered = double(form.LastResult().Frames) / 11025;
    const TSound mp3 = ReadSound(Path("short.mp3"));
    // The decoded MP3 is longer by the encoder's delay (1,105 samples), the
    // padding of its last frame and the frame the encoder flushes after it
    // (576 samples each at 11 kHz).
    EXPECT_NEAR(mp3.Seconds(), rendered, (1105.0 + 2 * 576.0) / 11025);
    EXPECT_GT(mp3.Loudness(0.0, 0.4), Audible);
    EXPECT_GT(mp3.Loudness(2.0, 2.9), Audible);

    // Open hands the file to the desktop; when no program opens it, a
    // message names the file.
    for (const bool opens : {false, true}) {
        SCOPED_TRACE(opens);
        std::vector<std::string> opened, said;
        // Replaces the hooks set by KeepMessages. These refer to locals of this pass, so each pass
        // installs its own before it clicks.
        SetExportAudioHooks({[&said](const std::string&, const std::string& text, bool) {
                                 said.push_back(text);
                                 return false;
                             },
                             {},
                             [&opened, opens](const std::string& file) {
                                 opened.push_back(file);
                                 // The opener's result decides about the message: false must bring
                                 // one, true none.
                                 return opens;
                             }});
        form.BBOpen->click();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], Path("short.mp3"));
        if (opens) {
            EXPECT_TRUE(said.empty());
        } else {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_NE(said[0].find(Path("short.mp3")), std::string::npos) << said[0];
        }
    }

    // Without an opener of its own the dialog asks the desktop's (the first
    // xdg-open on the path): one that fails, or none at all, gets a message
    // naming the file; one that opens it none.
    const QByteArray path = qgetenv("PATH");
    struct TOpener {
        const char* name;
        const char* script; // nil: no opener on the path
        bool message;
    };
    // "fails" and "opens" differ only in the script's exit code, while "missing" has no script to
    // run at all.
    for (const TOpener opener : {TOpener{"fails", "#!/bin/sh\nexit 4\n", true}, TOpener{"opens", "#!/bin/sh\nexit 0\n", false},
                                 TOpener{"missing", nullptr, true}}) {
        SCOPED_TRACE(opener.name);
        const std::string folder = Path(std::string("opener-") + opener.name);
        std::filesystem::create_directories(folder);
        if (opener.script) {
            const std::string script = folder + "/xdg-open";
            std::ofstream(script) << opener.script;
            // Only an executable file is found as a program. The stream above is a temporary, so
            // the script is completely written and closed before it can be run.
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
            qputenv("PATH", QByteArray::fromStdString(folder) + ":" + path);
        } else {
            // The folder is empty and is the whole path, so an opener installed on the machine
            // cannot be found.
            qputenv("PATH", QByteArray::fromStdString(folder));
        }
        std::vector<std::string> said;
        // Also clears the opener hook of the loop above, without which the click would never reach
        // the desktop's opener.
        KeepMessages(said);
        form.BBOpen->click();
        // The opener runs as a process of the application; its end comes
        // back through the event loop.
        const auto running = [] {
            // processEvents() does not deliver deferred deletions when called outside a running
            // event loop. Without this call a finished process would stay a child of the
            // application, and the wait would run to its deadline.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !QCoreApplication::instance()->findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
        };
        QDeadlineTimer deadline(10000);
        while (running() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(running());
        // The path belongs to the whole process. It is restored before the fatal assertion below
        // can leave the test, and after the wait, so the opener has been started with the changed
        // one.
        qputenv("PATH", path);
        if (opener.message) {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_NE(said[0].find(Path("short.mp3")), std::string::npos) << said[0];
        } else {
            EXPECT_TRUE(said.empty());
        }
    }
}

// The render itself succeeds and only the writing of the target fails. The user then gets one
// message that names the WAV file kept, and that file holds the full render.
TEST_F(ExportAudio, FailingEncoderIsReportedAndTheRenderKept) {
    BuildShortScore(*FScore);
    TQVScore* score = FScore.get();
    std::vector<std::string> messages;
    KeepMessages(messages);
    TFExportAudio form(FDevices, [score] { return score; });
    form.CBSampleRate->setCurrentIndex(0);
    // The folder is never created, so the encoder cannot open its target.
    const std::string target = Path("no-such-folder/short.mp3");
    form.SetTarget(target);
    RunExport(form);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(form.Exported());
    const TQVAudioExportResult& result = form.LastResult();
    EXPECT_FALSE(result.EncodeError.empty());
    EXPECT_NE(messages[0].find(result.KeptWav), std::string::npos) << messages[0];
    EXPECT_FALSE(std::filesystem::exists(target));
    // List position 0 stands for 8000 Hz, and the frame count shows that the kept file was not cut
    // short.
    const TSound kept = ReadSound(result.KeptWav);
    EXPECT_EQ(kept.Rate, 8000);
    EXPECT_EQ(static_cast<int64_t>(kept.Samples.size()) / 2, result.Frames);
    // A kept render is left to the user, so the test has to remove it itself.
    std::filesystem::remove(result.KeptWav);
}

TEST_F(ExportAudio, StopEndsTheRenderAtTheNextBlockAndWritesNoTarget) {
    BuildShortScore(*FScore);
    // The renders below read this file by name, so the object must live until the last of them is
    // done; its destruction removes the file.
    std::unique_ptr<QTemporaryFile> midi = NewCacheTemporaryFile(".mid");
    WriteScoreMidiFile(*FScore, false, *midi);
    std::atomic<bool> stop{false};
    int blocks = 0;
    TQVAudioExportOptions options;
    options.SampleRate = 22050;
    options.Mp3 = false;
    const TQVAudioExportResult result = RenderAndEncode(
        midi->fileName().toStdString(), *FDevice, Path("stopped.wav"), options,
        [&] {
            // The flag is set in the callback of the third block. That block still counts and no
            // fourth is made, so the flag takes effect between blocks and never within one.
            if (++blocks == 3) stop = true;
        },
        {}, &stop);
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(blocks, 3);
    EXPECT_EQ(result.Frames, 3 * MidiRenderBlockFrames);
    // Fixes a block at 1250 frames. The stopped render above thus has 3750 frames, about 0.17
    // seconds at 22050 Hz.
    EXPECT_EQ(MidiRenderBlockFrames * 4, 5000);
    EXPECT_FALSE(std::filesystem::exists(Path("stopped.wav")));

    // The render itself leaves a valid WAV file of the blocks it wrote.
    stop = false;
    // The counter must go back as well: from 3 it would never equal 2, and the render would run to
    // its end.
    blocks = 0;
    const TQVMidiRenderResult render = RenderMidiToWav(
        midi->fileName().toStdString(), Path("part.wav"), 22050, {},
        [&] {
            if (++blocks == 2) stop = true;
        },
        &stop);
    EXPECT_TRUE(render.Stopped);
    // Two blocks of 1250 frames with two channels make 5000 samples.
    EXPECT_EQ(ReadSound(Path("part.wav")).Samples.size(), size_t(2 * MidiRenderBlockFrames * 2));
}

TEST_F(ExportAudio, ProgramChangesOfTheFileReachTheProgramSync) {
    BuildShortScore(*FScore);
    std::unique_ptr<QTemporaryFile> midi = NewCacheTemporaryFile(".mid");
    WriteScoreMidiFile(*FScore, false, *midi);
    std::vector<std::pair<int, int>> synced;
    // The stream is set up before the events of the file reach it; a sync set later would miss the
    // program changes at its start.
    RenderMidiToWav(midi->fileName().toStdString(), Path("synced.wav"), 8000, [&](TQVSynthStream& stream) {
        FDevice->ApplyFontsToStream(stream);
        stream.SetProgramSync([&](int channel, int program) { synced.emplace_back(channel, program); });
    });
    // The first part's program, on its channel, as the file gives it.
    EXPECT_NE(std::find(synced.begin(), synced.end(), std::make_pair(0, 0)), synced.end());
}

TEST_F(ExportAudio, RenderRefusesWhatItCannotRender) {
    BuildShortScore(*FScore);
    std::unique_ptr<QTemporaryFile> midi = NewCacheTemporaryFile(".mid");
    WriteScoreMidiFile(*FScore, false, *midi);
    const std::string good = midi->fileName().toStdString();
    const std::string text = Path("text.mid");
    std::ofstream(text) << "a text file";
    // The header of a MIDI file whose track runs past the end of the file.
    const std::string cut = Path("cut.mid");
    {
        std::ifstream in(good, std::ios::binary);
        // The extra parentheses keep this from being read as the declaration of a function.
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A MIDI file's header takes 14 bytes and that of its track 8. With more than 30 bytes,
        // cutting 5 leaves both whole and shortens only the track's data.
        ASSERT_GT(bytes.size(), 30u);
        std::ofstream(cut, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size() - 5));
    }
    for (const std::string& file : {text, cut}) {
        SCOPED_TRACE(file);
        EXPECT_THROW(RenderMidiToWav(file, Path("out.wav"), 44100, {}), EQVError);
    }
    for (int rate : {7999, 48001})
        EXPECT_THROW(RenderMidiToWav(good, Path("out.wav"), rate, {}), EQVError);
    // One check serves all four refusals: each must come before the output file is created, so
    // that no empty or partial WAV is left behind.
    EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
}

} // namespace
