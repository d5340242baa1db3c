// Undo records hold their objects in the current format: reading one back
// in a score that came from an older file converts nothing again.
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/undo.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// A score of one piece and one part with two staves and one measure, loaded
// (as far as its version says) from a file of the given version.
struct OldScore {
    TQVScore score;
    TQVScoreView view;
    TQVPart* part;
    TQVMeasure* measure;

    explicit OldScore(int version) {
        part = new TQVPart(new TQVPiece(&score));
        for (int i = 0; i < 2; ++i) {
            auto* staff = new TQVStaff(part);
            if (staff->GetVoiceCount() == 0) staff->AddNewVoice();
        }
        measure = part->EnsureMeasure(0);
        view.SetScore(&score);
        score.SetFileVersion(version);
    }
};

} // namespace

TEST(UndoSnapshots, ReadInTheCurrentFormatInScoresOfOlderFiles) {
    {
        // Page-mark flags moved up a nibble before 1027.
        OldScore f(1026);
        auto* mark = CreateItem(itPageMark, &f.score);
        mark->Data().SetU8(PageMarkRec::MarkFlags, 0x12);
        f.score.UndoSaveItem(f.score.BeginUndo(UndoKind::ItemProperties), mark);
        mark->Data().SetU8(PageMarkRec::MarkFlags, 0x34);
        f.score.Undo(1);
        EXPECT_EQ(f.score.GetItem(0)->Data().U8(PageMarkRec::MarkFlags), 0x12);
    }
    {
        // Tablature staves always showed durations before 1025.
        OldScore f(1024);
        TQVStaff* staff = f.part->GetStaff(1);
        staff->SetShowDuration(false);
        f.view.FCursorStaff = 1;
        f.score.UndoSaveStaff(f.score.BeginUndo(UndoKind::DeleteStaff), staff);
        f.score.RemoveStaffItems(staff);
        delete staff;
        f.score.Undo(1);
        ASSERT_EQ(f.part->GetStaffCount(), 2);
        EXPECT_FALSE(f.part->GetStaff(1)->ShowDuration());
    }
    {
        // Grace notes of scores up to 1025 follow each other.
        OldScore f(1025);
        auto* grace = CreateItem(itGraceGroup, f.measure);
        for (uint16_t position : {0, 30}) {
            auto* note = static_cast<TQVNote*>(CreateItem(itNote, grace));
            note->SetPosition(position);
            note->Data().SetU16(NoteRec::Length, 60);
        }
        f.score.UndoSaveMeasure(f.score.BeginUndo(UndoKind::InsertNote), f.measure, -1);
        f.score.Undo(1);
        const auto* group = static_cast<const TQVVorschlag*>(f.measure->GetItem(0));
        ASSERT_EQ(group->GetNoteCount(), 2);
        EXPECT_EQ(static_cast<const TQVNote*>(group->GetNote(1))->Data().U16(NoteRec::Position), 30);
    }
    {
        // Texts of files before 1033 had one position for both views.
        OldScore f(1032);
        auto* text = static_cast<TQVText*>(CreateItem(itText, f.measure));
        text->SetStreamVersion(1032); // as read from the file
        text->Data().SetI16(TextRec::X, 10);
        text->Data().SetI16(TextRec::PartX, 50);
        f.score.UndoSaveTextItem(f.score.BeginUndo(UndoKind::TextTyping), text);
        text->Data().SetI16(TextRec::X, 20);
        f.score.Undo(1);
        EXPECT_EQ(text->Data().I16(TextRec::X), 10);
        EXPECT_EQ(text->Data().I16(TextRec::PartX), 50);
    }
}
