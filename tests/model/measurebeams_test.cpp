// Beams, stems and voices inside a measure: beaming by beats, composite and
// drum groups, sub-groups, automatic stems, chord heads, two voices on a
// staff and the stem lengths of beams.
#include "measuretree.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <tuple>

using namespace qv;
using namespace qvtest;

namespace {

// The beam group of each note in list order ("-" for none).
std::string Groups(const TQVMeasure* m) {
    // Items other than notes are left out, so a rest under a beam does not show in the text.
    std::string text;
    for (const TQVItem* item : m->Items()) {
        if (item->ItemType() != itNote) continue;
        const int group = static_cast<const TQVNote*>(item)->FBeamGroup;
        if (!text.empty()) text += " ";
        text += group == 0 ? "-" : std::to_string(group);
    }
    return text;
}

// Notes of one value from a tick on.
void Notes(MeasureTree& t, int count, int value, int from = 0) {
    // The notes follow each other without gaps. A 4/4 measure has 512 ticks, so 128 is a quarter,
    // 64 an eighth and 32 a sixteenth; eight notes of 64 fill the measure.
    for (int i = 0; i < count; ++i)
        t.AddNote(from + i * value, value);
}

// Reads the flag of the composition view only. The part view keeps its own copy in PartViewFlags,
// which tests check separately where it matters.
bool Down(const TQVItem* note) {
    return note->Data().Bit(NoteRec::ViewFlags, NoteFlag::StemDown);
}

} // namespace

TEST(MeasureBeams, BeamingStyles) {
    struct Case {
        const char* name;
        int beats, note;
        std::function<void(MeasureTree&)> setup;
        const char* groups;
    };
    // Each part packs a count in the high byte and a note value in the low byte: 0x0308 is three
    // eighths. The copy writes over existing entries, so the mark's extra block must already have
    // room for all parts.
    auto composite = [](MeasureTree& t, std::initializer_list<uint16_t> parts) {
        TQVMark* time = t.AddMark(itTimeSignature, 0, 0);
        std::copy(parts.begin(), parts.end(), time->ExtraBlock().begin());
        // The layout has to point to the mark as well, and before the beaming runs.
        t.layout->TimeSignatureMark = time;
    };
    const Case cases[] = {
        {"6/8: two groups of three", 6, 8, [](MeasureTree& t) { Notes(t, 6, 64); }, "1 1 1 2 2 2"},
        {"4/4: eighths in pairs", 4, 4, [](MeasureTree& t) { Notes(t, 8, 64); }, "1 1 2 2 3 3 4 4"},
        {"7/8 of 2 + 2 + 3", 7, 8,
         [&](MeasureTree& t) {
             // Two eighths are 128 ticks, so the groups end at 128, 256 and 448: notes at 0 and
             // 64, then 128 and 192, then 256, 320 and 384.
             composite(t, {0x0208, 0x0208, 0x0308});
             Notes(t, 7, 64);
         },
         "1 1 2 2 3 3 3"},
        {"7/8 of 3 + 2 + 2", 7, 8,
         [&](MeasureTree& t) {
             // With the long part first the borders move to 192 and 320, so the same seven notes
             // split as three, two and two.
             composite(t, {0x0308, 0x0208, 0x0208});
             Notes(t, 7, 64);
         },
         "1 1 1 2 2 3 3"},
        {"7/8 without parts: every eighth is a beat", 7, 8, [](MeasureTree& t) { Notes(t, 7, 64); },
         "- - - - - - -"},
        {"a beam over a rest", 4, 4,
         [](MeasureTree& t) {
             // The sixteenths at 0, 64 and 96 share the first beat with the rest at 32. The rest
             // neither ends the group nor joins it, and the quarter at 128 cannot carry a beam.
             t.AddNote(0, 32);
             t.AddRest(32, 32);
             t.AddNote(64, 32);
             t.AddNote(96, 32);
             t.AddNote(128, 128);
         },
         "1 1 1 -"},
        {"an eighth with a quarter makes no group", 4, 4,
         [](MeasureTree& t) {
             // Joining across beats is switched on so that the beat border is not what keeps the
             // notes apart. A quarter takes no beam, and the eighth left alone is no group.
             t.score.SetAutoJoin(1);
             t.AddNote(0, 64);
             t.AddNote(64, 128);
         },
         "- -"},
        {"style 1 joins every short note", 4, 4,
         [](MeasureTree& t) {
             t.score.SetAutoJoin(1);
             Notes(t, 8, 64);
         },
         "1 1 1 1 1 1 1 1"},
        {"the measure's own style of two groups", 4, 4,
         [](MeasureTree& t) {
             // The style number counts together with its active byte, and both are set here. The
             // groups then break at tick 256, the middle of the measure, while the score's own
             // setting stays as it was.
             t.measure->Data().SetU8(MeasureRec::BeamStyle, 3);
             t.measure->Data().SetU8(MeasureRec::BeamStyleActive, 1);
             Notes(t, 8, 64);
         },
         "1 1 1 1 2 2 2 2"},
        {"a chord keeps its group", 4, 4,
         [](MeasureTree& t) {
             // Both notes at tick 0 take the number of the group, so one group can hold more notes
             // than it has ticks.
             t.AddNote(0, 64);
             t.AddNote(0, 64, MeasureTree::Pitch(2, 5));
             t.AddNote(64, 64);
         },
         "1 1 1"},
        {"a drum staff beams eighths in fours", 4, 4,
         [](MeasureTree& t) {
             // The clef alone makes the difference: the same eight eighths without it are beamed
             // in pairs.
             t.AddMark(itClef, 0, 14);
             Notes(t, 8, 64);
         },
         "1 1 1 1 2 2 2 2"},
        {"drum groups of two", 4, 4,
         [](MeasureTree& t) {
             // The setting counts notes, not beats: sixteenths are joined in twos, so each group
             // covers 64 ticks, half a beat.
             t.score.Settings().SetU8(ScoreRec::DrumBeaming, 2);
             t.AddMark(itClef, 0, 15);
             Notes(t, 8, 32);
         },
         "1 1 2 2 3 3 4 4"},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case keeps settings such as the joining style from leaking into
        // the next one. The setup must be complete before the style is applied.
        MeasureTree t(c.beats, c.note);
        c.setup(t);
        t.measure->ApplyBeamingStyle();
        EXPECT_EQ(Groups(t.measure), c.groups) << c.name;
        // Every group of the table lists its first and last note.
        for (size_t g = 1; g < t.measure->BeamGroups().size(); ++g) {
            // First and Last are indexes into BeamedNotes, not into the measure's items. The loop
            // starts at 1 because group number 0 on a note means that it has no beam.
            const TQVBeamGroup& group = t.measure->BeamGroups()[g];
            // An entry whose first and last index are equal spans no beam and is not checked.
            if (group.First == group.Last) continue;
            EXPECT_EQ(static_cast<TQVNote*>(t.measure->BeamedNotes()[group.First])->FBeamGroup,
                      static_cast<int>(g));
            EXPECT_EQ(static_cast<TQVNote*>(t.measure->BeamedNotes()[group.Last])->FBeamGroup,
                      static_cast<int>(g));
        }
    }
}

