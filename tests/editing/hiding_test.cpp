// Hiding and showing, lesson-mode hiding, default positions and positions
// copied between the score view and the part views, through the window's
// selection lists.
#include "commandscore.h"

#include "editing/editing.h"
#include "layout/layoutrecords.h"
#include "model/chord.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/text.h"

#include <functional>

using namespace qv;
using namespace qvtest;

namespace {

// Puts layout entries into the window's selection lists by hand, runs one command of the editing
// object and reads the flags or offsets of the model items. Which column's list an entry stands in
// matters as much as its item, since bar lines and measure handles have no item at all. Most
// commands run inside a helper that expects one undo step of a given kind, or none, and the checks
// after it see the edited state. Many tests repeat with the score view and the part view, because
// the two keep separate flags and positions.
TQVMark* AddMark(TCommandScore& s, uint8_t type, int tick, int measure = 0) {
    auto* mark = static_cast<TQVMark*>(CreateItem(type, s.Measure(measure)));
    mark->SetPosition(static_cast<uint16_t>(tick));
    return mark;
}

// Selection entries of the window made by the test: measure-level entries
// of a column and page objects, shown on no laid-out page (no relayout
// follows), or with OnPage on the first page.
struct TEntries {
    // Owns the entries, while the selection lists hold bare pointers to them. The entries
    // therefore have to live as long as a command may read the lists; being held by unique_ptr,
    // they keep their address when the vector grows.
    std::vector<std::unique_ptr<TQVCalcItem>> Made;
    TQVCalcPage Page;
    // Read when an entry is made, so it must be set before Entry is called; entries made earlier
    // stay off the page.
    bool OnPage = false;

