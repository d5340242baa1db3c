#include "layout/layoutengine.h"

#include "layoutdump.h"
#include "layoutscore.h"
#include "model/itemtypes.h"
#include "model/page.h"
#include "model/text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace qv;
using qvtest::LayoutScore;

// An engine that records the pages it is asked to lay out from.
class TRecordingEngine : public TQVLayoutEngine {
public:
    using TQVLayoutEngine::TQVLayoutEngine;
    std::vector<int> Pages;
    void RunLayout(int firstPage, int firstColumn, int lastColumn) override {
        Pages.push_back(firstPage);
        TQVLayoutEngine::RunLayout(firstPage, firstColumn, lastColumn);
    }
};

TRecordingEngine& Record(LayoutScore& s) {
    s.score.SetLayoutDriver(std::make_unique<TRecordingEngine>(s.score));
    return *dynamic_cast<TRecordingEngine*>(s.score.LayoutDriver());
}

// A view that logs its playback and what the layout does while it plays.
class TPlayingView : public TQVScoreView {
public:
    std::vector<std::string> Log;
    void StopPlayRecord(bool stay) override {
        Log.push_back(stay ? "stop, stay" : "stop");
        TQVScoreView::StopPlayRecord(stay);
    }
    void StartPlay() override {
        Log.push_back("start");
        TQVScoreView::StartPlay();
    }
};

TEST(Relayout, NestedBatchesLayOutOnceFromTheLowestPage) {
    LayoutScore s(2);
    s.AddPart();
    s.score.FLayoutLocked = false;
    TRecordingEngine& engine = Record(s);
    int recalculated = 0;
    s.score.OnRecalculate = [&](TQVObject* sender) {
        EXPECT_EQ(sender, &s.score);
        ++recalculated;
    };
    s.score.BeginUpdate();
    s.score.BeginUpdate();
    s.score.Relayout(5, -1, -1);
    s.score.Relayout(2, -1, -1);
    s.score.EndUpdate();
    s.score.Relayout(7, -1, -1);
    EXPECT_TRUE(engine.Pages.empty());
    EXPECT_EQ(s.score.PendingRelayoutPage(), 2);
    s.score.EndUpdate();
    EXPECT_EQ(engine.Pages, std::vector<int>{2});
    EXPECT_EQ(recalculated, 1);
    EXPECT_EQ(s.score.PendingRelayoutPage(), -1);
    EXPECT_EQ(s.piece->FCalcColumnCount, 2);
}

TEST(Relayout, NothingWhileTheLayoutIsLockedAndANegativePageIsPageZero) {
    LayoutScore s(1);
    s.AddPart();
    TRecordingEngine& engine = Record(s);
    s.score.BeginUpdate();
    s.score.Relayout(3, -1, -1);
    s.score.EndUpdate();
    s.score.Relayout(0, -1, -1);
    EXPECT_TRUE(engine.Pages.empty());
    EXPECT_EQ(s.score.PendingRelayoutPage(), -1);
    EXPECT_EQ(s.piece->FCalcColumnCount, 0);

    s.score.FLayoutLocked = false;
    s.score.Relayout(-4, -1, -1);
    EXPECT_EQ(engine.Pages, std::vector<int>{0});
    EXPECT_EQ(s.piece->FCalcColumnCount, 1);
}

TEST(Relayout, LaysOutEveryColumnOfEveryPieceAndPlacesThem) {
    LayoutScore s(3);
    s.AddPart(2);
    auto* second = new TQVPiece(&s.score);
    second->EnsureColumn(1);
    (new TQVPart(second))->EnsureMeasure(4); // measures past the piece's columns count too
    s.Layout();
    EXPECT_EQ(s.piece->FCalcColumnCount, 3);
    EXPECT_EQ(s.piece->FPlayColumnCount, 3);
    EXPECT_EQ(s.piece->PlacedColumns(), 3);
    EXPECT_EQ(second->FCalcColumnCount, 5);
    EXPECT_EQ(second->PlacedColumns(), 5);
    ASSERT_NE(s.piece->GetColumnLayout(2), nullptr);
    EXPECT_EQ(s.piece->GetColumnLayout(2)->Index, 2);
    // The staff-less part of the second piece got a staff.
    EXPECT_EQ(second->GetPart(0)->GetStaffCount(), 1);
}

