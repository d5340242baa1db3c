// Stem, beam and note-head commands: stem and chord directions, beaming and
// the beam-link keys, stem lengths, beam lines and head offsets, each one
// undo step that gives back the saved bytes.
#include "commandscore.h"

#include "editing/editing.h"
#include "model/liga.h"

using namespace qv;
using namespace qvtest;

namespace {

TQVNote* NoteOf(TQVItem* item) {
    return static_cast<TQVNote*>(item);
}

bool StemDown(const TQVItem* note) {
    return note->Data().Bit(NoteRec::ViewFlags, NoteFlag::StemDown);
}

void SetStemDown(TQVItem* note, bool down) {
    note->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, down);
    note->Data().SetBit(NoteRec::PartViewFlags, NoteFlag::StemDown, down);
}

uint8_t BeamBits(const TQVItem* note) {
    return note->Data().U8(NoteRec::BeamFlags);
}

int BeamLevel(const TQVItem* note) {
    return (BeamBits(note) >> 4) & 7;
}

// The head-offset state: (offset bit, second-state bit).
std::pair<bool, bool> HeadOffset(const TQVItem* note) {
    return {note->Data().Bit(NoteRec::ViewFlags, NoteFlag::Shifted), note->Data().Bit(NoteRec::StemFlags, 3)};
}

TEST(StemCommands, CrossStaffStemsTurnTowardsTheStaffOfTheNote) {
    // One voice spread over two staves: an eighth on the upper staff beamed
    // to an eighth on the lower one. Down turns the note's staff and those
    // above it, up the note's staff and those below.
    struct Case {
        const char* name;
        bool lowerTarget;
        int direction;
        bool startDown;
        bool upperDown;
        bool lowerDown;
    };
    const Case cases[] = {
        {"down on the upper note", false, 1, false, true, false},
        {"down on the lower note", true, 1, false, true, true},
        {"up on the upper note", false, -1, true, false, false},
        {"up on the lower note", true, -1, true, true, false},
    };
    for (const Case& c : cases) {
        TCommandScore s(2);
        s.part->GetStaff(0)->GetVoice(0)->SetTwoStaves(true);
        TQVItem* upper = s.Add(0, 64, 0x50, 0);
        TQVItem* lower = s.Add(64, 64, 0x43, 1);
        upper->Data().SetU8(NoteRec::BeamFlags, 1);
        s.Measure()->Rebeam(0, -1, true, nullptr, false);
        ASSERT_NE(NoteOf(upper)->FBeamGroup, 0) << c.name;
        ASSERT_EQ(NoteOf(upper)->FBeamGroup, NoteOf(lower)->FBeamGroup) << c.name;
        SetStemDown(upper, c.startDown);
        SetStemDown(lower, c.startDown);
        s.Relayout();
        s.Pick({c.lowerTarget ? lower : upper});
        ExpectOneStep(
            s,
            [&] {
                s.Editing().SetUpDownDirection(c.direction);
                EXPECT_EQ(StemDown(upper), c.upperDown) << c.name;
                EXPECT_EQ(StemDown(lower), c.lowerDown) << c.name;
            },
            c.name, UndoKind::Directions);
    }
}

