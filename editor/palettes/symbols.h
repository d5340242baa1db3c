// The Symbols palette: the buttons that choose a musical symbol (measure
// numbers, rehearsal marks, bar lines and repeats, navigation marks, voltas,
// octave lines, dynamics and hairpins, arpeggios, vibratos, ornaments,
// brackets, fermatas, breath and pedal marks, fingerings, bowings and a few
// guitar marks that only keys reach). In multiple input the chosen button
// stays down and arms the score windows of the active document with a
// prototype mark; in quick input a button inserts its mark at once at the
// cursor (or attaches it to the selected notes) and the palette returns to
// Point.
//
// The widget is the palette's client area: Point, Erase, the input-mode
// button and Separator at the left (top when vertical), the scroll panel
// SPSymbols with the symbol buttons and four group expanders, and PRotate
// (Attach, Rotate) in the bottom-right corner. It reaches the program only
// through TQVDocumentHost; the program shell puts it on the Symbols tab or
// lets it float. The document forms read it as a TQVPaletteAccess.
#pragma once

#include "editor/document/palette.h"
#include "editor/palettes/numberpopups.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qv {

class TECCharButton;
class TECScrollPanel;
class TFFileEditor;
class TQVCanvas;
class TQVDocumentHost;
class TQVItem;
class TQVSettingsStore;

// The groups that an expander shows and hides.
enum class TQVSymbolGroup : uint8_t { None, Dynamics, Arpeggios, Trills, Fermatas };

// How a button's face shows its symbol.
enum class TQVSymbolFace : uint8_t {
    Glyph,      // a character of the music font
    Text,       // letters in Times New Roman (dynamics, D.C., 8va...)
    Digit,      // a fingering digit
    Drawing,    // lines the palette draws (hairpins, brackets, bar lines...)
};

// One symbol button: its name, the mark kind it selects and the code the
// prototype gets (-1: the factory's), the score windows' tool target, the
// group it belongs to, whether only keys reach it, whether its click is the
// ornament family's (placed with zero offsets in quick input, attached to
// selected notes whatever the result), the "Positions" offset pair of its
// group (nullptr: none), its hint and its face.
struct TQVSymbolButton {
    const char* Name;
    uint8_t Kind;
    int Code;
    uint8_t Target;
    TQVSymbolGroup Group;
    bool KeyOnly;
    bool Ornament;
    const char* Offsets;
    const char* Hint;
    TQVSymbolFace Face;
    uint8_t Glyph;        // the music-font character (Glyph faces)
    const char* Caption;  // the text (Text and Digit faces), the drawing's name (Drawing)
};

// Every symbol button, in the order the tool selection looks at them.
const std::vector<TQVSymbolButton>& SymbolButtons();
const TQVSymbolButton* FindSymbolButton(const std::string& name);

class TFSymbols : public QWidget, public TQVPaletteAccess {
public:
    explicit TFSymbols(TQVDocumentHost& host, QWidget* parent = nullptr);
    ~TFSymbols() override;
    TFSymbols(const TFSymbols&) = delete;
    TFSymbols& operator=(const TFSymbols&) = delete;

    // --- the buttons --------------------------------------------------------------
    TECCharButton* Button(const std::string& name) const;
    bool IsDown(const std::string& name) const;
    // The button is shown (its group expanded and not a key-only button).
    bool Shown(const std::string& name) const;
    // The symbol button down ("" for none).
    std::string DownSymbol() const;

    // --- operations the program calls -----------------------------------------------
    // Point: presses Point, releases every symbol and applies the tool.
    void CBPointSymbolsClick();
    void CBEraseSymbolsClick();
    // The visible input-mode button's click: to the other mode.
    void CBMultiplySymbolsClick();
    void CBQuickSymbolsClick();
    // A symbol button's click (its Down already toggled as a click does).
    void SymbolClick(TECCharButton& button);
    // Presses a symbol button and runs its click, as the keys do.
    void PressAndSelect(const std::string& name);
    // The drop parts of the measure-number and rehearsal buttons open their
    // settings dialogs; every other drop part goes to OnOpenChooser.
    void DropClick(const std::string& name);
    // The expanders: collapses an expanded group (to Point), expands a
    // collapsed one.
    void ExpanderClick(TQVSymbolGroup group);
    bool Expanded(TQVSymbolGroup group) const;

