#include "elementtree.h"
#include "model/block.h"
#include "model/marktypes.h"
#include "model/routines.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace qv;
using namespace qvtest;

namespace {

std::unique_ptr<TQVMark> NewMark(uint8_t type) {
    return std::unique_ptr<TQVMark>(static_cast<TQVMark*>(CreateItem(type, nullptr)));
}

std::vector<int> Ids(const TQVMark& mark) {
    std::vector<int> ids;
    mark.GetPropertyIds(ids);
    return ids;
}

} // namespace

TEST(Mark, NewMarkDefaultsAndExtraBlocks) {
    for (int t = 0; t < 256; ++t) {
        const bool mark = IsMarkType(static_cast<uint8_t>(t));
        std::unique_ptr<TQVItem> item(CreateItem(static_cast<uint8_t>(t), nullptr));
        if (!mark) continue;
        ASSERT_NE(dynamic_cast<TQVMark*>(item.get()), nullptr) << t;
    }
    auto mark = NewMark(itTempo);
    ASSERT_EQ(mark->DataSize(), 56);
    for (size_t i = 0; i < 56; ++i)
        EXPECT_EQ(mark->Data().U8(i), i == 15 ? 100 : i == 44 ? 1 : 0) << i;
    EXPECT_TRUE(mark->ExtraBlock().empty());
    EXPECT_EQ(NewMark(itKeySignature)->ExtraBlock(), std::vector<uint16_t>(7, 0));
    EXPECT_EQ(NewMark(itTimeSignature)->ExtraBlock(), std::vector<uint16_t>(7, 0));

    // Reading clears the creation marker of records stored without it.
    auto copy = RoundTrip(*mark, 1096);
    EXPECT_EQ(copy->Data().U8(MarkRec::CreationMarker), 1);
    mark->Data().SetU8(MarkRec::CreationMarker, 0);
    EXPECT_EQ(RoundTrip(*mark, 1096)->Data().U8(MarkRec::CreationMarker), 0);
}

TEST(Mark, BlockRoundTripByType) {
    struct Case {
        uint8_t type;
        bool text, secondText;
    };
    for (const Case c : {Case{2, true, true}, Case{4, true, true}, Case{27, true, true}, Case{123, true, true},
                         Case{171, true, false}, Case{6, true, true}, Case{117, false, true}, Case{3, false, true}}) {
        auto mark = NewMark(c.type);
        mark->Text = "text";
        mark->SecondText = "1-3";
        mark->SetValueWord(1028);
        mark->Data().SetU8(MarkRec::LineStyle, 3);
        mark->SetFontSize(10.5f);
        if (c.type == 3 || c.type == 4) mark->ExtraBlock() = {1, 2, 3, 4, 5, 6, 7};
        TQVMarkAction action{4, 2, 3, "coda"};
        mark->SetAction(&action);
        TQVMemoryStream s;
        mark->SaveToStream(s);
        s.WriteU8(0x5A);
        s.SetPosition(0);
        auto copy = NewMark(c.type);
        copy->LoadFromStream(s);
        EXPECT_EQ(s.ReadU8(), 0x5A) << int(c.type);
        EXPECT_EQ(copy->Data(), mark->Data()) << int(c.type);
        EXPECT_EQ(copy->Text, c.text ? "text" : "") << int(c.type);
        // A volta's numbers are its second text, written first.
        EXPECT_EQ(copy->SecondText, c.secondText || c.type == 171 ? "1-3" : "") << int(c.type);
        EXPECT_EQ(copy->ExtraBlock(), mark->ExtraBlock()) << int(c.type);
        ASSERT_NE(copy->Action(), nullptr);
        EXPECT_EQ(*copy->Action(), action);
    }
    // Assign copies texts, blocks and action, not the tuplet slots.
    auto tuplet = NewMark(itTuplet);
    tuplet->SetValue(3);
    tuplet->CalcTupletSlots();
    tuplet->Text = "3";
    auto copy = NewMark(itTuplet);
    copy->Assign(*tuplet);
    EXPECT_EQ(copy->Text, "3");
    EXPECT_TRUE(copy->Slots().empty());
    EXPECT_EQ(copy->Action(), nullptr);
}

