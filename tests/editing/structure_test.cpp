#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "platform/base/streams.h"
#include "services.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// A piece whose parts play on the given channels, each with one staff.
TQVPiece* PieceWithChannels(TQVScore& score, std::initializer_list<uint8_t> channels) {
    auto* piece = new TQVPiece(&score);
    for (uint8_t channel : channels) {
        auto* part = new TQVPart(piece);
        part->Data().SetU8(PartRec::Channel, channel);
        part->AddNewStaff()->AddNewVoice();
    }
    return piece;
}

} // namespace

// Add part puts a part after the cursor's part, on a free channel, with a
// key signature and a treble clef in its first measure, one staff and one
// voice, and moves the cursor to it; undo takes it away again.
TEST(InsertPart, AddsAFilledPartAfterTheCursorsPart) {
    qvtest::TInstalledServices services;
    TQVScore score;
    TQVScoreView view;
    view.SetScore(&score);
    TQVPiece* piece = PieceWithChannels(score, {1, 2, 4});
    score.NewItemColor = 0x123456;
    view.FCursorPart = 0;

    TQVPart* part = score.InsertPart();
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(piece->GetPartCount(), 4);
    EXPECT_EQ(piece->IndexOfPart(part), 1);
    EXPECT_EQ(part->PartIndex(), 1);
    EXPECT_EQ(part->Channel(), 3);
    EXPECT_EQ(view.FCursorPart, 1);
    ASSERT_EQ(part->GetStaffCount(), 1);
    EXPECT_EQ(part->GetStaff(0)->GetVoiceCount(), 1);
    ASSERT_EQ(part->GetMeasureCount(), 1);
    TQVMeasure* measure = part->GetMeasure(0);
    ASSERT_EQ(measure->GetItemCount(), 2);
    auto* clef = static_cast<TQVMark*>(measure->GetItem(0));
    auto* key = static_cast<TQVMark*>(measure->GetItem(1));
    EXPECT_EQ(clef->ItemType(), itClef);
    EXPECT_EQ(clef->Value(), 1);
    EXPECT_EQ(key->ItemType(), itKeySignature);
    EXPECT_EQ(key->Value(), 0);
    EXPECT_EQ(key->Data().I32(MarkRec::Color), 0x123456);
    EXPECT_TRUE(score.Modified());

    ASSERT_TRUE(score.CanUndo());
    score.Undo(1);
    EXPECT_EQ(piece->GetPartCount(), 3);
    EXPECT_EQ(piece->GetPart(1)->Channel(), 2);
}

// Without a window or a piece at the cursor nothing is added; with every
// channel taken the part keeps channel 0; a piece without parts gets its
// first part.
TEST(InsertPart, NeedsACursorPieceAndAFreeChannel) {
    qvtest::TInstalledServices services;
    TQVScore score;
    PieceWithChannels(score, {});
    EXPECT_EQ(score.InsertPart(), nullptr);

    TQVScoreView view;
    view.SetScore(&score);
    view.FCursorPiece = 1;
    EXPECT_EQ(score.InsertPart(), nullptr);
    view.FCursorPiece = 0;
    view.FCursorPart = 5;
    TQVPart* first = score.InsertPart();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(score.GetPiece(0)->GetPartCount(), 1);
    EXPECT_EQ(first->Channel(), 1);

    TQVScore full;
    TQVScoreView window;
    window.SetScore(&full);
    PieceWithChannels(full, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15});
    TQVPart* part = full.InsertPart();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Channel(), 0);
}

// On a protected score, and without a piece at the cursor, Add part changes
// nothing: no part, no undo step, no Changed, Modified as it was. Undo and
// redo refuse on a protected score too.
TEST(InsertPart, RefusedOnAProtectedScore) {
    qvtest::TInstalledServices services;
    TQVScore score;
    TQVScoreView view;
    view.SetScore(&score);
    TQVPiece* piece = PieceWithChannels(score, {1});
    int changed = 0;
    score.OnChanged = [&](TQVObject*) { ++changed; };

    score.SetProtected(true);
    score.SetModified(false);
    changed = 0;
    EXPECT_EQ(score.InsertPart(), nullptr);
    EXPECT_EQ(piece->GetPartCount(), 1);
    EXPECT_FALSE(score.CanUndo());
    EXPECT_FALSE(score.Modified());
    EXPECT_EQ(changed, 0);

    view.FCursorPiece = 3;
    score.SetProtected(false);
    score.SetModified(false);
    changed = 0;
    EXPECT_EQ(score.InsertPart(), nullptr);
    EXPECT_FALSE(score.CanUndo());
    EXPECT_FALSE(score.Modified());
    EXPECT_EQ(changed, 0);

    view.FCursorPiece = 0;
    ASSERT_NE(score.InsertPart(), nullptr);
    EXPECT_EQ(changed, 1);
    ASSERT_EQ(score.GetUndoCount(), 1);
    score.SetProtected(true);
    score.Undo(1);
    EXPECT_EQ(piece->GetPartCount(), 2);
    score.SetProtected(false);
    score.Undo(1);
    EXPECT_EQ(piece->GetPartCount(), 1);
    score.SetProtected(true);
    score.Redo(1);
    EXPECT_FALSE(score.CanUndo());
    EXPECT_EQ(piece->GetPartCount(), 1);
}

// A file of the older layouts that gives its piece no part opens with the
// part of the Add part command, which is not a step the user can undo.
TEST(InsertPart, AnOlderFileWithoutPartsOpensWithADefaultPart) {
    qvtest::TInstalledServices services;
    for (bool window : {true, false}) {
        TQVScore score;
        TQVScoreView view;
        if (window) view.SetScore(&score);
        TQVMemoryStream file;
        file.WriteU8(250);
        file.WriteU16(0); // no score sections
        file.WriteU16(0); // no parts
        file.SetPosition(0);
        score.LoadFromStream(file);
        ASSERT_EQ(score.GetPieceCount(), 1) << window;
        ASSERT_EQ(score.GetPiece(0)->GetPartCount(), 1) << window;
        TQVPart* part = score.GetPiece(0)->GetPart(0);
        EXPECT_EQ(part->GetStaffCount(), 1) << window;
        EXPECT_EQ(part->GetMeasure(0)->GetItemCount(), 2) << window;
        EXPECT_FALSE(score.CanUndo()) << window;
        EXPECT_EQ(view.FCursorPart, 0) << window;
    }
}
