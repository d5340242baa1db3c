// The piano-roll lane on a laid-out score: its rows and spans, insertion
// clicks, the play-timing commands with their undo steps, effects, pitch
// moves and the selection.
#include "editor/document/lanes/pianorolllane.h"

#include "tests/document/lanefixture.h"

#include "model/undo.h"

#include <QScrollBar>

using namespace qv;

namespace qvtest {
namespace {

using TRollScore = TLaneScore<TQVPlaybackEditor>;
using TEntry = TQVPlaybackEditor::TNoteEntry;

// Drives a piano-roll lane over a small laid-out score: entries are picked by clicking their
// centres, commands or drags run on them, and the results are read from the note and effect data.
// Changes are checked against the undo count and against saved bytes after undoing. The first
// measure's notes are entries 0, 1, 2 and so on, while effects have entries of their own, found by
// EntryOfEffect. Entry rectangles are in lane coordinates and must be converted to client points,
// so a point has to be taken anew after a zoom or scroll.
QPoint Centre(TQVPlaybackEditor& lane, int index) { return lane.LaneToClient(lane.Entries()[index].SpanRect).center(); }

// Selects an entry by a plain click (a drag by nothing).
void Pick(TQVPlaybackEditor& lane, int index) { LaneClick(&lane, Centre(lane, index)); }

// Compares by address, so the effect must belong to the very score the lane shows. The result is
// -1 when no entry stands for it, which callers must rule out before using it as an index.
int EntryOfEffect(const TQVPlaybackEditor& lane, const TQVEffect* effect) {
    for (size_t i = 0; i < lane.Entries().size(); ++i)
        if (lane.Entries()[i].Effect == effect) return static_cast<int>(i);
    return -1;
}

TEST(PianoRollLane, RowsAndSpans) {
    TRollScore f(2);
    EXPECT_EQ(f.lane->RowBottom(TQVPlaybackEditor::HighestKey) - f.lane->RowHeight(), 4) << "key 108's row top";
    EXPECT_EQ(f.lane->RowBottom(TQVPlaybackEditor::LowestKey), f.lane->ContentHeight()) << "key 21 at the bottom";
    // Two measures of 512 ticks at one unit a tick, after a left margin of 32.
    EXPECT_EQ(f.lane->ContentWidth(), 32 + 2 * 512);
    TQVNote* note = f.Note(0, 1);
    note->Data().SetI16(NoteRec::PlayShift, -16);
    note->Data().SetU16(NoteRec::PlayLength, 200);
    // The two values were written straight into the note's data, so the lane has to be filled
    // again before its rectangles follow them.
    f.lane->Fill(&f.score);
    const TEntry& e = f.lane->Entries()[1];
    EXPECT_EQ(e.WrittenRect.Left, 33 + 128);
    EXPECT_EQ(e.WrittenRect.Right, 33 + 256);
    EXPECT_EQ(e.PlayedRect.Left, 33 + 112);
    // The played end counts from the written start, not from the shifted one: 128 + 200 = 328. The
    // shift of -16 moves only the left edge, from 128 to 112.
    EXPECT_EQ(e.PlayedRect.Right, 33 + 128 + 200);
    EXPECT_EQ(e.SpanRect.Left, 33 + 112) << "written and played spans together";
    EXPECT_EQ(e.SpanRect.Right, 33 + 328);
    EXPECT_EQ(e.SpanRect.Bottom, f.lane->RowBottom(note->PlayKey) + 1);
}

TEST(PianoRollLane, InsertionClickReportsMeasureTickAndKey) {
    TRollScore f(2);
    struct THit {
        int measure, position, note;
    };
    std::vector<THit> hits;
    f.lane->OnPlaybackNote = [&](TQVPlaybackEditor*, int m, int p, int n) { hits.push_back({m, p, n}); };
    f.lane->SetInsertDuration(128);
    f.lane->VertBar()->setValue(0);
    f.lane->HorzBar()->setValue(0);
    LaneClick(f.lane, QPoint(77, 6));    // the top row, 40 ticks into measure 0
    // Two measures end at 33 + 1024 = 1057, so x 1200 lies past them and is reported as measure 2,
    // position 0.
    LaneClick(f.lane, QPoint(1200, 30)); // right of the last measure
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].note, 108);
    EXPECT_EQ(hits[0].measure, 0);
    EXPECT_EQ(hits[0].position, 0) << "on the quarter grid";
    EXPECT_EQ(hits[1].measure, 2) << "the measure count";
    EXPECT_EQ(hits[1].position, 0);
    EXPECT_EQ(f.score.GetUndoCount(), 0) << "the lane itself inserts nothing";
    // The position falls on the grid of the note value, counted from the
    // measure's start (measure 1 starts 512 ticks after measure 0, at 33).
    struct TGrid {
        int Duration, X, Measure, Position;
    };
    // A client x is 37 plus the tick, and the tick within the measure is rounded down to a
    // multiple of the duration. Tick 409 gives 3 * 128 = 384 for a quarter, 6 * 64 = 384 for an
    // eighth and 25 * 16 = 400 for the 16-tick grid.
    const TGrid grids[] = {
        {128, 33 + 512 + 409 + 4, 1, 384}, // 80 % of measure 1: its fourth beat
        {64, 33 + 512 + 409 + 4, 1, 384},
        {16, 33 + 512 + 409 + 4, 1, 400},
        {4, 77, 0, 40},
        {512, 33 + 500 + 4, 0, 0},
        {256, 33 + 512 + 300 + 4, 1, 256},
    };
    for (const TGrid& g : grids) {
        SCOPED_TRACE(testing::Message() << g.Duration << " at " << g.X);
        hits.clear();
        f.lane->SetInsertDuration(g.Duration);
        LaneClick(f.lane, QPoint(g.X, 6));
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].measure, g.Measure);
        EXPECT_EQ(hits[0].position, g.Position);
    }
    hits.clear();
    f.lane->SetInsertDuration(0);
    f.lane->Clear();
    // The duration is set again after Clear because a lane with duration 0 reports no click
    // anyway; with 64 the missing measures are the only reason for silence.
    f.lane->SetInsertDuration(64);
    LaneClick(f.lane, QPoint(77, 6));
    EXPECT_TRUE(hits.empty()) << "nothing without measures";
}

