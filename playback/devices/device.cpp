// The own synthesiser devices: instruments, devices and the device list with
// its file ".dvs"; opening, closing and feeding a device with MIDI messages.
#include "playback/devices/device.h"

#include "model/routines.h"
#include "model/score.h"
#include "platform/audio/synth.h"
#include "platform/base/exception.h"
#include "platform/base/formattext.h"
#include "playback/devices/devicehooks.h"
#include "playback/devices/soundoutput.h"
#include "playback/plugins/vst.h"
#include "playback/transport/transporttexts.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <utility>

namespace qv {

namespace {


// --- message handler and program folder ---------------------------------------

std::mutex gSettingsLock;
// This and gProgramFolder are read and written only under gSettingsLock, because devices can open
// on another thread than the one that sets them.
TQVDeviceMessageHandler gMessageHandler;
std::string gProgramFolder;

void ShowDeviceMessage(const std::string& text) {
    TQVDeviceMessageHandler handler;
    {
        std::lock_guard<std::mutex> lock(gSettingsLock);
        // The handler is copied under the lock and called after its release, so a slow handler
        // blocks nobody and one that calls SetDeviceMessageHandler does not deadlock on the
        // non-recursive mutex.
        handler = gMessageHandler;
    }
    if (handler) handler(MainFormText(mtCaption), text);
}

std::string ProgramFolder() {
    std::lock_guard<std::mutex> lock(gSettingsLock);
    // Returned as a copy made under the lock; a reference could change under the caller.
    return gProgramFolder;
}

// A SoundFont file name as the device opens it: absolute names as they are,
// relative ones in the program folder.
std::string FontPath(const std::string& fileName) {
    const std::filesystem::path path(fileName);
    const std::string folder = ProgramFolder();
    // With no program folder set, a relative name stays relative and is resolved against the
    // process's current directory. With folder "/opt/qv", "fonts/a.sf2" becomes
    // "/opt/qv/fonts/a.sf2".
    if (path.is_absolute() || folder.empty()) return fileName;
    return (std::filesystem::path(folder) / path).string();
}

// --- MIDI to stream events ----------------------------------------------------

// The stream event of a controller; 0 when the controller is not passed on.
int ControllerEvent(uint8_t controller) {
    switch (controller) {
    case 0: return TQVSynthStream::evBank;
    case 1: return TQVSynthStream::evModulation;
    case 5: return TQVSynthStream::evPortamentoTime;
    case 7: return TQVSynthStream::evVolume;
    case 10: return TQVSynthStream::evPan;
    case 11: return TQVSynthStream::evExpression;
    case 64: return TQVSynthStream::evSustain;
    case 65: return TQVSynthStream::evPortamento;
    case 71: return TQVSynthStream::evResonance;
    case 74: return TQVSynthStream::evCutoff;
    case 84: return TQVSynthStream::evPortamentoNote;
    case 91: return TQVSynthStream::evReverb;
    case 93: return TQVSynthStream::evChorus;
    case 120: return TQVSynthStream::evSoundOff;
    case 121: return TQVSynthStream::evReset;
    case 123: return TQVSynthStream::evNotesOff;
    // Both mode controllers map to one event, so the stream sees only their data byte, not which
    // of the two was sent.
    case 126:
    case 127: return TQVSynthStream::evMode;
    default: return 0;
    }
}

// Sends a channel message to a SoundFont stream: notes, the controllers it
// takes, programs and, with `pressure`, channel pressure. Key pressure and
// pitch bend have no stream event.
void StreamMessage(TQVSynthStream& stream, uint8_t status, uint8_t data1, uint8_t data2, bool pressure) {
    // The low four bits are the zero-based channel and the high four the message kind: 0x93 is a
    // note on for channel index 3.
    const int channel = status & 0x0F;
    switch (status & 0xF0) {
    // The key alone leaves the velocity byte at 0, which is how evNote expresses a release.
    case 0x80: stream.Event(channel, TQVSynthStream::evNote, data1); break;
    // Velocity goes in the second byte: key 60 at velocity 100 gives 60 + 25600 = 25660. A note on
    // with velocity 0 gives plain 60, the same as a note off.
    case 0x90: stream.Event(channel, TQVSynthStream::evNote, data1 + data2 * 256); break;
    case 0xB0:
        if (const int event = ControllerEvent(data1)) stream.Event(channel, event, data2);
        break;
    case 0xC0: stream.Event(channel, TQVSynthStream::evProgram, data1); break;
    case 0xD0:
        if (pressure) stream.Event(channel, TQVSynthStream::evChannelPressure, data1);
        break;
    default: break;
    }
}

// --- reading the device file --------------------------------------------------

// A fixed record of n bytes read into a record of the reader's length: the
// bytes the reader knows overwrite the defaults, the rest are skipped.
void ReadFixedRecord(TQVStream& stream, uint8_t* record, uint16_t recordLength) {
    // The length byte in the file lets records grow or shrink between versions. With a reader
    // length of 8, a file record of 4 bytes leaves the last 4 defaults in place, and one of 12 is
    // read for 8 and skipped for 4, so the stream ends up right after the record either way.
    const uint8_t length = stream.ReadU8();
    const uint16_t known = std::min<uint16_t>(length, recordLength);
    stream.ReadBuffer(record, known);
    if (length > recordLength) stream.Skip(length - recordLength);
}

// Lowest byte first whatever the machine's own byte order: 0x01020304 becomes 04 03 02 01. GetU32
// is the exact inverse.
void PutU32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t GetU32(const uint8_t* bytes) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return value;
}

// RAII of the plug-in queues' lock.
class TVSTEventsLock {
public:
    // The lock lasts until the end of the enclosing block and is released on exceptions too, so
    // the block's extent decides what runs under it.
    explicit TVSTEventsLock(TQVDeviceHooks& hooks) : FHooks(hooks) { FHooks.LockVSTEvents(); }
    ~TVSTEventsLock() { FHooks.UnlockVSTEvents(); }
    // A copy would unlock the queues a second time.
    TVSTEventsLock(const TVSTEventsLock&) = delete;
    TVSTEventsLock& operator=(const TVSTEventsLock&) = delete;

private:
    TQVDeviceHooks& FHooks;
};

} // namespace

