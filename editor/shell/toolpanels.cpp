// The tool panels: their tab sheets, attaching and detaching, showing and
// closing them, the commands for all tools, and the drag of a tool's tab
// that makes it float.
#include "editor/shell/programmodule.h"

#include "controls/language/language.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "controls/pages/pagecontrol.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/playingpanel.h"
#include "editor/shell/chordspanel.h"
#include "editor/shell/palettepanels.h"
#include "editor/shell/toolpanel.h"
#include "scorewindow/window.h"

#include <QFontMetrics>
#include <QKeySequence>
#include <QLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <initializer_list>

namespace qv {

namespace {

constexpr const char* Section = "FProgramModule";

// ValueName(tlNotes, "Attached") gives "NotesAttached". ToolInfo throws for a number outside the
// table, so callers pass valid tools only.
std::string ValueName(int tool, const char* suffix) { return std::string(ToolInfo(tool).Name) + suffix; }

// The tools the commands for all tools run over, in their order.
constexpr TQVTool AllToolsOrder[] = {tlNotes,  tlSymbols, tlExpanded, tlTerms,     tlChords,
                                     tlIntervals, tlDesign, tlPiano,  tlGuitar,    tlModify,
                                     tlRecording, tlKeyboard, tlPlaying, tlNavigator};
// Leaves out tlPlaying and tlRecording, which "Close all" and "Attach all" do cover. tlExportWave
// and tlKaraoke are in neither list.
constexpr TQVTool ShowAllOrder[] = {tlNotes, tlSymbols, tlExpanded, tlTerms,   tlChords,   tlIntervals,
                                    tlDesign, tlPiano,  tlGuitar,   tlModify,  tlKeyboard, tlNavigator};
// The editors bar shows the button of these tools while their tab is hidden
// (a tool without a panel has none); the buttons of the tools in the second
// list stay hidden.
constexpr TQVTool BarButtonTools[] = {tlNotes,  tlSymbols,   tlDesign,  tlPiano,    tlKeyboard,
                                      tlModify, tlNavigator, tlPlaying, tlRecording};
constexpr TQVTool HiddenBarButtonTools[] = {tlChords, tlExpanded, tlTerms, tlIntervals, tlGuitar};
// Tools whose panel may be gone while the main form shuts down.
bool IsRecordingPanel(int tool) {
    return tool == tlPlaying || tool == tlRecording || tool == tlExportWave || tool == tlKaraoke;
}

// Guards the arrays indexed by tool: callers may hold -1, the answer for "no tool".
bool ValidTool(int tool) { return tool >= 0 && tool < QVToolCount; }

// A panel form counts as shown unless it was hidden or closed (its own
// window, independent of the main window's state).
bool FormShown(const QWidget* form) { return form && !form->isHidden(); }

void FocusForm(QWidget* form) {
    form->raise();
    form->activateWindow();
    form->setFocus();
}

} // namespace

// The drag of a tool's tab: where it started, and its end handed to the
// tool (PCTools' mouse-down and mouse-up, before the page control's own).
class TQVToolDragFilter : public QObject {
public:
    explicit TQVToolDragFilter(TFProgramModule& form) : QObject(&form), FForm(form) {}

protected:
    // Returns false on every path, so the page control still gets the press and release and can
    // switch tabs.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != FForm.PCTools) return false;
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        // Qt does not support exceptions leaving an event handler, so errors end here in a message
        // box.
        try {
            const QPoint global = mouse->globalPosition().toPoint();
            if (event->type() == QEvent::MouseButtonPress) {
                const QPoint at = mouse->position().toPoint();
                TECTabSheet* sheet = FForm.PCTools->TabAt(at.x(), at.y());
                FForm.FToolDragStart = global;
                // -1 when the press hit no tab, or a tab without a panel; the release then finds
                // no panel and does nothing.
                FForm.FToolDragTool = FForm.PanelOfSheet(sheet) ? FForm.ToolOfSheet(sheet) : -1;
            } else {
                const int tool = FForm.FToolDragTool;
                // Cleared before the drop is handled, so a later release without its own press, or
                // one after an exception, cannot repeat the drag.
                FForm.FToolDragTool = -1;
                if (TQVToolPanel* panel = FForm.ToolPanel(tool); panel && FForm.IsToolAttached(tool)) {
                    panel->FDragStart = FForm.FToolDragStart;
                    // With the base class's limit of 40 pixels, a press at (500, 300) released at
                    // (540, 260) leaves the tool docked; a release at x = 541 makes it float.
                    panel->FormEndDock(global.x(), global.y());
                }
            }
        } catch (const std::exception& error) {
            ShowMessageBlock(LanguageString("FProgramModule", 13), error.what(), 0, mbOk);
        }
        return false;
    }

private:
    TFProgramModule& FForm;
};

