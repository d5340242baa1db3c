// Play devices: rows over own devices and MIDI-out ports, the list and its
// file ".pdv".
#include "playback/devices/playdevices.h"

#include "model/routines.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/midi/midiports.h"
#include "playback/devices/device.h"

#include <algorithm>
#include <filesystem>

namespace qv {

namespace {

// Keeps a list of play devices whose rows each hold a destination name and an index, and opens a
// destination when its output is first asked for. An index below the number of own devices means
// an own device, and from there on a MIDI port, so indexes shift when own devices come or go;
// ResolveDevices works them out again from the names. Edits travel upward through OnChange, from
// row to play device to list, where Modified is set. Loading builds new objects aside and puts
// them in place after a complete read.
constexpr uint16_t ListVersion = 1;
// Version 1 holds the name alone; version 2 adds the rows.
constexpr uint16_t PlayDeviceVersion = 2;
constexpr uint16_t RowVersion = 2;
// The least a block takes in the file: a play device its version word, a
// row its destination name's length and its version word.
constexpr uint64_t MinPlayDeviceBytes = 2;
constexpr uint64_t MinRowBytes = 4;

// Count must be at least 1, as std::clamp is undefined when its upper bound lies below the lower
// one; callers rule out an empty list first. With 3 rows, 7 becomes 2 and -1 becomes 0.
int Clamp(int index, int count) { return std::clamp(index, 0, count - 1); }

std::filesystem::path FileName(const std::string& folder, const std::string& name) {
    // Only the base name counts: a name never leads out of the folder.
    std::filesystem::path file = std::filesystem::path(name).filename();
    // Whatever follows the last dot of the name counts as its extension and is replaced. Load and
    // Save both come through here, so they agree on the file.
    file.replace_extension(".pdv");
    return std::filesystem::path(folder) / file;
}

} // namespace

std::vector<std::string> MidiOutputPortNames() {
    TQVMidiOutput output;
    const int count = output.RefreshPortCount();
    std::vector<std::string> names;
    // A negative count cast to size_t would ask for an enormous reservation.
    names.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        try {
            output.SetDeviceID(i);
        } catch (const EQVError&) {
        }
        names.push_back(output.ProductName());
    }
    return names;
}

// --- a row ----------------------------------------------------------------------

TQVRealDevice::TQVRealDevice(TQVDevices& devices) : FDevices(devices) {}

TQVRealDevice::~TQVRealDevice() {
    // A destructor is noexcept by default, so an exception leaving it would end the program.
    try {
        Close();
    } catch (...) {
        // The destination goes with the row whatever its closing said.
    }
}

void TQVRealDevice::SetDeviceIndex(int32_t index) {
    // Storing the same index again raises no event, and so does not mark the list as modified.
    if (index == FDeviceIndex) return;
    FDeviceIndex = index;
    if (OnChange) OnChange();
}

// Picks the kind of destination from the index and the current number of own devices. A
// std::exception from the opening calls ends as text in LastError with an empty output, so that
// GetOutput can go on to row 0 and OpenError can report the reason.
TQVOutput TQVRealDevice::Open() {
    const int ownCount = FDevices.GetCount();
    const bool ownDevice = FDeviceIndex >= 0 && FDeviceIndex < ownCount;
    if (Opened) {
        // An open row hands out what it already holds while its index still falls within the same
        // kind.
        if (ownDevice && FOpenKind == TOpenKind::Device) return {FDevice.get(), nullptr};
        if (!ownDevice && FOpenKind == TOpenKind::Port) return {nullptr, FMidiOutput.get()};
        // The index now names a destination of the other kind.
        Close();
    }
    LastError.clear();
    if (FDeviceIndex < 0) {
        LastError = "The row names no device.";
        return {};
    }
    if (ownDevice) {
        // The object outlives Close and is reused by the next open; Assign refreshes its
        // definition each time.
        if (!FDevice) FDevice = std::make_unique<TQVDevice>();
        // A copy of the definition of the moment: edits of the device take
        // effect at the next open, and playing never uses the edited object.
        FDevice->Assign(*FDevices.GetDevice(FDeviceIndex));
        try {
            Opened = FDevice->OpenDevice();
            LastError = FDevice->OpenError();
        } catch (const std::exception& error) {
            Opened = false;
            LastError = error.what();
        }
        if (!Opened) {
            // OpenError passes over rows with an empty LastError, so a refusal without a reason
            // needs a text of its own to be reported.
            if (LastError.empty()) LastError = "The device does not open.";
            return {};
        }
        LastError.clear();
        FOpenKind = TOpenKind::Device;
        return {FDevice.get(), nullptr};
    }
    if (!FMidiOutput) FMidiOutput = std::make_unique<TQVMidiOutput>();
    try {
        // Ports are numbered after the own devices: with 2 own devices, index 3 is port 1.
        FMidiOutput->SetDeviceID(FDeviceIndex - ownCount);
        if (!FMidiOutput->Open()) {
            LastError = "The MIDI port does not open (error " + std::to_string(FMidiOutput->Error()) + ").";
            return {};
        }
    } catch (const std::exception& error) {
        LastError = std::string(error.what()) + ".";
        return {};
    }
    Opened = FMidiOutput->Error() == 0;
    if (Opened) FOpenKind = TOpenKind::Port;
    return {nullptr, FMidiOutput.get()};
}

