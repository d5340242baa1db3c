#include <gtest/gtest.h>

#include "elementtest.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/staff.h"
#include "testitems.h"

using namespace qv;
using namespace qvtest;

namespace {

// A start note with a given stem direction, in the staff-and-voice byte of a note.
class TStemNote : public TTestItem, public TQVStemSource {
public:
    explicit TStemNote(TQVObject* owner) : TTestItem(owner, 40) {}
    // The view style is ignored, so the stem points the same way in every view and a case needs
    // only one flag.
    bool IsStemUp(TQVViewStyle) const override { return StemUp; }
    // Set after creation, because the registered factory passes nothing but the owner.
    bool StemUp = true;
};

constexpr auto LigaLyricVsC = TQVViewStyle::vsComposition;

} // namespace

TEST(Liga, DefaultOffsetsFollowPlacementTieStemAndStaffLines) {
    struct TCase {
        uint8_t Flags;  // score flags of the slur
        bool StemUp;
        int StaffLines;
        // Expected horizontal offsets after the defaults are set. Staff lines matter for a tie
        // with an upward curve: 32 on five lines becomes 16 on one.
        int16_t Start, End;
    };
    const TCase cases[] = {
        {0x04, false, 1, 32, -32},  // placement kind 1, whatever the staff
        {0x08, true, 5, 32, -32},   // placement kind 2
        {0x10, true, 1, 16, 16},    // tie, curve up, stem up, one line
        {0x10, true, 5, 32, 32},    // the same on five lines
        {0x11, false, 5, -32, -32}, // tie, curve down, stem down
        {0x11, true, 5, 0, 0},      // tie, curve down, stem up
        {0x20, true, 5, 32, 32},    // stem-side bit acts like the tie bit
        {0x00, true, 5, 32, 0},     // slur up over a stem-up note
        {0x00, false, 5, 0, 0},     // slur up, stem down
        {0x01, true, 1, 0, -16},    // slur down on one line
    };
    TQVScore score;
    TQVPiece* piece = score.AddPiece();
    auto* part = new TQVPart(piece);
    auto* staff = new TQVStaff(part);
    auto* measure = new TQVMeasure(part);
    ScopedItemClass noteClass(itNote, 40);
    // This must follow the scoped class above, as the later registration is the one that has to
    // answer CreateItem. The static_cast to TStemNote in the loop relies on it.
    RegisterItemClass({itNote}, [](TQVObject* owner) { return new TStemNote(owner); });
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << int(c.Flags) << " lines " << c.StaffLines);
        // The staff is shared by all cases, so its line count is written anew for each one before
        // any offsets are computed.
        staff->Data().SetU8(StaffRec::LineCount, static_cast<uint8_t>(c.StaffLines));
        auto* note = static_cast<TStemNote*>(CreateItem(itNote, measure));
        note->StemUp = c.StemUp;
        note->Data().SetU8(NoteRec::VoiceCode, 0x00); // staff 0, voice 0
        auto* liga = static_cast<TQVLiga*>(CreateItem(itLiga, note));
        liga->Data().SetU8(LigaRec::Flags, c.Flags);
        // The 99 is a value no case expects. Rows with an end of 0 therefore pass only if
        // SetDefaultOffsets really writes the zero, and not because the field was never touched.
        liga->SetEndX(LigaLyricVsC, 99);
        liga->SetDefaultOffsets(LigaLyricVsC);
        EXPECT_EQ(liga->GetStartX(LigaLyricVsC), c.Start);
        EXPECT_EQ(liga->GetEndX(LigaLyricVsC), c.End);
        delete note;
    }
}