void SetDeviceMessageHandler(TQVDeviceMessageHandler handler) {
    std::lock_guard<std::mutex> lock(gSettingsLock);
    gMessageHandler = std::move(handler);
}

void SetDeviceProgramFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(gSettingsLock);
    gProgramFolder = folder;
}

// --- TQVDeviceInstrument --------------------------------------------------------

void TQVDeviceInstrument::Assign(const TQVDeviceInstrument& source) {
    // The fields are set directly, without raising OnChange, and the target keeps its own OnChange
    // and RecordLength. A device can therefore copy into a freshly added instrument without one
    // notification per field.
    FProgram = source.FProgram;
    FBank = source.FBank;
    FFileName = source.FFileName;
    VST = source.VST;
    VSTIndex = source.VSTIndex;
}

void TQVDeviceInstrument::SetProgram(int32_t value) {
    if (value == FProgram) return;
    FProgram = value;
    if (OnChange) OnChange();
}

void TQVDeviceInstrument::SetBank(uint32_t value) {
    if (value == FBank) return;
    FBank = value;
    if (OnChange) OnChange();
}

void TQVDeviceInstrument::SetFileName(const std::string& value) {
    if (value == FFileName) return;
    FFileName = value;
    if (OnChange) OnChange();
}

void TQVDeviceInstrument::LoadFromStream(TQVStream& stream) {
    const uint16_t version = stream.ReadU16();
    // Version 0 means nothing follows the version word; the instrument keeps its values.
    if (version == 0) return;
    uint8_t record[8];
    // The buffer starts with the present values, so a shorter record in the file changes only the
    // fields it reaches.
    PutU32(record, static_cast<uint32_t>(FProgram));
    PutU32(record + 4, FBank);
    // The limit by the buffer size keeps a larger RecordLength from writing past the 8 bytes.
    ReadFixedRecord(stream, record, std::min<uint16_t>(RecordLength, sizeof(record)));
    FProgram = static_cast<int32_t>(GetU32(record));
    FBank = GetU32(record + 4);
    if (version >= 2) ReadStreamString(stream, FFileName);
    // Only the position is stored, so the instrument has no plug-in until TQVDevices::BindPlugIns
    // sets VST; SendPlugInMessage drops messages for it until then.
    if (version >= 3) {
        VSTIndex = stream.ReadU32();
        // The plug-in catalog turns the position back into its entry.
        VST = nullptr;
    }
}

