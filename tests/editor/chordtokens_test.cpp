/*
 * Checks that a chord's byte string becomes the right display tokens, first by direct calls and
 * then through a score. The direct tests compare plain copies of the tokens, or just their joined
 * texts where only the spelling matters. The last two tests set chord data on a chord symbol and
 * read its segments, which the score's callback fills. One test changes the shared note letters
 * and has to put them back.
 */
#include <gtest/gtest.h>

#include "editor/chords/chordtokens.h"
#include "model/chord.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/noteletters.h"
#include "model/score.h"

using namespace qv;

namespace {

struct TToken {
    std::string Text;
    int Level;
    int Anchor;
    int Style;
};

std::vector<TToken> Tokens(std::vector<uint8_t> bytes) {
    TQVChordTokenList list;
    // The list starts with a leftover entry, so the size and name checks fail if ChordToTokens
    // appends to it instead of clearing it.
    list.push_back({9, 9, 9, 9, "stale"});
    ChordToTokens(bytes, list);
    std::vector<TToken> result;
    for (const TQVChordToken& t : list) result.push_back({t.Text, t.Level, t.Anchor, t.Style});
    return result;
}

std::string Name(std::vector<uint8_t> bytes) {
    std::string name;
    for (const TToken& t : Tokens(bytes)) name += t.Text;
    return name;
}

} // namespace

TEST(ChordToTokens, TokensOfRootQualityExtensionAndAccidental) {
    // C sharp minor seventh.
    const auto tokens = Tokens({3, 0, 0x10, 0x20, 0x12});
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0].Text, "C");
    EXPECT_EQ(tokens[1].Text, "#");
    EXPECT_EQ(tokens[1].Style, 2);
    EXPECT_EQ(tokens[1].Anchor, 0);
    EXPECT_EQ(tokens[2].Text, "m");
    EXPECT_EQ(tokens[2].Level, 1);
    EXPECT_EQ(tokens[2].Anchor, 1);
    EXPECT_EQ(tokens[3].Text, "7");
    EXPECT_EQ(tokens[3].Level, 1);
    // The anchor depends on the tokens in front: 3 here, but 2 for the same seventh in the Am7
    // test below, which has no accidental token.
    EXPECT_EQ(tokens[3].Anchor, 3);
}

TEST(ChordToTokens, NamesOfTheItemKinds) {
    const struct {
        std::vector<uint8_t> Bytes;
        const char* Name;
    } cases[] = {
        {{0, 0}, "N.C."},
        {{1, 0, 0x04}, "G"},
        {{2, 0, 0x04, 0x10}, "G"},                  // the palette's empty extension
        {{2, 0, 0x26, 0x31}, "BbM"},                // B flat, major variant 1
        {{3, 0, 0x00, 0x40, 0x13}, "Csus29"},
        {{2, 0, 0x00, 0x90}, "C5"},
        {{2, 0, 0x00, 0x97}, "Caug"},
        {{2, 0, 0x00, 0x98}, "Cdim"},
        {{2, 0, 0x00, 0xB0}, "C7"}, // the plain seventh item
        {{2, 0, 0x00, 0xB8}, "Cdim7"},
        {{2, 0, 0x00, 0xB7}, "Caug7"},
        {{2, 0, 0x00, 0xE6}, "Cb13"},
        {{3, 0, 0x05, 0x81, 0x13}, "Aadd9"},
        {{2, 1, 0x00, 0x12, 0x02}, "C7/E"},
        {{1, 1, 0x00, 0x26}, "C/Bb"},
    };
    for (const auto& c : cases) EXPECT_EQ(Name(c.Bytes), c.Name);
}

TEST(ChordToTokens, StackedAlterationsInABracket) {
    // C7 ( stack b9 #11 ) : extension 7, bracket, stack, altered ninth and eleventh.
    const auto tokens = Tokens({6, 0, 0x00, 0x12, 0x70, 0x60, 0xC6, 0xD5});
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_EQ(tokens[2].Text, "(");
    EXPECT_EQ(tokens[2].Level, -2);
    EXPECT_EQ(tokens[3].Text, "b9");
    EXPECT_EQ(tokens[3].Level, -1);
    EXPECT_EQ(tokens[3].Anchor, 2);
    EXPECT_EQ(tokens[4].Text, "#11");
    // Both alterations have anchor 2; only the level, -1 against -4, sets them apart in the stack.
    EXPECT_EQ(tokens[4].Level, -4);
    EXPECT_EQ(tokens[4].Anchor, 2);
    EXPECT_EQ(tokens[5].Text, ")");
    EXPECT_EQ(tokens[5].Level, -2);
}

TEST(ChordToTokens, OtherLettersAndShortStrings) {
    // ChordToTokens reads this shared table. EXPECT_EQ lets the test run on after a mismatch, so
    // "B" is restored either way; an ASSERT here could leave "H" for later tests.
    NoteLetters()[6] = "H";
    EXPECT_EQ(Name({1, 1, 0x06, 0x05}), "H/A");
    NoteLetters()[6] = "B";
    // A string shorter than it announces is read only as far as it goes.
    EXPECT_EQ(Name({9, 1, 0x01, 0x20}), "Dm");
}

TEST(ChordToTokens, AnswersTheScoresChordTextForChordSymbols) {
    TQVScore score;
    score.GetChordText = [](TQVObject*, const TQVChordRecord& data, TQVChordTokenList& list) {
        ChordToTokens(data, list);
    };
    auto* part = new TQVPart(score.AddPiece());
    auto* measure = new TQVMeasure(part);
    auto* chord = static_cast<TQVChord*>(CreateItem(31, measure));
    const uint8_t am7[] = {3, 0, 0x05, 0x20, 0x12};
    // Setting the data runs the callback, so GetChordText has to be assigned before this call.
    chord->SetChordData(am7);
    ASSERT_EQ(chord->Segments.size(), 3u);
    EXPECT_EQ(chord->Segments[1].Text, "m");
    EXPECT_EQ(chord->Segments[2].Anchor, 2);
}

TEST(ChordToTokens, InstalledAsTheChordTextOfNewScores) {
    // Installing comes before the score is made, because only a score created afterwards is
    // expected to have the callback.
    InstallChordTokens();
    TQVScore score;
    ASSERT_TRUE(score.GetChordText);
    auto* chord = static_cast<TQVChord*>(CreateItem(31, new TQVMeasure(new TQVPart(score.AddPiece()))));
    const uint8_t bytes[] = {3, 1, 0x10, 0x20, 0x12, 0x04};
    chord->SetChordData(bytes);
    std::string name;
    for (const TQVChordToken& t : chord->Segments) name += t.Text;
    EXPECT_EQ(name, "C#m7/G");
}