TEST(MeasureBeams, SubGroupsBreakSecondaryBeamsInTheMiddleOfEachBeat) {
    MeasureTree t;
    t.score.Settings().SetU8(ScoreRec::BeamSubGroups, 1);
    // The eighth at 0 shifts the sixteenths to 64 through 288, so the first beat holds an eighth
    // and two sixteenths, the second four sixteenths and the third two.
    t.AddNote(0, 64);
    Notes(t, 8, 32, 64);
    t.measure->ApplyBeamingStyle();
    EXPECT_EQ(Groups(t.measure), "1 1 1 2 2 2 2 3 3");
    // One digit for each note, taken from bits 4 to 6 of its beam flags. The sixteenth at 160 ends
    // at 192, halfway through the second beat, and reads 0; the one at 96 ends on the beat at 128
    // and keeps 1.
    std::string secondary;
    for (const TQVItem* item : t.measure->Items())
        secondary += std::to_string((item->Data().U8(NoteRec::BeamFlags) >> 4) & 7);
    // The sixteenths ending at 192 and at 320 end half a beat.
    EXPECT_EQ(secondary, "011101110");
}

TEST(MeasureBeams, ATupletKnowsItHoldsABeam) {
    MeasureTree t;
    TQVMark* tuplet = t.AddTuplet(0, 3, 64);
    // Three eighths in the time of two share 128 ticks, which does not divide by three. The
    // lengths 42, 43 and 43 add up to it exactly, while the written value stays 64.
    t.AddNote(0, 64, MeasureTree::Pitch(0, 5), 0, 42);
    t.AddNote(42, 64, MeasureTree::Pitch(0, 5), 0, 43);
    t.AddNote(85, 64, MeasureTree::Pitch(0, 5), 0, 43);
    TQVMark* lone = t.AddTuplet(128, 3, 128);
    // A quarter inside a tuplet takes no beam, so the second mark has to stay without the bit.
    t.AddNote(128, 128, MeasureTree::Pitch(0, 5), 0, 85);
    t.measure->ApplyBeamingStyle();
    EXPECT_TRUE(tuplet->Data().Bit(MarkRec::ViewFlags, 0));
    EXPECT_FALSE(lone->Data().Bit(MarkRec::ViewFlags, 0));
}

