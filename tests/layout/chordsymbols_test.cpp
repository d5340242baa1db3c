// Chord symbols and chord diagrams: the segments measured one after another
// and written back, levels, brackets, the diagram's box by orientation and a
// symbol standing on its diagram.
#include "layout/measurecanvas.h"
#include "model/chord.h"
#include "passtree.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qvtest::PassTree;

TQVChord* Symbol(PassTree& tree, uint16_t tick, std::vector<TQVChordToken> segments, uint8_t points = 10) {
    auto* chord = static_cast<TQVChord*>(CreateItem(itChordSymbol, tree.Measure(0, 0)));
    chord->Data().SetU16(ChordRec::Position, tick);
    chord->Data().SetU8(ChordRec::FontSize, points);
    chord->Segments = std::move(segments);
    return chord;
}

TQVChordToken Segment(const std::string& text, uint8_t anchor = 0, int16_t level = 0) {
    TQVChordToken token;
    token.Text = text;
    token.Anchor = anchor;
    token.Level = level;
    return token;
}

TQVFrame* Diagram(PassTree& tree, uint16_t tick, uint8_t strings, uint8_t rows, uint8_t firstFret) {
    auto* frame = static_cast<TQVFrame*>(CreateItem(itChordFrame, tree.Measure(0, 0)));
    frame->Data().SetU16(FrameRec::Position, tick);
    frame->SetStringCount(strings);
    frame->SetFretRowCount(rows);
    frame->Data().SetU8(FrameRec::FirstFret, firstFret);
    return frame;
}

TEST(ChordSymbols, SegmentsChainAndStepByLevels) {
    PassTree tree;
    // "C", "maj" after it, "7" after the first again, "9" after the one
    // before it (its anchor is not below its own index), "b5" one level up.
    TQVChord* chord = Symbol(tree, 0,
                             {Segment("C"), Segment("maj", 0), Segment("7", 0), Segment("9", 3),
                              Segment("b5", 1, -1)});
    tree.LayoutColumn(0);
    const auto& s = chord->Segments;
    ASSERT_TRUE(chord->LayoutItem);
    EXPECT_EQ(s[0].XStart, 0);
    EXPECT_GT(s[0].XEnd, 0);
    EXPECT_EQ(s[1].XStart, s[0].XEnd);
    EXPECT_EQ(s[2].XStart, s[0].XEnd);
    EXPECT_EQ(s[3].XStart, s[2].XEnd);
    EXPECT_EQ(s[4].XStart, s[1].XEnd);
    for (const TQVChordToken& t : s) EXPECT_GT(t.XEnd, t.XStart) << t.Text;
    // The segment a level up sets the top: every y counts from it.
    EXPECT_EQ(s[4].Y, 0);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(s[i].Y, 32);
    // The box: as wide as the farthest end, centred, from the top level.
    int width = 0;
    for (const TQVChordToken& t : s) width = std::max<int>(width, t.XEnd);
    const TQVCalcRect& r = chord->LayoutItem->Rect;
    EXPECT_EQ(r.Left, -width / 2);
    EXPECT_EQ(r.Right, r.Left + width);
    EXPECT_EQ(r.Top, -32 - 48);
    EXPECT_GT(r.Bottom, 0);

    // Laid out again, the same places.
    const auto first = chord->Segments;
    tree.LayoutColumn(0);
    for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i].XEnd, first[i].XEnd);
}

TEST(ChordSymbols, FontSizeBracketsAndAlignment) {
    PassTree tree;
    TQVChord* unsized = Symbol(tree, 0, {Segment("Am")}, 0);
    TQVChord* eight = Symbol(tree, 128, {Segment("Am")}, 8);
    TQVChord* twelve = Symbol(tree, 256, {Segment("Am")}, 12);
    TQVChord* bracketed = Symbol(tree, 384, {Segment("Am")}, 8);
    bracketed->Data().SetU8(ChordRec::ViewFlags, 0x04);
    bracketed->Data().SetU8(ChordRec::Alignment, 1);
    tree.LayoutColumn(0);
    // Without a size: 8 points (64 units).
    EXPECT_EQ(unsized->Segments[0].XEnd, eight->Segments[0].XEnd);
    EXPECT_GT(twelve->Segments[0].XEnd, eight->Segments[0].XEnd);
    const auto width = [](const TQVChord* c) { return c->LayoutItem->Rect.Right - c->LayoutItem->Rect.Left; };
    EXPECT_EQ(width(bracketed), width(eight) + 6);
    EXPECT_EQ(bracketed->LayoutItem->Anchor, AnchorX::AtTick | AnchorY::SystemSecond);
    EXPECT_EQ(eight->LayoutItem->Anchor, AnchorX::AtTick | AnchorY::SystemTop);
}

