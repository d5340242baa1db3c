// Entering and correcting music on the real main form: the Keyboard tab's
// modes, undo, lyrics and the structure commands.
#include "tests/shell/writingfixture.h"

#include "controls/buttons/charbutton.h"
#include "editing/editing.h"
#include "editor/document/measurenumber.h"
#include "editor/palettes/choosers.h"
#include "editor/palettes/keyboardpalette.h"
#include "editor/shell/designpanel.h"
#include "editor/shell/keyboardpanel.h"
#include "editor/tools/design.h"
#include "editor/tools/elementdialogs.h"
#include "layout/layoutrecords.h"
#include "model/lyric.h"
#include "model/rest.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/drawpage.h"

#include <QButtonGroup>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qvtest {
namespace {

class WritingEntryTest : public MusicWritingTest {};

// A chord built with the Keyboard tab's chord mode stays when the mode is
// left, by its key or by its button: the next note follows it.
TEST_F(WritingEntryTest, LeavingChordModeTheNextNoteFollowsTheChord) {
    for (const bool byButton : {false, true}) {
        SCOPED_TRACE(byButton ? "the chord button clicked" : "the chord key");
        TFFileEditor& editor = NewScore();
        TQVScore& score = *editor.QVScore;
        Tab(tlKeyboard);
        auto* panel = dynamic_cast<TQVKeyboardPanel*>(Form->ToolPanel(tlKeyboard));
        ASSERT_NE(panel, nullptr);
        TECCharButton& chord = *panel->Palette().findChild<TECCharButton*>("CBChord");
        auto toggleChord = [&] {
            if (!byButton) return Press(Qt::Key_Slash);
            ClickMiddle(chord);
        };
        // A half-note chord D+F, then a quarter B.
        Press(Qt::Key_2);
        toggleChord();
        ASSERT_TRUE(chord.Down());
        Type({Qt::Key_D, Qt::Key_F});
        toggleChord();
        ASSERT_FALSE(chord.Down());
        Type({Qt::Key_3, Qt::Key_J});
        const std::vector<TQVNote*> notes = Notes(Measure(score, 0));
        ASSERT_EQ(notes.size(), 3u);
        for (int i : {0, 1}) {
            EXPECT_EQ(notes[i]->Position(), 0);
            EXPECT_EQ(notes[i]->Duration(), 256);
        }
        EXPECT_EQ(notes[2]->Position(), 256);
        EXPECT_EQ(notes[2]->Duration(), 128);
        EXPECT_EQ(editor.QVWindow->FCursorTick, 384);
        // Chord mode left without a chord entered: the cursor stays.
        toggleChord();
        toggleChord();
        EXPECT_EQ(editor.QVWindow->FCursorTick, 384);
        SaveShellGrab(*editor.QVWindow, "chord-then-note");
        Form.reset();
    }
}

// Keyboard tab, the caret in an empty measure: a wrong note typed and
// undone leaves the caret where the note stood, so the right one typed then
// takes its place, however often the user undoes and types again.
TEST_F(WritingEntryTest, UndoingATypedNoteTakesTheCaretBackToIt) {
    // In the empty measure and after two quarters; undone by Ctrl+Z and by
    // the Edit menu's Undo.
    for (const auto& [before, byMenu] : {std::pair{0, false}, std::pair{2, false}, std::pair{0, true}}) {
        SCOPED_TRACE(testing::Message() << before << (byMenu ? " menu" : " key"));
        TFFileEditor& editor = NewScore();
        TQVScore& score = *editor.QVScore;
        TQVWindow& window = *editor.QVWindow;
        Tab(tlKeyboard);
        Press(Qt::Key_3);
        for (int i = 0; i < before; ++i) Press(Qt::Key_A);
        const int at = before * 128;
        ASSERT_EQ(window.FCursorTick, at);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            Press(Qt::Key_D);
            ASSERT_EQ(Notes(Measure(score, 0)).size(), size_t(before + 1));
            if (byMenu) {
                Form->AUndo->trigger();
                editor.QVWindow->setFocus();
            } else {
                Press(Qt::Key_Z, Qt::ControlModifier);
            }
            ASSERT_EQ(Notes(Measure(score, 0)).size(), size_t(before));
            EXPECT_EQ(window.FCursorTick, at);
            EXPECT_EQ(window.FCaretState, 0) << "the caret is drawn";
            Press(Qt::Key_F);
            const std::vector<TQVNote*> notes = Notes(Measure(score, 0));
            ASSERT_EQ(notes.size(), size_t(before + 1));
            EXPECT_EQ(notes.back()->Position(), at);
            // No rest before it: only the rest of the measure is filled.
            for (TQVItem* item : Measure(score, 0)->Items())
                if (auto* rest = dynamic_cast<TQVPause*>(item); rest && item->ItemType() == itRest)
                    EXPECT_GE(rest->Position(), at + 128);
            Press(Qt::Key_Z, Qt::ControlModifier);
        }
        Form.reset();
    }
}

