// The item dialogs' properties of the selection, and the measure properties
// and beaming of the cursor's measure.
#include "commandscore.h"

#include "editing/commandframe.h"
#include "model/chord.h"
#include "model/graphics.h"
#include "model/lyric.h"
#include "model/text.h"
#include "platform/base/exception.h"

#include <deque>

using namespace qv;
using namespace qvtest;

namespace {

// The commands' score with a selection of measure items and page objects.
// Entries the layout does not give (page objects, column marks shown as bar
// lines) are made here, shown on page 0.
struct TDialogScore : TCommandScore {
    // A deque, because adding at its end leaves the existing elements where they are: the
    // selection lists keep plain pointers to these entries, and a growing vector would move them.
    std::deque<TQVCalcItem> made;

    using TCommandScore::TCommandScore;

    // Gives the selection entry for an item: the layout's own if it fits, otherwise a new one in
    // made that carries just the item and, for a page object, the PageItem flag.
    TQVCalcItem* EntryOf(TQVItem* item, bool page) {
        // The entry must point back to the same item. One that names another item would put that
        // other item into the selection.
        if (!page && item->LayoutItem && item->LayoutItem->Item == item) return item->LayoutItem;
        TQVCalcItem& entry = made.emplace_back();
        entry.Item = item;
        if (page) entry.Flags = CalcFlag::PageItem;
        return &entry;
    }

    // Replaces both selection lists, so SelectAll({}) selects nothing. Measure items go into the
    // list of column 0. The entries belong to items as they are now, so a test selects again after
    // an edit, undo or redo before it relies on the selection.
    void SelectAll(const std::vector<TQVItem*>& measureItems, const std::vector<TQVItem*>& pageObjects = {}) {
        view.FSelPieces.clear();
        view.FSelObjects.clear();
        TQVSelPiece* record = view.FSelPieces.emplace_back(std::make_unique<TQVSelPiece>()).get();
        record->Piece = piece;
        for (TQVItem* item : measureItems)
            record->GetMeasureList(0).push_back(EntryOf(item, false));
        for (TQVItem* item : pageObjects)
            view.FSelObjects.push_back(EntryOf(item, true));
    }

    // The cast to T is unchecked: the type number and T must match. The tick reaches only items
    // that are a TQVMark; for others the tests write the position into the record themselves.
    // Without an owner the item goes into measure 0.
    template <class T = TQVMark> T* Make(uint8_t type, TQVObject* owner = nullptr, int tick = 0) {
        auto* item = static_cast<T*>(CreateItem(type, owner ? owner : Measure()));
        if (auto* mark = dynamic_cast<TQVMark*>(item)) mark->SetPosition(static_cast<uint16_t>(tick));
        return item;
    }

