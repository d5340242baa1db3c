// Items that run across system breaks: ties, slurs and voltas are cut at the
// end of a system and continued at the start of the next. The spanning
// layout items are put into the column records by hand, as the column
// layout's passes list them.
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "pagescore.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace qv;
using qvtest::PageScore;

// One column per system, every system on the first page.
struct SpanScore : PageScore {
    TQVPart* part;
    std::vector<std::unique_ptr<TQVCalcItem>> items;

    explicit SpanScore(int columns, bool breaks = true) : PageScore(columns) {
        PageSize(1000, 5000);
        part = AddPart();
        Quarters(part);
        FourFour();
        for (int c = 0; breaks && c + 1 < columns; ++c)
            SystemBreak(c);
        Layout();
    }

    // A spanning layout item of an item, starting in a column at a tick and
    // ending span ticks after the column's start (for a volta: span
    // columns), listed in the columns it reaches.
    TQVCalcItem* Span(TQVItem* item, int column, uint16_t tick, uint16_t span, int lastColumn) {
        auto c = std::make_unique<TQVCalcItem>();
        c->Owner = &Record(column);
        c->Item = item;
        c->Tick = tick;
        c->Span = span;
        c->StaffObject = part->GetStaff(0);
        c->SizePercent = 100;
        c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
        c->Rect = {0, 0, 400, 0};
        c->Rect2 = {0, 40, 300, 80};
        for (int k = column; k <= lastColumn; ++k)
            Record(k).SpanningItems.push_back(c.get());
        items.push_back(std::move(c));
        return items.back().get();
    }

    // The layout items pagination made for an item in a column.
    std::vector<TQVCalcItem*> Made(int column, const TQVItem* item) {
        std::vector<TQVCalcItem*> found;
        TQVColumnLayout& record = Record(column);
        for (size_t i = record.ItemsDone; i < record.ItemCount; ++i)
            if (record.Items[i]->Item == item) found.push_back(record.Items[i].get());
        return found;
    }

    TQVLiga* Curve(uint8_t flags) {
        TQVItem* note = part->GetMeasure(0)->GetItem(part->GetMeasure(0)->GetItemCount() - 1);
        auto* liga = static_cast<TQVLiga*>(CreateItem(itLiga, note));
        liga->Data().SetU8(LigaRec::Flags, flags);
        return liga;
    }
};

TEST(SpanningItems, ATieOverASystemBreakIsDrawnInTwoPieces) {
    SpanScore s(2);
    TQVLiga* tie = s.Curve(0x10);
    // From the last quarter of column 0 to tick 128 of column 1.
    TQVCalcItem* first = s.Span(tie, 0, 384, 512 + 128, 1);
    s.Repaginate();
    ASSERT_EQ(s.Systems(0), (std::vector<std::vector<int>>{{0}, {1}}));
    EXPECT_EQ(s.Made(0, tie).size(), 0u);
    const auto pieces = s.Made(1, tie);
    ASSERT_EQ(pieces.size(), 1u);
    TQVCalcItem* second = pieces[0];
    // The first piece ends at the end of its system at its start height.
    EXPECT_EQ(first->Anchor, AnchorX::TickToEnd | AnchorY::SystemTop);
    EXPECT_EQ(first->EndColumn, &s.Record(0));
    EXPECT_EQ(first->Rect2.Bottom, first->Rect2.Top);
    EXPECT_EQ(first->Rect2.Right, 0);
    // The second starts after the signs at the next system's start (its
    // time signature and repeat bar line too) and ends at its note.
    EXPECT_EQ(second->Anchor, AnchorX::RegionsToEndTick | AnchorY::SystemTop);
    EXPECT_EQ(second->Prev, first);
    EXPECT_EQ(second->EndColumn, &s.Record(1));
    EXPECT_EQ(second->EndTick, 128);
    EXPECT_EQ(second->Rect2.Right, 300);
    EXPECT_EQ(second->Rect.Right, 300); // the box of the curve, which ends at its end point
    EXPECT_EQ(second->Rect2.Bottom, second->Rect2.Top); // a tie keeps its height
    EXPECT_EQ(tie->FirstLayoutItem, second);
}

TEST(SpanningItems, ASlurOverThreeSystemsGetsAPieceInEachLaterSystem) {
    SpanScore s(3);
    TQVLiga* slur = s.Curve(0x00);
    TQVCalcItem* first = s.Span(slur, 0, 384, 2 * 512 + 128, 2);
    s.Repaginate();
    ASSERT_EQ(s.Systems(0), (std::vector<std::vector<int>>{{0}, {1}, {2}}));
    const auto middle = s.Made(1, slur);
    const auto last = s.Made(2, slur);
    ASSERT_EQ(middle.size(), 1u);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(middle[0]->Prev, first);
    EXPECT_EQ(last[0]->Prev, middle[0]);
    EXPECT_EQ(first->EndColumn, &s.Record(0));
    EXPECT_EQ(middle[0]->EndColumn, &s.Record(1));
    EXPECT_EQ(last[0]->EndColumn, &s.Record(2));
    EXPECT_EQ(last[0]->EndTick, 128);
    // The middle piece runs one staff space below the staff (line count + 1
    // spaces) at one height; the last takes over the curve's end.
    const int32_t below = 6 * s.Context().LineDistance;
    EXPECT_EQ(middle[0]->Rect2.Top, below);
    EXPECT_EQ(middle[0]->Rect2.Bottom, below);
    EXPECT_EQ(middle[0]->Rect2.Right, 0);
    EXPECT_EQ(last[0]->Rect2.Right, 300);
    EXPECT_EQ(slur->FirstLayoutItem, last[0]);
}