TEST(StemCommands, StemDirectionOfChordsCurvesAndMarks) {
    TCommandScore s;
    TQVItem* low = s.Add(0, 128, 0x50, 0, 0, true);
    TQVItem* high = s.Add(0, 128, 0x51, 0, 0, true);
    TQVItem* alone = s.Add(128, 128, 0x52);
    auto* slur = static_cast<TQVLiga*>(CreateItem(itLiga, alone));
    auto* fermata = static_cast<TQVMark*>(CreateItem(itFermata, s.Measure()));
    fermata->SetPosition(256);
    fermata->SetValue(7);
    s.Relayout();

    // The first note of a chord turns its partners, whose seconds are
    // arranged again for the new stem side.
    s.Pick({low});
    ExpectOneStep(
        s,
        [&] {
            s.Editing().SetUpDownDirection(1);
            EXPECT_TRUE(StemDown(low));
            EXPECT_TRUE(StemDown(high));
            EXPECT_TRUE(low->Data().Bit(NoteRec::ViewFlags, NoteFlag::OtherSide));
            EXPECT_FALSE(high->Data().Bit(NoteRec::ViewFlags, NoteFlag::OtherSide));
        },
        "chord down", UndoKind::Directions);

    // Curves bend the way asked; marks of glyph pairs take the other form
    // (the fermata's pair is 8 up, 7 down).
    low = s.Measure()->GetItem(s.Measure()->GetItemCount() - 4);
    slur = static_cast<TQVLiga*>(NoteOf(s.Measure()->GetItem(s.Measure()->GetItemCount() - 2))->GetChild(0));
    fermata = static_cast<TQVMark*>(s.Measure()->GetItem(s.Measure()->GetItemCount() - 1));
    ASSERT_EQ(fermata->ItemType(), itFermata);
    s.Pick({slur, fermata});
    ExpectOneStep(
        s,
        [&] {
            s.Editing().SetUpDownDirection(1);
            EXPECT_FALSE(slur->IsCurveUp(TQVViewStyle::vsComposition));
            EXPECT_EQ(fermata->Value(), 7);
        },
        "curve down", UndoKind::Directions);
    slur = static_cast<TQVLiga*>(NoteOf(s.Measure()->GetItem(s.Measure()->GetItemCount() - 2))->GetChild(0));
    fermata = static_cast<TQVMark*>(s.Measure()->GetItem(s.Measure()->GetItemCount() - 1));
    s.Pick({fermata});
    ExpectOneStep(
        s, [&] { s.Editing().SetUpDownDirection(-1); }, "fermata up", UndoKind::Directions);
    EXPECT_EQ(static_cast<TQVMark*>(s.Measure()->GetItem(s.Measure()->GetItemCount() - 1))->Value(), 8);
    // What already points the asked way makes no step.
    s.Pick({s.Measure()->GetItem(s.Measure()->GetItemCount() - 1)});
    ExpectNoStep(
        s, [&] { s.Editing().SetUpDownDirection(-1); }, "fermata already up");
}

TEST(StemCommands, ArpeggioAndTupletSides) {
    // An arpeggio's placement (1 up, 2 down, 0 automatic) in its two low
    // bits; a tuplet's bracket above or below.
    struct Case {
        int direction;
        uint8_t before;
        uint8_t after;
    };
    const Case cases[] = {
        {-1, 0, 1}, {-1, 1, 0}, {-1, 2, 1}, {-1, 3, 0}, {1, 0, 2}, {1, 2, 0}, {1, 1, 2}, {1, 3, 0},
    };
    for (const Case& c : cases) {
        TCommandScore s;
        s.Add(0, 128, 0x50);
        auto* arpeggio = static_cast<TQVMark*>(CreateItem(itArpeggio, s.Measure()));
        arpeggio->Data().SetU8(MarkRec::ViewFlags, static_cast<uint8_t>(0x80 | c.before));
        s.Relayout();
        s.Pick({arpeggio});
        const std::string name = "arpeggio " + std::to_string(c.before) + (c.direction < 0 ? " up" : " down");
        ExpectOneStep(
            s,
            [&] {
                s.Editing().SetUpDownDirection(c.direction);
                EXPECT_EQ(arpeggio->Data().U8(MarkRec::ViewFlags), 0x80 | c.after) << name;
            },
            name, UndoKind::Directions);
    }
    TCommandScore s;
    s.Add(0, 128, 0x50);
    auto* tuplet = static_cast<TQVMark*>(CreateItem(itTuplet, s.Measure()));
    s.Relayout();
    s.Pick({tuplet});
    ExpectOneStep(
        s,
        [&] {
            s.Editing().SetUpDownDirection(1);
            EXPECT_FALSE(tuplet->IsAbove(TQVViewStyle::vsComposition));
        },
        "tuplet below", UndoKind::Directions);
    s.Pick({s.Measure()->GetItem(s.Measure()->GetItemCount() - 1)});
    ExpectNoStep(
        s, [&] { s.Editing().SetUpDownDirection(1); }, "tuplet already below");
}

TEST(StemCommands, ChordDirectionMovesTheOtherHeadOfASecond) {
    TCommandScore s;
    TQVItem* low = s.Add(0, 128, 0x50, 0, 0, true);
    TQVItem* high = s.Add(0, 128, 0x51, 0, 0, true);
    s.Relayout();
    s.Select({high});
    ExpectOneStep(
        s,
        [&] {
            s.Editing().SetChordDirection(1);
            EXPECT_TRUE(low->Data().Bit(NoteRec::ViewFlags, 4));
            EXPECT_TRUE(high->Data().Bit(NoteRec::ViewFlags, 4));
            // Stems up: the upper head of the second moves, chord down the lower.
            EXPECT_TRUE(low->Data().Bit(NoteRec::ViewFlags, NoteFlag::OtherSide));
            EXPECT_FALSE(high->Data().Bit(NoteRec::ViewFlags, NoteFlag::OtherSide));
        },
        "chord direction down", UndoKind::Directions);
    s.Select({s.Measure()->GetItem(s.Measure()->GetItemCount() - 1)});
    ExpectNoStep(
        s, [&] { s.Editing().SetChordDirection(1); }, "chord already down");
}