void TQVDeviceInstrument::SaveToStream(TQVStream& stream) const {
    // Version 3 and a fixed record of 8 bytes (program and bank), then the name and the plug-in
    // position. Order and widths must match LoadFromStream.
    stream.WriteU16(3);
    stream.WriteU8(8);
    stream.WriteI32(FProgram);
    stream.WriteU32(FBank);
    WriteStreamString(stream, FFileName);
    stream.WriteU32(VSTIndex);
}

// --- TQVDevice ------------------------------------------------------------------

TQVDevice::TQVDevice() = default;

TQVDevice::~TQVDevice() { FreeStream(); }

void TQVDevice::FreeStream() {
    if (!FStream) return;
    // The mix holds a raw pointer to the stream, so the stream must leave the mix before it is
    // destroyed.
    SoundOutput().RemoveSource(FStream.get());
    FStream.reset();
}

void TQVDevice::Assign(const TQVDevice& source) {
    // Without this, assigning a device to itself would clear the instruments it is about to copy.
    if (&source == this) return;
    Kind = source.Kind;
    FName = source.FName;
    FInstruments.clear();
    // Each copy is made through AddInstrument, so it reports changes to this device and not to the
    // source. Reserved, OnChange and an open stream are not carried over.
    for (const auto& instrument : source.FInstruments) AddInstrument()->Assign(*instrument);
}

void TQVDevice::SetName(const std::string& value) {
    if (value == FName) return;
    FName = value;
    if (OnChange) OnChange();
}

void TQVDevice::ClearInstruments() { FInstruments.clear(); }

TQVDeviceInstrument* TQVDevice::AddInstrument() {
    auto instrument = std::make_unique<TQVDeviceInstrument>();
    // The callback holds this device's address. The device cannot be copied, and RemoveInstrument
    // clears the callback, so it does not follow an instrument that leaves.
    instrument->OnChange = [this] { InstrumentChanged(); };
    FInstruments.push_back(std::move(instrument));
    // Raised after the instrument is in the list, so a listener that reads the device already
    // finds it. The instrument lives on the heap and its address holds when the vector grows.
    if (OnChange) OnChange();
    return FInstruments.back().get();
}

std::unique_ptr<TQVDeviceInstrument> TQVDevice::RemoveInstrument(TQVDeviceInstrument* instrument) {
    auto it = std::find_if(FInstruments.begin(), FInstruments.end(),
                           [instrument](const auto& item) { return item.get() == instrument; });
    if (it == FInstruments.end()) return nullptr;
    // Ownership is taken out first, as erasing the element would otherwise destroy the instrument.
    std::unique_ptr<TQVDeviceInstrument> removed = std::move(*it);
    FInstruments.erase(it);
    // The caller may keep the instrument longer than this device lives, so the callback into the
    // device must go.
    removed->OnChange = nullptr;
    if (OnChange) OnChange();
    return removed;
}

void TQVDevice::InstrumentChanged() {
    if (OnChange) OnChange();
}

TQVDeviceInstrument* TQVDevice::GetInstrument(int index) const {
    return index >= 0 && index < GetInstrumentCount() ? FInstruments[static_cast<size_t>(index)].get() : nullptr;
}

TQVDeviceInstrument* TQVDevice::FindInstrumentByProgram(int32_t program) const {
    // The first match wins, so when two instruments share a program their order, which
    // MoveInstrumentUp and MoveInstrumentDown change, decides which is found.
    for (const auto& instrument : FInstruments)
        if (instrument->Program() == program) return instrument.get();
    return nullptr;
}

void TQVDevice::MoveInstrumentUp(int index) {
    // The first instrument has nothing above it; this also turns away negative indexes and those
    // past the end.
    if (index < 1 || index >= GetInstrumentCount()) return;
    std::swap(FInstruments[static_cast<size_t>(index)], FInstruments[static_cast<size_t>(index - 1)]);
    if (OnChange) OnChange();
}

void TQVDevice::MoveInstrumentDown(int index) {
    if (index < 0 || index + 1 >= GetInstrumentCount()) return;
    std::swap(FInstruments[static_cast<size_t>(index)], FInstruments[static_cast<size_t>(index + 1)]);
    if (OnChange) OnChange();
}

