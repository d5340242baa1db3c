// Lyric syllables, expression texts and lyric blocks: measuring, verse
// numbers, placement by alignment, extenders, and the column's lists.
#include "layout/anchors.h"
#include "pagescore.h"
#include "passtree.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qvtest::PassTree;

TQVLyric* Lyric(PassTree& tree, uint8_t type, uint16_t tick, std::vector<std::string> lines, uint8_t staffVoice = 0) {
    auto* lyric = static_cast<TQVLyric*>(CreateItem(type, tree.Measure(0, 0)));
    lyric->Data().SetU16(LyricRec::Position, tick);
    lyric->Data().SetU8(LyricRec::VoiceCode, staffVoice);
    lyric->Lines = std::move(lines);
    return lyric;
}

// A kept size of 100 x 40, offsets (8, 16), an alignment nibble.
void KeepSize(TQVLyric* lyric, int alignment) {
    lyric->Data().SetU16(LyricRec::WidthCache, 100);
    lyric->Data().SetU16(LyricRec::HeightCache, 40);
    lyric->SetOffsetX(TQVViewStyle::vsAll, 8);
    lyric->SetOffsetY(TQVViewStyle::vsAll, 16);
    lyric->Data().SetU8(LyricRec::Nibbles, static_cast<uint8_t>(alignment << 4));
}

TEST(Lyrics, LinesAndVerses) {
    PassTree tree;
    TQVLyric* plain = Lyric(tree, itLyric, 0, {"Ky"});
    TQVLyric* numbered = Lyric(tree, itLyric, 128, {"Ky"});
    numbered->Data().SetU8(LyricRec::Verse, 1); // the second verse
    numbered->Data().SetU8(LyricRec::PartViewFlags, 0x10);
    TQVLyric* three = Lyric(tree, itLyric, 256, {"Ky", "ri", "e"});
    tree.ctx.StackedTexts = false;
    tree.LayoutColumn(0);

    // Measured and kept; the verse number "2." stands before the first line.
    for (TQVLyric* lyric : {plain, numbered, three}) {
        ASSERT_TRUE(lyric->LayoutItem);
        EXPECT_GT(lyric->Data().U16(LyricRec::WidthCache), 0);
        EXPECT_GT(lyric->Data().U16(LyricRec::HeightCache), 0);
    }
    EXPECT_GT(numbered->Data().U16(LyricRec::WidthCache), plain->Data().U16(LyricRec::WidthCache));
    EXPECT_GT(three->Data().U16(LyricRec::HeightCache), plain->Data().U16(LyricRec::HeightCache));
    EXPECT_TRUE(tree.ctx.StackedTexts);

    // Syllables: in the column's lyric list, a position entry each, the
    // staff marked as having lyrics.
    const TQVColumnLayout& r = *tree.Record(0);
    EXPECT_EQ(r.LyricItems,
              (std::vector<TQVCalcItem*>{plain->LayoutItem, numbered->LayoutItem, three->LayoutItem}));
    for (TQVLyric* lyric : {plain, numbered, three}) {
        EXPECT_EQ(lyric->LayoutItem->DrawFlags, 1);
        ASSERT_TRUE(lyric->PositionEntry);
        EXPECT_EQ(lyric->PositionEntry->Tick, lyric->LayoutItem->Tick);
    }
    EXPECT_TRUE(r.Parts[0].Staves[0].Flags & 1);

    // Only the first verse: nothing to stack.
    PassTree first;
    Lyric(first, itLyric, 0, {"Ky"});
    first.ctx.StackedTexts = false;
    first.LayoutColumn(0);
    EXPECT_FALSE(first.ctx.StackedTexts);
}

TEST(Lyrics, PlacementByKindAndAlignment) {
    struct Case {
        uint8_t type;
        int alignment;
        uint16_t anchor;
        int left;
    };
    const uint16_t gap = 24;
    const Case cases[] = {
        {itLyric, 1, AnchorX::AtTick | AnchorY::SystemTop, 8},
        {itLyric, 2, AnchorX::AtTick | AnchorY::SystemTop, 8 - 100},
        {itLyric, 0, AnchorX::AtTick | AnchorY::SystemTop, 8 - 50},
        {itExpression, 2, AnchorX::AtTick | AnchorY::SystemTop, 8 - 50},
        {itExpression, 3, AnchorX::AtTick | AnchorY::SystemTop, 8 - 100},
        {itExpression, 0, AnchorX::AtTick | AnchorY::SystemTop, 8},
        {itPartName, 1, AnchorX::PageLeft | AnchorY::BetweenRows, 0},
        {itPartName, 2, AnchorX::SystemCentre | AnchorY::BetweenRows, -50},
        {itPartName, 3, AnchorX::Header | AnchorY::BetweenRows, -100 - gap},
        {itPartName, 0, AnchorX::Start | AnchorY::BetweenRows, 8},
    };
    for (const Case& c : cases) {
        PassTree tree;
        tree.score.LyricBlockGap = gap;
        TQVLyric* lyric = Lyric(tree, c.type, 64, {"Text"});
        KeepSize(lyric, c.alignment);
        tree.LayoutColumn(0);
        ASSERT_TRUE(lyric->LayoutItem) << int{c.type} << " " << c.alignment;
        EXPECT_EQ(lyric->LayoutItem->Anchor, c.anchor) << int{c.type} << " " << c.alignment;
        EXPECT_EQ(lyric->LayoutItem->Rect, (TQVCalcRect{c.left, 16, c.left + 100, 56}))
            << int{c.type} << " " << c.alignment;
    }
}

