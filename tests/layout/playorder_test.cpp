// The play order: the entries of a piece for repeats, voltas, jumps and
// multi-measure rests, their times and tempos, the ties carried across a
// jump, the bounds that hold against a damaged or hostile score, a whole
// relayout with repeats and voltas, and the dynamic levels after a file is
// read.
#include "editing/editing.h"
#include "layout/columntiming.h"
#include "layout/playorder.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/termdata.h"
#include "pagescore.h"
#include "passtree.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace qv;
using qvtest::LayoutTree;
using qvtest::PageScore;
using qvtest::PassTree;

// The columns of a piece's play order, in the order they play.
std::vector<int> PlayedColumns(const TQVPiece& piece) {
    std::vector<int> order;
    for (int k = 0; k < piece.FPlayEntryCount; ++k)
        order.push_back(piece.FPlayEntries[k].Column);
    return order;
}

// A piece whose column records a test fills by hand: every column lasts a
// second and shows the measure number of its index + 1.
struct OrderTree : LayoutTree {
    explicit OrderTree(int columns, int parts = 1)
        : LayoutTree(parts, std::vector<uint16_t>(static_cast<size_t>(columns), 512)) {
        for (int c = 0; c < columns; ++c) {
            Record(c)->DurationMs = 1000;
            Record(c)->MeasureNumber = static_cast<uint16_t>(c + 1);
        }
        piece->FCalcColumnCount = columns;
        piece->FPlayColumnCount = columns;
        piece->SetTempo(100);
    }

    TQVColumn* Column(int c) { return piece->GetColumn(c); }

    // A column mark in the column's list of marks.
    TQVMark* Sign(int c, uint8_t type, uint16_t value = 0) {
        TQVMark* mark = Mark(type, Column(c));
        mark->SetValueWord(value);
        if (type == itCoda) Record(c)->CodaMark = mark;
        Record(c)->Navigation.push_back(mark);
        return mark;
    }
    // A volta over one column: a number, or a list of numbers.
    TQVMark* Volta(int c, uint8_t number, const std::string& numbers = "") {
        TQVMark* mark = Sign(c, itVolta, 1);
        mark->SetValue(number);
        mark->SecondText = numbers;
        Record(c)->VoltaMark = mark;
        return mark;
    }
    // A text laid out in the column; with a go-to or end action it is one
    // of the column's marks, as the layout makes it.
    TQVLyric* Text(int c, const std::string& line, std::optional<TQVLyricAction> action = std::nullopt) {
        auto* text = static_cast<TQVLyric*>(CreateItem(itExpression, Column(c)));
        text->Lines = {line};
        text->Action = action;
        if (action) Record(c)->Navigation.push_back(text);
        Show(c, text);
        return text;
    }
    // A layout item of the column showing an item.
    TQVCalcItem* Show(int c, TQVItem* item) {
        TQVColumnLayout& r = *Record(c);
        while (r.Items.size() <= r.ItemCount)
            r.Items.push_back(std::make_unique<TQVCalcItem>());
        TQVCalcItem* shown = r.Items[r.ItemCount++].get();
        *shown = TQVCalcItem{};
        shown->Owner = &r;
        shown->Item = item;
        r.ItemsDone = r.ItemCount;
        return shown;
    }

    std::vector<int> Order() {
        Engine().ComputePlayOrder();
        return PlayedColumns(*piece);
    }
};

