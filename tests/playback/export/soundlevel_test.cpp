// The level of exported sound: a string quintet at forte rendered through
// TimGM6mb peaks a few dB under full scale, one line of it alone is clearly
// audible, and a large orchestra (the MusicXML suite's) never clips, in WAV
// and in MP3. The peak limiter of the offline render on signals made here.
#include <gtest/gtest.h>

#include "interchange/interchange.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "platform/audio/limiter.h"
#include "platform/audio/midirender.h"
#include "playback/devices/device.h"
#include "tests/playback/export/soundfontdevice.h"
#include "playback/export/exportaudio.h"
#include "tests/playback/testscores.h"

#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

using namespace qv;

namespace {

using qvtest::TimGM6mb;

double Decibels(double level) {
    return level > 0 ? 20 * std::log10(level) : -std::numeric_limits<double>::infinity();
}

// The root mean square of the whole sound.
double WholeLoudness(const qvtest::scores::TSound& sound) {
    return sound.Loudness(0, sound.Seconds() + 1);
}

class SoundLevel : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(TimGM6mb)) GTEST_SKIP() << "TimGM6mb.sf2 is not installed";
        InstallInterchange();
        ASSERT_TRUE(FDir.isValid());
        FDevice = qvtest::AddTimGM6mbDevice(FDevices);
    }

    // The score exported into a file of the given extension, read back;
    // `solo` >= 0 mutes every other part and leaves muted parts out.
    qvtest::scores::TSound Export(const std::string& scoreFile, const std::string& ext, int solo = -1) {
        TQVScore score;
        score.LoadFromFile(scoreFile);
        if (solo >= 0) {
            TQVPiece* piece = score.GetPiece(0);
            for (int p = 0; piece && p < piece->GetPartCount(); ++p)
                piece->GetPart(p)->SetMute(p != solo);
        }
        TQVAudioExportOptions options;
        options.Mp3 = ext == ".mp3";
        const std::string target = FDir.filePath(QString::fromStdString("sound" + ext)).toStdString();
        const TQVAudioExportResult result = ExportScoreAudio(score, *FDevice, solo >= 0, target, options);
        EXPECT_TRUE(result.EncodeError.empty()) << result.EncodeError;
        return qvtest::scores::ReadSound(target);
    }

    static std::string Quintet() {
        return std::string(QV_SOURCE_DIR) + "/tests/data/audio/string-quintet.xml";
    }

    QTemporaryDir FDir;
    TQVDevices FDevices;
    TQVDevice* FDevice = nullptr;
};

TEST_F(SoundLevel, TuttiAtFortePeaksAFewDecibelsUnderFullScale) {
    const qvtest::scores::TSound tutti = Export(Quintet(), ".wav");
    ASSERT_GT(tutti.Seconds(), 9.0);
    const double peak = Decibels(tutti.Peak());
    const double loudness = Decibels(WholeLoudness(tutti));
    RecordProperty("PeakDecibels", std::to_string(peak));
    RecordProperty("LoudnessDecibels", std::to_string(loudness));
    EXPECT_GE(peak, -6.0);
    EXPECT_LE(peak, -1.0);
    // Held chords: the mean level stays within about 15 dB of the peak.
    EXPECT_GT(loudness, peak - 16);
}

TEST_F(SoundLevel, OneLineAloneIsClearlyAudibleUnderTheTutti) {
    const double tutti = Export(Quintet(), ".wav").Peak();
    struct TCase {
        int Part;
        const char* Name;
    };
    for (const TCase& c : {TCase{0, "first violin"}, TCase{4, "second cello"}}) {
        SCOPED_TRACE(c.Name);
        const qvtest::scores::TSound solo = Export(Quintet(), ".wav", c.Part);
        RecordProperty(std::string(c.Name) + " peak dB", std::to_string(Decibels(solo.Peak())));
        RecordProperty(std::string(c.Name) + " loudness dB", std::to_string(Decibels(WholeLoudness(solo))));
        EXPECT_GT(Decibels(solo.Peak()), -20.0);
        EXPECT_LT(solo.Peak(), tutti);
    }
}

// 28 parts playing at once: louder than the limiter lets through, so the
// peak sits at its ceiling, and the MP3 made from it stays under full scale.
TEST_F(SoundLevel, LargeOrchestraNeverClips) {
    const std::string orchestra =
        std::string(QV_SOURCE_DIR) + "/../shared/musicxml-testsuite/xmlFiles/41c-StaffGroups.xml";
    if (!std::filesystem::exists(orchestra))
        GTEST_SKIP() << "the MusicXML test suite is not at " << orchestra;
    const qvtest::scores::TSound wav = Export(orchestra, ".wav");
    EXPECT_LE(wav.Peak(), MidiRenderCeiling + 1.0 / 32767);
    EXPECT_GT(Decibels(wav.Peak()), -3.0);
    const qvtest::scores::TSound mp3 = Export(orchestra, ".mp3");
    EXPECT_LT(mp3.Peak(), 1.0);
}