TEST(Mark, TimeSignatureBlockFromVersion1093) {
    // A block as version 1092 wrote it: no 14-byte block before the texts.
    auto write = [](bool withExtra) {
        auto stream = std::make_unique<TQVMemoryStream>();
        TQVMemoryStream& s = *stream;
        TQVBlockWriter block(s, 8);
        TQVRecord record(56);
        record.SetU16(MarkRec::ValueWord, 0x0304);
        WriteRecordSection(s, record);
        WriteScoreString(s, "digits");
        s.WriteU16(0); // no action
        if (withExtra)
            for (uint16_t v : {0x0302, 0x0202, 0, 0, 0, 0, 0}) s.WriteU16(v);
        WriteScoreString(s, "second");
        block.Finish();
        s.WriteU8(0x5A);
        s.SetPosition(0);
        return stream;
    };
    struct Case {
        uint16_t version;
        bool withExtra;
        uint16_t first;
    };
    for (const Case c : {Case{1092, false, 0}, Case{1093, true, 0x0302}, Case{1031, false, 0}}) {
        auto s = write(c.withExtra);
        auto mark = NewMark(itTimeSignature);
        mark->SetStreamVersion(c.version);
        mark->LoadFromStream(*s);
        EXPECT_EQ(s->ReadU8(), 0x5A) << c.version;
        EXPECT_EQ(mark->Text, "digits") << c.version;
        EXPECT_EQ(mark->SecondText, "second") << c.version;
        EXPECT_EQ(mark->ExtraBlock().at(0), c.first) << c.version;
        EXPECT_EQ(mark->Data().U8(MarkRec::FontStyle), c.version <= 1031 ? 1 : 0) << c.version;
    }
}

TEST(Mark, StreamVersionFixups) {
    struct Case {
        uint8_t type;
        uint16_t version;
        int16_t offsetY;     // score vertical offset after reading (stored: 200)
        int16_t partOffsetY; // part-view vertical offset (stored: 7)
        uint8_t flags;       // score view flags (stored: 0x80)
        uint8_t lineStyle;   // stored: 2
        uint8_t fontStyle;   // stored: 0
    };
    const Case cases[] = {
        {27, 1071, 80, 80, 0x80, 2, 0},     {27, 1072, 200, 7, 0x80, 2, 0},   {6, 1071, 154, 154, 0x80, 2, 0},
        {28, 1000, 154, 154, 0x80, 2, 0},   {170, 1071, 200, 200, 0x40, 2, 0}, {85, 1031, 0, 0, 0x80, 0, 0},
        {85, 1032, 200, 200, 0x80, 2, 0},   {110, 1072, 200, 7, 0x80, 2, 3},  {110, 1031, 200, 200, 0x80, 0, 3},
        {110, 1073, 200, 7, 0x80, 2, 0},    {7, 1094, 200, 7, 0xC0, 2, 0},    {7, 1095, 200, 7, 0x80, 2, 0},
        {157, 1031, 200, 200, 0xC0, 0, 0},  {27, 0, 200, 7, 0x80, 2, 0},
    };
    for (const Case& c : cases) {
        auto mark = NewMark(c.type);
        mark->SetOffsetY(TQVViewStyle::vsComposition, 200);
        mark->SetOffsetY(TQVViewStyle::vsPart, 7);
        mark->SetViewFlags(TQVViewStyle::vsComposition, 0x80);
        mark->Data().SetU8(MarkRec::LineStyle, 2);
        auto copy = RoundTrip(*mark, c.version);
        const auto at = std::to_string(c.type) + " @" + std::to_string(c.version);
        EXPECT_EQ(copy->GetOffsetY(TQVViewStyle::vsComposition), c.offsetY) << at;
        EXPECT_EQ(copy->GetOffsetY(TQVViewStyle::vsPart), c.partOffsetY) << at;
        EXPECT_EQ(copy->GetViewFlags(TQVViewStyle::vsComposition), c.flags) << at;
        EXPECT_EQ(copy->Data().U8(MarkRec::LineStyle), c.lineStyle) << at;
        EXPECT_EQ(copy->Data().U8(MarkRec::FontStyle), c.fontStyle) << at;
        if (c.type == 110 && c.version <= 1072 && c.version != 0) {
            EXPECT_EQ(copy->Text, "Times New Roman") << at;
        }
    }
}

