// Note and rest entry at the cursor of a headless view, on small scores the
// layout engine lays out: placement, splitting across bar lines, chords,
// tuplets, tablature, the items of the entry codes, and one undo step that
// gives back the score byte for byte.
#include "editing/entrycodes.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/streams.h"
#include "services.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qv;

namespace {

// A piece of Columns measures of one time signature and one part of Staves
// staves (one voice each), laid out, with a headless view at its start.
struct Entry {
    // Members are built in this order and destroyed in reverse, so the services are there before
    // the score exists and outlast both the score and the view.
    qvtest::TInstalledServices services;
    TQVScore score;
    TQVScoreView view;
    TQVPiece* piece = nullptr;
    TQVPart* part = nullptr;

    // The signature holds the number of beats in its high byte and the beat unit in its low byte,
    // so 0x0304 is 3/4. A quarter is 128 ticks, which makes a 4/4 measure 512 ticks long and a 3/4
    // measure 384.
    explicit Entry(uint16_t signature = 0x0404, int columns = 3, int staves = 1) {
        // The layout stays locked while the piece, part, staves and voices are still half built.
        // It is released only after the view has the score, and Layout then runs once over the
        // finished structure.
        score.FLayoutLocked = true;
        score.SetAutoMeasure(false);
        piece = new TQVPiece(&score);
        piece->EnsureColumn(columns - 1);
        for (int c = 0; c < columns; ++c)
            piece->GetColumn(c)->Data().SetU16(ColumnRec::TimeSignature, signature);
        if (signature != 0)
            static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)))->SetValueWord(signature);
        part = new TQVPart(piece);
        for (int s = 0; s < staves; ++s)
            new TQVVoice(new TQVStaff(part));
        // EnsureMeasure and EnsureColumn take the highest index wanted, not a count, hence the
        // minus one: three columns need index 2.
        part->EnsureMeasure(columns - 1);
        view.SetScore(&score);
        score.FLayoutLocked = false;
        Layout();
    }

    // Run this again after a setup changes the score directly. The undo stack and the modified
    // flag are reset after the relayout, so whatever building and laying out left in them is gone
    // and the tests can count records from zero.
    void Layout() {
        score.Relayout(0, -1, -1);
        score.ClearUndoStack();
        score.SetModified(false);
    }

    TQVMeasure* M(int index) { return part->GetMeasure(index); }
    // Staff and voice fall back to 0 when left out, so a call with only a measure and a tick also
    // moves the cursor back to the first voice of the first staff.
    void Cursor(int measure, int tick, int staff = 0, int voice = 0) {
        view.FCursorMeasure = measure;
        view.FCursorTick = tick;
        view.FCursorStaff = staff;
        view.FCursorVoice = voice;
    }
    // Writes a note straight into the measure without going through the editing code, as the state
    // an entry will meet. Duration is the written value and length the time taken up: a dotted
    // quarter is 128 and 192. The caller runs Layout once the notes are in place.
    TQVNote* AddNote(int measure, int tick, int duration, int length, uint8_t pitch, int staff = 0,
                     int voice = 0) {
        auto* note = static_cast<TQVNote*>(CreateItem(itNote, M(measure)));
        TQVRecord& r = note->Data();
        r.SetU8(NoteRec::Pitch, pitch);
        r.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
        r.SetU16(NoteRec::Duration, static_cast<uint16_t>(duration));
        r.SetU16(NoteRec::Length, static_cast<uint16_t>(length));
        // The voice code packs the staff into the high four bits and the voice into the low four,
        // so voice 1 of staff 2 is 33. The checks below take it apart with a shift by 4 and a mask
        // of 15.
        r.SetU8(NoteRec::VoiceCode, static_cast<uint8_t>(staff * 16 + voice));
        FillVoiceRef(*note, static_cast<uint8_t>(staff * 16 + voice));
        // The new item has to be brought into its place among the measure's items, since the
        // helpers below read them in item order and tests pick notes by index.
        M(measure)->SortItems();
        return note;
    }
    // The defaults enter an undotted quarter that comes out as pitch byte 0x50; step 1 gives 0x51.
    // The high byte of tuplet is the tuplet's count, so a triplet is 3 << 8. A null result does
    // not by itself mean that nothing changed, as the tablature test shows.
    TQVNote* Note(const std::vector<int>& codes, int octave = 5, int step = 0, int duration = 128,
                  uint16_t tuplet = 0, bool tab = false) {
        TQVPresentation presentation;
        return EditingOf(score).InsertNote(presentation, octave, step, duration, &codes, 0, 0, tab, tuplet);
    }
    TQVPause* Rest(int duration, const std::vector<int>& codes = {}, uint16_t tuplet = 0) {
        TQVPresentation presentation;
        return EditingOf(score).InsertRest(presentation, duration, &codes, 0, tuplet);
    }
    // The saved stream is the measure of "unchanged" in these tests. State outside the stream, if
    // it matters, has to be checked separately, as is done for the undo count and the modified
    // flag.
    std::vector<uint8_t> Save() {
        TQVMemoryStream s;
        score.SaveToStream(s);
        return s.Data();
    }
};

