// Palette attributes applied to the selected notes: the element each
// button applies, the "down" rows, the preview of a changed note, and the
// answer when nothing is selected.
#include "tests/document/entryfakes.h"

#include "model/note.h"

namespace qvtest {
namespace {

using qv::TFFileEditor;
using qv::TQVPaletteKind;

class SelectionAttributesTest : public TEntryTest {
protected:
    TFFileEditor& Open(bool forward = false) {
        TFFileEditor& editor = OpenEntryScore();
        Entry->Forward = forward;
        Entry->ItemResult = &Applied;
        return editor;
    }
    qv::TQVNote Applied{nullptr};
};

// Button pressed (and buttons down) -> code, variant, value, flags, style.
struct AttributeCase {
    TQVPaletteKind Sheet;
    std::string Pressed;
    std::vector<std::string> Down;
    long long Code, Variant, Value, Flags;
    int Style;
};

TEST_F(SelectionAttributesTest, ButtonsApplyTheirElement) {
    TFFileEditor& editor = Open();
    Palette().Values = {{"LigaKind", 1}, {"BracketStyle", 2}, {"UDDot", 2}, {"MicroTone", 7}, {"UDTremolo", 4}};
    Palette().Tremolo = 3;
    const auto N = TQVPaletteKind::pkNotes, S = TQVPaletteKind::pkSymbols, K = TQVPaletteKind::pkKeyboard;
    const AttributeCase cases[] = {
        {N, "CBLigaUp1", {}, 30, 16, 0, 0, 0},   // tie of kind 1
        {N, "CBLigaDown1", {}, 30, 0, 0, 0, 0},  // slur of kind 1
        {N, "CBGlissando", {}, 70, 0, 0, 0, 0},
        {N, "CBDoubleDiesis", {}, 50, 3, 0, 2, 12},
        {N, "CBMicrotone", {}, 50, 7, 0, 2, 12},
        {N, "CBBecarreBemol", {}, 50, 5, 0, 2, 12},
        {N, "CBDot", {}, 45, 0, 2, 0, 13},
        {N, "CBFallDown", {}, 71, 1, 0, 0, 22},
        {N, "CBLift", {}, 72, 0, 0, 0, 23},
        {N, "CBAccentus", {}, 117, 8, 0, 0, 11},
        {N, "CBTremolo", {}, 143, 0, 3, 0, 16},
        {N, "CBBracketStyle", {}, 79, 2, 0, 0, 0},
        {N, "CBDrumNote", {}, 40, 0, 0, 2, 0},
        {N, "CBDiminuendoBeam", {}, 146, 0, 0, 0, 0},
        // A pressed button with a row of its own wins over a "down" row.
        {N, "CBOpenHat", {"CBTenuto"}, 131, 0, 0, 0, 24},
        // A button without a row: the "down" rows apply.
        {N, "CBSomethingElse", {"CBTenutoWedge1"}, 117, 20, 0, 0, 11},
        {S, "CBStrikeMordent", {}, 115, 1, 0, 0, 29},
        {S, "CBShortFermata2", {}, 116, 6, 0, 0, 17},
        {S, "CBGroup1", {"CBRFinger2"}, 114, 0, 0, 0, 28},
        {S, "CBMeasureNumber", {"CBBowDown"}, 133, 1, 0, 0, 19},
        {K, "CBLigaClick", {"CBLiga"}, 30, 0, 0, 0, 0},
        {K, "CBDiesis", {}, 50, 2, 0, 0, 12},
        {K, "CBBracketStyle", {}, 79, 2, 0, 0, 0},
        {K, "CBTremolo", {}, 143, 0, 4, 0, 16},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.Pressed);
        Entry->Calls.clear();
        Palette().Sheet = c.Sheet;
        Palette().DownButtons = std::set<std::string>(c.Down.begin(), c.Down.end());
        EXPECT_TRUE(editor.ApplyToSelection(c.Pressed));
        ASSERT_EQ(Entry->Names(), std::vector<std::string>{"ApplyElement"});
        EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{c.Code, c.Variant, c.Value, c.Flags, 0, 0}));
        EXPECT_EQ(EntryHost().Styles.back(), c.Style);
    }
}