// Each command on the active entry, its result, and its undo step giving the
// saved bytes back.
TEST(PianoRollLane, CommandsKeepTheirRangesAndUndo) {
    struct TCase {
        const char* name;
        int effectStart, effectLength; // -1: the command works on the note
        std::function<void(TQVPlaybackEditor&)> command;
        std::function<int(TRollScore&, TQVEffect*)> read;
        int expected;
        uint8_t kind;
    };
    // A stored play length of 0 stands for the written length. Lengthening the quarter therefore
    // goes from 128 to 129, and shortening it again stores 0, not 128.
    auto playLength = [](TRollScore& f, TQVEffect*) { return int(f.Note(0, 0)->Data().U16(NoteRec::PlayLength)); };
    auto length = [](TRollScore&, TQVEffect* e) { return int(e->Data().I16(EffectRec::Length)); };
    auto start = [](TRollScore&, TQVEffect* e) { return int(e->Data().I16(EffectRec::Start)); };
    const std::vector<TCase> cases = {
        {"lengthen a note", -1, 0, [](TQVPlaybackEditor& l) { l.Lengthen(); }, playLength, 129, UndoKind::Resize},
        {"shorten back to its length", -1, 0, [](TQVPlaybackEditor& l) { l.Lengthen(), l.Shorten(); }, playLength, 0,
         UndoKind::Resize},
        {"shorten an effect of 9", 0, 9, [](TQVPlaybackEditor& l) { l.Shorten(), l.Shorten(); }, length, 8,
         UndoKind::Resize},
        {"shift an effect at 511", 511, 16, [](TQVPlaybackEditor& l) { l.ShiftRight(), l.ShiftRight(); }, start, 512,
         UndoKind::PlayValues},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TQVEffect* effect = nullptr;
        TRollScore f(2, [&](TQVScore& s) {
            // In measure 0 the notes begin at item 1, so this is the note that f.Note(0, 0)
            // returns; in measure 1 they begin at item 0.
            auto* note = static_cast<TQVNote*>(s.GetPiece(0)->GetPart(0)->GetMeasure(0)->GetItem(1));
            // The effect is added while the score is being set up, so it is already part of the
            // bytes saved as the state to return to.
            if (c.effectStart >= 0) effect = AddEffect(*note, c.effectStart, c.effectLength);
        });
        const std::string before = f.Bytes("cmd-before");
        Pick(*f.lane, effect ? EntryOfEffect(*f.lane, effect) : 0);
        ASSERT_GE(f.lane->ActiveIndex(), 0);
        const int undo = f.score.GetUndoCount();
        c.command(*f.lane);
        EXPECT_EQ(c.read(f, effect), c.expected);
        ASSERT_GT(f.score.GetUndoCount(), undo);
        // The count taken before the command is also the index of the first record the command
        // added.
        EXPECT_EQ(f.score.GetUndoRecord(undo)->Kind, c.kind);
        // Some rows run two commands, so the steps to undo are worked out from the count.
        f.score.Undo(f.score.GetUndoCount() - undo);
        EXPECT_EQ(f.Bytes("cmd-after"), before);
    }
}

