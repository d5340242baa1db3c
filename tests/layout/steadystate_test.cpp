// The layout runs on every edit: once a column has been laid out, laying it
// out again takes nothing from the heap (the item pool, the position entries
// and the working lists are reused) and nothing from the canvas (every
// width comes from the measuring cache).
#include "editing/editing.h"
#include "layout/columnhelpers.h"
#include "layout/measurecanvas.h"
#include "model/bend.h"
#include "model/chord.h"
#include "model/graphics.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/rest.h"
#include "model/text.h"
#include "model/usersymbol.h"
#include "layoutdump.h"
#include "pagescore.h"
#include "passtree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The tests share this switch and the counter below with the replaced operator new. A test builds
// its score, lays it out without counting, sets the counter to zero, turns the switch on for one
// more layout and turns it off again before the checks, so that what the checks allocate does not
// count.
std::atomic<bool> gCounting{false};
// Counts calls, not bytes, and is not lowered by a delete. A buffer that is freed and taken again
// in the measured run therefore still shows up.
std::atomic<long> gAllocations{0};

} // namespace

// Counts the allocations of the test program while counting is on.
void* operator new(std::size_t size) {
    // The replacement holds for the whole program, so strings, vectors and make_unique pass
    // through here, as does the default operator new[]. Relaxed order is enough, since no other
    // data is handed over through the flag or the counter.
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may answer a request for zero bytes with null, which would look like a failure here,
    // while operator new must return a real pointer. One byte is asked for instead.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Must be replaced together with operator new: the memory comes from malloc, so it has to go back
// through free.
void operator delete(void* p) noexcept { std::free(p); }
// The sized form, which the compiler may call when it knows the size. free needs no size, so both
// forms end the same way.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace qv;
using qvtest::PassTree;

TEST(SteadyState, ASecondLayoutAllocatesNothing) {
    // Two parts and two columns of different length, 512 and 384 ticks. The loop over ticks below
    // stops at 384 so that its notes fit into both columns: six steps, at 0 to 320.
    PassTree tree(2, {512, 384});
    tree.AddVoice(0, 0);
    tree.Reprepare();
    tree.CarryClef(0, 0, 0, 1);
    tree.CarryClef(1, 0, 0, 1);
    for (int column = 0; column < 2; ++column) {
        TQVMeasure* m = tree.Measure(0, column);
        for (uint16_t tick = 0; tick < 384; tick += 64) {
            // A chord of two and a second voice.
            tree.PitchNote(m, static_cast<uint8_t>(0x50 + tick / 64), tick, 64, 0x00);
            tree.PitchNote(m, static_cast<uint8_t>(0x52 + tick / 64), tick, 64, 0x00)
                ->SetViewFlags(TQVViewStyle::vsComposition, 0x01);
            tree.PitchNote(m, 0x40, tick, 64, 0x01);
        }
        // The two notes after this are created in the grace group instead of the measure, so their
        // ticks 0 and 64 are given to the group, which has its own position 128.
        auto* group = static_cast<TQVVorschlag*>(CreateItem(itGraceGroup, m));
        group->Data().SetU16(GraceRec::Position, 128);
        tree.PitchNote(group, 0x55, 0, 64);
        tree.PitchNote(group, 0x56, 64, 64);
        tree.Mark(itArpeggio, m, 64)->SetValueWord(2);
        tree.PitchNote(tree.Measure(1, column), 0x34, 0, 256);
        // Tempo and measure number are created in the column, not in a part's measure, so items of
        // the column itself are laid out in the measured run too.
        tree.Mark(itTempo, tree.Column(column), 128, 2)->SetValueWord(100);
        tree.Mark(itMeasureNumber, tree.Column(column), 0, 0);
    }
    tree.Mark(itKeySignature, tree.Column(1), 0, 3);

    auto layout = [&] {
        for (int c = 0; c < 2; ++c) tree.LayoutColumn(c);
    };
    // Two runs go uncounted and the third is measured. A pool or list that still grows in the
    // second run therefore does not fail the test; one that grows on every run does.
    layout();
    layout();
    // The canvas count is not set back, and the first runs have already added to it. The check
    // therefore compares before and after instead of expecting zero.
    const int calls = tree.ctx.Canvas->CanvasCalls();
    gAllocations = 0;
    gCounting = true;
    layout();
    // Off before the checks, or allocations made by the test library would be counted as the
    // layout's.
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(tree.ctx.Canvas->CanvasCalls(), calls);
}

// The passes of stems and beams, accidentals and dots, ties and slurs,
// clefs, part keys, rests and repeat signs and tablature notes too.
TEST(SteadyState, TheSymbolPassesAllocateNothingTheSecondTime) {
    PassTree tree(2, {512, 512});
    TQVStaff* tab = tree.parts[1]->GetStaff(0);
    tab->Data().SetU8(StaffRec::Kind, 1);
    tab->Data().SetU8(StaffRec::LineCount, 6);
    tab->Data().SetU8(StaffRec::FretCount, 24);
    const uint8_t tuning[6] = {40, 45, 50, 55, 59, 64};
    for (int i = 0; i < 6; ++i) tab->SetStringTuning(i, tuning[i]);
    tree.CarryClef(0, 0, 0, 1);
    for (int column = 0; column < 2; ++column) {
        TQVMeasure* m = tree.Measure(0, column);
        tree.Mark(itKeySignature, m, 0, column == 0 ? 2 : 11);
        // The notes join group 1, so the list needs two entries. Group 0 stays as resize leaves
        // it, with no notes from here.
        m->BeamGroups().resize(2);
        std::vector<TQVNote*> beamed;
        for (uint16_t tick = 0; tick < 256; tick += 64) {
            TQVNote* note = tree.PitchNote(m, static_cast<uint8_t>(0x50 + tick / 64), tick, 64);
            note->FBeamGroup = 1;
            // The notes are added in tick order, 0, 64, 128 and 192, and so take the indexes 0 to
            // 3 that the group names as its first and last.
            m->BeamedNotes().push_back(note);
            auto* sign = static_cast<TQVMark*>(CreateItem(itAccidental, note));
            sign->SetValue(static_cast<uint8_t>(tick / 64 % 3));
        }
        // Both indexes are inclusive and point into BeamedNotes, not into the measure's items. The
        // beam item starts as null; the layout enters the one it makes.
        m->BeamGroups()[1] = {0, 3, nullptr};
        TQVMark* clef = tree.Mark(itClef, m, 256, 2);
        clef->Data().SetU8(MarkRec::ViewFlags, 4);
        tree.Mark(itKeySignature, m, 256, 1);
        // Lasts from 256 to 384, where the next note with the same pitch byte 0x40 starts, the one
        // that carries the slur.
        TQVNote* tied = tree.PitchNote(m, 0x40, 256, 128);
        tied->SetViewFlags(TQVViewStyle::vsComposition, 0x01);
        auto* tie = static_cast<TQVLiga*>(CreateItem(itLiga, tied));
        tie->Data().SetU8(LigaRec::Flags, 0x10);
        TQVNote* chord = tree.PitchNote(m, 0x42, 256, 128);
        chord->SetViewFlags(TQVViewStyle::vsComposition, 0x01);
        CreateItem(itDots, chord);
        auto* slur = static_cast<TQVLiga*>(CreateItem(itLiga, tree.PitchNote(m, 0x40, 384, 64)));
        slur->Data().SetU16(LigaRec::Span, 256);
        auto* rest = static_cast<TQVPause*>(tree.Rest(m, 448, 0));
        // 448 plus 64 is 512, so the rest ends exactly on the bar line.
        rest->Data().SetU16(RestRec::Duration, 64);
        CreateItem(itDots, rest);
        tree.Mark(itBeatRepeat, m, 448, 1)->SetValueWord(64);
        for (uint16_t tick = 0; tick < 512; tick += 128)
            tree.PitchNote(tree.Measure(1, column), static_cast<uint8_t>(0x40 + tick / 128), tick, 128);
    }

    auto layout = [&] {
        for (int c = 0; c < 2; ++c) tree.LayoutColumn(c);
    };
    layout();
    layout();
    const int calls = tree.ctx.Canvas->CanvasCalls();
    // The item count is compared after the measured run: reuse must neither add items to the
    // record nor lose them.
    const uint16_t items = tree.Record(0)->ItemCount;
    gAllocations = 0;
    gCounting = true;
    layout();
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(tree.ctx.Canvas->CanvasCalls(), calls);
    EXPECT_EQ(tree.Record(0)->ItemCount, items);
    // Keeps the test from passing on an empty result: without a beam, the run would have measured
    // less than it is meant to.
    EXPECT_FALSE(tree.ItemsOfKind(CalcKind::Beam).empty());
}

// Ties, slurs and measure repeats carried into a column are read where they
// are: repeating the measures they stand for copies no list.
TEST(SteadyState, CarriedSpanningItemsAreReadInPlace) {
    PassTree tree(1, {512, 512, 512});
    TQVNote* note = tree.PitchNote(tree.Measure(0, 0), 0x50, 128);
    auto* liga = static_cast<TQVLiga*>(CreateItem(itLiga, note));
    tree.LayoutColumn(0);
    // The sign stands in column 1 with the value 2. For column 2 the repeated measure is the one
    // two columns back, column 0, whose note is expected at the end.
    TQVMark* sign = tree.Mark(itMeasureRepeat, tree.Measure(0, 1), 0, 2);
    // Built by hand with nothing but Item set. The slur is listed before the repeat, so the search
    // has to pass over an entry that is no measure repeat.
    TQVCalcItem slur, repeat;
    slur.Item = liga;
    repeat.Item = sign;
    tree.Record(2)->SpanningItems = {&slur, &repeat};
    // The helper takes the context alone and no column, so the column has to be chosen before the
    // call.
    tree.UseColumn(2);
    RepeatSpanningMeasures(tree.ctx);
    // The first call has already made the position entry. Emptying the list lets the size of 1
    // checked below come from the measured call, and shows that the entry's room is used again.
    tree.Record(2)->ClearPositions();
    gAllocations = 0;
    gCounting = true;
    RepeatSpanningMeasures(tree.ctx);
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    ASSERT_EQ(tree.Record(2)->Positions.size(), 1u);
    EXPECT_EQ(tree.Record(2)->Positions[0]->Item, note);
}

TEST(SteadyState, TheMarksTextsAndChordsOfASecondLayoutAllocateNothing) {
    PassTree tree(1, {512, 512});
    tree.AddStaff(0);
    tree.Reprepare();
    tree.score.SetEditing(std::make_unique<TQVEditing>(tree.score));
    auto tempo = std::make_unique<TQVTermData>();
    tempo->SetValues(2, 1, -10);
    // Registered under the same text, "rit.", as the expression created in each measure below. The
    // term data is moved into the list, so tempo is null from here on.
    tree.score.Terms().push_back({"rit.", std::move(tempo)});
    auto symbol = std::make_unique<TQVUserSymbol>();
    symbol->SetSymbolSize(64, 32);
    tree.score.UserSymbols().push_back({"sign", std::move(symbol)});
    for (int column = 0; column < 2; ++column) {
        TQVMeasure* m = tree.Measure(0, column);
        // At each of the ticks 0, 128, 256 and 384 a note, a syllable of two lines and two marks
        // with the same view flags come together, so the marks share one place.
        for (uint16_t tick = 0; tick < 512; tick += 128) {
            tree.PitchNote(m, static_cast<uint8_t>(0x50 + tick / 128), tick, 128, 0x00);
            auto* syllable = static_cast<TQVLyric*>(CreateItem(itLyric, m));
            syllable->Data().SetU16(LyricRec::Position, tick);
            syllable->Lines = {"la", "lo"};
            TQVMark* accent = tree.Mark(itArticulation, m, tick, 10);
            accent->Data().SetU8(MarkRec::ViewFlags, 0x10);
            TQVMark* staccato = tree.Mark(itStaccato, m, tick, 0);
            staccato->Data().SetU8(MarkRec::ViewFlags, 0x10);
        }
        // From here each column gets single items of many other kinds. A kind whose layout takes
        // memory on every run fails the test, but it must be listed here to be covered.
        auto* text = static_cast<TQVLyric*>(CreateItem(itExpression, m));
        text->Data().SetU16(LyricRec::Position, 256);
        text->Lines = {"rit."};
        auto* free = static_cast<TQVText*>(CreateItem(itText, m));
        free->Lines = {"dolce"};
        auto* box = static_cast<TQVRectangle*>(CreateItem(itRectangle, m));
        box->Data().SetU16(RectRec::Width, 80);
        tree.Mark(itDynamic, m, 0, 6)->Data().SetU8(MarkRec::TextAlign, 2);
        tree.Mark(itDynamic, m, 128, 50)->SetValueWord(512);
        tree.Mark(itFermata, m, 384, 0);
        tree.Mark(itPedal, m, 0, 1);
        tree.Mark(itTrill, m, 0, 1)->SetValueWord(1024);
        tree.Mark(itTuplet, m, 0, 3)->SetValueWord(64);
        tree.Mark(itOctaveLine, m, 128, 0)->SetValueWord(256);
        tree.Mark(itVolta, m, 0, 1)->SetValueWord(2);
        tree.Mark(itUserSymbol, m, 128, 0);
        tree.Mark(itTempo, m, 64, 2)->SetValueWord(90);
        TQVMark* tremolo = tree.Mark(itTremolo, m, 256, 0);
        tremolo->SetValueWord(3);
        auto* bend = static_cast<TQVBend*>(CreateItem(itBend, m));
        bend->SetDefaultShape();
        auto* frame = static_cast<TQVFrame*>(CreateItem(itChordFrame, m));
        frame->SetStringCount(6);
        frame->SetFretRowCount(5);
        auto* chord = static_cast<TQVChord*>(CreateItem(itChordSymbol, m));
        chord->Data().SetU8(ChordRec::ViewFlags, 0x10);
        // The segments must exist before they are filled by index.
        chord->Segments.resize(2);
        chord->Segments[0].Text = "C";
        chord->Segments[1].Text = "m7";
        auto* block = static_cast<TQVLyric*>(CreateItem(itPartName, m));
        block->Lines = {"Flute"};
        block->Data().SetU8(LyricRec::ViewFlags, LyricFlag::OwnBlockItem);
    }

    auto layout = [&] {
        for (int c = 0; c < 2; ++c) tree.LayoutColumn(c);
    };
    layout();
    layout();
    const int calls = tree.ctx.Canvas->CanvasCalls();
    gAllocations = 0;
    gCounting = true;
    layout();
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(tree.ctx.Canvas->CanvasCalls(), calls);
}

TEST(SteadyState, ASecondRelayoutWithPaginationAllocatesNothing) {
    qvtest::PageScore s(8);
    s.PageSize(1000, 1500);
    s.Quarters(s.AddPart(2));
    s.Quarters(s.AddPart());
    s.FourFour();
    // A break stands after its column, so column 3 starts a new system.
    s.SystemBreak(2);
    s.PageBreak(4);
    static_cast<TQVMark*>(CreateItem(itMeasureNumber, s.Column(0)))->Data().SetU8(MarkRec::ViewFlags, 1);
    s.score.SetAutoMeasure(true); // the last page filled with empty measures too
    s.Layout();
    s.Layout();
    // Compared again at the end, so that a relayout which adds or drops pages does not pass.
    const int pages = s.PageCount();
    const int calls = s.Engine().MeasureCanvas().CanvasCalls();
    gAllocations = 0;
    gCounting = true;
    s.Layout();
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(s.Engine().MeasureCanvas().CanvasCalls(), calls);
    EXPECT_EQ(s.PageCount(), pages);
}

// A clock that stands still, so date texts are the same in every run and their widths can come
// from the cache. tm_mday counts from 1, so the zero left by t{} would be no day of a month; the
// month counts from 0 and may stay.
std::tm FixedTime() {
    std::tm t{};
    t.tm_year = 124;
    t.tm_mday = 1;
    return t;
}

// Page objects: their items are reused, their texts (page numbers, a long
// date, formatted runs) measured from the cache.
TEST(SteadyState, ASecondRelayoutWithPageObjectsAllocatesNothing) {
    qvtest::PageScore s(4);
    s.PageSize(1000, 1500);
    s.Quarters(s.AddPart());
    s.FourFour();
    s.PageBreak(1);
    // The clock is set by a free function and does not belong to s, so it has to be taken out
    // again at the end of the test.
    SetDateClock(&FixedTime);
    auto text = [&](uint16_t page, std::vector<std::string> lines) {
        auto* t = static_cast<TQVText*>(CreateItem(itText, &s.score));
        t->Data().SetU16(TextRec::Page, page);
        t->Lines = std::move(lines);
        // Too long for the room inside a usual std::string, so a layout that copied this text
        // would be caught by the counter.
        t->SecondText = "a link long enough to be kept on the heap";
        return t;
    };
    text(0, {"Every page", "a second line"})->Data().SetU8(TextRec::Placement, 0x20);
    text(2, {"Turned"})->Data().SetU16(TextRec::Angle, 30);
    TQVText* formatted = text(0, {"<b>Bold</b> and plain<br>a second line of the formatted text"});
    formatted->Tokenize();
    formatted->BuildRuns();
    auto mark = [&](uint8_t kind, uint8_t flags) {
        auto* m = static_cast<TQVPageMark*>(CreateItem(itPageMark, &s.score));
        m->Data().SetU8(PageMarkRec::MarkKind, kind);
        m->Data().SetU8(PageMarkRec::MarkFlags, flags);
        m->Data().SetU8(PageMarkRec::FontSize, 10);
        // The shift binds tighter than the or: 3 << 2 is 12, and with 2 that makes 14. The lowest
        // two bits hold 2 and the next two hold 3.
        m->Data().SetU8(PageMarkRec::Placement, 2 | 3 << 2);
    };
    mark(0, 0x11);
    mark(1, 0x70); // a date and time past the short-text room
    auto* frame = static_cast<TQVFrame*>(CreateItem(itChordFrame, &s.score));
    frame->SetStringCount(6);
    frame->Data().SetU8(FrameRec::FirstFret, 4);
    // The arc has a page field of its own. The other four kinds are written through RectRec::Page,
    // which relies on their records keeping the page at the same offset.
    for (uint8_t type : {itImage, itRectangle, itArc, itPolyline, itLine})
        CreateItem(type, &s.score)->Data().SetU16(type == itArc ? ArcRec::Page : RectRec::Page, 2);
    s.Layout();
    s.Layout();
    ASSERT_EQ(s.PageCount(), 2);
    // Page numbers in the records count from 1 and Page() counts from 0, so this is the page the
    // items with page 2 are on. Eleven objects were created; at least nine must be here, or the
    // run would measure too little.
    ASSERT_GE(s.Page(1).ItemCount, 9);
    const int calls = s.Engine().MeasureCanvas().CanvasCalls();
    gAllocations = 0;
    gCounting = true;
    s.Layout();
    gCounting = false;
    SetDateClock(nullptr);
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(s.Engine().MeasureCanvas().CanvasCalls(), calls);
}

TEST(SteadyState, SpreadPagesSeparatorsAndASeparatePieceAllocateNothingTheSecondTime) {
    qvtest::PageScore s(8);
    s.PageSize(1000, 1500);
    s.Quarters(s.AddPart(2));
    s.FourFour();
    s.SystemBreak(1);
    s.PageBreak(3);
    s.ColumnMark(0, itBlockSeparator);
    s.score.PageFlags() = {1, 1};
    s.score.Settings().SetU8(ScoreRec::AlignStaves, 1);
    auto* separate = new TQVPiece(&s.score);
    // The argument is the last index, not a count: 1 gives the columns 0 and 1 that the loop
    // fills. EnsureMeasure below is used the same way.
    separate->EnsureColumn(1);
    auto* part = new TQVPart(separate);
    new TQVVoice(new TQVStaff(part));
    part->EnsureMeasure(1);
    for (int c = 0; c < 2; ++c) {
        separate->GetColumn(c)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
        s.Note(part, c, 0, 512);
    }
    separate->Data().SetU8(PieceRec::Separate, 1);
    separate->Data().SetU16(PieceRec::StartPage, 0); // on every page
    separate->Data().SetI16(PieceRec::Y, 4000);
    s.Layout();
    s.Layout();
    ASSERT_EQ(s.PageCount(), 2);
    for (int page = 0; page < 2; ++page) {
        const TQVCalcPage& p = s.Page(page);
        ASSERT_GE(p.SystemCount, 2);
        // The separate piece is the last system of both pages, and the count of at least 2 shows
        // that another system stands before it.
        EXPECT_EQ(p.Systems[p.SystemCount - 1u]->Piece, separate);
    }
    // Taken before counting starts, since building the text allocates. Comparing it afterwards
    // shows that the reused items carry the same result, not just that no memory was taken.
    const std::string pages = qvtest::DumpPages(s.Engine());
    const int calls = s.Engine().MeasureCanvas().CanvasCalls();
    gAllocations = 0;
    gCounting = true;
    s.Layout();
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(s.Engine().MeasureCanvas().CanvasCalls(), calls);
    EXPECT_EQ(qvtest::DumpPages(s.Engine()), pages);
}

// The play order of a score with repeats, voltas and a tie carried over a
// D.C.: its entries, its working lists and the tie's continuation reuse
// what the first order took.
TEST(SteadyState, ASecondPlayOrderAllocatesNothing) {
    qvtest::PageScore s(4);
    TQVPart* part = s.AddPart();
    s.Quarters(part);
    s.FourFour();
    // The repeat runs from the start of column 1 to the end of column 2. Column 2 has the first
    // ending and column 3 the second, and the D.C. at the end of column 3 leads back to the start.
    s.ColumnMark(1, itRepeatStart, 0);
    s.ColumnMark(2, itRepeatEnd, 512);
    s.ColumnMark(2, itVolta, 0, 1)->SetValue(1);
    s.ColumnMark(3, itVolta, 0, 1)->SetValue(2);
    s.ColumnMark(3, itDaCapo, 512);
    TQVMeasure* last = part->GetMeasure(3);
    // The tie hangs on the last item of the last measure, so what follows it is reached through
    // the D.C. and not through a next column.
    auto* tie = static_cast<TQVLiga*>(CreateItem(itLiga, last->GetItem(last->GetItemCount() - 1)));
    tie->Data().SetU8(LigaRec::Flags, 0x10);
    s.Layout();
    s.Layout();
    const int entries = s.piece->FPlayEntryCount;
    // More entries than the score has columns: the jumps have been followed, and the order is
    // longer than one straight pass.
    ASSERT_GT(entries, 4);
    // One item after two layouts: the tie's continuation was made, and the second layout did not
    // put another beside it.
    ASSERT_EQ(s.Items(0, [](const TQVCalcItem& i) { return (i.Flags & CalcFlag::PlayOrderItem) != 0; }).size(), 1u);
    gAllocations = 0;
    gCounting = true;
    s.Layout();
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(s.piece->FPlayEntryCount, entries);
}

// Page item placement: long beams, slurs, hyphens, centred rests, octave
// lines and measure numbers placed again.
TEST(SteadyState, PageItemPlacementAllocatesNothingTheSecondTime) {
    qvtest::PageScore s(3);
    s.PageSize(1500, 2000);
    TQVPart* part = s.AddPart();
    s.FourFour();
    s.SystemBreak(1);
    for (int column = 0; column < 2; ++column) {
        TQVMeasure* m = part->GetMeasure(column);
        for (uint16_t i = 0; i < 8; ++i) {
            TQVNote* note = s.Note(part, column, static_cast<uint16_t>(i * 64), 64, static_cast<uint8_t>(0x50 + i % 5));
            // Set on the notes 0 to 2 and 4 to 6 but not on 3 and 7, which divides the eight notes
            // into two groups of four.
            if (i % 4 != 3) note->Data().SetU8(NoteRec::BeamFlags, 1);
            if (i == 0) static_cast<TQVLiga*>(CreateItem(itLiga, note))->Data().SetU16(LigaRec::Span, 256);
        }
        // Comes after the loop, when the notes and their beam flags are in place.
        m->Rebeam(0, -1, false, nullptr, true);
        for (uint16_t i = 0; i < 2; ++i) {
            auto* lyric = static_cast<TQVLyric*>(CreateItem(itLyric, m));
            lyric->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(i * 128));
            lyric->Data().SetU8(LyricRec::ViewFlags, 0x01);
            lyric->Lines = {"la"};
        }
    }
    // The rest is the one item put into column 2 and has the column's full 512 ticks, which makes
    // it a rest to be centred.
    auto* rest = static_cast<TQVPause*>(CreateItem(itRest, part->GetMeasure(2)));
    rest->Data().SetU16(RestRec::Duration, 512);
    rest->Data().SetU16(RestRec::Length, 512);
    auto* octave = static_cast<TQVMark*>(CreateItem(itOctaveLine, part->GetMeasure(0)));
    // 1024 is the length of columns 0 and 1 together, the two columns before the system break.
    octave->SetValueWord(1024);
    static_cast<TQVMark*>(CreateItem(itMeasureNumber, s.Column(0)))->Data().SetU8(MarkRec::ViewFlags, 0x41);
    s.Layout();
    s.Layout();
    const int calls = s.Engine().MeasureCanvas().CanvasCalls();
    gAllocations = 0;
    gCounting = true;
    s.Layout();
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(s.Engine().MeasureCanvas().CanvasCalls(), calls);
}

} // namespace
