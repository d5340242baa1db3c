// The choosers behind the drop parts of the piano, the computer-keyboard
// palette and the Record MIDI panel: each opens under its button with the
// palette's values and reports to the palette's method for that chooser.
// The shell sets these as the palettes' OnOpenChooser.
#pragma once

#include <string>

namespace qv {

class TFKeyboard;
class TFPiano;
class TFRecording;

// "CBTreole" (tuplet), "CBDrumNote" (drum style, with "Normal": the score's
// drum map) and "CBVorschlag" (grace notes); other names open nothing.
void OpenPianoChooser(TFPiano& piano, const std::string& button);
// "CBTreole" (tuplet) and "CBBracketStyle" (brackets); other names open
// nothing.
void OpenKeyboardChooser(TFKeyboard& keyboard, const std::string& button);
// "CBTreole" (tuplet) and "CBDrumNote" (drum style, with "Normal": the
// score's drum map); other names open nothing.
void OpenRecordingChooser(TFRecording& recording, const std::string& button);

} // namespace qv
