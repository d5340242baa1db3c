// The fitting of slurs and ties at their edges: slurs of length 0, an end
// beyond the laid-out columns, the display's line distance in whole pixels,
// and ties, whose end is never searched.
#include "../model/measuretree.h"
#include "model/column.h"
#include "model/page.h"
#include "services.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

using P = MeasureTree;
constexpr TQVViewStyle Score = TQVViewStyle::vsComposition;
// End kind 1 places the end at the head: the end height is the staff step
// alone, (step - F of octave 6) x 28 at 96 pixels per inch and a line
// distance of 17.5 tenths of a millimetre.
constexpr uint8_t AtHead = 0x04;

// A measure tree whose score has the editing operations and the line
// distance of 17.5; its column records are filled by hand.
struct FitTree {
    TInstalledServices services;
    MeasureTree t;
    FitTree() {
        t.score.SetLayoutDriver(nullptr);
        t.score.Page()->Data().SetExtended(PageRec::LineSpace, 17.5);
    }
    TQVLiga* Slur(TQVNote* start, int span, uint8_t flags) {
        auto* slur = static_cast<TQVLiga*>(CreateItem(itLiga, start));
        slur->Data().SetU16(LigaRec::Span, static_cast<uint16_t>(span));
        slur->Data().SetU8(LigaRec::Flags, flags);
        return slur;
    }
};

} // namespace

// A slur of length 0 from a grace note ends at its group's tick: on the main
// note, of a chord the top for an upward curve and the bottom for a downward
// one. From a note in the measure a length of 0 is the note's own length.
TEST(FitLiga, LengthZero) {
    for (const bool down : {false, true}) {
        SCOPED_TRACE(down ? "downward" : "upward");
        FitTree f;
        MeasureTree& t = f.t;
        t.piece->SetPlacedColumns(0); // the end is found in the part's measures
        t.AddNote(0, 128, P::Pitch(0, 5));
        auto* group = t.Make<TQVVorschlag>(itGraceGroup);
        group->Data().SetU16(GraceRec::Position, 128);
        auto* grace = static_cast<TQVNote*>(CreateItem(itNote, group));
        grace->Data().SetU8(NoteRec::Pitch, P::Pitch(6, 6));
        grace->Data().SetU16(NoteRec::Length, 64);
        t.AddNote(128, 128, P::Pitch(1, 6)); // D: 2 steps below F
        t.AddNote(128, 128, P::Pitch(3, 6)); // F
        t.AddNote(256, 128, P::Pitch(6, 6));
        TQVLiga* slur = f.Slur(grace, 0, static_cast<uint8_t>(AtHead | (down ? 1 : 0)));
        t.score.FitLiga(slur, Score);
        EXPECT_EQ(slur->GetEndY(Score), down ? 56 : 0);
    }
    FitTree f;
    MeasureTree& t = f.t;
    t.piece->SetPlacedColumns(0);
    TQVNote* start = t.AddNote(0, 128, P::Pitch(3, 6));
    t.AddNote(128, 128, P::Pitch(1, 6));
    TQVLiga* slur = f.Slur(start, 0, AtHead);
    t.score.FitLiga(slur, Score);
    EXPECT_EQ(slur->GetEndY(Score), 56) << "the note after the start note's length";
}

// A grace note's slur in its default shape ends beside its main note's head
// (half a step and 16 beyond it, on the curve's side), whichever way the
// main note's stem points: never at the stem's end.
TEST(FitLiga, AGraceNotesSlurEndsBesideItsNotesHead) {
    for (const bool down : {false, true})
        for (const bool stemDown : {false, true}) {
            SCOPED_TRACE(std::string(down ? "downward" : "upward") + (stemDown ? ", stem down" : ", stem up"));
            FitTree f;
            MeasureTree& t = f.t;
            t.piece->SetPlacedColumns(0);
            auto* group = t.Make<TQVVorschlag>(itGraceGroup);
            group->Data().SetU16(GraceRec::Position, 128);
            auto* grace = static_cast<TQVNote*>(CreateItem(itNote, group));
            grace->Data().SetU8(NoteRec::Pitch, P::Pitch(5, 6));
            grace->Data().SetU16(NoteRec::Length, 64);
            TQVNote* main = t.AddNote(128, 128, P::Pitch(1, 6)); // D: 2 steps below F
            main->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, stemDown);
            TQVLiga* slur = f.Slur(grace, 0, static_cast<uint8_t>(down ? 1 : 0));
            t.score.FitLiga(slur, Score);
            EXPECT_EQ(slur->GetEndY(Score), down ? 56 + 44 : 56 - 44);
        }
}

