// Instrument plug-ins on LV2, hosted through lilv.
//
// A plug-in is named by its URI (the catalog keeps it where a path would be).
// The world knows the bundles installed on the machine (LV2_PATH or the
// standard folders) and any bundle loaded by its folder. A plug-in runs at
// 44100 Hz with blocks of at most MaxBlockFrames frames; its audio ports are
// counted as inputs and outputs, and an atom input port that takes MIDI events
// is its MIDI input.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// One MIDI event for a plug-in: the frame in the block and up to three bytes.
struct TQVPlugInMidiEvent {
    uint32_t DeltaFrames = 0;
    uint8_t Data[3] = {0, 0, 0};
};

struct TQVPlugInInfo {
    std::string Uri;
    std::string Name;      // the plug-in's own name (doap:name)
    int AudioInputs = 0;
    int AudioOutputs = 0;
    bool MidiInput = false;
    bool HasEditor = false; // an X11 user interface the host can embed
};

// --- the world of installed plug-ins ---
// Whether the world knows the URI.
bool PlugInKnown(const std::string& uri);
std::optional<TQVPlugInInfo> DescribePlugIn(const std::string& uri);
// Loads the bundle folder (a ".lv2" folder) into the world and describes its
// first plug-in with a MIDI input; none when the folder holds no such plug-in.
std::optional<TQVPlugInInfo> ProbePlugInBundle(const std::string& bundleFolder);
// Loads a bundle folder into the world (beside the installed ones); false
// when the folder name cannot be one.
bool LoadPlugInBundle(const std::string& bundleFolder);

// An embedded editor (the plug-in's X11 user interface inside a host window).
class TQVPlugInEditor {
public:
    virtual ~TQVPlugInEditor() = default;
    // The size the interface asked for (0 when it did not say).
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Runs the interface's idle call (the host calls it every 30 ms).
    virtual void Idle() = 0;
    // Called when the interface asks for another size.
    std::function<void(int width, int height)> OnResize;
};

class TQVPlugIn {
public:
    static constexpr int SampleRate = 44100;
    static constexpr int MaxBlockFrames = 4096;

    explicit TQVPlugIn(std::string uri = {});
    ~TQVPlugIn();
    TQVPlugIn(const TQVPlugIn&) = delete;
    TQVPlugIn& operator=(const TQVPlugIn&) = delete;

    const std::string& Uri() const { return FUri; }
    // Takes effect at the next Open.
    void SetUri(const std::string& uri) { FUri = uri; }

    // Instantiates and activates the plug-in. Raises EQVError when the world
    // does not know the URI, the plug-in needs a host feature not offered or
    // it fails to instantiate; it then stays inactive.
    void Open();
    // Deactivates and frees it (the editor is closed first).
    void Close();
    bool Active() const;

    int NumInputs() const;
    int NumOutputs() const;
    bool CanReceiveMidi() const;
    std::string ProductString() const;

    // --- the audio thread, between Open and Close ---
    // Holds the plug-in for a block: true while it is active, and then Close
    // waits until the hold is released. Without a hold, Process and
    // SetMidiEvents hold it themselves for the call.
    bool Acquire();
    void Release();
    // Writes the events into the MIDI input's sequence for the next block
    // (frames clamped into the block and made non-decreasing); without a MIDI
    // input they are dropped.
    void SetMidiEvents(const TQVPlugInMidiEvent* events, int count);
    // Renders `frames` (1..MaxBlockFrames) frames: inputs[0..NumInputs()) are
    // read, outputs[0..NumOutputs()) written. Values an editor wrote and the
    // answers of the plug-in's worker are applied before the block.
    void Process(const float* const* inputs, float* const* outputs, int frames);

    // --- the editor (main thread) ---
    bool HasEditor() const;
    // Opens the X11 interface inside the window `parentWindow`; nil when the
    // plug-in has none the host can embed. Closing the plug-in closes it.
    TQVPlugInEditor* OpenEditor(uintptr_t parentWindow);
    void CloseEditor();
    TQVPlugInEditor* Editor() const;

    // The host's own state of the plug-in.
    struct TImpl;

private:
    std::string FUri;
    std::unique_ptr<TImpl> FImpl;
};

// The host's collection of loaded plug-ins.
class TQVPlugInHost {
public:
    // MIDI events a plug-in takes in one block.
    static constexpr int MaxEvents = 4096;

    TQVPlugIn* Add(const std::string& uri);
    // Closes and frees the plug-in, under Lock().
    void Remove(TQVPlugIn* plugIn);
    int Count() const;
    TQVPlugIn* Get(int index) const;
    // The loaded plug-in whose URI equals `uri` ignoring case, nil when none.
    TQVPlugIn* FindLoadedPlugIn(const std::string& uri) const;

    // The host keeps the playing flag and the position only.
    std::atomic<bool> Playing{false};
    std::atomic<uint64_t> Position{0};
    int BlockSize = 256;

    // The hand-over lock: whoever hands a plug-in to the audio thread looks
    // it up under this lock, and no plug-in is freed while another holds it.
    // The audio output's event queues share it.
    std::recursive_mutex& Lock() const { return FLock; }

private:
    mutable std::recursive_mutex FLock;
    std::vector<std::unique_ptr<TQVPlugIn>> FPlugIns;
};

// The program's plug-in host.
TQVPlugInHost& PlugInHost();

} // namespace qv
