// Automatic placement: an inserted item is moved clear of what it collides
// with on its staff row, once; tuplet brackets slope along their notes.
#include "layout/anchors.h"
#include "layout/pagination.h"
#include "model/chord.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/page.h"
#include "model/rest.h"
#include "model/scoresettings.h"
#include "pagescore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace qv;

constexpr TQVViewStyle vs = TQVViewStyle::vsComposition;
constexpr uint8_t Inserted = RunFlag::AutoPlace | RunFlag::Selected;

// A page of three staff rows (top lines at 1000, 2000 and 3000, each 256
// high) with one system of one column, and layout items made by hand on
// the middle row. Rectangles are given relative to the row's top line and
// the column's tick 0 (x 400); the line distance is 64.
struct PlaceScene {
    qvtest::PageScore s{1};
    TQVPart* part = nullptr;
    TQVMeasure* measure = nullptr;
    TQVCalcPage page;
    TQVCalcSystem system;
    TQVColumnLayout column;
    PaginationContext ctx;

    PlaceScene() {
        part = s.AddPart();
        measure = part->GetMeasure(0);
        // 8 pixels to the line distance at 100 %.
        s.score.GetViewPage(0)->Data().SetExtended(PageRec::LineSpace, 254.0 * 8 / 96);
        system.Page = &page;
        system.FirstStaffRow = 0;
        system.LastStaffRow = 2;
        system.SystemScale = 100;
        system.Columns = {&column};
        system.ColumnCount = 1;
        page.StaffCount = 3;
        for (int r = 0; r < 3; ++r) {
            auto row = std::make_unique<TQVCalcStaff>();
            row->Page = &page;
            row->System = &system;
            row->Staff = part->GetStaff(0);
            row->IndexOnPage = static_cast<uint16_t>(r);
            row->Top = 1000 * (r + 1);
            row->Bottom = row->Top + 256;
            row->LineDistance = 64;
            row->Flags = 1;
            page.Staves.push_back(std::move(row));
        }
        column.System = &system;
        column.StartX = 400;
        column.EndX = 2400;
        column.Length = 512;
        for (int t = 0; t <= 512; ++t)
            column.TickX.push_back(2 * t);
        ctx.Score = &s.score;
        ctx.Page = &page;
        ctx.EffectiveViewStyle = vs;
        ctx.BottomEdge = 2900; // tenths: far below the last row
    }

    TQVCalcStaff* Row(int r) { return page.Staves[static_cast<size_t>(r)].get(); }

    TQVCalcItem& Add(TQVItem* element, TQVCalcRect rect, int row = 1, uint16_t tick = 0) {
        column.Items.push_back(std::make_unique<TQVCalcItem>());
        TQVCalcItem& item = *column.Items.back();
        column.ItemCount = static_cast<uint16_t>(column.Items.size());
        item.Owner = &column;
        item.Item = element;
        item.Row = Row(row);
        item.StaffObject = part->GetStaff(0);
        item.System = &system;
        item.Anchor = AnchorX::AtTick | AnchorY::SystemTop;
        item.Tick = tick;
        item.EndTick = tick;
        item.EndColumn = &column;
        item.SizePercent = 100;
        item.Rect = rect;
        return item;
    }
    TQVMark* Mark(uint8_t type, TQVObject* owner = nullptr) {
        return static_cast<TQVMark*>(CreateItem(type, owner ? owner : measure));
    }
    TQVNote* Note(uint16_t tick = 0, uint16_t length = 128) { return s.Note(part, 0, tick, length); }
    // A curve from a note with its end points in the second rectangle.
    TQVCalcItem& Curve(TQVLiga*& liga, TQVCalcRect ends, uint8_t flags = 0) {
        liga = static_cast<TQVLiga*>(CreateItem(itLiga, Note()));
        liga->Data().SetU8(LigaRec::Flags, flags);
        TQVCalcItem& item = Add(
            liga, {ends.Left, std::min(ends.Top, ends.Bottom), ends.Right, std::max(ends.Top, ends.Bottom)});
        item.Rect2 = ends;
        return item;
    }

    void Run() { AutoPlaceSystem(ctx, system); }
    TQVCalcRect OnPage(const TQVCalcItem& item) { return AnchoredRect(item, item.Rect, {}); }
};

// --- the collision search --------------------------------------------------------

