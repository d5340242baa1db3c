// Accidentals through a measure, written pitches of transposing parts, the
// concert spelling from play keys, tablature strings and velocities.
#include "measuretree.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

using P = MeasureTree;
// The octave sits in the high four bits and the step in the low ones, as in MeasureTree::Pitch.
// That function is not constexpr, so the byte is put together by hand here.
constexpr uint8_t F5 = (5 << 4) | 3;
constexpr int Flat = AccidentalKind::Flat, Sharp = AccidentalKind::Sharp, Natural = AccidentalKind::Natural;
using Kinds = std::vector<int>;

// Adds a quarter whose pitch, C of octave 5, is a placeholder. Respelling has to replace it with
// the spelling of the play key, where key / 12 is the octave: 66 is 5 * 12 + 6, F sharp in octave
// 5.
TQVNote* Played(MeasureTree& t, TQVMeasure* m, int tick, int key) {
    TQVNote* note = t.AddNote(tick, 128, P::Pitch(0, 0), 0, -1, m);
    note->PlayKey = static_cast<uint8_t>(key);
    return note;
}

} // namespace

// When an accidental is added or removed, the next note of the same pitch must keep its sound, so
// its own accidental is added or dropped to match. A different accidental already on that note
// settles its sound and is left alone.
TEST(MeasureAccidentals, TheNextNoteOfThePitchFollows) {
    struct Case {
        const char* name;
        bool add;       // an accidental put on the first F, else taken off
        Kinds second;   // the second F's accidentals before
        Kinds expected; // and after
    };
    const Case cases[] = {
        {"a sharp makes the second F's sharp redundant", true, {Sharp}, {}},
        {"a sharp gives a plain second F a natural", true, {}, {Natural}},
        {"a sharp leaves another accidental alone", true, {Flat}, {Flat}},
        {"taking the sharp off gives a plain second F the sharp", false, {}, {Sharp}},
        {"taking the sharp off removes the second F's natural", false, {Natural}, {}},
    };
    for (const Case& c : cases) {
        MeasureTree t;
        // The first F gets no accidental here. The calls below receive the kind and the pitch as
        // arguments and correct the note that follows.
        t.AddNote(0, 128, F5);
        TQVNote* second = t.AddNote(128, 128, F5);
        TQVNote* third = t.AddNote(256, 128, F5);
        // A G between the second and third F, there to show that a note of another pitch is passed
        // over.
        TQVNote* other = t.AddNote(200, 128, P::Pitch(4, 5));
        for (const int kind : c.second)
            MeasureTree::AddAccidental(second, kind);
        if (c.add)
            t.measure->FixNextAccidentalOnAdd(Sharp, F5, true, 0, 0);
        else
            t.measure->FixNextAccidentalOnRemove(Sharp, F5, true, false, 0, 0);
        EXPECT_EQ(MeasureTree::Accidentals(second), c.expected) << c.name;
        EXPECT_EQ(MeasureTree::Accidentals(third), Kinds{}) << c.name << ": only the next note changes";
        EXPECT_EQ(MeasureTree::Accidentals(other), Kinds{}) << c.name;
    }

    // Written pitches follow written accidentals, marked as such.
    MeasureTree t;
    t.AddNote(0, 128);
    TQVNote* next = t.AddNote(128, 128);
    // The concert pitch stays C, so the call with false can match this note only by its written
    // pitch. The natural it adds carries the written flag and does not show among the concert
    // accidentals.
    next->Data().SetU8(NoteRec::WrittenPitch, F5);
    t.measure->FixNextAccidentalOnAdd(Sharp, F5, false, 0, 0);
    EXPECT_EQ(MeasureTree::Accidentals(next, true), Kinds{Natural});
    EXPECT_EQ(MeasureTree::Accidentals(next, false), Kinds{});
}

