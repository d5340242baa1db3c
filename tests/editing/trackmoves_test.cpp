// Moving pieces, parts, staves and voices of the track tree with the staff
// and voice numbers of their items, and sound items along the time axis.
#include "commandscore.h"

#include "model/chord.h"
#include "model/sound.h"

using namespace qv;
using namespace qvtest;

namespace {

// A view that keeps what the moves report and how the caret ends.
class TMoveView : public TCommandView {
public:
    std::vector<TQVVoice*> Active;
    int Hidden = 0;
    void DoActiveChanged(TQVVoice* voice) override { Active.push_back(voice); }
    void SetCursorShown(bool shown) override { Hidden += shown ? -1 : 1; }
};

// The command score with the moves' view active and the score's
// OnItemMoved calls kept.
struct TMoveScore : TCommandScore {
    TMoveView moveView;
    std::vector<std::pair<TQVObject*, TQVObject*>> moved;

    explicit TMoveScore(int staves = 1, int voices = 1, int measures = 2)
        : TCommandScore(staves, voices, measures) {
        moveView.SetScore(&score);
        score.SetActiveWindow(&moveView);
        score.OnItemMoved = [this](TQVObject* sender, TQVObject* owner) {
            moved.emplace_back(sender, owner);
        };
    }

    // A further part (of a further piece when NewPiece) with staves of one
    // voice each and Measures measures.
    TQVPart* AddPart(int staves, int measures, bool newPiece = false) {
        TQVPiece* owner = piece;
        if (newPiece) {
            owner = new TQVPiece(&score);
            owner->EnsureColumn(measures - 1);
            auto* time = static_cast<TQVMark*>(CreateItem(itTimeSignature, owner->GetColumn(0)));
            time->SetValueWord((4 << 8) | 4);
        }
        auto* added = new TQVPart(owner);
        for (int s = 0; s < staves; ++s)
            (new TQVStaff(added))->AddNewVoice();
        added->EnsureMeasure(measures - 1);
        return added;
    }
};

// A note of a staff-and-voice byte in a measure of any part.
TQVItem* AddNote(TQVMeasure* measure, int tick, int code, int pitch = 0x50, int duration = 128) {
    TQVItem* note = CreateItem(itNote, measure);
    TQVRecord& r = note->Data();
    r.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
    r.SetU16(NoteRec::Duration, static_cast<uint16_t>(duration));
    r.SetU16(NoteRec::Length, static_cast<uint16_t>(duration));
    r.SetU8(NoteRec::Pitch, static_cast<uint8_t>(pitch));
    r.SetU8(NoteRec::VoiceCode, static_cast<uint8_t>(code));
    FillVoiceRef(*note, static_cast<uint8_t>(code));
    return note;
}

int CodeOf(const TQVItem* item) {
    return MeasureItem::VoiceCodeOf(item);
}

bool TrackMovesStemDown(const TQVItem* note) {
    return note->Data().Bit(NoteRec::ViewFlags, NoteFlag::StemDown);
}

TEST(MoveTracks, PiecesAndPartsMoveAsOneUndoStep) {
    TMoveScore s;
    TQVPart* second = s.AddPart(1, 2);
    TQVPiece* piece2 = s.AddPart(1, 2, true)->Piece();
    s.AddPart(1, 2, true);
    s.Relayout();

    // At the edge of the list nothing moves.
    ExpectNoStep(
        s, [&] { s.Editing().MovePart(-1); }, "first part up");
    ExpectNoStep(
        s, [&] { s.Editing().MovePiece(-5); }, "first piece up");
    EXPECT_TRUE(s.moved.empty());

    ExpectOneStep(
        s,
        [&] {
            s.Editing().MovePart(+1);
            EXPECT_EQ(s.piece->GetPart(0), second);
            EXPECT_EQ(s.piece->GetPart(1), s.part);
            EXPECT_EQ(s.part->PartIndex(), 1);
            EXPECT_EQ(s.moveView.FCursorPart, 1);
        },
        "part down", UndoKind::MoveItems);
    ASSERT_EQ(s.moved.size(), 1u);
    EXPECT_EQ(s.moved[0], std::make_pair(static_cast<TQVObject*>(s.part), static_cast<TQVObject*>(nullptr)));

    // Undo reads the pieces back in their places: the first piece is again
    // the first, with its parts in their order.
    s.moveView.FCursorPiece = 0;
    ExpectOneStep(
        s,
        [&] {
            s.Editing().MovePiece(+2);
            EXPECT_EQ(s.score.GetPiece(0), piece2);
            EXPECT_EQ(s.piece->PieceIndex(), 2);
            EXPECT_EQ(s.moveView.FCursorPiece, 2);
        },
        "first piece to the end", UndoKind::MoveItems);
    EXPECT_EQ(s.score.GetUndoRecord(s.score.GetUndoCount() - 1)->Count, 3); // every piece that changed place
    EXPECT_EQ(s.moveView.Hidden, 0);
}

// A quartet under one bracket (in the first part's first measure, joining
// the three parts below it) above a fifth part with a brace of its own
// staves. A part moved within the group leaves the bracket over the same
// four parts, standing in whichever is first now; a part moved out of the
// group leaves it, one moved in between its parts joins it; a part's own
// brace goes with its part.
TEST(MoveTracks, BracketsJoinTheSamePartsAfterAMove) {
    struct TCase {
        const char* Name;
        int Part;
        int Delta;
        std::vector<int> Joined; // the parts (by their first places) under the bracket
    } cases[] = {
        {"cello up", 3, -1, {0, 1, 3, 2}},
        {"cello to the top", 3, -3, {3, 0, 1, 2}},
        {"first violin to the group's end", 0, +3, {1, 2, 3, 0}},
        {"cello out of the group", 3, +1, {0, 1, 2}},
        {"fifth part in between", 4, -2, {0, 1, 4, 2, 3}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMoveScore s;
        // The parts are named by their first places: undo and redo read the
        // piece back as new objects.
        std::vector<TQVPart*> parts{s.part};
        for (int i = 0; i < 4; ++i) parts.push_back(s.AddPart(1, 2));
        for (int i = 0; i < 5; ++i) parts[static_cast<size_t>(i)]->SetName(std::to_string(i));
        auto* bracket = static_cast<TQVMark*>(CreateItem(itAccolade, parts[0]->GetMeasure(0)));
        bracket->SetValue(1);
        bracket->SetValueWord(3);
        CreateItem(itAccolade, parts[4]->GetMeasure(0)); // a brace of kind 0 joining its own staves
        s.Relayout();
        s.moveView.FCursorPart = c.Part;

        ExpectOneStep(
            s, [&] { s.Editing().MovePart(c.Delta); }, "move", UndoKind::MoveItems);
        std::vector<int> joined;
        std::vector<std::string> braced;
        for (int p = 0; p < s.piece->GetPartCount(); ++p)
            for (TQVItem* item : s.piece->GetPart(p)->GetMeasure(0)->Items()) {
                if (item->ItemType() != itAccolade) continue;
                auto* mark = static_cast<TQVMark*>(item);
                if (mark->Value() == 0) {
                    braced.push_back(s.piece->GetPart(p)->Name());
                    EXPECT_EQ(mark->ValueWord(), 0);
                    continue;
                }
                for (int i = p; i <= p + mark->ValueWord() && i < s.piece->GetPartCount(); ++i)
                    joined.push_back(std::stoi(s.piece->GetPart(i)->Name()));
            }
        EXPECT_EQ(joined, c.Joined);
        EXPECT_EQ(braced, std::vector<std::string>{"4"});
    }
}

TEST(MoveTracks, StaffNumbersFollowTheMovedStaff) {
    TMoveScore s(3);
    s.Add(0, 128, 0x50, 0);
    s.Add(0, 128, 0x52, 1);
    s.Add(0, 128, 0x54, 2);
    CreateItem(itChordSymbol, s.Measure())->Data().SetU8(ChordRec::VoiceCode, 0x00);
    s.Relayout();
    s.moveView.FCursorStaff = 0;

    ExpectOneStep(
        s, [&] { s.Editing().MoveStaff(+1); }, "staff 0 down", UndoKind::MoveItems);
    // Undo and redo read the piece back: its part is a new object.
    s.part = s.piece->GetPart(0);
    std::vector<std::pair<int, int>> notes; // pitch, staff-and-voice byte
    for (TQVItem* item : s.Measure()->Items()) {
        if (item->ItemType() == itNote) notes.emplace_back(item->Data().U8(NoteRec::Pitch), CodeOf(item));
        if (item->ItemType() == itChordSymbol) {
            EXPECT_EQ(item->Data().U8(ChordRec::VoiceCode), 0x10);
        }
    }
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{0x50, 0x10}, {0x52, 0x00}, {0x54, 0x20}}));
    EXPECT_EQ(s.moveView.Hidden, 0);
}