TEST(MovePastObstacle, MovesOnlyOnARealOverlap) {
    struct Case {
        const char* name;
        TQVCalcRect box;
        bool horizontal;
        bool upward;
        uint8_t mode;
        int32_t shift; // 0: not moved
    };
    const TQVCalcRect obstacle{100, 100, 200, 200};
    const Case cases[] = {
        {"touching the top edge", {120, 40, 180, 100}, false, true, 0, 0},
        {"touching the bottom edge", {120, 200, 180, 260}, false, false, 0, 0},
        {"touching the left edge", {40, 120, 100, 180}, true, false, 0, 0},
        {"beside it", {201, 120, 260, 180}, false, true, 0, 0},
        {"one into the top", {120, 41, 180, 101}, false, true, 0, -9},
        {"inside, upwards", {120, 150, 180, 170}, false, true, 0, -78},
        {"inside, downwards", {120, 150, 180, 170}, false, false, 0, 58},
        {"to the right", {150, 120, 170, 180}, true, false, 1, 58},
        {"an end point to the left", {150, 120, 170, 180}, true, false, 2, -78},
    };
    for (const Case& c : cases) {
        TQVClearSearch search;
        search.Box = search.Start = c.box;
        search.Horizontal = c.horizontal;
        search.Upward = c.upward;
        search.Mode = c.mode;
        MovePastObstacle(search, obstacle);
        EXPECT_EQ(search.Shift, c.shift) << c.name;
        EXPECT_EQ(search.Done, c.shift == 0) << c.name;
        if (c.shift == 0) continue;
        // Moved, the box touches the obstacle's far side plus the gap, and a
        // second look at the same obstacle does not move it again.
        search.Done = true;
        MovePastObstacle(search, obstacle);
        EXPECT_TRUE(search.Done) << c.name;
        EXPECT_EQ(search.Shift, c.shift) << c.name;
    }
}

TEST(MovePastObstacle, AMoveOutOfTheRoomPutsTheBoxBackAndEndsTheSearch) {
    TQVClearSearch search;
    search.Box = search.Start = {120, 150, 180, 170};
    search.Upward = true;
    search.Upper = 80; // the move would take the top to 72
    MovePastObstacle(search, {100, 100, 200, 200});
    EXPECT_EQ(search.Shift, 0);
    EXPECT_EQ(search.Box, search.Start);
    EXPECT_TRUE(search.Done);
    EXPECT_TRUE(search.GivenUp);
}

// A dynamic inserted on top of a note goes to the side of the staff its
// centre is on, the gap clear of the note, once.
TEST(AutoPlacement, AnInsertedDynamicIsMovedClearOfANoteOnce) {
    struct Case {
        const char* name;
        TQVCalcRect head;
        TQVCalcRect dynamic;
        double scale;
        int32_t top;    // of the dynamic afterwards, on the page
        int16_t offset; // stored: the move at 100 %
    };
    const Case cases[] = {
        // Above the staff's middle (2128): moved up to 8 above the staff's
        // top line (2000), over the head in the staff.
        {"above", {0, 96, 72, 160}, {0, 60, 64, 120}, 100, 2000 - 8 - 60, -128},
        {"below", {0, 160, 72, 224}, {0, 150, 64, 250}, 100, 2224 + 8, 82},
        {"below at half scale", {0, 160, 72, 224}, {0, 150, 64, 250}, 50, 2224 + 8, 164},
    };
    for (const Case& c : cases) {
        PlaceScene scene;
        scene.system.SystemScale = c.scale;
        scene.Add(scene.Note(), c.head);
        TQVMark* dynamic = scene.Mark(itDynamic);
        dynamic->SetOffsetY(vs, 10);
        dynamic->FRunFlags = Inserted;
        TQVCalcItem& item = scene.Add(dynamic, c.dynamic);
        scene.Run();
        EXPECT_EQ(scene.OnPage(item).Top, c.top) << c.name;
        EXPECT_EQ(dynamic->GetOffsetY(vs), 10 + c.offset) << c.name;
        EXPECT_EQ(dynamic->FRunFlags, 0) << c.name;
        // Once: placed again where it was, it stays.
        item.Rect = c.dynamic;
        scene.Run();
        EXPECT_EQ(item.Rect, c.dynamic) << c.name;
        EXPECT_EQ(dynamic->GetOffsetY(vs), 10 + c.offset) << c.name;
    }
}

TEST(AutoPlacement, EveryItemsRunTimeFlagsAreClearedAndUnmarkedItemsStay) {
    PlaceScene scene;
    TQVNote* note = scene.Note();
    note->FRunFlags = RunFlag::Selected;
    scene.Add(note, {0, 96, 72, 160});
    TQVMark* dynamic = scene.Mark(itDynamic);
    scene.Add(dynamic, {0, 60, 64, 120}); // on the note, but not marked
    scene.Run();
    EXPECT_EQ(note->FRunFlags, 0);
    EXPECT_EQ(dynamic->GetOffsetY(vs), 0);
}

TEST(AutoPlacement, BreathingAndBowingMarksInsideTheStaffAreLiftedOntoItsTopLine) {
    struct Case {
        uint8_t type;
        TQVCalcRect rect;
        int32_t bottom; // on the page
    };
    const Case cases[] = {
        {itBreath, {0, 100, 40, 140}, 2000},
        {itBowDirection, {0, -20, 40, 20}, 2000},
        {itBreath, {0, -60, 40, -10}, 1990},  // above the staff already
        {itFermata, {0, 100, 40, 140}, 2140}, // other marks only move for obstacles
    };
    for (const Case& c : cases) {
        PlaceScene scene;
        TQVMark* mark = scene.Mark(c.type);
        mark->FRunFlags = Inserted;
        TQVCalcItem& item = scene.Add(mark, c.rect);
        scene.Run();
        EXPECT_EQ(scene.OnPage(item).Bottom, c.bottom) << int(c.type);
        EXPECT_EQ(mark->GetOffsetY(vs), c.bottom - 2000 - c.rect.Bottom) << int(c.type);
    }
}

