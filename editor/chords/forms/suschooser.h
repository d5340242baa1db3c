// The chooser of the suspended chord's spelling: "sus" (variant 2) and
// "sus4" (variant 1), at most one down. A click fires OnSelect and closes the
// chooser; the caller reads the choice with GetVariant ("sus4" with none
// down).
#pragma once

#include "editor/chords/forms/chordpartpopups.h"

namespace qv {

class TFChooseChordSus : public TQVChordChooser {
public:
    explicit TFChooseChordSus(QWidget* caller);
    int GetVariant() const { return Value(); }
    // Presses the button of a variant; other values are ignored.
    void SetVariant(int value) { SetValue(value); }
};

} // namespace qv
