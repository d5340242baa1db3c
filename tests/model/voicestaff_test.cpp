/*
 * Checks how voices, staves and parts are created, saved, loaded and linked. Most tests build a
 * small tree of score, piece and part, write one object to a memory stream, rewind it and load it
 * into a fresh object, so that whatever the copy holds beyond its defaults came from the stream.
 * Others spread a voice over two staves, which renumbers the voice codes of items in the measures
 * and must be reversible. Damaged and cut streams must leave a consistent voice list and, for a
 * staff block, the stream position at the block's end. The last test follows the MIDI messages
 * sent while a view is playing.
 */
#include "model/block.h"
#include "model/mark.h"
#include "model/note.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"
#include "testitems.h"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <tuple>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// The order of the members matters: they are initialised as declared, the piece needs the address
// of the score, and the part needs the piece.
struct VoiceStaffTree {
    TQVScore score;
    TQVPiece* piece = new TQVPiece(&score);
    TQVPart* part = new TQVPart(piece);
};

// Returns the text of an EQVError thrown by the call, or an empty string if nothing was thrown, so
// a missing exception fails the comparison with the expected text. Exceptions of other types pass
// through.
std::string MessageOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const EQVError& e) {
        return e.Message();
    }
    return "";
}

// Writes the bits of a double as two 32-bit halves, the low one first. For 100.0, whose bits are
// 0x4059000000000000, offset gets 0 and offset + 4 gets 0x40590000. Going to the record directly
// avoids the range limits of SetScale.
void SetDouble(TQVRecord& r, size_t offset, double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    r.SetU32(offset, static_cast<uint32_t>(bits));
    r.SetU32(offset + 4, static_cast<uint32_t>(bits >> 32));
}

} // namespace

TEST(VoiceStaff, OwnersAreRequiredAndDefaultsAreSet) {
    EXPECT_EQ(MessageOf([] { TQVVoice v(nullptr); }), "Is not owner of the Voice");
    EXPECT_EQ(MessageOf([] { TQVStaff s(nullptr); }), "Is not owner of the Line");
    EXPECT_EQ(MessageOf([] { TQVPart p(nullptr); }), "Is not owner of the Piece");
    EXPECT_EQ(MessageOf([] { TQVPiece p(nullptr); }), "Is not owner of the Score");

    VoiceStaffTree tree;
    // The constructor adds the new part to the piece. The tree already has part 0, so this one
    // gets index 1, which the check of Group below relies on.
    new TQVPart(tree.piece);
    TQVPart* second = tree.piece->GetPart(1);
    TQVStaff* staff = second->AddNewStaff();
    TQVVoice* voice = staff->AddNewVoice();
    EXPECT_EQ(voice->Timbre(), 255);
    EXPECT_EQ(voice->Volume(), 255);
    EXPECT_EQ(voice->Pan(), 255);
    EXPECT_TRUE(voice->Visible());
    EXPECT_EQ(voice->PlayDevice(), -1);
    EXPECT_EQ(staff->LineCount(), 5);
    EXPECT_EQ(staff->FretCount(), 24);
    EXPECT_EQ(staff->Scale(), 100.0);
    EXPECT_EQ(staff->Group(), 1); // the part's index
    // Six strings have a default tuning; the seventh entry is compared too, to show that the rest
    // starts at 0.
    const std::vector<uint8_t> tuning(staff->Tuning().begin(), staff->Tuning().begin() + 7);
    EXPECT_EQ(tuning, (std::vector<uint8_t>{40, 45, 50, 55, 59, 64, 0}));
    EXPECT_EQ(staff->GetStringTuning(24), 0);
    staff->SetStringTuning(-1, 9); // ignored
    staff->SetStringTuning(24, 9);
    EXPECT_EQ(staff->GetStringTuning(24), 0);

    // A channel above the range is held at 15, the last of the 16 MIDI channels counted from 0.
    voice->SetChannel(20);
    EXPECT_EQ(voice->Channel(), 15);
    EXPECT_EQ(second->GetVoice(0), voice);
}