TEST(MeasureBeams, AFreedNoteLeavesTheBeamedList) {
    MeasureTree t;
    Notes(t, 4, 64);
    t.measure->ApplyBeamingStyle();
    ASSERT_EQ(Groups(t.measure), "1 1 2 2");
    TQVItem* last = t.measure->GetItem(3);
    // Clears the 64 ticks from 192, which frees the fourth eighth. Its partner at 128 is then
    // alone, so the whole second group goes and two beamed notes remain.
    t.measure->ClearRange(t.Ref(), 192, nullptr, 64);
    EXPECT_EQ(Groups(t.measure), "1 1 -") << "the lone eighth loses its group";
    ASSERT_EQ(t.measure->BeamedNotes().size(), 2u);
    // The pointer is stale by now. It is only compared and must not be dereferenced.
    for (const TQVItem* note : t.measure->BeamedNotes())
        EXPECT_NE(note, last);
}

TEST(MeasureBeams, AutomaticStems) {
    struct Case {
        const char* name;
        int clef;
        std::vector<uint8_t> pitches;
        bool down;
    };
    using P = MeasureTree;
    // The note farthest from the middle line decides for the whole chord, and a tie goes down. In
    // the treble clef the middle line is Pitch(6, 5): Pitch(4, 5) lies two steps below it and
    // Pitch(1, 6) two above, so the first case is a tie. A percussion clef ignores the pitch.
    const Case cases[] = {
        {"two steps above and two below the middle line", 1, {P::Pitch(4, 5), P::Pitch(1, 6)}, true},
        {"below the middle line", 1, {P::Pitch(4, 5), P::Pitch(2, 5)}, false},
        {"above the middle line", 1, {P::Pitch(1, 6)}, true},
        {"on the middle line", 1, {P::Pitch(6, 5)}, true},
        {"one step below", 1, {P::Pitch(5, 5)}, false},
        {"bass clef middle line", 2, {P::Pitch(1, 4)}, true},
        {"bass clef one step below", 2, {P::Pitch(0, 4)}, false},
        {"percussion: always up", 14, {P::Pitch(1, 7)}, false},
    };
    for (const Case& c : cases) {
        MeasureTree t;
        t.AddMark(itClef, 0, c.clef);
        std::vector<TQVNote*> notes;
        for (const uint8_t pitch : c.pitches)
            notes.push_back(t.AddNote(128, 128, pitch));
        // The flags start as the opposite of what is expected, so a call that changes nothing
        // fails the test.
        for (TQVNote* n : notes)
            n->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, !c.down);
        // Group 0 means no beam, so the notes are found by voice and tick, here 128.
        t.measure->SetAutoStems(0, t.Ref(), false, false, 128);
        for (const TQVNote* n : notes) {
            EXPECT_EQ(Down(n), c.down) << c.name;
            EXPECT_EQ(n->Data().Bit(NoteRec::PartViewFlags, NoteFlag::StemDown), c.down) << c.name;
        }
    }
}

