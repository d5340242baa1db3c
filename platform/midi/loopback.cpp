/*
 * Stands in for MIDI hardware by recording what output ports are sent and calling input callbacks
 * directly from Feed. Opening a port puts its raw pointer in the backend's set and the port's
 * destructor takes it out, while the caller owns the port. One lock guards this state; it is
 * recursive because a callback running inside Feed may call back into the backend or its ports.
 */
#include "platform/midi/loopback.h"

namespace qv {

class TQVLoopbackMidi::TOutPort final : public TQVMidiOutPort {
public:
    // The name is kept from the opening, so messages are still recorded under it after SetOutputs
    // changes the list.
    TOutPort(TQVLoopbackMidi& owner, std::string name) : FOwner(owner), FName(std::move(name)) {}
    ~TOutPort() override {
        std::lock_guard<std::recursive_mutex> lock(FOwner.FLock);
        FOwner.FOpenOutputs.erase(this);
    }
    void Send(const uint8_t* data, size_t length) override {
        std::lock_guard<std::recursive_mutex> lock(FOwner.FLock);
        FOwner.FSent.push_back({FName, std::vector<uint8_t>(data, data + length)});
    }

private:
    TQVLoopbackMidi& FOwner;
    std::string FName;
};

class TQVLoopbackMidi::TInPort final : public TQVMidiInPort {
public:
    TInPort(TQVLoopbackMidi& owner, int index, TQVMidiInputCallback callback)
        : FOwner(owner), Index(index), Callback(std::move(callback)) {}
    // Taking the lock waits for a Feed that is running the callback.
    ~TInPort() override {
        std::lock_guard<std::recursive_mutex> lock(FOwner.FLock);
        FOwner.FOpenInputs.erase(this);
    }
    TQVLoopbackMidi& FOwner;
    const int Index;
    const TQVMidiInputCallback Callback;
};

TQVLoopbackMidi::TQVLoopbackMidi(std::vector<std::string> outputs, std::vector<std::string> inputs)
    : FOutputs(std::move(outputs)), FInputs(std::move(inputs)) {}

std::vector<TQVLoopbackMidi::TSent> TQVLoopbackMidi::Sent() const {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FSent;
}

void TQVLoopbackMidi::ClearSent() {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FSent.clear();
}

void TQVLoopbackMidi::SetOutputs(std::vector<std::string> outputs) {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FOutputs = std::move(outputs);
}

// Refusal goes by index, not name: it stays in force when SetOutputs puts another port there. A
// port already open keeps recording.
void TQVLoopbackMidi::SetOutputFails(int index, bool fails) {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    if (fails)
        FFailing.insert(index);
    else
        FFailing.erase(index);
}

int TQVLoopbackMidi::OpenOutputCount() const {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return static_cast<int>(FOpenOutputs.size());
}

// Counts successful openings only; closing a port or clearing the record does not lower it.
int TQVLoopbackMidi::OutputOpens() const {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FOutputOpens;
}

void TQVLoopbackMidi::Feed(int input, const std::vector<uint8_t>& message, double timeMs) {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // A callback may close a port (its own included): each is looked up again.
    const std::set<TInPort*> ports = FOpenInputs;
    // The set is asked before the pointer is used, since a port closed by an earlier callback no
    // longer exists. Ports are called in pointer order, not in the order of opening.
    for (TInPort* port : ports)
        if (FOpenInputs.count(port) && port->Index == input && port->Callback) port->Callback(message, timeMs);
}

std::vector<std::string> TQVLoopbackMidi::OutputNames() {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FOutputs;
}

std::vector<std::string> TQVLoopbackMidi::InputNames() {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return FInputs;
}

std::unique_ptr<TQVMidiOutPort> TQVLoopbackMidi::OpenOutput(int index) {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // With two outputs, 0 and 1 can open while -1 and 2 give null. A refused opening is not
    // counted.
    if (index < 0 || index >= static_cast<int>(FOutputs.size()) || FFailing.count(index)) return nullptr;
    auto port = std::make_unique<TOutPort>(*this, FOutputs[static_cast<size_t>(index)]);
    FOpenOutputs.insert(port.get());
    ++FOutputOpens;
    return port;
}

std::unique_ptr<TQVMidiInPort> TQVLoopbackMidi::OpenInput(int index, TQVMidiInputCallback callback) {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    if (index < 0 || index >= static_cast<int>(FInputs.size())) return nullptr;
    // An empty callback is accepted here; Feed passes such a port over.
    auto port = std::make_unique<TInPort>(*this, index, std::move(callback));
    FOpenInputs.insert(port.get());
    return port;
}

} // namespace qv