    // Makes a new entry on each call, even for the same item, so a test can list one item twice.
    // The item may be null for kinds that are known by their column alone.
    TQVCalcItem* Entry(TQVItem* item, uint8_t kind = CalcKind::Element) {
        auto& entry = Made.emplace_back(std::make_unique<TQVCalcItem>());
        entry->Item = item;
        entry->Kind = kind;
        if (OnPage) {
            entry->Owner = &Page;
            entry->Flags |= CalcFlag::PageItem;
        }
        return entry.get();
    }
    // Adds to the column's list and does not replace it; several calls build up one selection
    // across columns. Call Clear before starting another one.
    void InColumn(TCommandScore& s, int column, const std::vector<TQVCalcItem*>& entries) {
        // The view holds one selection record per piece. It is looked up first so that a second
        // call does not add another for the same piece.
        TQVSelPiece* record = s.view.FindSelPiece(s.piece);
        if (!record) {
            record = s.view.FSelPieces.emplace_back(std::make_unique<TQVSelPiece>()).get();
            record->Piece = s.piece;
        }
        for (TQVCalcItem* entry : entries)
            record->GetMeasureList(column).push_back(entry);
    }
    // Empties both lists of the window but keeps the entries themselves, so pointers to them stay
    // valid until the test ends.
    void Clear(TCommandScore& s) {
        s.view.FSelPieces.clear();
        s.view.FSelObjects.clear();
    }
};

// The stem's layout item of a laid-out note of the piece's first column.
TQVCalcItem* StemOf(TCommandScore& s, TQVItem* note) {
    // There is no column layout before the first relayout, and a relayout may replace the items,
    // so look the stem up after the last one.
    const TQVColumnLayout* column = s.piece->GetColumnLayout(0);
    if (!column) return nullptr;
    // Stops at the smaller of the column's count and the vector's size. Kind and item are both
    // compared, as a note has other layout items besides its stem.
    for (int i = 0; i < column->ItemCount && i < static_cast<int>(column->Items.size()); ++i)
        if (column->Items[i]->Kind == CalcKind::Stem && column->Items[i]->Item == note)
            return column->Items[i].get();
    return nullptr;
}

TEST(Hiding, StemOrNote) {
    struct Case {
        const char* name;
        bool stem;
        bool head;
        uint8_t flags;
    };
    // Hiding the stem sets 0x40, hiding the note 0x80. With both selected only 0x40 is set, so the
    // result is not 0xC0.
    const Case cases[] = {
        {"stem", true, false, 0x40},
        {"head", false, true, 0x80},
        {"stem and head: the stem", true, true, 0x40},
    };
    for (const Case& c : cases) {
        TCommandScore s;
        const auto note = At(static_cast<TQVNote*>(s.Add(0, 64)));
        const auto next = At(s.Add(64, 64, 0x52));
        // Style and active flag are both set before the beaming is applied, and the layout comes
        // last, since the stems read below belong to it.
        s.Measure()->Data().SetU8(MeasureRec::BeamStyle, 1); // one group
        s.Measure()->Data().SetU8(MeasureRec::BeamStyleActive, 1);
        s.Measure()->ApplyBeamingStyle();
        s.Relayout();
        ASSERT_NE(note->FBeamGroup, 0); // a beamed note
        TQVCalcItem* stem = StemOf(s, note);
        ASSERT_NE(stem, nullptr);
        std::vector<TQVCalcItem*> entries;
        // These are the layout's own entries and not ones made by the test, because stem and head
        // have to be those of a laid-out beamed note.
        if (c.stem) entries.push_back(stem);
        if (c.head) entries.push_back(note->LayoutItem);
        TEntries e;
        e.InColumn(s, 0, entries);
        ExpectOneStep(
            s, [&] { s.Editing().ToggleHidden(); }, c.name, UndoKind::Erase);
        EXPECT_EQ(note->Data().U8(NoteRec::ViewFlags) & 0xC0, c.flags) << c.name;
        // The other note of the beam group was not selected and has to stay visible.
        EXPECT_EQ(next->Data().U8(NoteRec::ViewFlags) & 0xC0, 0) << c.name;
    }
}

TEST(Hiding, SymbolsByViewStyle) {
    for (TQVViewStyle style : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart}) {
        const bool part = style == TQVViewStyle::vsPart;
        TCommandScore s;
        s.Add(0, 128);
        const auto rest = At(static_cast<TQVPause*>(s.Add(128, 128, -1)));
        const auto dynamic = At(AddMark(s, itDynamic, 0));
        const auto chord = At(static_cast<TQVChord*>(CreateItem(itChordSymbol, s.Measure())));
        const auto measureNumber = At(AddMark(s, itMeasureNumber, 0)); // no symbol hidden by itself
        const auto tuplet = At(AddMark(s, itTuplet, 0));
        // The style has to be set before the command runs: it decides which of the two sets of
        // view flags is changed.
        s.score.SetViewStyle(style);
        s.Relayout();
        TEntries e;
        // The dynamic stands in the list twice. A toggle for each entry would hide it and show it
        // again, so the flag checked below proves one toggle per item. The measure number is not
        // in the list.
        e.InColumn(s, 0,
                   {e.Entry(rest), e.Entry(dynamic), e.Entry(chord), e.Entry(tuplet), e.Entry(dynamic)});
        ExpectOneStep(
            s, [&] { s.Editing().ToggleHidden(); }, "symbols", UndoKind::Erase);
        const TQVViewStyle shown = part ? TQVViewStyle::vsPart : TQVViewStyle::vsComposition;
        const TQVViewStyle other = part ? TQVViewStyle::vsComposition : TQVViewStyle::vsPart;
        EXPECT_EQ(rest->GetViewFlags(shown) & 0x80, 0x80);
        // Hiding in one view must leave the other view's flag at 0.
        EXPECT_EQ(rest->GetViewFlags(other) & 0x80, 0);
        EXPECT_EQ(dynamic->GetViewFlags(shown) & 0x80, 0x80); // once, though listed twice
        EXPECT_EQ(chord->GetViewFlags(shown) & 0x80, 0x80);
        EXPECT_EQ(tuplet->GetViewFlags(shown) & 0x80, 0x80);
        EXPECT_EQ(measureNumber->GetViewFlags(shown), 0);
        // Shown again.
        e.Clear(s);
        // One entry this time, so the hidden dynamic is toggled back while the other symbols stay
        // hidden.
        e.InColumn(s, 0, {e.Entry(dynamic)});
        s.Editing().ToggleHidden();
        EXPECT_EQ(dynamic->GetViewFlags(shown) & 0x80, 0);
    }
}

