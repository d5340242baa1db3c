// The style bar follows what the mouse selects in the score window of the
// real main form: each clicked text's size and style show in the bar, B
// restyles the selection at the first click, and new items keep the user's
// own style whatever selection the bar shows.
#include "tests/shell/writingfixture.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/settings/programsettings.h"
#include "editor/chords/forms/chordspalette.h"
#include "editor/shell/chordspanel.h"
#include "editor/shell/stylebar.h"
#include "layout/layoutrecords.h"
#include "model/chord.h"
#include "model/text.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>

namespace qvtest {
namespace {

class StyleBarSelectionTest : public MusicWritingTest {
protected:
    // A new score from the wizard with a title and a composer line.
    TFFileEditor& NewTitledScore() {
        return NewScore([](TFNewComposition& wizard) {
            wizard.MTitle->setPlainText("Sonatina");
            wizard.MComposer->setPlainText("A. Composer");
        });
    }
    TQVStyleBar& Bar() { return *Form->StyleBar(); }
    // The text of the first page whose first line is the given one.
    static TQVText* PageText(TQVScore& score, const std::string& line) {
        auto match = [&](TQVItem* item) -> TQVText* {
            auto* text = dynamic_cast<TQVText*>(item);
            return text && text->ItemType() == itText && !text->Lines.empty() && text->Lines.front() == line ? text
                                                                                                            : nullptr;
        };
        for (int i = 0; i < score.GetItemCount(); ++i)
            if (TQVText* text = match(score.GetItem(i))) return text;
        TQVPiece* piece = score.GetPiece(0);
        for (int c = 0; c < piece->GetColumnCount(); ++c)
            for (TQVItem* item : piece->GetColumn(c)->Items())
                if (TQVText* text = match(item)) return text;
        return nullptr;
    }
    static void Restyle(TQVText& text, float size, uint8_t flags) {
        text.SetFontSize(size);
        text.Data().SetU8(TextRec::FontStyle, static_cast<uint8_t>(flags | 16));
    }
    // A left click in the middle of where the text is drawn.
    void ClickText(TFFileEditor& editor, TQVText& text) {
        TQVWindow& window = *editor.QVWindow;
        TQVCalcItem* entry = editor.QVScore->FindCalcItem(&text, window.FCursorPage);
        ASSERT_NE(entry, nullptr) << text.Lines.front();
        const TQVPixelRect r = TQVWindow::NormalizeRect(window.CalcItemRect(*entry, entry->Rect, true));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                          QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        QApplication::processEvents();
    }
    // A left click in the middle of where a note or a text is drawn.
    void ClickItem(TFFileEditor& editor, TQVItem& item) {
        TQVWindow& window = *editor.QVWindow;
        TQVCalcItem* entry = editor.QVScore->FindCalcItem(&item, window.FCursorPage);
        ASSERT_NE(entry, nullptr);
        const TQVPixelRect r = TQVWindow::NormalizeRect(window.CalcItemRect(*entry, entry->Rect, true));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                          QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        QApplication::processEvents();
    }
    // A click on a check button of the bar, as the user gives it.
    void ClickBarButton(TECMenuItem& item) {
        const TECItemRect& r = item.ItemRect();
        QTest::mouseClick(Bar().MTSettings, Qt::LeftButton, Qt::NoModifier,
                          QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        QApplication::processEvents();
    }
    // A chord symbol entered with the Chords tab at the cursor, as its key
    // enters it; the symbol the score got.
    TQVChord* EnterChordSymbol(TQVScore& score) {
        Tab(tlChords);
        auto* chords = dynamic_cast<TQVChordsPanel*>(Form->ToolPanel(tlChords));
        if (!chords) return nullptr;
        std::vector<TQVChord*> before = ChordSymbols(score);
        chords->Palette().FormKeyDown(Qt::Key_N, Qt::NoModifier);
        for (TQVChord* chord : ChordSymbols(score))
            if (std::find(before.begin(), before.end(), chord) == before.end()) return chord;
        return nullptr;
    }
    static std::vector<TQVChord*> ChordSymbols(TQVScore& score) {
        std::vector<TQVChord*> found;
        TQVPiece* piece = score.GetPiece(0);
        for (int m = 0; m < piece->GetPart(0)->GetMeasureCount(); ++m)
            for (TQVItem* item : Measure(score, m)->Items())
                if (item->ItemType() == itChordSymbol) found.push_back(static_cast<TQVChord*>(item));
        for (int c = 0; c < piece->GetColumnCount(); ++c)
            for (TQVItem* item : piece->GetColumn(c)->Items())
                if (item->ItemType() == itChordSymbol) found.push_back(static_cast<TQVChord*>(item));
        return found;
    }
};

TEST_F(StyleBarSelectionTest, TheBarFollowsClickedTextsAndNewItemsKeepTheUsersStyle) {
    TFFileEditor& editor = NewTitledScore();
    TQVScore& score = *editor.QVScore;
    TQVWindow& window = *editor.QVWindow;
    TQVText* title = PageText(score, "Sonatina");
    TQVText* composer = PageText(score, "A. Composer");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(composer, nullptr);
    Restyle(*title, 24, 1);
    Restyle(*composer, 12, 0);
    score.Relayout(0, -1, -1);
    QApplication::processEvents();
    // The user's own style: 10 points, not bold. Chord symbols take the
    // insertion font rather than their style element's.
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 0, window.FCursorLine);
    window.ClearSelection(true);
    QApplication::processEvents();
    Form->Settings().SetUseFontStyle(false);
    Bar().SetFontSize(10);
    Bar().SetFontStyle(16);
    TQVChord* before = EnterChordSymbol(score);
    ASSERT_NE(before, nullptr);