void TQVRealDevice::Close() {
    if (!Opened) return;
    // The row counts as closed before its destination is asked to close. If that call throws, the
    // row is not left marked open, and a second Close returns at once.
    const TOpenKind kind = FOpenKind;
    Opened = false;
    FOpenKind = TOpenKind::None;
    if (kind == TOpenKind::Device && FDevice) FDevice->CloseDevice();
    if (kind == TOpenKind::Port && FMidiOutput) FMidiOutput->Close();
}

// Version 0 carries no values, version 1 the index, version 2 the reserved number too. Both are
// read into locals first, so a read that throws leaves the row unchanged, and they are stored
// without raising OnChange.
void TQVRealDevice::LoadFromStream(TQVStream& stream) {
    const uint16_t version = stream.ReadU16();
    int32_t index = FDeviceIndex;
    int32_t reserved = Reserved;
    if (version >= 1) index = stream.ReadI32();
    if (version >= 2) reserved = stream.ReadI32();
    FDeviceIndex = index;
    Reserved = reserved;
}

void TQVRealDevice::SaveToStream(TQVStream& stream) const {
    stream.WriteU16(RowVersion);
    stream.WriteI32(FDeviceIndex);
    stream.WriteI32(Reserved);
}

// --- a play device ----------------------------------------------------------------

TQVPlayDevice::TQVPlayDevice(TQVDevices& devices) : FDevices(devices) {}
TQVPlayDevice::~TQVPlayDevice() = default;

// Freeing a row closes its destination and invalidates pointers obtained from GetRow. Unlike
// DeleteRow, this raises no change event.
void TQVPlayDevice::ClearRows() { FRows.clear(); }

TQVRealDevice* TQVPlayDevice::GetRow(int index) const {
    if (FRows.empty()) return nullptr;
    return FRows[static_cast<size_t>(Clamp(index, GetRowCount()))].Device.get();
}

std::string TQVPlayDevice::GetRowName(int index) const {
    if (FRows.empty()) return Name;
    return FRows[static_cast<size_t>(Clamp(index, GetRowCount()))].Name;
}

void TQVPlayDevice::SetRowName(int index, const std::string& name) {
    if (FRows.empty()) return;
    // Just the name changes here; the row keeps its index, and so its destination, until
    // ResolveRows matches the new name.
    FRows[static_cast<size_t>(Clamp(index, GetRowCount()))].Name = name;
    Changed();
}

TQVRealDevice* TQVPlayDevice::AppendRow(const std::string& name, int32_t index) {
    auto row = std::make_unique<TQVRealDevice>(FDevices);
    row->ResolveIndex(index);
    // Capturing this is sound because a play device can be neither copied nor moved. The index was
    // set before, without an event, so callers that want a change reported call Changed
    // themselves.
    row->OnChange = [this] { RowChanged(); };
    TQVRealDevice* result = row.get();
    // The temporary row copies the name before the vector grows. AddRow passes a reference to the
    // name inside FRows[0], which growth can invalidate.
    FRows.push_back({name, std::move(row)});
    return result;
}

void TQVPlayDevice::AddRow() {
    // Index 0 is the first own device or, without own devices, the first MIDI port.
    if (FRows.empty())
        AppendRow(Name, 0);
    else
        AppendRow(FRows[0].Name, FRows[0].Device->DeviceIndex());
    Changed();
}