TEST(Relayout, APieceWithoutPartsGetsADefaultPartInTheScoreViewsOnly) {
    LayoutScore s(0);
    s.Layout();
    ASSERT_EQ(s.piece->GetPartCount(), 1);
    TQVPart* part = s.piece->GetPart(0);
    EXPECT_EQ(part->GetMeasureCount(), 1);
    ASSERT_EQ(part->GetStaffCount(), 1);
    EXPECT_EQ(part->GetStaff(0)->GetVoiceCount(), 1);
    EXPECT_EQ(s.piece->FCalcColumnCount, 1);

    LayoutScore partView(0);
    TQVScoreView view;
    view.SetScore(&partView.score);
    partView.score.SetViewStyle(TQVViewStyle::vsPart);
    partView.Layout();
    EXPECT_EQ(partView.piece->GetPartCount(), 0);
}

TEST(Relayout, ASeparatePiecePlacedOnAnEarlierPageKeepsItsLayout) {
    LayoutScore s(1);
    s.AddPart();
    auto* separate = new TQVPiece(&s.score);
    separate->EnsureColumn(1);
    (new TQVPart(separate))->EnsureMeasure(1);
    separate->Data().SetU8(PieceRec::Separate, 1);
    separate->Data().SetU16(PieceRec::StartPage, 3);
    s.Layout(5);
    EXPECT_EQ(s.piece->FCalcColumnCount, 1);
    EXPECT_EQ(separate->FCalcColumnCount, 0);
    s.score.Relayout(2, -1, -1);
    EXPECT_EQ(separate->FCalcColumnCount, 2);
}

TEST(Relayout, APartViewOfASeparatePieceLaysOutItsNeighbour) {
    LayoutScore s(2);
    s.AddPart();
    auto* separate = new TQVPiece(&s.score);
    separate->EnsureColumn(0);
    (new TQVPart(separate))->EnsureMeasure(0);
    separate->Data().SetU8(PieceRec::Separate, 1);
    TQVScoreView view;
    view.SetScore(&s.score);
    view.FCursorPiece = 1;
    s.score.SetViewStyle(TQVViewStyle::vsPart);
    s.Layout();
    EXPECT_EQ(s.piece->FCalcColumnCount, 2);
    EXPECT_EQ(separate->FCalcColumnCount, 0);
}

TEST(Relayout, APlayingViewStopsBeforeTheLayoutAndPlaysAgainAfterIt) {
    LayoutScore s(0); // the default part made while laying out shows the view's state
    TPlayingView view;
    view.SetScore(&s.score);
    view.FPlaying = true;
    s.score.OnAddItem = [&](TQVObject*, TQVObject*) {
        if (view.Log.empty() || view.Log.back() != "layout") {
            view.Log.push_back("layout");
            EXPECT_TRUE(view.FUpdateLocked);
            EXPECT_FALSE(view.FPlaying);
        }
    };
    s.score.OnRecalculate = [&](TQVObject*) {
        view.Log.push_back("recalculate");
        EXPECT_FALSE(view.FUpdateLocked);
    };
    s.Layout();
    EXPECT_EQ(view.Log, (std::vector<std::string>{"stop", "layout", "recalculate", "start"}));
    EXPECT_TRUE(view.FPlaying);
    EXPECT_FALSE(view.FUpdateLocked);
}

TEST(Relayout, APartViewWithoutActivePieceStopsPlaybackAndDoesNothingMore) {
    LayoutScore s(1);
    s.AddPart();
    TPlayingView view;
    view.SetScore(&s.score);
    view.FPlaying = true;
    view.FCursorPiece = 4;
    s.score.SetViewStyle(TQVViewStyle::vsPart);
    int recalculated = 0;
    s.score.OnRecalculate = [&](TQVObject*) { ++recalculated; };
    s.Layout();
    EXPECT_EQ(view.Log, std::vector<std::string>{"stop"});
    EXPECT_FALSE(view.FPlaying);
    EXPECT_FALSE(view.FUpdateLocked);
    EXPECT_EQ(recalculated, 0);
    EXPECT_EQ(s.piece->FCalcColumnCount, 0);
}

