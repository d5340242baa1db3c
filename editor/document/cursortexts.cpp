// Entry at the cursor from the design and chords palettes: lyric,
// inscription and expression texts, the active part's instrument names,
// title, composer, poet and copyright texts, a music-font character placed
// as text; the chords palette inserts its own chord.
#include "editor/document/fileeditor.h"

#include "controls/settings/programsettings.h"
#include "editor/document/entrydialogs.h"
#include "editor/document/entryoperations.h"
#include "editor/document/palette.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <cmath>

namespace qv {

namespace {

// The title texts of quick input: where the text goes, its style, its kind
// and the flag added to the text flags.
struct TTitleRow {
    const char* Button;
    uint8_t Placement;
    int Style;
    bool Coordinated;
    uint8_t Kind;
    uint8_t Flags;
    bool AtPageBottom; // Y is the page's bottom margin line, not the mouse
};
constexpr TTitleRow TitleRows[] = {
    {"CBTitle", 2, 1, true, 1, 16, false},
    {"CBComposer", 2, 3, true, 3, 32, false},
    {"CBPoet", 2, 2, true, 4, 0, false},
    {"CBCopyright", 0, 47, false, 5, 16, true},
};

} // namespace

void TFFileEditor::InsertDesignBranch(TEntryState& state) {
    TQVPaletteAccess& palette = *state.Palette;
    if (palette.Kind() == TQVPaletteKind::pkChords) {
        palette.InsertChordAtCursor(*this);
        return;
    }
    TQVEntryOperations& operations = EntryOperations();
    TQVWindow* window = state.Window;
    TQVScore& score = *QVScore;
    const bool quick = palette.Quick();
    const bool invert = InvertTextOn();
    const float x1 = window ? static_cast<float>(window->FMouseOffsetX) : 0;
    const float y2 = window ? static_cast<float>(window->FMousePartRowY) : 0;
    const float y3 = window ? static_cast<float>(window->FMouseStaffRowY) : 0;
    const TQVWideStringList emptyText{std::string()};

    if (palette.Down("CBLyric") || palette.Down("CBInscription") || palette.Down("CBExpression")) {
        const uint8_t flags = invert ? 8 : 0;
        if (palette.Down("CBLyric"))
            operations.InsertLyric(Presentation(4, quick, 0, y3), 33, emptyText, flags, true);
        else if (palette.Down("CBInscription"))
            operations.InsertLyric(Presentation(5, quick, x1, y3 - 128), 34, emptyText, flags, true);
        else
            operations.InsertColumnText(Presentation(5, quick, x1, y3 - 128), emptyText, flags, true);
        palette.Click("CBPointDesign");
        return;
    }
    if (palette.Down("CBInstrumentName")) {
        TQVNameRequest request;
        if (const TQVProgramSettings* settings = FHost.ProgramSettings()) {
            const TQVSettingsValues& v = settings->Values();
            request.FontName = v.FontName;
            request.FontSize = static_cast<int>(std::lround(v.FontSize));
            request.FontStyle = (v.FontBold ? 1 : 0) | (v.FontItalic ? 2 : 0) | (v.FontUnderlite ? 4 : 0) |
                                (v.FontStrikeOut ? 8 : 0);
        }
        request.Color = FHost.TextColor();
        if (TQVPart* part = score.GetActivePart()) {
            const std::string longName = part->Name().empty() ? FHost.GetInstrumentName(part->Timbre()) : part->Name();
            if (!longName.empty()) request.Text.push_back(longName);
            if (!part->Abbreviation().empty()) request.Brief.push_back(part->Abbreviation());
        }
        if (const auto answer = FHost.EntryDialogs().NameProperties(request)) {
            operations.InsertInstrumentName(Presentation(10, quick), answer->Text, 0);
            if (!answer->Brief.empty() && score.ViewStyle() == TQVViewStyle::vsComposition)
                operations.InsertInstrumentName(Presentation(10, quick), answer->Brief, 1);
        }
        palette.Click("CBPointDesign");
        return;
    }
    if (quick) {
        for (const TTitleRow& row : TitleRows) {
            if (!palette.Down(row.Button)) continue;
            if (window) window->FToolKind = 0;
            float y = y3 - 128;
            if (row.AtPageBottom) {
                const TQVPage* page = score.GetViewPage(0);
                y = page ? 8.0f * static_cast<float>(page->GetPixelHeight() - page->GetPixelBottomMargin()) : 0;
            }
            score.FAttachMode = row.Placement;
            operations.InsertTextObject(Presentation(row.Style, row.Coordinated && quick, 0, y), row.Kind, emptyText,
                                        FHost.TextColor(),
                                        static_cast<uint8_t>((invert ? 40 : 0) | row.Flags));
            palette.Click("CBPointDesign");
            return;
        }
    }
    if (palette.Down("CBChar")) {
        // A click into the window places the character where the mouse is
        // released (the release opens the dialog, once); the press that
        // comes here first leaves it to that.
        if (state.FromWindow) return;
        const auto glyph = FHost.EntryDialogs().CharProperties();
        if (!glyph) return;
        // The character takes the music font itself; the score's fonts stay.
        const int font = FHost.MusicFontIndex();
        TQVPresentation presentation = Presentation(5, quick, x1, y2 - 128);
        presentation.UseFontStyle = 0;
        if (font < 12) {
            const TQVStringList& names = score.MusicFontNames();
            if (font >= 0 && font < static_cast<int>(names.size())) presentation.FontName = names[font];
        } else if (font - 12 < static_cast<int>(score.FExtraMusicFonts.size())) {
            presentation.FontName = score.FExtraMusicFonts[font - 12].Name;
        }
        score.FAttachMode = 1;
        operations.InsertTextObject(presentation, 0, TQVWideStringList{*glyph}, FHost.TextColor(), 0);
    }
}

} // namespace qv
