// The layout of one part's measure: which items get layout items, late
// items, shared heads, repaired staff-voice bytes, views, and a second
// layout that changes nothing.
#include "layout/measurecanvas.h"
#include "passtree.h"
#include "platform/base/streams.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using qvtest::PassTree;

std::vector<uint8_t> SavedBytes(const TQVMeasure& measure) {
    TQVMemoryStream stream;
    measure.SaveToStream(stream);
    return stream.Data();
}

TEST(PartMeasure, LateItemsGetNoLayoutItemAndStayInTheirMeasure) {
    PassTree tree;
    TQVMeasure* m = tree.Measure(0, 0);
    TQVNote* inside = tree.PitchNote(m, 0x50, 511, 1);
    TQVNote* atEnd = tree.PitchNote(m, 0x50, 512);
    TQVNote* beyond = tree.PitchNote(m, 0x52, 900);
    auto* empty = static_cast<TQVLyric*>(CreateItem(itLyric, m));
    auto* blank = static_cast<TQVLyric*>(CreateItem(itLyric, m));
    blank->Lines = {"   "};
    auto* text = static_cast<TQVText*>(CreateItem(itText, m));
    text->Data().SetI16(TextRec::Tick, 600);
    text->Lines = {"late"};
    TQVMark* arpeggio = tree.Mark(itArpeggio, m, 512);
    const int count = m->GetItemCount();
    tree.LayoutColumn(0);

    EXPECT_EQ(m->GetItemCount(), count);
    EXPECT_EQ(tree.ItemsOf(inside).size(), 1u);
    for (const TQVItem* late : std::vector<const TQVItem*>{atEnd, beyond, empty, blank, text, arpeggio}) {
        EXPECT_TRUE(tree.ItemsOf(late).empty()) << late->ItemType();
        EXPECT_EQ(m->IndexOfItem(late) >= 0, true);
    }
    const auto& lates = tree.ctx.PartMeasure.LateItems;
    EXPECT_EQ(lates, (std::vector<TQVItem*>{atEnd, beyond, empty, blank, text, arpeggio}));

    // A longer column brings them back.
    tree.Record(0)->Length = 1024;
    tree.LayoutColumn(0);
    EXPECT_EQ(tree.ItemsOf(atEnd).size(), 1u);
    EXPECT_EQ(tree.ItemsOf(beyond).size(), 1u);
    EXPECT_EQ(tree.ctx.PartMeasure.LateItems, (std::vector<TQVItem*>{empty, blank}));
}

TEST(PartMeasure, TwoVoicesShareTheHeadOfALongNote) {
    struct Case {
        const char* name;
        uint16_t value;
        uint8_t secondPitch;
        uint8_t secondFlags; // view flags of the second voice's note
        bool shared;
    };
    const Case cases[] = {
        {"whole", 512, 0x50, 0, true},   {"half", 256, 0x50, 0, true},    {"quarter", 128, 0x50, 0, false},
        {"other pitch", 512, 0x51, 0, false}, {"shifted", 512, 0x50, 0x08, false},
    };
    for (const Case& c : cases) {
        PassTree tree;
        tree.AddVoice(0, 0);
        tree.Reprepare();
        TQVMeasure* m = tree.Measure(0, 0);
        TQVNote* first = tree.PitchNote(m, 0x50, 0, c.value, 0x00);
        TQVNote* second = tree.PitchNote(m, c.secondPitch, 0, c.value, 0x01);
        second->SetViewFlags(TQVViewStyle::vsComposition, c.secondFlags);
        tree.LayoutColumn(0);
        ASSERT_TRUE(first->LayoutItem && second->LayoutItem) << c.name;
        EXPECT_FALSE(first->LayoutItem->Flags & CalcFlag::Hidden) << c.name;
        EXPECT_EQ((second->LayoutItem->Flags & CalcFlag::Hidden) != 0, c.shared) << c.name;
        EXPECT_TRUE(second->LayoutItem->Flags & CalcFlag::StaffUnits) << c.name;
    }
}

