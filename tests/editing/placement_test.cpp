// The placement commands: stepping symbols to the neighbouring note, their
// lengths and end offsets, the aligns and cycling the placement; each change
// one undo step that gives back the saved score.
#include "commandscore.h"

#include "editing/editing.h"
#include "model/graphics.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/text.h"

#include <functional>

using namespace qv;
using namespace qvtest;

namespace {

// For marks that belong to a measure. The position is stored in 16 bits, so ticks must lie between
// 0 and 65535.
TQVMark* PlacementAddMark(TCommandScore& s, uint8_t type, int tick, int measure = 0) {
    auto* mark = static_cast<TQVMark*>(CreateItem(type, s.Measure(measure)));
    mark->SetPosition(static_cast<uint16_t>(tick));
    return mark;
}

// For marks that belong to the whole column, such as tempo, repeat and volta; the tests must
// choose the parent that fits the type.
TQVMark* AddColumnMark(TCommandScore& s, uint8_t type, int tick, int column = 0) {
    auto* mark = static_cast<TQVMark*>(CreateItem(type, s.piece->GetColumn(column)));
    mark->SetPosition(static_cast<uint16_t>(tick));
    return mark;
}

// Lyrics keep their position and extender in their own record, so the mark helpers above do not
// fit. The lyric goes into the default measure.
TQVLyric* AddLyric(TCommandScore& s, int tick, int extension) {
    auto* lyric = static_cast<TQVLyric*>(CreateItem(itLyric, s.Measure()));
    lyric->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(tick));
    lyric->Data().SetU16(LyricRec::Extender, static_cast<uint16_t>(extension));
    return lyric;
}

// A page object of the score: a rectangle at (X, Y) of a size.
TQVRectangle* AddRectangle(TCommandScore& s, int x, int y, int width, int height) {
    auto* box = static_cast<TQVRectangle*>(CreateItem(itRectangle, &s.score));
    box->Data().SetI16(RectRec::X, static_cast<int16_t>(x));
    box->Data().SetI16(RectRec::Y, static_cast<int16_t>(y));
    box->Data().SetU16(RectRec::Width, static_cast<uint16_t>(width));
    box->Data().SetU16(RectRec::Height, static_cast<uint16_t>(height));
    return box;
}

// Selected page objects of the window (entries not laid out on a page).
struct TObjectEntries {
    // Owns the entries while the window's list holds bare pointers to them, so this object must
    // live as long as that selection is used. The vector may grow, since only the owning pointers
    // move and not the entries.
    std::vector<std::unique_ptr<TQVCalcItem>> Entries;
    void Select(TCommandScore& s, const std::vector<TQVItem*>& items) {
        // Replaces the window's selection. Entries of earlier calls stay allocated until the whole
        // object goes.
        s.view.FSelObjects.clear();
        for (TQVItem* item : items) {
            auto& entry = Entries.emplace_back(std::make_unique<TQVCalcItem>());
            entry->Item = item;
            s.view.FSelObjects.push_back(entry.get());
        }
    }
};

// A measure with notes at 0, 128 and 256 and a rest at 384: the rest.
TQVPause* FillMeasure(TCommandScore& s) {
    s.Add(0, 128);
    s.Add(128, 128);
    s.Add(256, 128);
    return static_cast<TQVPause*>(s.Add(384, 128, -1));
}

// A mark goes to the nearest start strictly before or after its tick, whether or not it stands on
// one: from 200 back to 128, from 300 back to 256. Rests count as starts. Past the last start only
// the repeat end goes on, to the bar line.
TEST(Placement, StepSelectionToNote) {
    struct Case {
        const char* name;
        uint8_t type;
        bool column;
        int tick;
        int direction;
        int expected; // -1: no step
    };
    const Case cases[] = {
        {"dynamic to the next note", itDynamic, false, 0, 1, 128},
        {"dynamic to the previous note", itDynamic, false, 200, -1, 128},
        {"clef back to the rest", itClef, false, 500, -1, 384},
        {"dynamic at the last start stays", itDynamic, false, 384, 1, -1},
        {"dynamic at the first start stays", itDynamic, false, 0, -1, -1},
        {"mark type not stepped", itTuplet, false, 0, 1, -1},
        {"repeat end at the last start goes to the bar line", itRepeatEnd, true, 384, 1, 512},
        {"repeat end at the bar line stays", itRepeatEnd, true, 512, 1, -1},
        {"tempo at the last start stays", itTempo, true, 384, 1, -1},
        {"repeat start to the previous start", itRepeatStart, true, 300, -1, 256},
    };
    for (const Case& c : cases) {
        TCommandScore s;
        FillMeasure(s);
        // Repeat and tempo marks are created on the column, the others in the measure.
        const auto mark = At(c.column ? AddColumnMark(s, c.type, c.tick) : PlacementAddMark(s, c.type, c.tick));
        s.Relayout();
        s.Pick({mark});
        auto edit = [&] { s.Editing().StepSelectionToNote(c.direction); };
        // A negative value cannot be a position, so it can stand for a command that must leave no
        // undo step.
        if (c.expected < 0) {
            ExpectNoStep(s, edit, c.name);
        } else {
            ExpectOneStep(s, edit, c.name, UndoKind::PlayValues);
            EXPECT_EQ(mark->Position(), c.expected) << c.name;
        }
    }
}

