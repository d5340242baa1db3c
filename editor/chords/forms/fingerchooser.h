// The finger chooser: a column of six buttons under a string's finger button
// of the diagram editor, top to bottom a dot without a number (6), fingers 1
// to 4 and the thumb "T" (5). A click stores the value, fires OnSelect and
// closes the chooser.
#pragma once

#include "editor/chords/forms/chordpartpopups.h"

#include <array>
#include <cstdint>
#include <functional>

namespace qv {

class TECCharButton;
class TECFrameEditor;

class TFChooseFinger : public TQVChordPopup {
public:
    explicit TFChooseFinger(QWidget* caller);

    // The string the choice is for, and the finger chosen (OnSelect reports
    // it).
    int StringIndex = 0;
    uint8_t ChosenFinger = 0;

    // The buttons top to bottom (CB0, CB1 .. CB4, CB5) and their values.
    TECCharButton* Button(int index) const { return FButtons[static_cast<size_t>(index)]; }
    static constexpr std::array<uint8_t, 6> Values{6, 1, 2, 3, 4, 5};

private:
    std::array<TECCharButton*, 6> FButtons{};
};

// Opens a chooser just below a string's finger button of the editor; its
// choice goes to the editor's SetFinger.
TFChooseFinger* OpenFingerChooser(TECFrameEditor& editor, int stringIndex);

} // namespace qv