// A lyric keeps clear of texts and other verses, not of its own verse.
TEST(AutoPlacement, ALyricIsPushedByAnInscriptionButNotByItsOwnVerse) {
    struct Case {
        const char* name;
        uint8_t type;
        uint8_t verse;
        bool moved;
    };
    const Case cases[] = {
        {"same verse", itLyric, 0, false},
        {"another verse", itLyric, 1, true},
        {"inscription", itExpression, 0, true},
    };
    for (const Case& c : cases) {
        PlaceScene scene;
        auto* other = static_cast<TQVLyric*>(CreateItem(c.type, scene.measure));
        other->Data().SetU8(LyricRec::Verse, c.verse);
        scene.Add(other, {0, 400, 100, 460});
        auto* lyric = static_cast<TQVLyric*>(CreateItem(itLyric, scene.measure));
        lyric->FRunFlags = Inserted;
        scene.Add(lyric, {20, 420, 90, 480});
        scene.Run();
        // Below the staff: moved down past the other text.
        EXPECT_EQ(lyric->GetOffsetY(vs), c.moved ? 460 + 8 - 420 : 0) << c.name;
        EXPECT_EQ(lyric->FRunFlags, 0) << c.name;
    }
}

// What stands above the staff keeps an inserted item out: a hairpin entered
// under a tempo text rises above the text, a chord symbol over an up-stem
// rises above the stem's end even where only its edge reaches the stem; one
// beside the stem stays.
TEST(AutoPlacement, ATempoTextAndAStemAreObstacles) {
    struct Case {
        const char* name;
        uint8_t type;        // the inserted item
        TQVCalcRect placed;  // its rectangle
        bool tempo;          // a tempo text over the staff, else an up-stem
        TQVCalcRect obstacle;
        int32_t top;         // the inserted item's top afterwards
    };
    const Case cases[] = {
        {"a hairpin under a tempo text", itDynamic, {0, -90, 300, -30}, true, {40, -150, 900, -40}, -150 - 8 - 60},
        {"a chord symbol on a stem", itChordSymbol, {0, -40, 62, 50}, false, {56, -60, 64, 100}, -60 - 8 - 90},
        {"a chord symbol beside a stem", itChordSymbol, {0, -100, 56, -10}, false, {56, -60, 64, 100}, -100},
        // Over the top line, with nothing else there: moved up past the
        // staff's lines.
        {"a chord symbol on the top line", itChordSymbol, {0, -40, 56, 50}, false, {200, -60, 208, 100}, -8 - 90},
    };
    for (const Case& c : cases) {
        PlaceScene scene;
        if (c.tempo) {
            scene.Add(scene.Mark(itTempo), c.obstacle);
        } else {
            TQVCalcItem& stem = scene.Add(scene.Note(), c.obstacle);
            stem.Kind = CalcKind::Stem;
        }
        TQVItem* element = c.type == itChordSymbol ? CreateItem(itChordSymbol, scene.measure) : scene.Mark(c.type);
        element->FRunFlags = Inserted;
        TQVCalcItem& item = scene.Add(element, c.placed);
        scene.Run();
        EXPECT_EQ(item.Rect.Top, c.top) << c.name;
    }
}

// An inserted volta rises above the chord symbols and the curve ends over
// the staff, and its right hook still reaches down to the staff.
TEST(AutoPlacement, AnInsertedVoltaRisesAboveWhatStandsOverTheStaff) {
    PlaceScene scene;
    scene.Add(CreateItem(itChordSymbol, scene.measure), {100, -60, 160, 30});
    TQVLiga* tie = nullptr;
    scene.Curve(tie, {300, 10, 500, 10}, 0x10);
    TQVMark* volta = scene.Mark(itVolta);
    volta->FRunFlags = Inserted;
    TQVCalcItem& item = scene.Add(volta, {0, 0, 1000, 0});
    scene.Run();
    // Its line and number (two line distances) over the chord symbol.
    EXPECT_EQ(item.Rect.Top, -60 - 8 - 128);
    EXPECT_EQ(item.Rect.Bottom, 0);
    EXPECT_EQ(volta->GetOffsetY(vs), -60 - 8 - 128);
    EXPECT_EQ(volta->FRunFlags, 0);
}

TEST(AutoPlacement, HiddenItemsAndItemsOfOtherRowsAreNoObstacles) {
    for (const bool hidden : {false, true}) {
        for (const int row : {0, 1, 2}) {
            PlaceScene scene;
            TQVNote* note = scene.Note();
            if (hidden) note->SetViewFlags(vs, 0x80);
            scene.Add(note, {0, 96 + 1000 * (1 - row), 72, 160 + 1000 * (1 - row)}, row);
            // A fermata: it keeps clear of notes only, not of the staff.
            TQVMark* fermata = scene.Mark(itFermata);
            fermata->FRunFlags = Inserted;
            scene.Add(fermata, {0, 60, 64, 120});
            scene.Run();
            EXPECT_EQ(fermata->GetOffsetY(vs), !hidden && row == 1 ? -32 : 0) << hidden << " " << row;
        }
    }
}