std::vector<int> Columns(int from, int to) {
    std::vector<int> out;
    for (int c = from; c <= to; ++c)
        out.push_back(c);
    return out;
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TQVLyricAction GoTo(uint16_t mode, int32_t number = 0, const std::string& name = "") {
    return {4, mode, number, name};
}
TQVLyricAction End(int32_t number) {
    return {5, 0, number, ""};
}

// --- the order ------------------------------------------------------------------------

TEST(PlayOrder, RepeatsVoltasJumpsAndRestsGiveTheOrder) {
    struct Case {
        const char* name;
        int columns;
        std::function<void(OrderTree&)> setup;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"repeat",
         4,
         [](OrderTree& t) { t.Sign(1, itRepeatStart), t.Sign(3, itRepeatEnd); },
         {0, 1, 2, 3, 1, 2, 3}},
        {"repeat count 2", 3, [](OrderTree& t) { t.Sign(1, itRepeatEnd, 2); }, {0, 1, 0, 1, 0, 1, 0, 1, 2}},
        {"voltas",
         3,
         [](OrderTree& t) {
             t.Volta(1, 1);
             t.Sign(1, itRepeatEnd);
             t.Volta(2, 2);
         },
         {0, 1, 0, 2}},
        {"volta of passes 1-2",
         3,
         [](OrderTree& t) {
             t.Volta(1, 0, "1-2");
             t.Sign(1, itRepeatEnd, 1);
             t.Volta(2, 3);
         },
         {0, 1, 0, 1, 0, 2}},
        {"nested repeats",
         4,
         [](OrderTree& t) {
             t.Sign(0, itRepeatStart), t.Sign(1, itRepeatStart);
             t.Sign(2, itRepeatEnd), t.Sign(3, itRepeatEnd);
         },
         {0, 1, 2, 1, 2, 3, 0, 1, 2, 1, 2, 3}},
        {"multi-measure rest",
         7,
         [](OrderTree& t) { t.Sign(5, itMultiRest, 4); },
         {0, 1, 2, 3, 4, 5, 5, 5, 5, 6}},
        {"D.C. with codas", 8,
         [](OrderTree& t) {
             t.Sign(2, itCoda), t.Sign(5, itCoda);
             t.Sign(7, itDaCapo);
         },
         Join({Columns(0, 7), {0, 1, 5, 6, 7}})},
        {"D.S. to its segno", 10, [](OrderTree& t) { t.Sign(4, itSegno), t.Sign(9, itDalSegno); },
         Join({Columns(0, 9), Columns(4, 9)})},
        {"D.S. without segno", 10, [](OrderTree& t) { t.Sign(9, itDalSegno); },
         Join({Columns(0, 9), Columns(0, 9)})},
        {"second segno",
         5,
         [](OrderTree& t) { t.Sign(1, itSegno), t.Sign(3, itSegno); },
         {0, 1, 2, 3, 1, 2, 3, 4}},
        {"end action 1", 5, [](OrderTree& t) { t.Text(2, "Fine", End(1)); }, {0, 1, 2}},
        {"end action 2 after a D.C.",
         5,
         [](OrderTree& t) {
             t.Text(2, "Fine", End(2));
             t.Sign(4, itDaCapo);
         },
         {0, 1, 2, 3, 4, 0, 1, 2}},
        {"go-to by name",
         7,
         [](OrderTree& t) {
             t.Text(1, "CODA");
             t.Text(3, "coda");
             t.Text(5, "to coda", GoTo(2, 0, "Coda"));
         },
         {0, 1, 2, 3, 4, 5, 3, 4, 5, 6}},
        {"go-to of a missing name",
         4,
         [](OrderTree& t) { t.Text(2, "jump", GoTo(2, 0, "Nowhere")); },
         {0, 1, 2, 0, 1, 2, 3}},
        {"go-to a measure",
         6,
         [](OrderTree& t) { t.Text(4, "jump", GoTo(1, 3)); },
         {0, 1, 2, 3, 4, 2, 3, 4, 5}},
        {"go-to a measure past the column",
         4,
         [](OrderTree& t) { t.Text(2, "jump", GoTo(1, 40)); },
         {0, 1, 2, 2, 3}},
        {"user symbol go-to; its end action is not followed",
         4,
         [](OrderTree& t) {
             const TQVMarkAction end{5, 0, 1, ""};
             t.Sign(1, itUserSymbol)->SetAction(&end);
             const TQVMarkAction jump{4, 0, 0, ""};
             t.Sign(2, itUserSymbol)->SetAction(&jump);
         },
         {0, 1, 2, 0, 1, 2, 3}},
        {"terms of the score's table and of a text's own",
         5,
         [](OrderTree& t) {
             t.score.SetEditing(std::make_unique<TQVEditing>(t.score));
             auto dc = std::make_unique<TQVTermData>();
             dc->SetValues(4, 0, 0);
             t.score.Terms().push_back({"D.C.", std::move(dc)});
             t.Record(3)->Navigation.push_back(t.Text(3, "d.c."));
             TQVLyric* fine = t.Text(1, "fin");
             fine->TermData = std::make_unique<TQVTermData>();
             fine->TermData->SetValues(5, 0, 2);
             t.Record(1)->Navigation.push_back(fine);
         },
         // The term's end stops the replay as a link action's would.
         {0, 1, 2, 3, 0, 1}},
        {"D.C. al Fine, both terms of the score's table",
         5,
         [](OrderTree& t) {
             t.score.SetEditing(std::make_unique<TQVEditing>(t.score));
             auto dc = std::make_unique<TQVTermData>();
             dc->SetValues(4, 0, 0);
             t.score.Terms().push_back({"D.C. al Fine", std::move(dc)});
             auto fine = std::make_unique<TQVTermData>();
             fine->SetValues(5, 0, 2);
             t.score.Terms().push_back({"Fine", std::move(fine)});
             t.Record(2)->Navigation.push_back(t.Text(2, "Fine"));
             t.Record(4)->Navigation.push_back(t.Text(4, "D.C. al Fine"));
         },
         {0, 1, 2, 3, 4, 0, 1, 2}},
        {"D.C. sign with a Fine term",
         5,
         [](OrderTree& t) {
             t.score.SetEditing(std::make_unique<TQVEditing>(t.score));
             auto fine = std::make_unique<TQVTermData>();
             fine->SetValues(5, 0, 2);
             t.score.Terms().push_back({"Fine", std::move(fine)});
             t.Record(1)->Navigation.push_back(t.Text(1, "fine"));
             t.Sign(3, itDaCapo);
         },
         {0, 1, 2, 3, 0, 1}},
        {"pass reset",
         4,
         [](OrderTree& t) {
             t.Volta(1, 1);
             t.Sign(1, itRepeatEnd);
             t.Sign(2, itPieceEnd);
             t.Volta(3, 1);
         },
         {0, 1, 0, 2, 3}},
    };
    for (const Case& c : cases) {
        OrderTree tree(c.columns);
        c.setup(tree);
        EXPECT_EQ(tree.Order(), c.order) << c.name;
    }
}

// --- times and tempos ----------------------------------------------------------------------

