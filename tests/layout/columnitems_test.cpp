// The items of a measure column: timing, key signatures with the naturals
// that cancel the previous key, bar-line regions, play events.
#include "editing/editing.h"
#include "layout/columnhelpers.h"
#include "model/midievent.h"
#include "model/sound.h"
#include "passtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace qv;
using qvtest::PassTree;

TQVMark* ColumnMark(PassTree& tree, int column, uint8_t type, uint16_t tick = 0, uint8_t value = 0,
                    uint16_t word = 0) {
    TQVMark* mark = tree.Mark(type, tree.Column(column), tick, value);
    mark->SetValueWord(word);
    return mark;
}

// The term table the editing services answer from: code, relative flag, value.
TQVLyric* TermText(PassTree& tree, int column, uint16_t tick, const std::string& text, int code, int relative,
                   int value, const std::string& data = "") {
    if (!tree.score.Editing()) tree.score.SetEditing(std::make_unique<TQVEditing>(tree.score));
    auto term = std::make_unique<TQVTermData>();
    term->SetValues(code, relative, value);
    term->Text = data;
    tree.score.Terms().push_back({text, std::move(term)});
    auto* lyric = static_cast<TQVLyric*>(CreateItem(itExpression, tree.Column(column)));
    lyric->Data().SetU16(LyricRec::Position, tick);
    lyric->Lines = {text};
    return lyric;
}

TEST(ColumnItemsTempo, AMarkInTheMiddleSplitsTheDuration) {
    // A quarter at 60 at tick 256 of a 512-tick column that starts at 120.
    PassTree tree;
    ColumnMark(tree, 0, itTempo, 256, 2, 60);
    tree.LayoutColumn(0);
    TQVColumnLayout& r = *tree.Record(0);
    EXPECT_DOUBLE_EQ(r.DurationMs, 1000);
    EXPECT_EQ(r.Tempo, 60);
    ASSERT_EQ(r.TempoChanges.size(), 1u);
    EXPECT_EQ(r.TempoChanges[0].Tick, 256);
    EXPECT_DOUBLE_EQ(r.TempoChanges[0].TickMs, 60000.0 / (120 * 128));
    EXPECT_TRUE(r.PlayFlags & ColumnPlayFlag::TempoChanges);
    // The end of the column adds the rest at the new tempo.
    EXPECT_DOUBLE_EQ(r.DurationMs + (r.Length - tree.ctx.TempoTick) * r.TickMs, 3000);
}

TEST(ColumnItemsTempo, NeverATempoOfZero) {
    struct Case {
        uint8_t kind;   // beat note: 0 whole .. 4 sixteenth
        uint16_t value; // beats per minute
        int tempo;      // quarters per minute
    };
    const Case cases[] = {
        {2, 120, 120}, {1, 60, 120}, {3, 120, 60}, {2, 0, 1}, {3, 1, 1}, {10, 120, 1}, {255, 500, 1}, {0, 512, 2048},
    };
    for (const Case& c : cases) {
        PassTree tree;
        ColumnMark(tree, 0, itTempo, 128, c.kind, c.value);
        tree.LayoutColumn(0);
        const TQVColumnLayout& r = *tree.Record(0);
        EXPECT_EQ(r.Tempo, c.tempo) << int(c.kind) << " " << c.value;
        EXPECT_TRUE(std::isfinite(r.TickMs) && r.TickMs > 0) << int(c.kind) << " " << c.value;
        EXPECT_DOUBLE_EQ(r.TickMs, 60000.0 / c.tempo / 128);
    }
}

TEST(ColumnItemsTempo, TermsChangeTheTempoByOrToAValue) {
    struct Case {
        int relative;
        int value;
        int tempo;
    };
    const Case cases[] = {{1, -200, 1}, {1, -20, 100}, {0, 90, 90}, {0, 0, 1}, {0, -5, 1}, {0, 70000, 65535}};
    for (const Case& c : cases) {
        PassTree tree;
        TQVLyric* text = TermText(tree, 0, 64, "tempo", 2, c.relative, c.value);
        tree.LayoutColumn(0);
        const TQVColumnLayout& r = *tree.Record(0);
        EXPECT_EQ(r.Tempo, c.tempo) << c.relative << " " << c.value;
        EXPECT_DOUBLE_EQ(r.DurationMs, 64 * 60000.0 / (120 * 128));
        ASSERT_TRUE(text->PositionEntry);
        EXPECT_EQ(text->PositionEntry->Kind, PositionKind::Tempo);
        // The play order reads the flag and the value + 100 (signed) back.
        EXPECT_EQ(text->PositionEntry->Extra, c.relative);
        EXPECT_EQ(static_cast<int16_t>(text->PositionEntry->Value), std::clamp(c.value + 100, -32768, 32767));
    }
}

