// The structure commands at the cursor: breaks and movement titles, pieces,
// staves and voices added and deleted, multi-measure rests; each on a score
// the layout engine laid out, each undone once to the very bytes it began
// from.
#include "editing/editing.h"
#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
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
#include <vector>

using namespace qv;

namespace {

// A score that notes the pages its layouts start from.
class TStructureCommandsCountingScore : public TQVScore {
public:
    std::vector<int> Layouts;

protected:
    void RunLayout(int firstPage, int firstColumn, int lastColumn) override {
        Layouts.push_back(firstPage);
        TQVScore::RunLayout(firstPage, firstColumn, lastColumn);
    }
};

// A headless view that counts the window calls of the commands.
class TCountingView : public TQVScoreView {
public:
    int ActiveChanged = 0;
    TQVVoice* ActiveVoice = nullptr;
    int MouseCleared = 0;
    int Hidden = 0; // caret hides not yet shown again
    void DoActiveChanged(TQVVoice* voice) override {
        ++ActiveChanged;
        ActiveVoice = voice;
    }
    void ClearMouseLocation() override { ++MouseCleared; }
    void SetCursorShown(bool shown) override { Hidden += shown ? -1 : 1; }
};

// One piece in 4/4 of empty measures, laid out and shown; its parts have as
// many voices on each staff as given.
struct StructureCommandsFixture {
    qvtest::TInstalledServices services;
    TStructureCommandsCountingScore score;
    TCountingView view;
    TQVPiece* piece = nullptr;
    int changes = 0;

    explicit StructureCommandsFixture(int columns = 6, const std::vector<std::vector<int>>& parts = {{1}}) {
        piece = new TQVPiece(&score);
        TQVColumn* first = piece->EnsureColumn(0);
        static_cast<TQVMark*>(CreateItem(itTimeSignature, first))->SetValueWord(0x0404);
        piece->EnsureColumn(columns - 1);
        for (const std::vector<int>& voices : parts)
            AddPart(voices);
        view.SetScore(&score);
        score.OnChanged = [this](TQVObject*) { ++changes; };
        Layout();
    }

    // A part with as many voices on each staff as given, a clef for every
    // staff and a key signature in its first measure.
    TQVPart* AddPart(const std::vector<int>& voices) {
        auto* part = new TQVPart(piece);
        TQVMeasure* first = part->EnsureMeasure(0);
        CreateItem(itKeySignature, first);
        for (size_t s = 0; s < voices.size(); ++s) {
            auto* staff = new TQVStaff(part);
            while (staff->GetVoiceCount() < voices[s])
                staff->AddNewVoice();
            auto* clef = static_cast<TQVMark*>(CreateItem(itClef, first));
            clef->SetValue(1);
            clef->Data().SetU8(MarkRec::VoiceCode, static_cast<uint8_t>(s << 4));
        }
        part->EnsureMeasure(piece->GetColumnCount() - 1);
        return part;
    }

    TQVPart* Part(int index = 0) const { return piece->GetPart(index); }

    TQVNote* AddNote(TQVMeasure* measure, uint8_t staffVoice, uint16_t tick = 0) {
        auto* note = static_cast<TQVNote*>(CreateItem(itNote, measure));
        note->Data().SetU8(NoteRec::Pitch, 0x54);
        note->Data().SetU16(NoteRec::Position, tick);
        note->Data().SetU16(NoteRec::Duration, 128);
        note->Data().SetU16(NoteRec::Length, 128);
        note->Data().SetU8(NoteRec::VoiceCode, staffVoice);
        return note;
    }

    // Laid out anew, as after an edit, and taken as the starting state.
    void Layout() {
        score.Relayout(0, -1, -1);
        score.ClearUndoStack();
        score.SetModified(false);
        score.Layouts.clear();
        changes = 0;
        view.ActiveChanged = 0;
    }

    TQVEditing& Editing() { return EditingOf(score); }

    std::vector<uint8_t> Save() {
        TQVMemoryStream s;
        score.SaveToStream(s);
        return s.Data();
    }

    // One undo step of the kind, which takes the score back to Before.
    void ExpectOneStepUndoneTo(uint8_t kind, const std::vector<uint8_t>& before, const std::string& what) {
        ASSERT_EQ(score.GetUndoCount(), 1) << what;
        EXPECT_EQ(score.GetUndoRecord(0)->Kind, kind) << what;
        score.Undo(1);
        EXPECT_EQ(Save(), before) << what;
    }