// Not every symbol answers the step by changing its tick: the lyric goes to the next start, the
// rest is nudged sideways and the glissando has a flag set.
TEST(Placement, StepSelectionToNoteOtherSymbols) {
    TCommandScore s;
    const auto rest = At(FillMeasure(s));
    const auto lyric = At(AddLyric(s, 128, 0));
    const auto glissando = At(PlacementAddMark(s, itGlissando, 0));
    s.Relayout();

    s.Pick({rest, lyric, glissando});
    ExpectOneStep(
        s, [&] { s.Editing().StepSelectionToNote(1); }, "rest, lyric, glissando", UndoKind::PlayValues);
    // The rest keeps its place in time and only its horizontal offset grows, from 0 to 1.
    EXPECT_EQ(rest->GetOffsetX(TQVViewStyle::vsComposition), 1);
    EXPECT_EQ(lyric->Data().U16(LyricRec::Position), 256);
    // For the glissando the step forward shows in bit 0 of its view flags.
    EXPECT_EQ(glissando->Data().U8(MarkRec::ViewFlags) & 1, 1);

    // A selection of notes: nothing of theirs moves.
    s.Pick({s.Measure()->GetItem(1)});
    // Which item has index 1 depends on the order in the measure. If it were not a note, the
    // checks below would test the wrong thing, so the test stops here.
    ASSERT_EQ(s.view.Picked[0]->ItemType(), itNote);
    ExpectNoStep(
        s, [&] { s.Editing().StepSelectionToNote(1); }, "notes: step");
    ExpectNoStep(
        s, [&] { s.Editing().ChangeSymbolLength(1); }, "notes: length");
    ExpectNoStep(
        s, [&] { s.Editing().ChangeSymbolEndOffset(1); }, "notes: end offset");
    ExpectNoStep(
        s, [&] { s.Editing().AlignSelectionHorizontally(); }, "notes: horizontal align");
    ExpectNoStep(
        s, [&] { s.Editing().AlignSelectionVertically(); }, "notes: vertical align");
    ExpectNoStep(
        s, [&] { s.Editing().CyclePlacement(1); }, "notes: placement");
}

// The change gets finer as the zoom grows. The expected values fit 800 / zoom held between 1 and
// 8: 4 at zoom 200, 8 at 100, still 8 at 25 where the division gives 32, and 1 at 975 where it
// gives 0.
TEST(Placement, SymbolLengthByZoom) {
    struct Case {
        int zoom;
        int step;
        int expected;
    };
    const Case cases[] = {{200, 1, 104}, {100, 1, 108}, {25, 1, 108},  {800, 1, 101},
                          {975, 1, 101}, {10, 1, 108},  {100, -1, 92}, {975, -1, 99}};
    for (const Case& c : cases) {
        const std::string name = "zoom " + std::to_string(c.zoom) + " step " + std::to_string(c.step);
        TCommandScore s;
        FillMeasure(s);
        const auto bracket = At(PlacementAddMark(s, itBracket, 0));
        // A starting length of 100 leaves room both ways, so no limit of the length itself gets
        // into the results.
        bracket->SetValueWord(100);
        s.Relayout();
        s.view.FZoom = c.zoom; // below the window's own limit too
        s.Pick({bracket});
        ExpectOneStep(
            s, [&] { s.Editing().ChangeSymbolLength(c.step); }, name, UndoKind::Resize);
        EXPECT_EQ(bracket->ValueWord(), c.expected) << name;
    }
}

