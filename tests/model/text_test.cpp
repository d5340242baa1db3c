/*
 * Checks text items through their whole life: markup in Lines becomes tokens, tokens become styled
 * runs, and the record goes through save, load, assign and rescaling. Tokenize comes before
 * BuildRuns, because a run names its word by an index into the token list. The page mark tests
 * cover how small record fields pack property values and how a date is printed. The last tests
 * change the scale of a piece or a score and compare which lyrics and texts follow it, two of them
 * sharing the ScaledTexts fixture.
 */
#include <gtest/gtest.h>

#include "elementtest.h"
#include "model/column.h"
#include "model/lyric.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/text.h"

#include <ctime>

using namespace qv;
using namespace qvtest;

namespace {

constexpr auto TextVsC = TQVViewStyle::vsComposition;

// The runs of a text as "text:style:colour" per run, one string per line.
std::vector<std::vector<std::string>> Runs(const TQVWideStringList& lines, uint8_t style = 0) {
    // The text has no owner, so its runs depend on nothing but the lines, the size and the style
    // given here. All three are set before the runs are built, as the runs carry the resolved
    // values.
    TQVText text(nullptr);
    text.Lines = lines;
    text.SetFontSize(12);
    text.Data().SetU8(TextRec::FontStyle, style);
    text.Tokenize();
    text.BuildRuns();
    std::vector<std::vector<std::string>> result;
    for (const TQVTextRunLine& line : text.Runs()) {
        auto& out = result.emplace_back();
        for (const TQVTextRun& run : line) {
            // First and Last are zero-based and both inclusive, hence the + 1 in the length. In
            // "<b>big</b>" the word runs from 3 to 5, which gives 3 characters.
            const TQVTextToken& t = text.Tokens()[run.TokenIndex];
            const std::string word = text.Lines[static_cast<size_t>(t.Line)].substr(
                static_cast<size_t>(t.First), static_cast<size_t>(t.Last - t.First + 1));
            // Style is a bit set: the cases below give 1 for b, 2 for i, 4 for u and 8 for s. With
            // a base style of 0x11 only its lowest bit shows up in the run, so an s tag inside it
            // yields 1 + 8 = 9.
            out.push_back(word + ":" + std::to_string(run.Style) + ":" + std::to_string(run.Color));
        }
    }
    return result;
}

using TLines = std::vector<std::vector<std::string>>;

} // namespace

TEST(Text, RunsFollowTheTagsOfTheLines) {
    // The colour attribute is written red first, but the number has red in its lowest byte, so
    // FF0000 comes out as 255. The blank between the tags is a run of its own, back at style 0 and
    // colour 0.
    EXPECT_EQ(Runs({"<b>big</b> <font color=\"FF0000\">red</font>"}),
              (TLines{{"big:1:0", " :0:0", "red:0:255"}}));
    // A br tag and a closing p tag both end the current run line, so one source line can yield
    // several run lines.
    EXPECT_EQ(Runs({"a<br>b"}), (TLines{{"a:0:0"}, {"b:0:0"}}));
    EXPECT_EQ(Runs({"<p>a</p>b"}), (TLines{{"a:0:0"}, {"b:0:0"}}));
    // Nested scopes add their bits: x is inside i and u, 2 + 4 = 6, and closing u leaves y with
    // the 2 of i.
    EXPECT_EQ(Runs({"<i><u>x</u>y</i>"}), (TLines{{"x:6:0", "y:2:0"}}));
    // The text's own style is the outermost scope.
    EXPECT_EQ(Runs({"<s>x</s>"}, 0x11), (TLines{{"x:9:0"}}));
    // Only tags, and a break at the end: an empty run list follows.
    EXPECT_EQ(Runs({"<b></b>"}), (TLines{{}}));
    EXPECT_EQ(Runs({"a<br>"}), (TLines{{"a:0:0"}, {}}));
    // A closing tag at the outermost level ends the walk.
    EXPECT_EQ(Runs({"a</b>c"}), (TLines{{"a:0:0"}}));
}

