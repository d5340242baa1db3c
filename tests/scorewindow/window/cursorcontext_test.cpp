// The music at the score window's cursor: the key, accidentals, clef and
// staff lines there, the cursor's advance after an entry, the tempo, the
// program, the notes, the fret, the chord symbol and the chord diagram at
// the cursor. The scores are those of tests/data/layout/ with items added:
// "systems" has two parts of six 4/4 measures (quarter notes at 0, 128, 256
// and 384 in part 0, measure 0) laid out in 26 columns; "repeats" plays its
// columns in the order 0 1 1 1 2 3 1 1 2 3.
#include <gtest/gtest.h>

#include "editing/chordnaming.h"
#include "editing/editing.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/part.h"
#include "model/staff.h"
#include "model/voice.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// A laid-out score with the editing operations installed (the key at the
// cursor is theirs), the cursor on part 0, staff 0, voice 0.
struct TContext {
    std::unique_ptr<WindowFixture> fixture;
    TQVWindow* w = nullptr;
    TQVPiece* piece = nullptr;

    // The editing operations are installed before the fixture makes its score. The window and
    // piece pointers are borrowed from the fixture, so they hold just as long as this context
    // does.
    explicit TContext(const std::string& name = "systems") {
        InstallEditing();
        fixture = std::make_unique<WindowFixture>(name);
        w = fixture->window;
        piece = fixture->score.GetPiece(0);
    }
    TQVScore& Score() { return fixture->score; }
    TQVMeasure* Measure(int index, int part = 0) { return piece->GetPart(part)->GetMeasure(index); }
    // Item i of a measure of part 0.
    template <class T = TQVItem> T* Item(int measure, int index) {
        // An item of another type gives null here, and the tests use the result unchecked, so
        // index and type have to match the score's data.
        return dynamic_cast<T*>(Measure(measure)->GetItem(index));
    }
    // Counts notes from item 2, because measure 0 begins with its clef (item 0) and its key (item
    // 1). Note(0, 1) is therefore item 3, the quarter note at tick 128.
    TQVNote* Note(int measure, int index) { return Item<TQVNote>(measure, 2 + index); }
    // Creating the item with its owner is what adds it; no separate insertion follows. A mark made
    // this way stands behind the items already there, whatever its tick.
    TQVMark* Mark(TQVObject* owner, uint8_t type, uint8_t value, uint16_t tick) {
        auto* mark = dynamic_cast<TQVMark*>(CreateItem(type, owner));
        mark->SetValue(value);
        mark->SetPosition(tick);
        return mark;
    }
    // Called after items change and before anything is read at the cursor, since the clef and key
    // carried from column to column come from the layout.
    void Relayout() { Score().Relayout(0, -1, -1); }
    // Writes the fields directly instead of using the setters, so nothing is clamped and a measure
    // that does not exist can be tested. Staff and voice go back to 0, so a test that needs others
    // must set them afterwards. The cursor's string and page are left alone.
    void Cursor(int measure, int tick) {
        w->FCursorPiece = 0;
        w->FCursorPart = 0;
        w->FCursorStaff = 0;
        w->FCursorVoice = 0;
        w->FCursorMeasure = measure;
        w->FCursorTick = tick;
    }
};

// Packs the octave into the high four bits and the step into the low four, with C as 0 and B as 6.
// The F of octave 5 is 5 << 4 | 3 = 0x53.
uint8_t Pitch(int octave, int step) {
    return static_cast<uint8_t>(octave << 4 | step);
}

// The accidental becomes an item owned by the note, not part of the pitch byte. With the default
// of -1 none is added, and one the note already has is not removed.
void SetPitch(TQVNote* note, int octave, int step, int accidentalKind = -1) {
    note->Data().SetU8(NoteRec::Pitch, Pitch(octave, step));
    if (accidentalKind >= 0) static_cast<TQVMark*>(CreateItem(itAccidental, note))->SetValue(accidentalKind);
}

} // namespace

// --- key, accidentals, clef and staff lines -------------------------------------------