    // The Index-th item of a type of measure 0 (undo makes the items anew).
    template <class T = TQVMark> T* Find(uint8_t type, int index = 0) {
        // The index counts down only on items of the wanted type, because the type is compared
        // first. Find(itNote, 1) passes over clefs and the first note and returns the second note.
        for (TQVItem* item : Measure()->Items())
            if (item->ItemType() == type && index-- == 0) return static_cast<T*>(item);
        // Fewer items of the type than asked for give null.
        return nullptr;
    }
};

// A setter that writes what is there already: still one undo step of kind
// 18 and Changed, the score as it was.
void ExpectStepWithoutChange(TCommandScore& s, const std::function<void()>& edit, const std::string& name) {
    const std::vector<uint8_t> before = s.Bytes();
    const int records = s.score.GetUndoCount();
    const int changed = s.changed;
    edit();
    EXPECT_TRUE(s.Bytes() == before) << name;
    // An ASSERT, because the next check reads the record at index records, which exists only if
    // one was added.
    ASSERT_EQ(s.score.GetUndoCount(), records + 1) << name;
    EXPECT_EQ(s.score.GetUndoRecord(records)->Kind, UndoKind::ItemProperties) << name;
    EXPECT_EQ(s.changed, changed + 1) << name;
}

// Two marks of a type with different values: the getters read the first or
// the last selected one; with nothing of the type selected they leave their
// out-values alone. The setters write every selected one, one undo step.
TEST(DialogProperties, MarkPairsFirstLastAndWriteAll) {
    // One row for each kind of mark: store puts a value into a mark directly, get and set go
    // through the editing calls, and read looks at the mark afterwards. All of them pass one int,
    // so that a single loop can drive setters with very different arguments.
    struct Case {
        const char* name;
        uint8_t type;
        // Which end of the selection the getter reads: true for the first mark, false for the
        // last.
        bool first;
        std::function<void(TQVMark&, int)> store;
        std::function<int(TQVEditing&)> get;
        std::function<void(TQVEditing&, int)> set;
        std::function<int(const TQVMark&)> read;
    };
    const auto viewFlags = [](TQVMark& m, int v) { m.SetViewFlags(TQVViewStyle::vsComposition, uint8_t(v)); };
    const auto readFlags = [](const TQVMark& m) { return int(m.GetViewFlags(TQVViewStyle::vsComposition)); };
    const Case cases[] = {
        {"clef flags", itClef, false, viewFlags,
         [](TQVEditing& e) {
             // 99 is the mark of an untouched out-value: the loop expects it back when nothing is
             // selected. The stored 4 and 6 and the written 10 cannot be mistaken for it.
             uint8_t f = 99;
             e.GetSelClefKeyFlags(itClef, itClef, f);
             return int(f);
         },
         [](TQVEditing& e, int v) { e.SetSelClefKeyFlags(itClef, itClef, uint8_t(v)); }, readFlags},
        {"key flags", itKeySignature, false, viewFlags,
         [](TQVEditing& e) {
             uint8_t f = 99;
             e.GetSelClefKeyFlags(itKeySignature, 0, f);
             return int(f);
         },
         [](TQVEditing& e, int v) { e.SetSelClefKeyFlags(itKeySignature, 0, uint8_t(v)); }, readFlags},
        {"volta", itVolta, false, [](TQVMark& m, int v) { m.SetValueWord(uint16_t(v)); },
         [](TQVEditing& e) {
             uint16_t c = 99;
             std::string n = "x";
             e.GetSelVolta(c, n);
             return int(c);
         },
         [](TQVEditing& e, int v) { e.SetSelVolta(uint16_t(v), "1,2"); },
         [](const TQVMark& m) { return m.SecondText == "1,2" ? int(m.ValueWord()) : -1; }},
        {"accolade", itAccolade, false, [](TQVMark& m, int v) { m.SetValue(uint8_t(v)); },
         [](TQVEditing& e) {
             uint8_t k = 99;
             e.GetSelAccolade(k);
             return int(k);
         },
         [](TQVEditing& e, int v) { e.SetSelAccolade(uint8_t(v)); },
         [](const TQVMark& m) { return int(m.Value()); }},
        {"tempo", itTempo, true, [](TQVMark& m, int v) { m.SetValueWord(uint16_t(v)); },
         [](TQVEditing& e) {
             uint8_t b = 9, f = 9;
             uint16_t t = 99;
             std::string x;
             e.GetSelTempo(b, t, f, x);
             return int(t);
         },
         [](TQVEditing& e, int v) { e.SetSelTempo(3, uint16_t(v), 0x10, "Allegro"); },
         [](const TQVMark& m) {
             // Value, text and view flags must all be what the setter passed before the tempo word
             // counts; otherwise -1 makes the comparison fail.
             return m.Value() == 3 && m.Text == "Allegro" &&
                            m.GetViewFlags(TQVViewStyle::vsComposition) == 0x10
                        ? int(m.ValueWord())
                        : -1;
         }},
        {"tuplet", itTuplet, true, viewFlags,
         [](TQVEditing& e) {
             uint8_t f = 99;
             e.GetSelTupletStyle(f);
             return int(f);
         },
         [](TQVEditing& e, int v) { e.SetSelTupletStyle(uint8_t(v)); }, readFlags},
        {"barre", itBarre, true, [](TQVMark& m, int v) { m.SetValue(uint8_t(v)); },
         [](TQVEditing& e) {
             uint8_t f = 99, s = 9, l = 9;
             e.GetSelBarre(f, s, l);
             return int(f);
         },
         [](TQVEditing& e, int v) { e.SetSelBarre(uint8_t(v), 0x43, 2); },
         [](const TQVMark& m) {
             // The second and third arguments of the setter end up in the view flags and the line
             // style; both are checked here along with the value.
             return m.GetViewFlags(TQVViewStyle::vsComposition) == 0x43 &&
                            m.Data().U8(MarkRec::LineStyle) == 2
                        ? int(m.Value())
                        : -1;
         }},
        {"harmonic", itHarmonicLine, true, [](TQVMark& m, int v) { m.SetValue(uint8_t(v)); },
         [](TQVEditing& e) {
             uint8_t f = 99, g = 9;
             int32_t l = 9;
             e.GetSelHarmonic(f, g, l);
             return int(f);
         },
         [](TQVEditing& e, int v) { e.SetSelHarmonic(uint8_t(v), 1, 3); },
         [](const TQVMark& m) { return m.Data().U8(MarkRec::LineStyle) == 3 ? int(m.Value()) : -1; }},
    };
    for (const Case& c : cases) {
        // A new score for each row, so that undo records and marks of one type do not reach the
        // next.
        TDialogScore s;
        s.Add(0, 512);
        TQVMark* a = s.Make(c.type, nullptr, 0);
        TQVMark* b = s.Make(c.type, nullptr, 128);
        // The marks have different ticks and different values, 4 on the first and 6 on the last,
        // so the value read tells which one the getter took.
        c.store(*a, 4);
        c.store(*b, 6);
        s.Relayout();
        // Nothing of the type selected: the out-value stays.
        s.SelectAll({});
        EXPECT_EQ(c.get(s.Editing()), 99) << c.name;
        // With an empty selection the setter must leave no undo record either.
        ExpectNoStep(
            s, [&] { c.set(s.Editing(), 10); }, c.name + std::string(": nothing selected"));
        s.SelectAll({a, b});
        EXPECT_EQ(c.get(s.Editing()), c.first ? 4 : 6) << c.name;
        ExpectOneStep(
            s, [&] { c.set(s.Editing(), 10); }, c.name, UndoKind::ItemProperties);
        // For clefs index 0 is the one the constructor made, so a and b are 1 and 2; for the other
        // types they are 0 and 1.
        const int offset = c.type == itClef ? 1 : 0; // the fixture's own clef comes first
        EXPECT_EQ(c.read(*s.Find(c.type, offset)), 10) << c.name;
        EXPECT_EQ(c.read(*s.Find(c.type, offset + 1)), 10) << c.name;
        // Written again without comparing.
        s.SelectAll({s.Find(c.type, offset), s.Find(c.type, offset + 1)});
        ExpectStepWithoutChange(
            s, [&] { c.set(s.Editing(), 10); }, c.name + std::string(": the same again"));
    }
}

// Repeat signs are column marks: the column is saved for undo.
TEST(DialogProperties, RepeatSignsSaveTheirColumn) {
    TDialogScore s;
    auto* start = s.Make(itRepeatStart, s.piece->GetColumn(0), 0);
    auto* end = s.Make(itRepeatEnd, s.piece->GetColumn(0), 512);
    // Only the end sign gets a count, so the 2 read below comes from it and not from the start
    // sign.
    end->SetValueWord(2);
    s.Relayout();
    s.SelectAll({start, end});
    uint8_t flags = 0;
    uint16_t count = 0;
    s.Editing().GetSelRepeat(flags, count);
    EXPECT_EQ(count, 2);
    ExpectOneStep(
        s, [&] { s.Editing().SetSelRepeat(0x10, 3); }, "repeat", UndoKind::ItemProperties);
    // The record is still the last one after ExpectOneStep, which ends with a redo.
    const TQVUndoRecord* record = s.score.GetUndoRecord(s.score.GetUndoCount() - 1);
    // Both signs lie in column 0, and the column is saved once, not once for each sign.
    EXPECT_EQ(record->Saved, std::vector<const TQVObject*>{s.piece->GetColumn(0)});
    EXPECT_TRUE(record->SavedItems.empty());
}

// The dialog setters write without comparing: values as they are still make
// a step. The fret setter alone skips notes that have the fret.
TEST(DialogProperties, SettersWriteEqualValuesExceptFret) {
    TDialogScore s;
    s.Add(0, 512);
    TQVMark* tempo = s.Make(itTempo);
    // These are the very values the setter writes below, so the saved bytes stay equal while the
    // step is still recorded.
    tempo->SetValue(2);
    tempo->SetValueWord(96);
    tempo->Text = "Andante";
    s.Relayout();
    s.SelectAll({tempo});
    ExpectStepWithoutChange(
        s, [&] { s.Editing().SetSelTempo(2, 96, 0, "Andante"); }, "tempo");
}

TEST(DialogProperties, FretOfTablatureNotes) {
    TDialogScore s;
    TQVStaff* staff = s.part->GetStaff(0);
    // Strings 0 and 1 are tuned to keys 64 and 59, and each note below is put on one of them.
    staff->SetLineCount(6);
    staff->SetTablature(true);
    staff->SetStringTuning(0, 64);
    staff->SetStringTuning(1, 59);
    auto* high = static_cast<TQVNote*>(s.Add(0, 256));
    auto* low = static_cast<TQVNote*>(s.Add(256, 256));
    high->Data().SetU8(NoteRec::TabString, 0);
    high->Data().SetU8(NoteRec::TabFret, 4);
    low->Data().SetU8(NoteRec::TabString, 1);
    low->Data().SetU8(NoteRec::TabFret, 2);
    s.Relayout();
    s.SelectAll({high, low});
    // The 2 is the field of low; high holds 4.
    EXPECT_EQ(s.Editing().GetSelFret(), 2);
    // Both frets as they are: nothing.
    for (TQVNote* note : {high, low})
        note->Data().SetU8(NoteRec::TabFret, 3);
    ExpectNoStep(
        s, [&] { s.Editing().SetSelFret(3); }, "equal frets");
    // Now one note of the two differs from 3, which is enough for a step.
    low->Data().SetU8(NoteRec::TabFret, 2);
    const std::vector<uint8_t> before = s.Bytes();
    ExpectOneStep(
        s, [&] { s.Editing().SetSelFret(3); }, "one fret", UndoKind::ItemProperties);
    // The redo made the notes anew; low was added second, hence index 1.
    auto* changed = static_cast<TQVNote*>(s.Find<TQVItem>(itNote, 1));
    EXPECT_EQ(changed->Data().U8(NoteRec::TabFret), 3);
    // String 1 is tuned to 59: fret field 3 is two semitones up.
    EXPECT_EQ(changed->GetPlayKey(), 61);
    // The setter refuses 0 with an exception, while the getter further down uses 0 as its answer
    // for a note without a fret.
    EXPECT_THROW(s.Editing().SetSelFret(0), EQVError);
    // Notes on a staff that is no tablature have no fret.
    staff->SetTablature(false);
    // Laid out again after the staff has changed, and the note is fetched anew for the selection.
    s.Relayout();
    s.SelectAll({s.Find<TQVItem>(itNote)});
    EXPECT_EQ(s.Editing().GetSelFret(), 0);
}

// A text in a measure reads and writes bits 0 and 3 of its flags and keeps
// the others, so right to left can be cleared; a page text takes the whole
// byte. The measure text is saved through its measure, the page text as an
// item.
TEST(DialogProperties, TextFlagsRightToLeftAndOwners) {
    // Two texts with the same type but different owners, one in measure 0 and one on the score, go
    // through the same getter and setter.
    TDialogScore s;
    s.Add(0, 512);
    auto* inMeasure = s.Make<TQVText>(itText);
    inMeasure->Lines = {"dolce"};
    // The byte is 0x29. Bit 5 lies outside the two bits the getter and setter handle and is there
    // to show that it survives.
    inMeasure->Data().SetU8(TextRec::DrawFlags, 0x08 | 0x20 | 0x01);
    // The score as owner makes this a page object, reached later as item 0 of the score.
    auto* onPage = s.Make<TQVText>(itText, &s.score);
    onPage->Lines = {"Title"};
    onPage->Data().SetU8(TextRec::DrawFlags, 0x10);
    s.Relayout();
    // With a layout entry of its own the text can be selected through the engine's entry instead
    // of a made one.
    ASSERT_NE(inMeasure->LayoutItem, nullptr);

    TQVWideStringList lines;
    std::string font;
    float size = 0;
    uint8_t style = 0, flags = 0;
    uint32_t color = 0;
    s.SelectAll({inMeasure});
    s.Editing().GetSelText(lines, font, size, style, color, flags);
    EXPECT_EQ(lines, TQVWideStringList{"dolce"});
    // 0x29 cut down to bits 0 and 3 is 0x09; bit 5 is not reported.
    EXPECT_EQ(flags, 0x09);
    ExpectOneStep(
        s,
        [&] {
            s.Editing().SetSelText({"forte", "piano"}, "Arial", 14.5f, 2, 0xFF, 0x00);
        },
        "measure text", UndoKind::ItemProperties);
    const TQVUndoRecord* record = s.score.GetUndoRecord(s.score.GetUndoCount() - 1);
    EXPECT_EQ(record->Saved, std::vector<const TQVObject*>{s.Measure()});
    EXPECT_TRUE(record->SavedItems.empty());
    auto* text = s.Find<TQVText>(itText);
    // The setter got 0x00: it clears bits 0 and 3 of 0x29 and leaves 0x20.
    EXPECT_EQ(text->Data().U8(TextRec::DrawFlags), 0x20) << "right to left cleared, alignment kept";
    EXPECT_EQ(text->Lines, (TQVWideStringList{"forte", "piano"}));
    EXPECT_EQ(text->FontName, "Arial");
    EXPECT_FLOAT_EQ(text->FontSize(), 14.5f);
    EXPECT_EQ(text->Data().U32(TextRec::Color), 0xFFu);

    // Fetched by index after the undo and redo, not through the old pointer.
    onPage = static_cast<TQVText*>(s.score.GetItem(0));
    s.Relayout();
    s.SelectAll({}, {onPage});
    s.Editing().GetSelText(lines, font, size, style, color, flags);
    // Bit 4 would be masked out for a text in a measure, but for a page text it comes through.
    EXPECT_EQ(flags, 0x10);
    ExpectOneStep(
        s, [&] { s.Editing().SetSelText({"Title"}, "", 20, 1, 0, 0x08); }, "page text",
        UndoKind::ItemProperties);
    record = s.score.GetUndoRecord(s.score.GetUndoCount() - 1);
    EXPECT_TRUE(record->Saved.empty());
    // The new byte 0x08 replaces the old 0x10 completely; nothing of it is kept.
    EXPECT_EQ(static_cast<TQVText*>(s.score.GetItem(0))->Data().U8(TextRec::DrawFlags), 0x08);
}

// Links of texts and pictures, page numbers (bit 3 cleared) and pictures
// (bit 0 kept) among the page objects.
TEST(DialogProperties, PageObjects) {
    // The order of creation sets the indices used below: text 0, image 1, page number 2.
    TDialogScore s;
    auto* text = s.Make<TQVText>(itText, &s.score);
    auto* image = s.Make<TQVImage>(itImage, &s.score);
    image->Data().SetU8(ImageRec::DrawFlags, 0x01);
    auto* number = s.Make<TQVItem>(itPageMark, &s.score);
    // Bit 3 is set beforehand, so that the page number setter has something to clear.
    number->Data().SetU8(PageMarkRec::MarkFlags, 0x08);
    s.Relayout();
    s.SelectAll({}, {text, image, number});

    ExpectOneStep(
        s, [&] { s.Editing().SetSelLink("doc://page:3"); }, "link", UndoKind::ItemProperties);
    std::string link;
    // Only the text is selected, so the link read is the text's own; the image is checked directly
    // afterwards.
    s.SelectAll({}, {s.score.GetItem(0)});
    s.Editing().GetSelLink(link);
    EXPECT_EQ(link, "doc://page:3");
    s.SelectAll({}, {s.score.GetItem(0), s.score.GetItem(1), s.score.GetItem(2)});
    s.Editing().GetSelLink(link);
    EXPECT_EQ(static_cast<TQVImage*>(s.score.GetItem(1))->ImageText, "doc://page:3");

    ExpectOneStep(
        s, [&] { s.Editing().SetSelPageNumber(4, 0x2F, 0x06); }, "page number", UndoKind::ItemProperties);
    const TQVRecord& mark = s.score.GetItem(2)->Data();
    EXPECT_EQ(mark.U16(PageMarkRec::NumberOffset), 4);
    // Bit 3 cleared: the page layout places the mark again (and sets it).
    EXPECT_EQ(mark.U8(PageMarkRec::MarkFlags) & ~0x08, 0x27);
    EXPECT_EQ(mark.U8(PageMarkRec::Placement), 0x06);
    uint16_t start = 0;
    uint8_t format = 0;
    int32_t alignment = 0;
    s.SelectAll({}, {s.score.GetItem(0), s.score.GetItem(1), s.score.GetItem(2)});
    s.Editing().GetSelPageNumber(start, format, alignment);
    // The getter's alignment is the Placement byte 0x06, and its format is the flags byte, again
    // compared without bit 3.
    EXPECT_EQ(std::vector<int>({start, format & ~0x08, alignment}), std::vector<int>({4, 0x27, 6}));

    s.SelectAll({}, {s.score.GetItem(0), s.score.GetItem(1), s.score.GetItem(2)});
    ExpectOneStep(
        s, [&] { s.Editing().SetSelImage(800, 400, 0xC0, TQVPicture()); }, "image", UndoKind::ItemProperties);
    const TQVRecord& picture = s.score.GetItem(1)->Data();
    EXPECT_EQ(picture.U16(ImageRec::Width), 800);
    EXPECT_EQ(picture.U16(ImageRec::Height), 400);
    // The passed 0xC0 joined with the kept bit 0 gives 0xC1.
    EXPECT_EQ(picture.U8(ImageRec::DrawFlags), 0xC1);
}

// Lyrics and inscriptions: the last one; the setter takes lines, font, size,
// style, colour and Continue and makes the width measured again.
TEST(DialogProperties, LyricsAndInscriptions) {
    TDialogScore s;
    s.Add(0, 256);
    s.Add(256, 256);
    auto* lyric = s.Make<TQVLyric>(itLyric);
    lyric->Lines = {"la"};
    // The second lyric differs in text and lies at tick 256, so the result shows which of the two
    // the getter read.
    auto* second = s.Make<TQVLyric>(itLyric);
    second->Data().SetU16(LyricRec::Position, 256);
    second->Lines = {"lo"};
    auto* expression = s.Make<TQVLyric>(itExpression);
    expression->Lines = {"dolce"};
    s.Relayout();
    s.SelectAll({lyric, second, expression});
    TQVWideStringList lines;
    std::string font = "keep";
    float size = 0;
    uint8_t style = 0;
    uint32_t color = 0;
    // Starts as true, the opposite of what is expected, so that a getter that left it alone would
    // be noticed.
    bool continued = true;
    s.Editing().GetSelLyric(lines, font, size, style, color, continued);
    // The expression is selected after "lo", yet the lyric getter passes over it: last means the
    // last lyric.
    EXPECT_EQ(lines, TQVWideStringList{"lo"});
    EXPECT_FALSE(continued);
    ExpectOneStep(
        s, [&] { s.Editing().SetSelLyric({"li"}, "Times", 11, 1, 0x80, true); }, "lyric",
        UndoKind::ItemProperties);
    // Both lyrics take the new values, not just the one that was read.
    for (int i = 0; i < 2; ++i) {
        auto* l = s.Find<TQVLyric>(itLyric, i);
        EXPECT_EQ(l->Lines, TQVWideStringList{"li"});
        // A lyric keeps its font name in Text, unlike the page and measure texts with their
        // FontName.
        EXPECT_EQ(l->Text, "Times");
        // The Continue argument is stored as bit 0 of the view flags.
        EXPECT_TRUE(l->Data().Bit(LyricRec::ViewFlags, 0));
    }
    // The expression was in the selection too and must keep its text: the lyric setter writes
    // lyrics only.
    EXPECT_EQ(s.Find<TQVLyric>(itExpression)->Lines, TQVWideStringList{"dolce"});
    s.SelectAll({s.Find<TQVItem>(itLyric), s.Find<TQVItem>(itExpression)});
    s.Editing().GetSelInscription(lines, font, size, style, color, continued);
    EXPECT_EQ(lines, TQVWideStringList{"dolce"});
    // The other way round: a lyric is selected beside the expression, and the inscription setter
    // must leave it at "li".
    ExpectOneStep(
        s, [&] { s.Editing().SetSelInscription({"cresc."}, "", 9, 2, 0, false); }, "inscription",
        UndoKind::ItemProperties);
    EXPECT_EQ(s.Find<TQVLyric>(itExpression)->Lines, TQVWideStringList{"cresc."});
    EXPECT_EQ(s.Find<TQVLyric>(itLyric)->Lines, TQVWideStringList{"li"});
}

// The action of expression texts and user-symbol marks: the first one is
// read; kind 0 takes it away.
TEST(DialogProperties, Actions) {
    TDialogScore s;
    s.Add(0, 512);
    auto* expression = s.Make<TQVLyric>(itExpression);
    expression->Lines = {"D.C."};
    // The fields are kind, value, second value and text, in the order in which the getter hands
    // them out.
    expression->Action = TQVLyricAction{4, 1, 3, "Fine"};
    // The symbol starts without an action, so the values read below can only be the expression's.
    TQVMark* symbol = s.Make(itUserSymbol);
    s.Relayout();
    s.SelectAll({expression, symbol});
    uint8_t kind = 0;
    uint16_t value = 0, second = 0;
    std::string text;
    s.Editing().GetSelAction(kind, value, second, text);
    EXPECT_EQ(std::make_tuple(kind, value, second, text),
              std::make_tuple(uint8_t(4), uint16_t(1), uint16_t(3), std::string("Fine")));
    ExpectOneStep(
        s, [&] { s.Editing().SetSelAction(5, 0, 2, "End"); }, "action", UndoKind::ItemProperties);
    // A mark gives its action as a pointer that may be null, a lyric holds an optional; the checks
    // for a removed action below differ accordingly.
    const TQVMarkAction* action = s.Find(itUserSymbol)->Action();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(*action, (TQVMarkAction{5, 0, 2, "End"}));
    EXPECT_EQ(s.Find<TQVLyric>(itExpression)->Action, (TQVLyricAction{5, 0, 2, "End"}));
    s.SelectAll({s.Find<TQVItem>(itExpression), s.Find<TQVItem>(itUserSymbol)});
    // Kind 0 has to remove the action on both items, and undo has to bring both back.
    ExpectOneStep(
        s, [&] { s.Editing().SetSelAction(0, 0, 0, ""); }, "no action", UndoKind::ItemProperties);
    EXPECT_EQ(s.Find(itUserSymbol)->Action(), nullptr);
    EXPECT_FALSE(s.Find<TQVLyric>(itExpression)->Action.has_value());
    // A dynamics action (kind 1) with AutoVelocity: the velocities follow,
    // then one OnRecalculate more than the relayout's.
    int recalculated = 0;
    // Set only here, so the steps above are not counted.
    s.score.OnRecalculate = [&](TQVObject*) { ++recalculated; };
    // Runs the setter once with a given kind and returns how often OnRecalculate was raised. The
    // expression is selected anew each time, and the counter is cleared after that, just before
    // the call.
    auto count = [&](uint8_t kind) {
        s.SelectAll({s.Find<TQVItem>(itExpression)});
        recalculated = 0;
        s.Editing().SetSelAction(kind, 80, 0, "");
        return recalculated;
    };
    // Kind 5 serves as the measure: what it raises comes from the relayout alone.
    const int relayout = count(5);
    EXPECT_EQ(count(1), relayout + 1);
    s.score.AutoVelocity = false;
    // Without AutoVelocity the same kind 1 raises no more than kind 5 did.
    EXPECT_EQ(count(1), relayout);
}

// The grace-note group of a selected grace note: a spacing other than 0
// resets the play shift of every note of the group.
TEST(DialogProperties, GraceNotesResetPlayShifts) {
    TDialogScore s;
    s.Add(0, 512);
    // The grace notes are children of the group and not items of the measure, so they are reached
    // through GetNote.
    auto* group = s.Make<TQVVorschlag>(itGraceGroup);
    group->Data().SetU8(GraceRec::Flags, 0x10);
    group->Data().SetU16(GraceRec::Duration, 64);
    for (int i = 0; i < 2; ++i) {
        auto* note = static_cast<TQVNote*>(CreateItem(itNote, group));
        note->Data().SetU16(NoteRec::Duration, 64);
        note->Data().SetU16(NoteRec::Length, 64);
        note->Data().SetU8(NoteRec::Pitch, 0x52);
        note->Data().SetI16(NoteRec::PlayShift, -20);
    }
    s.Relayout();
    TQVItem* grace = group->GetNote(1);
    // The note is selected through its own layout entry, so the layout must have made one.
    ASSERT_NE(grace->LayoutItem, nullptr);
    // The second note is selected and not the group; the getter has to find the group from it.
    s.SelectAll({grace});
    uint8_t flags = 0, spacing = 9;
    uint16_t duration = 0;
    s.Editing().GetSelGraceNotes(flags, duration, spacing);
    // The 9 in spacing is overwritten with 0, the value of a group whose spacing was never set.
    EXPECT_EQ(std::vector<int>({flags, duration, spacing}), std::vector<int>({0x10, 64, 0}));

    // The spacing passed and the play shift expected on every note: 0 leaves the -20, 2 resets it
    // to 0.
    struct Case {
        uint8_t spacing;
        int16_t shift;
    };
    for (const Case c : {Case{0, -20}, Case{2, 0}}) {
        // A score for each case, since the first edit would already have changed the group.
        TDialogScore t;
        t.Add(0, 512);
        auto* g = t.Make<TQVVorschlag>(itGraceGroup);
        for (int i = 0; i < 2; ++i) {
            auto* note = static_cast<TQVNote*>(CreateItem(itNote, g));
            note->Data().SetU16(NoteRec::Duration, 64);
            note->Data().SetU16(NoteRec::Length, 64);
            note->Data().SetI16(NoteRec::PlayShift, -20);
        }
        t.Relayout();
        // Just the first note is selected, but the loop at the end checks both: the setter works
        // on the whole group.
        t.SelectAll({g->GetNote(0)});
        ExpectOneStep(
            t, [&] { t.Editing().SetSelGraceNotes(0x03, 32, c.spacing); }, "grace notes",
            UndoKind::ItemProperties);
        // The group was made anew by undo and redo, so its notes are read through the new one and
        // not through g.
        auto* edited = t.Find<TQVVorschlag>(itGraceGroup);
        EXPECT_EQ(edited->Data().U8(GraceRec::Flags), 0x03);
        EXPECT_EQ(edited->Data().U16(GraceRec::Duration), 32);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(edited->GetNote(i)->Data().I16(NoteRec::PlayShift), c.shift) << int(c.spacing);
    }
}

// Chord symbols take copies of the entries; a chord frame's new chord goes
// to the chord symbol that follows it (same tick and staff/voice, view flag
// bit 4), which gets its name again, and to no other.
TEST(DialogProperties, ChordSymbolsAndFrames) {
    TDialogScore s;
    int named = 0;
    // Stands in for the naming of chords: the text is built from the size of the chord data, so a
    // chord of three bytes becomes "chord3". The counter shows whether it was asked at all.
    s.score.GetChordText = [&](TQVObject*, const TQVChordRecord& data, TQVChordTokenList& list) {
        ++named;
        list.assign(1, TQVChordToken{});
        list[0].Text = "chord" + std::to_string(data.size());
    };
    s.Add(0, 512);
    s.Make<TQVFrame>(itChordFrame);
    auto* linked = s.Make<TQVChord>(itChordSymbol);
    // Bit 4 at the frame's tick ties this symbol to the frame. The other symbol lacks the bit and
    // also lies elsewhere, at tick 256.
    linked->Data().SetBit(ChordRec::ViewFlags, 4, true);
    auto* alone = s.Make<TQVChord>(itChordSymbol);
    alone->Data().SetU16(ChordRec::Position, 256);
    s.Relayout();

    TQVChordTokenList entries(2);
    entries[0].Text = "C";
    entries[1].Text = "maj7";
    // Level and style are given values so that the copies are compared in more than their text.
    entries[1].Level = -1;
    entries[1].Style = 2;
    s.SelectAll({linked, alone});
    ExpectOneStep(
        s, [&] { s.Editing().SetSelChordSymbol(entries); }, "chord symbol", UndoKind::ItemProperties);
    TQVChordTokenList read;
    // Both symbols hold the same entries by now, so it makes no difference to the result which one
    // the getter reads.
    s.SelectAll({s.Find<TQVItem>(itChordSymbol, 1), s.Find<TQVItem>(itChordSymbol)});
    s.Editing().GetSelChordSymbol(read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].Text, "maj7");
    EXPECT_EQ(read[1].Level, -1);
    EXPECT_EQ(read[1].Style, 2);

