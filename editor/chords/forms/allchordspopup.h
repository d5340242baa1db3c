// The all-chords popup ("Chords") of the palette's "All chords" drop-down:
// one button per library chord, grouped by the chords' groups (a bold label
// above each group, groups in alphabetical order, case ignored), and on the
// left buttons to import chord files and to open the chord list. A click on
// a chord moves it to the front of the library, closes the popup and lets
// the palette insert it. The popup stays open while a dialog it opened runs.
#pragma once

#include "editor/chords/forms/chordpartpopups.h"
#include "editor/chords/forms/chordproperties.h"

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;

namespace qv {

class TECCharButton;
class TFChordList;
class TQVChordDescription;
class TQVChordLibrary;
class TQVSettingsStore;

class TFAllChords : public TQVChordPopup {
public:
    TFAllChords(TQVChordLibrary& library, TQVSettingsStore* store, QWidget* caller);

    QWidget* PLeft = nullptr;
    TECCharButton* CBPlus = nullptr;
    TECCharButton* CBMinus = nullptr;
    QScrollArea* SBChords = nullptr;

    // Builds the buttons and labels anew from the library (reading entries
    // not read yet) and sizes the popup: 8 columns and 500 pixels wide above
    // 39 chords, else 5 columns and 326 pixels.
    void BuildButtons();
    // In reading order, with the description each shows.
    const std::vector<TECCharButton*>& ChordButtons() const { return FButtons; }
    const std::vector<QLabel*>& GroupLabels() const { return FLabels; }
    TQVChordDescription* ButtonDescription(const TECCharButton* button) const;
    int Columns() const { return FColumns; }

    // A chord button's click.
    void ChordClick(TECCharButton& button);
    // The import (with Busy set); the buttons are built again when a file
    // was taken.
    void CBPlusClick();
    // The chord list, modal (with Busy set); the buttons are built again.
    void CBMinusClick();

    TQVChordMessage OnMessage;
    // The palette's import of chord files; true when a file was taken.
    std::function<bool()> OnImport;
    // Runs the chord list (tests answer instead); by default modally.
    std::function<void(TFChordList& list)> OnExecList;
    // The palette's own click on the chosen chord's button, after the popup
    // closed.
    std::function<void(TQVChordDescription& description)> OnChordChosen;

private:
    void TakeActivationBack();

    TQVChordLibrary& FLibrary;
    TQVSettingsStore* FStore = nullptr;
    QWidget* FContent = nullptr;
    std::vector<TECCharButton*> FButtons;
    std::vector<TQVChordDescription*> FDescriptions;
    std::vector<QLabel*> FLabels;
    int FColumns = 5;
};

} // namespace qv
