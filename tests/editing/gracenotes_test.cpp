// Grace notes and grace rests at the cursor of a headless view, on small
// scores the layout engine lays out: the group they go into, its shape, the
// beams and marks of the notes, the slur to the main note, and one undo step
// that gives back the score byte for byte.
#include "model/column.h"
#include "model/columnlayout.h"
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
#include "model/undo.h"
#include "model/voice.h"
#include "platform/base/streams.h"
#include "services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace qv;

namespace {

// Builds a small score, enters grace notes or rests through the editing object as if at the
// cursor, and reads the resulting model records directly. The fixture locks layout while it
// builds, lays the score out once and clears the undo history, so an undo record found later comes
// from the entry under test. Setup helpers write records without an undo step and need a fresh
// layout afterwards. The saved byte stream from before the entry is the reference that undo has to
// reproduce.
constexpr uint8_t After = 0x01;
// The bits combine with |: a short struck-out group carries 0x12 and a short group after its main
// note 0x11.
constexpr uint8_t StrikeOut = 0x02;
constexpr uint8_t Short = 0x10;

// A headless view that keeps what the layout selects.
struct TSelectingView : TQVScoreView {
    // Borrowed pointers to model items. The list grows with each layout and is not cleared, so a
    // test can only ask whether an item was selected at some time, not whether it still is.
    std::vector<const TQVItem*> Selected;
    // Replaces the view's own selection, so what the layout selects is recorded here and nowhere
    // else. The second argument is ignored.
    void SelectItem(TQVCalcItem* item, bool) override {
        if (item) Selected.push_back(item->Item);
    }
};

// A 4/4 piece of Columns measures and one part of one staff and voice, laid
// out, with a headless view at its start.
struct Grace {
    // Declared first so that it is constructed before the score and the view and destroyed after
    // them. The view follows the score for the same reason, as it is given the score's address.
    qvtest::TInstalledServices services;
    TQVScore score;
    TSelectingView view;
    // Piece and part get their parent at construction and are not deleted by the fixture; the
    // pointers are shortcuts into the score's tree.
    TQVPiece* piece = nullptr;
    TQVPart* part = nullptr;