    // Re-applies the palette's choice to the active document.
    void RefreshTool();
    // Installs the tool of the down button in the score windows.
    void SelectTool();
    // Fills in a window's prototype mark from the down button.
    void InitSymbolItem(TQVItem* item);
    // Multiple input (tutorial reset): Point, without writing the mode.
    void ResetInputMode();
    // The flags byte of new measure numbers and of new rehearsal marks.
    int MeasureNumberFlags() override;
    int RehearsalMarkFlags() const;
    // The default placement of the down symbol in quick input: X and Y.
    std::pair<float, float> GetPlacementOffset();
    // The insertion level; a new one is stored.
    int Level() const { return FLevel; }
    void SetLevel(int level);
    // A key of the palette (virtual-key code); true when it was one of the
    // palette's.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

    // --- the numbering settings -------------------------------------------------------
    void NumberSettingsChanged(TFNumber& dialog);
    void RehearsalSettingsChanged(TFRehearsalMark& dialog);
    TFNumber* NumberDialog() const { return FNumberDialog; }
    TFRehearsalMark* RehearsalDialog() const { return FRehearsalDialog; }

    // --- the window ---------------------------------------------------------------------
    // Lays the buttons out for the palette's place (see the .cpp).
    void ArrangeButtons(bool resetScroll);
    int ButtonAlign() const { return FButtonAlign; }
    // Horizontal and vertical arrangement of a floating palette.
    void Rotate();
    void Attach();
    // The client size the arrangement asks for.
    QSize PreferredSize() const { return {FPreferredWidth, FPreferredHeight}; }
    // Fits the symbol area and PRotate to the widget's size.
    void FitClient();

    // --- what the document forms read ---------------------------------------------------------
    TQVPaletteKind Kind() override { return TQVPaletteKind::pkSymbols; }
    bool Down(const std::string& name) override { return IsDown(name); }
    bool Quick() override;
    int Value(const std::string& name) override;
    void SetValue(const std::string& name, int value) override;
    void Click(const std::string& name) override;
    std::string Caption(const std::string& name) override;
    int RehearsalFlags() override { return RehearsalMarkFlags(); }
    int InsertLevel() override { return FLevel; }

    // The choosers the program opens for a drop part (and the chooser keys);
    // unset, nothing opens.
    std::function<void(TFSymbols& palette, const std::string& button)> OnOpenChooser;
    // After ArrangeButtons (a floating panel fits itself).
    std::function<void()> OnArranged;

    QWidget* PButtons = nullptr;    // Point, Erase, the mode buttons, Separator
    TECScrollPanel* SPSymbols = nullptr;
    QWidget* PRotate = nullptr;

    // The settings the palette keeps.
    int FRehearsalMarkNumeration = 0;
    int FRehearsalMarkKind = 0;
    int FRehearsalMarkBorderKind = 1;
    int FRehearsalMarkBorderWidth = 1;
    int FRehearsalMarkNumber = 1;
    int FNumberStyle = 1;
    int FNumberBorder = 0;
    bool FNumberGroup = false;
    // Bit 0: no left hook, bit 1: no right hook (read, never written).
    int FBracketHooks = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TECCharButton* MakeButton(QWidget* parent, const std::string& name, const std::string& hint, int group);
    void CreateButtons();
    void ReadSettings();
    void LoadInputMode();
    TQVSettingsStore* Store() const;
    void WriteInt(const char* section, const char* name, int value);
    void WriteBool(const char* section, const char* name, bool value);
    // Releases every symbol button but Except (mode 1: Separator is down
    // exactly when it is Except; mode 0: everything released).
    void ReleaseSymbols(TECCharButton* except, int mode);
    // The vertical arrangement applies.
    bool Vertical() const;
    // A key's cycle: the next member, Point after the last available one.
    void StepCycle(const std::vector<std::pair<const char*, bool>>& cycle);
    void PressPoint();
    void QuickInsert(TECCharButton& button, const TQVSymbolButton& symbol);
    // After a click on one of its buttons the keyboard goes back to the score
    // window (a click on the docked palette gives it to the tool tabs), so
    // the arrows move the caret instead of turning the tool tabs and the
    // next key is still this palette's.
    void FocusScoreWindow();
    void Guarded(const std::function<void()>& body);
    void DrawFace(TECCharButton& button, const TQVSymbolButton& symbol, TQVCanvas& canvas, const QRect& rect);
    void UpdateArrows();
    uint8_t TargetOf() const;

    TQVDocumentHost& FHost;
    std::map<std::string, TECCharButton*> FButtons;
    std::map<TQVSymbolGroup, TECCharButton*> FExpanders;
    std::array<bool, 5> FExpanded{};
    int FButtonAlign = 0;
    int FLevel = -140;
    bool FReady = false;
    int FPreferredWidth = 64;
    int FPreferredHeight = 64;
    QPointer<TFNumber> FNumberDialog;
    QPointer<TFRehearsalMark> FRehearsalDialog;
};

} // namespace qv