TEST(Placement, SymbolLengthOfLyricsAndVoltas) {
    {
        // Each item is limited by itself.
        TCommandScore s;
        FillMeasure(s);
        // One press down takes 8 here: 10 becomes 2, while 2 stops at 0 and does not wrap round in
        // its 16 bits. The short lyric must not hold the longer one back.
        const auto first = At(AddLyric(s, 0, 2));
        const auto second = At(AddLyric(s, 128, 10));
        s.Relayout();
        s.Pick({first, second});
        ExpectOneStep(
            s, [&] { s.Editing().ChangeSymbolLength(-1); }, "lyrics", UndoKind::Resize);
        EXPECT_EQ(first->Data().U16(LyricRec::Extender), 0);
        EXPECT_EQ(second->Data().U16(LyricRec::Extender), 2);
    }
    // A volta counts in whole numbers and moves by 1. It does not go down from 1 or from 0, and it
    // does not go up from 65535, where 16 bits would wrap to 0.
    struct Case {
        const char* name;
        int count;
        int step;
        int expected; // -1: no step
    };
    const Case cases[] = {
        {"volta 3 down", 3, -1, 2},
        {"volta 2 up at any zoom", 2, 1, 3},
        {"volta 1 down stays", 1, -1, -1},
        {"volta 0 down stays", 0, -1, -1},
        {"volta 65535 up stays", 65535, 1, -1},
    };
    for (const Case& c : cases) {
        TCommandScore s;
        FillMeasure(s);
        const auto volta = At(AddColumnMark(s, itVolta, 0));
        volta->SetValueWord(static_cast<uint16_t>(c.count));
        s.Relayout();
        // At this zoom a bracket would change by 4, so a result of 3 from 2 shows that the volta
        // ignores the zoom.
        s.view.FZoom = 200;
        s.Pick({volta});
        auto edit = [&] { s.Editing().ChangeSymbolLength(c.step); };
        if (c.expected < 0) {
            ExpectNoStep(s, edit, c.name);
            // A volta at its limit must also keep its stored count, 0 included, and not be raised
            // to 1.
            EXPECT_EQ(volta->ValueWord(), c.count) << c.name;
        } else {
            ExpectOneStep(s, edit, c.name, UndoKind::Resize);
            EXPECT_EQ(volta->ValueWord(), c.expected) << c.name;
        }
    }
}

TEST(Placement, SymbolEndOffset) {
    TCommandScore s;
    FillMeasure(s);
    const auto hairpin = At(PlacementAddMark(s, itDynamic, 0));
    // The two views start with different values, so the result tells which of them the command
    // reads.
    hairpin->SetEndOffsetX(TQVViewStyle::vsComposition, 10);
    hairpin->SetEndOffsetX(TQVViewStyle::vsPart, 30);
    const auto accent = At(PlacementAddMark(s, itArticulation, 0));
    s.Relayout();
    s.view.FZoom = 400;
    s.Pick({hairpin, accent});
    // The score value plus the step, in every view.
    ExpectOneStep(
        s, [&] { s.Editing().ChangeSymbolEndOffset(-1); }, "end offset", UndoKind::Resize);
    // At zoom 400 one press is 2, so 10 becomes 8. The part view gets the same 8 and not 30 - 2 =
    // 28, which means its own value is overwritten.
    EXPECT_EQ(hairpin->GetEndOffsetX(TQVViewStyle::vsComposition), 8);
    EXPECT_EQ(hairpin->GetEndOffsetX(TQVViewStyle::vsPart), 8);
    // The accent in the same selection is passed over without stopping the change to the other
    // mark.
    EXPECT_EQ(accent->GetEndOffsetX(TQVViewStyle::vsComposition), 0);
    s.Pick({accent});
    ExpectNoStep(
        s, [&] { s.Editing().ChangeSymbolEndOffset(1); }, "no end offset of its own");
}

