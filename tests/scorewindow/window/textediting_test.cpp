// Editing a lyric or text in place: starting and ending the edit, the text
// selection, typing, deleting, pasting and the caret moves with their undo
// steps, and moving between syllables.
#include <gtest/gtest.h>

#include "layout/layoutrecords.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/text.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <functional>
#include <string>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// The comma expression runs InstallLayoutEngine() for its effect and stores true, so the engine is
// installed while the program's statics are set up. It stands above the tests, whose registration
// belongs to the same initialization, so no test body can run before it.
const bool TextEditingLayoutInstalled = (InstallLayoutEngine(), true);

// A plain struct, not a gtest fixture class: each test builds its own as a local and reaches
// window and score through WindowFixture. The two counters rise with the callbacks set in the
// constructor; tests zero them after their setup, so that only the operation under test is
// counted.
struct TextEditFixture : WindowFixture {
    int pasteChanged = 0;
    int changed = 0;
    // Both callbacks capture this, so the fixture has to stay where it was built; a copy or a move
    // would leave them counting in the old object.
    TextEditFixture() : WindowFixture("marks-and-texts") {
        window->OnPasteChanged = [this] { ++pasteChanged; };
        score.OnChanged = [this](TQVObject*) { ++changed; };
    }

    // The layout items of score items of a type, in column order.
    std::vector<TQVCalcItem*> ItemsOfType(uint8_t type) {
        // The pointers are borrowed from the columns, which keep the ownership. Only the first
        // ItemCount slots of a column are looked at, and a slot may be null or hold a layout item
        // without a score item; both are passed over.
        std::vector<TQVCalcItem*> found;
        for (int p = 0; p < score.GetPieceCount(); ++p)
            for (auto& column : score.GetPiece(p)->ColumnLayouts())
                for (int i = 0; i < column->ItemCount; ++i)
                    if (TQVCalcItem* c = column->Items[static_cast<size_t>(i)].get();
                        c && c->Item && c->Item->ItemType() == type)
                        found.push_back(c);
        return found;
    }
    // Gives the score item behind the first layout item of the type, or null when the score has
    // none. Callers have to check, or hand the result to Edit, which does.
    TQVItem* First(uint8_t type) {
        const std::vector<TQVCalcItem*> items = ItemsOfType(type);
        return items.empty() ? nullptr : items.front()->Item;
    }
    // Starts editing an item with its lines, the cursor in its measure
    // (where the undo steps find it again).
    void Edit(TQVItem* item, const std::vector<std::string>& lines) {
        // In a helper, ASSERT_NE leaves only the helper: the calling test is marked failed but
        // runs on. A test that uses the item afterwards needs a check of its own.
        ASSERT_NE(item, nullptr);
        // An item without a measure leaves the cursor where it was.
        if (TQVMeasure* m = item->GetMeasure()) {
            window->FCursorPiece = m->Part()->Piece()->GetIndex();
            window->FCursorPart = m->Part()->PartIndex();
            window->FCursorMeasure = m->Index();
        }
        // The lines are written straight into the item, past the window's editing calls, so the
        // setup records no undo step. They go in before the edit starts, so that the window begins
        // with the final text.
        LinesOf(item) = lines;
        window->SetTextEditItem(item);
    }
    // Precondition: the item is a TQVLyric or a TQVText. Whatever is not a lyric is taken for a
    // text, and that second cast is dereferenced without a test.
    static TQVWideStringList& LinesOf(TQVItem* item) {
        if (auto* lyric = dynamic_cast<TQVLyric*>(item)) return lyric->Lines;
        return dynamic_cast<TQVText*>(item)->Lines;
    }
    // Sets the caret and collapses the selection onto it. SetTextSelection takes start line, start
    // column, end column, end line, so the column comes twice in the middle. A test that wants a
    // selection has to set it after this call.
    void Caret(int line, int column) {
        window->FTextCaretLine = line;
        window->FTextCaretColumn = column;
        window->SetTextSelection(line, column, column, line);
    }
    // Sends one UTF-16 unit per call, so a character outside the basic plane arrives as two calls.
    // Without ctrl a space, hyphen or underscore in a lyric moves on to the next syllable; with it
    // the character is typed.
    void Type(const std::u16string& text, bool ctrl = false) {
        for (char16_t ch : text) window->TypeChar(ch, ctrl);
    }
    // InsertText takes the length in bytes, two for each UTF-16 unit and none for a terminator:
    // "a\r\nb" has 4 units and is passed as 8.
    void Paste(const std::u16string& text) {
        window->InsertText(text.data(), static_cast<int>(text.size() * 2));
    }
};