    // The lists fit the counts: four strings for StringCount 4 and three fret flags for FretRows
    // 3. Each string is note, finger and fret, so the last one is note 2, finger 1, fret 4.
    TQVGuitarFrame guitar;
    guitar.StringCount = 4;
    guitar.FretRows = 3;
    guitar.FirstFret = 2;
    guitar.Chord = {1, 0, 7};
    guitar.Strings = {{1, 1, 0}, {0, 0, 0}, {2, 3, 1}, {2, 1, 4}};
    guitar.FretFlags = {1, 0, 1};
    s.SelectAll({s.Find<TQVItem>(itChordFrame)});
    // Cleared because the chord symbol step may have called the hook already.
    named = 0;
    ExpectOneStep(
        s, [&] { s.Editing().SetSelChordFrame(guitar); }, "chord frame", UndoKind::ItemProperties);
    // At least one, not exactly one: the layout, undo and redo inside the step may ask for the
    // name again.
    EXPECT_GE(named, 1);
    // The linked symbol was made first, so it is index 0.
    auto* follower = s.Find<TQVChord>(itChordSymbol, 0);
    ASSERT_TRUE(follower->ChordData().has_value());
    EXPECT_EQ(*follower->ChordData(), (TQVChordRecord{1, 0, 7}));
    EXPECT_EQ(follower->Segments.size(), 1u);
    // The chord {1, 0, 7} has three bytes, which the hook turns into this text.
    EXPECT_EQ(follower->Segments[0].Text, "chord3");
    // The symbol at tick 256 got entries earlier but no chord data, and the frame must not give it
    // any.
    EXPECT_FALSE(s.Find<TQVChord>(itChordSymbol, 1)->ChordData().has_value());
    TQVGuitarFrame back;
    s.SelectAll({s.Find<TQVItem>(itChordFrame)});
    s.Editing().GetSelChordFrame(back);
    EXPECT_EQ(back.StringCount, 4);
    EXPECT_EQ(back.FretRows, 3);
    EXPECT_EQ(back.FirstFret, 2);
    EXPECT_EQ(back.Chord, guitar.Chord);
    ASSERT_EQ(back.Strings.size(), 4u);
    EXPECT_EQ(back.Strings[3].Note, 2);
    EXPECT_EQ(back.Strings[3].Finger, 1);
    EXPECT_EQ(back.Strings[3].Fret, 4);
    EXPECT_EQ(back.FretFlags, guitar.FretFlags);
}