TEST(Liga, ViewCopiesAndOldVersionsGiveThePartViewsTheScoreGeometry) {
    TQVLiga liga(nullptr);
    // Tablature keeps its own end offset: this write leaves the score and part views at 0, and the
    // later write to all views leaves the tablature value at 5.
    liga.SetEndX(TQVViewStyle::vsTab, 5);
    EXPECT_EQ(liga.GetEndX(TQVViewStyle::vsTab), 5);
    EXPECT_EQ(liga.GetEndX(LigaLyricVsC), 0);
    EXPECT_EQ(liga.GetEndX(TQVViewStyle::vsPart), 0);
    liga.SetEndX(TQVViewStyle::vsAll, 7);
    EXPECT_EQ(liga.GetEndX(LigaLyricVsC), 7);
    EXPECT_EQ(liga.GetEndX(TQVViewStyle::vsVoice), 7);
    EXPECT_EQ(liga.GetEndX(TQVViewStyle::vsTab), 5);
    // Control points have no tablature copy.
    liga.SetControl1Y(TQVViewStyle::vsTab, -12);
    EXPECT_EQ(liga.GetControl1Y(LigaLyricVsC), -12);

    // Only the score view is written here, so the part view still holds its defaults. Version 1020
    // must replace them on reading, while version 1033 must return the record byte for byte.
    liga.SetStartY(LigaLyricVsC, 40);
    liga.SetControl2X(LigaLyricVsC, 11);
    liga.SetCurveDown(LigaLyricVsC);
    EXPECT_FALSE(liga.IsCurveUp(LigaLyricVsC));
    EXPECT_TRUE(liga.IsCurveUp(TQVViewStyle::vsPart));
    const auto old = RoundTrip(liga, 1020);
    EXPECT_EQ(old->GetStartY(TQVViewStyle::vsPart), 40);
    EXPECT_EQ(old->GetControl2X(TQVViewStyle::vsPart), 11);
    EXPECT_FALSE(old->IsCurveUp(TQVViewStyle::vsPart));
    EXPECT_EQ(old->GetEndX(TQVViewStyle::vsTab), 5); // tablature copy left alone
    const auto current = RoundTrip(liga, 1033);
    EXPECT_EQ(current->GetStartY(TQVViewStyle::vsPart), 0);
    EXPECT_EQ(current->Data(), liga.Data());

    // Properties: the upwards id reads the opposite of the down bit.
    EXPECT_EQ(std::get<bool>(liga.GetPropertyValue(LigaLyricVsC, piUpwards)), false);
    liga.SetPropertyValue(LigaLyricVsC, piUpwards, true);
    EXPECT_TRUE(liga.IsCurveUp(LigaLyricVsC));
    // The stem side has two bits, 5 and 6 of the flags. Of the value 6 (binary 110) the low two
    // bits are kept, which gives 2 and the flag byte 0x40. Mask 0x9F covers all other bits, so it
    // also catches a third bit spilling into 0x80.
    liga.SetPropertyValue(LigaLyricVsC, piStemSide, uint32_t{6});
    EXPECT_EQ(std::get<uint32_t>(liga.GetPropertyValue(LigaLyricVsC, piStemSide)), 2u);
    EXPECT_EQ(liga.Data().U8(LigaRec::Flags) & 0x9F, 0);
}

