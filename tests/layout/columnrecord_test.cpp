/*
 * Checks how a column's layout record is prepared and finished: its length, time signature, start
 * tick, tempo, merged rests and what it takes over from the column before. The tests build a small
 * tree, write raw fields into the piece, columns or items, and run the preparation through one
 * helper that selects the column first. A record builds on the one before it, so columns are
 * prepared from left to right. Between two steps a test often writes into the earlier record by
 * hand, in place of what laying out its marks would have left there.
 */
#include "layout/columnrecord.h"

#include "layout/columnframe.h"
#include "layout/columnhelpers.h"
#include "layouttree.h"
#include "model/column.h"
#include "model/itemtypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace qv;
using qvtest::LayoutTree;

// The value packs the beats in the high byte and the beat note in the low byte, so 0x0608 is 6/8.
// It goes into the column's own field; no time-signature mark is created.
void SetTimeSignature(LayoutTree& tree, int column, uint16_t value) {
    tree.piece->GetColumn(column)->Data().SetU16(ColumnRec::TimeSignature, value);
}

// Every measure column of the tree in 4/4.
void ColumnRecordFourFour(LayoutTree& tree) {
    // Without this the first column, having neither a pick-up nor its own time signature, would be
    // a free measure measured by its contents: 1 tick when empty.
    for (int c = 0; c < tree.piece->GetColumnCount(); ++c)
        SetTimeSignature(tree, c, 0x0404);
}

// UseColumn has to come first, since the preparation works on the column the context points to.
// Tests keep the returned reference while they prepare other columns or the same one again, so a
// record must stay at its address.
TQVColumnLayout& Prepare(LayoutTree& tree, int column) {
    tree.UseColumn(column);
    PrepareColumnLayout(tree.ctx);
    return *tree.ctx.Column;
}

