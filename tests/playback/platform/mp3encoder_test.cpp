// The MP3 encoder: LAME's option texts, and WAV files encoded and read back.
#include <gtest/gtest.h>

#include "platform/audio/mp3encoder.h"
#include "platform/base/exception.h"

#include <sndfile.h>

#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qv::EncodeWavToMp3;
using qv::Mp3CbrOptions;
using qv::Mp3VbrOptions;

// The third argument of Mp3VbrOptions runs against LAME's -V scale: the expected number is 9 minus
// the argument, so 5 gives -V 4, 9 gives -V 0 and 0 gives -V 9.
TEST(Mp3Encoder, OptionTextsAndSettings) {
    struct TCase {
        qv::TQVMp3Options Options;
        const char* Text;
        bool Vbr;
        // The constant bitrate row holds -1 here as a filler; the loop compares this field for the
        // Vbr rows only.
        int Quality;
    };
    const TCase cases[] = {
        {Mp3CbrOptions(224), "-b 224", false, -1},
        {Mp3VbrOptions(128, 320, 5), "-v -b 128 -B 320 -V 4", true, 4},
        {Mp3VbrOptions(128, 320, 9), "-v -b 128 -B 320 -V 0", true, 0},
        {Mp3VbrOptions(128, 320, 0), "-v -b 128 -B 320 -V 9", true, 9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Options.Text, c.Text);
        EXPECT_EQ(c.Options.Settings.Vbr, c.Vbr);
        if (c.Vbr) EXPECT_EQ(c.Options.Settings.VbrQuality, c.Quality);
    }
    EXPECT_EQ(Mp3CbrOptions(224).Settings.Bitrate, 224);
    EXPECT_EQ(Mp3VbrOptions(128, 320, 5).Settings.MaxBitrate, 320);
}

// A tone of `seconds` at 440 Hz, 16-bit.
void WriteTone(const std::string& file, int rate, int channels, double seconds) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
    // A frame is one sample per channel, so 0.1 s of four channels at 44100 Hz is 4410 frames but
    // 17640 values in the buffer.
    const auto frames = static_cast<sf_count_t>(rate * seconds);
    std::vector<short> samples(static_cast<size_t>(frames * channels));
    // The channels get the same value, interleaved. The amplitude 12000 of 32768 is about 0.37 of
    // full scale, which leaves room above the 0.2 that the decoded peak must pass.
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i * channels + c)] =
                static_cast<short>(12000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / rate));
    // The count passed here is in frames, not in values. sf_close then completes the file, so it
    // must come before the encoder reads it.
    sf_writef_short(out, samples.data(), frames);
    sf_close(out);
}

// Frames counts per channel, and Peak is the largest absolute sample with 1.0 as full scale.
struct TDecoded {
    int Rate = 0;
    int Channels = 0;
    sf_count_t Frames = 0;
    double Peak = 0;
};