// The lyrics of type 33 of a measure at a tick.
int SyllablesAt(const TQVMeasure& measure, int tick) {
    // Counts across all verses and voices at the tick, so the tests compare a count before with
    // one after and do not expect a fixed number.
    int n = 0;
    for (const TQVItem* item : measure.Items())
        if (item->ItemType() == itLyric && item->Data().U16(LyricRec::Position) == tick) ++n;
    return n;
}

} // namespace

// Each case edits a free text: its lines, caret and selection, a run of
// operations, the lines, caret and selection after them, and the undo steps
// they recorded.
TEST(TextEditing, OperationsOnTheLines) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // Where the caret stands before the run; the selection below, if there is one, lies on the
        // same line.
        int line, column;
        int selStart, selEnd; // columns of a selection on the caret's line; -1: none
        bool rightToLeft;
        std::function<void(TextEditFixture&)> run;
        std::vector<std::string> expected;
        int caretLine, caretColumn;
        // How many undo records the run adds. 0 also means that OnChanged must not fire and the
        // text must not be marked modified.
        int steps;
        std::u16string selected = u"";
    };
    // Word jumps are not symmetric: in "hello world" Ctrl+Right from 0 stops at 6, the start of
    // "world", but Ctrl+Left from 11 stops at 5, the end of "hello". In right-to-left text
    // Backspace removes the character at the caret's column and the caret stays: "abc" at 1
    // becomes "ac", still at 1. Enter there puts the part after the caret on the upper line.
    const std::vector<Case> cases = {
        {"x over the selection bc", {"abcd"}, 0, 3, 1, 3, false, [](auto& f) { f.Type(u"x"); }, {"axd"}, 0, 2, 1},
        {"three characters, one step", {"ab"}, 0, 2, -1, -1, false, [](auto& f) { f.Type(u"cde"); }, {"abcde"}, 0, 5,
         1},
        {"a caret move ends the run",
         {"ab"},
         0,
         2,
         -1,
         -1,
         false,
         [](auto& f) {
             // "c" gives "abc" with the caret at 3, the move brings it to 2, and "d" lands before
             // the c: "abdc", caret 3. The move closes the first typing run, hence two steps.
             f.Type(u"c");
             f.window->TextLeft(false, false);
             f.Type(u"d");
         },
         {"abdc"},
         0,
         3,
         2},
        {"Enter at the end adds an empty line", {"ab"}, 0, 2, -1, -1, false, [](auto& f) { f.window->TextEnter(); },
         {"ab", ""}, 1, 0, 1},
        {"Backspace at its start joins it back",
         {"ab"},
         0,
         2,
         -1,
         -1,
         false,
         [](auto& f) {
             // Enter leaves "ab" and an empty line with the caret at its start; Backspace there
             // joins them again at column 2. The two operations together record a single step.
             f.window->TextEnter();
             f.window->TextBackspace();
         },
         {"ab"},
         0,
         2,
         1},
        {"Enter splits the line", {"abcd"}, 0, 1, -1, -1, false, [](auto& f) { f.window->TextEnter(); },
         {"a", "bcd"}, 1, 0, 1},
        {"Enter in right-to-left text", {"abcd"}, 0, 1, -1, -1, true, [](auto& f) { f.window->TextEnter(); },
         {"bcd", "a"}, 1, 0, 1},
        {"Delete removes the next character", {"abc"}, 0, 1, -1, -1, false, [](auto& f) { f.window->TextDelete(); },
         {"ac"}, 0, 1, 1},
        {"Delete at a line end joins the next line",
         {"ab", "cd"},
         0,
         2,
         -1,
         -1,
         false,
         [](auto& f) { f.window->TextDelete(); },
         {"abcd"},
         0,
         2,
         1},
        {"Delete at the end of the last line", {"ab"}, 0, 2, -1, -1, false, [](auto& f) { f.window->TextDelete(); },
         {"ab"}, 0, 2, 0},
        {"Delete takes the selection only", {"abcd"}, 0, 1, 1, 3, false, [](auto& f) { f.window->TextDelete(); },
         {"ad"}, 0, 1, 1},
        {"paste of a CR LF b", {"xy"}, 0, 1, -1, -1, false, [](auto& f) { f.Paste(u"a\r\nb"); }, {"xa", "by"}, 1, 1,
         1},
        {"a pasted empty line is left out", {"xy"}, 0, 1, -1, -1, false, [](auto& f) { f.Paste(u"a\r\n\r\nb"); },
         {"xa", "by"}, 1, 1, 1},
        {"paste within a line", {"xy"}, 0, 1, -1, -1, false, [](auto& f) { f.Paste(u"ab"); }, {"xaby"}, 0, 3, 1},
        {"paste of a line break at the end", {"xy"}, 0, 1, -1, -1, false, [](auto& f) { f.Paste(u"a\r\n"); },
         {"xa", "y"}, 0, 2, 1},
        {"right-to-left Backspace", {"abc"}, 0, 1, -1, -1, true, [](auto& f) { f.window->TextBackspace(); },
         {"ac"}, 0, 1, 1},
        {"right-to-left typing keeps the caret", {"ab"}, 0, 1, -1, -1, true, [](auto& f) { f.Type(u"x"); },
         {"axb"}, 0, 1, 1},
        {"Backspace", {"abc"}, 0, 2, -1, -1, false, [](auto& f) { f.window->TextBackspace(); }, {"ac"}, 0, 1, 1},
        {"Ctrl+Right in hello world", {"hello world"}, 0, 0, -1, -1, false,
         [](auto& f) { f.window->TextRight(false, true); }, {"hello world"}, 0, 6, 0},
        {"Ctrl+Left in hello world", {"hello world"}, 0, 11, -1, -1, false,
         [](auto& f) { f.window->TextLeft(false, true); }, {"hello world"}, 0, 5, 0},
        {"Ctrl+Right over separators to the next line",
         {"ab (", "cd"},
         0,
         0,
         -1,
         -1,
         false,
         [](auto& f) { f.window->TextRight(false, true); },
         {"ab (", "cd"},
         1,
         0,
         0},
        {"Left at a line start goes up", {"ab", "cd"}, 1, 0, -1, -1, false,
         [](auto& f) { f.window->TextLeft(false, false); }, {"ab", "cd"}, 0, 2, 0},
        {"Right at the end of the last line stays", {"ab"}, 0, 2, -1, -1, false,
         [](auto& f) { f.window->TextRight(false, false); }, {"ab"}, 0, 2, 0},
        {"Down clamps the column", {"abcd", "x"}, 0, 3, -1, -1, false, [](auto& f) { f.window->TextDown(false); },
         {"abcd", "x"}, 1, 1, 0},
        {"Shift+Left selects", {"abcd"}, 0, 3, -1, -1, false,
         [](auto& f) {
             // The caret goes from 3 to 1 while the other end stays at 3, which selects columns 1
             // to 3, "bc".
             f.window->TextLeft(true, false);
             f.window->TextLeft(true, false);
         },
         {"abcd"}, 0, 1, 0, u"bc"},
        {"Shift+Home then Shift+Right", {"abcd"}, 0, 3, -1, -1, false,
         [](auto& f) {
             // Home selects columns 0 to 3 with the caret at 0. Right then moves the caret's end
             // to 1, so the selection shrinks from the left to "bc" and its end at 3 stays.
             f.window->TextHome(true);
             f.window->TextRight(true, false);
         },
         {"abcd"}, 0, 1, 0, u"bc"},
        {"Shift+End from a selection's start", {"abcd"}, 0, 1, 1, 2, false,
         [](auto& f) {
             // The caret is put at the selection's start through the field, which leaves the
             // selection of columns 1 to 2 alone. Shift+End keeps that start and moves the end to
             // 4, giving "bcd".
             f.window->FTextCaretColumn = 1;
             f.window->TextEnd(true);
         },
         {"abcd"}, 0, 4, 0, u"bcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so that no undo step, open typing run or selection carries
        // over from the one before.
        TextEditFixture f;
        TQVItem* text = f.First(itText);
        ASSERT_NE(text, nullptr);
        // Bit 0x08 makes the text right-to-left. It is cleared first and set only where the case
        // asks for it, so the result does not depend on the loaded score; the other flag bits are
        // kept.
        text->Data().SetU8(TextRec::DrawFlags,
                           static_cast<uint8_t>((text->Data().U8(TextRec::DrawFlags) & ~0x08) | (c.rightToLeft ? 8 : 0)));
        f.Edit(text, c.lines);
        f.Caret(c.line, c.column);
        // Has to follow Caret, which would collapse the selection again.
        if (c.selStart >= 0) f.window->SetTextSelection(c.line, c.selStart, c.selEnd, c.line);
        // The baseline is taken after the setup, and the steps are compared as a difference, so
        // records made earlier do not matter.
        const int undo = f.score.GetUndoCount();
        f.changed = 0;
        c.run(f);
        EXPECT_EQ(TextEditFixture::LinesOf(text), c.expected);
        EXPECT_EQ(f.window->FTextCaretLine, c.caretLine);
        EXPECT_EQ(f.window->FTextCaretColumn, c.caretColumn);
        EXPECT_EQ(f.score.GetUndoCount() - undo, c.steps);
        EXPECT_EQ(f.window->GetSelectedText(), c.selected);
        // Only a change fires OnChanged and marks the text modified.
        EXPECT_EQ(f.changed > 0, c.steps > 0);
        EXPECT_EQ(f.window->FTextModified, c.steps > 0);
        // The steps undo back to the text before.
        if (c.steps > 0) {
            // Undoes exactly the steps of this run. For the three typed characters one step takes
            // "abcde" back to "ab" at once.
            f.score.Undo(c.steps);
            EXPECT_EQ(TextEditFixture::LinesOf(text), c.lines);
        }
    }
}

