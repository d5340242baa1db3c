// A quick title (or a music character) put in with the Design tab on the
// real main form, typed and taken back step by step: at every step the
// systems in the window are those of the score alone (the file saved and
// opened again), and with every step taken back they are the systems the
// score had.
#include "tests/shell/writingfixture.h"

#include "controls/buttons/charbutton.h"
#include "editor/shell/designpanel.h"
#include "editor/tools/design.h"
#include "editor/tools/picturedialogs.h"
#include "layout/layoutrecords.h"
#include "model/columnlayout.h"
#include "scorewindow/drawpage.h"

#include <QTest>

#include <filesystem>
#include <sstream>

namespace qvtest {
namespace {

class TitleUndoTest : public MusicWritingTest {
protected:
    TFDesign& TitleUndoPalette() {
        auto* panel = dynamic_cast<TQVDesignPanel*>(Form->ToolPanel(tlDesign));
        if (!panel) throw std::runtime_error("no design panel");
        return panel->Palette();
    }
    // The measure number of the first measure of every system, page by
    // page ("1 10 22 | 40 58").
    static std::string TitleUndoSystems(const TQVScore& score) {
        std::ostringstream out;
        for (int p = 0; p < LaidOutPageCount(score); ++p) {
            const TQVCalcPage* page = LaidOutPage(score, p);
            if (p > 0) out << " |";
            for (int s = 0; page && s < page->SystemCount && s < static_cast<int>(page->Systems.size()); ++s) {
                const TQVCalcSystem& system = *page->Systems[s];
                out << " " << (system.ColumnCount > 0 && system.Columns[0] ? system.Columns[0]->MeasureNumber : 0);
            }
        }
        return out.str();
    }
    // The systems of the score as a file holds it: saved to a copy that is
    // opened beside it and closed again.
    std::string TitleUndoReopened(TQVScore& score) {
        TFFileEditor* editor = Form->ActiveEditor();
        const std::string copy = FilePath("title-undo-copy.sfd").string();
        score.SaveToFile(copy);
        if (!Form->OpenDocument(copy, false) || !Form->ActiveEditor() || Form->ActiveEditor() == editor)
            return "not opened";
        const std::string systems = TitleUndoSystems(*Form->ActiveEditor()->QVScore);
        Form->AClose->trigger();
        QApplication::processEvents();
        return Form->ActiveEditor() == editor ? systems : "not closed";
    }
    // A copy of the example score the first start shows, opened on the
    // main form with its window focused.
    TFFileEditor& TitleUndoOpenExample(const std::string& name) {
        const std::filesystem::path file = FilePath(name);
        std::filesystem::copy_file(std::filesystem::path(QV_PROGRAM_DIR) / "DemoFiles" / "Examples.ENU.sfd", file,
                                   std::filesystem::copy_options::overwrite_existing);
        if (!Form->OpenDocument(file.string(), false)) throw std::runtime_error("example not opened");
        TFFileEditor* editor = Form->ActiveEditor();
        if (!editor || !editor->QVScore || !editor->QVWindow) throw std::runtime_error("no example window");
        QApplication::setActiveWindow(Form.get());
        editor->QVWindow->setFocus();
        return *editor;
    }
    // The systems of the score laid out afresh from its first page.
    static std::string TitleUndoFresh(TQVScore& score) {
        score.Relayout(0, -1, -1);
        return TitleUndoSystems(score);
    }
};

// The example score the first start shows (systems at measures 1, 10, 22,
// 40 and 58), with the caret in its first measure and in an empty measure
// of a later system: there the title's measure column lengthens the piece
// up to it, which moves the later systems, until Undo takes the title away.
TEST_F(TitleUndoTest, AQuickTitleTypedAndTakenBackLeavesTheSystemsOfTheScore) {
    MakeCommandForm();
    Form->resize(1280, 800);
    Form->show();
    struct TCase {
        const char* Name;
        int Measure;
    };
    for (const TCase c : {TCase{"caret in the first measure", 0}, TCase{"caret in measure 47", 46}}) {
        SCOPED_TRACE(c.Name);
        TFFileEditor* editor = &TitleUndoOpenExample("example-" + std::to_string(c.Measure) + ".sfd");
        TQVScore& score = *editor->QVScore;
        TQVWindow& window = *editor->QVWindow;
        QApplication::processEvents();
        const std::string before = TitleUndoSystems(score);
        ASSERT_EQ(before, " 1 10 22 40 58");
        window.SetCursorPosition(0, 0, 0, c.Measure, 0, 0, 0, window.FCursorLine);
        QApplication::processEvents();

        // The Title button in quick input puts the title at the caret and
        // starts its editing; the keys type its text, Escape ends it.
        Tab(tlDesign);
        TFDesign& palette = TitleUndoPalette();
        ASSERT_TRUE(palette.Quick());
        const int steps = score.GetUndoCount();
        ClickMiddle(*palette.Button("CBTitle"));
        QApplication::processEvents();
        for (const int key : {Qt::Key_O, Qt::Key_D, Qt::Key_E}) QTest::keyClick(QApplication::focusWidget(), key);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
        ASSERT_GT(score.GetUndoCount(), steps);
        if (c.Measure > 0) EXPECT_NE(TitleUndoSystems(score), before) << "the piece now reaches the title";
        EXPECT_EQ(TitleUndoSystems(score), TitleUndoReopened(score)) << "with the title";

        while (score.GetUndoCount() > steps) {
            SCOPED_TRACE("undo, " + std::to_string(score.GetUndoCount() - steps) + " steps left");
            Form->AUndo->trigger();
            QApplication::processEvents();
            EXPECT_EQ(TitleUndoSystems(score), TitleUndoReopened(score));
        }
        EXPECT_EQ(TitleUndoSystems(score), before) << "every step taken back";
        Form->ASave->trigger();
        Form->AClose->trigger();
        QApplication::processEvents();
        ASSERT_NE(Form->ActiveEditor(), editor) << "closed";
    }
}

// The example score on three pages, with the caret in an empty measure of
// the third page, after the end of the piece: an entry there makes the
// measures up to it, and those standing on the first two pages as empty
// ones turn into the piece's own. Right after the entry every page has the
// systems of the score laid out afresh from its first page, not only the
// caret's page and the ones after it; with the steps taken back, those it
// had before.
TEST_F(TitleUndoTest, AnEntryPastTheEndOfThePieceOnTheThirdPageLaysOutTheEarlierPagesAgain) {
    MakeCommandForm();
    Form->resize(1280, 800);
    Form->show();
    enum class TEntry { Title, Segno };
    struct TCase {
        const char* Name;
        TEntry Entry;
    };
    for (const TCase c : {TCase{"quick title", TEntry::Title}, TCase{"segno with the Char tool", TEntry::Segno}}) {
        SCOPED_TRACE(c.Name);
        TFFileEditor* editor = &TitleUndoOpenExample(std::string("example-page3-") +
                                                     (c.Entry == TEntry::Title ? "title" : "segno") + ".sfd");
        TQVScore& score = *editor->QVScore;
        TQVWindow& window = *editor->QVWindow;
        score.SetPageCount(3);
        QApplication::processEvents();
        ASSERT_EQ(LaidOutPageCount(score), 3);
        const std::string before = TitleUndoSystems(score);
        ASSERT_EQ(before, TitleUndoFresh(score));

        // The caret three measures into the third page, well after the last
        // measure of the piece, which ends on the first page.
        const TQVCalcPage* third = LaidOutPage(score, 2);
        ASSERT_TRUE(third && third->SystemCount > 0 && third->Systems[0]->ColumnCount > 3);
        const int measure = third->Systems[0]->FirstColumn + 3;
        TQVPiece& piece = *score.GetPiece(0);
        ASSERT_LT(piece.GetColumnCount(), LaidOutPage(score, 1)->FirstColumn);
        ASSERT_LT(piece.GetPart(0)->GetMeasureCount(), LaidOutPage(score, 1)->FirstColumn);
        window.SetCursorPosition(2, 0, 0, measure, 0, 0, 0, window.FCursorLine);
        QApplication::processEvents();
        ASSERT_EQ(window.FCursorPage, 2);

        Tab(tlDesign);
        TFDesign& palette = TitleUndoPalette();
        ASSERT_TRUE(palette.Quick());
        const int steps = score.GetUndoCount();
        if (c.Entry == TEntry::Title) {
            ClickMiddle(*palette.Button("CBTitle"));
            QApplication::processEvents();
            for (const int key : {Qt::Key_O, Qt::Key_D, Qt::Key_E}) QTest::keyClick(QApplication::focusWidget(), key);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            // The Char tool armed, then a click into the empty measure; the
            // character dialog answered with the segno.
            ClickMiddle(*palette.Button("CBChar"));
            ASSERT_TRUE(palette.Down("CBChar"));
            const QPoint at = window.GetNotePoint(0, 0, 0, measure, 0, 4, -1);
            ASSERT_TRUE(window.rect().contains(at)) << at.x() << ", " << at.y();
            // The dialog is asked for at the press and again at the release
            // of the click when the answer comes at once: the second one is
            // cancelled, as the user's release never reaches the window
            // behind a modal dialog.
            int asked = 0;
            TExecAnswer answer([&](QDialog& dialog) {
                auto* chars = dynamic_cast<TFCharProperties*>(&dialog);
                if (!chars || !chars->Button("CBSegno") || asked++ > 0) return int(QDialog::Rejected);
                QTest::mouseClick(chars->Button("CBSegno"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
                return chars->GetChar() == 120 ? int(QDialog::Accepted) : int(QDialog::Rejected);
            });
            QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, at);
            EXPECT_GE(asked, 1);
        }
        QApplication::processEvents();
        ASSERT_GT(score.GetUndoCount(), steps);
        EXPECT_GT(std::max(piece.GetColumnCount(), piece.GetPart(0)->GetMeasureCount()), measure)
            << "the piece reaches the entry";
        const std::string entered = TitleUndoSystems(score);
        EXPECT_NE(entered, before) << "the measures made are the piece's";
        EXPECT_EQ(entered, TitleUndoFresh(score)) << "with the entry";

        while (score.GetUndoCount() > steps) {
            Form->AUndo->trigger();
            QApplication::processEvents();
        }
        EXPECT_EQ(TitleUndoSystems(score), before) << "every step taken back";
        Form->ASave->trigger();
        Form->AClose->trigger();
        QApplication::processEvents();
        ASSERT_NE(Form->ActiveEditor(), editor) << "closed";
    }
}

} // namespace
} // namespace qvtest
