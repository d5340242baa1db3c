// The guitar dialogs of a barre and of a harmonics sign: fret, type and
// share of the strings, brackets, continuation, and the pen style of the
// sign's line, picked from the line-style popup. Both remember their last
// values in their settings section ("Fret", "Style", "LineStyle").
#pragma once

#include "editor/tools/elementdialog.h"

#include <array>
#include <optional>
#include <string>

class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace qv {

class TECCharButton;
class TECCheckBox;
class TECRadioGroup;
class TFLineStyles;

// "I" .. "IX" for n mod 10 behind one "X" per ten: 19 gives "XIX".
std::string FretToRoman(int n);

// The line-style button and its popup, as both dialogs have them.
class TQVLineStyleDialog : public TQVElementDialog {
public:
    // The pen style of the sign's line: 0 solid, 1 dash, 2 dot, 3 dash-dot,
    // 4 dash-dot-dot, 5 clear, 6 inside frame.
    int LineStyle() const { return FLineStyle; }
    void SetLineStyle(int style);
    // The popup's pick: the line style becomes it and the button repaints.
    void LineStyleChosen(int style);
    // Opens the line-style popup under the button (its drop part's click);
    // the popup lives on its own until it is picked from or dismissed.
    TFLineStyles* CBLineStyleButtonClick();

    TECCharButton* CBLineStyle = nullptr;

protected:
    TQVLineStyleDialog(const char* formClass, TQVSettingsStore* store, QWidget* parent);
    // Makes CBLineStyle (hint "Line style") on `parent`.
    TECCharButton* MakeLineStyleButton(QWidget* parent);
    // The settings "Fret", "Style", "LineStyle" held to their ranges.
    int StoredFret(int defaultValue, int minimum, int maximum) const;
    int StoredStyle(int defaultValue) const;
    int StoredLineStyle() const;
    void WriteValues(int fret, int style);

private:
    int FLineStyle = 2;
};

// A barre: fret 1..31 and the style byte (bits 0-3 the amount: 0 all, 1 1/6,
// 2 1/3, 3 1/2, 4 2/3, 5 5/6; bits 4-5 the type; bit 6 brackets).
class TFBarreProperties : public TQVLineStyleDialog {
public:
    explicit TFBarreProperties(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFBarreProperties() override { SaveFrame(); }

    void SetFret(int fret);
    int GetFret() const;
    // A type (3) or an amount (above 5) the dialog cannot show is given back
    // by GetBarreStyle as it came until the user picks another.
    void SetBarreStyle(int style);
    int GetBarreStyle() const;

    QLabel* LFret = nullptr;
    QSpinBox* UDFret = nullptr;
    TECRadioGroup* RGType = nullptr;
    QGroupBox* GBShow = nullptr;
    TECCheckBox* CBBrackets = nullptr;
    QGroupBox* GBAmount = nullptr;
    QRadioButton* RBAll = nullptr;
    QRadioButton* RB16 = nullptr;
    QRadioButton* RB13 = nullptr;
    QRadioButton* RB12 = nullptr;
    QRadioButton* RB23 = nullptr;
    QRadioButton* RB56 = nullptr;

protected:
    void WriteSettings() override;

private:
    std::array<QRadioButton*, 6> Amounts() const { return {RBAll, RB16, RB13, RB12, RB23, RB56}; }
    int FKeptType = -1;   // a type shown as another, until the user picks
    int FKeptAmount = -1; // an amount shown as none, until the user picks
};

// A harmonics sign: the fret index 0..23 (buttons I .. XXIV on a strip that
// scrolls in a window of sixteen) and whether the sign continues.
class TFFlajoletProperties : public TQVLineStyleDialog {
public:
    static constexpr int FretCount = 24;
    static constexpr int ButtonStep = 23;  // neighbours overlap by a pixel
    static constexpr int WindowWidth = 368; // sixteen buttons

    explicit TFFlajoletProperties(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFFlajoletProperties() override { SaveFrame(); }

    // Presses the button of an index below 24 (none else), then scrolls it
    // into the window.
    void SetFret(int index);
    // The first pressed button's index, 0 when none is.
    int GetFret() const;
    // The first pressed button's index, nothing when none is.
    std::optional<int> PressedFret() const;
    void SetContinue(int value);
    int GetContinue() const;

    // The strip's left offset (0 .. -184).
    int StripOffset() const { return FOffset; }
    void CBFretLeftButtonClick();
    void CBFretRightButtonClick();
    void ScrollToFret();
    TECCharButton* FretButton(int index) const { return FButtons[static_cast<size_t>(index)]; }

    QLabel* LFret = nullptr;
    QWidget* PFret = nullptr;
    QWidget* PButtons = nullptr;
    TECCharButton* CBFretLeft = nullptr;
    TECCharButton* CBFretRight = nullptr;
    TECCheckBox* CBContinue = nullptr;

protected:
    void WriteSettings() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildFretButtons();
    void SetOffset(int offset);
    std::array<TECCharButton*, FretCount> FButtons{};
    int FOffset = 0;
};

} // namespace qv
