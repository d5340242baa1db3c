/*
 * Exercises a TQVPiece on small scores built in memory: tempo limits, block streams and snapshots,
 * channel allocation, key marks written into parts, column layouts and dynamics. The helpers build
 * parts, column layouts and dynamic entries by hand, so a test can reach one calculation without
 * laying out a real score. Stream tests write a piece, sometimes patch its section count in place,
 * and load it into a second piece under the same score. Dynamics need an order: layouts and
 * entries first, then ComputeDynamics, then the velocity lookups that read its results.
 */
#include "model/block.h"
#include "model/column.h"
#include "model/mark.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "testitems.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

// Member order matters: the score has to be constructed before the piece, whose initializer passes
// the score's address.
struct MovementTree {
    TQVScore score;
    TQVPiece* piece = new TQVPiece(&score);
};

// Builds a part with one staff and one voice for each (timbre, channel) pair. The pair {255, 0}
// makes a voice that plays the part's own timbre on the part's channel; another timbre makes the
// voice use the channel of its pair. An empty list leaves the staff without voices.
TQVPart* PartWith(TQVPiece* piece, uint8_t channel, std::vector<std::pair<uint8_t, uint8_t>> voices) {
    auto* part = new TQVPart(piece);
    part->Data().SetU8(PartRec::Channel, channel);
    TQVStaff* staff = part->AddNewStaff();
    for (auto [timbre, ch] : voices) {
        TQVVoice* v = staff->AddNewVoice();
        v->Data().SetU8(VoiceRec::Timbre, timbre);
        v->Data().SetU8(VoiceRec::Channel, ch);
    }
    return part;
}

// Appends a layout whose Index is its position in the list, and raises the placed count to cover
// the whole list. A test that wants unplaced layouts has to lower that count afterwards. The
// returned pointer survives later additions, because the list holds owning pointers and not the
// layouts themselves.
TQVColumnLayout* AddLayout(TQVPiece* piece, uint16_t length) {
    piece->ColumnLayouts().push_back(std::make_unique<TQVColumnLayout>());
    TQVColumnLayout* layout = piece->ColumnLayouts().back().get();
    layout->Index = static_cast<uint16_t>(piece->ColumnLayouts().size() - 1);
    layout->Length = length;
    piece->SetPlacedColumns(static_cast<int>(piece->ColumnLayouts().size()));
    return layout;
}

// The entry count is a field apart from the vector, so it has to be brought up to date after each
// push.
void AddEntry(TQVColumnLayout* layout, TQVItem* item, uint16_t part, uint16_t tick) {
    TQVDynamicEntry e;
    e.Item = item;
    e.PartIndex = part;
    e.Tick = tick;
    layout->DynamicEntries.push_back(e);
    layout->DynamicEntryCount = static_cast<uint16_t>(layout->DynamicEntries.size());
}

} // namespace

TEST(Piece, NewPieceDefaultsAndTempoKeptAboveZero) {
    MovementTree tree;
    TQVPiece* p = tree.piece;
    EXPECT_EQ(p->Tempo(), 60);
    EXPECT_EQ(p->Data().U16(PieceRec::StartPage), 1);
    EXPECT_EQ(p->Pickup(), 0);
    EXPECT_EQ(p->Scale(), 0.0);
    EXPECT_EQ(p->GetIndex(), 0);

    int changes = 0;
    tree.score.OnChanged = [&](TQVObject* sender) {
        EXPECT_EQ(sender, p);
        ++changes;
    };
    // The tempo is held between 1 and 65535, the nonzero range of its 16-bit field. Without the
    // upper limit 70000 would wrap to 4464.
    for (const auto& [set, stored] : std::vector<std::pair<int, int>>{{0, 1}, {-5, 1}, {120, 120}, {70000, 65535}}) {
        p->SetTempo(set);
        EXPECT_EQ(p->Tempo(), stored) << set;
    }
    EXPECT_EQ(changes, 3); // -5 gives the 1 already stored

    // A stored tempo of 0 reads as 1, in the block and in the snapshot.
    p->Data().SetU16(PieceRec::Tempo, 0);
    TQVMemoryStream block, snapshot;
    p->SaveToStream(block);
    p->WriteSnapshot(snapshot);
    block.SetPosition(0);
    snapshot.SetPosition(0);
    TQVPiece* read = new TQVPiece(&tree.score);
    read->LoadFromStream(block);
    EXPECT_EQ(read->Tempo(), 1);
    // Sets a tempo other than 1 first, so that the 1 found afterwards can have come only from the
    // snapshot and not from the block loaded before it.
    read->Data().SetU16(PieceRec::Tempo, 50);
    read->ReadSnapshot(snapshot);
    EXPECT_EQ(read->Tempo(), 1);
}