// The open tuplet chooser of the chooser keys: a shown TFChooseTreole.
TFChooseTreole* ShownTupletChooser() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* chooser = dynamic_cast<TFChooseTreole*>(widget); chooser && chooser->isVisible()) return chooser;
    return nullptr;
}

// After the tuplet key the chooser opens; a note key typed then closes it
// and enters the note in the tuplet. Escape drops the tuplet. After the
// triplet the Keyboard tab's tuplet stays armed (its button stays down),
// the Notes tab's only with its multiple input of symbols.
TEST_F(WritingEntryTest, ANoteKeyTypedIntoTheTupletChooserEntersTheNoteInTheTuplet) {
    struct TCase {
        const char* Name;
        int Tool;
        bool MultipleSymbols;
        int TupletKey, NoteKey;
        int Triplets; // tuplets among the five eighths entered
    };
    const TCase cases[] = {
        {"Keyboard tab", tlKeyboard, false, Qt::Key_I, Qt::Key_D, 2},
        {"Notes tab, single symbols", tlNotes, false, Qt::Key_J, Qt::Key_N, 1},
        {"Notes tab, multiple symbols", tlNotes, true, Qt::Key_J, Qt::Key_N, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFFileEditor& editor = NewScore();
        TQVScore& score = *editor.QVScore;
        if (c.Tool == tlKeyboard) {
            Tab(tlKeyboard);
            Press(Qt::Key_4);
        } else {
            QuickNotes();
            TFNotes& notes = *Form->NotesPalette();
            notes.CBNote8->SetDown(true);
            notes.CBMultiplySymbols->SetDown(c.MultipleSymbols);
        }
        Press(c.TupletKey);
        ASSERT_NE(ShownTupletChooser(), nullptr);
        ASSERT_EQ(QApplication::focusWidget()->window(), ShownTupletChooser());
        for (int i = 0; i < 5; ++i) Press(c.NoteKey);
        EXPECT_EQ(ShownTupletChooser(), nullptr);
        const std::vector<TQVNote*> notes = Notes(Measure(score, 0));
        ASSERT_EQ(notes.size(), 5u);
        // A triplet of eighths: three notes in the time of two.
        EXPECT_EQ(notes[2]->Position() + notes[2]->Length(), 128);
        EXPECT_EQ(notes[4]->Position() + notes[4]->Length(), c.Triplets == 2 ? 213 : 256);
        int tuplets = 0;
        for (TQVItem* item : Measure(score, 0)->Items()) tuplets += item->ItemType() == itTuplet;
        EXPECT_EQ(tuplets, c.Triplets);
        Form.reset();
    }

    // Escape closes the chooser and drops the tuplet: plain eighths follow.
    TFFileEditor& editor = NewScore();
    Tab(tlKeyboard);
    Type({Qt::Key_4, Qt::Key_I});
    ASSERT_NE(ShownTupletChooser(), nullptr);
    Press(Qt::Key_Escape);
    EXPECT_EQ(ShownTupletChooser(), nullptr);
    QApplication::setActiveWindow(Form.get());
    editor.QVWindow->setFocus();
    Type({Qt::Key_D, Qt::Key_F});
    const std::vector<TQVNote*> notes = Notes(Measure(*editor.QVScore, 0));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1]->Position(), 64);
}

// A press and release on the drop part (the arrow at the right) of a
// palette button.
void WritingDropClick(TECCharButton& button) {
    const QPointF at(button.width() - 3, button.height() / 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, button.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &event);
    }
}

