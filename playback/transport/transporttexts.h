// The main form's numbered texts that playback shows, in English: the one
// place where their wording lives until the language files serve them.
#pragma once

#include <string>

namespace qv {

enum TQVMainFormText : int {
    // "%s": the missing SoundFont files, one after another.
    mtMissingFonts = 0,
    // Caption of the device messages below.
    mtDeviceCaption = 13,
    mtNoFontLoaded = 33,
    mtOutputOpenFailed = 34,
    mtInputOpenFailed = 35,
    // The plug-in output could not start: caption and message.
    mtPlugInOutputCaption = 39,
    mtPlugInOutputFailed = 40,
    // The volume bar's hint, followed by a blank and the percentage.
    mtVolume = 41,
};

// The English text of a number; empty for numbers playback does not use.
std::string MainFormText(int number);

// The General MIDI name of a program (the program's instrument names: 128
// melodic names and "Percussion" for 128); empty beyond the table and below 0.
std::string GeneralMidiName(int program);

} // namespace qv
