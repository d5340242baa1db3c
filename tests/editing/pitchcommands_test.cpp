// The note pitch commands: transposition, the enharmonic flip, the tablature
// fret step and the notes after a part's key change.
#include "commandscore.h"

#include "editing/editing.h"

#include <memory>

using namespace qv;
using namespace qvtest;

namespace {

// Semitones above C for the steps 0 to 6, C to B. The table has no entry for a low pitch nibble of
// 7 or more, so KeyOf must not be given one.
constexpr int StepSemitone[7] = {0, 2, 4, 5, 7, 9, 11};

// Packs the pitch byte that NoteRec::Pitch holds: octave in the high four bits, step in the low
// four. Pitch(1, 5) is 0x51, and octave 10 still fits as 0xA4.
uint8_t Pitch(int step, int octave) {
    return static_cast<uint8_t>((octave << 4) | step);
}

// The kinds of a note's concert accidental marks, in attachment order.
std::vector<int> Kinds(const TQVItem* item) {
    std::vector<int> kinds;
    // Marks with view flag bit 4 set are left out, so only the concert marks are compared. An
    // empty result means the note has no concert mark of its own, which is not the same as a
    // natural.
    for (const TQVItem* child : static_cast<const TQVNote*>(item)->Children())
        if (child->ItemType() == itAccidental && !child->Data().Bit(MarkRec::ViewFlags, 4))
            kinds.push_back(child->Data().U8(MarkRec::Value));
    return kinds;
}

// Creating the mark with the note as its parent makes it one of the note's children, which is
// where Kinds looks for it.
void AddAccidental(TQVItem* note, int kind) {
    auto* mark = static_cast<TQVMark*>(CreateItem(itAccidental, static_cast<TQVNote*>(note)));
    mark->SetValue(static_cast<uint8_t>(kind));
}

// The key a lone note spells in C major: its pitch and its own accidental.
int KeyOf(const TQVItem* note) {
    const uint8_t pitch = note->Data().U8(NoteRec::Pitch);
    int alteration = 0;
    // Kinds 0 to 3 are flat, double flat, sharp and double sharp; another kind, such as a natural,
    // counts as 0. With several marks the last one decides.
    for (const int kind : Kinds(note))
        alteration = kind == 0 ? -1 : kind == 1 ? -2 : kind == 2 ? 1 : kind == 3 ? 2 : 0;
    // C sharp of octave 5 is 0 + 12 * 5 + 1 = 61. Neither a key signature nor an earlier
    // accidental in the measure is looked at, so the result holds only where the note's own mark
    // tells everything.
    return StepSemitone[pitch & 15] + 12 * (pitch >> 4) + alteration;
}

// The notes of a measure in item order (an undo replaces the items).
std::vector<TQVItem*> Notes(TCommandScore& s, int measure = 0) {
    std::vector<TQVItem*> notes;
    for (TQVItem* item : s.Measure(measure)->Items())
        if (item->ItemType() == itNote) notes.push_back(item);
    return notes;
}

// The accidental kind of an alteration (C major: 0 writes no mark).
std::vector<int> MarkOf(int alteration) {
    // Returned as a list so that it compares directly with Kinds. A natural is never produced,
    // because the spelling test has a single note in C major with nothing to cancel.
    switch (alteration) {
    case -2:
        return {AccidentalKind::DoubleFlat};
    case -1:
        return {AccidentalKind::Flat};
    case 1:
        return {AccidentalKind::Sharp};
    case 2:
        return {AccidentalKind::DoubleSharp};
    default:
        return {};
    }
}

// Each case lists the spellings of one key in the order the flips must visit them. For C that is
// C, B sharp of octave 4 (11 + 48 + 1 = 60) and D double flat (2 + 60 - 2 = 60). G sharp has only
// two, since a third would need a triple accidental.
TEST(EnharmonicFlip, SpellingCycles) {
    struct Spelling {
        int step, octave, alteration;
    };
    struct Case {
        const char* name;
        std::vector<Spelling> cycle;
    };
    // Octave 5 holds middle C; the cycles step into the octaves around it.
    const Case cases[] = {
        {"C", {{0, 5, 0}, {6, 4, 1}, {1, 5, -2}}},
        {"C sharp", {{0, 5, 1}, {1, 5, -1}, {6, 4, 2}}},
        {"D", {{1, 5, 0}, {0, 5, 2}, {2, 5, -2}}},
        {"E flat", {{2, 5, -1}, {3, 5, -2}, {1, 5, 1}}},
        {"E", {{2, 5, 0}, {1, 5, 2}, {3, 5, -1}}},
        {"F", {{3, 5, 0}, {4, 5, -2}, {2, 5, 1}}},
        {"F sharp", {{3, 5, 1}, {4, 5, -1}, {2, 5, 2}}},
        {"G", {{4, 5, 0}, {3, 5, 2}, {5, 5, -2}}},
        {"G sharp and A flat alternate", {{4, 5, 1}, {5, 5, -1}}},
        {"A", {{5, 5, 0}, {4, 5, 2}, {6, 5, -2}}},
        {"B flat", {{6, 5, -1}, {0, 6, -2}, {5, 5, 1}}},
        {"B", {{6, 5, 0}, {5, 5, 2}, {0, 6, -1}}},
    };
    for (const Case& c : cases) {
        TCommandScore s;
        const Spelling& first = c.cycle.front();
        TQVItem* note = s.Add(0, 128, Pitch(first.step, first.octave));
        for (const int kind : MarkOf(first.alteration))
            AddAccidental(note, kind);
        // The key is taken from the starting spelling, so the later check compares against the
        // note itself and not against a number in the table.
        const int key = KeyOf(note);
        s.Relayout();
        // Round the cycle and back to the first spelling.
        for (size_t i = 1; i <= c.cycle.size(); ++i) {
            // The index wraps: with three spellings, i = 1, 2, 3 expects entries 1, 2 and 0, so
            // the last flip must return to the start.
            const Spelling& next = c.cycle[i % c.cycle.size()];
            // The notes are read anew on each round, because a pointer kept from before the last
            // step may refer to a replaced item.
            s.Pick(Notes(s));
            ExpectOneStep(
                s, [&] { s.Editing().EnharmonicFlip(); }, c.name, UndoKind::ItemProperties);
            s.Relayout();
            note = Notes(s).at(0);
            EXPECT_EQ(note->Data().U8(NoteRec::Pitch), Pitch(next.step, next.octave))
                << c.name << " flip " << i;
            EXPECT_EQ(Kinds(note), MarkOf(next.alteration)) << c.name << " flip " << i;
            // Guards the table as well as the command: a spelling with a wrong octave or
            // alteration would show up here as another key.
            EXPECT_EQ(KeyOf(note), key) << c.name << " flip " << i << ": the same key";
        }
    }
}

// The three spellings all sound key 66: G flat 67 - 1, E double sharp 64 + 2, F sharp 65 + 1.
// KeyOf is not used here, since it would read the unmarked F as 65.
TEST(EnharmonicFlip, TheAccidentalInForceWritesNoMark) {
    // G major: G flat goes round by E double sharp to F sharp, which the key
    // already sharpens.
    TCommandScore s;
    // The signature hangs on the column, not on the measure, and its value 1 stands for one sharp.
    auto* key = static_cast<TQVMark*>(CreateItem(itKeySignature, s.piece->GetColumn(0)));
    key->SetValue(1);
    TQVItem* note = s.Add(0, 128, Pitch(4, 5));
    AddAccidental(note, AccidentalKind::Flat);
    s.Relayout();
    s.Pick(Notes(s));
    ExpectOneStep(
        s, [&] { s.Editing().EnharmonicFlip(); }, "G flat", UndoKind::ItemProperties);
    EXPECT_EQ(Notes(s).at(0)->Data().U8(NoteRec::Pitch), Pitch(2, 5));
    // The key leaves E alone, so this spelling has to carry its whole alteration as a mark.
    EXPECT_EQ(Kinds(Notes(s).at(0)), std::vector<int>{AccidentalKind::DoubleSharp});
    s.Relayout();
    s.Pick(Notes(s));
    ExpectOneStep(
        s, [&] { s.Editing().EnharmonicFlip(); }, "E double sharp", UndoKind::ItemProperties);
    EXPECT_EQ(Notes(s).at(0)->Data().U8(NoteRec::Pitch), Pitch(3, 5));
    EXPECT_EQ(Kinds(Notes(s).at(0)), std::vector<int>{}) << "the key's sharp, no mark";
}

// A mark holds for later notes of the same letter in the measure, so respelling one note can
// change how the following ones sound. The flip has to add or remove marks on those notes to keep
// their keys.
TEST(EnharmonicFlip, LaterNotesKeepTheirPitches) {
    // F sharp, F (sharp by the first), G: the first respelt G flat.
    TCommandScore s;
    TQVItem* first = s.Add(0, 128, Pitch(3, 5));
    AddAccidental(first, AccidentalKind::Sharp);
    s.Add(128, 128, Pitch(3, 5));
    s.Add(256, 128, Pitch(4, 5));
    // This F is sharp through the chain. After the flip it takes its sharp from the mark newly
    // written on the F at 128, so it needs none itself.
    s.Add(384, 128, Pitch(3, 5));
    s.Relayout();
    // Only the first note is picked; the marks on the others must come from the command's repair
    // of the measure.
    s.Pick({first});
    ExpectOneStep(
        s, [&] { s.Editing().EnharmonicFlip(); }, "F sharp", UndoKind::ItemProperties);
    const std::vector<TQVItem*> notes = Notes(s);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0]->Data().U8(NoteRec::Pitch), Pitch(4, 5));
    EXPECT_EQ(Kinds(notes[0]), std::vector<int>{AccidentalKind::Flat});
    EXPECT_EQ(Kinds(notes[1]), std::vector<int>{AccidentalKind::Sharp}) << "the second F gets its sharp";
    EXPECT_EQ(Kinds(notes[2]), std::vector<int>{AccidentalKind::Natural}) << "the G does not take the flat";
    EXPECT_EQ(Kinds(notes[3]), std::vector<int>{}) << "only the next note of a letter";

    // Marks the flip makes needless go: a natural after the old sharp, a
    // flat after the new flat.
    TCommandScore t;
    first = t.Add(0, 128, Pitch(3, 5));
    AddAccidental(first, AccidentalKind::Sharp);
    // The natural cancels the first note's sharp. Once that note is a G flat there is nothing left
    // to cancel.
    AddAccidental(t.Add(128, 128, Pitch(3, 5)), AccidentalKind::Natural);
    // This G needs its own flat at first, but afterwards the new G flat at tick 0 already puts the
    // flat in force.
    AddAccidental(t.Add(256, 128, Pitch(4, 5)), AccidentalKind::Flat);
    t.Relayout();
    t.Pick({first});
    ExpectOneStep(
        t, [&] { t.Editing().EnharmonicFlip(); }, "F sharp, needless marks", UndoKind::ItemProperties);
    EXPECT_EQ(Kinds(Notes(t)[1]), std::vector<int>{});
    EXPECT_EQ(Kinds(Notes(t)[2]), std::vector<int>{});
}

