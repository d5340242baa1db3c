/*
 * Checks marks of many types: their defaults, their stored blocks, the changes made when older
 * stream versions are read, and their properties. Most tests run from tables, where a row names a
 * mark type and the state expected after one operation. A stream does not tell its version, so the
 * version is handed to the mark before loading, either directly or by the round-trip helper.
 * Hand-built blocks are often followed by the byte 0x5A; reading it back shows that loading
 * stopped exactly at the end of the block. The last tests cover the property lists, the single
 * fields behind the properties and the music helpers that take a mark.
 */
#include "elementtree.h"
#include "model/block.h"
#include "model/marktypes.h"
#include "model/routines.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace qv;
using namespace qvtest;

namespace {

// The caller owns the mark, which has no owner in the model. The cast is unchecked, so the type
// must be one for which IsMarkType holds; the loop in the first test verifies that such types do
// create a TQVMark.
std::unique_ptr<TQVMark> NewMark(uint8_t type) {
    return std::unique_ptr<TQVMark>(static_cast<TQVMark*>(CreateItem(type, nullptr)));
}

// Returns the ids in the order in which the mark appends them, so comparisons cover order and
// repeats too.
std::vector<int> Ids(const TQVMark& mark) {
    std::vector<int> ids;
    mark.GetPropertyIds(ids);
    return ids;
}

} // namespace

TEST(Mark, NewMarkDefaultsAndExtraBlocks) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    // Types that are not marks are still created once and freed before being passed over.
    for (int t = 0; t < 256; ++t) {
        const bool mark = IsMarkType(static_cast<uint8_t>(t));
        std::unique_ptr<TQVItem> item(CreateItem(static_cast<uint8_t>(t), nullptr));
        if (!mark) continue;
        ASSERT_NE(dynamic_cast<TQVMark*>(item.get()), nullptr) << t;
    }
    auto mark = NewMark(itTempo);
    ASSERT_EQ(mark->DataSize(), MarkRec::Size);
    for (size_t i = 0; i < MarkRec::Size; ++i)
        EXPECT_EQ(mark->Data().U8(i), i == MarkRec::SizePercent      ? 100
                                      : i == MarkRec::CreationMarker ? 1
                                                                     : 0)
            << i;
    EXPECT_TRUE(mark->ExtraBlock().empty());
    // Key and time signatures carry seven words, the 14-byte block of the stream; a tempo mark has
    // none.
    EXPECT_EQ(NewMark(itKeySignature)->ExtraBlock(), std::vector<uint16_t>(7, 0));
    EXPECT_EQ(NewMark(itTimeSignature)->ExtraBlock(), std::vector<uint16_t>(7, 0));

    // Reading clears the creation marker of records stored without it.
    auto copy = RoundTripVersion(*mark, 1096);
    EXPECT_EQ(copy->Data().U8(MarkRec::CreationMarker), 1);
    // The mark that is read into starts with a marker of 1, like any new one. A result of 0 shows
    // that the stored byte replaces this default.
    mark->Data().SetU8(MarkRec::CreationMarker, 0);
    EXPECT_EQ(RoundTripVersion(*mark, 1096)->Data().U8(MarkRec::CreationMarker), 0);
}