TDecoded Decode(const std::string& file) {
    TDecoded result;
    SF_INFO info{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    // A file that cannot be opened gives the zero defaults, so the caller's checks of rate and
    // channels fail instead of the test crashing.
    if (!in) return result;
    result.Rate = info.samplerate;
    result.Channels = info.channels;
    std::vector<float> block(4096 * static_cast<size_t>(info.channels));
    sf_count_t n;
    // sf_readf_float returns frames and gives 0 at the end; the loop below therefore looks at n
    // times the channel count, because the last block is usually shorter than 4096.
    while ((n = sf_readf_float(in, block.data(), 4096)) > 0) {
        result.Frames += n;
        for (sf_count_t i = 0; i < n * info.channels; ++i)
            result.Peak = std::max(result.Peak, static_cast<double>(std::fabs(block[static_cast<size_t>(i)])));
    }
    sf_close(in);
    return result;
}

TEST(Mp3Encoder, EncodedFilesDecodeToTheirLengthAndSound) {
    QTemporaryDir dir;
    struct TCase {
        int Rate;
        int Channels;
        qv::TQVMp3Options Options;
    };
    // The rates belong to three MPEG versions: 44100 Hz to MPEG-1, 22050 Hz to MPEG-2 and 11025 Hz
    // to MPEG-2.5. The decoded rate must equal the source's, so resampling to a more common rate
    // would fail.
    const TCase cases[] = {
        {44100, 2, Mp3CbrOptions(224)},
        {11025, 1, Mp3VbrOptions(32, 128, 5)},
        {22050, 2, Mp3VbrOptions(128, 320, 9)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Options.Text + " at " + std::to_string(c.Rate));
        // The rows share both paths, so from the second row on the encoder has to replace an
        // existing MP3.
        const std::string wav = dir.filePath("tone.wav").toStdString();
        const std::string mp3 = dir.filePath("tone.mp3").toStdString();
        WriteTone(wav, c.Rate, c.Channels, 2.0);
        std::vector<double> steps;
        ASSERT_TRUE(EncodeWavToMp3(wav, mp3, c.Options.Settings, [&](double f) { steps.push_back(f); }));
        ASSERT_FALSE(steps.empty());
        // Progress is a fraction that must not go back and must end at exactly 1.0.
        EXPECT_DOUBLE_EQ(steps.back(), 1.0);
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
        const TDecoded decoded = Decode(mp3);
        EXPECT_EQ(decoded.Rate, c.Rate);
        EXPECT_EQ(decoded.Channels, c.Channels);
        // The decoder adds the encoder's delay and padding: a frame or two.
        EXPECT_NEAR(static_cast<double>(decoded.Frames), 2.0 * c.Rate, 2 * 1152 + 1000);
        EXPECT_GT(decoded.Peak, 0.2);
    }
}

TEST(Mp3Encoder, FailuresAndStopLeaveTheTargetAsItWas) {
    QTemporaryDir dir;
    const std::string mp3 = dir.filePath("keep.mp3").toStdString();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // encoder runs.
    std::ofstream(mp3) << "old";
    auto content = [&] {
        std::ifstream in(mp3);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    // A missing or damaged WAV, or one with more than two channels.
    EXPECT_THROW(EncodeWavToMp3(dir.filePath("missing.wav").toStdString(), mp3, Mp3CbrOptions(128).Settings),
                 qv::EQVError);
    const std::string junk = dir.filePath("junk.wav").toStdString();
    std::ofstream(junk) << "RIFF not really";
    EXPECT_THROW(EncodeWavToMp3(junk, mp3, Mp3CbrOptions(128).Settings), qv::EQVError);
    const std::string quad = dir.filePath("quad.wav").toStdString();
    WriteTone(quad, 44100, 4, 0.1);
    EXPECT_THROW(EncodeWavToMp3(quad, mp3, Mp3CbrOptions(128).Settings), qv::EQVError);
    EXPECT_EQ(content(), "old");

    // Stopped: nothing written, false returned.
    const std::string wav = dir.filePath("tone.wav").toStdString();
    WriteTone(wav, 44100, 2, 1.0);
    std::atomic<bool> stop{false};
    // The progress callback itself sets the flag, so the stop always comes in the middle of the
    // work and needs no second thread or timing.
    EXPECT_FALSE(EncodeWavToMp3(wav, mp3, Mp3CbrOptions(128).Settings, [&](double) { stop = true; }, &stop));
    EXPECT_EQ(content(), "old");
    // A folder that does not exist cannot take the file.
    EXPECT_THROW(EncodeWavToMp3(wav, dir.filePath("no/such/folder/x.mp3").toStdString(), Mp3CbrOptions(128).Settings),
                 qv::EQVError);
    // The four entries are keep.mp3, junk.wav, quad.wav and tone.wav. A temporary file left behind
    // by a failed or stopped run would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {}), 4);
}

} // namespace