void TFProgramModule::InstallToolDrag() {
    if (PCTools) PCTools->installEventFilter(new TQVToolDragFilter(*this));
}

// --- accessors ---------------------------------------------------------------------------------

TECTabSheet* TFProgramModule::ToolSheet(int tool) const {
    // Bounded by the pages that exist, not by QVToolCount, so a lookup before the sheets are made
    // gives null.
    if (!PCTools || tool < 0 || tool >= PCTools->GetPageCount()) return nullptr;
    return PCTools->GetPage(tool);
}

// The panel is not stored by tool but in its sheet's Data, so a tool without a sheet has no panel
// either.
TQVToolPanel* TFProgramModule::ToolPanel(int tool) const {
    TECTabSheet* sheet = ToolSheet(tool);
    return sheet ? dynamic_cast<TQVToolPanel*>(sheet->Data()) : nullptr;
}

int TFProgramModule::ToolOfSheet(const TECTabSheet* sheet) const {
    if (!PCTools || !sheet) return -1;
    // A page's index is its tool number. This holds only while the sheets stay in the order of
    // ToolInfos.
    return PCTools->IndexOfPage(sheet);
}

TQVToolPanel* TFProgramModule::PanelOfSheet(const TECTabSheet* sheet) const {
    return sheet ? dynamic_cast<TQVToolPanel*>(sheet->Data()) : nullptr;
}

TQVToolPanel* TFProgramModule::ActiveToolPanel() { return PanelOfSheet(FActiveToolSheet); }

bool TFProgramModule::IsToolAttached(int tool) const {
    return ValidTool(tool) && FToolAttached[static_cast<size_t>(tool)];
}

// A visible tab is enough. Otherwise the tool must be floating with its form not hidden; an
// attached tool whose tab is closed counts as not shown.
bool TFProgramModule::IsToolShown(int tool) const {
    const TECTabSheet* sheet = ToolSheet(tool);
    if (sheet && sheet->Visible()) return true;
    const TQVToolPanel* panel = ToolPanel(tool);
    return panel && !IsToolAttached(tool) && FormShown(panel);
}

// --- creation ----------------------------------------------------------------------------------

void TFProgramModule::CreateToolPanels() {
    if (!PCTools) return;
    // Every InstallToolPanel below ends in UpdateToolMenuItems, which returns at once while this
    // is set. The single update after the loading replaces them.
    FToolsLoading = true;
    try {
        // All sheets are made before the first panel, because InstallToolPanel looks its sheet up
        // by index. The attached flags must be read here too, since ApplyToolAttached places each
        // panel by them.
        for (const TQVToolInfo& info : ToolInfos()) {
            auto* sheet = new TECTabSheet(PCTools);
            sheet->setObjectName(QStringLiteral("TS") + QString::fromLatin1(info.Name));
            sheet->SetCaption(QString::fromLatin1(info.Caption));
            sheet->SetHint(QString::fromLatin1(info.Caption));
            auto* layout = new QVBoxLayout(sheet);
            layout->setContentsMargins(0, 0, 0, 0);
            FToolAttached[static_cast<size_t>(info.Tool)] =
                FStore.ReadRegBool(Section, ValueName(info.Tool, "Attached"), info.AttachedDefault);
        }
        // The tools with a panel, in the order they are made; the others'
        // sheets stay hidden.
        for (const TQVToolInfo& info : ToolInfos()) ToolSheet(info.Tool)->SetVisible(false);
        InstallToolPanel(tlNotes, MakeNotesPanel(*this));
        InstallToolPanel(tlSymbols, MakeSymbolsPanel(*this));
        InstallToolPanel(tlRecording, MakeRecordingPanel(*this));
        InstallToolPanel(tlChords, new TQVChordsPanel(*this));
        InstallToolPanel(tlDesign, MakeDesignPanel(*this));
        InstallToolPanel(tlPiano, MakePianoPanel(*this));
        InstallToolPanel(tlKeyboard, MakeKeyboardPanel(*this));
        InstallToolPanel(tlModify, MakeModifyPanel(*this));
        InstallToolPanel(tlNavigator, MakeNavigatorPanel(*this));
        // The playback panel, bound to playback's hooks.
        auto* playing = new TFPlaying(*this);
        InstallToolPanel(tlPlaying, playing);
        ConnectPlayingPanel(*this, *playing);
        InstallToolPanel(tlExportWave, new TQVExportWavePanel(*this));
        // Chosen last, because installing an attached panel makes its page the active one. A
        // stored number without a sheet, such as 20, or one whose tab is hidden falls back to page
        // 0.
        const int active = FStore.ReadRegInteger(Section, "ActiveTool", 0);
        TECTabSheet* sheet = ToolSheet(active);
        PCTools->SetActivePage(sheet && sheet->Visible() ? sheet : ToolSheet(0));
    } catch (...) {
        // A tool that could not be made stays absent; the program starts.
    }
    // Stands after the try block so that it also runs after an exception; left set, it would block
    // every later menu update.
    FToolsLoading = false;
    UpdateToolMenuItems();
    PCToolsPageChange();
}