TEST(VoiceStaff, StaffBlockFixesScaleAndStoresOneTuningBytePerLine) {
    struct Case {
        double scale;
        uint8_t wholePercent;
        double expected;
    };
    // The scale is stored twice, as a double and as a whole-percent byte. A double of 0 loads as
    // 100. A double of 100.0 gives way to a byte of 80. A double of 75.5 with a byte of 76, its
    // rounded value, is kept with its fraction.
    for (const Case c : {Case{0.0, 0, 100.0}, Case{100.0, 80, 80.0}, Case{75.5, 76, 75.5}}) {
        VoiceStaffTree tree;
        TQVStaff* staff = tree.part->AddNewStaff();
        SetDouble(staff->Data(), StaffRec::Scale, c.scale);
        staff->Data().SetU8(StaffRec::ScalePercent, c.wholePercent);
        TQVMemoryStream s;
        staff->SaveToStream(s);
        s.SetPosition(0);
        TQVStaff* copy = tree.part->AddNewStaff();
        copy->LoadFromStream(s);
        EXPECT_EQ(copy->Scale(), c.expected) << c.scale << " " << int(c.wholePercent);
    }

    VoiceStaffTree tree;
    TQVStaff* staff = tree.part->AddNewStaff();
    // Four lines mean four tuning bytes, so the whole block comes to 4 + 2 + 2 + 24 + 2 + 4 = 38
    // bytes.
    staff->SetLineCount(4);
    staff->SetStringTuning(3, 77);
    staff->SetStringTuning(4, 99); // beyond the line count: not stored
    TQVMemoryStream s;
    staff->SaveToStream(s);
    // length, sections, record length, record, voice count 0, 4 tuning bytes
    EXPECT_EQ(s.Size(), 4 + 2 + 2 + 24 + 2 + 4);
    s.SetPosition(0);
    TQVStaff* copy = tree.part->AddNewStaff();
    copy->LoadFromStream(s);
    EXPECT_EQ(copy->GetStringTuning(3), 77);
    EXPECT_EQ(copy->GetStringTuning(4), 59); // the default stays
}

// The line count is a byte and can reach 255, while the tuning table has a fixed TuningSize
// entries. Both ways of saving, the file block and the undo snapshot, must bring the whole table
// back for line counts at and above 24.
TEST(VoiceStaff, StavesOfMoreLinesThanTuningsKeepTheirTuning) {
    for (int lines : {24, 25, 30, 255}) {
        VoiceStaffTree tree;
        TQVStaff* staff = tree.part->AddNewStaff();
        staff->SetLineCount(static_cast<uint8_t>(lines));
        // The values rise by one from 30, so a table read back shifted by even one entry would not
        // compare equal.
        for (int i = 0; i < TuningSize; ++i) staff->SetStringTuning(i, static_cast<uint8_t>(30 + i));
        TQVMemoryStream block;
        TQVMemoryStream snapshot;
        staff->SaveToStream(block);
        staff->WriteSnapshot(snapshot);
        block.SetPosition(0);
        snapshot.SetPosition(0);
        TQVStaff* copy = tree.part->AddNewStaff();
        copy->LoadFromStream(block);
        EXPECT_EQ(copy->Tuning(), staff->Tuning()) << lines;
        TQVStaff* undone = tree.part->AddNewStaff();
        undone->ReadSnapshot(snapshot);
        EXPECT_EQ(undone->Tuning(), staff->Tuning()) << lines;
        // Reading must consume exactly what was written; a snapshot that stopped short would put
        // whatever is read after it out of step.
        EXPECT_EQ(snapshot.Position(), snapshot.Size()) << lines;
    }
}

TEST(VoiceStaff, StaffScaleStaysWithinItsWholePercentByte) {
    struct Case {
        double set;
        double kept;
    };
    // The scale is held between 1 and 255: 300 becomes 255, 0.2 and -20 become 1, and 254.6 keeps
    // its fraction. The kept value must also survive saving and loading.
    const Case cases[] = {{300.0, 255.0}, {255.0, 255.0}, {254.6, 254.6}, {80.0, 80.0}, {0.2, 1.0}, {-20.0, 1.0}};
    for (const Case c : cases) {
        VoiceStaffTree tree;
        TQVStaff* staff = tree.part->AddNewStaff();
        staff->SetScale(c.set);
        EXPECT_EQ(staff->Scale(), c.kept) << c.set;
        TQVMemoryStream s;
        staff->SaveToStream(s);
        s.SetPosition(0);
        TQVStaff* copy = tree.part->AddNewStaff();
        copy->LoadFromStream(s);
        EXPECT_EQ(copy->Scale(), c.kept) << c.set;
    }
    // A value that is not a number leaves the scale as it was.
    VoiceStaffTree tree;
    TQVStaff* staff = tree.part->AddNewStaff();
    staff->SetScale(80.0);
    staff->SetScale(std::nan(""));
    EXPECT_EQ(staff->Scale(), 80.0);
}

