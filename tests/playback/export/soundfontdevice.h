// The General MIDI SoundFont Debian installs, as a SoundFont device of a
// device list, for the tests that render sound through it.
#pragma once

#include "playback/devices/device.h"

namespace qvtest {

constexpr const char* TimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// A SoundFont device named "TimGM6mb" playing every program from that font.
inline qv::TQVDevice* AddTimGM6mbDevice(qv::TQVDevices& devices) {
    qv::TQVDevice* device = devices.Add();
    device->Kind = 0;
    device->SetName("TimGM6mb");
    qv::TQVDeviceInstrument* instrument = device->AddInstrument();
    instrument->SetFileName(TimGM6mb);
    instrument->SetProgram(-1);
    return device;
}

} // namespace qvtest