// Takes ownership of the panel: without a sheet to hold it, it is deleted here. A null panel
// removes the tool and hides its tab.
void TFProgramModule::InstallToolPanel(int tool, TQVToolPanel* panel) {
    TECTabSheet* sheet = ToolSheet(tool);
    if (!sheet) {
        delete panel;
        return;
    }
    TQVToolPanel* old = PanelOfSheet(sheet);
    // The new panel is stored before the old one is deleted, so lookups by sheet never return the
    // panel being destroyed. Installing the same panel again deletes nothing.
    sheet->SetData(panel);
    if (old && old != panel) delete old;
    if (!panel) {
        sheet->SetVisible(false);
        return;
    }
    panel->SetSheet(sheet);
    ApplyToolAttached(tool, true);
}

// --- placement ---------------------------------------------------------------------------------

void TFProgramModule::SetToolAttached(int tool, bool value) {
    // No change means no work: attaching a tool that is already attached does not bring back its
    // closed tab.
    if (!ValidTool(tool) || FToolAttached[static_cast<size_t>(tool)] == value) return;
    FToolAttached[static_cast<size_t>(tool)] = value;
    // Stored at once, not at shutdown. Flag and setting change even for a tool without a panel,
    // for which ApplyToolAttached does nothing.
    FStore.WriteRegBool(Section, ValueName(tool, "Attached"), value);
    ApplyToolAttached(tool, false);
}

// Moves the client panel between the tab sheet and the floating form to match the attached flag.
// With fromSettings the stored visibility decides whether the tool shows; without it the tool is
// shown, since the user has just moved it.
void TFProgramModule::ApplyToolAttached(int tool, bool fromSettings) {
    TQVToolPanel* panel = ToolPanel(tool);
    TECTabSheet* sheet = ToolSheet(tool);
    if (!panel || !sheet) return;
    const TQVToolInfo& info = ToolInfo(tool);
    const bool attached = IsToolAttached(tool);
    sheet->SetVisible(attached);
    if (attached) {
        panel->hide();
        // Adding the client to the sheet's layout makes the sheet its parent. Qt hides a widget
        // when its parent changes, hence the show() that follows; the floating branch works the
        // same way.
        sheet->layout()->addWidget(panel->PClient);
        panel->PClient->show();
        panel->ArrangeButtons(tool == tlNotes || tool == tlSymbols);
        PCTools->SetActivePage(sheet);
        // Comes after the page was shown and made active, so a tool closed in the last session is
        // placed fully and then hidden again.
        if (fromSettings) sheet->SetVisible(FStore.ReadRegBool(Section, ValueName(tool, "Visible"), info.VisibleDefault));
    } else {
        // During shutdown a recording tool stops here, with its tab hidden, before its client is
        // touched.
        if (IsRecordingPanel(tool) && FDestroying) return;
        panel->layout()->addWidget(panel->PClient);
        panel->PClient->show();
        // Clears a minimized or maximized state, so the form appears as a normal window.
        panel->setWindowState(Qt::WindowNoState);
        panel->ArrangeButtons(tool == tlNotes || tool == tlSymbols);
        if (fromSettings)
            panel->setVisible(FStore.ReadRegBool(Section, ValueName(tool, "Visible"), info.VisibleDefault));
        else
            panel->show();
    }
    // The editors bar offers the tools whose tab is hidden now.
    UpdateToolMenuItems();
}