TEST(Mark, BlockRoundTripByType) {
    struct Case {
        uint8_t type;
        // Whether the type stores its text and its second text. Both are set on every mark, so a
        // type without a text section has to come back with an empty one.
        bool text, secondText;
    };
    for (const Case c :
         {Case{itClef, true, true}, Case{itTimeSignature, true, true}, Case{itMeasureNumber, true, true},
          Case{itStringNumber, true, true}, Case{itVolta, true, false}, Case{itTempo, true, true},
          Case{itArticulation, false, true}, Case{itKeySignature, false, true}}) {
        auto mark = NewMark(c.type);
        mark->Text = "text";
        mark->SecondText = "1-3";
        // 1028 is 0x0404, so both bytes of the word are nonzero and losing either would show.
        mark->SetValueWord(1028);
        mark->Data().SetU8(MarkRec::LineStyle, 3);
        mark->SetFontSize(10.5f);
        // The other types keep an empty block, and the comparison after reading expects it to stay
        // empty.
        if (c.type == itKeySignature || c.type == itTimeSignature) mark->ExtraBlock() = {1, 2, 3, 4, 5, 6, 7};
        TQVMarkAction action{4, 2, 3, "coda"};
        mark->SetAction(&action);
        TQVMemoryStream s;
        mark->SaveToStream(s);
        // Written after the block is complete and so outside its length. A reader that takes one
        // byte too many or too few does not find 0x5A next.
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
    // The slots are computed from the value, so it is set first. An assigned copy starts without
    // slots, and whoever needs them must compute them again.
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
        // The stream lives on the heap because the caller goes on reading it after the lambda
        // returns; the block writer holds on to it only until Finish.
        auto stream = std::make_unique<TQVMemoryStream>();
        TQVMemoryStream& s = *stream;
        // The count of 8 is the same with and without the extra words, so it cannot tell the
        // reader which layout follows. Only the stream version can.
        TQVBlockWriter block(s, 8);
        TQVRecord record(MarkRec::Size);
        record.SetU16(MarkRec::ValueWord, 0x0304);
        WriteRecordSection(s, record);
        WriteScoreString(s, "digits");
        s.WriteU16(0); // no action
        // The seven words stand between the action and the second text. A reader that expected
        // them at version 1092 would consume the bytes of the second text instead.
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
    // 1092 and 1093 lie on either side of the layout change. 1031 has the older layout too and in
    // addition gets font style 1, although the record stores 0.
    for (const Case c : {Case{1092, false, 0}, Case{1093, true, 0x0302}, Case{1031, false, 0}}) {
        auto s = write(c.withExtra);
        auto mark = NewMark(itTimeSignature);
        // Must come before loading, since the version selects both the layout and the fixups.
        mark->SetStreamVersion(c.version);
        mark->LoadFromStream(*s);
        EXPECT_EQ(s->ReadU8(), 0x5A) << c.version;
        EXPECT_EQ(mark->Text, "digits") << c.version;
        EXPECT_EQ(mark->SecondText, "second") << c.version;
        // For the versions without the words, the mark keeps the seven zeros it was created with,
        // so element 0 exists in every case.
        EXPECT_EQ(mark->ExtraBlock().at(0), c.first) << c.version;
        EXPECT_EQ(mark->Data().U8(MarkRec::FontStyle), c.version <= 1031 ? 1 : 0) << c.version;
    }
}

TEST(Mark, StreamVersionFixups) {
    struct Case {
        uint8_t type;
        uint16_t version;
        int16_t offsetY;     // score vertical offset after reading (stored: 200)
        // Up to version 1071 the part view takes over the score offset after that has been
        // corrected: type 27 turns 200 into 80, and the part view then reads 80, not 200 or its
        // own 7.
        int16_t partOffsetY; // part-view vertical offset (stored: 7)
        uint8_t flags;       // score view flags (stored: 0x80)
        uint8_t lineStyle;   // stored: 2
        uint8_t fontStyle;   // stored: 0
    };
    // Neighbouring versions mark the limits. Type 27 is moved at 1071 but not at 1072, type 7
    // gains flag 0x40 at 1094 but not at 1095, and type 110 gets font style 3 at 1072 but not at
    // 1073. Version 0 changes nothing, so it does not count as the oldest one.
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
        // The part value differs from the score value, so a copied offset can be told from one
        // left alone.
        mark->SetOffsetY(TQVViewStyle::vsPart, 7);
        mark->SetViewFlags(TQVViewStyle::vsComposition, 0x80);
        mark->Data().SetU8(MarkRec::LineStyle, 2);
        auto copy = RoundTripVersion(*mark, c.version);
        const auto at = std::to_string(c.type) + " @" + std::to_string(c.version);
        EXPECT_EQ(copy->GetOffsetY(TQVViewStyle::vsComposition), c.offsetY) << at;
        EXPECT_EQ(copy->GetOffsetY(TQVViewStyle::vsPart), c.partOffsetY) << at;
        EXPECT_EQ(copy->GetViewFlags(TQVViewStyle::vsComposition), c.flags) << at;
        EXPECT_EQ(copy->Data().U8(MarkRec::LineStyle), c.lineStyle) << at;
        EXPECT_EQ(copy->Data().U8(MarkRec::FontStyle), c.fontStyle) << at;
        // Version 0 would also pass the upper limit, so it is excluded separately: it stands for
        // reading without fixups.
        if (c.type == 110 && c.version <= 1072 && c.version != 0) {
            EXPECT_EQ(copy->Text, "Times New Roman") << at;
        }
    }
}