TEST(ColumnItemsTimeSignature, LengthStaysInsideTheRecord) {
    struct Case {
        uint16_t value;
        bool dotted;
        uint16_t length;
    };
    const Case cases[] = {
        {0x0404, false, 512}, {0x0608, false, 384}, {0x0204, true, 384}, {0x0300, false, 1536},
        {0x0004, false, 1},   {0x0000, false, 1},   {0xFF01, false, 65535}, {0xFF01, true, 65535},
        {0x0340, false, 24},  {0x01FF, false, 2},
    };
    for (const Case& c : cases) {
        PassTree tree(1, {512, 512});
        TQVMark* mark = ColumnMark(tree, 1, itTimeSignature, 0, 0, c.value);
        if (c.dotted) mark->Data().SetU8(MarkRec::TimeFlags, 0x30);
        tree.LayoutColumn(1);
        const TQVColumnLayout& r = *tree.Record(1);
        EXPECT_EQ(r.Length, c.length) << std::hex << c.value;
        EXPECT_EQ(r.RunningLength, c.length) << std::hex << c.value;
        EXPECT_EQ(r.TimeSignature, c.value);
        EXPECT_GE(r.TickCapacity, r.Length);
        EXPECT_GE(r.TickX.size(), r.Length + 1u);
    }

    // A pick-up first column keeps its length; later columns take the mark's.
    PassTree pickup;
    pickup.piece->Data().SetU16(PieceRec::Pickup, 0x0304);
    pickup.Record(0)->Length = 384;
    ColumnMark(pickup, 0, itTimeSignature, 0, 0, 0x0404);
    pickup.LayoutColumn(0);
    EXPECT_EQ(pickup.Record(0)->Length, 384);
    EXPECT_EQ(pickup.Record(0)->RunningLength, 512);
}

// The key signatures of columns 0 and 1 (tick 0) and what they leave.
struct KeyChange {
    PassTree tree{2, {512, 512}};
    TQVMark* first = nullptr;
    TQVMark* second = nullptr;

    KeyChange(uint8_t from, uint8_t to) {
        first = ColumnMark(tree, 0, itKeySignature, 0, from);
        second = ColumnMark(tree, 1, itKeySignature, 0, to);
    }
    // Column 1 starts with the key in force at column 0's end.
    void Layout() {
        tree.LayoutColumn(0);
        tree.Record(1)->KeyItem = tree.Record(0)->KeyItem;
        tree.Record(1)->KeyMark = tree.Record(0)->KeyMark;
        tree.LayoutColumn(1);
    }
};