TEST(Hiding, BarLinesAndColumnMarks) {
    TCommandScore s; // two columns
    s.Add(0, 128);
    const auto number = At(static_cast<TQVMark*>(CreateItem(itMeasureNumber, s.piece->GetColumn(1))));
    const auto second = At(static_cast<TQVMark*>(CreateItem(itMeasureNumber, s.piece->GetColumn(0))));
    s.Relayout();
    TEntries e;
    // The entry has no item. The command learns which bar line is meant from the list it stands
    // in, here that of column 1.
    e.InColumn(s, 1, {e.Entry(nullptr, CalcKind::BarLine)});
    ExpectOneStep(
        s, [&] { s.Editing().ToggleHidden(); }, "bar line", UndoKind::Erase);
    EXPECT_EQ(s.piece->GetColumn(1)->Data().U8(ColumnRec::LayoutFlags), 0x80);

    // A bar line past the last column: the columns are made, and undo takes them away.
    e.Clear(s);
    // The piece has columns 0 and 1, so an entry in column 4 makes columns 2 to 4 and the count
    // becomes 5.
    e.InColumn(s, 4, {e.Entry(nullptr, CalcKind::BarLine)});
    ExpectOneStep(
        s, [&] { s.Editing().ToggleHidden(); }, "new columns", UndoKind::Erase);
    ASSERT_EQ(s.piece->GetColumnCount(), 5);
    EXPECT_EQ(s.piece->GetColumn(4)->Data().U8(ColumnRec::LayoutFlags), 0x80);

    // Measure numbers: the first one hides those of the cursor's column, once.
    e.Clear(s);
    // The second number belongs to column 0 but is listed under column 1. Neither its own column
    // nor a second toggle may show in the result.
    e.InColumn(s, 1, {e.Entry(number), e.Entry(second)});
    s.Cursor(0, 1);
    // Kept for comparison, because column 0 must not change although one of its numbers is
    // selected.
    const uint8_t before = s.piece->GetColumn(0)->Data().U8(ColumnRec::LayoutFlags);
    ExpectOneStep(
        s, [&] { s.Editing().ToggleHidden(); }, "measure numbers", UndoKind::Erase);
    // The bar line's 0x80 from the first step is still there and the measure number adds 0x40,
    // which makes 0xC0. Toggling once for each of the two numbers would have ended at 0x80 again.
    EXPECT_EQ(s.piece->GetColumn(1)->Data().U8(ColumnRec::LayoutFlags), 0xC0);
    EXPECT_EQ(s.piece->GetColumn(0)->Data().U8(ColumnRec::LayoutFlags), before);
}

TEST(Hiding, TitlePageAndCursorRests) {
    TCommandScore s;
    const auto note = At(s.Add(0, 128));
    // A pitch of -1 makes a rest. Both rests start at tick 128, so the cursor has two of them to
    // find.
    const auto rest = At(s.Add(128, 128, -1));
    const auto lower = At(s.Add(128, 128, -1, 0, 0));
    s.Relayout();
    TEntries e;
    // A page mark: the title-page flag of the cursor's page, not kept for undo.
    auto* pageMark = CreateItem(itPageMark, &s.score);
    // A page mark is a page object, so it goes into the object list and not into a column's list.
    s.view.FSelObjects.push_back(e.Entry(pageMark));
    s.view.FCursorPage = 2;
    const int records = s.score.GetUndoCount();
    const int changed = s.changed;
    s.Editing().ToggleHidden();
    // The flags are indexed by page. Setting one for page 2 needs at least three entries, so the
    // list has to grow to that size.
    ASSERT_GE(s.score.PageFlags().size(), 3u);
    EXPECT_EQ(s.score.PageFlags()[2], 0x10);
    EXPECT_EQ(s.score.GetUndoCount(), records);
    // No undo record is made, but the window is still told once that something changed.
    EXPECT_EQ(s.changed, changed + 1);

    // Nothing selected: the rests at the cursor, in both views.
    e.Clear(s);
    s.view.FCursorPage = 0;
    // With an empty selection the command falls back to the cursor, so the tick has to be that of
    // the rests.
    s.Cursor(128);
    ExpectOneStep(
        s, [&] { s.Editing().ToggleHidden(); }, "cursor rests", UndoKind::Erase);
    for (TQVItem* r : {rest.get(), lower.get()}) {
        EXPECT_EQ(r->Data().U8(RestRec::ViewFlags), 0x80);
        EXPECT_EQ(r->Data().U8(RestRec::PartViewFlags), 0x80);
    }
    EXPECT_EQ(note->Data().U8(NoteRec::ViewFlags) & 0x80, 0);
    // Tick 64 lies inside the note and no rest starts there, so the command has nothing to change
    // and records nothing.
    s.Cursor(64);
    ExpectNoStep(
        s, [&] { s.Editing().ToggleHidden(); }, "no rest at the cursor");
}

