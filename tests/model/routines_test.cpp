/*
 * Checks the free helper routines for stream strings, settings tokens, number and colour formats,
 * link texts, units and unique file names. The stream tests build their input by hand, so they can
 * hold lengths and counts that the writers would not produce, then rewind and read. Many of them
 * place a known value after the data or check the bytes left, because a reader that stops early
 * would spoil whatever follows. The fixture fixes the ANSI code page before each test, since the
 * byte strings depend on it.
 */
#include "tests/support/tempdir.h"
#include "model/routines.h"
#include "platform/base/codepage.h"
#include "platform/base/exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace qv;

namespace {

// A stream string with the given count and count bytes of 'x'.
void PutString(TQVMemoryStream& s, uint16_t count, char fill = 'x') {
    // The count is 16 bits wide and the bytes go out unconverted, with no limit check, so refused
    // lengths can be produced too.
    s.WriteU16(count);
    const std::string bytes(count, fill);
    s.WriteBuffer(bytes.data(), bytes.size());
}

class Routines : public ::testing::Test {
protected:
    // The code page is set through a global call, so each test sets it again instead of relying on
    // what ran before.
    void SetUp() override { SetAnsiCodePage(TQVCodePage::Windows1252); }
};

} // namespace

TEST_F(Routines, EmptyStringIsTwoZeroBytes) {
    TQVMemoryStream s;
    WriteScoreString(s, "");
    EXPECT_EQ(s.Data(), (std::vector<uint8_t>{0, 0}));
    s.SetPosition(0);
    // The old value shows that an empty string is really assigned, unlike a refused one, which
    // leaves the target alone.
    std::string r = "old";
    ReadScoreString(s, r);
    EXPECT_EQ(r, "");
}

TEST_F(Routines, AnsiAndWideStringsRoundTrip) {
    TQVMemoryStream s;
    // Both accented letter and euro sign are single bytes in Windows-1252, giving 6 bytes where
    // UTF-8 needs 9. The wide string uses characters that this code page lacks, one of them beyond
    // 16 bits.
    WriteStreamString(s, "Caf\u00E9 \u20AC");
    WriteWideStreamString(s, "\u041F\u0440\u0438 \U0001D11E");
    EXPECT_EQ(s.Data()[0], 6); // six ANSI bytes
    s.SetPosition(0);
    std::string a, w;
    ReadStreamString(s, a);
    ReadWideStreamString(s, w);
    EXPECT_EQ(a, "Caf\u00E9 \u20AC");
    EXPECT_EQ(w, "\u041F\u0440\u0438 \U0001D11E");
    EXPECT_EQ(s.BytesLeft(), 0);
}

// A string over the limit keeps the target's value but is consumed, so what
// follows it is still read in step.
TEST_F(Routines, ScoreStringLimitKeepsValueAndStaysInStep) {
    TQVMemoryStream s;
    // 5000 is the longest string accepted and 5001 the shortest one refused.
    PutString(s, 5000, 'a');
    PutString(s, 5001, 'b');
    s.WriteU16(0xBEEF);
    s.SetPosition(0);
    std::string r;
    ReadScoreString(s, r);
    EXPECT_EQ(r.size(), 5000u);
    r = "kept";
    ReadScoreString(s, r);
    EXPECT_EQ(r, "kept");
    EXPECT_EQ(s.ReadU16(), 0xBEEF);

    // The unlimited reader takes the long one.
    s.SetPosition(5002);
    ReadStreamString(s, r);
    EXPECT_EQ(r, std::string(5001, 'b'));
}

TEST_F(Routines, StringListLimitAndRefusedEntries) {
    {
        TQVMemoryStream s;
        s.WriteU16(10000);
        for (int i = 0; i < 10000; ++i) PutString(s, 1);
        s.SetPosition(0);
        TQVStringList list;
        ReadStringList(s, list);
        EXPECT_EQ(list.size(), 10000u);
    }
    {
        TQVMemoryStream s;
        s.WriteU16(10001);
        for (int i = 0; i < 10001; ++i) PutString(s, 1);
        s.WriteU16(0x1234);
        s.SetPosition(0);
        // One entry over the limit empties the list, old content included, yet all entries are
        // consumed, so the marker after them still reads correctly.
        TQVStringList list = {"stale"};
        ReadStringList(s, list);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(s.ReadU16(), 0x1234);
    }
    {
        // The second entry is refused and repeats the first.
        TQVMemoryStream s;
        s.WriteU16(3);
        PutString(s, 2, 'p');
        // 6000 bytes exceed the string limit. The refused read leaves the previous text in place,
        // so the entry becomes a second "pp" and the list keeps its three entries.
        PutString(s, 6000, 'q');
        PutString(s, 1, 'r');
        s.SetPosition(0);
        TQVStringList list;
        ReadStringList(s, list);
        EXPECT_EQ(list, (TQVStringList{"pp", "pp", "r"}));
    }
    {
        TQVMemoryStream s;
        WriteWideStringList(s, {"one", "", "tr\u00E8s"});
        s.SetPosition(0);
        TQVWideStringList list;
        ReadWideStringList(s, list);
        EXPECT_EQ(list, (TQVWideStringList{"one", "", "tr\u00E8s"}));
    }
}