    // Builds the tree from the top down with layout locked, attaches the view, then unlocks and
    // lays out. The lock keeps the layout from running on a half-built score.
    explicit Grace(int columns = 3) {
        score.FLayoutLocked = true;
        score.SetAutoMeasure(false);
        piece = new TQVPiece(&score);
        // The argument is the last index wanted, not a count: three columns need index 2.
        // EnsureMeasure below follows the same rule.
        piece->EnsureColumn(columns - 1);
        // Each column carries the time signature in its own record, while the visible sign is an
        // item in column 0 alone.
        for (int c = 0; c < columns; ++c)
            piece->GetColumn(c)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
        static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)))->SetValueWord(0x0404);
        part = new TQVPart(piece);
        // The new voice hangs on the new staff and the staff on the part, so neither pointer has
        // to be kept; tests reach them again through the part.
        new TQVVoice(new TQVStaff(part));
        part->EnsureMeasure(columns - 1);
        view.SetScore(&score);
        score.FLayoutLocked = false;
        Layout();
    }

    // Lays out everything and then forgets what has happened so far: no undo records and no
    // modified mark. Call it at the end of a setup and not after an entry, because it would wipe
    // the step that is to be undone.
    void Layout() {
        score.Relayout(0, -1, -1);
        score.ClearUndoStack();
        score.SetModified(false);
    }

    TQVMeasure* M(int index) { return part->GetMeasure(index); }
    // Moves only the measure and the tick. Part, staff, string and fret keep their values unless a
    // test writes them to the view.
    void Cursor(int measure, int tick) {
        view.FCursorMeasure = measure;
        view.FCursorTick = tick;
    }
    // Writes a main note straight into the measure, past the editing object, so it leaves no undo
    // step. The pitch byte has the octave in the upper four bits and the step in the lower four,
    // so 0x54 is octave 5, step 4. Callers lay out afterwards.
    TQVNote* AddNote(int measure, int tick, int duration, uint8_t pitch) {
        auto* note = static_cast<TQVNote*>(CreateItem(itNote, M(measure)));
        TQVRecord& r = note->Data();
        r.SetU8(NoteRec::Pitch, pitch);
        r.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
        r.SetU16(NoteRec::Duration, static_cast<uint16_t>(duration));
        r.SetU16(NoteRec::Length, static_cast<uint16_t>(duration));
        FillVoiceRef(*note, 0);
        // The position was written after the item was created, so the measure has to be put back
        // into order.
        M(measure)->SortItems();
        return note;
    }
    // Enters a note with group spacing 1 and group duration 0. It returns the new note, or null
    // when the entry was refused, and that is how the cases notice a failed insertion.
    TQVNote* Note(int octave, int step, int duration = 64, uint8_t flags = Short, bool slur = false,
                  const std::vector<int>& codes = {}, bool tab = false) {
        TQVPresentation presentation;
        return EditingOf(score).InsertGraceNote(presentation, octave, step, duration, flags, 1, 0, slur,
                                                &codes, 0, 0, tab);
    }
    void Rest(int duration, uint8_t flags = Short) {
        TQVPresentation presentation;
        // The return value is 0 for a rest that was made and also for a refused one, so success
        // has to be read from the group.
        EXPECT_EQ(EditingOf(score).InsertGraceRest(presentation, duration, flags, 1, 0, 0, 0), 0);
    }
    // The whole score as saved bytes. Comparing two of these catches a change in any saved field,
    // including ones no test names.
    std::vector<uint8_t> Save() {
        TQVMemoryStream s;
        score.SaveToStream(s);
        return s.Data();
    }
};

// The type is tested before the cast, as a measure mixes many kinds of items. Groups come in the
// measure's own order and stay owned by it.
std::vector<TQVVorschlag*> Groups(TQVMeasure* measure) {
    std::vector<TQVVorschlag*> found;
    for (TQVItem* item : measure->Items())
        if (item->ItemType() == itGraceGroup) found.push_back(static_cast<TQVVorschlag*>(item));
    return found;
}

// The notes (n) and rests (r) of a group as "n tick" with "c" for a chord
// note, and the pitch byte in hex for notes.
std::string Members(const TQVVorschlag* group) {
    std::string text;
    for (int i = 0; i < group->GetNoteCount(); ++i) {
        const TQVItem* item = group->GetNote(i);
        if (!text.empty()) text += ' ';
        // Rests have their own record layout, so their position is read through RestRec; the note
        // fields must not be used on them.
        if (item->ItemType() == itRest) {
            text += 'r' + std::to_string(item->Data().U16(RestRec::Position));
            continue;
        }
        const TQVRecord& r = item->Data();
        // A plain note at tick 64 with pitch 0x52 becomes "n64:52": the upper four bits give the
        // first hex digit, the lower four the second.
        text += (r.Bit(NoteRec::ViewFlags, NoteFlag::Chord) ? "c" : "n") +
                std::to_string(r.U16(NoteRec::Position));
        static const char* Hex = "0123456789abcdef";
        text += ':';
        text += Hex[r.U8(NoteRec::Pitch) >> 4];
        text += Hex[r.U8(NoteRec::Pitch) & 15];
    }
    return text;
}

// A slur is a child of the note it starts at, so an empty result means only that none begins here;
// one that ends here is not found.
std::vector<TQVLiga*> Slurs(const TQVNote* note) {
    std::vector<TQVLiga*> found;
    for (TQVItem* child : note->Children())
        if (child->ItemType() == itLiga) found.push_back(static_cast<TQVLiga*>(child));
    return found;
}

// The index must be that of a note: the cast is unchecked and a group can hold rests too.
TQVNote* GraceNote(TQVVorschlag* group, int index) {
    return static_cast<TQVNote*>(group->GetNote(index));
}

} // namespace