void TQVPlayDevice::DeleteRow(int index) {
    // An index out of range is ignored here rather than clamped, so that it cannot remove a
    // neighbouring row.
    if (index < 0 || index >= GetRowCount()) return;
    FRows.erase(FRows.begin() + index);
    Changed();
}

bool TQVPlayDevice::MoveRow(int index, int delta) {
    const int target = index + delta;
    if (index < 0 || index >= GetRowCount() || target < 0 || target >= GetRowCount()) return false;
    // Moving the entry moves the pointer, not the row object, so an open row stays open and
    // pointers to it stay valid.
    TRow row = std::move(FRows[static_cast<size_t>(index)]);
    FRows.erase(FRows.begin() + index);
    // The target is the position after the removal: moving A of A, B, C by 2 leaves B, C, and
    // inserting at 2 gives B, C, A.
    FRows.insert(FRows.begin() + target, std::move(row));
    Changed();
    return true;
}

void TQVPlayDevice::RowChanged() {
    if (OnChange) OnChange();
}

void TQVPlayDevice::Changed() {
    if (OnChange) OnChange();
}

void TQVPlayDevice::CloseRows() {
    // Failed is left as it is, so a row given up by GetOutput stays given up after closing.
    for (TRow& row : FRows) row.Device->Close();
}

void TQVPlayDevice::ResolveRows(const std::vector<std::string>& names) {
    for (TRow& row : FRows) {
        // The first match wins. Own devices come first in the names that ResolveDevices passes, so
        // an own device is taken before a port of the same name.
        const auto found = std::find_if(names.begin(), names.end(),
                                        [&](const std::string& name) { return SameText(name, row.Name); });
        // A row whose name is not found keeps its old index. No change event is raised, so
        // resolving alone does not mark the list as modified.
        if (found != names.end()) row.Device->ResolveIndex(static_cast<int32_t>(found - names.begin()));
    }
}

void TQVPlayDevice::LoadFromStream(TQVStream& stream) {
    // Read whole before anything changes: a short block leaves the play
    // device as it was.
    const uint16_t version = stream.ReadU16();
    std::string name = Name;
    std::vector<TRow> rows;
    // A version 0 block has no name, so the present one is kept.
    if (version >= 1) ReadStreamString(stream, name);
    if (version >= 2) {
        const uint16_t count = stream.ReadU16();
        // Tests the count against the least size of its rows before memory is reserved for them:
        // 1000 rows need at least 4000 bytes.
        stream.CheckAvailable(count, MinRowBytes);
        rows.reserve(count);
        for (uint16_t i = 0; i < count; ++i) {
            TRow row;
            ReadStreamString(stream, row.Name);
            row.Device = std::make_unique<TQVRealDevice>(FDevices);
            row.Device->LoadFromStream(stream);
            row.Device->OnChange = [this] { RowChanged(); };
            rows.push_back(std::move(row));
        }
    }
    Name = name;
    // The old rows are freed here, which closes any that are open.
    FRows = std::move(rows);
    // Every play device has a row: without rows read, one to itself.
    if (FRows.empty()) AppendRow(Name, 0);
}

void TQVPlayDevice::SaveToStream(TQVStream& stream) const {
    stream.WriteU16(PlayDeviceVersion);
    WriteStreamString(stream, Name);
    // The count field has 16 bits. Without the limit, 65536 rows would be written as a count of 0,
    // followed by rows that the loader does not expect.
    const uint16_t count = static_cast<uint16_t>(std::min<size_t>(FRows.size(), UINT16_MAX));
    stream.WriteU16(count);
    for (uint16_t i = 0; i < count; ++i) {
        WriteStreamString(stream, FRows[i].Name);
        FRows[i].Device->SaveToStream(stream);
    }
}

// --- the list -------------------------------------------------------------------------

TQVPlayDevices::TQVPlayDevices(TQVDevices& devices) : FDevices(devices) {}

TQVPlayDevices::~TQVPlayDevices() {
    // BuildDefault sets Modified too, so a freshly built default list is also written here when a
    // folder is set.
    if (Modified && !SaveFolder.empty()) {
        try {
            Save(SaveFolder);
        } catch (...) {
            // Shutting down: the file on disk stays as it was.
        }
    }
}

// Leaves Modified and OnChange alone; BuildDefault, which calls this, sets Modified itself.
void TQVPlayDevices::Clear() { FPlayDevices.clear(); }