TEST(AutoPlacement, AMovePastTheNeighbouringRowsIsGivenUp) {
    struct Case {
        const char* name;
        TQVCalcRect obstacle;
        TQVCalcRect dynamic;
    };
    const Case cases[] = {
        // Up past the previous row's bottom line (1256).
        {"up", {0, -700, 72, 150}, {0, 0, 64, 60}},
        // Down past the next row's top line (3000).
        {"down", {0, 100, 72, 990}, {0, 200, 64, 260}},
    };
    for (const Case& c : cases) {
        PlaceScene scene;
        auto* frame = static_cast<TQVFrame*>(CreateItem(itChordFrame, scene.measure));
        scene.Add(frame, c.obstacle);
        TQVMark* dynamic = scene.Mark(itDynamic);
        dynamic->FRunFlags = Inserted;
        TQVCalcItem& item = scene.Add(dynamic, c.dynamic);
        scene.Run();
        EXPECT_EQ(dynamic->GetOffsetY(vs), 0) << c.name;
        EXPECT_EQ(item.Rect, c.dynamic) << c.name;
        EXPECT_EQ(dynamic->FRunFlags, 0) << c.name;
    }
}

// The room under the page's last row ends at the page's bottom edge.
TEST(AutoPlacement, TheLastRowsRoomEndsAtTheBottomEdge) {
    for (const double bottomEdge : {1150.0, 1400.0}) {
        PlaceScene scene;
        scene.ctx.BottomEdge = bottomEdge; // tenths: 3477 and 4233 eighths
        scene.Add(scene.Note(), {0, 200, 72, 500}, 2);
        TQVMark* dynamic = scene.Mark(itDynamic);
        dynamic->FRunFlags = Inserted;
        scene.Add(dynamic, {0, 300, 64, 400}, 2);
        scene.Run();
        EXPECT_EQ(dynamic->GetOffsetY(vs), bottomEdge > 1300 ? 208 : 0) << bottomEdge;
    }
}

// Stacked obstacles: the search moves past each in turn and ends, also
// with a gap that would leave the box overlapping (taken as 0).
TEST(AutoPlacement, TheSearchEndsPastAStackOfObstacles) {
    for (const int32_t gap : {8, 0, -20}) {
        PlaceScene scene;
        scene.s.score.FPlacementGap = gap;
        // 40 texts up the column, overlapping one another.
        for (int k = 0; k < 40; ++k) {
            auto* text = static_cast<TQVLyric*>(CreateItem(itExpression, scene.measure));
            scene.Add(text, {0, 100 - 20 * k, 100, 130 - 20 * k});
        }
        TQVMark* dynamic = scene.Mark(itDynamic);
        dynamic->FRunFlags = Inserted;
        TQVCalcItem& item = scene.Add(dynamic, {10, 100, 60, 130});
        scene.Run();
        // Past the highest text (top at -680), by the gap.
        const int32_t clear = std::max(gap, 0);
        EXPECT_EQ(scene.OnPage(item).Bottom, 2000 - 680 - clear) << gap;
        EXPECT_EQ(dynamic->GetOffsetY(vs), -680 - clear - 130) << gap;
    }
}

TEST(FindClearShift, KeepsItsObstacleListFromSearchToSearch) {
    PlaceScene scene;
    scene.Add(scene.Note(), {0, 96, 72, 160});
    TQVMark* fermata = scene.Mark(itFermata);
    fermata->FRunFlags = Inserted;
    TQVCalcItem& item = scene.Add(fermata, {0, 60, 64, 120});
    EXPECT_EQ(FindClearShift(scene.ctx, scene.system, item, 0, false), -32);
    const TQVCalcItem* const* list = scene.ctx.Obstacles.data();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(FindClearShift(scene.ctx, scene.system, item, 0, false), -32);
    EXPECT_EQ(scene.ctx.Obstacles.data(), list);
}

// --- curves and lines ------------------------------------------------------------

TEST(AutoPlacement, ASlurKeepsClearOfMarksButNotOfNotesOrSlurs) {
    struct Case {
        const char* name;
        uint8_t obstacle; // item type of what stands on the slur's start
        bool moved;
    };
    const Case cases[] = {
        {"note", itNote, false},
        {"rest", itRest, false},
        {"slur", itLiga, false},
        {"dynamic", itDynamic, true},
    };
    for (const Case& c : cases) {
        PlaceScene scene;
        TQVCalcRect onStart{-20, -40, 20, -10}; // round the start point (0, -20)
        switch (c.obstacle) {
        case itNote:
            scene.Add(scene.Note(), onStart);
            break;
        case itRest:
            scene.Add(CreateItem(itRest, scene.measure), onStart);
            break;
        case itLiga: {
            TQVLiga* other = nullptr;
            scene.Curve(other, {0, -20, 300, -20});
            break;
        }
        default:
            scene.Add(scene.Mark(c.obstacle), onStart);
            break;
        }
        TQVLiga* slur = nullptr;
        TQVCalcItem& item = scene.Curve(slur, {0, -20, 600, -30});
        slur->FRunFlags = Inserted;
        scene.Run();
        // An upward slur's start moves up: its box (24 round the point) to
        // 8 above the mark's top.
        const int16_t d = c.moved ? -40 - 8 - 4 : 0;
        EXPECT_EQ(slur->GetStartY(vs), d) << c.name;
        EXPECT_EQ(item.Rect2.Top, -20 + d) << c.name;
        EXPECT_EQ(slur->GetEndY(vs), 0) << c.name;
        EXPECT_EQ(slur->FRunFlags, 0) << c.name;
    }
}