TEST(VoiceStaff, DamagedStaffBlocksStopAtTheirEnd) {
    VoiceStaffTree tree;
    TQVStaff* staff = tree.part->AddNewStaff();
    // Voice counts beyond the limit, or beyond what the block holds.
    for (uint16_t count : {uint16_t{10001}, uint16_t{500}}) {
        TQVMemoryStream s;
        {
            // Builds a staff block by hand: a valid record, then a voice count, then four 0xFF
            // bytes where the first voice would begin. No voice can be read from that, so the copy
            // must end up with none.
            TQVBlockWriter block(s, 3);
            WriteRecordSection(s, staff->Data());
            s.WriteU16(count);
            s.WriteU32(0xFFFFFFFF);
            block.Finish();
        }
        s.WriteU8(0x5A); // what follows the block
        s.SetPosition(0);
        TQVStaff* copy = tree.part->AddNewStaff();
        copy->LoadFromStream(s);
        EXPECT_EQ(copy->GetVoiceCount(), 0) << count;
        // Getting the marker byte next shows that the failed load left the stream exactly at the
        // end of the block, neither inside it nor past it.
        EXPECT_EQ(s.ReadU8(), 0x5A);
    }
}

// Three staves of two voices are saved and the stream is cut inside the third staff. The two
// staves read whole must give four voices, numbered 0 to 3 without gaps.
TEST(VoiceStaff, APartCutShortAmongItsStavesKeepsAWholeVoiceList) {
    VoiceStaffTree tree;
    for (int i = 0; i < 3; ++i) {
        TQVStaff* staff = tree.part->AddNewStaff();
        while (staff->GetVoiceCount() < 2) staff->AddNewVoice();
    }
    TQVStaff* last = tree.part->GetStaff(2);
    // A line count of its own makes this staff's block differ from the other two. Without it the
    // search below would find the first staff's equal bytes and cut there.
    last->SetLineCount(4);
    TQVMemoryStream lastBlock;
    last->SaveToStream(lastBlock);
    TQVMemoryStream s;
    tree.part->SaveToStream(s);
    // Cut inside the length of the last staff's block.
    const auto& bytes = s.Data();
    const auto at = std::search(bytes.begin(), bytes.end(), lastBlock.Data().begin(), lastBlock.Data().end());
    ASSERT_NE(at, bytes.end());
    // Two of the four length bytes are kept, so the loader meets a staff that has begun but whose
    // size cannot be read.
    TQVMemoryStream cut(std::vector<uint8_t>(bytes.begin(), at + 2));
    auto* copy = new TQVPart(tree.piece);
    copy->LoadFromStream(cut);
    ASSERT_EQ(copy->GetVoiceCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(copy->GetVoice(i)->VoiceId(), i);
        // With two voices on each staff, i / 2 gives staves 0, 0, 1, 1.
        EXPECT_EQ(copy->GetVoice(i)->Staff(), copy->GetStaff(i / 2));
    }
}

TEST(VoiceStaff, VoiceBlockKeepsNameAndTransposition) {
    VoiceStaffTree tree;
    TQVVoice* voice = tree.part->AddNewStaff()->AddNewVoice();
    // The name ends in a two-byte UTF-8 character, so the test also covers text outside ASCII.
    voice->SetName("Sopran \xC3\xA9");
    voice->SetTransposition({{3, -2}, {4, 12}}, nullptr);
    voice->SetTimbre(40);
    TQVMemoryStream s;
    voice->SaveToStream(s);
    s.SetPosition(0);
    TQVVoice* copy = tree.part->GetStaff(0)->AddNewVoice();
    copy->LoadFromStream(s);
    EXPECT_EQ(copy->Name(), voice->Name());
    EXPECT_EQ(copy->Transposition(), voice->Transposition());
    EXPECT_EQ(copy->Timbre(), 40);
    EXPECT_EQ(s.Position(), s.Size());
}

