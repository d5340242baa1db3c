// The plug-in output: buffers, the block callback and its mix.
#include "playback/plugins/vstoutput.h"

#include "platform/vst/lv2plugin.h"
#include "playback/plugins/vst.h"
#include "playback/plugins/vsteditor.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace qv {

namespace {

// Serializes the code that replaces or frees buffer sets. BufferSwitch does not take it: it reads
// the current set through the atomic FBuffers, so the audio callback never waits for an
// allocation.
std::mutex& SizeLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

TQVVSTOutput::TQVVSTOutput(TQVVST& catalog) : FCatalog(catalog) {
    // The default look-up goes through the entry's editor window, so an entry without one is
    // silent. PlugInOf can be replaced; an empty one counts as no plug-in for any entry.
    PlugInOf = [](TQVVSTDescription& entry) -> TQVPlugIn* { return entry.Editor ? entry.Editor->PlugIn() : nullptr; };
}

TQVVSTOutput::~TQVVSTOutput() { Stop(); }

bool TQVVSTOutput::Start(TQVAudioHost& host, int device) {
    if (FHost) return true;
    // The buffers must exist before Open, since the callback may run before Open returns.
    Reset(BufferSize);
    PlugInHost().BlockSize = BufferSize;
    PlugInHost().Playing = true;
    const bool opened = host.Open(device, BufferSize, [this](float* stereo, int frames) { BufferSwitch(stereo, frames); });
    if (!opened) {
        FLastError = host.LastError();
        PlugInHost().Playing = false;
        // FHost is still null here, so BuffersDestroy really frees the set made above.
        BuffersDestroy();
        return false;
    }
    FLastError.clear();
    FHost = &host;
    return true;
}

void TQVVSTOutput::Stop() {
    PlugInHost().Playing = false;
    if (!FHost) return;
    // Once the host's Close returns, no callback runs.
    FHost->Close();
    // Must be cleared before BuffersDestroy, which returns without freeing anything while a host
    // is set.
    FHost = nullptr;
    BuffersDestroy();
}

void TQVVSTOutput::Publish(int inputs, int outputs, int frames) {
    auto buffers = std::make_unique<TBuffers>();
    buffers->Frames = frames;
    buffers->Inputs.assign(static_cast<size_t>(inputs), std::vector<float>(static_cast<size_t>(frames), 0.0f));
    buffers->Outputs.assign(static_cast<size_t>(outputs), std::vector<float>(static_cast<size_t>(frames), 0.0f));
    // The pointers stay valid because the vectors are not resized once the set is built.
    for (auto& buffer : buffers->Inputs) buffers->InputPointers.push_back(buffer.data());
    for (auto& buffer : buffers->Outputs) buffers->OutputPointers.push_back(buffer.data());
    buffers->Left.assign(static_cast<size_t>(frames), 0.0f);
    buffers->Right.assign(static_cast<size_t>(frames), 0.0f);
    // Release pairs with the acquire in BufferSwitch: a callback that sees the new set also sees
    // its filled contents.
    FBuffers.store(buffers.get(), std::memory_order_release);
    // Earlier sets stay in the list, because a running callback may still be using one;
    // BuffersDestroy frees them all together.
    FAllBuffers.push_back(std::move(buffers));
}

void TQVVSTOutput::Reset(int frames) {
    std::lock_guard lock(SizeLock());
    // At least stereo both ways, even with an empty catalog, then widened to the largest port
    // counts found.
    int inputs = 2, outputs = 2;
    for (int i = 0; i < FCatalog.Count(); ++i) {
        TQVVSTDescription* entry = FCatalog.Get(i);
        const TQVPlugIn* plugIn = entry && PlugInOf ? PlugInOf(*entry) : nullptr;
        if (!plugIn) continue;
        inputs = std::max(inputs, plugIn->NumInputs());
        outputs = std::max(outputs, plugIn->NumOutputs());
    }
    TBuffers* current = FBuffers.load();
    if (current && static_cast<int>(current->Inputs.size()) >= inputs &&
        static_cast<int>(current->Outputs.size()) >= outputs && current->Frames >= frames)
        return;
    Publish(inputs, outputs, std::max(frames, 1));
}

void TQVVSTOutput::BuffersDestroy() {
    std::lock_guard lock(SizeLock());
    // Only while no stream runs: the callback cannot hold a set now.
    if (FHost) return;
    FBuffers.store(nullptr);
    FAllBuffers.clear();
}

void TQVVSTOutput::FitPlugIn(const TQVPlugIn& plugIn) {
    std::lock_guard lock(SizeLock());
    TBuffers* current = FBuffers.load();
    if (!current) return; // sized when the stream opens
    // Counts only grow here: a set of 2 inputs and 2 outputs meeting a plug-in with 1 and 6
    // becomes 2 and 6. The block length is kept.
    const int inputs = std::max(static_cast<int>(current->Inputs.size()), plugIn.NumInputs());
    const int outputs = std::max(static_cast<int>(current->Outputs.size()), plugIn.NumOutputs());
    if (inputs == static_cast<int>(current->Inputs.size()) && outputs == static_cast<int>(current->Outputs.size()))
        return;
    Publish(inputs, outputs, current->Frames);
}

bool TQVVSTOutput::MixPlugIn(int index, TBuffers& buffers, int frames, float gain, bool firstChunk) {
    TQVPlugIn* plugIn = nullptr;
    {
        // The hand-over: the plug-in is held before the lock is left, so it
        // is neither closed nor freed before its block ends.
        std::lock_guard lock(PlugInHost().Lock());
        TQVVSTDescription* entry = FCatalog.Get(index);
        if (!entry) return false;
        plugIn = PlugInOf ? PlugInOf(*entry) : nullptr;
        // True keeps the caller's loop going to the next entry; only an index without an entry
        // ends it. Events of a plug-in that could not be acquired stay pending for a later
        // callback.
        if (!plugIn || !plugIn->Acquire()) return true;
        // Events are handed over with the first chunk only and the count is then zeroed, so a
        // callback split into chunks does not play them twice.
        if (firstChunk && entry->PendingEvents > 0) {
            // Events of a plug-in without MIDI input are dropped here too.
            if (plugIn->CanReceiveMidi()) plugIn->SetMidiEvents(entry->Events.data(), entry->PendingEvents);
            entry->PendingEvents = 0;
        }
    }
    const int outputs = plugIn->NumOutputs();
    // A plug-in without audio outputs adds nothing; one with more ports than
    // the buffers serve waits for them to grow.
    if (outputs >= 1 && outputs <= static_cast<int>(buffers.Outputs.size()) &&
        plugIn->NumInputs() <= static_cast<int>(buffers.Inputs.size())) {
        // Inputs are cleared for every plug-in because the set is shared; each one is fed silence.
        for (int i = 0; i < plugIn->NumInputs(); ++i)
            std::memset(buffers.Inputs[static_cast<size_t>(i)].data(), 0, sizeof(float) * static_cast<size_t>(frames));
        for (int i = 0; i < outputs; ++i)
            std::memset(buffers.Outputs[static_cast<size_t>(i)].data(), 0, sizeof(float) * static_cast<size_t>(frames));
        plugIn->Process(buffers.InputPointers.data(), buffers.OutputPointers.data(), frames);
        const float* left = buffers.Outputs[0].data();
        // A mono plug-in goes to both sides. With more than two outputs only the first two are
        // mixed.
        const float* right = outputs == 1 ? left : buffers.Outputs[1].data();
        for (int s = 0; s < frames; ++s) {
            buffers.Left[static_cast<size_t>(s)] += left[s] * gain;
            buffers.Right[static_cast<size_t>(s)] += right[s] * gain;
        }
    }
    // Matches the Acquire above and must be reached on every path after it, also when the mix was
    // skipped.
    plugIn->Release();
    return true;
}

void TQVVSTOutput::BufferSwitch(float* stereo, int frames) {
    if (!stereo || frames < 1) return;
    // Silence first, so that the early return below leaves no stale samples in the device's block.
    std::memset(stereo, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
    TBuffers* buffers = FBuffers.load(std::memory_order_acquire);
    if (!buffers || buffers->Frames < 1) return;
    // Advances once per callback by the whole block, not per chunk.
    PlugInHost().Position += static_cast<uint64_t>(frames);
    const float gain = FInstrumentGain.load(std::memory_order_relaxed) * FMasterVolume.load(std::memory_order_relaxed);
    // A device block longer than the buffers is cut up: 1200 frames with buffers of 512 run as
    // 512, 512 and 176.
    for (int offset = 0; offset < frames; offset += buffers->Frames) {
        const int chunk = std::min(buffers->Frames, frames - offset);
        std::fill(buffers->Left.begin(), buffers->Left.begin() + chunk, 0.0f);
        std::fill(buffers->Right.begin(), buffers->Right.begin() + chunk, 0.0f);
        for (int i = 0; MixPlugIn(i, *buffers, chunk, gain, offset == 0); ++i) {
        }
        // The sum is bounded before it leaves: the device's integer
        // conversion would wrap an overflow into a crackle.
        float* out = stereo + 2 * static_cast<size_t>(offset);
        // Interleaves left and right. Two plug-ins at 0.9 and 0.6 add up to 1.5, which leaves as
        // 1.0.
        for (int s = 0; s < chunk; ++s) {
            out[2 * s] = std::clamp(buffers->Left[static_cast<size_t>(s)], -1.0f, 1.0f);
            out[2 * s + 1] = std::clamp(buffers->Right[static_cast<size_t>(s)], -1.0f, 1.0f);
        }
    }
}

} // namespace qv