// The notes (n) and rests (r) of a measure as "n tick/duration/length".
std::string Timed(TQVMeasure* measure) {
    std::string text;
    // The text follows item order and does not tell voices apart, so it checks sorting as well as
    // times. A chord shows up as several entries at the same tick.
    for (const TQVItem* item : measure->Items()) {
        if (!MeasureItem::IsTimed(item)) continue;
        if (!text.empty()) text += ' ';
        text += item->ItemType() == itRest ? 'r' : 'n';
        text += std::to_string(MeasureItem::StartOf(item)) + '/' +
                std::to_string(MeasureItem::DurationOf(item)) + '/' +
                std::to_string(MeasureItem::LengthOf(item));
    }
    return text;
}

// Looks only at the note's direct children. Dots, accidentals and curves hang on the note, while
// staccato, articulations, tremolos and tuplets are items of the measure and are found with
// NoteInsertionItemsOf.
std::vector<const TQVItem*> Children(const TQVNote* note, uint8_t type) {
    std::vector<const TQVItem*> found;
    for (const TQVItem* child : note->Children())
        if (child->ItemType() == type) found.push_back(child);
    return found;
}

// Keeps the measure's item order, so index 0 is the earliest item of the type, and within a chord
// the lowest note comes first.
std::vector<TQVItem*> NoteInsertionItemsOf(TQVMeasure* measure, uint8_t type) {
    std::vector<TQVItem*> found;
    for (TQVItem* item : measure->Items())
        if (item->ItemType() == type) found.push_back(item);
    return found;
}

bool IsTied(const TQVNote* note) {
    // Ties and slurs share one item type. Bit 0x10 of the flags marks the tie, so a note that
    // carries only a slur is not counted as tied.
    for (const TQVItem* liga : Children(note, itLiga))
        if (liga->Data().U8(LigaRec::Flags) & 0x10) return true;
    return false;
}

} // namespace