TEST(MoveTracks, MovedStaffReportsAndMovesNothingAtTheEdge) {
    TMoveScore s(3);
    TQVItem* n0 = s.Add(0, 128, 0x50, 0);
    TQVItem* n2 = s.Add(0, 128, 0x50, 2);
    TQVStaff* first = s.part->GetStaff(0);
    s.Relayout();
    s.Editing().MoveStaff(+1);
    EXPECT_EQ(s.part->GetStaff(1), first);
    EXPECT_EQ(s.moveView.FCursorStaff, 1);
    EXPECT_EQ(CodeOf(n0), 0x10);
    EXPECT_EQ(CodeOf(n2), 0x20);
    EXPECT_EQ(n0->VoiceRef.StaffIndex, 1);
    EXPECT_EQ(n0->VoiceRef.VoiceId, first->GetVoice(0)->VoiceId());
    ASSERT_EQ(s.moved.size(), 1u);
    EXPECT_EQ(s.moved[0].first, first);
    EXPECT_EQ(s.moved[0].second, nullptr);

    s.moveView.FCursorStaff = 2;
    ExpectNoStep(
        s, [&] { s.Editing().MoveStaff(+1); }, "last staff down");
    ExpectNoStep(
        s, [&] { s.Editing().MoveStaff(0); }, "no places");
    s.moveView.FCursorStaff = 0;
    ExpectNoStep(
        s, [&] { s.Editing().MoveVoice(-1); }, "first voice up");
    EXPECT_EQ(s.moved.size(), 1u);
}

