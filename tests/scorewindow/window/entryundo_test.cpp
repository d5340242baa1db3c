// Undo after entry gives everything back: for each way of entering or
// removing music (notes, rests, grace notes, recorded notes and rests,
// dynamics inserted, deleted and erased), the score saved as a native file
// after the entry and its undo is byte for byte the score saved before it,
// also where the entry made measures past a part's last one or changed the
// velocities of notes far from it; redo gives the entry back.
#include <gtest/gtest.h>

#include "editing/editing.h"
#include "layout/layoutengine.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "scorewindow/window.h"
#include "windowscore.h"

#include <functional>
#include <string>
#include <vector>

using namespace qv;

namespace {

const bool EntryUndoServicesInstalled = (InstallLayoutEngine(), InstallEditing(), true);

// One part (one staff, one voice) of two 4/4 measures, a quarter note at the
// start of each, shown in a window. The notes' stored velocities are not
// those the dynamics give, so that any recomputation shows in the bytes.
struct TEntryScore : qvtest::TWindowScore {
    TEntryScore() : TWindowScore(2, {1}) {
        for (int m = 0; m < 2; ++m) {
            TQVItem* note = CreateItem(itNote, Measure(m));
            TQVRecord& r = note->Data();
            r.SetU16(NoteRec::Duration, 128);
            r.SetU16(NoteRec::Length, 128);
            r.SetU8(NoteRec::Pitch, 0x52);
            r.SetU8(NoteRec::Velocity, 5);
            note->VoiceRef.VoiceId = static_cast<uint16_t>(part->GetStaff(0)->GetVoice(0)->VoiceId());
        }
        // Each dynamic level from its kind.
        score.OnGetDynamics = [](TQVObject*, int itemType, int kind, int& value1, int& value2) {
            if (itemType != itDynamic) return 0;
            value1 = value2 = 20 + kind;
            return 1;
        };
    }

    void AddDynamic(int kind, int span) {
        auto* mark = static_cast<TQVMark*>(CreateItem(itDynamic, Measure(0)));
        mark->SetValue(static_cast<uint8_t>(kind));
        mark->SetValueWord(static_cast<uint16_t>(span));
    }
    // The dynamic of the first measure.
    TQVItem* Dynamic() const {
        for (TQVItem* item : Measure(0)->Items())
            if (item->ItemType() == itDynamic) return item;
        return nullptr;
    }
    void Cursor(int measure, int tick) {
        window->FCursorMeasure = measure;
        window->FCursorTick = tick;
    }
    // The velocity byte of the note at the start of a measure.
    int Velocity(int measure) const {
        for (const TQVItem* item : Measure(measure)->Items())
            if (item->ItemType() == itNote && item->Data().U16(NoteRec::Position) == 0)
                return item->Data().U8(NoteRec::Velocity);
        return -1;
    }
    TQVEditing& Editing() { return EditingOf(score); }
};

// How a case's entry shows that it did what the case is about.
enum class TShows { NewMeasure, LaterVelocity };

struct TEntryUndoCase {
    std::string Name;
    // Before the score is shown.
    std::function<void(TEntryScore&)> Build;
    // After it is shown: the entry.
    std::function<void(TEntryScore&)> Enter;
    TShows Shows;
};

const TQVPresentation Look{};
const std::vector<int> NoCodes;

// Step recording: every event takes the quantisation unit (a half note) as
// its value, at the tick given.
void StepRecording(TEntryScore& s) {
    s.window->FRecording = true;
    s.window->FRecordRealTime = false;
    s.score.FRecordQuantize = 256;
}

// The part ends a measure before the piece.
void ShorterPart(TEntryScore& s) {
    s.piece->EnsureColumn(2);
}

} // namespace