// Every edge case of entry, each as one undo step that gives the score back
// byte for byte.
TEST(InsertNote, EdgeCases) {
    // The loop below runs the three functions in this order on a fresh Entry: setup before the
    // reference bytes are saved, enter for the entry under test, check before the undo. Staves and
    // columns come last with defaults, so that a case names them only when it needs something
    // else.
    struct Case {
        const char* name;
        uint16_t signature;
        std::function<void(Entry&)> setup;
        std::function<void(Entry&)> enter;
        std::function<void(Entry&)> check;
        int staves = 1;
        int columns = 3;
    };
    const Case cases[] = {
        {"a dotted quarter in an empty measure, insert mode", 0x0404,
         [](Entry& e) { e.score.AddState = TQVAddState::asInsert; },
         [](Entry& e) { ASSERT_NE(e.Note({EntryCode::Dot1}), nullptr); },
         [](Entry& e) {
             // The dot makes 128 + 64 = 192 ticks. The rests that fill the measure first complete
             // the beat with 64 ticks, from 192 to 256, and then go on in whole beats of 128.
             EXPECT_EQ(Timed(e.M(0)), "n0/128/192 r192/64/64 r256/128/128 r384/128/128");
             auto* note = static_cast<TQVNote*>(NoteInsertionItemsOf(e.M(0), itNote)[0]);
             const auto dots = Children(note, itDots);
             ASSERT_EQ(dots.size(), 1u);
             // A single dot is stored as value 0, so the value is not the number of dots.
             EXPECT_EQ(dots[0]->Data().U8(MarkRec::Value), 0);
             // The remembered duration includes the dot: 192, not the plain value of 128.
             EXPECT_EQ(e.score.FLastDuration, 192);
         }},
        {"overwrite at a quarter of the voice makes a chord", 0x0404,
         [](Entry& e) {
             // The old note is a dotted quarter with its stem down, and the entry asks for a plain
             // quarter. Both have the value 128, which is enough for a chord although their
             // lengths differ.
             TQVNote* old = e.AddNote(0, 0, 128, 192, 0x54);
             old->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, true);
             static_cast<TQVMark*>(CreateItem(itDots, old))->SetValue(0);
             e.Layout();
         },
         [](Entry& e) { ASSERT_NE(e.Note({}, 5, 0), nullptr); },
         [](Entry& e) {
             const auto notes = NoteInsertionItemsOf(e.M(0), itNote);
             ASSERT_EQ(notes.size(), 2u);
             auto* low = static_cast<TQVNote*>(notes[0]);
             auto* high = static_cast<TQVNote*>(notes[1]);
             EXPECT_EQ(low->GetPitchByte(false), 0x50) << "sorted by pitch";
             EXPECT_EQ(high->GetPitchByte(false), 0x54);
             // The new note was entered without a dot but takes on the chord's length of 192, and
             // the dots item that goes with it.
             EXPECT_EQ(low->Length(), 192);
             EXPECT_TRUE(low->Data().Bit(NoteRec::ViewFlags, NoteFlag::Chord));
             EXPECT_TRUE(high->Data().Bit(NoteRec::ViewFlags, NoteFlag::Chord));
             // The two stems are compared with each other and not with a fixed direction, because
             // what matters is that the chord agrees.
             EXPECT_EQ(low->Data().Bit(NoteRec::ViewFlags, NoteFlag::StemDown),
                       high->Data().Bit(NoteRec::ViewFlags, NoteFlag::StemDown));
             ASSERT_EQ(Children(low, itDots).size(), 1u);
         }},
        {"overwrite with a half note replaces the quarter", 0x0404,
         [](Entry& e) {
             // Three quarters of the voice, of which a half note at tick 0 covers the first two.
             // Its value of 256 differs from the 128 of the note at the cursor, so no chord is
             // made.
             e.AddNote(0, 0, 128, 128, 0x54);
             e.AddNote(0, 128, 128, 128, 0x55);
             e.AddNote(0, 256, 128, 128, 0x56);
             e.Layout();
         },
         [](Entry& e) { ASSERT_NE(e.Note({}, 5, 0, 256), nullptr); },
         [](Entry& e) {
             // The quarter at 256 begins where the half note ends and is left alone. The rest at
             // 384 fills the beat that was empty from the start.
             EXPECT_EQ(Timed(e.M(0)), "n0/256/256 n256/128/128 r384/128/128");
             EXPECT_EQ(NoteInsertionItemsOf(e.M(0), itNote)[0]->Data().U8(NoteRec::Pitch), 0x50);
         }},
        {"insert mode moves the voice on and drops what passes the bar line", 0x0404,
         [](Entry& e) {
             e.score.AddState = TQVAddState::asInsert;
             // Four quarters, 0x51 to 0x54, fill the measure. Moved on by 128 ticks, the last
             // would start at 512, which is the bar line, so 0x54 is the one that goes.
             for (int i = 0; i < 4; ++i)
                 e.AddNote(0, i * 128, 128, 128, static_cast<uint8_t>(0x51 + i));
             e.Layout();
         },
         [](Entry& e) { ASSERT_NE(e.Note({}, 5, 1), nullptr); },
         [](Entry& e) {
             EXPECT_EQ(Timed(e.M(0)), "n0/128/128 n128/128/128 n256/128/128 n384/128/128");
             const auto notes = NoteInsertionItemsOf(e.M(0), itNote);
             EXPECT_EQ(notes[0]->Data().U8(NoteRec::Pitch), 0x51);
             // The entered note has the same pitch and value as the old first note. It still must
             // not become a chord, because insert mode moves the old note to tick 128 first.
             EXPECT_FALSE(notes[0]->Data().Bit(NoteRec::ViewFlags, NoteFlag::Chord));
             EXPECT_EQ(notes[1]->Data().U8(NoteRec::Pitch), 0x51);
             EXPECT_EQ(notes[3]->Data().U8(NoteRec::Pitch), 0x53);
         }},
        {"a half note at the last beat is tied into the next measure", 0x0404,
         [](Entry& e) { e.Cursor(0, 384); }, [](Entry& e) { ASSERT_NE(e.Note({}, 5, 0, 256), nullptr); },
         [](Entry& e) {
             // From tick 384 only 128 ticks are left before the bar line, so the 256 are divided
             // into 128 here and 128 at the start of the next measure. The beats before the cursor
             // are filled with rests.
             EXPECT_EQ(Timed(e.M(0)), "r0/128/128 r128/128/128 r256/128/128 n384/128/128");
             EXPECT_EQ(Timed(e.M(1)), "n0/128/128 r128/128/128 r256/128/128 r384/128/128");
             EXPECT_TRUE(IsTied(static_cast<TQVNote*>(NoteInsertionItemsOf(e.M(0), itNote)[0])));
             // A tie leads from a piece to the one after it, so the last piece must have none.
             EXPECT_FALSE(IsTied(static_cast<TQVNote*>(NoteInsertionItemsOf(e.M(1), itNote)[0])));
             // The remembered duration is the 256 asked for, not the 128 of a piece.
             EXPECT_EQ(e.score.FLastDuration, 256);
         }},
        {"a whole note at the second beat: half, quarter, quarter", 0x0404,
         [](Entry& e) { e.Cursor(0, 128); }, [](Entry& e) { ASSERT_NE(e.Note({}, 5, 0, 512), nullptr); },
         [](Entry& e) {
             // The 512 ticks meet 384 free ones. These are written as 256 + 128, two plain values
             // tied together instead of one dotted half, and the remaining 128 go into the next
             // measure.
             EXPECT_EQ(Timed(e.M(0)), "r0/128/128 n128/256/256 n384/128/128");
             EXPECT_EQ(Timed(e.M(1)), "n0/128/128 r128/128/128 r256/128/128 r384/128/128");
             const auto first = NoteInsertionItemsOf(e.M(0), itNote);
             EXPECT_TRUE(IsTied(static_cast<TQVNote*>(first[0])));
             EXPECT_TRUE(IsTied(static_cast<TQVNote*>(first[1])));
             EXPECT_FALSE(IsTied(static_cast<TQVNote*>(NoteInsertionItemsOf(e.M(1), itNote)[0])));
         }},
        {"a whole rest at the start of a 3/4 measure stays whole", 0x0304, [](Entry&) {},
         [](Entry& e) { ASSERT_NE(e.Rest(512), nullptr); },
         [](Entry& e) {
             // A whole rest at the start stands for the entire measure here. It keeps 512 ticks
             // although a 3/4 measure has 384, and the surplus is not carried over into measure 1.
             EXPECT_EQ(Timed(e.M(0)), "r0/512/512");
             EXPECT_TRUE(NoteInsertionItemsOf(e.M(1), itRest).empty());
         }},
        {"a whole rest at the second beat of 3/4 is split without dots", 0x0304,
         [](Entry& e) { e.Cursor(0, 128); },
         [](Entry& e) { ASSERT_NE(e.Rest(512, {EntryCode::Dot1}), nullptr); },
         [](Entry& e) {
             EXPECT_EQ(Timed(e.M(0)), "r0/128/128 r128/256/256");
             // Nine characters are "r0/256/256" without its last digit, so this looks at the first
             // rest of the measure and leaves open what follows it.
             EXPECT_EQ(Timed(e.M(1)).substr(0, 9), "r0/256/25");
             // The entry asked for a dot, but once the rest is split its pieces must be plain.
             // Dots would be children of the rest, so there must be no children at all.
             for (TQVItem* rest : NoteInsertionItemsOf(e.M(1), itRest))
                 EXPECT_EQ(static_cast<TQVPause*>(rest)->GetChildCount(), 0);
         }},
        {"a triplet eighth makes its tuplet", 0x0404, [](Entry&) {},
         [](Entry& e) { ASSERT_NE(e.Note({}, 5, 0, 64, 3 << 8), nullptr); },
         [](Entry& e) {
             const auto tuplets = NoteInsertionItemsOf(e.M(0), itTuplet);
             ASSERT_EQ(tuplets.size(), 1u);
             auto* tuplet = static_cast<TQVMark*>(tuplets[0]);
             // The tuplet keeps its count of 3 in Value and the value of one member, 64, in
             // ValueWord. Three eighths, 192 ticks as written, take the time of two, which gives
             // the span of 128.
             EXPECT_EQ(tuplet->Value(), 3);
             EXPECT_EQ(tuplet->Data().U8(MarkRec::SecondValue), 0);
             EXPECT_EQ(tuplet->ValueWord(), 64);
             EXPECT_EQ(MeasureItem::TupletSpan(*tuplet), 128);
             // 128 ticks do not divide evenly by three, so the slots differ by a tick but must add
             // up to the span: 42 + 43 + 43 = 128.
             EXPECT_EQ(tuplet->Slots(), (std::vector<uint16_t>{42, 43, 43}));
             // The note keeps its written value of 64, while its length is a third of 128, rounded
             // to 43. The remembered duration is this shortened length too.
             EXPECT_EQ(Timed(e.M(0)).substr(0, 8), "n0/64/43");
             EXPECT_EQ(e.score.FLastDuration, 43);
         }},
        {"tuplet count 0 is no tuplet", 0x0404, [](Entry&) {},
         [](Entry& e) { ASSERT_NE(e.Note({}, 5, 0, 64, 0x0003), nullptr); },
         [](Entry& e) {
             // The value 0x0003 has its 3 in the low byte. The count in the high byte is 0, so the
             // note is entered with its full length of 64.
             EXPECT_TRUE(NoteInsertionItemsOf(e.M(0), itTuplet).empty());
             EXPECT_EQ(Timed(e.M(0)).substr(0, 8), "n0/64/64");
         }},
        {"a piece at the bar line starts the next measure", 0x0404, [](Entry& e) { e.Cursor(0, 512); },
         [](Entry& e) { ASSERT_NE(e.Note({}, 5, 0, 128), nullptr); },
         [](Entry& e) {
             // Tick 512 is the end of measure 0, where no time is left. The note must go entirely
             // to tick 0 of measure 1, without an empty piece on the near side of the bar line.
             EXPECT_TRUE(NoteInsertionItemsOf(e.M(0), itNote).empty());
             EXPECT_EQ(Timed(e.M(1)).substr(0, 10), "n0/128/128");
         }},
        {"a rest at the bar line starts the next measure", 0x0404, [](Entry& e) { e.Cursor(0, 512); },
         [](Entry& e) { ASSERT_NE(e.Rest(256), nullptr); },
         [](Entry& e) {
             // Measure 0 was empty and must stay free of rests here, be it a piece of the entered
             // one or one that fills the measure.
             EXPECT_TRUE(NoteInsertionItemsOf(e.M(0), itRest).empty());
             EXPECT_EQ(Timed(e.M(1)).substr(0, 10), "r0/256/256");
         }},
        {"swing inside an entry writes into the entry's step", 0x0404,
         [](Entry& e) {
             e.piece->SetJazzSwing(true);
             // An eighth on the second half of the beat. The entry at tick 0 completes the pair,
             // so swing also changes this older note, and the undo has to give its play values
             // back as well.
             e.AddNote(0, 64, 64, 64, 0x52);
             e.Layout();
         },
         [](Entry& e) {
             ASSERT_NE(e.Note({}, 5, 0, 64), nullptr);
             // The swing values are written in the course of the entry. A record of their own
             // would make the count 2, and one undo would then leave half of the change behind.
             EXPECT_EQ(e.score.GetUndoCount(), 1);
         },
         [](Entry& e) {
             const auto notes = NoteInsertionItemsOf(e.M(0), itNote);
             ASSERT_EQ(notes.size(), 2u);
             // Swing changes how the pair is played and not how it is written: the first note gets
             // a play length, the second a shift of its start.
             EXPECT_NE(notes[0]->Data().U16(NoteRec::PlayLength), 0) << "the pair is swung";
             EXPECT_NE(notes[1]->Data().I16(NoteRec::PlayShift), 0);
         }},
        {"empty earlier measures get whole rests", 0x0404, [](Entry& e) { e.Cursor(2, 0); },
         [](Entry& e) { ASSERT_NE(e.Note({}), nullptr); },
         [](Entry& e) {
             // A measure the cursor has passed over is filled with one rest of 512, not beat by
             // beat as in the measure that holds the entry.
             EXPECT_EQ(Timed(e.M(0)), "r0/512/512");
             EXPECT_EQ(Timed(e.M(1)), "r0/512/512");
             EXPECT_EQ(Timed(e.M(2)).substr(0, 10), "n0/128/128");
         }},
        {"a rest in insert mode moves the voice on", 0x0404,
         [](Entry& e) {
             e.score.AddState = TQVAddState::asInsert;
             // Two half notes fill the measure. After a rest of 128 the first sits at 128 to 384
             // and the second starts at 384, where only 128 ticks are left. It is cut to that
             // length and not dropped, because it still starts inside the measure.
             e.AddNote(0, 0, 256, 256, 0x54);
             e.AddNote(0, 256, 256, 256, 0x55);
             e.Layout();
         },
         [](Entry& e) { ASSERT_NE(e.Rest(128), nullptr); },
         [](Entry& e) { EXPECT_EQ(Timed(e.M(0)), "r0/128/128 n128/256/256 n384/128/128"); }},
        {"a step or value out of range is entered in range", 0x0404, [](Entry&) {},
         [](Entry& e) {
             // Steps run from 0 to 6, so 9 becomes 6 and the pitch byte ends in 6. A duration of 0
             // becomes the shortest length, 1 tick.
             ASSERT_NE(e.Note({}, 5, 9, 0), nullptr);
             // The second entry starts in a measure of its own, so that it cannot overwrite the
             // first before the check looks at both.
             e.Cursor(1, 0);
             ASSERT_NE(e.Note({}, 5, -3, 100000), nullptr);
         },
         [](Entry& e) {
             const auto first = NoteInsertionItemsOf(e.M(0), itNote);
             ASSERT_EQ(first.size(), 1u);
             EXPECT_EQ(first[0]->Data().U8(NoteRec::Pitch), 0x56);
             EXPECT_EQ(MeasureItem::LengthOf(first[0]), 1);
             EXPECT_EQ(NoteInsertionItemsOf(e.M(1), itNote)[0]->Data().U8(NoteRec::Pitch), 0x50);
             // 100000 is limited to 2048 ticks, which is four measures of 512. Starting in measure
             // 1 the note reaches the end of measure 4, hence the six columns of this case.
             EXPECT_EQ(e.score.FLastDuration, 2048);
         },
         1, 6},
        {"octaves below and above the range are clamped", 0x0404, [](Entry&) {},
         [](Entry& e) {
             // In insert mode the entries stay apart, so all four pitches can be read back. No
             // Cursor call comes between them, and their pitches are expected in the order of
             // entry.
             e.score.AddState = TQVAddState::asInsert;
             e.Note({}, 0, 3);
             e.Note({}, 1, 4);
             e.Note({}, 9, 1);
             e.Note({}, 10, 0);
         },
         [](Entry& e) {
             std::vector<int> pitches;
             for (const TQVItem* note : NoteInsertionItemsOf(e.M(0), itNote))
                 pitches.push_back(note->Data().U8(NoteRec::Pitch));
             // The high digit of the pitch byte falls as the octave rises: octave 1 has 9, octave
             // 9 has 1. The range ends at 0x90 below and at 0x15 above. Octave 1 with step 4 and
             // octave 9 with step 1 already lie outside and come back to these ends.
             EXPECT_EQ(pitches, (std::vector<int>{0x90, 0x90, 0x15, 0x15}));
         }},
        {"two hands while recording split at the split point", 0x0404,
         [](Entry& e) {
             e.score.FTwoHands = true;
             e.view.FRecording = true;
             e.view.FRecordSplitPoint = 64;
         },
         [](Entry& e) {
             e.Note({}, 5, 1);
             // This also sets the cursor staff back to 0, so the staff of the second note comes
             // from the split and not from where the first note went.
             e.Cursor(0, 128);
             e.Note({}, 5, 2);
         },
         [](Entry& e) {
             const auto notes = NoteInsertionItemsOf(e.M(0), itNote);
             ASSERT_EQ(notes.size(), 2u);
             // Steps 1 and 2 are neighbours and land on different staves, so the split lies
             // exactly between them: the lower note goes to staff 1, the higher one to staff 0.
             EXPECT_EQ(notes[0]->Data().U8(NoteRec::VoiceCode) >> 4, 1);
             EXPECT_EQ(notes[1]->Data().U8(NoteRec::VoiceCode) >> 4, 0);
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entry e(c.signature, c.columns, c.staves);
        c.setup(e);
        // Saved after the setup, because undo has to lead back to the score the entry met and not
        // to the empty one.
        const std::vector<uint8_t> before = e.Save();
        const int records = e.score.GetUndoCount();
        // A failed ASSERT inside these lambdas ends only the lambda, so the loop still goes on to
        // the check and the undo.
        c.enter(e);
        c.check(e);
        EXPECT_TRUE(e.score.Modified());
        // Some cases enter more than one note, so the records are counted as a difference and
        // undone together. The octave case, for example, enters four notes.
        ASSERT_GT(e.score.GetUndoCount(), records);
        e.score.Undo(e.score.GetUndoCount() - records);
        const std::vector<uint8_t> after = e.Save();
        EXPECT_EQ(after.size(), before.size());
        size_t at = 0;
        // Finds the first differing byte. A result that merely has extra bytes at its end would
        // pass the position check below, which is why the sizes are compared as well.
        while (at < after.size() && at < before.size() && after[at] == before[at])
            ++at;
        EXPECT_EQ(at, before.size()) << "first difference";
        if (at < before.size()) {
            std::string a, b;
            // Prints up to 16 bytes before the difference and 24 from it on. The test for at least
            // 16 keeps the unsigned subtraction from wrapping round near the start of the stream.
            for (size_t i = at >= 16 ? at - 16 : 0; i < at + 24 && i < before.size() && i < after.size();
                 ++i) {
                a += std::to_string(after[i]) + ' ';
                b += std::to_string(before[i]) + ' ';
            }
            ADD_FAILURE() << "after:  " << a << "\nbefore: " << b;
        }
    }
}

// A split note's pieces and every further measure go into one record.
TEST(InsertNote, OneRecordPerEntry) {
    Entry e;
    e.Cursor(0, 384);
    // From tick 384 the whole note puts 128 ticks into this measure and 384 into the next, so
    // several notes, ties and two measures are involved in the one record.
    e.Note({}, 5, 0, 512);
    EXPECT_EQ(e.score.GetUndoCount(), 1);
    // Index 0 is the oldest record, so the note's record keeps its index after the rest adds
    // another.
    EXPECT_EQ(e.score.GetUndoRecord(0)->Kind, UndoKind::InsertNote);
    e.Rest(128);
    EXPECT_EQ(e.score.GetUndoCount(), 2);
    EXPECT_EQ(e.score.GetUndoRecord(1)->Kind, UndoKind::InsertRest);
}

// A tablature note entered on the string of a note at the cursor changes that
// note's fret.
TEST(InsertNote, TablatureEntryChangesTheFretOfTheNoteOnTheString) {
    Entry e;
    TQVStaff* staff = e.part->GetStaff(0);
    staff->Data().SetU8(StaffRec::Kind, 1);
    staff->Data().SetU8(StaffRec::LineCount, 6);
    staff->Data().SetU8(StaffRec::FretCount, 20);
    TQVNote* old = e.AddNote(0, 0, 128, 128, 0x52);
    // The string matches the cursor string set below, and this is what makes the entry pick this
    // note. Its pitch of 0x52 is not the 0x50 of the entry.
    old->Data().SetU8(NoteRec::TabString, 2);
    old->Data().SetU8(NoteRec::TabFret, 3);
    e.Layout();
    const std::vector<uint8_t> before = e.Save();
    e.view.FCursorString = 2;
    e.view.FCursorFret = 5;
    // The result is null although the score changes, because no note was created. Callers cannot
    // take null here as a sign that nothing happened.
    EXPECT_EQ(e.Note({}, 5, 0, 128, 0, true), nullptr);
    ASSERT_EQ(NoteInsertionItemsOf(e.M(0), itNote).size(), 1u);
    // The stored fret is one more than the fret played: cursor fret 5 is kept as 6, and the key is
    // the tuning of the string plus 5.
    EXPECT_EQ(old->Data().U8(NoteRec::TabFret), 6);
    EXPECT_EQ(old->GetPlayKey(), staff->GetStringTuning(2) + 5);
    ASSERT_EQ(e.score.GetUndoCount(), 1);
    e.score.Undo(1);
    EXPECT_EQ(e.Save(), before);
}

// With rests filled in automatically for the main voice only, entering on
// another voice shows that voice's rests before its last note.
TEST(InsertNote, RestsBeforeTheLastNoteOfAnotherVoiceShow) {
    Entry e;
    // Added to the staff after the Entry was built, so voice 0 is the main voice and this one gets
    // voice number 1.
    new TQVVoice(e.part->GetStaff(0));
    e.part->GetStaff(0)->Data().SetU8(StaffRec::RestVoice, 0);
    e.AddNote(0, 0, 512, 512, 0x54);
    e.Layout();
    // Switched on only after the layout, so that the entry below is the first thing to run with
    // it.
    e.score.AutoFillMeasure = TQVAutoFillMeasure::fmFirst;
    e.Cursor(0, 256, 0, 1);
    const std::vector<uint8_t> before = e.Save();
    ASSERT_NE(e.Note({}, 4, 0), nullptr);
    int shown = 0;
    for (const TQVItem* rest : NoteInsertionItemsOf(e.M(0), itRest)) {
        // Passes over the rests of voice 0 and those that start at or after the entered note at
        // tick 256. Only the rests before that note are expected to show.
        if ((rest->Data().U8(RestRec::VoiceCode) & 15) != 1 || MeasureItem::StartOf(rest) >= 256) continue;
        EXPECT_FALSE(rest->Data().Bit(RestRec::ViewFlags, 7));
        ++shown;
    }
    // Without this count the test would also pass if there were no rest before the note, since the
    // loop would have checked nothing.
    EXPECT_GT(shown, 0);
    e.score.Undo(1);
    EXPECT_EQ(e.Save(), before);
}

// Tremolo codes make tremolo marks of 0 to 4 strokes in the measure; the
// feathered beams have codes of their own.
TEST(InsertNote, TremoloAndFeatheredBeamCodes) {
    for (int code = 143; code <= 147; ++code) {
        Entry e;
        const std::vector<uint8_t> before = e.Save();
        TQVNote* note = e.Note({code});
        ASSERT_NE(note, nullptr);
        const auto tremolos = NoteInsertionItemsOf(e.M(0), itTremolo);
        ASSERT_EQ(tremolos.size(), 1u) << code;
        // The stroke count is the distance from the first code: 143 gives 0 strokes, 145 gives 2
        // and 147 gives 4.
        EXPECT_EQ(tremolos[0]->Data().U16(MarkRec::ValueWord), code - 143) << code;
        EXPECT_EQ(MeasureItem::StartOf(tremolos[0]), 0);
        EXPECT_TRUE(tremolos[0]->Data().Bit(MarkRec::ViewFlags, 4)) << "a one-note tremolo";
        // The tremolo shares the note's tick but has to come before it in item order.
        EXPECT_LT(e.M(0)->IndexOfItem(tremolos[0]), e.M(0)->IndexOfItem(note));
        // The low three bits of the stem flags hold the feathered beam, 1 for crescendo and 2 for
        // diminuendo. A tremolo code must leave them at 0.
        EXPECT_EQ(note->Data().U8(NoteRec::StemFlags) & 7, 0) << code;
        e.score.Undo(1);
        EXPECT_EQ(e.Save(), before);
    }
    for (const auto& [code, feather] :
         {std::pair{EntryCode::CrescendoBeam, 1}, {EntryCode::DiminuendoBeam, 2}}) {
        Entry e;
        const std::vector<uint8_t> before = e.Save();
        // An eighth, since a quarter has no beam that could be feathered.
        TQVNote* note = e.Note({code}, 5, 0, 64);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->Data().U8(NoteRec::StemFlags) & 7, feather);
        EXPECT_TRUE(NoteInsertionItemsOf(e.M(0), itTremolo).empty());
        e.score.Undo(1);
        EXPECT_EQ(e.Save(), before);
    }
}