TEST(PlayOrder, EntriesStartWhereThePlayingBeforeEnded) {
    OrderTree tree(3);
    tree.Record(1)->DurationMs = 2000;
    tree.Sign(1, itRepeatEnd);
    tree.piece->FPlayColumnCount = 2; // column 2 is laid out but not played
    EXPECT_EQ(tree.Order(), (std::vector<int>{0, 1, 0, 1}));
    std::vector<double> starts;
    for (int k = 0; k < 4; ++k)
        starts.push_back(tree.piece->FPlayEntries[k].StartTime);
    EXPECT_EQ(starts, (std::vector<double>{0, 1000, 3000, 4000}));
    EXPECT_EQ(tree.score.FPlayTime, 6000);
    EXPECT_EQ(tree.Record(0)->StartTime, 0);
    EXPECT_EQ(tree.Record(1)->StartTime, 1000);
    EXPECT_EQ(tree.Record(2)->StartTime, 6000);
    // The pass in force: 1 after the repeat.
    EXPECT_EQ(tree.piece->FPlayEntries[2].Pass, 1);

    // A separate piece starts at the score's time and keeps it; the next
    // piece goes on from there.
    for (bool separate : {true, false}) {
        auto* next = new TQVPiece(&tree.score);
        next->SetSeparate(separate);
        auto record = std::make_unique<TQVColumnLayout>();
        record->DurationMs = 500;
        next->ColumnLayouts().push_back(std::move(record));
        next->FCalcColumnCount = next->FPlayColumnCount = 1;
    }
    tree.Engine().ComputePlayOrder();
    const TQVPiece& separate = *tree.score.GetPiece(1);
    const TQVPiece& after = *tree.score.GetPiece(2);
    EXPECT_EQ(separate.FPlayEntries[0].StartTime, 6000);
    EXPECT_EQ(separate.FStartTime, 6500);
    EXPECT_EQ(after.FPlayEntries[0].StartTime, 6000);
    EXPECT_EQ(tree.score.FPlayTime, 6500);
}

// Tempo entries as the column layout leaves them: a metronome mark, or a
// tempo term (its value + 100, relative or absolute).
void TempoMarkEntry(OrderTree& tree, int c, uint8_t kind, uint16_t count, int dots) {
    TQVMark* mark = tree.Mark(itTempo, tree.Column(c), 0, kind);
    mark->SetValueWord(count);
    mark->Data().SetU8(MarkRec::ViewFlags, static_cast<uint8_t>(dots << 4));
    auto entry = tree.Record(c)->TakePositionEntry();
    entry->Item = mark;
    tree.Record(c)->Positions.push_back(std::move(entry));
    tree.Record(c)->PlayFlags |= ColumnPlayFlag::TempoChanges;
}
void TempoTermEntry(OrderTree& tree, int c, int value, bool relative) {
    auto entry = tree.Record(c)->TakePositionEntry();
    entry->Item = tree.Text(c, "tempo");
    entry->Kind = PositionKind::Tempo;
    entry->Value = static_cast<uint16_t>(static_cast<int16_t>(value + 100));
    entry->Extra = relative ? 1 : 0;
    tree.Record(c)->Positions.push_back(std::move(entry));
    tree.Record(c)->PlayFlags |= ColumnPlayFlag::TempoChanges;
}

TEST(PlayOrder, TheFirstEntryOfAReplayCarriesTheTempoInForce) {
    struct Case {
        const char* name;
        std::function<void(OrderTree&)> tempo; // in column 1, whose first entry the replay takes
        uint16_t expected;
    };
    const Case cases[] = {
        {"the piece's tempo", [](OrderTree&) {}, 100},
        {"dotted quarter = 60", [](OrderTree& t) { TempoMarkEntry(t, 1, 2, 60, 1); }, 90},
        {"half = 30", [](OrderTree& t) { TempoMarkEntry(t, 1, 1, 30, 0); }, 60},
        {"quarter = 60, two dots", [](OrderTree& t) { TempoMarkEntry(t, 1, 2, 60, 2); }, 105},
        {"quarter = 60, three dots", [](OrderTree& t) { TempoMarkEntry(t, 1, 2, 60, 3); }, 112},
        {"quarter = 0", [](OrderTree& t) { TempoMarkEntry(t, 1, 2, 0, 0); }, 1},
        {"an absolute term", [](OrderTree& t) { TempoTermEntry(t, 1, 50, false); }, 50},
        {"a relative term", [](OrderTree& t) { TempoTermEntry(t, 1, -20, true); }, 80},
        {"a relative term below 1", [](OrderTree& t) { TempoTermEntry(t, 1, -300, true); }, 1},
        {"mark, then term",
         [](OrderTree& t) {
             TempoMarkEntry(t, 0, 2, 60, 1);
             TempoTermEntry(t, 1, 30, true);
         },
         120},
        {"a later column's tempo does not count", [](OrderTree& t) { TempoMarkEntry(t, 2, 2, 200, 0); }, 100},
    };
    for (const Case& c : cases) {
        OrderTree tree(3);
        c.tempo(tree);
        tree.Sign(1, itRepeatStart);
        tree.Sign(2, itRepeatEnd);
        ASSERT_EQ(tree.Order(), (std::vector<int>{0, 1, 2, 1, 2})) << c.name;
        std::vector<uint16_t> tempos;
        for (int k = 0; k < 5; ++k)
            tempos.push_back(tree.piece->FPlayEntries[k].Tempo);
        EXPECT_EQ(tempos, (std::vector<uint16_t>{0, 0, 0, c.expected, 0})) << c.name;
    }
}

TEST(PlayOrder, ReusedEntriesAreClearedWhenAppended) {
    OrderTree tree(3);
    TQVMark* repeat = tree.Sign(1, itRepeatEnd);
    ASSERT_EQ(tree.Order(), (std::vector<int>{0, 1, 0, 1, 2}));
    ASSERT_NE(tree.piece->FPlayEntries[2].Tempo, 0);
    for (TQVPlayEntry& entry : tree.piece->FPlayEntries)
        entry.Playback1 = entry.Playback2 = 7;
    tree.Record(1)->Navigation.clear();
    EXPECT_EQ(tree.Order(), (std::vector<int>{0, 1, 2}));
    for (int k = 0; k < 3; ++k) {
        const TQVPlayEntry& entry = tree.piece->FPlayEntries[k];
        EXPECT_EQ(entry.Tempo, 0) << k;
        EXPECT_EQ(entry.Playback1 | entry.Playback2, 0) << k;
    }
    EXPECT_EQ(tree.piece->FPlayEntries.size(), 5u); // the list only grows
    (void)repeat;
}