// Every case of grace entry; each undoes in one step to the score's bytes.
TEST(InsertGraceNote, Cases) {
    // The setup runs before the reference bytes are saved, the entry between saving and undo, and
    // the check while the entry is still in place.
    struct Case {
        const char* name;
        std::function<void(Grace&)> setup;
        std::function<void(Grace&)> enter;
        std::function<void(Grace&)> check;
    };
    const Case cases[] = {
        {"a first short note is struck out, a second is forced short with the strike as passed",
         [](Grace&) {},
         [](Grace& g) {
             // Only Short is passed, yet the group has 0x12 below: the strike is added for the
             // first note of a short group.
             ASSERT_NE(g.Note(5, 0, 64, Short), nullptr);
             const auto groups = Groups(g.M(0));
             ASSERT_EQ(groups.size(), 1u);
             EXPECT_EQ(groups[0]->Data().U8(GraceRec::Flags), Short | StrikeOut);
             // Flags 0 ask for neither short nor struck out. The group ends up at 0x10, so the
             // second note drops the strike and keeps the group short.
             ASSERT_NE(g.Note(5, 1, 64, 0), nullptr);
         },
         [](Grace& g) {
             const auto groups = Groups(g.M(0));
             ASSERT_EQ(groups.size(), 1u);
             EXPECT_EQ(groups[0]->Data().U8(GraceRec::Flags), Short);
             EXPECT_EQ(groups[0]->GetNoteCount(), 2);
         }},
        {"a first long note is never struck out", [](Grace&) {},
         [](Grace& g) { ASSERT_NE(g.Note(5, 0, 64, StrikeOut), nullptr); },
         [](Grace& g) { EXPECT_EQ(Groups(g.M(0))[0]->Data().U8(GraceRec::Flags), 0); }},
        {"three notes of 64 follow one another", [](Grace& g) { g.Cursor(0, 128); },
         [](Grace& g) {
             // Entered as steps 4, 2, 3 and expected back in that order. Each tick is the sum of
             // the durations before it: 0, then 64, then 64 + 64 = 128.
             g.Note(5, 4);
             g.Note(5, 2);
             ASSERT_NE(g.Note(5, 3), nullptr);
         },
         [](Grace& g) {
             const auto groups = Groups(g.M(0));
             ASSERT_EQ(groups.size(), 1u);
             EXPECT_EQ(groups[0]->Position(), 128);
             EXPECT_EQ(groups[0]->Data().U8(GraceRec::VoiceCode), 0);
             EXPECT_EQ(groups[0]->Data().U8(GraceRec::Spacing), 1);
             EXPECT_EQ(Members(groups[0]), "n0:54 n64:52 n128:53");
         }},
        {"in chord entry the notes share the first tick, ordered by pitch",
         [](Grace& g) { g.score.FChordEntry = true; },
         [](Grace& g) {
             // The steps go in as 4, 0, 2 and come out as 50, 52, 54, all at tick 0, so here the
             // order follows the pitch and not the entry.
             g.Note(5, 4);
             g.Note(5, 0);
             ASSERT_NE(g.Note(5, 2), nullptr);
         },
         [](Grace& g) { EXPECT_EQ(Members(Groups(g.M(0))[0]), "c0:50 c0:52 c0:54"); }},
        {"before and after notes at one tick go into two groups", [](Grace& g) { g.Cursor(0, 256); },
         [](Grace& g) {
             // The two placements alternate, so each note has to find its own group again instead
             // of joining the one used last.
             g.Note(5, 0, 64, Short);
             g.Note(5, 1, 64, Short | After);
             g.Note(5, 2, 64, Short);
             ASSERT_NE(g.Note(5, 3, 64, Short | After), nullptr);
         },
         [](Grace& g) {
             const auto groups = Groups(g.M(0));
             ASSERT_EQ(groups.size(), 2u);
             for (TQVVorschlag* group : groups) {
                 EXPECT_EQ(group->Position(), 256);
                 // The expected notes are chosen by the group's flag, which leaves open which of
                 // the two groups at tick 256 comes first. Each counts its ticks from 0.
                 if (group->Data().U8(GraceRec::Flags) & After)
                     EXPECT_EQ(Members(group), "n0:51 n64:53");
                 else
                     EXPECT_EQ(Members(group), "n0:50 n64:52");
             }
         }},
        {"a grace rest joins the group at the tick whatever its placement", [](Grace&) {},
         [](Grace& g) {
             // The rest asks for the other placement than the note before it, which for a note
             // would open a second group. The last note starts at 32 + 64 = 96, so the rest takes
             // up time in the group like a note.
             g.Note(5, 0, 32, Short);
             g.Rest(64, Short | After);
             ASSERT_NE(g.Note(5, 1, 32, Short | After), nullptr);
         },
         [](Grace& g) {
             const auto groups = Groups(g.M(0));
             ASSERT_EQ(groups.size(), 1u);
             EXPECT_EQ(Members(groups[0]), "n0:50 r32 n96:51");
             EXPECT_EQ(groups[0]->Data().U8(GraceRec::Flags), Short | After)
                 << "the flags of the last insertion";
             const TQVItem* rest = groups[0]->GetNote(1);
             EXPECT_EQ(rest->Data().U16(RestRec::Duration), 64);
             EXPECT_EQ(rest->Data().U16(RestRec::Length), 64);
         }},
        {"a 16th gets two extra beams, a 64th none", [](Grace&) {},
         [](Grace& g) {
             // The numbers are durations in ticks. The note of 16 gets 2 in the upper four bits of
             // its beam byte, the one of 64 gets 0, and both have the lowest bit set.
             g.Note(5, 0, 16);
             ASSERT_NE(g.Note(5, 1, 64), nullptr);
         },
         [](Grace& g) {
             TQVVorschlag* group = Groups(g.M(0))[0];
             EXPECT_EQ(GraceNote(group, 0)->Data().U8(NoteRec::BeamFlags), 0x21);
             EXPECT_EQ(GraceNote(group, 1)->Data().U8(NoteRec::BeamFlags), 0x01);
             EXPECT_EQ(Members(group), "n0:50 n16:51");
         }},
        {"marks of the codes go first or last", [](Grace&) {},
         [](Grace& g) {
             ASSERT_NE(g.Note(5, 0, 64, Short, false, {50, 54, 66, 72, 101, 145, 9, 68}), nullptr);
         },
         [](Grace& g) {
             const TQVNote* note = GraceNote(Groups(g.M(0))[0], 0);
             // Type and value are gathered in child order, so one comparison covers which marks
             // exist, what they carry and where they were put. Eight codes go in and seven marks
             // come out.
             std::vector<std::pair<int, int>> marks;
             for (const TQVItem* child : note->Children())
                 marks.emplace_back(child->ItemType(), child->Data().U8(MarkRec::Value));
             EXPECT_EQ(marks, (std::vector<std::pair<int, int>>{{itFall, 0},
                                                                {itLift, 0},
                                                                {itGlissando, 0},
                                                                {itAccidental, 4},
                                                                {itAccidental, 0},
                                                                {itAccidental, 101},
                                                                {itTremolo, 0}}));
             // The tremolo keeps its setting in the word, not in the value byte, which was 0 in
             // the list above.
             const auto* tremolo = static_cast<const TQVMark*>(note->GetChild(6));
             EXPECT_EQ(tremolo->ValueWord(), 2);
             EXPECT_TRUE(Slurs(note).empty());
         }},
        {"with a slur only the first note of a new before group gets one",
         [](Grace& g) {
             // A main note has to exist at the cursor, and its layout must be done before the
             // entry, so that the slur has something to lead to.
             g.AddNote(0, 128, 128, 0x63);
             g.Layout();
             g.Cursor(0, 128);
         },
         [](Grace& g) {
             // Both calls ask for a slur. The second note joins an existing group, so its request
             // is dropped.
             g.Note(5, 4, 64, Short, true);
             ASSERT_NE(g.Note(5, 5, 64, Short, true), nullptr);
         },
         [](Grace& g) {
             TQVVorschlag* group = Groups(g.M(0))[0];
             const auto slurs = Slurs(GraceNote(group, 0));
             ASSERT_EQ(slurs.size(), 1u);
             EXPECT_TRUE(slurs[0]->Data().Bit(LigaRec::Flags, 0));
             EXPECT_EQ(slurs[0]->Data().U8(LigaRec::EndVoice), 0);
             EXPECT_EQ(slurs[0]->Data().U16(LigaRec::Span), 0);
             EXPECT_TRUE(Slurs(GraceNote(group, 1)).empty());
         }},
        {"an after group's slur starts at the main note",
         [](Grace& g) {
             // The main note is at 256 and the cursor at 128, so the search for it cannot stop at
             // the cursor's own tick.
             g.AddNote(0, 256, 128, 0x54);
             g.Layout();
             g.Cursor(0, 128);
         },
         [](Grace& g) { ASSERT_NE(g.Note(5, 0, 64, Short | After, true), nullptr); },
         [](Grace& g) {
             const auto notes = [&] {
                 std::vector<TQVNote*> found;
                 for (TQVItem* item : g.M(0)->Items())
                     if (item->ItemType() == itNote) found.push_back(static_cast<TQVNote*>(item));
                 return found;
             }();
             // Grace notes live inside their group and not directly in the measure, so the main
             // note is the only one found.
             ASSERT_EQ(notes.size(), 1u);
             const auto slurs = Slurs(notes[0]);
             ASSERT_EQ(slurs.size(), 1u);
             EXPECT_TRUE(slurs[0]->Data().Bit(LigaRec::Flags, 0));
             EXPECT_EQ(slurs[0]->Data().U8(LigaRec::EndVoice), 0);
             EXPECT_TRUE(Slurs(GraceNote(Groups(g.M(0))[0], 0)).empty());
         }},
        {"an after group without a main note gets no slur", [](Grace& g) { g.Cursor(0, 128); },
         [](Grace& g) { ASSERT_NE(g.Note(5, 0, 64, Short | After, true), nullptr); },
         [](Grace& g) {
             TQVVorschlag* group = Groups(g.M(0))[0];
             EXPECT_TRUE(Slurs(GraceNote(group, 0)).empty());
             // Guards the premise of the case: with a main note in the measure the missing slur
             // would prove nothing.
             for (const TQVItem* item : g.M(0)->Items())
                 if (item->ItemType() == itNote) ADD_FAILURE() << "a note in the measure";
         }},
        {"tablature entry takes the cursor's string and fret",
         [](Grace& g) {
             // Turns the staff into a tablature of six lines by writing its record. The new layout
             // also clears the history, so undo does not have to cover this change.
             TQVStaff* staff = g.part->GetStaff(0);
             staff->Data().SetU8(StaffRec::Kind, 1);
             staff->Data().SetU8(StaffRec::LineCount, 6);
             staff->Data().SetU8(StaffRec::FretCount, 20);
             g.Layout();
             g.view.FCursorString = 3;
             g.view.FCursorFret = 4;
         },
         [](Grace& g) { ASSERT_NE(g.Note(5, 0, 64, Short, false, {}, true), nullptr); },
         [](Grace& g) {
             const TQVNote* note = GraceNote(Groups(g.M(0))[0], 0);
             EXPECT_EQ(note->Data().U8(NoteRec::TabString), 3);
             // The stored fret is one higher than the cursor's: fret 4 is kept as 5. The string
             // number is stored unchanged.
             EXPECT_EQ(note->Data().U8(NoteRec::TabFret), 5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grace g;
        c.setup(g);
        const std::vector<uint8_t> before = g.Save();
        const int records = g.score.GetUndoCount();
        // A failed ASSERT inside a case leaves only that function; the test goes on with the check
        // and the undo.
        c.enter(g);
        c.check(g);
        EXPECT_TRUE(g.score.Modified());
        // Cases enter one to four items, so the number of records is not fixed here. Those added
        // are counted, must all be of the note kind, rests included, and are undone together.
        ASSERT_GT(g.score.GetUndoCount(), records);
        for (int i = records; i < g.score.GetUndoCount(); ++i)
            EXPECT_EQ(g.score.GetUndoRecord(i)->Kind, UndoKind::InsertNote);
        g.score.Undo(g.score.GetUndoCount() - records);
        EXPECT_EQ(g.Save(), before);
    }
}

// The note's own values: pitch, value, style, colour and the insertion
// defaults; the group sits in the measure's time order with the cursor's
// voice.
TEST(InsertGraceNote, NoteAndGroupValues) {
    Grace g;
    g.AddNote(0, 0, 128, 0x54);
    g.AddNote(0, 128, 128, 0x55);
    g.Layout();
    g.Cursor(0, 128);
    g.score.NewItemColor = 0x00FF00;
    // With this on, the new note is expected among the items the layout selects, which the
    // recording view shows below.
    g.score.FInsertSession = true;
    TQVPresentation presentation;
    // The music style and font given here turn up in the note as head style 1 and symbol set 3.
    presentation.UseMusicStyle = 1;
    presentation.MusicFont = 3;
    const std::vector<int> codes;
    // Called without the helper, because the helper fixes spacing and group duration at 1 and 0,
    // and here 2 and 96 have to arrive in the group.
    TQVNote* note =
        EditingOf(g.score).InsertGraceNote(presentation, 6, 2, 32, Short, 2, 96, false, &codes, 77, 1, false);
    ASSERT_NE(note, nullptr);
    const TQVRecord& r = note->Data();
    EXPECT_EQ(r.U8(NoteRec::Pitch), 0x62);
    EXPECT_EQ(r.U16(NoteRec::Duration), 32);
    EXPECT_EQ(r.U16(NoteRec::Length), 32);
    EXPECT_EQ(r.U8(NoteRec::HeadStyle), 1);
    EXPECT_EQ(r.U8(NoteRec::SymbolSet), 3);
    EXPECT_EQ(r.I32(NoteRec::HeadColor), 0x00FF00);
    EXPECT_EQ(r.U8(NoteRec::VoiceCode), 0);
    EXPECT_NE(std::find(g.view.Selected.begin(), g.view.Selected.end(), note), g.view.Selected.end())
        << "selected by the layout";
    // The cast gives null if the note's owner is not a grace group, and the test stops before the
    // group's fields are read.
    auto* group = dynamic_cast<TQVVorschlag*>(note->Owner());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Data().U16(GraceRec::Duration), 96);
    EXPECT_EQ(group->Data().U8(GraceRec::Spacing), 2);
    EXPECT_EQ(group->VoiceRef.VoiceId, g.part->GetStaff(0)->GetVoice(0)->VoiceId());
    // In time order: after the note at 0, not after the note at 128's successors.
    const int at = g.M(0)->IndexOfItem(group);
    ASSERT_GT(at, 0);
    EXPECT_LE(MeasureItem::StartOf(g.M(0)->GetItem(at - 1)), 128);
    // Items without a time of their own may stand anywhere behind the group, so only timed ones
    // are compared with tick 128.
    for (int i = at + 1; i < g.M(0)->GetItemCount(); ++i) {
        if (MeasureItem::IsTimed(g.M(0)->GetItem(i))) {
            EXPECT_GE(MeasureItem::StartOf(g.M(0)->GetItem(i)), 128);
        }
    }
}

// A short grace note borrows its time from the measure before (after) it:
// the step saves that measure too, and one undo brings both back.
TEST(InsertGraceNote, ShortNotesSaveTheNeighbouringMeasure) {
    struct Case {
        const char* name;
        int measure;
        uint8_t flags;
        int neighbour; // -1: none saved
    };
    const Case cases[] = {
        {"short before", 1, Short, 0},
        {"short after", 1, Short | After, 2},
        {"long before", 1, 0, -1},
        {"short before in the first measure", 0, Short, -1},
        {"short after in the last measure", 2, Short | After, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grace g;
        // A note of 512 ticks fills each measure, so there is a note in both neighbours for the
        // group to take time from.
        for (int m = 0; m < 3; ++m)
            g.AddNote(m, 0, 512, 0x54);
        g.Layout();
        g.Cursor(c.measure, 0);
        const std::vector<uint8_t> before = g.Save();
        ASSERT_NE(g.Note(5, 0, 64, c.flags), nullptr);
        ASSERT_EQ(g.score.GetUndoCount(), 1);
        const TQVUndoRecord* record = g.score.GetUndoRecord(0);
        std::vector<int> saved;
        // The record is searched for the measure objects themselves. Going by index makes the
        // result sorted, whatever the order in the record, and so the expected list is sorted as
        // well.
        for (int m = 0; m < 3; ++m)
            if (std::find(record->Saved.begin(), record->Saved.end(), g.M(m)) != record->Saved.end())
                saved.push_back(m);
        std::vector<int> expected{c.measure};
        if (c.neighbour >= 0) expected.push_back(c.neighbour);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(saved, expected);
        // The neighbour's notes are shortened by hand by the grace note's 64 ticks, 512 - 64 =
        // 448. The bytes can match after undo only if the step had really kept that measure.
        if (c.neighbour >= 0) {
            // What the playback timing of the group changes in that measure.
            for (TQVItem* item : g.M(c.neighbour)->Items())
                if (item->ItemType() == itNote) item->Data().SetU16(NoteRec::PlayLength, 448);
        }
        g.score.Undo(1);
        EXPECT_EQ(g.Save(), before);
    }
}

// Without a view, on a protected score or without a measure at the cursor
// nothing is made and no step is recorded.
TEST(InsertGraceNote, EarlyExitsChangeNothing) {
    // The score has one part with one staff, so part 3 and staff 2 do not exist.
    const std::vector<std::pair<const char*, std::function<void(Grace&)>>> exits = {
        {"protected", [](Grace& g) { g.score.SetProtected(true); }},
        {"no part at the cursor", [](Grace& g) { g.view.FCursorPart = 3; }},
        {"no staff at the cursor", [](Grace& g) { g.view.FCursorStaff = 2; }},
    };
    for (const auto& [name, setup] : exits) {
        SCOPED_TRACE(name);
        Grace g;
        setup(g);
        // The setup itself may mark the score as modified, so the mark is cleared before the
        // refused entries are tried.
        g.score.SetModified(false);
        const std::vector<uint8_t> before = g.Save();
        EXPECT_EQ(g.Note(5, 0), nullptr);
        g.Rest(64);
        EXPECT_EQ(g.score.GetUndoCount(), 0);
        EXPECT_FALSE(g.score.Modified());
        EXPECT_EQ(g.Save(), before);
    }
    // A bare score with no view attached, so there is no cursor to take a place from. Both entries
    // have to return at once and record nothing.
    qvtest::TInstalledServices services;
    TQVScore score;
    TQVPresentation presentation;
    EXPECT_EQ(
        EditingOf(score).InsertGraceNote(presentation, 5, 0, 64, Short, 1, 0, true, nullptr, 0, 0, false),
        nullptr);
    EXPECT_EQ(EditingOf(score).InsertGraceRest(presentation, 64, Short, 1, 0, 0, 0), 0);
    EXPECT_EQ(score.GetUndoCount(), 0);
}