TEST(MeasureBeams, ChordHeadsOfASecond) {
    for (const bool down : {false, true}) {
        MeasureTree t;
        // Entered high first: sorting puts the low note first.
        TQVNote* upper = t.AddNote(0, 128, MeasureTree::Pitch(1, 5));
        TQVNote* lower = t.AddNote(0, 128, MeasureTree::Pitch(0, 5));
        for (TQVNote* n : {upper, lower}) {
            // The chord and stem flags are set by hand, because the side of a head depends on the
            // stem direction and nothing else in this test works it out.
            n->Data().SetBit(NoteRec::ViewFlags, NoteFlag::Chord, true);
            n->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, down);
            n->Data().SetBit(NoteRec::PartViewFlags, NoteFlag::StemDown, down);
        }
        // The result tells whether the order changed. It is true here, where the higher note was
        // entered first, and false for the second call, when there is nothing left to swap.
        EXPECT_TRUE(t.measure->SortChordNotes(t.Ref(), 0, true, true));
        EXPECT_EQ(t.measure->GetItem(0), lower);
        // Two heads one step apart cannot share a side of the stem. With the stem up the upper
        // head moves over, with the stem down the lower one.
        EXPECT_EQ(upper->Data().Bit(NoteRec::ViewFlags, NoteFlag::OtherSide), !down) << down;
        EXPECT_EQ(lower->Data().Bit(NoteRec::ViewFlags, NoteFlag::OtherSide), down) << down;
        EXPECT_EQ(upper->Data().Bit(NoteRec::PartViewFlags, NoteFlag::OtherSide), !down) << down;
        EXPECT_FALSE(t.measure->SortChordNotes(t.Ref(), 0, true, true)) << "already in order";
    }

    // Three seconds with the stem up: the middle head goes to the other side.
    MeasureTree t;
    std::vector<TQVNote*> notes;
    for (int step = 0; step < 3; ++step)
        notes.push_back(t.AddNote(0, 128, MeasureTree::Pitch(step, 5)));
    // A leftover flag on the lowest head. Arranging must clear it as well as set the middle one,
    // otherwise two neighbouring heads would end up on the same side.
    notes[0]->Data().SetBit(NoteRec::ViewFlags, NoteFlag::OtherSide, true);
    t.measure->ArrangeChordHeads(t.Ref(), 0, true);
    EXPECT_FALSE(notes[0]->Data().Bit(NoteRec::ViewFlags, NoteFlag::OtherSide));
    EXPECT_TRUE(notes[1]->Data().Bit(NoteRec::ViewFlags, NoteFlag::OtherSide));
    EXPECT_FALSE(notes[2]->Data().Bit(NoteRec::ViewFlags, NoteFlag::OtherSide));

    // A lone note loses its chord bits.
    MeasureTree u;
    TQVNote* lone = u.AddNote(0, 128);
    // The value 3 sets the two lowest bits, and the whole byte has to come back as 0.
    lone->Data().SetU8(NoteRec::ViewFlags, 3);
    u.measure->SortChordNotes(u.Ref(), 0, true, true);
    EXPECT_EQ(lone->Data().U8(NoteRec::ViewFlags), 0);
}

TEST(MeasureBeams, TwoVoicesOnOneStaff) {
    MeasureTree t;
    // The second voice has to exist before notes and rests are added to it with voice code 1.
    t.staff->AddNewVoice();
    t.score.SetRestOffset(48);
    TQVNote* high = t.AddNote(0, 256, MeasureTree::Pitch(1, 6));       // voice 0 above the middle
    TQVNote* low = t.AddNote(0, 256, MeasureTree::Pitch(2, 5), 1);     // voice 1 below it
    TQVNote* second = t.AddNote(256, 256, MeasureTree::Pitch(4, 5));   // voice 0
    // Pitch(3, 5) is one step under the Pitch(4, 5) of voice 0 at the same tick, so the heads
    // would collide and this one is shifted. The note of voice 0 stays in place.
    TQVNote* close = t.AddNote(256, 128, MeasureTree::Pitch(3, 5), 1); // a second below it
    TQVPause* rest = t.AddRest(384, 128, 1);
    t.measure->UpdateMultiVoiceFlags(-1, true);
    ASSERT_TRUE(t.measure->IsMultiVoiceStaff(0));
    EXPECT_FALSE(Down(high)) << "voice 0 stems up";
    EXPECT_TRUE(Down(low)) << "voice 1 stems down";
    EXPECT_TRUE(low->Data().Bit(NoteRec::StemFlags, 4)) << "and on the tablature";
    EXPECT_EQ(rest->Data().I16(RestRec::OffsetY), 48) << "the rest of voice 1 moves down";
    EXPECT_TRUE(close->Data().Bit(NoteRec::ViewFlags, NoteFlag::Shifted)) << "a second from voice 0";
    EXPECT_FALSE(low->Data().Bit(NoteRec::ViewFlags, NoteFlag::Shifted)) << "a sixth from voice 0";
    EXPECT_FALSE(second->Data().Bit(NoteRec::ViewFlags, NoteFlag::Shifted));
    EXPECT_EQ(t.staff->Data().U8(StaffRec::RestVoice), 0);

    // Rests filled into both voices: apart, except equal ones at one tick.
    t.measure->FillRests(false, 0, true, -1, false);
    // Voice 1 already fills the 512 ticks with 256 + 128 + 128, so no rest is added and the
    // existing one is not doubled.
    EXPECT_EQ(t.Timeline(1), "n0/256 n256/128 r384/128");

    // The second voice's shown rest keeps the staff a two-voice staff; once
    // hidden, the staff is a single voice again.
    delete low;
    delete close;
    t.measure->UpdateMultiVoiceFlags(0, true);
    EXPECT_TRUE(t.measure->IsMultiVoiceStaff(0));
    // Bit 7 hides the rest. The voice still has an item, but nothing shown, and that is what ends
    // the two-voice layout.
    rest->Data().SetBit(RestRec::ViewFlags, 7, true);
    t.measure->UpdateMultiVoiceFlags(0, true);
    EXPECT_FALSE(t.measure->IsMultiVoiceStaff(0));
    // Going back to one voice undoes the earlier layout: the offset of 48 is reset, and the stems
    // follow the middle line again, down for Pitch(1, 6) and up for Pitch(4, 5).
    EXPECT_EQ(rest->Data().I16(RestRec::OffsetY), 0);
    EXPECT_TRUE(Down(high)) << "a single voice gets automatic stems";
    EXPECT_FALSE(Down(second));
}

