// The own synthesiser devices: a named set of instruments that the program
// plays itself (a SoundFont device: SoundFont files loaded into one
// synthesiser stream; a plug-in device: instrument plug-ins), the list of
// them and its file ".dvs"; and the output of one device: opening, closing
// and turning MIDI messages into sound.
#pragma once

#include "platform/base/streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TQVSynthStream;     // platform/audio/synth.h
struct TQVSynthFont;
class TQVVSTDescription;  // the plug-in catalog's entry (plug-in instruments)
class TQVVST;             // the plug-in catalog

// Shows a device message (caption, text) to the user. Devices open on the
// play thread too: the handler must not wait for the user there.
using TQVDeviceMessageHandler = std::function<void(const std::string& caption, const std::string& text)>;
void SetDeviceMessageHandler(TQVDeviceMessageHandler handler);
// The program folder, where relative SoundFont file names are looked up.
void SetDeviceProgramFolder(const std::string& folder);

class TQVDeviceInstrument {
public:
    TQVDeviceInstrument() = default;
    TQVDeviceInstrument(const TQVDeviceInstrument&) = delete;
    TQVDeviceInstrument& operator=(const TQVDeviceInstrument&) = delete;
    // Copies program, bank, file name and plug-in.
    void Assign(const TQVDeviceInstrument& source);

    // The preset this instrument stands for, 0..127; -1 every preset.
    int32_t Program() const { return FProgram; }
    uint32_t Bank() const { return FBank; }
    // SoundFont device: the SoundFont file, absolute or relative to the
    // program folder. Plug-in device: the plug-in's display name.
    const std::string& FileName() const { return FFileName; }
    // Each setter raises OnChange only when the value differs.
    void SetProgram(int32_t value);
    void SetBank(uint32_t value);
    void SetFileName(const std::string& value);

    // The plug-in that plays the instrument (plug-in devices); nil none. The
    // catalog position read from the file is kept in VSTIndex.
    TQVVSTDescription* VST = nullptr;
    uint32_t VSTIndex = 0;

    std::function<void()> OnChange;
    uint16_t RecordLength = 8;

    void LoadFromStream(TQVStream& stream);
    void SaveToStream(TQVStream& stream) const;

private:
    int32_t FProgram = -1;
    uint32_t FBank = 0;
    std::string FFileName;
};

class TQVDevice {
public:
    TQVDevice();
    ~TQVDevice();
    TQVDevice(const TQVDevice&) = delete;
    TQVDevice& operator=(const TQVDevice&) = delete;
    // Copies kind and name and a new copy of every instrument.
    void Assign(const TQVDevice& source);

    // 0 SoundFont device, 1 plug-in device; any other value never opens.
    uint8_t Kind = 0;
    // The three reserved bytes of the fixed record, kept as read.
    uint8_t Reserved[3] = {0, 0, 0};
    const std::string& Name() const { return FName; }
    void SetName(const std::string& value);

    void ClearInstruments();
    TQVDeviceInstrument* AddInstrument();
    // Unlinks the instrument; the caller owns it afterwards.
    std::unique_ptr<TQVDeviceInstrument> RemoveInstrument(TQVDeviceInstrument* instrument);
    void InstrumentChanged();
    int GetInstrumentCount() const { return static_cast<int>(FInstruments.size()); }
    TQVDeviceInstrument* GetInstrument(int index) const;
    TQVDeviceInstrument* FindInstrumentByProgram(int32_t program) const;
    void MoveInstrumentUp(int index);
    void MoveInstrumentDown(int index);

    void LoadFromStream(TQVStream& stream);
    void SaveToStream(TQVStream& stream) const;

    // --- output ---
    // Opens the device; true when it sounds. A SoundFont device makes a new
    // stream (freeing the one of an earlier open) and joins the sound output;
    // it does not open when none of its fonts loads or when the sound output
    // cannot reach its audio device. OpenError says why it did not open.
    bool OpenDevice();
    const std::string& OpenError() const { return FOpenError; }
    // The SoundFont files of the instruments that are not there (SoundFont
    // devices; relative names in the program folder).
    std::vector<std::string> MissingFontFiles() const;
    static bool FontFileMissing(const TQVDeviceInstrument& instrument);
    void CloseDevice();
    void SendShortMessage(uint8_t status, uint8_t data1, uint8_t data2, int instrument);
    // Raw MIDI bytes (running status, meta events skipped); SoundFont devices only.
    void SendMidiBuffer(const uint8_t* buffer, uint16_t length, int instrument);
    // Gives a stream the caller made this device's fonts and the program-change
    // fix of the drum channel; returns 1.
    int ApplyFontsToStream(TQVSynthStream& stream);
    // The synthesiser stream while open; nil when none.
    TQVSynthStream* Stream() const { return FStream.get(); }
    // The program sync ApplyFontsToStream installs: a program event on
    // channel 10 selects program 1 there.
    static void ProgramChangeSync(TQVSynthStream& stream, int channel, int program);

    // The program last selected on each channel (plug-in devices).
    uint16_t ChannelPrograms[16] = {};
    // Set while opening a SoundFont device when an instrument serves every preset.
    bool DrumChannel = false;

    std::function<void()> OnChange;
    uint16_t RecordLength = 4;

private:
    // Loads the instruments' fonts into a stream; the table for SetFonts.
    // Drums: an instrument serves every preset. Missing: the files that are
    // not there, one a line.
    std::vector<TQVSynthFont> LoadFonts(TQVSynthStream& stream, bool& drums, std::string& missing) const;
    void FreeStream();
    bool OpenSoundFonts();
    bool OpenPlugIns();
    void ClosePlugIns();
    void SendPlugInMessage(uint8_t status, uint8_t data1, uint8_t data2);

    std::string FName;
    std::vector<std::unique_ptr<TQVDeviceInstrument>> FInstruments;
    std::unique_ptr<TQVSynthStream> FStream;
    std::string FOpenError;
};

class TQVDevices {
public:
    TQVDevices() = default;
    TQVDevices(const TQVDevices&) = delete;
    TQVDevices& operator=(const TQVDevices&) = delete;

    // The file's base name ("Default" after construction).
    std::string Name = "Default";
    uint16_t Version = 0;
    bool Modified = false;

    void Clear();
    TQVDevice* Add();
    // Unlinks the device; the caller owns it afterwards.
    std::unique_ptr<TQVDevice> Remove(TQVDevice* device);
    void Changed();
    int GetCount() const { return static_cast<int>(FDevices.size()); }
    TQVDevice* GetDevice(int index) const;
    // The first plug-in device with an instrument played by the entry.
    TQVDevice* FindByVST(const TQVVSTDescription* entry) const;
    // Binds every instrument of the plug-in devices to its catalog entry:
    // the entry whose display name is the instrument's FileName (ignoring
    // case), else, when no name matches, the entry at the stored position.
    // An instrument without a name gets none (a file stores position 0 for
    // "none" as well). VSTIndex follows the entry bound.
    void BindPlugIns(const TQVVST& catalog);

    // The whole file; a damaged one raises EQVError and leaves the list as it was.
    void LoadFromStream(TQVStream& stream);
    void SaveToStream(TQVStream& stream) const;
    // Reads Name.dvs from the user's templates folder, else from the
    // program's; nothing when neither has it. Appends to the list.
    void Load(const std::string& userTemplates, const std::string& programTemplates);
    // Writes Name.dvs into the user's templates folder (made when missing)
    // through a complete new file; clears Modified.
    void Save(const std::string& userTemplates);

private:
    std::vector<std::unique_ptr<TQVDevice>> FDevices;
};

} // namespace qv