TEST(TextEditing, CopyJoinsTheSelectedLinesWithCrLf) {
    TextEditFixture f;
    TQVItem* text = f.First(itText);
    f.Edit(text, {"abc", "middle", "def"});
    EXPECT_EQ(f.window->GetSelectedText(), u"");
    f.window->FTextCaretLine = 2;
    f.window->SetTextSelection(0, 1, 2, 2);
    EXPECT_EQ(f.window->GetSelectedText(), u"bc\r\nmiddle\r\nde");
    // Typing replaces the lines' part: the caret line lies in the selection.
    f.Type(u"X");
    // What remains is "a" before the selection and "f" after it; the three lines become one with
    // the typed character between them.
    EXPECT_EQ(TextEditFixture::LinesOf(text), (TQVWideStringList{"aXf"}));
    EXPECT_EQ(f.window->GetSelectedText(), u"");
    // A caret outside the selection deletes nothing.
    f.Edit(text, {"abc", "def"});
    f.window->FTextCaretLine = 1;
    f.window->SetTextSelection(0, 0, 2, 0);
    EXPECT_FALSE(f.window->DeleteTextSelection());
    EXPECT_EQ(TextEditFixture::LinesOf(text), (TQVWideStringList{"abc", "def"}));
}

TEST(TextEditing, AProtectedScoreRefusesEveryEdit) {
    TextEditFixture f;
    TQVItem* text = f.First(itText);
    f.Edit(text, {"ab"});
    f.Caret(0, 1);
    // Protection comes on only after the text and the caret are set up, so the calls below meet an
    // edit already in progress.
    f.score.SetProtected(true);
    f.changed = 0;
    int told = 0;
    f.score.TellProtect = [&](TQVObject*) { ++told; };
    f.Type(u"x");
    f.window->TextEnter();
    f.window->TextDelete();
    f.window->TextBackspace();
    f.Paste(u"yz");
    EXPECT_EQ(TextEditFixture::LinesOf(text), (TQVWideStringList{"ab"}));
    // One notice for each refused call: the typed character, Enter, Delete, Backspace and the
    // paste, which counts once although it holds two characters.
    EXPECT_EQ(told, 5);
    EXPECT_EQ(f.changed, 0);
    // Caret moves are no edits.
    f.window->TextRight(false, false);
    EXPECT_EQ(f.window->FTextCaretColumn, 2);
}