TEST(MoveTracks, VoiceNumbersAndStemsFollowTheMovedVoice) {
    TMoveScore s(2, 4);
    TQVItem* v0 = s.Add(0, 128, 0x40, 0, 0);
    TQVItem* v1 = s.Add(0, 128, 0x50, 0, 1);
    TQVItem* v2 = s.Add(0, 128, 0x52, 0, 2);
    TQVItem* v3 = s.Add(0, 128, 0x54, 0, 3);
    TQVItem* other = s.Add(0, 128, 0x40, 1, 0);
    TQVItem* rest0 = s.Add(128, 128, -1, 0, 0);
    // Stems the move puts right, and one on another staff it leaves.
    v0->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, true);
    v1->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, false);
    other->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, true);
    s.Relayout();
    v0->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, true);
    v1->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, false);
    other->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, true);
    TQVStaff* staff = s.part->GetStaff(0);
    TQVVoice* voice1 = staff->GetVoice(1);
    s.moveView.FCursorStaff = 0;
    s.moveView.FCursorVoice = 1;

    s.Editing().MoveVoice(+1);
    EXPECT_EQ(staff->GetVoice(2), voice1);
    EXPECT_EQ(CodeOf(v0), 0x00);
    EXPECT_EQ(CodeOf(v1), 0x02);
    EXPECT_EQ(CodeOf(v2), 0x01);
    EXPECT_EQ(CodeOf(v3), 0x03);
    EXPECT_EQ(CodeOf(other), 0x10);
    EXPECT_FALSE(TrackMovesStemDown(v0));
    EXPECT_TRUE(TrackMovesStemDown(v1));
    EXPECT_TRUE(TrackMovesStemDown(v2));
    EXPECT_TRUE(TrackMovesStemDown(v3));
    EXPECT_TRUE(TrackMovesStemDown(other));
    const int restOffset = static_cast<int16_t>(s.score.Settings().U16(ScoreRec::RestOffset));
    EXPECT_EQ(rest0->Data().I16(RestRec::OffsetY), -restOffset);
    EXPECT_EQ(s.moveView.FCursorVoice, 2);
    ASSERT_EQ(s.moved.size(), 1u);
    EXPECT_EQ(s.moved[0], std::make_pair(static_cast<TQVObject*>(voice1), static_cast<TQVObject*>(staff)));

    // One undo step gives the piece back.
    ExpectOneStep(
        s, [&] { s.Editing().MoveVoice(-2); }, "voice 2 up to 0", UndoKind::MoveItems);
}