// The Notes tab's time-signature arrow: the chooser shows the meter (the
// numerator stepped, the denominator picked from its list) and the common
// and cut time buttons, enabled for the meters that have them; 3/8 chosen
// there is what the button then inserts at the cursor.
TEST_F(WritingEntryTest, TheTimeSignatureChooserChoosesTheMeterTheButtonInserts) {
    TFFileEditor& editor = NewScore();
    TQVScore& score = *editor.QVScore;
    TQVWindow& window = *editor.QVWindow;
    QuickNotes();
    TFNotes& notes = *Form->NotesPalette();
    ASSERT_EQ(notes.FSize, 4 * 256 + 4);
    WritingDropClick(*notes.CBSize);
    TFChooseSize* chooser = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* shown = dynamic_cast<TFChooseSize*>(widget); shown && shown->isVisible()) chooser = shown;
    ASSERT_NE(chooser, nullptr);
    for (QWidget* control : std::initializer_list<QWidget*>{chooser->UDNotes, chooser->CBSize, chooser->CBSymbol1,
                                                            chooser->CBSymbol2})
        EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
    EXPECT_EQ(chooser->UDNotes->value(), 4);
    EXPECT_EQ(chooser->CBSize->currentText(), "4");
    EXPECT_TRUE(chooser->CBSymbol1->isEnabled());
    EXPECT_TRUE(chooser->CBSymbol2->isEnabled());
    // 3/4: no symbol; the palette takes the meter at once.
    chooser->UDNotes->stepDown();
    EXPECT_EQ(chooser->UDNotes->value(), 3);
    EXPECT_FALSE(chooser->CBSymbol1->isEnabled());
    EXPECT_FALSE(chooser->CBSymbol2->isEnabled());
    EXPECT_EQ(notes.FSize, 3 * 256 + 4);
    // 3/8, taken with Enter, which closes the chooser.
    chooser->CBSize->setCurrentIndex(chooser->CBSize->findText("8"));
    EXPECT_EQ(chooser->CBSize->currentText(), "8");
    QPointer<TFChooseSize> open(chooser);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(chooser->CBSize, &enter);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull() || !open->isVisible());
    EXPECT_EQ(notes.FSize, 3 * 256 + 8);
    EXPECT_EQ(notes.FSizeStyle & 3, 0);

    // The button inserts the chosen meter at the cursor.
    window.SetCursorPosition(window.FCursorPage, 0, 0, 1, 0, 0, 0, window.FCursorLine);
    {
        // The new time signature's dialog, confirmed.
        TExecAnswer exec([](QDialog&) { return int(QDialog::Accepted); });
        ClickMiddle(*notes.CBSize);
    }
    const TQVMark* inserted = nullptr;
    for (TQVItem* item : score.GetPiece(0)->GetColumn(1)->Items())
        if (item->ItemType() == itTimeSignature) inserted = static_cast<const TQVMark*>(item);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->ValueWord(), 3 * 256 + 8);
}

// Digits typed while the tuplet chooser is open (quick input, J) set its
// size, the count following: 5 makes a quintuplet of four, and the note
// keys then enter five eighths in the time of four.
TEST_F(WritingEntryTest, DigitsTypedIntoTheTupletChooserSetItsSize) {
    TFFileEditor& editor = NewScore();
    TQVScore& score = *editor.QVScore;
    QuickNotes();
    TFNotes& notes = *Form->NotesPalette();
    notes.CBNote8->SetDown(true);
    Press(Qt::Key_J);
    TFChooseTreole* chooser = ShownTupletChooser();
    ASSERT_NE(chooser, nullptr);
    Press(Qt::Key_5);
    ASSERT_EQ(ShownTupletChooser(), chooser);
    EXPECT_EQ(chooser->GetNumber(), 5);
    EXPECT_EQ(chooser->GetCount(), 4);
    EXPECT_TRUE(Notes(Measure(score, 0)).empty());
    for (int i = 0; i < 5; ++i) Press(Qt::Key_N);
    EXPECT_EQ(ShownTupletChooser(), nullptr);
    EXPECT_EQ(notes.FTreole, 5);
    const std::vector<TQVNote*> entered = Notes(Measure(score, 0));
    ASSERT_EQ(entered.size(), 5u);
    EXPECT_EQ(entered[4]->Position() + entered[4]->Length(), 256);
}

