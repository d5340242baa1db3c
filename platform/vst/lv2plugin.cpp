// Instrument plug-ins on LV2 through lilv: the world's questions, opening and
// closing an instance, a block of audio with its MIDI events, the worker
// thread, and the host's collection of loaded plug-ins.
#include "platform/vst/lv2plugin.h"

#include "platform/base/exception.h"
#include "platform/vst/lv2instance.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/ui/ui.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <strings.h>

namespace qv {

using namespace lv2;

namespace {

bool IsA(const LilvPort* port, const LilvPlugin* plugin, const char* uri) {
    return lilv_port_is_a(plugin, port, Node(uri));
}

// Reads only the plug-in's description, so nothing is instantiated. Both callers hold the world
// lock, which the lilv queries and the search for an interface need.
TQVPlugInInfo Describe(const LilvPlugin* plugin) {
    TQVPlugInInfo info;
    info.Uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
    if (LilvNode* name = lilv_plugin_get_name(plugin)) {
        info.Name = lilv_node_as_string(name);
        lilv_node_free(name);
    }
    const uint32_t count = lilv_plugin_get_num_ports(plugin);
    for (uint32_t i = 0; i < count; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        const bool input = IsA(port, plugin, LV2_CORE__InputPort);
        if (IsA(port, plugin, LV2_CORE__AudioPort)) {
            // Counts one side or the other, so a port that is not an input is taken as an output:
            // two audio outputs and no audio input give 0 and 2.
            ++(input ? info.AudioInputs : info.AudioOutputs);
        } else if (input && IsA(port, plugin, LV2_ATOM__AtomPort) &&
                   lilv_port_supports_event(plugin, port, Node(LV2_MIDI__MidiEvent))) {
            info.MidiInput = true;
        }
    }
    info.HasEditor = FindX11UI(plugin).has_value();
    return info;
}

// The plug-in's log: messages go to the error output, without a newline of ours.
int LogPrintf(LV2_Log_Handle, LV2_URID, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = std::vfprintf(stderr, format, args);
    va_end(args);
    return written;
}

int LogVPrintf(LV2_Log_Handle, LV2_URID, const char* format, va_list args) {
    return std::vfprintf(stderr, format, args);
}

// Called by the plug-in from within run, so it must not wait. The request goes into the ring first
// and the worker is woken afterwards; a full ring is reported to the plug-in as lack of space.
LV2_Worker_Status ScheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
    auto* impl = static_cast<TQVPlugIn::TImpl*>(handle);
    if (!impl->WorkRequests.Write(data, size)) return LV2_WORKER_ERR_NO_SPACE;
    // Wakes the worker without blocking: a busy lock is seen as pending work
    // on the worker's next pass.
    if (impl->WorkLock.try_lock()) {
        impl->WorkPending = true;
        impl->WorkLock.unlock();
    }
    impl->WorkSignal.notify_one();
    return LV2_WORKER_SUCCESS;
}

// Called on the worker thread from inside work. The answer waits in the ring until Process hands
// it over before a later block.
LV2_Worker_Status RespondWork(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
    auto* impl = static_cast<TQVPlugIn::TImpl*>(handle);
    return impl->WorkResponses.Write(data, size) ? LV2_WORKER_SUCCESS : LV2_WORKER_ERR_NO_SPACE;
}

// Adds one event at the end of a sequence that ClearSequence has set up, and drops it without
// notice when it does not fit. Events must be added in order of frame, since nothing is sorted
// here.
void AppendAtom(std::vector<uint64_t>& buffer, uint32_t frame, uint32_t type, uint32_t size, const void* body) {
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
    const uint32_t used = sizeof(LV2_Atom) + sequence->atom.size;
    // Event bodies are padded to 8 bytes so that the next event is aligned. A 3-byte MIDI message
    // takes 8 bytes after the 16-byte event header, 24 in all.
    const uint32_t need = sizeof(LV2_Atom_Event) + ((size + 7u) & ~7u);
    if (used + need > buffer.size() * sizeof(uint64_t)) return;
    auto* event = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(buffer.data()) + used);
    event->time.frames = frame;
    event->body.type = type;
    // The event records its true size, without the padding; only the sequence's own size grows by
    // the padded amount. A reader rounds up again to find the next event.
    event->body.size = size;
    std::memcpy(event + 1, body, size);
    sequence->atom.size += need;
}