    // Nothing changed: same bytes, no undo step, no Changed, not modified.
    void ExpectUnchanged(const std::vector<uint8_t>& before, const std::string& what) {
        EXPECT_EQ(Save(), before) << what;
        EXPECT_EQ(score.GetUndoCount(), 0) << what;
        EXPECT_EQ(changes, 0) << what;
        EXPECT_FALSE(score.Modified()) << what;
        EXPECT_TRUE(score.Layouts.empty()) << what;
    }
};

std::vector<uint8_t> ItemCodes(const TQVMeasure* measure, uint8_t type) {
    std::vector<uint8_t> codes;
    for (const TQVItem* item : measure->Items()) {
        if (item->ItemType() != type) continue;
        codes.push_back(type == itNote ? item->Data().U8(NoteRec::VoiceCode)
                                       : item->Data().U8(MarkRec::VoiceCode));
    }
    return codes;
}

TQVMark* FindMark(const TQVMeasure* measure, uint8_t type) {
    for (TQVItem* item : measure->Items())
        if (item->ItemType() == type) return static_cast<TQVMark*>(item);
    return nullptr;
}

// The laid-out page of a column.
int PageOf(const TQVPiece* piece, int column) {
    const TQVColumnLayout* layout = piece->GetColumnLayout(column);
    return layout && layout->System && layout->System->Page ? layout->System->Page->PageIndex : -1;
}

} // namespace

// --- breaks -------------------------------------------------------------------------

// Add page break passes the page count + 1 (a count of 0 stores 1), Delete
// page break 0; setting what is there already records nothing. Every change
// lays out from the cursor's page, reports the cursor's voice and undoes
// whole.
TEST(StructureBreaks, SetAndClearedAtTheCursorColumn) {
    struct Case {
        const char* name;
        bool page;
        int stored, value;
        bool changes;
    };
    const Case cases[] = {
        {"a page break with a count of 0", true, 0, 1, true},
        {"a page break of three pages", true, 0, 4, true},
        {"delete page break", true, 4, 0, true},
        {"the same page break again", true, 1, 1, false},
        {"no page break to delete", true, 0, 0, false},
        {"add staff break", false, 0, 1, true},
        {"delete staff break", false, 1, 0, true},
        {"the same staff break again", false, 1, 1, false},
    };
    for (const Case& c : cases) {
        StructureCommandsFixture f;
        TQVColumn* column = f.piece->GetColumn(2);
        const size_t offset = c.page ? ColumnRec::PageBreak : ColumnRec::SystemBreak;
        if (c.page)
            column->Data().SetU16(offset, static_cast<uint16_t>(c.stored));
        else
            column->Data().SetU8(offset, static_cast<uint8_t>(c.stored));
        f.Layout();
        f.view.FCursorMeasure = 2;
        f.view.FCursorPage = 0;
        const std::vector<uint8_t> before = f.Save();

        if (c.page)
            f.Editing().SetPageBreak(static_cast<uint16_t>(c.value));
        else
            f.Editing().SetStaffBreak(static_cast<uint8_t>(c.value));

        const int stored = c.page ? column->Data().U16(offset) : column->Data().U8(offset);
        EXPECT_EQ(stored, c.value) << c.name;
        if (!c.changes) {
            f.ExpectUnchanged(before, c.name);
            continue;
        }
        EXPECT_EQ(f.score.Layouts, std::vector<int>{0}) << c.name;
        EXPECT_EQ(f.view.ActiveChanged, 1) << c.name;
        EXPECT_EQ(f.changes, 1) << c.name;
        EXPECT_TRUE(f.score.Modified()) << c.name;
        f.ExpectOneStepUndoneTo(UndoKind::InsertMark, before, c.name);
    }
}

// The stored page break is the layout's: the column after it starts a page.
TEST(StructureBreaks, APageBreakLaysTheNextColumnOutOnANewPage) {
    StructureCommandsFixture f;
    ASSERT_EQ(PageOf(f.piece, 3), 0);
    f.view.FCursorMeasure = 2;
    f.Editing().SetPageBreak(1);
    EXPECT_EQ(PageOf(f.piece, 2), 0);
    EXPECT_EQ(PageOf(f.piece, 3), 1);
}

// Beyond the last column a break appends the columns up to the cursor, and
// undo takes them away again; clearing there does nothing.
TEST(StructureBreaks, BeyondTheLastColumnAppendsColumns) {
    StructureCommandsFixture f;
    const std::vector<uint8_t> before = f.Save();
    f.view.FCursorMeasure = 9;
    f.Editing().SetPageBreak(0);
    f.Editing().SetStaffBreak(0);
    EXPECT_EQ(f.piece->GetColumnCount(), 6);
    f.ExpectUnchanged(before, "cleared beyond the last column");

    f.Editing().SetPageBreak(1);
    ASSERT_EQ(f.piece->GetColumnCount(), 10);
    EXPECT_EQ(f.piece->GetColumn(9)->Data().U16(ColumnRec::PageBreak), 1);
    EXPECT_EQ(f.piece->GetColumn(8)->Data().U16(ColumnRec::PageBreak), 0);
    f.ExpectOneStepUndoneTo(UndoKind::InsertMark, before, "appended");
    EXPECT_EQ(f.piece->GetColumnCount(), 6);
    // Redo brings them back with the break.
    f.score.Redo(1);
    ASSERT_EQ(f.piece->GetColumnCount(), 10);
    EXPECT_EQ(f.piece->GetColumn(9)->Data().U16(ColumnRec::PageBreak), 1);
}

