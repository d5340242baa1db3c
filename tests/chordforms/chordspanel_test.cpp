// The Chords palette in the program: the main form's Chords tab, its keys,
// a document's click, the three modes with undo, and the library across a
// restart.
#include "tests/shell/shellfixture.h"

#include "controls/buttons/charbutton.h"
#include "editing/editing.h"
#include "editor/chords/chordtokens.h"
#include "editor/chords/forms/modechooser.h"
#include "editor/shell/chordspanel.h"
#include "editor/shell/helpviewer.h"
#include "model/chord.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "scorewindow/window.h"
#include "tests/chordforms/chordsfixture.h"

#include <QProcess>

namespace qvtest {
namespace {

using namespace qv;

class ChordsProgramTest : public ShellFixture {
protected:
    TQVChordsPanel& Panel() {
        auto* panel = dynamic_cast<TQVChordsPanel*>(Form->ToolPanel(tlChords));
        EXPECT_TRUE(panel);
        return *panel;
    }
    TFFileEditor& OpenSong() {
        TFFileEditor& editor = AddDocument("song.sfd", false);
        // The Chords tab shown and active, as the user's click on it makes it.
        Form->PCTools->SetActivePage(Form->ToolSheet(tlChords));
        Form->SetActiveTool(Form->ToolSheet(tlChords));
        return editor;
    }
    void Keys(const std::vector<int>& keys) {
        for (int key : keys) Form->FormKeyDown(key, Qt::NoModifier);
    }
    static std::string Symbol(TFFileEditor& editor) {
        TQVMeasure* measure = editor.QVScore->GetPiece(0)->GetPart(0)->GetMeasure(0);
        for (int i = 0; i < measure->GetItemCount(); ++i)
            if (auto* chord = dynamic_cast<TQVChord*>(measure->GetItem(i)); chord && chord->ItemType() == itChordSymbol)
                return TokenTexts(chord->Segments);
        return "";
    }
    static std::vector<int> KeysAtCursor(TFFileEditor& editor) {
        std::vector<TQVChordTone> tones(8);
        const int count = editor.GetActiveWindow()->GetNotesAtPosition(tones);
        std::vector<int> keys;
        for (int i = 0; i < count; ++i) keys.push_back(tones[size_t(i)].Key);
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

TEST_F(ChordsProgramTest, TheChordsTabWritesChordsInAllThreeModes) {
    MakeForm();
    TFFileEditor& editor = OpenSong();
    TQVChordsPanel& panel = Panel();
    TFChords& palette = panel.Palette();
    ASSERT_EQ(Form->GetActiveTool(), &panel);
    EXPECT_EQ(Form->GetActiveTool()->Kind(), TQVPaletteKind::pkChords);
    EXPECT_TRUE(Form->GetActiveTool()->Quick());
    const std::vector<int> before = KeysAtCursor(editor);

    // Quick input, no mode yet: D, minor, 7 make a chord symbol "Dm7"; the
    // digit keys are the palette's, not the notes' hot keys.
    Keys({Qt::Key_N, Qt::Key_I, Qt::Key_M, Qt::Key_M});
    EXPECT_EQ(Symbol(editor), "D m 7");
    Keys({Qt::Key_9});
    EXPECT_EQ(Symbol(editor), "D m 7 9");
    EXPECT_EQ(KeysAtCursor(editor), before);
    Keys({Qt::Key_9});
    editor.QVScore->Undo(1);
    EXPECT_EQ(Symbol(editor), "D m 7 9");

    // Notes mode: D F A C.
    palette.SetMode(TQVChordMode::cmNotes);
    palette.Click("CBChordMinor");
    palette.Click("CBChordMinor");
    ASSERT_EQ(KeysAtCursor(editor).size(), 4u);
    std::vector<int> classes;
    for (int key : KeysAtCursor(editor)) classes.push_back(key % 12);
    std::sort(classes.begin(), classes.end());
    EXPECT_EQ(classes, (std::vector<int>{0, 2, 5, 9}));
    editor.QVScore->Undo(1);
    EXPECT_EQ(KeysAtCursor(editor).size(), 4u);
    editor.QVScore->Undo(1);
    EXPECT_EQ(KeysAtCursor(editor), before);

    // Frame mode: the diagram popup writes the frame, the buttons name it.
    palette.SetMode(TQVChordMode::cmFrame);
    palette.InsertUserFrame(std::vector<std::array<uint8_t, 3>>(6, {0, 0, 0}), 6, 24, 5, 0, {});
    ASSERT_TRUE(editor.GetActiveWindow()->GetFrameDataAtCursor());
    palette.Click("CBChordMajor");
    TQVChordTokenList tokens;
    ChordToTokens(*editor.GetActiveWindow()->GetFrameDataAtCursor(), tokens);
    EXPECT_EQ(TokenTexts(tokens), "D maj 7");
    editor.QVScore->Undo(1);
    editor.QVScore->Undo(1);
    editor.QVScore->Undo(1);
    EXPECT_FALSE(editor.GetActiveWindow()->GetFrameDataAtCursor());

    // Saved and read again, the symbol is the same.
    const std::string saved = FilePath("saved.sfd").string();
    editor.QVScore->SaveToFile(saved);
    TFFileEditor& reopened = AddDocument("saved.sfd", false);
    EXPECT_EQ(Symbol(reopened), "D m 7 9");
}

// The first chord symbol typed in quick input stands where the later keys
// leave it: the look (size, place) of a new symbol is the one the next key
// gives the same symbol.
TEST_F(ChordsProgramTest, TheFirstQuickSymbolIsPlacedAsTheNextKeysLeaveIt) {
    MakeForm();
    Form->resize(1200, 700);
    Form->show();
    TFFileEditor& editor = OpenSong();
    QApplication::processEvents();
    auto symbol = [&]() -> TQVChord* {
        TQVMeasure* measure = editor.QVScore->GetPiece(0)->GetPart(0)->GetMeasure(0);
        for (int i = 0; i < measure->GetItemCount(); ++i)
            if (auto* chord = dynamic_cast<TQVChord*>(measure->GetItem(i)); chord && chord->ItemType() == itChordSymbol)
                return chord;
        return nullptr;
    };
    struct TLook {
        int OffsetY, PartOffsetY, FontSize;
        std::string Font;
        bool operator==(const TLook&) const = default;
    };
    auto look = [&] {
        TQVChord* chord = symbol();
        EXPECT_TRUE(chord);
        if (!chord) return TLook{};
        return TLook{chord->GetOffsetY(TQVViewStyle::vsComposition), chord->GetOffsetY(TQVViewStyle::vsPart),
                     chord->Data().U8(ChordRec::FontSize), chord->FontName};
    };
    Keys({Qt::Key_N});
    QApplication::processEvents();
    const TLook first = look();
    Keys({Qt::Key_I});
    QApplication::processEvents();
    const TLook second = look();
    Keys({Qt::Key_N});
    QApplication::processEvents();
    const TLook third = look();
    EXPECT_EQ(Symbol(editor), "E m");
    EXPECT_TRUE(first == second);
    EXPECT_TRUE(second == third);
    // Above the staff at the palette's level, in the insertion font (a
    // fresh style's chord element holds neither).
    EXPECT_EQ(first.OffsetY, Panel().Palette().GetInsertLevel());
    EXPECT_LT(first.OffsetY, 0);
    EXPECT_GT(first.FontSize, 0);
    EXPECT_FALSE(first.Font.empty());
    EXPECT_TRUE(SaveChordsGrab(*Form, "first-quick-symbol"));
}

TEST_F(ChordsProgramTest, TheDocumentsClickInsertsInMultipleInput) {
    MakeForm();
    TFFileEditor& editor = OpenSong();
    TFChords& palette = Panel().Palette();
    palette.SetMode(TQVChordMode::cmText);
    palette.Click("CBMultiply");
    palette.Click("CBQuick");
    ASSERT_FALSE(palette.QuickInput());
    palette.Click("CBChordSus4");
    // The windows carry a chord symbol prototype named by the palette.
    Form->RefreshActiveTool();
    EXPECT_EQ(editor.GetActiveWindow()->FToolTarget, 5);
    // The document's entry at the cursor reaches the palette.
    editor.InsertAtCursor(true, false, false, false);
    EXPECT_EQ(Symbol(editor), "C sus4");
    // The level the windows show is the palette's.
    Form->ChangeInsertLevel(280);
    EXPECT_EQ(palette.GetInsertLevel(), 280);
}

TEST_F(ChordsProgramTest, TheLibraryIsThereAfterARestart) {
    MakeForm();
    {
        TFChords& palette = Panel().Palette();
        auto entry = std::make_unique<TQVChordDescription>();
        ChordToTokens(std::vector<uint8_t>{3, 0, 0, 0x20, 0x12}, entry->Tokens);
        entry->Tokens.erase(entry->Tokens.begin());
        entry->FileName = "minor7";
        entry->SaveByName(palette.Library().Folders());
        palette.Library().AddLibraryChord(std::move(entry));
        palette.SetMode(TQVChordMode::cmText);
        ASSERT_EQ(palette.LibraryButtons().size(), 1u);
    }
    Form.reset();
    MakeForm();
    TFChords& palette = Panel().Palette();
    palette.SetMode(TQVChordMode::cmText);
    ASSERT_EQ(palette.LibraryButtons().size(), 1u);
    EXPECT_EQ(palette.LibraryButtons()[0]->Caption(), "Cm7");
}

TEST_F(ChordsProgramTest, PictureOfTheChordsTabOnTheMainForm) {
    MakeForm();
    Form->resize(1200, 700);
    Form->show();
    Form->PCTools->SetActivePage(Form->ToolSheet(tlChords));
    Panel().Palette().SetMode(TQVChordMode::cmText);
    QApplication::processEvents();
    // The palette shows on its tab, arranged in a row.
    EXPECT_TRUE(Panel().Palette().isVisible());
    EXPECT_FALSE(Panel().Palette().ColumnArrangement());
    EXPECT_TRUE(SaveChordsGrab(*Form->PCTools, "palette-on-main-form"));
}

// The mode chooser opened from the Chords tab gives the help bubble its
// topic beside it, and no help window comes up over the score; closed, the
// bubble goes back to the main form's topics.
TEST_F(ChordsProgramTest, TheModeChooserOpensNoHelpWindow) {
    MakeForm();
    Form->resize(1200, 700);
    Form->show();
    OpenSong();
    TFChords& palette = Panel().Palette();
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        palette.DropClick("CBChordMode");
        TFChooseChordMode* chooser = palette.ModeChooser();
        ASSERT_TRUE(chooser);
        QApplication::processEvents();
        EXPECT_TRUE(!Form->HelpViewer() || !Form->HelpViewer()->isVisible());
        EXPECT_EQ(Form->FHelperTopics, std::vector<std::string>{"ChordMode"});
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(chooser, &escape);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(palette.ModeChooser());
        ASSERT_FALSE(Form->FHelperTopics.empty());
        EXPECT_EQ(Form->FHelperTopics.front(), "Opened");
    }
}

TEST_F(ChordsProgramTest, TheFloatingPaletteKeepsItsRectangle) {
    TQVSettingsStore(IniFile().string()).WriteRegBool("FProgramModule", "ChordsAttached", false);
    TQVSettingsStore(IniFile().string()).WriteRegString("FChords", "Bounds", "-50,10,300,80");
    MakeForm();
    TQVChordsPanel& panel = Panel();
    EXPECT_FALSE(panel.Attached());
    // Its stored place, moved wholly onto the screen (as every floating
    // tool window is).
    EXPECT_EQ(panel.frameGeometry().left(), 0);
    EXPECT_EQ(panel.geometry().top(), 10);
    // Attach from the palette's own button.
    panel.Palette().Click("CBAttach");
    EXPECT_TRUE(panel.Attached());
}

TEST_F(ChordsProgramTest, TheProgramStartsWithTheChordsTab) {
    // The program itself, offscreen, in the test's folders: it makes its
    // main form with the Chords tab and keeps running (a failure at start
    // would end it).
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(QV_EDITOR_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    EXPECT_FALSE(program.waitForFinished(4000)) << program.readAllStandardError().toStdString();
    program.kill();
    program.waitForFinished(3000);
}

} // namespace
} // namespace qvtest
