// The style of new items and of the selection as the program's style bar
// holds it, as a document form reads and sets it (the main form implements
// it; a form without it keeps the score's own defaults).
#pragma once

#include "editor/document/palette.h"

#include <cstdint>
#include <string>

namespace qv {

// The style bar's values: the music font (0 Classic, 1 Jazz, 12 + i the
// catalog's font i), the text font name ("Default" or the default entry's
// caption: the score's default font), size in points, style flags (1 bold,
// 2 italic, 4 underline, 8 strike-out, 16 antialiased), symbol scale in
// percent and colour (0x00BBGGRR).
struct TQVStyleValues {
    int NoteStyle = 0;
    std::string FontName = "Times New Roman";
    double FontSize = 10;
    int FontScale = 100;
    uint8_t FontStyle = 16;
    uint32_t Color = 0;
};

class TQVStyleAccess {
public:
    virtual ~TQVStyleAccess() = default;

    // The values the bar shows: a selection's style while it shows one.
    virtual const TQVStyleValues& Current() const = 0;
    // The text font name as the score takes it: empty for the default font.
    virtual std::string GetTextFontName() const = 0;
    // The user's own style, which new items take whatever the bar shows,
    // and its text font name as the score takes it.
    virtual const TQVStyleValues& InsertStyle() const { return Current(); }
    virtual std::string InsertFontName() const { return GetTextFontName(); }
    // The bar's setters: each keeps its value's rules, shows the value and
    // writes it to the settings when it changed.
    virtual void SetNoteStyle(int value) = 0;
    virtual void SetTextFontName(const std::string& name) = 0;
    virtual void SetFontSize(double size) = 0;
    virtual void SetFontScale(int percent) = 0;
    virtual void SetFontStyle(uint8_t flags) = 0;
    virtual void SetTextColor(uint32_t color) = 0;
    // The user's own style is kept while the bar shows a selection's
    // (only when the active document has nothing selected), and comes back.
    virtual void TakeStyleSnapshot() = 0;
    // While set, the setters show values without writing them to the
    // settings (the style of a selection shown in the bar).
    virtual void SetShowingSelection(bool showing) = 0;
    virtual void RestoreStyleSnapshot() = 0;
    // How new tuplets show, and whether new design objects attach to the
    // staff at the cursor (the design palette's choice).
    virtual TQVTupletOptions TupletDefaults() = 0;
    virtual bool DesignAttachToStaff() = 0;
};

} // namespace qv