TEST(EntryUndo, GivesBackTheSavedScore) {
    const TEntryUndoCase cases[] = {
        {"a note running past the part's last measure", nullptr,
         [](TEntryScore& s) {
             s.Cursor(1, 384);
             ASSERT_NE(s.Editing().InsertNote(Look, 5, 0, 256, &NoCodes, 0, 0, false, 0), nullptr);
         },
         TShows::NewMeasure},
        {"a note in a part shorter than the piece", ShorterPart,
         [](TEntryScore& s) {
             s.Cursor(2, 128);
             ASSERT_NE(s.Editing().InsertNote(Look, 5, 0, 128, &NoCodes, 0, 0, false, 0), nullptr);
         },
         TShows::NewMeasure},
        {"a rest running past the part's last measure", nullptr,
         [](TEntryScore& s) {
             s.Cursor(1, 384);
             ASSERT_NE(s.Editing().InsertRest(Look, 256, &NoCodes, 0, 0), nullptr);
         },
         TShows::NewMeasure},
        {"a grace note in a part shorter than the piece", ShorterPart,
         [](TEntryScore& s) {
             s.Cursor(2, 0);
             ASSERT_NE(s.Editing().InsertGraceNote(Look, 5, 0, 64, 0x10, 1, 0, true, &NoCodes, 0, 0, false),
                       nullptr);
         },
         TShows::NewMeasure},
        {"a grace rest in a part shorter than the piece", ShorterPart,
         [](TEntryScore& s) {
             s.Cursor(2, 0);
             s.Editing().InsertGraceRest(Look, 64, 0x10, 1, 0, 0, 0);
         },
         TShows::NewMeasure},
        {"a recorded note running past the part's last measure", nullptr,
         [](TEntryScore& s) {
             StepRecording(s);
             s.Cursor(1, 384);
             s.Editing().InsertRecordedNote(Look, 1, 384, 5, 0, 256, &NoCodes, 90, 0, 0);
         },
         TShows::NewMeasure},
        {"a recorded rest running past the part's last measure", nullptr,
         [](TEntryScore& s) {
             StepRecording(s);
             s.Cursor(1, 384);
             s.Editing().InsertRecordedRest(Look, 1, 384, 256, &NoCodes, 0);
         },
         TShows::NewMeasure},
        {"a dynamic inserted with automatic velocities", nullptr,
         [](TEntryScore& s) {
             s.score.AutoVelocity = true;
             s.Cursor(0, 0);
             ASSERT_NE(s.Editing().InsertMark(Look, itDynamic, 3, 0, 0, "", 0), nullptr);
         },
         TShows::LaterVelocity},
        {"a dynamic deleted with automatic velocities", [](TEntryScore& s) { s.AddDynamic(3, 0); },
         [](TEntryScore& s) {
             s.score.AutoVelocity = true;
             TQVItem* dynamic = s.Dynamic();
             ASSERT_TRUE(dynamic && dynamic->LayoutItem);
             s.window->SelectItem(dynamic->LayoutItem, false);
             ASSERT_TRUE(s.window->DeleteSelection());
         },
         TShows::LaterVelocity},
        {"a hairpin erased with automatic velocities", [](TEntryScore& s) { s.AddDynamic(50, 256); },
         [](TEntryScore& s) {
             s.score.AutoVelocity = true;
             ASSERT_NE(s.Dynamic(), nullptr);
             s.Editing().EraseItem(s.Dynamic());
         },
         TShows::LaterVelocity},
    };
    for (const TEntryUndoCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEntryScore s;
        if (c.Build) c.Build(s);
        s.Show();
        const std::vector<uint8_t> before = s.Bytes();
        const int measures = s.part->GetMeasureCount();
        c.Enter(s);
        if (::testing::Test::HasFatalFailure()) continue;
        ASSERT_EQ(s.score.GetUndoCount(), 1);
        if (c.Shows == TShows::NewMeasure) {
            EXPECT_GT(s.part->GetMeasureCount(), measures) << "no measure was made";
        } else {
            EXPECT_NE(s.Velocity(1), 5) << "the next measure's velocity stayed";
        }
        const std::vector<uint8_t> entered = s.Bytes();

        s.score.Undo(1);
        EXPECT_EQ(s.part->GetMeasureCount(), measures);
        EXPECT_EQ(s.Velocity(1), 5);
        EXPECT_TRUE(s.Bytes() == before) << "undo";
        s.score.Redo(1);
        EXPECT_TRUE(s.Bytes() == entered) << "redo";
    }
}