// In the part views the breaks are the active part's measures'; one set on
// the first measure of a multi-measure rest lands on the rest's last
// measure, and only the toggle keeps to the cursor's measure.
TEST(StructureBreaks, PartViewsBreakTheActivePartsMeasures) {
    StructureCommandsFixture f(8, {{1}, {1}});
    f.score.PartViewNavigation = true;
    TQVPart* part = f.Part(1);
    auto* rest = static_cast<TQVMark*>(CreateItem(itMultiRest, part->GetMeasure(2)));
    rest->SetValueWord(3);
    f.score.SetViewStyle(TQVViewStyle::vsPart);
    f.view.FCursorPart = 1;
    f.Layout();
    ASSERT_TRUE(f.piece->GetColumnLayout(3)->Merged);
    ASSERT_TRUE(f.piece->GetColumnLayout(4)->Merged);
    ASSERT_FALSE(f.piece->GetColumnLayout(5)->Merged);
    const std::vector<uint8_t> before = f.Save();

    f.view.FCursorMeasure = 2;
    f.Editing().SetStaffBreak(1);
    EXPECT_EQ(part->GetMeasure(2)->Data().U8(MeasureRec::SystemBreak), 0);
    EXPECT_EQ(part->GetMeasure(4)->Data().U8(MeasureRec::SystemBreak), 1);
    EXPECT_EQ(f.Part(0)->GetMeasure(4)->Data().U8(MeasureRec::SystemBreak), 0);
    EXPECT_EQ(f.piece->GetColumn(4)->Data().U8(ColumnRec::SystemBreak), 0);
    f.ExpectOneStepUndoneTo(UndoKind::InsertMark, before, "system break on a rest");

    f.Layout();
    f.Editing().SetPageBreak(2);
    EXPECT_EQ(part->GetMeasure(4)->Data().U16(MeasureRec::PageBreak), 2);
    f.ExpectOneStepUndoneTo(UndoKind::InsertMark, before, "page break on a rest");

    f.Layout();
    f.Editing().ToggleStaffBreak(false);
    EXPECT_EQ(part->GetMeasure(2)->Data().U8(MeasureRec::SystemBreak), 1);
    f.ExpectOneStepUndoneTo(UndoKind::InsertMark, before, "toggled on a rest");

    // A measure beyond the part's last is appended, and goes on undo.
    f.Layout();
    f.view.FCursorMeasure = 10;
    f.Editing().SetStaffBreak(1);
    ASSERT_EQ(part->GetMeasureCount(), 11);
    EXPECT_EQ(part->GetMeasure(10)->Data().U8(MeasureRec::SystemBreak), 1);
    f.ExpectOneStepUndoneTo(UndoKind::InsertMark, before, "appended measure");
    EXPECT_EQ(part->GetMeasureCount(), 8);
}

// The piece view lays its systems out from the measure columns as the
// composition view does, so its breaks are the columns' too.
TEST(StructureBreaks, ThePieceViewBreaksTheColumn) {
    StructureCommandsFixture f;
    f.score.SetViewStyle(TQVViewStyle::vsPiece);
    f.Layout();
    const std::vector<uint8_t> before = f.Save();
    f.view.FCursorMeasure = 2;
    f.Editing().SetPageBreak(1);
    EXPECT_EQ(f.piece->GetColumn(2)->Data().U16(ColumnRec::PageBreak), 1);
    EXPECT_EQ(f.Part()->GetMeasure(2)->Data().U16(MeasureRec::PageBreak), 0);
    EXPECT_EQ(PageOf(f.piece, 3), 1);
    f.ExpectOneStepUndoneTo(UndoKind::InsertMark, before, "piece view");
}

// Alt+Enter twice gives the break back as it was, in two undo steps.
TEST(StructureBreaks, AltEnterTwiceRestoresTheBreak) {
    StructureCommandsFixture f;
    f.view.FCursorMeasure = 1;
    const std::vector<uint8_t> before = f.Save();
    TQVColumn* column = f.piece->GetColumn(1);
    f.Editing().ToggleStaffBreak(false);
    EXPECT_EQ(column->Data().U8(ColumnRec::SystemBreak), 1);
    f.Editing().ToggleStaffBreak(false);
    EXPECT_EQ(column->Data().U8(ColumnRec::SystemBreak), 0);
    EXPECT_EQ(f.Save(), before);
    ASSERT_EQ(f.score.GetUndoCount(), 2);
    EXPECT_EQ(f.changes, 2);
    f.score.Undo(1);
    EXPECT_EQ(column->Data().U8(ColumnRec::SystemBreak), 1);
    f.score.Undo(1);
    EXPECT_EQ(f.Save(), before);
}

// --- movement titles ------------------------------------------------------------------