// The column layout counts the dots of a metronome mark as the play order
// does: a column's time and the tempo of a replay agree.
TEST(PlayOrder, TheColumnLayoutCountsDottedBeatsAsThePlayOrderDoes) {
    PassTree tree(1, {512, 512});
    TQVMark* dotted = tree.Mark(itTempo, tree.Column(0), 0, 2); // a dotted quarter = 60
    dotted->SetValueWord(60);
    dotted->Data().SetU8(MarkRec::ViewFlags, 0x10);
    TQVMark* inMeasure = tree.Mark(itTempo, tree.Measure(0, 1), 0, 1); // a double-dotted half = 40
    inMeasure->SetValueWord(40);
    inMeasure->Data().SetU8(MarkRec::ViewFlags, 0x20);
    tree.LayoutColumn(0);
    tree.LayoutColumn(1);
    EXPECT_EQ(tree.Record(0)->Tempo, 90);
    EXPECT_DOUBLE_EQ(tree.Record(0)->TickMs, TickMsAt(90));
    EXPECT_EQ(tree.Record(1)->Tempo, 140);

    tree.piece->FCalcColumnCount = tree.piece->FPlayColumnCount = 2;
    tree.Record(1)->Navigation.push_back(tree.Mark(itRepeatEnd, tree.Column(1)));
    tree.Engine().ComputePlayOrder();
    ASSERT_EQ(tree.piece->FPlayEntryCount, 4);
    EXPECT_EQ(tree.piece->FPlayEntries[2].Tempo, 90);
}

// --- ties across a jump -------------------------------------------------------------------

// A tie from the last note of column 3 to the note at the start of column 0,
// played after a D.C.; column 0 stands in a system.
struct TieTree : OrderTree {
    TQVNote* start = nullptr;
    TQVLiga* tie = nullptr;
    TQVCalcItem* tieItem = nullptr;
    TQVNote* target = nullptr;
    TQVMark* jump = nullptr;
    TQVCalcPage page;
    TQVCalcSystem system;

    TieTree() : OrderTree(4, 2) {
        start = Note(Measure(0, 3), 384, 0x00, 0, 128);
        start->Data().SetU8(NoteRec::Pitch, 0x45);
        start->FTieLink = 7;
        tie = static_cast<TQVLiga*>(CreateItem(itLiga, start));
        tieItem = Show(3, tie);
        tieItem->Rect2 = {10, 40, 30, 44};
        tieItem->Rect = {4, 30, 36, 50};
        tieItem->Flags = CalcFlag::StaffUnits;
        Record(3)->PendingTies.push_back(tieItem);
        target = Note(Measure(0, 0), 0, 0x00, 0, 128);
        target->Data().SetU8(NoteRec::Pitch, 0x45);
        Show(0, target);
        jump = Sign(3, itDaCapo);
        // The system of column 0 holds the page's rows 1 and 2, the tie's
        // staff the second of them.
        for (int r = 0; r < 3; ++r)
            page.Staves.push_back(std::make_unique<TQVCalcStaff>());
        page.StaffCount = 3;
        page.Staves[1]->Staff = parts[1]->GetStaff(0);
        page.Staves[2]->Staff = parts[0]->GetStaff(0);
        system.Page = &page;
        system.FirstStaffRow = 1;
        system.LastStaffRow = 2;
        Record(0)->System = &system;
    }
    std::vector<TQVCalcItem*> Continuations(int c) {
        std::vector<TQVCalcItem*> found;
        for (size_t i = 0; i < Record(c)->ItemCount; ++i)
            if (Record(c)->Items[i]->Flags & CalcFlag::PlayOrderItem)
                found.push_back(Record(c)->Items[i].get());
        return found;
    }
};

TEST(PlayOrderTies, ATieIsCarriedOverADaCapo) {
    TieTree tree;
    const uint16_t items = tree.Record(0)->ItemCount;
    for (int pass = 0; pass < 2; ++pass) { // the second pass takes back what the first made
        ASSERT_EQ(tree.Order(), Join({Columns(0, 3), Columns(0, 3)}));
        EXPECT_TRUE(tree.target->FPlayFlags & 0x80);
        EXPECT_EQ(tree.target->FTieLink, 7);
        const auto made = tree.Continuations(0);
        ASSERT_EQ(made.size(), 1u) << pass;
        const TQVCalcItem& c = *made[0];
        EXPECT_EQ(tree.Record(0)->ItemCount, items + 1);
        EXPECT_EQ(c.Item, tree.tie);
        EXPECT_EQ(c.Prev, tree.tieItem);
        EXPECT_EQ(c.Owner, tree.Record(0));
        EXPECT_EQ(c.Anchor, 0x0C01);
        EXPECT_EQ(c.Kind, CalcKind::Element);
        // On the row of its own staff, not on the system's first.
        EXPECT_EQ(c.Row, tree.page.Staves[2].get());
        EXPECT_EQ(c.StaffObject, tree.parts[0]->GetStaff(0));
        EXPECT_EQ(c.StaffRow, 1);
        EXPECT_TRUE(c.Flags & CalcFlag::StaffUnits);
        EXPECT_EQ(c.Rect2, (TQVCalcRect{0, 44, 30, 44}));
        EXPECT_EQ(c.Rect, (TQVCalcRect{-6, 30, 36, 50}));
        EXPECT_EQ(tree.tie->FirstLayoutItem, &c);
    }
    // Without the jump the continuation and the tie into the note are gone.
    tree.Record(3)->Navigation.clear();
    tree.Order();
    EXPECT_FALSE(tree.target->FPlayFlags & 0x80);
    EXPECT_TRUE(tree.Continuations(0).empty());
    EXPECT_EQ(tree.Record(0)->ItemCount, items);
    EXPECT_EQ(tree.tie->FirstLayoutItem, nullptr); // as before the first pass
}

