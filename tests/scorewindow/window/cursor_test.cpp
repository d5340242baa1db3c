// The editing cursor's setters, combined setters, jumps and notifications on
// a laid-out score (two parts, six measures, columns 0-1 and 2-3 on page 0,
// 4-5 on page 1, which the layout fills up with empty measures).
#include <gtest/gtest.h>

#include "layout/layoutrecords.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/staff.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <functional>
#include <string>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// The layout engine is installed before any score of these tests is made.
const bool LayoutInstalled = (InstallLayoutEngine(), true);

struct SetterCase {
    std::string name;
    std::function<void(TQVWindow&)> set;
    std::function<int(const TQVWindow&)> read;
    int expected;
};

TEST(Cursor, SettersClampAsTheyShould) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    const auto measure = [](const TQVWindow& w) { return w.FCursorMeasure; };
    const auto page = [](const TQVWindow& w) { return w.FCursorPage; };
    const auto line = [](const TQVWindow& w) { return w.FCursorLine; };
    const auto fret = [](const TQVWindow& w) { return int{w.FCursorFret}; };
    const std::vector<SetterCase> cases = {
        {"measure below 0", [](TQVWindow& w) { w.SetCursorMeasure(-5); }, measure, 0},
        {"measure past the end is kept", [](TQVWindow& w) { w.SetCursorMeasure(40); }, measure, 40},
        // The empty measures the layout adds after the music are places.
        {"... and corrected by validation to the last laid-out measure",
         [](TQVWindow& w) { w.ValidateCursor(false); }, measure,
         std::min<int>(w.GetCurrentPiece()->PlacedColumns(), w.GetCurrentPiece()->ColumnLayouts().size()) - 1},
        {"page past the last", [](TQVWindow& w) { w.SetCursorPage(7); }, page, 1},
        {"page below 0", [](TQVWindow& w) { w.SetCursorPage(-3); }, page, 0},
        {"line below the range", [](TQVWindow& w) { w.SetCursorLine(10); }, line, 37},
        {"line above the range", [](TQVWindow& w) { w.SetCursorLine(95); }, line, 89},
        {"line in range", [](TQVWindow& w) { w.SetCursorLine(60); }, line, 60},
        {"fret one below 0 without frets anywhere", [](TQVWindow& w) { w.SetCursorFret(255); }, fret, 254},
        {"part past the last", [](TQVWindow& w) { w.SetCursorPart(9); },
         [](const TQVWindow& w) { return w.FCursorPart; }, 1},
        {"staff past the last", [](TQVWindow& w) { w.SetCursorStaff(3); },
         [](const TQVWindow& w) { return w.FCursorStaff; }, 0},
        {"a page from outside the page records: nothing",
         [](TQVWindow& w) {
             w.FCursorPage = 9;
             w.SetCursorPage(0);
         },
         page, 9},
    };
    // No staff with frets: the largest count is taken as 255.
    for (int p = 0; p < 2; ++p) f.score.GetPiece(0)->GetPart(p)->GetStaff(0)->SetFretCount(0);
    for (const SetterCase& c : cases) {
        c.set(w);
        EXPECT_EQ(c.read(w), c.expected) << c.name;
    }
}

TEST(Cursor, LineAndFretFollowClefAndTablature) {
    WindowFixture f;
    auto* w = new TClefWindow(f.host.get());
    w->SetScore(&f.score);
    w->ClefOffset = 10;
    w->SetCursorLine(20);
    EXPECT_EQ(w->FCursorLine, 27);
    w->SetCursorLine(85);
    EXPECT_EQ(w->FCursorLine, 79);
    f.score.SetActiveWindow(w);
    for (int p = 0; p < 2; ++p) f.score.GetPiece(0)->GetPart(p)->GetStaff(0)->SetFretCount(p == 1 ? 24 : 12);
    w->SetCursorFret(255);
    EXPECT_EQ(w->FCursorFret, 23);
    w->SetCursorFret(24);
    EXPECT_EQ(w->FCursorFret, 0);
    EXPECT_EQ(w->toolTip(), "0");
}

TEST(Cursor, PageTurnKeepsTheMeasureOffsetInTheSystemOfTheRow) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    // Second system of page 0 (columns 2-3), first part: row 2; on page 1
    // row 2 is the system of columns 14-25.
    w.FCursorMeasure = 3;
    w.SetCursorPage(1);
    EXPECT_EQ(w.FCursorPage, 1);
    EXPECT_EQ(w.FCursorMeasure, 15);
    w.SetCursorPage(0);
    EXPECT_EQ(w.FCursorMeasure, 3);
}

