// The Symbols tab on the real main form: the palette on its tab, the tool
// bridge arming the active document's windows, the main form's keys, the
// level, floating and docking again, and pictures of both places.
#include "tests/shell/shellfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/settings/settingsstore.h"
#include "editor/shell/symbolspanel.h"
#include "scorewindow/window.h"

#include <QDir>
#include <QScreen>

#include <algorithm>

namespace qvtest {
namespace {

class SymbolsPanelTest : public ShellFixture {
protected:
    qv::TQVSymbolsPanel& Panel(qv::TFProgramModule& form) {
        auto* panel = dynamic_cast<qv::TQVSymbolsPanel*>(form.ToolPanel(qv::tlSymbols));
        EXPECT_NE(panel, nullptr);
        return *panel;
    }
    static void SaveGrab(QWidget& widget, const std::string& name) {
        const QString dir = QString(QV_PAGES_DIR) + "/palettes";
        QDir().mkpath(dir);
        EXPECT_TRUE(widget.grab().toImage().save(dir + "/" + QString::fromStdString(name) + ".png"));
    }
};

TEST_F(SymbolsPanelTest, ThePaletteOnItsTabArmsTheActiveDocument) {
    qv::TFProgramModule& form = MakeForm();
    qv::TQVSymbolsPanel& panel = Panel(form);
    qv::TFFileEditor& editor = AddDocument("song.sfd", false);
    qv::TFSymbols& palette = panel.Palette();
    // Docked on its tab, the document forms read it as the active tool.
    ASSERT_TRUE(form.IsToolAttached(qv::tlSymbols));
    EXPECT_TRUE(palette.isVisibleTo(form.ToolSheet(qv::tlSymbols)));
    // To multiple input (the visible mode button's click), then a symbol.
    ASSERT_TRUE(palette.Quick());
    palette.Click("CBQuickSymbols");
    palette.Click("CBForte");
    EXPECT_EQ(form.FActiveToolSheet, form.ToolSheet(qv::tlSymbols));
    EXPECT_EQ(form.GetActiveTool(), &palette);
    EXPECT_FALSE(form.IsPointToolDown());
    qv::TQVWindow* window = editor.GetActiveWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->FToolTarget, 5);
    // The main form's keys reach the palette while it is the active tool.
    form.FormKeyDown(Qt::Key_T, Qt::NoModifier);
    EXPECT_EQ(palette.DownSymbol(), "CBTrill");
    form.FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(form.IsPointToolDown());
    EXPECT_EQ(window->FToolTarget, 0);
    // Point by the main form, the level from the ruler, the tutorial reset.
    palette.Click("CBBeginRepeat");
    form.SelectPointTool();
    EXPECT_EQ(palette.DownSymbol(), "");
    form.ChangeInsertLevel(-75);
    EXPECT_EQ(palette.Level(), -75);
    EXPECT_EQ(form.Store().ReadRegInteger("Symbols", "Level", 0), -75);
    form.ApplyInsertLevel();
    EXPECT_EQ(window->FInsertLevel, -75);
    ASSERT_TRUE(form.ResetPalettesHook);
    form.ResetPalettesHook();
    EXPECT_FALSE(palette.Quick());
}

TEST_F(SymbolsPanelTest, FloatingAndDockedAgain) {
    qv::TFProgramModule& form = MakeForm();
    form.resize(1280, 800);
    qv::TQVSymbolsPanel& panel = Panel(form);
    qv::TFSymbols& palette = panel.Palette();
    palette.Click("CBForte");
    form.show();
    form.PCTools->SetActivePage(form.ToolSheet(qv::tlSymbols));
    SaveGrab(*form.ToolSheet(qv::tlSymbols), "symbols-tab");

    form.SetToolAttached(qv::tlSymbols, false);
    EXPECT_FALSE(panel.isHidden());
    EXPECT_EQ(palette.window(), &panel);
    EXPECT_TRUE(palette.Button("CBAttach")->isVisibleTo(&palette));
    // The floating window takes the palette's row, as far as the screen
    // holds it with its frame.
    const int frameWidth = panel.frameGeometry().width() - panel.width();
    EXPECT_EQ(panel.width(), std::min({palette.PreferredSize().width(), form.width(),
                                       panel.screen()->availableGeometry().width() - frameWidth}));
    palette.Rotate();
    EXPECT_EQ(palette.ButtonAlign(), 1);
    EXPECT_GT(panel.height(), panel.width());
    SaveGrab(panel, "symbols-window");
    // The stored place is the floating window's.
    const std::string bounds = form.Store().ReadRegString("FSymbols", "Bounds", "");
    EXPECT_FALSE(bounds.empty());

    palette.Button("CBAttach")->Click();
    EXPECT_TRUE(form.IsToolAttached(qv::tlSymbols));
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(palette.window(), &form);
    EXPECT_FALSE(palette.PRotate->isVisibleTo(&palette));
    form.hide();
}

} // namespace
} // namespace qvtest