void ClearSequence(std::vector<uint64_t>& buffer, uint32_t sequenceType) {
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
    sequence->atom.type = sequenceType;
    // An empty sequence still counts its 8-byte body header, though not the atom header. The first
    // event therefore lands at offset 8 + 8 = 16 of the buffer.
    sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
    sequence->body.unit = 0;
    sequence->body.pad = 0;
}

} // namespace

// --- the world --------------------------------------------------------------------------

bool PlugInKnown(const std::string& uri) {
    std::lock_guard lock(WorldLock());
    return FindPlugin(uri) != nullptr;
}

std::optional<TQVPlugInInfo> DescribePlugIn(const std::string& uri) {
    std::lock_guard lock(WorldLock());
    const LilvPlugin* plugin = FindPlugin(uri);
    if (!plugin) return std::nullopt;
    return Describe(plugin);
}

// True means the bundle is in the world, whether this call loaded it or an earlier one did. False
// covers an empty path and a folder without a manifest.
bool LoadPlugInBundle(const std::string& bundleFolder) {
    std::lock_guard lock(WorldLock());
    std::string folder = bundleFolder;
    if (folder.empty()) return false;
    // A bundle's URI ends with a slash.
    if (folder.back() != '/') folder += '/';
    // A folder without a manifest is no bundle; one loaded before is kept.
    std::error_code error;
    if (!std::filesystem::is_regular_file(folder + "manifest.ttl", error)) return false;
    static std::set<std::string> loaded;
    // The canonical path is the key, so a folder reached through a symbolic link or with ".." in
    // its path is not loaded twice. The set is guarded by the world lock taken above.
    if (!loaded.insert(std::filesystem::weakly_canonical(folder, error).string()).second) return true;
    LilvWorld* world = World();
    LilvNode* bundle = lilv_new_file_uri(world, nullptr, folder.c_str());
    if (!bundle) return false;
    lilv_world_load_bundle(world, bundle);
    lilv_node_free(bundle);
    return true;
}

std::optional<TQVPlugInInfo> ProbePlugInBundle(const std::string& bundleFolder) {
    std::lock_guard lock(WorldLock());
    if (!LoadPlugInBundle(bundleFolder)) return std::nullopt;
    std::string folder = bundleFolder;
    // The path cannot be empty here, because LoadPlugInBundle has already refused that case;
    // back() needs at least one character.
    if (folder.back() != '/') folder += '/';
    LilvNode* bundle = lilv_new_file_uri(World(), nullptr, folder.c_str());
    std::optional<TQVPlugInInfo> found;
    const LilvPlugins* plugins = lilv_world_get_all_plugins(World());
    LILV_FOREACH (plugins, i, plugins) {
        const LilvPlugin* plugin = lilv_plugins_get(plugins, i);
        // The world holds the plug-ins of other bundles as well, so they are filtered by bundle
        // URI. The first one in this bundle that takes MIDI is the answer; a bundle of effects
        // alone gives none.
        if (!lilv_node_equals(lilv_plugin_get_bundle_uri(plugin), bundle)) continue;
        TQVPlugInInfo info = Describe(plugin);
        if (!info.MidiInput) continue;
        found = info;
        break;
    }
    lilv_node_free(bundle);
    return found;
}

// --- opening ------------------------------------------------------------------------------