TEST(Hiding, LessonMode) {
    TCommandScore s;
    TQVItem* note = s.Add(0, 128);
    TQVItem* rest = s.Add(128, 128, -1);
    auto* chord = CreateItem(itChordSymbol, s.Measure());
    TQVMark* dynamic = AddMark(s, itDynamic, 0);
    auto* lyric = CreateItem(itLyric, s.Measure());
    auto* expression = CreateItem(itExpression, s.Measure());
    auto* grace = CreateItem(itGraceGroup, s.Measure());
    grace->Data().SetU8(GraceRec::VoiceCode, 0x00);
    auto* frame = CreateItem(itChordFrame, s.Measure());
    frame->Data().SetU8(FrameRec::VoiceCode, 0x00);
    s.Relayout();
    // Copies of the whole records, so that a change in any field of the items to be left alone
    // would show, not only in their view flags.
    const TQVRecord graceBefore = grace->Data();
    const TQVRecord frameBefore = frame->Data();
    const TQVRecord expressionBefore = expression->Data();
    TEntries e;
    // Has to come before the entries are made, since Entry reads it to attach each one to the
    // page.
    e.OnPage = true;
    e.InColumn(s, 0,
               {e.Entry(note), e.Entry(rest), e.Entry(chord), e.Entry(dynamic), e.Entry(lyric),
                e.Entry(expression), e.Entry(grace), e.Entry(frame)});
    const int records = s.score.GetUndoCount();
    const int changed = s.changed;
    s.Editing().ToggleHiddenInLesson();
    // Lesson hiding leaves no undo record, and the eight selected items cause a single change
    // notice between them.
    EXPECT_EQ(s.score.GetUndoCount(), records);
    EXPECT_EQ(s.changed, changed + 1);
    // Each kind of record has its own bit for this: 0x20 for the note, the chord symbol and the
    // dynamic, 0x02 for the rest, 0x80 for the lyric.
    EXPECT_EQ(note->Data().U8(NoteRec::ViewFlags), 0x20);
    EXPECT_EQ(rest->Data().U8(RestRec::ViewFlags), 0x02);
    EXPECT_EQ(chord->Data().U8(ChordRec::ViewFlags), 0x20);
    EXPECT_EQ(dynamic->Data().U8(MarkRec::ViewFlags), 0x20);
    EXPECT_EQ(lyric->Data().U8(LyricRec::ViewFlags), 0x80);
    // Left alone: other texts, grace-note groups and chord diagrams.
    EXPECT_TRUE(expression->Data() == expressionBefore);
    EXPECT_TRUE(grace->Data() == graceBefore);
    EXPECT_TRUE(frame->Data() == frameBefore);
    // And back.
    s.Editing().ToggleHiddenInLesson();
    // Toggling back leaves 0 in the whole byte, so no other view flag was set along the way.
    EXPECT_EQ(note->Data().U8(NoteRec::ViewFlags), 0);
    EXPECT_EQ(dynamic->Data().U8(MarkRec::ViewFlags), 0);
    // Nothing selected: nothing notified.
    e.Clear(s);
    ExpectNoStep(
        s, [&] { s.Editing().ToggleHiddenInLesson(); }, "nothing selected");
}