TQVPlayDevice* TQVPlayDevices::GetPlayDevice(int index) const {
    if (FPlayDevices.empty()) return nullptr;
    return FPlayDevices[static_cast<size_t>(Clamp(index, GetCount()))].get();
}

TQVPlayDevice* TQVPlayDevices::Add(const std::string& name) {
    auto playDevice = std::make_unique<TQVPlayDevice>(FDevices);
    playDevice->Name = name;
    // Index 0 is provisional, whatever the name. BuildDefault and Synchronize call ResolveDevices
    // afterwards to point the row at the destination of that name.
    playDevice->AppendRow(name, 0);
    playDevice->OnChange = [this] { ChildChanged(); };
    TQVPlayDevice* result = playDevice.get();
    FPlayDevices.push_back(std::move(playDevice));
    Changed();
    return result;
}

void TQVPlayDevices::Delete(int index) {
    if (index < 0 || index >= GetCount()) return;
    FPlayDevices.erase(FPlayDevices.begin() + index);
    Changed();
}

void TQVPlayDevices::ChildChanged() { Changed(); }

void TQVPlayDevices::Changed() {
    // Set before the handler runs, so that a handler that calls Save leaves it false.
    Modified = true;
    if (OnChange) OnChange();
}

TQVPlayDevice* TQVPlayDevices::FindByName(const std::string& name) const {
    for (const auto& playDevice : FPlayDevices)
        if (SameText(playDevice->Name, name)) return playDevice.get();
    return nullptr;
}

void TQVPlayDevices::BuildDefault() {
    // Rebuilding frees the rows: never while one of them sounds.
    for (const auto& playDevice : FPlayDevices)
        for (int i = 0; i < playDevice->GetRowCount(); ++i)
            if (playDevice->GetRow(i)->Opened) return;
    Clear();
    for (int i = 0; i < FDevices.GetCount(); ++i) Add(FDevices.GetDevice(i)->Name());
    for (const std::string& name : MidiOutputPortNames()) Add(name);
    ResolveDevices();
    // Add has already set this when there was any destination; with none, this line alone marks
    // the empty list as modified.
    Modified = true;
}

// The names must be gathered in the order that TQVRealDevice::Open assumes, own devices before
// ports, because a name's position becomes the row's index.
void TQVPlayDevices::ResolveDevices() {
    std::vector<std::string> names;
    for (int i = 0; i < FDevices.GetCount(); ++i) names.push_back(FDevices.GetDevice(i)->Name());
    for (std::string& name : MidiOutputPortNames()) names.push_back(std::move(name));
    for (const auto& playDevice : FPlayDevices) playDevice->ResolveRows(names);
}

// Play devices are matched with destinations by their own name, not by the names of their rows.
// One whose name is still known stays as the same object with its rows, however they were edited.
void TQVPlayDevices::Synchronize() {
    std::vector<std::string> names;
    for (int i = 0; i < FDevices.GetCount(); ++i) names.push_back(FDevices.GetDevice(i)->Name());
    for (std::string& name : MidiOutputPortNames()) names.push_back(std::move(name));
    for (const std::string& name : names)
        if (!FindByName(name)) Add(name);
    // Counts down because Delete moves the later entries forward, which would make an upward loop
    // skip one.
    for (int i = GetCount() - 1; i >= 0; --i) {
        const std::string& name = FPlayDevices[static_cast<size_t>(i)]->Name;
        const bool known = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, name); });
        if (!known) Delete(i);
    }
    // Kept rows need this as well as new ones: with 2 own devices port 0 has index 2, and after
    // one is removed it has index 1.
    ResolveDevices();
    Modified = true;
}

TQVOutput TQVPlayDevices::GetOutput(int playDevice, int row) {
    TQVPlayDevice* device = GetPlayDevice(playDevice);
    if (!device) return {};
    TQVRealDevice* realDevice = device->GetRow(row);
    if (!realDevice) return {};
    // A row marked Failed is not opened again, which spares a new attempt for each message sent to
    // it.
    if (!realDevice->Failed) {
        if (const TQVOutput output = realDevice->Open()) return output;
    }
    // A later row without output is given up once and for all and its
    // messages go to row 0. Row 0 itself (also when a larger number comes
    // down to it) is not marked: it is asked again next time.
    if (Clamp(row, device->GetRowCount()) == 0) return {};
    realDevice->Failed = true;
    // Row 0 may give nothing either, and then the caller gets an empty output.
    return device->GetRow(0)->Open();
}

