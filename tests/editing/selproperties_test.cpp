// The toolbar and Design palette properties of the selection: getters over
// the selected items, setters as one undo step that compares first, the text
// edited in place, bar-line columns, page binding and anchoring.
#include "commandscore.h"

#include "editing/editing.h"
#include "layout/layoutrecords.h"
#include "model/graphics.h"
#include "model/lyric.h"
#include "model/propertyids.h"
#include "model/text.h"

using namespace qv;
using namespace qvtest;

namespace {

// Creates the mark in the first measure and does not lay out the score; callers do that after
// adding all their items.
TQVMark* SelPropertiesAddMark(TCommandScore& s, uint8_t type, int tick, uint32_t color) {
    auto* mark = static_cast<TQVMark*>(CreateItem(type, s.Measure()));
    mark->SetPosition(static_cast<uint16_t>(tick));
    mark->Data().SetU32(MarkRec::Color, color);
    return mark;
}

// A free text held by the score on a page (0: every page).
TQVText* PageText(TCommandScore& s, int page, uint32_t color = 0) {
    // The owner is the score and not a measure, which makes this a page object. The position 200,
    // 300 is the starting point of the numbers in the anchoring test.
    auto* text = static_cast<TQVText*>(CreateItem(itText, &s.score));
    text->Lines = {"Title"};
    text->Data().SetU16(TextRec::Page, static_cast<uint16_t>(page));
    text->Data().SetU32(TextRec::Color, color);
    text->SetX(TQVViewStyle::vsAll, 200);
    text->SetY(TQVViewStyle::vsAll, 300);
    return text;
}

// A text held by the first measure.
TQVText* MeasureText(TCommandScore& s, uint32_t color = 0) {
    auto* text = static_cast<TQVText*>(CreateItem(itText, s.Measure()));
    text->Lines = {"dolce"};
    text->Data().SetU32(TextRec::Color, color);
    return text;
}

// The view's selection lists made by the test: an entry per item (whatever
// the layout draws of it), measure-level items in the piece's first
// column, page objects in the page list.
struct TSelection {
    // Owns the entries, while the view's lists hold plain pointers to them. Entries are kept when
    // the selection changes, so earlier pointers stay valid for as long as this object lives, and
    // growing the vector does not move them.
    std::vector<std::unique_ptr<TQVCalcItem>> entries;
    TQVCalcItem* Entry(TQVItem* item) {
        auto& entry = entries.emplace_back(std::make_unique<TQVCalcItem>());
        entry->Item = item;
        return entry.get();
    }
    // Replaces the selected pieces by a single record for the test piece and leaves the page
    // objects alone. An empty item list still creates the record, which the stem and beam test
    // uses to fill the list by hand.
    void Select(TCommandScore& s, const std::vector<TQVItem*>& items) {
        s.view.FSelPieces.clear();
        TQVSelPiece* record = s.view.FSelPieces.emplace_back(std::make_unique<TQVSelPiece>()).get();
        record->Piece = s.piece;
        for (TQVItem* item : items)
            record->GetMeasureList(0).push_back(Entry(item));
    }
    // Replaces the page objects only; a selection made in the pieces stays as it is.
    void SelectObjects(TQVScoreView& view, const std::vector<TQVItem*>& items) {
        view.FSelObjects.clear();
        for (TQVItem* item : items)
            view.FSelObjects.push_back(Entry(item));
    }
    void SelectObjects(TCommandScore& s, const std::vector<TQVItem*>& items) { SelectObjects(s.view, items); }
};

// The items of the first measure of some types, in list order (undo gives
// back new items: tests look them up again after a step).
std::vector<TQVItem*> SelPropertiesItemsOf(TCommandScore& s, std::initializer_list<uint8_t> types) {
    // The result follows the measure's list and not the order in which the types are named, so an
    // index into it depends on the order of creation.
    std::vector<TQVItem*> items;
    for (TQVItem* item : s.Measure()->Items())
        if (std::find(types.begin(), types.end(), item->ItemType()) != types.end()) items.push_back(item);
    return items;
}

// Selects the items of the types again.
void Reselect(TCommandScore& s, TSelection& selection, std::initializer_list<uint8_t> types) {
    selection.Select(s, SelPropertiesItemsOf(s, types));
}

// Each record type keeps its colour in a field of its own. For a note this is the colour of the
// head; the stem has a separate one.
uint32_t ColorOf(const TQVItem* item) {
    switch (item->ItemType()) {
    case itNote: return item->Data().U32(NoteRec::HeadColor);
    case itRest: return item->Data().U32(RestRec::Color);
    case itText: return item->Data().U32(TextRec::Color);
    default: return item->Data().U32(MarkRec::Color);
    }
}

// The two marks differ in colour, style, font name and size, so each value read back tells which
// of them supplied it.
TEST(SelProperties, GettersReportTheLastItemAndSizeDefaults) {
    TCommandScore s;
    TQVMark* first = SelPropertiesAddMark(s, itTempo, 0, 0x0000FF);
    first->SecondText = "Arial"; // a tempo mark keeps its font name there
    first->Data().SetU8(MarkRec::FontStyle, 1);
    TQVMark* last = SelPropertiesAddMark(s, itRehearsal, 128, 0x00FF00);
    // A rehearsal mark has its font name in Text, unlike the tempo mark above, so the getter must
    // choose the field by item type.
    last->Text = "Times";
    last->Data().SetU8(MarkRec::FontStyle, 2);
    last->SetFontSize(14);
    last->SetSizePercent(TQVViewStyle::vsAll, 0);
    TQVItem* note = s.Add(256, 128);
    note->Data().SetU8(NoteRec::SymbolSet, 3);
    s.Relayout();
    TSelection sel;
    sel.Select(s, {first, last});
    TQVEditing& e = s.Editing();

    uint32_t color = 0;
    uint8_t style = 0;
    std::string name;
    float size = 0;
    uint8_t percent = 0;
    EXPECT_TRUE(e.GetSelColor(color));
    EXPECT_EQ(color, 0x00FF00u);
    EXPECT_TRUE(e.GetSelFontStyle(style));
    EXPECT_EQ(style, 2);
    EXPECT_TRUE(e.GetSelFontName(name));
    EXPECT_EQ(name, "Times");
    EXPECT_TRUE(e.GetSelFontSize(size));
    EXPECT_EQ(size, 14.0f);
    // A stored 0 reads as 100.
    EXPECT_TRUE(e.GetSelFontScale(percent));
    EXPECT_EQ(percent, 100);

    // The order of the selection decides.
    sel.Select(s, {last, first});
    EXPECT_TRUE(e.GetSelColor(color));
    // The same two marks in reverse order now give the tempo mark's colour, so neither the
    // position in the measure nor the type decides.
    EXPECT_EQ(color, 0x0000FFu);

    // 9 is a value neither item holds: the note has 3 and the tempo mark 0. Reading 0 therefore
    // proves that the getter wrote its result.
    uint8_t font = 9;
    sel.Select(s, {note, first});
    EXPECT_TRUE(e.GetSelNoteStyle(font));
    EXPECT_EQ(font, 0) << "the tempo mark came last";
    // A text has no size percent of the toolbar's: 100, and false.
    TQVText* text = MeasureText(s);
    sel.Select(s, {text});
    percent = 7;
    // The result false does not mean that the argument is untouched: 7 is replaced by the default
    // 100.
    EXPECT_FALSE(e.GetSelFontScale(percent));
    EXPECT_EQ(percent, 100);
}

// The measure does contain a mark and a note, so a getter or setter that looked at the items
// without asking for the selection would be caught.
TEST(SelProperties, NothingSelectedNothingDone) {
    TCommandScore s;
    SelPropertiesAddMark(s, itTempo, 0, 0x0000FF);
    s.Add(0, 128);
    s.Relayout();
    TQVEditing& e = s.Editing();
    // The starting values are unlike any the items hold, so they reveal a getter that writes to
    // its argument although it returns false.
    uint32_t color = 77;
    uint8_t style = 77, font = 77;
    std::string name = "kept";
    float size = 7;
    EXPECT_FALSE(e.GetSelColor(color));
    EXPECT_FALSE(e.GetSelFontStyle(style));
    EXPECT_FALSE(e.GetSelFontName(name));
    EXPECT_FALSE(e.GetSelNoteStyle(font));
    EXPECT_FALSE(e.GetSelFontSize(size));
    EXPECT_EQ(color, 77u);
    EXPECT_EQ(style, 77);
    EXPECT_EQ(font, 77);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(size, 7.0f);
    // Setters that report a result must return false; the others are only run, and the loop below
    // checks that they leave no undo step.
    const std::pair<const char*, std::function<void()>> setters[] = {
        {"colour", [&] { EXPECT_FALSE(e.SetSelColor(0xFF)); }},
        {"font style", [&] { EXPECT_FALSE(e.SetSelFontStyle(3)); }},
        {"font name", [&] { EXPECT_FALSE(e.SetSelFontName("Courier")); }},
        {"font size", [&] { EXPECT_FALSE(e.SetSelFontSize(30)); }},
        {"music font", [&] { EXPECT_FALSE(e.SetSelNoteStyle(2)); }},
        {"size percent", [&] { EXPECT_FALSE(e.SetSelFontScale(140)); }},
        {"line width", [&] { e.SetSelLineWidth(5); }},
        {"line style", [&] { e.SetSelLineStyle(2); }},
        {"rotation", [&] { e.SetSelTextRotation(90); }},
        {"binding", [&] { e.SetSelPageBinding(false); }},
        {"anchor", [&] { e.AnchorSelToCursor(); }},
    };
    // A setter could leave the undo stack alone and still ask for a new layout, so the pending
    // page is compared as well.
    const int relayouts = s.score.PendingRelayoutPage();
    for (const auto& [name, set] : setters)
        ExpectNoStep(s, set, name);
    EXPECT_EQ(s.score.PendingRelayoutPage(), relayouts);
    // 0 to 255 covers every value an 8-bit item type can have, so false can only mean that nothing
    // is selected.
    EXPECT_FALSE(e.SelectionHasType(0, 255));
}

// The first part checks for each property that an equal value does nothing and a different one
// makes a single step. The second part checks which field of each record receives the value.
TEST(SelProperties, SettersChangeOnlyDifferingValuesInOneStep) {
    struct Case {
        const char* name;
        std::function<bool(TQVEditing&)> set;
        std::function<bool(TQVEditing&)> same;
    };
    // Both marks hold colour 0x0000FF, font "Arial", style 1, music font 0,
    // size 100; the note head colour 0x0000FF, music font 0.
    const Case cases[] = {
        {"colour", [](TQVEditing& e) { return e.SetSelColor(0x00FF00); },
         [](TQVEditing& e) { return e.SetSelColor(0x0000FF); }},
        {"font style", [](TQVEditing& e) { return e.SetSelFontStyle(3); },
         [](TQVEditing& e) { return e.SetSelFontStyle(1); }},
        {"font name", [](TQVEditing& e) { return e.SetSelFontName("Courier"); },
         [](TQVEditing& e) { return e.SetSelFontName("Arial"); }},
        {"music font", [](TQVEditing& e) { return e.SetSelNoteStyle(2); },
         [](TQVEditing& e) { return e.SetSelNoteStyle(0); }},
        {"size percent", [](TQVEditing& e) { return e.SetSelFontScale(130); },
         [](TQVEditing& e) { return e.SetSelFontScale(100); }},
    };
    for (const Case& c : cases) {
        TCommandScore s;
        // A score of its own for each case, so that a value set by one property cannot make the
        // next one look equal.
        TQVMark* tempo = SelPropertiesAddMark(s, itTempo, 0, 0x0000FF);
        TQVMark* rehearsal = SelPropertiesAddMark(s, itRehearsal, 0, 0x0000FF);
        TQVItem* note = s.Add(0, 128);
        // A tempo mark's text is its wording: its font name is its second text.
        tempo->Text = "Allegro";
        tempo->SecondText = "Arial";
        rehearsal->Text = "Arial";
        for (TQVMark* mark : {tempo, rehearsal}) {
            mark->Data().SetU8(MarkRec::FontStyle, 1);
            mark->SetSizePercent(TQVViewStyle::vsAll, 100);
        }
        note->Data().SetU32(NoteRec::HeadColor, 0x0000FF);
        // The percentage is written out as 100, so that setting 100 meets an equal stored value.
        note->Data().SetU8(NoteRec::SizePercent, 100);
        s.Relayout();
        TSelection sel;
        sel.Select(s, {tempo, rehearsal, note});
        TQVEditing& e = s.Editing();
        // The equal value goes first, while the items still hold what was prepared; after the real
        // change it would no longer be equal.
        ExpectNoStep(s, [&] { EXPECT_FALSE(c.same(e)) << c.name; }, c.name);
        ExpectOneStep(s, [&] { EXPECT_TRUE(c.set(e)) << c.name; }, c.name, UndoKind::ItemProperties);
        // Setting it again finds nothing to change.
        Reselect(s, sel, {itTempo, itRehearsal, itNote});
        ExpectNoStep(s, [&] { EXPECT_FALSE(c.set(e)) << c.name; }, std::string(c.name) + " again");
    }
    // The values land where they belong.
    TCommandScore s;
    TQVMark* tempo = SelPropertiesAddMark(s, itTempo, 0, 0);
    TQVItem* note = s.Add(0, 128);
    // A pitch of -1 makes Add create a rest.
    TQVItem* rest = s.Add(128, 128, -1);
    s.Relayout();
    TSelection sel;
    sel.Select(s, {tempo, note, rest});
    TQVEditing& e = s.Editing();
    // One call has to reach three kinds of record: the mark's colour, the head colour of the note
    // and the colour of the rest.
    EXPECT_TRUE(e.SetSelColor(0x123456));
    for (TQVItem* item : {static_cast<TQVItem*>(tempo), note, rest})
        EXPECT_EQ(ColorOf(item), 0x123456u) << int(item->ItemType());
    EXPECT_TRUE(e.SetSelFontScale(120));
    EXPECT_EQ(tempo->GetSizePercent(TQVViewStyle::vsComposition), 120);
    EXPECT_EQ(note->Data().U8(NoteRec::SizePercent), 120);
    EXPECT_EQ(rest->Data().U8(RestRec::SizePercent), 120);
    EXPECT_TRUE(e.SetSelNoteStyle(4));
    EXPECT_EQ(note->Data().U8(NoteRec::SymbolSet), 4);
    EXPECT_EQ(tempo->Data().U8(MarkRec::SymbolSet), 4);
    // A tempo mark's words keep their text: the font name and size are
    // those they are drawn in, the tempo marks' text font's until it has its own.
    tempo->Text = "Presto";
    std::string name = "none";
    float size = 0;
    EXPECT_TRUE(e.GetSelFontName(name));
    // The getter succeeds with an empty name, and since the variable held another text before, the
    // empty string was really written.
    EXPECT_EQ(name, "");
    EXPECT_TRUE(e.GetSelFontSize(size));
    // Without a size of its own the mark reports that of entry 5 in the score's text fonts.
    EXPECT_EQ(size, static_cast<float>(s.score.TextFonts().at(5).Size));
    EXPECT_TRUE(e.SetSelFontName("Courier"));
    EXPECT_TRUE(e.SetSelFontSize(14));
    // The font name must go to SecondText; written to Text it would replace the word Presto.
    EXPECT_EQ(tempo->Text, "Presto");
    EXPECT_EQ(tempo->SecondText, "Courier");
    EXPECT_EQ(tempo->TextSize(), 14);
    // For a tempo mark the text property gives the font name and not the wording.
    EXPECT_EQ(qv::VariantToString(tempo->GetPropertyValue(TQVViewStyle::vsComposition, piText)), "Courier");
    EXPECT_TRUE(e.GetSelFontName(name));
    EXPECT_EQ(name, "Courier");
    EXPECT_TRUE(e.GetSelFontSize(size));
    EXPECT_EQ(size, 14.0f);
}

TEST(SelProperties, ColourOfAUserSymbolIsInItsOwnRecord) {
    TCommandScore s;
    TQVMark* symbol = SelPropertiesAddMark(s, itUserSymbol, 0, 0x0000FF);
    s.Relayout();
    TSelection sel;
    sel.Select(s, {symbol});
    TQVEditing& e = s.Editing();
    uint32_t color = 0;
    EXPECT_TRUE(e.GetSelColor(color));
    EXPECT_EQ(color, 0x0000FFu);
    ExpectOneStep(s, [&] { EXPECT_TRUE(e.SetSelColor(0xABCDEF)); }, "user symbol", UndoKind::ItemProperties);
    Reselect(s, sel, {itUserSymbol});
    // The pointer is fetched again after the step, because undo and redo may have put a new item
    // in its place.
    symbol = static_cast<TQVMark*>(SelPropertiesItemsOf(s, {itUserSymbol}).at(0));
    EXPECT_EQ(symbol->Data().U32(MarkRec::Color), 0xABCDEFu);
    ExpectNoStep(s, [&] { e.SetSelColor(0xABCDEF); }, "same colour");
    uint8_t font = 9;
    EXPECT_TRUE(e.GetSelNoteStyle(font));
    // The variable started at 9, so the 0 was read from the symbol.
    EXPECT_EQ(font, 0);
}

TEST(SelProperties, EditedTextAloneChangesAndIsSavedThroughItsMeasure) {
    // Each row sets one property and tests the edited text for it. The alignment row masks with
    // 0x30, so the other drawing flags in that byte do not matter.
    struct Case {
        const char* name;
        std::function<void(TQVEditing&)> set;
        std::function<bool(const TQVText&)> applied;
    };
    const Case cases[] = {
        {"colour", [](TQVEditing& e) { e.SetSelColor(0x00FF00); },
         [](const TQVText& t) { return t.Data().U32(TextRec::Color) == 0x00FF00; }},
        {"font style", [](TQVEditing& e) { e.SetSelFontStyle(2); },
         [](const TQVText& t) { return t.Data().U8(TextRec::FontStyle) == 2; }},
        {"font name", [](TQVEditing& e) { e.SetSelFontName("Courier"); },
         [](const TQVText& t) { return t.FontName == "Courier"; }},
        {"font size", [](TQVEditing& e) { e.SetSelFontSize(24); },
         [](const TQVText& t) { return t.FontSize() == 24.0f; }},
        {"alignment", [](TQVEditing& e) { e.SetTextAlign(0x20); },
         [](const TQVText& t) { return (t.Data().U8(TextRec::DrawFlags) & 0x30) == 0x20; }},
    };
    for (const Case& c : cases) {
        TCommandScore s;
        // The order of creation matters: edited, other and tempo are the last three items of the
        // measure and are found again further down by counting back from the end.
        TQVText* edited = MeasureText(s);
        TQVText* other = MeasureText(s);
        TQVMark* tempo = SelPropertiesAddMark(s, itTempo, 0, 0);
        s.Relayout();
        TSelection sel;
        // The edited text is deliberately not selected while two other items are, so the test
        // shows that editing in place takes precedence over the selection.
        sel.Select(s, {other, tempo});
        s.view.SetTextEditItem(edited);
        // The bytes are kept instead of the pointer, as the text may be a different object after
        // undo and redo.
        const std::vector<uint8_t> otherBytes = [&] {
            TQVMemoryStream m;
            other->SaveToStream(m);
            return m.Data();
        }();
        const uint32_t tempoColor = ColorOf(tempo);
        ExpectOneStep(
            s,
            [&] {
                c.set(s.Editing());
                // The marker asks the in-place editor to measure the text
                // again; a text read back has it at 1.
                EXPECT_EQ(edited->Data().U8(TextRec::Reserved32), 8) << c.name;
                edited->Data().SetU8(TextRec::Reserved32, 1);
            },
            c.name, UndoKind::ItemProperties);
        // Undo and redo leave the new items in place: look them up again.
        auto* text = static_cast<TQVText*>(s.Measure()->Items()[s.Measure()->Items().Count() - 3]);
        // Items are counted from the end: Count - 3 is the edited text, Count - 2 the other text
        // and Count - 1 the tempo mark.
        EXPECT_TRUE(c.applied(*text)) << c.name;
        TQVMemoryStream m;
        s.Measure()->Items()[s.Measure()->Items().Count() - 2]->SaveToStream(m);
        EXPECT_EQ(m.Data(), otherBytes) << c.name << ": the selected text";
        EXPECT_EQ(ColorOf(s.Measure()->Items()[s.Measure()->Items().Count() - 1]), tempoColor) << c.name;
        // The step holds the measure, no item entry.
        const TQVUndoRecord* record = s.score.GetUndoRecord(s.score.GetUndoCount() - 1);
        EXPECT_TRUE(record->SavedItems.empty()) << c.name;
        EXPECT_EQ(record->Count, 1) << c.name;
    }
    // Edited in place, an equal value is still saved and laid out.
    TCommandScore s;
    TQVText* edited = MeasureText(s, 0x0000FF);
    s.Relayout();
    s.view.SetTextEditItem(edited);
    const int records = s.score.GetUndoCount();
    // The opposite of a selected item, where an equal colour returns false and adds no step.
    EXPECT_TRUE(s.Editing().SetSelColor(0x0000FF));
    EXPECT_EQ(s.score.GetUndoCount(), records + 1);
    EXPECT_EQ(edited->Data().U8(TextRec::Reserved32), 8) << "measured again by the editor";
}

TEST(SelProperties, BarLineWidthChangesItsColumnOnce) {
    // The column next to the changed one is needed too, to show that it keeps its width.
    TCommandScore s(3);
    s.Relayout();
    TQVColumnLayout& layout = *s.piece->ColumnLayouts()[0];
    std::vector<TQVCalcItem*> bars;
    // The loop stops at ItemCount, the number of entries in use, and does not take the size of the
    // container.
    for (size_t i = 0; i < layout.ItemCount; ++i)
        if (layout.Items[i]->Kind == CalcKind::BarLine) bars.push_back(layout.Items[i].get());
    ASSERT_FALSE(bars.empty());
    // The same bar line twice stands for several bar lines of the column.
    if (bars.size() == 1) bars.push_back(bars[0]);
    // Unlike TSelection, this puts the layout's own entries into the selection. They belong to the
    // column layout, so the list of bars has to be collected again after a relayout.
    auto selectBars = [&] {
        s.view.FSelPieces.clear();
        TQVSelPiece* record = s.view.FSelPieces.emplace_back(std::make_unique<TQVSelPiece>()).get();
        record->Piece = s.piece;
        for (TQVCalcItem* bar : bars)
            record->GetMeasureList(0).push_back(bar);
    };
    selectBars();
    TQVColumn* column = s.piece->GetColumn(0);
    const uint8_t width = column->Data().U8(ColumnRec::FrameLineWidth);
    // Tried with the width the column already has, so the comparison must be made against the
    // column and not against the bar-line entries.
    ExpectNoStep(s, [&] { s.Editing().SetSelLineWidth(width); }, "same width");
    ExpectOneStep(s, [&] { s.Editing().SetSelLineWidth(4); }, "bar-line width", UndoKind::ItemProperties);
    EXPECT_EQ(s.piece->GetColumn(0)->Data().U8(ColumnRec::FrameLineWidth), 4);
    EXPECT_EQ(s.piece->GetColumn(1)->Data().U8(ColumnRec::FrameLineWidth), width);
    // At least two bar lines are selected, yet the column they share may be saved only once.
    EXPECT_EQ(s.score.GetUndoRecord(s.score.GetUndoCount() - 1)->Count, 1) << "one column snapshot";
    // The line style the same way.
    s.Relayout();
    // The earlier entries came from the layout before the change, so they are dropped and looked
    // up again.
    bars.clear();
    TQVColumnLayout& again = *s.piece->ColumnLayouts()[0];
    for (size_t i = 0; i < again.ItemCount; ++i)
        if (again.Items[i]->Kind == CalcKind::BarLine) bars.push_back(again.Items[i].get());
    selectBars();
    ExpectOneStep(s, [&] { s.Editing().SetSelLineStyle(2); }, "bar-line style", UndoKind::ItemProperties);
    EXPECT_EQ(s.piece->GetColumn(0)->Data().U8(ColumnRec::FrameLineStyle), 2);
}

// The three objects stay selected together throughout, so each setter has to pick out the ones
// that have its property: the fill is checked on the rectangle, the line ends on the line and the
// rotation on the text.
TEST(SelProperties, DesignPaletteOnDrawnObjects) {
    TCommandScore s;
    auto* rect = static_cast<TQVRectangle*>(CreateItem(itRectangle, &s.score));
    auto* line = static_cast<TQVLine*>(CreateItem(itLine, &s.score));
    auto* text = PageText(s, 1);
    s.Relayout();
    TSelection sel;
    sel.SelectObjects(s, {rect, line, text});
    TQVEditing& e = s.Editing();
    // Undo may give back new page objects: select them again after each step.
    auto reselect = [&] { sel.SelectObjects(s, {s.score.GetItem(0), s.score.GetItem(1), s.score.GetItem(2)}); };
    ExpectOneStep(s, [&] { e.SetSelBrushColor(0x00FF00); }, "fill colour", UndoKind::ItemProperties);
    reselect();
    EXPECT_EQ(s.score.GetItem(0)->Data().U32(RectRec::FillColor), 0x00FF00u);
    // The fill colour compares before it saves, like the toolbar properties.
    ExpectNoStep(s, [&] { e.SetSelBrushColor(0x00FF00); }, "fill colour again");
    ExpectOneStep(s, [&] { e.SetSelLineColor(0x0000FF); }, "pen colour", UndoKind::ItemProperties);
    reselect();
    ExpectOneStep(s, [&] { e.SetSelLineWidth(3); }, "pen width", UndoKind::ItemProperties);
    reselect();
    ExpectOneStep(s, [&] { e.SetSelPointStyle(0x13); }, "line ends", UndoKind::ItemProperties);
    reselect();
    ExpectOneStep(s, [&] { e.SetSelTextRotation(-90); }, "rotation", UndoKind::ItemProperties);
    reselect();
    ExpectOneStep(s, [&] { e.SetTextAlign(0x10); }, "alignment", UndoKind::ItemProperties);
    // Read through the score again, since the pointers from the start of the test may be out of
    // date after the undo steps.
    const TQVItem* r = s.score.GetItem(0);
    const TQVItem* l = s.score.GetItem(1);
    const TQVItem* t = s.score.GetItem(2);
    EXPECT_EQ(r->Data().U32(RectRec::LineColor), 0x0000FFu);
    EXPECT_EQ(static_cast<const TQVPenItem*>(l)->LineWidth(), 3.0f);
    // The width is readable in two ways, through LineWidth() and in the byte of the record, and
    // both must follow the setter.
    EXPECT_EQ(l->Data().U8(LineRec::LineWidthByte), 3);
    EXPECT_EQ(l->Data().U8(LineRec::Caps), 0x13);
    // The angle is stored as a positive number, so -90 becomes 360 - 90 = 270.
    EXPECT_EQ(t->Data().U16(TextRec::Angle), 270);
    EXPECT_EQ(t->Data().U8(TextRec::DrawFlags) & 0x30, 0x10);
}

TEST(SelProperties, PageBindingBothWays) {
    TCommandScore s;
    TQVText* everyPage = PageText(s, 0);
    TQVText* second = PageText(s, 2);
    TQVText* third = PageText(s, 3);
    s.Relayout();
    // The cursor's page counts from 0 while the page stored in a text counts from 1, so 1 here
    // stands for page 2.
    s.view.FCursorPage = 1;
    TSelection sel;
    sel.SelectObjects(s, {everyPage, second});
    TQVEditing& e = s.Editing();
    const int records = s.score.GetUndoCount();
    int changed = s.changed;
    e.SetSelPageBinding(false);
    // On the cursor's page, placed after the other objects of page 2; the
    // one bound already keeps its page.
    EXPECT_EQ(everyPage->Data().U16(TextRec::Page), 2);
    EXPECT_EQ(second->Data().U16(TextRec::Page), 2);
    // Page objects are kept in page order, and a newly bound one goes behind those already on its
    // page. The pages now read 2, 2, 3.
    EXPECT_EQ(s.score.IndexOfItem(second), 0);
    EXPECT_EQ(s.score.IndexOfItem(everyPage), 1);
    EXPECT_EQ(s.score.IndexOfItem(third), 2);
    // Two objects are selected, but the change is announced only once.
    EXPECT_EQ(s.changed, changed + 1);
    EXPECT_EQ(s.score.GetUndoCount(), records) << "no undo step";
    // Pressing it again changes nothing.
    ExpectNoStep(s, [&] { e.SetSelPageBinding(false); }, "bound already");

    sel.SelectObjects(s, {third});
    changed = s.changed;
    e.SetSelPageBinding(true);
    EXPECT_EQ(third->Data().U16(TextRec::Page), 0);
    // Page 0 sorts before all real pages, so the third text moves from the end of the list to its
    // front.
    EXPECT_EQ(s.score.IndexOfItem(third), 0) << "every page first";
    // The move must take the object out of its old place; a copy left behind would make four.
    EXPECT_EQ(s.score.GetItemCount(), 3);
    EXPECT_EQ(s.changed, changed + 1);
    ExpectNoStep(s, [&] { e.SetSelPageBinding(true); }, "on every page already");
}

TEST(SelProperties, PageBindingMovesAPartsObjectWithinThePart) {
    TCommandScore s;
    auto* text = static_cast<TQVText*>(CreateItem(itText, s.part));
    auto* other = static_cast<TQVText*>(CreateItem(itText, s.part));
    other->Data().SetU16(TextRec::Page, 1);
    text->Data().SetU16(TextRec::Page, 3);
    s.Relayout();
    TSelection sel;
    sel.SelectObjects(s, {text});
    s.Editing().SetSelPageBinding(true);
    // Objects of a part have their own list. The text must be sorted within that list and must not
    // slip into the score's.
    EXPECT_EQ(text->Owner(), s.part);
    EXPECT_EQ(s.part->IndexOfItem(text), 0);
    EXPECT_EQ(s.part->GetItemCount(), 2);
    EXPECT_EQ(s.score.IndexOfItem(text), -1);
}

TEST(SelProperties, AnchoringMovesPageObjectsIntoTheCursorsMeasure) {
    // Replaces the conversion from page to cursor by a fixed shift of -100 and -50, so the
    // expected positions do not depend on the layout. SelectionHasType answers true just when the
    // range includes 200, which shows whether the editing code asks the view.
    struct TAnchorView : TCommandView {
        TQVPoint PageToCursorAnchor(TQVPoint p) const override { return {p.X - 100, p.Y - 50}; }
        bool SelectionHasType(int from, int to) override { return from <= 200 && to >= 200; }
    };
    TCommandScore s;
    TAnchorView view;
    view.SetScore(&s.score);
    // The editing code works on the active window, so this view has to take the place of the one
    // that came with the score.
    s.score.SetActiveWindow(&view);
    TQVText* text = PageText(s, 1);
    auto* line = static_cast<TQVLine*>(CreateItem(itLine, &s.score));
    line->SetX1(TQVViewStyle::vsAll, 110);
    line->SetY1(TQVViewStyle::vsAll, 60);
    line->SetX2(TQVViewStyle::vsAll, 300);
    line->SetY2(TQVViewStyle::vsAll, 60);
    TQVPageMark* mark = static_cast<TQVPageMark*>(CreateItem(itPageMark, &s.score));
    s.Relayout();
    // The second measure is chosen on purpose: an object that ended up in the first one would be
    // noticed.
    view.FCursorMeasure = 1;
    view.FCursorTick = 256;
    view.FCursorStaff = 0;
    TSelection sel;
    sel.SelectObjects(view, {text, line, mark});
    const int records = s.score.GetUndoCount();
    s.Editing().AnchorSelToCursor();
    EXPECT_EQ(s.score.GetUndoCount(), records);
    TQVMeasure* measure = s.Measure(1);
    // The pointer from before the call is still used, so the object itself must have changed its
    // owner and not been replaced by a copy.
    EXPECT_EQ(text->Owner(), measure);
    EXPECT_EQ(line->Owner(), measure);
    EXPECT_EQ(measure->Items().IndexOf(text) >= 0, true);
    EXPECT_EQ(s.score.IndexOfItem(text), -1) << "held once";
    EXPECT_EQ(s.score.IndexOfItem(line), -1);
    EXPECT_EQ(mark->Owner(), &s.score) << "page marks stay";
    // 200 - 100 = 100 across and 300 - 50 = 250 down, from the position PageText gives.
    EXPECT_EQ(text->GetX(TQVViewStyle::vsComposition), 100);
    EXPECT_EQ(text->GetY(TQVViewStyle::vsComposition), 250);
    // The cursor's tick becomes the tick of the anchored text.
    EXPECT_EQ(text->Data().I16(TextRec::Tick), 256);
    // Both ends of the line are shifted: 110 becomes 10, 300 becomes 200, and the height 60
    // becomes 10.
    EXPECT_EQ(line->GetX1(TQVViewStyle::vsComposition), 10);
    EXPECT_EQ(line->GetX2(TQVViewStyle::vsComposition), 200);
    EXPECT_EQ(line->GetY2(TQVViewStyle::vsComposition), 10);
    EXPECT_TRUE(s.Editing().SelectionHasType(200, 209));
    EXPECT_FALSE(s.Editing().SelectionHasType(1, 20));
    // The local view is destroyed before the score, so the score gets its own view back while both
    // still exist.
    s.score.SetActiveWindow(&s.view);
}

} // namespace