// Bit 0 of a syllable's view flags is its hyphen: a hyphenated syllable
// stands on the row as the others do. Bit 3 keeps an empty text laid out and
// moves no text either. Bits 1 and 2, and bit 0 of an expression text,
// measure it from the staff's bottom line.
TEST(Lyrics, AHyphenDoesNotMoveASyllableToTheBottomLine) {
    struct Case {
        uint8_t type;
        uint8_t flags;
        uint16_t extender;
        uint16_t anchor;
    };
    const Case cases[] = {
        {itLyric, 0x00, 0, AnchorX::AtTick | AnchorY::SystemTop},
        {itLyric, 0x01, 0, AnchorX::AtTick | AnchorY::SystemTop},
        {itLyric, 0x01, 128, AnchorX::TickToEndTick | AnchorY::SystemTop},
        {itLyric, 0x04, 0, AnchorX::AtTick | AnchorY::SystemSecond},
        {itLyric, 0x05, 128, AnchorX::TickToEndTick | AnchorY::SystemSecond},
        {itExpression, 0x01, 0, AnchorX::AtTick | AnchorY::SystemSecond},
        {itLyric, 0x08, 0, AnchorX::AtTick | AnchorY::SystemTop},
        {itLyric, 0x09, 128, AnchorX::TickToEndTick | AnchorY::SystemTop},
        {itLyric, 0x0C, 0, AnchorX::AtTick | AnchorY::SystemSecond},
        {itExpression, 0x08, 0, AnchorX::AtTick | AnchorY::SystemTop},
    };
    for (const Case& c : cases) {
        PassTree tree;
        TQVLyric* lyric = Lyric(tree, c.type, 64, {"la"});
        lyric->Data().SetU8(LyricRec::ViewFlags, c.flags);
        lyric->Data().SetU16(LyricRec::Extender, c.extender);
        tree.LayoutColumn(0);
        ASSERT_TRUE(lyric->LayoutItem);
        EXPECT_EQ(lyric->LayoutItem->Anchor, c.anchor)
            << int{c.type} << " flags " << int{c.flags} << " extender " << c.extender;
    }

    // On a page, the syllables of a word stand on one line under the staff.
    qvtest::PageScore s(1);
    TQVPart* part = s.AddPart();
    s.Quarters(part);
    s.FourFour();
    const char* texts[3] = {"Ky", "ri", "e"};
    TQVLyric* syllables[3] = {};
    for (int i = 0; i < 3; ++i) {
        auto* lyric = static_cast<TQVLyric*>(CreateItem(itLyric, part->GetMeasure(0)));
        lyric->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(i * 128));
        lyric->Data().SetU8(LyricRec::ViewFlags, i == 0 ? 0x00 : 0x01);
        lyric->SetOffsetY(TQVViewStyle::vsAll, 400);
        lyric->Lines = {texts[i]};
        syllables[i] = lyric;
    }
    s.Layout();
    const TQVCalcItem* first = syllables[0]->LayoutItem;
    ASSERT_TRUE(first && first->Row);
    const int32_t top = AnchoredRect(*first, first->Rect2, {}).Top;
    EXPECT_EQ(top, first->Row->Top + 400);
    for (int i = 1; i < 3; ++i) {
        const TQVCalcItem* item = syllables[i]->LayoutItem;
        ASSERT_TRUE(item && item->Row) << i;
        EXPECT_EQ(AnchoredRect(*item, item->Rect2, {}).Top, top) << texts[i];
    }
}

TEST(Lyrics, BlocksJoinTheColumnsBlockList) {
    PassTree tree(1, {512, 512});
    TQVLyric* pooled = Lyric(tree, itPartName, 0, {"Violin"});
    TQVLyric* own = Lyric(tree, itPartName, 0, {"Vl."});
    own->Data().SetU8(LyricRec::ViewFlags, LyricFlag::OwnBlockItem);
    tree.LayoutColumn(0);
    const TQVColumnLayout& r = *tree.Record(0);
    ASSERT_TRUE(pooled->LayoutItem && own->LayoutItem);
    EXPECT_EQ(r.InstrumentNames, (std::vector<TQVCalcItem*>{pooled->LayoutItem, own->LayoutItem}));
    // The short name's item is its own: outside the pool, kept by the lyric.
    EXPECT_EQ(own->LayoutItem, own->BlockItem.get());
    EXPECT_EQ(own->LayoutItem->Kind, CalcKind::LyricBlock);
    EXPECT_EQ(own->LayoutItem->Column(), tree.Record(0));
    EXPECT_TRUE(tree.ItemsOf(own).empty());
    EXPECT_EQ(tree.ItemsOf(pooled).size(), 1u);
    // Laid out again, the list does not grow.
    tree.LayoutColumn(0);
    EXPECT_EQ(r.InstrumentNames.size(), 2u);

    // A later column that carried them on drops the blocks of the part's
    // other measures when it has one of its own.
    TQVColumnLayout& next = *tree.Record(1);
    next.InstrumentNames = r.InstrumentNames;
    auto* later = static_cast<TQVLyric*>(CreateItem(itPartName, tree.Measure(0, 1)));
    later->Lines = {"Viola"};
    tree.LayoutColumn(1);
    EXPECT_EQ(next.InstrumentNames, std::vector<TQVCalcItem*>{later->LayoutItem});
}