TEST(CursorContext, AccidentalsAtTheCursor) {
    using Setup = std::function<void(TContext&)>;
    // Rewrites the key signature that is already item 1 of measure 0. Codes 1 and 2 stand for that
    // many sharps, while 12 and 14 stand for two and four flats.
    const auto key = [](int code) { return [code](TContext& c) { c.Item<TQVMark>(0, 1)->SetValue(code); }; };
    // Both setups are captured by copy, because the returned function runs later, when the
    // arguments are gone. They run in the order given, and calls can be nested to chain three.
    const auto both = [](Setup a, Setup b) {
        return [a, b](TContext& c) {
            a(c);
            b(c);
        };
    };
    // Changes the note at tick 0. A cursor at 128 has this note behind it, while a cursor at 0
    // stands on it.
    const auto firstNote = [](int octave, int step, int kind) {
        return [=](TContext& c) { SetPitch(c.Note(0, 0), octave, step, kind); };
    };
    // A key mark appended behind the notes of measure 0.
    const auto keyAt = [](int code, uint16_t tick) {
        return [=](TContext& c) { c.Mark(c.Measure(0), itKeySignature, code, tick); };
    };
    // The expected value is the alteration in semitones: -1 for a flat, 0 for none, 1 for a sharp
    // and 2 for a double sharp. Staff and measure come last with defaults, so that most rows can
    // leave them out.
    struct Case {
        std::string name;
        Setup setup;
        int octave, step, tick, expected;
        int staff = 0;
        int measure = 0;
    };
    // Items count when their tick lies before the cursor's. With a key of one sharp placed at 256,
    // F gives 1 at tick 384 but 0 at 256 and at 128. A later key replaces an earlier note's
    // accidental just on the steps it alters: a C sharp at 0 followed by key 11 at 256 still gives
    // 1 at 384.
    const Case cases[] = {
        {"G major raises F", key(1), 5, 3, 0, 1},
        {"G major leaves C", key(1), 5, 0, 0, 0},
        {"four flats lower B", key(14), 5, 6, 0, -1},
        {"four flats lower E", key(14), 4, 2, 0, -1},
        {"four flats lower A", key(14), 5, 5, 0, -1},
        {"four flats lower D", key(14), 5, 1, 0, -1},
        {"four flats leave G", key(14), 5, 4, 0, 0},
        {"a step above 6 counts as B", key(14), 5, 9, 0, -1},
        {"a natural on an earlier F", both(key(1), firstNote(5, 3, AccidentalKind::Natural)), 5, 3, 128, 0},
        {"a note at the cursor tick does not count", both(key(1), firstNote(5, 3, AccidentalKind::Natural)),
         5, 3, 0, 1},
        {"a sharp in another octave does not count", both(key(0), firstNote(4, 3, AccidentalKind::Sharp)), 5,
         3, 128, 0},
        {"a sharp in the octave", both(key(0), firstNote(5, 3, AccidentalKind::Sharp)), 5, 3, 128, 1},
        {"a flat", both(key(0), firstNote(5, 6, AccidentalKind::Flat)), 5, 6, 128, -1},
        {"a double sharp", both(key(0), firstNote(5, 0, AccidentalKind::DoubleSharp)), 5, 0, 128, 2},
        {"a key change at tick 0 is the layout's, not walked",
         both(both(key(1), firstNote(5, 3, AccidentalKind::Natural)), keyAt(1, 0)), 5, 3, 128, 0},
        {"a key change inside the measure, after it", both(key(0), keyAt(1, 256)), 5, 3, 384, 1},
        {"... at its tick", both(key(0), keyAt(1, 256)), 5, 3, 256, 0},
        {"... before it", both(key(0), keyAt(1, 256)), 5, 3, 128, 0},
        {"a key that leaves the step keeps the note's sharp",
         both(both(key(0), firstNote(5, 0, AccidentalKind::Sharp)), keyAt(11, 256)), 5, 0, 384, 1},
        {"a custom key: the first entry of the step wins",
         [](TContext& c) {
             auto* mark = c.Item<TQVMark>(0, 1);
             mark->SetValue(FreeKey);
             // Each entry of a custom key has the step in its high byte and the alteration in its
             // low byte. The two entries for F are 0x0303 (sharp) and 0x0301 (flat), and the
             // expected 1 shows that the first is taken.
             mark->ExtraBlock().assign(7, 0);
             mark->ExtraBlock()[0] = 3 << 8 | 3; // F sharp
             mark->ExtraBlock()[1] = 3 << 8 | 1; // F flat
         },
         5, 3, 0, 1},
        {"without a staff at the cursor", key(1), 5, 3, 0, 0, 4},
        {"without a measure: the key the column carries",
         both(key(1), firstNote(5, 3, AccidentalKind::Natural)), 5, 3, 128, 1, 0, 10},
    };
    for (const Case& k : cases) {
        // Each row gets a new score, since the setups change items that would otherwise carry over
        // into the next row.
        TContext c;
        k.setup(c);
        c.Relayout();
        c.Cursor(k.measure, k.tick);
        // Has to follow Cursor(), which puts the staff back to 0. Staff 4 does not exist, and its
        // row expects 0 although the key would raise F.
        c.w->FCursorStaff = k.staff;
        EXPECT_EQ(c.w->GetAccidentalAtCursor(k.octave, k.step), k.expected) << k.name;
    }
}

