// The chooser of the suspended chord's spelling: "sus" (variant 2) and
// "sus4" (variant 1), at most one down. A click fires OnSelect and closes the
// chooser; the caller reads the choice with GetVariant.
#pragma once

#include "editor/chords/forms/chordpopup.h"

#include <functional>

namespace qv {

class TECCharButton;

class TFChooseChordSus : public TFChordPopup {
public:
    explicit TFChooseChordSus(QWidget* parent = nullptr);

    // The variant of the button that is down; "sus4" (1) with none down.
    int GetVariant() const;
    // Presses the button of a variant; other values are ignored.
    void SetVariant(int value);

    std::function<void(TFChooseChordSus&)> OnSelect;

    TECCharButton* CBSus = nullptr;  // "sus", variant 2
    TECCharButton* CBSus4 = nullptr; // "sus4", variant 1
};

} // namespace qv
