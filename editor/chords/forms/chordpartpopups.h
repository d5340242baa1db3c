// The popups of the chord tools and the choosers of a chord's parts.
//
// TQVChordPopup is the window every chord popup shares: a stay-on-top tool
// window made by its caller for one use, placed under the caller's button,
// closed and freed on Escape, after a choice and when it is deactivated,
// except while its Busy flag is set (a dialog it opened is running).
//
// The choosers keep their choice in one group of toggle buttons (at most one
// down; all may be up except in the letter chooser), report a click through
// OnSelect and close; the caller reads the choice with the getter. A getter
// with no button down answers the last value of its list.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QTabBar;

namespace qv {

class TECCharButton;

class TQVChordPopup : public QWidget {
public:
    // A top-level window; the caller is the widget whose window it belongs to.
    explicit TQVChordPopup(QWidget* caller);
    ~TQVChordPopup() override;

    // Places the popup under a control (PlacePopupForm) and shows it.
    void ShowBelow(QWidget* control);
    // While set, deactivation does not close the popup.
    bool Busy = false;

    // The user chose (the popup closes afterwards).
    std::function<void(TQVChordPopup& sender)> OnSelect;
    // The popup is closing (it frees itself afterwards).
    std::function<void()> OnClosed;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Reports the choice, then closes.
    void Choose();
};

// A chooser of one value from a column of buttons.
class TQVChordChooser : public TQVChordPopup {
public:
    struct TChoice {
        const char* Name;
        std::string Caption;
        int Value;
    };
    // `allowAllUp`: a click on the button that is down releases it.
    TQVChordChooser(QWidget* caller, const char* formName, int width, std::vector<TChoice> choices,
                    bool allowAllUp);

    // The value of the button that is down; the last value without one.
    int Value() const;
    // Presses the button of a value; other values change nothing.
    void SetValue(int value);
    // The button of a value (nil for none).
    TECCharButton* Button(int value) const;
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }

private:
    std::vector<TChoice> FChoices;
    std::vector<TECCharButton*> FButtons;
};

// The root or bass letter: the seven letters of the program's note letters.
class TFChooseChordNote : public TQVChordChooser {
public:
    explicit TFChooseChordNote(QWidget* caller);
    int GetNote() const { return Value(); }
    void SetNote(int value) { SetValue(value); }
};

// The extension: "5" (none), "6", "7", "9", "11", "13".
class TFChooseChordBase : public TQVChordChooser {
public:
    explicit TFChooseChordBase(QWidget* caller);
    int GetExtension() const { return Value(); }
    void SetExtension(int value) { SetValue(value); }
};

// The spelling of minor: "m", "mi", "min".
class TFChooseChordMinor : public TQVChordChooser {
public:
    explicit TFChooseChordMinor(QWidget* caller);
    int GetVariant() const { return Value(); }
    void SetVariant(int value) { SetValue(value); }
};

// The spelling of major: "maj", "M".
class TFChooseChordMajor : public TQVChordChooser {
public:
    explicit TFChooseChordMajor(QWidget* caller);
    int GetVariant() const { return Value(); }
    void SetVariant(int value) { SetValue(value); }
};

// The spelling of an omission: "omit3", "omit5", "no3", "no5".
class TFChooseChordOmit : public TQVChordChooser {
public:
    explicit TFChooseChordOmit(QWidget* caller);
    int GetVariant() const { return Value(); }
    void SetVariant(int value) { SetValue(value); }
};

// The alteration of a degree (plain, raised, lowered) and the notation of
// raised and lowered (pages "1" to "4": "5+", "+5", "#5", "aug5").
class TFChooseChordAdd : public TQVChordPopup {
public:
    explicit TFChooseChordAdd(QWidget* caller);

    TECCharButton* CBAdd = nullptr;
    TECCharButton* CBDiesis = nullptr;
    TECCharButton* CBBemol = nullptr;
    QTabBar* TCNotation = nullptr;

    // 1 raised, 2 lowered, 0 the plain degree (also with nothing down).
    int GetAlteration() const;
    // 1 and 2 press their buttons, any other value the plain degree.
    void SetAlteration(int value);
    int GetNotation() const;
    // A value above the number of pages offers only page "1"; others are
    // limited to 0..3.
    void SetNotation(int value);
    // The degree the popup is about (5, 7, 9, 11 or 13).
    int Degree() const { return FDegree; }
    void SetDegree(int degree);

    // The notation page changed (the user or SetNotation).
    std::function<void(TFChooseChordAdd& sender)> OnNotationChange;

private:
    void UpdateCaptions();
    int FDegree = 5;
};

} // namespace qv