// Text typed as the keyboard types it: a key press carrying its character,
// to the widget with the focus.
void TypeText(const QString& text) {
    for (const QChar c : text) {
        const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                        : c == u' '  ? Qt::Key_Space
                        : c == u'-'  ? Qt::Key_Minus
                                     : 0;
        QKeyEvent typed(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(QApplication::focusWidget(), &typed);
    }
}

// The syllables of a measure, first first: text and joining to the one before.
std::vector<std::pair<std::string, bool>> Syllables(TQVMeasure* measure) {
    std::vector<std::pair<std::string, bool>> syllables;
    for (TQVItem* item : measure->Items())
        if (auto* lyric = dynamic_cast<TQVLyric*>(item); lyric && item->ItemType() == itLyric)
            syllables.emplace_back(lyric->Lines.empty() ? std::string() : lyric->Lines.front(),
                                   (lyric->Data().U8(LyricRec::ViewFlags) & LyricFlag::Hyphen) != 0);
    return syllables;
}

using TSyllables = std::vector<std::pair<std::string, bool>>;

// Lyrics typed with the Notes tab's K: each undo takes back a syllable with
// its joining, the undo list has a typing step per syllable, and the export writes what the
// page shows.
TEST_F(WritingEntryTest, UndoingASyllableTakesBackItsJoining) {
    TFFileEditor& editor = NewScore();
    TQVWindow& window = *editor.QVWindow;
    TQVScore& score = *editor.QVScore;
    Tab(tlKeyboard);
    Type({Qt::Key_3, Qt::Key_A, Qt::Key_S, Qt::Key_D, Qt::Key_F});
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 0, window.FCursorLine);
    QuickNotes();
    TypeText("k");  // the Lyrics key: the typing goes into the new syllable
    ASSERT_NE(window.TextEditItem(), nullptr);
    TypeText("soft-ly");
    EXPECT_EQ(Syllables(Measure(score, 0)), (TSyllables{{"soft", false}, {"ly", true}}));
    std::vector<std::string> names;
    editor.GetUndoNames(names);
    ASSERT_GE(names.size(), 2u);
    // One step per syllable, each named by its kind, not by a letter.
    EXPECT_EQ(names[0], "Typing");
    EXPECT_EQ(names[1], "Typing");

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Syllables(Measure(score, 0)), (TSyllables{{"soft", false}}));
    const std::string file = FilePath("soft.xml").string();
    editor.SaveToFile(file, TFFileEditor::sfMusicXML);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(file.c_str()));
    const pugi::xpath_node_set lyrics = document.select_nodes("//note/lyric");
    ASSERT_EQ(lyrics.size(), 1u);
    EXPECT_STREQ(lyrics[0].node().child_value("syllabic"), "single");
    EXPECT_STREQ(lyrics[0].node().child_value("text"), "soft");

    // A hyphen undone at once, before any letter of the next syllable.
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 256, window.FCursorLine);
    TypeText("kwind-");
    EXPECT_EQ(Syllables(Measure(score, 0)), (TSyllables{{"soft", false}, {"wind", false}, {"", true}}));
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Syllables(Measure(score, 0)), (TSyllables{{"soft", false}, {"wind", false}}));
}