TEST(EnharmonicFlip, CursorNotesOfEveryVoice) {
    TCommandScore s(2);
    s.Add(0, 128, Pitch(0, 5));
    AddAccidental(s.Add(128, 128, Pitch(0, 5), 0), AccidentalKind::Sharp);
    AddAccidental(s.Add(128, 128, Pitch(3, 4), 1), AccidentalKind::Sharp);
    s.Relayout();
    // Nothing is picked, so the flip falls back to the notes at the cursor. Both notes starting at
    // 128 change, although they were added with different voice arguments.
    s.Cursor(128);
    ExpectOneStep(
        s, [&] { s.Editing().EnharmonicFlip(); }, "cursor notes", UndoKind::ItemProperties);
    const std::vector<TQVItem*> notes = Notes(s);
    EXPECT_EQ(notes[0]->Data().U8(NoteRec::Pitch), Pitch(0, 5)) << "not at the cursor";
    EXPECT_EQ(notes[1]->Data().U8(NoteRec::Pitch), Pitch(1, 5));
    // F sharp of octave 4 becomes G flat of octave 4; 53 + 1 and 55 - 1 are both key 54.
    EXPECT_EQ(notes[2]->Data().U8(NoteRec::Pitch), Pitch(4, 4));
}

// With the transposed display off, the result is the stored key plus the semitones: 60 - 3 = 57.
// With it on, the part's own 2 semitones are added too: 60 + 2 + 1 = 63.
TEST(TransposeSelection, TransposedDisplay) {
    struct Case {
        bool transposedDisplay;
        int semitones;
        int key;
    };
    // A part sounding 2 semitones above its notes; C of octave 5 is key 60.
    const Case cases[] = {{false, 1, 61}, {false, -3, 57}, {true, 1, 63}};
    for (const Case& c : cases) {
        TCommandScore s;
        s.part->SetTransposition({{0, 2}}, nullptr);
        s.Add(0, 128, Pitch(0, 5));
        s.score.SetTransposedDisplay(c.transposedDisplay);
        s.Relayout();
        s.Pick(Notes(s));
        ExpectOneStep(
            s, [&] { s.Editing().TransposeSelection(c.semitones, nullptr); }, "transpose",
            UndoKind::ItemProperties);
        EXPECT_EQ(KeyOf(Notes(s).at(0)), c.key) << c.transposedDisplay << " " << c.semitones;
    }
}