TEST(CursorContext, ClefAndStaffLinesInForce) {
    TContext c;
    // The clef of part 0 becomes an alto clef; measure 1 changes to a bass
    // clef at 256 and to three staff lines at 256.
    TQVMark* alto = c.Item<TQVMark>(0, 0);
    alto->SetValue(3);
    alto->SetValueWord(0);
    // The low four bits hold a value shifted up by 4, so 4 means 0. That matches the last argument
    // of the GetClefLineOffset calls below.
    alto->Data().SetU8(MarkRec::ViewFlags, 4);
    TQVMark* bass = c.Mark(c.Measure(1), itClef, 2, 256);
    bass->SetValueWord(0);
    bass->Data().SetU8(MarkRec::ViewFlags, 4);
    // The number of lines goes into the mark's word, not into its value byte, which stays 0.
    c.Mark(c.Measure(1), itStaffLines, 0, 256)->SetValueWord(3);
    // Both marks were appended behind the notes although they belong at tick 256, so the items are
    // put in order before the layout reads the measure.
    c.Measure(1)->SortItems();
    c.Relayout();
    const int altoOffset = GetClefLineOffset(3, 0, 0);
    const int bassOffset = GetClefLineOffset(2, 0, 0);
    // These two checks give the table its meaning. Equal offsets would hide a missed clef change,
    // and an alto offset of 0 could not be told from the 0 returned for a place out of range.
    ASSERT_NE(altoOffset, bassOffset);
    ASSERT_NE(altoOffset, 0);

    // The other part's clef is read from its own record, so the expected offset follows the
    // score's data. The low bits of the view flags are shifted back by 4: 4 becomes 0.
    const TQVRecord& other = c.Measure(0, 1)->GetItem(0)->Data();
    const int otherOffset = GetClefLineOffset(other.U8(MarkRec::Value), other.U16(MarkRec::ValueWord),
                                              (other.U8(MarkRec::ViewFlags) & 15) - 4);

    struct Case {
        std::string name;
        int part, staff, tick, column, expected;
    };
    // Unlike a key change in the accidental lookup, a clef change counts from its own tick on: in
    // column 1, tick 100 still has the alto clef and tick 256 already has the bass clef. In the
    // last row -1 stands for the cursor's own part, staff, tick and column.
    const Case clefs[] = {
        {"the measure's own clef", 0, 0, 0, 0, altoOffset},
        {"the clef carried into the column", 0, 0, 100, 1, altoOffset},
        {"the change at its tick", 0, 0, 256, 1, bassOffset},
        {"after the change", 0, 0, 400, 1, bassOffset},
        {"carried on", 0, 0, 0, 2, bassOffset},
        {"the other part keeps its clef", 1, 0, 400, 1, otherOffset},
        {"a staff out of range", 0, 3, 0, 1, 0},
        {"a part out of range", 5, 0, 0, 1, 0},
        {"a column out of range", 0, 0, 0, 400, 0},
        {"the cursor's (measure 1, tick 300)", -1, -1, -1, -1, bassOffset},
    };
    // The cursor serves just the last row; the others name their place, which also shows that the
    // cursor does not interfere with them.
    c.Cursor(1, 300);
    for (const Case& k : clefs)
        EXPECT_EQ(c.w->GetClefOffsetAt(k.part, k.staff, k.tick, k.column), k.expected) << k.name;

    struct LinesCase {
        std::string name;
        int measure, tick, staff, expected;
    };
    // A staff that does not exist gives the usual 5 lines, even at tick 300, where staff 0 has
    // already changed to 3.
    const LinesCase lines[] = {
        {"the staff's own lines", 1, 100, 0, 5},
        {"the change at its tick", 1, 256, 0, 3},
        {"carried into the next column", 2, 0, 0, 3},
        {"without a staff", 1, 300, 2, 5},
    };
    for (const LinesCase& k : lines) {
        c.Cursor(k.measure, k.tick);
        c.w->FCursorStaff = k.staff;
        EXPECT_EQ(c.w->GetStaffLinesAtCursor(), k.expected) << k.name;
    }
    c.Cursor(0, 0);
    EXPECT_EQ(c.w->GetCursorTransposition(), c.piece->GetPart(0)->GetTransposition(-1));
}

