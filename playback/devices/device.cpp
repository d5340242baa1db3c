// Stand-in until the devices land.
#include "playback/devices/device.h"

#include "platform/audio/synth.h"

namespace qv {

void SetDeviceMessageHandler(TQVDeviceMessageHandler) {}
void SetDeviceProgramFolder(const std::string&) {}

void TQVDeviceInstrument::Assign(const TQVDeviceInstrument& source) {
    FProgram = source.FProgram;
    FBank = source.FBank;
    FFileName = source.FFileName;
    VST = source.VST;
}
void TQVDeviceInstrument::SetProgram(int32_t value) { FProgram = value; }
void TQVDeviceInstrument::SetBank(uint32_t value) { FBank = value; }
void TQVDeviceInstrument::SetFileName(const std::string& value) { FFileName = value; }
void TQVDeviceInstrument::LoadFromStream(TQVStream&) {}
void TQVDeviceInstrument::SaveToStream(TQVStream&) const {}

TQVDevice::TQVDevice() = default;
TQVDevice::~TQVDevice() = default;
void TQVDevice::Assign(const TQVDevice& source) {
    Kind = source.Kind;
    FName = source.FName;
    FInstruments.clear();
    for (const auto& instrument : source.FInstruments) AddInstrument()->Assign(*instrument);
}
void TQVDevice::SetName(const std::string& value) { FName = value; }
void TQVDevice::ClearInstruments() { FInstruments.clear(); }
TQVDeviceInstrument* TQVDevice::AddInstrument() {
    FInstruments.push_back(std::make_unique<TQVDeviceInstrument>());
    return FInstruments.back().get();
}
std::unique_ptr<TQVDeviceInstrument> TQVDevice::RemoveInstrument(TQVDeviceInstrument*) { return nullptr; }
void TQVDevice::InstrumentChanged() {}
TQVDeviceInstrument* TQVDevice::GetInstrument(int index) const {
    return index >= 0 && index < GetInstrumentCount() ? FInstruments[static_cast<size_t>(index)].get() : nullptr;
}
TQVDeviceInstrument* TQVDevice::FindInstrumentByProgram(int32_t) const { return nullptr; }
void TQVDevice::MoveInstrumentUp(int) {}
void TQVDevice::MoveInstrumentDown(int) {}
void TQVDevice::LoadFromStream(TQVStream&) {}
void TQVDevice::SaveToStream(TQVStream&) const {}
bool TQVDevice::OpenDevice() { return Kind == 0; }
void TQVDevice::CloseDevice() {}
void TQVDevice::SendShortMessage(uint8_t, uint8_t, uint8_t, int) {}
void TQVDevice::SendMidiBuffer(const uint8_t*, uint16_t, int) {}
int TQVDevice::ApplyFontsToStream(TQVSynthStream&) { return 1; }

void TQVDevices::Clear() { FDevices.clear(); }
TQVDevice* TQVDevices::Add() {
    FDevices.push_back(std::make_unique<TQVDevice>());
    return FDevices.back().get();
}
std::unique_ptr<TQVDevice> TQVDevices::Remove(TQVDevice*) { return nullptr; }
void TQVDevices::Changed() { Modified = true; }
TQVDevice* TQVDevices::GetDevice(int index) const {
    return index >= 0 && index < GetCount() ? FDevices[static_cast<size_t>(index)].get() : nullptr;
}
TQVDevice* TQVDevices::FindByVST(const TQVVSTDescription*) const { return nullptr; }
void TQVDevices::LoadFromStream(TQVStream&) {}
void TQVDevices::SaveToStream(TQVStream&) const {}
void TQVDevices::Load(const std::string&, const std::string&) {}
void TQVDevices::Save(const std::string&) {}

} // namespace qv
