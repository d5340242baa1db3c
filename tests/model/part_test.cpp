/*
 * Exercises a part inside a small score tree: its defaults, transposition lookup, channel
 * assignment, stream format, and the tick searches over its measures. Most tests build a PartTree,
 * fill records directly through their byte offsets, and compare one query with worked-out numbers.
 * The stream tests write a part, rewind, and load the bytes into a second part of the same piece.
 * Two of them alter the block's counts to pin down where reading stops and that the stream still
 * ends up behind the block.
 */
#include "model/block.h"
#include "model/column.h"
#include "model/mark.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "testitems.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

// Member order matters: score is built first because piece takes its address, and piece before
// part for the same reason. The tests don't delete piece or part themselves.
struct PartTree {
    TQVScore score;
    TQVPiece* piece = new TQVPiece(&score);
    TQVPart* part = new TQVPart(piece);
};

// Appends to the staff, so the order of calls is the order of the voices. Timbre and channel go
// straight into the record, without passing through the voice's setters.
TQVVoice* VoiceWith(TQVStaff* staff, uint8_t timbre, uint8_t channel) {
    TQVVoice* v = staff->AddNewVoice();
    v->Data().SetU8(VoiceRec::Timbre, timbre);
    v->Data().SetU8(VoiceRec::Channel, channel);
    return v;
}

} // namespace

TEST(Part, NewPartDefaults) {
    PartTree tree;
    EXPECT_EQ(tree.part->Volume(), 255);
    EXPECT_EQ(tree.part->Pan(), 255);
    EXPECT_TRUE(tree.part->Visible());
    EXPECT_EQ(tree.part->PlayDevice(), -1);
    EXPECT_TRUE(tree.part->Transposition().empty());
    EXPECT_EQ(tree.part->GetVoiceCount(), 0);
    // Nothing was stored for index 3, so a missing entry reads as 0.
    EXPECT_EQ(tree.part->GetPageFlags(3), 0);
}

TEST(Part, TranspositionInForce) {
    PartTree tree;
    TQVStaff* staff = tree.part->AddNewStaff();
    staff->AddNewVoice();
    TQVVoice* own = staff->AddNewVoice();
    // Two entries add up: 2 and -5 make the -3 expected wherever the part's own transposition
    // applies.
    tree.part->SetTransposition({{7, 2}, {8, -5}}, nullptr);
    own->SetTransposition({{1, 12}}, nullptr);
    struct Case {
        int code;
        int semitones;
    };
    // The high digit of a code is the staff and the low digit the voice. 0x01 finds the second
    // voice with its own 12; 0x00 finds a voice without one, 0x05 and 0x30 name a voice and a
    // staff that don't exist, and -1 has no window yet, so these four fall back to the part's -3.
    for (const Case c : {Case{0x00, -3}, Case{0x01, 12}, Case{0x05, -3}, Case{0x30, -3}, Case{-1, -3}})
        EXPECT_EQ(tree.part->GetTransposition(c.code), c.semitones) << c.code;

    // A negative code reads the active window's cursor.
    TQVScoreView view;
    tree.score.AddView(&view);
    view.FCursorVoice = 1;
    EXPECT_EQ(tree.part->GetTransposition(-1), 12);
    // The view is declared after the tree and is destroyed before it, so it has to leave the score
    // first or the score would keep a pointer to a dead view.
    tree.score.RemoveView(&view);
}

TEST(Part, AssignVoiceChannelsSkipsTheDrumChannel) {
    for (const bool partTimbreVoice : {true, false}) {
        PartTree tree;
        tree.part->SetChannel(7);
        TQVStaff* staff = tree.part->AddNewStaff();
        // This voice sets no timbre. With it present, the voices that have one are numbered from
        // 8; without it the first of them gets the part's own 7.
        if (partTimbreVoice) staff->AddNewVoice();
        TQVVoice* a = VoiceWith(staff, 1, 0);
        TQVVoice* drums = VoiceWith(staff, 1, 9);
        TQVVoice* b = VoiceWith(staff, 1, 0);
        // A voice on a second staff shows that numbering runs on across the staves instead of
        // starting again.
        TQVVoice* c = VoiceWith(tree.part->AddNewStaff(), 1, 0);
        tree.part->AssignVoiceChannels();
        const std::vector<int> got = {a->Channel(), b->Channel(), c->Channel(), drums->Channel()};
        // The drum voice was added second but is listed last. It stays on 9, and the count jumps
        // over that number: 8, 10, 11 or 7, 8, 10.
        const std::vector<int> want = partTimbreVoice ? std::vector<int>{8, 10, 11, 9} : std::vector<int>{7, 8, 10, 9};
        EXPECT_EQ(got, want) << partTimbreVoice;
    }
}