TEST(PianoRollLane, AddEffectFollowsTheLastOneAndDeleteRemovesIt) {
    TRollScore f(2);
    TQVNote* quarter = f.Note(0, 1);
    Pick(*f.lane, 1);
    const std::string before = f.Bytes("effects-before");
    f.lane->AddEffect();
    f.lane->AddEffect();
    ASSERT_EQ(quarter->GetChildCount(), 2);
    auto* a = static_cast<TQVEffect*>(quarter->GetChild(0));
    auto* b = static_cast<TQVEffect*>(quarter->GetChild(1));
    EXPECT_EQ(a->Data().I16(EffectRec::Start), 128);
    EXPECT_EQ(a->Data().I16(EffectRec::Length), 64);
    // The first effect covers 128 to 192, so the next one starts at 128 + 64.
    EXPECT_EQ(b->Data().I16(EffectRec::Start), 192) << "right after the first";
    EXPECT_EQ(b->Data().I16(EffectRec::Length), 64);
    EXPECT_EQ(f.Reopened("effects")->GetPiece(0)->GetPart(0)->GetMeasure(0)->GetItem(2)->Data().U8(0),
              quarter->Data().U8(0));
    // The lane lists the new effects without the test filling it again, but their indexes are not
    // fixed, so the entry is looked up.
    const int entry = EntryOfEffect(*f.lane, b);
    ASSERT_GE(entry, 0);
    Pick(*f.lane, entry);
    Key(f.lane, Qt::Key_Delete);
    EXPECT_EQ(quarter->GetChildCount(), 1);
    // Three steps: the two added effects and the deletion.
    f.score.Undo(3);
    EXPECT_EQ(f.Bytes("effects-after"), before);
}

TEST(PianoRollLane, SelectionAndPitchMoves) {
    TQVEffect* effect = nullptr;
    TRollScore f(2, [&](TQVScore& s) {
        auto* note = static_cast<TQVNote*>(s.GetPiece(0)->GetPart(0)->GetMeasure(1)->GetItem(0));
        effect = AddEffect(*note, 0, 64);
    });
    Pick(*f.lane, 0);
    // A Ctrl click adds to the selection, as the later clicks do, but it must not empty it.
    LaneClick(f.lane, Centre(*f.lane, 0), Qt::ControlModifier);
    EXPECT_TRUE(f.lane->InSelection(0)) << "the only selected entry stays";
    EXPECT_EQ(f.lane->ActiveIndex(), 0);

    const std::string before = f.Bytes("pitch-before");
    const int keys[2] = {f.Note(0, 0)->PlayKey, f.Note(0, 1)->PlayKey};
    const int effectPitch = effect->Data().U8(EffectRec::Pitch);
    LaneClick(f.lane, Centre(*f.lane, 1), Qt::ControlModifier);
    LaneClick(f.lane, Centre(*f.lane, EntryOfEffect(*f.lane, effect)), Qt::ControlModifier);
    // Taken after the clicks, so the difference below counts only the pitch move.
    const int undo = f.score.GetUndoCount();
    // Down a semitone: C to B and D to C sharp.
    f.lane->MovePitch(-1);
    EXPECT_EQ(f.score.GetUndoCount(), undo + 1) << "one step";
    EXPECT_EQ(f.Note(0, 0)->PlayKey, keys[0] - 1);
    EXPECT_EQ(f.Note(0, 1)->PlayKey, keys[1] - 1);
    // The effect stores its pitch as a spelling, not as a key number, so the test asks only that
    // it changed, not that it fell by 1.
    EXPECT_NE(effect->Data().U8(EffectRec::Pitch), effectPitch) << "the effect spelt anew";
    f.score.Undo(1);
    EXPECT_EQ(f.Bytes("pitch-after"), before);
}