// A title after the first column ends the system before it, in the same
// undo step; a title at column 0 breaks nothing; clearing a title keeps the
// break.
TEST(StructureMovements, ATitleEndsTheSystemBeforeIt) {
    StructureCommandsFixture f;
    const std::vector<uint8_t> before = f.Save();
    f.Editing().SetMovement("Allegro");
    EXPECT_EQ(f.piece->GetColumn(0)->MovementTitle(), "Allegro");
    for (int i = 0; i < f.piece->GetColumnCount(); ++i)
        EXPECT_EQ(f.piece->GetColumn(i)->Data().U8(ColumnRec::SystemBreak), 0) << i;
    f.ExpectOneStepUndoneTo(UndoKind::InsertMark, before, "at column 0");

    f.Layout();
    f.view.FCursorMeasure = 5;
    f.Editing().SetMovement("Adagio");
    EXPECT_EQ(f.piece->GetColumn(5)->MovementTitle(), "Adagio");
    EXPECT_EQ(f.piece->GetColumn(4)->Data().U8(ColumnRec::SystemBreak), 1);
    EXPECT_EQ(f.view.ActiveChanged, 1);
    EXPECT_EQ(f.changes, 1);
    f.ExpectOneStepUndoneTo(UndoKind::InsertMark, before, "at column 5");
    EXPECT_EQ(f.piece->GetColumn(5)->MovementTitle(), "");
    EXPECT_EQ(f.piece->GetColumn(4)->Data().U8(ColumnRec::SystemBreak), 0);

    // Cleared again, the break stays; the same title again records nothing.
    f.score.Redo(1);
    f.Layout();
    f.Editing().SetMovement("Adagio");
    f.ExpectUnchanged(f.Save(), "the same title");
    f.Editing().SetMovement("");
    EXPECT_EQ(f.piece->GetColumn(5)->MovementTitle(), "");
    EXPECT_EQ(f.piece->GetColumn(4)->Data().U8(ColumnRec::SystemBreak), 1);
}

// Beyond the last column a title appends columns, which undo takes away;
// an empty title there does nothing.
TEST(StructureMovements, BeyondTheLastColumn) {
    StructureCommandsFixture f;
    const std::vector<uint8_t> before = f.Save();
    f.view.FCursorMeasure = 8;
    f.Editing().SetMovement("");
    f.ExpectUnchanged(before, "no title beyond the end");
    f.Editing().SetMovement("Finale");
    ASSERT_EQ(f.piece->GetColumnCount(), 9);
    EXPECT_EQ(f.piece->GetColumn(8)->MovementTitle(), "Finale");
    EXPECT_EQ(f.piece->GetColumn(7)->Data().U8(ColumnRec::SystemBreak), 1);
    f.ExpectOneStepUndoneTo(UndoKind::InsertMark, before, "appended");
}

// The movement the cursor is in: the nearest title at or before it.
TEST(StructureMovements, FindMovementColumn) {
    StructureCommandsFixture f;
    EXPECT_EQ(f.Editing().FindMovementColumn(), nullptr);
    f.piece->GetColumn(1)->SetMovementTitle("I");
    f.piece->GetColumn(4)->SetMovementTitle("II");
    struct Case {
        int cursor, column;
    };
    for (const Case c : {Case{0, -1}, Case{1, 1}, Case{3, 1}, Case{4, 4}, Case{5, 4}, Case{40, 4}}) {
        f.view.FCursorMeasure = c.cursor;
        TQVColumn* found = f.Editing().FindMovementColumn();
        EXPECT_EQ(found ? found->ColumnIndex() : -1, c.column) << c.cursor;
    }
}

// --- pieces, staves and voices added ----------------------------------------------------

