// The time edits of a measure: inserting and removing time, clearing a range,
// tuplets, filling gaps with rests, merging rests and the time order.
#include "measuretree.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qv;
using namespace qvtest;

namespace {

using TSetup = std::function<void(MeasureTree&)>;

// Fills a 4/4 measure of 512 ticks with quarters of 128 ticks at 0, 128, 256 and 384, in voice
// code 0, which is AddNote's default and the voice the cases edit.
void Quarters(MeasureTree& t) {
    for (int tick = 0; tick < 512; tick += 128)
        t.AddNote(tick, 128);
}

} // namespace

// Outside tuplets, an item that starts at or after the insertion tick moves. If it would then
// start at the measure's end it goes; if it starts inside but ends outside, it is cut to fit.
TEST(MeasureTime, InsertTime) {
    struct Case {
        const char* name;
        TSetup setup;
        int tick, length;
        const char* expected;
        int tuplets;
    };
    const Case cases[] = {
        {"the last of four quarters is pushed out", Quarters, 256, 128, "n0/128 n128/128 n384/128", 0},
        {"a half note pushed over the end is halved",
         [](MeasureTree& t) {
             // The halves move to 128 and 384. The second would end at 384 + 256 = 640, so its
             // length drops to the 128 ticks left before 512.
             t.AddNote(0, 256);
             t.AddNote(256, 256);
         },
         0, 128, "n128/256 n384/128", 0},
        {"a free measure keeps what runs past its length",
         [](MeasureTree& t) {
             // The same notes as above, but without a time signature the second one may end at 640
             // and keeps its 256 ticks.
             t.SetFree(512);
             t.AddNote(0, 256);
             t.AddNote(256, 256);
         },
         0, 128, "n128/256 n384/256", 0},
        {"rests move like notes",
         [](MeasureTree& t) {
             // The rest starts exactly at the insertion tick and so moves, to 192. It ends at 320,
             // inside the measure, and keeps its length.
             t.AddNote(0, 128);
             t.AddRest(128, 128);
         },
         128, 64, "n0/128 r192/128", 0},
        {"inside a tuplet only its later notes move, and what no longer fits goes",
         [](MeasureTree& t) {
             // The tuplet spans 0 to 128. Its second note moves to 84 and ends at 127, which still
             // fits; the third would run from 127 to 170 and is removed. The quarter at 128 lies
             // outside the tuplet and must not move.
             t.AddTuplet(0, 3, 64);
             t.AddNote(0, 64, MeasureTree::Pitch(0, 5), 0, 42);
             t.AddNote(42, 64, MeasureTree::Pitch(1, 5), 0, 43);
             t.AddNote(85, 64, MeasureTree::Pitch(2, 5), 0, 43);
             t.AddNote(128, 128);
         },
         42, 42, "n0/42 n84/43 n128/128", 1},
        {"a tuplet pushed past the end goes with its notes",
         [](MeasureTree& t) {
             // The tuplet fills 384 to 512. Moved by 128 it would start at the measure's end, so
             // the mark goes along with its three notes.
             for (int tick = 0; tick < 384; tick += 128)
                 t.AddNote(tick, 128);
             t.AddTuplet(384, 3, 64);
             t.AddNote(384, 64, MeasureTree::Pitch(0, 5), 0, 42);
             t.AddNote(426, 64, MeasureTree::Pitch(0, 5), 0, 43);
             t.AddNote(469, 64, MeasureTree::Pitch(0, 5), 0, 43);
         },
         0, 128, "n128/128 n256/128 n384/128", 0},
    };
    for (const Case& c : cases) {
        MeasureTree t;
        c.setup(t);
        t.measure->InsertTime(t.Ref(), c.tick, nullptr, c.length);
        EXPECT_EQ(t.Timeline(), c.expected) << c.name;
        // The timeline lists notes and rests but no tuplet marks, so these are counted apart. A
        // tuplet left behind without its notes would otherwise go unnoticed.
        int tuplets = 0;
        for (const TQVItem* item : t.measure->Items())
            tuplets += item->ItemType() == itTuplet;
        EXPECT_EQ(tuplets, c.tuplets) << c.name;
    }
}