TEST(VoiceStaff, SpreadingChoosesTheNeighbourStaff) {
    VoiceStaffTree tree;
    TQVStaff* s0 = tree.part->AddNewStaff();
    TQVVoice* only = s0->AddNewVoice();
    EXPECT_FALSE(only->CanAddSecondStaff()); // one staff

    TQVStaff* s1 = tree.part->AddNewStaff();
    TQVVoice* lower = s1->AddNewVoice();
    EXPECT_TRUE(only->CanAddSecondStaff());  // last voice of a staff that is not the last
    EXPECT_TRUE(lower->CanAddSecondStaff()); // voice 0 of staff 1

    // The last staff's voice goes to the previous staff, appended.
    lower->SetTwoStaves(true);
    EXPECT_EQ(lower->SecondStaff(), s0);
    EXPECT_EQ(s0->IndexOfVoice(lower), 1);
    EXPECT_FALSE(lower->CanAddSecondStaff());
    EXPECT_TRUE(lower->SharesStaff() == false); // staff 1 holds one voice
    // Ending the spread takes the voice off the staff it was appended to, and that staff is back
    // to one voice.
    lower->SetTwoStaves(false);
    EXPECT_EQ(lower->SecondStaff(), nullptr);
    EXPECT_EQ(s0->GetVoiceCount(), 1);
}

TEST(VoiceStaff, SpreadingRenumbersTheItemsOfTheOtherStaff) {
    // Rests, notes and voice-bound marks such as tuplets carry a
    // staff-and-voice byte; a clef's is left alone.
    VoiceStaffTree tree;
    TQVStaff* s0 = tree.part->AddNewStaff();
    TQVStaff* s1 = tree.part->AddNewStaff();
    TQVVoice* upper = s0->AddNewVoice();
    TQVVoice* a = s1->AddNewVoice();
    TQVVoice* b = s1->AddNewVoice();
    TQVMeasure* m = tree.part->AddNewMeasure();
    // Makes a rest with a given voice code. The high four bits hold the staff and the low four the
    // voice on it, so 0x11 is voice 1 of staff 1.
    auto rest = [&](uint8_t code) {
        TQVItem* item = CreateItem(itRest, m);
        item->Data().SetU8(RestRec::VoiceCode, code);
        return item;
    };
    TQVItem* ofUpper = rest(0x00);
    TQVItem* ofA = rest(0x10);
    TQVItem* ofB = rest(0x11);
    TQVItem* noteOfB = CreateItem(itNote, m);
    noteOfB->Data().SetU8(NoteRec::VoiceCode, 0x11);
    TQVItem* tupletOfA = CreateItem(itTuplet, m);
    tupletOfA->Data().SetU8(MarkRec::VoiceCode, 0x10);
    TQVItem* clef = CreateItem(itClef, m); // not voice-bound
    clef->Data().SetU8(MarkRec::VoiceCode, 0x10);

    // The upper voice enters the second staff as its voice 0, which pushes the two voices there up
    // by one. Their items must follow: 0x10 becomes 0x11 and 0x11 becomes 0x12. The item still on
    // the first staff keeps 0x00.
    upper->SetTwoStaves(true);
    EXPECT_EQ(noteOfB->Data().U8(NoteRec::VoiceCode), 0x12);
    EXPECT_EQ(noteOfB->VoiceRef.VoiceId, b->VoiceId());
    EXPECT_EQ(tupletOfA->Data().U8(MarkRec::VoiceCode), 0x11);
    EXPECT_EQ(clef->Data().U8(MarkRec::VoiceCode), 0x10);
    EXPECT_EQ(upper->SecondStaff(), s1);
    EXPECT_EQ(s1->GetVoice(0), upper);
    EXPECT_EQ(ofUpper->Data().U8(RestRec::VoiceCode), 0x00);
    EXPECT_EQ(ofA->Data().U8(RestRec::VoiceCode), 0x11);
    EXPECT_EQ(ofB->Data().U8(RestRec::VoiceCode), 0x12);
    EXPECT_EQ(ofB->VoiceRef.VoiceId, b->VoiceId());

    // A note the spread voice got on the second staff returns to its own.
    TQVItem* spreadNote = rest(0x10);
    // The way back: 0x10 now means the spread voice, so its rest goes to 0x00, while 0x11 and 0x12
    // drop to 0x10 and 0x11 again.
    upper->SetTwoStaves(false);
    EXPECT_EQ(spreadNote->Data().U8(RestRec::VoiceCode), 0x00);
    EXPECT_EQ(ofA->Data().U8(RestRec::VoiceCode), 0x10);
    EXPECT_EQ(ofB->Data().U8(RestRec::VoiceCode), 0x11);
    EXPECT_EQ(noteOfB->Data().U8(NoteRec::VoiceCode), 0x11);
    EXPECT_EQ(tupletOfA->Data().U8(MarkRec::VoiceCode), 0x10);
    EXPECT_EQ(s1->GetVoice(0), a);
    EXPECT_EQ(upper->VoiceNumber(), 0);
}