// The undo record counts measure snapshots, not notes: three transposed notes in two measures must
// give a count of 2.
TEST(TransposeSelection, OneSnapshotPerMeasure) {
    TCommandScore s;
    s.Add(0, 128, Pitch(0, 5));
    s.Add(128, 128, Pitch(2, 5));
    // The last argument puts this note in measure 1.
    s.Add(0, 128, Pitch(4, 5), 0, 0, false, 1);
    s.Relayout();
    std::vector<TQVItem*> picked = Notes(s, 0);
    picked.push_back(Notes(s, 1).at(0));
    s.Pick(picked);
    ExpectOneStep(
        s, [&] { s.Editing().TransposeSelection(2, nullptr); }, "two measures", UndoKind::ItemProperties);
    EXPECT_EQ(s.score.GetUndoRecord(0)->Count, 2) << "each measure once";
    EXPECT_EQ(KeyOf(Notes(s, 0)[0]), 62);
    EXPECT_EQ(KeyOf(Notes(s, 0)[1]), 66);
    EXPECT_EQ(KeyOf(Notes(s, 1)[0]), 69);

    // Into a caller's step: no step of its own, laid out and notified.
    TQVUndoRecord* record = s.score.BeginUndo(UndoKind::Move);
    // The step is already open at this point, so the transposition must write its snapshot into
    // that record.
    s.Pick({Notes(s, 0)[0]});
    // Kept to show that the call notifies exactly once, even when it opens no step itself.
    const int changed = s.changed;
    s.Editing().TransposeSelection(1, record);
    // Two steps: the transposition above and the record opened here. A third would mean that the
    // command ignored the record it was given.
    EXPECT_EQ(s.score.GetUndoCount(), 2);
    EXPECT_EQ(record->Count, 1);
    EXPECT_EQ(s.changed, changed + 1);
    // The first note went from 60 to 62 above and now to 63. PlayKey is compared in place of KeyOf
    // because it shows whether the layout ran after the change.
    EXPECT_EQ(static_cast<TQVNote*>(Notes(s, 0)[0])->PlayKey, 63) << "laid out again";
}