TEST(PlayOrderTies, OnlyTheSameVoiceAndPitchEndingAtTheColumnsEndContinues) {
    struct Case {
        const char* name;
        std::function<void(TieTree&)> change;
        bool tied;
    };
    const Case cases[] = {
        {"as made", [](TieTree&) {}, true},
        {"another voice", [](TieTree& t) { t.target->Data().SetU8(NoteRec::VoiceCode, 0x01); }, false},
        {"another pitch", [](TieTree& t) { t.target->Data().SetU8(NoteRec::Pitch, 0x46); }, false},
        {"another octave", [](TieTree& t) { t.target->Data().SetU8(NoteRec::Pitch, 0x55); }, false},
        {"a tie that ends before the column's end", [](TieTree& t) { t.start->SetPosition(256); }, false},
        {"a start note whose tie is not carried", [](TieTree& t) { t.start->FPlayFlags |= 0x08; }, false},
        {"a note after the measure's start", [](TieTree& t) { t.target->SetPosition(128); }, false},
        {"another part",
         [](TieTree& t) {
             TQVNote* other = t.Note(t.Measure(1, 0), 0, 0x00, 0, 128);
             other->Data().SetU8(NoteRec::Pitch, 0x45);
             t.Record(0)->Items[t.Record(0)->ItemCount - 1]->Item = other;
             t.target = other;
         },
         false},
        {"another string",
         [](TieTree& t) {
             t.target->Data().SetU8(NoteRec::TabString, 2);
             t.start->Data().SetU8(NoteRec::TabString, 3);
         },
         false},
        {"the same string",
         [](TieTree& t) {
             t.target->Data().SetU8(NoteRec::TabString, 2);
             t.start->Data().SetU8(NoteRec::TabString, 2);
         },
         true},
        {"a note without string", [](TieTree& t) { t.start->Data().SetU8(NoteRec::TabString, 3); }, true},
    };
    for (const Case& c : cases) {
        TieTree tree;
        c.change(tree);
        tree.Order();
        EXPECT_EQ((tree.target->FPlayFlags & 0x80) != 0, c.tied) << c.name;
        EXPECT_EQ(tree.Continuations(0).size(), c.tied ? 1u : 0u) << c.name;
    }
}

// A column of many ties in two parts and two voices, each pitch more than
// once: every note at the next column's start continues the first tie of
// its part, voice and pitch that ends at the bar line and is carried, in the
// order the column lists them.
TEST(PlayOrderTies, EachNoteContinuesTheFirstTieOfItsPartVoiceAndPitch) {
    OrderTree tree(2, 2);
    struct Start {
        int part;
        uint8_t voice;
        uint8_t pitch;
        uint16_t tick;  // 384 ends at the bar line
        bool carried;
    };
    std::vector<Start> starts;
    for (int k = 0; k < 240; ++k) {
        const uint8_t pitch = static_cast<uint8_t>((3 + k % 5) << 4 | k % 7);
        starts.push_back({k % 2, static_cast<uint8_t>(k / 2 % 2), pitch, k % 11 == 3 ? uint16_t{256} : uint16_t{384},
                          k % 13 != 5});
    }
    std::vector<const TQVNote*> startNotes;
    for (size_t k = 0; k < starts.size(); ++k) {
        const Start& s = starts[k];
        TQVNote* note = tree.Note(tree.Measure(s.part, 0), s.tick, s.voice, 0, 128);
        note->Data().SetU8(NoteRec::Pitch, s.pitch);
        note->FTieLink = static_cast<uint8_t>(k % 250 + 1);
        if (!s.carried) note->FPlayFlags |= 0x08;
        tree.Record(0)->PendingTies.push_back(tree.Show(0, CreateItem(itLiga, note)));
        startNotes.push_back(note);
    }
    // One note for each part, voice and pitch at the start of column 1.
    struct Target {
        TQVNote* note;
        int expected; // the start it continues, -1 none
    };
    std::vector<Target> targets;
    for (int part = 0; part < 2; ++part) {
        for (uint8_t voice = 0; voice < 2; ++voice) {
            for (int octave = 3; octave < 8; ++octave) {
                for (int step = 0; step < 7; ++step) {
                    const auto pitch = static_cast<uint8_t>(octave << 4 | step);
                    TQVNote* note = tree.Note(tree.Measure(part, 1), 0, voice, 0, 128);
                    note->Data().SetU8(NoteRec::Pitch, pitch);
                    tree.Show(1, note);
                    int expected = -1;
                    for (size_t k = 0; k < starts.size() && expected < 0; ++k)
                        if (starts[k].part == part && starts[k].voice == voice && starts[k].pitch == pitch &&
                            starts[k].tick == 384 && starts[k].carried)
                            expected = static_cast<int>(k);
                    targets.push_back({note, expected});
                }
            }
        }
    }
    tree.Order();
    int tied = 0;
    for (const Target& t : targets) {
        const uint8_t pitch = t.note->Data().U8(NoteRec::Pitch);
        SCOPED_TRACE(::testing::Message() << "pitch " << int(pitch) << " voice " << int(t.note->VoiceCode()));
        EXPECT_EQ((t.note->FPlayFlags & 0x80) != 0, t.expected >= 0);
        if (t.expected < 0) continue;
        EXPECT_EQ(t.note->FTieLink, startNotes[static_cast<size_t>(t.expected)]->FTieLink);
        ++tied;
    }
    EXPECT_GT(tied, 100);
}

