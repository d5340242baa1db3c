// The notes palette on the real main form: the Notes tab, docked and
// floating, the main form's questions answered from it, and its tool over
// two open documents.
#include "tests/shell/documentfixture.h"
#include "tests/shell/shownform.h"

#include "controls/buttons/charbutton.h"
#include "controls/pages/pagecontrol.h"
#include "controls/scroll/scrollpanel.h"
#include "controls/settings/hotkeys.h"
#include "editor/document/fileeditor.h"
#include "editor/palettes/notes.h"
#include "editor/shell/notespanel.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <QTest>

namespace qvtest {
namespace {

using NotesPanelTest = DocumentFixture;

void Click(qv::TECCharButton* button) {
    ASSERT_NE(button, nullptr);
    button->SetDown(!button->Down());
    button->Click();
}

TEST_F(NotesPanelTest, TheNotesTabHoldsThePaletteAndAnswersTheMainForm) {
    auto& form = MakeForm();
    auto* panel = dynamic_cast<qv::TQVNotesPanel*>(form.ToolPanel(qv::tlNotes));
    ASSERT_NE(panel, nullptr);
    qv::TFNotes& notes = panel->Palette();
    EXPECT_EQ(form.NotesPalette(), &notes);
    EXPECT_EQ(panel->PaletteAccess(), &notes);
    EXPECT_TRUE(notes.CBPointNotes->Down());

    // A button of the palette makes Notes the active tool, also when
    // another tab is active.
    form.PCTools->SetActivePage(form.ToolSheet(qv::tlModify));
    Click(notes.CBNote4);
    EXPECT_EQ(form.GetActiveToolSheet(), form.ToolSheet(qv::tlNotes));
    EXPECT_EQ(form.GetActiveTool(), &notes);
    EXPECT_EQ(form.GetNoteDuration(), 128);
    EXPECT_FALSE(form.IsPointToolDown());
    // The note-value menu's choices; unknown durations do nothing.
    form.SetNoteDuration(1024);
    EXPECT_EQ(form.GetNoteDuration(), 128);
    form.SetNoteDuration(16);
    EXPECT_EQ(form.GetNoteDuration(), 16);
    EXPECT_TRUE(notes.CBNote32->Down());
    form.SelectPointTool();
    EXPECT_TRUE(form.IsPointToolDown());
    EXPECT_TRUE(notes.CBPointNotes->Down());
    // The hot keys name the note buttons.
    EXPECT_FALSE(notes.CBNote4->ExpandText().empty());
    // The tutorial's reset: multiple input, point mode.
    notes.CBMultiplyNotesClick(*notes.CBMultiplyNotes);
    ASSERT_TRUE(notes.QuickInput());
    ASSERT_TRUE(form.ResetPalettesHook);
    form.ResetPalettesHook();
    EXPECT_FALSE(notes.QuickInput());
}

TEST_F(NotesPanelTest, DockedAndFloatingTheButtonsFollowThePlace) {
    auto& form = MakeForm();
    ShowMainForm(form);
    auto* panel = dynamic_cast<qv::TQVNotesPanel*>(form.ToolPanel(qv::tlNotes));
    ASSERT_NE(panel, nullptr);
    qv::TFNotes& notes = panel->Palette();
    form.SetNotesAttached(true);
    EXPECT_TRUE(form.IsToolAttached(qv::tlNotes));
    EXPECT_TRUE(notes.FAttached);
    EXPECT_EQ(notes.ColumnLayout(), form.IsToolsVertical());
    EXPECT_FALSE(qv::TFNotes::Shown(notes.CBAttach));
    SaveShellGrab(form, "notes-docked");

    form.SetNotesAttached(false);
    EXPECT_FALSE(notes.FAttached);
    EXPECT_TRUE(qv::TFNotes::Shown(notes.CBAttach));
    EXPECT_LE(panel->width(), notes.FContentWidth);
    // Attach on the palette docks it again.
    notes.CBAttachClick(*notes.CBAttach);
    EXPECT_TRUE(form.IsToolAttached(qv::tlNotes));
}

// At a narrower main window the docked palette's row is wider than its
// room: no button lies under the Close, Window and Rotate column beside the
// tabs, the scroll arrow shows, and its clicks bring the last button into
// view.
TEST_F(NotesPanelTest, ANarrowWindowScrollsThePaletteClearOfTheToolButtons) {
    for (const bool ownStyle : {true, false}) {
        SCOPED_TRACE(ownStyle ? "own style" : "system style");
        Form.reset();
        auto& form = MakeForm();
        form.Settings().SetOwnInterface(ownStyle);
        ShowMainForm(form, 1100, 700);
        form.PCTools->SetActivePage(form.ToolSheet(qv::tlNotes));
        QApplication::processEvents();
        qv::TFNotes* notes = form.NotesPalette();
        ASSERT_NE(notes, nullptr);
        qv::TECScrollPanel* row = notes->SPNotes;
        const auto rightOf = [&](const QWidget* w) { return w->mapTo(form.PToolsClient, QPoint(w->width(), 0)).x(); };
        ASSERT_TRUE(form.PTools->isVisible());
        const int column = form.PTools->x();
        EXPECT_LE(rightOf(row), column);
        EXPECT_LE(rightOf(form.ToolSheet(qv::tlNotes)), column);
        ASSERT_GT(notes->CBStopped->x() + notes->CBStopped->width(), row->width()) << "the row is wider than its room";
        ASSERT_TRUE(row->ArrowShown(qv::TECArrowDirection::Right));
        for (int click = 0; click < 60 && row->ArrowShown(qv::TECArrowDirection::Right); ++click) {
            QWidget* arrow = row->Arrow(qv::TECArrowDirection::Right);
            QTest::mouseClick(arrow, Qt::LeftButton, Qt::NoModifier, arrow->rect().center());
        }
        EXPECT_LE(notes->CBStopped->x() + notes->CBStopped->width(), row->width());
        EXPECT_GE(notes->CBStopped->x(), 0);
    }
}

// Scrolled to its end in a narrow window, the row stays there when the tab
// is shown again, and follows the window when it is widened again: the freed room takes back the buttons scrolled out at
// the left, and once all of them fit the row is at its start, without
// arrows.
TEST_F(NotesPanelTest, AWidenedWindowScrollsTheRowBack) {
    auto& form = MakeForm();
    ShowMainForm(form, 1000, 700);
    form.PCTools->SetActivePage(form.ToolSheet(qv::tlNotes));
    QApplication::processEvents();
    qv::TFNotes* notes = form.NotesPalette();
    ASSERT_NE(notes, nullptr);
    qv::TECScrollPanel* row = notes->SPNotes;
    const int clefAtStart = notes->CBClef->x();
    const auto rightEnd = [&] { return notes->CBStopped->x() + notes->CBStopped->width(); };
    const int contentWidth = rightEnd() - notes->CBInserted->x();
    ASSERT_GT(rightEnd(), row->width()) << "the row is wider than its room";
    for (int click = 0; click < 80 && row->ArrowShown(qv::TECArrowDirection::Right); ++click) {
        QWidget* arrow = row->Arrow(qv::TECArrowDirection::Right);
        QTest::mouseClick(arrow, Qt::LeftButton, Qt::NoModifier, arrow->rect().center());
    }
    ASSERT_GT(row->HorzOffset(), 0);
    ASSERT_LT(notes->CBClef->x() + notes->CBClef->width(), 0) << "the clef button is scrolled out";
    // Another tab and back: the row is laid out again where it was scrolled to.
    const int endBefore = rightEnd();
    form.PCTools->SetActivePage(form.ToolSheet(qv::tlSymbols));
    QApplication::processEvents();
    form.PCTools->SetActivePage(form.ToolSheet(qv::tlNotes));
    QApplication::processEvents();
    EXPECT_EQ(rightEnd(), endBefore);
    EXPECT_FALSE(row->ArrowShown(qv::TECArrowDirection::Right));

    // A little wider: the row's end stays at its right edge.
    form.resize(form.width() + 60, form.height());
    QApplication::processEvents();
    ASSERT_GT(row->HorzOffset(), 0) << "the row still does not fit";
    EXPECT_GE(rightEnd(), row->width() - 1) << "no free room right of the row's end";
    EXPECT_TRUE(row->ArrowShown(qv::TECArrowDirection::Left));

    // Wide enough for all of it: back at the start, no arrows.
    form.resize(std::max(1900, form.width() + contentWidth), form.height());
    QApplication::processEvents();
    ASSERT_GE(row->width(), rightEnd() - notes->CBInserted->x()) << "the window is still too narrow";
    EXPECT_EQ(row->HorzOffset(), 0);
    EXPECT_EQ(notes->CBClef->x(), clefAtStart);
    EXPECT_TRUE(notes->CBClef->isVisible());
    EXPECT_FALSE(row->ArrowShown(qv::TECArrowDirection::Left));
    EXPECT_FALSE(row->ArrowShown(qv::TECArrowDirection::Right));
}

TEST_F(NotesPanelTest, TheToolArmsTheWindowsOfTheActiveDocument) {
    const std::string first = WriteScore("first.sfd");
    const std::string second = WriteScore("second.sfd");
    auto& form = MakeForm();
    form.MainTimer->stop();
    form.show();
    ASSERT_TRUE(form.OpenDocument(first, false));
    ASSERT_TRUE(form.OpenDocument(second, false));
    qv::TFFileEditor* editor = form.FActiveEditor;
    ASSERT_NE(editor, nullptr);
    qv::TFNotes* notes = form.NotesPalette();
    ASSERT_NE(notes, nullptr);
    Click(notes->CBNote8);
    qv::TQVWindow* window = editor->GetActiveWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->FToolTarget, 1);
    EXPECT_EQ(editor->PlaybackLaneDuration(), 64);
    // Quick input: the caret shows in the active document's windows.
    notes->CBMultiplyNotesClick(*notes->CBMultiplyNotes);
    EXPECT_TRUE(window->FQuickInput);
    EXPECT_EQ(window->FToolTarget, 0);
    notes->CBQuickNotesClick(*notes->CBQuickNotes);
    EXPECT_FALSE(window->FQuickInput);
}

// The note-value hot keys enter at the cursor line; Escape returns to
// point; the entry undoes like any edit.
TEST_F(NotesPanelTest, HotKeysEnterNotesAtTheCursorAndEscapeReturnsToPoint) {
    const std::string path = WriteScore("song.sfd");
    auto& form = MakeForm();
    form.MainTimer->stop();
    form.show();
    ASSERT_TRUE(form.OpenDocument(path, false));
    qv::TFFileEditor* editor = form.FActiveEditor;
    ASSERT_NE(editor, nullptr);
    qv::TQVWindow* window = editor->GetActiveWindow();
    ASSERT_NE(window, nullptr);
    form.SetActiveTool(form.ToolSheet(qv::tlNotes));
    qv::TFNotes* notes = form.NotesPalette();
    ASSERT_NE(notes, nullptr);
    // The quarter's hot key.
    const int key = qv::VirtualKeyToQtKey(form.GetHotKey("NOTE4")).key();
    ASSERT_TRUE(qv::NotesHotKeyDown(form, key, Qt::NoModifier));
    EXPECT_TRUE(notes->CBNote4->Down());
    EXPECT_EQ(form.GetNoteDuration(), 128);
    EXPECT_EQ(window->FCursorTick, 128);
    EXPECT_TRUE(editor->Modified);
    ASSERT_TRUE(qv::NotesHotKeyDown(form, key, Qt::NoModifier));
    EXPECT_EQ(window->FCursorTick, 256);
    // Ctrl with the digit is not a note.
    EXPECT_FALSE(qv::NotesHotKeyDown(form, key, Qt::ControlModifier));
    EXPECT_TRUE(qv::NotesHotKeyDown(form, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_TRUE(form.IsPointToolDown());
    EXPECT_EQ(window->FToolTarget, 0);
    EXPECT_FALSE(qv::NotesHotKeyDown(form, Qt::Key_Escape, Qt::NoModifier));
}

// The tempo button of the main form's palette shows the beat note, "="
// and the tempo: the tempo's digits are drawn within the button's face, left
// of its drop part (the face was too narrow for them).
TEST_F(NotesPanelTest, TheTempoButtonShowsItsTempo) {
    auto& form = MakeForm();
    qv::TFNotes* notes = form.NotesPalette();
    ASSERT_NE(notes, nullptr);
    const QImage face = notes->CBTempo->RenderFace();
    const int faceRight = face.width() - notes->CBTempo->DropWidth();
    // The digits stand right of the "=" (x + 10 on), inside the face.
    int ink = 0;
    for (int y = 4; y < face.height() - 4; ++y)
        for (int x = 14; x < faceRight - 2; ++x) ink += qGray(face.pixel(x, y)) < 110;
    EXPECT_GT(ink, 20) << "the tempo is drawn";
}

} // namespace
} // namespace qvtest