TEST(Piece, RoundTripKeepsPartsColumnsArraysAndPieceItems) {
    ScopedItemClass cls(TestItemType);
    MovementTree tree;
    TQVPiece* p = tree.piece;
    p->SetName("Allegro");
    p->SetStaffInterval(17.5);
    // One third has no finite binary fraction, so a loss of precision in the stored value would
    // show in the exact comparisons after loading.
    p->SetSystemInterval(1.0 / 3.0);
    PartWith(p, 2, {{255, 0}})->SetName("Violin");
    p->AddNewColumn()->SetMovementTitle("I.");
    // Makes column index 2 exist, which also fills in index 1; with the column added above that
    // gives the count of 3 checked in the copies.
    p->EnsureColumn(2);
    p->RowOffsets().Set(1, -3);
    p->SystemLeftOffsets().Set(0, 1);
    p->SystemRightOffsets().Set(0, 2);
    p->MeasureSpaces().Set(4, 9);
    p->SystemAlignment().Set(1, 2, -77);
    p->RowFlags().Set(0, 1);
    static_cast<TTestItem*>(CreateItem(TestItemType, p))->Text = "page mark";

    TQVMemoryStream s;
    p->SaveToStream(s);
    s.SetPosition(0);
    TQVPiece* copy = new TQVPiece(&tree.score);
    copy->LoadFromStream(s);
    // Ending exactly at the stream's end shows that the loader consumed the sections in step with
    // the writer.
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(copy->Data(), p->Data()); // extended floats stored bit for bit
    EXPECT_EQ(copy->GetSystemInterval(), 1.0 / 3.0);
    EXPECT_EQ(copy->Name(), "Allegro");
    ASSERT_EQ(copy->GetPartCount(), 1);
    EXPECT_EQ(copy->GetPart(0)->Name(), "Violin");
    EXPECT_EQ(copy->GetColumnCount(), 3);
    EXPECT_EQ(copy->GetColumn(0)->MovementTitle(), "I.");
    EXPECT_EQ(copy->RowOffsets(), p->RowOffsets());
    EXPECT_EQ(copy->SystemLeftOffsets(), p->SystemLeftOffsets());
    EXPECT_EQ(copy->SystemRightOffsets(), p->SystemRightOffsets());
    EXPECT_EQ(copy->MeasureSpaces(), p->MeasureSpaces());
    EXPECT_EQ(copy->SystemAlignment(), p->SystemAlignment());
    EXPECT_EQ(copy->RowFlags(), p->RowFlags());
    ASSERT_EQ(copy->GetItemCount(), 1);
    EXPECT_EQ(static_cast<TTestItem*>(copy->GetItem(0))->Text, "page mark");

    // Without alignment entries section 11 is empty and the items still follow.
    p->SystemAlignment().Clear();
    TQVMemoryStream s2;
    p->SaveToStream(s2);
    s2.SetPosition(0);
    TQVPiece* copy2 = new TQVPiece(&tree.score);
    copy2->LoadFromStream(s2);
    EXPECT_EQ(copy2->GetItemCount(), 1);

    // A reader of eleven sections skips the items and ends in step.
    s2.SetPosition(4);
    s2.WriteU16(11);
    s2.SetPosition(0);
    TQVPiece* older = new TQVPiece(&tree.score);
    older->LoadFromStream(s2);
    EXPECT_EQ(older->GetItemCount(), 0);
    EXPECT_EQ(older->GetColumnCount(), 3);
    EXPECT_EQ(s2.Position(), s2.Size());

    // Section count 4: parts and columns, no arrays.
    s.SetPosition(4);
    s.WriteU16(4);
    s.SetPosition(0);
    TQVPiece* four = new TQVPiece(&tree.score);
    four->LoadFromStream(s);
    EXPECT_EQ(four->GetPartCount(), 1);
    EXPECT_EQ(four->GetColumnCount(), 3);
    EXPECT_TRUE(four->RowOffsets().Empty());
    EXPECT_EQ(four->SystemAlignment().Count(), 0);
}