TEST(Text, RunsTakeSizeNameAndLinkFromAttributes) {
    TQVText text(nullptr);
    text.FontName = "Liberation Serif";
    text.SetFontSize(10.5f);
    // The outer font tag has a size that is no number and the inner one an unquoted size. Each tag
    // changes only the attributes it can supply, and the rest comes from the scope around it.
    text.Lines = {"<font size=\"x\" name=\"Liberation Sans\">a<font size=14>b</font></font><a href=\"doc://x\">c</a>"};
    text.Tokenize();
    text.BuildRuns();
    ASSERT_EQ(text.Runs().size(), 1u);
    const TQVTextRunLine& runs = text.Runs()[0];
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].Size, 10); // not an integer: the size stays (10.5 rounds to 10)
    EXPECT_EQ(runs[0].FontName, "Liberation Sans");
    EXPECT_EQ(runs[1].Size, 14);
    // With both font scopes closed, the link's run falls back to the text's own font name and
    // size.
    EXPECT_EQ(runs[2].FontName, "Liberation Serif");
    EXPECT_EQ(runs[2].Size, 10);
    // Link is the index of the token holding the href value, and 0 means no link. The assertion
    // guards the lookup in the next line, which would otherwise inspect token 0.
    ASSERT_NE(runs[2].Link, 0);
    EXPECT_EQ(text.Tokens()[runs[2].Link].Kind, TextTokenKind::AttributeValue);

    // A second build reuses the cache and drops what is no longer there.
    text.Lines = {"x"};
    // Changed lines need a new token list before the runs are built again, since runs point into
    // that list by index.
    text.Tokenize();
    text.BuildRuns();
    ASSERT_EQ(text.Runs().size(), 1u);
    ASSERT_EQ(text.Runs()[0].size(), 1u);
    EXPECT_EQ(text.Runs()[0][0].Link, 0);
}

TEST(Text, RecordLinesAndFontsSurviveTheBlock) {
    TQVText text(nullptr);
    // The first line holds a two-byte UTF-8 letter, so the comparison also covers text beyond
    // ASCII.
    text.Lines = {"Titel \xC3\xBC", "<b>zwei</b>"};
    text.FontName = "Liberation Sans";
    text.SecondText = "second";
    // The call for vsAll comes first and sets the common position; the one for vsVoice then
    // replaces it for the part views. That is why vsPiece reads 80 below and vsPart reads 40.
    text.SetX(TQVViewStyle::vsAll, 80);
    text.SetX(TQVViewStyle::vsVoice, 40);
    text.SetFontSize(11.5f);
    // Starts from 0 so that the 1 expected in the copy has to come from the save and load, not
    // from the source record.
    text.Data().SetU8(TextRec::Reserved32, 0);
    const auto copy = RoundTrip(text);
    EXPECT_EQ(copy->Lines, text.Lines);
    EXPECT_EQ(copy->FontName, text.FontName);
    EXPECT_EQ(copy->SecondText, text.SecondText);
    EXPECT_EQ(copy->GetX(TQVViewStyle::vsPiece), 80);
    EXPECT_EQ(copy->GetX(TQVViewStyle::vsPart), 40);
    // The size byte holds the size rounded half to even: 11.5 becomes 12, and 10.5 further down
    // becomes 10.
    EXPECT_EQ(copy->Data().U8(TextRec::FontSizeByte), 12);
    EXPECT_EQ(copy->Data().U8(TextRec::Reserved32), 1);

    text.SetFontSize(10.5f);
    EXPECT_EQ(text.Data().U8(TextRec::FontSizeByte), 10);
    // With 1032 the part position is not kept apart and comes back as the common 80; with 1033 its
    // own 40 survives.
    EXPECT_EQ(RoundTrip(text, 1032)->GetX(TQVViewStyle::vsPart), 80);
    EXPECT_EQ(RoundTrip(text, 1033)->GetX(TQVViewStyle::vsPart), 40);
}