// --- showing and hiding ------------------------------------------------------------------------

void TFProgramModule::ToolMenuClick(int tool) {
    TQVToolPanel* panel = ToolPanel(tool);
    TECMenuItem* item = ValidTool(tool) ? FToolMenuItems[static_cast<size_t>(tool)] : nullptr;
    if (!panel || !item) return;
    // The item's check mark is taken as the wanted state, not the present one, so it must be set
    // before this runs; ToolActionExecute does so itself.
    const bool checked = item->Checked();
    if (IsToolAttached(tool)) {
        TECTabSheet* sheet = ToolSheet(tool);
        sheet->SetVisible(checked);
        if (checked) PCTools->SetActivePage(sheet);
    } else {
        panel->setVisible(checked);
        if (checked) FocusForm(panel);
    }
    UpdateToolMenuItems();
}

// For an attached tool the button only ever shows the tab; for a floating one it toggles the form.
void TFProgramModule::ToolBarClick(int tool) {
    TQVToolPanel* panel = ToolPanel(tool);
    if (!panel) return;
    TECMenuItem* item = FToolMenuItems[static_cast<size_t>(tool)];
    if (IsToolAttached(tool)) {
        TECTabSheet* sheet = ToolSheet(tool);
        // Placed on its sheet again (a panel that lost its place comes back).
        panel->layout()->addWidget(panel->PClient);
        sheet->layout()->addWidget(panel->PClient);
        panel->PClient->show();
        sheet->SetVisible(true);
        PCTools->SetActivePage(sheet);
        if (item) item->SetChecked(true);
    } else {
        panel->setVisible(!FormShown(panel));
        // Read back from the form after the toggle, so the check mark and the focus follow what
        // really happened.
        if (item) item->SetChecked(FormShown(panel));
        if (FormShown(panel)) FocusForm(panel);
    }
    UpdateToolMenuItems();
}

// The shortcut shows the tool and never hides it: the mark is set first, and ToolMenuClick then
// acts on it. Pressed again, it just brings the tool forward.
void TFProgramModule::ToolActionExecute(int tool) {
    if (!ToolPanel(tool)) return;
    TECMenuItem* item = FToolMenuItems[static_cast<size_t>(tool)];
    if (!item) return;
    // The shortcuts of these two tools work only while their menu item is offered.
    if ((tool == tlPlaying || tool == tlRecording) && !item->Visible()) return;
    item->SetChecked(true);
    ToolMenuClick(tool);
}

void TFProgramModule::UpdateToolMenuItems() {
    if (FToolsLoading) return;
    // A floating tool also has its button here, because detaching hides its tab. The check marks
    // of the Windows menu are not touched; MIWindowMenuShow sets them.
    for (TQVTool tool : BarButtonTools) {
        const TECTabSheet* sheet = ToolSheet(tool);
        if (TECMenuItem* item = FToolBarItems[static_cast<size_t>(tool)])
            item->SetVisible(ToolPanel(tool) && sheet && !sheet->Visible());
    }
    for (TQVTool tool : HiddenBarButtonTools)
        if (TECMenuItem* item = FToolBarItems[static_cast<size_t>(tool)]) item->SetVisible(false);
    if (MTEditors) {
        // Buttons have appeared or gone, so the bars are measured again before the repaint.
        SizeToolBars();
        MTEditors->update();
    }
}

void TFProgramModule::ACloseAllToolsExecute() {
    // Hides floating forms only; the tabs of attached tools stay as they are.
    for (TQVTool tool : AllToolsOrder)
        if (TQVToolPanel* panel = ToolPanel(tool); panel && !IsToolAttached(tool)) panel->hide();
    UpdateToolMenuItems();
}

void TFProgramModule::AAttachAllToolsExecute() {
    for (TQVTool tool : AllToolsOrder) SetToolAttached(tool, true);
}

void TFProgramModule::AShowAllToolsExecute() {
    for (TQVTool tool : ShowAllOrder) {
        TQVToolPanel* panel = ToolPanel(tool);
        if (!panel) continue;
        // ToolBarClick serves attached tools only, since it would hide a floating tool that is
        // already shown. Each call activates its page, so the last attached tool in the list ends
        // up in front.
        if (IsToolAttached(tool))
            ToolBarClick(tool);
        else
            panel->show();
    }
    UpdateToolMenuItems();
}