// --- advancing the cursor ------------------------------------------------------------

TEST(CursorContext, AdvanceCursorWalksTheColumns) {
    // A column and fromTick of -1 start the walk at the cursor. An expectedTick of -1 leaves the
    // tick unchecked.
    struct Case {
        std::string name;
        int measure, tick, duration, column, fromTick;
        bool freeColumn1;
        int expectedMeasure, expectedTick;
    };
    // A measure is 512 ticks long, and what exceeds it goes on into the next. From 448, a quarter
    // of 128 reaches 576, which is tick 64 of measure 1. From 256, 1024 ticks reach 1280, which is
    // tick 256 of measure 2. Exactly 512 counts as tick 0 of the next measure. Starting at column
    // 5, 21 measures would lead to column 26, one past the last of the 26 laid out (0 to 25), so
    // the cursor stays.
    const Case cases[] = {
        {"a quarter at 0", 0, 0, 128, -1, -1, false, 0, 128},
        {"a quarter at 448 goes into the next measure", 0, 448, 128, -1, -1, false, 1, 64},
        {"an entry that fills the measure", 0, 384, 128, -1, -1, false, 1, 0},
        {"across two measures", 0, 256, 1024, -1, -1, false, 2, 256},
        {"from a column and tick given", 0, 0, 128, 2, 448, false, 3, 64},
        {"a negative duration does nothing", 0, 100, -5, -1, -1, false, 0, 100},
        {"past the last laid-out column the cursor stays", 5, 0, 512 * 21, -1, -1, false, 5, 0},
        {"into a laid-out column past the piece's columns: only when appending", 5, 448, 128, -1, -1, false,
         5, 448},
        {"into an unmetered column", 0, 448, 128, -1, -1, true, 1, 64},
        {"inside an unmetered column", 1, 0, 256, -1, -1, true, 1, 256},
        {"an unmetered column keeps the cursor past its length", 1, 448, 128, -1, -1, true, 1, -1},
    };
    for (const Case& k : cases) {
        TContext c;
        // Column 1's record made unmetered (its length stays 512).
        if (k.freeColumn1) c.piece->GetColumnLayout(1)->TimeSignature = 0;
        c.Cursor(k.measure, k.tick);
        // The last argument is false, so no measures may be appended and the walk has to manage
        // with the columns that exist.
        c.w->AdvanceCursor(k.duration, k.column, k.fromTick, false);
        EXPECT_EQ(c.w->FCursorMeasure, k.expectedMeasure) << k.name;
        if (k.expectedTick >= 0) EXPECT_EQ(c.w->FCursorTick, k.expectedTick) << k.name;
    }
}

TEST(CursorContext, AdvanceCursorAppendsTheMissingMeasuresWithOneLayout) {
    // Part 0 has 6 measures; the piece gets a seventh column (laid out as
    // the layout fills the page anyway), or has only its six.
    for (const bool seventhColumn : {true, false})
        for (const bool append : {false, true}) {
            TContext c;
            if (seventhColumn) {
                // The argument is an index, so column 6 is the seventh. The parts keep their six
                // measures.
                c.piece->EnsureColumn(6);
                c.Relayout();
            }
            int layouts = 0;
            // Installed after the setup's own layout, so that the counter sees just the layouts
            // AdvanceCursor causes.
            c.Score().OnRecalculate = [&](TQVObject*) { ++layouts; };
            c.Cursor(5, 448);
            c.w->AdvanceCursor(128, -1, -1, append);
            const std::string name =
                std::string(seventhColumn ? "seven columns" : "six columns") + (append ? ", appending" : "");
            // From measure 5, 448 + 128 = 576 leads to measure 6, tick 64. An existing seventh
            // column is enough to move there, even if the part has no measure in it. With six
            // columns the move needs appending, which also makes the column.
            const bool moves = seventhColumn || append;
            EXPECT_EQ(c.w->FCursorMeasure, moves ? 6 : 5) << name;
            EXPECT_EQ(c.w->FCursorTick, moves ? 64 : 448) << name;
            EXPECT_EQ(c.piece->GetColumnCount(), moves ? 7 : 6) << name;
            // Appending fills up the cursor's part alone: part 0 gets its seventh measure and part
            // 1 keeps six.
            EXPECT_EQ(c.piece->GetPart(0)->GetMeasureCount(), append ? 7 : 6) << name;
            EXPECT_EQ(c.piece->GetPart(1)->GetMeasureCount(), 6) << name;
            // One layout has to cover all that was appended, and a move that appends nothing must
            // not cause any.
            EXPECT_EQ(layouts, append ? 1 : 0) << name;
        }
}