// --- the limiter on signals made here -------------------------------------------------------

constexpr int SoundLevelRate = 44100;

// A stereo sine of `seconds` at `amplitude`, the right channel a third lower.
std::vector<float> Sine(double amplitude, double seconds, double hertz = 440) {
    std::vector<float> stereo(static_cast<size_t>(seconds * SoundLevelRate) * 2);
    for (size_t i = 0; i < stereo.size() / 2; ++i) {
        const double phase = 2 * std::numbers::pi * hertz * static_cast<double>(i) / SoundLevelRate;
        stereo[2 * i] = static_cast<float>(amplitude * std::sin(phase));
        stereo[2 * i + 1] = static_cast<float>(amplitude * std::sin(phase * 0.8));
    }
    return stereo;
}

// Runs the sound through a limiter at the render's ceiling in blocks of
// `block` frames; the output is in time with the input (its latency fed
// with silence at the end and dropped at the start).
std::vector<float> Limit(std::vector<float> in, int block = 1250) {
    TQVPeakLimiter limiter(SoundLevelRate, MidiRenderCeiling);
    const size_t latency = static_cast<size_t>(limiter.Latency()) * 2;
    in.resize(in.size() + latency, 0.0f);
    std::vector<float> out(in.size());
    for (size_t at = 0; at < in.size(); at += static_cast<size_t>(block) * 2) {
        const int frames =
            static_cast<int>(std::min<size_t>(static_cast<size_t>(block) * 2, in.size() - at) / 2);
        limiter.Process(in.data() + at, out.data() + at, frames);
    }
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(latency));
    return out;
}

double SoundLevelPeak(const std::vector<float>& s, size_t fromFrame = 0, size_t toFrame = SIZE_MAX) {
    double peak = 0;
    for (size_t i = fromFrame * 2; i < std::min(s.size(), toFrame * 2); ++i)
        peak = std::max(peak, static_cast<double>(std::fabs(s[i])));
    return peak;
}

TEST(PeakLimiter, PassesSoundUnderTheCeilingUnchanged) {
    for (int block : {1, 64, 1250}) {
        SCOPED_TRACE(block);
        const std::vector<float> in = Sine(0.5, 0.5);
        EXPECT_EQ(Limit(in, block), in);
    }
}

TEST(PeakLimiter, KeepsLoudSoundUnderTheCeilingWithoutSquashingIt) {
    struct TCase {
        const char* Name;
        double Amplitude;
        double Hertz;
    };
    for (const TCase& c :
         {TCase{"6 dB over", 1.78, 440}, TCase{"20 dB over, low", 8.9, 55}, TCase{"just over", 0.95, 1000}}) {
        SCOPED_TRACE(c.Name);
        const std::vector<float> out = Limit(Sine(c.Amplitude, 1.0, c.Hertz));
        EXPECT_LE(SoundLevelPeak(out), MidiRenderCeiling);
        // Held at the ceiling, not far below it, once the limiter has settled.
        EXPECT_GT(SoundLevelPeak(out, SoundLevelRate / 2), MidiRenderCeiling * 0.8);
    }
}

TEST(PeakLimiter, ASingleSpikeDucksOnlyItsSurroundings) {
    std::vector<float> in = Sine(0.25, 2.0);
    const size_t spike = SoundLevelRate / 2;
    in[2 * spike] = 4.0f;
    const std::vector<float> out = Limit(in);
    EXPECT_LE(SoundLevelPeak(out), MidiRenderCeiling);
    EXPECT_NEAR(out[2 * spike], MidiRenderCeiling, 0.01);
    // Before the look-ahead and a second after, the sine is as it was.
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 2 * (spike - SoundLevelRate / 100)),
              std::vector<float>(in.begin(), in.begin() + 2 * (spike - SoundLevelRate / 100)));
    EXPECT_NEAR(SoundLevelPeak(out, spike + SoundLevelRate, spike + SoundLevelRate + SoundLevelRate / 10), 0.25, 0.01);
}

TEST(PeakLimiter, NonFiniteSamplesBecomeSilence) {
    std::vector<float> in = Sine(0.5, 0.1);
    in[100] = std::numeric_limits<float>::quiet_NaN();
    in[201] = std::numeric_limits<float>::infinity();
    const std::vector<float> out = Limit(in);
    EXPECT_EQ(out[100], 0.0f);
    EXPECT_EQ(out[201], 0.0f);
    EXPECT_EQ(out[102], in[102]);
}

} // namespace
