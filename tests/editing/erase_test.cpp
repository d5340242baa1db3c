// The Erase tool and user symbols placed at the cursor.
#include "commandscore.h"

#include "model/text.h"

using namespace qv;
using namespace qvtest;

namespace {

// Reads the bit stored in the note's record rather than counting the notes at its tick, so a flag
// left behind after an erase shows up.
bool ChordFlag(const TQVItem* note) {
    return note->Data().Bit(NoteRec::ViewFlags, NoteFlag::Chord);
}

// Keeps the order of the measure's item list and returns the item pointers themselves, so
// comparing the result with a vector checks identity and order as well as number. The list is a
// copy, but the items still belong to their measure.
std::vector<TQVItem*> ItemsOf(const TQVMeasure* measure, uint8_t type) {
    std::vector<TQVItem*> list;
    for (TQVItem* item : measure->Items())
        if (item->ItemType() == type) list.push_back(item);
    return list;
}

// Both cases put their notes at tick 0 with the same length, so they differ only in how many notes
// remain after the erase: two keep the chord flag, a single one loses it.
TEST(EraseItem, ChordNotes) {
    // Three notes: the two left stay a chord.
    {
        TCommandScore s;
        TQVItem* low = s.Add(0, 128, 0x50, 0, 0, true);
        TQVItem* mid = s.Add(0, 128, 0x52, 0, 0, true);
        TQVItem* high = s.Add(0, 128, 0x54, 0, 0, true);
        s.Relayout();
        ExpectOneStep(
            s,
            [&] {
                // The checks follow in the same lambda, so they see the measure straight after the
                // erase, before the helper goes on.
                s.Editing().EraseItem(mid);
                EXPECT_EQ(ItemsOf(s.Measure(), itNote), (std::vector<TQVItem*>{low, high}));
                EXPECT_TRUE(ChordFlag(low));
                EXPECT_TRUE(ChordFlag(high));
            },
            "one of three", UndoKind::Erase);
    }
    // Two notes: the one left is a single note.
    {
        TCommandScore s;
        TQVItem* low = s.Add(0, 128, 0x50, 0, 0, true);
        TQVItem* high = s.Add(0, 128, 0x54, 0, 0, true);
        s.Relayout();
        ExpectOneStep(
            s,
            [&] {
                s.Editing().EraseItem(high);
                EXPECT_EQ(ItemsOf(s.Measure(), itNote), std::vector<TQVItem*>{low});
                EXPECT_FALSE(ChordFlag(low));
            },
            "one of two", UndoKind::Erase);
    }
}

// The measure is full at the start: 64 + 64 + 384 = 512 ticks. Erasing the second note opens a gap
// from 64 to 128, which a rest has to close, and leaves the first note without a beam partner.
TEST(EraseItem, NoteLeavesRestsAndBeamsMended) {
    TCommandScore s;
    auto* first = static_cast<TQVNote*>(s.Add(0, 64));
    TQVItem* second = s.Add(64, 64);
    first->Data().SetU8(NoteRec::BeamFlags, 0x11);
    second->Data().SetU8(NoteRec::BeamFlags, 0x10);
    s.Add(128, 384, -1);
    s.Measure()->Rebeam(0, -1, true, nullptr, true);
    s.Relayout();
    // Proves that a beam group existed beforehand; without this, the later check for 0 could pass
    // on a pair that was never beamed.
    ASSERT_NE(first->FBeamGroup, 0);
    ExpectOneStep(
        s,
        [&] {
            s.Editing().EraseItem(second);
            EXPECT_EQ(first->FBeamGroup, 0);
            bool filled = false;
            // Matches on the start tick, because the rest at 128 is in the measure from the outset
            // and must not count as the filler.
            for (TQVItem* rest : ItemsOf(s.Measure(), itRest))
                filled = filled || MeasureItem::StartOf(rest) == 64;
            EXPECT_TRUE(filled) << "a rest where the note was";
        },
        "eighth of a beamed pair", UndoKind::Erase);
}

TEST(EraseItem, NoteNoLongerInItsListLeavesNoRecord) {
    TCommandScore s;
    TQVItem* note = s.Add(0, 128);
    s.Relayout();
    s.Measure()->RemoveItem(note);
    s.Relayout();
    ExpectNoStep(
        s, [&] { s.Editing().EraseItem(note); }, "detached note");
    // The measure no longer holds the note after RemoveItem, so the test has to delete it itself.
    delete note;
}

TEST(EraseItem, RestIsHiddenAndShownWithoutUndo) {
    TCommandScore s;
    TQVItem* rest = s.Add(0, 512, -1);
    s.Relayout();
    // Erasing the same rest twice works as a toggle: the first pass sets bit 7 in both flag
    // fields, the second clears it. The rest stays in its measure throughout, and each pass raises
    // the change count by one without adding an undo step.
    for (const bool hidden : {true, false}) {
        const int changed = s.changed;
        s.Editing().EraseItem(rest);
        EXPECT_EQ(rest->Owner(), s.Measure());
        EXPECT_EQ(rest->Data().Bit(RestRec::ViewFlags, 7), hidden);
        EXPECT_EQ(rest->Data().Bit(RestRec::PartViewFlags, 7), hidden);
        EXPECT_EQ(s.score.GetUndoCount(), 0);
        EXPECT_EQ(s.changed, changed + 1);
    }
}

TEST(EraseItem, DotGivesTheWrittenLengthBack) {
    TCommandScore s;
    TQVItem* note = s.Add(0, 256);
    // The note is placed with its written length of 256 and then given the dotted one, 256 + 128 =
    // 384, so the rest at 384 completes the 512 ticks. Once the dot is gone the note ends at 256
    // again, and a new rest must start there.
    note->Data().SetU16(NoteRec::Length, 384);
    TQVItem* dot = CreateItem(itDots, note);
    s.Add(384, 128, -1);
    s.Relayout();
    ExpectOneStep(
        s,
        [&] {
            s.Editing().EraseItem(dot);
            EXPECT_EQ(note->Data().U16(NoteRec::Length), 256);
            EXPECT_EQ(static_cast<TQVNote*>(note)->GetChildCount(), 0);
            bool filled = false;
            for (TQVItem* rest : ItemsOf(s.Measure(), itRest))
                filled = filled || MeasureItem::StartOf(rest) == 256;
            EXPECT_TRUE(filled);
        },
        "dot of a half note", UndoKind::Erase);
}

TEST(EraseItem, KeySignatureLaysOutFromTheFirstPage) {
    TCommandScore s;
    TQVItem* key = CreateItem(itKeySignature, s.Measure());
    TQVItem* dynamic = CreateItem(itDynamic, s.Measure());
    s.Relayout();
    // With the cursor on page 1, a layout from the first page (0) can be told from one that starts
    // at the cursor's page (1).
    s.view.FCursorPage = 1;
    struct Case {
        const char* name;
        TQVItem* item;
        int page;
    };
    for (const Case& c : {Case{"key signature", key, 0}, Case{"dynamic", dynamic, 1}}) {
        // The open update holds the layout back, so the page it is due to start from can still be
        // read before EndUpdate.
        s.score.BeginUpdate();
        s.Editing().EraseItem(c.item);
        EXPECT_EQ(s.score.PendingRelayoutPage(), c.page) << c.name;
        s.view.FCursorPage = 0;
        s.score.EndUpdate();
        s.view.FCursorPage = 1;
    }
    EXPECT_TRUE(ItemsOf(s.Measure(), itKeySignature).empty());
    EXPECT_EQ(s.score.GetUndoCount(), 2);
}

TEST(EraseItem, OtherItemsAreOneStep) {
    struct Case {
        const char* name;
        // Builds the item inside the score it is given, since each case runs in a score of its
        // own; the owner is a measure, a note or a column.
        std::function<TQVItem*(TCommandScore&)> make;
    };
    const Case cases[] = {
        {"dynamic", [](TCommandScore& s) { return CreateItem(itDynamic, s.Measure()); }},
        {"expression", [](TCommandScore& s) { return CreateItem(itExpression, s.Measure()); }},
        {"tremolo of a note", [](TCommandScore& s) { return CreateItem(itTremolo, s.Add(0, 128)); }},
        {"swing of a column", [](TCommandScore& s) { return CreateItem(itSwing, s.piece->GetColumn(0)); }},
        {"tempo of a column", [](TCommandScore& s) { return CreateItem(itTempo, s.piece->GetColumn(0)); }},
    };
    for (const Case& c : cases) {
        TCommandScore s;
        s.score.AutoEffect = true;
        TQVItem* item = c.make(s);
        s.Relayout();
        ExpectOneStep(
            s, [&] { s.Editing().EraseItem(item); }, c.name, UndoKind::Erase);
    }
}

TEST(EraseItem, TextInAMeasureLeavesThePageObjectsAlone) {
    TCommandScore s;
    TQVItem* inMeasure = CreateItem(itText, s.Measure());
    TQVItem* onPage = CreateItem(itText, &s.score);
    s.Relayout();
    ExpectOneStep(
        s, [&] { s.Editing().EraseItem(inMeasure); }, "text in a measure", UndoKind::Erase);
    // The two texts have the same type and differ only in their owner, so this shows that the
    // erase went by the owner's list.
    EXPECT_EQ(s.score.GetItemCount(), 1);
    EXPECT_EQ(s.score.GetItem(0), onPage);
    // A page object is recorded as an item and comes back in its place.
    ExpectOneStep(
        s, [&] { s.Editing().EraseItem(onPage); }, "text on the page", UndoKind::Erase);
    EXPECT_EQ(s.score.GetItemCount(), 0);
    // The erase is still in force when the helper returns, as the count of 0 shows, so one undo
    // brings the count back to 1.
    s.score.Undo(1);
    EXPECT_EQ(s.score.GetItemCount(), 1);
}

// A symbol is registered under its name without regard to case: "MOTIF" finds the entry made for
// "Motif". The second call's size of 1 x 1 is then ignored and the width stays 40, while a second
// mark is still added to the measure.
TEST(UserSymbols, PlacedTwiceRegisteredOnce) {
    TCommandScore s;
    TQVItem* shape = CreateItem(itText, &s.score);
    const std::vector<const TQVItem*> items{shape};
    s.Relayout();
    s.Cursor(128);
    TQVMark* first = s.Editing().InsertUserSymbol(nullptr, "Motif", items, 40, 30, 5, -6);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Owner(), s.Measure());
    EXPECT_EQ(first->ValueWord(), 0);
    EXPECT_EQ(first->Data().U16(MarkRec::Position), 128);
    EXPECT_EQ(first->GetOffsetX(TQVViewStyle::vsComposition), 5);
    EXPECT_EQ(first->GetOffsetY(TQVViewStyle::vsPart), -6);
    // Clear here, where the first argument is null, and set for the second placement, which passes
    // a shape.
    EXPECT_FALSE(first->Data().Bit(MarkRec::ViewFlags, 4));
    ASSERT_EQ(s.score.UserSymbols().size(), 1u);
    const TQVUserSymbol& symbol = *s.score.UserSymbols()[0].Symbol;
    EXPECT_EQ(symbol.Items().Count(), 1);
    EXPECT_EQ(symbol.SymbolWidth(), 40);
    EXPECT_EQ(symbol.SymbolHeight(), 30);

    TQVMark* second = nullptr;
    s.Cursor(256);
    ExpectOneStep(
        s,
        [&] {
            second = s.Editing().InsertUserSymbol(shape, "MOTIF", items, 1, 1, 0, 0);
            // A failed ASSERT leaves only the lambda, not the whole test; it keeps the next two
            // lines from using a null pointer.
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(second->ValueWord(), 0);
            EXPECT_TRUE(second->Data().Bit(MarkRec::ViewFlags, 4));
        },
        "second placement", UndoKind::ApplyElement);
    EXPECT_EQ(s.score.UserSymbols().size(), 1u);
    EXPECT_EQ(s.score.UserSymbols()[0].Symbol->SymbolWidth(), 40);
    EXPECT_EQ(ItemsOf(s.Measure(), itUserSymbol).size(), 2u);

    // No measure at the cursor: nothing placed, nothing registered.
    s.view.FCursorPart = 3;
    // The name is a new one, so a registration made before the measure is looked up would raise
    // the count to 2.
    EXPECT_EQ(s.Editing().InsertUserSymbol(nullptr, "Other", items, 1, 1, 0, 0), nullptr);
    EXPECT_EQ(s.score.UserSymbols().size(), 1u);
}

} // namespace