// Aligning horizontally gives the symbols one vertical offset, aligning vertically one horizontal
// offset. The first symbol picked that the command handles sets the value, so the order of each
// Pick matters.
TEST(Placement, AlignSymbols) {
    TCommandScore s;
    const auto rest = At(FillMeasure(s));
    rest->SetOffsetY(TQVViewStyle::vsComposition, 50);
    rest->SetOffsetX(TQVViewStyle::vsComposition, 7);
    const auto first = At(PlacementAddMark(s, itDynamic, 0));
    first->SetOffsetY(TQVViewStyle::vsComposition, -100);
    first->SetOffsetX(TQVViewStyle::vsComposition, 12);
    const auto second = At(PlacementAddMark(s, itTrill, 128));
    second->SetOffsetY(TQVViewStyle::vsComposition, 40);
    second->SetOffsetX(TQVViewStyle::vsComposition, -3);
    const auto staccato = At(PlacementAddMark(s, itStaccato, 256));
    staccato->SetOffsetX(TQVViewStyle::vsComposition, 5);
    s.Relayout();

    // The rest first: it keeps its own offset and does not start the marks'.
    s.Pick({rest, first, second});
    ExpectOneStep(
        s, [&] { s.Editing().AlignSelectionHorizontally(); }, "horizontal", UndoKind::AlignHorizontally);
    EXPECT_EQ(rest->GetOffsetY(TQVViewStyle::vsComposition), 50);
    // The value comes from the first mark, not from the rest ahead of it, which has 50.
    EXPECT_EQ(second->GetOffsetY(TQVViewStyle::vsComposition), -100);

    // Rests align among themselves.
    const auto other = At(static_cast<TQVPause*>(s.Add(0, 128, -1, 0, 0, false, 1)));
    other->SetOffsetY(TQVViewStyle::vsComposition, -20);
    s.Relayout();
    s.Pick({other, first, rest});
    ExpectOneStep(
        s, [&] { s.Editing().AlignSelectionHorizontally(); }, "rests", UndoKind::AlignHorizontally);
    // The rest takes -20 from the other rest, although a mark with -100 stands between them in the
    // selection.
    EXPECT_EQ(rest->GetOffsetY(TQVViewStyle::vsComposition), -20);

    // Vertical: neither rests nor staccato marks are handled.
    s.Pick({rest, second, first, staccato});
    ExpectOneStep(
        s, [&] { s.Editing().AlignSelectionVertically(); }, "vertical", UndoKind::AlignVertically);
    EXPECT_EQ(rest->GetOffsetX(TQVViewStyle::vsComposition), 7);
    EXPECT_EQ(first->GetOffsetX(TQVViewStyle::vsComposition), -3);
    EXPECT_EQ(staccato->GetOffsetX(TQVViewStyle::vsComposition), 5);
    // Horizontally they are.
    s.Pick({first, staccato});
    ExpectOneStep(
        s, [&] { s.Editing().AlignSelectionHorizontally(); }, "staccato", UndoKind::AlignHorizontally);
    EXPECT_EQ(staccato->GetOffsetY(TQVViewStyle::vsComposition), -100);
    // Already aligned: nothing to record.
    s.Pick({first, staccato});
    ExpectNoStep(
        s, [&] { s.Editing().AlignSelectionHorizontally(); }, "aligned");
}