// --- the cursor's measure ---------------------------------------------------------

TEST(MeasureProperties, UnchangedValuesRecordNothing) {
    TDialogScore s;
    s.Add(0, 512);
    s.Relayout();
    s.Cursor(0);
    // The 9s and the false are values no field is expected to have, so each one has to be written
    // by the getter.
    int16_t time = 9, staffBreak = 9, pageBreak = 9;
    bool align = false;
    uint8_t style = 9, active = 9;
    s.Editing().GetMeasureProperties(time, staffBreak, align, style, active, pageBreak);
    // The first bar shows the piece's 4/4: the dialog shows it ticked.
    EXPECT_EQ(std::vector<int>({time, staffBreak, pageBreak, style, active}), std::vector<int>({0x0404, 0, 0, 0, 0}));
    EXPECT_TRUE(align);
    // What was read is written back as it is, which ties the getter and the setter to the same
    // meaning of every value.
    ExpectNoStep(
        s, [&] { s.Editing().SetMeasureProperties(time, staffBreak, align, style, active, pageBreak); },
        "measure properties as they are");
    ExpectNoStep(
        s, [&] { s.Editing().SetMeasureBeaming(false, 0); }, "beaming as it is");
    // Past the last column nothing is made for values that are the defaults.
    s.Cursor(0, 5);
    ExpectNoStep(
        s, [&] { s.Editing().SetMeasureProperties(0, 0, true, 0, 0, 0); }, "no column");
    // The two columns and measures are those of the constructor; a setter that made the missing
    // ones up to the cursor would raise the counts.
    EXPECT_EQ(s.piece->GetColumnCount(), 2);
    EXPECT_EQ(s.part->GetMeasureCount(), 2);
}