TEST(ColumnItemsKeySignature, NaturalsGoToThePreviousColumnsEnd) {
    KeyChange k(3, 12); // three sharps to two flats
    k.Layout();
    TQVColumnLayout& previous = *k.tree.Record(0);
    TQVColumnLayout& current = *k.tree.Record(1);
    TQVCalcItem* oldKey = previous.KeyItem;
    ASSERT_TRUE(oldKey);

    // One natural item per shown staff at the end of column 0, drawn as
    // naturals, cancelling the old key's item.
    // After them, hidden until the column ends its system, the new key as
    // a courtesy key, and the room it would take.
    std::vector<TQVCalcItem*> naturals, courtesy;
    for (TQVCalcItem* c : k.tree.ItemsOf(k.second, 0))
        ((c->DrawFlags & KeyDrawFlag::Courtesy) ? courtesy : naturals).push_back(c);
    ASSERT_EQ(naturals.size(), 2u);
    ASSERT_EQ(courtesy.size(), 2u);
    for (size_t i = 0; i < courtesy.size(); ++i) {
        EXPECT_TRUE(courtesy[i]->Flags & CalcFlag::Hidden);
        EXPECT_TRUE(courtesy[i]->Members.empty()) << "drawn as the new key";
        EXPECT_GE(courtesy[i]->Rect.Left, naturals[i]->Rect.Right);
        EXPECT_EQ(previous.CourtesyKeyWidth,
                  k.tree.score.Settings().I16(ScoreRec::AfterKeySignature) + courtesy[i]->Width);
    }
    const int gap = k.tree.score.Settings().I16(ScoreRec::AfterKeySignature);
    for (const TQVCalcItem* c : naturals) {
        EXPECT_EQ(c->Anchor, AnchorX::EndKey | AnchorY::Staff);
        EXPECT_TRUE(c->DrawFlags & 0x20);
        ASSERT_EQ(c->Members.size(), 1u);
        EXPECT_EQ(c->Members[0], oldKey);
        EXPECT_GT(c->Width, 0);
        EXPECT_EQ(previous.EndKeyWidth, gap + c->Width);
    }
    EXPECT_EQ(previous.ItemsDone, previous.ItemCount);
    EXPECT_EQ(k.second->PreviousKey, 3);

    // The new key at the start of column 1, not shifted by the naturals.
    const auto keys = k.tree.ItemsOf(k.second, 1);
    ASSERT_EQ(keys.size(), 2u);
    for (const TQVCalcItem* c : keys) {
        EXPECT_EQ(c->Anchor, AnchorX::AfterClef | AnchorY::Staff);
        EXPECT_EQ(c->Rect.Left, 0);
        EXPECT_TRUE(c->Members.empty());
    }
    EXPECT_EQ(current.KeyItem, keys.back());
    EXPECT_EQ(current.KeyWidth, gap + keys.back()->Width);
    // The chain runs from the last item to the first.
    EXPECT_EQ(k.second->FirstLayoutItem, keys.back());

    // Laid out again alone (an edit on the page it starts), the column puts
    // its naturals and the courtesy key after them where they were, once.
    const uint16_t items = previous.ItemCount;
    for (int round = 0; round < 2; ++round) {
        current.KeyItem = previous.KeyItem;
        current.KeyMark = previous.KeyMark;
        k.tree.LayoutColumn(1);
    }
    EXPECT_EQ(previous.ItemCount, items);
    EXPECT_EQ(k.tree.ItemsOf(k.second, 0).size(), 4u);
}

TEST(ColumnItemsKeySignature, WhereTheNaturalsGoByThePreviousColumnsBarLine) {
    struct Case {
        uint8_t barLine;    // 0 none, a repeat end or the piece's end
        bool inFront;       // the mark asks for its naturals in front of it
        int naturalsBefore; // natural items in column 0
        int naturalsHere;   // in column 1 (besides the key items)
    };
    const Case cases[] = {{0, false, 2, 0},
                          {itRepeatEnd, false, 0, 2},
                          {itPieceEnd, false, 0, 0},
                          {0, true, 0, 2},
                          {itPieceEnd, true, 0, 2}};
    for (const Case& c : cases) {
        KeyChange k(3, 12);
        if (c.barLine) ColumnMark(k.tree, 0, c.barLine, 511);
        if (c.inFront) k.second->Data().SetU8(MarkRec::ViewFlags, 0x20);
        k.Layout();
        std::vector<TQVCalcItem*> before;
        for (TQVCalcItem* item : k.tree.ItemsOf(k.second, 0))
            if (item->DrawFlags & KeyDrawFlag::EndNaturals) before.push_back(item);
        const auto here = k.tree.ItemsOf(k.second, 1);
        EXPECT_EQ(static_cast<int>(before.size()), c.naturalsBefore) << int(c.barLine) << c.inFront;
        ASSERT_EQ(static_cast<int>(here.size()), 2 + c.naturalsHere) << int(c.barLine) << c.inFront;
        if (c.naturalsHere) {
            // Naturals first, then the key shifted right by their width;
            const TQVCalcItem* natural = here.front();
            EXPECT_EQ(natural->Members.size(), 1u);
            EXPECT_FALSE(natural->DrawFlags & 0x20);
            // after room from the bar line.
            EXPECT_GT(natural->Rect.Left, 0);
            EXPECT_EQ(here.back()->Rect.Left, natural->Rect.Right);
        }
    }
}

