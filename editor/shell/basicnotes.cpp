/*
 * Keeps the name of the one pressed note button and carries its duration to the windows of a
 * document. Click and KeyDown set FDown, where an empty string is the Point state, and
 * NoteDuration looks its value up in the button table. Click changes just the state; KeyDown also
 * calls ApplyTool, which arms or disarms the score windows. TFProgramModule creates the palette on
 * first use and can have the tool applied again when the active document changes.
 */
#include "editor/shell/basicnotes.h"

#include "controls/settings/hotkeys.h"
#include "controls/settings/programsettings.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/programmodule.h"
#include "model/itemtypes.h"
#include "model/note.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <algorithm>

namespace qv {

const std::array<TQVBasicNotes::TButton, 8>& TQVBasicNotes::Buttons() {
    static const std::array<TButton, 8> buttons{{
        {"CBNote", "NOTE", 512},
        {"CBNote2", "NOTE2", 256},
        {"CBNote4", "NOTE4", 128},
        {"CBNote8", "NOTE8", 64},
        {"CBNote16", "NOTE16", 32},
        {"CBNote32", "NOTE32", 16},
        {"CBNote64", "NOTE64", 8},
        {"CBNote128", "NOTE128", 4},
    }};
    return buttons;
}

// An empty name is not reported as down in the Point state, although it would equal the empty
// FDown.
bool TQVBasicNotes::Down(const std::string& name) {
    return name == "CBPointNotes" ? FDown.empty() : !FDown.empty() && name == FDown;
}

// Does not toggle: clicking the pressed button leaves it down. A name outside the table,
// "CBPointNotes" included, releases it.
void TQVBasicNotes::Click(const std::string& name) {
    const auto& buttons = Buttons();
    const bool known = std::any_of(buttons.begin(), buttons.end(), [&](const TButton& b) { return name == b.Name; });
    FDown = known ? name : std::string();
}

int TQVBasicNotes::NoteDuration() const {
    for (const TButton& button : Buttons())
        if (FDown == button.Name) return button.Duration;
    return 0;
}

bool TQVBasicNotes::KeyDown(int key, Qt::KeyboardModifiers modifiers, TFFileEditor* editor) {
    if (key == Qt::Key_Escape) {
        // With no button down Escape is reported as unused, so the caller can give it another
        // meaning.
        if (FDown.empty()) return false;
        FDown.clear();
        ApplyTool(editor);
        return true;
    }
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const uint16_t code = QtKeyToVirtualKey(key, modifiers);
    if (code == 0) return false;
    for (const TButton& button : Buttons()) {
        const TQVHotKeys& hotKeys = FSettings.HotKeys();
        if (hotKeys.GetHotKey(button.HotKey) != code && hotKeys.GetHotKeyAlt(button.HotKey) != code) continue;
        FDown = button.Name;
        // The windows are armed before the note is entered at the cursor. Without an editor the
        // button still goes down and the key counts as used.
        ApplyTool(editor);
        if (editor) editor->InsertAtCursor(false, true, true, true);
        return true;
    }
    return false;
}

void TQVBasicNotes::ApplyTool(TFFileEditor* editor) {
    // Without a score just the arming is skipped; the pressed button stays in FDown for a later
    // call.
    if (!editor || !editor->QVScore) return;
    const int duration = NoteDuration();
    // The piano rolls show a note box of the value under the mouse.
    editor->SetPlaybackLaneDuration(duration);
    for (int i = 0; i < editor->QVScore->GetWindowCount(); ++i) {
        auto* window = dynamic_cast<TQVWindow*>(editor->QVScore->GetWindow(i));
        if (!window) continue;
        window->FToolKind = 0;
        if (duration == 0) {
            window->SetToolTarget(0);
            window->SetToolItem(0);
        } else {
            window->SetToolTarget(1);
            // The prototype can be null, and is then left alone. Duration and length get the same
            // value, so a quarter carries 128 in both.
            if (TQVItem* prototype = window->SetToolItem(itNote)) {
                prototype->Data().SetU16(NoteRec::Duration, static_cast<uint16_t>(duration));
                prototype->Data().SetU16(NoteRec::Length, static_cast<uint16_t>(duration));
            }
        }
    }
}


// The main form's side ---------------------------------------------------------------------

TQVBasicNotes& TFProgramModule::Notes() {
    if (!FBasicNotes) {
        // The palette is stored before the hook is set, so the hook's own call of Notes finds it
        // and does not create another. A hook that is already installed is kept.
        FBasicNotes = std::make_unique<TQVBasicNotes>(FSettings);
        // A document that becomes active gets the pressed button's tool.
        if (!RefreshActiveToolHook)
            RefreshActiveToolHook = [this] { Notes().ApplyTool(FActiveEditor); };
    }
    return *FBasicNotes;
}

} // namespace qv