TEST(PlayOrderTies, NeighboursAndColumnsOutsideASystemGetNoContinuation) {
    // Column 0's tie into column 1, played one after the other.
    TieTree tree;
    tree.Record(3)->Navigation.clear();
    TQVNote* start = tree.Note(tree.Measure(0, 0), 384, 0x00, 0, 128);
    TQVCalcItem* tie = tree.Show(0, CreateItem(itLiga, start));
    tree.Record(0)->PendingTies.push_back(tie);
    TQVNote* next = tree.Note(tree.Measure(0, 1), 0, 0x00, 0, 128);
    tree.Show(1, next);
    tree.Record(1)->System = &tree.system;
    tree.Order();
    EXPECT_TRUE(next->FPlayFlags & 0x80);
    EXPECT_TRUE(tree.Continuations(1).empty());

    // The D.C. target outside any system: tied, but nothing to draw.
    TieTree outside;
    outside.Record(0)->System = nullptr;
    outside.Order();
    EXPECT_TRUE(outside.target->FPlayFlags & 0x80);
    EXPECT_TRUE(outside.Continuations(0).empty());
}

// A note at a column's start is tied from the column before only by the play
// order: a tie its layout found earlier, when the note stood later in the
// measure, does not stay with it.
TEST(PlayOrderTies, ANoteMovedToTheColumnsStartKeepsNoEarlierTie) {
    PassTree tree(1, {512, 512});
    TQVNote* start = tree.PitchNote(tree.Measure(0, 1), 0x45, 128, 128);
    auto* tie = static_cast<TQVLiga*>(CreateItem(itLiga, start));
    tie->Data().SetU8(LigaRec::Flags, 0x10);
    TQVNote* end = tree.PitchNote(tree.Measure(0, 1), 0x45, 256, 128);
    tree.LayoutColumn(1);
    ASSERT_TRUE(end->FTiedIn);
    ASSERT_TRUE(end->FPlayFlags & 0x80);
    delete tie;
    end->SetPosition(0);
    tree.LayoutColumn(1);
    EXPECT_EQ(end->FTiedIn, nullptr);
    EXPECT_FALSE(end->FPlayFlags & 0x80);
}

// --- bounds ---------------------------------------------------------------------------------

TEST(PlayOrderBounds, CountsFromAFileAreClamped) {
    OrderTree repeat(2);
    repeat.Sign(1, itRepeatEnd, 0xFFFF);
    EXPECT_EQ(repeat.Order().size(), size_t{2 + 2 * (PlayOrderLimit::MaxRepeatCount + 1)});

    OrderTree rest(2);
    rest.Sign(1, itMultiRest, 0xFFFF);
    EXPECT_EQ(rest.Order().size(), size_t{1 + PlayOrderLimit::MaxRestCount});
    OrderTree none(2);
    none.Sign(1, itMultiRest, 0);
    EXPECT_EQ(none.Order(), (std::vector<int>{0, 1}));
}

// Repeats that replay one another inside their replays: the entries stop at
// the ceiling, the piece stops, and the pieces after it get nothing.
TEST(PlayOrderBounds, RepeatsReplayingEachOtherStopAtTheCeiling) {
    OrderTree tree(40);
    for (int c = 0; c < 40; ++c) {
        tree.Record(c)->DurationMs = 1;
        tree.Sign(c, itRepeatEnd, 0xFFFF);
    }
    auto* next = new TQVPiece(&tree.score);
    next->ColumnLayouts().push_back(std::make_unique<TQVColumnLayout>());
    next->FCalcColumnCount = next->FPlayColumnCount = 1;
    tree.Engine().ComputePlayOrder();
    EXPECT_EQ(tree.piece->FPlayEntryCount, PlayOrderLimit::MaxEntries);
    EXPECT_EQ(next->FPlayEntryCount, 0);
    EXPECT_EQ(tree.score.FPlayTime, PlayOrderLimit::MaxEntries);
}

// Replays of columns that no pass plays append nothing: the columns walked
// end them.
TEST(PlayOrderBounds, ReplaysThatAppendNothingStopAtTheCeiling) {
    OrderTree tree(40);
    for (int c = 0; c < 40; ++c) {
        tree.Volta(c, 0);
        tree.Sign(c, itRepeatEnd, 0xFFFF);
    }
    EXPECT_TRUE(tree.Order().empty());
}

