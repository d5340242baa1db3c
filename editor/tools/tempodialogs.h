// The tempo, grace-note, rehearsal-number and voice-number dialogs.
//
// Tempo: note value 0 whole .. 4 sixteenth, beats per minute 1..512, the
// dot flag (16: dotted; bit 4 of the tempo mark's flags) and a free text.
// Grace notes: before or after, short or long, struck through, the duration
// in 1/512 whole-note units (0: the score's default) and the space between
// the notes. Rehearsal number: digits 1..99 or letters A, B .. AA.
// Voice number: a text such as "a1", "a2" or "I,II,I-III", kept in the
// dialog's own settings.
#pragma once

#include "editor/tools/elementdialog.h"

#include <optional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QToolButton;

namespace qv {

class TECCharButton;
class TECFormLanguage;

class TFTempoProperties : public TQVElementDialog {
public:
    explicit TFTempoProperties(TQVSettingsStore* store, QWidget* parent = nullptr);

    // 0 whole .. 4 sixteenth; any other value presses the quarter.
    void SetNoteValue(int value);
    // The first pressed note button; 2 when none is.
    int GetNoteValue() const;
    void SetTempo(int tempo);
    int GetTempo() const;
    // Dotted exactly when bit 4 of `flags` is set.
    void SetDotFlag(int flags);
    int GetDotFlag() const;

    TECCharButton* CBNote = nullptr;
    TECCharButton* CBNote2 = nullptr;
    TECCharButton* CBNote4 = nullptr;
    TECCharButton* CBNote8 = nullptr;
    TECCharButton* CBNote16 = nullptr;
    TECCharButton* CBDot = nullptr;
    QSpinBox* UDTempo = nullptr; // its field is ETempo
    QComboBox* CBText = nullptr;
    QCheckBox* CBActivePart = nullptr;
    // The hidden field that takes the note keys 1..5 and the full stop.
    QLineEdit* Edit1 = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TECCharButton* NoteButton(int value) const;
};

class TFVorschlagProperties : public TQVElementDialog {
public:
    explicit TFVorschlagProperties(TQVSettingsStore* store, QWidget* parent = nullptr);

    void SetPlaceBefore(bool before);
    bool GetPlaceBefore() const;
    void SetShortStyle(bool shortStyle);
    bool GetShortStyle() const;
    // 0 ticks "Default"; another duration puts the track at 512 / d. A
    // duration the track cannot show (512 / d outside 8..128) is kept and
    // given back until the track is moved.
    void SetDuration(int duration);
    int GetDuration() const;
    void SetNoteInterval(int interval);
    int GetNoteInterval() const;

    QGroupBox* RGPlaceBox = nullptr;
    QButtonGroup* RGPlace = nullptr;
    QGroupBox* RGStyleBox = nullptr;
    QButtonGroup* RGStyle = nullptr;
    QCheckBox* CBStrike = nullptr;
    QGroupBox* GBDuration = nullptr;
    QRadioButton* RBDefault = nullptr;
    QSlider* TBDuration = nullptr;
    // The clickable labels "1/8" .. "1/128".
    QPushButton* DurationLabels[5] = {};
    QLabel* LNoteInterval = nullptr;
    QSpinBox* UDNoteInterval = nullptr; // its read-only field is ENoteInterval
    QPushButton* BBHelp = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int FKeptDuration = 0;
};

// The letters of a rehearsal number counted from 0: 0 "A", 25 "Z", 26 "AA".
std::string RehearsalNumberToLetters(int k);

class TFRehearsalMarkCount : public TQVElementDialog {
public:
    explicit TFRehearsalMarkCount(TQVSettingsStore* store, QWidget* parent = nullptr);

    // Fills the list with "1".."99" (digits) or "A".."Z" (letters).
    void SetDigits(bool digits);
    bool Digits() const { return FDigits; }
    void SetNumber(int number);
    // The number shown; nothing in digit mode when the text is no number.
    std::optional<int> ReadNumber() const;
    int GetNumber() const { return ReadNumber().value_or(0); }
    // OK: refuses a digit text that is no number.
    void BBOkClick();

    QLabel* LValue = nullptr;
    QComboBox* CBValue = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TECFormLanguage* FLanguage = nullptr;
    bool FDigits = true;
};

// One run of a voice number in the other style: digits to Roman numerals
// ("10" "X", else the last digit "1".."9" to "I".."IX"), "I".."X" to
// "1".."10"; anything else gives the empty text.
std::string ConvertVoiceNumberRun(const std::string& run, bool toRoman);

class TFVoiceNumberProperties : public TQVElementDialog {
public:
    explicit TFVoiceNumberProperties(TQVSettingsStore* store, QWidget* parent = nullptr);

    // 0 arabic ("a1, a2 .."), 1 Roman ("I, II, ..").
    int Style() const;
    // Chooses a style as the user does: the number is converted.
    void ChooseStyle(int style);
    // Rewrites the number in the chosen style.
    void ConvertNumberStyle();
    void ShowStyleExample();
    // The arrows: the trailing run counted up or down.
    void UDNumberClick(bool up);

    QLabel* LPartNumber = nullptr;
    QLineEdit* ENumber = nullptr;
    QLabel* LExample1 = nullptr;
    QLabel* LExample2 = nullptr;
    QGroupBox* RGStyleBox = nullptr;
    QButtonGroup* RGStyle = nullptr;
    QToolButton* UDNumberUp = nullptr;
    QToolButton* UDNumberDown = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;

protected:
    void WriteSettings() override;
};

} // namespace qv