// The items of the other entry codes.
TEST(InsertNote, CodeItems) {
    Entry e;
    // Named codes and plain numbers are mixed on purpose: 12 ends up as an articulation of value
    // 12, and 102 as an accidental of value 102.
    TQVNote* note = e.Note({EntryCode::Staccato, 12, EntryCode::Articulation3, EntryCode::HandDirection1,
                            EntryCode::Sharp, EntryCode::CourtesyNatural, 102, EntryCode::Fall1,
                            EntryCode::Lift, EntryCode::HeadStyle1, EntryCode::SlurUp, EntryCode::TieByStem});
    ASSERT_NE(note, nullptr);
    ASSERT_EQ(NoteInsertionItemsOf(e.M(0), itStaccato).size(), 1u);
    const auto articulations = NoteInsertionItemsOf(e.M(0), itArticulation);
    ASSERT_EQ(articulations.size(), 2u);
    EXPECT_EQ(articulations[0]->Data().U8(MarkRec::Value), 12);
    EXPECT_EQ(articulations[1]->Data().U8(MarkRec::Value), 3);
    ASSERT_EQ(NoteInsertionItemsOf(e.M(0), itHandDirection).size(), 1u);
    EXPECT_EQ(NoteInsertionItemsOf(e.M(0), itHandDirection)[0]->Data().U8(MarkRec::Value), 1);
    // Put first: the lift, then the fall, then the natural; appended: sharp and 102.
    std::vector<std::pair<int, int>> children;
    // Curves keep their kind in the flags and other children in the value, so the second number of
    // the pair is read from a different field for a curve.
    for (const TQVItem* child : note->Children())
        children.emplace_back(child->ItemType(), child->ItemType() == itLiga
                                                     ? child->Data().U8(LigaRec::Flags)
                                                     : child->Data().U8(MarkRec::Value));
    // The order is part of the check. Items put first end up in reverse order of their codes, so
    // the lift, which comes after the fall in the list, stands before it, while appended items
    // keep the order of the codes.
    EXPECT_EQ(children, (std::vector<std::pair<int, int>>{{itLift, 0},
                                                          {itFall, 1},
                                                          {itAccidental, 4},
                                                          {itAccidental, 2},
                                                          {itAccidental, 102},
                                                          {itLiga, 0},
                                                          {itLiga, 32}}));
    EXPECT_TRUE(note->Data().Bit(NoteRec::ViewFlags, 7));
}

