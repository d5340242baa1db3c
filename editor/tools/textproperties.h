// The text properties dialog ("Text properties"): a multi-line text with its
// font (name, size, style, colour), the music font with a panel of music
// symbols to insert, and the right-to-left flag. The opener fills the
// controls, runs it modally and reads them back after OK; the dialog itself
// only refuses a text without any character and keeps two settings of its
// own ("Bounds" and "AlignmentNote" in section "FTextProperties").
#pragma once

#include "platform/graphics/graphicstypes.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace qv {

class TECCharButton;
class TFColors;
class TQVSettingsStore;

// Fills a font-name list: the screen's font families sorted without case,
// vertical-writing faces ("@...") and repeats of the previous entry left
// out, and `defaultEntry` (when not empty) as row 0.
void FillFontNameList(QListWidget& list, const QString& defaultEntry);
// The families FillFontNameList puts in the list (without the default row).
std::vector<QString> ScreenFontNames();

class TFTextProperties : public QDialog {
public:
    // Settings are read from and written to the store (nil: none kept).
    explicit TFTextProperties(TQVSettingsStore* store = nullptr, QWidget* parent = nullptr);
    ~TFTextProperties() override;

    static constexpr const char* Section = "FTextProperties";
    // The money green the memo takes behind white text.
    static constexpr TQVColor MoneyGreen = 0xC0DCC0;

    // --- controls ---
    QPlainTextEdit* MText = nullptr;
    QLineEdit* EName = nullptr;
    QListWidget* LBName = nullptr;
    QSpinBox* UDSize = nullptr; // its edit is ESize
    QLineEdit* ESize = nullptr;
    QListWidget* LBSize = nullptr;
    QGroupBox* GBStyle = nullptr;
    QCheckBox* CBBold = nullptr;
    QCheckBox* CBItalic = nullptr;
    QCheckBox* CBStrike = nullptr;
    QCheckBox* CBUnderline = nullptr;
    QLabel* LColor = nullptr;
    TECCharButton* CBColor = nullptr;
    QCheckBox* CBMusicSymbols = nullptr;
    QCheckBox* CBAlignmentNote = nullptr;
    QCheckBox* CBInvertText = nullptr;
    QCheckBox* CBAllPages = nullptr;
    QCheckBox* CBContinue = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    QPushButton* BBHelp = nullptr;
    QWidget* POptions = nullptr;
    QWidget* PNotes = nullptr;
    // The music-symbol buttons of PNotes, in table order.
    std::vector<TECCharButton*> SymbolButtons;
    TECCharButton* SymbolButton(const char* name) const;

    // --- what the opener sets and reads ---
    std::vector<std::string> Lines() const;
    void SetLines(const std::vector<std::string>& lines);
    // The preview font: MText's font name, size, style and colour.
    const TQVFont& PreviewFont() const { return FPreviewFont; }
    // A size outside UDSize's range is kept until the user changes the size.
    void SetPreviewFont(const TQVFont& font);
    // The size to store: the kept one, else UDSize's.
    int TextSize() const;
    // The memo's background (white, or money green behind white text).
    TQVColor MemoBackground() const;
    // Text number 0 of the form: the default font's row.
    std::string DefaultFontText() const;
    bool NameLocked() const { return FNameLocked; }

    // --- handlers ---
    void ENameChange();
    void LBNameClick(int row);
    void ESizeChange();
    void LBSizeClick(int row);
    void StyleClick();
    void CBColorClick();
    void TextColorChosen(TQVColor color);
    void CBMusicSymbolsClick();
    void CBKeyCClick(TECCharButton& button);
    void CBAlignmentNoteClick();
    void BBOkClick();
    void BBHelpClick();

    // Shows the colour popup until it closes (the popup is placed and
    // filled); a test answers it instead. Unset: a modal local loop.
    std::function<void(TFColors& popup)> RunColorsPopup;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void ApplyPreview();
    TECCharButton* MakeSymbolButton(const char* name, const char* hint, uint8_t code, int column, int row);

    TQVSettingsStore* FStore;
    TQVFont FPreviewFont;
    bool FNameLocked = false;
    bool FShown = false;
    int FKeptSize = 0; // 0: none kept
};

} // namespace qv
