// The output and input components over the installed backend, and the
// choice of backend.
#include "platform/midi/midiports.h"

#include "platform/base/exception.h"

#include <cctype>

namespace qv {

namespace {

std::atomic<TQVMidiBackend*> Installed{nullptr};

// Error codes of the output component (the multimedia system's values).
constexpr int NoError = 0;
constexpr int GeneralError = 1;

// The bytes a short message takes on the wire; 0 for a status that is not
// sent as a short message (system exclusive, undefined, data bytes, meta).
size_t ShortMessageLength(uint8_t status) {
    if (status < 0x80) return 0;
    if (status < 0xF0) {
        const uint8_t kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    }
    switch (status) {
    case 0xF1: // time code quarter frame
    case 0xF3: // song select
        return 2;
    case 0xF2: // song position
        return 3;
    case 0xF6: // tune request
    case 0xF8:
    case 0xF9:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFD:
    case 0xFE: // real-time messages
        return 1;
    default: // 0xF0, 0xF4, 0xF5, 0xF7, and 0xFF: a meta event, never a reset
        return 0;
    }
}

} // namespace

TQVMidiBackend& MidiBackend() {
    if (TQVMidiBackend* backend = Installed.load()) return *backend;
    static const std::unique_ptr<TQVMidiBackend> own = MakeRtMidiBackend();
    return *own;
}

void SetMidiBackend(TQVMidiBackend* backend) { Installed.store(backend); }

std::string PortProductName(const std::string& rtMidiName) {
    // The numbers are the last word: digits, a colon, digits.
    const size_t space = rtMidiName.rfind(' ');
    if (space == std::string::npos) return rtMidiName;
    const std::string numbers = rtMidiName.substr(space + 1);
    const size_t colon = numbers.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == numbers.size()) return rtMidiName;
    for (size_t i = 0; i < numbers.size(); ++i)
        if (i != colon && !std::isdigit(static_cast<unsigned char>(numbers[i]))) return rtMidiName;
    return rtMidiName.substr(0, space);
}

// --- output -------------------------------------------------------------------

TQVMidiOutput::~TQVMidiOutput() { Close(); }

int TQVMidiOutput::RefreshPortCount() {
    return FPortCount = static_cast<int>(MidiBackend().OutputNames().size());
}

void TQVMidiOutput::SetDeviceID(int id) {
    const std::vector<std::string> names = MidiBackend().OutputNames();
    if (id < 0 || id >= static_cast<int>(names.size()))
        throw EQVError("There is no MIDI output port " + std::to_string(id));
    // An open port is the one of the old id: it is closed, so that the
    // component never sends to a port other than the one it names.
    if (FPort && id != FDeviceID) Close();
    FDeviceID = id;
    FProductName = names[static_cast<size_t>(id)];
}

bool TQVMidiOutput::Open() {
    if (FPort) return true;
    std::unique_ptr<TQVMidiOutPort> port;
    try {
        port = MidiBackend().OpenOutput(FDeviceID);
    } catch (...) {
        port.reset();
    }
    if (!port) {
        FError = GeneralError;
        return false;
    }
    FPort = std::move(port);
    FError = NoError;
    return true;
}

void TQVMidiOutput::Close() { FPort.reset(); }

void TQVMidiOutput::PutShort(uint8_t status, uint8_t data1, uint8_t data2) {
    if (!FPort) return;
    const size_t length = ShortMessageLength(status);
    if (length == 0) return;
    const uint8_t message[3] = {status, static_cast<uint8_t>(data1 & 0x7F), static_cast<uint8_t>(data2 & 0x7F)};
    FPort->Send(message, length);
}

void TQVMidiOutput::PutLong(const uint8_t* data, size_t length) {
    if (!FPort || !data || length == 0 || data[0] == 0xFF) return;
    FPort->Send(data, length);
}

void TQVMidiOutput::SetVolume(int left, int right) {
    FVolume[0] = left;
    FVolume[1] = right;
}

// --- input --------------------------------------------------------------------

TQVMidiInput::~TQVMidiInput() { Close(); }

bool TQVMidiInput::Open() {
    if (FPort) return true;
    // The callback runs on the backend's thread until the port is freed,
    // which Close does before this object goes.
    const std::shared_ptr<std::atomic<bool>> started = FStarted;
    TQVMidiInputCallback callback = [this, started](const std::vector<uint8_t>& message, double timeMs) {
        if (!started->load() || message.empty()) return;
        const uint8_t status = message[0];
        // Clock and active sensing are dropped; a system exclusive message
        // has no place in a three-byte event, and a stray data byte no status.
        if (status < 0x80 || status == 0xF8 || status == 0xFE || status == 0xF0 || status == 0xF7) return;
        if (OnMidiInput)
            OnMidiInput(status, message.size() > 1 ? message[1] : 0, message.size() > 2 ? message[2] : 0, timeMs);
    };
    // What the user is told when no port opens: the port and why.
    std::vector<std::string> names;
    try {
        names = MidiBackend().InputNames();
    } catch (...) {
    }
    std::string failure;
    try {
        FPort = MidiBackend().OpenInput(DeviceID, std::move(callback));
    } catch (const std::exception& error) {
        FPort.reset();
        failure = error.what();
    } catch (...) {
        FPort.reset();
    }
    if (FPort) {
        FOpenError.clear();
        return true;
    }
    if (names.empty())
        FOpenError = "No MIDI input port is connected to this computer.";
    else if (DeviceID < 0 || DeviceID >= static_cast<int>(names.size()))
        FOpenError = "The chosen input " + std::to_string(DeviceID + 1) + " is not there (" +
                     std::to_string(names.size()) + (names.size() == 1 ? " port" : " ports") + " connected).";
    else
        FOpenError = "\"" + names[static_cast<size_t>(DeviceID)] + "\" did not open" +
                     (failure.empty() ? std::string(".") : ": " + failure + ".");
    return false;
}

void TQVMidiInput::Close() {
    FStarted->store(false);
    FPort.reset();
}

void TQVMidiInput::Start() {
    if (FPort) FStarted->store(true);
}

} // namespace qv