TEST(MeasureAccidentals, WrittenSpellingOfABFlatPart) {
    MeasureTree t;
    t.part->SetTransposition({{0, 2}}, nullptr);
    // Key value 0 brings no sharps or flats, so the written C sharp of the last note has to show
    // its own sharp. The fixture owns the loose key and keeps it alive.
    t.layout->KeyMark = t.LooseKey(0);
    TQVNote* c = t.AddNote(0, 128, P::Pitch(0, 5));
    TQVNote* sharp = t.AddNote(128, 128, P::Pitch(0, 5));
    MeasureTree::AddAccidental(sharp, Sharp);
    TQVNote* natural = t.AddNote(256, 128, P::Pitch(0, 5));
    MeasureTree::AddAccidental(natural, Natural);
    TQVNote* b = t.AddNote(384, 128, P::Pitch(6, 5)); // B sounds C sharp
    // The part is written two semitones higher. C sharp becomes D sharp, and the C natural after
    // it becomes a D that must cancel that sharp. B, 5 * 12 + 11 = 71, becomes 73 = 6 * 12 + 1,
    // which is C sharp in octave 6.
    t.measure->UpdateTransposedPitches(nullptr, nullptr);

    EXPECT_EQ(c->GetPitchByte(true), P::Pitch(1, 5)) << "C is written D";
    EXPECT_EQ(MeasureTree::Accidentals(c, true), Kinds{});
    EXPECT_EQ(sharp->GetPitchByte(true), P::Pitch(1, 5)) << "C sharp is written D sharp";
    EXPECT_EQ(MeasureTree::Accidentals(sharp, true), Kinds{Sharp});
    EXPECT_EQ(sharp->GetAccidental(true), 1);
    EXPECT_EQ(MeasureTree::Accidentals(natural, true), Kinds{Natural})
        << "the written D needs its natural back";
    EXPECT_EQ(b->GetPitchByte(true), P::Pitch(0, 6)) << "B is written C of the next octave";
    EXPECT_EQ(MeasureTree::Accidentals(b, true), Kinds{Sharp});
    EXPECT_EQ(MeasureTree::Accidentals(c, false), Kinds{}) << "concert accidentals stay";

    // One note alone reads the accidentals of the notes before it.
    for (TQVNote* n : {natural, b}) {
        // Both notes go back to their state before the update. Children are deleted from the last
        // index down, because each deletion shortens the list and would shift the ones still to
        // come.
        n->Data().SetU8(NoteRec::WrittenPitch, 0);
        for (int i = n->GetChildCount() - 1; i >= 0; --i)
            delete n->GetChild(i);
    }
    // The loop deleted the concert natural together with the written one, so it is put back before
    // the note is respelled.
    MeasureTree::AddAccidental(natural, Natural);
    // The D sharp at 128 was not reset, and its written sharp still counts at 256. That is why
    // this note gets a natural although it is updated alone.
    t.measure->UpdateTransposedPitches(nullptr, natural);
    EXPECT_EQ(natural->GetPitchByte(true), P::Pitch(1, 5));
    EXPECT_EQ(MeasureTree::Accidentals(natural, true), Kinds{Natural});
    EXPECT_EQ(b->GetPitchByte(true), 0) << "the notes after it are left";

    // Without a transposition nothing changes.
    MeasureTree u;
    TQVNote* plain = u.AddNote(0, 128, P::Pitch(0, 5));
    // Comparing the saved bytes of the whole measure also catches a change in an item or field
    // that the test does not name.
    const auto before = MeasureTree::Bytes(u.measure);
    u.measure->UpdateTransposedPitches(nullptr, nullptr);
    EXPECT_EQ(MeasureTree::Bytes(u.measure), before);
    EXPECT_EQ(plain->GetPitchByte(true), 0);
}

// A play key is spelled by the key signature in force, and an accidental is added just where the
// two disagree. Key 70 is 5 * 12 + 10, B flat: F major already flattens the B, while without a key
// signature the note needs a flat.
TEST(PartPitch, RespellPitches) {
    struct Case {
        const char* name;
        int key; // key signature value at the start of the measure (-1 none)
        int playKey;
        uint8_t pitch;
        Kinds accidentals;
    };
    const Case cases[] = {
        {"B flat in F major", 11, 70, P::Pitch(6, 5), {}},
        {"B flat in C major", -1, 70, P::Pitch(6, 5), {Flat}},
        {"F sharp in G major", 1, 66, P::Pitch(3, 5), {}},
        {"F in G major", 1, 65, P::Pitch(3, 5), {Natural}},
        {"a B flat in octave 9 reads its own octave of the key", 11, 118, P::Pitch(6, 9), {}},
    };
    for (const Case& c : cases) {
        MeasureTree t;
        if (c.key >= 0) t.AddMark(itKeySignature, 0, c.key);
        TQVNote* note = Played(t, t.measure, 0, c.playKey);
        // Without this sharp the test could not tell replacing the accidentals from merely adding
        // to them.
        MeasureTree::AddAccidental(note, Sharp); // whatever it had goes
        t.part->RespellPitches(0, 0, nullptr);
        EXPECT_EQ(note->GetPitchByte(false), c.pitch) << c.name;
        EXPECT_EQ(MeasureTree::Accidentals(note), c.accidentals) << c.name;
    }
}