TEST(MoveTracks, StaffDroppedIntoAnotherPartAtIndexZero) {
    TMoveScore s(2, 1, 2);
    TQVPart* target = s.AddPart(1, 1);
    TQVItem* moving = s.Add(0, 128, 0x50, 0, 0, false, 1); // measure 1 of the old part
    TQVItem* staying = s.Add(0, 128, 0x50, 1);
    TQVItem* present = AddNote(target->GetMeasure(0), 0, 0x00);
    TQVStaff* staff = s.part->GetStaff(0);
    s.Relayout();
    s.moveView.FCursorStaff = 0;

    s.Editing().MoveStaffToPart(target, 0);
    EXPECT_EQ(target->GetStaff(0), staff);
    EXPECT_EQ(s.part->GetStaffCount(), 1);
    ASSERT_EQ(target->GetMeasureCount(), 2); // made for the staff's second measure
    EXPECT_EQ(moving->Owner(), target->GetMeasure(1));
    EXPECT_EQ(CodeOf(moving), 0x00);
    EXPECT_EQ(CodeOf(present), 0x10);
    EXPECT_EQ(CodeOf(staying), 0x00);
    EXPECT_EQ(staying->Owner(), s.Measure(0));
    // The staff's clef went with it.
    std::vector<int> clefs;
    for (TQVItem* item : target->GetMeasure(0)->Items())
        if (item->ItemType() == itClef) clefs.push_back(CodeOf(item));
    std::sort(clefs.begin(), clefs.end());
    EXPECT_EQ(clefs, std::vector<int>{0x00});
    EXPECT_EQ(s.moveView.FCursorPart, 1);
    EXPECT_EQ(s.moveView.FCursorStaff, 0);
    ASSERT_EQ(s.moveView.Active.size(), 1u);
    EXPECT_EQ(s.moveView.Active[0], staff->GetVoice(0));
    EXPECT_TRUE(s.moved.empty());
    EXPECT_EQ(s.moveView.Hidden, 0);
}

TEST(MoveTracks, UndoOfAStaffDropRestoresThePiece) {
    TMoveScore s(2, 1, 2);
    TQVPart* target = s.AddPart(1, 1);
    s.Add(0, 128, 0x50, 0, 0, false, 1);
    s.Add(0, 128, 0x50, 1);
    AddNote(target->GetMeasure(0), 0, 0x00);
    s.Relayout();
    ExpectOneStep(
        s, [&] { s.Editing().MoveStaffToPart(target, 0); }, "staff drop", UndoKind::MoveItems);
}

