// What the main form offers the palettes through the document host: the
// active tool, the quick-input caret, docking, the tool area's shape and
// the hot keys.
#include "controls/settings/hotkeys.h"
#include "controls/settings/programsettings.h"
#include "controls/pages/pagecontrol.h"
#include "editor/document/fileeditor.h"
#include "editor/palettes/notes.h"
#include "editor/shell/notespanel.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/toolpanel.h"
#include "model/score.h"
#include "scorewindow/window.h"

namespace qv {

// Finds the tool tab a widget belongs to and activates it through the tab overload; null goes to
// that overload as a null tab. The first matching tool wins, and a widget under no tool changes
// nothing.
void TFProgramModule::SetActiveTool(QWidget* palette) {
    if (!palette) {
        SetActiveTool(static_cast<TECTabSheet*>(nullptr));
        return;
    }
    for (int tool = 0; tool < QVToolCount; ++tool) {
        TQVToolPanel* panel = ToolPanel(tool);
        TECTabSheet* sheet = ToolSheet(tool);
        // A tool may lack its panel or its tab; both are needed below, so such a tool is passed
        // over.
        if (!panel || !sheet) continue;
        // The panel is tested apart from the sheet, since a floating panel is a window of its own
        // and need not lie under its tab.
        if (panel == palette || panel->isAncestorOf(palette) || sheet->isAncestorOf(palette)) {
            SetActiveTool(sheet);
            return;
        }
    }
}

void TFProgramModule::UpdateQuickCaret() {
    TFFileEditor* editor = ActiveEditor();
    if (!editor || !editor->QVScore) return;
    const TFNotes* notes = NotesPalette();
    // Quick input counts only while the notes tab is the active tool, so this has to run again
    // when the active tab or the palette's switch changes.
    const bool quick = notes && notes->QuickInput() && ToolOfSheet(GetActiveToolSheet()) == tlNotes;
    for (int i = 0; i < editor->QVScore->GetWindowCount(); ++i)
        if (auto* window = dynamic_cast<TQVWindow*>(editor->QVScore->GetWindow(i))) window->SetQuickInput(quick);
}

// An empty result stands for the stored name Default, so a caller can tell it from a chosen font.
std::string TFProgramModule::GetTextFontName() {
    const std::string& name = FSettings.Values().FontName;
    return name == "Default" ? std::string() : name;
}

void TFProgramModule::SetNotesAttached(bool attached) { SetToolAttached(tlNotes, attached); }
void TFProgramModule::SetSymbolsAttached(bool attached) { SetToolAttached(tlSymbols, attached); }
void TFProgramModule::SetPianoAttached(bool attached) { SetToolAttached(tlPiano, attached); }
void TFProgramModule::SetKeyboardAttached(bool attached) { SetToolAttached(tlKeyboard, attached); }
void TFProgramModule::SetRecordingAttached(bool attached) { SetToolAttached(tlRecording, attached); }

bool TFProgramModule::IsOwnInterface() { return FSettings.Values().OwnInterface; }

uint16_t TFProgramModule::GetHotKey(const std::string& name) { return FSettings.HotKeys().GetHotKey(name); }

uint16_t TFProgramModule::GetHotKeyAlternate(const std::string& name) { return FSettings.HotKeys().GetHotKeyAlt(name); }

TFNotes* TFProgramModule::NotesPalette() const {
    auto* panel = dynamic_cast<TQVNotesPanel*>(ToolPanel(tlNotes));
    return panel && panel->HasPalette() ? &panel->Palette() : nullptr;
}

} // namespace qv
