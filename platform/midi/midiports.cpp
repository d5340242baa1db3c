// Stand-in until the MIDI ports land: a backend without ports.
#include "platform/midi/midiports.h"

namespace qv {

namespace {
class TNoPorts final : public TQVMidiBackend {
public:
    std::vector<std::string> OutputNames() override { return {}; }
    std::vector<std::string> InputNames() override { return {}; }
    std::unique_ptr<TQVMidiOutPort> OpenOutput(int) override { return nullptr; }
    std::unique_ptr<TQVMidiInPort> OpenInput(int, TQVMidiInputCallback) override { return nullptr; }
};
TQVMidiBackend* Installed = nullptr;
} // namespace

TQVMidiBackend& MidiBackend() {
    static TNoPorts none;
    return Installed ? *Installed : none;
}
void SetMidiBackend(TQVMidiBackend* backend) { Installed = backend; }

TQVMidiOutput::~TQVMidiOutput() = default;
int TQVMidiOutput::RefreshPortCount() { return FPortCount = static_cast<int>(MidiBackend().OutputNames().size()); }
void TQVMidiOutput::SetDeviceID(int id) { FDeviceID = id; }
bool TQVMidiOutput::Open() { return false; }
void TQVMidiOutput::Close() { FPort.reset(); }
void TQVMidiOutput::PutShort(uint8_t, uint8_t, uint8_t) {}
void TQVMidiOutput::PutLong(const uint8_t*, size_t) {}
void TQVMidiOutput::SetVolume(int left, int right) {
    FVolume[0] = left;
    FVolume[1] = right;
}

TQVMidiInput::~TQVMidiInput() = default;
bool TQVMidiInput::Open() { return false; }
void TQVMidiInput::Close() { FPort.reset(); }
void TQVMidiInput::Start() {}

} // namespace qv
