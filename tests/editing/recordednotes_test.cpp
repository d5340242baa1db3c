// Notes and rests played on a MIDI keyboard, written into small scores the
// layout engine lays out, under a headless view that records: quantisation,
// tied pieces, chords, halving before a later note, two hands, polyphony on
// one staff, rest refilling, step recording with its undo step and real-time
// recording without one.
#include "editing/entrycodes.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/undo.h"
#include "model/voice.h"
#include "platform/base/streams.h"
#include "services.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace qv;

namespace {

// A piece of Columns 4/4 measures with one part of Staves staves of Voices
// voices each (voice identifiers 0, 1, ... in order), laid out, with a
// headless view that records in real time on a grid of 32 ticks.
struct Recorder {
    // Declared first, so the services are in place before the score and the view are built, and
    // they outlive both when the members are destroyed in reverse order.
    qvtest::TInstalledServices services;
    TQVScore score;
    TQVScoreView view;
    TQVPiece* piece = nullptr;
    TQVPart* part = nullptr;

    // Builds the piece and its columns before the part, and the staves and voices before the
    // measures, then lays everything out once. The layout lock is set for the whole construction
    // and cleared just before Layout(), so the first layout meets a finished score. The number of
    // columns must be at least 1, because columns - 1 is passed on as the highest index.
    explicit Recorder(int staves = 1, int voices = 1, int columns = 3) {
        score.FLayoutLocked = true;
        score.SetAutoMeasure(false);
        piece = new TQVPiece(&score);
        piece->EnsureColumn(columns - 1);
        for (int c = 0; c < columns; ++c)
            piece->GetColumn(c)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
        // The time signature is stored in two places: the record of each column carries it, while
        // the mark item is created in the first column alone.
        static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)))->SetValueWord(0x0404);
        part = new TQVPart(piece);
        for (int s = 0; s < staves; ++s) {
            auto* staff = new TQVStaff(part);
            for (int v = 0; v < voices; ++v)
                new TQVVoice(staff);
        }
        part->EnsureMeasure(columns - 1);
        view.SetScore(&score);
        score.FLayoutLocked = false;
        // A 4/4 measure has 512 ticks and a quarter 128, so this grid is a sixteenth. Tests that
        // need another grid overwrite it before they play.
        score.FRecordQuantize = 32;
        view.FRecording = true;
        view.FRecordRealTime = true;
        Layout();
    }

    // The undo stack and the modified flag are reset after the relayout, so nothing left by
    // building or laying out the score is counted later. Tests that expect exactly one undo step
    // or an unmodified score depend on this, which is why the setups that add items call it
    // afterwards.
    void Layout() {
        score.Relayout(0, -1, -1);
        score.ClearUndoStack();
        score.SetModified(false);
    }

    TQVMeasure* M(int index) { return part->GetMeasure(index); }
    // Puts a note straight into the measure, past the recording code under test. Duration and
    // Length are equal, so the note has neither a dot nor a tuplet. The voice code holds the staff
    // in its high four bits and the voice in its low four: staff 1, voice 0 gives 16. The score is
    // not laid out here; callers do that once their notes are in.
    TQVNote* AddNote(int measure, int tick, int duration, uint8_t pitch, int staff = 0, int voice = 0) {
        auto* note = static_cast<TQVNote*>(CreateItem(itNote, M(measure)));
        TQVRecord& r = note->Data();
        r.SetU8(NoteRec::Pitch, pitch);
        r.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
        r.SetU16(NoteRec::Duration, static_cast<uint16_t>(duration));
        r.SetU16(NoteRec::Length, static_cast<uint16_t>(duration));
        r.SetU8(NoteRec::VoiceCode, static_cast<uint8_t>(staff * 16 + voice));
        FillVoiceRef(*note, static_cast<uint8_t>(staff * 16 + voice));
        // Sorting has to wait until here, because the note is created in the measure before it has
        // its tick and voice.
        M(measure)->SortItems();
        return note;
    }
    // A whole rest in the first voice of every staff of a measure.
    void WholeRests(int measure) {
        // 512 ticks fill the 4/4 measure, and s * 16 is the code of voice 0 on staff s, so a
        // second voice gets no rest.
        for (int s = 0; s < part->GetStaffCount(); ++s) {
            auto* rest = static_cast<TQVPause*>(CreateItem(itRest, M(measure)));
            rest->Data().SetU16(RestRec::Duration, 512);
            rest->Data().SetU16(RestRec::Length, 512);
            rest->Data().SetU8(RestRec::VoiceCode, static_cast<uint8_t>(s * 16));
            FillVoiceRef(*rest, static_cast<uint8_t>(s * 16));
        }
        M(measure)->SortItems();
    }
    void Note(int measure, int tick, int octave, int step, int duration, const std::vector<int>& codes = {},
              int velocity = 80, uint16_t tuplet = 0) {
        TQVPresentation presentation;
        // The code list is passed by address and is therefore not null here, even when it is
        // empty. EarlyExitsChangeNothing makes the call with a null list.
        EditingOf(score).InsertRecordedNote(presentation, measure, tick, octave, step, duration, &codes,
                                            velocity, 0, tuplet);
    }
    void Rest(int measure, int tick, int duration, const std::vector<int>& codes = {}) {
        TQVPresentation presentation;
        EditingOf(score).InsertRecordedRest(presentation, measure, tick, duration, &codes, 0);
    }
    // The saved bytes serve as a fingerprint of the score: comparing them before a step and after
    // its undo also finds differences that the text of notes and rests would not show.
    std::vector<uint8_t> Save() {
        TQVMemoryStream s;
        score.SaveToStream(s);
        return s.Data();
    }
};