// A protected score, no laid-out column and no part at the cursor change
// nothing and leave no record.
TEST(InsertNote, EarlyExitsChangeNothing) {
    const std::vector<std::pair<const char*, std::function<void(Entry&)>>> exits = {
        {"protected", [](Entry& e) { e.score.SetProtected(true); }},
        {"no part at the cursor", [](Entry& e) { e.view.FCursorPart = 3; }},
        {"nothing laid out", [](Entry& e) { e.piece->SetPlacedColumns(0); }},
    };
    for (const auto& [name, setup] : exits) {
        SCOPED_TRACE(name);
        Entry e;
        setup(e);
        // The setup itself may mark the score as modified. The flag is cleared afterwards so that
        // the check below speaks only of the two entries.
        e.score.SetModified(false);
        const std::vector<uint8_t> before = e.Save();
        EXPECT_EQ(e.Note({}), nullptr);
        EXPECT_EQ(e.Rest(128), nullptr);
        EXPECT_EQ(e.score.GetUndoCount(), 0);
        EXPECT_FALSE(e.score.Modified());
        EXPECT_EQ(e.Save(), before);
    }
    // Without a view there is no cursor.
    qvtest::TInstalledServices services;
    TQVScore score;
    TQVPresentation presentation;
    EXPECT_EQ(EditingOf(score).InsertNote(presentation, 5, 0, 128, nullptr, 0, 0, false, 0), nullptr);
    EXPECT_EQ(score.GetUndoCount(), 0);
}