TEST(PartPitch, AccidentalsHoldThroughTheMeasureAndNotIntoTheNext) {
    MeasureTree t;
    TQVMeasure* next = t.part->AddNewMeasure();
    // The sharp on the first F still holds at 128, so the same key needs nothing there, and the F
    // natural at 256 has to cancel it.
    TQVNote* first = Played(t, t.measure, 0, 66);
    TQVNote* again = Played(t, t.measure, 128, 66);
    TQVNote* cancelled = Played(t, t.measure, 256, 65);
    TQVNote* later = Played(t, next, 0, 66);
    TQVNote* unknown = t.AddNote(128, 128, P::Pitch(2, 5), 0, -1, next); // no play key yet
    t.part->RespellPitches(0, 0, nullptr);
    EXPECT_EQ(MeasureTree::Accidentals(first), Kinds{Sharp});
    EXPECT_EQ(MeasureTree::Accidentals(again), Kinds{});
    EXPECT_EQ(MeasureTree::Accidentals(cancelled), Kinds{Natural});
    EXPECT_EQ(MeasureTree::Accidentals(later), Kinds{Sharp}) << "a new measure starts from the key";
    EXPECT_EQ(unknown->GetPitchByte(false), P::Pitch(2, 5)) << "a note without a play key keeps its pitch";
}

TEST(PartPitch, RespellAfterAKeyChangeInALaterMeasure) {
    MeasureTree t;
    TQVMeasure* next = t.part->AddNewMeasure();
    t.AddMark(itKeySignature, 0, 1, next);
    // The same key 66 is played on both sides of the change: it needs a sharp before the new
    // signature and none after it, where the key supplies the sharp.
    TQVNote* before = Played(t, t.measure, 0, 66);
    TQVNote* after = Played(t, next, 0, 66);
    TQVNote* c = Played(t, next, 128, 65);
    t.part->RespellPitches(0, 0, nullptr);
    EXPECT_EQ(MeasureTree::Accidentals(before), Kinds{Sharp});
    EXPECT_EQ(MeasureTree::Accidentals(after), Kinds{});
    EXPECT_EQ(MeasureTree::Accidentals(c), Kinds{Natural});

    // From the second measure on only: the first keeps what it has.
    MeasureTree::AddAccidental(before, Flat);
    t.part->RespellPitches(1, 0, nullptr);
    EXPECT_EQ(MeasureTree::Accidentals(before), (Kinds{Sharp, Flat}));
}

// Respelling from a tick inside a measure starts from the key in force there:
// a key earlier in that measure counts as much as one of an earlier measure.
TEST(PartPitch, RespellFromInsideAMeasureStartsFromTheKeyInForceThere) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> keys; // measure 0's key signatures: tick, value
        int previousKey;                       // the previous measure's key (-1 none)
        int playKey;                           // of the note at tick 128, respelled from there
        Kinds accidentals;
    };
    const Case cases[] = {
        {"F in G major from tick 0 of the measure", {{0, 1}}, -1, 65, {Natural}},
        {"F sharp in G major from tick 0 of the measure", {{0, 1}}, -1, 66, {}},
        {"F in G major from the previous measure", {}, 1, 65, {Natural}},
        {"the later of two keys before the start", {{0, 1}, {64, 11}}, -1, 70, {}},
        {"a key of the measure before the start outweighs the previous measure's", {{0, 0}}, 1, 65, {}},
    };
    for (const Case& c : cases) {
        MeasureTree t;
        TQVMeasure* m = t.measure;
        // The earlier key goes into the fixture's own measure and the measure under test becomes
        // the second one. Otherwise the fixture's measure is the one tested, so its index is asked
        // for below.
        if (c.previousKey >= 0) {
            t.AddMark(itKeySignature, 0, c.previousKey);
            m = t.part->AddNewMeasure();
        }
        for (const auto& [tick, value] : c.keys) t.AddMark(itKeySignature, tick, value, m);
        TQVNote* note = Played(t, m, 128, c.playKey);
        // The start at 128 lies after the key marks, so they have to be looked up backwards. With
        // keys at 0 and 64 the later one, F major, wins and B flat needs no accidental; under G
        // major it would need a flat.
        t.part->RespellPitches(m->Index(), 128, nullptr);
        EXPECT_EQ(MeasureTree::Accidentals(note), c.accidentals) << c.name;
    }
}