TEST(MeasureBeams, RestsOfTwoVoices) {
    MeasureTree t;
    t.staff->AddNewVoice();
    t.score.SetRestOffset(48);
    t.AddNote(0, 128, MeasureTree::Pitch(1, 6));
    t.AddNote(0, 128, MeasureTree::Pitch(2, 5), 1);
    t.measure->UpdateMultiVoiceFlags(-1, false);
    ASSERT_TRUE(t.measure->IsMultiVoiceStaff(0));
    // Each voice has a quarter at 0 and is filled with quarter rests at 128, 256 and 384. All six
    // have an equal partner in the other voice, so none of them uses the offset of 48.
    t.measure->FillRests(false, 0, true, -1, false);
    // Equal rests of both voices at one tick sit together on the staff.
    std::vector<int> offsets;
    for (const TQVItem* item : t.measure->Items())
        if (item->ItemType() == itRest) offsets.push_back(item->Data().I16(RestRec::OffsetY));
    EXPECT_EQ(t.Timeline(0), "n0/128 r128/128 r256/128 r384/128");
    EXPECT_EQ(t.Timeline(1), "n0/128 r128/128 r256/128 r384/128");
    EXPECT_EQ(offsets, (std::vector<int>{0, 0, 0, 0, 0, 0}));

    // A rest alone at its tick moves aside.
    MeasureTree u;
    u.staff->AddNewVoice();
    u.score.SetRestOffset(48);
    // The voices now differ in length: voice 0 needs rests from 256 on, voice 1 already from 128.
    u.AddNote(0, 256, MeasureTree::Pitch(1, 6));
    u.AddNote(0, 128, MeasureTree::Pitch(2, 5), 1);
    u.measure->UpdateMultiVoiceFlags(-1, false);
    u.measure->FillRests(false, 0, true, -1, false);
    offsets.clear();
    for (const TQVItem* item : u.measure->Items())
        if (item->ItemType() == itRest) offsets.push_back(item->Data().I16(RestRec::OffsetY));
    EXPECT_EQ(u.Timeline(), "n0/256 n0/128 r128/128 r256/128 r256/128 r384/128 r384/128");
    // In item order the first rest is the one at 128. Voice 0 still sounds there, so it has no
    // partner and moves by 48; the pairs at 256 and 384 stay at 0.
    EXPECT_EQ(offsets, (std::vector<int>{48, 0, 0, 0, 0}));
}

