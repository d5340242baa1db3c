// Texts, names and chords entered at the cursor from the design and
// chords palettes.
#include "tests/document/entryfakes.h"

#include "model/page.h"
#include "model/part.h"

namespace qvtest {
namespace {

using qv::TFFileEditor;
using qv::TQVPaletteKind;

class CursorTextsTest : public TEntryTest {
protected:
    // Sets only the mouse fields these tests compare, with different part and staff rows, and
    // selects the design sheet. Only the chords test changes the sheet afterwards.
    TFFileEditor& Open() {
        Preset("Positions", "UseCoordinationStyle", 1);
        TFFileEditor& editor = OpenEntryScore();
        Window = editor.GetActiveWindow();
        Window->FMouseOffsetX = 11;
        Window->FMousePartRowY = 200;
        Window->FMouseStaffRowY = 300;
        Entry->Forward = false;
        Palette().Sheet = TQVPaletteKind::pkDesign;
        return editor;
    }
    // Empties both calls and clicks, so the tests can compare whole lists and each result belongs
    // to the latest press. Quick input is on by default because the title buttons insert nothing
    // without it.
    void Press(TFFileEditor& editor, const std::string& button, bool quick = true) {
        Entry->Calls.clear();
        Palette().Clicks.clear();
        Palette().DownButtons = {button};
        Palette().QuickInput = quick;
        editor.InsertAtCursor(false, false, false, true);
    }
    // Null until Open() has run; the editor's window, not owned here.
    qv::TQVWindow* Window = nullptr;
};

TEST_F(CursorTextsTest, LyricInscriptionAndExpression) {
    Preset("Effects", "InvertText", 1);
    TFFileEditor& editor = Open();
    struct Case {
        const char* Button;
        const char* Call;
        std::vector<long long> Args;
        int Style;
        float X, Y;
    };
    // The lyric ignores the mouse X of 11 and stands at 0 on the staff row 300. The expression has
    // no type among its arguments, so its list is one shorter.
    const Case cases[] = {
        {"CBLyric", "InsertLyric", {33, 8, 1}, 4, 0, 300},
        {"CBInscription", "InsertLyric", {34, 8, 1}, 5, 11, 172},
        {"CBExpression", "InsertColumnText", {8, 1}, 5, 11, 172},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Button);
        Press(editor, c.Button);
        ASSERT_EQ(Entry->Names(), std::vector<std::string>{c.Call});
        EXPECT_EQ(Entry->Last()->Args, c.Args);
        EXPECT_EQ(Entry->Last()->Lines, std::vector<std::string>{""});
        EXPECT_EQ(EntryHost().Styles.back(), c.Style);
        EXPECT_EQ(Entry->Last()->Presentation.OffsetX, c.X);
        EXPECT_EQ(Entry->Last()->Presentation.OffsetY, c.Y);
        EXPECT_EQ(Entry->Last()->Presentation.Coordinated, 1);
        // This return to Point happens although the test presets no SingleInput, unlike the marks
        // test that sets it.
        EXPECT_EQ(Palette().Clicks, std::vector<std::string>{"CBPointDesign"});
    }
}

TEST_F(CursorTextsTest, TitlesOnlyInQuickInput) {
    TFFileEditor& editor = Open();
    for (const char* button : {"CBTitle", "CBComposer", "CBPoet", "CBCopyright"}) {
        // With quick input off the press must record nothing, so the table below tests the same
        // buttons with it on.
        Press(editor, button, false);
        EXPECT_TRUE(Entry->Calls.empty()) << button;
    }
    struct Case {
        const char* Button;
        long long Kind, Flags;
        int Style;
        uint8_t Placement;
        bool Coordinated;
    };
    const Case cases[] = {
        {"CBTitle", 1, 16, 1, 2, true},
        {"CBComposer", 3, 32, 3, 2, true},
        {"CBPoet", 4, 0, 2, 2, true},
        {"CBCopyright", 5, 16, 47, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Button);
        // Set to a nonzero value before every press; otherwise the 0 expected below could simply
        // be left from the row before.
        Window->FToolKind = 9;
        Press(editor, c.Button);
        ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertTextObject"});
        EXPECT_EQ(Entry->Last()->Args[0], c.Kind);
        EXPECT_EQ(Entry->Last()->Args[2], c.Flags);
        EXPECT_EQ(EntryHost().Styles.back(), c.Style);
        // The attach mode is left in the score by the insertion, so it is read from there and not
        // from the recorded call.
        EXPECT_EQ(editor.QVScore->FAttachMode, c.Placement);
        EXPECT_EQ(Entry->Last()->Presentation.Coordinated, c.Coordinated ? 1 : 0);
        EXPECT_EQ(Window->FToolKind, 0);
    }
    // The copyright sits on the page's bottom margin line.
    const qv::TQVPage* page = editor.QVScore->GetViewPage(0);
    EXPECT_EQ(Entry->Last()->Presentation.OffsetY, 8.0f * (page->GetPixelHeight() - page->GetPixelBottomMargin()));
}

TEST_F(CursorTextsTest, InstrumentNamesShortOnlyInTheFullScore) {
    TFFileEditor& editor = Open();
    editor.QVScore->GetActivePart()->SetName("Violin");
    Dialogs().NameAnswer = qv::TQVNameAnswer{{"Violin I"}, {"Vl. I"}};
    editor.QVScore->SetViewStyle(qv::TQVViewStyle::vsComposition);
    Press(editor, "CBInstrumentName");
    // The dialog must open with the active part's current name, set above.
    EXPECT_EQ(Dialogs().NameRequest.Text, std::vector<std::string>{"Violin"});
    // The composition view takes both names from one answer: the full one first, then the short
    // one, marked by the argument 1.
    ASSERT_EQ(Entry->Names(), (std::vector<std::string>{"InsertInstrumentName", "InsertInstrumentName"}));
    EXPECT_EQ(Entry->Calls[0].Lines, std::vector<std::string>{"Violin I"});
    EXPECT_EQ(Entry->Calls[1].Args, std::vector<long long>{1});
    EXPECT_EQ(Entry->Calls[1].Lines, std::vector<std::string>{"Vl. I"});

    // The answer still holds a short name, so the single call below is due to the view style
    // alone.
    editor.QVScore->SetViewStyle(qv::TQVViewStyle::vsPiece);
    Press(editor, "CBInstrumentName");
    EXPECT_EQ(Entry->Names(), std::vector<std::string>{"InsertInstrumentName"});

    // Cancel inserts nothing and still returns to Point.
    Dialogs().NameAnswer.reset();
    Press(editor, "CBInstrumentName");
    EXPECT_TRUE(Entry->Calls.empty());
    EXPECT_EQ(Palette().Clicks, std::vector<std::string>{"CBPointDesign"});
}

// The character takes the music font itself: the score's text fonts (which
// its chord names and texts use) stay as they were.
TEST_F(CursorTextsTest, MusicCharacterAsText) {
    TFFileEditor& editor = Open();
    std::vector<std::string> fonts;
    for (const auto& font : editor.QVScore->TextFonts()) fonts.push_back(font.Name);
    // An empty list would make the comparison at the end pass without testing anything.
    ASSERT_FALSE(fonts.empty());
    // No answer is set yet, so the dialog counts as cancelled.
    Press(editor, "CBChar");
    EXPECT_TRUE(Entry->Calls.empty());
    Dialogs().CharAnswer = std::string("\xEE\x80\x80");
    // Quick input is off here and the character is still inserted, unlike the titles.
    Press(editor, "CBChar", false);
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertTextObject"});
    EXPECT_EQ(Entry->Last()->Args[0], 0);
    EXPECT_EQ(Entry->Last()->Lines, std::vector<std::string>{"\xEE\x80\x80"});
    // The font style is switched off, so the presentation carries the font name itself.
    EXPECT_EQ(Entry->Last()->Presentation.UseFontStyle, 0);
    EXPECT_EQ(Entry->Last()->Presentation.OffsetY, 72);
    EXPECT_EQ(Entry->Last()->Presentation.FontName, "Corvant Glyphs");
    std::vector<std::string> after;
    for (const auto& font : editor.QVScore->TextFonts()) after.push_back(font.Name);
    EXPECT_EQ(after, fonts);
    EXPECT_EQ(editor.QVScore->FAttachMode, 1);
    // Press() cleared the clicks, so this shows that inserting a character does not return to
    // Point, while the name button does so even on Cancel.
    EXPECT_TRUE(Palette().Clicks.empty());
}

TEST_F(CursorTextsTest, ChordsPaletteInsertsItsOwnChord) {
    TFFileEditor& editor = Open();
    // Must follow Open(), which selects the design sheet.
    Palette().Sheet = TQVPaletteKind::pkChords;
    editor.InsertAtCursor(false, false, false, true);
    // The palette inserts the chord itself, so its own counter rises and Entry records no call.
    EXPECT_EQ(Palette().ChordInserts, 1);
    EXPECT_TRUE(Entry->Calls.empty());
}

} // namespace
} // namespace qvtest