TEST(Relayout, SuppressedRecalculationRaisesNoEventAndTheViewPageSizeIsCleared) {
    LayoutScore s(1);
    s.AddPart();
    int recalculated = 0;
    s.score.OnRecalculate = [&](TQVObject*) { ++recalculated; };
    s.score.Page()->SetSizeChanged(true);
    s.score.FSuppressRecalculate = true;
    s.Layout();
    EXPECT_EQ(recalculated, 0);
    EXPECT_FALSE(s.score.Page()->SizeChanged());
    s.score.FSuppressRecalculate = false;
    s.score.Relayout(0, -1, -1);
    EXPECT_EQ(recalculated, 1);
}

// A view that fails while the layout selects a bar line again, after asking
// for another layout.
class TFailingView : public TQVScoreView {
public:
    void SelectItem(TQVCalcItem*, bool) override {
        Score()->Relayout(0, -1, -1);
        throw std::runtime_error("view");
    }
};

TEST(Relayout, FailuresOfTheColumnLayoutAreDiscardedAndRequestsWhileLayingOutIgnored) {
    LayoutScore s(2);
    TQVPart* part = s.AddPart();
    part->GetStaff(0)->FSelectedMeasures = {0};
    TFailingView view;
    view.SetScore(&s.score);
    int recalculated = 0;
    s.score.OnRecalculate = [&](TQVObject*) { ++recalculated; };
    s.Layout();
    // Pagination, the play order and the event follow the failed column;
    // the request made during the layout laid out nothing more.
    EXPECT_EQ(recalculated, 1);
    EXPECT_EQ(s.piece->PlacedColumns(), 0);
    EXPECT_EQ(s.score.PendingRelayoutPage(), -1);
    EXPECT_FALSE(view.FUpdateLocked);
}

// A view that fails with something that is not an error of the program
// (an exception of no standard class) while the layout selects a bar line.
struct TForeignFailure {};
class TForeignFailingView : public TQVScoreView {
public:
    void SelectItem(TQVCalcItem*, bool) override { throw TForeignFailure{}; }
};

TEST(Relayout, AForeignExceptionLeavesTheDriverUnlockedAndGoesOn) {
    LayoutScore s(2);
    TQVPart* part = s.AddPart();
    part->GetStaff(0)->FSelectedMeasures = {0};
    TForeignFailingView view;
    view.SetScore(&s.score);
    int recalculated = 0;
    s.score.OnRecalculate = [&](TQVObject*) { ++recalculated; };
    EXPECT_THROW(s.Layout(), TForeignFailure);
    EXPECT_EQ(recalculated, 0);
    EXPECT_FALSE(view.FUpdateLocked);
    // The driver is not left running: the next layout runs.
    part->GetStaff(0)->FSelectedMeasures.clear();
    s.score.Relayout(0, -1, -1);
    EXPECT_EQ(recalculated, 1);
}

TEST(Relayout, ARelayoutAskedForWhenTheLayoutIsCompleteRuns) {
    LayoutScore s(1);
    s.AddPart();
    int recalculated = 0;
    s.score.OnRecalculate = [&](TQVObject*) {
        if (++recalculated == 1) s.score.Relayout(0, -1, -1);
    };
    s.Layout();
    EXPECT_EQ(recalculated, 2);
}

// A quarter at 60 at tick 256 of a 4/4 column begun at 120: 1000 ms before
// the change, 2000 after it; the next column goes on at 60.
TEST(Relayout, TheTempoExampleOverTwoColumns) {
    LayoutScore s(2);
    s.AddPart();
    for (int c = 0; c < 2; ++c)
        s.Column(c)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
    s.piece->Data().SetU16(PieceRec::Tempo, 120);
    s.ColumnMark(0, itTempo, 256, 60)->SetValue(2); // a quarter
    s.Layout();
    EXPECT_DOUBLE_EQ(s.Record(0).DurationMs, 1000 + 2000);
    EXPECT_EQ(s.Record(0).Tempo, 60);
    EXPECT_EQ(s.Record(0).TempoChanges.size(), 1u);
    EXPECT_EQ(s.Record(1).Tempo, 60);
    EXPECT_DOUBLE_EQ(s.Record(1).DurationMs, 4000);
}