TEST(TextEditing, CharactersOutsideTheBasicPlaneAndSwallowedOnes) {
    TextEditFixture f;
    TQVItem* text = f.First(itText);
    f.Edit(text, {""});
    f.Caret(0, 0);
    f.Type(u"\U0001D11E!");
    EXPECT_EQ(TextEditFixture::LinesOf(text), (TQVWideStringList{"\xF0\x9D\x84\x9E!"}));
    // The column counts whole characters: the clef and "!" make 2, although they take 3 UTF-16
    // units and 5 bytes of UTF-8.
    EXPECT_EQ(f.window->FTextCaretColumn, 2);
    f.window->FSkipNextChar = true;
    // The flag swallows "a" and is cleared by it, "b" goes in, and the control character 0x1b adds
    // nothing to the line.
    f.Type(u"ab\x1b");
    EXPECT_EQ(TextEditFixture::LinesOf(text), (TQVWideStringList{"\xF0\x9D\x84\x9E!b"}));
    EXPECT_FALSE(f.window->FSkipNextChar);
}

// --- starting and ending an edit ---------------------------------------------------------

TEST(TextEditItem, AnEmptiedSyllableIsDeletedAndOneUndoBringsItBack) {
    TextEditFixture f;
    auto* lyric = dynamic_cast<TQVLyric*>(f.First(itLyric));
    ASSERT_NE(lyric, nullptr);
    TQVMeasure* measure = lyric->GetMeasure();
    const int tick = lyric->Data().U16(LyricRec::Position);
    // Without this bit a syllable left empty is deleted when its edit ends; the test below sets
    // the bit and expects the opposite.
    lyric->Data().SetU8(LyricRec::ViewFlags, lyric->Data().U8(LyricRec::ViewFlags) & ~LyricFlag::KeepEmpty);
    f.Edit(lyric, {"la"});
    const int before = SyllablesAt(*measure, tick);
    f.Caret(0, 2);
    f.window->TextBackspace();
    f.window->TextBackspace();
    // An emptied text still has one line, an empty one; its list of lines does not become empty.
    EXPECT_EQ(lyric->Lines, (TQVWideStringList{""}));
    // Read after the two Backspaces, so the step counted below comes from ending the edit alone.
    const int undo = f.score.GetUndoCount();
    // Ending the edit deletes the emptied syllable. From here on the test counts the syllables in
    // the measure and no longer reads through lyric.
    f.window->SetTextEditItem(nullptr);
    EXPECT_EQ(f.window->TextEditItem(), nullptr);
    EXPECT_EQ(SyllablesAt(*measure, tick), before - 1);
    EXPECT_EQ(f.score.GetUndoCount(), undo + 1);
    f.score.Undo(1);
    EXPECT_EQ(SyllablesAt(*measure, tick), before);
}