// A click with the Design tab's lyric tool: the syllable goes under the
// staff above the click, and stays within that staff's band however far
// above the staff the click was.
TEST_F(WritingEntryTest, TheLyricToolPlacesTheSyllableAtTheStaffAboveTheClick) {
    TFFileEditor& editor = NewScore();
    TQVWindow& window = *editor.QVWindow;
    TQVScore& score = *editor.QVScore;
    Tab(tlKeyboard);
    Type({Qt::Key_3, Qt::Key_A, Qt::Key_S, Qt::Key_D, Qt::Key_F});
    const int pages = score.GetPageCount();
    const TQVCalcPage* page = LaidOutPage(score, 0);
    ASSERT_NE(page, nullptr);
    ASSERT_GE(page->StaffCount, 2);
    const TQVCalcStaff& first = *page->Staves[0];
    const TQVCalcStaff& second = *page->Staves[1];
    TQVNote* note = Notes(Measure(score, 0))[1];
    ASSERT_NE(note->LayoutItem, nullptr);
    const TQVPixelRect head = window.CalcItemClientRect(*note->LayoutItem, note->LayoutItem->Rect, 0);
    const int x = (head.Left + head.Right) / 2;
    const int firstBottom = window.UnitsYToClient(first.Bottom, 0);
    const int secondTop = window.UnitsYToClient(second.Top, 0);
    struct TClick {
        const char* Name;
        int Y;
    };
    // Three quarters of the way down to the second staff, and far above
    // the first one (in the page's top margin).
    const TClick clicks[] = {{"between the staves", firstBottom + (secondTop - firstBottom) * 3 / 4},
                             {"far above the staff", window.UnitsYToClient(first.Top, 0) - (secondTop - firstBottom)}};
    for (const TClick& click : clicks) {
        SCOPED_TRACE(click.Name);
        Tab(tlDesign);
        window.setFocus();
        // The tool in multiple input, where a click places the text.
        auto* panel = dynamic_cast<TQVDesignPanel*>(Form->ToolPanel(tlDesign));
        ASSERT_NE(panel, nullptr);
        if (panel->Palette().Quick()) TypeText("w");
        TypeText("k");
        ASSERT_TRUE(panel->Palette().Down("CBLyric"));
        const QPointF at(x, click.Y);
        for (const QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, window.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &event);
        }
        ASSERT_NE(window.TextEditItem(), nullptr);
        TypeText("la");
        auto* lyric = dynamic_cast<TQVLyric*>(window.TextEditItem());
        ASSERT_NE(lyric, nullptr);
        EXPECT_EQ(lyric->Lines, TQVWideStringList{"la"});
        EXPECT_EQ(lyric->GetMeasure(), Measure(score, 0)) << "measure " << lyric->GetMeasure()->Index();
        Press(Qt::Key_Escape);
        ASSERT_NE(lyric->LayoutItem, nullptr);
        const TQVPixelRect box = window.CalcItemClientRect(*lyric->LayoutItem, lyric->LayoutItem->Rect, 0);
        EXPECT_GE(box.Top, window.UnitsYToClient(first.GapAbove, 0) - 1);
        EXPECT_LE(box.Top, window.UnitsYToClient(first.GapBelow, 0));
        EXPECT_EQ(score.GetPageCount(), pages);
    }
    SaveShellGrab(window, "lyric-tool-clicks");
}

class LyricEntryTest : public WritingEntryTest {
protected:
    // The caret on the first of four quarters C D E F, then the tool's key.
    TFFileEditor& FourNotesAndKey(int tool, const char* key) {
        TFFileEditor& editor = NewScore();
        TQVWindow& window = *editor.QVWindow;
        Tab(tlKeyboard);
        Type({Qt::Key_3, Qt::Key_A, Qt::Key_S, Qt::Key_D, Qt::Key_F});
        window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 0, window.FCursorLine);
        if (tool == tlNotes) {
            QuickNotes();
        } else {
            Tab(tlDesign);
            window.setFocus();
            auto* panel = dynamic_cast<TQVDesignPanel*>(Form->ToolPanel(tlDesign));
            EXPECT_NE(panel, nullptr);
            // Quick input, as the tab starts after a first start.
            if (panel && !panel->Palette().Quick()) TypeText("w");
            EXPECT_TRUE(panel && panel->Palette().Quick());
        }
        TypeText(key);
        return editor;
    }
    // The tops of the measure's syllables in the window, first first.
    static std::vector<int> SyllableTops(TQVWindow& window, TQVMeasure* measure) {
        std::vector<int> tops;
        for (TQVItem* item : measure->Items())
            if (auto* lyric = dynamic_cast<TQVLyric*>(item);
                lyric && item->ItemType() == itLyric && lyric->LayoutItem)
                tops.push_back(window.CalcItemClientRect(*lyric->LayoutItem, lyric->LayoutItem->Rect, 0).Top);
        return tops;
    }
};