TEST(Mark, TupletSlotsAndDamagedSlotArrays) {
    EXPECT_EQ(TupletSlots(3, 64, 0), (std::vector<uint16_t>{42, 43, 43}));
    EXPECT_EQ(TupletSlots(5, 32, 0), (std::vector<uint16_t>{25, 26, 25, 26, 26}));
    EXPECT_TRUE(TupletSlots(0, 64, 0).empty());

    // Written without an array: value byte x 2 zero bytes, read back as zeros.
    auto tuplet = NewMark(itTuplet);
    tuplet->SetValue(3);
    tuplet->SetValueWord(64);
    tuplet->Text = "3";
    auto copy = RoundTrip(*tuplet, 1096);
    EXPECT_EQ(copy->Slots(), std::vector<uint16_t>(3, 0));
    EXPECT_EQ(copy->Text, "3");
    copy->CalcTupletSlots();
    EXPECT_EQ(copy->Slots(), (std::vector<uint16_t>{42, 43, 43}));

    // A value byte larger than the block: the record stays, the next item reads.
    TQVMemoryStream s;
    {
        TQVBlockWriter block(s, 8);
        TQVRecord record(56);
        record.SetU8(MarkRec::Value, 200);
        WriteRecordSection(s, record);
        s.WriteU16(1);
        block.Finish();
    }
    s.WriteU8(0x5A);
    s.SetPosition(0);
    auto damaged = NewMark(itTuplet);
    damaged->LoadFromStream(s);
    EXPECT_EQ(damaged->Value(), 200);
    EXPECT_EQ(s.ReadU8(), 0x5A);

    // An action record longer than this build's: its surplus is skipped.
    TQVMemoryStream longer;
    {
        TQVBlockWriter block(longer, 8);
        WriteRecordSection(longer, TQVRecord(56));
        longer.WriteU16(9);
        for (uint8_t b : {5, 1, 0, 2, 0, 0, 0, 0xEE, 0xEE}) longer.WriteU8(b);
        WriteScoreString(longer, "fine");
        WriteScoreString(longer, "second");
        block.Finish();
    }
    longer.SetPosition(0);
    auto withAction = NewMark(itBarLine);
    withAction->LoadFromStream(longer);
    ASSERT_NE(withAction->Action(), nullptr);
    EXPECT_EQ(*withAction->Action(), (TQVMarkAction{5, 1, 2, "fine"}));
    EXPECT_EQ(withAction->SecondText, "second");
}