TEST(ColumnItemsKeySignature, SameKeyNoKeyAndTablature) {
    // The same key again: no item, the previous key stays in force.
    KeyChange same(3, 3);
    same.Layout();
    EXPECT_TRUE(same.tree.ItemsOf(same.second, 1).empty());
    EXPECT_EQ(same.tree.Record(1)->HasKeySignature, 1);
    EXPECT_EQ(same.tree.Record(1)->KeyItem, same.tree.Record(0)->KeyItem);

    // A change to C cancels the old key by its own items, drawn as the
    // naturals of the key before it (once: none at the previous column's
    // end) and taking their room; the first column never cancels.
    KeyChange toC(2, 0);
    toC.Layout();
    EXPECT_TRUE(toC.tree.ItemsOf(toC.second, 0).empty());
    EXPECT_EQ(toC.tree.Record(0)->EndKeyWidth, 0);
    const auto toCItems = toC.tree.ItemsOf(toC.second, 1);
    ASSERT_EQ(toCItems.size(), 2u);
    toC.tree.ctx.Canvas->SetFontSize(144);
    const int naturals = KeySignatureWidth(toC.tree.ctx, 0, 2, {}, true);
    for (const TQVCalcItem* c : toCItems) {
        EXPECT_TRUE(c->Members.empty());
        EXPECT_EQ(c->Rect.Right - c->Rect.Left, naturals);
    }
    EXPECT_EQ(toC.second->PreviousKey, 2);
    EXPECT_EQ(toC.tree.ItemsOf(toC.first, 0).size(), 2u);
    EXPECT_EQ(toC.first->PreviousKey, 0);

    // On a tablature staff the key is hidden and not chained.
    PassTree tab(2);
    tab.parts[1]->GetStaff(0)->SetTablature(true);
    TQVMark* key = ColumnMark(tab, 0, itKeySignature, 0, 2);
    tab.LayoutColumn(0);
    const auto items = tab.ItemsOf(key, 0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[0]->Flags & CalcFlag::Hidden);
    EXPECT_TRUE(items[1]->Flags & CalcFlag::Hidden);
    EXPECT_EQ(key->FirstLayoutItem, items[0]);
}