// Syllables typed at the caret stand under the staff on one line: while
// the first is typed, after the advance to the next note (by the hyphen or
// by Space), while the next is typed, after Escape and after its undo.
TEST_F(LyricEntryTest, TheSyllablesOfAVerseStayUnderTheStaffOnOneLine) {
    struct TCase {
        const char* Name;
        int Tool;
        const char* Advance;
        TSyllables Typed;
        const char* Grab;
    };
    const TCase cases[] = {
        {"Notes tab, hyphen", tlNotes, "-", {{"soft", false}, {"ly", true}}, "notes-hyphen"},
        {"Notes tab, Space", tlNotes, " ", {{"soft", false}, {"ly", false}}, "notes-space"},
        {"Design tab, hyphen", tlDesign, "-", {{"soft", false}, {"ly", true}}, "design-hyphen"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFFileEditor& editor = FourNotesAndKey(c.Tool, "k");
        TQVWindow& window = *editor.QVWindow;
        TQVScore& score = *editor.QVScore;
        ASSERT_NE(window.TextEditItem(), nullptr);
        const TQVCalcPage* page = LaidOutPage(score, 0);
        ASSERT_NE(page, nullptr);
        ASSERT_GE(page->StaffCount, 1);
        const int staffBottom = window.UnitsYToClient(page->Staves[0]->Bottom, 0);
        // The line of the first syllable typed: the others join it there.
        int line = 0;
        auto expectOneLineUnderTheStaff = [&](const char* when, size_t count) {
            SCOPED_TRACE(when);
            const std::vector<int> tops = SyllableTops(window, Measure(score, 0));
            ASSERT_EQ(tops.size(), count);
            if (line == 0) line = tops.front();
            EXPECT_GE(line, staffBottom);
            for (const int top : tops)
                EXPECT_EQ(top, line);
        };
        TypeText("soft");
        expectOneLineUnderTheStaff("the first syllable typed", 1);
        TypeText(c.Advance);
        expectOneLineUnderTheStaff("the advance to the next note", 2);
        TypeText("ly");
        expectOneLineUnderTheStaff("the next syllable typed", 2);
        EXPECT_EQ(Syllables(Measure(score, 0)), c.Typed);
        SaveShellGrab(window, std::string("syllables-under-the-staff-") + c.Grab);
        Press(Qt::Key_Escape);
        EXPECT_EQ(window.TextEditItem(), nullptr);
        expectOneLineUnderTheStaff("after Escape", 2);
        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Syllables(Measure(score, 0)), (TSyllables{{"soft", false}}));
        expectOneLineUnderTheStaff("the next syllable undone", 1);
        Form.reset();
    }
}

// The Design tab's text keys in its quick input start a text at the caret
// with nothing in it: the key's own letter is not typed there, as the Notes
// tab's K types none.
TEST_F(LyricEntryTest, TheKeyThatStartsATextAtTheCaretIsNotTypedIntoIt) {
    struct TCase {
        const char* Name;
        int Tool;
        const char* Key;
        uint8_t Type;
    };
    const TCase cases[] = {
        {"Notes tab, lyrics", tlNotes, "k", itLyric},
        {"Design tab, lyrics", tlDesign, "k", itLyric},
        {"Design tab, expression", tlDesign, "b", itExpression},
        {"Design tab, inscription", tlDesign, "n", itExpression},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFFileEditor& editor = FourNotesAndKey(c.Tool, c.Key);
        TQVWindow& window = *editor.QVWindow;
        auto* text = dynamic_cast<TQVLyric*>(window.TextEditItem());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->ItemType(), c.Type);
        EXPECT_EQ(text->Lines, TQVWideStringList{""});
        TypeText("la");
        EXPECT_EQ(text->Lines, TQVWideStringList{"la"});
        Form.reset();
    }
}

// The texts and the filled shapes (stems, beams) of a window's first page as
// it draws them, in pixels at the window's zoom: a text's box runs from the
// top its call gives over its advance, down to its baseline.
struct TDrawnBox {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::string Text;
};
void DrawnTextsAndShapes(TQVWindow& window, std::vector<TDrawnBox>& texts, std::vector<TDrawnBox>& shapes) {
    TQVRecordingCanvas canvas;
    DrawPage(window, 0, canvas, canvas, window.Zoom(), window.Zoom(), 0, 0, 0);
    TQVCanvas measure(96);
    for (const std::string& call : canvas.Calls()) {
        double x = 0, y = 0;
        double px[4], py[4];
        if (std::sscanf(call.c_str(), "FillPolygon((%lf,%lf) (%lf,%lf) (%lf,%lf) (%lf,%lf))", &px[0], &py[0],
                        &px[1], &py[1], &px[2], &py[2], &px[3], &py[3]) == 8) {
            shapes.push_back({*std::min_element(px, px + 4), *std::min_element(py, py + 4),
                              *std::max_element(px, px + 4), *std::max_element(py, py + 4)});
            continue;
        }
        if (call.rfind("TextOut(", 0) != 0 || std::sscanf(call.c_str(), "TextOut(%lf,%lf", &x, &y) != 2) continue;
        const size_t open = call.find('"'), close = call.find('"', open + 1);
        const size_t at = call.find("font(", close);
        if (open == std::string::npos || close == std::string::npos || at == std::string::npos) continue;
        const size_t comma = call.find(',', at);
        TQVFont font;
        font.Name = call.substr(at + 5, comma - at - 5);
        const std::string size = call.substr(comma + 1, call.find_first_of(",)", comma + 1) - comma - 1);
        font.Size = std::atof(size.c_str());
        if (const size_t ppi = size.find('@'); ppi != std::string::npos)
            font.PixelsPerInch = std::atoi(size.c_str() + ppi + 1);
        measure.SetFont(font);
        const std::string text = call.substr(open + 1, close - open - 1);
        texts.push_back({x, y, x + measure.TextWidthF(text), y + measure.TextMetrics().Ascent, text});
    }
}