void TQVDevice::LoadFromStream(TQVStream& stream) {
    const uint16_t version = stream.ReadU16();
    if (version == 0) return;
    // Kind is the first byte of the fixed record and the three reserved bytes follow; the present
    // values stand in for bytes the file does not have.
    uint8_t record[4] = {Kind, Reserved[0], Reserved[1], Reserved[2]};
    ReadFixedRecord(stream, record, std::min<uint16_t>(RecordLength, sizeof(record)));
    std::string name = FName;
    if (version >= 2) ReadStreamString(stream, name);
    // The instruments are read whole before any joins the device.
    std::vector<std::unique_ptr<TQVDeviceInstrument>> instruments;
    if (version >= 3) {
        const uint16_t count = stream.ReadU16();
        // Every instrument takes at least its 2-byte version word, so a count of 10 needs 20 more
        // bytes at the least. Checking this first catches an absurd count before any instrument is
        // made.
        stream.CheckAvailable(count, 2);
        for (uint16_t i = 0; i < count; ++i) {
            instruments.push_back(std::make_unique<TQVDeviceInstrument>());
            instruments.back()->LoadFromStream(stream);
        }
    }
    // From here on nothing is read from the stream, so a read error above leaves the device
    // unchanged.
    Kind = record[0];
    std::copy(record + 1, record + 4, Reserved);
    SetName(name);
    // Instruments already in the device stay; the ones read are added after them.
    for (auto& instrument : instruments) AddInstrument()->Assign(*instrument);
}

void TQVDevice::SaveToStream(TQVStream& stream) const {
    stream.WriteU16(3);
    stream.WriteU8(4);
    stream.WriteU8(Kind);
    stream.WriteBuffer(Reserved, sizeof(Reserved));
    WriteStreamString(stream, FName);
    // The same limit of 65535 governs the count and the loop below, so the count always matches
    // the instruments written.
    stream.WriteU16(static_cast<uint16_t>(std::min<size_t>(FInstruments.size(), 0xFFFF)));
    for (size_t i = 0; i < FInstruments.size() && i < 0xFFFF; ++i) FInstruments[i]->SaveToStream(stream);
}

// --- output -----------------------------------------------------------------------

std::vector<TQVSynthFont> TQVDevice::LoadFonts(TQVSynthStream& stream, bool& drums, std::string& missing) const {
    std::vector<TQVSynthFont> fonts;
    missing.clear();
    drums = false;
    for (const auto& instrument : FInstruments) {
        const std::string path = FontPath(instrument->FileName());
        std::error_code error;
        // The overload with an error code does not throw; a path that cannot be examined counts as
        // missing.
        if (!std::filesystem::exists(path, error)) {
            if (!missing.empty()) missing += '\n';
            missing += instrument->FileName();
        }
        // A missing file is only noted above, and the font is still tried. Font 0 means it did not
        // load: the instrument gets no row in the table and does not count for drums.
        const int font = stream.FontInit(path);
        if (font == 0) continue;
        fonts.push_back({font, instrument->Program(), static_cast<int32_t>(instrument->Bank())});
        if (instrument->Program() < 0) drums = true;
    }
    return fonts;
}

std::vector<std::string> TQVDevice::MissingFontFiles() const {
    std::vector<std::string> missing;
    // In a plug-in device FileName holds a plug-in's display name, so looking for it on disk would
    // make no sense.
    if (Kind != 0) return missing;
    for (const auto& instrument : FInstruments) {
        std::error_code error;
        if (!std::filesystem::exists(FontPath(instrument->FileName()), error)) missing.push_back(instrument->FileName());
    }
    return missing;
}

bool TQVDevice::FontFileMissing(const TQVDeviceInstrument& instrument) {
    std::error_code error;
    return !std::filesystem::exists(FontPath(instrument.FileName()), error);
}

bool TQVDevice::OpenDevice() {
    // Cleared first, so after a successful open no reason from an earlier failure remains.
    FOpenError.clear();
    switch (Kind) {
    case 0: return OpenSoundFonts();
    case 1:
        if (OpenPlugIns()) return true;
        FOpenError = "No plug-in host plays this device.";
        return false;
    default: FOpenError = "The device is of an unknown kind."; return false;
    }
}

