// The item actions of the document form on a laid-out score: what each
// dialog is shown, what OK writes back to the selected items (one undo
// step), and what Cancel, an empty selection and a refused value leave.
#include "tests/document/mousefixture.h"

#include "controls/menus/menuitem.h"
#include "editing/commandframe.h"
#include "editing/editing.h"
#include "model/graphics.h"
#include "model/movement.h"
#include "model/rest.h"
#include "model/text.h"
#include "model/undo.h"
#include "model/usersymbol.h"
#include "platform/graphics/picture.h"

#include <QCheckBox>

namespace qvtest {
namespace {

using namespace qv;

// The tests share one pattern: set a dialog's Answer, run the action by name, then read Shown for
// what the dialog was given and the item's record for what was written. An Answer that is empty
// means Cancel, and one that is set stays in place for later runs, so a test that wants to look
// without writing has to reset it first.
class ItemActionsTest : public TMouseTest {
protected:
    TQVEditing& Editing() { return EditingOf(Score()); }
    // Selects exactly these score items (through their layout records).
    void SelectOnly(std::initializer_list<const TQVItem*> items) {
        // Pending rendering is finished first, because the search below goes through the column
        // layouts, and a test often calls this right after inserting the item.
        Window().RenderPending();
        Window().ClearSelection(true);
        TQVPiece* piece = Score().GetPiece(0);
        for (const TQVItem* item : items)
            for (int c = 0; c < piece->GetColumnCount(); ++c)
                if (TQVColumnLayout* column = piece->GetColumnLayout(c))
                    if (TQVCalcItem* layout = Window().FindItemLayout(column, item)) {
                        // Passing false adds to the selection, so the clearing above is what makes
                        // it exact. The break leaves the column loop at the first column that
                        // holds the item. An item with no layout in piece 0 is passed over without
                        // an error.
                        Window().SelectItem(layout, false);
                        break;
                    }
    }
    // The selected score items (measure items, then page objects).
    std::vector<TQVItem*> Selected() {
        std::vector<TQVItem*> items;
        int minPage = 0;
        // The call also reports a page number, which no test here needs. The pointers are the
        // score's own items, so writing through them changes the score directly and makes no undo
        // step.
        Window().GetSelectedItems(items, minPage, Targets::Items | Targets::PageObjects);
        return items;
    }
    // The cast is unchecked and relies on the test score starting its first measure with a clef;
    // the first test asserts that type before using the mark.
    TQVMark* Clef() { return static_cast<TQVMark*>(Score().GetPiece(0)->GetPart(0)->GetMeasure(0)->GetItem(0)); }
    size_t UndoSteps() {
        std::vector<std::string> names;
        Editor->GetUndoNames(names);
        return names.size();
    }
    // Comparing whole files catches a change in any stored field, not just those a test reads. The
    // file has its own name, so saving leaves song.sfd in the same folder alone.
    std::string SavedBytes() {
        const fs::path file = Folder / "saved.sfd";
        Score().SaveToFile(file.string());
        return ReadBytes(file);
    }
    // Two page texts of different fonts, both selected.
    void TwoTexts() {
        TQVPresentation plain;
        Editing().InsertTextObject(plain, 0, {"first"}, 0, 0);
        Editing().InsertTextObject(plain, 0, {"second"}, 0, 0);
        Window().RenderPending();
        // This selects the other page objects too, such as an image a test inserted before. Only
        // the local list is narrowed to texts below; the selection keeps the rest.
        Window().SelectAllObjects(false);
        std::vector<TQVItem*> texts = Selected();
        std::erase_if(texts, [](const TQVItem* item) { return item->ItemType() != itText; });
        ASSERT_EQ(texts.size(), 2u);
        // The fonts are set on the items after insertion, outside the editing calls. Bytes saved
        // after this helper therefore contain them, and an undone font change has to bring back
        // Serif 10 and Sans 14.
        static_cast<TQVText*>(texts[0])->FontName = "Serif";
        static_cast<TQVText*>(texts[0])->SetFontSize(10);
        static_cast<TQVText*>(texts[1])->FontName = "Sans";
        static_cast<TQVText*>(texts[1])->SetFontSize(14);
    }
};

TEST_F(ItemActionsTest, ClefRepeatAndOctaveBitsGoBackOtherBitsKept) {
    Open();
    TQVMark* clef = Clef();
    ASSERT_EQ(clef->ItemType(), itClef);
    // Bit 0x01 belongs to neither check box of the dialog. It is set before the bytes are saved,
    // so the test can see that writing the two known bits leaves it alone.
    clef->SetViewFlags(TQVViewStyle::vsComposition, 0x01);
    SelectOnly({clef});
    const std::string before = SavedBytes();

    // The values are Repeat and then HideOctave. Repeat is stored inverted: unchecked sets 0x10,
    // while HideOctave checked sets 0x40. Starting from 0x01, the answer false, true gives 0x51.
    Dialogs().Clef.Answer = TQVClefValues{false, true};
    Editor->RunEditAction("AEditClef");
    ASSERT_TRUE(Dialogs().Clef.Shown);
    EXPECT_TRUE(Dialogs().Clef.Shown->Repeat);
    EXPECT_FALSE(Dialogs().Clef.Shown->HideOctave);
    EXPECT_EQ(clef->GetViewFlags(TQVViewStyle::vsComposition), 0x01 | 0x10 | 0x40);
    EXPECT_EQ(UndoSteps(), 1u);
    EXPECT_EQ(Score().GetUndoRecord(Score().GetUndoCount() - 1)->Kind, UndoKind::ItemProperties);

    // Checking Repeat again clears the bit; the dialog showed it unchecked.
    Dialogs().Clef.Answer = TQVClefValues{true, true};
    Editor->RunEditAction("AEditClef");
    EXPECT_FALSE(Dialogs().Clef.Shown->Repeat);
    EXPECT_TRUE(Dialogs().Clef.Shown->HideOctave);
    EXPECT_EQ(clef->GetViewFlags(TQVViewStyle::vsComposition), 0x01 | 0x40);
    // Each of the two OK answers made its own step, so both must be undone to reach the saved
    // bytes.
    Score().Undo(2);
    EXPECT_EQ(SavedBytes(), before);
}

// Cancel, a selection without the kind and a refused value: no step, no
// change, the file's bytes as they were.
TEST_F(ItemActionsTest, CancelNothingSelectedAndBadValuesWriteNothing) {
    Open();
    TQVPresentation plain;
    Window().SetCursorPosition(0, 0, 0, 1, 0, 0, 0, 60);
    TQVMark* tempo = Editing().InsertMark(plain, itTempo, 2, 96, 0, "Lento", 0);
    ASSERT_NE(tempo, nullptr);
    Editing().InsertImage(10, 10, 100, 50, TQVPicture(), false, false, false);
    TwoTexts();
    const size_t steps = UndoSteps();
    const std::string before = SavedBytes();

    // Cancel.
    Editor->RunEditAction("AEditText");
    EXPECT_EQ(Dialogs().Shown.back(), "TFTextProperties");
    // No tempo selected: the dialog shows the start values, OK writes nothing.
    TQVTempoAnswer any;
    any.Tempo = 100;
    Dialogs().TempoMark.Answer = any;
    Editor->RunEditAction("AEditTempo");
    EXPECT_EQ(Dialogs().TempoMark.Shown->Tempo, 0);
    EXPECT_EQ(Dialogs().TempoMark.Shown->BeatNote, 2);
    // Refused values: tempo 0 and 513, image sides 0 and 8192, text size 0,
    // grace divisor 0 (512 / 0), a repeat count of 0.
    SelectOnly({tempo});
    struct TBad {
        const char* Action;
        std::function<void()> Answer;
    };
    // The first two entries change one field of the tempo answer set above, so that answer must
    // exist before the loop runs. The others replace the whole answer. Only the tempo mark is
    // selected here, so the image, text, grace and repeat rows also show that a bad value is
    // refused when no item of that kind is selected.
    const TBad bad[] = {
        {"AEditTempo", [&] { Dialogs().TempoMark.Answer->Tempo = 0; }},
        {"AEditTempo", [&] { Dialogs().TempoMark.Answer->Tempo = 513; }},
        {"AEditImage", [&] { Dialogs().Image.Answer = TQVImageValues{0, 10}; }},
        {"AEditImage", [&] { Dialogs().Image.Answer = TQVImageValues{10, 8192}; }},
        {"AEditText", [&] { Dialogs().Text.Answer = TQVTextValues{{"x"}, "Sans", 0}; }},
        {"AEditVorschlag", [&] { Dialogs().Grace.Answer = TQVGraceValues{0, 0, false, false, 0, 0}; }},
        {"AEditRepeat", [&] { Dialogs().Repeat.Answer = TQVRepeatValues{false, 0}; }},
    };
    for (const TBad& c : bad) {
        c.Answer();
        // Messages pile up in the host, so they are cleared for each case; a size of 1 then means
        // that this action reported exactly one error.
        Host->Messages.clear();
        Editor->RunEditAction(c.Action);
        ASSERT_EQ(Host->Messages.size(), 1u) << c.Action;
        EXPECT_EQ(Host->Messages[0].Text, "Error value!");
    }
    // The mark still has the 96 it was inserted with, although it was selected while 0 and 513
    // were refused.
    EXPECT_EQ(tempo->ValueWord(), 96);
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_EQ(SavedBytes(), before);
}

TEST_F(ItemActionsTest, TwoTextsTakeOneFontInOneStep) {
    Open();
    TwoTexts();
    const size_t steps = UndoSteps();
    const std::string before = SavedBytes();
    // The pointers are taken before the action and read after it, so the checks below rely on the
    // action changing the texts in place rather than replacing them.
    std::vector<TQVItem*> texts = Selected();

    TQVTextValues answer;
    answer.Lines = {"both", "lines"};
    answer.FontName = "Mono";
    answer.Size = 18;
    answer.Style = 1;
    answer.Color = 0x0000FF;
    answer.InvertText = true;
    Dialogs().Text.Answer = answer;
    Editor->RunEditAction("AEditText");
    // The last text met was shown.
    ASSERT_TRUE(Dialogs().Text.Shown);
    EXPECT_EQ(Dialogs().Text.Shown->FontName, "Sans");
    EXPECT_EQ(Dialogs().Text.Shown->Size, 14);
    EXPECT_EQ(Dialogs().Text.Shown->Lines, TQVWideStringList{"second"});
    EXPECT_FALSE(Dialogs().Text.Shown->ContinueShown);
    for (TQVItem* item : texts) {
        const auto& text = static_cast<const TQVText&>(*item);
        EXPECT_EQ(text.FontName, "Mono");
        EXPECT_EQ(text.FontSize(), 18.0f);
        EXPECT_EQ(text.Lines, answer.Lines);
        EXPECT_EQ(text.Data().U32(TextRec::Color), 0x0000FFu);
        // InvertText is kept as bit 8 of the draw flags. The mask leaves the other flags out of
        // the comparison.
        EXPECT_EQ(text.Data().U8(TextRec::DrawFlags) & 8, 8);
    }
    // Both texts changed, yet there is one new step, so a single undo must restore the two
    // different fonts.
    EXPECT_EQ(UndoSteps(), steps + 1);
    Score().Undo(1);
    EXPECT_EQ(SavedBytes(), before);
}

// The conversions between stored fields and the dialogs' controls.
TEST_F(ItemActionsTest, StoredFieldsAndControlsConvert) {
    Open();
    TQVPresentation plain;
    Editing().InsertImage(10, 10, 200, 40, TQVPicture(), false, false, false);
    Editing().InsertPageMark(plain, 0, 0, 0, 0, 1);
    Window().RenderPending();
    // Image and page mark stay selected together for the next two actions, and each action has to
    // pick out its own kind.
    Window().SelectAllObjects(false);
    TQVItem* image = nullptr;
    TQVItem* pageMark = nullptr;
    for (TQVItem* item : Selected()) {
        if (item->ItemType() == itImage) image = item;
        if (item->ItemType() == itPageMark) pageMark = item;
    }
    ASSERT_NE(image, nullptr);
    ASSERT_NE(pageMark, nullptr);

    // An image 1605 eighths wide shows 200; 200 goes back as 1600.
    image->Data().SetU16(ImageRec::Width, 1605);
    image->Data().SetU8(ImageRec::DrawFlags, 1);
    Dialogs().Image.Answer = TQVImageValues{200, 30, true, false, true};
    Editor->RunEditAction("AEditImage");
    EXPECT_EQ(Dialogs().Image.Shown->Width, 200);
    // The dialog works in whole units of eight: 1605 / 8 is shown as 200, and 200 x 8 = 1600 goes
    // back, so the odd 5 eighths are lost on OK. The height 30 becomes 240 in the same way.
    EXPECT_EQ(image->Data().U16(ImageRec::Width), 1600);
    EXPECT_EQ(image->Data().U16(ImageRec::Height), 240);
    // The two options answered true set bits 128 and 32, the one answered false sets nothing, and
    // the 1 stored by hand above is kept.
    EXPECT_EQ(image->Data().U8(ImageRec::DrawFlags), 128 | 32 | 1);

    // A page mark stored with start 0 shows 1; the third list entry stores
    // the style byte 32; alignment = vertical x 4 + horizontal.
    pageMark->Data().SetU16(PageMarkRec::NumberOffset, 0);
    // The answer is start 5, list entry 2, horizontal 2, vertical 1. The start is stored one
    // lower, as 4, the entry goes into the high half of the format byte as 2 x 16 = 32, and the
    // alignment becomes 1 x 4 + 2 = 6.
    Dialogs().PageNumber.Answer = TQVPageNumberValues{5, 2, 2, 1};
    Editor->RunEditAction("AEditPageNumber");
    EXPECT_EQ(Dialogs().PageNumber.Shown->Start, 1);
    uint16_t start = 0;
    uint8_t format = 0;
    int32_t alignment = 0;
    Editing().GetSelPageNumber(start, format, alignment);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(format & 0xF0, 32); // bit 3: placed by the layout
    EXPECT_EQ(alignment, 6);

    // A repeat sign stored with count 0 shows 1; its bracket bit follows.
    Window().SetCursorPosition(0, 0, 0, 1, 0, 0, 0, 60);
    TQVMark* repeat = Editing().InsertColumnMark(plain, itRepeatEnd, 0, 0, 0, "", 0);
    ASSERT_NE(repeat, nullptr);
    repeat->SetValueWord(0);
    SelectOnly({repeat});
    Dialogs().Repeat.Answer = TQVRepeatValues{true, 3};
    Editor->RunEditAction("AEditRepeat");
    ASSERT_TRUE(Dialogs().Repeat.Shown);
    EXPECT_EQ(Dialogs().Repeat.Shown->Count, 1);
    // The count is stored one lower than shown, so the answer 3 is kept as 2, just as the stored 0
    // was shown as 1.
    EXPECT_EQ(repeat->ValueWord(), 2);
    EXPECT_EQ(repeat->GetViewFlags(TQVViewStyle::vsComposition) & 0x10, 0x10);
}

// Grace-note groups: duration 32 shows the bar at 16, a stored 0 or a
// duration above 512 shows Default, Default stores 0.
TEST_F(ItemActionsTest, GraceDurationAndTheTrackBar) {
    Open();
    TQVPresentation plain;
    Window().SetCursorPosition(0, 0, 0, 1, 0, 0, 0, 60);
    TQVNote* grace = Editing().InsertGraceNote(plain, 5, 0, 64, 0, 0, 32, false, nullptr, 0, 0, false);
    ASSERT_NE(grace, nullptr);
    // The note is what gets selected, but the duration, flags and spacing are fields of the group
    // that owns it, so the test writes and reads the group's record.
    auto* group = dynamic_cast<TQVItem*>(grace->Owner());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->ItemType(), itGraceGroup);
    SelectOnly({grace});
    struct TCase {
        uint16_t Stored;
        bool ShownDefault;
        int ShownBar;
    };
    // The bar shows 512 / duration: 32 gives 16 and 512 gives 1. For 0 and 600 the bar rests at 16
    // while Default is checked. Each stored value is written directly and the dialog cancelled, so
    // the cases do not affect each other.
    for (const TCase& c : {TCase{32, false, 16}, TCase{0, true, 16}, TCase{600, true, 16}, TCase{512, false, 1}}) {
        group->Data().SetU16(GraceRec::Duration, c.Stored);
        Dialogs().Grace.Answer.reset();
        Editor->RunEditAction("AEditVorschlag");
        ASSERT_TRUE(Dialogs().Grace.Shown);
        EXPECT_EQ(Dialogs().Grace.Shown->Default, c.ShownDefault) << c.Stored;
        EXPECT_EQ(Dialogs().Grace.Shown->Duration, c.ShownBar) << c.Stored;
    }
    // The bar position 8 is stored as 512 / 8 = 64. The first three values end up as the flag bits
    // 1, 16 and 2, and the last one is the spacing.
    Dialogs().Grace.Answer = TQVGraceValues{1, 1, true, false, 8, 3};
    Editor->RunEditAction("AEditVorschlag");
    const TQVRecord& r = group->Data();
    EXPECT_EQ(r.U16(GraceRec::Duration), 64);
    EXPECT_EQ(r.U8(GraceRec::Flags), 1 | 16 | 2);
    EXPECT_EQ(r.U8(GraceRec::Spacing), 3);
    // Default wins over the bar: the position is still 8, yet 0 is stored. The reference r reads
    // the group's live record, so it sees the new value without being fetched again.
    Dialogs().Grace.Answer = TQVGraceValues{0, 0, false, true, 8, 0};
    Editor->RunEditAction("AEditVorschlag");
    EXPECT_EQ(r.U16(GraceRec::Duration), 0);
}

// Values a dialog gives back as they came (it cannot show them) are written
// back unchanged: a grace duration whose track position rounds, a barre
// amount above 5 and type 3. Changed to such values they are refused.
TEST_F(ItemActionsTest, KeptValuesGoBackUnchanged) {
    Open();
    TQVPresentation plain;
    Window().SetCursorPosition(0, 0, 0, 1, 0, 0, 0, 60);
    TQVNote* grace = Editing().InsertGraceNote(plain, 5, 0, 64, 0, 0, 32, false, nullptr, 0, 0, false);
    ASSERT_NE(grace, nullptr);
    auto* group = dynamic_cast<TQVItem*>(grace->Owner());
    ASSERT_NE(group, nullptr);
    SelectOnly({grace});
    // Converting there and back would alter some of these: 100 gives position 5, and 512 / 5 is
    // 102. So an unchanged position has to keep the stored duration. 128 converts exactly, as 4,
    // and is the plain case.
    for (const uint16_t stored : {100, 48, 128, 3}) {
        group->Data().SetU16(GraceRec::Duration, stored);
        Dialogs().Grace.Answer.reset();
        Editor->RunEditAction("AEditVorschlag");
        ASSERT_TRUE(Dialogs().Grace.Shown);
        // The cancelled first run serves to learn what the dialog shows; giving that back
        // untouched is the same as pressing OK without an edit.
        Dialogs().Grace.Answer = Dialogs().Grace.Shown;
        Editor->RunEditAction("AEditVorschlag");
        EXPECT_EQ(group->Data().U16(GraceRec::Duration), stored);
    }
    // A duration the user changes is still converted.
    Dialogs().Grace.Answer->Duration = 16;
    Editor->RunEditAction("AEditVorschlag");
    EXPECT_EQ(group->Data().U16(GraceRec::Duration), 32);

    TQVMark* barre = Editing().InsertMark(plain, itBarre, 5, 0, 0, std::string(), 0);
    ASSERT_NE(barre, nullptr);
    SelectOnly({barre});
    struct TCase {
        uint8_t Style;             // stored: amount | type << 4 | brackets 64
        std::function<void(TQVBarreValues&)> Change;
        bool Written;
        uint8_t After;
    };
    // Each field is checked only if it differs from what was shown. Amount 9 with type 3 is
    // accepted while just the brackets change: 9 + 48 = 57 becomes 57 + 64 = 121. From amount 2
    // and type 1, stored as 18, a change to amount 9 or to type 3 is refused and 18 stays.
    const TCase cases[] = {
        {9 | 3 << 4 | 64, [](TQVBarreValues&) {}, true, 9 | 3 << 4 | 64},
        {9 | 3 << 4, [](TQVBarreValues& v) { v.Brackets = true; }, true, 9 | 3 << 4 | 64},
        {15 | 1 << 4, [](TQVBarreValues& v) { v.Type = 2; }, true, 15 | 2 << 4},
        {2 | 3 << 4, [](TQVBarreValues& v) { v.Amount = 4; }, true, 4 | 3 << 4},
        {2 | 1 << 4, [](TQVBarreValues& v) { v.Amount = 9; }, false, 2 | 1 << 4},
        {2 | 1 << 4, [](TQVBarreValues& v) { v.Type = 3; }, false, 2 | 1 << 4},
    };
    for (const TCase& c : cases) {
        barre->SetViewFlags(TQVViewStyle::vsComposition, c.Style);
        // The first run is cancelled to read the shown values, and the second answers with those
        // values after the case's one change.
        Dialogs().Barre.Answer.reset();
        Editor->RunEditAction("AEditBarre");
        ASSERT_TRUE(Dialogs().Barre.Shown);
        TQVBarreValues answer = *Dialogs().Barre.Shown;
        c.Change(answer);
        Dialogs().Barre.Answer = answer;
        Host->Messages.clear();
        Editor->RunEditAction("AEditBarre");
        EXPECT_EQ(Host->Messages.empty(), c.Written) << int(c.Style);
        EXPECT_EQ(barre->GetViewFlags(TQVViewStyle::vsComposition), c.After) << int(c.Style);
        // The 5 given at insertion is kept apart from the style byte and must survive written and
        // refused answers alike.
        EXPECT_EQ(barre->Value(), 5);
    }
}

// The menu and the double click reach the actions; the chord symbol and
// chord diagram have no dialog here and stay out of the menu.
TEST_F(ItemActionsTest, MenuEntriesRunTheActions) {
    Open();
    SelectOnly({Clef()});
    // The entries' visibility depends on the selection, so the menu is prepared after the clef is
    // selected.
    Editor->PrepareContextMenu();
    TECMenuItem* clefItem = nullptr;
    for (const auto& [name, item] : Editor->EditItems) {
        if (name == "AEditClef") clefItem = item;
        if (name == "AEditChord" || name == "AEditFrame") EXPECT_FALSE(item->Visible()) << name;
    }
    ASSERT_NE(clefItem, nullptr);
    EXPECT_TRUE(clefItem->Visible());
    clefItem->OnClick(clefItem);
    EXPECT_EQ(Dialogs().Shown.back(), "TFClefProperties");
    // Without the program's chord dialogs the two do nothing.
    const size_t steps = Dialogs().Shown.size();
    // The result true means the name was taken as an item action, not that something was shown;
    // the unchanged count of shown dialogs proves that nothing was.
    EXPECT_TRUE(Editor->RunItemAction("AEditChord"));
    EXPECT_TRUE(Editor->RunItemAction("AEditFrame"));
    EXPECT_EQ(Dialogs().Shown.size(), steps);
    EXPECT_FALSE(TFFileEditor::HasItemDialog("AEditChord"));
    EXPECT_FALSE(TFFileEditor::HasItemDialog("AEditFrame"));
    // Once the program puts its diagram dialog in, the entry shows.
    FrameEditorDialog() = [](const std::optional<TQVFrameAnswer>&) { return std::optional<TQVFrameAnswer>{}; };
    EXPECT_TRUE(TFFileEditor::HasItemDialog("AEditFrame"));
    FrameEditorDialog() = nullptr;
}

// Without the program's dialogs every item dialog answers Cancel.
TEST_F(ItemActionsTest, BaseItemDialogsAnswerCancel) {
    // This is the base class itself, not the test's dialogs. Each call returns an optional, and an
    // empty one is what the actions treat as Cancel.
    TQVEntryDialogs base;
    EXPECT_FALSE(base.ClefProperties({}));
    EXPECT_FALSE(base.ToneEditProperties({}));
    EXPECT_FALSE(base.RepeatProperties({}));
    EXPECT_FALSE(base.VoltaProperties({}));
    EXPECT_FALSE(base.AccoladeProperties({}));
    EXPECT_FALSE(base.PageNumberProperties({}));
    EXPECT_FALSE(base.TempoMarkProperties({}));
    EXPECT_FALSE(base.TupletProperties({}));
    EXPECT_FALSE(base.GraceNoteProperties({}));
    EXPECT_FALSE(base.BarreItemProperties({}));
    EXPECT_FALSE(base.HarmonicProperties({}));
    EXPECT_FALSE(base.LinkProperties({}));
    EXPECT_FALSE(base.TextProperties({}));
    EXPECT_FALSE(base.ImageItemProperties({}));
}

} // namespace
} // namespace qvtest