TEST(MeasureTime, InsertTimeMovesMarksOfTheVoiceAndLeavesOtherVoices) {
    MeasureTree t;
    // The voice has to exist before a note of voice code 1 is added, because AddNote calls Ref,
    // which reads the voice's id from the staff.
    TQVVoice* second = t.staff->AddNewVoice();
    ASSERT_EQ(second->VoiceId(), 1);
    t.AddNote(0, 128);
    t.AddNote(256, 128);
    t.AddNote(256, 128, MeasureTree::Pitch(0, 4), 1);
    TQVMark* clef = t.AddMark(itClef, 256, 2);
    TQVMark* opening = t.AddMark(itClef, 0, 1);
    TQVMark* dynamic = t.AddMark(itDynamic, 300, 3);
    TQVMark* repeat = t.AddMark(itMeasureRepeat, 0, 1);
    (void)repeat;
    // The note and the clef at 256 go to 320 and the dynamic goes from 300 to 364, while the other
    // voice's note at 256 keeps its place.
    t.measure->InsertTime(t.Ref(0), 128, nullptr, 64);
    EXPECT_EQ(t.Timeline(0), "n0/128 n320/128");
    EXPECT_EQ(t.Timeline(1), "n256/128");
    EXPECT_EQ(clef->Position(), 320);
    EXPECT_EQ(opening->Position(), 0); // a clef at the start stays
    EXPECT_EQ(dynamic->Position(), 364);
    // The repeat disappears although it stands at 0, before the insertion tick. Its pointer must
    // not be read after the call, so the item list is searched instead.
    for (const TQVItem* item : t.measure->Items())
        EXPECT_NE(item->ItemType(), 41) << "measure repeats go";
}

TEST(MeasureTime, RemoveTimeClosesTheGapAndNeverGoesBelowZero) {
    MeasureTree t;
    t.AddNote(0, 128);
    t.AddNote(256, 128);
    TQVMark* dynamic = t.AddMark(itDynamic, 256, 3);
    t.measure->RemoveTime(t.Ref(), 0, 128);
    EXPECT_EQ(t.Timeline(), "n0/128 n128/128");
    EXPECT_EQ(dynamic->Position(), 128);
    // Position 128 less 512 would be -384, and positions are stored in 16 unsigned bits, so
    // without the stop at zero it would wrap to 65152. Both notes survive and now share tick 0.
    t.measure->RemoveTime(t.Ref(), 0, 512);
    EXPECT_EQ(t.Timeline(), "n0/128 n0/128");
    EXPECT_EQ(dynamic->Position(), 0);
}

TEST(MeasureTime, RemoveTimeInsideATupletRespacesIt) {
    MeasureTree t;
    t.AddTuplet(0, 3, 64); // slots of 42, 43 and 43 ticks
    t.AddNote(0, 64, MeasureTree::Pitch(0, 5), 0, 42);
    // Two sixteenths share a slot; a chord member keeps its note's start.
    t.AddNote(42, 32, MeasureTree::Pitch(1, 5), 0, 10);
    t.AddNote(60, 32, MeasureTree::Pitch(2, 5), 0, 10);
    t.AddNote(85, 64, MeasureTree::Pitch(3, 5), 0, 43);
    TQVNote* chord = t.AddNote(85, 64, MeasureTree::Pitch(5, 5), 0, 43);
    // AddNote does not set this bit. It ties the note to the one before it, so both land on 84
    // instead of following each other.
    chord->Data().SetBit(NoteRec::ViewFlags, NoteFlag::Chord, true);
    // The notes are laid end to end again. A sixteenth of 32 ticks takes 32 * 2 / 3 = 21, so the
    // starts become 0, 42, 42 + 21 = 63 and 63 + 21 = 84. The old lengths of 10 and the gap before
    // 60 are gone.
    t.measure->RemoveTime(t.Ref(), 42, 42);
    EXPECT_EQ(t.Timeline(), "n0/42 n42/21 n63/21 n84/43 n84/43");
}

