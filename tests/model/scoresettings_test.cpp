/*
 * Pins the defaults of the score settings as exact values. One test compares the whole record that
 * InitScoreSettings fills with a byte image built here by hand, so a changed default shows up in
 * whichever byte it falls. The others check the conversion between tenths and eighths in both
 * directions, and the table of default text fonts.
 */
#include "model/scoresettings.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

using namespace qv;

namespace {

// The default settings record as a plain byte image, written offset by offset
// from the documented table of defaults.
std::vector<uint8_t> GoldenDefaults() {
    // Bytes that no line below sets stay zero and are compared too, so a new nonzero default needs
    // its own entry here.
    std::vector<uint8_t> b(248, 0);
    auto u8 = [&](size_t o, uint8_t v) { b[o] = v; };
    // Low byte first, whatever the host's byte order: 288 is 0x0120, so offset 42 holds 0x20 and
    // offset 43 holds 0x01.
    auto u16 = [&](size_t o, uint16_t v) {
        b[o] = v & 0xFF;
        b[o + 1] = v >> 8;
    };
    auto u32 = [&](size_t o, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[o + i] = (v >> (8 * i)) & 0xFF;
    };
    auto f32 = [&](size_t o, float v) { u32(o, std::bit_cast<uint32_t>(v)); };
    auto f64 = [&](size_t o, double v) {
        const auto bits = std::bit_cast<uint64_t>(v);
        for (int i = 0; i < 8; ++i) b[o + i] = (bits >> (8 * i)) & 0xFF;
    };
    u8(4, 1);
    u32(20, 21);
    u8(25, 14);
    u8(26, 2);
    u8(27, 1);
    u8(28, 1);
    u8(31, 1);
    u16(40, 192);
    u16(42, 288);
    u16(44, 112);
    u16(46, 256);
    u16(56, 16);
    u16(58, 16);
    u16(60, 16);
    u16(62, 48);
    u16(66, 16);
    u8(68, 95);
    // 200 as an 80-bit extended: significand 0xC8 << 56, exponent 16383 + 7.
    const uint8_t ext200[10] = {0, 0, 0, 0, 0, 0, 0, 0xC8, 0x06, 0x40};
    // Fills bytes 72 to 81, which puts the top significand byte at 79 and the exponent at 80 and
    // 81.
    std::memcpy(&b[72], ext200, 10);
    u8(92, 1);
    u16(96, 192);
    u32(108, 8);
    f64(120, 100.0);
    f32(128, 3.5f);
    f32(132, 2.0f);
    f32(136, 2.0f);
    f32(140, 8.0f);
    f32(144, 2.0f);
    f32(148, 3.5f);
    f32(152, 3.0f);
    f32(156, 10.0f);
    f32(160, 6.0f);
    f32(164, 3.0f);
    f32(168, 3.0f);
    f32(172, 6.0f);
    u8(178, 4);
    u16(180, 16);
    u16(208, 56);
    u8(212, 12);
    u8(224, 1);
    f64(232, 1.39);
    f64(240, 0.78);
    return b;
}

} // namespace

TEST(ScoreSettings, DefaultsMatchTheDocumentedImage) {
    TQVRecord r;
    InitScoreSettings(r);
    EXPECT_EQ(r.Size(), 248u);
    EXPECT_EQ(r.Bytes(), GoldenDefaults());
}

TEST(ScoreSettings, DerivedEighthsAtNinetySixPixelsPerInch) {
    // tenths / (254 / 96) x 8, rounded half to even.
    EXPECT_EQ(TenthsToEighths(2.0), 6);   // 6.047
    EXPECT_EQ(TenthsToEighths(8.0), 24);  // 24.19
    EXPECT_EQ(TenthsToEighths(10.0), 30); // 30.24
    EXPECT_EQ(TenthsToEighths(3.5), 11);  // 10.58
    // 24 eighths are 3 pixels, and 3 x 254 / 96 is 7.9375, so the 8.0 that gave 24 above does not
    // come back exactly.
    EXPECT_NEAR(EighthsToTenths(24), 7.9375, 1e-12);
}

TEST(ScoreSettings, DefaultTextFonts) {
    const auto fonts = DefaultTextFonts();
    ASSERT_EQ(fonts.size(), 30u);
    EXPECT_EQ(fonts[0], (TQVTextFont{"Times New Roman", 8}));
    EXPECT_EQ(fonts[16], (TQVTextFont{"Baskerville Old Face", 8}));
    EXPECT_EQ(fonts[19], (TQVTextFont{"Times New Roman", 5}));
    EXPECT_EQ(fonts[8], (TQVTextFont{"Book Antiqua", 7}));
    EXPECT_EQ(fonts[11], (TQVTextFont{"Arial Black", 7}));
    EXPECT_EQ(fonts[22], (TQVTextFont{"Monotype Corsiva", 9}));
    EXPECT_EQ(fonts[2].Size, 14);
}
