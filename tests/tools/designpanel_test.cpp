// The Design tab on the real main form: the palette docked on its tab (in
// a row and in a column) and floating, the tool bridge arming the active
// document, the main form's keys, level, Point and reset; and the Design
// half of a session: a line, a text and a filled rectangle drawn on a
// two-page score, saved and read back object by object.
#include "tests/shell/shellfixture.h"
#include "tests/shell/shownform.h"
#include "tests/tools/designfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/pages/pagecontrol.h"
#include "controls/settings/settingsstore.h"
#include "editor/shell/designpanel.h"
#include "model/graphics.h"
#include "model/text.h"
#include "scorewindow/window.h"

#include <QTest>

namespace qvtest {
namespace {

class DesignPanelTest : public ShellFixture {
protected:
    qv::TQVDesignPanel& Panel(qv::TFProgramModule& form) {
        auto* panel = dynamic_cast<qv::TQVDesignPanel*>(form.ToolPanel(qv::tlDesign));
        EXPECT_NE(panel, nullptr);
        return *panel;
    }
};

TEST_F(DesignPanelTest, ThePaletteOnItsTabArmsTheActiveDocument) {
    qv::TFProgramModule& form = MakeForm();
    qv::TQVDesignPanel& panel = Panel(form);
    qv::TFFileEditor& editor = AddDocument("song.sfd", false);
    qv::TFDesign& palette = panel.Palette();
    ASSERT_TRUE(form.IsToolAttached(qv::tlDesign));
    EXPECT_TRUE(palette.isVisibleTo(form.ToolSheet(qv::tlDesign)));
    if (palette.Quick()) palette.Click("CBQuickDesign");
    palette.Click("CBRectangle");
    EXPECT_EQ(form.FActiveToolSheet, form.ToolSheet(qv::tlDesign));
    EXPECT_EQ(form.GetActiveTool(), &palette);
    EXPECT_FALSE(form.IsPointToolDown());
    qv::TQVWindow* window = editor.GetActiveWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->FToolTarget, palette.GetAttachToPage() ? 0 : 17);
    // The main form's keys reach the palette while it is the active tool.
    form.FormKeyDown(Qt::Key_L, Qt::NoModifier);
    EXPECT_EQ(palette.DownTool(), "CBLine");
    form.FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(form.IsPointToolDown());
    // Point by the main form, the level from the ruler, the tutorial reset.
    palette.Click("CBEllipse");
    form.SelectPointTool();
    EXPECT_EQ(palette.DownTool(), "");
    form.ChangeInsertLevel(-75);
    EXPECT_EQ(palette.Level(), -75);
    EXPECT_EQ(form.Store().ReadRegInteger("Design", "Level", 0), -75);
    form.ApplyInsertLevel();
    EXPECT_EQ(window->FInsertLevel, -75);
    ASSERT_TRUE(form.ResetPalettesHook);
    palette.Click("CBMultiplyDesign");
    form.ResetPalettesHook();
    EXPECT_FALSE(palette.Quick());
    // A locked document refuses a style click with the shell's message.
    editor.QVScore->SetProtected(true);
    AnswerBoxes({qv::mrOk});
    palette.Click("CBLineColor");
    EXPECT_EQ(BoxTexts.size(), 1u);
    editor.QVScore->SetProtected(false);
}

TEST_F(DesignPanelTest, DockedBothWaysFloatingAndDockedAgain) {
    qv::TFProgramModule& form = ShowMainForm(MakeForm(), 1280, 800);
    qv::TQVDesignPanel& panel = Panel(form);
    qv::TFDesign& palette = panel.Palette();
    form.PCTools->SetActivePage(form.ToolSheet(qv::tlDesign));
    QApplication::processEvents();
    EXPECT_TRUE(SaveDesignGrab(*form.ToolSheet(qv::tlDesign), "design-tab"));
    // In the column at the right, the pairs become rows.
    form.CBRotateClick();
    ASSERT_TRUE(form.IsToolsVertical());
    QApplication::processEvents();
    EXPECT_EQ(palette.Button("CBTitle")->y(), palette.Button("CBCopyright")->y());
    EXPECT_LT(palette.Button("CBTitle")->x(), palette.Button("CBCopyright")->x());
    EXPECT_GT(palette.Button("CBTitle")->y(), palette.Button("CBText")->y());
    EXPECT_TRUE(SaveDesignGrab(*form.ToolSheet(qv::tlDesign), "design-tab-vertical"));
    form.CBRotateClick();
    ASSERT_FALSE(form.IsToolsVertical());

    form.SetToolAttached(qv::tlDesign, false);
    QApplication::processEvents();
    EXPECT_FALSE(panel.isHidden());
    EXPECT_EQ(palette.window(), &panel);
    EXPECT_TRUE(palette.Button("CBAttach")->isVisibleTo(&palette));
    EXPECT_EQ(panel.width(), std::min(palette.PreferredSize().width(), form.width()));
    EXPECT_TRUE(SaveDesignGrab(panel, "design-window"));
    // A style popup opens under its button, showing the current value.
    palette.DropClick("CBPointStyles");
    ASSERT_NE(palette.Popup(), nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(palette.Popup()->isVisible());
    const QPoint below = palette.Button("CBPointStyles")->mapToGlobal(QPoint(0, palette.Button("CBPointStyles")->height()));
    EXPECT_GE(palette.Popup()->geometry().top(), below.y() - 1);
    EXPECT_TRUE(SaveDesignGrab(*palette.Popup(), "design-pointstyles-popup"));
    palette.Popup()->close();
    palette.Rotate();
    EXPECT_EQ(palette.ButtonAlign(), 1);
    EXPECT_EQ(form.Store().ReadRegInteger("FDesign", "ButtonAlign", 0), 1);
    EXPECT_GT(panel.height(), panel.width());
    QApplication::processEvents();
    EXPECT_TRUE(SaveDesignGrab(panel, "design-window-vertical"));
    EXPECT_FALSE(form.Store().ReadRegString("FDesign", "Bounds", "").empty());
    // Minimizing the floating palette docks it.
    panel.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_TRUE(form.IsToolAttached(qv::tlDesign));
    form.SetToolAttached(qv::tlDesign, false);
    palette.Button("CBAttach")->Click();
    EXPECT_TRUE(form.IsToolAttached(qv::tlDesign));
    EXPECT_TRUE(panel.isHidden());
    // Docked, Rotate does nothing.
    palette.Rotate();
    EXPECT_EQ(palette.ButtonAlign(), 1);
    form.hide();
}

TEST(DesignBounds, StoredRectanglesStayOnTheScreen) {
    const QRect designed(100, 100, 864, 59);
    const QSize screen(1920, 1080);
    struct Case {
        const char* Value;
        QRect Expected;
    };
    const Case cases[] = {
        {"-500,-50,400,80", QRect(-20, 0, 400, 80)},
        {"10,20,300,70", QRect(10, 20, 300, 70)},
        {"5000,5000,300,70", QRect(1890, 1050, 300, 70)},
        {"x,40,,", QRect(100, 40, 864, 59)},
        {"", designed},
        {"1,2,3,4,5", QRect(1, 2, 86, 32)},
    };
    for (const Case& c : cases) EXPECT_EQ(qv::ParseDesignBounds(c.Value, designed, screen), c.Expected) << c.Value;
}

// Drags with the left button in a score window.
void Drag(qv::TQVWindow& window, QPoint from, QPoint to) {
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(&window, (from + to) / 2);
    QTest::mouseMove(&window, to);
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, to);
    QApplication::processEvents();
}

// The page objects of a type, in list order.
std::vector<qv::TQVItem*> PageObjects(qv::TQVScore& score, int type) {
    std::vector<qv::TQVItem*> items;
    for (int i = 0; i < score.GetItemCount(); ++i)
        if (score.GetItem(i)->ItemType() == type) items.push_back(score.GetItem(i));
    return items;
}

TEST_F(DesignPanelTest, DrawnObjectsKeepThePaletteStylesThroughSaveAndReopen) {
    // The palette's styles before the form starts: red dashed lines of
    // width 3, green cross-hatched fills, attached to the page.
    {
        qv::TQVSettingsStore store(IniFile().string());
        store.WriteRegInteger("Design", "DesignRegime", 0);
        store.WriteRegBool("Design", "ToPage", true);
        store.WriteRegInteger("Design", "LineColor", 0x0000FF);
        store.WriteRegInteger("Design", "LineStyle", 1);
        store.WriteRegInteger("Design", "LineWidth", 3);
        store.WriteRegInteger("Design", "BrushColor", 0x00FF00);
        store.WriteRegInteger("Design", "BrushStyle", 6);
    }
    qv::TFProgramModule& form = ShowMainForm(MakeForm(), 1280, 900);
    const std::string path = FilePath("drawn.sfd").string();
    WriteTestScore(path, 80);
    ASSERT_TRUE(form.OpenDocument(path));
    qv::TFFileEditor* editor = form.ActiveEditor();
    ASSERT_NE(editor, nullptr);
    qv::TQVScore& score = *editor->QVScore;
    EXPECT_GE(editor->GetActiveWindow()->FPageCount, 2);
    qv::TFDesign& palette = Panel(form).Palette();
    form.PCTools->SetActivePage(form.ToolSheet(qv::tlDesign));
    QApplication::processEvents();
    qv::TQVWindow& window = *editor->GetActiveWindow();
    window.setFocus();

    // L and a drag: a line.
    form.FormKeyDown(Qt::Key_L, Qt::NoModifier);
    ASSERT_EQ(palette.DownTool(), "CBLine");
    Drag(window, {200, 160}, {360, 220});
    // T, a click and typing: a text.
    form.FormKeyDown(Qt::Key_T, Qt::NoModifier);
    ASSERT_EQ(palette.DownTool(), "CBText");
    Drag(window, {420, 180}, {420, 180});
    QTest::keyClicks(&window, "Dolce");
    // K while the text is edited is a letter of the text: the main form
    // leaves the key to the window, and the lyric tool stays up.
    EXPECT_FALSE(form.FormKeyDown(Qt::Key_K, Qt::NoModifier));
    QTest::keyClicks(&window, "k");
    EXPECT_FALSE(palette.Down("CBLyric"));
    QTest::keyClick(&window, Qt::Key_Escape);
    QApplication::processEvents();
    // R R and a drag: a filled rectangle.
    form.FormKeyDown(Qt::Key_R, Qt::NoModifier);
    form.FormKeyDown(Qt::Key_R, Qt::NoModifier);
    ASSERT_EQ(palette.DownTool(), "CBFillRectangle");
    Drag(window, {520, 150}, {640, 240});
    QApplication::processEvents();
    EXPECT_TRUE(SaveDesignGrab(window, "design-drawn-page"));

    const auto lines = PageObjects(score, qv::itLine);
    const auto rectangles = PageObjects(score, qv::itRectangle);
    const auto texts = PageObjects(score, qv::itText);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(rectangles.size(), 1u);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(lines[0]->Data().U8(qv::LineRec::Caps), 0);
    EXPECT_EQ(rectangles[0]->Data().U32(qv::RectRec::LineColor), 0x0000FFu);
    EXPECT_EQ(rectangles[0]->Data().U8(qv::RectRec::PenStyle), 1);
    EXPECT_EQ(rectangles[0]->Data().U32(qv::RectRec::FillColor), 0x00FF00u);
    EXPECT_EQ(rectangles[0]->Data().U8(qv::RectRec::BrushStyle), 6);
    auto* text = dynamic_cast<qv::TQVText*>(texts[0]);
    ASSERT_NE(text, nullptr);
    ASSERT_FALSE(text->Lines.empty());
    EXPECT_EQ(text->Lines[0], "Dolcek");

    // Save, read back: the same objects, byte for byte.
    ASSERT_TRUE(editor->Save());
    qv::TQVScore reopened;
    reopened.LoadFromFile(path);
    for (int type : {int(qv::itLine), int(qv::itRectangle), int(qv::itText)}) {
        SCOPED_TRACE(type);
        const auto before = PageObjects(score, type);
        const auto after = PageObjects(reopened, type);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(after[i]->Data() == before[i]->Data());
    }
    // The align buttons on the selected text: one step each.
    window.SelectAllObjects(true);
    for (const auto& [button, bits] : {std::pair{"CBAlignCenter", 16}, std::pair{"CBAlignRight", 32},
                                       std::pair{"CBAlignLeft", 0}}) {
        SCOPED_TRACE(button);
        const int steps = score.GetUndoCount();
        palette.Click(button);
        EXPECT_EQ(score.GetUndoCount(), steps + 1);
        EXPECT_EQ(PageObjects(score, qv::itText)[0]->Data().U8(qv::TextRec::DrawFlags) & 0x30, bits);
    }
    form.hide();
}

} // namespace
} // namespace qvtest