// Add piece: a last piece in 4/4 with its measure numbers from 1, one part
// with a key signature and a treble clef, one staff and voice, all in the
// insertion style; the cursor goes to it. Undo takes it away.
TEST(StructureAdd, DefaultPiece) {
    StructureCommandsFixture f;
    f.score.NewItemColor = 0x00123456;
    f.score.SetFontScale(80);
    const std::vector<uint8_t> before = f.Save();

    TQVPiece* piece = f.Editing().AddDefaultPiece();
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(f.score.GetPieceCount(), 2);
    EXPECT_EQ(f.score.GetPiece(1), piece);
    EXPECT_EQ(f.view.FCursorPiece, 1);
    EXPECT_EQ(f.view.ActiveChanged, 1);
    EXPECT_EQ(f.view.ActiveVoice, piece->GetPart(0)->GetStaff(0)->GetVoice(0));
    EXPECT_EQ(f.changes, 1);
    EXPECT_GT(piece->FCalcColumnCount, 0) << "laid out";

    ASSERT_EQ(piece->GetColumnCount(), 1);
    const TQVColumn* column = piece->GetColumn(0);
    ASSERT_EQ(column->GetItemCount(), 2);
    auto* time = static_cast<TQVMark*>(column->GetItem(0));
    auto* number = static_cast<TQVMark*>(column->GetItem(1));
    EXPECT_EQ(time->ItemType(), itTimeSignature);
    EXPECT_EQ(time->ValueWord(), 1028);
    EXPECT_EQ(time->Data().U8(MarkRec::ViewFlags), 1);
    EXPECT_EQ(number->ItemType(), itMeasureNumber);
    EXPECT_EQ(number->ValueWord(), 1);
    EXPECT_EQ(number->Data().U8(MarkRec::ViewFlags), 1);
    EXPECT_EQ(number->Data().I16(MarkRec::OffsetY), -140);

    ASSERT_EQ(piece->GetPartCount(), 1);
    const TQVPart* part = piece->GetPart(0);
    ASSERT_EQ(part->GetStaffCount(), 1);
    EXPECT_EQ(part->GetStaff(0)->GetVoiceCount(), 1);
    const TQVMeasure* measure = part->GetMeasure(0);
    ASSERT_EQ(measure->GetItemCount(), 2);
    EXPECT_EQ(measure->GetItem(0)->ItemType(), itClef);
    EXPECT_EQ(static_cast<TQVMark*>(measure->GetItem(0))->Value(), 1);
    EXPECT_EQ(measure->GetItem(1)->ItemType(), itKeySignature);
    const std::vector<const TQVItem*> marks = {time, number, measure->GetItem(0), measure->GetItem(1)};
    for (const TQVItem* mark : marks) {
        EXPECT_EQ(mark->Data().I32(MarkRec::Color), 0x00123456);
        EXPECT_EQ(mark->Data().U8(MarkRec::SizePercent), 80);
    }
    f.ExpectOneStepUndoneTo(UndoKind::AddPiece, before, "add piece");
    EXPECT_EQ(f.score.GetPieceCount(), 1);
}

// Add staff: the new staff's clef (staff nibble = its index) goes into the
// part's first measure, with a voice; the cursor goes to it.
TEST(StructureAdd, StaffWithItsClef) {
    StructureCommandsFixture f(4, {{1, 1}});
    TQVPart* part = f.Part();
    const std::vector<uint8_t> before = f.Save();

    TQVStaff* staff = f.Editing().AddStaff();
    ASSERT_NE(staff, nullptr);
    ASSERT_EQ(part->GetStaffCount(), 3);
    EXPECT_EQ(staff->StaffIndex(), 2);
    EXPECT_EQ(staff->GetVoiceCount(), 1);
    EXPECT_EQ(f.view.FCursorStaff, 2);
    EXPECT_EQ(f.view.ActiveChanged, 1);
    EXPECT_EQ(f.changes, 1);
    // Put at tick 0 before the items there.
    EXPECT_EQ(ItemCodes(part->GetMeasure(0), itClef), (std::vector<uint8_t>{0x20, 0x00, 0x10}));
    const auto* clef = static_cast<const TQVMark*>(part->GetMeasure(0)->GetItem(0));
    EXPECT_EQ(clef->Value(), 1);
    EXPECT_EQ(clef->Position(), 0);
    EXPECT_FALSE(f.score.Layouts.empty());
    f.ExpectOneStepUndoneTo(UndoKind::AddStaff, before, "add staff");
    EXPECT_EQ(part->GetStaffCount(), 2);
}

// Add voice: a voice of the cursor's staff, the cursor on it.
TEST(StructureAdd, VoiceOfTheCursorsStaff) {
    StructureCommandsFixture f(4, {{1, 2}});
    TQVPart* part = f.Part();
    f.view.FCursorStaff = 1;
    const std::vector<uint8_t> before = f.Save();

    TQVVoice* voice = f.Editing().AddVoice();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(part->GetStaff(1)->GetVoiceCount(), 3);
    EXPECT_EQ(part->GetStaff(1)->IndexOfVoice(voice), 2);
    EXPECT_EQ(f.view.FCursorVoice, 2);
    EXPECT_EQ(f.view.ActiveVoice, voice);
    EXPECT_EQ(f.view.Hidden, 0);
    EXPECT_EQ(f.changes, 1);
    f.ExpectOneStepUndoneTo(UndoKind::AddVoice, before, "add voice");
    EXPECT_EQ(part->GetStaff(1)->GetVoiceCount(), 2);
}

// An add command that finds no part or staff at the cursor adds nothing
// and reports no change.
TEST(StructureAdd, NothingToAddTo) {
    StructureCommandsFixture f;
    const std::vector<uint8_t> before = f.Save();
    f.view.FCursorPart = 3;
    EXPECT_EQ(f.Editing().AddStaff(), nullptr);
    EXPECT_EQ(f.Editing().AddVoice(), nullptr);
    f.view.FCursorPart = 0;
    f.view.FCursorStaff = 2;
    EXPECT_EQ(f.Editing().AddVoice(), nullptr);
    EXPECT_EQ(f.view.Hidden, 0);
    EXPECT_EQ(f.score.UpdateCount(), 0);
    f.ExpectUnchanged(before, "nothing at the cursor");
}

// --- pieces, parts, staves and voices deleted --------------------------------------------