// --- tempo, program, notes and chords at the cursor -----------------------------------

TEST(CursorContext, TempoAtTheCursor) {
    // The beat is the mark's value byte (2 a quarter, 3 an eighth), value is the number of beats
    // in its word, and dots are view flags (16 for one dot, 32 for two).
    struct Case {
        std::string name;
        std::string score;
        int beat, value, dots, markColumn, cursorColumn, expected;
    };
    // The result is in quarters per minute. A dot multiplies by 1.5 and two dots by 1.75, so 60
    // dotted quarters give 90 and 100 double-dotted ones 175, while 120 eighths are 60 quarters. A
    // mark in the cursor's column counts; one in a later column does not, which leaves the piece's
    // 60.
    const Case cases[] = {
        {"60 dotted quarters", "systems", 2, 60, 16, 1, 3, 90},
        {"120 eighths", "systems", 3, 120, 0, 1, 3, 60},
        {"100 double-dotted quarters", "systems", 2, 100, 32, 1, 3, 175},
        {"a mark in the cursor's own column", "systems", 2, 72, 0, 3, 3, 72},
        {"no mark before the cursor: the piece's tempo", "systems", 2, 72, 0, 4, 3, 60},
        {"a tempo of 0 gives 1", "systems", 2, 0, 0, 1, 3, 1},
        // Column 2 is played first at place 4 (after 0 1 1 1), again at
        // place 8 after the mark of column 3.
        {"repeats: before the column's first appearance", "repeats", 2, 100, 0, 3, 2, 60},
        {"repeats: after the mark", "repeats", 2, 100, 0, 3, 3, 100},
    };
    for (const Case& k : cases) {
        TContext c(k.score);
        // Tempo marks belong to the column, which all parts share, and not to a measure of one
        // part.
        TQVMark* mark = c.Mark(c.piece->GetColumn(k.markColumn), itTempo, k.beat, 0);
        mark->SetValueWord(k.value);
        mark->Data().SetU8(MarkRec::ViewFlags, k.dots);
        c.Relayout();
        c.Cursor(k.cursorColumn, 0);
        EXPECT_EQ(c.w->GetTempoAtCursor(), k.expected) << k.name;
    }
    TContext c;
    // The score has no piece 3, so there is no piece tempo to fall back on and the fixed 60 is
    // expected.
    c.w->FCursorPiece = 3;
    EXPECT_EQ(c.w->GetTempoAtCursor(), 60) << "without a piece";
}

TEST(CursorContext, VoiceProgramGoesOutOnTheChannel) {
    TContext c;
    c.Score().SetActiveWindow(c.w);
    c.Cursor(0, 0);
    TQVVoice* voice = c.piece->GetPart(0)->GetStaff(0)->GetVoice(0);
    // The part's timbre is what a voice without its own falls back on. It differs from the voice's
    // 12, so the sent program tells which one was used.
    c.piece->GetPart(0)->Data().SetU8(PartRec::Timbre, 40);
    std::vector<std::vector<int>> sent;
    c.w->OnPlayShort = [&](void*, uint8_t message, uint8_t data1, uint8_t data2, int device, int instrument,
                           bool show) {
        sent.push_back({message, data1, data2, device, instrument, show});
    };
    voice->Data().SetU8(VoiceRec::Timbre, 12);
    c.w->SendVoiceProgram(0x13);
    voice->Data().SetU8(VoiceRec::Timbre, OwnTimbreNone);
    c.w->SendVoiceProgram(2);
    // The message is a MIDI program change, 0xC0 with the channel in the low four bits. Of the
    // argument 0x13 just the 3 is used, giving 0xC3, with the voice's own program 12. The second
    // call sends the part's 40 on channel 2.
    const std::vector<std::vector<int>> expected = {{0xC3, 12, 0, -1, 0, 1}, {0xC2, 40, 0, -1, 0, 1}};
    EXPECT_EQ(sent, expected);
}