TEST(VoiceStaff, PartRoundTripRelinksAVoiceSpreadOverTwoStaves) {
    VoiceStaffTree tree;
    TQVStaff* s0 = tree.part->AddNewStaff();
    TQVStaff* s1 = tree.part->AddNewStaff();
    TQVVoice* upper = s0->AddNewVoice();
    s1->AddNewVoice();
    s1->AddNewVoice();
    upper->SetName("spread");
    upper->SetTwoStaves(true);

    TQVMemoryStream staffBlock;
    s1->SaveToStream(staffBlock);
    // Skips the block length and sections (6 bytes), the record length (2) and the record (24) to
    // reach the voice count at offset 32.
    staffBlock.SetPosition(6 + 2 + 24);
    EXPECT_EQ(staffBlock.ReadU16(), 2); // the spread voice is written by its own staff only

    TQVMemoryStream s;
    tree.part->SaveToStream(s);
    s.SetPosition(0);
    TQVPart* copy = new TQVPart(tree.piece);
    copy->LoadFromStream(s);
    ASSERT_EQ(copy->GetStaffCount(), 2);
    TQVVoice* spread = copy->GetStaff(0)->GetVoice(0);
    EXPECT_EQ(spread->Name(), "spread");
    EXPECT_EQ(spread->SecondStaff(), copy->GetStaff(1));
    EXPECT_EQ(copy->GetStaff(1)->GetVoice(0), spread);
    EXPECT_EQ(copy->GetStaff(1)->GetVoiceCount(), 3);
    // The link is found through SecondStaff once the part is loaded, and the number in the record
    // is 0 again.
    EXPECT_EQ(spread->Data().U16(VoiceRec::SecondStaffNumber), 0);
    EXPECT_EQ(copy->GetVoiceCount(), 3); // spread voice counted once

    // Assign links the copy the same way.
    TQVPart* assigned = new TQVPart(tree.piece);
    assigned->Assign(*tree.part);
    EXPECT_EQ(assigned->GetStaff(1)->GetVoice(0), assigned->GetStaff(0)->GetVoice(0));
}

TEST(VoiceStaff, LiveMidiIsSentOnlyWhilePlaying) {
    VoiceStaffTree tree;
    TQVVoice* voice = tree.part->AddNewStaff()->AddNewVoice();
    voice->SetChannel(3);
    TQVScoreView view;
    tree.score.AddView(&view);
    std::vector<std::tuple<int, int, int>> sent;
    view.OnPlayShort = [&](void*, uint8_t msg, uint8_t d1, uint8_t d2, int device, int instrument, bool show) {
        EXPECT_EQ(device, -1);
        EXPECT_EQ(instrument, 0);
        EXPECT_TRUE(show);
        sent.emplace_back(msg, d1, d2);
    };

    // Nothing is playing yet, so the timbre is only stored and no message goes out.
    voice->SetTimbre(10);
    EXPECT_TRUE(sent.empty());

    view.FPlaying = true;
    voice->SetTimbre(11);
    voice->SetVolume(100);
    voice->SetVolume(255);
    voice->SetPan(20);
    voice->SetPan(255);
    voice->SetTimbre(255); // back to the part's: no program change
    voice->SetVolume(90);  // no own timbre: no controller
    // Changing the channel sends nothing by itself; it shows in the low four bits of the part's
    // later messages, 0xB5 and 0xC5.
    tree.part->SetChannel(5);
    tree.part->SetVolume(100);
    tree.part->SetTimbre(20);
    // 0xC3 is a program change and 0xB3 a controller message on channel 3; controller 7 is the
    // volume and 10 the pan. The value 255, which means no own setting, goes out as 127 for the
    // volume and 63 for the pan.
    const std::vector<std::tuple<int, int, int>> expected = {
        {0xC3, 11, 0},  {0xB3, 7, 100}, {0xB3, 7, 127}, {0xB3, 10, 20},
        {0xB3, 10, 63}, {0xB5, 7, 100}, {0xC5, 20, 0}};
    EXPECT_EQ(sent, expected);
    // The view is declared after the tree and so is destroyed first; taking it out here keeps the
    // score from holding a pointer to a dead view.
    tree.score.RemoveView(&view);
}