TEST(Mark, TupletSlotsAndDamagedSlotArrays) {
    // The slots match a total of 128 whose running ends are rounded down. A third is 42.67, the
    // ends are 42, 85 and 128, and the differences are 42, 43 and 43. The sum therefore stays
    // exact, and the same holds for five slots of 25.6 each.
    EXPECT_EQ(TupletSlots(3, 64, 0), (std::vector<uint16_t>{42, 43, 43}));
    EXPECT_EQ(TupletSlots(5, 32, 0), (std::vector<uint16_t>{25, 26, 25, 26, 26}));
    // A count of zero gives no slots at all.
    EXPECT_TRUE(TupletSlots(0, 64, 0).empty());

    // Written without an array: value byte x 2 zero bytes, read back as zeros.
    auto tuplet = NewMark(itTuplet);
    tuplet->SetValue(3);
    tuplet->SetValueWord(64);
    tuplet->Text = "3";
    auto copy = RoundTripVersion(*tuplet, 1096);
    EXPECT_EQ(copy->Slots(), std::vector<uint16_t>(3, 0));
    EXPECT_EQ(copy->Text, "3");
    // The value 3 and the value word 64 survived the round trip, so the real slots can be computed
    // from them in place of the zeros.
    copy->CalcTupletSlots();
    EXPECT_EQ(copy->Slots(), (std::vector<uint16_t>{42, 43, 43}));

    // A value byte larger than the block: the record stays, the next item reads.
    TQVMemoryStream s;
    {
        TQVBlockWriter block(s, 8);
        TQVRecord record(MarkRec::Size);
        // 200 slots of two bytes would need 400 bytes, but only one word follows in the block. The
        // reader has to stay within the block length, whatever the record claims.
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
        WriteRecordSection(longer, TQVRecord(MarkRec::Size));
        // The length 9 covers the seven known bytes and two extra ones. Without skipping the extra
        // two, the length of the name "fine" would be read from 0xEEEE.
        longer.WriteU16(9);
        for (uint8_t b : {5, 1, 0, 2, 0, 0, 0, 0xEE, 0xEE}) longer.WriteU8(b);
        WriteScoreString(longer, "fine");
        WriteScoreString(longer, "second");
        block.Finish();
    }
    longer.SetPosition(0);
    // The type must be one that stores no text of its own, because the block above goes straight
    // from the record to the action.
    auto withAction = NewMark(itBarLine);
    withAction->LoadFromStream(longer);
    ASSERT_NE(withAction->Action(), nullptr);
    EXPECT_EQ(*withAction->Action(), (TQVMarkAction{5, 1, 2, "fine"}));
    EXPECT_EQ(withAction->SecondText, "second");
}