// Page objects have positions and measure items have offsets, but in a mixed selection the value
// of the first one goes to both kinds unchanged.
TEST(Placement, AlignPageObjects) {
    TCommandScore s;
    FillMeasure(s);
    TQVRectangle* a = AddRectangle(s, 100, 200, 300, 400);
    TQVRectangle* b = AddRectangle(s, 10, 20, 30, 40);
    auto* line = static_cast<TQVLine*>(CreateItem(itLine, &s.score));
    line->Data().SetI16(LineRec::X1, 1);
    line->Data().SetI16(LineRec::Y1, 2);
    line->Data().SetI16(LineRec::X2, 3);
    line->Data().SetI16(LineRec::Y2, 4);
    // Orientation 2 marks a horizontal line. Its two ends must keep the same Y, so the horizontal
    // align sets both of them.
    line->Data().SetU8(LineRec::Orientation, 2);
    const auto dynamic = At(PlacementAddMark(s, itDynamic, 0));
    dynamic->SetOffsetY(TQVViewStyle::vsComposition, -60);
    s.Relayout();

    // A page object first: the step takes its kind.
    s.Pick({b, a, line, dynamic});
    ExpectOneStep(
        s, [&] { s.Editing().AlignSelectionHorizontally(); }, "page objects", UndoKind::AlignVertically);
    EXPECT_EQ(a->GetY(TQVViewStyle::vsComposition), 20);
    EXPECT_EQ(line->GetY1(TQVViewStyle::vsComposition), 20);
    EXPECT_EQ(line->GetY2(TQVViewStyle::vsComposition), 20); // a horizontal line moves whole
    // The 20 is the Y position of the first rectangle, written as the offset of the dynamic.
    EXPECT_EQ(dynamic->GetOffsetY(TQVViewStyle::vsComposition), 20);

    // A measure item first: the align kind of measure items.
    dynamic->SetOffsetX(TQVViewStyle::vsComposition, 0);
    s.Pick({dynamic, line});
    ExpectOneStep(
        s, [&] { s.Editing().AlignSelectionVertically(); }, "vertical", UndoKind::AlignVertically);
    EXPECT_EQ(line->GetX1(TQVViewStyle::vsComposition), 0);
    // Moving only the start keeps the line horizontal and changes its length; both ends would move
    // only if it were vertical.
    EXPECT_EQ(line->GetX2(TQVViewStyle::vsComposition), 3); // not a vertical line

    // The second pass: the window's selected page objects by their stored values.
    TObjectEntries entries;
    // Emptying the picked items leaves the first pass without work, so the result below comes from
    // the window's selected page objects alone.
    s.Pick({});
    entries.Select(s, {a, b});
    // Written straight into the record of the first object, so the other one must take over this
    // 55 and not a value from the earlier steps.
    a->Data().SetI16(RectRec::X, 55);
    ExpectOneStep(
        s, [&] { s.Editing().AlignSelectionVertically(); }, "second pass", UndoKind::AlignVertically);
    EXPECT_EQ(b->Data().I16(RectRec::X), 55);
    b->Data().SetI16(RectRec::Y, 77);
    ExpectOneStep(
        s, [&] { s.Editing().AlignSelectionHorizontally(); }, "second pass Y", UndoKind::AlignHorizontally);
    // The first object still has the Y of 20 from the first align, and the 77 just written has to
    // give way to it.
    EXPECT_EQ(b->Data().I16(RectRec::Y), 20);
}

// The size comes from the first selected object that has one. The line stands first but is passed
// over, so the 300 by 400 of the first rectangle goes to the second rectangle and to the text.
TEST(Placement, AlignSize) {
    TCommandScore s;
    FillMeasure(s);
    TQVRectangle* a = AddRectangle(s, 0, 0, 300, 400);
    TQVRectangle* b = AddRectangle(s, 0, 0, 30, 40);
    auto* text = static_cast<TQVText*>(CreateItem(itText, &s.score));
    auto* line = static_cast<TQVLine*>(CreateItem(itLine, &s.score));
    s.Relayout();
    TObjectEntries entries;
    entries.Select(s, {line, a, b, text});
    ExpectOneStep(
        s, [&] { s.Editing().AlignSelectionSize(); }, "size", UndoKind::AlignVertically);
    EXPECT_EQ(b->Data().U16(RectRec::Width), 300);
    EXPECT_EQ(b->Data().U16(RectRec::Height), 400);
    EXPECT_EQ(text->Data().U16(TextRec::Width), 300);
    EXPECT_EQ(text->Data().U16(TextRec::Height), 400);
    // A second run finds the sizes equal and must not leave an empty undo step.
    ExpectNoStep(
        s, [&] { s.Editing().AlignSelectionSize(); }, "same size");
    // The selection of the modify commands is not the page objects'.
    s.view.FSelObjects.clear();
    s.Pick({a, b});
    ExpectNoStep(
        s, [&] { s.Editing().AlignSelectionSize(); }, "nothing selected");
}