TEST(ChordSymbols, TheDiagramsBox) {
    struct Case {
        TQVFrameOrientation orientation;
        uint8_t firstFret;
        int width;  // -1: the first fret's number x 8 more than the strings
        int height; // -1: the first fret's text height x 8 more than the strings
    };
    const Case cases[] = {
        {TQVFrameOrientation::foTop, 0, 288, 336},
        {TQVFrameOrientation::foTop, 3, -1, 5 * 48 + 80},
        {TQVFrameOrientation::foLeft, 0, 5 * 48 + 96, 288},
        {TQVFrameOrientation::foRight, 3, 5 * 48 + 80, -1},
    };
    for (const Case& c : cases) {
        PassTree tree;
        tree.score.FrameOrientation = c.orientation;
        TQVFrame* frame = Diagram(tree, 0, 6, 5, c.firstFret);
        tree.LayoutColumn(0);
        ASSERT_TRUE(frame->LayoutItem);
        const TQVCalcRect& r = frame->LayoutItem->Rect;
        const int w = r.Right - r.Left;
        const int h = r.Bottom - r.Top;
        if (c.width >= 0) EXPECT_EQ(w, c.width);
        else EXPECT_GT(w, 288);
        if (c.height >= 0) EXPECT_EQ(h, c.height);
        else EXPECT_GT(h, 288);
        EXPECT_EQ(r.Left, -(w / 2));
        EXPECT_EQ(r.Top, -48);
    }
}

TEST(ChordSymbols, ASymbolStandsOnItsDiagram) {
    for (bool withDiagram : {true, false}) {
        PassTree tree;
        TQVFrame* frame = withDiagram ? Diagram(tree, 128, 6, 5, 0) : nullptr;
        if (frame) frame->SetOffsetY(TQVViewStyle::vsAll, -200);
        TQVChord* chord = Symbol(tree, 128, {Segment("G")});
        chord->Data().SetU8(ChordRec::ViewFlags, 0x10);
        TQVChord* free = Symbol(tree, 128, {Segment("G")});
        tree.LayoutColumn(0);
        ASSERT_TRUE(chord->LayoutItem && free->LayoutItem);
        // Above the diagram's top; without one, where a free symbol stands.
        const int top = withDiagram ? frame->LayoutItem->Rect.Top : 0;
        EXPECT_EQ(chord->LayoutItem->Rect.Top, top - 48) << withDiagram;
        EXPECT_EQ(free->LayoutItem->Rect.Top, -48);
        EXPECT_EQ(chord->LayoutItem->Rect.Bottom - chord->LayoutItem->Rect.Top,
                  free->LayoutItem->Rect.Bottom - free->LayoutItem->Rect.Top);
    }
}

TEST(ChordSymbols, LateItemsAndVoiceViews) {
    PassTree tree;
    TQVVoice* second = tree.AddVoice(0, 0);
    tree.Reprepare();
    TQVChord* late = Symbol(tree, 512, {Segment("D")});
    TQVFrame* lateFrame = Diagram(tree, 600, 6, 5, 0);
    TQVChord* bound = Symbol(tree, 0, {Segment("E")});
    bound->Data().SetU8(ChordRec::VoiceCode, 0x01);
    bound->Data().SetU8(ChordRec::PartViewFlags, 0x20);
    tree.ctx.EffectiveViewStyle = TQVViewStyle::vsVoice;
    tree.ctx.ActiveVoice = tree.parts[0]->GetStaff(0)->GetVoice(0);
    tree.LayoutColumn(0);
    EXPECT_TRUE(tree.ItemsOf(late).empty());
    EXPECT_TRUE(tree.ItemsOf(lateFrame).empty());
    EXPECT_TRUE(tree.ItemsOf(bound).empty());
    EXPECT_EQ(tree.ctx.PartMeasure.LateItems, (std::vector<TQVItem*>{late, lateFrame}));
    // In the second voice's view it shows.
    tree.ctx.ActiveVoice = second;
    tree.LayoutColumn(0);
    EXPECT_EQ(tree.ItemsOf(bound).size(), 1u);
}

} // namespace