// A tuplet nested in a tuplet is kept when the outer one is written and read
// (the native file, the undo snapshots); a mark without one is written with
// the eight sections of every mark, as before.
TEST(Mark, NestedTupletsAreWrittenAndReadWithTheirTuplet) {
    auto plain = NewMark(itTuplet);
    plain->SetValue(3);
    TQVMemoryStream bytes;
    plain->SaveToStream(bytes);
    bytes.SetPosition(0);
    {
        // The reader is opened only for the section count in the block header; the sections
        // themselves are not read.
        TQVBlockReader block(bytes);
        EXPECT_EQ(block.SectionCount(), 8);
    }

    auto outer = NewMark(itTuplet);
    outer->SetValue(3);
    outer->SetValueWord(128);
    auto* inner = static_cast<TQVMark*>(CreateItem(itTuplet, outer.get()));
    // Creating the inner tuplet with an owner is followed by an explicit step that enters it as a
    // child; after reading, the list must hold exactly one.
    outer->AddChildItem(inner);
    inner->SetValue(5);
    inner->SetValueWord(32);
    inner->SetPosition(64);
    // Version 0 means that no fixups for old streams touch the values compared below.
    auto copy = RoundTripVersion(*outer, 0);
    ASSERT_EQ(copy->GetChildCount(), 1);
    const auto* read = dynamic_cast<const TQVMark*>(copy->GetChild(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ItemType(), itTuplet);
    EXPECT_EQ(read->Value(), 5);
    EXPECT_EQ(read->ValueWord(), 32);
    EXPECT_EQ(read->Position(), 64);
    // The owner has to be the mark that was read, not the tuplet it was written from.
    EXPECT_EQ(read->Owner(), copy.get());
    EXPECT_EQ(copy->Value(), 3);
}

TEST(Mark, PropertyIdsOfferedPerType) {
    const std::vector<int> fs = {piBold, piItalic, piUnderline, piStrikeOut, piSmoothText};
    // Joins the lists in the given order and keeps repeats; the trill row, for one, expects
    // piExtent twice.
    auto join = [](std::initializer_list<std::vector<int>> parts) {
        std::vector<int> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case {
        uint8_t type;
        // The list can depend on the value and not just on the type: a dynamic with 51 offers line
        // and extent ids, one with 6 offers text and font styles.
        uint8_t value;
        // Holds the list without its tail, as size, colour and hidden close the full list of every
        // type here and are added in the check.
        std::vector<int> own;
        std::vector<int> reduced;
    };
    const Case cases[] = {
        {itAccolade, 0, {piOffsetX, piOffsetY, piSymbolSet}, {piOffsetX, piOffsetY, piSymbolSet}},
        {itClef, 1, join({{piOffsetX, piOffsetY, piEndOffsetX, piEndOffsetY, piSymbolSet, piText}, fs}),
         join({{piOffsetX, piOffsetY, piEndOffsetX, piEndOffsetY, piSymbolSet, piText}, fs})},
        {itTimeSignature, 0,
         join({{piOffsetX, piOffsetY, piEndOffsetY, piText},
               fs,
               {piTimeViewStyle, piTimeLayout, piTimeFlag3, piTimeFlag6, piTimeFlag7}}),
         join({{piOffsetX, piOffsetY, piEndOffsetY, piText}, fs})},
        {itTempo, 2,
         join({{piOffsetX, piOffsetY, piEndOffsetY, piSymbolSet, piText, piFontSize},
               fs,
               {piBeatLength, piBeatDotted, piBeatsPerMinute, piSecondNumber, piBrackets}}),
         join({{piOffsetX, piOffsetY, piEndOffsetY, piSymbolSet, piText, piFontSize}, fs})},
        {itStaffLines, 0, {piStaffLineCount}, {piStaffLineCount}},
        {itBeatRepeat, 0, {}, {}},
        {itHideStaff, 1, {}, {}},
        {itTuplet,
         3,
         {piOffsetX, piOffsetY, piEndOffsetX, piExtent, piBracketShown, piTupletFlag3, piNumberShown,
          piFullFormat, piLineStyle, piMarkFontSize},
         {piOffsetX, piOffsetY, piLineStyle, piMarkFontSize}},
        {itDynamic,
         51,
         {piOffsetX, piOffsetY, piTextAlign, piEndOffsetX, piEndOffsetY, piLineStyle, piMarkFontSize,
          piExtent, piLength, piVoiceBound},
         {piOffsetX, piOffsetY, piTextAlign, piEndOffsetY, piLineStyle, piMarkFontSize, piVoiceBound}},
        {itDynamic, 6, join({{piOffsetX, piOffsetY, piTextAlign, piText}, fs, {piBrackets, piVoiceBound}}),
         join({{piOffsetX, piOffsetY, piTextAlign, piText}, fs, {piVoiceBound}})},
        {itTrill,
         1,
         {piOffsetX, piOffsetY, piTextAlign, piEndOffsetX, piExtent, piSymbolSet, piExtent, piLength,
          piBrackets, piVoiceBound},
         {piOffsetX, piOffsetY, piTextAlign, piSymbolSet, piVoiceBound}},
        {itVolta,
         0,
         {piOffsetX, piOffsetY, piEndOffsetX, piEndOffsetY, piText, piLineStyle, piMarkFontSize,
          piVoltaMeasures, piNumberShown, piSecondText},
         {piOffsetX, piOffsetY, piEndOffsetX, piEndOffsetY, piText, piLineStyle, piMarkFontSize}},
    };
    for (const Case& c : cases) {
        auto mark = NewMark(c.type);
        mark->SetValue(c.value);
        EXPECT_EQ(Ids(*mark), join({c.own, {piSize, piColor, piHidden}}))
            << int(c.type) << " " << int(c.value);
        // With this flag set the mark offers the shorter list, and the three closing ids are gone
        // as well. The flag is set after the first check because the same mark serves both.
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
        // What the property returns afterwards, which may differ from what was written: a beat
        // length of 96 reads as 128, and 1000 as 256. The variant also compares the held type, so
        // a uint16_t 12 does not equal a uint32_t 12.
        TQVVariant read;
        // May point into the middle of a field. For 600 beats per minute the value is capped at
        // 512, or 0x0200, and the byte at ValueWord + 1 is its high byte, 2.
        size_t offset;
        // Shows how the value is stored. A second number of 15 is kept as 5, ten less, and 7 is
        // raised to 10 and kept as 0. Some switches are inverted: hiding a tuplet's bracket sets
        // bit 0 and turns 0xF0 into 0xF1, while hiding that of a barre clears bit 6 and gives
        // 0xB0.
        uint8_t byte; // the record byte at offset afterwards
    };
    // Each case starts from value byte 0, value word 10, view flags 0xF0.
    const Case cases[] = {
        {itTempo, piBeatLength, uint32_t{128}, uint32_t{128}, MarkRec::Value, 2},
        {itTempo, piBeatLength, uint32_t{96}, uint32_t{128}, MarkRec::Value, 2},
        {itTempo, piBeatLength, uint32_t{1000}, uint32_t{256}, MarkRec::Value, 1},
        {itTempo, piBeatsPerMinute, uint16_t{600}, uint16_t{512}, MarkRec::ValueWord + 1, 2},
        {itStaffLines, piStaffLineCount, uint16_t{20}, uint16_t{12}, MarkRec::ValueWord, 12},
        {itMeasureNumber, piSecondNumber, uint32_t{15}, uint32_t{15}, MarkRec::Value, 5},
        {itMeasureNumber, piSecondNumber, uint32_t{7}, uint32_t{10}, MarkRec::Value, 0},
        {itTempo, piSecondNumber, uint32_t{12}, uint32_t{12}, MarkRec::SecondValue, 2},
        {itTuplet, piTupletFlag3, false, false, MarkRec::ViewFlags, 0xF0},
        {itTuplet, piTupletFlag3, true, true, MarkRec::ViewFlags, 0xF8},
        {itMeasureNumber, piNumberStyle, uint8_t{4}, uint8_t{4}, MarkRec::ViewFlags, 0xF0},
        {itMeasureNumber, piNumberStyle, uint8_t{2}, uint8_t{2}, MarkRec::ViewFlags, 0xB2},
        {itArpeggio, piUpwards, true, true, MarkRec::Value, 0},
        {itArpeggio, piUpwards, false, false, MarkRec::Value, 1},
        {itTuplet, piBracketShown, false, false, MarkRec::ViewFlags, 0xF1},
        {itBarre, piBracketShown, false, false, MarkRec::ViewFlags, 0xB0},
        {itOctaveLine, piNumberShown, false, false, MarkRec::ViewFlags, 0xF1},
        {itTuplet, piNumberShown, false, false, MarkRec::ViewFlags, 0xF4},
        {itTempo, piBeatDotted, false, false, MarkRec::ViewFlags, 0xC0},
        {itTempo, piBeatDotted, true, true, MarkRec::ViewFlags, 0xD0},
        {itDynamic, piVoiceBound, uint8_t{1}, uint8_t{1}, MarkRec::PartViewFlags, 0x20},
        {itTimeSignature, piTimeLayout, uint8_t{2}, uint8_t{2}, MarkRec::TimeFlags, 0x02},
        {itTimeSignature, piTimeFlag7, false, false, MarkRec::TimeFlags, 0x80},
        {itTimeSignature, piTimeFlag6, false, false, MarkRec::TimeFlags, 0x40},
        {itRehearsal, piBorder, uint32_t{2}, uint32_t{2}, MarkRec::ViewFlags, 0xF8},
        {itMeasureNumber, piBorder, uint32_t{1}, uint32_t{1}, MarkRec::ViewFlags, 0xD0},
        {itDynamic, piTextAlign, uint8_t{0x13}, uint8_t{3}, MarkRec::TextAlign, 3},
        {itBracket, piSecondValue, uint8_t{9}, uint8_t{9}, MarkRec::SecondValue, 9},
        {itClef, piUnderline, true, true, MarkRec::FontStyle, 0x04},
        {itClef, piHidden, false, false, MarkRec::ViewFlags, 0x70},
        {itClef, piSize, uint8_t{0}, uint8_t{100}, MarkRec::SizePercent, 0},
        {itClef, 99, uint8_t{9}, int32_t{0}, MarkRec::Value, 0}, // unknown: nothing
    };
    for (const Case& c : cases) {
        auto mark = NewMark(c.type);
        mark->SetValueWord(10);
        // With the upper four bits set and the lower four clear, both a bit that is set and one
        // that is cleared change the byte, and neighbouring bits that should stay are checked too.
        mark->SetViewFlags(vsComposition, 0xF0);
        mark->SetPropertyValue(vsComposition, c.id, c.value);
        EXPECT_EQ(mark->GetPropertyValue(vsComposition, c.id), c.read) << int(c.type) << " id " << int(c.id);
        EXPECT_EQ(mark->Data().U8(c.offset), c.byte) << int(c.type) << " id " << int(c.id);
    }

    // The caps of ids 62 and 65 hold for writing: a stored value word above
    // them reads back as it is.
    for (const auto& [type, id, word] : {std::tuple{9, 62, 30}, std::tuple{6, 65, 700}}) {
        auto mark = NewMark(static_cast<uint8_t>(type));
        // Writes the word directly, past the property and its cap, as 30 and 700 lie above the
        // limits of 12 and 512.
        mark->SetValueWord(static_cast<uint16_t>(word));
        EXPECT_EQ(mark->GetPropertyValue(vsComposition, static_cast<uint8_t>(id)),
                  TQVVariant(static_cast<uint16_t>(word)))
            << id;
    }

    // View-dependent ids follow the view style; the font size keeps its
    // whole-point copy.
    auto mark = NewMark(itTempo);
    mark->SetPropertyValue(vsAll, piOffsetX, int16_t{-8});
    mark->SetPropertyValue(vsPart, piOffsetY, int16_t{12});
    EXPECT_EQ(mark->GetPropertyValue(vsComposition, piOffsetX), TQVVariant(int16_t{-8}));
    EXPECT_EQ(mark->GetPropertyValue(vsVoice, piOffsetX), TQVVariant(int16_t{-8}));
    EXPECT_EQ(mark->GetPropertyValue(vsComposition, piOffsetY), TQVVariant(int16_t{0}));
    EXPECT_EQ(mark->GetPropertyValue(vsPart, piOffsetY), TQVVariant(int16_t{12}));
    mark->SetPropertyValue(vsComposition, piMarkFontSize, 11.5);
    EXPECT_EQ(mark->GetPropertyValue(vsComposition, piMarkFontSize), TQVVariant(11.5));
    // The whole-point copy is rounded, 11.5 to 12, while the property goes on returning the exact
    // size.
    EXPECT_EQ(mark->Data().U8(MarkRec::FontSizeRounded), 12);
    mark->SetPropertyValue(vsComposition, piText, std::string("Allegro"));
    EXPECT_EQ(mark->GetPropertyValue(vsComposition, piText), TQVVariant(std::string("Allegro")));
    mark->SetBelow(vsAll);
    EXPECT_FALSE(mark->IsAbove(vsPart));
    // Changes the score view alone; the part view keeps the side it got from the call for all
    // views.
    mark->SetAbove(vsComposition);
    EXPECT_TRUE(mark->IsAbove(vsComposition));
    EXPECT_FALSE(mark->IsAbove(vsPart));
}

TEST(Mark, MarkFormsOfTheMusicHelpers) {
    auto key = NewMark(itKeySignature);
    key->SetValue(12); // two flats
    key->Data().SetU8(MarkRec::ViewFlags, 1);
    // Both outputs start with values that are not expected, so the call must really write them.
    int alteration = 9;
    bool major = true;
    GetKeyAccidental(*key, 2, alteration, major); // E
    EXPECT_EQ(alteration, -1);
    EXPECT_FALSE(major);
    // Two flats are B and E, so A at step 5 stays unaltered.
    EXPECT_FALSE(KeyHasAccidental(5, *key)); // A
    key->SetValue(FreeKey);
    // With the value FreeKey the accidentals come from the extra block instead of the count of
    // sharps or flats, so the word must be set before asking.
    key->ExtraBlock()[0] = (3 << 8) | 3; // F sharp
    EXPECT_TRUE(KeyHasAccidental(3, *key));

    auto volta = NewMark(itVolta);
    volta->SecondText = "1.-3.";
    EXPECT_EQ(VoltaMatches(*volta, 2), 0);
    // The full stops and the hyphen do not get in the way of finding 3 as the highest number.
    EXPECT_EQ(GetVoltaMaxNumber(*volta), 3);
    auto tuplet = NewMark(itTuplet);
    tuplet->SetValue(3);
    // Three notes in the time of two.
    EXPECT_EQ(GetTupletBase(*tuplet), 2);
    auto clef = NewMark(itClef);
    // A value past the table falls back to clef 0 instead of reading beyond its end.
    clef->SetValue(200); // out of the table: clef 0
    EXPECT_EQ(GetClefLineOffset(*clef), GetClefLineOffset(0, 0, 0));
}