// Deleting staff 0 of three frees its notes and clef and moves the items of
// staves 1 and 2 to 0 and 1; the key signature stays.
TEST(StructureDelete, StaffItemsGoAndLaterStavesMoveUp) {
    StructureCommandsFixture f(3, {{1, 1, 1}});
    TQVPart* part = f.Part();
    for (TQVMeasure* m : {part->GetMeasure(0), part->GetMeasure(2)})
        for (uint8_t code : {0x00, 0x10, 0x20})
            f.AddNote(m, code);
    f.Layout();
    const std::vector<uint8_t> before = f.Save();
    f.view.FCursorStaff = 0;

    f.Editing().DeleteStaff();
    ASSERT_EQ(part->GetStaffCount(), 2);
    EXPECT_EQ(ItemCodes(part->GetMeasure(0), itClef), (std::vector<uint8_t>{0x00, 0x10}));
    EXPECT_EQ(ItemCodes(part->GetMeasure(0), itNote), (std::vector<uint8_t>{0x00, 0x10}));
    EXPECT_EQ(ItemCodes(part->GetMeasure(2), itNote), (std::vector<uint8_t>{0x00, 0x10}));
    EXPECT_NE(FindMark(part->GetMeasure(0), itKeySignature), nullptr);
    EXPECT_EQ(f.view.MouseCleared, 1);
    EXPECT_EQ(f.view.Hidden, 0);
    EXPECT_EQ(f.score.Layouts, std::vector<int>{0});
    EXPECT_EQ(f.changes, 1);
    f.ExpectOneStepUndoneTo(UndoKind::DeleteStaff, before, "delete staff");
}

// Deleting voice 1 of a staff with voices 0, 1 and 2: voice 2's items become
// voice 1's; the other staff keeps its voice numbers.
TEST(StructureDelete, VoiceItemsGoAndLaterVoicesMoveDown) {
    StructureCommandsFixture f(2, {{3, 2}});
    TQVPart* part = f.Part();
    TQVMeasure* m = part->GetMeasure(1);
    for (uint8_t code : {0x00, 0x01, 0x02, 0x10, 0x11})
        f.AddNote(m, code);
    // A dynamic belongs to the staff, not to the voice it was entered in.
    auto* dynamic = static_cast<TQVMark*>(CreateItem(itDynamic, m));
    dynamic->Data().SetU8(MarkRec::VoiceCode, 0x01);
    f.Layout();
    const std::vector<uint8_t> before = f.Save();
    f.view.FCursorStaff = 0;
    f.view.FCursorVoice = 1;

    f.Editing().DeleteVoice();
    EXPECT_EQ(part->GetStaff(0)->GetVoiceCount(), 2);
    EXPECT_EQ(ItemCodes(m, itNote), (std::vector<uint8_t>{0x00, 0x01, 0x10, 0x11}));
    EXPECT_EQ(ItemCodes(m, itDynamic), std::vector<uint8_t>{0x01});
    EXPECT_EQ(f.view.MouseCleared, 0);
    EXPECT_EQ(f.view.Hidden, 0);
    EXPECT_EQ(f.changes, 1);
    f.ExpectOneStepUndoneTo(UndoKind::DeleteVoice, before, "delete voice");
}

// Deleting a piece or a part takes the cursor's one away; undo brings it back.
TEST(StructureDelete, PieceAndPart) {
    {
        StructureCommandsFixture f(3, {{1}, {1}});
        f.view.FCursorPart = 1;
        const std::vector<uint8_t> before = f.Save();
        TQVPart* first = f.Part(0);
        f.Editing().DeletePart();
        ASSERT_EQ(f.piece->GetPartCount(), 1);
        EXPECT_EQ(f.Part(0), first);
        EXPECT_EQ(f.view.MouseCleared, 1);
        f.ExpectOneStepUndoneTo(UndoKind::DeletePart, before, "delete part");
    }
    {
        StructureCommandsFixture f(3);
        f.Editing().AddDefaultPiece();
        f.Layout();
        const std::vector<uint8_t> before = f.Save();
        f.view.FCursorPiece = 0;
        TQVPiece* second = f.score.GetPiece(1);
        f.Editing().DeletePiece();
        ASSERT_EQ(f.score.GetPieceCount(), 1);
        EXPECT_EQ(f.score.GetPiece(0), second);
        EXPECT_EQ(f.score.Layouts, std::vector<int>{0});
        EXPECT_EQ(f.changes, 1);
        f.ExpectOneStepUndoneTo(UndoKind::DeletePiece, before, "delete piece");
    }
}

// The last piece, part, staff or voice of its container stays, and nothing
// is recorded.
TEST(StructureDelete, TheLastOneStays) {
    StructureCommandsFixture f;
    const std::vector<uint8_t> before = f.Save();
    f.Editing().DeletePiece();
    f.Editing().DeletePart();
    f.Editing().DeleteStaff();
    f.Editing().DeleteVoice();
    EXPECT_EQ(f.view.MouseCleared, 0);
    f.ExpectUnchanged(before, "the last of each");
}