// Section 3 opens with the number of parts and section 4 with the number of columns. A count of
// 10001 is refused in either place: the name read before it stays, no part or column is made, and
// reading resumes behind the block.
TEST(Piece, DamagedCountsEndThePieceBlock) {
    for (int section : {3, 4}) {
        MovementTree tree;
        TQVMemoryStream s;
        {
            TQVBlockWriter block(s, 11);
            WriteRecordSection(s, tree.piece->Data());
            WriteScoreString(s, "kept");
            // A valid part count of 0 goes first here, so that the bad count lands on the columns.
            if (section == 4) s.WriteU16(0);
            s.WriteU16(10001);
            block.Finish();
        }
        // A marker byte behind the block. Reading it back shows that the loader jumped to the
        // block's end instead of stopping at the refused count.
        s.WriteU8(0x5A);
        s.SetPosition(0);
        TQVPiece* copy = new TQVPiece(&tree.score);
        copy->LoadFromStream(s);
        EXPECT_EQ(copy->Name(), "kept");
        EXPECT_EQ(copy->GetPartCount() + copy->GetColumnCount(), 0);
        EXPECT_EQ(s.ReadU8(), 0x5A);
    }
}

// The search starts at channel 1 and passes over 9, the drum channel: with 1 to 8 taken the answer
// is 10. When 1 to 8 and 10 to 15 are all taken the result is 0.
TEST(Piece, FindFreeChannel) {
    struct Case {
        std::vector<int> used;
        int expected;
    };
    const std::vector<Case> cases = {
        {{}, 1},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 10},
        {{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}, 0},
        {{1, 3}, 2},
    };
    for (const Case& c : cases) {
        MovementTree tree;
        TQVPart* target = PartWith(tree.piece, 0, {{255, 0}});
        TQVPart* other = PartWith(tree.piece, 0, {});
        for (int ch : c.used) {
            TQVVoice* v = other->GetStaff(0)->AddNewVoice();
            v->Data().SetU8(VoiceRec::Timbre, 1);
            v->Data().SetU8(VoiceRec::Channel, static_cast<uint8_t>(ch));
        }
        EXPECT_EQ(tree.piece->FindFreeChannel(target), c.expected);
    }
    // A part's own channel counts only when one of its voices plays the part's timbre.
    MovementTree tree;
    // No voice plays on channel 0 here, yet the answer is 1. The second part is set to channel 1,
    // but its one voice has timbre 5 on channel 2, so only 2 is taken. Once a voice with timbre
    // 255 joins on channel 1, both are taken and 3 is next.
    TQVPart* target = PartWith(tree.piece, 0, {});
    PartWith(tree.piece, 1, {{5, 2}});
    EXPECT_EQ(tree.piece->FindFreeChannel(target), 1);
    PartWith(tree.piece, 1, {{255, 0}});
    EXPECT_EQ(tree.piece->FindFreeChannel(target), 3);
}

// Numbers are handed out in order across the parts: a part takes one for itself, then one for each
// voice with a timbre of its own. Part a gets 0 and its voices 1 and 2, replacing the 5 it started
// with; b gets 3 and its voices 4 to 8, then 10. The part on channel 9 stays there and uses up no
// number.
TEST(Piece, AssignChannelsSkipsTheDrumChannel) {
    MovementTree tree;
    TQVPart* a = PartWith(tree.piece, 5, {{255, 0}, {3, 0}, {4, 0}});
    TQVPart* drums = PartWith(tree.piece, 9, {{255, 0}});
    TQVPart* b = PartWith(tree.piece, 0, {{255, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 0}});
    tree.piece->AssignChannels();
    EXPECT_EQ(a->Channel(), 0);
    EXPECT_EQ(a->GetVoice(1)->Channel(), 1);
    EXPECT_EQ(a->GetVoice(2)->Channel(), 2);
    EXPECT_EQ(drums->Channel(), 9);
    EXPECT_EQ(b->Channel(), 3);
    std::vector<int> got;
    for (int i = 1; i < b->GetVoiceCount(); ++i) got.push_back(b->GetVoice(i)->Channel());
    EXPECT_EQ(got, (std::vector<int>{4, 5, 6, 7, 8, 10}));
}