TEST(Text, AThirtySixByteRecordTakesItsSizeFromTheByte) {
    TQVText text(nullptr);
    // Writes the byte directly instead of calling SetFontSize, so the byte is the one place that
    // says 14 when the short record is read.
    text.Data().SetU8(TextRec::FontSizeByte, 14);
    text.Data().SetI32(TextRec::Color, 0x123456);
    TQVMemoryStream body;
    // The body is laid out by hand: the record's length, its first 36 bytes, the number of lines,
    // then for each line its length and its characters as 16-bit units.
    body.WriteU16(36);
    body.WriteBuffer(text.Data().Data(), 36);
    body.WriteU16(1);
    body.WriteU16(2);
    body.WriteU16('h');
    body.WriteU16('i');
    const auto read = ReadItem<TQVText>(itText, MakeBlock(2, body.Data()));
    EXPECT_EQ(read->FontSize(), 14.0f);
    EXPECT_EQ(read->Data().I32(TextRec::Color), 0x123456);
    EXPECT_EQ(read->Lines, (TQVWideStringList{"hi"}));
}

TEST(Text, AssignReplacesTheLinesAndClearsTheBox) {
    TQVText source(nullptr), target(nullptr);
    source.Lines = {"one"};
    // A width in the source that must not reach the target: the box belongs to the old layout and
    // starts again from 0.
    source.Data().SetU16(TextRec::Width, 300);
    target.Lines = {"a", "b", "c"};
    target.Assign(source);
    EXPECT_EQ(target.Lines, source.Lines);
    EXPECT_EQ(target.Data().U16(TextRec::Width), 0);
}

TEST(Text, OnEveryPageTakesTheActivePageOnlyForScoreAndPartObjects) {
    TQVScore score;
    TQVScoreView view;
    view.SetScore(&score);
    // The page used when the property is turned off comes from the score's active window, so the
    // view has to be registered as such.
    score.SetActiveWindow(&view);
    // The cursor counts pages from 0 and the record from 1, so cursor page 4 is stored as 5.
    view.FCursorPage = 4;
    auto* part = new TQVPart(score.AddPiece());
    auto* measure = new TQVMeasure(part);
    // The casts give the list one element type, which a range loop over a braced list needs.
    for (TQVObject* owner : {static_cast<TQVObject*>(&score), static_cast<TQVObject*>(part),
                             static_cast<TQVObject*>(measure)}) {
        auto* text = static_cast<TQVText*>(CreateItem(itText, owner));
        text->Data().SetU16(TextRec::Page, 2);
        text->SetPropertyValue(TextVsC, piOnEveryPage, true);
        // Page 0 is the stored form of "on every page"; there is no separate flag for it.
        EXPECT_EQ(text->Data().U16(TextRec::Page), 0);
        EXPECT_TRUE(std::get<bool>(text->GetPropertyValue(TextVsC, piOnEveryPage)));
        // Puts a definite page back first, so that turning the property off shows whether the page
        // is kept at 2 or taken from the cursor.
        text->Data().SetU16(TextRec::Page, 2);
        text->SetPropertyValue(TextVsC, piOnEveryPage, false);
        EXPECT_EQ(text->Data().U16(TextRec::Page), owner == measure ? 2 : 5);
    }
    view.SetScore(nullptr);
}

TEST(PageMark, OldFilesKeptTheNumberStyleInTheLowNibble) {
    TQVPageMark mark(nullptr);
    mark.Data().SetU8(PageMarkRec::MarkFlags, 0x02);
    // The same bytes serve both versions and both owners, so a different result can only come from
    // the file version of the score above the owner.
    const std::vector<uint8_t> bytes = BlockBytes(mark);
    for (int version : {1026, 1027}) {
        TQVScore score;
        score.SetFileVersion(version);
        auto* part = new TQVPart(score.AddPiece());
        for (TQVObject* owner : {static_cast<TQVObject*>(&score), static_cast<TQVObject*>(part)}) {
            const auto read = ReadItem<TQVPageMark>(itPageMark, bytes, 0, owner);
            // Up to 1026 the value 2 sits in the low nibble and is moved up on loading, 0x02 to
            // 0x20. From 1027 on the byte is taken as it is.
            EXPECT_EQ(read->Data().U8(PageMarkRec::MarkFlags), version == 1026 ? 0x20 : 0x02);
        }
    }
}