// Keys run from 0 to 127. G of octave 10 is 7 + 120 = 127, so one up would be 128, and C of octave
// 0 one down would be -1. A note that cannot move leaves no undo step behind.
TEST(TransposeSelection, KeysOutsideTheRangeStay) {
    struct Case {
        const char* name;
        uint8_t pitch;
        int semitones;
    };
    const Case cases[] = {{"key 127 up", Pitch(4, 10), 1}, {"key 0 down", Pitch(0, 0), -1}};
    for (const Case& c : cases) {
        TCommandScore s;
        s.Add(0, 128, c.pitch);
        s.Relayout();
        s.Pick(Notes(s));
        ExpectNoStep(
            s, [&] { s.Editing().TransposeSelection(c.semitones, nullptr); }, c.name);
    }
    // Nothing moves by 0 semitones.
    TCommandScore s;
    s.Add(0, 128, Pitch(0, 5));
    s.Relayout();
    s.Pick(Notes(s));
    ExpectNoStep(
        s, [&] { s.Editing().TransposeSelection(0, nullptr); }, "0 semitones");
}

// A score whose staff is a six-string tablature of 24 frets (open strings
// 40, 45, 50, 55, 59, 64).
struct TTabScore : TCommandScore {
    // The staff is set up in the constructor, so it is already a tablature when a test adds its
    // first note.
    TTabScore() {
        TQVStaff* staff = part->GetStaff(0);
        staff->SetTablature(true);
        staff->SetLineCount(6);
        staff->SetFretCount(24);
    }
    // The pitch is only a placeholder and need not match the string and fret. StepTabFret has to
    // write the matching one, which the tests then check with KeyOf.
    TQVItem* AddTab(int tick, int string, int fret) {
        TQVItem* note = Add(tick, 128, Pitch(0, 5));
        note->Data().SetU8(NoteRec::TabString, static_cast<uint8_t>(string));
        note->Data().SetU8(NoteRec::TabFret, static_cast<uint8_t>(fret));
        return note;
    }
};