// A tie between whole notes, a slur to the next measure's first note and a
// lyric extension whose melisma ends on that note all end on the bar line:
// they end at the start of the next column, where the note stands, whether
// or not a system break comes between. At the end of the piece there is no
// next column, and such an item ends at its own bar line.
TEST(SpanningItems, ItemsEndingOnTheBarLineReachTheNextMeasuresFirstNote) {
    enum Kind { Tie, Slur, Extension };
    struct Case {
        const char* name;
        Kind kind;
        int columns;
        bool broken;
    };
    const Case cases[] = {
        {"tie in one system", Tie, 2, false},
        {"tie over a system break", Tie, 2, true},
        {"slur in one system", Slur, 2, false},
        {"slur over a system break", Slur, 2, true},
        {"lyric extension in one system", Extension, 2, false},
        {"lyric extension over a system break", Extension, 2, true},
        {"tie at the end of the piece", Tie, 1, false},
        {"lyric extension at the end of the piece", Extension, 1, false},
    };
    for (const Case& c : cases) {
        SpanScore s(c.columns, c.broken);
        TQVItem* item;
        if (c.kind == Extension) {
            auto* syllable = static_cast<TQVLyric*>(CreateItem(itLyric, s.part->GetMeasure(0)));
            syllable->Data().SetU16(LyricRec::Extender, 512);
            item = syllable;
        } else {
            item = s.Curve(c.kind == Tie ? 0x10 : 0x00);
        }
        // From the first beat to the bar line, listed in the next column as
        // the column records carry it.
        TQVCalcItem* first = s.Span(item, 0, 0, 512, c.columns - 1);
        s.Repaginate();
        if (c.broken)
            ASSERT_EQ(s.Systems(0), (std::vector<std::vector<int>>{{0}, {1}})) << c.name;
        else
            ASSERT_EQ(s.Systems(0).size(), 1u) << c.name;
        if (c.columns == 1) {
            EXPECT_EQ(first->EndColumn, &s.Record(0)) << c.name;
            EXPECT_EQ(first->EndTick, 512) << c.name;
            continue;
        }
        TQVCalcItem* last = first;
        if (c.broken) {
            EXPECT_EQ(first->EndColumn, &s.Record(0)) << c.name;
            const auto pieces = s.Made(1, item);
            ASSERT_EQ(pieces.size(), 1u) << c.name;
            EXPECT_EQ(pieces[0]->Prev, first) << c.name;
            last = pieces[0];
        }
        EXPECT_EQ(last->EndColumn, &s.Record(1)) << c.name;
        EXPECT_EQ(last->EndTick, 0) << c.name;
    }
}

TEST(SpanningItems, AVoltaContinuesInTheNextSystem) {
    SpanScore s(3);
    auto* volta = static_cast<TQVMark*>(CreateItem(itVolta, s.Column(0)));
    volta->SetValue(1);
    TQVCalcItem* first = s.Span(volta, 0, 0, 2, 1); // two columns
    s.Repaginate();
    EXPECT_EQ(first->EndColumn, &s.Record(0));
    const auto pieces = s.Made(1, volta);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0]->Anchor, AnchorX::HeaderToEnd | AnchorY::SystemTop);
    EXPECT_EQ(pieces[0]->Prev, first);
    EXPECT_EQ(pieces[0]->EndColumn, &s.Record(1));
    EXPECT_EQ(pieces[0]->Rect, (TQVCalcRect{0, 0, 12, 0}));
    EXPECT_EQ(s.Made(2, volta).size(), 0u);
}