std::string TQVPlayDevices::OpenError(int playDevice) const {
    const TQVPlayDevice* device = GetPlayDevice(playDevice);
    if (!device) return "There is no play device to play on.";
    if (device->GetRowCount() == 0) return "The play device \"" + device->Name + "\" has no rows.";
    for (int i = 0; i < device->GetRowCount(); ++i) {
        const TQVRealDevice* row = device->GetRow(i);
        // A row that was not tried yet has an empty LastError and is passed over, so an empty
        // result means that no failure is recorded.
        if (row->Opened || row->LastError.empty()) continue;
        return "\"" + device->GetRowName(i) + "\" of the play device \"" + device->Name + "\": " + row->LastError;
    }
    return {};
}

bool TQVPlayDevices::OpenRows(int playDevice) {
    TQVPlayDevice* device = GetPlayDevice(playDevice);
    if (!device) return false;
    for (int i = 0; i < device->GetRowCount(); ++i) {
        TQVRealDevice* row = device->GetRow(i);
        if (row->Failed) continue;
        // The first row that opens is enough; the others open when first used.
        if (row->Open()) return true;
    }
    return false;
}

void TQVPlayDevices::CloseRows(int playDevice) {
    if (TQVPlayDevice* device = GetPlayDevice(playDevice)) device->CloseRows();
}

void TQVPlayDevices::LoadFromStream(TQVStream& stream) {
    std::vector<std::unique_ptr<TQVPlayDevice>> playDevices;
    try {
        const uint16_t version = stream.ReadU16();
        // Version 0: a file that holds no list; the list stays as it is.
        if (version == 0) return;
        const uint16_t count = stream.ReadU16();
        stream.CheckAvailable(count, MinPlayDeviceBytes);
        playDevices.reserve(count);
        for (uint16_t i = 0; i < count; ++i) {
            auto playDevice = std::make_unique<TQVPlayDevice>(FDevices);
            playDevice->LoadFromStream(stream);
            playDevices.push_back(std::move(playDevice));
        }
    } catch (const EQVReadError&) {
        // Turned into an EQVError, which Load catches to add the file's path.
        throw EQVError("The play device file is damaged: it is shorter than its list says");
    }
    // Attached after reading, so loading raises no change events. Indexes stay as the file gave
    // them until ResolveDevices is called.
    for (auto& playDevice : playDevices) playDevice->OnChange = [this] { ChildChanged(); };
    FPlayDevices = std::move(playDevices);
    Modified = false;
}

void TQVPlayDevices::SaveToStream(TQVStream& stream) const {
    stream.WriteU16(ListVersion);
    const uint16_t count = static_cast<uint16_t>(std::min<size_t>(FPlayDevices.size(), UINT16_MAX));
    stream.WriteU16(count);
    for (uint16_t i = 0; i < count; ++i) FPlayDevices[i]->SaveToStream(stream);
}

void TQVPlayDevices::Load(const std::string& userTemplates, const std::string& programTemplates) {
    for (const std::string& folder : {userTemplates, programTemplates}) {
        if (folder.empty()) continue;
        const std::filesystem::path file = FileName(folder, Name);
        // With an error_code, a missing or unreadable folder counts as having no file instead of
        // throwing.
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) continue;
        TQVMemoryStream stream;
        try {
            stream.LoadFromFile(file.string());
            LoadFromStream(stream);
        } catch (const EQVError& e) {
            // A user file that cannot be read ends the load here; the program's folder is not
            // tried in its place, nor is the default list built.
            throw EQVError("Cannot read the play devices from \"" + file.string() + "\": " + e.Message());
        }
        return;
    }
    BuildDefault();
}

void TQVPlayDevices::Save(const std::string& userTemplates) {
    std::error_code error;
    // A folder that already exists is not an error.
    std::filesystem::create_directories(userTemplates, error);
    if (error) throw EQVError("Cannot create the folder \"" + userTemplates + "\"");
    ReplaceFile(FileName(userTemplates, Name).string(), [this](TQVStream& stream) { SaveToStream(stream); });
    // Reached only when the file was written. If ReplaceFile throws, the list stays modified and
    // the destructor can try again.
    Modified = false;
}

} // namespace qv