// Higher keys lie higher in the lane, so dragging up by one row as drawn at the current zoom must
// raise the key by exactly 1, whatever the zoom.
TEST(PianoRollLane, PitchDragMovesByTheRowsOfItsFeedback) {
    for (int zoom : {50, 100, 200}) {
        SCOPED_TRACE(zoom);
        TRollScore f(1);
        f.lane->SetZoom(zoom);
        const int key = f.Note(0, 2)->PlayKey;
        f.lane->SetActiveIndex(2); // scrolled into view
        // Taken after the zoom and the scroll, since both move the entry in the client area.
        const QPoint at = Centre(*f.lane, 2);
        const int row = f.lane->Scaled(f.lane->RowHeight());
        Press(f.lane, at);
        ASSERT_TRUE(f.lane->Dragging());
        Move(f.lane, at - QPoint(0, row));
        Release(f.lane, at - QPoint(0, row));
        EXPECT_EQ(f.Note(0, 2)->PlayKey, key + 1);
    }
}

TEST(PianoRollLane, AProtectedScoreIsNotChanged) {
    TRollScore f(1);
    // The entry is picked before the score is protected, so the commands have something to work on
    // and protection alone must stop them.
    Pick(*f.lane, 0);
    f.score.SetProtected(true);
    f.lane->Lengthen();
    f.lane->ShiftRight();
    f.lane->AddEffect();
    f.lane->MovePitch(1);
    Key(f.lane, Qt::Key_Delete);
    EXPECT_EQ(f.score.GetUndoCount(), 0);
    EXPECT_EQ(f.Note(0, 0)->GetChildCount(), 0);
    EXPECT_EQ(f.Note(0, 0)->Data().U16(NoteRec::PlayLength), 0);
}

TEST(PianoRollLane, Pictures) {
    TRollScore f(4, [](TQVScore& s) {
        auto* note = static_cast<TQVNote*>(s.GetPiece(0)->GetPart(0)->GetMeasure(1)->GetItem(0));
        // The effects lie end to end, 0 to 64 and 64 to 128, so the picture shows how neighbours
        // meet.
        AddEffect(*note, 0, 64);
        AddEffect(*note, 64, 64);
        AddChordNote(*s.GetPiece(0)->GetPart(0)->GetMeasure(2), 0, 0x52);
    });
    f.Note(0, 1)->Data().SetI16(NoteRec::PlayShift, 20);
    f.Note(0, 2)->Data().SetU16(NoteRec::PlayLength, 60);
    f.lane->Fill(&f.score);
    f.lane->SetScrollTop(33);
    Pick(*f.lane, 2);
    for (int zoom : {100, 200}) {
        f.lane->SetZoom(zoom);
        f.lane->HorzBar()->setValue(0);
        // The scroll value is in zoomed pixels, so it is worked out after SetZoom; both pictures
        // then aim at the same place, the lower edge of key 70's row.
        f.lane->VertBar()->setValue(f.lane->Scaled(f.lane->RowBottom(70)));
        EXPECT_TRUE(SaveDocumentGrab(*f.lane, "pianorolllane-" + std::to_string(zoom)));
    }
}

} // namespace
} // namespace qvtest
