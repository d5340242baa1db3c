// The main form's numbered texts that playback shows, from the main form's
// record ("FProgramModule") of the language file.
#pragma once

#include <string>

namespace qv {

enum TQVMainFormText : int {
    // "%s": the missing SoundFont files, one after another.
    mtMissingFonts = 0,
    // The recording panel's messages: the captions of its warnings and
    // questions and of a recording that does not start, the question before
    // closing with an unsaved recording ("%s": its file).
    mtWarningCaption = 4,
    mtQuestionCaption = 5,
    mtRecordCaption = 7,
    mtSaveRecording = 23,
    // The program's general caption, also of the device messages.
    mtCaption = 13,
    mtNoFontLoaded = 33,
    mtOutputOpenFailed = 34,
    mtInputOpenFailed = 35,
    // The plug-in output could not start: caption and message.
    mtPlugInOutputCaption = 39,
    mtPlugInOutputFailed = 40,
    // The volume bar's hint, followed by a blank and the percentage.
    mtVolume = 41,
};

// The text of a number; empty without a language file.
std::string MainFormText(int number);

// The General MIDI name of a program (the program's instrument names: 128
// melodic names and "Percussion" for 128); empty beyond the table and below 0.
std::string GeneralMidiName(int program);

} // namespace qv