TEST(Lyric, NewLyricDefaultsAndProperties) {
    TQVLyric lyric(nullptr);
    EXPECT_EQ(lyric.Data().I32(LyricRec::BackColor), 0xFFFFFF);
    EXPECT_EQ(lyric.Data().U8(LyricRec::BackSwitch), 1);
    EXPECT_EQ(lyric.Data().U8(LyricRec::Remeasure), 1);
    EXPECT_EQ(std::get<uint32_t>(lyric.GetPropertyValue(LigaLyricVsC, piVerse)), 1u);
    // The verse is stored from 0 but read from 1: 3 is stored as 2, and 0 is raised to the first
    // verse instead of wrapping below zero.
    lyric.SetPropertyValue(LigaLyricVsC, piVerse, uint32_t{0});
    EXPECT_EQ(lyric.Data().U8(LyricRec::Verse), 0);
    EXPECT_EQ(std::get<uint32_t>(lyric.GetPropertyValue(LigaLyricVsC, piVerse)), 1u);
    lyric.SetPropertyValue(LigaLyricVsC, piVerse, uint32_t{3});
    EXPECT_EQ(lyric.Data().U8(LyricRec::Verse), 2);

    // The font size clears the caches; a negative size is stored as 0.
    lyric.Data().SetU16(LyricRec::WidthCache, 50);
    // Both caches get nonzero values first, otherwise the zeros expected after the size change
    // would show nothing.
    lyric.Data().SetU16(LyricRec::HeightCache, 20);
    lyric.SetPropertyValue(LigaLyricVsC, piFontSize, 10.5);
    EXPECT_EQ(lyric.FontSize(), 10.5f);
    // The byte keeps only whole points, 10 for 10.5, while the exact size is read from a separate
    // value.
    EXPECT_EQ(lyric.Data().U8(LyricRec::FontSizeByte), 10);
    EXPECT_EQ(lyric.Data().U16(LyricRec::WidthCache), 0);
    EXPECT_EQ(lyric.Data().U16(LyricRec::HeightCache), 0);
    lyric.SetPropertyValue(LigaLyricVsC, piFontSize, -3.0);
    EXPECT_EQ(lyric.FontSize(), 0.0f);

    // Bound to its voice: bits 4-5 of the part-view flags = 2.
    lyric.SetPropertyValue(LigaLyricVsC, piVoiceBound, uint8_t{1});
    EXPECT_EQ(lyric.Data().U8(LyricRec::PartViewFlags) & 0x30, 0x20);
    EXPECT_EQ(std::get<uint8_t>(lyric.GetPropertyValue(LigaLyricVsC, piVoiceBound)), 1);
    // A value other than 1 does not count as bound here: 3 sets the two bits back to 0 instead of
    // leaving the earlier 0x20.
    lyric.SetPropertyValue(LigaLyricVsC, piVoiceBound, uint8_t{3});
    EXPECT_EQ(lyric.Data().U8(LyricRec::PartViewFlags) & 0x30, 0);

    // The nibbles of offset 34.
    lyric.SetPropertyValue(LigaLyricVsC, piPlacementLow, uint8_t{0x1F});
    lyric.SetPropertyValue(LigaLyricVsC, piPlacementHigh, uint32_t{5});
    // From 0x1F only the low nibble F is taken, and 5 goes to the upper nibble as 0x50, which
    // together make 0x5F.
    EXPECT_EQ(lyric.Data().U8(LyricRec::Nibbles), 0x5F);

    std::vector<int> ids;
    lyric.GetPropertyIds(ids);
    // The vectors are compared element by element, so the order of the ids is fixed as well as
    // their presence.
    EXPECT_EQ(ids, (std::vector<int>{piOffsetX,    piOffsetY,   piTextAlign,     piLength,      piText,
                                     piFontSize,   piBold,      piItalic,        piUnderline,   piStrikeOut,
                                     piSmoothText, piDrawFlags, piPlacementHigh, piVoiceBound,  piBackSwitch,
                                     piBackColor,  piVerse,     piBlockFlag,     piNumberShown, piColor,
                                     piHidden}));
}

TEST(Lyric, PartNamesGoBackToTheSystemStart) {
    for (uint8_t type : {itLyric, itPartName}) {
        std::unique_ptr<TQVItem> item(CreateItem(type, nullptr));
        auto& lyric = static_cast<TQVLyric&>(*item);
        // Both types get the same offset in all views before the text. The plain lyric shows that
        // setting a text does not by itself move an item, as it stays at 80.
        lyric.SetOffsetX(TQVViewStyle::vsAll, 80);
        lyric.SetPropertyValue(LigaLyricVsC, piText, std::string("Violin"));
        const int16_t expected = type == itPartName ? 0 : 80;
        EXPECT_EQ(lyric.GetOffsetX(LigaLyricVsC), expected);
        EXPECT_EQ(lyric.GetOffsetX(TQVViewStyle::vsPart), expected);
        EXPECT_EQ(lyric.Text, "Violin");
    }
}

