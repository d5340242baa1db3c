// The tool panels: attaching and detaching, the Windows menu, the editors
// bar and the actions, the commands for all tools, the drag that floats a
// tool, and what a restart finds again.
#include "tests/shell/shellfixture.h"
#include "tests/shell/shownform.h"

#include "controls/buttons/charbutton.h"
#include "controls/common/toolwindows.h"
#include "editor/document/fileeditor.h"
#include "editor/document/lanes/hostforms.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/pages/pagecontrol.h"
#include "editor/palettes/notes.h"
#include "editor/shell/toolpanel.h"
#include "editor/shell/helpviewer.h"
#include "platform/audio/capturehost.h"

#include <QBoxLayout>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QToolButton>
#include <QWindow>
#include <QLayout>
#include <QMouseEvent>


#include <fstream>
#include <functional>
#include <sstream>

namespace qvtest {
namespace {

using qv::TQVTool;

// A panel that records the main form's calls.
class TRecordingPanel : public qv::TQVToolPanel {
public:
    TRecordingPanel(qv::TFProgramModule& owner, qv::TQVTool tool) : TQVToolPanel(owner, tool) {
        auto* label = new QLabel("recording panel", PClient);
        label->setObjectName("LRecording");
    }
    void ArrangeButtons(bool rescroll) override {
        ++Arranged;
        LastRescroll = rescroll;
    }
    int Arranged = 0;
    bool LastRescroll = false;
};

class ToolPanelsTest : public ShellFixture {
protected:
    std::string IniText() const {
        std::ifstream in(IniFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void WriteValues(std::initializer_list<std::pair<const char*, bool>> values) {
        qv::TQVSettingsStore store(IniFile().string());
        for (const auto& [name, value] : values) store.WriteRegBool("FProgramModule", name, value);
    }
    // A left-button press or release at a point of the widget.
    static void SendMouse(QWidget* widget, QEvent::Type type, QPoint at) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    static qv::TECMenuItem* MenuItem(qv::TFProgramModule& form, TQVTool tool) { return form.FToolMenuItems[tool]; }
    static qv::TECMenuItem* BarItem(qv::TFProgramModule& form, TQVTool tool) { return form.FToolBarItems[tool]; }
};

TEST_F(ToolPanelsTest, EveryToolHasItsSheetThePanelLessOnesHidden) {
    auto& form = MakeForm();
    ASSERT_EQ(form.PCTools->GetPageCount(), qv::QVToolCount);
    // Sheets in the tools' order ("ActiveTool" indexes them), linked both
    // ways with their panels.
    for (const qv::TQVToolInfo& info : qv::ToolInfos()) {
        qv::TECTabSheet* sheet = form.ToolSheet(info.Tool);
        EXPECT_EQ(sheet->objectName().toStdString(), std::string("TS") + info.Name);
        EXPECT_EQ(form.ToolOfSheet(sheet), info.Tool);
        if (qv::TQVToolPanel* panel = form.ToolPanel(info.Tool)) EXPECT_EQ(panel->Sheet(), sheet);
    }
    for (TQVTool tool : {qv::tlExpanded, qv::tlTerms, qv::tlIntervals, qv::tlGuitar, qv::tlKaraoke}) {
        EXPECT_EQ(form.ToolPanel(tool), nullptr) << tool;
        EXPECT_FALSE(form.ToolSheet(tool)->Visible()) << tool;
    }
    // The audio recorder has its panel, floating and closed by default.
    EXPECT_NE(form.ToolPanel(qv::tlExportWave), nullptr);
    EXPECT_FALSE(form.ToolSheet(qv::tlExportWave)->Visible());
    EXPECT_TRUE(form.ToolPanel(qv::tlExportWave)->isHidden());
    // Defaults: the palettes docked and shown, the recording panel floating
    // and closed; Notes is the active page; Symbols shows its stored level.
    for (TQVTool tool : {qv::tlNotes, qv::tlSymbols, qv::tlChords, qv::tlDesign, qv::tlPiano, qv::tlKeyboard,
                         qv::tlModify, qv::tlNavigator})
        EXPECT_TRUE(form.IsToolAttached(tool) && form.ToolSheet(tool)->Visible()) << tool;
    EXPECT_FALSE(form.IsToolAttached(qv::tlRecording));
    EXPECT_TRUE(form.ToolPanel(qv::tlRecording)->isHidden());
    EXPECT_EQ(form.PCTools->ActivePage(), form.ToolSheet(qv::tlNotes));
    EXPECT_EQ(form.FActiveToolSheet, form.ToolSheet(qv::tlNotes));
    EXPECT_EQ(form.ToolPanel(qv::tlSymbols)->GetLevel(), -140);
    // Design, Modify and Navigator are real panels, no placeholders; Design
    // starts with its arrow down.
    for (TQVTool tool : {qv::tlDesign, qv::tlModify, qv::tlNavigator})
        EXPECT_EQ(form.ToolPanel(tool)->PClient->findChild<QLabel*>("LName"), nullptr) << tool;
    EXPECT_TRUE(form.ToolPanel(qv::tlDesign)->HasPointTool());
    EXPECT_TRUE(form.ToolPanel(qv::tlDesign)->IsPointDown());
}

TEST_F(ToolPanelsTest, DetachingAndAttachingMovesTheClientPanelAndWritesOnlyChanges) {
    auto& form = MakeForm();
    auto* notes = new TRecordingPanel(form, qv::tlNotes);
    form.InstallToolPanel(qv::tlNotes, notes);
    qv::TECTabSheet* sheet = form.ToolSheet(qv::tlNotes);
    ASSERT_EQ(notes->PClient->parentWidget(), sheet);

    form.SetToolAttached(qv::tlNotes, false);
    EXPECT_FALSE(sheet->Visible());
    EXPECT_EQ(notes->PClient->parentWidget(), notes);
    EXPECT_NE(notes->findChild<QLabel*>("LRecording"), nullptr);
    EXPECT_FALSE(notes->isHidden());
    EXPECT_EQ(notes->windowState(), Qt::WindowNoState);
    EXPECT_TRUE(notes->windowFlags() & Qt::Tool);
    EXPECT_TRUE(notes->LastRescroll);
    EXPECT_FALSE(qv::TQVSettingsStore(IniFile().string()).ReadRegBool("FProgramModule", "NotesAttached", true));
    // The editors bar offers the tool whose tab is hidden.
    EXPECT_TRUE(BarItem(form, qv::tlNotes)->Visible());

    form.PCTools->SetActivePage(form.ToolSheet(qv::tlModify));
    form.SetToolAttached(qv::tlNotes, true);
    EXPECT_TRUE(notes->isHidden());
    EXPECT_EQ(notes->PClient->parentWidget(), sheet);
    EXPECT_TRUE(sheet->Visible());
    EXPECT_EQ(form.PCTools->ActivePage(), sheet);
    EXPECT_TRUE(qv::TQVSettingsStore(IniFile().string()).ReadRegBool("FProgramModule", "NotesAttached", false));

    // The current value again: nothing written, nothing moved.
    const std::string before = IniText();
    const int arranged = notes->Arranged;
    form.SetToolAttached(qv::tlNotes, true);
    form.SetToolAttached(qv::tlKaraoke, qv::ToolInfo(qv::tlKaraoke).AttachedDefault);
    form.SetToolAttached(99, false);
    EXPECT_EQ(IniText(), before);
    EXPECT_EQ(notes->Arranged, arranged);
}

TEST_F(ToolPanelsTest, WindowsMenuEditorsBarAndCommandsForAllTools) {
    auto& form = MakeForm();
    // Close all tools with every tool docked: only the editors bar changes.
    std::vector<bool> visible;
    for (int tool = 0; tool < qv::QVToolCount; ++tool) visible.push_back(form.ToolSheet(tool)->Visible());
    form.ACloseAllToolsExecute();
    for (int tool = 0; tool < qv::QVToolCount; ++tool) EXPECT_EQ(form.ToolSheet(tool)->Visible(), visible[tool]);
    EXPECT_FALSE(BarItem(form, qv::tlNotes)->Visible());

    // A closed tab gets its editors-bar button back; the button shows and
    // activates the tab and ticks the menu item.
    form.PCTools->SetActivePage(form.ToolSheet(qv::tlPiano));
    form.SBCloseToolClick();
    EXPECT_FALSE(form.ToolSheet(qv::tlPiano)->Visible());
    EXPECT_TRUE(BarItem(form, qv::tlPiano)->Visible());
    form.MIWindowMenuShow();
    EXPECT_FALSE(MenuItem(form, qv::tlPiano)->Checked());
    EXPECT_TRUE(MenuItem(form, qv::tlNotes)->Checked());
    BarItem(form, qv::tlPiano)->OnClick(BarItem(form, qv::tlPiano));
    EXPECT_TRUE(form.ToolSheet(qv::tlPiano)->Visible());
    EXPECT_EQ(form.PCTools->ActivePage(), form.ToolSheet(qv::tlPiano));
    EXPECT_TRUE(MenuItem(form, qv::tlPiano)->Checked());
    EXPECT_FALSE(BarItem(form, qv::tlPiano)->Visible());

    // The Windows menu item hides the tab when unticked.
    MenuItem(form, qv::tlDesign)->SetChecked(false);
    MenuItem(form, qv::tlDesign)->OnClick(MenuItem(form, qv::tlDesign));
    EXPECT_FALSE(form.ToolSheet(qv::tlDesign)->Visible());
    // Show all: every docked tool shown, the last of the list active.
    form.AShowAllToolsExecute();
    EXPECT_TRUE(form.ToolSheet(qv::tlDesign)->Visible());
    EXPECT_EQ(form.PCTools->ActivePage(), form.ToolSheet(qv::tlNavigator));

    // Alt+E: Expanded has no panel, nothing happens; Alt+M shows Modify.
    form.ToolSheet(qv::tlModify)->SetVisible(false);
    form.FToolActions[qv::tlExpanded]->trigger();
    EXPECT_FALSE(form.ToolSheet(qv::tlExpanded)->Visible());
    EXPECT_EQ(form.PCTools->ActivePage(), form.ToolSheet(qv::tlNavigator));
    EXPECT_EQ(form.FToolActions[qv::tlModify]->shortcut(), QKeySequence(Qt::ALT | Qt::Key_M));
    form.FToolActions[qv::tlModify]->trigger();
    EXPECT_TRUE(form.ToolSheet(qv::tlModify)->Visible());
    EXPECT_EQ(form.PCTools->ActivePage(), form.ToolSheet(qv::tlModify));

    // Window detaches the active tool; Attach all docks it again.
    form.SBUnttachToolClick();
    EXPECT_FALSE(form.IsToolAttached(qv::tlModify));
    EXPECT_FALSE(form.ToolPanel(qv::tlModify)->isHidden());
    // A floating tool's bar button toggles its window.
    BarItem(form, qv::tlModify)->OnClick(BarItem(form, qv::tlModify));
    EXPECT_TRUE(form.ToolPanel(qv::tlModify)->isHidden());
    EXPECT_FALSE(MenuItem(form, qv::tlModify)->Checked());
    form.AAttachAllToolsExecute();
    EXPECT_TRUE(form.IsToolAttached(qv::tlModify));
    EXPECT_TRUE(form.IsToolAttached(qv::tlRecording));
    // Playback is the last of them newly attached.
    EXPECT_TRUE(form.IsToolAttached(qv::tlPlaying));
    EXPECT_EQ(form.PCTools->ActivePage(), form.ToolSheet(qv::tlPlaying));
}

TEST_F(ToolPanelsTest, AFloatingToolIsRestoredFromTheStoredValues) {
    WriteValues({{"RecordingAttached", false}, {"RecordingVisible", true}, {"ChordsAttached", false},
                 {"ChordsVisible", false}, {"DesignVisible", false}});
    {
        qv::TQVSettingsStore store(IniFile().string());
        store.WriteRegInteger("FProgramModule", "ActiveTool", qv::tlKeyboard);
    }
    auto& form = MakeForm();
    qv::TQVToolPanel* recording = form.ToolPanel(qv::tlRecording);
    EXPECT_FALSE(recording->isHidden());
    EXPECT_EQ(recording->PClient->parentWidget(), recording);
    EXPECT_TRUE(form.ToolPanel(qv::tlChords)->isHidden());
    EXPECT_FALSE(form.ToolSheet(qv::tlChords)->Visible());
    EXPECT_FALSE(form.ToolSheet(qv::tlDesign)->Visible());
    EXPECT_EQ(form.PCTools->ActivePage(), form.ToolSheet(qv::tlKeyboard));
}

TEST_F(ToolPanelsTest, StateWrittenAtTheCloseIsFoundByTheNextStart) {
    {
        auto& form = MakeForm();
        form.SetToolAttached(qv::tlNotes, false);
        form.PCTools->SetActivePage(form.ToolSheet(qv::tlModify));
        form.PCTools->SetActivePage(form.ToolSheet(qv::tlPiano));
        form.SBCloseToolClick();
        form.PCTools->SetActivePage(form.ToolSheet(qv::tlModify));
        // The close writes them.
        ASSERT_TRUE(form.close());
        Form.reset();
    }
    qv::TQVSettingsStore store(IniFile().string());
    EXPECT_TRUE(store.ReadRegBool("FProgramModule", "NotesVisible", false));
    EXPECT_FALSE(store.ReadRegBool("FProgramModule", "PianoVisible", true));
    EXPECT_FALSE(store.ReadRegBool("FProgramModule", "PlayingVisible", true));
    EXPECT_FALSE(store.ValueExists("FProgramModule", "ExportWaveVisible"));
    EXPECT_EQ(store.ReadRegInteger("FProgramModule", "ActiveTool", -1), qv::tlModify);

    auto& form = MakeForm();
    EXPECT_FALSE(form.IsToolAttached(qv::tlNotes));
    EXPECT_FALSE(form.ToolPanel(qv::tlNotes)->isHidden());
    EXPECT_FALSE(form.ToolSheet(qv::tlPiano)->Visible());
    EXPECT_EQ(form.PCTools->ActivePage(), form.ToolSheet(qv::tlModify));
}

TEST_F(ToolPanelsTest, DraggingATabMoreThanFortyPixelsFloatsIt) {
    auto& form = MakeForm();
    ShowMainForm(form, 900, 600);
    qv::TECTabSheet* sheet = form.ToolSheet(qv::tlSymbols);
    form.PCTools->SetActivePage(sheet);
    const QPoint tab = form.PCTools->GetTabRect(sheet).center();
    ASSERT_EQ(form.PCTools->TabAt(tab.x(), tab.y()), sheet);
    const QPoint start = form.PCTools->mapToGlobal(tab);

    struct TCase {
        QPoint Offset;
        bool Floats;
    };
    for (const TCase& c : {TCase{QPoint(40, -40), false}, TCase{QPoint(0, -41), true}}) {
        SendMouse(form.PCTools, QEvent::MouseButtonPress, tab);
        EXPECT_EQ(form.FToolDragStart, start);
        SendMouse(form.PCTools, QEvent::MouseButtonRelease, tab + c.Offset);
        EXPECT_EQ(!form.IsToolAttached(qv::tlSymbols), c.Floats) << c.Offset.y();
    }
    qv::TQVToolPanel* panel = form.ToolPanel(qv::tlSymbols);
    EXPECT_FALSE(panel->isHidden());
    // Bottom-left at the drop point, as far as the screen lets the window
    // lie wholly on it.
    const QPoint drop = start + QPoint(0, -41);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(panel->frameGeometry()));
    EXPECT_EQ(panel->frameGeometry().left(), std::min(drop.x(), screen.right() + 1 - panel->frameGeometry().width()));
    EXPECT_EQ(panel->frameGeometry().bottom(), drop.y());
    // A tab without a panel, or a drag that ends on the spot, moves nothing.
    panel->FDragStart = drop;
    const int left = panel->frameGeometry().left();
    panel->FormEndDock(drop.x() + 10, drop.y());
    EXPECT_EQ(panel->frameGeometry().left(), left);
    // Its Attach button docks it again.
    auto* attach = panel->PClient->findChild<qv::TECCharButton*>("CBAttach");
    ASSERT_NE(attach, nullptr);
    EXPECT_FALSE(attach->isHidden());
    attach->Click();
    EXPECT_TRUE(form.IsToolAttached(qv::tlSymbols));
    EXPECT_TRUE(attach->isHidden());
}

TEST_F(ToolPanelsTest, TheAudioRecorderDocksAndMakesItsRecorderWhenFirstShown) {
    WriteValues({{"ExportWaveAttached", true}, {"ExportWaveVisible", true}});
    auto& form = MakeForm();
    auto* panel = dynamic_cast<qv::TQVExportWavePanel*>(form.ToolPanel(qv::tlExportWave));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(form.ToolSheet(qv::tlExportWave)->Visible());
    // Not shown yet: no recorder, no capture device asked.
    EXPECT_EQ(panel->Recorder(), nullptr);
    // Not among the tools the menu shows, and Close leaves it.
    EXPECT_FALSE(form.FToolMenuItems[qv::tlExportWave]->Visible());
    form.PCTools->SetActivePage(form.ToolSheet(qv::tlExportWave));
    form.SBCloseToolClick();
    EXPECT_TRUE(form.ToolSheet(qv::tlExportWave)->Visible());

    ASSERT_NE(panel->MakeRecorder(std::make_unique<qv::TQVFakeCaptureHost>()), nullptr);
    EXPECT_EQ(panel->PClient->layout()->count(), 1);
    auto* attach = panel->PClient->findChild<QPushButton*>("CBAttach");
    ASSERT_NE(attach, nullptr);
    // Its own Attach button goes through the main form; Window floats it.
    form.SBUnttachToolClick();
    EXPECT_FALSE(form.IsToolAttached(qv::tlExportWave));
    EXPECT_EQ(panel->PClient->parentWidget(), panel);
    attach->click();
    EXPECT_TRUE(form.IsToolAttached(qv::tlExportWave));
}

} // namespace
} // namespace qvtest

namespace qvtest {
namespace {

// The frame of a window in screen coordinates (the window itself where the
// platform adds none).
QRect FrameOf(const QWidget& window) { return window.frameGeometry(); }

// Every floating tool window opens by one rule: the playback panel on Play,
// the Record MIDI panel, a palette made floating by the Window button and a
// floating lane window open beside the score, inside the main window and
// clear of its menu and tool bars; a place of the user's stays.
TEST_F(ToolPanelsTest, FloatingWindowsOpenBesideTheScoreClearOfTheMenus) {
    WriteTestScore(FilePath("a.sfd"), 4);
    {
        qv::TQVSettingsStore store(IniFile().string());
        store.WriteRegString("FNavigator", "Bounds", "10,330,200,90");
    }
    auto& form = ShowMainForm(MakeForm(), 780, 580);
    ASSERT_TRUE(form.OpenDocument(FilePath("a.sfd").string(), false));
    QApplication::processEvents();
    qv::TQVToolWindowArea area;
    ASSERT_TRUE(form.ToolWindowArea(area));
    ASSERT_FALSE(area.Bars.isEmpty());
    const auto expectBeside = [&](const QWidget* window, const char* what) {
        ASSERT_TRUE(window && window->isVisible()) << what;
        const QRect frame = FrameOf(*window);
        EXPECT_FALSE(frame.intersects(area.Bars)) << what;
        EXPECT_TRUE(area.Free.contains(frame.topRight() + QPoint(0, 0)) || frame.width() >= area.Free.width())
            << what;
        EXPECT_GE(frame.top(), area.Free.top()) << what;
    };
    // Play: the floating playback panel.
    form.APlay->trigger();
    expectBeside(form.ToolPanel(qv::tlPlaying), "the playback panel");
    form.AStop->trigger();
    // Record MIDI's panel from the Windows menu's action (Alt+R).
    form.FToolActions[qv::tlRecording]->trigger();
    expectBeside(form.ToolPanel(qv::tlRecording), "the Record MIDI panel");
    form.ToolPanel(qv::tlRecording)->hide();
    // The Notes palette made floating by the Window button beside the tabs.
    form.PCTools->SetActivePage(form.ToolSheet(qv::tlNotes));
    form.SBUnttachToolClick();
    expectBeside(form.ToolPanel(qv::tlNotes), "the floating Notes palette");
    // Turned to a column by its Rotate button, it grows down to the
    // screen's foot, never up over the menus.
    qv::TFNotes* notes = form.NotesPalette();
    ASSERT_NE(notes, nullptr);
    // Every size it takes on the way counts: a window manager keeps a
    // window grown past the room below the bars on the screen by moving it
    // up over them.
    struct TTallest : QObject {
        int Height = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Resize)
                Height = std::max(Height, static_cast<QWidget*>(watched)->frameGeometry().height());
            return false;
        }
    } tallest;
    form.ToolPanel(qv::tlNotes)->installEventFilter(&tallest);
    // The main window as tall as the screen, as when maximized.
    form.resize(form.width(), form.screen()->availableGeometry().height());
    QApplication::processEvents();
    ASSERT_TRUE(form.ToolWindowArea(area));
    const QPointF middle(notes->CBRotate->width() / 2.0, notes->CBRotate->height() / 2.0);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, middle, notes->CBRotate->mapToGlobal(middle), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(notes->CBRotate, &click);
    }
    QApplication::processEvents();
    const QWidget* column = form.ToolPanel(qv::tlNotes);
    ASSERT_GT(column->height(), column->width()) << "turned to a column";
    EXPECT_FALSE(FrameOf(*column).intersects(area.Bars));
    EXPECT_TRUE(column->screen()->availableGeometry().contains(FrameOf(*column)));
    EXPECT_LE(tallest.Height, column->screen()->availableGeometry().bottom() - area.Bars.bottom());
    form.ToolPanel(qv::tlNotes)->removeEventFilter(&tallest);
    // A lane window floated by its Window button.
    qv::TFFileEditor& editor = *form.ActiveEditor();
    editor.ToggleVelocityLane();
    ASSERT_NE(editor.CBUnttachEditor, nullptr);
    editor.CBUnttachEditor->Click();
    const std::vector<qv::TQVLaneHostForm*> hosts = editor.LaneHosts();
    ASSERT_EQ(hosts.size(), 1u);
    expectBeside(hosts.front(), "the velocity lane's window");
    // A stored place of the user's stays.
    form.PCTools->SetActivePage(form.ToolSheet(qv::tlNavigator));
    form.SBUnttachToolClick();
    EXPECT_EQ(form.ToolPanel(qv::tlNavigator)->pos(), QPoint(10, 330));
}