// The notes (n) and rests (r) of a measure as "n tick/duration/length", of
// one staff (all staves for -1).
std::string RecordedNotesTimed(TQVMeasure* measure, int staff = -1) {
    // Duration is the plain note value and Length the ticks really filled, so a dotted eighth at
    // the start reads n0/64/96. The text keeps the order of the item list, which means the
    // expected strings check the sorting as well.
    std::string text;
    for (const TQVItem* item : measure->Items()) {
        if (!MeasureItem::IsTimed(item)) continue;
        // The high four bits of the voice code are the staff, the reverse of staff * 16 + voice.
        if (staff >= 0 && (MeasureItem::VoiceCodeOf(item) >> 4) != staff) continue;
        if (!text.empty()) text += ' ';
        text += item->ItemType() == itRest ? 'r' : 'n';
        text += std::to_string(MeasureItem::StartOf(item)) + '/' +
                std::to_string(MeasureItem::DurationOf(item)) + '/' +
                std::to_string(MeasureItem::LengthOf(item));
    }
    return text;
}

// The notes come in list order and still belong to the measure. Checks that take element 0 without
// looking at the size rely on at least one note being there.
std::vector<TQVNote*> NotesOf(TQVMeasure* measure) {
    std::vector<TQVNote*> found;
    for (TQVItem* item : measure->Items())
        if (item->ItemType() == itNote) found.push_back(static_cast<TQVNote*>(item));
    return found;
}

template <class Owner> int CountChildren(const Owner* item, uint8_t type) {
    int count = 0;
    for (const TQVItem* child : item->Children())
        if (child->ItemType() == type) ++count;
    return count;
}

// A liga child alone is not enough, it must also have bit 0x10 set to count as a tie. The tie
// hangs on the note it starts from, so the last piece of a tied chain gives false.
bool RecordedNotesIsTied(const TQVNote* note) {
    for (const TQVItem* child : note->Children())
        if (child->ItemType() == itLiga && (child->Data().U8(LigaRec::Flags) & 0x10)) return true;
    return false;
}

} // namespace

