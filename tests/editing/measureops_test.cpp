// The editing services the measure operations call: velocities and their
// adjustment for bracketed heads, key shifts (swing: velocity_test.cpp) and the notes moved by
// a key change, and the fitting of slurs and ties.
#include "../model/measuretree.h"
#include "model/column.h"
#include "model/page.h"
#include "services.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

using P = MeasureTree;

// A measure tree whose score has the editing operations; its column records
// are filled by hand, so no layout engine runs over them.
struct EditTree {
    TInstalledServices services;
    MeasureTree t;
    EditTree() { t.score.SetLayoutDriver(nullptr); }
};

} // namespace

TEST(EditingVelocity, AdjustVelocity) {
    struct Case {
        const char* name;
        bool bracketed;
        int handlerResult, offset, level, expected;
    };
    const Case cases[] = {
        {"plain", false, 1, -30, 100, 100},
        {"above a velocity", false, 1, 0, 200, 127},
        {"below a velocity", false, 1, 0, -5, 0},
        {"a bracketed head is softer", true, 1, -30, 100, 70},
        {"a bracketed head falls silent", true, 1, -30, 20, 0},
        {"a louder bracketed head stays a velocity", true, 1, 20, 120, 127},
        {"an unknown setting silences it", true, 0, 20, 100, 0},
    };
    for (const Case& c : cases) {
        EditTree e;
        int asked = 0;
        e.t.score.OnGetDynamics = [&](TQVObject*, int itemType, int, int& value1, int&) {
            ++asked;
            EXPECT_EQ(itemType, 79);
            value1 = c.offset;
            return c.handlerResult;
        };
        const uint8_t flags = c.bracketed ? 0x04 : 0x00;
        EXPECT_EQ(e.t.score.AdjustVelocity(flags, c.level), c.expected) << c.name;
        EXPECT_EQ(asked, c.bracketed ? 1 : 0) << c.name;
    }
    // Without a handler a bracketed head keeps the level.
    EditTree e;
    EXPECT_EQ(e.t.score.AdjustVelocity(0x08, 90), 90);
}

TEST(EditingVelocity, NotesAndGraceNotesTakeTheDynamicsInForce) {
    EditTree e;
    MeasureTree& t = e.t;
    TQVNote* note = t.AddNote(0, 128);
    TQVNote* ghost = t.AddNote(128, 128);
    ghost->Data().SetU8(NoteRec::BeamFlags, 0x04);
    auto* group = t.Make<TQVVorschlag>(itGraceGroup);
    group->Data().SetU16(GraceRec::Position, 256);
    auto* grace = static_cast<TQVNote*>(CreateItem(itNote, group));
    TQVDynamicEntry piano;
    piano.Tick = 0;
    piano.StartVelocity = piano.EndVelocity = 40;
    t.layout->DynamicEntries.push_back(piano);
    t.layout->DynamicEntryCount = 1;
    t.score.OnGetDynamics = [](TQVObject*, int, int, int& value1, int&) {
        value1 = -10;
        return 1;
    };
    t.measure->RecalcVelocities();
    EXPECT_EQ(note->Data().U8(NoteRec::Velocity), 40);
    EXPECT_EQ(ghost->Data().U8(NoteRec::Velocity), 30);
    EXPECT_EQ(grace->Data().U8(NoteRec::Velocity), 40);

    // From the cursor on through the score.
    t.layout->DynamicEntries[0].StartVelocity = t.layout->DynamicEntries[0].EndVelocity = 100;
    t.view.FCursorTick = 100;
    t.score.UpdateVelocities(-1, 0);
    EXPECT_EQ(note->Data().U8(NoteRec::Velocity), 40) << "before the cursor";
    EXPECT_EQ(ghost->Data().U8(NoteRec::Velocity), 90);
}

TEST(EditingKeys, KeyShifts) {
    EditTree e;
    TQVScore& score = e.t.score;
    const std::pair<int, int> down[] = {{1, -5},  {2, -10}, {3, -3},  {4, -8},  {5, -1},
                                        {17, -1}, {6, -6},  {16, -6}, {7, -11}, {15, -11},
                                        {11, -7}, {12, -2}, {13, -9}, {14, -4}};
    for (const auto& [key, shift] : down) {
        EXPECT_EQ(score.GetKeyShift(key, -1, nullptr), shift) << key;
        EXPECT_EQ(score.GetKeyShift(key, 1, nullptr), shift + 12) << key;
    }
    EXPECT_EQ(score.GetKeyShift(0, 1, nullptr), 0);
    EXPECT_EQ(score.GetKeyShift(10, -1, nullptr), 0);
    // Without a direction the key change mode gives it: 2 up, any other down.
    EXPECT_EQ(score.GetKeyShift(2, 0, nullptr), -10) << "mode 0 goes down";
    score.FKeyChangeMode = 2;
    EXPECT_EQ(score.GetKeyShift(2, 0, nullptr), 2) << "mode 2 goes up";
    EXPECT_EQ(score.GetKeyShift(12, 0, nullptr), 10) << "mode 2 goes up";
}