TEST(MeasureProperties, ColumnValuesAndBeaming) {
    TDialogScore s;
    // Two eighths of 64 ticks, half a quarter each, which can share a beam.
    s.Add(0, 64);
    s.Add(64, 64);
    s.Relayout();
    // The cursor is in the second measure, so column 1 takes the values.
    s.Cursor(0, 1);
    ExpectOneStep(
        s, [&] { s.Editing().SetMeasureProperties(0, 1, false, 0, 0, 3); }, "breaks and align",
        UndoKind::MeasureProperties);
    const TQVRecord& column = s.piece->GetColumn(1)->Data();
    EXPECT_EQ(column.U8(ColumnRec::SystemBreak), 1);
    EXPECT_EQ(column.I16(ColumnRec::PageBreak), 3);
    // Stored the other way round: align false sets bit 5.
    EXPECT_TRUE(column.Bit(ColumnRec::LayoutFlags, 5));
    int16_t time = 0, staffBreak = 0, pageBreak = 0;
    // Starts as true, so that the false below must come from the getter.
    bool align = true;
    uint8_t style = 0, active = 0;
    s.Editing().GetMeasureProperties(time, staffBreak, align, style, active, pageBreak);
    EXPECT_EQ(std::vector<int>({staffBreak, pageBreak}), std::vector<int>({1, 3}));
    EXPECT_FALSE(align);

    // Back to the first measure, where the two eighths are.
    s.Cursor(0, 0);
    ExpectOneStep(
        s, [&] { s.Editing().SetMeasureBeaming(true, 1); }, "beaming", UndoKind::MeasureBeaming);
    uint8_t beaming = 9;
    EXPECT_TRUE(s.Editing().GetMeasureBeaming(beaming));
    EXPECT_EQ(beaming, 1);
    // All notes in one group: the second eighth joins the first.
    EXPECT_TRUE(s.Find<TQVItem>(itNote, 1)->Data().Bit(NoteRec::BeamFlags, 0));
    ExpectOneStep(
        s, [&] { s.Editing().SetMeasureProperties(0, 0, true, 0, 1, 0); }, "beaming of the dialog",
        UndoKind::MeasureProperties);
    // Style 0 with active 1 undoes the grouping that style 1 made, so the measure dialog beams the
    // notes again as the beaming command does.
    EXPECT_FALSE(s.Find<TQVItem>(itNote, 1)->Data().Bit(NoteRec::BeamFlags, 0));
    // Bad values are refused before anything changes.
    ExpectNoStep(
        s,
        [&] {
            // 0x0300 has 0 as its lower byte, the note value of the signature; the next call has a
            // page break of -1. Both throw, and the surrounding check shows that neither leaves a
            // record or a changed byte.
            EXPECT_THROW(s.Editing().SetMeasureProperties(0x0300, 0, true, 0, 1, 0), EQVError);
            EXPECT_THROW(s.Editing().SetMeasureProperties(0, 0, true, 0, 1, -1), EQVError);
        },
        "bad values");
    // No measure at the cursor: false and style 0.
    s.Cursor(0, 7);
    beaming = 9;
    // Unlike the getters of the selection, this one writes its out-value even when it finds
    // nothing: the 9 becomes 0.
    EXPECT_FALSE(s.Editing().GetMeasureBeaming(beaming));
    EXPECT_EQ(beaming, 0);
}