// The played events of the edge cases and what the measure holds after them.
TEST(InsertRecordedNote, EdgeCases) {
    // Each row arranges a score, plays into it and checks the measure. The functions get the
    // Recorder as an argument, so no row can see what another one did. The undo behaviour is
    // checked for all rows in the loop below the table.
    struct Case {
        const char* name;
        std::function<void(Recorder&)> setup;
        std::function<void(Recorder&)> play;
        std::function<void(Recorder&)> check;
        // Placed last with a default, so rows for a single staff can leave it out.
        int staves = 1;
    };
    const Case cases[] = {
        {"tick 5, length 100: a dotted eighth at 0 keeping the played timing", [](Recorder&) {},
         [](Recorder& r) { r.Note(0, 5, 5, 0, 100); },
         [](Recorder& r) {
             // Tick 5 rounds down to 0 and length 100 to 96 on the grid of 32. 96 is 64 + 32, an
             // eighth with one dot.
             EXPECT_EQ(RecordedNotesTimed(r.M(0)), "n0/64/96") << "the refill stops at the end of the note";
             TQVNote* note = NotesOf(r.M(0))[0];
             EXPECT_EQ(CountChildren(note, itDots), 1);
             // The shift is the played tick less the written one, 5 - 0, and the length is the 100
             // ticks before rounding.
             EXPECT_EQ(note->Data().I16(NoteRec::PlayShift), 5);
             EXPECT_EQ(note->Data().U16(NoteRec::PlayLength), 100);
             EXPECT_EQ(note->Data().U8(NoteRec::Velocity), 80);
             EXPECT_FALSE(RecordedNotesIsTied(note));
             // The remembered duration includes the dot: 96, not 64.
             EXPECT_EQ(r.score.FLastDuration, 96);
         }},
        {"tick 5, length 100, trimmed: no played timing", [](Recorder& r) { r.view.FRecordTrim = true; },
         [](Recorder& r) { r.Note(0, 5, 5, 0, 100); },
         [](Recorder& r) {
             TQVNote* note = NotesOf(r.M(0))[0];
             EXPECT_EQ(note->Data().I16(NoteRec::PlayShift), 0);
             EXPECT_EQ(note->Data().U16(NoteRec::PlayLength), 0);
         }},
        {"tick 75: an eighth at 64 tied to a sixteenth, no dot across the beat", [](Recorder&) {},
         [](Recorder& r) { r.Note(0, 75, 5, 0, 100); },
         [](Recorder& r) {
             // Tick 75 rounds to 64 and length 100 to 96, so the note runs from 64 to 160. It is
             // cut at the beat at 128, into 64 ticks before it and 32 after it.
             EXPECT_EQ(RecordedNotesTimed(r.M(0)), "r0/64/64 n64/64/64 n128/32/32");
             const auto notes = NotesOf(r.M(0));
             EXPECT_TRUE(RecordedNotesIsTied(notes[0]));
             EXPECT_FALSE(RecordedNotesIsTied(notes[1]));
             EXPECT_EQ(CountChildren(notes[0], itDots) + CountChildren(notes[1], itDots), 0);
         }},
        {"length 160: a quarter tied to a sixteenth", [](Recorder&) {},
         [](Recorder& r) { r.Note(0, 0, 5, 0, 160); },
         [](Recorder& r) {
             // 160 is neither a plain value nor one with a single dot, as a dotted quarter would
             // already be 192. It is split at the beat into 128 + 32.
             EXPECT_EQ(RecordedNotesTimed(r.M(0)), "n0/128/128 n128/32/32");
             EXPECT_TRUE(RecordedNotesIsTied(NotesOf(r.M(0))[0]));
         }},
        {"across the bar line: tied into the next measure", [](Recorder&) {},
         [](Recorder& r) { r.Note(0, 448, 5, 0, 128); },
         [](Recorder& r) {
             // The note ends at 448 + 128 = 576, which is 64 ticks past the bar line at 512: 64
             // ticks stay here and 64 go to the next measure. The empty time before it is filled
             // beat by beat.
             EXPECT_EQ(RecordedNotesTimed(r.M(0)), "r0/128/128 r128/128/128 r256/128/128 r384/64/64 n448/64/64");
             EXPECT_EQ(RecordedNotesTimed(r.M(1)), "n0/64/64");
             EXPECT_TRUE(RecordedNotesIsTied(NotesOf(r.M(0))[0]));
         }},
        {"a second key 10 ticks later joins the chord with its value and length", [](Recorder&) {},
         [](Recorder& r) {
             r.Note(0, 0, 5, 0, 100);
             r.Note(0, 10, 5, 2, 60);
         },
         [](Recorder& r) {
             // Tick 10 rounds to 0 as well, so both keys share a start. The second one alone would
             // round from 60 to 64 ticks, but it takes the 96 of the chord it joins.
             EXPECT_EQ(RecordedNotesTimed(r.M(0)), "n0/64/96 n0/64/96");
             for (TQVNote* note : NotesOf(r.M(0)))
                 EXPECT_TRUE(note->Data().Bit(NoteRec::ViewFlags, NoteFlag::Chord));
             const auto notes = NotesOf(r.M(0));
             // The notes of a chord share one stem, so their directions have to agree.
             EXPECT_EQ(notes[0]->Data().Bit(NoteRec::ViewFlags, NoteFlag::StemDown),
                       notes[1]->Data().Bit(NoteRec::ViewFlags, NoteFlag::StemDown));
             // Only the written value is shared; the second key keeps its own played offset of 10.
             EXPECT_EQ(notes[1]->Data().I16(NoteRec::PlayShift), 10);
         }},
        {"halved until it ends before a later note of the voice",
         [](Recorder& r) {
             // The later note at 64 is the limit. The played 256 is halved to 128 and again to 64,
             // where it ends exactly at that note.
             r.AddNote(0, 64, 64, 0x54);
             r.Layout();
         },
         [](Recorder& r) { r.Note(0, 0, 5, 0, 256); },
         [](Recorder& r) { EXPECT_EQ(RecordedNotesTimed(r.M(0)), "n0/64/64 n64/64/64"); }},
        {"a dotted value halved keeps its dot",
         [](Recorder& r) {
             r.AddNote(0, 64, 64, 0x54);
             r.Layout();
         },
         [](Recorder& r) { r.Note(0, 0, 5, 0, 96); },
         [](Recorder& r) {
             // One halving turns 96 into 48, which is 32 with a dot and ends before tick 64. The
             // dot must survive as a child item and not just in the length.
             EXPECT_EQ(RecordedNotesTimed(r.M(0)), "n0/32/48 n64/64/64");
             EXPECT_EQ(CountChildren(NotesOf(r.M(0))[0], itDots), 1);
         }},
        {"halved not below 4 ticks",
         [](Recorder& r) {
             // With a grid of 1 tick nothing is rounded, so the notes can lie 2 ticks apart. 64 is
             // halved to 32, 16, 8 and 4 and stops there, although 4 still reaches past the note
             // at 2.
             r.score.FRecordQuantize = 1;
             r.AddNote(0, 2, 64, 0x54);
             r.Layout();
         },
         [](Recorder& r) { r.Note(0, 0, 5, 0, 64); },
         [](Recorder& r) { EXPECT_EQ(RecordedNotesTimed(r.M(0)), "n0/4/4 n2/64/64"); }},
        {"two hands: key 60 to the upper staff, key 59 to the lower",
         [](Recorder& r) { r.score.FTwoHands = true; },
         [](Recorder& r) {
             r.Note(0, 0, 5, 0, 128);
             r.Note(0, 128, 4, 6, 128);
         },
         [](Recorder& r) {
             // The second note ends at 256 and the refill covers both staves up to that tick, so
             // the upper staff gets a rest from 128 to 256 although nothing was played on it
             // there.
             EXPECT_EQ(RecordedNotesTimed(r.M(0), 0), "n0/128/128 r128/128/128") << "refilled up to the second note";
             EXPECT_EQ(RecordedNotesTimed(r.M(0), 1), "r0/128/128 n128/128/128");
             // The pitch byte has the octave in its high half and the step in its low half: octave
             // 5, step 0 gives 0x50.
             EXPECT_EQ(NotesOf(r.M(0))[0]->Data().U8(NoteRec::Pitch), 0x50);
             // Identifiers are counted through the staves in order, so the only voice of the lower
             // staff has 1.
             EXPECT_EQ(NotesOf(r.M(0))[1]->VoiceRef.VoiceId, 1);
         },
         2},
        {"every rest goes, the refill stops at the end of the note",
         [](Recorder& r) {
             r.WholeRests(0);
             r.Layout();
             // A failed ASSERT leaves this function only. The loop asks HasFatalFailure() after
             // the setup to end the whole test.
             ASSERT_EQ(RecordedNotesTimed(r.M(0)), "r0/512/512 r0/512/512");
         },
         [](Recorder& r) { r.Note(0, 128, 5, 0, 128); },
         [](Recorder& r) {
             // The note ends at 128 + 128 = 256. The whole rests of both staves are gone, and
             // neither staff has a rest after that tick.
             EXPECT_EQ(RecordedNotesTimed(r.M(0), 0), "r0/128/128 n128/128/128");
             EXPECT_EQ(RecordedNotesTimed(r.M(0), 1), "r0/128/128 r128/128/128");
         },
         2},
        {"step recording refills the whole measure",
         [](Recorder& r) {
             r.view.FRecordRealTime = false;
             r.score.FRecordQuantize = 128;
             r.WholeRests(0);
             r.Layout();
         },
         [](Recorder& r) { r.Note(0, 128, 5, 0, 500); },
         [](Recorder& r) {
             // The played length of 500 has no effect; the value comes from the grid, 128. Unlike
             // in real time, rests also follow the note up to the end of the measure at 512.
             EXPECT_EQ(RecordedNotesTimed(r.M(0), 0), "r0/128/128 n128/128/128 r256/128/128 r384/128/128");
             EXPECT_EQ(RecordedNotesTimed(r.M(0), 1), "") << "an empty staff is left empty";
         },
         2},
        {"step recording with Q 128: the caller's tick, the value 128",
         [](Recorder& r) {
             r.view.FRecordRealTime = false;
             r.score.FRecordQuantize = 128;
         },
         [](Recorder& r) { r.Note(0, 37, 5, 0, 20); },
         [](Recorder& r) {
             const auto notes = NotesOf(r.M(0));
             ASSERT_EQ(notes.size(), 1u);
             // Rounding to the grid of 128 would have moved the note from 37 to 0, so this shows
             // that the tick is taken as it is given.
             EXPECT_EQ(notes[0]->Position(), 37);
             EXPECT_EQ(notes[0]->Duration(), 128);
             EXPECT_EQ(notes[0]->Length(), 128);
             EXPECT_EQ(r.score.FLastDuration, 128);
         }},
        {"a new triplet: the note keeps its value on the tuplet's grid, whole",
         [](Recorder& r) {
             r.view.FRecordRealTime = false;
             r.score.FRecordQuantize = 64;
         },
         [](Recorder& r) { r.Note(0, 0, 5, 0, 64, {}, 80, (3 << 8) | 2); },
         [](Recorder& r) {
             TQVItem* tuplet = nullptr;
             for (TQVItem* item : r.M(0)->Items())
                 if (item->ItemType() == itTuplet) tuplet = item;
             ASSERT_NE(tuplet, nullptr);
             EXPECT_EQ(tuplet->Data().U8(MarkRec::Value), 3);
             EXPECT_EQ(MeasureItem::StartOf(tuplet), 0);
             const auto notes = NotesOf(r.M(0));
             ASSERT_EQ(notes.size(), 1u);
             EXPECT_EQ(notes[0]->Duration(), 64);
             // The written value stays 64, but in the triplet it fills 64 * 2 / 3 ticks, rounded
             // to 43. The remembered duration below is this shorter length.
             EXPECT_EQ(notes[0]->Length(), 43);
             EXPECT_EQ(r.score.FLastDuration, 43);
         }},
        {"codes: accidental marks appended and put first, a tremolo before the note", [](Recorder&) {},
         [](Recorder& r) {
             r.Note(0, 0, 5, 0, 128, {EntryCode::Sharp, EntryCode::CourtesyNatural, 144, 43});
         },
         [](Recorder& r) {
             TQVNote* note = NotesOf(r.M(0))[0];
             std::vector<int> values;
             for (const TQVItem* child : note->Children())
                 if (child->ItemType() == itAccidental) values.push_back(child->Data().U8(MarkRec::Value));
             // The comparison depends on the order of the children, so it also fails when the
             // marks are right but placed the wrong way round.
             EXPECT_EQ(values, (std::vector<int>{4, 2}));
             EXPECT_FALSE(note->Data().Bit(NoteRec::ViewFlags, 7)) << "other codes are ignored";
             TQVItem* tremolo = nullptr;
             for (TQVItem* item : r.M(0)->Items())
                 if (item->ItemType() == itTremolo) tremolo = item;
             ASSERT_NE(tremolo, nullptr);
             EXPECT_EQ(tremolo->Data().U16(MarkRec::ValueWord), 1);
             // The tremolo is an item of the measure and not a child of the note, so its place in
             // the list has to be checked.
             EXPECT_LT(r.M(0)->IndexOfItem(tremolo), r.M(0)->IndexOfItem(note));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r(c.staves);
        c.setup(r);
        if (::testing::Test::HasFatalFailure()) return;
        // Read after the setup, which may have switched the mode, and it decides which undo rule
        // applies below.
        const bool stepMode = !r.view.FRecordRealTime;
        // Taken after the setup as well, since an undo has to lead back to this state and not to
        // the empty score.
        const std::vector<uint8_t> before = r.Save();
        c.play(r);
        c.check(r);
        EXPECT_TRUE(r.score.Modified());
        if (stepMode) {
            // One step per call, undone to the bytes before.
            ASSERT_EQ(r.score.GetUndoCount(), 1);
            EXPECT_EQ(r.score.GetUndoRecord(0)->Kind, UndoKind::InsertNote);
            r.score.Undo(1);
            EXPECT_EQ(r.Save(), before);
        } else {
            EXPECT_EQ(r.score.GetUndoCount(), 0) << "real time records no undo";
        }
    }
}

// Real time records nothing, the swing of the end steps included; step
// recording records one step that the undo takes back whole, across a bar
// line too.
TEST(InsertRecordedNote, UndoOnlyInStepRecording) {
    for (const bool swing : {false, true}) {
        SCOPED_TRACE(swing ? "with swing" : "without swing");
        Recorder r;
        r.piece->SetJazzSwing(swing);
        r.Layout();
        // With one step already on the stack, the count shows both that nothing is added and that
        // the earlier step is not removed.
        r.score.BeginUndo(UndoKind::InsertNote); // an earlier step stays as it is
        const int records = r.score.GetUndoCount();
        r.Note(0, 0, 5, 0, 96);
        r.Note(0, 448, 5, 2, 160);
        EXPECT_EQ(r.score.GetUndoCount(), records);
        EXPECT_FALSE(r.score.IsUndoSuspended());
        // The second note starts at 448 and is 160 long, so it ends at 608. The 96 ticks past the
        // bar line become a dotted eighth.
        EXPECT_EQ(RecordedNotesTimed(r.M(1), 0), "n0/64/96");
    }
    Recorder r;
    r.view.FRecordRealTime = false;
    // The value is the grid's 256 and not the played 1. From tick 384 that leaves 128 in the first
    // measure and 128 in the second, and a single undo must restore both.
    r.score.FRecordQuantize = 256;
    const std::vector<uint8_t> before = r.Save();
    r.Note(0, 384, 5, 0, 1);
    EXPECT_EQ(RecordedNotesTimed(r.M(0)), "r0/128/128 r128/128/128 r256/128/128 n384/128/128");
    EXPECT_EQ(RecordedNotesTimed(r.M(1)), "n0/128/128 r128/128/128 r256/128/128 r384/128/128");
    ASSERT_EQ(r.score.GetUndoCount(), 1);
    r.score.Undo(1);
    EXPECT_EQ(r.Save(), before);
}

// Polyphony on one staff of two voices: a note played over two shorter
// notes of voice 0 goes to voice 1 when it lies below their mean; above it,
// the two voices trade their notes and rests, each taking the identifier of
// its new voice, and the new note takes voice 0.
TEST(InsertRecordedNote, PolyphonyOnOneStaff) {
    struct Case {
        const char* name;
        int octave;
        int newVoice; // the new note's voice
        int oldVoice; // the voice the two short notes end in
    };
    const Case cases[] = {
        {"below the mean: the next voice", 3, 1, 0},
        {"above the mean: the voices exchange", 6, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r(1, 2);
        r.view.FRecordRealTime = false;
        r.score.FRecordQuantize = 128;
        TQVNote* first = r.AddNote(0, 0, 32, 0x40);
        TQVNote* second = r.AddNote(0, 32, 32, 0x42);
        r.Layout();
        const std::vector<uint8_t> before = r.Save();
        // Octave 3 lies below both short notes, which are in octave 4, and octave 6 lies above
        // them. The new note covers ticks 0 to 128 and so overlaps both.
        r.Note(0, 0, c.octave, 0, 128);
        // On a single staff the identifier equals the voice index, so the array can be indexed
        // with the voice of the case.
        const int ids[2] = {0, 1};
        for (TQVNote* old : {first, second}) {
            // The voice is recorded in several forms: the code, the index and identifier in
            // VoiceRef, and the address worked out from the measure. An exchange that updated only
            // some of them would fail here.
            EXPECT_EQ(old->VoiceCode() & 15, c.oldVoice);
            EXPECT_EQ(old->VoiceRef.VoiceIndex, c.oldVoice);
            EXPECT_EQ(old->VoiceRef.VoiceId, ids[c.oldVoice]);
            EXPECT_EQ(MeasureItem::AddressOf(*r.M(0), old).VoiceId, ids[c.oldVoice]);
        }
        TQVNote* added = nullptr;
        for (TQVNote* note : NotesOf(r.M(0)))
            if (note != first && note != second) added = note;
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->VoiceCode() & 15, c.newVoice);
        EXPECT_EQ(added->VoiceRef.VoiceId, ids[c.newVoice]);
        EXPECT_EQ(added->Position(), 0);
        // The note keeps its full 128 ticks. In the voice of the short notes it would have met the
        // one at tick 32; in a voice of its own nothing shortens it.
        EXPECT_EQ(added->Length(), 128);
        // The rests of the measure follow the voices they fill.
        for (const TQVItem* item : r.M(0)->Items())
            if (item->ItemType() == itRest)
                EXPECT_EQ(item->VoiceRef.VoiceId, ids[MeasureItem::VoiceCodeOf(item) & 15]);
        r.score.Undo(1);
        EXPECT_EQ(r.Save(), before);
    }
}

// Recorded rests: quantised when the window does not record or records in
// real time, at the caller's tick with the grid's value in step recording,
// split with dots of their own across the bar line.
TEST(InsertRecordedRest, Cases) {
    // An empty measure1 means that the second measure is not compared, not that it should be
    // empty.
    struct Case {
        const char* name;
        bool recording;
        bool realTime;
        int quantize;
        int measure, tick, duration;
        std::vector<int> codes;
        const char* measure0;
        const char* measure1;
    };
    const Case cases[] = {
        {"real time: tick 5, length 100", true, true, 32, 0, 5, 100, {}, "r0/96/96", ""},
        {"real time with a dot code", true, true, 32, 0, 0, 64, {EntryCode::Dot1}, "r0/64/96", ""},
        {"real time across the bar line",
         true,
         true,
         32,
         0,
         384,
         224,
         {},
         "r0/128/128 r128/128/128 r256/128/128 r384/128/128",
         "r0/64/96"},
        {"not recording: quantised, one step",
         false,
         false,
         32,
         0,
         70,
         60,
         {},
         "r0/64/64 r64/64/64 r128/128/128 r256/128/128 r384/128/128",
         "r0/512/512"},
        {"step recording: the caller's tick and the grid's value",
         true,
         false,
         128,
         0,
         96,
         500,
         {},
         "r0/64/64 r64/32/32 r96/128/128 r224/32/32 r256/128/128 r384/128/128",
         "r0/512/512"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        r.WholeRests(0);
        r.WholeRests(1);
        r.Layout();
        // The mode is set after the layout and before the snapshot, so each row starts from the
        // same two measures of whole rests.
        r.view.FRecording = c.recording;
        r.view.FRecordRealTime = c.realTime;
        r.score.FRecordQuantize = c.quantize;
        const std::vector<uint8_t> before = r.Save();
        r.Rest(c.measure, c.tick, c.duration, c.codes);
        EXPECT_EQ(RecordedNotesTimed(r.M(0)), c.measure0);
        if (*c.measure1) {
            EXPECT_EQ(RecordedNotesTimed(r.M(1)), c.measure1);
        }
        // Only real-time recording goes without undo. A rest entered while the window is not
        // recording is an ordinary step, just like one in step recording.
        if (c.recording && c.realTime) {
            EXPECT_EQ(r.score.GetUndoCount(), 0);
        } else {
            ASSERT_EQ(r.score.GetUndoCount(), 1);
            EXPECT_EQ(r.score.GetUndoRecord(0)->Kind, UndoKind::InsertRest);
            r.score.Undo(1);
            EXPECT_EQ(r.Save(), before);
        }
    }
}

// The record lock is held up to the end steps: the record thread waits for
// the relayout.
TEST(InsertRecordedNote, HoldsTheRecordLockAcrossTheRelayout) {
    Recorder r;
    r.view.FRecordRealTime = false;
    int calls = 0;
    // Starts as true, so the test also fails if the handler is not called at all.
    bool otherThreadGotIt = true;
    r.score.OnRecalculate = [&](TQVObject*) {
        ++calls;
        // The attempt has to come from another thread: on a thread that already holds the lock,
        // try_lock says nothing useful, being undefined for a plain mutex and successful for a
        // recursive one. Joining inside the handler makes the result final before the recording
        // goes on.
        std::thread other([&] {
            otherThreadGotIt = r.view.FRecordLock.try_lock();
            if (otherThreadGotIt) r.view.FRecordLock.unlock();
        });
        other.join();
    };
    r.Note(0, 0, 5, 0, 128);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(otherThreadGotIt);
    // After the call the lock must be free again; it is taken only to prove that and given back at
    // once.
    EXPECT_TRUE(r.view.FRecordLock.try_lock());
    r.view.FRecordLock.unlock();
}

// A window that does not record takes no note; without a window or a
// measure index nothing changes.
TEST(InsertRecordedNote, EarlyExitsChangeNothing) {
    Recorder r;
    // Only a note is tried in this state, because a rest is accepted when the window does not
    // record, as the rest cases show.
    r.view.FRecording = false;
    const std::vector<uint8_t> before = r.Save();
    r.Note(0, 0, 5, 0, 128);
    r.view.FRecording = true;
    r.Note(-1, 0, 5, 0, 128);
    r.Rest(-1, 0, 128);
    EXPECT_EQ(r.Save(), before);
    EXPECT_FALSE(r.score.Modified());
    EXPECT_EQ(r.score.GetUndoCount(), 0);

    qvtest::TInstalledServices services;
    // This score has no view attached, so the calls must return before they need one; the null
    // code lists go through the same early exit.
    TQVScore score;
    TQVPresentation presentation;
    EditingOf(score).InsertRecordedNote(presentation, 0, 0, 5, 0, 128, nullptr, 80, 0, 0);
    EditingOf(score).InsertRecordedRest(presentation, 0, 0, 128, nullptr, 0);
    EXPECT_EQ(score.GetUndoCount(), 0);
}