TEST(MeasureBeams, StemLengthsOfABeam) {
    struct Case {
        const char* name;
        std::vector<uint8_t> pitches;
        std::vector<int> lengths;
    };
    using P = MeasureTree;
    // One pitch step counts 3 units and the shortest stem of an eighth here is 21. Four steps make
    // 12, so an end below an inner high note gets 21 + 12 = 33. Between two ends the beam slants
    // by one step, which leaves 21 + 12 - 3 = 30 for the low one.
    const Case cases[] = {
        {"level", {P::Pitch(0, 5), P::Pitch(0, 5)}, {21, 21}},
        {"rising: the low end reaches up, less a step", {P::Pitch(0, 5), P::Pitch(4, 5)}, {30, 21}},
        {"falling", {P::Pitch(4, 5), P::Pitch(0, 5)}, {21, 30}},
        {"a high inner note lifts the beam", {P::Pitch(0, 5), P::Pitch(4, 5), P::Pitch(0, 5)}, {33, 21, 33}},
        {"a low inner note reaches the beam", {P::Pitch(4, 5), P::Pitch(0, 5), P::Pitch(4, 5)}, {21, 33, 21}},
        {"a sixty-fourth lengthens the ends", {P::Pitch(0, 5), P::Pitch(0, 5)}, {22, 22}},
    };
    for (const Case& c : cases) {
        MeasureTree t;
        std::vector<TQVNote*> notes;
        // The note value is chosen by the text of the case name: "sixty" gives 8 ticks, a
        // sixty-fourth, and other names give eighths. Renaming a case can change what it measures.
        const int value = std::string(c.name).find("sixty") != std::string::npos ? 8 : 64;
        for (size_t i = 0; i < c.pitches.size(); ++i)
            notes.push_back(t.AddNote(static_cast<int>(i) * value, value, c.pitches[i]));
        // Three eighths reach past the first beat, whose border at 128 would split them. Style 1
        // keeps them in one group, so it must be set before the beaming.
        t.score.SetAutoJoin(1);
        t.measure->ApplyBeamingStyle();
        // Without a beam the lengths below would be those of single stems, so the case stops here.
        ASSERT_NE(notes[0]->FBeamGroup, 0) << c.name;
        std::vector<int> lengths;
        for (const TQVNote* n : notes)
            lengths.push_back(n->GetStemLength(TQVViewStyle::vsComposition));
        EXPECT_EQ(lengths, c.lengths) << c.name;
        std::vector<int> partLengths;
        for (const TQVNote* n : notes)
            partLengths.push_back(n->GetStemLength(TQVViewStyle::vsPart));
        EXPECT_EQ(partLengths, c.lengths) << c.name << " (part views)";
    }
}

TEST(MeasureBeams, ABeamGoesOnIntoTheNextMeasure) {
    MeasureTree t;
    TQVMeasure* next = t.part->AddNewMeasure();
    // Bit 4 of the measure's flags lets its last beam cross the bar line. The last two eighths, at
    // 384 and 448, also carry bit 0 of their beam flags, and the beam reaches the bar line at 512
    // with them.
    t.measure->Data().SetBit(MeasureRec::Flags, 4, true);
    for (const int tick : {384, 448})
        t.AddNote(tick, 64)->Data().SetBit(NoteRec::BeamFlags, 0, true);
    TQVNote* over = t.AddNote(0, 64, MeasureTree::Pitch(0, 5), 0, -1, next);
    t.AddNote(64, 128, MeasureTree::Pitch(0, 5), 0, -1, next);
    // The first measure is beamed before the second, so the note at tick 0 of the next measure is
    // already claimed when that one is beamed.
    t.measure->Rebeam(0, -1, true, nullptr, false);
    next->Rebeam(0, -1, true, nullptr, false);
    EXPECT_EQ(Groups(t.measure), "1 1");
    // The number refers to the group table of the first measure, although the note is an item of
    // the second.
    EXPECT_EQ(over->FBeamGroup, 1);
    EXPECT_TRUE(over->Data().Bit(NoteRec::ViewFlags, NoteFlag::BeamFromPrevious));
    // The list holds two notes of its own and one of the next measure, so a beamed note need not
    // be an item of the measure that lists it.
    EXPECT_EQ(t.measure->BeamedNotes().size(), 3u);
    EXPECT_TRUE(next->BeamedNotes().empty()) << "the next measure leaves it to this one";

    // Read back, the part builds the beam again and keeps the bytes.
    TQVMemoryStream s;
    t.part->SaveToStream(s);
    // The copy belongs to the same piece as the original but shares no measures with it, so its
    // beam across the bar line has to come from the loaded data.
    auto* copy = new TQVPart(t.piece);
    s.SetPosition(0);
    copy->LoadFromStream(s);
    ASSERT_EQ(copy->GetMeasureCount(), 2);
    EXPECT_EQ(copy->GetMeasure(0)->BeamedNotes().size(), 3u);
    TQVMemoryStream again;
    copy->SaveToStream(again);
    // Equal sizes are checked first, then the bytes. Both streams are rewound before reading,
    // since saving and loading leave them at their end.
    EXPECT_EQ(again.Size(), s.Size());
    std::vector<uint8_t> a(static_cast<size_t>(s.Size())), b(static_cast<size_t>(again.Size()));
    s.SetPosition(0);
    s.ReadBuffer(a.data(), a.size());
    again.SetPosition(0);
    again.ReadBuffer(b.data(), b.size());
    EXPECT_EQ(a, b);

    // Without the flag the beam ends at the bar line; the note that went on
    // loses its mark.
    t.measure->Data().SetBit(MeasureRec::Flags, 4, false);
    // Beaming again with the flag cleared has to reach into the next measure, because the mark to
    // remove sits on a note that this measure does not own.
    t.measure->Rebeam(0, -1, true, nullptr, false);
    EXPECT_FALSE(over->Data().Bit(NoteRec::ViewFlags, NoteFlag::BeamFromPrevious));
    EXPECT_EQ(t.measure->BeamedNotes().size(), 2u);

    // A freed note that went on leaves this measure's list.
    t.measure->Data().SetBit(MeasureRec::Flags, 4, true);
    t.measure->Rebeam(0, -1, true, nullptr, false);
    ASSERT_EQ(t.measure->BeamedNotes().size(), 3u);
    // The note is deleted through its own measure's item, yet the list of the measure before it
    // shrinks from 3 to 2. Otherwise a pointer to a freed note would remain there.
    delete over;
    EXPECT_EQ(t.measure->BeamedNotes().size(), 2u);
}