namespace qvtest {
namespace {

using namespace qv;

// What "Save chord" and "Save symbol" take from the selection.
class SelectionCopiesTest : public ItemActionsTest {
protected:
    // A score whose first measure has a chord of three notes on beat 1.
    void OpenWithChord() {
        // This score is local and gone when the helper returns; the chord reaches the form through
        // song.sfd, so the file must be written before Open. The test score already has one note
        // at position 0, and the two added here make three.
        TQVScore score;
        BuildTestScore(score, 4);
        TQVMeasure* measure = score.GetPiece(0)->GetPart(0)->GetMeasure(0);
        for (uint8_t pitch : {0x52, 0x54}) {
            TQVItem* note = CreateItem(itNote, measure);
            note->Data().SetU8(NoteRec::Pitch, pitch);
            note->Data().SetU16(NoteRec::Position, 0);
            note->Data().SetU16(NoteRec::Duration, 128);
            note->Data().SetU16(NoteRec::Length, 128);
        }
        score.SaveToFile((Folder / "song.sfd").string());
        Open();
    }
    // The notes come in the measure's item order. Callers that take element 0 rely on the measure
    // having a note at that position.
    std::vector<TQVItem*> NotesAt(int measure, int position) {
        std::vector<TQVItem*> notes;
        TQVMeasure* m = Score().GetPiece(0)->GetPart(0)->GetMeasure(measure);
        for (int i = 0; i < m->GetItemCount(); ++i)
            if (TQVItem* item = m->GetItem(i);
                item->ItemType() == itNote && item->Data().U16(NoteRec::Position) == position)
                notes.push_back(item);
        return notes;
    }
};

TEST_F(SelectionCopiesTest, ChordNotesAreTheFirstSelectedChordsOnly) {
    OpenWithChord();
    const std::vector<TQVItem*> chord = NotesAt(0, 0);
    ASSERT_EQ(chord.size(), 3u);
    SelectOnly({chord[0], chord[1], chord[2]});
    EXPECT_EQ(Editor->SelectedChordNotes().size(), 3u);
    // With a note of the next beat and one of another measure: the first
    // chord's notes only.
    SelectOnly({chord[0], chord[1], chord[2], NotesAt(0, 128)[0], NotesAt(1, 0)[0]});
    // The two extra notes test different limits. The one at position 128 differs in position,
    // while the one in measure 1 is also at position 0, so just the count of 3 shows that it was
    // left out.
    const std::vector<TQVItem*> notes = Editor->SelectedChordNotes();
    ASSERT_EQ(notes.size(), 3u);
    for (TQVItem* note : notes) EXPECT_EQ(note->Data().U16(NoteRec::Position), 0);
    Window().ClearSelection(true);
    EXPECT_TRUE(Editor->SelectedChordNotes().empty());
}

TEST_F(SelectionCopiesTest, SymbolCopiesStartAtTheirBoxesCorner) {
    Open();
    Editing().InsertLine(10, 20, 50, 60, 1, 0, 0, 0);
    Editing().InsertImage(30, 40, 100, 20, TQVPicture(), false, false, false);
    Window().RenderPending();
    Window().SelectAllObjects(false);
    TQVItem* line = nullptr;
    TQVItem* image = nullptr;
    for (TQVItem* item : Selected()) {
        if (item->ItemType() == itLine) line = item;
        if (item->ItemType() == itImage) image = item;
    }
    ASSERT_NE(line, nullptr);
    ASSERT_NE(image, nullptr);
    // The coordinates are written straight into the records, so the expected box does not depend
    // on how the insert calls convert their arguments.
    for (auto [field, value] : {std::pair{LineRec::X1, 10}, {LineRec::Y1, 20}, {LineRec::X2, 50}, {LineRec::Y2, 60}})
        line->Data().SetI16(field, static_cast<int16_t>(value));
    for (auto [field, value] :
         {std::pair{ImageRec::X, 30}, {ImageRec::Y, 40}, {ImageRec::Width, 100}, {ImageRec::Height, 20}})
        image->Data().SetI16(field, static_cast<int16_t>(value));
    // Saved after the direct writes, so the final comparison covers just what making the symbol
    // does to the score.
    const std::string before = SavedBytes();

    std::unique_ptr<TQVUserSymbol> symbol = Editor->SymbolFromSelection();
    ASSERT_NE(symbol, nullptr);
    // The line covers 10 to 50 across and 20 to 60 down, the image 30 to 130 and 40 to 60. The
    // common box runs from 10, 20 to 130, 60, so it is 120 wide and 40 high. Taking its corner off
    // moves the line to 0, 0, 40, 40 and the image to 20, 20.
    EXPECT_EQ(symbol->SymbolWidth(), 120);
    EXPECT_EQ(symbol->SymbolHeight(), 40);
    ASSERT_EQ(symbol->Items().Count(), 2);
    // The items are told apart by type, so the test does not depend on their order in the symbol.
    for (int i = 0; i < 2; ++i) {
        const TQVRecord& r = symbol->Items()[i]->Data();
        if (symbol->Items()[i]->ItemType() == itLine) {
            EXPECT_EQ(r.I16(LineRec::X1), 0);
            EXPECT_EQ(r.I16(LineRec::Y1), 0);
            EXPECT_EQ(r.I16(LineRec::X2), 40);
            EXPECT_EQ(r.I16(LineRec::Y2), 40);
        } else {
            EXPECT_EQ(r.I16(ImageRec::X), 20);
            EXPECT_EQ(r.I16(ImageRec::Y), 20);
        }
    }
    // The score's own objects stay where they were.
    EXPECT_EQ(SavedBytes(), before);
}

TEST_F(SelectionCopiesTest, NoDrawingObjectMakesNoSymbol) {
    Open();
    EXPECT_EQ(Editor->SymbolFromSelection(), nullptr);
    Editing().InsertPolyline(itPolyline, 10, 10, 40, 40, 1, 0, 0, 0, 0);
    Window().RenderPending();
    Window().SelectAllObjects(false);
    // This makes sure the polyline really is selected; the null result below then comes from its
    // type and not from an empty selection, which the first check has already covered.
    ASSERT_FALSE(Selected().empty());
    EXPECT_EQ(Editor->SymbolFromSelection(), nullptr);
}

} // namespace
} // namespace qvtest
