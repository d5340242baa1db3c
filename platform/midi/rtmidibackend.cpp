// The ports of the ALSA sequencer through RtMidi.
//
// Two RtMidi objects list the ports; each opened port gets an RtMidi object
// (a sequencer client) of its own. The program's own clients, all named
// "Quavertone", are left out of the lists: an input port being recorded from
// is writable and would otherwise appear among the outputs, moving the
// indexes of the ports after it.
#include "platform/midi/midiports.h"

#include <RtMidi.h>

#include <chrono>
#include <mutex>

#include <unistd.h>

namespace qv {

namespace {

const std::string ClientName = "Quavertone";

// With a handler installed RtMidi reports its errors here instead of
// printing or throwing them; failures are read from the objects' state.
void IgnoreErrors(RtMidiError::Type, const std::string&, void*) {}

bool IsOwnPort(const std::string& rtMidiName) { return rtMidiName.rfind(ClientName + ":", 0) == 0; }

// The full RtMidi names of the ports other programs offer, in RtMidi's order.
std::vector<std::string> ForeignPorts(RtMidi& midi) {
    std::vector<std::string> names;
    const unsigned count = midi.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        std::string name = midi.getPortName(i);
        if (!name.empty() && !IsOwnPort(name)) names.push_back(std::move(name));
    }
    return names;
}

// Opens on a new RtMidi object the port whose full name is wanted; the
// object's own numbering may differ from the list's.
template <typename TMidi>
bool OpenByName(TMidi& midi, const std::string& wanted, const std::string& portName) {
    const unsigned count = midi.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        if (midi.getPortName(i) != wanted) continue;
        midi.openPort(i, portName);
        return midi.isPortOpen();
    }
    return false;
}

class TRtOutPort final : public TQVMidiOutPort {
public:
    explicit TRtOutPort(std::unique_ptr<RtMidiOut> out) : FOut(std::move(out)) {}
    void Send(const uint8_t* data, size_t length) override {
        try {
            FOut->sendMessage(data, length);
        } catch (const RtMidiError&) {
            // A port that went away takes nothing more.
        }
    }

private:
    std::unique_ptr<RtMidiOut> FOut;
};

class TRtInPort final : public TQVMidiInPort {
public:
    TRtInPort(std::unique_ptr<RtMidiIn> in, TQVMidiInputCallback callback)
        : FIn(std::move(in)), FCallback(std::move(callback)), FOpened(std::chrono::steady_clock::now()) {
        FIn->setCallback(&TRtInPort::Received, this);
    }
    // RtMidiIn's destructor closes the port and joins its input thread, so
    // no callback runs once this is gone.
    ~TRtInPort() override { FIn.reset(); }

    bool Open(const std::string& wanted) { return OpenByName(*FIn, wanted, "Input"); }

private:
    // On RtMidi's input thread: the delta is in seconds since the previous
    // message; the time stamp counts milliseconds from the opening.
    static void Received(double deltaSeconds, std::vector<unsigned char>* message, void* user) {
        auto* port = static_cast<TRtInPort*>(user);
        if (port->FTimeMs < 0)
            port->FTimeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - port->FOpened).count();
        else
            port->FTimeMs += deltaSeconds * 1000.0;
        if (message && port->FCallback) port->FCallback(*message, port->FTimeMs);
    }

    std::unique_ptr<RtMidiIn> FIn;
    TQVMidiInputCallback FCallback;
    std::chrono::steady_clock::time_point FOpened;
    double FTimeMs = -1;
};

class TRtMidiBackend final : public TQVMidiBackend {
public:
    explicit TRtMidiBackend(const std::string& sequencerDevice) {
        // Without the device RtMidi would fail (and ALSA print why): the
        // machine simply has no ports.
        if (::access(sequencerDevice.c_str(), R_OK | W_OK) != 0) return;
        try {
            FOutputs = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, ClientName);
            FOutputs->setErrorCallback(&IgnoreErrors);
            FInputs = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, ClientName);
            FInputs->setErrorCallback(&IgnoreErrors);
        } catch (const RtMidiError&) {
            FOutputs.reset();
            FInputs.reset();
        }
    }

    std::vector<std::string> OutputNames() override {
        std::lock_guard<std::mutex> lock(FLock);
        return ProductNames(FOutputs.get());
    }

    std::vector<std::string> InputNames() override {
        std::lock_guard<std::mutex> lock(FLock);
        return ProductNames(FInputs.get());
    }

    std::unique_ptr<TQVMidiOutPort> OpenOutput(int index) override {
        std::lock_guard<std::mutex> lock(FLock);
        if (!FOutputs || index < 0) return nullptr;
        const std::vector<std::string> ports = ForeignPorts(*FOutputs);
        if (index >= static_cast<int>(ports.size())) return nullptr;
        try {
            auto out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, ClientName);
            out->setErrorCallback(&IgnoreErrors);
            if (!OpenByName(*out, ports[static_cast<size_t>(index)], "Output")) return nullptr;
            return std::make_unique<TRtOutPort>(std::move(out));
        } catch (const RtMidiError&) {
            return nullptr;
        }
    }

    std::unique_ptr<TQVMidiInPort> OpenInput(int index, TQVMidiInputCallback callback) override {
        std::lock_guard<std::mutex> lock(FLock);
        if (!FInputs || index < 0) return nullptr;
        const std::vector<std::string> ports = ForeignPorts(*FInputs);
        if (index >= static_cast<int>(ports.size())) return nullptr;
        try {
            auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, ClientName);
            in->setErrorCallback(&IgnoreErrors);
            // System exclusive is not passed on; clock and active sensing
            // are dropped by the input component.
            in->ignoreTypes(true, false, false);
            // The callback is set before the port opens, so that no message
            // waits in RtMidi's queue.
            auto port = std::make_unique<TRtInPort>(std::move(in), std::move(callback));
            if (!port->Open(ports[static_cast<size_t>(index)])) return nullptr;
            return port;
        } catch (const RtMidiError&) {
            return nullptr;
        }
    }

private:
    static std::vector<std::string> ProductNames(RtMidi* midi) {
        std::vector<std::string> names;
        if (!midi) return names;
        try {
            for (const std::string& name : ForeignPorts(*midi)) names.push_back(PortProductName(name));
        } catch (const RtMidiError&) {
            names.clear();
        }
        return names;
    }

    std::mutex FLock;
    std::unique_ptr<RtMidiOut> FOutputs;
    std::unique_ptr<RtMidiIn> FInputs;
};

} // namespace

std::unique_ptr<TQVMidiBackend> MakeRtMidiBackend(const std::string& sequencerDevice) {
    return std::make_unique<TRtMidiBackend>(sequencerDevice);
}

} // namespace qv