TEST(Mark, PropertyIdsOfferedPerType) {
    const std::vector<int> fs = {25, 26, 27, 28, 29};
    auto join = [](std::initializer_list<std::vector<int>> parts) {
        std::vector<int> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case {
        uint8_t type;
        uint8_t value;
        std::vector<int> own;
        std::vector<int> reduced;
    };
    const Case cases[] = {
        {1, 0, {1, 2, 7}, {1, 2, 7}},
        {2, 1, join({{1, 2, 12, 13, 7, 8}, fs}), join({{1, 2, 12, 13, 7, 8}, fs})},
        {4, 0, join({{1, 2, 13, 8}, fs, {81, 82, 80, 83, 120}}), join({{1, 2, 13, 8}, fs})},
        {6, 2, join({{1, 2, 13, 7, 8}, fs, {64, 67, 65, 96, 75}}), join({{1, 2, 13, 7, 8}, fs})},
        {9, 0, {62}, {62}},
        {40, 0, {}, {}},
        {210, 1, {}, {}},
        {85, 3, {1, 2, 12, 48, 42, 63, 43, 44, 22, 24}, {1, 2, 22, 24}},
        {110, 51, {1, 2, 98, 12, 13, 22, 24, 48, 5, 70}, {1, 2, 98, 13, 22, 24, 70}},
        {110, 6, join({{1, 2, 98, 8}, fs, {75, 70}}), join({{1, 2, 98, 8}, fs, {70}})},
        {113, 1, {1, 2, 98, 12, 48, 7, 48, 5, 75, 70}, {1, 2, 98, 7, 70}},
        {171, 0, {1, 2, 12, 13, 8, 22, 24, 41, 43, 97}, {1, 2, 12, 13, 8, 22, 24}},
    };
    for (const Case& c : cases) {
        auto mark = NewMark(c.type);
        mark->SetValue(c.value);
        EXPECT_EQ(Ids(*mark), join({c.own, {10, 6, 11}})) << int(c.type) << " " << int(c.value);
        mark->FRunFlags = 0x08;
        EXPECT_EQ(Ids(*mark), c.reduced) << int(c.type) << " " << int(c.value);
    }
}

TEST(Mark, PropertyValuesReadAndWriteTheirFields) {
    using enum TQVViewStyle;
    struct Case {
        uint8_t type;
        uint8_t id;
        TQVVariant value;
        TQVVariant read;
        size_t offset;
        uint8_t byte; // the record byte at offset afterwards
    };
    // Each case starts from value byte 0, value word 10, view flags 0xF0.
    const Case cases[] = {
        {6, 64, uint32_t{128}, uint32_t{128}, MarkRec::Value, 2},
        {6, 64, uint32_t{96}, uint32_t{128}, MarkRec::Value, 2},
        {6, 64, uint32_t{1000}, uint32_t{256}, MarkRec::Value, 1},
        {6, 65, uint16_t{600}, uint16_t{512}, MarkRec::ValueWord + 1, 2},
        {9, 62, uint16_t{20}, uint16_t{12}, MarkRec::ValueWord, 12},
        {27, 96, uint32_t{15}, uint32_t{15}, MarkRec::Value, 5},
        {27, 96, uint32_t{7}, uint32_t{10}, MarkRec::Value, 0},
        {6, 96, uint32_t{12}, uint32_t{12}, MarkRec::SecondValue, 2},
        {85, 63, false, false, MarkRec::ViewFlags, 0xF0},
        {85, 63, true, true, MarkRec::ViewFlags, 0xF8},
        {27, 91, uint8_t{4}, uint8_t{4}, MarkRec::ViewFlags, 0xF0},
        {27, 91, uint8_t{2}, uint8_t{2}, MarkRec::ViewFlags, 0xB2},
        {111, 47, true, true, MarkRec::Value, 0},
        {111, 47, false, false, MarkRec::Value, 1},
        {85, 42, false, false, MarkRec::ViewFlags, 0xF1},
        {170, 42, false, false, MarkRec::ViewFlags, 0xB0},
        {169, 43, false, false, MarkRec::ViewFlags, 0xF1},
        {85, 43, false, false, MarkRec::ViewFlags, 0xF4},
        {6, 67, false, false, MarkRec::ViewFlags, 0xC0},
        {6, 67, true, true, MarkRec::ViewFlags, 0xD0},
        {110, 70, uint8_t{1}, uint8_t{1}, MarkRec::PartViewFlags, 0x20},
        {4, 82, uint8_t{2}, uint8_t{2}, MarkRec::TimeFlags, 0x02},
        {4, 120, false, false, MarkRec::TimeFlags, 0x80},
        {4, 83, false, false, MarkRec::TimeFlags, 0x40},
        {28, 92, uint32_t{2}, uint32_t{2}, MarkRec::ViewFlags, 0xF8},
        {27, 92, uint32_t{1}, uint32_t{1}, MarkRec::ViewFlags, 0xD0},
        {110, 98, uint8_t{0x13}, uint8_t{3}, MarkRec::TextAlign, 3},
        {118, 131, uint8_t{9}, uint8_t{9}, MarkRec::SecondValue, 9},
        {2, 27, true, true, MarkRec::FontStyle, 0x04},
        {2, 11, false, false, MarkRec::ViewFlags, 0x70},
        {2, 10, uint8_t{0}, uint8_t{100}, MarkRec::SizePercent, 0},
        {2, 99, uint8_t{9}, int32_t{0}, MarkRec::Value, 0}, // unknown: nothing
    };
    for (const Case& c : cases) {
        auto mark = NewMark(c.type);
        mark->SetValueWord(10);
        mark->SetViewFlags(vsComposition, 0xF0);
        mark->SetPropertyValue(vsComposition, c.id, c.value);
        EXPECT_EQ(mark->GetPropertyValue(vsComposition, c.id), c.read) << int(c.type) << " id " << int(c.id);
        EXPECT_EQ(mark->Data().U8(c.offset), c.byte) << int(c.type) << " id " << int(c.id);
    }

    // The caps of ids 62 and 65 hold for writing: a stored value word above
    // them reads back as it is.
    for (const auto& [type, id, word] : {std::tuple{9, 62, 30}, std::tuple{6, 65, 700}}) {
        auto mark = NewMark(static_cast<uint8_t>(type));
        mark->SetValueWord(static_cast<uint16_t>(word));
        EXPECT_EQ(mark->GetPropertyValue(vsComposition, static_cast<uint8_t>(id)),
                  TQVVariant(static_cast<uint16_t>(word)))
            << id;
    }

    // View-dependent ids follow the view style; the font size keeps its
    // whole-point copy.
    auto mark = NewMark(itTempo);
    mark->SetPropertyValue(vsAll, 1, int16_t{-8});
    mark->SetPropertyValue(vsPart, 2, int16_t{12});
    EXPECT_EQ(mark->GetPropertyValue(vsComposition, 1), TQVVariant(int16_t{-8}));
    EXPECT_EQ(mark->GetPropertyValue(vsVoice, 1), TQVVariant(int16_t{-8}));
    EXPECT_EQ(mark->GetPropertyValue(vsComposition, 2), TQVVariant(int16_t{0}));
    EXPECT_EQ(mark->GetPropertyValue(vsPart, 2), TQVVariant(int16_t{12}));
    mark->SetPropertyValue(vsComposition, 24, 11.5);
    EXPECT_EQ(mark->GetPropertyValue(vsComposition, 24), TQVVariant(11.5));
    EXPECT_EQ(mark->Data().U8(MarkRec::FontSizeRounded), 12);
    mark->SetPropertyValue(vsComposition, 8, std::string("Allegro"));
    EXPECT_EQ(mark->GetPropertyValue(vsComposition, 8), TQVVariant(std::string("Allegro")));
    mark->SetBelow(vsAll);
    EXPECT_FALSE(mark->IsAbove(vsPart));
    mark->SetAbove(vsComposition);
    EXPECT_TRUE(mark->IsAbove(vsComposition));
    EXPECT_FALSE(mark->IsAbove(vsPart));
}

TEST(Mark, MarkFormsOfTheMusicHelpers) {
    auto key = NewMark(itKeySignature);
    key->SetValue(12); // two flats
    key->Data().SetU8(MarkRec::ViewFlags, 1);
    int alteration = 9;
    bool major = true;
    GetKeyAccidental(*key, 2, alteration, major); // E
    EXPECT_EQ(alteration, -1);
    EXPECT_FALSE(major);
    EXPECT_FALSE(KeyHasAccidental(5, *key)); // A
    key->SetValue(FreeKey);
    key->ExtraBlock()[0] = (3 << 8) | 3; // F sharp
    EXPECT_TRUE(KeyHasAccidental(3, *key));

    auto volta = NewMark(itVolta);
    volta->SecondText = "1.-3.";
    EXPECT_EQ(VoltaMatches(*volta, 2), 0);
    EXPECT_EQ(GetVoltaMaxNumber(*volta), 3);
    auto tuplet = NewMark(itTuplet);
    tuplet->SetValue(3);
    EXPECT_EQ(GetTupletBase(*tuplet), 2);
    auto clef = NewMark(itClef);
    clef->SetValue(200); // out of the table: clef 0
    EXPECT_EQ(GetClefLineOffset(*clef), GetClefLineOffset(0, 0, 0));
}
