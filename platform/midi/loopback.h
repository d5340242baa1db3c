// In-process MIDI ports for tests: what is sent to an output port is
// recorded, and a test feeds the input ports. Installed with SetMidiBackend;
// the backend must outlive the ports opened on it.
#pragma once

#include "platform/midi/midiports.h"

#include <mutex>
#include <set>

namespace qv {

class TQVLoopbackMidi final : public TQVMidiBackend {
public:
    TQVLoopbackMidi(std::vector<std::string> outputs, std::vector<std::string> inputs);

    // A message that reached an output port, with the port's name.
    struct TSent {
        std::string Port;
        std::vector<uint8_t> Bytes;
    };
    std::vector<TSent> Sent() const;
    void ClearSent();

    // The ports the backend lists from now on (ports come and go).
    void SetOutputs(std::vector<std::string> outputs);
    // An output port that refuses to open.
    void SetOutputFails(int index, bool fails);
    // Output ports open now, and opens so far.
    int OpenOutputCount() const;
    int OutputOpens() const;

    // Hands a message to every open port of input Index, on the calling
    // thread, as a port's own thread would.
    void Feed(int input, const std::vector<uint8_t>& message, double timeMs);

    std::vector<std::string> OutputNames() override;
    std::vector<std::string> InputNames() override;
    std::unique_ptr<TQVMidiOutPort> OpenOutput(int index) override;
    std::unique_ptr<TQVMidiInPort> OpenInput(int index, TQVMidiInputCallback callback) override;

private:
    class TOutPort;
    class TInPort;
    mutable std::recursive_mutex FLock;
    std::vector<std::string> FOutputs;
    std::vector<std::string> FInputs;
    std::set<int> FFailing;
    std::vector<TSent> FSent;
    std::set<TOutPort*> FOpenOutputs;
    std::set<TInPort*> FOpenInputs;
    int FOutputOpens = 0;
};

} // namespace qv