TEST(Part, RoundTripKeepsEverySection) {
    ScopedItemClass cls(TestItemType);
    PartTree tree;
    TQVPart* p = tree.part;
    p->AddNewStaff()->AddNewVoice();
    p->AddNewMeasure()->Data().SetU8(MeasureRec::BeamStyle, 3);
    static_cast<TTestItem*>(CreateItem(TestItemType, p))->Text = "part text";
    p->SetName("Fl\xC3\xB6te");
    p->SetAbbreviation("Fl.");
    p->SetVSTName("synth");
    p->SetTransposition({{2, -2}}, nullptr);
    // 12.25 has an exact binary form, so the loaded value can be compared with plain equality.
    p->SetStaffInterval(12.25);
    // The offset and flag lists use differing indexes and values, so two sections swapped in
    // reading would show up.
    p->RowOffsets().Set(2, -40);
    p->SystemLeftOffsets().Set(0, 5);
    p->SystemRightOffsets().Set(1, 6);
    p->MeasureSpaces().Set(0, 7);
    p->SystemAlignment().Set(2, 9, 0x12345678);
    p->RowFlags().Set(1, 1);
    p->PageFlags().Set(0, 0x11);
    p->BottomOffsets().Set(3, -8);

    TQVMemoryStream s;
    p->SaveToStream(s);
    // Saving leaves the position at the end; loading has to start from the first byte.
    s.SetPosition(0);
    TQVPart* copy = new TQVPart(tree.piece);
    copy->LoadFromStream(s);
    // The loader must consume exactly what was written, neither stopping short nor running past
    // it.
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(copy->Name(), p->Name());
    EXPECT_EQ(copy->Abbreviation(), "Fl.");
    EXPECT_EQ(copy->VSTName(), "synth");
    EXPECT_EQ(copy->Transposition(), p->Transposition());
    EXPECT_EQ(copy->GetStaffInterval(), 12.25);
    EXPECT_EQ(copy->RowOffsets(), p->RowOffsets());
    EXPECT_EQ(copy->SystemLeftOffsets(), p->SystemLeftOffsets());
    EXPECT_EQ(copy->SystemRightOffsets(), p->SystemRightOffsets());
    EXPECT_EQ(copy->MeasureSpaces(), p->MeasureSpaces());
    EXPECT_EQ(copy->SystemAlignment(), p->SystemAlignment());
    EXPECT_EQ(copy->RowFlags(), p->RowFlags());
    EXPECT_EQ(copy->PageFlags(), p->PageFlags());
    EXPECT_EQ(copy->BottomOffsets(), p->BottomOffsets());
    ASSERT_EQ(copy->GetItemCount(), 1);
    EXPECT_EQ(static_cast<TTestItem*>(copy->GetItem(0))->Text, "part text");
    EXPECT_EQ(copy->GetMeasure(0)->Data().U8(MeasureRec::BeamStyle), 3);

    // Writing the copy gives the same bytes.
    TQVMemoryStream again;
    // Comparing bytes also covers record fields that have no check of their own above.
    copy->SaveToStream(again);
    EXPECT_EQ(again.Data(), s.Data());
}

TEST(Part, ShorterBlocksAndTheAlignmentLayout) {
    PartTree tree;
    TQVPart* p = tree.part;
    // Setting index 2 makes a list of three, so entries 0 and 1 are written as well.
    p->SystemAlignment().Set(2, 1, 7);
    p->SetVSTName("not read back");
    TQVMemoryStream full;
    p->SaveToStream(full);
    // Alignment section: count 3, 3 bytes, 3 zero bytes; its values: 12 bytes.
    // Rewrite the section count to 11: the reader stops after the transposition.
    full.SetPosition(4);
    // Overwrites bytes 4 and 5 in place. The later sections stay in the stream, but the block no
    // longer announces them.
    full.WriteU16(11);
    full.SetPosition(0);
    TQVPart* copy = new TQVPart(tree.piece);
    copy->LoadFromStream(full);
    EXPECT_EQ(copy->SystemAlignment().Count(), 3);
    // The alignment bytes and their 32-bit values lie in different sections, so the byte 1 arrives
    // while the value 7 does not.
    EXPECT_EQ(copy->SystemAlignment().GetByte(2), 1);
    EXPECT_EQ(copy->SystemAlignment().GetValue(2), 0); // section 15 not read
    EXPECT_EQ(copy->VSTName(), "");
    // The unread sections are still skipped, so whatever follows the block can be read.
    EXPECT_EQ(full.Position(), full.Size());
    EXPECT_EQ(copy->GetStaffCount(), 1); // a part always has a staff
}