// Two voices on one step at one tick play other pitches when their
// alterations differ (G natural against G sharp): each note keeps its head,
// the later voice's beside the other's as a head shifted off a collision,
// and its own sign. The alteration counts, not the sign: a sharp carried
// from the other voice, or from earlier in the measure, is a sharp.
TEST(PartMeasure, VoicesWithOtherAlterationsOnOneStepKeepTheirHeads) {
    constexpr uint8_t none = 255, flat = AccidentalKind::Flat, sharp = AccidentalKind::Sharp,
                      natural = AccidentalKind::Natural;
    struct Case {
        const char* name;
        uint16_t value;
        uint8_t earlier;       // the sign of an earlier G of the first voice, in the measure
        uint8_t first, second; // the signs of the two voices' G at the tick
        bool beside;
    };
    const Case cases[] = {
        {"natural, natural", 256, none, natural, natural, false},
        {"none, none", 128, none, none, none, false},
        {"natural, sharp", 256, none, natural, sharp, true},
        {"natural, sharp quarters", 128, none, natural, sharp, true},
        {"sharp, flat", 512, none, sharp, flat, true},
        {"sharp, carried sharp", 256, none, sharp, none, false},
        {"none, sharp", 128, none, none, sharp, true},
        {"carried sharp, natural", 128, sharp, none, natural, true},
        {"carried sharp, sharp", 256, sharp, none, sharp, false},
    };
    // The heads of the two voices' G and of the C above the second one's in
    // its chord; the signs of both G.
    struct TLaidOut {
        TQVCalcItem *First, *Second, *Chord;
        std::vector<TQVCalcItem*> Signs;
    };
    auto layOut = [](PassTree& tree, const Case& c, uint8_t shiftedFlag) {
        tree.AddVoice(0, 0);
        tree.Reprepare();
        TQVMeasure* m = tree.Measure(0, 0);
        auto withSign = [](TQVNote* note, uint8_t kind) {
            if (kind != none) static_cast<TQVMark*>(CreateItem(itAccidental, note))->SetValue(kind);
            return note;
        };
        const uint16_t tick = c.earlier != none ? 128 : 0;
        if (c.earlier != none) withSign(tree.PitchNote(m, 0x44, 0, 128, 0x00), c.earlier);
        TQVNote* first = withSign(tree.PitchNote(m, 0x44, tick, c.value, 0x00), c.first);
        TQVNote* second = withSign(tree.PitchNote(m, 0x44, tick, c.value, 0x01), c.second);
        TQVNote* chord = tree.PitchNote(m, 0x50, tick, c.value, 0x01);
        second->SetViewFlags(TQVViewStyle::vsComposition, shiftedFlag);
        chord->SetViewFlags(TQVViewStyle::vsComposition, shiftedFlag);
        tree.LayoutColumn(0);
        TLaidOut out{first->LayoutItem, second->LayoutItem, chord->LayoutItem, {}};
        for (TQVNote* note : {first, second})
            for (int i = 0; i < note->GetChildCount(); ++i)
                for (TQVCalcItem* sign : tree.ItemsOf(note->GetChild(i)))
                    out.Signs.push_back(sign);
        return out;
    };
    for (const Case& c : cases) {
        PassTree tree;
        const TLaidOut laid = layOut(tree, c, 0);
        ASSERT_TRUE(laid.First && laid.Second && laid.Chord) << c.name;
        // Where a head the model shifts off a collision stands.
        PassTree shiftedTree;
        const TLaidOut shifted = layOut(shiftedTree, c, 0x08);
        const int32_t sharedLeft = laid.First->Rect.Left;
        EXPECT_EQ(laid.First->Rect, shifted.First->Rect) << c.name;
        EXPECT_FALSE(laid.First->Flags & CalcFlag::Hidden) << c.name;
        if (c.beside) {
            EXPECT_NE(laid.Second->Rect.Left, sharedLeft) << c.name;
            EXPECT_EQ(laid.Second->Rect, shifted.Second->Rect) << c.name;
            EXPECT_EQ(laid.Chord->Rect, shifted.Chord->Rect) << c.name;
            EXPECT_FALSE(laid.Second->Flags & CalcFlag::Hidden) << c.name;
        } else {
            EXPECT_EQ(laid.Second->Rect.Left, sharedLeft) << c.name;
            EXPECT_EQ((laid.Second->Flags & CalcFlag::Hidden) != 0, c.value >= 256) << c.name;
        }
        // Each sign shown, left of the heads, and apart; a sign the shared
        // head repeats is shown once.
        std::vector<const TQVCalcItem*> shown;
        for (const TQVCalcItem* sign : laid.Signs)
            if (!(sign->Flags & CalcFlag::Hidden)) shown.push_back(sign);
        const size_t signs = (c.first != none) + (c.second != none);
        EXPECT_EQ(shown.size(), c.first == c.second && signs == 2 ? 1u : signs) << c.name;
        for (const TQVCalcItem* sign : shown)
            EXPECT_LE(sign->Rect.Right, std::min(laid.First->Rect.Left, laid.Second->Rect.Left)) << c.name;
        if (shown.size() == 2) {
            EXPECT_TRUE(shown[0]->Rect.Right <= shown[1]->Rect.Left ||
                        shown[1]->Rect.Right <= shown[0]->Rect.Left)
                << c.name;
        }
    }
}