TEST(PlayOrderBounds, ThePlayTimeHasACeiling) {
    OrderTree tree(4);
    tree.Record(0)->DurationMs = std::numeric_limits<double>::quiet_NaN();
    tree.Record(1)->DurationMs = -5;
    tree.Record(2)->DurationMs = 0.6 * PlayOrderLimit::MaxTimeMs;
    tree.Record(3)->DurationMs = 0.6 * PlayOrderLimit::MaxTimeMs;
    tree.Sign(3, itDaCapo);
    EXPECT_EQ(tree.Order(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(tree.piece->FPlayEntries[2].StartTime, 0); // the damaged times count as 0
    EXPECT_TRUE(std::isfinite(tree.score.FPlayTime));
}

TEST(PlayOrderBounds, MissingColumnRecordsAreSkipped) {
    OrderTree tree(4);
    tree.Sign(3, itDaCapo);
    tree.Sign(2, itSegno);
    tree.piece->ColumnLayouts()[1].reset();
    tree.piece->FPlayColumnCount = 9;
    tree.piece->FCalcColumnCount = 12;
    EXPECT_EQ(tree.Order(), (std::vector<int>{0, 2, 3, 0, 2, 3}));
}

// --- a whole relayout ---------------------------------------------------------------------

// Four measures of quarters: a repeat from measure 2 with a first ending
// over measure 3 and a second over measure 4.
TEST(PlayOrderRelayout, ALaidOutScoreWithRepeatsAndVoltasPlaysInOrder) {
    PageScore s(4);
    s.Quarters(s.AddPart());
    s.FourFour();
    s.piece->SetTempo(120);
    s.ColumnMark(1, itRepeatStart, 0);
    s.ColumnMark(2, itRepeatEnd, 512);
    s.ColumnMark(2, itVolta, 0, 1)->SetValue(1);
    s.ColumnMark(3, itVolta, 0, 1)->SetValue(2);
    for (int layout = 0; layout < 2; ++layout) {
        s.Layout();
        const TQVPiece& piece = *s.piece;
        const std::vector<int> order = PlayedColumns(piece);
        ASSERT_EQ(order, (std::vector<int>{0, 1, 2, 1, 3})) << layout;
        double time = 0;
        for (int k = 0; k < piece.FPlayEntryCount; ++k) {
            const TQVPlayEntry& entry = piece.FPlayEntries[k];
            EXPECT_DOUBLE_EQ(entry.StartTime, time) << k;
            EXPECT_EQ(entry.Tempo, k == 3 ? 120 : 0) << k;
            time += s.Record(entry.Column).DurationMs;
        }
        EXPECT_DOUBLE_EQ(s.Record(0).DurationMs, 2000);
        EXPECT_DOUBLE_EQ(s.score.FPlayTime, 10000);
        for (int c = 0; c < 4; ++c)
            EXPECT_DOUBLE_EQ(s.Record(c).StartTime, c == 3 ? 8000 : 2000 * c) << c;
    }
}

// A first ending over two measures (1 and 2) whose second holds the repeat
// end, a second ending over measure 3: both measures of the first ending
// play in the first pass only.
TEST(PlayOrderRelayout, AnEndingOverSeveralMeasuresHoldsEachOfThem) {
    PageScore s(5);
    s.Quarters(s.AddPart());
    s.FourFour();
    s.ColumnMark(2, itRepeatEnd, 512);
    s.ColumnMark(1, itVolta, 0, 2)->SetValue(1);
    s.ColumnMark(3, itVolta, 0, 1)->SetValue(2);
    for (int layout = 0; layout < 2; ++layout) {
        s.Layout();
        const TQVPiece& piece = *s.piece;
        const std::vector<int> order = PlayedColumns(piece);
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 3, 4})) << layout;
    }
}

// A tie from the last note into the first after a D.C., laid out whole: the
// continuation item stands in the first column's system once, however
// often the score is laid out, also from the D.C.'s page on (the first
// column, on the page before, keeps its records).
TEST(PlayOrderRelayout, ATieOverADaCapoGetsOneContinuation) {
    PageScore s(3);
    TQVPart* part = s.AddPart();
    s.Quarters(part);
    s.FourFour();
    s.PageBreak(0);
    TQVMark* jump = s.ColumnMark(2, itDaCapo, 512);
    TQVNote* last =
        static_cast<TQVNote*>(part->GetMeasure(2)->GetItem(part->GetMeasure(2)->GetItemCount() - 1));
    auto* tie = static_cast<TQVLiga*>(CreateItem(itLiga, last));
    tie->Data().SetU8(LigaRec::Flags, 0x10);
    for (int layout = 0; layout < 3; ++layout) {
        s.Layout(layout == 0 ? 0 : 1);
        ASSERT_EQ(s.PageCount(), 2);
        const auto made =
            s.Items(0, [](const TQVCalcItem& i) { return (i.Flags & CalcFlag::PlayOrderItem) != 0; });
        ASSERT_EQ(made.size(), 1u) << layout;
        EXPECT_EQ(made[0]->Item, tie);
        EXPECT_TRUE(made[0]->Row);
        const auto* first = static_cast<const TQVNote*>(part->GetMeasure(0)->GetItem(0));
        EXPECT_TRUE(first->FPlayFlags & 0x80);
    }
    // The D.C. taken away on its page: the first page keeps nothing of it.
    delete jump;
    s.Layout(1);
    EXPECT_TRUE(
        s.Items(0, [](const TQVCalcItem& i) { return (i.Flags & CalcFlag::PlayOrderItem) != 0; }).empty());
    EXPECT_FALSE(static_cast<const TQVNote*>(part->GetMeasure(0)->GetItem(0))->FPlayFlags & 0x80);
    EXPECT_EQ(tie->FirstLayoutItem, nullptr); // as the tie's layout left it
}

// A tie in the lower of two parts, carried over a D.C., continues on its own
// staff's row of the first column's system.
TEST(PlayOrderRelayout, ATieOverADaCapoContinuesOnItsOwnStaff) {
    PageScore s(3);
    TQVPart* upper = s.AddPart();
    TQVPart* lower = s.AddPart();
    s.Quarters(upper);
    s.Quarters(lower);
    s.FourFour();
    s.ColumnMark(2, itDaCapo, 512);
    TQVNote* last =
        static_cast<TQVNote*>(lower->GetMeasure(2)->GetItem(lower->GetMeasure(2)->GetItemCount() - 1));
    auto* tie = static_cast<TQVLiga*>(CreateItem(itLiga, last));
    tie->Data().SetU8(LigaRec::Flags, 0x10);
    s.Layout(0);
    const auto made =
        s.Items(0, [](const TQVCalcItem& i) { return (i.Flags & CalcFlag::PlayOrderItem) != 0; });
    ASSERT_EQ(made.size(), 1u);
    ASSERT_TRUE(made[0]->Row);
    EXPECT_EQ(made[0]->Row->Staff, lower->GetStaff(0));
    EXPECT_EQ(made[0]->StaffObject, lower->GetStaff(0));
    EXPECT_EQ(made[0]->StaffRow, 1);
}

