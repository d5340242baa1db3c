// The style bar MTSettings of the main form: the music font, the text font
// name, size and style flags, the symbol scale and the colour of new items
// and of the selection. Every change is held, written to the settings
// (section Music), applied to the selection of the active document and
// copied into its score as the defaults of new items. While the bar shows
// a selection's style the user's own style is kept in a snapshot; values
// shown for a selection are never written to the settings.
#pragma once

#include "editor/document/styleaccess.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QToolBar;

namespace qv {

class TECContextMenu;
class TECMenu;
class TECMenuItem;
class TFFileEditor;
class TFProgramModule;
class TQVCanvas;
struct TECItemRect;

class TQVStyleBar : public QObject, public TQVStyleAccess {
public:
    // Makes the bar in a tool bar row of the form and reads the style from
    // the settings (each value through its setter's rules).
    explicit TQVStyleBar(TFProgramModule& owner);
    ~TQVStyleBar() override;

    // --- controls ---------------------------------------------------------------------
    QToolBar* TBSettings = nullptr;
    TECMenu* MTSettings = nullptr;
    TECMenuItem* MINoteStyle = nullptr;
    TECMenuItem* MIFontName = nullptr;
    TECMenuItem* MIFontSize = nullptr;
    TECMenuItem* MIFontScale = nullptr;
    TECMenuItem* MIBold = nullptr;
    TECMenuItem* MIItalic = nullptr;
    TECMenuItem* MIUnderline = nullptr;
    TECMenuItem* MIStrikeOut = nullptr;
    TECMenuItem* MIAntiAlias = nullptr;
    TECMenuItem* MITextColor = nullptr;
    QLineEdit* ENoteStyle = nullptr;
    QLineEdit* EFontName = nullptr;
    QLineEdit* EFontSize = nullptr;
    QLineEdit* EFontScale = nullptr;
    TECContextMenu* CMNoteStyle = nullptr;
    TECContextMenu* CMFontName = nullptr;
    TECMenuItem* MINormal = nullptr;   // "Classic"
    TECMenuItem* MIJass = nullptr;     // "Jazz"
    TECMenuItem* MIDefault = nullptr;  // "Default"

    // --- TQVStyleAccess ----------------------------------------------------------------
    const TQVStyleValues& Current() const override { return FValues; }
    std::string GetTextFontName() const override;
    const TQVStyleValues& InsertStyle() const override { return FSelectionShown ? FSavedStyle : FValues; }
    std::string InsertFontName() const override;
    void SetNoteStyle(int value) override;
    void SetTextFontName(const std::string& name) override;
    void SetFontSize(double size) override;
    void SetFontScale(int percent) override;
    void SetFontStyle(uint8_t flags) override;
    void SetTextColor(uint32_t color) override;
    void TakeStyleSnapshot() override;
    void SetShowingSelection(bool showing) override { FShowingSelection = showing; }
    void RestoreStyleSnapshot() override;
    TQVTupletOptions TupletDefaults() override;
    bool DesignAttachToStaff() override;

    // The user's own style while the bar shows a selection's.
    const TQVStyleValues& SavedStyle() const { return FSavedStyle; }
    // While set, the setters hold and show values without writing them
    // (the style of a selection shown in the bar).
    bool FShowingSelection = false;
    // The bar shows values of a selection (or of a lyric caret) that are
    // not the user's: new items take the snapshot instead.
    bool SelectionShown() const { return FSelectionShown; }

    // --- menus -----------------------------------------------------------------------------
    // Refills CMFontName: "Default", then the installed families sorted and
    // without duplicates (letter case aside, vertical-writing faces left
    // out); underlines the first entry beginning with EFontName's text (the
    // first font without a text) and answers its index (0: none).
    int BuildFontMenu();
    // Refills CMNoteStyle: "Classic", "Jazz", then the catalog's music fonts
    // that are installed, in catalog order.
    void BuildMusicFontMenu();
    // Reads the element style catalog from its template file again.
    void ReloadInsertStyle();
    // The installed font families, sorted, without duplicates.
    static std::vector<std::string> InstalledFamilies();
    static bool IsInstalledFamily(const std::string& name);

    // --- handlers ----------------------------------------------------------------------------
    void MINoteStyleDropDownClick();
    void MINormalClick(TECMenuItem* sender);
    void MusicFontMenuItemClick(TECMenuItem* sender);
    void ENoteStyleClick();
    void MIFontNameDropDownClick();
    void FontMenuItemClick(TECMenuItem* sender);
    void MIDefaultClick();
    void EFontNameClick();
    // Enter in the font field or leaving it: an installed family typed is
    // taken and applied; anything else shows the current name again.
    void EFontNameCommit();
    // Up (true) or down.
    void MIFontSizeStep(bool up);
    void EFontSizeChange();
    void EFontSizeClick();
    void MIFontScaleStep(bool up);
    void EFontScaleChange();
    void EFontScaleClick();
    void MIBoldClick();
    void MITextColorDropDownClick();
    void TextColorChosen(uint32_t color);
    void MITextColorClick();
    void MITextColorDrawItem(TQVCanvas& canvas, const TECItemRect& rect);
    // The colour chooser: opens it without waiting and calls back with the
    // chosen colour (tests replace it); unset: the colour popup TFColors.
    std::function<void(uint32_t current, std::function<void(uint32_t)> chosen)> ChooseColor;

private:
    void CreateControls();
    void ReadSettings();
    void ShowNoteStyle();
    void ShowFontStyle();
    // The snapshot rule: the active document without a selection makes the
    // current style the user's own.
    void SnapshotRule();
    void FocusWindow();
    TFFileEditor* ActiveEditor();
    bool Writing() const { return !FShowingSelection; }
    // A value changed: written to the settings, or marked as a selection's.
    void Changed(const std::function<void()>& write);
    // The text font name as the score takes it: empty for the default font.
    std::string ScoreFontName(const std::string& name) const;
    // The active document's scale for new symbols follows the user's style.
    void FollowScoreScale();

    TFProgramModule& FOwner;
    TQVStyleValues FValues;
    TQVStyleValues FSavedStyle;
    bool FSelectionShown = false;
    // Set while a field is filled by the program (its change is no typing).
    bool FFilling = false;
};

} // namespace qv