TEST(AutoPlacement, ASlursEndsArePlacedApartOrTogether) {
    for (const bool level : {false, true}) {
        PlaceScene scene;
        scene.Add(scene.Mark(itFermata), {-20, -40, 20, -10}, 1, 0);  // on the start
        scene.Add(scene.Mark(itFermata), {580, -80, 620, -10}, 1, 0); // on the end
        TQVLiga* slur = nullptr;
        TQVCalcItem& item = scene.Curve(slur, {0, -20, 600, -30}, level ? 0x10 : 0);
        slur->FRunFlags = Inserted;
        scene.Run();
        EXPECT_EQ(slur->GetStartY(vs), -52);
        EXPECT_EQ(item.Rect2.Top, -72);
        // Level ends: the end moves with the start, else past its own mark.
        const int16_t end = level ? -52 : -80 - 8 - (-30 + 24);
        EXPECT_EQ(slur->GetEndY(vs), end) << level;
        EXPECT_EQ(item.Rect2.Bottom, -30 + end) << level;
        EXPECT_EQ(slur->FRunFlags, 0) << level;
    }
}

TEST(AutoPlacement, AStraightLinesEndsArePushedSideways) {
    PlaceScene scene;
    scene.Add(scene.Mark(itFermata), {-30, -40, 10, 0});  // on the start point (0, -20)
    scene.Add(scene.Mark(itFermata), {590, -40, 650, 0}); // on the end point (600, -20)
    TQVLiga* line = nullptr;
    TQVCalcItem& item = scene.Curve(line, {0, -20, 600, -20}, 0x08);
    line->FRunFlags = Inserted;
    scene.Run();
    // The start to the right of its mark, the end to the left of its own.
    EXPECT_EQ(line->GetStartX(vs), 10 + 8 + 24);
    EXPECT_EQ(line->GetEndX(vs), 590 - 8 - 24 - 600);
    EXPECT_EQ(item.Rect2.Left, 42);
    EXPECT_EQ(item.Rect2.Right, 558);
    EXPECT_EQ(line->GetStartY(vs), 0);
}

// Offsets that would leave their 16-bit fields stop at the field's end.
TEST(AutoPlacement, StoredOffsetsAreHeldToTheirFields) {
    PlaceScene scene;
    scene.system.SystemScale = 1; // a move of 32 eighths is 3200 at 100 %
    scene.Add(scene.Note(), {0, 96, 72, 160});
    TQVMark* dynamic = scene.Mark(itDynamic);
    dynamic->SetOffsetY(vs, -32000);
    dynamic->FRunFlags = Inserted;
    scene.Add(dynamic, {0, 60, 64, 120});
    scene.Run();
    EXPECT_EQ(dynamic->GetOffsetY(vs), INT16_MIN);
}

// --- tuplet brackets ---------------------------------------------------------------

// A triplet of eighths at ticks 0, 42 and 84 of the middle row. The line
// distance f is 64, stems are 21 sixths (224) long: an up-stemmed note on
// staff position p asks the bracket above it to stay at p x 32 - 16 - 224 - 64.
struct TupletScene : PlaceScene {
    TQVMark* tuplet = nullptr;
    TQVCalcItem* bracket = nullptr;
    std::vector<TQVNote*> notes;
    std::vector<TQVCalcItem*> stems;

    explicit TupletScene(std::vector<int> positions, bool above = true) {
        tuplet = Mark(itTuplet);
        tuplet->SetValue(3);
        tuplet->SetValueWord(64);
        if (!above) tuplet->SetBelow(vs);
        for (size_t k = 0; k < positions.size(); ++k) {
            const auto tick = static_cast<uint16_t>(42 * k);
            TQVNote* note = s.Note(part, 0, tick, 64);
            note->Data().SetU16(NoteRec::Length, 42);
            note->SetStemLength(vs, 21);
            note->FLine = static_cast<int16_t>(positions[k]);
            notes.push_back(note);
            Add(note, {0, positions[k] * 32 - 32, 72, positions[k] * 32 + 32}, 1, tick);
        }
        bracket = &Add(tuplet, {}, 1, 0);
        bracket->Anchor = AnchorX::TickToEndTick | AnchorY::SystemTop;
        bracket->EndTick = 128;
        bracket->Rect2 = {-32, 0, 32, 0};
    }

    // The notes beamed as group 1, with their stems as the beam's members:
    // each stem's top (up) or bottom (down) at the given y.
    void Beam(std::vector<int> ends, std::vector<bool> up) {
        measure->BeamGroups().resize(2);
        TQVCalcItem& beam = Add(notes.front(), {}, 1, 0);
        beam.Kind = CalcKind::Beam;
        for (size_t k = 0; k < notes.size(); ++k) {
            notes[k]->FBeamGroup = 1;
            if (!up[k]) notes[k]->SetStemDown(vs);
            TQVCalcItem& stem = Add(notes[k], {}, 1, notes[k]->Position());
            stem.Kind = CalcKind::Stem;
            stem.Rect = up[k] ? TQVCalcRect{64, ends[k], 72, 0} : TQVCalcRect{0, 0, 8, ends[k]};
            beam.Members.push_back(&stem);
        }
        measure->BeamGroups()[1].BeamItem = &beam;
    }
};