namespace {

TEST(SelProperties, StemsBeamsAndLineMarks) {
    TCommandScore s;
    TQVItem* first = s.Add(0, 64);
    TQVItem* second = s.Add(64, 64);
    TQVItem* third = s.Add(128, 128);
    TQVItem* slur = CreateItem(itLiga, third);
    ASSERT_NE(slur, nullptr);
    TQVMark* hairpin = SelPropertiesAddMark(s, itDynamic, 0, 0);
    s.Relayout();
    // A stem of the third note and a beam over the first two.
    TSelection sel;
    // An empty selection still creates the piece record, whose list is filled by hand below.
    sel.Select(s, {});
    TQVCalcItem* stem = sel.Entry(third);
    // The entry refers to the note, and the kind alone says that its stem is meant and not its
    // head.
    stem->Kind = CalcKind::Stem;
    // A beam belongs to no single item, so its entry has none; the notes are reached through its
    // members.
    TQVCalcItem* beam = sel.Entry(nullptr);
    beam->Kind = CalcKind::Beam;
    beam->Members = {sel.Entry(first), sel.Entry(second)};
    auto& list = s.view.FSelPieces[0]->GetMeasureList(0);
    list = {stem, beam};
    const int records = s.score.GetUndoCount();
    EXPECT_TRUE(s.Editing().SetSelColor(0x00FF00));
    // Three notes are changed, one through its stem and two through the beam, and all of them go
    // into one step.
    EXPECT_EQ(s.score.GetUndoCount(), records + 1);
    for (TQVItem* note : {first, second, third}) {
        EXPECT_EQ(note->Data().U32(NoteRec::StemColor), 0x00FF00u);
        EXPECT_EQ(note->Data().U32(NoteRec::HeadColor), 0u) << "the head keeps its colour";
    }
    // The comparison uses the stem colour. If it looked at the head colour, which is still 0, the
    // second call would count as a change.
    EXPECT_FALSE(s.Editing().SetSelColor(0x00FF00));

    // Line marks and slurs are saved and laid out again even when their
    // style is the one asked for; drawn objects compare.
    sel.Select(s, {slur, hairpin});
    // Both items are given the style that is about to be set, so the step counted below cannot
    // come from a difference.
    slur->Data().SetU8(LigaRec::LineStyle, 2);
    hairpin->Data().SetU8(MarkRec::LineStyle, 2);
    const int before = s.score.GetUndoCount();
    s.Editing().SetSelLineStyle(2);
    EXPECT_EQ(s.score.GetUndoCount(), before + 1);
    // The slur is left out for the width, so what follows concerns the hairpin alone.
    Reselect(s, sel, {itDynamic});
    ExpectOneStep(s, [&] { s.Editing().SetSelLineWidth(3); }, "hairpin width", UndoKind::ItemProperties);
    // A hairpin has its line width in the field that other marks use for the font size.
    EXPECT_EQ(static_cast<TQVMark*>(SelPropertiesItemsOf(s, {itDynamic}).at(0))->FontSize(), 3.0f);
}

TEST(SelProperties, EditedLyricAndPartNames) {
    TCommandScore s;
    // A lyric and a part name are the same class and differ only in item type, so the later checks
    // find them by type.
    auto* lyric = static_cast<TQVLyric*>(CreateItem(itLyric, s.Measure()));
    lyric->Lines = {"la"};
    auto* name = static_cast<TQVLyric*>(CreateItem(itPartName, s.Measure()));
    name->Lines = {"Flute"};
    s.Relayout();
    s.view.SetTextEditItem(lyric);
    ExpectOneStep(s, [&] { EXPECT_TRUE(s.Editing().SetSelFontStyle(1)); }, "edited lyric", UndoKind::ItemProperties);
    const TQVUndoRecord* record = s.score.GetUndoRecord(s.score.GetUndoCount() - 1);
    EXPECT_TRUE(record->SavedItems.empty()) << "saved through its measure";
    auto lyrics = SelPropertiesItemsOf(s, {itLyric, itPartName});
    // Only the lyric being edited takes the style; the part name beside it keeps 0.
    EXPECT_EQ(lyrics.at(0)->Data().U8(LyricRec::FontStyle), 1);
    EXPECT_EQ(lyrics.at(1)->Data().U8(LyricRec::FontStyle), 0);
    // As long as a text is edited in place it receives the changes, so editing has to end before
    // the selected part name can be reached.
    s.view.SetTextEditItem(nullptr);
    TSelection sel;
    sel.Select(s, {lyrics.at(1)});
    ExpectOneStep(s, [&] { EXPECT_TRUE(s.Editing().SetSelFontSize(20)); }, "part name size", UndoKind::ItemProperties);
    // Looked up again after the step, like the items in the other tests, before its size is read.
    auto* part = static_cast<TQVLyric*>(SelPropertiesItemsOf(s, {itPartName}).at(0));
    EXPECT_EQ(part->FontSize(), 20.0f);
}

} // namespace