TEST(PageMark, Properties) {
    TQVPageMark mark(nullptr);
    mark.SetPropertyValue(TextVsC, piFirstNumber, uint32_t{5});
    // The record keeps an offset to the page number, not the first number itself: a first number
    // of 5 is stored as 4 and read back as 5.
    EXPECT_EQ(mark.Data().U16(PageMarkRec::NumberOffset), 4);
    EXPECT_EQ(std::get<uint32_t>(mark.GetPropertyValue(TextVsC, piFirstNumber)), 5u);
    mark.SetPropertyValue(TextVsC, piVerticalPlacement, uint32_t{3});
    // The vertical placement sits two bits up in its byte: 3 shifted left by 2 is 0x0C.
    EXPECT_EQ(mark.Data().U8(PageMarkRec::Placement), 0x0C);
    EXPECT_EQ(std::get<uint32_t>(mark.GetPropertyValue(TextVsC, piVerticalPlacement)), 3u);
    mark.SetPropertyValue(TextVsC, piWithPageCount, true);
    EXPECT_TRUE(std::get<bool>(mark.GetPropertyValue(TextVsC, piWithPageCount)));
    std::vector<int> ids;
    mark.GetPropertyIds(ids);
    // The last id is the same for both kinds of mark; the one before it depends on MarkKind.
    EXPECT_EQ(ids.back(), piOnEveryPage);
    EXPECT_EQ(ids[ids.size() - 2], piFirstNumber);
    mark.Data().SetU8(PageMarkRec::MarkKind, 1);
    ids.clear();
    mark.GetPropertyIds(ids);
    EXPECT_EQ(ids[ids.size() - 2], piWithPageCount); // a date mark has no number offset
}

// The ten date styles: "." or "/" between the date's fields by style,
// day first for 0 to 3, month first for 4 to 7, time only for 8 and 9.
TEST(PageMark, DateTextFollowsEachStylesSeparator) {
    // The year counts from 1900 and the month from 0, so 11 is December. Day 24 cannot pass for a
    // month, and second 7 shows the padding to two digits.
    std::tm time{};
    time.tm_year = 2031 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 24;
    time.tm_hour = 23;
    time.tm_min = 58;
    time.tm_sec = 7;
    const char* const expected[] = {"24.12.2031",          "24/12/2031",       "24.12.2031 23:58",
                                    "24.12.2031 23:58:07", "12/24/2031",       "12.24.2031",
                                    "12/24/2031 23:58",    "12/24/2031 23:58:07", "23:58",
                                    "23:58:07"};
    TQVPageMark mark(nullptr);
    mark.Data().SetU8(PageMarkRec::MarkKind, 1);
    for (int style = 0; style < 10; ++style) {
        // The style number goes into the high nibble, for example 9 as 0x90.
        mark.Data().SetU8(PageMarkRec::MarkFlags, static_cast<uint8_t>(style << 4));
        EXPECT_EQ(mark.DateText(time), expected[style]) << style;
    }
}