TEST(MoveTracks, UndoOfAVoiceDropRestoresThePiece) {
    TMoveScore s(2, 1);
    s.part->GetStaff(0)->AddNewVoice();
    s.Add(0, 128, 0x50, 0, 0);
    s.Add(0, 128, 0x52, 0, 1);
    s.Add(0, 128, 0x40, 1, 0);
    TQVStaff* target = s.part->GetStaff(1);
    s.Relayout();
    s.moveView.FCursorStaff = 0;
    s.moveView.FCursorVoice = 1;

    ExpectOneStep(
        s, [&] { s.Editing().MoveVoiceToStaff(target, 0); }, "voice drop", UndoKind::MoveItems);
    s.score.Undo(1);
    // The undo read the piece back: the voice is in its old place.
    s.part = s.piece->GetPart(0);
    EXPECT_EQ(s.part->GetStaff(0)->GetVoiceCount(), 2);
    EXPECT_EQ(s.part->GetStaff(1)->GetVoiceCount(), 1);
}

TEST(MoveTracks, VoiceDropRenumbersBothStaves) {
    TMoveScore s(2, 2);
    TQVItem* v0 = s.Add(0, 128, 0x50, 0, 0);
    TQVItem* v1 = s.Add(0, 128, 0x52, 0, 1);
    TQVItem* lower = s.Add(0, 128, 0x40, 1, 0);
    TQVItem* lower1 = s.Add(0, 128, 0x42, 1, 1);
    TQVVoice* voice = s.part->GetStaff(0)->GetVoice(1);
    TQVStaff* target = s.part->GetStaff(1);
    s.Relayout();
    s.moveView.FCursorStaff = 0;
    s.moveView.FCursorVoice = 1;

    s.Editing().MoveVoiceToStaff(target, 1);
    EXPECT_EQ(target->GetVoice(1), voice);
    EXPECT_EQ(voice->Staff(), target);
    EXPECT_EQ(s.part->GetStaff(0)->GetVoiceCount(), 1);
    EXPECT_EQ(CodeOf(v0), 0x00);
    EXPECT_EQ(CodeOf(v1), 0x11);
    EXPECT_EQ(CodeOf(lower), 0x10);
    EXPECT_EQ(CodeOf(lower1), 0x12);
    // Stems of the new staff of three voices: voice 0 up, the others down.
    EXPECT_FALSE(TrackMovesStemDown(lower));
    EXPECT_TRUE(TrackMovesStemDown(v1));
    EXPECT_EQ(s.moveView.FCursorStaff, 1);
    EXPECT_EQ(s.moveView.FCursorVoice, 1);
    ASSERT_EQ(s.moveView.Active.size(), 1u);
    EXPECT_EQ(s.moveView.Active[0], voice);
}

TEST(MoveTracks, VoiceDroppedIntoAnotherPieceUndoesBothPieces) {
    TMoveScore s(1, 2, 2);
    TQVPart* target = s.AddPart(1, 1, true);
    s.Add(0, 128, 0x50, 0, 0);
    TQVItem* moving = s.Add(0, 128, 0x52, 0, 1, false, 1);
    AddNote(target->GetMeasure(0), 0, 0x00);
    s.Relayout();
    s.moveView.FCursorVoice = 1;
    ExpectOneStep(
        s,
        [&] {
            s.Editing().MoveVoiceToStaff(target->GetStaff(0), -1);
            EXPECT_EQ(moving->Owner(), target->GetMeasure(1));
            EXPECT_EQ(CodeOf(moving), 0x01);
            EXPECT_EQ(s.moveView.FCursorPiece, 1);
        },
        "voice into another piece", UndoKind::MoveItems);
    EXPECT_EQ(s.score.GetUndoRecord(0)->Count, 2); // both pieces
}