TEST(TextEditItem, WhatStaysWhenItsEditEnds) {
    // An empty free text, and a syllable that keeps itself when empty.
    TextEditFixture f;
    TQVItem* text = f.First(itText);
    f.Edit(text, {""});
    f.window->SetTextEditItem(nullptr);
    // A free text has no such rule as the syllables: it is still found in the layout although its
    // only line is empty.
    EXPECT_EQ(f.score.FindCalcItem(text, -1) != nullptr, true);

    auto* lyric = dynamic_cast<TQVLyric*>(f.First(itLyric));
    TQVMeasure* measure = lyric->GetMeasure();
    const int tick = lyric->Data().U16(LyricRec::Position);
    lyric->Data().SetU8(LyricRec::ViewFlags, lyric->Data().U8(LyricRec::ViewFlags) | LyricFlag::KeepEmpty);
    const int before = SyllablesAt(*measure, tick);
    // Taken before the edit begins, so the later comparison shows that neither starting nor ending
    // it records a step.
    const int undo = f.score.GetUndoCount();
    f.Edit(lyric, {""});
    f.window->SetTextEditItem(nullptr);
    EXPECT_EQ(SyllablesAt(*measure, tick), before);
    EXPECT_EQ(f.score.GetUndoCount(), undo);
    EXPECT_NE(lyric->Data().U8(LyricRec::ViewFlags) & LyricFlag::KeepEmpty, 0);
}