void TQVPlugIn::TImpl::Build(const std::string& uri) {
    Ports.clear();
    AudioInputs = AudioOutputs = 0;
    MidiPort = nullptr;
    const uint32_t count = lilv_plugin_get_num_ports(Plugin);
    std::vector<float> minimum(count), maximum(count), defaults(count);
    lilv_plugin_get_port_ranges_float(Plugin, minimum.data(), maximum.data(), defaults.data());
    for (uint32_t i = 0; i < count; ++i) {
        const LilvPort* lilvPort = lilv_plugin_get_port_by_index(Plugin, i);
        auto port = std::make_unique<TPort>();
        port->Index = i;
        port->Input = IsA(lilvPort, Plugin, LV2_CORE__InputPort);
        port->Symbol = lilv_node_as_string(lilv_port_get_symbol(Plugin, lilvPort));
        if (IsA(lilvPort, Plugin, LV2_CORE__AudioPort)) {
            port->Kind = TPortKind::Audio;
            // Audio ports are numbered separately for each direction, whatever lies between them.
            // Input, control, input gives the inputs indexes 0 and 1, which Process uses to pick
            // the caller's channel.
            port->AudioIndex = port->Input ? AudioInputs++ : AudioOutputs++;
        } else if (IsA(lilvPort, Plugin, LV2_CORE__ControlPort)) {
            port->Kind = TPortKind::Control;
            float value = defaults[i];
            // lilv gives NaN where the plug-in states no value. With no default and a minimum of
            // 20 the port starts at 20; with neither it starts at 0.
            if (std::isnan(value)) value = std::isnan(minimum[i]) ? 0.0f : minimum[i];
            port->Value = value;
            port->Shown = value;
        } else if (IsA(lilvPort, Plugin, LV2_CORE__CVPort)) {
            port->Kind = TPortKind::CV;
        } else if (IsA(lilvPort, Plugin, LV2_ATOM__AtomPort)) {
            port->Kind = TPortKind::Atom;
            port->Atom.assign(AtomBufferBytes / sizeof(uint64_t), 0);
            // Only the first atom input that supports MIDI becomes MidiPort; later ones get just
            // an empty sequence or the editor's atoms.
            if (port->Input && !MidiPort && lilv_port_supports_event(Plugin, lilvPort, Node(LV2_MIDI__MidiEvent))) {
                port->Midi = true;
                // The pointer stays good after the move below, because the vector owns the port
                // through a unique_ptr and the object itself does not move. The addresses of Value
                // given to the plug-in depend on the same thing.
                MidiPort = port.get();
            }
        } else if (!lilv_port_has_property(Plugin, lilvPort, Node(LV2_CORE__connectionOptional))) {
            port->Kind = TPortKind::Other;
        }
        Ports.push_back(std::move(port));
    }
    (void)uri;
}

// The rings are emptied and the flags cleared before the thread exists, so requests left from an
// earlier opening are not carried out on the new instance.
void TQVPlugIn::TImpl::StartWorker() {
    WorkRequests.Reset();
    WorkResponses.Reset();
    WorkStop = false;
    WorkPending = false;
    WorkThread = std::thread([this] { RunWorker(); });
}

void TQVPlugIn::TImpl::StopWorker() {
    // Covers plug-ins without a worker, for which no thread was started.
    if (!WorkThread.joinable()) return;
    {
        std::lock_guard lock(WorkLock);
        WorkStop = true;
    }
    WorkSignal.notify_one();
    // A job under way is finished first, and so are the requests still in the ring, since WorkStop
    // is looked at only between passes.
    WorkThread.join();
}

void TQVPlugIn::TImpl::RunWorker() {
    for (;;) {
        {
            std::unique_lock lock(WorkLock);
            // The audio thread may fail to note its request (a busy lock):
            // the ring is looked at again after a short wait in any case.
            WorkSignal.wait_for(lock, std::chrono::milliseconds(10),
                                [this] { return WorkStop || WorkPending; });
            if (WorkStop) return;
            WorkPending = false;
        }
        // The lock is released before any work is done. A long job thus does not keep ScheduleWork
        // from noting a request or StopWorker from setting its flag.
        uint32_t size = 0;
        while (WorkRequests.PeekSize() > 0) {
            // The buffer grows to the next request's size and keeps that size, so it is soon large
            // enough for the usual requests. Only this thread uses it.
            if (WorkMessage.size() < WorkRequests.PeekSize()) WorkMessage.resize(WorkRequests.PeekSize());
            if (!WorkRequests.Read(WorkMessage.data(), static_cast<uint32_t>(WorkMessage.size()), size)) continue;
            Worker->work(lilv_instance_get_handle(Instance), RespondWork, this, size, WorkMessage.data());
        }
    }
}

TQVPlugIn::TQVPlugIn(std::string uri) : FUri(std::move(uri)), FImpl(std::make_unique<TImpl>()) {}

TQVPlugIn::~TQVPlugIn() { Close(); }