TEST(CursorContext, NotesAtTheCursor) {
    TContext c;
    c.piece->GetPart(0)->GetStaff(0)->AddNewVoice();
    TQVMeasure* m = c.Measure(0);
    // The note at 0 becomes middle C with a sharp; eight more notes join it
    // (a double flat, a plain note, then six more); one of voice 1 stands there too.
    SetPitch(c.Note(0, 0), 5, 0, AccidentalKind::Sharp);
    c.Note(0, 0)->Data().SetU8(NoteRec::TabString, 2);
    c.Note(0, 0)->Data().SetU8(NoteRec::TabFret, 6);
    for (int i = 0; i < 8; ++i) {
        auto* note = static_cast<TQVNote*>(CreateItem(itNote, m));
        // The copy comes first, so that it cannot overwrite the position and pitch set after it.
        // The copied note stands at 128 and the new one belongs at 0.
        note->CopyRecord(*c.Note(0, 1));
        note->SetPosition(0);
        // The steps run 1 to 6, then 0 and 1 again, so the first added note is a D, which gets the
        // double flat.
        SetPitch(note, 5, (i + 1) % 7, i == 0 ? AccidentalKind::DoubleFlat : -1);
    }
    auto* other = static_cast<TQVNote*>(CreateItem(itNote, m));
    other->CopyRecord(*c.Note(0, 1));
    other->SetPosition(0);
    other->Data().SetU8(NoteRec::VoiceCode, 1);
    c.Relayout();
    c.Cursor(0, 0);

    TQVChordTone tones[10];
    // The entries start with values a real note would not leave behind, so the checks can tell a
    // written field from an untouched one.
    for (TQVChordTone& t : tones)
        t = {99, 99, 0, 0, 7, 0};
    // Voice 0 has 1 + 8 = 9 notes at tick 0. The note of voice 1 is not counted, and the ninth
    // does not fit.
    EXPECT_EQ(c.w->GetNotesAtPosition(tones), 8) << "nine notes fill eight entries";
    EXPECT_EQ(tones[0].Step, 1) << "a C comes back with step byte 1";
    EXPECT_EQ(tones[0].Octave, 5);
    EXPECT_EQ(tones[0].Key, c.Note(0, 0)->GetPlayKey());
    // C in octave 5 is key 5 * 12 = 60, and the sharp makes it 61.
    EXPECT_EQ(tones[0].Key, 61);
    EXPECT_EQ(tones[0].TabString, 2);
    EXPECT_EQ(tones[0].TabFret, 6);
    EXPECT_EQ(tones[0].Code, 52) << "sharp";
    // Returned steps are one higher than the stored ones: this D is stored as 1 and comes back as
    // 2.
    EXPECT_EQ(tones[1].Step, 2);
    EXPECT_EQ(tones[1].Code, 51) << "double flat";
    EXPECT_EQ(tones[2].Code, 7) << "no sharp or flat: left as it was";
    EXPECT_EQ(tones[8].Key, 99) << "a caller with room for more still gets 8";
    EXPECT_EQ(tones[8].Step, 99);

    c.w->FCursorVoice = 1;
    EXPECT_EQ(c.w->GetNotesAtPosition(tones), 1) << "voice 1";
    // The earlier call had filled this entry, so the 0 shows that unused entries are cleared on
    // each call and do not keep old notes.
    EXPECT_EQ(tones[1].Key, 0) << "entries without a note are cleared";
    c.w->FCursorVoice = 0;
    c.w->FCursorTick = 128;
    EXPECT_EQ(c.w->GetNotesAtPosition(std::span(tones, 3)), 1) << "a smaller array";

    // While playing: the play position's column (place 3 plays column 3).
    c.w->FPlaying = true;
    c.w->FPlayPiece = 0;
    c.w->FPlayMeasure = 3;
    c.w->FPlayTick = 0;
    // The cursor's tick differs from the play tick, so a result taken from the cursor would show a
    // different place than the one being played.
    c.w->FCursorTick = 256;
    EXPECT_EQ(c.w->GetNotesAtPosition(tones), 1) << "while playing";
    // Counted from the end, because the number of marks ahead of the notes varies between
    // measures. The fourth item from the end is the first of the four quarters.
    EXPECT_EQ(tones[0].Key,
              static_cast<TQVNote*>(c.Measure(3)->GetItem(c.Measure(3)->GetItemCount() - 4))->GetPlayKey());
    c.w->FPlayMeasure = 40;
    EXPECT_EQ(c.w->GetNotesAtPosition(tones), 0) << "a play place out of range";
    // Playing has to be off again before the cursor's own position is read below.
    c.w->FPlaying = false;

    // The fret on the cursor's string.
    c.Cursor(0, 0);
    c.w->FCursorString = 2;
    // The stored fret is one higher than the real one, so the 6 set above comes back as 5. The
    // string number is compared as it is, and a string without a note gives -1.
    EXPECT_EQ(c.w->GetFretAtCursor(), 5);
    c.w->FCursorString = 3;
    EXPECT_EQ(c.w->GetFretAtCursor(), -1);
}