TEST(Hiding, DefaultPositionWithoutEvent) {
    TCommandScore s;
    s.Add(0, 128);
    const auto rest = At(static_cast<TQVPause*>(s.Add(128, 128, -1)));
    const auto dynamic = At(AddMark(s, itDynamic, 0));
    const auto clef = At(AddMark(s, itClef, 0));
    const auto accent = At(AddMark(s, itArticulation, 0));
    const auto onNote = At(AddMark(s, itArticulation, 0));
    // The only difference between the two accents is this view flag; it makes the default height 0
    // instead of -200.
    onNote->SetViewFlags(TQVViewStyle::vsComposition, 1);
    const auto chord = At(static_cast<TQVChord*>(CreateItem(itChordSymbol, s.Measure())));
    const auto lyric = At(static_cast<TQVLyric*>(CreateItem(itLyric, s.Measure())));
    s.Relayout();
    // Offsets are moved away from their defaults first, since a command that finds the defaults
    // already in place records nothing.
    for (TQVMark* m : {dynamic.get(), clef.get(), accent.get(), onNote.get()}) {
        m->SetOffsetX(TQVViewStyle::vsComposition, 33);
        m->SetOffsetY(TQVViewStyle::vsComposition, 44);
    }
    // The clef also gets an end offset and an extent, to show that a reset clears more than the
    // position.
    clef->SetEndOffsetX(TQVViewStyle::vsComposition, 9);
    clef->SetExtent(TQVViewStyle::vsComposition, 9);
    chord->SetOffsetX(TQVViewStyle::vsComposition, 5);
    lyric->SetOffsetY(TQVViewStyle::vsComposition, 5);
    rest->SetOffsetY(TQVViewStyle::vsComposition, 70);
    TEntries e;
    e.InColumn(s, 0,
               {e.Entry(dynamic), e.Entry(clef), e.Entry(accent), e.Entry(onNote), e.Entry(chord),
                e.Entry(lyric), e.Entry(rest)});
    ExpectOneStep(
        s, [&] { s.Editing().ResetSymbolPositions(); }, "defaults", UndoKind::Move);
    struct Expect {
        TQVItem* item;
        int x, y;
    };
    // The cast is unchecked, so these two helpers are for marks only; chord, lyric and rest are
    // read through their own types below.
    auto x = [](TQVItem* i) { return static_cast<TQVMark*>(i)->GetOffsetX(TQVViewStyle::vsComposition); };
    auto y = [](TQVItem* i) { return static_cast<TQVMark*>(i)->GetOffsetY(TQVViewStyle::vsComposition); };
    for (const Expect& c :
         {Expect{dynamic, 0, -200}, Expect{clef, 0, 0}, Expect{accent, 0, -200}, Expect{onNote, 0, 0}}) {
        EXPECT_EQ(x(c.item), c.x);
        EXPECT_EQ(y(c.item), c.y);
    }
    EXPECT_EQ(clef->GetEndOffsetX(TQVViewStyle::vsComposition), 0);
    EXPECT_EQ(clef->GetExtent(TQVViewStyle::vsComposition), 0);
    EXPECT_EQ(chord->GetOffsetX(TQVViewStyle::vsComposition), 0);
    // Only the horizontal offset was changed before, yet the vertical one goes from its initial
    // value to -200: the default is written as a whole.
    EXPECT_EQ(chord->GetOffsetY(TQVViewStyle::vsComposition), -200);
    EXPECT_EQ(lyric->GetOffsetY(TQVViewStyle::vsComposition), 0);
    EXPECT_EQ(rest->GetOffsetY(TQVViewStyle::vsComposition), 0);
    // Already there: nothing recorded.
    e.Clear(s);
    // The same selection again. All values already equal their defaults, so no empty step may be
    // added to the history.
    e.InColumn(s, 0,
               {e.Entry(dynamic), e.Entry(clef), e.Entry(accent), e.Entry(onNote), e.Entry(chord),
                e.Entry(lyric), e.Entry(rest)});
    ExpectNoStep(
        s, [&] { s.Editing().ResetSymbolPositions(); }, "again");

    // Nothing selected: the rests at the cursor.
    e.Clear(s);
    // Moves the rest away again, so that the fallback to the cursor has something to reset at tick
    // 128.
    rest->SetOffsetY(TQVViewStyle::vsComposition, 70);
    s.Cursor(128);
    ExpectOneStep(
        s, [&] { s.Editing().ResetSymbolPositions(); }, "cursor rests", UndoKind::Move);
    EXPECT_EQ(rest->GetOffsetY(TQVViewStyle::vsComposition), 0);
}