TEST(EditingKeys, AKeyChangeMovesTheNotesUpToTheNextKey) {
    struct Case {
        int direction;
        std::vector<uint8_t> expected;
    };
    // C, E, F and B of octave 5 moved into D major.
    const Case cases[] = {
        {1, {P::Pitch(1, 5), P::Pitch(3, 5), P::Pitch(4, 5), P::Pitch(0, 6)}},
        {-1, {P::Pitch(1, 4), P::Pitch(3, 4), P::Pitch(4, 4), P::Pitch(0, 5)}},
    };
    for (const Case& c : cases) {
        EditTree e;
        MeasureTree& t = e.t;
        TQVMark* key = t.LooseKey(2);
        t.layout->Parts[0].KeyMark = key;
        std::vector<TQVNote*> notes;
        for (const int step : {0, 2, 3, 6})
            notes.push_back(t.AddNote(step * 64, 64, P::Pitch(step, 5)));
        // A later key ends the change.
        TQVMeasure* next = t.part->AddNewMeasure();
        t.AddMark(itKeySignature, 0, 0, next);
        TQVNote* after = t.AddNote(128, 128, P::Pitch(0, 5), 0, -1, next);
        t.piece->UpdateNotesAfterKeyChange(0, 0, nullptr, c.direction, key);
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i]->GetPitchByte(false), c.expected[i]) << c.direction << " " << i;
            EXPECT_EQ(MeasureTree::Accidentals(notes[i]), std::vector<int>{}) << "in the key: " << i;
            EXPECT_EQ(notes[i]->Data().U8(NoteRec::KeyInForce), 2);
        }
        EXPECT_EQ(after->GetPitchByte(false), P::Pitch(0, 5)) << "after the next key";
    }
}

TEST(EditingSlurs, FitLiga) {
    struct Case {
        const char* name;
        uint8_t endPitch;
        uint8_t flags; // the curve's score flags
        bool startStemUp, endStemUp;
        int endY;
    };
    // 96 ppi and a line distance of 17.5 tenths: 7 pixels, a step of 28; a
    // curve clears the head by 28 + 16 and a stem of 20 sixths by 8 x 20 and
    // the score's stem setting more.
    EditTree settings;
    const int stem = 8 * 20 + settings.t.score.Settings().I16(ScoreRec::StemLengthOffset);
    const Case cases[] = {
        {"on the top line at the head", P::Pitch(3, 6), 0x04, true, true, 0},
        {"a step lower", P::Pitch(2, 6), 0x04, true, true, 28},
        {"over a stem-down head", P::Pitch(3, 6), 0x00, true, false, -44},
        {"under a stem-down head from a stem-up start", P::Pitch(3, 6), 0x01, true, false, 44 + stem},
        {"under a stem-down head from a stem-down start", P::Pitch(3, 6), 0x01, false, false, 44},
        {"over a stem-up head from a stem-down start", P::Pitch(3, 6), 0x00, false, true, -(44 + stem)},
        {"over a stem-up head beside the stem", P::Pitch(3, 6), 0x20, true, true, -(44 + stem)},
        {"under a stem-up head", P::Pitch(3, 6), 0x01, true, true, 44},
    };
    for (const Case& c : cases) {
        EditTree e;
        MeasureTree& t = e.t;
        t.score.Page()->Data().SetExtended(PageRec::LineSpace, 17.5);
        t.piece->SetPlacedColumns(0); // the end is found in the part's measures
        TQVNote* start = t.AddNote(0, 128, P::Pitch(0, 6));
        start->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, !c.startStemUp);
        TQVNote* end = t.AddNote(128, 128, c.endPitch);
        end->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, !c.endStemUp);
        auto* slur = static_cast<TQVLiga*>(CreateItem(itLiga, start));
        slur->Data().SetU16(LigaRec::Span, 128);
        slur->Data().SetU8(LigaRec::Flags, c.flags);
        slur->SetStartX(TQVViewStyle::vsComposition, 50);
        slur->SetControl1Y(TQVViewStyle::vsComposition, 9);
        t.score.FitLiga(slur, TQVViewStyle::vsComposition);
        EXPECT_EQ(slur->GetEndY(TQVViewStyle::vsComposition), c.endY) << c.name;
        EXPECT_EQ(slur->GetStartY(TQVViewStyle::vsComposition), 0) << c.name;
        EXPECT_EQ(slur->GetControl1Y(TQVViewStyle::vsComposition), 0) << c.name;
        EXPECT_EQ(slur->GetEndY(TQVViewStyle::vsPart), 0) << c.name << ": one view only";
    }

    // The end found in the laid-out column: of a chord the top note for an
    // upward curve.
    EditTree e;
    MeasureTree& t = e.t;
    t.score.Page()->Data().SetExtended(PageRec::LineSpace, 17.5);
    TQVNote* start = t.AddNote(0, 128, P::Pitch(0, 6));
    for (const uint8_t pitch : {P::Pitch(0, 6), P::Pitch(3, 6)}) {
        TQVNote* chord = t.AddNote(128, 128, pitch);
        chord->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, true);
        t.layout->Items.push_back(std::make_unique<TQVCalcItem>());
        t.layout->Items.back()->Item = chord;
    }
    t.layout->ItemCount = 2;
    auto* slur = static_cast<TQVLiga*>(CreateItem(itLiga, start));
    slur->Data().SetU16(LigaRec::Span, 130);
    slur->Data().SetU8(LigaRec::Flags, 0x04);
    t.score.FitLiga(slur, TQVViewStyle::vsComposition);
    EXPECT_EQ(slur->GetEndY(TQVViewStyle::vsComposition), 0) << "F of octave 6";

    // A tie keeps its end at its note's height.
    auto* tie = static_cast<TQVLiga*>(CreateItem(itLiga, start));
    tie->Data().SetU8(LigaRec::Flags, 0x10);
    tie->SetEndY(TQVViewStyle::vsComposition, 77);
    tie->SetEndX(TQVViewStyle::vsComposition, 5);
    t.score.FitLiga(tie, TQVViewStyle::vsComposition);
    EXPECT_EQ(tie->GetEndY(TQVViewStyle::vsComposition), 0);
}
