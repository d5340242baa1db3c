/*
 * Checks text conversion between UTF-8 and three single-byte Windows code pages, the choice of
 * code page from a locale name, and the UTF-16 round trip. Utf8ToAnsi puts "?" for what it cannot
 * convert, while Utf8ToAnsiExact gives a result that tests false. The tests share no state.
 */
#include "platform/base/codepage.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(CodePage, EveryByteSurvivesEveryCodePage) {
    // Holds bytes 1 to 255, including ones a code page leaves undefined, such as 0x81 in
    // Windows-1252; these must come back unchanged too.
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    for (auto cp : {TQVCodePage::Windows1252, TQVCodePage::Windows1251, TQVCodePage::Windows1250}) {
        EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all, cp), cp), all);
        EXPECT_EQ(Utf8ToAnsiExact(AnsiToUtf8(all, cp), cp), all);
    }
}

TEST(CodePage, KnownCharacters) {
    struct Case {
        TQVCodePage cp;
        std::string ansi;
        std::string utf8;
    };
    // Some literals are split because a hex escape takes in every hex digit after it: "\xF3d"
    // would be read as one escape.
    const Case cases[] = {
        {TQVCodePage::Windows1252, "\x80", "\u20AC"},
        {TQVCodePage::Windows1252, "Caf\xE9", "Caf\u00E9"},
        {TQVCodePage::Windows1252, "\x96", "\u2013"},
        {TQVCodePage::Windows1251, "\xCF\xF0\xE8", "\u041F\u0440\u0438"},
        {TQVCodePage::Windows1251, "\xA8\xB8", "\u0401\u0451"},
        {TQVCodePage::Windows1251, "\x88", "\u20AC"},
        {TQVCodePage::Windows1250, "\xA3\xF3" "d\x9F", "\u0141\u00F3d\u017A"},
        {TQVCodePage::Windows1250, "\x8C\x9C\xAF\xBF", "\u015A\u015B\u017B\u017C"},
        {TQVCodePage::Windows1250, "\xA5\xB9\xCA\xEA", "\u0104\u0105\u0118\u0119"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnsiToUtf8(c.ansi, c.cp), c.utf8);
        EXPECT_EQ(Utf8ToAnsi(c.utf8, c.cp), c.ansi);
    }
    // Not in the code page, or not valid UTF-8.
    EXPECT_EQ(Utf8ToAnsi("\u4E2D", TQVCodePage::Windows1252), "?");
    // 0xFF never occurs in UTF-8; it costs one "?" and decoding resumes at the b.
    EXPECT_EQ(Utf8ToAnsi("a\xFF" "b", TQVCodePage::Windows1252), "a?b");
    // The exact form refuses them instead.
    EXPECT_FALSE(Utf8ToAnsiExact("\u0416", TQVCodePage::Windows1252));
    EXPECT_FALSE(Utf8ToAnsiExact("\u0141", TQVCodePage::Windows1251));
    EXPECT_FALSE(Utf8ToAnsiExact("a\xFF" "b", TQVCodePage::Windows1250));
    EXPECT_EQ(Utf8ToAnsiExact("\u0416", TQVCodePage::Windows1251), "\xC6");
}

TEST(CodePage, LocaleChoosesCyrillicForRussianAndUkrainian) {
    // The language decides, with or without an encoding suffix.
    EXPECT_EQ(CodePageForLocale("ru_RU.UTF-8"), TQVCodePage::Windows1251);
    EXPECT_EQ(CodePageForLocale("uk_UA"), TQVCodePage::Windows1251);
    EXPECT_EQ(CodePageForLocale("de_DE.UTF-8"), TQVCodePage::Windows1252);
    EXPECT_EQ(CodePageForLocale(""), TQVCodePage::Windows1252);
}

TEST(CodePage, Utf16RoundTripKeepsPairsAndLoneSurrogates) {
    const std::u16string text = u"A\u00E9\u4E2D\U0001D11E";
    EXPECT_EQ(Utf16ToUtf8(text), "A\u00E9\u4E2D\U0001D11E");
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    std::u16string lone = u"x";
    // These are the two halves of U+1D11E, kept apart by the y so that they do not form a pair.
    lone += static_cast<char16_t>(0xD834);
    lone += u'y';
    lone += static_cast<char16_t>(0xDD1E);
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(lone)), lone);
}