TEST(PartPitch, TablatureStrings) {
    struct Case {
        const char* name;
        std::vector<uint8_t> chord;                // notes at one tick, placed in order
        // String 0 is the lowest. The stored fret is the fret plus one, which leaves 0 for an
        // unset position: E3 is two frets above the open D string and is stored as 3.
        std::vector<std::pair<int, int>> expected; // string, stored fret
    };
    // Turns a key number into a pitch byte: 52 is 4 * 12 + 4, so octave 4 and step 2, an E. A
    // black key would come out as the natural below it, so the keys used here are white ones.
    const auto key = [](int midi) {
        return static_cast<uint8_t>(((midi / 12) << 4) |
                                    std::vector<int>{0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6}[midi % 12]);
    };
    const Case cases[] = {
        {"E3 on the D string", {key(52)}, {{2, 3}}},
        {"A2 on the open A string", {key(45)}, {{1, 1}}},
        {"E2 on the open low string", {key(40)}, {{0, 1}}},
        {"a second A2 of the chord takes the low string", {key(45), key(45)}, {{1, 1}, {0, 6}}},
        {"a key beyond every string stays unset", {key(100)}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        MeasureTree t;
        t.staff->SetTablature(true);
        t.staff->SetLineCount(6);
        std::vector<TQVNote*> notes;
        for (const uint8_t pitch : c.chord) {
            notes.push_back(t.AddNote(0, 128, pitch));
            // Each note is placed before the next is added, so the second A2 finds the A string
            // taken at its tick. It moves to the low E string at fret 5, stored as 6.
            t.part->AssignTabPosition(notes.back());
        }
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i]->Data().U8(NoteRec::TabString), c.expected[i].first) << c.name;
            EXPECT_EQ(notes[i]->Data().U8(NoteRec::TabFret), c.expected[i].second) << c.name;
        }
    }

    // An F with a sharp of the measure sounds F sharp: one fret higher.
    MeasureTree t;
    t.staff->SetTablature(true);
    t.staff->SetLineCount(6);
    TQVNote* sharp = t.AddNote(0, 128, key(53));
    MeasureTree::AddAccidental(sharp, Sharp);
    TQVNote* again = t.AddNote(128, 128, key(53));
    // F sharp is key 54, four frets above the open D string at 50, stored as 5. The second F has
    // no accidental of its own and takes the sharp from the first; read as a plain F it would be
    // stored as 4.
    t.measure->UpdateTabPositions();
    EXPECT_EQ(sharp->Data().U8(NoteRec::TabFret), 5);
    EXPECT_EQ(again->Data().U8(NoteRec::TabFret), 5);

    // Not a tablature staff: nothing.
    MeasureTree u;
    TQVNote* plain = u.AddNote(0, 128, key(52));
    u.part->AssignTabPosition(plain);
    EXPECT_EQ(plain->Data().U8(NoteRec::TabFret), 0);
}

TEST(PartPitch, VelocitiesFromTheDynamicsInForce) {
    MeasureTree t;
    TQVMeasure* next = t.part->AddNewMeasure();
    TQVNote* early = t.AddNote(0, 128);
    TQVNote* late = t.AddNote(256, 128);
    TQVNote* following = t.AddNote(0, 128, P::Pitch(0, 5), 0, -1, next);
    t.layout->DynamicEntries.resize(1);
    t.layout->DynamicEntryCount = 1;
    // The reference points into the vector, so the entries must not be resized while it is in use.
    // The entry count is a separate field and has to be set along with the size.
    TQVDynamicEntry& forte = t.layout->DynamicEntries[0];
    forte.Tick = 0;
    // Equal start and end values keep the velocity constant. 200 is cut to 127, the highest MIDI
    // velocity.
    forte.StartVelocity = forte.EndVelocity = 200; // more than a velocity holds

    // With true, the update runs from tick 128 of the first measure through the measures after it.
    // The note at 0 lies before the start and keeps its 64.
    t.part->UpdateVelocitiesFrom(0, 128, true);
    EXPECT_EQ(early->Data().U8(NoteRec::Velocity), 64);
    EXPECT_EQ(late->Data().U8(NoteRec::Velocity), 127);
    EXPECT_EQ(following->Data().U8(NoteRec::Velocity), 127);

    forte.StartVelocity = forte.EndVelocity = 90;
    // With false, the update stops at the notes on tick 0, so the old 127 on the later note shows
    // that it was not touched.
    t.part->UpdateVelocitiesFrom(0, 0, false);
    EXPECT_EQ(early->Data().U8(NoteRec::Velocity), 90);
    EXPECT_EQ(late->Data().U8(NoteRec::Velocity), 127) << "only the notes at the tick";
    // The part has two measures, so index 5 names none. The call just has to return, and nothing
    // is checked after it.
    t.part->UpdateVelocitiesFrom(5, 0, true); // beyond the measures: nothing
}