    // Each click shows the clicked text's size and boldness.
    struct Shown {
        TQVText* Text;
        const char* Size;
        bool Bold;
    };
    for (const Shown& shown : {Shown{title, "24", true}, Shown{composer, "12", false}, Shown{title, "24", true}}) {
        ClickText(editor, *shown.Text);
        ASSERT_TRUE(window.CanCopy()) << shown.Text->Lines.front();
        EXPECT_EQ(Bar().EFontSize->text(), shown.Size) << shown.Text->Lines.front();
        EXPECT_EQ(Bar().MIBold->Checked(), shown.Bold) << shown.Text->Lines.front();
    }
    // The user's own style is kept for new items while a selection shows.
    EXPECT_EQ(Bar().InsertStyle().FontSize, 10);

    // B with the composer's line selected makes it bold at the first click.
    ClickText(editor, *composer);
    ASSERT_FALSE(Bar().MIBold->Checked());
    ClickBarButton(*Bar().MIBold);
    EXPECT_EQ(composer->Data().U8(TextRec::FontStyle) & 1, 1);
    EXPECT_TRUE(Bar().MIBold->Checked());
    EXPECT_EQ(title->Data().U8(TextRec::FontStyle) & 1, 1);

    // Nothing selected: the user's own size again.
    window.ClearSelection(true);
    QApplication::processEvents();
    EXPECT_EQ(Bar().EFontSize->text(), "10");
}

// The Chords tab in multiple input enters its chord with a click on a note.
// A chord symbol clicked on while the big bold title is selected (and shown
// in the bar) is entered, and takes the user's own style as the one entered
// with nothing selected, not the title's.
TEST_F(StyleBarSelectionTest, AChordSymbolClickedWhileATitleIsSelectedTakesTheUsersStyle) {
    TFFileEditor& editor = NewTitledScore();
    TQVScore& score = *editor.QVScore;
    TQVWindow& window = *editor.QVWindow;
    TQVText* title = PageText(score, "Sonatina");
    ASSERT_NE(title, nullptr);
    Restyle(*title, 24, 1);
    Tab(tlKeyboard);
    Type({Qt::Key_3, Qt::Key_H, Qt::Key_J});
    score.Relayout(0, -1, -1);
    QApplication::processEvents();
    const std::vector<TQVNote*> notes = Notes(Measure(score, 0));
    ASSERT_EQ(notes.size(), 2u);
    window.ClearSelection(true);
    QApplication::processEvents();
    Form->Settings().SetUseFontStyle(false);
    Bar().SetFontSize(10);
    Bar().SetFontStyle(16);

    Tab(tlChords);
    auto* chords = dynamic_cast<TQVChordsPanel*>(Form->ToolPanel(tlChords));
    ASSERT_NE(chords, nullptr);
    TFChords& palette = chords->Palette();
    if (palette.QuickInput()) ClickMiddle(*palette.Button("CBQuick"));
    ASSERT_FALSE(palette.QuickInput());
    // The chord chosen: its button leaves the point tool.
    ClickMiddle(*palette.Button("CBChordNote"));
    ASSERT_FALSE(palette.PointDown());
    auto enterOn = [&](TQVNote& note) -> TQVChord* {
        const std::vector<TQVChord*> before = ChordSymbols(score);
        ClickItem(editor, note);
        for (TQVChord* chord : ChordSymbols(score))
            if (std::find(before.begin(), before.end(), chord) == before.end()) return chord;
        return nullptr;
    };
    TQVChord* plain = enterOn(*notes[0]);
    ASSERT_NE(plain, nullptr) << "nothing selected";
    EXPECT_EQ(plain->Data().U8(ChordRec::FontSize), 10);
    EXPECT_EQ(plain->Data().U8(ChordRec::FontStyle) & 1, 0);

    // The title selected with the point tool, then the chord chosen again.
    ClickMiddle(*palette.Button("CBPoint"));
    ASSERT_TRUE(palette.PointDown());
    ClickItem(editor, *title);
    ASSERT_TRUE(window.CanCopy());
    ASSERT_EQ(Bar().EFontSize->text(), "24");
    ASSERT_TRUE(Bar().MIBold->Checked());
    ClickMiddle(*palette.Button("CBChordNote"));
    ASSERT_EQ(Bar().EFontSize->text(), "24") << "the title is still selected";
    TQVChord* withTitle = enterOn(*notes[1]);
    ASSERT_NE(withTitle, nullptr) << "the title selected";
    EXPECT_EQ(withTitle->Data().U8(ChordRec::FontSize), plain->Data().U8(ChordRec::FontSize));
    EXPECT_EQ(withTitle->Data().U8(ChordRec::FontStyle), plain->Data().U8(ChordRec::FontStyle));
    EXPECT_EQ(withTitle->FontName, plain->FontName);
    EXPECT_EQ(score.FDefaultFontSize, 10);

    // In quick input the chord key enters the chord at the cursor while the
    // title stays selected: that symbol takes the user's style too.
    ClickMiddle(*palette.Button("CBPoint"));
    ClickItem(editor, *title);
    ClickMiddle(*palette.Button("CBMultiply"));
    ASSERT_TRUE(palette.QuickInput());
    ASSERT_EQ(Bar().EFontSize->text(), "24");
    const size_t entered = ChordSymbols(score).size();
    Press(Qt::Key_N);
    const std::vector<TQVChord*> all = ChordSymbols(score);
    EXPECT_EQ(all.size(), entered + 1);
    for (TQVChord* chord : all) {
        EXPECT_EQ(chord->Data().U8(ChordRec::FontSize), plain->Data().U8(ChordRec::FontSize));
        EXPECT_EQ(chord->Data().U8(ChordRec::FontStyle), plain->Data().U8(ChordRec::FontStyle));
        EXPECT_EQ(chord->FontName, plain->FontName);
    }
    // The title keeps its own style.
    EXPECT_EQ(title->Data().U8(TextRec::FontStyle) & 1, 1);
    EXPECT_EQ(title->FontSize(), 24);
}

} // namespace
} // namespace qvtest