TEST(Hiding, DefaultPositionFromEvent) {
    TCommandScore s;
    s.Add(0, 128);
    const auto dynamic = At(AddMark(s, itDynamic, 0));
    // The size of 50 percent here and the score scale of 200 below pull in opposite directions, so
    // the results show which one each item uses.
    dynamic->SetSizePercent(TQVViewStyle::vsComposition, 50);
    const auto lyric = At(static_cast<TQVLyric*>(CreateItem(itLyric, s.Measure())));
    const auto rest = At(s.Add(128, 128, -1));
    s.score.SetScale(200);
    s.Relayout();
    std::vector<uint8_t> asked;
    std::vector<int> attachments;
    // The event hands over point and attachment by reference: it reads the incoming attachment and
    // writes its answer into both. Returning true makes the command use the point.
    s.score.GetDefaultPosition = [&](TQVObject*, uint8_t type, TFPoint& point, uint8_t& attach) {
        asked.push_back(type);
        attachments.push_back(attach);
        point = {10.f, -21.f};
        attach = 7;
        return true;
    };
    TEntries e;
    e.InColumn(s, 0, {e.Entry(dynamic), e.Entry(lyric)});
    ExpectOneStep(
        s, [&] { s.Editing().ResetSymbolPositions(); }, "event", UndoKind::Move);
    // The event is asked once per selected item, in the order of the list. This has to be checked
    // before the later reset, which adds to the same vectors.
    EXPECT_EQ(asked, (std::vector<uint8_t>{itDynamic, itLyric}));
    // The attachment starts at 0 and goes on from call to call.
    EXPECT_EQ(attachments, (std::vector<int>{0, 7}));
    // The dynamic follows its own size: 10 * 50 / 100 = 5 and -21 * 50 / 100 = -10.5. The score
    // scale does not enter.
    EXPECT_EQ(dynamic->GetOffsetX(TQVViewStyle::vsComposition), 5);
    EXPECT_EQ(dynamic->GetOffsetY(TQVViewStyle::vsComposition), -11); // -10.5 rounded away from 0
    // The lyric follows the score scale of 200 percent: 10 * 2 = 20 and -21 * 2 = -42.
    EXPECT_EQ(lyric->GetOffsetX(TQVViewStyle::vsComposition), 20);
    EXPECT_EQ(lyric->GetOffsetY(TQVViewStyle::vsComposition), -42);
    // The symbols are placed clear of their neighbours at the next
    // relayout; rests are not.
    e.Clear(s);
    // The rest joins the selection only now, so its run flags can be compared with those of the
    // two symbols.
    e.InColumn(s, 0, {e.Entry(dynamic), e.Entry(lyric), e.Entry(rest)});
    s.Editing().ResetSymbolPositions();
    EXPECT_EQ(dynamic->FRunFlags, RunFlag::AutoPlace);
    EXPECT_EQ(lyric->FRunFlags, RunFlag::AutoPlace);
    EXPECT_EQ(rest->FRunFlags, 0);
}

TEST(Hiding, DefaultMeasureValues) {
    for (TQVViewStyle style : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart}) {
        TCommandScore s;
        s.Add(0, 128);
        TQVColumn* column = s.piece->GetColumn(1);
        TQVMeasure* measure = s.Measure(1);
        // Four different values, so that a reset of the wrong field or the wrong record can be
        // told apart.
        column->Data().SetI16(ColumnRec::SpaceAfter, 40);
        column->Data().SetI16(ColumnRec::HorizontalOffset, 41);
        measure->Data().SetI16(MeasureRec::SpaceAfter, 42);
        measure->Data().SetI16(MeasureRec::DragOffset, 43);
        s.score.SetViewStyle(style);
        s.Relayout();
        TEntries e;
        e.InColumn(s, 1, {e.Entry(nullptr, CalcKind::MeasureHandle), e.Entry(nullptr, CalcKind::BarLine)});
        // Hiding a bar line makes missing columns, a reset must not: the count is still 2 at the
        // end.
        e.InColumn(s, 5, {e.Entry(nullptr, CalcKind::BarLine)}); // no such column: nothing
        ExpectOneStep(
            s, [&] { s.Editing().ResetSymbolPositions(); }, "measure values", UndoKind::Move);
        // The score view resets the two column values and leaves the measure alone; the part view
        // does the reverse.
        const bool columns = style == TQVViewStyle::vsComposition;
        EXPECT_EQ(column->Data().I16(ColumnRec::SpaceAfter), columns ? 0 : 40);
        EXPECT_EQ(column->Data().I16(ColumnRec::HorizontalOffset), columns ? 0 : 41);
        EXPECT_EQ(measure->Data().I16(MeasureRec::SpaceAfter), columns ? 42 : 0);
        EXPECT_EQ(measure->Data().I16(MeasureRec::DragOffset), columns ? 43 : 0);
        EXPECT_EQ(s.piece->GetColumnCount(), 2);
    }
}

