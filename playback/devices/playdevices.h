// Play devices: logical outputs, each an ordered list of rows naming one
// destination, an own synthesiser device or a MIDI-out port. A part's device
// number selects a row of the play device chosen as the program's output.
// The list and its file ".pdv".
//
// Device index space of a row: own devices first (in the order of the device
// list), then the MIDI-out ports.
#pragma once

#include "platform/base/streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TQVDevice;
class TQVDevices;
class TQVMidiOutput;

// What a row gives to send to: an own device or a port (one of them), or
// nothing.
struct TQVOutput {
    TQVDevice* Device = nullptr;
    TQVMidiOutput* Port = nullptr;
    explicit operator bool() const { return Device || Port; }
};

class TQVRealDevice {
public:
    // The own-device list the row resolves against (not owned).
    explicit TQVRealDevice(TQVDevices& devices);
    ~TQVRealDevice();
    TQVRealDevice(const TQVRealDevice&) = delete;
    TQVRealDevice& operator=(const TQVRealDevice&) = delete;

    int32_t DeviceIndex() const { return FDeviceIndex; }
    // Stores a different index and raises OnChange.
    void SetDeviceIndex(int32_t index);
    // Sets the index without a change event (name resolution).
    void ResolveIndex(int32_t index) { FDeviceIndex = index; }
    int32_t Reserved = 0;
    bool Opened = false;
    bool Failed = false;
    // Why the last Open gave no output; empty after one that did.
    std::string LastError;

    // Opens the row's destination on first use; nothing when it gives no output.
    TQVOutput Open();
    void Close();

    std::function<void()> OnChange;

    void LoadFromStream(TQVStream& stream);
    void SaveToStream(TQVStream& stream) const;

private:
    // What the row opened: Close closes that, whatever the index has come
    // to mean since (devices added or removed, the index changed).
    enum class TOpenKind : uint8_t { None, Device, Port };
    TQVDevices& FDevices;
    int32_t FDeviceIndex = 0;
    std::unique_ptr<TQVMidiOutput> FMidiOutput;
    std::unique_ptr<TQVDevice> FDevice;
    TOpenKind FOpenKind = TOpenKind::None;
};

class TQVPlayDevice {
public:
    explicit TQVPlayDevice(TQVDevices& devices);
    ~TQVPlayDevice();
    TQVPlayDevice(const TQVPlayDevice&) = delete;
    TQVPlayDevice& operator=(const TQVPlayDevice&) = delete;

    std::string Name;

    void ClearRows();
    int GetRowCount() const { return static_cast<int>(FRows.size()); }
    // Clamped to 0..count-1; nil only without rows.
    TQVRealDevice* GetRow(int index) const;
    // Clamped; the play device's name without rows.
    std::string GetRowName(int index) const;
    void SetRowName(int index, const std::string& name);
    // A row copying row 0's index and name.
    void AddRow();
    // Appends a row with a destination name and an index (loading, Add).
    TQVRealDevice* AppendRow(const std::string& name, int32_t index);
    void DeleteRow(int index);
    bool MoveRow(int index, int delta);
    void RowChanged();
    void Changed();
    void CloseRows();
    // Each row's index becomes the position of its name in Names (without
    // regard to case) when found there.
    void ResolveRows(const std::vector<std::string>& names);

    std::function<void()> OnChange;

    void LoadFromStream(TQVStream& stream);
    void SaveToStream(TQVStream& stream) const;

private:
    struct TRow {
        std::string Name;
        std::unique_ptr<TQVRealDevice> Device;
    };
    TQVDevices& FDevices;
    std::vector<TRow> FRows;
};

// The product names of the MIDI-out ports by port number, read through a
// closed component with a fresh port count. A port whose id cannot be set
// repeats the name read before, so that positions stay port numbers.
std::vector<std::string> MidiOutputPortNames();

class TQVPlayDevices {
public:
    explicit TQVPlayDevices(TQVDevices& devices);
    ~TQVPlayDevices();
    TQVPlayDevices(const TQVPlayDevices&) = delete;
    TQVPlayDevices& operator=(const TQVPlayDevices&) = delete;

    std::string Name = "Default";
    bool Modified = false;
    std::function<void()> OnChange;

    void Clear();
    int GetCount() const { return static_cast<int>(FPlayDevices.size()); }
    // Clamped like TQVPlayDevice::GetRow; nil only for an empty list.
    TQVPlayDevice* GetPlayDevice(int index) const;
    TQVPlayDevice* Add(const std::string& name);
    void Delete(int index);
    void ChildChanged();
    void Changed();
    TQVPlayDevice* FindByName(const std::string& name) const;

    void BuildDefault();
    void ResolveDevices();
    void Synchronize();
    // The output of a row of a play device (both clamped), opened on first
    // use. A row other than row 0 that gives none is marked Failed and from
    // then on answers with row 0's output.
    TQVOutput GetOutput(int playDevice, int row);
    // Opens rows in order (skipping failed ones) until one opens.
    bool OpenRows(int playDevice);
    void CloseRows(int playDevice);
    // Why the rows of a play device gave no output: the first row whose
    // last opening failed, named with its destination and its reason.
    std::string OpenError(int playDevice) const;

    // The whole file; a damaged one raises EQVError and leaves the list as it was.
    void LoadFromStream(TQVStream& stream);
    void SaveToStream(TQVStream& stream) const;
    // Reads Name.pdv from the user's templates folder, else from the
    // program's; builds the default list when neither has it.
    void Load(const std::string& userTemplates, const std::string& programTemplates);
    // Writes Name.pdv into the user's templates folder through a complete new file.
    void Save(const std::string& userTemplates);
    // The folder Save writes to when the list is freed modified; empty: not saved.
    std::string SaveFolder;

private:
    TQVDevices& FDevices;
    std::vector<std::unique_ptr<TQVPlayDevice>> FPlayDevices;
};

} // namespace qv