// The stored fret is one higher than the fret played: 1 is the open string and 24 the last value.
// The key is therefore tuning + fret - 1, as in 40 + 6 - 1 = 45 and 40 + 24 - 1 = 63.
TEST(StepTabFret, WrapsAtBothEnds) {
    struct Case {
        const char* name;
        bool up;
        int fret, expectedFret, key;
    };
    const Case cases[] = {
        {"up from the last fret to the open string", true, 24, 1, 40},
        {"down from the open string to the last fret", false, 1, 24, 63},
        {"up one", true, 5, 6, 45},
    };
    for (const Case& c : cases) {
        TTabScore s;
        // The expected keys are counted from this open string, so the test stops here if the
        // tuning differs.
        ASSERT_EQ(s.part->GetStaff(0)->GetStringTuning(0), 40);
        s.AddTab(0, 0, c.fret);
        s.Relayout();
        s.Pick(Notes(s));
        ExpectOneStep(
            s, [&] { s.Editing().StepTabFret(c.up); }, c.name, UndoKind::ItemProperties);
        TQVItem* note = Notes(s).at(0);
        EXPECT_EQ(note->Data().U8(NoteRec::TabFret), c.expectedFret) << c.name;
        // Wrapping stays on the same string; it does not carry on to the neighbouring one.
        EXPECT_EQ(note->Data().U8(NoteRec::TabString), 0) << c.name;
        EXPECT_EQ(KeyOf(note), c.key) << c.name;
    }
}

