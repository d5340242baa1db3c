#include "editor/document/fileeditor.h"

#include "editor/document/styleaccess.h"
#include "model/score.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <cmath>

namespace qv {

// The user's own style of the style bar becomes the score's defaults for
// inserted items (not a selection's style the bar may be showing); without
// a style bar the score keeps its own.
void TFFileEditor::ApplyInsertDefaults() {
    TQVStyleAccess* style = FHost.StyleAccess();
    if (!style || !QVScore) return;
    TQVScore& score = *QVScore;
    const TQVStyleValues& values = style->InsertStyle();
    score.SetNoteStyle(values.NoteStyle);
    score.FDefaultFontName = style->InsertFontName();
    score.FDefaultFontSize = static_cast<int>(std::lround(values.FontSize));
    score.FDefaultFontStyle = values.FontStyle;
    score.NewItemColor = values.Color;
    score.SetFontScale(values.FontScale);
    const TQVTupletOptions tuplets = style->TupletDefaults();
    score.FTupletBracket = tuplets.Bracket;
    score.FTupletFormat = tuplets.Format;
    score.FTupletNumber = tuplets.Number;
    // New design objects anchor to the staff at the cursor when the design
    // palette says so and the cursor is on a laid-out page of the score (the
    // score's page count is only the number the user asked for, 0 when the
    // pages follow the music).
    TQVWindow* window = GetActiveWindow();
    const int page = window ? window->FCursorPage : -1;
    score.FAttachMode = style->DesignAttachToStaff() && page >= 0 && page < LaidOutPageCount(score) ? 1 : 0;
}

} // namespace qv