// The play order follows repeat signs and the final bar line (the pass
// reset) wherever they stand.
TEST(ColumnItemsBarLines, OnlyWidenTheirRegions) {
    struct Case {
        uint8_t type;
        uint16_t tick;
        uint16_t startGap, repeatStart, endBar;
        bool navigation;
    };
    const Case cases[] = {
        {itRepeatStart, 0, 0, 80, 0, true},    {itPieceStart, 0, 40, 0, 0, false},
        {itRepeatEnd, 511, 0, 0, 80, true},    {itSectionEnd, 512, 0, 0, 40, false},
        {itPieceEnd, 511, 0, 0, 40, true},     {itRepeatEnd, 256, 0, 0, 0, true},
        {itRepeatStart, 128, 0, 0, 0, true},   {itPieceEnd, 128, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        PassTree tree;
        tree.score.SetStyleFlags(tree.score.StyleFlags() | 0x08); // no own end width
        TQVMark* mark = ColumnMark(tree, 0, c.type, c.tick);
        tree.LayoutColumn(0);
        const TQVColumnLayout& r = *tree.Record(0);
        const int gap = tree.score.Settings().I16(ScoreRec::AfterLeftBarline);
        EXPECT_EQ(r.StartGap, gap + c.startGap) << int(c.type) << " " << c.tick;
        EXPECT_EQ(r.RepeatStartWidth, c.repeatStart) << int(c.type) << " " << c.tick;
        EXPECT_EQ(r.EndBarWidth, c.endBar) << int(c.type) << " " << c.tick;
        EXPECT_EQ(r.Navigation.size(), c.navigation ? 1u : 0u) << int(c.type);
        EXPECT_TRUE(tree.ItemsOf(mark).empty()) << int(c.type);
    }
}

TEST(ColumnItemsPlayEvents, PositionEntriesInTickOrder) {
    PassTree tree(1, {384, 512});
    auto* event = static_cast<TQVMIDIEvent*>(CreateItem(itMidiEvent, tree.Column(1)));
    static_cast<TQVItem*>(event)->Data().SetI16(0, 300);
    const uint8_t programChange[] = {0xC3, 5};
    event->SetData(programChange, 2);
    TQVItem* sound = CreateItem(itSound, tree.Column(1));
    sound->Data().SetI16(2, 100);
    TQVMark* tempo = ColumnMark(tree, 1, itTempo, 300, 2, 90);
    auto* early = static_cast<TQVMIDIEvent*>(CreateItem(itMidiEvent, tree.Column(1)));
    static_cast<TQVItem*>(early)->Data().SetI16(0, -64); // sounds before the column's start
    const uint8_t noteOn[] = {0x90, 60, 64};
    early->SetData(noteOn, 3);
    tree.LayoutColumn(1);

    const TQVColumnLayout& r = *tree.Record(1);
    ASSERT_EQ(r.Positions.size(), 3u);
    EXPECT_EQ(r.Positions[0]->Item, sound);
    EXPECT_EQ(r.Positions[1]->Item, event);
    EXPECT_EQ(r.Positions[2]->Item, tempo); // after the event of the same tick
    EXPECT_EQ(r.Positions[2]->Tick, 300);
    EXPECT_EQ(tempo->PositionEntry, r.Positions[2].get());
    EXPECT_TRUE(r.PlayFlags & ColumnPlayFlag::ProgramChange);
    // The early event went into the previous column, at its end.
    ASSERT_EQ(tree.Record(0)->Positions.size(), 1u);
    EXPECT_EQ(tree.Record(0)->Positions[0]->Tick, 320);
    EXPECT_EQ(early->PositionEntry, tree.Record(0)->Positions[0].get());
}

TEST(ColumnItemsPlayEvents, TermsOfOneTickMakeOneTimedDynamicEntry) {
    PassTree tree;
    TQVLyric* a = TermText(tree, 0, 128, "accent", 1, 0, 0);
    TQVLyric* b = TermText(tree, 0, 128, "sfz", 1, 0, 0);
    TQVLyric* c = TermText(tree, 0, 256, "fp", 1, 0, 0);
    tree.LayoutColumn(0);
    const TQVColumnLayout& r = *tree.Record(0);
    ASSERT_EQ(r.DynamicEntryCount, 3);
    // An untimed entry after one of the same part and tick goes before it.
    EXPECT_EQ(r.DynamicEntries[0].Item, b);
    EXPECT_EQ(r.DynamicEntries[1].Item, a);
    EXPECT_EQ(r.DynamicEntries[2].Item, c);
}

TEST(ColumnItemsPlayEvents, MidiTermsAndJumps) {
    PassTree tree;
    TQVLyric* program = TermText(tree, 0, 0, "organ", 3, 0, 0, "C113");
    TQVLyric* jump = TermText(tree, 0, 0, "D.S. al Fine", 4, 0, 0);
    TQVLyric* odd = TermText(tree, 0, 0, "odd", 3, 0, 0, "90401");
    tree.LayoutColumn(0);
    const TQVColumnLayout& r = *tree.Record(0);
    EXPECT_EQ(program->MidiBuffer, (std::vector<uint8_t>{0xC1, 0x13}));
    EXPECT_EQ(odd->MidiBuffer, (std::vector<uint8_t>{0x90, 0x40})); // a half pair is dropped
    EXPECT_TRUE(r.PlayFlags & ColumnPlayFlag::ProgramChange);
    ASSERT_EQ(r.Navigation.size(), 1u);
    EXPECT_EQ(r.Navigation[0], jump);
}

TEST(ColumnItemsTexts, ATermTextLongerThanTheColumnSpans) {
    PassTree tree;
    TQVLyric* shortOne = TermText(tree, 0, 0, "cresc.", 0, 0, 0);
    shortOne->Data().SetU16(LyricRec::Extender, 256);
    TQVLyric* longOne = TermText(tree, 0, 128, "dim.", 0, 0, 0);
    longOne->Data().SetU16(LyricRec::Extender, 1000);
    tree.LayoutColumn(0);
    const TQVColumnLayout& r = *tree.Record(0);
    ASSERT_TRUE(shortOne->LayoutItem && longOne->LayoutItem);
    EXPECT_EQ(shortOne->LayoutItem->EndTick, 256);
    EXPECT_EQ(longOne->LayoutItem->Span, 1128);
    ASSERT_EQ(r.SpanningItems.size(), 1u);
    EXPECT_EQ(r.SpanningItems[0], longOne->LayoutItem);
    // The measured box is kept in the text for the next layout.
    EXPECT_NE(shortOne->Data().U16(LyricRec::WidthCache), 0);
    EXPECT_NE(shortOne->Data().U16(LyricRec::HeightCache), 0);
}

} // namespace
