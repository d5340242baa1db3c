// The default plug-in hooks (no host) and their installer.
#include "playback/devices/devicehooks.h"

#include "platform/base/units.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace qv {

// Converts elapsed milliseconds to an event's delta frames, and holds one program-wide hooks
// pointer that DeviceHooks reads at each call, answering with a static default object while it is
// null.
uint32_t VSTDeltaFrames(uint32_t elapsedMs, bool programChange) {
    // Signed and wider, so that 4 ms less 10 gives -6 and is raised to 0 instead of wrapping.
    int64_t ms = elapsedMs;
    if (programChange) ms -= 10;
    if (ms < 0) ms = 0;
    return static_cast<uint32_t>(Round(static_cast<double>(ms) * 0.0441));
}

void TQVDeviceHooks::Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {
TQVDeviceHooks gDefaultHooks;
std::atomic<TQVDeviceHooks*> gHooks{nullptr};
} // namespace

TQVDeviceHooks& DeviceHooks() {
    TQVDeviceHooks* hooks = gHooks.load();
    return hooks ? *hooks : gDefaultHooks;
}

void InstallDeviceHooks(TQVDeviceHooks* hooks) { gHooks.store(hooks); }

} // namespace qv