TEST(TextEditItem, EventsAndTheTypingRun) {
    TextEditFixture f;
    const std::vector<TQVCalcItem*> texts = f.ItemsOfType(itText);
    TQVItem* text = f.First(itText);
    auto* lyric = dynamic_cast<TQVLyric*>(f.First(itLyric));
    f.Edit(text, {"ab"});
    // The same item again fires nothing.
    f.pasteChanged = 0;
    f.window->SetTextEditItem(text);
    EXPECT_EQ(f.pasteChanged, 0);
    // Equal selection values fire nothing; a change fires once.
    f.window->SetTextSelection(0, 0, 0, 0);
    EXPECT_EQ(f.pasteChanged, 0);
    f.window->SetTextSelection(0, 0, 1, 0);
    EXPECT_EQ(f.pasteChanged, 1);
    // Here the arguments are line, then column. Both calls repeat the ends set just before, (0,0)
    // and (0,1), so the count stays at 1; only moving the start to column 1 raises it to 2.
    f.window->SetTextSelStart(0, 0);
    f.window->SetTextSelEnd(0, 1);
    EXPECT_EQ(f.pasteChanged, 1);
    f.window->SetTextSelStart(0, 1);
    EXPECT_EQ(f.pasteChanged, 2);

    // After switching to another text, typing opens a step of its own.
    f.Caret(0, 2);
    const int undo = f.score.GetUndoCount();
    f.Type(u"c");
    f.Edit(lyric, {"la"});
    f.pasteChanged = 0;
    // Starting to edit another item puts the selection back to column 0, although it was last set
    // at column 2 in the old text.
    EXPECT_EQ(f.window->FTextSelEndColumn, 0);
    f.Caret(0, 2);
    f.Type(u"l", true);
    // One step for the "c" in the text and one for the "l" in the lyric: changing the item closes
    // the typing run.
    EXPECT_EQ(f.score.GetUndoCount(), undo + 2);
    EXPECT_EQ(lyric->Lines, (TQVWideStringList{"lal"}));
    // A modified text ending its edit is measured again by the layout.
    f.pasteChanged = 0;
    f.window->SetTextEditItem(nullptr);
    EXPECT_EQ(f.pasteChanged, 1);
    EXPECT_NE(f.score.FindCalcItem(lyric, -1), nullptr);
}

// --- moving between syllables ------------------------------------------------------------