// The chord palette names the notes at the cursor as they sound: the key
// signature and the accidentals written earlier in the measure count.
TEST(CursorContext, NotesAtTheCursorAsTheySound) {
    struct TPitch {
        int octave, step;
        int accidental = -1; // accidental kind, -1 none
    };
    struct Case {
        const char* name;
        int keyCode;
        TPitch earlier; // the note at tick 0
        std::vector<TPitch> chord;
        std::vector<uint8_t> record;
    };
    // A filler for rows where the earlier note should not matter: it has no accidental, and no
    // chord below uses the C of octave 4.
    const TPitch plainC{4, 0};
    const TPitch sharpF{5, 3, AccidentalKind::Sharp};
    // The chords are written without the alterations in force, which have to come from the key or
    // the earlier note. D F A under two sharps sounds as D, F sharp, A, hence D major. An earlier
    // F sharp reaches the F of its own octave alone, so one in octave 4 leaves F A C as F major.
    const Case cases[] = {
        {"D F A with two sharps: D", 2, plainC, {{5, 1}, {5, 3}, {5, 5}}, {2, 0, 0x01, 0x10}},
        {"B D F with two flats: B flat", 12, plainC, {{4, 6}, {5, 1}, {5, 3}}, {2, 0, 0x26, 0x10}},
        {"F A C# after an F#: F# minor", 0, sharpF, {{5, 3}, {5, 5}, {6, 0, AccidentalKind::Sharp}},
         {3, 0, 0x13, 0x20, 0x10}},
        {"F A C after an F#: F# diminished", 0, sharpF, {{5, 3}, {5, 5}, {6, 0}}, {3, 0, 0x13, 0x10, 0x98}},
        {"a natural cancels the key: D minor", 2, plainC, {{5, 1}, {5, 3, AccidentalKind::Natural}, {5, 5}},
         {3, 0, 0x01, 0x20, 0x10}},
        {"an earlier natural cancels the key: D minor", 2, {5, 3, AccidentalKind::Natural}, {{5, 1}, {5, 3}, {5, 5}},
         {3, 0, 0x01, 0x20, 0x10}},
        {"an F# an octave lower leaves F: F major", 0, {4, 3, AccidentalKind::Sharp}, {{5, 3}, {5, 5}, {6, 0}},
         {2, 0, 0x03, 0x10}},
    };
    for (const Case& k : cases) {
        TContext c;
        c.Item<TQVMark>(0, 1)->SetValue(static_cast<uint8_t>(k.keyCode));
        SetPitch(c.Note(0, 0), k.earlier.octave, k.earlier.step, k.earlier.accidental);
        TQVNote* first = c.Note(0, 1);
        // Starts at 1 because the existing note at 128 serves as the chord's first tone.
        for (size_t i = 1; i < k.chord.size(); ++i) {
            auto* note = static_cast<TQVNote*>(CreateItem(itNote, c.Measure(0)));
            note->CopyRecord(*first);
            SetPitch(note, k.chord[i].octave, k.chord[i].step, k.chord[i].accidental);
        }
        // Done after the loop, so that the other chord notes are copied from the note before its
        // pitch and accidental change.
        SetPitch(first, k.chord[0].octave, k.chord[0].step, k.chord[0].accidental);
        c.Relayout();
        c.Cursor(0, 128);
        TQVChordTone tones[8] = {};
        const int count = c.w->GetNotesAtPosition(tones);
        // Stops the test on a wrong count, since the next check uses the count as the length of
        // the span.
        ASSERT_EQ(count, static_cast<int>(k.chord.size())) << k.name;
        EXPECT_EQ(NameChordNotes(std::span(tones, static_cast<size_t>(count))), k.record) << k.name;
    }
}