TEST(Relayout, APageRecordNamesTheColumnToLayOutFrom) {
    LayoutScore s(4);
    s.AddPart();
    s.Layout();
    TQVLayoutEngine& engine = s.Engine();
    // Page records as pagination leaves them: page 1 starts at column 2.
    RecordAt(engine.FCalcPages, 0);
    RecordAt(engine.FCalcPages, 1).FirstColumn = 2;
    engine.FCalcPageCount = 2;
    for (int c = 0; c < 4; ++c)
        s.Record(c).DurationMs = -1;
    s.score.Relayout(1, -1, -1);
    EXPECT_EQ(s.Record(1).DurationMs, -1); // kept
    EXPECT_GT(s.Record(2).DurationMs, 0);  // laid out again
    EXPECT_EQ(s.Record(2).StartTick, s.Record(1).StartTick + s.Record(1).Length);
    EXPECT_EQ(s.piece->FCalcColumnCount, 4);

    // A page past the laid-out ones lays out everything.
    s.score.Relayout(2, -1, -1);
    EXPECT_GT(s.Record(1).DurationMs, 0);
}

TEST(RelayoutFromPiece, FromThePageWhereThePieceStarts) {
    LayoutScore s(1);
    s.AddPart();
    for (int p = 1; p < 4; ++p)
        (new TQVPart(new TQVPiece(&s.score)))->EnsureMeasure(0);
    s.score.FLayoutLocked = false;
    TRecordingEngine& engine = Record(s);

    s.score.RelayoutFromPiece(s.score.GetPiece(2));
    EXPECT_EQ(engine.Pages, std::vector<int>{0}); // nothing paginated yet

    // Piece 1 starts in the middle of page 1 (the page began with piece 0),
    // piece 2 on page 3; no page reaches piece 3. Every relayout paginates
    // again, so the pages are set up before each request.
    auto pages = [&] {
        const int pieceOnPage[] = {0, 1, 1, 2};
        const int firstPieceOfPage[] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i) {
            TQVCalcPage& page = RecordAt(engine.FCalcPages, static_cast<size_t>(i));
            page.Piece = static_cast<uint16_t>(pieceOnPage[i]);
            page.FirstPiece = static_cast<uint16_t>(firstPieceOfPage[i]);
        }
        engine.FCalcPageCount = 4;
    };
    engine.Pages.clear();
    for (int piece : {0, 1, 2, 3}) {
        pages();
        s.score.RelayoutFromPiece(s.score.GetPiece(piece));
    }
    EXPECT_EQ(engine.Pages, (std::vector<int>{0, 1, 3, 3}));

    // A piece's own request goes through the driver too.
    pages();
    engine.Pages.clear();
    s.score.GetPiece(1)->AddPart();
    EXPECT_EQ(engine.Pages, std::vector<int>{1});
}

TEST(LaidOutPages, ResetForgetsTheCountClearFreesTheRecords) {
    LayoutScore s(1);
    s.AddPart();
    s.Layout();
    TQVLayoutEngine& engine = s.Engine();
    TQVCalcPage& page = RecordAt(engine.FCalcPages, 0);
    TQVCalcSystem& system = RecordAt(page.Systems, 0);
    s.Record(0).System = &system;
    s.Record(0).Items[0]->System = &system;
    engine.FCalcPageCount = 1;
    s.score.ResetLaidOutPages();
    EXPECT_EQ(engine.FCalcPageCount, 0);
    EXPECT_EQ(engine.FCalcPages.size(), 1u);
    s.score.ClearLayoutPages();
    EXPECT_TRUE(engine.FCalcPages.empty());
    EXPECT_EQ(s.Record(0).System, nullptr);
    EXPECT_EQ(s.Record(0).Items[0]->System, nullptr);
}