TEST(Part, DamagedCountsEndThePartBlock) {
    struct Case {
        int section; // 3 staves, 4 measures, 5 items
        uint16_t count;
    };
    // Neither 10001 nor 900 has any element behind it: the block ends right after the count.
    for (const Case c : {Case{3, 10001}, Case{4, 10001}, Case{5, 10001}, Case{3, 900}, Case{5, 900}}) {
        PartTree tree;
        TQVMemoryStream s;
        {
            TQVBlockWriter block(s, 18);
            WriteRecordSection(s, tree.part->Data());
            WriteScoreString(s, "kept");
            // Empty counts for the sections before the damaged one: none for section 3, two for
            // section 5.
            for (int k = 3; k < c.section; ++k) s.WriteU16(0);
            s.WriteU16(c.count);
            block.Finish();
        }
        // A marker outside the block. Reading it back at the end proves that the loader resumed
        // behind the block despite the bad count.
        s.WriteU8(0x5A);
        s.SetPosition(0);
        TQVPart* copy = new TQVPart(tree.piece);
        copy->LoadFromStream(s);
        EXPECT_EQ(copy->Name(), "kept");
        EXPECT_EQ(copy->GetStaffCount(), 1);
        EXPECT_EQ(copy->GetMeasureCount(), 0);
        EXPECT_EQ(s.ReadU8(), 0x5A) << c.section << " " << c.count;
    }
}

TEST(Part, EventTicksAndContentLookups) {
    // A rest and a beat repeat mark are events; a test item is not.
    ScopedItemClass other(TestItemType);
    PartTree tree;
    TQVMeasure* m = tree.part->AddNewMeasure();
    CreateItem(itRest, m)->Data().SetU16(RestRec::Position, 128);
    CreateItem(itBeatRepeat, m)->Data().SetU16(MarkRec::Position, 384);
    CreateItem(TestItemType, m)->Data().SetU16(RestRec::Position, 256); // not an event
    // The search is strict and skips non-events: from 384 it passes over the mark at 384 itself
    // and the test item at 256, and lands on 128.
    EXPECT_EQ(tree.part->PrevEventTick(0, 384), 128);
    // With no event before it, the given tick comes back unchanged. The same holds below for a
    // search past the last event and for measure 5, which doesn't exist.
    EXPECT_EQ(tree.part->PrevEventTick(0, 100), 100);
    EXPECT_EQ(tree.part->NextEventTick(0, 128), 384);
    EXPECT_EQ(tree.part->NextEventTick(0, 384), 384);
    EXPECT_EQ(tree.part->NextEventTick(5, 1), 1);

    // Measures 1 and 2 empty, measure 3 has a beat repeat mark.
    tree.part->EnsureMeasure(3);
    CreateItem(itBeatRepeat, tree.part->GetMeasure(3));
    EXPECT_EQ(tree.part->CountMeasuresToContent(0), 3);
    // Nothing follows measure 3, and the answer is then 1, not 0.
    EXPECT_EQ(tree.part->CountMeasuresToContent(3), 1);
    EXPECT_EQ(tree.part->CountMeasuresToContent(-1), 1); // no window
}

TEST(Part, SnapDurationsToTheNeighbouringEvents) {
    PartTree tree;
    for (int c = 0; c < 2; ++c) {
        tree.piece->ColumnLayouts().push_back(std::make_unique<TQVColumnLayout>());
        // The measure lengths are entered by hand. With 512 ticks each, the second measure starts
        // at 512 and its rests lie at 640 and 896 from the start.
        tree.piece->ColumnLayouts().back()->Length = 512;
    }
    tree.piece->SetPlacedColumns(2);
    const std::vector<std::vector<uint16_t>> starts = {{0, 256}, {128, 384}};
    for (const auto& measureStarts : starts) {
        TQVMeasure* m = tree.part->AddNewMeasure();
        for (uint16_t t : measureStarts) CreateItem(itRest, m)->Data().SetU16(RestRec::Position, t);
    }
    struct Case {
        bool forward;
        int duration;
        int expected;
    };
    // Forward from 300 stops at the bar line at 512, although the next event is at 640; from 600
    // it reaches that event. Backward, 300 falls to the rest at 256 and 700 to the one at 640.
    for (const Case c : {Case{true, 300, 512}, Case{true, 600, 640}, Case{false, 300, 256}, Case{false, 700, 640}})
        EXPECT_EQ(c.forward ? tree.part->SnapDurationForward(0, 0, c.duration)
                            : tree.part->SnapDurationBack(0, 0, c.duration),
                  c.expected)
            << c.forward << " " << c.duration;
}