// Many ties at once, listed in the columns in a mixed order, in systems of
// two columns: ties over two system breaks, ties that end on the bar line
// (at the next measure's first note) within a system and over a break, ties
// that end inside their own measure, and ties from the system before that
// end on the last bar line of a system with no note after them. Each is
// handled once in each system, and each later piece follows the one before.
TEST(SpanningItems, ManyTiesAreEachCutOnceAtEverySystemBreak) {
    SpanScore s(6, false);
    s.PageSize(3000, 5000);
    s.SystemBreak(1);
    s.SystemBreak(3);
    s.Layout();
    enum Kind { OverTwoBreaks, ToTheBarLine, ToTheBarLineOverABreak, Inside, ToTheSystemsEnd, ToTheNextColumn };
    struct Tie {
        Kind kind;
        TQVLiga* liga;
        TQVCalcItem* first;
    };
    std::vector<Tie> ties;
    for (int k = 0; k < 400; ++k) {
        const Kind kind = static_cast<Kind>(k * 7 % 6);
        TQVLiga* liga = s.Curve(0x10);
        TQVCalcItem* first = nullptr;
        switch (kind) {
        case OverTwoBreaks: first = s.Span(liga, 0, 384, 4 * 512 + 128, 4); break;
        case ToTheBarLine: first = s.Span(liga, 0, 0, 512, 1); break;
        case ToTheBarLineOverABreak: first = s.Span(liga, 1, 0, 512, 2); break;
        case Inside: first = s.Span(liga, 0, 0, 256, 0); break;
        case ToTheSystemsEnd: first = s.Span(liga, 1, 0, 3 * 512, 3); break;
        case ToTheNextColumn: first = s.Span(liga, 2, 0, 512, 3); break;
        }
        ties.push_back({kind, liga, first});
    }
    s.Repaginate();
    ASSERT_EQ(s.Systems(0), (std::vector<std::vector<int>>{{0, 1}, {2, 3}, {4, 5}}));
    // The height of a piece that goes on into the next system.
    const int32_t goingOn = s.Made(2, ties[0].liga).at(0)->Rect2.Top;
    for (size_t k = 0; k < ties.size(); ++k) {
        SCOPED_TRACE(k);
        const Tie& t = ties[k];
        std::vector<std::vector<TQVCalcItem*>> made;
        for (int c = 0; c < 6; ++c) made.push_back(s.Made(c, t.liga));
        const auto count = [&](int c) { return made[static_cast<size_t>(c)].size(); };
        switch (t.kind) {
        case OverTwoBreaks:
            ASSERT_EQ(count(2), 1u);
            ASSERT_EQ(count(4), 1u);
            EXPECT_EQ(count(0) + count(1) + count(3) + count(5), 0u);
            EXPECT_EQ(t.first->EndColumn, &s.Record(1));
            EXPECT_EQ(made[2][0]->Prev, t.first);
            EXPECT_EQ(made[2][0]->EndColumn, &s.Record(3));
            EXPECT_EQ(made[4][0]->Prev, made[2][0]);
            EXPECT_EQ(made[4][0]->EndColumn, &s.Record(4));
            EXPECT_EQ(made[4][0]->EndTick, 128);
            EXPECT_EQ(t.liga->FirstLayoutItem, made[4][0]);
            break;
        case ToTheBarLine:
            EXPECT_EQ(count(0) + count(1) + count(2), 0u);
            EXPECT_EQ(t.first->EndColumn, &s.Record(1));
            EXPECT_EQ(t.first->EndTick, 0);
            break;
        case ToTheBarLineOverABreak:
            ASSERT_EQ(count(2), 1u);
            EXPECT_EQ(t.first->EndColumn, &s.Record(1));
            EXPECT_EQ(made[2][0]->Prev, t.first);
            EXPECT_EQ(made[2][0]->EndColumn, &s.Record(2));
            EXPECT_EQ(made[2][0]->EndTick, 0);
            break;
        case Inside:
            EXPECT_EQ(count(0) + count(1), 0u);
            EXPECT_EQ(t.first->EndColumn, &s.Record(0));
            EXPECT_EQ(t.first->EndTick, 256);
            break;
        case ToTheSystemsEnd:
            // It ends here: the piece takes the height of its end.
            ASSERT_EQ(count(2), 1u);
            EXPECT_EQ(count(3) + count(4), 0u);
            EXPECT_EQ(t.first->EndColumn, &s.Record(1));
            EXPECT_EQ(made[2][0]->Prev, t.first);
            EXPECT_EQ(made[2][0]->EndColumn, &s.Record(3));
            EXPECT_EQ(made[2][0]->EndTick, 512);
            EXPECT_NE(made[2][0]->Rect2.Top, goingOn);
            EXPECT_EQ(made[2][0]->Rect2.Bottom, made[2][0]->Rect2.Top);
            break;
        case ToTheNextColumn:
            EXPECT_EQ(count(2) + count(3), 0u);
            EXPECT_EQ(t.first->EndColumn, &s.Record(3));
            EXPECT_EQ(t.first->EndTick, 0);
            break;
        }
    }
}

TEST(SpanningItems, AnItemWithinOneSystemOnlyGetsItsEnd) {
    SpanScore s(1);
    TQVLiga* slur = s.Curve(0x00);
    TQVCalcItem* item = s.Span(slur, 0, 0, 256, 0);
    s.Repaginate();
    EXPECT_EQ(item->EndColumn, &s.Record(0));
    EXPECT_EQ(item->EndTick, 256);
    EXPECT_EQ(item->Anchor, AnchorX::AtTick | AnchorY::SystemTop);
    EXPECT_EQ(s.Made(0, slur).size(), 0u);
}

} // namespace