TEST(FindCalcItem, TheLayoutItemOnAPageOrAnyPage) {
    LayoutScore s(2);
    s.AddPart();
    TQVMark* first = s.ColumnMark(0, itTimeSignature, 0, 0x0404);
    TQVMark* second = s.ColumnMark(1, itTimeSignature, 0, 0x0304);
    auto* text = static_cast<TQVText*>(CreateItem(itText, &s.score));
    text->Data().SetU16(TextRec::Page, 3); // on no laid-out page: the layout makes no item for it
    s.Layout();
    TQVLayoutEngine& engine = s.Engine();

    // Nothing paginated: the laid-out columns are searched.
    EXPECT_EQ(s.score.FindCalcItem(second, -1), s.ItemsOf(1, second).at(0));
    EXPECT_EQ(s.score.FindCalcItem(nullptr, -1), nullptr);
    EXPECT_EQ(s.score.FindCalcItem(text, -1), nullptr);

    // Column 0 on page 0, column 1 and a page item of the text on page 1.
    for (int p = 0; p < 2; ++p) {
        TQVCalcPage& page = RecordAt(engine.FCalcPages, static_cast<size_t>(p));
        TQVCalcSystem& system = RecordAt(page.Systems, 0);
        system.Columns = {&s.Record(p)};
        system.ColumnCount = 1;
        page.SystemCount = 1;
    }
    TQVCalcPage& last = *engine.FCalcPages[1];
    TQVCalcItem& pageItem = RecordAt(last.Items, 0);
    pageItem.Item = text;
    pageItem.Flags = CalcFlag::PageItem;
    last.ItemCount = 1;
    engine.FCalcPageCount = 2;

    EXPECT_EQ(s.score.FindCalcItem(second, -1), s.ItemsOf(1, second).at(0));
    EXPECT_EQ(s.score.FindCalcItem(second, 1), s.ItemsOf(1, second).at(0));
    EXPECT_EQ(s.score.FindCalcItem(second, 0), nullptr);
    EXPECT_EQ(s.score.FindCalcItem(first, 0), s.ItemsOf(0, first).at(0));
    EXPECT_EQ(s.score.FindCalcItem(text, -1), &pageItem);
    EXPECT_EQ(s.score.FindCalcItem(text, 0), nullptr);
    // Layout items past a column's count are not shown.
    s.Record(1).ItemCount = 0;
    EXPECT_EQ(s.score.FindCalcItem(second, -1), nullptr);
}

// A score with something of everything the frame lays out.
void BuildMixedScore(LayoutScore& s) {
    s.AddPart(2, {0, 0});
    s.AddPart(1, {1});
    s.Column(0)->Data().SetU16(ColumnRec::TimeSignature, 0x0304);
    s.ColumnMark(0, itTimeSignature, 0, 0x0304);
    s.ColumnMark(1, itRepeatStart, 0);
    s.ColumnMark(2, itRepeatEnd, 384, 1);
    s.ColumnMark(3, itMultiRest, 0, 4);
    s.ColumnMark(3, itSectionEnd, 383)->Data().SetI16(MarkRec::OffsetX, -3000);
    for (int c = 0; c < s.piece->GetColumnCount(); ++c) {
        TQVMeasure* measure = s.piece->GetPart(0)->GetMeasure(c);
        for (int i = 0; i < 3; ++i) {
            TQVItem* note = CreateItem(itNote, measure);
            note->Data().SetU16(NoteRec::Position, static_cast<uint16_t>(i * 128));
            note->Data().SetU16(NoteRec::Duration, 128);
            note->Data().SetU16(NoteRec::Length, 128);
        }
    }
}

TEST(Relayout, ASecondLayoutWithNothingChangedChangesNothing) {
    LayoutScore s(5);
    BuildMixedScore(s);
    TQVScoreView view;
    view.SetScore(&s.score);
    s.Layout();
    const std::string first = qvtest::DumpLayout(*s.piece);
    TQVMemoryStream saved;
    s.score.SaveToStream(saved);

    s.score.Relayout(0, -1, -1);
    EXPECT_EQ(qvtest::DumpLayout(*s.piece), first);
    TQVMemoryStream again;
    s.score.SaveToStream(again);
    EXPECT_EQ(again.Data(), saved.Data());
    EXPECT_NE(first.find(":0 kind"), std::string::npos); // the dump holds items
}

TEST(Relayout, NeverDeletesAUsersItem) {
    LayoutScore s(2);
    s.AddPart();
    s.Column(0)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
    TQVMeasure* measure = s.piece->GetPart(0)->GetMeasure(0);
    // A note at the column's end and a text without text: late items.
    TQVItem* late = CreateItem(itNote, measure);
    late->Data().SetU16(NoteRec::Position, 512);
    late->Data().SetU16(NoteRec::Length, 128);
    CreateItem(itExpression, measure);
    s.Layout();
    s.score.Relayout(0, -1, -1);
    EXPECT_EQ(measure->GetItemCount(), 2);
    EXPECT_EQ(measure->IndexOfItem(late), 0);
}

} // namespace