// Length is beats * 512 / beat note, and half as much again when dotted: 2/4 gives 256, dotted
// 384. The result is held to 1..65535. 0xFF02 would just fit at 65280; only the dot takes it to
// 97920 and over the limit.
TEST(TimeSignatureLength, BeatsTimes512ByTheBeatNoteHeldToWhatTheRecordHolds) {
    struct Case {
        uint16_t value;
        bool dotted;
        uint16_t length;
    };
    const Case cases[] = {
        {0x0404, false, 512},   {0x0304, false, 384},    {0x0608, false, 384},
        {0x0204, true, 384},    {0x0400, false, 2048},   // a beat note of 0 divides by 1
        {0x0004, false, 1},                              // no beats: still 1 tick long
        {0x0000, false, 1},     {0xFF01, false, 0xFFFF}, // 255 whole notes overflow 16 bits
        {0xFF02, true, 0xFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeSignatureLength(c.value, c.dotted), c.length) << std::hex << c.value << " " << c.dotted;
}

// A quarter has 128 ticks, so at 120 a tick lasts 60000 / (120 * 128) = 3.90625 ms. Tempos below 1
// count as 1, which keeps the division finite.
TEST(TickMsAt, SixtyThousandByTempoTimes128NeverFromATempoOfZero) {
    EXPECT_DOUBLE_EQ(TickMsAt(120), 3.90625);
    EXPECT_DOUBLE_EQ(TickMsAt(60), 7.8125);
    EXPECT_DOUBLE_EQ(TickMsAt(0), TickMsAt(1));
    EXPECT_DOUBLE_EQ(TickMsAt(-20), TickMsAt(1));
    EXPECT_TRUE(std::isfinite(TickMsAt(0)));
}

// The pick-up of 3/4 sets only the first column's own length, 3 * 512 / 4 = 384. The running
// signature stays 4/4, so the second column starts at tick 384 and is 512 long.
TEST(PrepareColumnLayout, APickUpThenTheRunningFourFour) {
    LayoutTree tree(1, {0, 0});
    tree.piece->Data().SetU16(PieceRec::Pickup, 0x0304);
    TQVColumnLayout& first = Prepare(tree, 0);
    EXPECT_EQ(first.Length, 384);
    EXPECT_EQ(first.TimeSignature, 0x0304);
    EXPECT_EQ(first.RunningTimeSignature, 0x0404);
    EXPECT_EQ(first.RunningLength, 512);
    EXPECT_EQ(first.StartTick, 0u);
    EXPECT_EQ(first.MeasureNumber, 1);
    // One entry more than the 384 ticks, because the tick at the column's end needs a place too.
    EXPECT_GE(first.TickX.size(), 385u);
    EXPECT_GE(first.TickWork.size(), 385u);
    EXPECT_GE(first.TickCapacity, 384);

    TQVColumnLayout& second = Prepare(tree, 1);
    EXPECT_EQ(second.Length, 512);
    EXPECT_EQ(second.TimeSignature, 0x0404);
    EXPECT_EQ(second.StartTick, 384u);
    EXPECT_EQ(second.MeasureNumber, 2);
}

// A pick-up counts only when both of its bytes are set. Taken as one, 0x0300 would give 3 * 512 =
// 1536 ticks instead of the 384 of the column's own 6/8. That own signature does not alter the
// running one.
TEST(PrepareColumnLayout, TheFirstColumnsOwnTimeSignatureWithoutAPickUp) {
    LayoutTree tree(1, {0});
    SetTimeSignature(tree, 0, 0x0608);
    tree.piece->Data().SetU16(PieceRec::Pickup, 0x0300); // one byte 0: no pick-up
    TQVColumnLayout& first = Prepare(tree, 0);
    EXPECT_EQ(first.Length, 384);
    EXPECT_EQ(first.TimeSignature, 0x0608);
    EXPECT_EQ(first.RunningTimeSignature, 0x0404);
}

TEST(PrepareColumnLayout, AColumnWithoutItsOwnTimeSignatureTakesTheRunningOne) {
    LayoutTree tree(1, {0, 0, 0, 0});
    SetTimeSignature(tree, 0, 0x0608);
    TQVColumnLayout& first = Prepare(tree, 0);
    // What a 6/8 time-signature mark of the column leaves running.
    first.RunningTimeSignature = 0x0608;
    // Signature and length are set together, 6 * 512 / 8 = 384, as the following columns take over
    // both.
    first.RunningLength = 384;

    TQVColumnLayout& second = Prepare(tree, 1);
    EXPECT_EQ(second.Length, 384);
    EXPECT_EQ(second.TimeSignature, 0x0608);
    EXPECT_EQ(second.StartTick, 384u);

    // A column's own 2/4 counts for that column only.
    SetTimeSignature(tree, 2, 0x0204);
    TQVColumnLayout& third = Prepare(tree, 2);
    EXPECT_EQ(third.Length, 256);
    EXPECT_EQ(third.TimeSignature, 0x0204);
    EXPECT_EQ(third.RunningLength, 384);
    // The running 6/8 passed through the third column untouched, so the fourth falls back to it.
    // Its start tick is the sum of the three lengths before it, 1024.
    TQVColumnLayout& fourth = Prepare(tree, 3);
    EXPECT_EQ(fourth.Length, 384);
    EXPECT_EQ(fourth.StartTick, 384u + 384u + 256u);
}

// A column is merged when the countdown it finds in the previous record is above 0, and it stores
// that countdown less one. So the column that reaches 0 is still merged, the next is not, and the
// count stays at 0 rather than wrapping.
TEST(PrepareColumnLayout, AMultiMeasureRestMergesTheFollowingColumnsWhileItCountsDown) {
    LayoutTree tree(1, {0, 0, 0, 0, 0});
    ColumnRecordFourFour(tree);
    Prepare(tree, 0).MergeCountdown = 3; // as the part's multi-measure rest of 4 measures sets it
    const struct {
        uint16_t countdown;
        bool merged;
    } expected[] = {{2, true}, {1, true}, {0, false}, {0, false}};
    for (int c = 1; c <= 4; ++c) {
        TQVColumnLayout& column = Prepare(tree, c);
        EXPECT_EQ(column.MergeCountdown, expected[c - 1].countdown) << c;
        EXPECT_EQ(column.Merged, expected[c - 1].merged) << c;
    }
}

// The length is the latest end of any note, rest, tuplet or beat repeat, and at least 1 tick. A
// note and a rest end at 128 + 256 = 384. The clef at tick 700 has no duration and leaves the
// length at 1.
TEST(PrepareColumnLayout, AFreeMeasureTakesItsLengthFromItsContents) {
    struct Case {
        const char* what;
        std::function<void(LayoutTree&, TQVMeasure*)> fill;
        uint16_t length;
    };
    const Case cases[] = {
        {"empty", [](LayoutTree&, TQVMeasure*) {}, 1},
        {"note and rest",
         [](LayoutTree& t, TQVMeasure* m) {
             t.Note(m, 0, 0, 0, 128);
             TQVItem* rest = t.Rest(m, 128, 0);
             rest->Data().SetU16(RestRec::Duration, 256);
             rest->Data().SetU16(RestRec::Length, 256);
         },
         384},
        {"dotted note ends after its dot",
         [](LayoutTree& t, TQVMeasure* m) { t.Note(m, 0, 0, 0, 192)->Data().SetU16(NoteRec::Duration, 128); },
         192},
        {"tuplet of three eighths",
         [](LayoutTree& t, TQVMeasure* m) {
             // Three eighths of 64 ticks sound in the time of two, so the tuplet takes 128 ticks
             // from tick 64 and ends at 192, not at 256.
             TQVMark* tuplet = t.Mark(itTuplet, m, 64, 3);
             tuplet->SetValueWord(64);
         },
         64 + 128},
        {"beat repeat", [](LayoutTree& t, TQVMeasure* m) { t.Mark(itBeatRepeat, m, 100)->SetValueWord(300); },
         400},
        {"a clef does not count", [](LayoutTree& t, TQVMeasure* m) { t.Mark(itClef, m, 700); }, 1},
    };
    for (const Case& c : cases) {
        LayoutTree tree(2, {0});
        // The contents go into the second part while the first stays empty, so a length read from
        // the first part alone would fail.
        c.fill(tree, tree.Measure(1, 0));
        EXPECT_EQ(Prepare(tree, 0).Length, c.length) << c.what;
        EXPECT_EQ(tree.ctx.Column->TimeSignature, 0) << c.what;
    }
}

TEST(PrepareColumnLayout, CarriesKeysClefsSwingAndNumbersFromThePreviousColumn) {
    LayoutTree tree(1, {0, 0});
    ColumnRecordFourFour(tree);
    TQVColumnLayout& first = Prepare(tree, 0);
    // These items belong to no model item; they only serve as distinct pointers to compare after
    // the carry.
    TQVCalcItem* key1 = NewCalcItem(tree.ctx, nullptr, true, false);
    TQVCalcItem* key2 = NewCalcItem(tree.ctx, nullptr, true, false);
    TQVCalcItem* clef = NewCalcItem(tree.ctx, nullptr, true, false);
    TQVCalcItem* lines1 = NewCalcItem(tree.ctx, nullptr, true, false);
    TQVCalcItem* lines2 = NewCalcItem(tree.ctx, nullptr, true, false);
    TQVCalcItem* accolade = NewCalcItem(tree.ctx, nullptr, true, false);
    TQVMark* keyMark = tree.Mark(itKeySignature, tree.Measure(0, 0));
    TQVMark* swingOn = tree.Mark(itSwing, tree.piece->GetColumn(0), 0, 1);
    // With two key items in the column, only the last is in force at its end, so key2 alone is
    // carried. The line-count items follow the same rule.
    first.Parts[0].KeyItems = {key1, key2};
    first.Parts[0].KeyMark = keyMark;
    first.Parts[0].PartSignItems = {accolade};
    first.Parts[0].Staves[0].ClefItem = clef;
    first.Parts[0].Staves[0].Carried = 1;
    // Done and Flags describe work on one column and must be cleared in the next, unlike Carried
    // just above.
    first.Parts[0].Staves[0].Done = 1;
    first.Parts[0].Staves[0].Flags = 1;
    first.Parts[0].Staves[0].LineCountItems = {lines1, lines2};
    first.SwingMarks = {swingOn};
    first.MeasureNumber = 5;
    first.ExtraMeasures = 2;
    first.RehearsalNumber = 4;
    first.Tempo = 90;
    first.TickMs = TickMsAt(90);

    TQVColumnLayout& second = Prepare(tree, 1);
    const TQVPartLayout& part = second.Parts[0];
    EXPECT_EQ(part.StartKeyItem, key2);
    EXPECT_EQ(part.KeyItems, std::vector<TQVCalcItem*>{key2});
    EXPECT_EQ(part.KeyMark, keyMark);
    EXPECT_EQ(part.PartSignItems, std::vector<TQVCalcItem*>{accolade});
    EXPECT_EQ(part.HasPartSigns, 0);
    const TQVStaffLayout& staff = part.Staves[0];
    EXPECT_EQ(staff.ClefItem, clef);
    EXPECT_EQ(staff.ClefItems, std::vector<TQVCalcItem*>{clef});
    EXPECT_EQ(staff.Carried, 1);
    EXPECT_EQ(staff.Done, 0);
    EXPECT_EQ(staff.Flags, 0);
    EXPECT_EQ(staff.LineCountItems, std::vector<TQVCalcItem*>{lines2});
    EXPECT_EQ(second.SwingMarks, std::vector<TQVItem*>{swingOn});
    // The number goes up by one for the column itself and by the previous column's ExtraMeasures:
    // 5 + 1 + 2 = 8.
    EXPECT_EQ(second.MeasureNumber, 5 + 1 + 2);
    EXPECT_EQ(second.RehearsalNumber, 4);
    EXPECT_EQ(second.Tempo, 90);
    EXPECT_DOUBLE_EQ(second.TickMs, TickMsAt(90));

    // A switched-off last swing mark ends the swing; without key items the
    // start key is carried on.
    TQVMark* swingOff = tree.Mark(itSwing, tree.piece->GetColumn(0), 0, 0);
    first.SwingMarks = {swingOn, swingOff};
    first.Parts[0].KeyItems.clear();
    first.Parts[0].StartKeyItem = key1;
    // Prepares the same record again, so the swing mark and key items it held from the first round
    // have to be replaced, not added to.
    Prepare(tree, 1);
    EXPECT_TRUE(second.SwingMarks.empty());
    EXPECT_EQ(second.Parts[0].StartKeyItem, key1);
}

// Span counts further columns for a volta but ticks from the column's start for other items. With
// 512 ticks to a column, 600 reaches the second and 500 does not. The third starts at tick 1024,
// past them all, the octave line's 768 included.
TEST(PrepareColumnLayout, KeepsOnlyTheSpanningAndLongItemsThatStillReachTheColumn) {
    LayoutTree tree(1, {0, 0, 0});
    ColumnRecordFourFour(tree);
    TQVColumnLayout& first = Prepare(tree, 0);
    TQVMark* volta = tree.Mark(itVolta, tree.piece->GetColumn(0));
    TQVCalcItem* voltaItem = NewCalcItem(tree.ctx, volta, true, false);
    voltaItem->Span = 1; // one more column
    TQVCalcItem* reaching = NewCalcItem(tree.ctx, nullptr, true, false);
    reaching->Span = 600; // ticks from the column's start
    TQVCalcItem* ending = NewCalcItem(tree.ctx, nullptr, true, false);
    ending->Span = 500;
    first.SpanningItems = {voltaItem, reaching, ending};
    TQVMark* octave = tree.Mark(itOctaveLine, tree.Measure(0, 0), 256);
    octave->SetValueWord(512); // ends at 768, in the second column
    TQVCalcItem* octaveItem = NewCalcItem(tree.ctx, octave, true, false);
    first.LongItems = {octaveItem};

    TQVColumnLayout& second = Prepare(tree, 1);
    EXPECT_EQ(second.SpanningItems, (std::vector<TQVCalcItem*>{voltaItem, reaching}));
    EXPECT_EQ(second.LongItems, std::vector<TQVCalcItem*>{octaveItem});
    TQVColumnLayout& third = Prepare(tree, 2);
    EXPECT_TRUE(third.SpanningItems.empty());
    EXPECT_TRUE(third.LongItems.empty());
}

TEST(PrepareColumnLayout, TheTempoIsNeverZero) {
    LayoutTree tree(1, {0, 0, 0});
    ColumnRecordFourFour(tree);
    tree.piece->Data().SetU16(PieceRec::Tempo, 0); // a damaged file
    // Held to 1, the tempo gives a tick of 60000 / 128 = 468.75 ms instead of a division by zero.
    TQVColumnLayout& first = Prepare(tree, 0);
    EXPECT_EQ(first.Tempo, 1);
    EXPECT_DOUBLE_EQ(first.TickMs, TickMsAt(1));

    // A previous record that was never laid out carries no tempo: the
    // piece's is taken.
    tree.piece->Data().SetU16(PieceRec::Tempo, 100);
    TQVColumnLayout& third = Prepare(tree, 2);
    EXPECT_EQ(third.Tempo, 100);
    EXPECT_DOUBLE_EQ(third.TickMs, TickMsAt(100));
}

// Fills the record with leftovers, then prepares it again. Counts, widths, times and lists must
// start empty, or a second layout would add to the first.
TEST(PrepareColumnLayout, ResetsTheRecordAndGrowsItToTheParts) {
    LayoutTree tree(1, {0});
    ColumnRecordFourFour(tree);
    TQVColumnLayout& column = Prepare(tree, 0);
    NewCalcItem(tree.ctx, nullptr, true, false);
    column.KeyWidth = 99;
    column.EndBarWidth = 99;
    column.DurationMs = 5;
    column.PlacedFlag = 1;
    column.Navigation.push_back(nullptr);
    column.BarlineMarks.push_back(nullptr);
    AddPositionEntry(tree.ctx, nullptr, 10, 1);
    tree.ctx.TempoTick = 300;
    tree.score.Settings().SetU16(ScoreRec::AfterLeftBarline, 24);
    // Constructing the part with the piece is what adds it, after the record was sized for one
    // part. The second preparation has to make room for it and for its staves and voices.
    auto* part = new TQVPart(tree.piece);
    part->AddNewStaff()->AddNewVoice();
    part->AddNewStaff()->AddNewVoice();

    Prepare(tree, 0);
    EXPECT_EQ(column.ItemCount, 0);
    EXPECT_EQ(column.KeyWidth, 0);
    EXPECT_EQ(column.EndBarWidth, 0);
    // Not cleared to 0 but read afresh from the score's setting, changed to 24 above.
    EXPECT_EQ(column.StartGap, 24);
    EXPECT_EQ(column.DurationMs, 0);
    EXPECT_EQ(column.PlacedFlag, 0);
    EXPECT_TRUE(column.Navigation.empty());
    EXPECT_TRUE(column.BarlineMarks.empty());
    EXPECT_TRUE(column.Positions.empty());
    EXPECT_EQ(tree.ctx.TempoTick, 0);
    ASSERT_EQ(column.Parts.size(), 2u);
    EXPECT_EQ(column.Parts[1].Column, &column);
    EXPECT_EQ(column.Parts[1].Staves.size(), 2u);
    EXPECT_EQ(column.Parts[1].Voices.size(), 2u);
    // Two parts show more than one staff.
    EXPECT_EQ(column.StaffFlags, ColumnStaffFlag::SeveralStaves);
}

// The end of a column adds the time from the last tempo change: the tempo
// example of a quarter at 60 at tick 256 of a 4/4 column begun at 120.
TEST(FinishColumn, AddsTheTimeFromTheLastTempoChangeToTheEnd) {
    LayoutTree tree(1, {0});
    ColumnRecordFourFour(tree);
    tree.piece->Data().SetU16(PieceRec::Tempo, 120);
    TQVColumnLayout& column = Prepare(tree, 0);
    // What the tempo mark leaves: 256 ticks at 120 summed, the tempo 60 in
    // force from tick 256.
    column.DurationMs += 256 * column.TickMs;
    EXPECT_DOUBLE_EQ(column.DurationMs, 1000);
    column.Tempo = 60;
    column.TickMs = TickMsAt(60);
    // Marks how far the duration is already summed. Left at 0, finishing would count all 512 ticks
    // at the new tempo and add 4000 ms instead of 2000.
    tree.ctx.TempoTick = 256;
    NewCalcItem(tree.ctx, nullptr, true, false);

    // Adds the 256 ticks left at 7.8125 ms each, 2000 ms, and brings ItemsDone up to the one item
    // created above.
    FinishColumn(tree.ctx);
    EXPECT_DOUBLE_EQ(column.DurationMs, 1000 + 2000);
    EXPECT_EQ(column.ItemsDone, 1);
}

} // namespace
