// The choosers behind the drop parts of the notes palette (and its chooser
// keys in quick input): each opens under its button with the palette's
// values and reports to the palette's method for that chooser. The shell
// sets OpenNotesChooser as the palette's OnOpenChooser.
//
// The openers below are shared with the other entry palettes (piano,
// computer keyboard, Record MIDI), whose drop parts open the same choosers.
#pragma once

#include <functional>
#include <string>

class QKeyEvent;
class QWidget;

namespace qv {

class TFChooseDrum;
class TFChooseTreole;
class TFNotes;
struct TQVGraceOptions;

// Opens the chooser of a button ("CBClef", "CBTone", ...); other names open
// nothing.
void OpenNotesChooser(TFNotes& notes, const std::string& button);

// The palettes' one tuplet chooser: made when none is open (it is freed when
// it closes), preset with a tuplet number and the bracket option and shown
// under the button. Changed runs on every change and on Enter, cancelled on
// Esc; paletteKey (when given) takes the keys that are none of the chooser's
// own, after the choice was taken and the chooser closed (a note key typed
// at once enters the note in the tuplet). Answers the chooser (the caller
// may preset more).
TFChooseTreole& ShowTupletChooser(QWidget* button, int number, bool bracket,
                                  std::function<void(TFChooseTreole&)> changed, std::function<void()> cancelled,
                                  std::function<void(QKeyEvent&)> paletteKey = {});

// The bracket chooser narrowed to its three brackets, the one of a kind
// pressed (the kind is the chooser's code less one); chosen gets the code
// of the bracket picked, 1..3.
void ShowBracketKindChooser(QWidget* button, int kind, std::function<void(int code)> chosen);

// The grace-note chooser, preset from options (nil: the chooser's own
// defaults); changed gets the chooser's options on every change.
void ShowGraceChooser(QWidget* button, const TQVGraceOptions* options,
                      std::function<void(const TQVGraceOptions&)> changed);

// Builds the drum chooser's buttons, presses the one of a code, binds chosen
// and shows it: a popup under the button, a chooser that was dragged off
// where it is.
void ShowDrumStyleChooser(TFChooseDrum& chooser, QWidget* button, int code, std::function<void(int code)> chosen);

} // namespace qv