TEST(Hiding, PositionAsAPart) {
    for (TQVViewStyle style : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart}) {
        const bool score = style == TQVViewStyle::vsComposition;
        TCommandScore s;
        TQVItem* note = s.Add(0, 128);
        const auto pause = At(static_cast<TQVPause*>(s.Add(128, 128, -1)));
        const auto dynamic = At(AddMark(s, itDynamic, 0));
        // The two views start with different offsets, 1 and 2 against 3 and 4, so the direction of
        // the copy can be read from the result.
        dynamic->SetOffsetX(TQVViewStyle::vsComposition, 1);
        dynamic->SetOffsetY(TQVViewStyle::vsComposition, 2);
        dynamic->SetOffsetX(TQVViewStyle::vsPart, 3);
        dynamic->SetOffsetY(TQVViewStyle::vsPart, 4);
        const auto slur = At(static_cast<TQVLiga*>(CreateItem(itLiga, note)));
        // Only one of the two start values is set in each view. The copy must bring the other
        // view's 0 across as well, not just the values that were set.
        slur->SetStartX(TQVViewStyle::vsComposition, 5);
        slur->SetStartY(TQVViewStyle::vsPart, 6);
        pause->SetOffsetX(TQVViewStyle::vsComposition, 7);
        pause->SetOffsetY(TQVViewStyle::vsPart, 8);
        s.piece->GetColumn(1)->Data().SetI16(ColumnRec::SpaceAfter, 30);
        s.score.SetViewStyle(style);
        s.Relayout();
        TEntries e;
        e.InColumn(s, 0, {e.Entry(dynamic), e.Entry(slur), e.Entry(pause)});
        e.InColumn(s, 1, {e.Entry(nullptr, CalcKind::BarLine)});
        ExpectOneStep(
            s, [&] { s.Editing().CopyPartPositions(); }, "positions", UndoKind::Move);
        // The view on display is the target and the other one the source.
        const TQVViewStyle to = score ? TQVViewStyle::vsComposition : TQVViewStyle::vsPart;
        EXPECT_EQ(dynamic->GetOffsetX(to), score ? 3 : 1);
        EXPECT_EQ(dynamic->GetOffsetY(to), score ? 4 : 2);
        // The sum shows that the source is left as it was: 3 + 3 = 6 when copying to the score
        // view, 1 + 1 = 2 when copying to the part view. Swapping the values would give 4 both
        // times.
        EXPECT_EQ(dynamic->GetOffsetX(TQVViewStyle::vsComposition) +
                      dynamic->GetOffsetX(TQVViewStyle::vsPart),
                  score ? 6 : 2);
        EXPECT_EQ(slur->GetStartX(to), score ? 0 : 5);
        EXPECT_EQ(slur->GetStartY(to), score ? 6 : 0);
        // Rests: the vertical offset only.
        EXPECT_EQ(pause->GetOffsetY(to), score ? 8 : 0);
        // In the score view the offset keeps its 7 instead of taking the part's 0, and in the part
        // view it stays 0 instead of becoming 7.
        EXPECT_EQ(pause->GetOffsetX(to), score ? 7 : 0);
        // Columns keep one spacing for both views, so there is nothing to copy; the selected bar
        // line has its 30 set back to 0 in either view.
        EXPECT_EQ(s.piece->GetColumn(1)->Data().I16(ColumnRec::SpaceAfter), 0);
    }
}

TEST(Hiding, ProtectedScoreChangesNothing) {
    TCommandScore s;
    TQVItem* rest = s.Add(0, 128, -1);
    s.Relayout();
    TEntries e;
    // A rest is a valid target for these commands, so it is the protection that stops them and not
    // an empty selection.
    e.InColumn(s, 0, {e.Entry(rest)});
    // Set after building and layout, so the score is complete before it is locked and the four
    // commands are all that is tried on it.
    s.score.SetProtected(true);
    ExpectNoStep(
        s, [&] { s.Editing().ToggleHidden(); }, "hide");
    ExpectNoStep(
        s, [&] { s.Editing().ToggleHiddenInLesson(); }, "lesson");
    ExpectNoStep(
        s, [&] { s.Editing().ResetSymbolPositions(); }, "defaults");
    ExpectNoStep(
        s, [&] { s.Editing().CopyPartPositions(); }, "positions");
}

} // namespace