// --- refusal ------------------------------------------------------------------------------

// On a protected score and without a view every command leaves the score
// alone: no change, no undo step, not modified.
TEST(StructureRefusal, ProtectedScoreOrNoView) {
    const std::vector<std::pair<const char*, std::function<void(TQVEditing&)>>> commands = {
        {"SetPageBreak", [](TQVEditing& e) { e.SetPageBreak(1); }},
        {"SetStaffBreak", [](TQVEditing& e) { e.SetStaffBreak(1); }},
        {"ToggleStaffBreak", [](TQVEditing& e) { e.ToggleStaffBreak(false); }},
        {"SetMovement", [](TQVEditing& e) { e.SetMovement("Presto"); }},
        {"AddDefaultPiece", [](TQVEditing& e) { EXPECT_EQ(e.AddDefaultPiece(), nullptr); }},
        {"AddStaff", [](TQVEditing& e) { EXPECT_EQ(e.AddStaff(), nullptr); }},
        {"AddVoice", [](TQVEditing& e) { EXPECT_EQ(e.AddVoice(), nullptr); }},
        {"DeletePiece", [](TQVEditing& e) { e.DeletePiece(); }},
        {"DeletePart", [](TQVEditing& e) { e.DeletePart(); }},
        {"DeleteStaff", [](TQVEditing& e) { e.DeleteStaff(); }},
        {"DeleteVoice", [](TQVEditing& e) { e.DeleteVoice(); }},
        {"CalcMultiRests", [](TQVEditing& e) { e.CalcMultiRests(); }},
    };
    for (const auto& [name, command] : commands) {
        for (const bool withView : {true, false}) {
            StructureCommandsFixture f(4, {{2, 1}, {1}});
            f.Editing().AddDefaultPiece();
            f.score.SetViewStyle(TQVViewStyle::vsPart);
            f.view.FCursorPiece = 0;
            f.view.FCursorMeasure = 1;
            f.Layout();
            if (withView)
                f.score.SetProtected(true);
            else
                f.score.RemoveView(&f.view);
            f.score.SetModified(false);
            f.changes = 0;
            const std::vector<uint8_t> before = f.Save();
            command(f.Editing());
            f.ExpectUnchanged(before,
                              std::string(name) + (withView ? " on a protected score" : " without a view"));
            EXPECT_EQ(f.view.ActiveChanged, 0) << name;
        }
    }
}

// --- multi-measure rests --------------------------------------------------------------

namespace {

// Part views of a part whose measures 0 and 4 hold notes; 1 to 3 and 5 to 7
// are empty.
struct RestFixture : StructureCommandsFixture {
    RestFixture() : StructureCommandsFixture(8) {
        score.PartViewNavigation = true;
        AddNote(Part()->GetMeasure(0), 0);
        AddNote(Part()->GetMeasure(4), 0);
        score.SetViewStyle(TQVViewStyle::vsPart);
        Layout();
    }

    // "measure:value" of every multi-measure rest of the part.
    std::vector<std::string> Rests() {
        std::vector<std::string> rests;
        for (int m = 0; m < Part()->GetMeasureCount(); ++m)
            for (const TQVItem* item : Part()->GetMeasure(m)->Items())
                if (item->ItemType() == itMultiRest)
                    rests.push_back(std::to_string(m) + ":" +
                                    std::to_string(static_cast<const TQVMark*>(item)->ValueWord()));
        return rests;
    }

    // The view selects measures whole, as a click on their measure areas does.
    std::vector<std::unique_ptr<TQVCalcItem>> handles;
    void SelectMeasures(std::initializer_list<int> columns) {
        view.FSelPieces.push_back(std::make_unique<TQVSelPiece>());
        view.FSelPieces.back()->Piece = piece;
        for (int column : columns) {
            handles.push_back(std::make_unique<TQVCalcItem>());
            handles.back()->Kind = CalcKind::MeasureHandle;
            view.FSelPieces.back()->GetMeasureList(column).push_back(handles.back().get());
        }
    }
};

} // namespace