// Does nothing when the plug-in is already active, and throws when it is not installed, needs a
// feature the host lacks or cannot be instantiated. Active is set last, so blocks are refused
// until all of it is ready.
void TQVPlugIn::Open() {
    if (Active()) return;
    std::lock_guard lock(WorldLock());
    TImpl& impl = *FImpl;
    const LilvPlugin* plugin = FindPlugin(FUri);
    if (!plugin) throw EQVError("The plug-in \"" + FUri + "\" is not installed");
    if (LilvNodes* required = lilv_plugin_get_required_features(plugin)) {
        std::string missing;
        LILV_FOREACH (nodes, i, required) {
            const std::string feature = lilv_node_as_uri(lilv_nodes_get(required, i));
            // Only the first missing feature is kept for the message. The throw waits until the
            // list has been freed.
            if (!PlugInFeatureOffered(feature) && missing.empty()) missing = feature;
        }
        lilv_nodes_free(required);
        if (!missing.empty())
            throw EQVError("The plug-in \"" + FUri + "\" needs the host feature " + missing +
                           ", which this program does not offer");
    }
    impl.Plugin = plugin;
    if (LilvNode* name = lilv_plugin_get_name(plugin)) {
        impl.Name = lilv_node_as_string(name);
        lilv_node_free(name);
    }
    impl.Build(FUri);
    impl.Silence.assign(MaxBlockFrames, 0.0f);
    impl.Sink.assign(MaxBlockFrames, 0.0f);
    impl.OtherSink.assign(AtomBufferBytes / sizeof(uint64_t), 0);
    // The buffers used during a block get their full size here, so that Process does not have to
    // allocate on the audio thread.
    impl.Midi.assign(TQVPlugInHost::MaxEvents, {});
    impl.MidiCount = 0;
    impl.UiWrites.Reset();
    impl.UiMessage.assign(impl.UiWrites.Capacity(), 0);
    impl.ResponseMessage.assign(impl.WorkResponses.Capacity(), 0);
    impl.Urids = {Map(LV2_ATOM__Sequence), Map(LV2_ATOM__Chunk), Map(LV2_MIDI__MidiEvent),
                  Map(LV2_ATOM__eventTransfer)};

    // The plug-in may keep these pointers and call through them in later blocks, so the two
    // structures live in impl and not on the stack like the feature entries around them.
    impl.Schedule = {&impl, ScheduleWork};
    impl.Log = {nullptr, LogPrintf, LogVPrintf};
    LV2_Feature mapFeature{LV2_URID__map, UridMap()};
    LV2_Feature unmapFeature{LV2_URID__unmap, UridUnmap()};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(HostOptions())};
    LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    LV2_Feature scheduleFeature{LV2_WORKER__schedule, &impl.Schedule};
    LV2_Feature logFeature{LV2_LOG__log, &impl.Log};
    LV2_Feature liveFeature{"http://lv2plug.in/ns/lv2core#isLive", nullptr};
    const LV2_Feature* features[] = {&mapFeature,      &unmapFeature, &optionsFeature, &boundedFeature,
                                     &scheduleFeature, &logFeature,   &liveFeature,    nullptr};
    impl.Instance = lilv_plugin_instantiate(plugin, SampleRate, features);
    if (!impl.Instance) throw EQVError("The plug-in \"" + FUri + "\" could not be loaded");

    // Every port is connected before the first block: control ports to their
    // values, atom ports to their sequences, the rest to scratch buffers.
    for (const auto& port : impl.Ports) {
        void* data = nullptr;
        switch (port->Kind) {
        case TPortKind::Control: data = &port->Value; break;
        case TPortKind::Atom: data = port->Atom.data(); break;
        case TPortKind::Audio:
        case TPortKind::CV: data = port->Input ? impl.Silence.data() : impl.Sink.data(); break;
        case TPortKind::Other: data = impl.OtherSink.data(); break;
        }
        lilv_instance_connect_port(impl.Instance, port->Index, data);
    }
    // Gives every atom port a valid empty sequence before the plug-in is activated.
    // PrepareAtomPorts sets them up anew for each block.
    for (const auto& port : impl.Ports)
        if (port->Kind == TPortKind::Atom) ClearSequence(port->Atom, impl.Urids.Sequence);

    impl.Worker = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(impl.Instance, LV2_WORKER__interface));
    // An interface without a work function is treated as none: no thread is started and Process
    // skips the worker's steps.
    if (impl.Worker && !impl.Worker->work) impl.Worker = nullptr;
    if (impl.Worker) impl.StartWorker();
    lilv_instance_activate(impl.Instance);
    impl.Active.store(true);
}

