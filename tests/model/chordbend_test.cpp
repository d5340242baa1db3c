/*
 * Checks chord diagrams, chord symbols, bends and effects: how their accessors act at the edges of
 * a list, and what survives being written as a block and read back. Most tests build the item with
 * a null parent, so only its own data takes part; the one that needs a score first builds the
 * chain from score to measure. RoundTrip writes an item and reads it into a new one, and its
 * optional version makes the result that of an older file. Texts, string entries and segments are
 * compared separately from the fixed record in Data().
 */
#include <gtest/gtest.h>

#include "elementtest.h"
#include "model/bend.h"
#include "model/chord.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"

using namespace qv;
using namespace qvtest;

namespace {
constexpr auto vsC = TQVViewStyle::vsComposition;
}

TEST(Frame, NewDiagramAndItsAccessorsStayInsideTheLists) {
    TQVFrame frame(nullptr);
    EXPECT_EQ(frame.FretRowCount(), 5);
    EXPECT_EQ(frame.Data().U8(FrameRec::FretCount), 24);
    EXPECT_EQ(frame.FretFlags(), std::vector<uint8_t>(5, 0));
    EXPECT_TRUE(frame.StringEntries().empty());
    EXPECT_EQ(std::get<uint8_t>(frame.GetPropertyValue(vsC, piSize)), 0);
    // With no strings there is no row 0 to fall back on, so any index gives an entry of zeros.
    EXPECT_EQ(frame.GetStringEntry(3), (TQVFrame::TStringEntry{0, 0, 0}));

    // Growing from 5 to 7 rows must lengthen the flag list too: row 6 is writable only after this
    // call.
    frame.SetFretRowCount(7);
    frame.SetFretFlag(6, 1);
    frame.SetFretFlag(7, 1); // past the rows: ignored
    // A value unlike row 6's 1, so that the read of row 9 below can only have come from row 0.
    frame.SetFretFlag(0, 4);
    EXPECT_EQ(frame.GetFretFlag(6), 1);
    EXPECT_EQ(frame.GetFretFlag(9), 4); // out of range: row 0's
    EXPECT_EQ(frame.FretFlags().size(), 7u);

    frame.SetStringCount(6);
    // The setter takes fret, finger and then the third value, but the entry holds the finger last:
    // 3, 2, 0 is read back as {3, 0, 2}.
    frame.SetStringEntry(0, 3, 2, 0); // fret 3, finger 2
    frame.SetStringEntry(6, 9, 9, 9); // past the strings: ignored
    EXPECT_EQ(frame.GetStringEntry(0), (TQVFrame::TStringEntry{3, 0, 2}));
    EXPECT_EQ(frame.GetStringEntry(-1), (TQVFrame::TStringEntry{3, 0, 2}));
}

TEST(Frame, CopyAndBlockKeepChordFlagsAndStrings) {
    TQVFrame frame(nullptr);
    const uint8_t chord[] = {2, 0, 0x04, 0x20}; // E minor
    frame.SetChordData(chord);
    frame.SetStringCount(6);
    frame.SetFretRowCount(4);
    for (int i = 0; i < 6; ++i) frame.SetStringEntry(i, static_cast<uint8_t>(i), 1, 0);
    frame.SetFretFlag(2, 1);
    frame.Text = "Em";
    // Only the composition view is set. The part view can therefore show -24 below only if reading
    // version 1020 copied it there.
    frame.SetOffsetY(vsC, -24);

    TQVFrame copy(nullptr);
    copy.Assign(frame);
    const auto read = RoundTrip(frame);
    for (const TQVFrame* f : {&copy, read.get()}) {
        ASSERT_TRUE(f->ChordData());
        EXPECT_EQ(*f->ChordData(), TQVChordRecord(chord, chord + 4));
        EXPECT_EQ(f->FretFlags(), frame.FretFlags());
        EXPECT_EQ(f->StringEntries(), frame.StringEntries());
        EXPECT_EQ(f->Text, "Em");
        EXPECT_EQ(f->Data(), frame.Data());
    }
    // Version 1020 copies the score offsets to the part views.
    EXPECT_EQ(RoundTrip(frame, 1020)->GetOffsetY(TQVViewStyle::vsPart), -24);

    // A record announcing more strings than the block holds ends the block
    // without reading past it.
    std::vector<uint8_t> bytes = BlockBytes(frame);
    // Eight bytes precede the record: 4 at the head of the block, 2 for the section count and 2
    // for the record's length. The block still holds 6 entries while the count now says 200; the
    // list must come out 200 long, so that the count and the list agree.
    bytes[6 + 2 + FrameRec::StringCount] = 200;
    const auto damaged = ReadItem<TQVFrame>(itChordFrame, bytes);
    EXPECT_EQ(damaged->StringCount(), 200);
    EXPECT_EQ(damaged->StringEntries().size(), 200u);
}

