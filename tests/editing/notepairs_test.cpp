// Splitting notes into pairs and joining pairs: values, lengths, chords,
// ties and slurs, each one undo step that gives back the saved bytes.
#include "commandscore.h"

#include "editing/editing.h"
#include "model/liga.h"

using namespace qv;
using namespace qvtest;

namespace {

// The counter goes down only at notes, because the type is tested first and other items end the
// condition early. With a rest followed by two notes, index 1 gives the second note. The result is
// null when there are fewer notes, so tests check NoteCount first where the number is in doubt.
TQVNote* NoteAt(TCommandScore& s, int index) {
    // Index among the measure's notes, in item order.
    for (TQVItem* item : s.Measure()->Items())
        if (item->ItemType() == itNote && index-- == 0) return static_cast<TQVNote*>(item);
    return nullptr;
}

int NoteCount(TCommandScore& s) {
    int count = 0;
    for (TQVItem* item : s.Measure()->Items())
        count += item->ItemType() == itNote;
    return count;
}

// Flag bit 4 makes the curve a tie; without it the curve is a slur. The tests pass a span of 0 and
// relayout afterwards, and the spans they expect are counted up to the next note.
TQVItem* AddCurve(TQVItem* note, bool tie, int span) {
    TQVItem* curve = CreateItem(itLiga, note);
    curve->Data().SetBit(LigaRec::Flags, 4, tie);
    curve->Data().SetU16(LigaRec::Span, static_cast<uint16_t>(span));
    return curve;
}

// Returns the first curve among the children, tie or slur alike, so a test that needs to know
// which one it got looks at flag bit 4.
TQVItem* FirstCurve(const TQVNote* note) {
    for (TQVItem* child : note->Children())
        if (child->ItemType() == itLiga) return child;
    return nullptr;
}

// A view that keeps what the layout selects again after a relayout.
class TNotePairsSelectingView : public TCommandView {
public:
    std::vector<TQVItem*> Reselected;
    // Only records the call and does not pass it on to the base class. Calls without an item, or
    // with a layout item that has no score item behind it, are left out.
    void SelectItem(TQVCalcItem* item, bool repaint) override {
        (void)repaint;
        if (item && item->Item) Reselected.push_back(item->Item);
    }
};

TEST(NotePairs, SplitAQuarterWithATie) {
    // The halves are eighths; the second starts 64 ticks later and is
    // selected again after the relayout; the tie now ties the halves and
    // the second half to the next note.
    TCommandScore s;
    TQVItem* quarter = s.Add(0, 128, 0x50);
    s.Add(128, 128, 0x50);
    AddCurve(quarter, true, 0);
    CreateItem(itFall, quarter);
    // Declared after the score and so destroyed before it. It has to be the active window, because
    // the selection is read from it and given back to it.
    TNotePairsSelectingView view;
    view.SetScore(&s.score);
    s.score.SetActiveWindow(&view);
    s.Relayout();
    // The selection is put together by hand on this view instead of with Select. It refers to the
    // layout item of the quarter, so the relayout above has to come first.
    TQVSelPiece* selection = view.FSelPieces.emplace_back(std::make_unique<TQVSelPiece>()).get();
    selection->Piece = s.piece;
    selection->GetMeasureList(0).push_back(quarter->LayoutItem);
    ExpectOneStep(
        s,
        [&] {
            // Drops what earlier layouts selected, so that finding the second half below proves
            // that the split itself selected it.
            view.Reselected.clear();
            s.Editing().SplitNotePair(true);
            ASSERT_EQ(NoteCount(s), 3);
            TQVNote* first = NoteAt(s, 0);
            TQVNote* second = NoteAt(s, 1);
            EXPECT_EQ(first->Duration(), 64);
            EXPECT_EQ(first->Length(), 64);
            EXPECT_EQ(second->Position(), 64);
            EXPECT_EQ(second->Duration(), 64);
            EXPECT_EQ(second->GetPitchByte(false), 0x50);
            EXPECT_NE(std::find(view.Reselected.begin(), view.Reselected.end(), second),
                      view.Reselected.end());
            ASSERT_NE(FirstCurve(first), nullptr);
            ASSERT_NE(FirstCurve(second), nullptr);
            // The tie from tick 0 now ends at the second half at 64. The new one runs from 64 to
            // the next note at 128, so both spans are 64.
            EXPECT_EQ(FirstCurve(first)->Data().U16(LigaRec::Span), 64);
            EXPECT_EQ(FirstCurve(second)->Data().U16(LigaRec::Span), 64);
            EXPECT_TRUE(FirstCurve(second)->Data().Bit(LigaRec::Flags, 4));
            // The fall goes to both halves.
            EXPECT_EQ(second->GetChildCount(), 2);
        },
        "split a tied quarter", UndoKind::SplitPair);
}

TEST(NotePairs, SplitLengthsAndChords) {
    // An odd length: the first half keeps the larger part.
    {
        TCommandScore s;
        TQVItem* note = s.Add(0, 128, 0x50);
        // A quarter that takes up 85 ticks instead of 128. The halves get 43 and 42, which add up
        // to 85 again, so nothing after the note has to move.
        note->Data().SetU16(NoteRec::Length, 85);
        s.Relayout();
        s.Select({note});
        ExpectOneStep(
            s,
            [&] {
                // The argument chooses the direction: true splits, false joins.
                s.Editing().SplitNotePair(true);
                ASSERT_EQ(NoteCount(s), 2);
                EXPECT_EQ(NoteAt(s, 0)->Length(), 43);
                EXPECT_EQ(NoteAt(s, 1)->Length(), 42);
                // The second half starts where the length of the first ends, at 43, and not at
                // half the written value, which would be 64.
                EXPECT_EQ(NoteAt(s, 1)->Position(), 43);
            },
            "odd length", UndoKind::SplitPair);
    }
    // One note of a three-note chord splits the chord, each note once, also
    // with every note picked.
    for (const bool all : {false, true}) {
        TCommandScore s;
        TQVItem* a = s.Add(0, 128, 0x50, 0, 0, true);
        TQVItem* b = s.Add(0, 128, 0x52, 0, 0, true);
        TQVItem* c = s.Add(0, 128, 0x54, 0, 0, true);
        s.Relayout();
        // With every note picked, and in mixed order, the chord must still be split only once;
        // splitting it per picked note would give more than six notes.
        s.Select(all ? std::vector<TQVItem*>{c, a, b} : std::vector<TQVItem*>{b});
        ExpectOneStep(
            s,
            [&] {
                s.Editing().SplitNotePair(true);
                ASSERT_EQ(NoteCount(s), 6);
                for (int i = 0; i < 6; ++i) {
                    const TQVNote* note = NoteAt(s, i);
                    EXPECT_EQ(note->Duration(), 64) << i;
                    // The first three notes are the chord at tick 0, the last three its copy at
                    // 64. Note i has to match the pitch of note i % 3, so note 4 is compared with
                    // note 1.
                    EXPECT_EQ(note->Position(), i < 3 ? 0 : 64) << i;
                    EXPECT_TRUE(note->Data().Bit(NoteRec::ViewFlags, NoteFlag::Chord)) << i;
                    EXPECT_EQ(note->GetPitchByte(false), NoteAt(s, i % 3)->GetPitchByte(false)) << i;
                }
            },
            all ? "chord, all picked" : "chord, one picked", UndoKind::SplitPair);
    }
    // The shortest values are not split: nothing changes.
    TCommandScore s;
    // 8 ticks are a 64th of the whole note's 512.
    TQVItem* note = s.Add(0, 8, 0x50);
    s.Relayout();
    s.Select({note});
    ExpectNoStep(
        s, [&] { s.Editing().SplitNotePair(true); }, "a 1/64");
}

TEST(NotePairs, SplitHalvesAreBeamedAsTheMeasureBeams) {
    // Own style (active, style) or the score's automatic beaming (by beats
    // of the time signature): whether the first half links to the second.
    struct Case {
        const char* name;
        bool own;
        uint8_t style;
        int tick;
        bool linked;
    };
    // The cases with an own style run against a score setting of 2, by beats, which links the
    // halves in the first case. That "no beams" gives no link therefore shows that the measure's
    // style wins over the score's.
    const Case cases[] = {
        {"by beats", false, 2, 0, true},
        {"own: one group", true, 1, 0, true},
        {"own: no beams", true, 0, 0, false},
        {"automatic one group, last quarter", false, 1, 384, false},
        {"automatic one group", false, 1, 0, true},
    };
    for (const Case& c : cases) {
        TCommandScore s;
        s.score.SetAutoJoin(c.own ? 2 : c.style);
        s.Measure()->Data().SetU8(MeasureRec::BeamStyleActive, c.own ? 1 : 0);
        // The style is written to the measure in every case, but the active flag above decides
        // whether it counts.
        s.Measure()->Data().SetU8(MeasureRec::BeamStyle, c.style);
        TQVItem* quarter = s.Add(c.tick, 128, 0x50);
        s.Relayout();
        s.Select({quarter});
        ExpectOneStep(
            s,
            [&] {
                s.Editing().SplitNotePair(true);
                const TQVNote* first = NoteAt(s, 0);
                const TQVNote* second = NoteAt(s, 1);
                EXPECT_EQ(first->Data().Bit(NoteRec::BeamFlags, 0), c.linked) << c.name;
                // Checks the laid-out result beside the stored link. Group 0 means no beam, so two
                // notes that both have 0 do not count as beamed together.
                EXPECT_EQ(first->FBeamGroup != 0 && first->FBeamGroup == second->FBeamGroup, c.linked)
                    << c.name;
            },
            c.name, UndoKind::SplitPair);
    }
}

TEST(NotePairs, JoinFindsAPartnerOfTheSamePitchAndValue) {
    struct Case {
        const char* name;
        int pitch;
        int duration;
        bool joins;
    };
    // Only the note right after the picked one is a candidate. In the last two cases the third
    // note has the right pitch and value, but it does not follow directly, so nothing is joined.
    const Case cases[] = {
        {"same pitch and value", 0x50, 64, true},
        {"another pitch", 0x51, 64, false},
        {"another value", 0x50, 32, false},
    };
    for (const Case& c : cases) {
        TCommandScore s;
        TQVItem* note = s.Add(0, 64, 0x50);
        TQVItem* next = s.Add(64, c.duration, c.pitch);
        // Links the partner's beam to the third note. The joined note has to take this over, since
        // it now stands where the partner ended.
        next->Data().SetU8(NoteRec::BeamFlags, 1);
        // Placed right at the end of the partner, so the voice has no gap: at 128 for a value of
        // 64, at 96 for a value of 32.
        s.Add(64 + c.duration, 64, 0x50);
        s.Relayout();
        s.Select({note});
        if (!c.joins) {
            ExpectNoStep(
                s, [&] { s.Editing().SplitNotePair(false); }, c.name);
            continue;
        }
        ExpectOneStep(
            s,
            [&] {
                s.Editing().SplitNotePair(false);
                ASSERT_EQ(NoteCount(s), 2);
                const TQVNote* joined = NoteAt(s, 0);
                EXPECT_EQ(joined->Duration(), 128);
                EXPECT_EQ(joined->Length(), 128);
                // The partner's beam link.
                EXPECT_EQ(joined->Data().U8(NoteRec::BeamFlags) & 1, 1);
            },
            c.name, UndoKind::JoinPair);
    }
}

TEST(NotePairs, JoinedCurvesKeepTheirEnds) {
    // A dotted eighth and an eighth: the slur of the eighth, which ended
    // 64 ticks after it, now starts 96 ticks earlier and still ends there.
    {
        TCommandScore s;
        TQVItem* dotted = s.Add(0, 64, 0x50);
        // Partners are matched by written value, which is 64 for both, and not by length, which is
        // 96 here and 64 for the next note.
        dotted->Data().SetU16(NoteRec::Length, 96);
        TQVItem* plain = s.Add(96, 64, 0x50);
        AddCurve(plain, false, 0);
        s.Add(160, 64, 0x52);
        s.Relayout();
        s.Select({dotted});
        ExpectOneStep(
            s,
            [&] {
                s.Editing().SplitNotePair(false);
                ASSERT_EQ(NoteCount(s), 2);
                const TQVNote* joined = NoteAt(s, 0);
                EXPECT_EQ(joined->Duration(), 128);
                // The lengths are added, 96 + 64 = 160, while the value simply doubles to 128.
                EXPECT_EQ(joined->Length(), 160);
                ASSERT_NE(FirstCurve(joined), nullptr);
                // The slur went from 96 to 160. Starting at 0 it needs a span of 160 to reach the
                // same end.
                EXPECT_EQ(FirstCurve(joined)->Data().U16(LigaRec::Span), 160);
            },
            "dotted and plain", UndoKind::JoinPair);
    }
    // Tied halves: the tie between them goes; a tie of the second half is
    // carried on to where it went.
    for (const bool onward : {false, true}) {
        TCommandScore s;
        TQVItem* first = s.Add(0, 64, 0x50);
        TQVItem* second = s.Add(64, 64, 0x50);
        s.Add(128, 64, 0x50);
        // The tie between the halves would lead from the joined note to itself, so it has to
        // disappear in both runs.
        AddCurve(first, true, 0);
        if (onward) AddCurve(second, true, 0);
        s.Relayout();
        s.Select({first});
        ExpectOneStep(
            s,
            [&] {
                s.Editing().SplitNotePair(false);
                const TQVNote* joined = NoteAt(s, 0);
                const TQVItem* tie = FirstCurve(joined);
                if (!onward) {
                    EXPECT_EQ(tie, nullptr);
                    return;
                }
                ASSERT_NE(tie, nullptr);
                // One child means that the inner tie is gone and only the onward one was taken
                // over. It ran from 64 to 128 and now starts at 0, hence the span of 128.
                EXPECT_EQ(joined->GetChildCount(), 1);
                EXPECT_TRUE(tie->Data().Bit(LigaRec::Flags, 4));
                EXPECT_EQ(tie->Data().U16(LigaRec::Span), 128);
            },
            onward ? "tied onwards" : "tied halves", UndoKind::JoinPair);
    }
}

TEST(NotePairs, JoinAChordWithTheNextChord) {
    TCommandScore s;
    TQVItem* a = s.Add(0, 64, 0x50, 0, 0, true);
    s.Add(0, 64, 0x54, 0, 0, true);
    s.Add(64, 64, 0x50, 0, 0, true);
    s.Add(64, 64, 0x54, 0, 0, true);
    s.Relayout();
    // Picking a single note is enough: its whole chord is joined with the next one, note by note
    // and pitch by pitch.
    s.Select({a});
    ExpectOneStep(
        s,
        [&] {
            s.Editing().SplitNotePair(false);
            // Four notes become two, one for each pitch, and both must reach the full 128 ticks so
            // that the chord stays even.
            ASSERT_EQ(NoteCount(s), 2);
            EXPECT_EQ(NoteAt(s, 0)->Length(), 128);
            EXPECT_EQ(NoteAt(s, 1)->Length(), 128);
            EXPECT_EQ(NoteAt(s, 1)->GetPitchByte(false), 0x54);
        },
        "chords", UndoKind::JoinPair);
}

} // namespace
