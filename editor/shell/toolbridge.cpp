// The tool bridge: which tool is active, how a tool installs its insertion
// cursor or prototype item in the score windows of the active document,
// and the queries the document forms ask of the tools (the Point tool, the
// note value, the insertion level).
#include "editor/shell/programmodule.h"

#include "controls/common/imagelist.h"
#include "controls/pages/pagecontrol.h"
#include "editor/document/fileeditor.h"
#include "editor/document/palette.h"
#include "editor/shell/painters/painters.h"
#include "editor/shell/stylebar.h"
#include "editor/shell/toolpanel.h"
#include "model/score.h"
#include "scorewindow/insertcursor.h"
#include "scorewindow/window.h"

#include <QImage>
#include <QPixmap>

#include <array>

namespace qv {

namespace {

// The score windows of a document, by index.
std::vector<TQVWindow*> WindowsOf(TFFileEditor& editor)
{
    std::vector<TQVWindow*> windows;
    if (!editor.QVScore)
        return windows;
    // Windows of another class are left out, so a place in the result need not be the window's
    // index in the score.
    for (int i = 0; i < editor.QVScore->GetWindowCount(); ++i)
        if (auto* window = dynamic_cast<TQVWindow*>(editor.QVScore->GetWindow(i)))
            windows.push_back(window);
    return windows;
}

bool IsNoteDuration(int duration)
{
    // Since 0 is not in the list, GetNoteDuration can return it for "no note value".
    static constexpr std::array<int, 8> durations = {512, 256, 128, 64, 32, 16, 8, 4};
    return std::find(durations.begin(), durations.end(), duration) != durations.end();
}

// A cursor picture: a PNG whose text keys HotX and HotY give the hot spot
// (the centre when they are missing). A null cursor when there is no picture.
std::optional<QCursor> LoadCursorPicture(const std::string& fileName)
{
    QImage image(QString::fromStdString(fileName));
    if (image.isNull())
        return std::nullopt;
    bool okX = false, okY = false;
    int hotX = image.text("HotX").toInt(&okX);
    int hotY = image.text("HotY").toInt(&okY);
    // Each coordinate is checked on its own: in a picture 32 wide and high, HotX 40 becomes 16
    // while a HotY of 5 stays.
    if (!okX || hotX < 0 || hotX >= image.width())
        hotX = image.width() / 2;
    if (!okY || hotY < 0 || hotY >= image.height())
        hotY = image.height() / 2;
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

} // namespace

// The Notes tool's palette while its panel has none of its own: the
// stand-in notes palette of the main form.
static TQVPaletteAccess* OwnPalette(TQVToolPanel* panel) { return panel ? panel->PaletteAccess() : nullptr; }

// The parts are joined as they are, so FProgramFolder has to end with a slash.
std::string TFProgramModule::CursorFolder() const { return FProgramFolder + "cursors/"; }

// Runs once; later calls return at the flag. Until then SetActiveTool merely notes the sheet, and
// afterwards it also applies the tool.
void TFProgramModule::ConnectToolBridge()
{
    if (FToolBridgeConnected)
        return;
    FToolBridgeConnected = true;
    ILButtons = painters::MakeButtonImages(this).release();
    ILButtons->setObjectName("ILButtons");
    // Both hooks hold a plain pointer to this form, so they may be called only while it exists.
    ActivateToolHook = [this](TECTabSheet* sheet) { SetActiveTool(sheet); };
    RefreshActiveToolHook = [this] { RefreshActiveTool(); };
    FStyleBar = new TQVStyleBar(*this);
}

// --- cursor and prototype ------------------------------------------------------------

void TFProgramModule::SetInsertCursor(const std::string& cursorName)
{
    TFFileEditor* editor = ActiveEditor();
    if (!editor)
        return;
    const auto windows = WindowsOf(*editor);
    if (!cursorName.empty()) {
        const auto cursor = LoadCursorPicture(CursorFolder() + cursorName + ".png");
        // The qv:: prefix picks the free function; the bare name would find this member. When the
        // picture can't be loaded the shared cursor is cleared, so the one of the previous tool
        // does not stay, and the windows are still switched to the slot.
        if (cursor)
            qv::SetInsertCursor(*cursor);
        else
            ClearInsertCursor();
        for (TQVWindow* window : windows)
            window->SetPageCursor(InsertCursorSlot);
    } else {
        // The windows leave the slot before it is emptied, the reverse of the order above.
        for (TQVWindow* window : windows)
            window->SetPageCursor(0);
        ClearInsertCursor();
    }
}

// Puts the prototype into all score windows of the active document, where init fills in each
// window's own item. Without init the windows get item 0, whatever kind says.
void TFProgramModule::SetInsertItem(uint8_t kind, const TItemInitProc& init, bool resetCursor)
{
    TFFileEditor* editor = ActiveEditor();
    if (!editor)
        return;
    for (TQVWindow* window : WindowsOf(*editor)) {
        // The feedback is switched off while the item is replaced and on again afterwards, on the
        // failing path too. A throw from init ends the loop: earlier windows keep the new item,
        // later ones the old, and the defaults and the cursor reset are skipped.
        window->DrawToolFeedback(false);
        try {
            if (init) {
                TQVItem* item = window->SetToolItem(kind);
                init(*this, item);
            } else {
                window->SetToolItem(0);
            }
        } catch (...) {
            window->DrawToolFeedback(true);
            throw;
        }
        window->DrawToolFeedback(true);
    }
    if (kind != 0)
        editor->ApplyInsertDefaults();
    if (resetCursor)
        SetInsertCursor("");
}

// --- the active tool ---------------------------------------------------------------------

TECTabSheet* TFProgramModule::GetActiveToolSheet()
{
    // The first query adopts the page that is open in PCTools. With no page open SetActiveTool
    // returns at once and the result is null.
    if (!FActiveToolSheet && PCTools)
        SetActiveTool(PCTools->ActivePage());
    return FActiveToolSheet;
}

TQVPaletteAccess* TFProgramModule::GetActiveTool()
{
    TECTabSheet* sheet = GetActiveToolSheet();
    return OwnPalette(PanelOfSheet(sheet));
}

void TFProgramModule::SetActiveTool(TECTabSheet* sheet)
{
    // The same sheet again changes nothing; to apply the current tool anew, call
    // RefreshActiveTool.
    if (sheet == FActiveToolSheet)
        return;
    // Stored before the refresh below, which asks GetActiveToolSheet: with the field still null
    // that would call back into here.
    FActiveToolSheet = sheet;
    // Focus is a convenience: a failure to set it must not stop the change of tool.
    try {
        if (sheet && sheet->isVisible() && sheet->window()->isVisible())
            sheet->setFocus();
    } catch (...) {
    }
    if (!FToolBridgeConnected)
        return;
    RefreshActiveTool();
    UpdateToolMenuItems();
    if (UpdateHelperTopicsHook)
        UpdateHelperTopicsHook();
}

// Applies the active tool to the document. Tools with a panel of their own do it in ApplyTool, a
// few need nothing, and the rest fall back to the arrow.
void TFProgramModule::RefreshActiveTool()
{
    if (FToolsLoading)
        return;
    TFFileEditor* editor = ActiveEditor();
    TQVWindow* window = editor ? editor->GetActiveWindow() : nullptr;
    // Done before the tool is applied, so that a panel which sets quick input in ApplyTool has the
    // last word.
    if (window)
        window->SetQuickInput(false);
    const int tool = ToolOfSheet(GetActiveToolSheet());
    switch (tool) {
    case tlNotes:
    case tlSymbols:
    case tlChords:
    case tlDesign:
    case tlPiano:
    case tlKeyboard:
        if (TQVToolPanel* panel = ToolPanel(tool)) {
            panel->ApplyTool();
            if (tool == tlNotes || tool == tlChords)
                panel->RefreshCursor();
        }
        break;
    case tlExpanded:
    case tlTerms:
    case tlIntervals:
    case tlGuitar:
        break;
    default:
        // The tools without an insertion tool: the arrow in the active
        // window; the other windows keep theirs until they become active.
        if (editor && window) {
            window->SetPageCursor(0);
            window->SetToolTarget(0);
            if (editor->QVScore)
                editor->QVScore->FKeyChangeMode =
                    static_cast<uint8_t>(FStore.ReadRegInteger("Notes", "ToneModify", 0));
        }
        break;
    }
    // Reached after each case above and also without a document, so these two panels can follow
    // the change.
    for (int other : {int(tlModify), int(tlNavigator)})
        if (TQVToolPanel* panel = ToolPanel(other))
            panel->UpdateButtons();
}

bool TFProgramModule::IsPointToolDown()
{
    // SelectPointTool names the same three tools; the two lists have to agree, or a Point button
    // could be pressed but not reported.
    const int tool = ToolOfSheet(GetActiveToolSheet());
    if (tool != tlNotes && tool != tlSymbols && tool != tlDesign)
        return false;
    TQVToolPanel* panel = ToolPanel(tool);
    return panel && panel->IsPointDown();
}

void TFProgramModule::SelectPointTool()
{
    const int tool = ToolOfSheet(GetActiveToolSheet());
    if (tool != tlNotes && tool != tlSymbols && tool != tlDesign)
        return;
    TQVToolPanel* panel = ToolPanel(tool);
    if (panel)
        panel->PointClick();
}

int TFProgramModule::GetNoteDuration()
{
    if (ToolOfSheet(GetActiveToolSheet()) != tlNotes)
        return 0;
    TQVToolPanel* panel = ToolPanel(tlNotes);
    const int duration = panel ? panel->GetNoteDuration() : 0;
    // A value outside the list, such as 100, is reported as 0, like a missing panel or another
    // active tool.
    return IsNoteDuration(duration) ? duration : 0;
}

void TFProgramModule::SetNoteDuration(int duration)
{
    if (!IsNoteDuration(duration) || ToolOfSheet(GetActiveToolSheet()) != tlNotes)
        return;
    TQVToolPanel* panel = ToolPanel(tlNotes);
    if (panel)
        panel->SetNoteDuration(duration);
}

// Unlike RefreshActiveTool this reaches the cursor panels whether or not they are active, and
// applies no tool.
void TFProgramModule::RefreshCursorPalettes()
{
    for (int tool : {int(tlNotes), int(tlChords), int(tlPiano)})
        if (TQVToolPanel* panel = ToolPanel(tool))
            panel->RefreshCursor();
    for (int tool : {int(tlModify), int(tlNavigator)})
        if (TQVToolPanel* panel = ToolPanel(tool))
            panel->UpdateButtons();
}

void TFProgramModule::SetNotesInputMode(int mode)
{
    TQVToolPanel* panel = ToolPanel(tlNotes);
    TQVPaletteAccess* palette = panel ? panel->PaletteAccess() : nullptr;
    if (!palette)
        return;
    // The mode is changed by clicking the palette's button by name, so these strings have to match
    // the palette's own. Modes other than 0 and 1 do nothing.
    if (mode == 1)
        palette->Click("CBQuickNotes");
    else if (mode == 0)
        palette->Click("CBMultiplyNotes");
}

// --- insertion level ------------------------------------------------------------------------

namespace {

// The tool whose level the windows show: the chords or design palette when
// active, else the symbols palette.
int LevelTool(int activeTool)
{
    if (activeTool == tlChords || activeTool == tlDesign)
        return activeTool;
    return tlSymbols;
}

} // namespace

void TFProgramModule::ApplyInsertLevel()
{
    const int tool = LevelTool(ToolOfSheet(GetActiveToolSheet()));
    TQVToolPanel* panel = ToolPanel(tool);
    // Without a panel the level comes from the settings of Symbols, even when Chords or Design is
    // active, and is -140 if none is stored.
    const int level = panel ? panel->GetLevel() : FStore.ReadRegInteger("Symbols", "Level", -140);
    // Goes through all open documents, not just the active one, but sets the level in the active
    // window of each.
    for (TFFileEditor* editor : FEditors)
        if (TQVWindow* window = editor ? editor->GetActiveWindow() : nullptr)
            window->SetInsertLevel(level);
}

void TFProgramModule::ChangeInsertLevel(int level)
{
    // The same choice as in ApplyInsertLevel, so the level changed is the one the windows show.
    // The panel receives it; the windows are not touched here.
    const int tool = LevelTool(ToolOfSheet(GetActiveToolSheet()));
    if (TQVToolPanel* panel = ToolPanel(tool))
        panel->SetLevel(level);
}

} // namespace qv