TEST(Cursor, CombinedSettersAndJumps) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    std::vector<TQVVoice*> notified;
    w.OnActiveChanged = [&](TQVVoice* voice) { notified.push_back(voice); };

    w.SetCursorMeasureTick(0, 1, 200, true);
    EXPECT_EQ(w.FCursorMeasure, 1);
    EXPECT_EQ(w.FCursorTick, 256);
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0], w.GetCurrentVoice());
    // The same measure and tick in another piece: nothing.
    w.SetCursorMeasureTick(3, 1, 256, false);
    EXPECT_EQ(w.FCursorPiece, 0);
    EXPECT_EQ(notified.size(), 1u);

    // While playing only the play position moves.
    w.FPlaying = true;
    w.SetCursorPosition(1, 0, 1, 4, 0, 0, 128, 60);
    w.FPlaying = false;
    EXPECT_EQ(w.FCursorMeasure, 1);
    EXPECT_EQ(w.FCursorPart, 0);
    EXPECT_EQ(w.FPlayMeasure, 4);

    w.SetCursorPosition(1, 0, 1, 4, 0, 0, 128, 60);
    EXPECT_EQ(w.FCursorPage, 1);
    EXPECT_EQ(w.FCursorPart, 1);
    EXPECT_EQ(w.FCursorMeasure, 4);
    EXPECT_EQ(w.FCursorTick, 128);

    w.GotoBegin();
    EXPECT_EQ(w.FCursorMeasure, 0);
    EXPECT_EQ(w.FCursorTick, 0);
    EXPECT_EQ(w.FCursorPage, 0);
    w.GotoEnd();
    EXPECT_EQ(w.FCursorMeasure, 5);
    EXPECT_EQ(w.FCursorTick, 384);
    EXPECT_EQ(w.FCursorPage, 1);

    // A handler that throws does not stop the move.
    w.OnActiveChanged = [](TQVVoice*) { throw 1; };
    EXPECT_NO_THROW(w.DoActiveChanged(nullptr));
}

TEST(Cursor, RememberedPositions) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    w.SetCursorMeasureTick(0, 2, 128, false);
    EXPECT_EQ(w.FRemembered.Measure, 2);
    w.FRememberLocked = true;
    w.SetCursorMeasureTick(0, 3, 0, false);
    EXPECT_EQ(w.FRemembered.Measure, 2);
    w.FRememberLocked = false;
    w.GotoRemembered();
    EXPECT_EQ(w.FCursorMeasure, 2);
    EXPECT_EQ(w.FCursorTick, 128);
    EXPECT_EQ(w.FReturnFromRemembered.Measure, 3);
    EXPECT_EQ(w.FRemembered.Measure, 2);
    w.ReturnFromRemembered();
    EXPECT_EQ(w.FCursorMeasure, 3);
    EXPECT_EQ(w.FCursorTick, 0);
}

TEST(Cursor, StringsCountOnTheFirstTablatureStaffOfASynchronizedPart) {
    // The piano part of two staves: its second staff becomes a six-string
    // tablature, the cursor stands on its first (a five-line staff).
    WindowFixture f("marks-and-texts");
    TQVWindow& w = *f.window;
    f.score.SetActiveWindow(&w);
    TQVPart& piano = *f.score.GetPiece(0)->GetPart(1);
    ASSERT_EQ(piano.GetStaffCount(), 2);
    piano.GetStaff(1)->SetTablature(true);
    piano.GetStaff(1)->SetLineCount(6);
    w.FCursorPart = 1;
    w.FCursorStaff = 0;
    for (const bool synchronized : {false, true}) {
        const uint8_t flags = piano.Data().U8(PartRec::StaffFlags);
        piano.Data().SetU8(PartRec::StaffFlags, synchronized ? flags | 0x10 : flags & ~0x10);
        ASSERT_EQ(piano.IsSynchronized(), synchronized);
        w.SetCursorString(9);
        EXPECT_EQ(w.FCursorString, synchronized ? 5 : 4) << synchronized;
        w.SetCursorString(-2);
        EXPECT_EQ(w.FCursorString, 0) << synchronized;
    }
}

TEST(Cursor, PiecesPlacedApart) {
    // The first piece is placed apart on its own pages; a copy follows.
    WindowFixture f;
    TQVWindow& w = *f.window;
    f.score.AddPiece()->Assign(*f.score.GetPiece(0));
    f.score.RenumberPieces();
    f.score.GetPiece(0)->SetSeparate(true);
    f.score.Relayout(0, -1, -1);
    w.UpdatePages();
    // Page 0 holds the piece apart, page 1 the copy's later measures.
    ASSERT_EQ(LaidOutPageCount(f.score), 2);

    // From the piece that is not apart: its start, not the first piece's.
    w.SetCursorPosition(0, 1, 0, 3, 0, 0, 128, 60);
    w.GotoBegin();
    EXPECT_EQ(w.FCursorPiece, 1);
    EXPECT_EQ(w.FCursorMeasure, 0);
    EXPECT_EQ(w.FCursorTick, 0);
    // From the piece apart: its own start.
    w.SetCursorPosition(0, 0, 0, 3, 0, 0, 128, 60);
    w.GotoBegin();
    EXPECT_EQ(w.FCursorPiece, 0);
    EXPECT_EQ(w.FCursorMeasure, 0);

    // Turning to or from a page that holds a piece apart changes the page
    // alone.
    w.SetCursorPosition(0, 0, 1, 1, 0, 0, 128, 60);
    w.SetCursorPage(1);
    EXPECT_EQ(w.FCursorPage, 1);
    EXPECT_EQ(w.FCursorPiece, 0);
    EXPECT_EQ(w.FCursorPart, 1);
    EXPECT_EQ(w.FCursorMeasure, 1);
    w.SetCursorPage(0);
    EXPECT_EQ(w.FCursorPage, 0);
    EXPECT_EQ(w.FCursorMeasure, 1);
}