TEST(PartMeasure, StaffVoiceBytesAreRepairedInPlace) {
    PassTree tree;
    tree.AddVoice(0, 0); // one staff with two voices
    tree.Reprepare();
    TQVMeasure* m = tree.Measure(0, 0);
    TQVNote* farStaff = tree.PitchNote(m, 0x50, 0, 128, 0x30);
    TQVNote* farVoice = tree.PitchNote(m, 0x52, 128, 128, 0x05);
    TQVMark* farSign = tree.Mark(itArpeggio, m, 256);
    farSign->Data().SetU8(MarkRec::VoiceCode, 0x27);
    tree.LayoutColumn(0);
    EXPECT_EQ(farStaff->VoiceCode(), 0x00);
    EXPECT_EQ(farVoice->VoiceCode(), 0x01);
    EXPECT_EQ(farSign->VoiceCode(), 0x01);
    EXPECT_EQ(tree.ItemsOf(farStaff).size(), 1u);
    EXPECT_EQ(tree.ItemsOf(farVoice).size(), 1u);
    EXPECT_EQ(farVoice->VoiceRef.VoiceIndex, 1);
    EXPECT_EQ(farVoice->VoiceRef.VoiceId, tree.parts[0]->GetStaff(0)->GetVoice(1)->VoiceId());
}

TEST(PartMeasure, WhatAColumnWithoutMusicGets) {
    // A part with fewer measures than the column index: nothing.
    PassTree tree(1, {512, 512});
    tree.UseColumn(1);
    tree.parts[0]->RemoveMeasure(tree.Measure(0, 1));
    tree.ctx.Part = tree.parts[0];
    tree.ctx.ColumnExists = false;
    LayoutPartMeasure(tree.ctx);
    EXPECT_FALSE(tree.ctx.ColumnExists);
    EXPECT_EQ(tree.Record(1)->ItemCount, 0);

    // A column covered by a multi-measure rest in a part view: the frame
    // marks only, and no extra room at its end.
    PassTree merged;
    TQVMeasure* m = merged.Measure(0, 0);
    m->Data().SetU8(MeasureRec::SystemBreak, 1);
    m->Data().SetI16(MeasureRec::PageBreak, 2);
    merged.PitchNote(m, 0x50);
    merged.Record(0)->MergeCountdown = 2;
    merged.Record(0)->EndExtra = 40;
    merged.ctx.EffectiveViewStyle = TQVViewStyle::vsPart;
    merged.UseColumn(0);
    merged.ctx.Part = merged.parts[0];
    LayoutPartMeasure(merged.ctx);
    EXPECT_TRUE(merged.ctx.ColumnExists);
    const TQVColumnLayout& r = *merged.Record(0);
    ASSERT_EQ(r.ItemCount, 2);
    EXPECT_EQ(r.Items[0]->Kind, CalcKind::SystemBreakSign);
    EXPECT_EQ(r.Items[1]->Kind, CalcKind::PageBreakSign);
    EXPECT_EQ(r.Items[1]->Anchor, AnchorX::End | AnchorY::SystemTop);
    EXPECT_EQ(r.EndExtra, 0);
}