// --- a layout from a later page ---------------------------------------------------------------

// All that the play order gives: the entries, the times, the columns' start
// times, the notes' carried ties and the tie continuations it added.
struct TPlayResult {
    std::vector<std::tuple<int, double, int, int>> Entries; // column, start, tempo, pass
    std::vector<double> ColumnStarts;
    std::vector<std::pair<int, int>> Notes; // play flags, tie link
    std::vector<int> Continuations;         // per column
    double PlayTime = 0;
    bool operator==(const TPlayResult&) const = default;
};

TPlayResult PlayResult(PageScore& s) {
    TPlayResult r;
    const TQVPiece& piece = *s.piece;
    for (int k = 0; k < piece.FPlayEntryCount; ++k) {
        const TQVPlayEntry& e = piece.FPlayEntries[static_cast<size_t>(k)];
        r.Entries.emplace_back(e.Column, e.StartTime, e.Tempo, e.Pass);
    }
    for (int c = 0; c < piece.FCalcColumnCount; ++c) {
        r.ColumnStarts.push_back(s.Record(c).StartTime);
        r.Continuations.push_back(static_cast<int>(
            s.Items(c, [](const TQVCalcItem& i) { return (i.Flags & CalcFlag::PlayOrderItem) != 0; }).size()));
    }
    for (int p = 0; p < piece.GetPartCount(); ++p)
        for (int m = 0; m < piece.GetPart(p)->GetMeasureCount(); ++m)
            for (TQVItem* item : piece.GetPart(p)->GetMeasure(m)->Items())
                if (const auto* note = dynamic_cast<const TQVNote*>(item))
                    r.Notes.emplace_back(note->FPlayFlags, note->FTieLink);
    r.PlayTime = s.score.FPlayTime;
    return r;
}

// Six measures on three pages, every last note tied into the next measure,
// laid out whole, then edited on the last page and laid out from there: the
// order after that layout is the one a whole new order gives. A new pitch
// leaves it as it was; a tempo mark, a repeat and a jump change it.
TEST(PlayOrderRelayout, ALayoutFromALaterPageGivesTheWholeOrder) {
    struct Case {
        std::string Name;
        std::function<void(PageScore&, TQVPart*)> Edit;
        bool Changes;
    };
    const std::vector<Case> cases = {
        {"a new pitch",
         [](PageScore&, TQVPart* part) { part->GetMeasure(4)->GetItem(1)->Data().SetU8(NoteRec::Pitch, 0x53); },
         false},
        {"a tempo mark",
         [](PageScore&, TQVPart* part) {
             auto* tempo = static_cast<TQVMark*>(CreateItem(itTempo, part->GetMeasure(4)));
             tempo->SetPosition(0);
             tempo->SetValue(2);
             tempo->SetValueWord(60);
         },
         true},
        {"a repeat end", [](PageScore& s, TQVPart*) { s.ColumnMark(4, itRepeatEnd, 512); }, true},
        {"a D.C.", [](PageScore& s, TQVPart*) { s.ColumnMark(5, itDaCapo, 512); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PageScore s(6);
        TQVPart* part = s.AddPart();
        s.Quarters(part);
        s.FourFour();
        s.piece->SetTempo(120);
        s.PageBreak(1);
        s.PageBreak(3);
        for (int m = 0; m < 6; ++m) {
            TQVMeasure* measure = part->GetMeasure(m);
            auto* tie = static_cast<TQVLiga*>(CreateItem(itLiga, measure->GetItem(measure->GetItemCount() - 1)));
            tie->Data().SetU8(LigaRec::Flags, 0x10);
        }
        s.Layout(0);
        ASSERT_EQ(s.PageCount(), 3);
        const TPlayResult before = PlayResult(s);
        c.Edit(s, part);
        s.Layout(2);
        ASSERT_EQ(s.PageCount(), 3);
        const TPlayResult after = PlayResult(s);
        s.Engine().ComputePlayOrder();
        EXPECT_TRUE(after == PlayResult(s));
        EXPECT_EQ(after == before, !c.Changes);
        // Laid out from the last page once more, as the edit's layout left it.
        s.Layout(2);
        EXPECT_TRUE(PlayResult(s) == after);
    }
}

// --- dynamics --------------------------------------------------------------------------------

// The velocities of a file's dynamics are worked out when the file is read,
// also when pagination does not work them out.
TEST(PlayOrderDynamics, AReadFileGetsItsDynamicLevels) {
    const std::filesystem::path file = qvtest::TestTempPath("dynamics.sfd");
    auto handler = [](TQVObject*, int, int kind, int& v1, int& v2) {
        if (kind == 5) v1 = v2 = 100;
        return 1;
    };
    {
        PageScore s(1);
        TQVPart* part = s.AddPart();
        s.Quarters(part);
        auto* forte = static_cast<TQVMark*>(CreateItem(itDynamic, part->GetMeasure(0)));
        forte->SetValue(5);
        s.score.SaveToFile(file.string());
    }
    PageScore s(1);
    s.score.FLayoutLocked = false;
    s.score.AutoVelocity = false;
    s.score.OnGetDynamics = handler;
    s.score.LoadFromFile(file.string());
    std::filesystem::remove(file);
    ASSERT_GE(s.score.GetPieceCount(), 1);
    const TQVPiece& piece = *s.score.GetPiece(0);
    ASSERT_FALSE(piece.ColumnLayouts().empty());
    const TQVColumnLayout& column = *piece.ColumnLayouts()[0];
    ASSERT_GE(column.DynamicEntryCount, 1);
    EXPECT_EQ(column.DynamicEntries[0].StartVelocity, 100);
    EXPECT_EQ(column.DynamicEntries[0].EndVelocity, 100);
}

} // namespace