TEST(SlopeTupletBracket, TheBracketClearsTheNotesAndTheMiddleNotePushesItOut) {
    struct Case {
        const char* name;
        std::vector<int> positions;
        bool above;
        int32_t start, end; // the bracket line's y at its ends
    };
    const Case cases[] = {
        // Level notes: at their clearance, -176.
        {"level", {4, 4, 4}, true, -176, -176},
        // The middle note 10 steps higher lifts the line to its clearance.
        {"middle note above", {4, -6, 4}, true, -496, -496},
        // Below, stems pointing away: p x 32 - 16 + 75 + 64.
        {"level below", {4, 4, 4}, false, 251, 251},
        {"middle note below", {4, 12, 4}, false, 507, 507},
        // Rising by 10 steps: sloped no more than one line distance, the
        // start raised.
        {"steep", {10, 6, 0}, true, -262, -326},
        {"steep below", {0, 6, 10}, false, 465, 529},
    };
    for (const Case& c : cases) {
        TupletScene scene(c.positions, c.above);
        scene.Run();
        const TQVCalcItem& b = *scene.bracket;
        EXPECT_EQ(b.Rect2.Top, c.start) << c.name;
        EXPECT_EQ(b.Rect2.Bottom, c.end) << c.name;
        EXPECT_LE(std::abs(b.Rect2.Bottom - b.Rect2.Top), 64) << c.name;
        // The bracket ends at the last note; the box covers the hooks.
        EXPECT_EQ(b.EndTick, 84) << c.name;
        EXPECT_EQ(b.Rect.Bottom - b.Rect.Top, std::abs(c.end - c.start) + 32) << c.name;
        EXPECT_EQ(c.above ? b.Rect.Top : b.Rect.Bottom,
                  c.above ? std::min(c.start, c.end) : std::max(c.start, c.end))
            << c.name;
    }
}

TEST(SlopeTupletBracket, ABeamedGroupGetsABracketParallelToItsBeam) {
    struct Case {
        const char* name;
        std::vector<int> ends;
        std::vector<bool> up;
        int32_t rise; // of the bracket over its span
    };
    const Case cases[] = {
        // The beam rises 30 from the first stem's left (x 64) to the last
        // stem's right (168 + 72): 176 wide; the bracket spans 168 + 64.
        {"rising", {-100, -115, -130}, {true, true, true}, -40},
        {"falling", {-130, -115, -100}, {true, true, true}, 40},
        // The last stem down: from the first stem's top to the last
        // stem's bottom, less the beam's thickness (24 when not set), over
        // the first stem's left (64) to the last stem's right (168 + 8).
        {"mixed", {-100, -115, -46}, {true, true, false}, 62},
        // Rising 100 over 176: flattened to one line distance.
        {"steep", {-100, -150, -200}, {true, true, true}, -64},
    };
    for (const Case& c : cases) {
        TupletScene scene({4, 4, 4});
        scene.s.score.Settings().SetU16(ScoreRec::BeamEighths, 0);
        scene.Beam(c.ends, c.up);
        scene.Run();
        const TQVCalcItem& b = *scene.bracket;
        EXPECT_EQ(b.Rect2.Bottom - b.Rect2.Top, c.rise) << c.name;
    }
}

TEST(SlopeTupletBracket, ABeamWhoseEndsShareTheirXGivesALevelBracket) {
    TupletScene scene({4, 4, 4});
    scene.Beam({-100, -115, -130}, {true, true, true});
    // The group's first and last stems one above the other.
    TQVCalcItem& beam = *scene.measure->BeamGroups()[1].BeamItem;
    beam.Members.back()->Tick = 0;
    beam.Members.back()->Rect.Right = beam.Members.front()->Rect.Left;
    scene.Run();
    EXPECT_EQ(scene.bracket->Rect2.Top, scene.bracket->Rect2.Bottom);
    EXPECT_EQ(scene.bracket->Rect2.Top, -176);
}

TEST(SlopeTupletBracket, ATupletWithoutNotesKeepsItsBracket) {
    TupletScene scene({});
    scene.tuplet->SetPosition(256); // notes elsewhere in the voice stay out
    scene.s.Note(scene.part, 0, 0, 128);
    const TQVCalcItem before = *scene.bracket;
    scene.Run();
    EXPECT_EQ(scene.bracket->Rect, before.Rect);
    EXPECT_EQ(scene.bracket->Rect2, before.Rect2);
    EXPECT_EQ(scene.bracket->EndTick, before.EndTick);
}

TEST(SlopeTupletBracket, TicksPastTheColumnReadItsLastPosition) {
    TupletScene scene({4, 4, 4});
    scene.Beam({-100, -115, -130}, {true, true, true});
    // A column shorter than the group, with positions up to its length.
    scene.column.Length = 10;
    scene.column.TickX.resize(11);
    scene.column.TickX.shrink_to_fit();
    scene.Run();
    // Ticks from 10 on read x 20: the bracket spans 84, the beam 28, and
    // the rise of -90 is flattened to one line distance.
    EXPECT_EQ(scene.bracket->Rect2.Bottom - scene.bracket->Rect2.Top, -64);
}