TEST(Piece, ApplyKeySignatureMovesTheKeyAgainstTheTransposition) {
    // Key marks (type 3): key at record offset 0, tick at 2, flags at 6.
    struct Case {
        uint8_t key;
        int semitones;
        uint8_t written;
    };
    // Keys 1 to 7 count sharps and 11 to 17 are ten plus the number of flats. The written key
    // moves opposite to the transposition: F major (11) at -2 goes up two semitones to G major
    // (1), and C major (0) at -3 becomes E flat major (13).
    const std::vector<Case> cases = {
        {2, -2, 4},  // D major for a B-flat instrument: E major
        {0, -2, 2},  {11, -2, 1}, {0, -3, 13}, {0, 7, 11}, {6, 1, 11}, {5, -1, 0},
        {20, -2, 20}, // a free key is copied
        {3, 0, 3},
    };
    for (const Case& c : cases) {
        MovementTree tree;
        TQVScoreView view;
        // ApplyKeySignature writes only while the score has a view, so one is attached for each
        // case.
        tree.score.AddView(&view);
        TQVPart* part = PartWith(tree.piece, 0, {{255, 0}});
        if (c.semitones != 0) part->SetTransposition({{0, static_cast<int16_t>(c.semitones)}}, nullptr);
        TQVItem* key = CreateItem(itKeySignature, tree.piece->AddNewColumn());
        key->Data().SetU8(MarkRec::Value, c.key);
        key->Data().SetU8(MarkRec::ViewFlags, 0x11);
        tree.piece->ApplyKeySignature(0, nullptr);
        // The part had no measure before; applying the key creates it in order to hold the mark.
        TQVMeasure* m = part->GetMeasure(0);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->GetItemCount(), 1);
        EXPECT_EQ(m->GetItem(0)->Data().U8(MarkRec::Value), c.written) << int(c.key) << " " << c.semitones;
        EXPECT_EQ(m->GetItem(0)->Data().U8(MarkRec::ViewFlags), 0x11);
        // The view was declared after the tree and is destroyed before it, so it is detached while
        // both still exist.
        tree.score.RemoveView(&view);
    }
}

TEST(Piece, ApplyKeySignatureKeepsOneMarkPerTick) {
    ScopedItemClass other(TestItemType);
    MovementTree tree;
    TQVScoreView view;
    tree.score.AddView(&view);
    TQVPart* part = PartWith(tree.piece, 0, {{255, 0}});
    CreateItem(itKeySignature, tree.piece->AddNewColumn())->Data().SetU8(MarkRec::Value, 1);
    // The measure holds one item of another type and two key marks. Both marks give way to the
    // column's single mark, while the other item keeps its place at index 0.
    TQVMeasure* m = part->AddNewMeasure();
    CreateItem(TestItemType, m);
    CreateItem(itKeySignature, m)->Data().SetU8(MarkRec::Value, 7);
    CreateItem(itKeySignature, m)->Data().SetU8(MarkRec::Value, 6);
    tree.piece->ApplyKeySignature(-1, nullptr); // nothing placed: column 0
    ASSERT_EQ(m->GetItemCount(), 2);
    EXPECT_EQ(m->GetItem(1)->ItemType(), itKeySignature);
    EXPECT_EQ(m->GetItem(1)->Data().U8(MarkRec::Value), 1);

    // Without a window nothing is written.
    tree.score.RemoveView(&view);
    CreateItem(itKeySignature, m)->Data().SetU8(MarkRec::Value, 5);
    tree.piece->ApplyKeySignature(0, nullptr);
    EXPECT_EQ(m->GetItemCount(), 3);
}

// An index at or past the placed count falls back to the last placed layout. The sum includes both
// end columns and uses the same fallback: columns 1 to 4 give 384 + 256 + 256 + 256, where 3 and 4
// repeat the last length.
TEST(Piece, ColumnLayoutLookups) {
    MovementTree tree;
    EXPECT_EQ(tree.piece->GetColumnLayout(0), nullptr);
    AddLayout(tree.piece, 512);
    AddLayout(tree.piece, 384);
    TQVColumnLayout* third = AddLayout(tree.piece, 256);
    tree.piece->SetPlacedColumns(2);
    EXPECT_EQ(tree.piece->GetColumnLayout(2)->Length, 384); // placed count: the last placed
    EXPECT_EQ(tree.piece->GetColumnLayout(9)->Length, 384);
    tree.piece->SetPlacedColumns(3);
    EXPECT_EQ(tree.piece->GetColumnLayout(2), third);
    EXPECT_EQ(tree.piece->SumColumnLengths(0, 2), 1152);
    EXPECT_EQ(tree.piece->SumColumnLengths(1, 4), 384 + 256 * 3);
}