TEST(MeasureTime, ClearRangeFreesWhatOverlapsAndSaysHowFarItReached) {
    MeasureTree t;
    t.staff->AddNewVoice();
    TQVNote* first = t.AddNote(0, 128);
    TQVNote* second = t.AddNote(128, 128);
    TQVNote* third = t.AddNote(256, 256);
    TQVPause* other = t.AddRest(0, 512, 1);
    std::vector<TQVItem*> list{first, second, third, other};
    // The range runs from 100 to 200 and touches the notes at 0 and 128. Both go whole, and the
    // result is the end of the later one, 128 + 128 = 256. The third note starts there and stays.
    EXPECT_EQ(t.measure->ClearRange(t.Ref(), 100, &list, 100), 256);
    EXPECT_EQ(t.Timeline(0), "n256/256");
    // Entries of freed items turn null in place, so the list keeps its size and the remaining
    // entries their indexes.
    EXPECT_EQ(list, (std::vector<TQVItem*>{nullptr, nullptr, third, other}));
    // Nothing in this voice starts before 256 now, so no item is freed and the result is -1. A
    // null list is accepted.
    EXPECT_EQ(t.measure->ClearRange(t.Ref(), 0, nullptr, 10), -1);
}

TEST(MeasureTime, FillRests) {
    struct Case {
        const char* name;
        int beats, note;
        TSetup setup;
        bool mode;
        // With 0 the rests run to the end of the measure. With 200, a quarter at 0 leaves 72
        // ticks, filled by rests of 64 and 8.
        int length;
        const char* expected;
    };
    // Rests first complete the current beat and then follow one to a beat. After 192 ticks in 4/4,
    // a rest of 64 reaches 256, and quarters follow at 256 and 384.
    const Case cases[] = {
        {"3/4 after a quarter: two quarter rests", 3, 4, [](MeasureTree& t) { t.AddNote(0, 128); }, false, 0,
         "n0/128 r128/128 r256/128"},
        {"3/4 after an eighth: to the beat first", 3, 4, [](MeasureTree& t) { t.AddNote(0, 64); }, false, 0,
         "n0/64 r64/64 r128/128 r256/128"},
        {"4/4 after a dotted quarter", 4, 4, [](MeasureTree& t) { t.AddNote(0, 128, 0, 0, 192); }, false, 0,
         "n0/192 r192/64 r256/128 r384/128"},
        {"a whole rest fills the measure", 4, 4, [](MeasureTree& t) { t.AddRest(0, 512); }, false, 0,
         "r0/512"},
        {"a whole rest fills a 3/4 measure too", 3, 4, [](MeasureTree& t) { t.AddRest(0, 512); }, false, 0,
         "r0/512"},
        {"an empty voice stays empty", 4, 4, [](MeasureTree&) {}, false, 0, ""},
        {"no rest is longer than the time left", 4, 4, [](MeasureTree& t) { t.AddNote(0, 128); }, false, 200,
         "n0/128 r128/64 r192/8"},
        {"rests inside a tuplet follow its slots", 4, 4,
         [](MeasureTree& t) {
             // The note fills the first slot, so the rests take the slots at 42 and 85, each 43
             // ticks long. Ordinary quarter rests resume at 128, where the tuplet ends.
             t.AddTuplet(0, 3, 64);
             t.AddNote(0, 64, MeasureTree::Pitch(0, 5), 0, 42);
         },
         false, 0, "n0/42 r42/43 r85/43 r128/128 r256/128 r384/128"},
        {"a free measure gets no rests", 4, 4,
         [](MeasureTree& t) {
             t.SetFree(512);
             t.AddNote(0, 128);
         },
         false, 0, "n0/128"},
        {"mode: a voice without notes loses its rests", 4, 4,
         [](MeasureTree& t) {
             t.AddRest(0, 256);
             t.AddRest(256, 256);
         },
         true, 0, ""},
    };
    for (const Case& c : cases) {
        MeasureTree t(c.beats, c.note);
        c.setup(t);
        t.measure->FillRests(c.mode, c.length, false, -1, false);
        EXPECT_EQ(t.Timeline(), c.expected) << c.name;
    }
}

