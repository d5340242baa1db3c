#include "playback/transport/transporttexts.h"

#include "controls/globals/nametables.h"
#include "playback/devices/device.h"

namespace qv {

std::string MainFormText(int number) {
    switch (number) {
    case mtMissingFonts:
    case mtNoFontLoaded:
        return DeviceText(number);
    case mtDeviceCaption: return "Playback device";
    case mtOutputOpenFailed:
        return "The output device cannot be opened. Choose another one in the list of devices.";
    case mtInputOpenFailed: return "The MIDI input device cannot be opened.";
    case mtPlugInOutputCaption: return "Plug-in output";
    case mtPlugInOutputFailed:
        return "The audio output of the plug-in instruments cannot be started. Choose another output device in the settings.";
    case mtVolume: return "Volume";
    default: return {};
    }
}

std::string GeneralMidiName(int program) { return InstrumentName(program); }

} // namespace qv