// Notes tab in multiple input, Lyrics (K), a click on the first note (a D5,
// its stem down), "Ev- ning bells " typed: every syllable stands on the
// verse's line below the staff, the first one too, with its baseline where
// the others have theirs, clear of the staff's lines and of the stems, at
// the window's zoom and at 70 %.
TEST_F(LyricEntryTest, TheFirstSyllableOfAClickedNoteStandsOnTheVersesLine) {
    for (const int zoom : {100, 70}) {
        SCOPED_TRACE(zoom);
        TFFileEditor& editor = NewScore();
        TQVWindow& window = *editor.QVWindow;
        TQVScore& score = *editor.QVScore;
        window.SetZoom(zoom);
        Tab(tlKeyboard);
        Type({Qt::Key_3, Qt::Key_W, Qt::Key_Q, Qt::Key_J, Qt::Key_Q});
        const std::vector<TQVNote*> notes = Notes(Measure(score, 0));
        ASSERT_EQ(notes.size(), 4u);
        ASSERT_FALSE(notes[0]->IsStemUp(score.GetEffectiveViewStyle()));
        Tab(tlNotes);
        TFNotes* palette = Form->NotesPalette();
        ASSERT_NE(palette, nullptr);
        if (palette->QuickInput()) palette->CBMultiplyNotesClick(*palette->CBMultiplyNotes);
        ASSERT_FALSE(palette->QuickInput());
        window.setFocus();
        TypeText("k");
        ASSERT_NE(notes[0]->LayoutItem, nullptr);
        const TQVPixelRect head = window.CalcItemClientRect(*notes[0]->LayoutItem, notes[0]->LayoutItem->Rect, 0);
        const QPointF at((head.Left + head.Right) / 2.0, (head.Top + head.Bottom) / 2.0);
        for (const QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, window.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &event);
        }
        ASSERT_NE(dynamic_cast<TQVLyric*>(window.TextEditItem()), nullptr) << "no syllable at the click";
        TypeText("Ev- ning bells ");
        Press(Qt::Key_Escape);
        SaveShellGrab(window, "first-syllable-clicked-" + std::to_string(zoom));

        std::vector<TDrawnBox> texts, shapes;
        DrawnTextsAndShapes(window, texts, shapes);
        const TQVCalcStaff& row = *LaidOutPage(score, 0)->Staves[0];
        const double staffBottom = row.Bottom * zoom / 800.0;
        std::vector<TDrawnBox> syllables;
        for (const char* word : {"Ev", "ning", "bells"})
            for (const TDrawnBox& t : texts)
                if (t.Text == word) syllables.push_back(t);
        ASSERT_EQ(syllables.size(), 3u);
        for (const TDrawnBox& s : syllables) {
            SCOPED_TRACE(s.Text);
            EXPECT_DOUBLE_EQ(s.Bottom, syllables.back().Bottom) << "the baseline of the verse";
            EXPECT_GT(s.Top, staffBottom) << "below the staff";
            for (const TDrawnBox& stem : shapes)
                EXPECT_TRUE(stem.Right <= s.Left || s.Right <= stem.Left || stem.Bottom <= s.Top || s.Bottom <= stem.Top)
                    << "a stem at " << stem.Left << ".." << stem.Right << ", " << stem.Top << ".." << stem.Bottom;
        }
        Form.reset();
    }
}