// The order matters: the editor goes first because its interface was given the instance handle,
// then the blocks end, then the worker stops, and only then is the instance freed. Calling it
// again, or without Open, does no harm.
void TQVPlugIn::Close() {
    TImpl& impl = *FImpl;
    CloseEditor();
    if (!impl.Instance) return;
    // A block under way on the audio thread ends first; no other begins.
    impl.Active.store(false);
    while (impl.Processing.load() > 0) std::this_thread::yield();
    // No block can schedule more work now, and the worker still needs the instance until it has
    // joined. The world lock is taken only afterwards, so a long job does not hold it.
    impl.StopWorker();
    std::lock_guard lock(WorldLock());
    lilv_instance_deactivate(impl.Instance);
    lilv_instance_free(impl.Instance);
    impl.Instance = nullptr;
    impl.Worker = nullptr;
    impl.MidiCount = 0;
}

bool TQVPlugIn::Active() const { return FImpl->Active.load(); }
// The counts stay in impl after Close, so the instance decides whether they are reported. The
// product name, by contrast, remains readable after closing.
int TQVPlugIn::NumInputs() const { return FImpl->Instance ? FImpl->AudioInputs : 0; }
int TQVPlugIn::NumOutputs() const { return FImpl->Instance ? FImpl->AudioOutputs : 0; }
bool TQVPlugIn::CanReceiveMidi() const { return FImpl->Instance && FImpl->MidiPort; }
std::string TQVPlugIn::ProductString() const { return FImpl->Name; }

// --- a block ----------------------------------------------------------------------------------

bool TQVPlugIn::Acquire() {
    TImpl& impl = *FImpl;
    ++impl.Processing;
    if (impl.Active.load()) return true;
    --impl.Processing;
    return false;
}

void TQVPlugIn::Release() { --FImpl->Processing; }

// Adds to the events waiting for the next block, so several calls before one Process build up.
// Events beyond the room in Midi are dropped. Acquire keeps Close away, but MidiCount has no lock,
// so this must not overlap with Process.
void TQVPlugIn::SetMidiEvents(const TQVPlugInMidiEvent* events, int count) {
    TImpl& impl = *FImpl;
    if (!Acquire()) return;
    if (impl.MidiPort && events) {
        for (int i = 0; i < count && impl.MidiCount < static_cast<int>(impl.Midi.size()); ++i) {
            TQVPlugInMidiEvent event = events[i];
            // Frames may not go back within a block; the block's length
            // bounds them again when it runs.
            event.DeltaFrames = std::min<uint32_t>(event.DeltaFrames, MaxBlockFrames - 1);
            // Keeps the list in order of time, as the sequence requires. Events at frames 10 and 4
            // are stored at 10 and 10.
            if (impl.MidiCount > 0)
                event.DeltaFrames = std::max(event.DeltaFrames, impl.Midi[impl.MidiCount - 1].DeltaFrames);
            impl.Midi[impl.MidiCount++] = event;
        }
    }
    Release();
}

