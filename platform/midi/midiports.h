// The machine's MIDI ports: the output component that a play-device row
// opens, and the input component of note entry and recording. A backend
// gives the ports (the ALSA sequencer through RtMidi, or an in-process
// loopback for tests); without /dev/snd/seq there are none.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// One open port of the backend.
class TQVMidiOutPort {
public:
    virtual ~TQVMidiOutPort() = default;
    virtual void Send(const uint8_t* data, size_t length) = 0;
};
class TQVMidiInPort {
public:
    virtual ~TQVMidiInPort() = default;
};

// A message read from an input port: its bytes and a time stamp in ms.
using TQVMidiInputCallback = std::function<void(const std::vector<uint8_t>& message, double timeMs)>;

class TQVMidiBackend {
public:
    virtual ~TQVMidiBackend() = default;
    // The ports as they are now; names without client:port numbers.
    virtual std::vector<std::string> OutputNames() = 0;
    virtual std::vector<std::string> InputNames() = 0;
    // Opens a port by index; nil when it cannot be opened. The input
    // callback runs on the backend's thread.
    virtual std::unique_ptr<TQVMidiOutPort> OpenOutput(int index) = 0;
    virtual std::unique_ptr<TQVMidiInPort> OpenInput(int index, TQVMidiInputCallback callback) = 0;
};

// The backend of the program (RtMidi unless one was installed).
TQVMidiBackend& MidiBackend();
// Installs a backend (tests); nil returns to the program's own.
void SetMidiBackend(TQVMidiBackend* backend);

// A backend on the ALSA sequencer through RtMidi. Without the sequencer
// device (or when RtMidi cannot reach it) it has no ports and says nothing.
std::unique_ptr<TQVMidiBackend> MakeRtMidiBackend(const std::string& sequencerDevice = "/dev/snd/seq");

// The name a port keeps from one session to the next: RtMidi's name less the
// client:port numbers at its end ("Midi Through:Midi Through Port-0 14:0"
// gives "Midi Through:Midi Through Port-0").
std::string PortProductName(const std::string& rtMidiName);

// The output component: the port chosen by DeviceID, opened and closed.
class TQVMidiOutput {
public:
    TQVMidiOutput() = default;
    ~TQVMidiOutput();
    TQVMidiOutput(const TQVMidiOutput&) = delete;
    TQVMidiOutput& operator=(const TQVMidiOutput&) = delete;
    // The number of output ports, read again from the backend.
    int RefreshPortCount();
    int PortCount() const { return FPortCount; }
    int DeviceID() const { return FDeviceID; }
    // Chooses a port; raises EQVError when there is no such port (the
    // product name then stays that of the port chosen before).
    void SetDeviceID(int id);
    const std::string& ProductName() const { return FProductName; }
    // Opens the chosen port; false (and Error not 0) when it fails.
    bool Open();
    void Close();
    bool IsOpen() const { return FPort != nullptr; }
    int Error() const { return FError; }
    // A short message (status and two data bytes; one data byte for program
    // change and channel pressure). Meta events (status 0xFF) never reach the
    // port: there 0xFF means System Reset.
    void PutShort(uint8_t status, uint8_t data1, uint8_t data2);
    // A long message (system exclusive, raw bytes); a buffer that begins with
    // a meta event is not sent.
    void PutLong(const uint8_t* data, size_t length);
    // The port volume: stored only (sequencer ports have none).
    void SetVolume(int left, int right);
    int Volume(int channel) const { return FVolume[channel == 0 ? 0 : 1]; }

private:
    int FPortCount = 0;
    int FDeviceID = 0;
    std::string FProductName;
    int FError = 0;
    std::unique_ptr<TQVMidiOutPort> FPort;
    int FVolume[2] = {0, 0};
};

// The input component: the first input port (or the one chosen), opened,
// started and closed. Clock (0xF8) and active sensing (0xFE) are dropped.
class TQVMidiInput {
public:
    TQVMidiInput() = default;
    ~TQVMidiInput();
    // The open port's callback holds this object: it never moves.
    TQVMidiInput(const TQVMidiInput&) = delete;
    TQVMidiInput& operator=(const TQVMidiInput&) = delete;
    int DeviceID = 0;
    // Opens the chosen port; false when there is none or it fails, and
    // OpenError then says which port and why (empty after an opening).
    bool Open();
    void Close();
    bool IsOpen() const { return FPort != nullptr; }
    const std::string& OpenError() const { return FOpenError; }
    // From Start on, each message goes to OnMidiInput (status, data 1,
    // data 2, time stamp in ms), on the backend's thread: the caller posts
    // it to the main thread.
    void Start();
    std::function<void(uint8_t status, uint8_t data1, uint8_t data2, double timeMs)> OnMidiInput;

private:
    std::unique_ptr<TQVMidiInPort> FPort;
    std::string FOpenError;
    std::shared_ptr<std::atomic<bool>> FStarted = std::make_shared<std::atomic<bool>>(false);
};

} // namespace qv