// B flat major changed to G major with "Save old note playback": every
// note sounds as before, and the flats of the old key stay flats (B flat,
// E flat), not the enharmonic sharps of the new key.
TEST_F(WritingEntryTest, AKeyChangeKeepingThePlaybackKeepsTheFlats) {
    TFFileEditor& editor = NewScore();
    TQVWindow& window = *editor.QVWindow;
    TQVScore& score = *editor.QVScore;
    EditingOf(score).InsertKeySignature(12, nullptr, 0);
    Tab(tlKeyboard);
    // B flat, E flat, F and D of the key.
    Type({Qt::Key_3, Qt::Key_J, Qt::Key_D, Qt::Key_F, Qt::Key_S});
    std::vector<int> keys;
    for (const TQVNote* note : Notes(Measure(score, 0))) keys.push_back(note->GetPlayKey());
    ASSERT_EQ(keys, (std::vector<int>{70, 63, 65, 62}));

    // The Notes tab's key chooser: the mode, then G major, at the start.
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 0, window.FCursorLine);
    QuickNotes();
    Press(Qt::Key_X);
    TFChooseTone* chooser = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* tone = dynamic_cast<TFChooseTone*>(widget); tone && tone->isVisible()) chooser = tone;
    ASSERT_NE(chooser, nullptr);
    chooser->RGModify->button(1)->click();
    ASSERT_EQ(chooser->RGModify->button(1)->text(), "Save old note playback");
    {
        // The key's insertion asks for the mode again, preset with that one.
        int offered = -1;
        TExecAnswer exec([&](QDialog& dialog) {
            auto* form = dynamic_cast<TFToneForm*>(&dialog);
            if (!form) return int(QDialog::Rejected);
            offered = form->GetModifyMode();
            return int(QDialog::Accepted);
        });
        chooser->Keys[1]->Click();
        EXPECT_EQ(offered, 1);
    }
    const std::vector<TQVNote*> notes = Notes(Measure(score, 0));
    ASSERT_EQ(notes.size(), 4u);
    struct TSpelling {
        int Step;   // C 0 .. B 6
        int Accidental; // the accidental shown, -1 none
    };
    const TSpelling spelled[] = {{6, AccidentalKind::Flat}, {2, AccidentalKind::Flat}, {3, AccidentalKind::Natural},
                                 {1, -1}};
    for (size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notes[i]->GetPlayKey(), keys[i]);
        EXPECT_EQ(notes[i]->Data().U8(NoteRec::Pitch) & 0x0F, spelled[i].Step);
        int accidental = -1;
        for (int c = 0; c < notes[i]->GetChildCount(); ++c)
            if (notes[i]->GetChild(c)->ItemType() == itAccidental)
                accidental = notes[i]->GetChild(c)->Data().U8(MarkRec::Value);
        EXPECT_EQ(accidental, spelled[i].Accidental);
    }
    SaveShellGrab(window, "key-change-keeps-flats");
}

// Delete measure in the empty measures the page shows after the music:
// nothing there belongs to the score, and the user is told so, by the
// Document menu's command and by Ctrl+Delete alike. In the music it deletes.
TEST_F(WritingEntryTest, DeletingMeasuresAfterTheMusicSaysWhyNothingGoes) {
    TFFileEditor& editor = NewScore();
    TQVWindow& window = *editor.QVWindow;
    TQVScore& score = *editor.QVScore;
    Tab(tlKeyboard);
    Type({Qt::Key_1, Qt::Key_A, Qt::Key_S});
    const int measures = score.GetPiece(0)->GetPart(0)->GetMeasureCount();
    ASSERT_LT(measures, 9);
    // The count asked for, answered once the dialog is up.
    auto deleteMeasures = [&](int count) {
        QTimer::singleShot(0, [count] {
            if (auto* number = dynamic_cast<TFMeasureNumber*>(QApplication::activeModalWidget())) {
                number->UDStart->setValue(count);
                number->accept();
            }
        });
        Form->ADeleteMeasure->trigger();
    };
    window.SetCursorPosition(window.FCursorPage, 0, 0, 9, 0, 0, 0, window.FCursorLine);
    deleteMeasures(2);
    Press(Qt::Key_Delete, Qt::ControlModifier);
    const std::vector<std::string> texts = TakeBoxTexts();
    ASSERT_EQ(texts.size(), 2u);
    for (const std::string& text : texts)
        EXPECT_EQ(text, "The measures after the music only fill the page and are not part of the score: there is "
                        "nothing to delete there.");
    EXPECT_EQ(score.GetPiece(0)->GetPart(0)->GetMeasureCount(), measures);

    // In the music the measure goes, without a word.
    window.SetCursorPosition(window.FCursorPage, 0, 0, 1, 0, 0, 0, window.FCursorLine);
    deleteMeasures(1);
    EXPECT_TRUE(TakeBoxTexts().empty());
    EXPECT_EQ(score.GetPiece(0)->GetPart(0)->GetMeasureCount(), measures - 1);
}

} // namespace
} // namespace qvtest