// A slur from the last laid-out column that reaches past it ends in the
// part's measure beyond the layout, at the tick left after the column.
TEST(FitLiga, PastTheLaidOutColumns) {
    FitTree f;
    MeasureTree& t = f.t;
    TQVNote* start = t.AddNote(384, 128, P::Pitch(3, 6));
    TQVMeasure* next = t.part->AddNewMeasure();
    t.AddNote(0, 128, P::Pitch(6, 6), 0, -1, next);
    t.AddNote(128, 128, P::Pitch(1, 6), 0, -1, next); // 640 - 512
    t.AddNote(256, 128, P::Pitch(5, 6), 0, -1, next);
    ASSERT_EQ(t.piece->PlacedColumns(), 1);
    TQVLiga* slur = f.Slur(start, 256, AtHead);
    t.score.FitLiga(slur, Score);
    EXPECT_EQ(slur->GetEndY(Score), 56);
}

// 96 pixels per inch and 17.5 tenths: 6.6 pixels count as 7, so U = 56 and
// H = 28; F of octave 6 is the zero of the end height, a step is H, a string
// of the tablature U.
TEST(FitLiga, LineDistanceInWholePixels) {
    struct Case {
        const char* name;
        uint8_t pitch;
        int endY;
    };
    const Case cases[] = {
        {"F of octave 6", P::Pitch(3, 6), 0},
        {"one step up", P::Pitch(4, 6), -28},
        {"an octave down", P::Pitch(3, 5), 7 * 28},
    };
    for (const Case& c : cases) {
        FitTree f;
        MeasureTree& t = f.t;
        t.piece->SetPlacedColumns(0);
        TQVNote* start = t.AddNote(0, 128, P::Pitch(0, 5));
        t.AddNote(128, 128, c.pitch);
        TQVLiga* slur = f.Slur(start, 128, AtHead);
        t.score.FitLiga(slur, Score);
        EXPECT_EQ(slur->GetEndY(Score), c.endY) << c.name;
    }

    // A synchronized part: the tablature end from the string, against the
    // string count of the part's first tablature staff.
    FitTree f;
    MeasureTree& t = f.t;
    t.piece->SetPlacedColumns(0);
    t.part->Data().SetBit(PartRec::StaffFlags, 4, true);
    TQVStaff* tab = t.part->AddNewStaff();
    tab->Data().SetU8(StaffRec::Kind, 1);
    tab->Data().SetU8(StaffRec::LineCount, 4);
    ASSERT_TRUE(t.part->IsSynchronized());
    TQVNote* start = t.AddNote(0, 128, P::Pitch(0, 5));
    TQVNote* end = t.AddNote(128, 128, P::Pitch(3, 6));
    end->Data().SetU8(NoteRec::TabString, 2);
    TQVLiga* slur = f.Slur(start, 128, AtHead);
    t.score.FitLiga(slur, Score);
    EXPECT_EQ(slur->GetEndY(Score), 0);
    EXPECT_EQ(slur->GetEndY(TQVViewStyle::vsTab), 2 * 56) << "56 x (4 - 2)";
}

// A tie loses its start offsets, end height and control points and takes its
// default offsets; the note its length reaches is not looked at.
TEST(FitLiga, ATie) {
    FitTree f;
    MeasureTree& t = f.t;
    t.piece->SetPlacedColumns(0);
    TQVNote* start = t.AddNote(0, 128, P::Pitch(0, 5));
    t.AddNote(128, 128, P::Pitch(3, 7));
    TQVLiga* tie = f.Slur(start, 128, 0x10);
    tie->SetStartX(Score, 30);
    tie->SetStartY(Score, -40);
    tie->SetEndX(Score, 5);
    tie->SetEndY(Score, 77);
    tie->SetControl1X(Score, 3);
    tie->SetControl1Y(Score, 4);
    tie->SetControl2X(Score, 5);
    tie->SetControl2Y(Score, 6);
    tie->SetEndY(TQVViewStyle::vsPart, 9);
    t.score.FitLiga(tie, Score);
    TQVLiga* reference = f.Slur(start, 128, 0x10);
    reference->SetDefaultOffsets(Score);
    EXPECT_EQ(tie->GetStartX(Score), reference->GetStartX(Score));
    EXPECT_EQ(tie->GetStartY(Score), reference->GetStartY(Score));
    EXPECT_EQ(tie->GetEndX(Score), reference->GetEndX(Score));
    EXPECT_EQ(tie->GetEndY(Score), 0);
    EXPECT_EQ(tie->GetControl1X(Score), 0);
    EXPECT_EQ(tie->GetControl1Y(Score), 0);
    EXPECT_EQ(tie->GetControl2X(Score), 0);
    EXPECT_EQ(tie->GetControl2Y(Score), 0);
    EXPECT_EQ(tie->GetEndY(TQVViewStyle::vsPart), 9) << "one view only";
}