TEST(Lyrics, ExtendersEndInTheColumnOrSpanOn) {
    PassTree tree;
    TQVLyric* inside = Lyric(tree, itLyric, 0, {"Ah"});
    inside->Data().SetU16(LyricRec::Extender, 256);
    TQVLyric* beyond = Lyric(tree, itExpression, 384, {"cresc."});
    beyond->Data().SetU16(LyricRec::Extender, 512);
    beyond->Data().SetU8(LyricRec::ViewFlags, 0x01);
    tree.LayoutColumn(0);
    const TQVColumnLayout& r = *tree.Record(0);
    const int halfSpace = tree.ctx.PartMeasure.StaffSpace / 2;

    const TQVCalcItem* a = inside->LayoutItem;
    EXPECT_EQ(a->Anchor, AnchorX::TickToEndTick | AnchorY::SystemTop);
    EXPECT_EQ(a->EndTick, 256);
    EXPECT_EQ(a->Span, 256);
    EXPECT_EQ(a->EndColumn, &r);
    EXPECT_EQ(a->Rect.Right, halfSpace);
    const TQVCalcItem* b = beyond->LayoutItem;
    EXPECT_EQ(b->Anchor, AnchorX::TickToEndTick | AnchorY::SystemSecond);
    EXPECT_EQ(b->Span, 896);
    EXPECT_EQ(r.SpanningItems, std::vector<TQVCalcItem*>{const_cast<TQVCalcItem*>(b)});
}

TEST(Lyrics, EmptySyllablesStayUnlaidUnlessKept) {
    PassTree tree;
    TQVLyric* empty = Lyric(tree, itLyric, 0, {});
    TQVLyric* kept = Lyric(tree, itLyric, 128, {" "});
    kept->Data().SetU8(LyricRec::ViewFlags, LyricFlag::KeepEmpty);
    tree.LayoutColumn(0);
    EXPECT_TRUE(tree.ItemsOf(empty).empty());
    EXPECT_EQ(tree.ctx.PartMeasure.LateItems, std::vector<TQVItem*>{empty});
    ASSERT_EQ(tree.ItemsOf(kept).size(), 1u);
    // Nothing to see: as wide as "T".
    EXPECT_GT(kept->Data().U16(LyricRec::WidthCache), 0);
}

TEST(Lyrics, VoicesChannelsAndVoiceViews) {
    PassTree tree;
    TQVVoice* second = tree.AddVoice(0, 0);
    tree.Reprepare();
    tree.parts[0]->Data().SetU8(PartRec::Channel, 4);
    second->Data().SetU8(VoiceRec::Channel, 9);
    second->Data().SetU8(VoiceRec::Timbre, 40); // a timbre and channel of its own
    tree.parts[0]->GetStaff(0)->GetVoice(0)->Data().SetU8(VoiceRec::Channel, 0xFF); // none of its own
    TQVLyric* partChannel = Lyric(tree, itLyric, 0, {"la"}, 0x00);
    TQVLyric* voiceChannel = Lyric(tree, itLyric, 128, {"la"}, 0x01);
    TQVLyric* bound = Lyric(tree, itLyric, 256, {"la"}, 0x01);
    bound->Data().SetU8(LyricRec::PartViewFlags, 0x20);
    tree.LayoutColumn(0);
    EXPECT_EQ(partChannel->LayoutChannel, 4);
    EXPECT_EQ(voiceChannel->LayoutChannel, 9);
    EXPECT_EQ(voiceChannel->VoiceRef.VoiceIndex, 1);
    EXPECT_EQ(voiceChannel->VoiceRef.VoiceId, second->VoiceId());

    // In the voice view of the first voice, a lyric bound to the second is
    // left out; one that is not bound stays.
    tree.ctx.EffectiveViewStyle = TQVViewStyle::vsVoice;
    tree.ctx.ActiveVoice = tree.parts[0]->GetStaff(0)->GetVoice(0);
    tree.LayoutColumn(0);
    EXPECT_TRUE(tree.ItemsOf(bound).empty());
    EXPECT_EQ(tree.ItemsOf(voiceChannel).size(), 1u);
}

} // namespace