TEST(MeasureTime, FilledRestsAreMarkedAndHiddenWhenNoNoteFollows) {
    MeasureTree t(3, 4);
    t.score.AutoFillMeasure = TQVAutoFillMeasure::fmNone;
    t.score.SetFontScale(90);
    t.score.NewItemColor = 0x00FF00;
    t.AddNote(0, 128);
    t.measure->FillRests(false, 0, false, -1, false);
    ASSERT_EQ(t.Timeline(), "n0/128 r128/128 r256/128");
    // The measure's own bit says that it holds marked rests. The end of this test shows it staying
    // set until the last mark is cleared.
    EXPECT_TRUE(t.measure->Data().Bit(MeasureRec::Flags, 1));
    for (const TQVItem* item : t.measure->Items()) {
        if (item->ItemType() != itRest) continue;
        EXPECT_TRUE(item->Data().Bit(RestRec::ViewFlags, 4));
        // Bit 4 marks a filled rest and bit 7 hides it. The part view has its own flags, so hiding
        // has to be set in both.
        EXPECT_TRUE(item->Data().Bit(RestRec::ViewFlags, 7));
        EXPECT_TRUE(item->Data().Bit(RestRec::PartViewFlags, 7));
        EXPECT_EQ(item->Data().U8(RestRec::SizePercent), 90);
        EXPECT_EQ(item->Data().I32(RestRec::Color), 0x00FF00);
    }

    // With every measure filled, a rest before a later note is shown.
    MeasureTree u(3, 4);
    u.score.AutoFillMeasure = TQVAutoFillMeasure::fmAll;
    u.AddNote(256, 128);
    u.measure->FillRests(false, 0, false, -1, false);
    ASSERT_EQ(u.Timeline(), "r0/128 r128/128 n256/128");
    for (const TQVItem* item : u.measure->Items()) {
        if (item->ItemType() == itRest) {
            EXPECT_FALSE(item->Data().Bit(RestRec::ViewFlags, 7));
        }
    }

    // The limit 100 falls between the rests at 0 and 128, while -1 clears the marks of the whole
    // measure.
    u.measure->ClearRestMarks(100);
    EXPECT_TRUE(u.measure->Data().Bit(MeasureRec::Flags, 1)) << "the rest at 128 keeps its mark";
    u.measure->ClearRestMarks(-1);
    EXPECT_FALSE(u.measure->Data().Bit(MeasureRec::Flags, 1));
    for (const TQVItem* item : u.measure->Items()) {
        if (item->ItemType() == itRest) {
            EXPECT_FALSE(item->Data().Bit(RestRec::ViewFlags, 4));
        }
    }
}

TEST(MeasureTime, ModeGivesAnEmptyStaffAWholeRestWhenMusicFollows) {
    MeasureTree t;
    t.AddRest(0, 256);
    t.measure->FillRests(true, 0, false, -1, false);
    EXPECT_EQ(t.Timeline(), "");
    // The measure is empty and no music follows, so the last argument alone brings about the whole
    // rest.
    t.measure->FillRests(true, 0, false, -1, true);
    EXPECT_EQ(t.Timeline(), "r0/512") << "forced";

    MeasureTree u;
    TQVMeasure* next = u.part->AddNewMeasure();
    // The note goes into the next measure through the owner argument. It makes the empty first
    // measure get its whole rest without being forced.
    u.AddNote(0, 512, MeasureTree::Pitch(0, 5), 0, -1, next);
    u.measure->FillRests(true, 0, false, -1, false);
    EXPECT_EQ(u.Timeline(), "r0/512");
}

