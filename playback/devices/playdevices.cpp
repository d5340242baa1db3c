// Stand-in until the play devices land.
#include "playback/devices/playdevices.h"

#include "platform/midi/midiports.h"
#include "playback/devices/device.h"

namespace qv {

TQVRealDevice::TQVRealDevice(TQVDevices& devices) : FDevices(devices) {}
TQVRealDevice::~TQVRealDevice() = default;
void TQVRealDevice::SetDeviceIndex(int32_t index) { FDeviceIndex = index; }
TQVOutput TQVRealDevice::Open() { return {}; }
void TQVRealDevice::Close() {}
void TQVRealDevice::LoadFromStream(TQVStream&) {}
void TQVRealDevice::SaveToStream(TQVStream&) const {}

TQVPlayDevice::TQVPlayDevice(TQVDevices& devices) : FDevices(devices) {}
TQVPlayDevice::~TQVPlayDevice() = default;
void TQVPlayDevice::ClearRows() { FRows.clear(); }
TQVRealDevice* TQVPlayDevice::GetRow(int) const { return nullptr; }
std::string TQVPlayDevice::GetRowName(int) const { return Name; }
void TQVPlayDevice::SetRowName(int, const std::string&) {}
void TQVPlayDevice::AddRow() {}
TQVRealDevice* TQVPlayDevice::AppendRow(const std::string&, int32_t) { return nullptr; }
void TQVPlayDevice::DeleteRow(int) {}
bool TQVPlayDevice::MoveRow(int, int) { return false; }
void TQVPlayDevice::RowChanged() {}
void TQVPlayDevice::Changed() {}
void TQVPlayDevice::CloseRows() {}
void TQVPlayDevice::ResolveRows(const std::vector<std::string>&) {}
void TQVPlayDevice::LoadFromStream(TQVStream&) {}
void TQVPlayDevice::SaveToStream(TQVStream&) const {}

TQVPlayDevices::TQVPlayDevices(TQVDevices& devices) : FDevices(devices) {}
TQVPlayDevices::~TQVPlayDevices() = default;
void TQVPlayDevices::Clear() { FPlayDevices.clear(); }
TQVPlayDevice* TQVPlayDevices::GetPlayDevice(int) const { return nullptr; }
TQVPlayDevice* TQVPlayDevices::Add(const std::string&) { return nullptr; }
void TQVPlayDevices::Delete(int) {}
void TQVPlayDevices::ChildChanged() {}
void TQVPlayDevices::Changed() {}
TQVPlayDevice* TQVPlayDevices::FindByName(const std::string&) const { return nullptr; }
void TQVPlayDevices::BuildDefault() {}
void TQVPlayDevices::ResolveDevices() {}
void TQVPlayDevices::Synchronize() {}
TQVOutput TQVPlayDevices::GetOutput(int, int) { return {}; }
bool TQVPlayDevices::OpenRows(int) { return false; }
void TQVPlayDevices::CloseRows(int) {}
void TQVPlayDevices::LoadFromStream(TQVStream&) {}
void TQVPlayDevices::SaveToStream(TQVStream&) const {}
void TQVPlayDevices::Load(const std::string&, const std::string&) {}
void TQVPlayDevices::Save(const std::string&) {}

} // namespace qv
