// The host's insertion tool of the score windows: the prototype element and
// the insertion cursor the palettes arm the active document's windows with.
#include "editor/document/notetoolhost.h"

#include "editor/document/documenthost.h"

#include "editor/document/fileeditor.h"
#include "model/score.h"
#include "scorewindow/window.h"

namespace qv {

std::vector<TQVWindow*> ScoreWindowsOf(TFFileEditor* editor) {
    std::vector<TQVWindow*> windows;
    if (!editor || !editor->QVScore) return windows;
    for (int i = 0; i < editor->QVScore->GetWindowCount(); ++i)
        if (auto* window = dynamic_cast<TQVWindow*>(editor->QVScore->GetWindow(i))) windows.push_back(window);
    return windows;
}

void TQVDocumentHost::SetInsertCursor(const std::string& cursorName) {
    if (!cursorName.empty()) return;
    for (TQVWindow* window : ScoreWindowsOf(ActiveEditor())) window->SetPageCursor(0);
}

void TQVDocumentHost::SetInsertPrototype(uint8_t kind, const std::function<void(TQVItem*)>& init,
                                         bool resetCursor) {
    TFFileEditor* editor = ActiveEditor();
    if (!editor) return;
    for (TQVWindow* window : ScoreWindowsOf(editor)) {
        // The old tool's feedback goes before the prototype changes, the
        // new one's is drawn after, also when the initialiser fails.
        window->DrawToolFeedback(false);
        struct TRedraw {
            TQVWindow& Window;
            ~TRedraw() { Window.DrawToolFeedback(true); }
        } redraw{*window};
        TQVItem* item = window->SetToolItem(init ? kind : 0);
        if (init) init(item);
    }
    if (kind != 0 && init) editor->ApplyInsertDefaults();
    if (resetCursor) SetInsertCursor("");
}

} // namespace qv