TEST(SlopeTupletBracket, ARestAsksForRoomAboveItsOffset) {
    TupletScene scene({4});
    auto* rest = static_cast<TQVPause*>(CreateItem(itRest, scene.measure));
    rest->Data().SetU16(RestRec::Position, 84);
    rest->Data().SetU16(RestRec::Duration, 64);
    rest->Data().SetU16(RestRec::Length, 44);
    rest->SetOffsetY(vs, -100);
    scene.Run();
    // From the note's clearance to the rest's: its offset + 2f - 3f.
    EXPECT_EQ(scene.bracket->Rect2.Top, -176);
    EXPECT_EQ(scene.bracket->Rect2.Bottom, -100 + 128 - 192);
    EXPECT_EQ(scene.bracket->EndTick, 84);
}

TEST(SlopeTupletBracket, AnEndRiseMovesTheBracketsEnd) {
    TupletScene scene({4, 4, 4});
    scene.tuplet->SetExtent(vs, 20);
    scene.Run();
    EXPECT_EQ(scene.bracket->Rect2.Top, -176);
    EXPECT_EQ(scene.bracket->Rect2.Bottom, -156);
    EXPECT_EQ(scene.bracket->Rect.Top, -176);
    EXPECT_EQ(scene.bracket->Rect.Bottom, -156 + 32);
}

TEST(SlopeTupletBracket, ATupletInsideATupletIsLeftToItsOwner) {
    TupletScene scene({4, -6, 4});
    TQVMark* inner = scene.Mark(itTuplet, scene.tuplet);
    inner->SetValue(3);
    inner->SetValueWord(32);
    TQVCalcItem& item = scene.Add(inner, {1, 2, 3, 4}, 1, 0);
    item.Rect2 = {5, 6, 7, 8};
    scene.Run();
    EXPECT_EQ(item.Rect, (TQVCalcRect{1, 2, 3, 4}));
    EXPECT_EQ(item.Rect2, (TQVCalcRect{5, 6, 7, 8}));
}

// --- on a laid-out page ------------------------------------------------------------

// A score laid out whole; the staff rows that page item placement gives the
// items are given here, then the system is placed.
struct LaidOutScore {
    qvtest::PageScore s{1};
    TQVPart* part = nullptr;
    TQVMeasure* measure = nullptr;

    LaidOutScore() {
        s.PageSize(2100, 2970);
        part = s.AddPart();
        measure = part->GetMeasure(0);
        s.FourFour();
    }

    TQVCalcSystem& System() { return s.System(0, 0); }
    void Place() {
        TQVCalcPage& page = s.Page(0);
        TQVCalcSystem& system = System();
        for (size_t c = 0; c < system.ColumnCount; ++c) {
            TQVColumnLayout& column = *system.Columns[c];
            for (size_t i = 0; i < column.ItemCount; ++i) {
                TQVCalcItem& item = *column.Items[i];
                item.Row = page.Staves[system.FirstStaffRow + static_cast<size_t>(item.StaffRow)].get();
            }
        }
        PaginationContext ctx = s.Context();
        ctx.Page = &page;
        PageFrame(ctx);
        AutoPlaceSystem(ctx, system);
    }
    TQVCalcItem* ItemOf(const TQVItem* item, uint8_t kind = CalcKind::Element) {
        for (TQVCalcItem* c : s.ItemsOf(0, item))
            if (c->Kind == kind) return c;
        return nullptr;
    }
    TQVCalcRect OnPage(const TQVCalcItem& item) { return AnchoredRect(item, item.Rect, {}); }
};

TEST(AutoPlacementOnAPage, AnInsertedDynamicIsPlacedOnceAndKeepsItsPlace) {
    LaidOutScore score;
    TQVNote* note = score.s.Note(score.part, 0, 256, 128, 0x50); // under the staff
    auto* dynamic = static_cast<TQVMark*>(CreateItem(itDynamic, score.measure));
    dynamic->SetPosition(256);
    dynamic->SetValue(6);
    dynamic->SetOffsetY(vs, 280); // on the note's head
    dynamic->FRunFlags = Inserted;
    score.s.Layout();
    score.Place();
    TQVCalcItem* head = score.ItemOf(note);
    TQVCalcItem* mark = score.ItemOf(dynamic);
    ASSERT_TRUE(head && mark);
    // Under the staff's middle: moved down, the gap under the head.
    const int32_t below = score.OnPage(*head).Bottom + 8;
    EXPECT_EQ(score.OnPage(*mark).Top, below);
    const int16_t offset = dynamic->GetOffsetY(vs);
    EXPECT_GT(offset, 280);
    EXPECT_EQ(dynamic->FRunFlags, 0);

    // Laid out again, the stored offset puts it there, and it stays.
    score.s.Layout();
    score.Place();
    mark = score.ItemOf(dynamic);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(score.OnPage(*mark).Top, below);
    EXPECT_EQ(dynamic->GetOffsetY(vs), offset);
}