TEST(StepTabFret, OnlySelectedTablatureNotes) {
    // No cursor fallback.
    TTabScore s;
    s.AddTab(0, 0, 3);
    s.Relayout();
    // The cursor stands right on the note, where EnharmonicFlip would take it, yet the fret step
    // must do nothing.
    s.Cursor(0);
    ExpectNoStep(
        s, [&] { s.Editing().StepTabFret(true); }, "nothing selected");
    // A standard staff's note.
    TCommandScore plain;
    plain.Add(0, 128, Pitch(0, 5));
    plain.Relayout();
    plain.Pick(Notes(plain));
    ExpectNoStep(
        plain, [&] { plain.Editing().StepTabFret(true); }, "not a tablature");
}

// A C moves up a tone to D for the value 2 and down a tone to B flat for the value 12. Only the
// pitch byte is compared, so the flat of the B is not part of this check.
TEST(ApplyKeyChangeToActivePart, TheMarkGivesTheDirection) {
    struct Case {
        const char* name;
        uint8_t key;
        uint8_t pitch;
    };
    // C of octave 5 after the key change; the note before it stays.
    const Case cases[] = {{"D major moves up", 2, Pitch(1, 5)}, {"B flat major moves down", 12, Pitch(6, 4)}};
    for (const Case& c : cases) {
        TCommandScore s;
        s.Add(0, 128, Pitch(0, 5));
        s.Add(256, 128, Pitch(0, 5));
        s.Add(0, 128, Pitch(0, 5), 0, 0, false, 1);
        s.Relayout();
        // Created without a parent, the key mark belongs to no score and the test has to free it.
        // The command gets it only as the description of the new key.
        std::unique_ptr<TQVItem> key(CreateItem(itKeySignature, nullptr));
        key->Data().SetU8(MarkRec::Value, c.key);
        // Taken before the step is opened, so that undoing it must restore exactly these bytes.
        const std::vector<uint8_t> before = s.Bytes();
        TQVUndoRecord* record = s.score.BeginUndo(UndoKind::InsertMark);
        // The change starts at tick 128 of measure 0: the note at 0 stays, while the one at 256
        // and the note in the next measure move.
        s.Editing().ApplyKeyChangeToActivePart(0, 128, record, key.get());
        EXPECT_EQ(Notes(s, 0)[0]->Data().U8(NoteRec::Pitch), Pitch(0, 5)) << c.name;
        EXPECT_EQ(Notes(s, 0)[1]->Data().U8(NoteRec::Pitch), c.pitch) << c.name;
        EXPECT_EQ(Notes(s, 1)[0]->Data().U8(NoteRec::Pitch), c.pitch) << c.name;
        s.score.Undo(1);
        EXPECT_TRUE(s.Bytes() == before) << c.name << ": undo";

        // Without an active part nothing moves.
        s.view.FCursorPart = 1;
        ExpectNoStep(
            s, [&] { s.Editing().ApplyKeyChangeToActivePart(0, 0, nullptr, key.get()); }, c.name);
    }
}

TEST(PitchCommands, ProtectedScoreIsRefused) {
    TTabScore s;
    s.AddTab(0, 0, 3);
    // A sharp gives the enharmonic flip something to respell, so its refusal cannot come from a
    // lack of work.
    AddAccidental(s.Add(128, 128, Pitch(0, 5)), AccidentalKind::Sharp);
    s.Relayout();
    s.Pick(Notes(s));
    // Set last, after the score is filled, laid out and picked, so that protection is the one
    // thing that stops the commands.
    s.score.SetProtected(true);
    std::unique_ptr<TQVItem> key(CreateItem(itKeySignature, nullptr));
    key->Data().SetU8(MarkRec::Value, 2);
    ExpectNoStep(
        s, [&] { s.Editing().TransposeSelection(1, nullptr); }, "transpose");
    ExpectNoStep(
        s, [&] { s.Editing().EnharmonicFlip(); }, "flip");
    ExpectNoStep(
        s, [&] { s.Editing().StepTabFret(true); }, "fret");
    ExpectNoStep(
        s, [&] { s.Editing().ApplyKeyChangeToActivePart(0, 0, nullptr, key.get()); }, "key change");
}

} // namespace