bool TQVDevice::OpenSoundFonts() {
    // The stream of an earlier open goes before anything else is tried, so after a failed open the
    // device has no stream at all.
    FreeStream();
    // The device sounds only when the mix reaches the audio output; without
    // it no font is loaded (a kept failure answers at once).
    std::string error;
    if (!SoundOutput().OpenOutput(error)) {
        FOpenError = error;
        return false;
    }
    // Held locally until the fonts are in place: the early returns below destroy it, and the mix
    // has not seen it yet.
    std::unique_ptr<TQVSynthStream> stream = CreateSynthStream(TQVSoundOutput::SampleRate);
    if (!stream) {
        FOpenError = "The SoundFont synthesiser cannot be started.";
        return false;
    }
    bool drums = false;
    std::string missing;
    const std::vector<TQVSynthFont> fonts = LoadFonts(*stream, drums, missing);
    if (fonts.empty()) {
        // A device that can play nothing does not open: the caller says why,
        // once, with the files it looked for.
        FOpenError = missing.empty() ? MainFormText(mtNoFontLoaded)
                                     : FormatText(MainFormText(mtMissingFonts), {missing}) + ". " +
                                           MainFormText(mtNoFontLoaded);
        return false;
    }
    // Some fonts loaded, so the missing ones are only reported and the device opens with the rest.
    if (!missing.empty()) ShowDeviceMessage(FormatText(MainFormText(mtMissingFonts), {missing}));
    DrumChannel = drums;
    if (!stream->SetFonts(fonts)) ShowDeviceMessage("Error");
    // Index 9 is MIDI channel 10, the usual drum channel. It is switched to drums only when a
    // loaded instrument has a negative program and so serves every preset.
    if (DrumChannel) stream->Event(9, TQVSynthStream::evDrums, 1);
    // The device takes ownership before the mix gets the raw pointer, so FreeStream can later undo
    // both in the right order.
    FStream = std::move(stream);
    SoundOutput().AddSource(FStream.get());
    return true;
}

bool TQVDevice::OpenPlugIns() {
    TQVDeviceHooks& hooks = DeviceHooks();
    if (!hooks.HasPlugInHost()) return false;
    // Every channel starts at program 0, so notes sent before any program change look for the
    // instrument with program 0.
    std::fill(std::begin(ChannelPrograms), std::end(ChannelPrograms), 0);
    for (const auto& instrument : FInstruments) {
        // An instrument without a bound plug-in is passed over; it does not keep the device from
        // opening.
        if (!instrument->VST) continue;
        TQVVSTDescription& entry = *instrument->VST;
        {
            // Silences whatever the plug-in still holds: every key off, then
            // all notes off on every channel.
            TVSTEventsLock lock(hooks);
            // Leftover events go first, so old notes do not sound before the release messages.
            // Those are 128 note offs on channel 0 plus controller 123 on 16 channels, 144 events
            // in all, queued without the limit SendPlugInMessage applies.
            hooks.ClearEvents(entry);
            for (int key = 0; key < 128; ++key) hooks.QueueEvent(entry, 0, 0x80, static_cast<uint8_t>(key), 0);
            for (int channel = 0; channel < 16; ++channel)
                hooks.QueueEvent(entry, 0, static_cast<uint8_t>(0xB0 | channel), 123, 0);
        }
        hooks.StartPlugIn(entry);
    }
    // Started after the loop, so the output does not begin before the plug-ins have been started.
    hooks.StartAsioOutput();
    return true;
}

void TQVDevice::CloseDevice() {
    if (Kind == 0) {
        // The stream leaves the mix but stays allocated; the next OpenDevice or the destructor
        // frees it through FreeStream.
        if (FStream) SoundOutput().RemoveSource(FStream.get());
    } else if (Kind == 1) {
        ClosePlugIns();
    }
}

