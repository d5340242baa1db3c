// A click on a laid-out item: the note sounds, then the active palette
// erases the item, gives the note an attribute or a mark, starts a slur,
// tie, glissando or slide drag from it, or enters at the cursor.
#include "tests/document/mousefixture.h"

#include "model/measure.h"
#include "model/note.h"

namespace qvtest {
namespace {

using namespace qv;

class ItemClickTest : public TMouseTest {
protected:
    // Clicks the second note of measure 1 with only these buttons down;
    // the calls it recorded are left in Entry.
    void ClickNote(TQVPaletteKind sheet, std::vector<std::string> down) {
        Palette().Sheet = sheet;
        Palette().DownButtons = {down.begin(), down.end()};
        Entry->Calls.clear();
        Window().FToolKind = 0;
        Click(NotePoint(1, 1));
    }
    // The clicked note's rectangle in client pixels.
    TQVPixelRect ClickedRect() {
        TQVCalcItem* item = Window().FLastSelected;
        EXPECT_NE(item, nullptr);
        return item ? Window().CalcItemClientRect(*item, item->Rect, Window().FCursorPage) : TQVPixelRect{};
    }
    // Presses (no release) on the second note of measure 1: the drag tool
    // the click armed stays for the test to read.
    void PressNote(std::vector<std::string> down, int ligaKind) {
        Palette().Sheet = TQVPaletteKind::pkNotes;
        Palette().DownButtons = {down.begin(), down.end()};
        Palette().Values["LigaKind"] = ligaKind;
        Window().FToolKind = 0;
        Window().FLigaStyle = 99;
        Window().RenderPending();
        Press(NotePoint(1, 1));
    }
    // Ends the press without placing the armed drag.
    void EndPress() {
        Window().FToolKind = 0;
        Release(NotePoint(1, 1));
    }
};

// The attribute rows go to the clicked note with their kind, count, bracket
// and the offsets of their "Positions" pair, each bound by meaning.
TEST_F(ItemClickTest, AttributeButtonsGiveTheClickedNoteTheirAttribute) {
    Preset("Positions", "OffsetHalfToneX", 3);
    Preset("Positions", "OffsetHalfToneY", -5);
    Preset("Positions", "OffsetGlissandoX", 4);
    Preset("Positions", "OffsetGlissandoY", 6);
    Preset("Positions", "OffsetFallX", 7);
    Preset("Positions", "OffsetFallY", 8);
    Preset("Positions", "OffsetLiftX", 5);
    Preset("Positions", "OffsetLiftY", 9);
    Open();
    Entry->Forward = false;
    Palette().Values = {{"BracketStyle", 2}, {"MicroTone", 7}, {"UDDot", 2}};
    struct TCase {
        std::vector<std::string> Down;
        std::vector<long long> Args; // code, kind, value, flags, offset x, offset y
    } cases[] = {
        {{"CBDiesis"}, {50, 2, 0, 0, 3, -5}},
        {{"CBDoubleBemol", "CBBracketStyle"}, {50, 1, 0, 3, 3, -5}},
        {{"CBMicrotone"}, {50, 7, 0, 0, 3, -5}},
        {{"CBBecarreDiesis"}, {50, 6, 0, 0, 3, -5}},
        {{"CBFlajoletNote"}, {46, 0, 0, 0, 0, 0}},
        {{"CBDot"}, {45, 0, 2, 0, 0, 0}},
        {{"CBGlissandoDown"}, {70, 1, 0, 0, 4, 6}},
        {{"CBFallUp"}, {71, 0, 0, 0, 7, 8}},
        // A lift's offsets are offsets, as a glissando's: none goes into
        // the kind, the count or the flags.
        {{"CBLift"}, {72, 0, 0, 0, 5, 9}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Down.front());
        ClickNote(TQVPaletteKind::pkNotes, c.Down);
        ASSERT_EQ(Entry->Names(), std::vector<std::string>{"ApplyElement"});
        EXPECT_EQ(Entry->Last()->Args, c.Args);
    }
}

// The mark rows: an attached mark at the cursor with flags 16, placed
// coordinated at the row's offsets.
TEST_F(ItemClickTest, MarkButtonsPutTheirMarkAtTheClickedNote) {
    PresetBool("Positions", "UseCoordinationStyle", true);
    Preset("Positions", "OffsetStaccatoX", 2);
    Preset("Positions", "OffsetStaccatoY", -12);
    Preset("Positions", "OffsetTrillY", -30);
    Open();
    Entry->Forward = false;
    Palette().Tremolo = 3;
    struct TCase {
        TQVPaletteKind Sheet;
        const char* Button;
        std::vector<long long> Args; // type, value, data, flags, base
    } cases[] = {
        {TQVPaletteKind::pkNotes, "CBStaccato", {141, 0, 0, 16, 0}},
        {TQVPaletteKind::pkNotes, "CBAccentus", {117, 8, 0, 16, 0}},
        {TQVPaletteKind::pkNotes, "CBTenutoWedge2", {117, 21, 0, 16, 0}},
        {TQVPaletteKind::pkNotes, "CBStopped", {135, 0, 0, 16, 0}},
        {TQVPaletteKind::pkNotes, "CBHandDown", {149, 1, 0, 16, 0}},
        {TQVPaletteKind::pkNotes, "CBTremolo", {143, 0, 3, 16, 0}},
        {TQVPaletteKind::pkSymbols, "CBTrillBk", {113, 4, 0, 16, 0}},
        {TQVPaletteKind::pkSymbols, "CBRFinger3", {122, 13, 0, 16, 0}},
        {TQVPaletteKind::pkSymbols, "CBLongFermata2", {116, 8, 0, 16, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Button);
        ClickNote(c.Sheet, {c.Button});
        ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertMark"});
        EXPECT_EQ(Entry->Last()->Args, c.Args);
        EXPECT_EQ(Entry->Last()->Presentation.Coordinated, 1);
    }
    ClickNote(TQVPaletteKind::pkNotes, {"CBStaccato"});
    EXPECT_FLOAT_EQ(Entry->Last()->Presentation.OffsetX, 2);
    EXPECT_FLOAT_EQ(Entry->Last()->Presentation.OffsetY, -12);
    ClickNote(TQVPaletteKind::pkSymbols, {"CBTrill"});
    EXPECT_FLOAT_EQ(Entry->Last()->Presentation.OffsetY, -30);
}

// Bracket, drum and head rows; the bracket comes before the head.
TEST_F(ItemClickTest, BracketDrumAndHeadButtons) {
    Open();
    Entry->Forward = false;
    Palette().Values = {{"BracketStyle", 2}, {"HeadStyle", 3}};
    EntryHost().Dialogs.CancelAll();
    struct TCase {
        const char* Name;
        std::vector<std::string> Down;
        int HeadStyle;
        std::vector<long long> Args; // code, kind, value, flags, x, y; empty: no call
    } cases[] = {
        {"bracket down with the drum note: the bracket", {"CBBracketStyle", "CBDrumNote"}, 3, {79, 2, 0, 0, 0, 0}},
        {"bracket down with a head style: the bracket", {"CBBracketStyle", "CBHeadStyle"}, 3, {79, 2, 0, 0, 0, 0}},
        {"the drum note: the drum head", {"CBDrumNote"}, 3, {40, 0, 0, 2, 0, 0}},
        {"head style 1", {"CBHeadStyle"}, 1, {43, 1, 0, 0, 0, 0}},
        {"head style 2", {"CBHeadStyle"}, 2, {41, 2, 0, 0, 0, 0}},
        {"head style 3 with the bracket style", {"CBHeadStyle"}, 3, {42, 0, 0, 2, 0, 0}},
        {"head style 4 with the bracket style", {"CBHeadStyle"}, 4, {44, 0, 0, 2, 0, 0}},
        {"head style 5 changes nothing", {"CBHeadStyle"}, 5, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Palette().Values["HeadStyle"] = c.HeadStyle;
        ClickNote(TQVPaletteKind::pkNotes, c.Down);
        if (c.Args.empty()) {
            EXPECT_TRUE(Entry->Calls.empty());
            continue;
        }
        ASSERT_EQ(Entry->Names(), std::vector<std::string>{"ApplyElement"});
        EXPECT_EQ(Entry->Last()->Args, c.Args);
    }
}

// Ties, slurs, glissandos and slides start a drag from the clicked note:
// below it, above it or by its stem, 4 pixels off at 100 percent.
TEST_F(ItemClickTest, SlurAndTieButtonsStartADragFromTheNote) {
    Open();
    Entry->Forward = false;
    struct TCase {
        const char* Name;
        std::vector<std::string> Down;
        int LigaKind;
        int Zoom;
        uint8_t Kind, Style;
        char Edge; // 'b' bottom + d, 't' top - d, 'T' top, 's' bottom - stem
        int D;
    } cases[] = {
        {"tie of kind 0 at 100 percent", {"CBLigaUp"}, 0, 100, 1, 16, 'b', 4},
        {"slur of kind 0 at 200 percent", {"CBLigaDown"}, 0, 200, 1, 0, 'b', 8},
        {"slur of kind 1", {"CBLigaDown1"}, 1, 100, 0, 0, 't', 4},
        {"tie of kind 1", {"CBLigaUp1"}, 1, 100, 0, 16, 't', 4},
        {"glissando", {"CBGlissando"}, 0, 100, 4, 99, 'T', 0},
        {"slide", {"CBSlide"}, 0, 100, 8, 99, 'T', 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Window().SetZoom(c.Zoom);
        PressNote(c.Down, c.LigaKind);
        const TQVPixelRect r = ClickedRect();
        const int x0 = (r.Left + r.Right) / 2;
        const int y = c.Edge == 'b' ? r.Bottom + c.D : c.Edge == 't' ? r.Top - c.D : r.Top;
        EXPECT_EQ(Window().FToolKind, 30);
        EXPECT_EQ(Window().FLigaKind, c.Kind);
        EXPECT_EQ(Window().FLigaStyle, c.Style);
        EXPECT_EQ(Window().FDragOrigin, QPoint(x0, y));
        EndPress();
    }
    Window().SetZoom(100);
    // Kind 2 follows the stem: an up stem starts below the note by the
    // stem's length in pixels and 6.
    PressNote({"CBLigaUp2"}, 2);
    auto* note = dynamic_cast<TQVNote*>(Window().FLastSelected->Item);
    ASSERT_NE(note, nullptr);
    ASSERT_EQ(note->GetViewFlags(Score().ViewStyle()) & 4, 0);
    const int stem = static_cast<int>(std::lround(note->GetStemLength(Score().ViewStyle()) * 8 / 6.0));
    const TQVPixelRect r = ClickedRect();
    EXPECT_EQ(Window().FLigaKind, 0);
    EXPECT_EQ(Window().FLigaStyle, 16 | 32);
    EXPECT_EQ(Window().FDragOrigin, QPoint((r.Left + r.Right) / 2, r.Bottom - (stem + 6)));
    EndPress();
    EXPECT_TRUE(Entry->Calls.empty()) << "a drag starts; nothing is entered";
}

TEST_F(ItemClickTest, ASlurByTheStemStartsOnlyFromANote) {
    Open();
    // A rest in place of the second note of measure 1.
    Window().SetCursorPosition(0, 0, 0, 1, 0, 0, 128, 60);
    TQVPresentation rest;
    ASSERT_NE(EditingOf(Score()).InsertRest(rest, 128, nullptr, 0, 0), nullptr);
    Entry->Calls.clear();
    PressNote({"CBLigaDown2"}, 2);
    ASSERT_NE(Window().FLastSelected, nullptr);
    ASSERT_EQ(Window().FLastSelected->Item->ItemType(), itRest);
    EXPECT_EQ(Window().FToolKind, 0);
    EXPECT_TRUE(Entry->Calls.empty());
}

// Erasers erase the clicked item; a value button enters at the cursor and
// leaves the clicked note alone; a protected document changes nothing.
TEST_F(ItemClickTest, ErasersAndValueButtonsAndProtection) {
    Open();
    // The notes of measure 1 (an erased note leaves a rest).
    auto items = [&] {
        const TQVMeasure* measure = Score().GetPiece(0)->GetPart(0)->GetMeasure(1);
        int notes = 0;
        for (int i = 0; i < measure->GetItemCount(); ++i) notes += measure->GetItem(i)->ItemType() == itNote;
        return notes;
    };
    const int before = items();
    ClickNote(TQVPaletteKind::pkNotes, {"CBEraseNotes"});
    EXPECT_EQ(items(), before - 1);
    Score().Undo(1);
    ASSERT_EQ(items(), before);

    ClickNote(TQVPaletteKind::pkNotes, {"CBNote4", "CBDiesis"});
    EXPECT_EQ(CallsOf("ApplyElement").size(), 0u) << "the clicked note keeps its accidental";
    EXPECT_EQ(CallsOf("InsertNote").size(), 1u) << "a new note is entered at the cursor";
    Score().Undo(1);
    ASSERT_EQ(items(), before);

    MouseHost().Protected = true;
    for (TQVPaletteKind sheet : {TQVPaletteKind::pkNotes, TQVPaletteKind::pkSymbols, TQVPaletteKind::pkDesign}) {
        ClickNote(sheet, {"CBEraseNotes", "CBEraseSymbols", "CBEraseDesign", "CBStaccato", "CBTrill"});
        EXPECT_TRUE(Entry->Calls.empty());
        EXPECT_EQ(items(), before);
    }
    MouseHost().Protected = false;
    ClickNote(TQVPaletteKind::pkSymbols, {"CBEraseSymbols"});
    EXPECT_EQ(items(), before - 1);
    Score().Undo(1);
    ClickNote(TQVPaletteKind::pkDesign, {"CBEraseDesign"});
    EXPECT_EQ(items(), before - 1);
}

// A click on the page enters at the cursor from the window: nothing in
// quick input, the palette's value at the mouse line in multiple input.
TEST_F(ItemClickTest, AClickOnThePageEntersTheValueAtTheMouseLine) {
    Open();
    Palette().Sheet = TQVPaletteKind::pkNotes;
    Palette().DownButtons = {"CBNote8"};
    const QPoint paper = NotePoint(2, 2) + QPoint(0, 36);
    Palette().QuickInput = true;
    Click(paper);
    EXPECT_TRUE(Entry->Calls.empty());
    Palette().QuickInput = false;
    Click(paper);
    ASSERT_EQ(CallsOf("InsertNote").size(), 1u);
    const TEntryCall note = CallsOf("InsertNote")[0];
    EXPECT_EQ(note.Args[2], 64) << "an eighth";
    EXPECT_EQ(Window().FCursorMeasure, 2);
    Window().RenderPending();
    EXPECT_TRUE(SaveDocumentGrab(*Editor->PClient, "mouse-click-entry"));
}

// A clicked note sounds through the program's playback, also on a
// protected document.
TEST_F(ItemClickTest, AClickedNoteSoundsAlsoWhenProtected) {
    MouseHost().WithPlayback = true;
    MouseHost().Protected = true;
    Open();
    ASSERT_NE(Editor->Playback, nullptr);
    ClickNote(TQVPaletteKind::pkNotes, {"CBStaccato"});
    auto* note = dynamic_cast<TQVNote*>(Window().FLastSelected->Item);
    ASSERT_NE(note, nullptr);
    const auto ons = MouseHost().Route.NoteOns();
    ASSERT_EQ(ons.size(), 1u);
    EXPECT_EQ(ons[0][1], note->GetPlayKey());
    EXPECT_TRUE(Entry->Calls.empty());
    Editor.reset();
}

} // namespace
} // namespace qvtest
