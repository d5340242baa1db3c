// Inside the LV2 host: the state of one loaded plug-in (its instance, port
// buffers, worker and the queue of values its editor writes) and its editor.
#pragma once

#include "platform/vst/lv2plugin.h"
#include "platform/vst/lv2world.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/log/log.h>
#include <lv2/worker/worker.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qv {

namespace lv2 {

enum class TPortKind { Audio, Control, CV, Atom, Other };

struct TPort {
    uint32_t Index = 0;
    TPortKind Kind = TPortKind::Other;
    bool Input = false;
    bool Midi = false;          // an atom input that takes MIDI events
    std::string Symbol;
    float Value = 0;            // control ports: the value the plug-in reads or writes
    std::atomic<float> Shown{0}; // control ports: the value published after a block
    std::vector<uint64_t> Atom; // atom ports: the sequence buffer (8-byte aligned)
    int AudioIndex = -1;        // audio ports: the position among inputs or outputs
};

class TEditor;

} // namespace lv2

struct TQVPlugIn::TImpl {
    const LilvPlugin* Plugin = nullptr;
    LilvInstance* Instance = nullptr;
    std::string Name;
    std::vector<std::unique_ptr<lv2::TPort>> Ports;
    int AudioInputs = 0, AudioOutputs = 0;
    lv2::TPort* MidiPort = nullptr;

    // Set while Process runs; Close waits for it after clearing Active.
    std::atomic<bool> Active{false};
    std::atomic<int> Processing{0};

    // Scratch buffers: silence for inputs nobody gives, a sink for outputs
    // nobody reads and for ports of kinds the host does not know.
    std::vector<float> Silence, Sink;
    std::vector<uint64_t> OtherSink;

    // The MIDI events of the next block.
    std::vector<TQVPlugInMidiEvent> Midi;
    int MidiCount = 0;

    // Values and atoms the editor writes: (port index, protocol, bytes), read
    // by Process before the block.
    lv2::TRing UiWrites{65536};
    std::vector<uint8_t> UiMessage;

    // The worker: requests from run() to the worker thread, answers back.
    const LV2_Worker_Interface* Worker = nullptr;
    lv2::TRing WorkRequests{65536}, WorkResponses{65536};
    std::vector<uint8_t> WorkMessage, ResponseMessage;
    std::thread WorkThread;
    std::mutex WorkLock;
    std::condition_variable WorkSignal;
    bool WorkStop = false;
    bool WorkPending = false;
    LV2_Worker_Schedule Schedule{};
    LV2_Log_Log Log{};

    std::unique_ptr<lv2::TEditor> Editor;

    struct {
        uint32_t Sequence = 0, Chunk = 0, MidiEvent = 0, EventTransfer = 0;
    } Urids;

    void Build(const std::string& uri);
    void StartWorker();
    void StopWorker();
    void RunWorker();
    void PrepareAtomPorts(int frames);
};

namespace lv2 {

// An embedded X11 user interface of a plug-in.
class TEditor final : public TQVPlugInEditor {
public:
    TEditor(TQVPlugIn::TImpl& plugIn, uintptr_t parent);
    ~TEditor() override;
    // Whether the interface came up.
    bool Valid() const { return FHandle != nullptr; }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    void Idle() override;

private:
    static int Resize(void* handle, int width, int height);
    static void Write(void* controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer);
    static uint32_t PortIndex(void* handle, const char* symbol);

    TQVPlugIn::TImpl& FPlugIn;
    void* FLibrary = nullptr;
    const void* FDescriptor = nullptr; // LV2UI_Descriptor
    void* FHandle = nullptr;           // LV2UI_Handle
    void* FWidget = nullptr;
    const void* FIdle = nullptr;       // LV2UI_Idle_Interface
    int FWidth = 0, FHeight = 0;
    std::vector<float> FSent;          // control values last shown to the interface
    bool FClosed = false;
};

// An X11 interface: its URI, the binary's path and the bundle's folder.
struct TX11UI {
    std::string Uri, Binary, Bundle;
};
// The plug-in's X11 interface whose features the host offers; none when it
// has none (Gtk and Qt 5 interfaces are not embedded).
std::optional<TX11UI> FindX11UI(const LilvPlugin* plugin);

} // namespace lv2

} // namespace qv