TEST_F(SelectionAttributesTest, HeadStylesAndButtonsWithoutARow) {
    TFFileEditor& editor = Open();
    struct Case {
        int HeadStyle;
        std::vector<long long> Args; // empty: nothing applied
    };
    const Case cases[] = {
        {1, {43, 1, 0, 0, 0, 0}}, {2, {41, 2, 0, 0, 0, 0}}, {3, {42, 0, 0, 5, 0, 0}}, {4, {44, 0, 0, 5, 0, 0}},
        {0, {}},                  {7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.HeadStyle);
        Entry->Calls.clear();
        Palette().Values = {{"HeadStyle", c.HeadStyle}, {"BracketStyle", 5}};
        EXPECT_EQ(editor.ApplyToSelection("CBHeadStyle"), !c.Args.empty());
        if (c.Args.empty())
            EXPECT_TRUE(Entry->Calls.empty());
        else
            EXPECT_EQ(Entry->Last()->Args, c.Args);
    }
    Entry->Calls.clear();
    EXPECT_FALSE(editor.ApplyToSelection("CBNote4"));
    Palette().Sheet = TQVPaletteKind::pkDesign;
    EXPECT_FALSE(editor.ApplyToSelection("CBStaccato"));
    EXPECT_TRUE(Entry->Calls.empty());
}

TEST_F(SelectionAttributesTest, ChangedNoteSoundsOnlyWithPlayMouse) {
    TFFileEditor& editor = Open();
    qv::TQVNote note(nullptr);
    note.SetMidiKey(62);
    editor.QVScore->FPreviewNote = &note;
    EXPECT_TRUE(editor.ApplyToSelection("CBDiesis"));
    ASSERT_EQ(EntryHost().Previews.size(), 1u);
    EXPECT_EQ(EntryHost().Previews[0].Key, note.GetPlayKey());
    EXPECT_EQ(editor.QVScore->FPreviewNote, nullptr);
    EXPECT_FALSE(editor.QVScore->FInsertSession);
}

TEST_F(SelectionAttributesTest, PlayMouseOffKeepsTheChangedNote) {
    Preset("Effects", "PlayMouse", 0);
    TFFileEditor& editor = Open();
    qv::TQVNote note(nullptr);
    editor.QVScore->FPreviewNote = &note;
    EXPECT_TRUE(editor.ApplyToSelection("CBBemol"));
    EXPECT_TRUE(EntryHost().Previews.empty());
    EXPECT_EQ(editor.QVScore->FPreviewNote, &note);
    editor.QVScore->FPreviewNote = nullptr;
}

// When the element operation finds nothing to change, the palette is told
// so and goes on to insert or arm the button.
TEST_F(SelectionAttributesTest, NothingChangedAnswersFalse) {
    TFFileEditor& editor = Open();
    Entry->ItemResult = nullptr;
    EXPECT_FALSE(editor.ApplyToSelection("CBStaccato"));
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"ApplyElement"});
    EXPECT_TRUE(EntryHost().Previews.empty());
}

// Through the score: the selected notes get the element, one undo step.
TEST_F(SelectionAttributesTest, SelectedNotesGetTheElement) {
    TFFileEditor& editor = Open(true);
    editor.SelectAll();
    const int undoBefore = editor.QVScore->GetUndoCount();
    EXPECT_TRUE(editor.ApplyToSelection("CBStaccato"));
    EXPECT_EQ(editor.QVScore->GetUndoCount(), undoBefore + 1);
    EXPECT_TRUE(EntryHost().Messages.empty());
}

} // namespace
} // namespace qvtest