TEST(CursorContext, ChordSymbolAndDiagramAtTheCursor) {
    TContext c;
    c.piece->GetPart(0)->GetStaff(0)->AddNewVoice();
    TQVMeasure* m = c.Measure(0);
    // A chord symbol of voice 1 before one of voice 0, both at 128.
    auto chord = [&](uint8_t voiceCode, uint8_t root) {
        auto* item = static_cast<TQVChord*>(CreateItem(itChordSymbol, m));
        item->Data().SetU16(ChordRec::Position, 128);
        item->Data().SetU8(ChordRec::VoiceCode, voiceCode);
        const uint8_t bytes[] = {1, 0, root};
        item->SetChordData(bytes);
        return item;
    };
    // The two chord symbols have different roots and the wrong voice's comes first, so a search
    // that ignored the voice would find this one.
    chord(1, 3);
    TQVChord* own = chord(0, 5);
    TQVGuitarFrame diagram;
    diagram.StringCount = 4;
    diagram.FretCount = 20;
    diagram.FretRows = 3;
    diagram.FirstFret = 2;
    // The values vary from string to string and from field to field, so that a mixed-up field or
    // string shows in the comparison below.
    diagram.Strings = {{1, 2, 0}, {2, 1, 0}, {3, 4, 1}, {0, 1, 2}};
    diagram.FretFlags = {1, 0, 2};
    diagram.Chord = {1, 0, 9};
    auto* frame = static_cast<TQVFrame*>(CreateItem(itChordFrame, m));
    frame->AssignGuitarFrame(diagram);
    frame->Data().SetU16(FrameRec::Position, 128);
    c.Relayout();

    c.Cursor(0, 128);
    ASSERT_NE(c.w->GetChordDataAtCursor(), nullptr);
    // Compares addresses, not contents: the caller gets the item's own record, so it is valid no
    // longer than the item.
    EXPECT_EQ(c.w->GetChordDataAtCursor(), &*own->ChordData()) << "the record itself, of voice 0";
    EXPECT_EQ(c.w->GetFrameDataAtCursor(), &*frame->ChordData());
    TQVGuitarFrame copy;
    // Preset to a value the frame's chord does not have, so that the last check can see that the
    // call left it alone.
    copy.Chord = {7};
    ASSERT_TRUE(c.w->GetFrameAtCursor(copy));
    EXPECT_EQ(copy.StringCount, 4);
    EXPECT_EQ(copy.FretCount, 20);
    EXPECT_EQ(copy.FretRows, 3);
    EXPECT_EQ(copy.FirstFret, 2);
    EXPECT_EQ(copy.FretFlags, diagram.FretFlags);
    ASSERT_EQ(copy.Strings.size(), 4u);
    for (size_t s = 0; s < 4; ++s) {
        EXPECT_EQ(copy.Strings[s].Note, diagram.Strings[s].Note) << s;
        EXPECT_EQ(copy.Strings[s].Fret, diagram.Strings[s].Fret) << s;
        EXPECT_EQ(copy.Strings[s].Finger, diagram.Strings[s].Finger) << s;
    }
    EXPECT_EQ(copy.Chord, TQVChordRecord{7}) << "the chord record is not copied";

    c.w->FCursorTick = 0;
    EXPECT_EQ(c.w->GetChordDataAtCursor(), nullptr);
    EXPECT_EQ(c.w->GetFrameDataAtCursor(), nullptr);
    // With no frame at the tick the call reports false, and the caller must not take the contents
    // of copy for a diagram found there.
    EXPECT_FALSE(c.w->GetFrameAtCursor(copy));
    // Voice 1's symbol alone is not found.
    delete own;
    c.w->FCursorTick = 128;
    EXPECT_EQ(c.w->GetChordDataAtCursor(), nullptr) << "another voice's chord symbol";
}
