// The style bar's side of the document: the selection's style shown in the
// bar, and the bar's values applied to the selection.
#include "editor/document/fileeditor.h"

#include "editing/editing.h"
#include "editor/document/styleaccess.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <cmath>

namespace qv {

void TFFileEditor::ShowSelectionStyle(bool show) {
    TQVStyleAccess* style = FHost.StyleAccess();
    if (!style) return;
    if (!show) {
        style->RestoreStyleSnapshot();
        return;
    }
    style->TakeStyleSnapshot();
    if (!QVScore || !GetActiveWindow()) return;
    // Each value some selected item carries goes into the bar; the
    // settings keep the user's own style.
    TQVEditing editing(*QVScore);
    style->SetShowingSelection(true);
    try {
        uint32_t color = 0;
        if (editing.GetSelColor(color)) style->SetTextColor(color);
        uint8_t flags = 0;
        if (editing.GetSelFontStyle(flags)) style->SetFontStyle(flags);
        std::string name;
        if (editing.GetSelFontName(name)) style->SetTextFontName(name);
        float size = 0;
        if (editing.GetSelFontSize(size)) style->SetFontSize(size);
        uint8_t percent = 0;
        if (editing.GetSelFontScale(percent)) style->SetFontScale(percent);
        uint8_t musicFont = 0;
        if (editing.GetSelNoteStyle(musicFont)) style->SetNoteStyle(musicFont);
    } catch (...) {
        style->SetShowingSelection(false);
        throw;
    }
    style->SetShowingSelection(false);
}

void TFFileEditor::ApplySelectionFontName(const std::string& name) {
    if (!QVScore || !GetActiveWindow()) return;
    TQVEditing(*QVScore).SetSelFontName(name);
    QVScore->FDefaultFontName = name;
}

void TFFileEditor::ApplySelectionFontSize(double size) {
    if (!QVScore || !GetActiveWindow()) return;
    const int rounded = static_cast<int>(std::lround(size));
    TQVEditing(*QVScore).SetSelFontSize(rounded);
    QVScore->FDefaultFontSize = rounded;
}

void TFFileEditor::ApplySelectionFontStyle(uint8_t flags) {
    if (!QVScore || !GetActiveWindow()) return;
    TQVEditing(*QVScore).SetSelFontStyle(flags);
    QVScore->FDefaultFontStyle = flags;
}

void TFFileEditor::ApplySelectionColor(uint32_t color) {
    if (!QVScore || !GetActiveWindow()) return;
    // The score's default colour follows at the next ApplyInsertDefaults.
    TQVEditing(*QVScore).SetSelColor(color);
}

} // namespace qv
