// The style bar's side of the document: the selection's style shown in the
// bar, and the bar's values applied to the selection.
#include "editor/document/fileeditor.h"

#include "editing/editing.h"
#include "editor/document/lanes/lyriclane.h"
#include "editor/document/styleaccess.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Runs the bar's setters with the values shown, not written to the settings.
template <class Body> void Showing(TQVStyleAccess& style, Body body) {
    style.SetShowingSelection(true);
    try {
        body();
    } catch (...) {
        style.SetShowingSelection(false);
        throw;
    }
    style.SetShowingSelection(false);
}

// The lyric lane when it is the form's current sub-editor (it stays so
// while a style bar field has the keyboard); nil otherwise.
TQVLyricEditor* CurrentLyricLane(const QPointer<QWidget>& focused) {
    return dynamic_cast<TQVLyricEditor*>(focused.data());
}

// No lyric lane shows its caret's style in the bar any more.
void EndLyricStyles(const std::vector<QObject*>& lanes) {
    for (QObject* lane : lanes)
        if (auto* lyric = dynamic_cast<TQVLyricEditor*>(lane)) lyric->StyleShown = false;
}

} // namespace

void TFFileEditor::ShowSelectionStyle(bool show) {
    TQVStyleAccess* style = FHost.StyleAccess();
    if (!style) return;
    if (!show) {
        EndLyricStyles(OpenLanes);
        style->RestoreStyleSnapshot();
        return;
    }
    if (TQVLyricEditor* lane = CurrentLyricLane(FFocusedLane)) {
        // The caret syllable's style; the user's own style is kept once,
        // when the lane starts showing (the bar shows a syllable's style
        // after that, which is not the user's).
        if (!lane->StyleShown) style->TakeStyleSnapshot();
        lane->StyleShown = true;
        Showing(*style, [&] {
            uint32_t color = 0;
            if (lane->GetCaretColor(color)) style->SetTextColor(color);
            uint8_t flags = 0;
            if (lane->GetCaretStyle(flags)) style->SetFontStyle(flags);
            std::string name;
            if (lane->GetCaretFontName(name)) style->SetTextFontName(name);
            float size = 0;
            if (lane->GetCaretFontSize(size)) style->SetFontSize(size);
        });
        return;
    }
    const bool fromLyricLane = std::any_of(OpenLanes.begin(), OpenLanes.end(), [](QObject* lane) {
        auto* lyric = dynamic_cast<TQVLyricEditor*>(lane);
        return lyric && lyric->StyleShown;
    });
    EndLyricStyles(OpenLanes);
    if (!fromLyricLane) style->TakeStyleSnapshot();
    if (!QVScore || !GetActiveWindow()) return;
    // Each value some selected item carries goes into the bar over the
    // user's own style (what the items do not carry shows the user's, not
    // an earlier selection's); the settings keep the user's own style.
    TQVEditing editing(*QVScore);
    style->SetShowingSelection(true);
    try {
        if (CanCopy()) style->RestoreStyleSnapshot();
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
    // The lyric lane's selected syllables take the bar's values; the
    // score's defaults stay.
    if (TQVLyricEditor* lane = CurrentLyricLane(FFocusedLane)) return lane->SetSelectionFontName(name);
    if (!QVScore || !GetActiveWindow()) return;
    TQVEditing(*QVScore).SetSelFontName(name);
    QVScore->FDefaultFontName = name;
}

void TFFileEditor::ApplySelectionFontSize(double size) {
    if (TQVLyricEditor* lane = CurrentLyricLane(FFocusedLane)) return lane->SetSelectionFontSize(static_cast<float>(size));
    if (!QVScore || !GetActiveWindow()) return;
    const int rounded = static_cast<int>(std::lround(size));
    TQVEditing(*QVScore).SetSelFontSize(rounded);
    QVScore->FDefaultFontSize = rounded;
}

void TFFileEditor::ApplySelectionFontStyle(uint8_t flags) {
    if (TQVLyricEditor* lane = CurrentLyricLane(FFocusedLane)) return lane->SetSelectionStyle(flags);
    if (!QVScore || !GetActiveWindow()) return;
    TQVEditing(*QVScore).SetSelFontStyle(flags);
    QVScore->FDefaultFontStyle = flags;
}

void TFFileEditor::ApplySelectionColor(uint32_t color) {
    if (TQVLyricEditor* lane = CurrentLyricLane(FFocusedLane)) return lane->SetSelectionColor(color);
    if (!QVScore || !GetActiveWindow()) return;
    // The score's default colour follows at the next ApplyInsertDefaults.
    TQVEditing(*QVScore).SetSelColor(color);
}

} // namespace qv