// The stems and chords of a measure set note by note, as a reader finishes a
// measure: with the note index the items end as the passes over the items
// leave them.
TEST(MeasureBeams, TheNoteIndexLeavesWhatThePassesLeave) {
    using P = MeasureTree;
    // Both trees are built by the same steps, so their items can be compared one by one. The
    // pitches of most chords are given out of order to make the sorting work.
    auto build = [](MeasureTree& t) {
        t.staff->AddNewVoice();
        auto chord = [&](int tick, std::initializer_list<uint8_t> pitches, int voiceCode, int group) {
            for (const uint8_t pitch : pitches) {
                TQVNote* note = t.AddNote(tick, 128, pitch, voiceCode);
                note->Data().SetBit(NoteRec::ViewFlags, NoteFlag::Chord, pitches.size() > 1);
                // The group number is set directly, without a beaming pass. The chords at 128 and
                // 192 share group 1 and so count as one beam.
                note->FBeamGroup = group;
            }
        };
        chord(0, {P::Pitch(2, 5), P::Pitch(0, 5), P::Pitch(1, 5)}, 0, 0);
        chord(0, {P::Pitch(6, 4), P::Pitch(5, 4)}, 1, 0);
        chord(128, {P::Pitch(4, 5)}, 0, 1);
        chord(192, {P::Pitch(3, 5), P::Pitch(1, 5)}, 0, 1);
        chord(256, {P::Pitch(4, 6), P::Pitch(2, 6), P::Pitch(3, 6)}, 0, 0);
        chord(384, {P::Pitch(0, 4)}, 1, 0);
        // The marks share their ticks with chords and take part in the comparison too, so a
        // difference in how either way treats them would show.
        for (const int tick : {0, 192, 256}) {
            TQVMark* mark = t.AddMark(itArticulation, tick, 0);
            mark->SetViewFlags(TQVViewStyle::vsComposition, 0x10);
            mark->SetViewFlags(TQVViewStyle::vsPart, 0x10);
        }
        t.AddMark(itFermata, 256, 0);
        // Runs when all notes are in, because the flags depend on both voices having something to
        // show on the staff.
        t.measure->UpdateMultiVoiceFlags(-1, false);
    };
    auto finish = [](MeasureTree& t, bool indexed) {
        std::optional<MeasureItem::TNoteIndex> index;
        // The index is built from the finished measure and lives until the lambda returns, so it
        // covers all stem and sort calls below. Left empty, the same calls run without it.
        if (indexed) index.emplace(*t.measure);
        // Sorting a chord moves items within the measure, so the loop walks a copy of the list.
        // Iterating over the measure itself could skip a note or meet it twice.
        const std::vector<TQVItem*> items(t.measure->Items().begin(), t.measure->Items().end());
        std::set<std::tuple<int, int, int>> stemmed;
        for (TQVItem* item : items) {
            if (item->ItemType() != itNote) continue;
            auto* note = static_cast<TQVNote*>(item);
            const int group = note->FBeamGroup;
            // Stems are set once for each beam, or once for each tick and voice without a beam.
            // The notes at 128 and 192 both give group 1 with position 0, so only the first of
            // them sets the stems; unbeamed notes keep their tick in the key.
            if (stemmed.insert({group, group != 0 ? 0 : note->Position(), note->VoiceRef.VoiceId}).second) {
                t.measure->SetAutoStems(group, note->VoiceRef, false, false, note->Position());
                t.measure->SetAutoStems(group, note->VoiceRef, true, false, note->Position());
            }
            if (note->Data().Bit(NoteRec::ViewFlags, NoteFlag::Chord))
                t.measure->SortChordNotes(note->VoiceRef, note->Position(), true, true);
        }
    };
    MeasureTree passes;
    build(passes);
    finish(passes, false);
    MeasureTree indexed;
    build(indexed);
    finish(indexed, true);
    // The loop below reads both measures by the same index, so it must not start if the counts
    // differ.
    ASSERT_EQ(indexed.measure->GetItemCount(), passes.measure->GetItemCount());
    for (int i = 0; i < passes.measure->GetItemCount(); ++i) {
        SCOPED_TRACE(i);
        const TQVItem* a = indexed.measure->GetItem(i);
        const TQVItem* b = passes.measure->GetItem(i);
        EXPECT_EQ(a->ItemType(), b->ItemType());
        // Comparing the raw bytes covers the stem, side and mark flags of both views at once, and
        // since it goes by index, the order as well.
        EXPECT_EQ(a->Data().Bytes(), b->Data().Bytes());
    }
    // The chords were put in order, low to high.
    EXPECT_EQ(static_cast<TQVNote*>(indexed.measure->GetItem(0))->Data().U8(NoteRec::Pitch), P::Pitch(0, 5));
}