TEST(Piece, DynamicsFillTheDynamicEntriesAndGiveTheVelocityAtANote) {
    // Dynamics marks: the kind in the value byte, a hairpin's length in the value word.
    ScopedItemClass dynamics(itDynamic);
    MovementTree tree;
    TQVPart* part = PartWith(tree.piece, 0, {{255, 0}});
    TQVMeasure* m0 = part->AddNewMeasure();
    TQVMeasure* m1 = part->AddNewMeasure();
    // ComputeDynamics asks this handler for the velocities of a mark's kind. For the crescendo v1
    // is an amount to add to the current level, so 40 rises to 80; for the other two kinds v1 and
    // v2 are the start and end velocities.
    tree.score.OnGetDynamics = [](TQVObject*, int type, int kind, int& v1, int& v2) {
        EXPECT_EQ(type, itDynamic);
        if (kind == 0) v1 = v2 = 40;          // p
        else if (kind == 9) v1 = 110, v2 = 70; // sfz
        else if (kind == 50) v1 = 40;         // crescendo by 40
        return 1;
    };
    auto mark = [&](TQVMeasure* m, uint8_t kind, uint16_t length) {
        TQVItem* item = CreateItem(itDynamic, m);
        item->Data().SetU8(MarkRec::Value, kind);
        item->Data().SetU16(MarkRec::ValueWord, length);
        return item;
    };
    TQVColumnLayout* c0 = AddLayout(tree.piece, 512);
    TQVColumnLayout* c1 = AddLayout(tree.piece, 512);
    AddEntry(c0, mark(m0, 0, 0), 0, 0);     // p
    AddEntry(c0, mark(m0, 50, 512), 0, 256); // crescendo over 512 ticks
    AddEntry(c1, mark(m1, 9, 0), 0, 384);   // sfz, level unchanged
    c1->DynamicEntries.back().Value = 1;       // applies only exactly at its tick
    tree.piece->ComputeDynamics();

    const TQVDynamicEntry& p = c0->DynamicEntries[0];
    const TQVDynamicEntry& cresc = c0->DynamicEntries[1];
    const TQVDynamicEntry& sfz = c1->DynamicEntries[0];
    EXPECT_EQ(std::make_tuple(p.StartVelocity, p.EndVelocity), std::make_tuple(40, 40));
    EXPECT_EQ(std::make_tuple(cresc.StartVelocity, cresc.EndVelocity, cresc.Duration), std::make_tuple(40, 80, 512));
    EXPECT_EQ(std::make_tuple(sfz.StartVelocity, sfz.EndVelocity), std::make_tuple(110, 70));

    const TQVVoiceRef voice;
    struct Case {
        TQVMeasure* m;
        int tick;
        int velocity;
    };
    // The crescendo starts at tick 256 of the first column and runs 512 ticks, on into the second.
    // At tick 384 a quarter of it has passed, giving 40 + 10 = 50; at the second column's start
    // half has passed, giving 60. It reaches 80 at tick 256 there. The sfz gives 110 at tick 384
    // alone, and by 448 the level is 80 again.
    for (const Case c : {Case{m0, 0, 40}, Case{m0, 128, 40}, Case{m0, 256, 40}, Case{m0, 384, 50},
                         Case{m1, 0, 60}, Case{m1, 256, 80}, Case{m1, 384, 110}, Case{m1, 448, 80}})
        EXPECT_EQ(tree.piece->GetVelocityAt(c.m, c.tick, voice), c.velocity) << c.m->Index() << " " << c.tick;

    MovementTree empty;
    TQVMeasure* lone = PartWith(empty.piece, 0, {})->AddNewMeasure();
    // With no column layouts, and so no dynamics, the velocity is 64.
    EXPECT_EQ(empty.piece->GetVelocityAt(lone, 0, voice), 64);
}

