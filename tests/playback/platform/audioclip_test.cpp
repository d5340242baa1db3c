// Audio clips of the formats sound items hold: a WMA file (ASF with a WMA
// stream) decodes through FFmpeg like a WAV clip through libsndfile; damaged
// WMA data gives a silent clip and a reason, never a crash.
#include "platform/audio/audioclip.h"
#include "platform/audio/wmadecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadTone() {
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/tests/data/audio/tone.wma", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// tone.wma: 1.5 seconds of a 440 Hz sine at 1/8 of full scale, mono,
// 22050 Hz, WMA version 2.
TEST(AudioClip, WmaDecodesWithItsRateChannelsAndLength) {
    const std::vector<uint8_t> bytes = ReadTone();
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_TRUE(qv::LooksLikeWma(bytes.data(), bytes.size()));
    qv::TQVAudioClip clip;
    ASSERT_TRUE(clip.Decode(bytes)) << clip.Error();
    EXPECT_EQ(clip.SampleRate(), 22050);
    EXPECT_EQ(clip.Channels(), 1);
    EXPECT_NEAR(clip.Duration(), 1.5, 0.1);
    EXPECT_EQ(clip.Samples().size(), static_cast<size_t>(clip.Frames()));
    float peak = 0;
    for (float s : clip.Samples()) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.1f) << "the tone is heard (its amplitude is 1/8)";
    EXPECT_LT(peak, 0.2f);
}

TEST(AudioClip, DamagedWmaIsSilentWithAReason) {
    const std::vector<uint8_t> bytes = ReadTone();
    ASSERT_GT(bytes.size(), 1000u);
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Data;
    };
    std::vector<uint8_t> garbage(bytes.begin(), bytes.begin() + 16);
    for (int i = 0; i < 4000; ++i) garbage.push_back(static_cast<uint8_t>(i * 37 + 11));
    std::vector<uint8_t> noAudio(bytes);
    // The header's objects overwritten: no stream to be found.
    std::fill(noAudio.begin() + 30, noAudio.begin() + std::min<size_t>(noAudio.size(), 6000), 0xFF);
    const TCase cases[] = {
        {"the header only", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16)},
        {"cut in its header", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 200)},
        {"garbage after the header's first bytes", garbage},
        {"its objects overwritten", noAudio},
    };
    for (const TCase& c : cases) {
        qv::TQVAudioClip clip;
        EXPECT_FALSE(clip.Decode(c.Data)) << c.Name;
        EXPECT_FALSE(clip.Playable()) << c.Name;
        EXPECT_EQ(clip.Duration(), 0) << c.Name;
        EXPECT_FALSE(clip.Error().empty()) << c.Name;
    }
    // Cut in its data: what could be decoded plays, shorter.
    qv::TQVAudioClip cut;
    cut.Decode(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)));
    EXPECT_LT(cut.Duration(), 1.5);
}

} // namespace