// A new time signature fits the measures of every part to the new length;
// undo gives all of them back.
TEST(MeasureProperties, TimeSignatureMovesTheNotesOfEveryPart) {
    TDialogScore s;
    auto* second = new TQVPart(s.piece);
    auto* staff = new TQVStaff(second);
    // A new staff may have a voice already, so voices are added only up to the first.
    while (staff->GetVoiceCount() < 1)
        staff->AddNewVoice();
    second->EnsureMeasure(1);
    for (int tick = 0; tick < 512; tick += 128)
        s.Add(tick, 128);
    // Built by hand because Add writes only into the score's first part.
    auto* other = static_cast<TQVNote*>(CreateItem(itNote, second->GetMeasure(0)));
    // The last quarter of a 4/4 bar, past the 256 ticks that 2/4 leaves.
    other->Data().SetU16(NoteRec::Position, 384);
    other->Data().SetU16(NoteRec::Duration, 128);
    other->Data().SetU16(NoteRec::Length, 128);
    other->Data().SetU8(NoteRec::Pitch, 0x50);
    s.Relayout();
    s.Cursor(0, 0);
    auto notesOf = [](TQVMeasure* measure) {
        int count = 0;
        // Counts notes only; the measure also holds the clef. The comparison adds 1 or 0.
        for (TQVItem* item : measure->Items())
            count += item->ItemType() == itNote;
        return count;
    };
    ExpectOneStep(
        s, [&] { s.Editing().SetMeasureProperties(0x0204, 0, true, 0, 0, 0); }, "2/4",
        UndoKind::MeasureProperties);
    EXPECT_EQ(s.piece->GetColumn(0)->TimeSignature(), 0x0204);
    // 2/4 is 256 ticks long, so of the quarters at 0, 128, 256 and 384 the first two stay.
    EXPECT_EQ(notesOf(s.Measure()), 2);
    EXPECT_EQ(notesOf(second->GetMeasure(0)), 0);
    const TQVUndoRecord* record = s.score.GetUndoRecord(s.score.GetUndoCount() - 1);
    // The cursor is in the first part, but the measure of the second must be in the record as
    // well, or undo could not bring back its note.
    for (TQVMeasure* measure : {s.Measure(), second->GetMeasure(0)})
        EXPECT_NE(std::find(record->Saved.begin(), record->Saved.end(), measure), record->Saved.end());
}