TEST(Chord, SegmentsChordRecordAndFontNameSurviveTheBlockAndCopies) {
    TQVChord chord(nullptr);
    EXPECT_EQ(std::get<uint8_t>(chord.GetPropertyValue(vsC, piSize)), 100);
    // A stored 0 stands for the default, so the property reads 100 although the record holds 0.
    chord.Data().SetU8(ChordRec::SizePercent, 0);
    EXPECT_EQ(std::get<uint8_t>(chord.GetPropertyValue(vsC, piSize)), 100);
    chord.FontName = "Liberation Sans";
    const uint8_t bytes[] = {2, 1, 0x00, 0x32, 0x04, 0xFF}; // C maj / E, one byte too many
    chord.SetChordData(bytes);
    ASSERT_TRUE(chord.ChordData());
    EXPECT_EQ(chord.ChordData()->size(), 5u);
    // Assigned after SetChordData, because that call can replace the segments when a score
    // supplies them. The last segment has different values for Style (2), Anchor (1) and Level
    // (-2), so two fields swapped in the block would show.
    chord.Segments = {{0, 0, 0, 0, "C"}, {0, 0, 0, 1, "maj"}, {0, 2, 1, -2, "/E"}};
    // The property value and the stored bits differ: 2 appears in the view flags as 0x08.
    chord.SetPropertyValue(vsC, piBrackets, uint32_t{2});
    EXPECT_EQ(chord.Data().U8(ChordRec::ViewFlags), 0x08);

    const auto copy = RoundTrip(chord);
    EXPECT_EQ(copy->FontName, chord.FontName);
    // Compared with the source's record, not with the array above, which has 6 bytes where the
    // record kept 5.
    EXPECT_EQ(*copy->ChordData(), *chord.ChordData());
    ASSERT_EQ(copy->Segments.size(), 3u);
    EXPECT_EQ(copy->Segments[2].Text, "/E");
    EXPECT_EQ(copy->Segments[2].Level, -2);
    EXPECT_EQ(copy->Segments[2].Style, 2);
    EXPECT_EQ(copy->Segments[2].Anchor, 1);

    // A copy is drawn like its source: the format bytes go with the texts.
    TQVChord assigned(nullptr);
    assigned.Assign(chord);
    ASSERT_EQ(assigned.Segments.size(), 3u);
    EXPECT_EQ(assigned.Segments[1].Level, 1);

    // Without a chord record the section is written as length 0.
    TQVChord empty(nullptr);
    EXPECT_FALSE(RoundTrip(empty)->ChordData());
}

// The chord reaches the handler through its parents, so it must hang below a measure of this
// score, and the handler must be set before SetChordData. One change of the chord asks exactly
// once, and the list the handler fills becomes the segments: a first byte of 0 gives "N.C.".
TEST(Chord, SettingTheChordAsksTheScoreForTheSegments) {
    TQVScore score;
    TQVPiece* piece = score.AddPiece();
    auto* part = new TQVPart(piece);
    auto* measure = new TQVMeasure(part);
    int asked = 0;
    score.GetChordText = [&](TQVObject* sender, const TQVChordRecord& data, TQVChordTokenList& list) {
        ++asked;
        list.clear();
        list.push_back({0, 0, 0, 0, data[0] == 0 ? "N.C." : "X"});
    };
    auto* chord = static_cast<TQVChord*>(CreateItem(itChordSymbol, measure));
    const uint8_t none[] = {0, 0};
    chord->SetChordData(none);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(chord->Segments.size(), 1u);
    EXPECT_EQ(chord->Segments[0].Text, "N.C.");
}

TEST(Bend, DefaultShapeSetsTheSegmentsOfItsKind) {
    struct TCase {
        uint8_t Kind;
        int16_t S1, S2, S3;
    };
    // A 7 means the segment keeps the value set beforehand, an 80 that the default shape wrote it.
    // Kind 3, for example, sets the first two and leaves the third; kind 0 changes none.
    const TCase cases[] = {{0, 7, 7, 7}, {1, 80, 7, 7}, {2, 7, 80, 7}, {3, 80, 80, 7}, {4, 7, 80, 80}, {5, 80, 80, 80}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        TQVBend bend(nullptr);
        bend.Data().SetU8(BendRec::Kind, c.Kind);
        for (int s = 1; s <= 3; ++s) bend.SetSegment(s, TQVViewStyle::vsAll, 7);
        bend.SetDefaultShape();
        for (auto vs : {vsC, TQVViewStyle::vsPart}) {
            EXPECT_EQ(bend.GetSegment(1, vs), c.S1);
            EXPECT_EQ(bend.GetSegment(2, vs), c.S2);
            EXPECT_EQ(bend.GetSegment(3, vs), c.S3);
        }
        // The height is 160 for every kind, even kind 0, whose segments all stay at 7.
        EXPECT_EQ(bend.Height(), 160);
    }
}

TEST(Bend, BlockKeepsBothTextsAndOldVersionsCopyTheOffsets) {
    TQVBend bend(nullptr);
    bend.Text = "full";
    bend.SecondText = "1/2";
    bend.SetOffsetX(vsC, 12);
    bend.Data().SetI16(BendRec::Third, 5);
    const auto copy = RoundTrip(bend);
    EXPECT_EQ(copy->Text, "full");
    EXPECT_EQ(copy->SecondText, "1/2");
    // The current version keeps the views apart: the part offset was never set and stays 0.
    // Version 1000 below fills it with the composition's 12, and PartThird with the 5 from Third.
    EXPECT_EQ(copy->GetOffsetX(TQVViewStyle::vsPart), 0);
    const auto old = RoundTrip(bend, 1000);
    EXPECT_EQ(old->GetOffsetX(TQVViewStyle::vsPart), 12);
    EXPECT_EQ(old->Data().I16(BendRec::PartThird), 5);
}

TEST(Effect, VelocityIsTheOwnOneWhenSet) {
    TQVEffect effect(nullptr);
    EXPECT_EQ(effect.GetVelocity(), 64);
    effect.SetVelocity(100);
    EXPECT_EQ(effect.GetVelocity(), 100);
    // 0 means "not set", so it brings back the default 64 instead of a silent velocity.
    effect.SetVelocity(0);
    EXPECT_EQ(effect.GetVelocity(), 64);
    effect.Data().SetU8(EffectRec::Pitch, 0x52);
    // The 4-byte head, the section count, the record's length and an 11-byte record: 19 bytes with
    // nothing after the record.
    EXPECT_EQ(BlockBytes(effect).size(), 4u + 2 + 2 + 11);
    EXPECT_EQ(RoundTrip(effect)->Data(), effect.Data());
}