TEST(Syllables, SpaceHyphenAndUnderscoreGoOnAtTheNextNote) {
    // Verse 7 has no syllable at the next note yet: one is made.
    struct Case {
        char16_t ch;
        bool ctrl;
        bool newVerse;
    };
    // The three characters in the verse as loaded, two of them in a new verse, and one with Ctrl,
    // which must not advance at all.
    for (const Case c : {Case{u' ', false, false}, Case{u'-', false, false}, Case{u'_', false, false},
                         Case{u' ', false, true}, Case{u'-', false, true}, Case{u' ', true, false}}) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.ch)) + (c.ctrl ? " with Ctrl" : "") +
                     (c.newVerse ? " in a new verse" : ""));
        TextEditFixture f;
        auto* lyric = dynamic_cast<TQVLyric*>(f.First(itLyric));
        ASSERT_NE(lyric, nullptr);
        const TQVMeasure* measure = lyric->GetMeasure();
        const int tick = lyric->Data().U16(LyricRec::Position);
        if (c.newVerse) lyric->Data().SetU8(LyricRec::Verse, 7);
        const int verse = lyric->Data().U8(LyricRec::Verse);
        // Starts from no extension, so that a value above 0 later can only come from the
        // underscore.
        lyric->Data().SetU16(LyricRec::Extender, 0);
        f.Edit(lyric, {"la"});
        f.Caret(0, 2);
        const int undo = f.score.GetUndoCount();
        // Remembered before the key press and compared after the advance, whichever way the loaded
        // score has it set.
        const uint8_t keepBit = lyric->Data().U8(LyricRec::ViewFlags) & LyricFlag::KeepEmpty;
        f.window->TypeChar(c.ch, c.ctrl);
        if (c.ctrl) {
            // With Ctrl the character is typed.
            EXPECT_EQ(f.window->TextEditItem(), lyric);
            // The literal ends in a space because the only case with Ctrl is the one that types a
            // space.
            EXPECT_EQ(lyric->Lines, (TQVWideStringList{"la "}));
            continue;
        }
        auto* next = dynamic_cast<TQVLyric*>(f.window->TextEditItem());
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next, lyric);
        EXPECT_EQ(next->ItemType(), itLyric);
        EXPECT_EQ(lyric->Lines, (TQVWideStringList{"la"}));
        // The advance leaves the stored keep-empty bit alone.
        EXPECT_EQ(lyric->Data().U8(LyricRec::ViewFlags) & LyricFlag::KeepEmpty, keepBit);
        // The next event start of the voice, same verse and key.
        const TQVMeasure* at = next->GetMeasure();
        // In a later measure any tick is further on; within the same measure the tick itself has
        // to be greater.
        EXPECT_TRUE(at->Index() > measure->Index() ||
                    (at == measure && next->Data().U16(LyricRec::Position) > tick));
        // The cursor moves along with the edit, to the tick of the syllable now being edited.
        EXPECT_EQ(next->Data().U16(LyricRec::Position), f.window->FCursorTick);
        EXPECT_EQ(next->Data().U8(LyricRec::Verse), verse);
        EXPECT_EQ(next->VoiceRef, lyric->VoiceRef);
        if (c.newVerse) EXPECT_EQ(next->Lines, (TQVWideStringList{""}));
        EXPECT_EQ(f.window->FTextCaretColumn, 0);
        EXPECT_NE(f.score.FindCalcItem(next, -1), nullptr);
        // The advance is one undo step, named by its character; the next
        // syllable's letters go on in it.
        ASSERT_EQ(f.score.GetUndoCount(), undo + 1);
        // Records count from 0, so the one added by the advance sits at the index that was the
        // count before it.
        EXPECT_EQ(f.score.GetUndoRecord(undo)->Caption, std::string(1, static_cast<char>(c.ch)));
        // The hyphen is recorded on the syllable that follows it, not on the one just left.
        EXPECT_EQ(next->Data().U8(LyricRec::ViewFlags) & LyricFlag::Hyphen, c.ch == u'-' ? 1 : 0);
        // An underscore lengthens the extender of the syllable being left, the old one.
        if (c.ch == u'_') EXPECT_GT(lyric->Data().U16(LyricRec::Extender), 0);
        // Typing goes to the next syllable; Backspace at its start goes back
        // to the old one, at its end, and deletes the next one when emptied.
        const TQVWideStringList had = next->Lines;
        // The letter joins the step opened by the advance: the count stays the same and the
        // caption grows, for a hyphen from "-" to "-x".
        f.Type(u"x", true);
        EXPECT_EQ(next->Lines[0], "x" + had[0]);
        EXPECT_EQ(f.score.GetUndoCount(), undo + 1);
        EXPECT_EQ(f.score.GetUndoRecord(undo)->Caption, std::string(1, static_cast<char>(c.ch)) + "x");
        // Cleared so that a syllable with no text left does not survive the end of its edit; only
        // its remaining text decides below.
        next->Data().SetU8(LyricRec::ViewFlags, next->Data().U8(LyricRec::ViewFlags) & ~LyricFlag::KeepEmpty);
        // The first Backspace removes the "x". The second finds the caret at column 0 and goes
        // back to the old syllable, which ends the edit of next.
        f.window->TextBackspace();
        f.window->TextBackspace();
        EXPECT_EQ(f.window->TextEditItem(), lyric);
        EXPECT_EQ(f.window->FTextCaretColumn, 2);
        // An emptied syllable of a new verse is deleted: looked for by its
        // address in its measure, as the pointer may no longer be read.
        const auto& items = at->Items();
        const bool stays = std::find(items.begin(), items.end(), next) != items.end();
        // In a new verse next held only the "x" and is now empty, so it is gone. In the loaded
        // verse it has its former text again and stays.
        EXPECT_EQ(stays, !c.newVerse);
        if (stays) EXPECT_NE(f.score.FindCalcItem(next, -1), nullptr);
    }
}