void TQVPlugIn::TImpl::PrepareAtomPorts(int frames) {
    const uint32_t sequence = Urids.Sequence, chunk = Urids.Chunk, midiEvent = Urids.MidiEvent;
    for (const auto& port : Ports) {
        if (port->Kind != TPortKind::Atom) continue;
        if (port->Input) {
            ClearSequence(port->Atom, sequence);
        } else {
            // An output sequence offers its whole room to the plug-in.
            auto* atom = reinterpret_cast<LV2_Atom*>(port->Atom.data());
            // Before run, an output port's atom tells the plug-in how much it may write: the
            // buffer less the atom header. The plug-in overwrites this with its sequence, so it
            // has to be set again for each block.
            atom->type = chunk;
            atom->size = AtomBufferBytes - sizeof(LV2_Atom);
        }
    }
    // What the editor wrote: control values and atoms, in the order written.
    const uint32_t eventTransfer = Urids.EventTransfer;
    uint32_t size = 0;
    while (UiWrites.PeekSize() > 0) {
        if (!UiWrites.Read(UiMessage.data(), static_cast<uint32_t>(UiMessage.size()), size)) continue;
        if (size < 2 * sizeof(uint32_t)) continue;
        uint32_t index = 0, protocol = 0;
        std::memcpy(&index, UiMessage.data(), sizeof(index));
        std::memcpy(&protocol, UiMessage.data() + sizeof(index), sizeof(protocol));
        const uint8_t* body = UiMessage.data() + 2 * sizeof(uint32_t);
        // The header's length was checked above, so this cannot wrap below zero. A 12-byte message
        // leaves a body of 4, the size of one float.
        const uint32_t bodySize = size - 2 * sizeof(uint32_t);
        if (index >= Ports.size()) continue;
        TPort& port = *Ports[index];
        // Control values are taken only for inputs, since outputs belong to the plug-in. It reads
        // Value through the pointer connected in Open, so when several writes wait for one port,
        // the last one counts.
        if (protocol == 0 && port.Kind == TPortKind::Control && port.Input && bodySize == sizeof(float)) {
            std::memcpy(&port.Value, body, sizeof(float));
        } else if (protocol == eventTransfer && port.Kind == TPortKind::Atom && port.Input &&
                   bodySize >= sizeof(LV2_Atom)) {
            LV2_Atom atom;
            std::memcpy(&atom, body, sizeof(atom));
            // The atom states its own size, which must fit in the bytes that arrived, or
            // AppendAtom would copy past the message. The atoms go in at frame 0, ahead of the
            // MIDI events, which keeps the sequence in order.
            if (atom.size <= bodySize - sizeof(LV2_Atom))
                AppendAtom(port.Atom, 0, atom.type, atom.size, body + sizeof(LV2_Atom));
        }
    }
    if (MidiPort) {
        for (int i = 0; i < MidiCount; ++i) {
            // Process lets no block under one frame through, so frames - 1 is not negative. An
            // event at frame 900 in a block of 512 moves to 511, and the order of events is kept.
            const uint32_t frame = std::min<uint32_t>(Midi[i].DeltaFrames, static_cast<uint32_t>(frames - 1));
            const uint8_t kind = Midi[i].Data[0] & 0xF0;
            // Program change and channel pressure carry one data byte, so status 0xC5 gives kind
            // 0xC0 and 2 bytes, while a note-on at 0x90 gives 3.
            const uint32_t length = kind == 0xC0 || kind == 0xD0 ? 2 : 3;
            AppendAtom(MidiPort->Atom, frame, midiEvent, length, Midi[i].Data);
        }
    }
    MidiCount = 0;
}

void TQVPlugIn::Process(const float* const* inputs, float* const* outputs, int frames) {
    TImpl& impl = *FImpl;
    // The frame count is tested before Acquire, so an early return leaves no count behind. The
    // outputs are then left untouched, as are frames beyond MaxBlockFrames in a longer block.
    if (frames < 1 || !Acquire()) return;
    frames = std::min(frames, static_cast<int>(MaxBlockFrames));
    impl.PrepareAtomPorts(frames);
    // The worker's answers reach the plug-in before the block.
    if (impl.Worker && impl.Worker->work_response) {
        uint32_t size = 0;
        while (impl.WorkResponses.PeekSize() > 0) {
            if (impl.WorkResponses.Read(impl.ResponseMessage.data(),
                                        static_cast<uint32_t>(impl.ResponseMessage.size()), size))
                impl.Worker->work_response(lilv_instance_get_handle(impl.Instance), size,
                                           impl.ResponseMessage.data());
        }
    }
    // The caller's buffers may differ from block to block, so audio ports are connected anew each
    // time. A missing array or a single null channel falls back to silence or the sink; other
    // ports keep the connection made in Open.
    for (const auto& port : impl.Ports) {
        if (port->Kind != TPortKind::Audio) continue;
        void* data;
        if (port->Input)
            data = inputs && inputs[port->AudioIndex] ? const_cast<float*>(inputs[port->AudioIndex])
                                                       : impl.Silence.data();
        else
            data = outputs && outputs[port->AudioIndex] ? outputs[port->AudioIndex] : impl.Sink.data();
        lilv_instance_connect_port(impl.Instance, port->Index, data);
    }
    lilv_instance_run(impl.Instance, static_cast<uint32_t>(frames));
    if (impl.Worker && impl.Worker->end_run) impl.Worker->end_run(lilv_instance_get_handle(impl.Instance));
    // Publishes inputs as well as outputs, so the editor also sees values that did not come from
    // it. Each value stands alone, so relaxed order is enough.
    for (const auto& port : impl.Ports)
        if (port->Kind == TPortKind::Control) port->Shown.store(port->Value, std::memory_order_relaxed);
    Release();
}

