// The pitch chooser ("Pitch"): a small tool window of eleven octave buttons
// and twelve note buttons. The user presses a note first, then an octave;
// the octave click reports octave x 12 + note through OnSelect and closes
// the popup (which frees itself). While the top octave is down the notes
// above G are hidden, so 127 is the highest pitch it can give.
#pragma once

#include "editor/tools/popups/stylepopups.h"

#include <array>
#include <functional>

namespace qv {

class TECCharButton;
class TECFormLanguage;

class TFChoosePitch : public TQVStylePopup {
public:
    TFChoosePitch();

    // 0..127 (larger counts as 127, negative as 0): presses the octave
    // button of pitch div 12 and the note button of pitch mod 12.
    void SetPitch(int pitch);
    // Octave index x 12 + note index; an unpressed row counts as 0.
    int GetPitch() const;
    // 0: octave buttons "0", "1", "2 - " ... "10 - "; 1: the two lowest
    // hidden and the others "0 - " ... "8 - ", each followed by the octave's
    // name. Only a change of numbering relabels (0 at creation, when the
    // buttons keep their plain captions "-1" ... "9").
    void SetOctaveNumbering(int numbering);
    int OctaveNumbering() const { return FNumbering; }

    std::array<TECCharButton*, 11> CBOctave{};
    std::array<TECCharButton*, 12> CBNote{};

private:
    void OctaveClick(int octave);
    // The shown octave buttons one under another, the form fitted to them.
    void PlaceOctaves();
    // While the top octave is down: notes G# to B hidden, a hidden pressed
    // note hands its down state to the next lower one.
    void ApplyTopOctaveLimit();
    int DownIndex(const TECCharButton* const* buttons, int count) const;

    TECFormLanguage* FLanguage = nullptr;
    int FNumbering = 0;
};

// Opens a pitch chooser below `area` (a rectangle in `anchor`'s
// coordinates), its right edge on the area's right edge, preset with
// `pitch` and the octave numbering; `onPitch` takes the chosen pitch. The
// chooser frees itself when it closes.
TFChoosePitch* OpenPitchChooser(QWidget* anchor, const QRect& area, int pitch, int numbering,
                                std::function<void(int pitch)> onPitch);

} // namespace qv