TEST(StemCommands, BeamAndUnbeam) {
    // Unbeam of a note without link or break bits changes none of its bits
    // but the measure is beamed again: the eighths linked before are grouped
    // and the note's stem is set automatically.
    {
        TCommandScore s;
        TQVItem* first = s.Add(0, 64, 0x50);
        TQVItem* second = s.Add(64, 64, 0x54);
        TQVItem* quarter = s.Add(128, 128, 0x60);
        first->Data().SetU8(NoteRec::BeamFlags, 1);
        s.Relayout();
        ASSERT_EQ(NoteOf(first)->FBeamGroup, 0);
        s.Pick({quarter});
        ExpectOneStep(
            s,
            [&] {
                s.Editing().BeamNotes(true);
                EXPECT_EQ(BeamBits(quarter), 0);
                EXPECT_EQ(BeamBits(first), 1);
                EXPECT_NE(NoteOf(first)->FBeamGroup, 0);
                EXPECT_EQ(NoteOf(first)->FBeamGroup, NoteOf(second)->FBeamGroup);
                EXPECT_TRUE(StemDown(quarter));
            },
            "unbeam without bits", UndoKind::Move);
    }
    struct Case {
        const char* name;
        bool unbeam;
        uint8_t before;
        uint8_t after;
        bool grouped;
    };
    const Case cases[] = {
        {"beam an unlinked note", false, 0x10, 0x11, true},
        {"unbeam a linked note", true, 0x17, 0x10, false},
        {"unbeam a break", true, 0x02, 0x00, false},
    };
    for (const Case& c : cases) {
        TCommandScore s;
        TQVItem* first = s.Add(0, 64, 0x50, 0, 0, true);
        TQVItem* partner = s.Add(0, 64, 0x52, 0, 0, true);
        TQVItem* second = s.Add(64, 64, 0x54);
        first->Data().SetU8(NoteRec::BeamFlags, c.before);
        partner->Data().SetU8(NoteRec::BeamFlags, c.before);
        s.Measure()->Rebeam(0, -1, true, nullptr, true);
        s.Relayout();
        s.Pick({first});
        ExpectOneStep(
            s,
            [&] {
                s.Editing().BeamNotes(c.unbeam);
                EXPECT_EQ(BeamBits(first), c.after) << c.name;
                EXPECT_EQ(BeamBits(partner), c.after) << c.name;
                const int group = NoteOf(first)->FBeamGroup;
                EXPECT_EQ(group != 0 && NoteOf(second)->FBeamGroup == group, c.grouped) << c.name;
            },
            c.name, UndoKind::Move);
    }
}

TEST(StemCommands, BeamIntoTheNextMeasure) {
    // A measure whose beams run on: linking its last note beams the first
    // note of the next measure with it, and undo gives that measure back.
    TCommandScore s;
    TQVItem* before = s.Add(384, 64, 0x50, 0, 0, false, 0);
    TQVItem* last = s.Add(448, 64, 0x52, 0, 0, false, 0);
    TQVItem* next = s.Add(0, 64, 0x54, 0, 0, false, 1);
    s.Add(64, 128, 0x54, 0, 0, false, 1);
    before->Data().SetU8(NoteRec::BeamFlags, 1);
    s.Measure(0)->Data().SetBit(MeasureRec::Flags, 4, true);
    s.Measure(0)->Rebeam(0, -1, true, nullptr, true);
    s.Relayout();
    ASSERT_FALSE(next->Data().Bit(NoteRec::ViewFlags, NoteFlag::BeamFromPrevious));
    s.Pick({last});
    // Undo only: a measure read back beams its own notes again and drops
    // the continuation flag of a note an earlier measure's beam holds, so a
    // redo does not give the continued beam back yet.
    const std::vector<uint8_t> saved = s.Bytes();
    const int records = s.score.GetUndoCount();
    s.Editing().BeamNotes(false);
    EXPECT_TRUE(next->Data().Bit(NoteRec::ViewFlags, NoteFlag::BeamFromPrevious));
    EXPECT_NE(NoteOf(next)->FBeamGroup, 0);
    EXPECT_EQ(NoteOf(next)->FBeamGroup, NoteOf(last)->FBeamGroup);
    ASSERT_EQ(s.score.GetUndoCount(), records + 1);
    EXPECT_EQ(s.score.GetUndoRecord(records)->Kind, UndoKind::Move);
    s.score.Undo(1);
    EXPECT_TRUE(s.Bytes() == saved);
}