TEST(Lyric, BlockKeepsLinesAndActionAndReadsOlderAndNewerLayouts) {
    TQVLyric lyric(nullptr);
    lyric.SetType(34);
    lyric.Text = "D.C. al Fine";
    lyric.Lines = {"second verse", "dritte Strophe \xC3\xA4"};
    lyric.Action = TQVLyricAction{4, 2, 3, "Coda"};
    lyric.SetOffsetX(LigaLyricVsC, -16);
    lyric.Data().SetU8(LyricRec::ViewFlags, 0x81);
    // Cleared on purpose: the 1 expected in the copy can then come only from loading, not from the
    // saved byte.
    lyric.Data().SetU8(LyricRec::Remeasure, 0);
    const auto copy = RoundTrip(lyric);
    EXPECT_EQ(copy->ItemType(), itExpression);
    EXPECT_EQ(copy->Text, lyric.Text);
    EXPECT_EQ(copy->Lines, lyric.Lines);
    ASSERT_TRUE(copy->Action);
    EXPECT_EQ(*copy->Action, *lyric.Action);
    EXPECT_EQ(copy->Data().U8(LyricRec::Remeasure), 1); // measured again after every read

    // Version 1020: the hidden bit goes, the part views get the score values.
    const auto old = RoundTrip(lyric, 1020);
    EXPECT_EQ(old->Data().U8(LyricRec::ViewFlags), 0x01);
    EXPECT_EQ(old->GetOffsetX(TQVViewStyle::vsPart), -16);
    EXPECT_EQ(old->Data().U8(LyricRec::PartViewFlags), 0x01);

    // Section count 2: the text stays as it was.
    std::vector<uint8_t> bytes = BlockBytes(lyric);
    // Byte 4 holds the section count. With 2, the reader takes the record and the lines and leaves
    // out text and action, although their bytes are still in the block. It must then skip to the
    // end of the block, which the position check confirms.
    bytes[4] = 2;
    TQVMemoryStream stream(bytes);
    TQVLyric target(nullptr);
    // A text set beforehand tells a field left alone from one that was emptied.
    target.Text = "kept";
    target.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(target.Text, "kept");
    EXPECT_EQ(target.Lines, lyric.Lines);
    EXPECT_FALSE(target.Action);

    // An action record of 9 bytes from a newer writer: the first 7 are taken.
    TQVMemoryStream body;
    TQVLyric plain(nullptr);
    TQVMemoryStream plainBlock;
    plain.SaveToStream(plainBlock);
    body.WriteU16(LyricRec::Size);
    body.WriteBuffer(plain.Data().Data(), LyricRec::Size);
    body.WriteU16(0);           // no lines
    body.WriteU16(2);           // text "ok"
    body.WriteBytes({'o', 'k'});
    body.WriteU16(9);
    // The kind is byte 0 and the pass count starts at byte 3. If the two 0xEE bytes were not
    // skipped, they would be taken for the length of the target name, 0xEEEE instead of 1.
    body.WriteBytes({5, 1, 0, 2, 0, 0, 0, 0xEE, 0xEE});
    body.WriteU16(1);
    body.WriteBytes({'A'});
    // The four sections are the record, the lines, the text, and the action with its target name.
    const auto longer = ReadItem<TQVLyric>(itExpression, MakeBlock(4, body.Data()));
    ASSERT_TRUE(longer->Action);
    EXPECT_EQ(longer->Action->Kind, 5);
    EXPECT_EQ(longer->Action->PassCount, 2);
    EXPECT_EQ(longer->Action->TargetName, "A");
    EXPECT_EQ(longer->Text, "ok");
}

TEST(Lyric, FontSizeComesFromTheByteOfOldRecords) {
    TQVLyric lyric(nullptr);
    // Only the whole-point byte is written, past the font size property, so the 12.0 of the copy
    // has to be derived from it on reading.
    lyric.Data().SetU8(LyricRec::FontSizeByte, 12);
    const auto copy = RoundTrip(lyric);
    EXPECT_EQ(copy->FontSize(), 12.0f);
}