TEST(Cursor, ActiveChangedPassesTheVoiceEvenWhenThereIsNone) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    std::vector<TQVVoice*> notified;
    w.OnActiveChanged = [&](TQVVoice* voice) { notified.push_back(voice); };
    w.DoActiveChanged(w.GetCurrentVoice());
    w.DoActiveChanged(nullptr);
    ASSERT_EQ(notified.size(), 2u);
    EXPECT_NE(notified[0], nullptr);
    EXPECT_EQ(notified[1], nullptr);
    // It remembers the cursor, and repaints the page area when the active
    // voice is coloured.
    w.FCursorMeasure = 2;
    w.FCursorTick = 128;
    w.RenderPending();
    w.DoActiveChanged(w.GetCurrentVoice());
    EXPECT_EQ(w.FRemembered.Measure, 2);
    EXPECT_EQ(w.FRemembered.Tick, 128);
    EXPECT_TRUE(w.DirtyRect().Right <= w.DirtyRect().Left);
    w.SetDataStyle(TQVDataStyle::dsActiveVoice);
    w.RenderPending();
    w.DoActiveChanged(w.GetCurrentVoice());
    EXPECT_EQ(w.DirtyRect(), w.GetViewRect());
}

TEST(Cursor, SnapsAndLooksUpAtTheCursor) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    // Measure 0 of the first part has notes at 0, 128, 256 and 384.
    struct Snap {
        int from, to;
    } snaps[] = {{200, 256}, {64, 0}, {383, 384}, {1300, 384}, {1500, 1500}}; // starts closer than 1000 ticks
    for (const Snap& c : snaps) {
        w.FCursorTick = c.from;
        w.SnapCursorTick();
        EXPECT_EQ(w.FCursorTick, c.to) << c.from;
    }
    w.FCursorMeasure = 400; // no measure: the tick stays
    w.FCursorTick = 200;
    w.SnapCursorTick();
    EXPECT_EQ(w.FCursorTick, 200);
    w.FCursorMeasure = 0;

    // The setters keep piece and voice to what exists.
    w.SetCursorPiece(5);
    EXPECT_EQ(w.FCursorPiece, 0);
    w.SetCursorVoice(7);
    EXPECT_EQ(w.FCursorVoice, w.GetCurrentStaff()->GetVoiceCount() - 1);
    w.SetCursorVoice(-1);
    EXPECT_EQ(w.FCursorVoice, 0);

    // The row number stored for the cursor's staff row on its page.
    w.SetCursorPosition(0, 0, 1, 2, 0, 0, 0, 60);
    const TQVCalcPage& page = *f.score.GetPiece(0)->GetColumnLayout(2)->System->Page;
    const int row = w.GetCursorSystemRow();
    EXPECT_EQ(row, 3); // the second part of the second system
    EXPECT_EQ(w.GetCursorStaffRow(), page.Staves[row]->Number);
    EXPECT_EQ(w.GetPieceTempo(), f.score.GetPiece(0)->Tempo());

    // The mouse location is reset but for its voice.
    w.FMousePage = w.FMousePiece = w.FMousePart = w.FMouseStaff = w.FMouseMeasure = 3;
    w.FMouseLine = w.FMouseString = w.FMouseTick = 3;
    w.FMouseVoice = 2;
    w.FMouseOffsetX = w.FMouseOffsetY = 9;
    w.ClearMouseLocation();
    EXPECT_EQ(w.FMousePage + w.FMousePiece + w.FMousePart + w.FMouseStaff + w.FMouseMeasure + w.FMouseLine +
                  w.FMouseString + w.FMouseTick + w.FMouseOffsetX + w.FMouseOffsetY,
              0);
    EXPECT_EQ(w.FMouseVoice, 2);

    w.SetScore(nullptr);
    EXPECT_EQ(w.GetPieceTempo(), 60);
    EXPECT_EQ(w.GetCursorStaffRow(), 0);
}

} // namespace
