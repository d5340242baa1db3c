// The frame of the modify commands: targets from the view or the cursor,
// chord partners, one undo step, and the three ends.
#include "commandscore.h"

#include "editing/commandframe.h"

using namespace qv;
using namespace qvtest;

namespace {

// Save comes before the write: what it keeps for undo must be the velocity the note had, not the
// 99 written next.
void ChangeVelocity(TQVCommand& command, TQVItem* item) {
    command.Save(item);
    item->Data().SetU8(NoteRec::OwnVelocity, 99);
}

TEST(CommandFrame, EndsByVariant) {
    struct Case {
        const char* name;
        TQVCommand::TEnd end;
        bool change;
        int storedSelections;
        int changed;
        int records;
    };
    const Case cases[] = {
        {"end A, changed", TQVCommand::EndA, true, 1, 1, 1},
        {"end B, changed", TQVCommand::EndB, true, 1, 1, 1},
        {"end C, changed", TQVCommand::EndC, true, 0, 1, 1},
        {"end A, nothing changed", TQVCommand::EndA, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TCommandScore s;
        TQVItem* note = s.Add(0, 128);
        s.Relayout();
        s.Pick({note});
        // Read after the relayout, so that only what the command itself raises is counted below.
        const int changed = s.changed;
        {
            // The command does its end when it leaves this block, so the stored selections,
            // Changed and the undo count are checked after the closing brace.
            TQVCommand command(s.score, UndoKind::ItemProperties, nullptr, c.end);
            for (TQVItem* item : command.SelectedItems(Targets::All)) {
                EXPECT_EQ(item, note) << c.name;
                if (c.change) ChangeVelocity(command, item);
            }
            // Page 0 is what Pick gives the view when no page is named; the command takes it over
            // from GetSelectedItems.
            EXPECT_EQ(command.MinPage(), 0) << c.name;
        }
        // End C records and raises Changed as the others do but leaves the selection unstored; a
        // command that saved nothing does none of the three.
        EXPECT_EQ(s.view.StoredSelections, c.storedSelections) << c.name;
        EXPECT_EQ(s.changed - changed, c.changed) << c.name;
        EXPECT_EQ(s.score.GetUndoCount(), c.records) << c.name;
    }
}

TEST(CommandFrame, CursorFallbackAndUndo) {
    TCommandScore s(2);
    TQVItem* upper = s.Add(128, 128, 0x50, 0);
    TQVItem* lower = s.Add(128, 128, 0x44, 1);
    s.Add(0, 128, 0x52, 0);
    s.Relayout();
    s.Cursor(128);
    s.view.FCursorPage = 0;
    ExpectOneStep(
        s,
        [&] {
            TQVCommand command(s.score, UndoKind::StemLengths);
            const std::vector<TQVItem*> notes = command.CursorNotes();
            // The note at tick 0 is not among them, and the staves come in order. A failed ASSERT
            // leaves only this lambda, so ExpectOneStep still runs its own checks.
            ASSERT_EQ(notes, (std::vector<TQVItem*>{upper, lower}));
            // Notes found through the cursor give no page, although FCursorPage is 0.
            EXPECT_EQ(command.MinPage(), NoPage);
            for (TQVItem* item : notes)
                ChangeVelocity(command, item);
        },
        "cursor notes", UndoKind::StemLengths);
    // The cursor's staff and voice only (undo and redo made the measure's
    // items anew).
    s.Cursor(128, 0, 1);
    TQVCommand command(s.score, UndoKind::StemLengths);
    const std::vector<TQVItem*> notes = command.CursorVoiceNotes();
    ASSERT_EQ(notes.size(), 1u);
    // The pitch tells the note apart, since the pointers upper and lower are stale after undo and
    // redo.
    EXPECT_EQ(static_cast<TQVNote*>(notes[0])->GetPitchByte(false), 0x44);
}

TEST(CommandFrame, ChordPartnersAndSelectionWalk) {
    TCommandScore s;
    auto* low = static_cast<TQVNote*>(s.Add(0, 128, 0x50, 0, 0, true));
    auto* mid = static_cast<TQVNote*>(s.Add(0, 128, 0x52, 0, 0, true));
    auto* high = static_cast<TQVNote*>(s.Add(0, 128, 0x54, 0, 0, true));
    auto* alone = static_cast<TQVNote*>(s.Add(128, 128, 0x54));
    // The note asked for is not its own partner. This runs before the relayout, so partners are
    // found without layout entries.
    EXPECT_EQ(ChordPartners(*mid), (std::vector<TQVNote*>{low, high}));
    EXPECT_TRUE(ChordPartners(*alone).empty());
    s.Relayout();
    s.Select({mid, low, mid});
    TQVCommand command(s.score, UndoKind::ItemProperties);
    // The walk keeps the order of selection, mid before low, and gives the second mid no place.
    EXPECT_EQ(command.WalkSelection(), (std::vector<TQVItem*>{mid, low}));
    EXPECT_EQ(command.MinPage(), 0);
    // The first of each chord only.
    s.Cursor(0);
    // The same command is asked again after the cursor has moved: of the three chord notes at tick
    // 0 only low, the first added, comes back.
    EXPECT_EQ(command.CursorNotes(true), std::vector<TQVItem*>{low});
}

TEST(CommandFrame, ProtectedScoreIsRefused) {
    TCommandScore s;
    // Protection is set before the command is made, and the command then reports the refusal
    // without any item being saved.
    s.score.SetProtected(true);
    TQVCommand command(s.score, UndoKind::ItemProperties);
    EXPECT_TRUE(command.Refused());
}

} // namespace