// The metronome, the settings dialog and the help window open by the rule
// of the floating tool windows: clear of the main window's menu and tool
// bars, and where the user last put them.
TEST_F(ToolPanelsTest, MetronomeSettingsAndHelpOpenClearOfTheMenus) {
    auto& form = ShowMainForm(MakeForm(), 900, 620);
    qv::TQVToolWindowArea area;
    ASSERT_TRUE(form.ToolWindowArea(area));
    ASSERT_FALSE(area.Bars.isEmpty());
    QRect settingsFrame;
    form.ExecSettingsDialog = [&](QDialog& dialog) {
        dialog.show();
        QApplication::processEvents();
        settingsFrame = dialog.frameGeometry();
        dialog.move(area.Free.left() + 30, area.Free.top() + 40);
        return int(QDialog::Rejected);
    };
    const struct {
        const char* What;
        std::function<QWidget*()> Open;
        std::function<void()> Close;
    } windows[] = {
        {"the metronome",
         [&] {
             form.AMetronome->trigger();
             return form.FMetronome.data();
         },
         [&] { form.AMetronome->trigger(); }},
        {"the help window",
         [&] {
             form.AContents->trigger();
             return static_cast<QWidget*>(form.HelpViewer());
         },
         [&] { form.HelpViewer()->hide(); }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.What);
        QWidget* window = w.Open();
        ASSERT_TRUE(window && window->isVisible());
        QApplication::processEvents();
        EXPECT_FALSE(window->frameGeometry().intersects(area.Bars)) << window->frameGeometry().y();
        EXPECT_TRUE(area.Free.intersects(window->frameGeometry()));
        // Put elsewhere by the user, it comes back there.
        const QPoint put(area.Free.left() + 20, area.Free.top() + 30);
        window->move(put);
        w.Close();
        QApplication::processEvents();
        window = w.Open();
        ASSERT_TRUE(window && window->isVisible());
        EXPECT_EQ(window->pos(), put);
        w.Close();
    }
    // Service > Settings: the same, its place stored with the dialog. A
    // dialog taller than the room below the bars (a small screen) is as low
    // as the screen lets it be.
    const QRect screen = form.screen()->availableGeometry();
    const auto expectClear = [&] {
        if (settingsFrame.height() <= screen.bottom() - area.Bars.bottom())
            EXPECT_FALSE(settingsFrame.intersects(area.Bars)) << settingsFrame.y();
        else
            EXPECT_EQ(settingsFrame.bottom(), screen.bottom());
    };
    form.ASettings->trigger();
    ASSERT_FALSE(settingsFrame.isEmpty());
    expectClear();
    form.ASettings->trigger();
    expectClear();
    EXPECT_EQ(settingsFrame.left(), std::min(area.Free.left() + 30, screen.right() + 1 - settingsFrame.width()));
    if (settingsFrame.height() <= screen.bottom() - area.Bars.bottom())
        EXPECT_EQ(settingsFrame.top(), area.Free.top() + 40);
}

// A floated palette is a tool window of the main window (kept above it by
// the window manager), not a stay-on-top window: the quit question and the
// file dialogs come above it.
TEST_F(ToolPanelsTest, FloatingToolsStayAboveTheMainWindowNotAboveItsDialogs) {
    auto& form = ShowMainForm(MakeForm(), 900, 620);
    for (const qv::TQVTool tool : {qv::tlNotes, qv::tlSymbols, qv::tlDesign, qv::tlModify, qv::tlNavigator}) {
        SCOPED_TRACE(qv::ToolInfo(tool).Name);
        ASSERT_NE(form.ToolSheet(tool), nullptr);
        form.PCTools->SetActivePage(form.ToolSheet(tool));
        form.SBUnttachToolClick();
        QWidget* panel = form.ToolPanel(tool);
        ASSERT_TRUE(panel && panel->isWindow() && panel->isVisible());
        EXPECT_EQ(panel->windowType(), Qt::Tool);
        EXPECT_FALSE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
        ASSERT_NE(panel->windowHandle(), nullptr);
        EXPECT_EQ(panel->windowHandle()->transientParent(), form.windowHandle());
    }
}

} // namespace
} // namespace qvtest