TEST(Piece, RescalingTheScaleScalesLyricsAndTexts) {
    TQVScore score;
    TQVPiece* piece = score.AddPiece();
    auto* part = new TQVPart(piece);
    auto* measure = new TQVMeasure(part);
    auto* column = new TQVColumn(piece);
    auto* lyric = static_cast<TQVLyric*>(CreateItem(itPartName, measure));
    lyric->SetFontSize(10);
    lyric->SetOffsetX(TQVViewStyle::vsAll, 30);
    // Any value other than 0 would do: it has to be seen to be cleared by the rescaling.
    lyric->Data().SetU16(LyricRec::WidthCache, 77);
    auto* text = static_cast<TQVText*>(CreateItem(itText, column));
    text->SetFontSize(12);
    text->Data().SetU16(TextRec::Width, 101);
    auto* syllable = static_cast<TQVLyric*>(CreateItem(itLyric, column)); // not a column text
    syllable->SetFontSize(10);
    // From 100 to 150 the factor is 1.5, so 10 pt becomes 15 and 12 pt becomes 18.
    piece->SetScale(150);
    EXPECT_EQ(lyric->FontSize(), 15.0f);
    EXPECT_EQ(lyric->Data().U16(LyricRec::WidthCache), 0);
    EXPECT_EQ(lyric->GetOffsetX(TQVViewStyle::vsPart), 0);
    EXPECT_EQ(text->FontSize(), 18.0f);
    EXPECT_EQ(text->Data().U16(TextRec::Width), 152); // 151.5 rounds to even
    EXPECT_EQ(syllable->FontSize(), 10.0f);
}

namespace {

// A score with one piece holding a part name, a syllable and a text in a
// measure, a syllable, an expression text and a text in a column, and a
// text among the score's own items.
struct ScaledTexts {
    // The members are initialised in this order and each uses earlier ones as owners, so the order
    // of the declarations must stay.
    TQVScore score;
    TQVPiece* piece = score.AddPiece();
    TQVPart* part = new TQVPart(piece);
    TQVMeasure* measure = new TQVMeasure(part);
    TQVColumn* column = new TQVColumn(piece);
    // In this fixture type 35 is the part name, 33 a syllable and 34 an expression text; the last
    // argument is the font size.
    TQVLyric* partName = Lyric(35, measure, 10);
    TQVLyric* syllable = Lyric(33, measure, 9);
    TQVText* measureText = Text(measure, 12, 80, 20);
    TQVLyric* columnSyllable = Lyric(33, column, 10);
    TQVLyric* columnExpression = Lyric(34, column, 8);
    TQVText* columnText = Text(column, 12, 101, 40);
    TQVText* scoreText = Text(&score, 20, 300, 60);

    ScaledTexts() {
        partName->SetOffsetX(TQVViewStyle::vsAll, 30);
        for (TQVLyric* lyric : {partName, syllable, columnSyllable, columnExpression})
            lyric->Data().SetU16(LyricRec::WidthCache, 77);
    }
    static TQVLyric* Lyric(uint8_t type, TQVObject* owner, float size) {
        auto* lyric = static_cast<TQVLyric*>(CreateItem(type, owner));
        lyric->SetFontSize(size);
        return lyric;
    }
    static TQVText* Text(TQVObject* owner, float size, uint16_t width, uint16_t height) {
        auto* text = static_cast<TQVText*>(CreateItem(itText, owner));
        text->SetFontSize(size);
        text->Data().SetU16(TextRec::Width, width);
        text->Data().SetU16(TextRec::Height, height);
        text->Lines = {"Andante"};
        // Builds the runs now, so that HasRuns can later tell texts that were rescaled from texts
        // left alone.
        text->Tokenize();
        text->BuildRuns();
        return text;
    }
};

} // namespace