// From the cursor on the first of three empty measures before a measure
// with notes: a rest of 3 in the cursor's measure, laid out over the
// measures it stands for, and the walk goes on to the part's end. One undo
// takes the rests away and leaves every measure.
TEST(MultiRests, FromTheCursorToThePartsEnd) {
    RestFixture f;
    f.score.FMeasureRestStyle = 2;
    f.score.NewItemColor = 0x00ABCDEF;
    f.view.FCursorMeasure = 1;
    const std::vector<uint8_t> before = f.Save();

    f.Editing().CalcMultiRests();
    EXPECT_EQ(f.Rests(), (std::vector<std::string>{"1:3", "5:3"}));
    const TQVMark* rest = FindMark(f.Part()->GetMeasure(1), itMultiRest);
    EXPECT_EQ(rest->Data().U8(MarkRec::ViewFlags), 2);
    EXPECT_EQ(rest->Data().I32(MarkRec::Color), 0x00ABCDEF);
    EXPECT_EQ(f.score.Layouts, std::vector<int>{0});
    EXPECT_TRUE(f.piece->GetColumnLayout(2)->Merged);
    EXPECT_TRUE(f.piece->GetColumnLayout(3)->Merged);
    EXPECT_FALSE(f.piece->GetColumnLayout(4)->Merged);
    EXPECT_EQ(f.changes, 1);
    f.ExpectOneStepUndoneTo(UndoKind::AddMeasures, before, "multi-measure rests");
    EXPECT_EQ(f.Part()->GetMeasureCount(), 8);
    EXPECT_FALSE(f.piece->GetColumnLayout(2)->Merged);

    // Calculated twice, the second time changes nothing.
    f.score.Redo(1);
    f.Layout();
    const std::vector<uint8_t> done = f.Save();
    f.Editing().CalcMultiRests();
    f.ExpectUnchanged(done, "calculated again");
}

// The layout runs from the page of the first measure given a rest.
TEST(MultiRests, LaysOutFromThePageOfTheFirstRest) {
    RestFixture f;
    f.Part()->GetMeasure(4)->Data().SetU16(MeasureRec::PageBreak, 1);
    f.Layout();
    ASSERT_EQ(PageOf(f.piece, 5), 1);
    f.view.FCursorMeasure = 5;
    f.view.FCursorPage = 0;
    f.Editing().CalcMultiRests();
    EXPECT_EQ(f.Rests(), (std::vector<std::string>{"5:3"}));
    EXPECT_EQ(f.score.Layouts, std::vector<int>{1});
    EXPECT_TRUE(f.piece->GetColumnLayout(6)->Merged);
}

// A time signature (or a rehearsal mark) in a column ends a run: over the
// selected measures a run of four splits into two of two. From the cursor
// the walk ends there, after the first run has its rest.
TEST(MultiRests, ANewSectionSplitsARun) {
    for (const uint8_t type : {uint8_t{itTimeSignature}, uint8_t{itRehearsal}}) {
        for (const bool selected : {true, false}) {
            RestFixture f;
            // Measures 4 to 7 empty as well.
            delete f.Part()->GetMeasure(4)->GetItem(f.Part()->GetMeasure(4)->GetItemCount() - 1);
            auto* mark = static_cast<TQVMark*>(CreateItem(type, f.piece->GetColumn(3)));
            if (type == itTimeSignature) mark->SetValueWord(0x0304);
            f.Layout();
            const std::vector<uint8_t> before = f.Save();
            if (selected) f.SelectMeasures({1, 4});
            f.view.FCursorMeasure = 1;

            f.Editing().CalcMultiRests();
            const std::string what =
                std::string(selected ? "selected" : "from the cursor") + " type " + std::to_string(type);
            EXPECT_EQ(f.Rests(),
                      selected ? (std::vector<std::string>{"1:2", "3:2"}) : (std::vector<std::string>{"1:2"}))
                << what;
            f.ExpectOneStepUndoneTo(UndoKind::AddMeasures, before, what);
        }
    }
}

// A rest already in the first measure of a run takes the new length and
// style; single empty measures and one selected measure get none; outside
// the part views nothing happens.
TEST(MultiRests, ExistingRestsSingleMeasuresAndScoreViews) {
    {
        RestFixture f;
        auto* old = static_cast<TQVMark*>(CreateItem(itMultiRest, f.Part()->GetMeasure(5)));
        old->SetValueWord(7);
        f.Layout();
        const std::vector<uint8_t> before = f.Save();
        f.view.FCursorMeasure = 5;
        f.Editing().CalcMultiRests();
        EXPECT_EQ(f.Rests(), (std::vector<std::string>{"5:3"}));
        EXPECT_EQ(FindMark(f.Part()->GetMeasure(5), itMultiRest), old);
        f.ExpectOneStepUndoneTo(UndoKind::AddMeasures, before, "an existing rest");
    }
    {
        RestFixture f;
        f.AddNote(f.Part()->GetMeasure(6), 0);
        f.Layout();
        const std::vector<uint8_t> before = f.Save();
        f.view.FCursorMeasure = 5;
        f.Editing().CalcMultiRests();
        f.ExpectUnchanged(before, "single empty measures");
        // One measure selected whole is no range: the cursor's rule holds.
        f.SelectMeasures({2});
        f.view.FCursorMeasure = 5;
        f.Editing().CalcMultiRests();
        f.ExpectUnchanged(before, "one selected measure");
    }
    for (const TQVViewStyle style : {TQVViewStyle::vsComposition, TQVViewStyle::vsPiece}) {
        RestFixture f;
        f.score.SetViewStyle(style);
        f.Layout();
        const std::vector<uint8_t> before = f.Save();
        f.view.FCursorMeasure = 1;
        f.Editing().CalcMultiRests();
        f.ExpectUnchanged(before, "a score view");
    }
}