TEST(StemCommands, BeamLinkKeys) {
    // Ctrl+B across a bar line: the last note before the cursor is the
    // first of the next measure; the note before it is the last of the
    // measure before, whatever its tick.
    {
        TCommandScore s;
        s.Add(0, 64, 0x50, 0, 0, false, 0);
        TQVItem* last = s.Add(384, 64, 0x52, 0, 0, false, 0);
        s.Add(0, 64, 0x54, 0, 0, false, 1);
        s.Relayout();
        s.Cursor(128, 1);
        ExpectOneStep(
            s,
            [&] {
                s.Editing().ToggleBeamLink(true);
                EXPECT_EQ(BeamBits(last), 1);
            },
            "Ctrl+B over a bar line", UndoKind::Move);
        // Fewer than two notes before the cursor.
        s.Cursor(64, 0);
        ExpectNoStep(
            s, [&] { s.Editing().ToggleBeamLink(true); }, "Ctrl+B with one note");
    }
    // Within a measure the chord before the last note is linked, and
    // unlinked again; Ctrl+J toggles the selected note.
    {
        TCommandScore s;
        TQVItem* low = s.Add(0, 64, 0x50, 0, 0, true);
        TQVItem* high = s.Add(0, 64, 0x52, 0, 0, true);
        TQVItem* next = s.Add(64, 64, 0x54);
        s.Add(128, 64, 0x55);
        s.Relayout();
        s.Cursor(256);
        // The search goes back over the note at 128 to the one at 64.
        ExpectOneStep(
            s,
            [&] {
                s.Editing().ToggleBeamLink(true);
                EXPECT_EQ(BeamBits(next), 1);
                EXPECT_EQ(BeamBits(low), 0);
            },
            "Ctrl+B in a measure", UndoKind::Move);
        low = s.Measure()->GetItem(s.Measure()->GetItemCount() - 4);
        high = s.Measure()->GetItem(s.Measure()->GetItemCount() - 3);
        next = s.Measure()->GetItem(s.Measure()->GetItemCount() - 2);
        s.Select({low, high});
        ExpectOneStep(
            s,
            [&] {
                s.Editing().ToggleBeamLink(false);
                EXPECT_EQ(BeamBits(low), 1);
                EXPECT_EQ(BeamBits(high), 1);
                EXPECT_NE(NoteOf(low)->FBeamGroup, 0);
                EXPECT_EQ(NoteOf(low)->FBeamGroup, NoteOf(next)->FBeamGroup);
            },
            "Ctrl+J on a chord", UndoKind::Move);
    }
}

TEST(StemCommands, StemLengths) {
    // Beam up (-1, directed) lengthens a stem-up note and shortens a
    // stem-down one; the dialog's value is taken as it is; a length at or
    // below 0 becomes the least the note takes.
    struct Case {
        const char* name;
        bool down;
        int length;
        int value;
        bool directed;
        int expected;
    };
    const Case cases[] = {
        {"beam up, stem up", false, 20, -1, true, 21},  {"beam up, stem down", true, 20, -1, true, 19},
        {"beam down, stem up", false, 20, 1, true, 19}, {"dialog, stem up", false, 20, 5, false, 25},
        {"below 0", false, 20, -30, false, 6},          {"beam up to 0", true, 1, -1, true, 6},
    };
    for (const Case& c : cases) {
        TCommandScore s;
        TQVItem* note = s.Add(0, 128, 0x50);
        SetStemDown(note, c.down);
        note->Data().SetU8(NoteRec::StemLength, static_cast<uint8_t>(c.length));
        s.Relayout();
        s.Pick({note});
        ExpectOneStep(
            s,
            [&] {
                s.Editing().ChangeStemLength(c.value, c.directed);
                EXPECT_EQ(note->Data().U8(NoteRec::StemLength), c.expected) << c.name;
            },
            c.name, UndoKind::StemLengths);
    }
    TCommandScore s;
    TQVItem* note = s.Add(0, 128, 0x50);
    SetStemDown(note, true);
    note->Data().SetU8(NoteRec::StemLength, 6);
    s.Relayout();
    s.Pick({note});
    ExpectNoStep(
        s, [&] { s.Editing().ChangeStemLength(-1, true); }, "already the shortest");
}