void TFProgramModule::SBUnttachToolClick() {
    if (!PCTools) return;
    // Without an active page the tool is -1, which SetToolAttached ignores.
    SetToolAttached(ToolOfSheet(PCTools->ActivePage()), false);
}

void TFProgramModule::SBCloseToolClick() {
    if (!PCTools) return;
    const int tool = ToolOfSheet(PCTools->ActivePage());
    // The tabs of these two tools cannot be closed with this button. A valid tool also proves that
    // there is an active page, which the next line needs.
    if (!ValidTool(tool) || tool == tlExportWave || tool == tlKaraoke) return;
    PCTools->ActivePage()->SetVisible(false);
    UpdateToolMenuItems();
}

void TFProgramModule::PCToolsPageChange() {
    if (!PCTools || FDestroying) return;
    TECTabSheet* sheet = PCTools->ActivePage();
    // A hook takes over the whole activation: FActiveToolSheet is then not set here.
    if (ActivateToolHook)
        ActivateToolHook(sheet);
    else
        FActiveToolSheet = sheet;
    // Hands the keyboard back to the score, so that typing after a change of tab goes to the notes
    // and not to the tab control.
    try {
        if (TFFileEditor* editor = ActiveEditor())
            if (TQVWindow* window = editor->GetActiveWindow(); window && window->isVisible()) window->setFocus();
    } catch (...) {
        // The focus stays where it is.
    }
    // The help panel shows the tool's page by itself (helppanel.cpp).
}

void TFProgramModule::MIWindowMenuShow() {
    // Marks are rebuilt at each opening, because panels are also closed or detached in ways that
    // do not touch the menu items.
    for (const TQVToolInfo& info : ToolInfos())
        if (TECMenuItem* item = FToolMenuItems[static_cast<size_t>(info.Tool)])
            item->SetChecked(IsToolShown(info.Tool));
    if (!MIWindow) return;
    // The documents' entries follow the tool commands; their heading shows
    // when there are some.
    TECMenuItem* heading = nullptr;
    bool documents = false;
    for (int i = 0; i < MIWindow->GetCount(); ++i) {
        TECMenuItem* item = MIWindow->GetItem(i);
        if (item->objectName() == "MIWindowsFiles") heading = item;
        // Data is 0 for the items that are not documents; for a document it holds the address of
        // its page as an integer, which the mark compares with the active page.
        if (item->Data == 0) continue;
        documents = true;
        item->SetChecked(PCFiles && reinterpret_cast<intptr_t>(PCFiles->ActivePage()) == item->Data);
    }
    if (heading) heading->SetVisible(documents);
}

// --- the Windows menu and the editors bar ------------------------------------------------------

