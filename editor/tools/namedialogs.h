// Two element dialogs: the instrument name with its abbreviation and their
// common font ("Text properties"), and the action a score element triggers
// during playback ("Action properties"). Both only show values and give
// them back; the opener fills them, runs them modally and reads them on OK.
#pragma once

#include "editor/tools/elementdialog.h"
#include "model/routines.h"
#include "platform/graphics/graphicstypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace qv {

class TECCharButton;
class TECImageTrack;
class TFColors;
class TQVToolDialogs;

// A numbered text of a dialog's language record; `english` without one.
std::string DialogText(const TQVElementDialog& dialog, int number, const char* english);

// --- the instrument name ------------------------------------------------------------------------

class TFNameProperties : public TQVElementDialog {
public:
    explicit TFNameProperties(TQVSettingsStore* store, QWidget* parent = nullptr);
    ~TFNameProperties() override { SaveFrame(); }

    // The font both memos show: EName, UDSize, the style boxes and the
    // colour (set before showing; a size of 0 shows 8).
    void SetTextFont(const TQVFont& font);
    TQVFont TextFont() const { return FFont; }
    // The lines of a memo.
    static void SetLines(QPlainTextEdit& memo, const TQVWideStringList& lines);
    static TQVWideStringList Lines(const QPlainTextEdit& memo);

    // The handlers, as the controls run them.
    void ESizeChange();
    void ENameChange();
    void LBNameClick(int row);
    void LBSizeClick(int row);
    void StyleClick();
    void CBColorClick();
    void ColorChosen(TQVColor color);

    // Shows the colour chooser (made, placed and filled by CBColorClick);
    // empty: modal until it closes. Tests answer here.
    std::function<void(TFColors& popup)> RunColorsPopup;

    static constexpr TQVColor MoneyGreen = 0xC0DCC0;

    QLabel* LText = nullptr;
    QLabel* LBrief = nullptr;
    QPlainTextEdit* MText = nullptr;
    QPlainTextEdit* MBrief = nullptr;
    QLineEdit* EName = nullptr;
    QListWidget* LBName = nullptr;
    QSpinBox* UDSize = nullptr; // 4..72
    QLineEdit* ESize = nullptr; // UDSize's edit
    QListWidget* LBSize = nullptr;
    QGroupBox* GBStyle = nullptr;
    QCheckBox* CBBold = nullptr;
    QCheckBox* CBItalic = nullptr;
    QCheckBox* CBStrike = nullptr;
    QCheckBox* CBUnderline = nullptr;
    QLabel* LColor = nullptr;
    TECCharButton* CBColor = nullptr;
    QPushButton* BBHelp = nullptr;

protected:
    // At least one line in MText, else "Input text, Please!".
    bool CanAccept() override;

private:
    // Both memos take the font; MText's background follows its colour.
    void ApplyFont();
    TQVFont FFont;
};

// --- the element action -------------------------------------------------------------------------

// What a score element does during playback.
struct TQVElementAction {
    enum TKind : uint8_t { None, Dynamic, Tempo, MidiEvent, Movement, Stop, Tacit, Timbre };
    uint8_t Kind = None;
    uint16_t SubKind = 0;  // the option (0/1), or the movement's start: 0 home, 1 measure, 2 inscription
    std::string Data;      // the MIDI event text; the movement's inscription
    int16_t Value = 0;     // the track value; the movement's or stop's number
    bool operator==(const TQVElementAction&) const = default;
};

class TFFunctionProperties : public TQVElementDialog {
public:
    // `inscriptions`: EData2's list (the inscriptions before the cursor).
    explicit TFFunctionProperties(TQVSettingsStore* store, QWidget* parent = nullptr,
                                  const std::vector<std::string>& inscriptions = {});
    ~TFFunctionProperties() override { SaveFrame(); }

    void SetAction(int kind, int subKind, const std::string& data, int value);
    void GetAction(int& kind, int& subKind, std::string& data, int& value) const;
    void SetAction(const TQVElementAction& action);
    TQVElementAction GetAction() const;

    // The controls follow the kind: captions, the track's range, which
    // controls show.
    void UpdateControls();
    void CBValue1Click();
    void ITValue2Change();
    // EData1's ellipsis: the MIDI event dialog on its text.
    void EData2Click();
    // The MIDI event dialog (text in, the edited text on OK); empty: the
    // program's entry dialogs' default.
    std::function<std::optional<std::string>(const std::string& text)> EditEvent;

    // The kind buttons in kind order (None .. Timbre).
    QRadioButton* KindButton(int kind) const;
    // The chosen kind (0 when none is chosen).
    int ChosenKind() const;

    QRadioButton* RBNone = nullptr;
    QRadioButton* RBDynamic = nullptr;
    QRadioButton* RBTemp = nullptr;
    QRadioButton* RBEvent = nullptr;
    QRadioButton* RBRepeat = nullptr;
    QRadioButton* RBStop = nullptr;
    QRadioButton* RBTacit = nullptr;
    QRadioButton* RBTembr = nullptr;
    QWidget* PValues = nullptr;
    QLabel* LValue1 = nullptr;
    TECImageTrack* ITValue2 = nullptr;
    QCheckBox* CBValue1 = nullptr;
    QRadioButton* RBHome = nullptr;
    QRadioButton* RBMeasure = nullptr;
    QRadioButton* RBInscription = nullptr;
    QSpinBox* UDValue2 = nullptr; // 1..1000
    QLineEdit* EValue2 = nullptr; // UDValue2's edit
    QWidget* PData1 = nullptr;    // EData1 and its ellipsis
    QLineEdit* EData1 = nullptr;
    QToolButton* EData1Button = nullptr;
    QComboBox* EData2 = nullptr;
    QPushButton* BBChoose = nullptr; // never shown

private:
    // What the opener passed in: Stop, Tacit and Timbre keep parts of it.
    TQVElementAction FIn;
};

// The action dialog on an action; the edited action on OK, nothing on
// Cancel. The inscriptions of the active document before its cursor fill
// the movement's list; the event dialog is the entry dialogs' own.
std::optional<TQVElementAction> RunFunctionProperties(TQVToolDialogs& dialogs, const TQVElementAction& action);

} // namespace qv