TEST(ScoreDocument, ScaleRescalesLyricsColumnTextsAndScoreTexts) {
    ScaledTexts f;
    f.piece->Data().SetDouble(PieceRec::Scale, 120); // a piece scale of its own counts for nothing here
    // The factor is 150 / 100 = 1.5, taken from the score's scales alone.
    f.score.SetScale(150);
    // Lyrics in measures, with their cached widths cleared and the part
    // name's offsets reset.
    EXPECT_EQ(f.partName->FontSize(), 15.0f);
    EXPECT_EQ(f.partName->GetOffsetX(TQVViewStyle::vsComposition), 0);
    EXPECT_EQ(f.partName->GetOffsetX(TQVViewStyle::vsPart), 0);
    EXPECT_EQ(f.syllable->FontSize(), 13.5f);
    EXPECT_EQ(f.syllable->Data().U16(LyricRec::WidthCache), 0);
    EXPECT_EQ(f.partName->Data().U16(LyricRec::WidthCache), 0);
    // Texts in measures are left as they are.
    EXPECT_EQ(f.measureText->FontSize(), 12.0f);
    EXPECT_EQ(f.measureText->Data().U16(TextRec::Width), 80);
    EXPECT_TRUE(f.measureText->HasRuns());
    // In columns: expression texts, and texts with their box and runs.
    EXPECT_EQ(f.columnSyllable->FontSize(), 10.0f);
    EXPECT_EQ(f.columnSyllable->Data().U16(LyricRec::WidthCache), 77);
    EXPECT_EQ(f.columnExpression->FontSize(), 12.0f);
    EXPECT_EQ(f.columnExpression->Data().U16(LyricRec::WidthCache), 0);
    EXPECT_EQ(f.columnText->FontSize(), 18.0f);
    EXPECT_EQ(f.columnText->Data().U16(TextRec::Width), 152); // 151.5 rounds to even
    // The height scales like the width, 40 * 1.5 = 60.
    EXPECT_EQ(f.columnText->Data().U16(TextRec::Height), 60);
    // Runs carry font sizes of their own, so the old ones are dropped along with the old size.
    EXPECT_FALSE(f.columnText->HasRuns());
    // The score's own texts: the font size only.
    EXPECT_EQ(f.scoreText->FontSize(), 30.0f);
    EXPECT_EQ(f.scoreText->Data().U16(TextRec::Width), 300);

    // Back to 100 % restores every size.
    f.score.SetScale(100);
    // The way back uses the factor 100 / 150, so 15 returns to 10 and 13.5 to 9. The comparison is
    // exact, leaving no room for a rounding remainder.
    EXPECT_EQ(f.partName->FontSize(), 10.0f);
    EXPECT_EQ(f.syllable->FontSize(), 9.0f);
    EXPECT_EQ(f.columnExpression->FontSize(), 8.0f);
    EXPECT_EQ(f.columnText->FontSize(), 12.0f);
    EXPECT_EQ(f.scoreText->FontSize(), 20.0f);
    EXPECT_EQ(f.measureText->FontSize(), 12.0f);
}

TEST(Piece, ScaleZeroGoesBackToTheScoresScale) {
    // Each row: the score's scale, then the piece scales set in turn, and the
    // size a 10 pt syllable ends with. A piece scale of 0 stands for the
    // score's scale on both sides of the ratio.
    struct Case {
        double scoreScale;
        std::vector<double> steps;
        float size;
    };
    const Case cases[] = {
        {100, {150, 0}, 10.0f},
        {100, {0}, 10.0f},
        {200, {150, 0}, 10.0f},
        {200, {100}, 5.0f},
        {80, {0, 120, 0}, 10.0f},
    };
    for (const Case& c : cases) {
        ScaledTexts f;
        // Written straight into the settings, because SetScale would already rescale the fixture's
        // texts.
        f.score.Settings().SetDouble(ScoreRec::Scale, c.scoreScale);
        f.syllable->SetFontSize(10);
        f.columnText->SetFontSize(10);
        // With a score scale of 200, a step to 150 gives 10 * 150 / 200 = 7.5, and the step to 0
        // gives 7.5 * 200 / 150 = 10. The single step to 100 gives 10 * 100 / 200 = 5.
        for (double step : c.steps) f.piece->SetScale(step);
        EXPECT_EQ(f.syllable->FontSize(), c.size) << c.scoreScale << " " << c.steps.size();
        EXPECT_EQ(f.columnText->FontSize(), c.size) << c.scoreScale << " " << c.steps.size();
    }
}