TEST_F(Routines, ListCountBeyondTheDataIsAnError) {
    TQVMemoryStream s;
    // The count promises 500 entries but the data holds one. The reader must throw instead of
    // filling up with blanks.
    s.WriteU16(500);
    PutString(s, 1);
    s.SetPosition(0);
    TQVStringList list;
    EXPECT_THROW(ReadStringList(s, list), EQVReadError);
}

TEST_F(Routines, WritersCutOverlongStrings) {
    TQVMemoryStream s;
    WriteScoreString(s, std::string(70000, 'z'));
    // 65535 is the largest count that fits the 16-bit length field, so the last 4465 characters
    // are dropped.
    EXPECT_EQ(s.Size(), 2 + 65535);
    s.SetPosition(0);
    std::string r;
    ReadStreamString(s, r);
    EXPECT_EQ(r.size(), 65535u);
}

TEST_F(Routines, SettingsTokens) {
    EXPECT_EQ(StrToIntDefault("42", 7), 42);
    EXPECT_EQ(StrToIntDefault("-20", 7), -20);
    EXPECT_EQ(StrToIntDefault("", 7), 7);
    // A number followed by other text, or one too big for an int, gives the default and not a
    // partial result.
    EXPECT_EQ(StrToIntDefault("4x", 7), 7);
    EXPECT_EQ(StrToIntDefault("99999999999", 7), 7);

    struct Case {
        std::string text;
        int result;
        std::string rest;
    };
    // Without a separator the default is returned and the text stays whole, as with "400". With
    // one, the token is removed even if it is no number: "x,5" gives 7 and leaves "5".
    const Case cases[] = {{"12,30,400", 12, "30,400"}, {"400", 7, "400"}, {"x,5", 7, "5"}, {",", 7, ""}};
    for (const auto& c : cases) {
        std::string s = c.text;
        EXPECT_EQ(ExtractIntToken(',', s, 7), c.result) << c.text;
        EXPECT_EQ(s, c.rest) << c.text;
    }

    std::string s = "left,right", r;
    ExtractStrToken(',', s, "def", r);
    EXPECT_EQ(r, "left");
    EXPECT_EQ(s, "right");
    // The last piece has no separator after it, so it stays in the source string and the caller
    // must take it from there.
    ExtractStrToken(',', s, "def", r);
    EXPECT_EQ(r, "def");
    EXPECT_EQ(s, "right");
}

TEST_F(Routines, NumberAndLetterForms) {
    EXPECT_EQ(IndexToLetters(0), "A");
    EXPECT_EQ(IndexToLetters(25), "Z");
    // There is no zero digit: after Z at 25 comes AA at 26, and ZZ is 26 + 26 x 26 - 1 = 701.
    EXPECT_EQ(IndexToLetters(26), "AA");
    EXPECT_EQ(IndexToLetters(27), "AB");
    EXPECT_EQ(IndexToLetters(701), "ZZ");
    EXPECT_EQ(IntToRoman(0), "");
    EXPECT_EQ(IntToRoman(9), "IX");
    EXPECT_EQ(IntToRoman(14), "XIV");
    EXPECT_EQ(IntToRoman(19), "XIX");
    // Tens are written as repeated X with no subtractive form, although 9 does become IX.
    EXPECT_EQ(IntToRoman(40), "XXXX");
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds. The hours can grow past two digits, while
    // the minute form drops them.
    EXPECT_EQ(MillisecondsToClock(3723000), "01:02:03");
    EXPECT_EQ(MillisecondsToClock(360000000), "100:00:00");
    EXPECT_EQ(MillisecondsToMinSec(3723000), "02:03");
    EXPECT_EQ(FloatToFractionStr(1.5), "3/2");
    EXPECT_EQ(FloatToFractionStr(0.5), "1/2");
    EXPECT_EQ(FloatToFractionStr(1.0), "1");
    EXPECT_EQ(FloatToFractionStr(0.75), "3/4");
    EXPECT_EQ(FloatToFractionStr(1.0 / 3.0), "1/3");
}