TEST(Syllables, CtrlLeftAndRightJumpBetweenSyllables) {
    TextEditFixture f;
    auto* lyric = dynamic_cast<TQVLyric*>(f.First(itLyric));
    ASSERT_NE(lyric, nullptr);
    // A verse without a syllable at the next note, so the space below makes an empty one and "lo"
    // becomes its whole text.
    lyric->Data().SetU8(LyricRec::Verse, 7);
    f.Edit(lyric, {"la"});
    f.Caret(0, 2);
    f.window->TypeChar(u' ', false);
    auto* next = dynamic_cast<TQVLyric*>(f.window->TextEditItem());
    ASSERT_NE(next, lyric);
    f.Type(u"lo", true);
    // At the very start Ctrl+Left jumps back, the caret at the end.
    f.Caret(0, 0);
    f.window->TextLeft(false, true);
    EXPECT_EQ(f.window->TextEditItem(), lyric);
    EXPECT_EQ(f.window->FTextCaretColumn, 2);
    // Inside the text Ctrl+Right steps; at the very end it jumps on.
    f.Caret(0, 0);
    // "la" is a single word, so the step from column 0 ends at 2, still in the same syllable. Only
    // the next Ctrl+Right starts at the very end and jumps.
    f.window->TextRight(false, true);
    EXPECT_EQ(f.window->TextEditItem(), lyric);
    EXPECT_EQ(f.window->FTextCaretColumn, 2);
    f.window->TextRight(false, true);
    EXPECT_EQ(f.window->TextEditItem(), next);
    EXPECT_EQ(f.window->FTextCaretColumn, 0);
    EXPECT_EQ(next->Lines, (TQVWideStringList{"lo"}));
    // Without Ctrl the caret stays in its text.
    f.window->TextLeft(false, false);
    // The caret is at column 0, where Ctrl+Left would have jumped back; plain Left stays in next.
    EXPECT_EQ(f.window->TextEditItem(), next);
}

TEST(Syllables, ExtendLyricReachesTheNextStart) {
    TextEditFixture f;
    TQVPart* part = f.score.GetPiece(0)->GetPart(0);
    ASSERT_NE(part, nullptr);
    // Beyond the measures the extension stays.
    EXPECT_EQ(part->ExtendLyric(part->GetMeasureCount(), 0, 17), 17);
    // From tick 0 of the first measure: the first start after the end.
    const int grown = part->ExtendLyric(0, 0, 0);
    EXPECT_GT(grown, 0);
    // Passing the result back in as the extension so far reaches a later start, so repeated calls
    // move on from one start to another. This needs at least two starts after tick 0 in the loaded
    // part.
    EXPECT_GT(part->ExtendLyric(0, 0, grown), grown);
}