// --- the editor ---------------------------------------------------------------------------------

bool TQVPlugIn::HasEditor() const {
    std::lock_guard lock(WorldLock());
    // Works before Open too, by looking the plug-in up by its URI; once opened, the entry found
    // then is used.
    const LilvPlugin* plugin = FImpl->Plugin ? FImpl->Plugin : FindPlugin(FUri);
    return plugin && FindX11UI(plugin).has_value();
}

// A second call returns the editor already open, whatever parent it names. The plug-in has to be
// open first, and null also means that no interface came up.
TQVPlugInEditor* TQVPlugIn::OpenEditor(uintptr_t parentWindow) {
    TImpl& impl = *FImpl;
    if (impl.Editor) return impl.Editor.get();
    if (!impl.Instance || !parentWindow) return nullptr;
    auto editor = std::make_unique<TEditor>(impl, parentWindow);
    if (!editor->Valid()) return nullptr;
    impl.Editor = std::move(editor);
    return impl.Editor.get();
}

// Destroys the editor, so pointers handed out by OpenEditor or Editor are no longer valid. With no
// editor open it does nothing.
void TQVPlugIn::CloseEditor() { FImpl->Editor.reset(); }

TQVPlugInEditor* TQVPlugIn::Editor() const { return FImpl->Editor.get(); }

// --- the host -------------------------------------------------------------------------------------

TQVPlugIn* TQVPlugInHost::Add(const std::string& uri) {
    std::lock_guard lock(FLock);
    // The plug-in is added but not opened, and the same URI may be added more than once. The
    // pointer stays valid as the list grows, because the vector holds owners and not the objects.
    FPlugIns.push_back(std::make_unique<TQVPlugIn>(uri));
    return FPlugIns.back().get();
}

void TQVPlugInHost::Remove(TQVPlugIn* plugIn) {
    // Under the hand-over lock: the audio output looks plug-ins up under it,
    // so none is freed between its look-up and its block.
    std::lock_guard lock(FLock);
    auto it = std::find_if(FPlugIns.begin(), FPlugIns.end(), [&](const auto& p) { return p.get() == plugIn; });
    // A pointer the host does not hold is ignored, so removing twice is harmless.
    if (it == FPlugIns.end()) return;
    (*it)->Close();
    // Later plug-ins move down one place, so an index kept from before for Get may now name
    // another one.
    FPlugIns.erase(it);
}

int TQVPlugInHost::Count() const {
    std::lock_guard lock(FLock);
    return static_cast<int>(FPlugIns.size());
}

TQVPlugIn* TQVPlugInHost::Get(int index) const {
    std::lock_guard lock(FLock);
    return index >= 0 && index < static_cast<int>(FPlugIns.size()) ? FPlugIns[static_cast<size_t>(index)].get()
                                                                   : nullptr;
}

// Compares URIs without regard to case and returns the first match in the order added. Plug-ins
// that were added but not opened are found as well.
TQVPlugIn* TQVPlugInHost::FindLoadedPlugIn(const std::string& uri) const {
    std::lock_guard lock(FLock);
    for (const auto& plugIn : FPlugIns)
        if (strcasecmp(plugIn->Uri().c_str(), uri.c_str()) == 0) return plugIn.get();
    return nullptr;
}

TQVPlugInHost& PlugInHost() {
    // Built on the first call and shared by all callers; C++ makes that first construction safe
    // between threads.
    static TQVPlugInHost host;
    return host;
}

} // namespace qv