// The clef in force on a staff is the last one before the tick, in the
// measure or the measures before it, also as clefs come and go.
TEST(MeasureBeams, TheClefInForceFollowsTheClefsOfThePart) {
    MeasureTree t;
    TQVMark* bass = t.AddMark(itClef, 0, 2);
    // Five measures with the bass clef only in the first. A lookup in measures[4] has to go back
    // over three measures without a clef.
    std::vector<TQVMeasure*> measures{t.measure};
    for (int i = 0; i < 4; ++i)
        measures.push_back(t.part->AddNewMeasure());
    const int bassOffset = GetClefLineOffset(*bass);
    EXPECT_EQ(measures[4]->ClefOffsetAt(t.Ref(), 0), bassOffset);

    TQVMark* treble = t.AddMark(itClef, 0, 1, measures[2]);
    const int trebleOffset = GetClefLineOffset(*treble);
    // If both clefs had the same offset, the checks below could not tell which one was found.
    ASSERT_NE(trebleOffset, bassOffset);
    EXPECT_EQ(measures[4]->ClefOffsetAt(t.Ref(), 0), trebleOffset);
    // The clef added in measures[2] counts from there on; the measure before it still finds the
    // bass clef.
    EXPECT_EQ(measures[1]->ClefOffsetAt(t.Ref(), 0), bassOffset);

    // A change inside a measure: tick 128 still has the treble clef, while tick 256 itself already
    // has the new one, as does the whole next measure.
    TQVMark* late = t.AddMark(itClef, 256, 2, measures[3]);
    EXPECT_EQ(measures[3]->ClefOffsetAt(t.Ref(), 128), trebleOffset);
    EXPECT_EQ(measures[3]->ClefOffsetAt(t.Ref(), 256), bassOffset);
    EXPECT_EQ(measures[4]->ClefOffsetAt(t.Ref(), 0), bassOffset);
    // Both clefs go after they have been found by earlier lookups. The next lookup must fall back
    // to the bass clef of the first measure and not to a remembered answer.
    delete late;
    delete treble;
    EXPECT_EQ(measures[4]->ClefOffsetAt(t.Ref(), 0), bassOffset);
    // A clef of another staff does not count.
    t.AddMark(itClef, 0, 1, measures[2], 0x10);
    // The added mark is nearer than the bass clef and of another kind, so the result would change
    // if the staff were ignored.
    EXPECT_EQ(measures[4]->ClefOffsetAt(t.Ref(), 0), bassOffset);
}