void TQVDevice::ClosePlugIns() {
    TQVDeviceHooks& hooks = DeviceHooks();
    // With the queues emptied here, the wait below finds nothing pending and ends on its first
    // pass instead of using up its full time.
    if (!hooks.AsioOutputActive()) {
        // Nothing drains the queues: what they hold is forgotten now.
        TVSTEventsLock lock(hooks);
        for (const auto& instrument : FInstruments)
            if (instrument->VST) hooks.ClearEvents(*instrument->VST);
    }
    // Gives the output up to 1.2 s to deliver what is queued.
    for (int pass = 0; pass < 12; ++pass) {
        bool pending = false;
        {
            // The lock covers only the count and is released before the sleep, so that the output
            // can get at the queues and drain them.
            TVSTEventsLock lock(hooks);
            for (const auto& instrument : FInstruments)
                if (instrument->VST && hooks.PendingEvents(*instrument->VST) > 0) pending = true;
        }
        if (!pending) break;
        hooks.Sleep(100);
    }
    // The output stops before the plug-ins do, so it is not still asking them for sound while they
    // close.
    hooks.StopAsioOutput();
    for (const auto& instrument : FInstruments) {
        if (!instrument->VST) continue;
        // Caught for each plug-in separately, so one failure does not keep the remaining ones from
        // being stopped.
        try {
            hooks.StopPlugIn(*instrument->VST);
        } catch (...) {
            // A plug-in that fails to close stays as it is.
        }
    }
}

void TQVDevice::SendShortMessage(uint8_t status, uint8_t data1, uint8_t data2, int) {
    // Checked before the stream, because a plug-in device plays through the hooks and not through
    // FStream. The instrument argument is ignored; the channel decides who plays.
    if (Kind == 1) {
        SendPlugInMessage(status, data1, data2);
        return;
    }
    if (Kind != 0 || !FStream) return;
    StreamMessage(*FStream, status, data1, data2, true);
}

void TQVDevice::SendPlugInMessage(uint8_t status, uint8_t data1, uint8_t data2) {
    const int kind = status & 0xF0;
    // Key pressure, pitch bend and system messages are not passed to plug-ins.
    if (kind != 0x80 && kind != 0x90 && kind != 0xB0 && kind != 0xC0 && kind != 0xD0) return;
    const int channel = status & 0x0F;
    // Stored before the lookup, so a program change already goes to the instrument it selects.
    if (kind == 0xC0) ChannelPrograms[channel] = data1;
    const int32_t program = ChannelPrograms[channel];
    TQVDeviceInstrument* instrument = FindInstrumentByProgram(program);
    // An instrument for every preset stands in for an exact match, and program 0 is the last
    // resort. With instruments for 0 and -1, program 40 goes to the one with -1.
    if (!instrument) instrument = FindInstrumentByProgram(-1);
    if (!instrument) instrument = FindInstrumentByProgram(0);
    // The search does not go on when the instrument found has no plug-in; the message is dropped.
    if (!instrument || !instrument->VST) return;
    TQVDeviceHooks& hooks = DeviceHooks();
    TQVVSTDescription& entry = *instrument->VST;
    if (!hooks.CanReceiveMidi(entry)) return;
    TVSTEventsLock lock(hooks);
    // A full queue drops the message. Counting and queueing happen under one lock, so no other
    // holder of the lock can fill the queue between the two.
    if (hooks.PendingEvents(entry) >= MaxPendingVSTEvents) return;
    const uint32_t delta = VSTDeltaFrames(hooks.MsSinceLastEvent(entry), kind == 0xC0);
    hooks.QueueEvent(entry, delta, status, data1, data2);
}