void TFProgramModule::CreateToolCommands() {
    // Indexed by tool number, so the order must match TQVTool. A 0 means that no action is made
    // for the tool, as for tlExportWave and tlKaraoke.
    const int shortcutKeys[QVToolCount] = {Qt::Key_N, Qt::Key_S, Qt::Key_E, Qt::Key_T, Qt::Key_C, Qt::Key_I,
                                           Qt::Key_D, Qt::Key_P, Qt::Key_G, Qt::Key_K, Qt::Key_M, Qt::Key_V,
                                           Qt::Key_L, 0,         0,         Qt::Key_R};
    TECMenuItem* window = MIWindow;
    TECMenuItem* bar = MTEditors ? MTEditors->Item() : nullptr;
    if (window) window->BeginUpdate();
    if (bar) bar->BeginUpdate();
    // Counts the insertions at the top of the menu: the tools take 0 to 15, a separator 16, the
    // three commands 17 to 19, a separator 20 and the heading 21. Items already in the menu
    // follow.
    int position = 0;
    for (const TQVToolInfo& info : ToolInfos()) {
        const size_t t = static_cast<size_t>(info.Tool);
        const QString name = QString::fromLatin1(info.Name);
        if (shortcutKeys[t]) {
            auto* action = new QAction(QString::fromLatin1(info.MenuCaption), this);
            action->setObjectName("A" + name);
            action->setShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(shortcutKeys[t])));
            action->setShortcutContext(Qt::WindowShortcut);
            // The action is not attached to the menu item, so it must be added to the form for its
            // shortcut to work.
            addAction(action);
            QObject::connect(action, &QAction::triggered, this,
                             Guarded([this, tool = info.Tool] { ToolActionExecute(tool); }));
            FToolActions[t] = action;
        }
        if (window) {
            TECMenuItem* item = window->Insert(position++, QString::fromLatin1(info.MenuCaption));
            item->setObjectName("MI" + name);
            item->SetKind(TECItemKind::ikCheckBox);
            // Text for display only; the key itself is handled by the action.
            if (FToolActions[t]) item->SetShortCutText(FToolActions[t]->shortcut().toString(QKeySequence::NativeText));
            // The tool number is copied into the handler, since the loop variable is gone when the
            // click comes.
            item->OnClick = [run = Guarded([this, tool = info.Tool] { ToolMenuClick(tool); })](TECMenuItem*) { run(); };
            FToolMenuItems[t] = item;
        }
        if (bar) {
            TECMenuItem* item = bar->AddNew(QString::fromLatin1(info.Caption));
            item->setObjectName("MIT" + name);
            item->SetHint(QString::fromLatin1(info.Caption));
            // As wide as its caption.
            item->SetHeight(QFontMetrics(MTEditors->font()).horizontalAdvance(item->Caption()) + 16);
            item->OnClick = [run = Guarded([this, tool = info.Tool] { ToolBarClick(tool); })](TECMenuItem*) { run(); };
            FToolBarItems[t] = item;
        }
    }
    // The tools without a panel and the two recording panels are not offered
    // in the menu.
    for (TQVTool tool : {tlExpanded, tlTerms, tlIntervals, tlGuitar, tlExportWave, tlKaraoke}) {
        // The items are made and then hidden, so the rest of the code can still reach them by tool
        // number.
        if (FToolMenuItems[tool]) FToolMenuItems[tool]->SetVisible(false);
        if (FToolBarItems[tool]) FToolBarItems[tool]->SetVisible(false);
    }
    // Alt+E, Alt+T and Alt+I open the Service, Edit and View menus (their
    // tools have no panel).
    for (TQVTool tool : {tlExpanded, tlTerms, tlIntervals})
        if (FToolActions[tool]) FToolActions[tool]->setShortcut(QKeySequence());
    if (window) {
        const std::pair<const char*, void (TFProgramModule::*)()> commands[] = {
            {"Close all tools", &TFProgramModule::ACloseAllToolsExecute},
            {"Attach all tools", &TFProgramModule::AAttachAllToolsExecute},
            {"Show all tools", &TFProgramModule::AShowAllToolsExecute},
        };
        // Runs parallel to commands: both must keep the same order and length.
        const char* actionNames[] = {"ACloseAllTools", "AAttachAllTools", "AShowAllTools"};
        window->Insert(position++, QStringLiteral("-"))->SetKind(TECItemKind::ikSeparator);
        for (size_t i = 0; i < std::size(commands); ++i) {
            auto* action = new QAction(QString::fromLatin1(commands[i].first), this);
            action->setObjectName(QString::fromLatin1(actionNames[i]));
            QObject::connect(action, &QAction::triggered, this, Guarded([this, run = commands[i].second] { (this->*run)(); }));
            TECMenuItem* item = window->Insert(position++, action->text());
            // Drops the leading "A" of the action's name: "ACloseAllTools" gives
            // "MICloseAllTools".
            item->setObjectName("MI" + action->objectName().mid(1));
            item->SetAction(action);
            FToolCommandActions.push_back(action);
        }
        window->Insert(position++, QStringLiteral("-"))->SetKind(TECItemKind::ikSeparator);
        TECMenuItem* heading = window->Insert(position++, QStringLiteral("Files"));
        // MIWindowMenuShow finds the heading by this name and shows it once there is a document.
        heading->setObjectName("MIWindowsFiles");
        heading->SetEnabled(false);
        heading->SetVisible(false);
        // An exception is swallowed, so a failed refresh leaves old marks but does not escape into
        // the menu code.
        window->OnMenuShow = [this](TECMenuItem*) {
            try {
                MIWindowMenuShow();
            } catch (...) {
            }
        };
        window->EndUpdate();
    }
    // Closes the BeginUpdate made above; the two must stay paired for the bar as for the menu.
    if (bar) bar->EndUpdate();
}

} // namespace qv