TEST(StemCommands, BeamLines) {
    struct Case {
        const char* name;
        int level;
        int step;
        int expected;
    };
    const Case cases[] = {
        {"add at 1", 1, 1, 2},
        {"add at 4", 4, 1, 4},
        {"delete at 0", 0, -1, 0},
        {"delete at 3", 3, -1, 2},
    };
    for (const Case& c : cases) {
        TCommandScore s;
        TQVItem* note = s.Add(0, 32, 0x50, 0, 0, true);
        TQVItem* partner = s.Add(0, 32, 0x54, 0, 0, true);
        for (TQVItem* n : {note, partner})
            n->Data().SetU8(NoteRec::BeamFlags, static_cast<uint8_t>(c.level << 4));
        s.Relayout();
        s.Pick({note});
        if (c.level == c.expected) {
            ExpectNoStep(
                s, [&] { s.Editing().ChangeBeamLines(c.step); }, c.name);
            continue;
        }
        ExpectOneStep(
            s,
            [&] {
                s.Editing().ChangeBeamLines(c.step);
                EXPECT_EQ(BeamLevel(note), c.expected) << c.name;
                EXPECT_EQ(BeamLevel(partner), c.expected) << c.name;
            },
            c.name, UndoKind::StemLengths);
    }
}

TEST(StemCommands, HeadOffsets) {
    // Every note of a chord picked: the chord steps once, each note from
    // its own state.
    TCommandScore s;
    TQVItem* a = s.Add(0, 128, 0x50, 0, 0, true);
    TQVItem* b = s.Add(0, 128, 0x51, 0, 0, true);
    TQVItem* c = s.Add(0, 128, 0x52, 0, 0, true);
    TQVItem* rest = s.Add(128, 128, -1);
    b->Data().SetBit(NoteRec::ViewFlags, NoteFlag::Shifted, true);
    c->Data().SetBit(NoteRec::StemFlags, 3, true);
    s.Relayout();
    s.Select({a, b, c, rest});
    using State = std::pair<bool, bool>;
    ExpectOneStep(
        s,
        [&] {
            s.Editing().OffsetNotes();
            EXPECT_EQ(HeadOffset(a), State(true, false));
            EXPECT_EQ(HeadOffset(b), State(true, true));
            EXPECT_EQ(HeadOffset(c), State(false, false));
            EXPECT_TRUE(rest->Data().Bit(RestRec::ViewFlags, 0));
        },
        "offset a chord and a rest", UndoKind::StemLengths);
    // The third state goes back to none; the cursor takes the chord at its
    // tick.
    TQVMeasure* m = s.Measure();
    const int first = m->GetItemCount() - 4;
    s.view.FSelPieces.clear();
    s.Cursor(0);
    ExpectOneStep(
        s,
        [&] {
            s.Editing().OffsetNotes();
            EXPECT_EQ(HeadOffset(m->GetItem(first)), State(true, true));
            EXPECT_EQ(HeadOffset(m->GetItem(first + 1)), State(false, false));
            EXPECT_EQ(HeadOffset(m->GetItem(first + 2)), State(true, false));
        },
        "offset at the cursor", UndoKind::StemLengths);
}

TEST(StemCommands, ProtectedScoreIsLeftAlone) {
    TCommandScore s;
    TQVItem* note = s.Add(0, 128, 0x50);
    s.Relayout();
    s.Pick({note});
    s.Select({note});
    s.score.SetProtected(true);
    s.changed = 0;
    ExpectNoStep(
        s, [&] { s.Editing().SetUpDownDirection(1); }, "stem");
    ExpectNoStep(
        s, [&] { s.Editing().OffsetNotes(); }, "offset");
    ExpectNoStep(
        s, [&] { s.Editing().BeamNotes(false); }, "beam");
    ExpectNoStep(
        s, [&] { s.Editing().ChangeStemLength(3, false); }, "stem length");
}

} // namespace