// A beat repeat of the voice holds its time against a rest entered over it:
// the entry is refused before anything is saved (no step, no relayout, not
// modified). A rest that ends before it, one in insert mode, and the piece
// of a split rest in the next measure go in.
TEST(InsertRest, ABeatRepeatOfTheVoiceRefusesTheRest) {
    struct Case {
        const char* name;
        int tick;
        int duration;
        bool insert;
        bool entered;
    };
    // The repeat covers ticks 256 to 384. A rest of 256 from tick 128 ends at 384 and runs into
    // it, while one of 128 from tick 0 ends well before it. The split rest of 512 from tick 256
    // has 256 ticks beyond the bar line, and this piece makes the entry count.
    const Case cases[] = {
        {"at the beat repeat", 256, 128, false, false},
        {"running into it", 128, 256, false, false},
        {"a split rest: its piece in the next measure", 256, 512, false, true},
        {"ending before it", 0, 128, false, true},
        {"insert mode makes room", 256, 128, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entry e;
        auto* repeat = static_cast<TQVMark*>(CreateItem(itBeatRepeat, e.M(0)));
        repeat->SetPosition(256);
        repeat->SetValueWord(128);
        e.M(0)->SortItems();
        e.Layout();
        if (c.insert) e.score.AddState = TQVAddState::asInsert;
        int recalculated = 0;
        // Hooked up after the last Layout, so the relayouts of the preparation are not counted and
        // a refused entry has to leave the counter at 0.
        e.score.OnRecalculate = [&](TQVObject*) { ++recalculated; };
        const std::vector<uint8_t> before = e.Save();
        e.Cursor(0, c.tick);
        // The returned rest, the undo count, the modified flag and the relayout must agree: either
        // all of them report the entry or none does.
        EXPECT_EQ(e.Rest(c.duration) != nullptr, c.entered);
        EXPECT_EQ(e.score.GetUndoCount(), c.entered ? 1 : 0);
        EXPECT_EQ(e.score.Modified(), c.entered);
        EXPECT_EQ(recalculated > 0, c.entered) << "relayout";
        if (!c.entered) {
            EXPECT_TRUE(e.Save() == before);
        }
    }
}