TEST(PartMeasure, AVoiceViewShowsTheStavesOfTheActiveVoice) {
    PassTree tree;
    tree.AddStaff(0);
    tree.Reprepare();
    TQVMeasure* m = tree.Measure(0, 0);
    TQVNote* upper = tree.PitchNote(m, 0x50, 0, 128, 0x00);
    TQVNote* lower = tree.PitchNote(m, 0x40, 0, 128, 0x10);
    tree.ctx.EffectiveViewStyle = TQVViewStyle::vsVoice;
    tree.ctx.ActiveVoice = tree.parts[0]->GetStaff(0)->GetVoice(0);
    tree.LayoutColumn(0);
    EXPECT_EQ(tree.ItemsOf(upper).size(), 1u);
    EXPECT_TRUE(tree.ItemsOf(lower).empty());
    // One measure entry per staff all the same.
    int handles = 0;
    for (int i = 0; i < tree.Record(0)->ItemCount; ++i)
        if (tree.Record(0)->Items[i]->Kind == CalcKind::MeasureHandle) ++handles;
    EXPECT_EQ(handles, 2);
}

TEST(PartMeasure, GraceGroupsAndColumnSignsStandInTheirNoteColumn) {
    PassTree tree;
    TQVMeasure* m = tree.Measure(0, 0);
    TQVNote* main = tree.PitchNote(m, 0x50, 128);
    auto* group = static_cast<TQVVorschlag*>(CreateItem(itGraceGroup, m));
    group->Data().SetU16(GraceRec::Position, 128);
    TQVNote* grace = tree.PitchNote(group, 0x52, 0, 64);
    TQVMark* arpeggio = tree.Mark(itArpeggio, m, 128);
    arpeggio->SetValueWord(1);
    tree.LayoutColumn(0);
    ASSERT_TRUE(main->LayoutItem && grace->LayoutItem && arpeggio->LayoutItem && group->LayoutItem == nullptr);
    const auto groupItems = tree.ItemsOf(group);
    ASSERT_EQ(groupItems.size(), 1u);
    // In the order of the measure's items: the group left of the head, the
    // arpeggio left of the group.
    const int head = 5; // the head's room: a quarter's left weight + 1
    EXPECT_GT(groupItems[0]->LeftWeight, head);
    EXPECT_EQ(arpeggio->LayoutItem->LeftWeight, 4 + head + groupItems[0]->LeftWeight);
    EXPECT_LE(arpeggio->LayoutItem->Rect.Right, grace->LayoutItem->Rect.Left);
    EXPECT_LE(grace->LayoutItem->Rect.Right, -head * 8);
    EXPECT_EQ(grace->PlayKey, 64);
    EXPECT_EQ(tree.Record(0)->StaffFlags & 0x30, ColumnStaffFlag::NotesSeen);
}