TEST_F(Routines, ColoursAndTexts) {
    EXPECT_EQ(HexPairsToColor("FF0000"), 0x0000FFu); // red in the low byte
    // The pairs are read as red, green, blue and stored with blue highest: 00, FF, 80 becomes
    // 0x80FF00.
    EXPECT_EQ(HexPairsToColor("#00FF80"), 0x80FF00u);
    EXPECT_EQ(HexPairsToColor("ff0000"), 0u); // lower case is skipped
    EXPECT_EQ(ParseHexColor("  \"0000FF\" "), 0xFF0000u);
    EXPECT_EQ(ParseHexColor("'102030'"), 0x302010u);
    EXPECT_EQ(ParseHexColor(""), 0u);
    EXPECT_EQ(HexDigitValue('A'), 10);
    EXPECT_EQ(HexDigitValue('7'), 7);
    // Only the first entity is decoded; the second stays as it is.
    EXPECT_EQ(DecodeApos("it&apos;s &apos;"), "it's &apos;");
    EXPECT_EQ(DecodeApos("plain"), "plain");
    // Inserted text is not searched again, otherwise replacing "a" by "aa" would not end.
    EXPECT_EQ(ReplaceAllText("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceAllText("a-b-c", "-", ""), "abc");
}

TEST_F(Routines, ParseLinkText) {
    struct Case {
        std::string text;
        bool result;
        TQVStringList items;
    };
    // Links of the doc scheme are split into keys and values, and an empty value is kept as an
    // empty entry. Other schemes are cut once, after the scheme, whose letter case is kept. Only
    // "a/b" returns true, and it leaves the list empty.
    const Case cases[] = {
        {"doc://page:3", false, {"doc://", "page:", "3"}},
        {"doc://section:2,measure:5", false, {"doc://", "section:", "2", "measure:", "5"}},
        {"DOC://page:", false, {"DOC://", "page:", ""}},
        {"http://example.org/a", false, {"http://", "example.org/a"}},
        {"mailto:someone@example.org", false, {"mailto:", "someone@example.org"}},
        {"a/b", true, {}},
        {"plain", false, {"plain"}},
    };
    for (const auto& c : cases) {
        TQVStringList list;
        EXPECT_EQ(ParseLinkText(c.text, list), c.result) << c.text;
        EXPECT_EQ(list, c.items) << c.text;
    }
}

TEST_F(Routines, GeometryAndUnits) {
    TQVPoint a, b;
    NormalizeRect({10, 20, 0, 5}, a, b);
    EXPECT_EQ(a, (TQVPoint{0, 5}));
    EXPECT_EQ(b, (TQVPoint{10, 20}));
    int l, t, w, h;
    // The corners come in the wrong order and are sorted first: width 5 - 1 = 4, height 9 - 2 = 7.
    RectToBounds(5, 9, 1, 2, l, t, w, h);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(t, 2);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 7);
    EXPECT_DOUBLE_EQ(TenthsMMToMetric(TQVMetrix::rmMM, 2100), 210.0);
    // 254 tenths of a millimetre are one inch, which counts as 96 pixels.
    EXPECT_DOUBLE_EQ(TenthsMMToMetric(TQVMetrix::rmInches, 254), 1.0);
    EXPECT_DOUBLE_EQ(TenthsMMToMetric(TQVMetrix::rmPixels, 254), 96.0);
    EXPECT_DOUBLE_EQ(MetricToTenthsMM(TQVMetrix::rmPixels, 96), 254.0);
    // 2100 x 96 / 254 is about 793.7, so the result is rounded to the nearest pixel and not cut.
    EXPECT_EQ(TenthsMMToPixels(2100), 794); // A4 width at 96 ppi
    EXPECT_EQ(TenthsMMToPixels(254), 96);
}

TEST_F(Routines, UniqueFileNamesAreExclusiveAndBounded) {
    const auto dir = qvtest::TestTempPath("qv_unique_names");
    // Files left by an aborted run would use up names and make the loop below fail.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::set<std::string> names;
    for (int i = 0; i < 100; ++i) {
        // Each call creates its file, which is what keeps the next call from returning the same
        // name.
        const auto name = MakeUniqueFileName(dir.string(), ".tmp");
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(name->substr(0, 2), "md");
        EXPECT_TRUE(std::filesystem::exists(dir / (*name + ".tmp")));
        names.insert(*name);
    }
    EXPECT_EQ(names.size(), 100u);
    // All hundred names taken: the routine ends and reports failure.
    EXPECT_FALSE(MakeUniqueFileName(dir.string(), ".tmp").has_value());
    EXPECT_FALSE(MakeUniqueFileName((dir / "missing").string(), ".tmp").has_value());
    std::filesystem::remove_all(dir);
}