// Marks keep their placement in two different ways: the dynamic in the side bits of its text align
// byte, the accent in bit 0 of its view flags. Both have to change in one undo step.
TEST(Placement, CyclePlacement) {
    TCommandScore s;
    FillMeasure(s);
    const auto dynamic = At(PlacementAddMark(s, itDynamic, 0));
    dynamic->Data().SetU8(MarkRec::TextAlign, 0x31); // side 1, other bits kept
    dynamic->SetOffsetY(TQVViewStyle::vsComposition, -150);
    const auto accent = At(PlacementAddMark(s, itArticulation, 128));
    s.Relayout();
    s.Pick({dynamic, accent});
    ExpectOneStep(
        s, [&] { s.Editing().CyclePlacement(-1); }, "first press", UndoKind::Directions);
    EXPECT_EQ(dynamic->Data().U8(MarkRec::TextAlign), 0x30);
    // Changing sides mirrors the offset, from -150 to 150, so the mark keeps its distance on the
    // other side.
    EXPECT_EQ(dynamic->GetOffsetY(TQVViewStyle::vsComposition), 150);
    EXPECT_EQ(accent->GetViewFlags(TQVViewStyle::vsComposition) & 1, 1);
    s.Pick({dynamic, accent});
    ExpectOneStep(
        s, [&] { s.Editing().CyclePlacement(-1); }, "second press", UndoKind::Directions);
    // Two presses lead back to the start: side, offset and the other bits are all as before.
    EXPECT_EQ(dynamic->Data().U8(MarkRec::TextAlign), 0x31);
    EXPECT_EQ(dynamic->GetOffsetY(TQVViewStyle::vsComposition), -150);
    EXPECT_EQ(accent->GetViewFlags(TQVViewStyle::vsComposition) & 1, 0);

    // Between the staves: above or below by the key, the offset kept.
    struct Case {
        int direction;
        int side;
    };
    for (const Case c : {Case{-1, 0}, Case{1, 1}}) {
        // Side 2 lies between the staves. The whole byte is overwritten without other bits, so the
        // result can be compared with the bare side number.
        dynamic->Data().SetU8(MarkRec::TextAlign, 2);
        s.Pick({dynamic});
        ExpectOneStep(
            s, [&] { s.Editing().CyclePlacement(c.direction); }, "between", UndoKind::Directions);
        EXPECT_EQ(dynamic->Data().U8(MarkRec::TextAlign), c.side);
        // Unlike the change between above and below, leaving the middle does not flip the sign.
        EXPECT_EQ(dynamic->GetOffsetY(TQVViewStyle::vsComposition), -150);
    }
    // Only the sides 0, 1 and 2 are handled; with a 5 the command must leave the byte alone and
    // record nothing.
    dynamic->Data().SetU8(MarkRec::TextAlign, 5);
    s.Pick({dynamic});
    ExpectNoStep(
        s, [&] { s.Editing().CyclePlacement(1); }, "other side values stay");
}

// The state runs through three values, down for -1 and up for 1, wrapping at both ends: 0 goes
// down to 2 and 2 goes up to 0. The fourth value, 3, behaves like 0, so it leads to 2 or 1 and is
// never reached again.
TEST(Placement, CycleCurvePlacement) {
    struct Case {
        int state;
        int direction;
        int expected;
    };
    const Case cases[] = {{1, -1, 0}, {2, -1, 1}, {0, -1, 2}, {3, -1, 2},
                          {1, 1, 2},  {2, 1, 0},  {0, 1, 1},  {3, 1, 1}};
    for (const Case& c : cases) {
        const std::string name = "state " + std::to_string(c.state) + " step " + std::to_string(c.direction);
        TCommandScore s;
        TQVItem* from = s.Add(0, 128);
        s.Add(128, 128, 0x52);
        const auto slur = At(static_cast<TQVLiga*>(CreateItem(itLiga, from)));
        // The state takes bits 5 and 6, so state 2 is stored as 0x40. The other flags are cleared
        // by this write.
        slur->Data().SetU8(LigaRec::Flags, static_cast<uint8_t>(c.state << 5));
        s.Relayout();
        s.Pick({slur});
        ExpectOneStep(
            s, [&] { s.Editing().CyclePlacement(c.direction); }, name, UndoKind::Directions);
        // Shifting back by 5 and masking with 3 leaves only the state, whatever other view flags
        // are set.
        EXPECT_EQ((slur->GetViewFlags(TQVViewStyle::vsComposition) >> 5) & 3, c.expected) << name;
    }
}

// The dynamic at tick 0 could step to 128 and could change sides, so only the protection can keep
// both commands from leaving a step.
TEST(Placement, ProtectedScoreChangesNothing) {
    TCommandScore s;
    FillMeasure(s);
    TQVMark* dynamic = PlacementAddMark(s, itDynamic, 0);
    s.Relayout();
    s.Pick({dynamic});
    s.score.SetProtected(true);
    ExpectNoStep(
        s, [&] { s.Editing().StepSelectionToNote(1); }, "protected step");
    ExpectNoStep(
        s, [&] { s.Editing().CyclePlacement(1); }, "protected cycle");
}

} // namespace