TEST(PartMeasure, ASynchronizedPartShowsTheFirstStaffsNotesOnEveryStaff) {
    PassTree tree;
    TQVStaff* tab = tree.AddStaff(0);
    tab->SetTablature(true);
    tree.parts[0]->Data().SetU8(PartRec::StaffFlags, 0x10);
    tree.Reprepare();
    tree.CarryClef(0, 0, 0, 14); // percussion on the first staff
    TQVNote* note = tree.PitchNote(tree.Measure(0, 0), 0x50);
    TQVNote* own = tree.PitchNote(tree.Measure(0, 0), 0x52, 128, 128, 0x10); // the tablature staff's own
    tree.LayoutColumn(0);

    const auto items = tree.ItemsOf(note);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->StaffObject, tree.parts[0]->GetStaff(0));
    EXPECT_EQ(items[1]->StaffObject, tab);
    EXPECT_TRUE(tree.ItemsOf(own).empty());
    // Played once, with what the first staff gave it.
    ASSERT_EQ(tree.Record(0)->Positions.size(), 1u);
    EXPECT_EQ(tree.Record(0)->Positions[0]->Item, note);
    EXPECT_EQ(note->PlayChannel, 9);
    EXPECT_TRUE(note->Data().U8(NoteRec::StemFlags) & 0x40);
    EXPECT_EQ(note->VoiceRef.StaffIndex, 0);
}

TEST(PartMeasure, ASecondLayoutGivesTheSameRecordsAndBytes) {
    PassTree tree(2, {512, 512});
    tree.AddVoice(0, 0);
    tree.Reprepare();
    for (int column = 0; column < 2; ++column) {
        TQVMeasure* m = tree.Measure(0, column);
        for (uint16_t tick = 0; tick < 512; tick += 128) {
            tree.PitchNote(m, 0x50 + tick / 128, tick, 128, 0x00);
            tree.PitchNote(m, 0x40, tick, 128, 0x11); // a voice index the staff lacks
        }
        auto* group = static_cast<TQVVorschlag*>(CreateItem(itGraceGroup, m));
        group->Data().SetU16(GraceRec::Position, 256);
        tree.PitchNote(group, 0x55, 0, 64);
        tree.PitchNote(tree.Measure(1, column), 0x34, 0, 512);
        tree.Mark(itTempo, tree.Column(column), 128, 2)->SetValueWord(100);
    }
    auto snapshot = [&] {
        std::vector<std::vector<uint8_t>> bytes;
        for (TQVPart* part : tree.parts)
            for (int c = 0; c < 2; ++c) bytes.push_back(SavedBytes(*part->GetMeasure(c)));
        return bytes;
    };
    auto items = [&](int column) {
        std::vector<std::tuple<const TQVItem*, uint16_t, uint16_t, uint16_t, uint16_t, uint8_t>> list;
        const TQVColumnLayout& r = *tree.Record(column);
        for (int i = 0; i < r.ItemCount; ++i) {
            const TQVCalcItem& c = *r.Items[i];
            list.emplace_back(c.Item, c.Anchor, c.Tick, c.LeftWeight, c.RightWeight, c.Flags);
        }
        return list;
    };
    for (int c = 0; c < 2; ++c) tree.LayoutColumn(c);
    const auto bytes = snapshot();
    const auto first0 = items(0), first1 = items(1);
    const size_t pool0 = tree.Record(0)->Items.size();
    const int calls = tree.ctx.Canvas->CanvasCalls();
    std::vector<int> keys;
    for (int i = 0; i < tree.Measure(0, 0)->GetItemCount(); ++i)
        if (auto* note = dynamic_cast<TQVNote*>(tree.Measure(0, 0)->GetItem(i))) keys.push_back(note->PlayKey);

    for (int c = 0; c < 2; ++c) tree.LayoutColumn(c);
    EXPECT_EQ(snapshot(), bytes);
    EXPECT_EQ(items(0), first0);
    EXPECT_EQ(items(1), first1);
    EXPECT_EQ(tree.Record(0)->Items.size(), pool0);        // the pool did not grow
    EXPECT_EQ(tree.ctx.Canvas->CanvasCalls(), calls);      // every width came from the cache
    std::vector<int> again;
    for (int i = 0; i < tree.Measure(0, 0)->GetItemCount(); ++i)
        if (auto* note = dynamic_cast<TQVNote*>(tree.Measure(0, 0)->GetItem(i))) again.push_back(note->PlayKey);
    EXPECT_EQ(again, keys);
}

} // namespace