// The signature set in the dialog is the one drawn at the bar's start, and
// the bars after it up to the next signature take it; unticked, the drawn
// one goes and the bars take the signature in force before.
TEST(MeasureProperties, TheSignatureSetIsDrawnAndTheBarsFollowIt) {
    TDialogScore s;
    // Four quarters in each of the two bars, so the notes counted per bar show where the bar lines
    // have moved.
    for (int tick = 0; tick < 512; tick += 128)
        s.Add(tick, 128);
    s.part->EnsureMeasure(1);
    for (int tick = 0; tick < 512; tick += 128)
        s.Add(tick, 128, 0x50, 0, 0, false, 1);
    s.Relayout();
    // Gives every time signature of a column as a list, so a second one drawn beside the first
    // would show up as well as a missing one.
    auto drawn = [&](int column) {
        std::vector<int> words;
        for (TQVItem* item : s.piece->GetColumn(column)->Items())
            if (item->ItemType() == itTimeSignature) words.push_back(static_cast<TQVMark*>(item)->ValueWord());
        return words;
    };
    // Reads the signature as the dialog would show it. It moves the cursor to the column, so each
    // edit below sets the cursor again first.
    auto shown = [&](int column) {
        s.Cursor(0, column);
        int16_t time = 0, staffBreak = 0, pageBreak = 0;
        bool align = true;
        uint8_t style = 0, active = 0;
        s.Editing().GetMeasureProperties(time, staffBreak, align, style, active, pageBreak);
        // Through uint16_t, so that a word with its top bit set would not turn negative.
        return static_cast<int>(static_cast<uint16_t>(time));
    };
    auto notesIn = [&](int m) {
        int count = 0;
        for (TQVItem* item : s.part->GetMeasure(m)->Items()) count += item->ItemType() == itNote;
        return count;
    };
    ASSERT_EQ(drawn(0), std::vector<int>({0x0404}));
    EXPECT_EQ(shown(1), 0) << "a bar without a signature of its own";

    // 2/4 on the second bar: drawn there, its four quarters make two bars.
    s.Cursor(0, 1);
    ExpectOneStep(
        s, [&] { s.Editing().SetMeasureProperties(0x0204, 0, true, 0, 0, 0); }, "2/4 on the second bar",
        UndoKind::MeasureProperties);
    EXPECT_EQ(drawn(1), std::vector<int>({0x0204}));
    EXPECT_EQ(drawn(0), std::vector<int>({0x0404})) << "the first bar keeps its own";
    EXPECT_EQ(notesIn(1), 2);
    // The bar needs room for its other two quarters, so a third measure must exist; the ASSERT
    // guards the access to it in the next line.
    ASSERT_GE(s.part->GetMeasureCount(), 3);
    EXPECT_EQ(notesIn(2), 2);
    EXPECT_EQ(shown(1), 0x0204);
    // The same again changes nothing.
    s.Cursor(0, 1);
    ExpectNoStep(
        s, [&] { s.Editing().SetMeasureProperties(0x0204, 0, true, 0, 0, 0); }, "2/4 as it is");

    // 3/4 over the drawn 4/4 of the first bar: one signature, now 3/4.
    s.Cursor(0, 0);
    ExpectOneStep(
        s, [&] { s.Editing().SetMeasureProperties(0x0304, 0, true, 0, 0, 0); }, "3/4 over 4/4",
        UndoKind::MeasureProperties);
    // The list holds one word: the 4/4 was replaced and no second signature was put beside it.
    EXPECT_EQ(drawn(0), std::vector<int>({0x0304}));
    // 3/4 is 384 ticks long: the quarters at 0, 128 and 256 stay, and the one at 384 no longer
    // fits.
    EXPECT_EQ(notesIn(0), 3);
    EXPECT_EQ(shown(0), 0x0304);

    // Unticked on the second bar: its 2/4 goes and the bars take 3/4.
    s.Cursor(0, 1);
    // A time of 0 is the unticked box.
    ExpectOneStep(
        s, [&] { s.Editing().SetMeasureProperties(0, 0, true, 0, 0, 0); }, "no signature of its own",
        UndoKind::MeasureProperties);
    EXPECT_TRUE(drawn(1).empty());
    // 3/4 is in force in this bar, but the dialog shows 0 because the column has no signature of
    // its own.
    EXPECT_EQ(shown(1), 0);
}

} // namespace