void TQVDevice::SendMidiBuffer(const uint8_t* buffer, uint16_t length, int) {
    if (Kind != 0 || !FStream || !buffer) return;
    size_t cursor = 0;
    // Zero means no status seen yet; data bytes at the start of the buffer then end the walk at
    // the status check below.
    uint8_t running = 0;
    while (cursor < length) {
        const uint8_t byte = buffer[cursor];
        // Tested before the general status check, so a meta event leaves the running status alone
        // and messages after it can still rely on it.
        if (byte == 0xFF) {
            // A meta event: its type, a variable-length size and its data are
            // skipped; the walk goes on with the byte after it.
            cursor += 2;
            uint32_t size = 0;
            for (int i = 0; i < 4 && cursor < length; ++i) {
                const uint8_t part = buffer[cursor++];
                // Each byte adds seven bits, the top bit saying that another follows: 0x81 0x00
                // gives 1 * 128 + 0 = 128. Four bytes at most make 28 bits, which cannot overflow.
                size = (size << 7) | (part & 0x7F);
                if (!(part & 0x80)) break;
            }
            // A size larger than the rest of the buffer is cut to what is left, so the cursor
            // lands on the end and the loop stops.
            cursor += std::min<size_t>(size, cursor < length ? length - cursor : 0);
            continue;
        }
        // A data byte does not move the cursor here and is taken under the last status: 90 3C 64
        // 40 64 sends two note ons on channel index 0, for keys 60 and 64.
        if (byte >= 0x80) {
            running = byte;
            ++cursor;
        }
        // Without a status, or with a system message whose length this walk does not know, the
        // next message cannot be found, so the rest of the buffer is left out.
        if (running < 0x80 || running >= 0xF0) return;
        const int kind = running & 0xF0;
        // Program change and channel pressure carry one data byte, the other channel messages two.
        const size_t need = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        // A message cut off by the end of the buffer is not sent.
        if (cursor + need > length) return;
        const uint8_t data1 = buffer[cursor];
        const uint8_t data2 = need > 1 ? buffer[cursor + 1] : 0;
        cursor += need;
        // Channel pressure is not sent on this path.
        StreamMessage(*FStream, running, data1, data2, false);
    }
}

int TQVDevice::ApplyFontsToStream(TQVSynthStream& stream) {
    bool drums = false;
    std::string missing;
    const std::vector<TQVSynthFont> fonts = LoadFonts(stream, drums, missing);
    if (!missing.empty()) ShowDeviceMessage(FormatText(MainFormText(mtMissingFonts), {missing}));
    if (fonts.empty()) ShowDeviceMessage(MainFormText(mtNoFontLoaded));
    // Set even when the table is empty; unlike OpenSoundFonts, this path reports problems and
    // carries on. The stream stays the caller's: it is not added to the mix, and DrumChannel is
    // not touched.
    stream.SetFonts(fonts);
    TQVSynthStream* target = &stream;
    // The callback keeps only the stream's address and nothing of this device, so the device may
    // go away before the stream.
    stream.SetProgramSync([target](int channel, int program) { ProgramChangeSync(*target, channel, program); });
    return 1;
}

void TQVDevice::ProgramChangeSync(TQVSynthStream& stream, int channel, int) {
    if (channel == 9) stream.Event(9, TQVSynthStream::evProgram, 1);
}

// --- TQVDevices -----------------------------------------------------------------

void TQVDevices::Clear() { FDevices.clear(); }

TQVDevice* TQVDevices::Add() {
    auto device = std::make_unique<TQVDevice>();
    // Any change a device reports marks the whole list as modified. The callback holds the list's
    // address, which is why the list cannot be copied.
    device->OnChange = [this] { Changed(); };
    FDevices.push_back(std::move(device));
    Modified = true;
    return FDevices.back().get();
}

std::unique_ptr<TQVDevice> TQVDevices::Remove(TQVDevice* device) {
    auto it = std::find_if(FDevices.begin(), FDevices.end(), [device](const auto& item) { return item.get() == device; });
    if (it == FDevices.end()) return nullptr;
    std::unique_ptr<TQVDevice> removed = std::move(*it);
    FDevices.erase(it);
    // The device may outlive this list, so its callback into the list is cut before the caller
    // gets it.
    removed->OnChange = nullptr;
    Modified = true;
    return removed;
}

void TQVDevices::Changed() { Modified = true; }

TQVDevice* TQVDevices::GetDevice(int index) const {
    return index >= 0 && index < GetCount() ? FDevices[static_cast<size_t>(index)].get() : nullptr;
}

TQVDevice* TQVDevices::FindByVST(const TQVVSTDescription* entry) const {
    if (!entry) return nullptr;
    for (const auto& device : FDevices) {
        if (device->Kind != 1) continue;
        for (int i = 0; i < device->GetInstrumentCount(); ++i)
            if (device->GetInstrument(i)->VST == entry) return device.get();
    }
    return nullptr;
}