TEST(MeasureTime, MergeRests) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> rests; // start, duration (length = duration unless negative)
        const char* expected;
    };
    // A beat is 128 ticks. The rests at 64 and 128 lie on either side of a beat and stay apart,
    // while three of 32 add up to 96, written as 64 + 32.
    const Case cases[] = {
        {"two eighths in a beat make a quarter", {{0, 64}, {64, 64}}, "r0/128"},
        {"eighths of two beats stay", {{64, 64}, {128, 64}}, "r64/64 r128/64"},
        {"three sixteenths make an eighth and a sixteenth", {{0, 32}, {32, 32}, {64, 32}}, "r0/64 r64/32"},
        {"a dotted rest stays out", {{0, -64}, {96, 32}}, "r0/96 r96/32"},
        {"rests with a gap stay", {{0, 32}, {64, 32}}, "r0/32 r64/32"},
    };
    for (const Case& c : cases) {
        MeasureTree t;
        std::vector<TQVItem*> list;
        // A negative duration asks for a dotted rest: -64 gives a duration of 64 and a length of
        // 64 * 3 / 2 = 96.
        for (const auto& [start, duration] : c.rests)
            list.push_back(duration < 0 ? t.AddRest(start, -duration, 0, -duration * 3 / 2)
                                        : t.AddRest(start, duration));
        t.measure->MergeRests(t.Ref(), 0, &list, 512);
        EXPECT_EQ(t.Timeline(), c.expected) << c.name;
        for (const TQVItem* entry : list) {
            if (entry) {
                EXPECT_GE(t.measure->IndexOfItem(entry), 0) << c.name << ": the list names freed rests nil";
            }
        }
    }
}

TEST(MeasureTime, SortItemsOrdersByTimeVoiceAndPitch) {
    MeasureTree t;
    TQVNote* late = t.AddNote(256, 128);
    TQVMark* number = t.AddMark(itMeasureNumber, 0, 0); // no time order: keeps its place
    TQVNote* high = t.AddNote(0, 128, MeasureTree::Pitch(4, 5));
    TQVMark* clef = t.AddMark(itClef, 0, 1);
    TQVNote* low = t.AddNote(0, 128, MeasureTree::Pitch(0, 5));
    t.measure->SortItems();
    // The number keeps index 1 and the others are sorted around it. At tick 0 the clef precedes
    // the notes, and the lower pitch precedes the higher.
    const std::vector<const TQVItem*> expected{clef, number, low, high, late};
    std::vector<const TQVItem*> order(t.measure->Items().begin(), t.measure->Items().end());
    EXPECT_EQ(order, expected);
}

TEST(MeasureTime, LookupsOfAVoice) {
    MeasureTree t;
    t.staff->AddNewVoice();
    t.AddNote(0, 128);
    t.AddRest(128, 128);
    t.AddNote(256, 256);
    t.AddNote(0, 512, MeasureTree::Pitch(0, 4), 1);
    TQVMark* tremolo = t.AddMark(itTremolo, 128, 2);
    // The result is not the greatest start, 256: the timed item added last is the second voice's
    // note at 0.
    EXPECT_EQ(t.measure->LastItemTime(), 0);
    // The search looks strictly before the tick, so 256 finds the rest at 128 and not the note at
    // 256 itself; before 0 there is nothing, hence -1.
    EXPECT_EQ(t.measure->PreviousStart(t.Ref(), 256, -1), 128);
    EXPECT_EQ(t.measure->PreviousStart(t.Ref(), 0, -1), -1);
    EXPECT_EQ(t.measure->EndOfItemAt(t.Ref(), 200, -1), 256);
    EXPECT_EQ(t.measure->EndOfItemAt(t.Ref(), 600, -1), -1);
    // Tick 200 falls in the rest from 128 to 256, and the tremolo stands at that rest's start.
    // Tick 100 falls in the first note, which has none.
    EXPECT_EQ(t.measure->FindType143MarkAt(t.Ref(), 200), tremolo) << "at the rest before 200";
    EXPECT_EQ(t.measure->FindType143MarkAt(t.Ref(), 100), nullptr);
    TQVMark* tuplet = t.AddTuplet(256, 3, 128);
    EXPECT_EQ(t.measure->FindTupletAt(t.Ref(), 300), tuplet);
    EXPECT_EQ(t.measure->FindTupletAt(t.Ref(), 511), nullptr);
}