TEST(MoveTracks, PartDroppedIntoAnotherPiece) {
    TMoveScore s;
    TQVPart* second = s.AddPart(1, 2);
    TQVPiece* piece2 = s.AddPart(1, 2, true)->Piece();
    s.Relayout();
    std::vector<TQVObject*> added;
    s.score.OnAddItem = [&](TQVObject* sender, TQVObject*) { added.push_back(sender); };
    s.moveView.FCursorPart = 1;
    const std::vector<uint8_t> before = s.Bytes();
    s.Editing().MovePartToPiece(piece2, 0);
    EXPECT_EQ(second->Piece(), piece2);
    EXPECT_EQ(piece2->GetPart(0), second);
    EXPECT_EQ(s.piece->GetPartCount(), 1);
    EXPECT_EQ(s.moveView.FCursorPiece, 1);
    EXPECT_EQ(s.moveView.FCursorPart, 0);
    ASSERT_EQ(s.score.GetUndoCount(), 1);
    EXPECT_EQ(s.score.GetUndoRecord(0)->Count, 2); // both pieces
    // The part, its staff and its voice are announced in their new place.
    EXPECT_EQ(added,
              (std::vector<TQVObject*>{second, second->GetStaff(0), second->GetStaff(0)->GetVoice(0)}));
    ASSERT_EQ(s.moved.size(), 1u);
    EXPECT_EQ(s.moved[0].first, second);
    const std::vector<uint8_t> after = s.Bytes();
    s.score.Undo(1);
    EXPECT_TRUE(s.Bytes() == before) << "undo gives both pieces back";
    EXPECT_EQ(s.piece->GetPartCount(), 2);
    s.score.Redo(1);
    EXPECT_TRUE(s.Bytes() == after) << "redo";
}

// A sound item in a column of the piece, at a tick.
TQVItem* AddSound(TQVColumn* column, int tick) {
    TQVItem* sound = CreateItem(itSound, column);
    sound->Data().SetI16(SoundItemRec::Position, static_cast<int16_t>(tick));
    return sound;
}

TEST(MoveTracks, SoundItemsAlongTheColumns) {
    TMoveScore s(1, 1, 3);
    s.Relayout();
    ASSERT_GE(std::min<int>(s.piece->PlacedColumns(), static_cast<int>(s.piece->ColumnLayouts().size())), 3);
    const int length = s.piece->GetColumnLayout(0)->Length;
    ASSERT_EQ(length, 512);
    const int last =
        std::min<int>(s.piece->PlacedColumns(), static_cast<int>(s.piece->ColumnLayouts().size())) - 1;
    struct Case {
        const char* name;
        int column, tick, delta;
        int toColumn, toTick;
    };
    const Case cases[] = {
        {"back over the bar line", 1, 100, -150, 0, length - 50},
        {"back before the first column", 0, 100, -150, 0, 0},
        {"forward into the next column", 0, 500, 20, 1, 8},
        {"past the last laid-out column", 1, 100, 100000, last, length - 1},
        {"within its column", 1, 100, 10, 1, 110},
    };
    for (const Case& c : cases) {
        TQVItem* sound = AddSound(s.piece->GetColumn(c.column), c.tick);
        s.Relayout();
        ExpectOneStep(
            s, [&] { s.Editing().MoveSoundItem(sound, c.delta); }, c.name, UndoKind::PlayValues);
        s.score.Undo(1);
        s.score.Redo(1);
        // The replay read the columns back: find the item by its type.
        TQVItem* found = nullptr;
        for (int i = 0; i < s.piece->GetColumnCount() && !found; ++i)
            for (TQVItem* item : s.piece->GetColumn(i)->Items())
                if (item->ItemType() == itSound) found = item;
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(static_cast<TQVColumn*>(found->Owner())->ColumnIndex(), c.toColumn) << c.name;
        EXPECT_EQ(found->Data().I16(SoundItemRec::Position), c.toTick) << c.name;
        delete found;
        s.Relayout();
    }
    TQVItem* sound = AddSound(s.piece->GetColumn(0), 0);
    TQVItem* note = s.Add(0, 128);
    s.Relayout();
    ExpectNoStep(
        s, [&] { s.Editing().MoveSoundItem(sound, -10); }, "at the start already");
    ExpectNoStep(
        s, [&] { s.Editing().MoveSoundItem(note, 10); }, "not a sound item");
}

} // namespace