// Three eighths of a triplet under one beam, rising: the bracket above them
// rises along the beam, clear of it, or at most one line distance.
TEST(AutoPlacementOnAPage, ATripletUnderABeamGetsABracketAlongTheBeam) {
    for (const uint8_t step : {0, 1, 4}) {
        LaidOutScore score;
        std::vector<TQVNote*> notes;
        score.measure->BeamGroups().resize(2);
        const uint8_t pitches[3] = {0x50, 0x50, static_cast<uint8_t>(0x50 + step)};
        for (int k = 0; k < 3; ++k) {
            TQVNote* note = score.s.Note(score.part, 0, static_cast<uint16_t>(43 * k), 64, pitches[k]);
            note->Data().SetU16(NoteRec::Length, 43);
            note->FBeamGroup = 1;
            score.measure->BeamedNotes().push_back(note);
            notes.push_back(note);
        }
        score.measure->BeamGroups()[1] = {0, 2, nullptr};
        auto* tuplet = static_cast<TQVMark*>(CreateItem(itTuplet, score.measure));
        tuplet->SetValue(3);
        tuplet->SetValueWord(64);
        score.s.Layout();
        score.Place();

        TQVCalcItem* bracket = score.ItemOf(tuplet);
        TQVCalcItem* beam = score.ItemOf(notes[0], CalcKind::Beam);
        ASSERT_TRUE(bracket && beam);
        ASSERT_EQ(beam->Members.size(), 3u);
        const TQVCalcRect line = AnchoredRect(*bracket, bracket->Rect2, {});
        const TQVCalcRect first = score.OnPage(*beam->Members.front());
        const TQVCalcRect last = score.OnPage(*beam->Members.back());
        EXPECT_EQ(bracket->EndTick, 86);
        EXPECT_LT(line.Left, first.Left);
        EXPECT_GT(line.Right, last.Left);
        // Above the stems, rising as the beam does over the bracket's span,
        // no steeper than one line distance.
        EXPECT_LT(line.Top, first.Top);
        EXPECT_LT(line.Bottom, last.Top);
        const double beamSlope = static_cast<double>(last.Top - first.Top) / (last.Right - first.Left);
        const int32_t lineDistance = bracket->Row->LineDistance;
        const double parallel = beamSlope * (line.Right - line.Left);
        EXPECT_NEAR(line.Bottom - line.Top, std::max<double>(parallel, -lineDistance), 1) << int(step);
        // Level notes give a level bracket; a rise of a step is followed, one
        // of four steps flattened.
        const int32_t expected[5] = {0, 0, 0, 0, -lineDistance};
        if (step == 1) {
            EXPECT_GT(line.Bottom - line.Top, -lineDistance);
            EXPECT_LT(line.Bottom, line.Top);
        } else {
            EXPECT_EQ(line.Bottom - line.Top, expected[step]);
        }
        // The box covers the line and the hooks under it.
        EXPECT_EQ(bracket->Rect.Top, std::min(bracket->Rect2.Top, bracket->Rect2.Bottom));
        EXPECT_EQ(bracket->Rect.Bottom, std::max(bracket->Rect2.Top, bracket->Rect2.Bottom) + 32);
    }
}

} // namespace

// A dynamic entered under a staff with lyrics stays between the staff and the
// syllables: the lyric line goes down under it, on a staff drawn smaller than
// the piece as on a full-size one, and the dynamic is not pushed past the
// syllables.
TEST(AutoPlacementOnAPage, ADynamicUnderTheStaffStaysAboveTheLyrics) {
    struct Case {
        double scale;
        int16_t syllableOffset;
        int16_t dynamicOffset;
    };
    for (const Case c : {Case{100, 300, 220}, Case{70, 200, 190}, Case{70, 200, 220}}) {
        SCOPED_TRACE(testing::Message() << c.scale << " %, dynamic at " << c.dynamicOffset);
        LaidOutScore score;
        score.part->GetStaff(0)->SetScale(c.scale);
        std::vector<TQVLyric*> syllables;
        for (uint16_t t = 0; t < 512; t += 128) {
            score.s.Note(score.part, 0, t, 128, 0x62);
            auto* syllable = static_cast<TQVLyric*>(CreateItem(itLyric, score.measure));
            syllable->Data().SetU16(LyricRec::Position, t);
            syllable->Lines = {"la"};
            syllable->SetOffsetY(vs, c.syllableOffset);
            syllables.push_back(syllable);
        }
        auto* dynamic = static_cast<TQVMark*>(CreateItem(itDynamic, score.measure));
        dynamic->SetValue(6);
        dynamic->SetOffsetY(vs, c.dynamicOffset);
        dynamic->FRunFlags = Inserted;
        score.s.Layout();
        const TQVCalcItem* mark = score.ItemOf(dynamic);
        ASSERT_TRUE(mark && mark->Row);
        const TQVCalcRect box = score.OnPage(*mark);
        // Where it was entered, under the staff's middle.
        EXPECT_EQ(dynamic->GetOffsetY(vs), c.dynamicOffset);
        EXPECT_GT(box.Top, (mark->Row->Top + mark->Row->Bottom) / 2);
        for (const TQVLyric* syllable : syllables) {
            const TQVCalcItem* lyric = score.ItemOf(syllable);
            ASSERT_NE(lyric, nullptr);
            EXPECT_LE(box.Bottom, score.OnPage(*lyric).Top) << "the syllable at " << lyric->Tick;
        }
    }
}