void TQVDevices::BindPlugIns(const TQVVST& catalog) {
    for (const auto& device : FDevices) {
        if (device->Kind != 1) continue;
        for (int i = 0; i < device->GetInstrumentCount(); ++i) {
            TQVDeviceInstrument& instrument = *device->GetInstrument(i);
            TQVVSTDescription* entry = nullptr;
            if (!instrument.FileName().empty()) {
                // The name is the plug-in's; the position shifts when an
                // entry before it goes.
                entry = catalog.FindByName(instrument.FileName());
                // The limit keeps a stored position above INT32_MAX from turning into a negative
                // index in the cast.
                if (!entry) entry = catalog.Get(static_cast<int>(std::min<uint32_t>(instrument.VSTIndex, INT32_MAX)));
            }
            instrument.VST = entry;
            // When nothing was found, the stored position is kept, and a later save writes it back
            // unchanged.
            if (entry) instrument.VSTIndex = static_cast<uint32_t>(catalog.IndexOf(entry));
        }
    }
}

void TQVDevices::LoadFromStream(TQVStream& stream) {
    // Everything is read into a list of its own; only a whole file joins.
    std::vector<std::unique_ptr<TQVDevice>> devices;
    uint16_t version = 0;
    try {
        if (stream.ReadU8() != 0x24) throw EQVError("File is not bass");
        std::string title;
        // The title is read to move past it; its text is not compared with anything.
        ReadStreamString(stream, title);
        version = stream.ReadU16();
        if (version > 256) throw EQVError("Version of file is more then 1.0");
        // This word says whether a device list follows; SaveToStream writes 1. With 0 the file is
        // valid and holds no devices.
        if (stream.ReadU16() != 0) {
            const uint16_t count = stream.ReadU16();
            // A device takes at least its 2-byte version word, which gives the smallest size the
            // count can stand for.
            stream.CheckAvailable(count, 2);
            for (uint16_t i = 0; i < count; ++i) {
                devices.push_back(std::make_unique<TQVDevice>());
                devices.back()->LoadFromStream(stream);
            }
        }
    } catch (const EQVReadError&) {
        // Only read errors get this wording; those for a wrong marker or version reach the caller
        // with their own text.
        throw EQVError("The device file is damaged: it ends before its last device");
    }
    Version = version;
    for (auto& read : devices) {
        TQVDevice* device = Add();
        device->Assign(*read);
        // Assign leaves the reserved bytes out, so they are copied here to survive a load and
        // save.
        std::copy(std::begin(read->Reserved), std::end(read->Reserved), device->Reserved);
    }
}

void TQVDevices::SaveToStream(TQVStream& stream) const {
    stream.WriteU8(0x24);
    WriteStreamString(stream, "Quavertone Device file");
    // 256 is also the highest version LoadFromStream accepts, so raising it here means raising the
    // limit there.
    stream.WriteU16(256);
    stream.WriteU16(1);
    stream.WriteU16(static_cast<uint16_t>(std::min<size_t>(FDevices.size(), 0xFFFF)));
    for (size_t i = 0; i < FDevices.size() && i < 0xFFFF; ++i) FDevices[i]->SaveToStream(stream);
}

namespace {
std::string DeviceFileName(const std::string& name) {
    // Whatever follows the last dot is replaced and folders are dropped: "Default" gives
    // "Default.dvs", and "sets/Band.old" gives "Band.dvs".
    return std::filesystem::path(name).replace_extension(".dvs").filename().string();
}
} // namespace

void TQVDevices::Load(const std::string& userTemplates, const std::string& programTemplates) {
    const std::string fileName = DeviceFileName(Name);
    // The user's folder comes first, and the first file found is the only one read: if it is
    // damaged, the error goes to the caller and the program's copy is not tried.
    for (const std::string& folder : {userTemplates, programTemplates}) {
        if (folder.empty()) continue;
        const std::filesystem::path path = std::filesystem::path(folder) / fileName;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) continue;
        TQVMemoryStream stream;
        stream.LoadFromFile(path.string());
        LoadFromStream(stream);
        return;
    }
}

void TQVDevices::Save(const std::string& userTemplates) {
    std::error_code error;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(userTemplates, error);
    if (error) throw EQVError("Cannot create the folder \"" + userTemplates + "\"");
    ReplaceFile((std::filesystem::path(userTemplates) / DeviceFileName(Name)).string(),
                [this](TQVStream& stream) { SaveToStream(stream); });
    // Reached only when the file was written; after an exception the list still counts as
    // modified.
    Modified = false;
}

} // namespace qv
