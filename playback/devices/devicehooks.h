// What a plug-in device (Kind 1) needs of the plug-in host: loading and
// closing the plug-ins of its instruments, their event queues and the
// low-latency output that mixes them. The host installs its hooks; the
// default hooks have no host, so a plug-in device does not open (its play
// device row then falls back to row 0) and sends nothing.
#pragma once

#include <cstdint>

namespace qv {

class TQVVSTDescription;

// Events a plug-in's queue holds at most; a message sent while it is full is
// dropped.
constexpr int MaxPendingVSTEvents = 2047;

// The delta frames of a queued event: the milliseconds since the entry's last
// event x 0.0441, rounded half to even; a program change is taken 10 ms
// earlier, never before the last event (0).
uint32_t VSTDeltaFrames(uint32_t elapsedMs, bool programChange);

class TQVDeviceHooks {
public:
    virtual ~TQVDeviceHooks() = default;

    // Whether plug-in devices can open at all.
    virtual bool HasPlugInHost() const { return false; }

    // The lock of every plug-in event queue (between the senders and the
    // output's buffer callback); the device takes it around each change of a
    // queue below.
    virtual void LockVSTEvents() {}
    virtual void UnlockVSTEvents() {}

    // --- queues (called between LockVSTEvents and UnlockVSTEvents) ---
    // Forgets the entry's queued events.
    virtual void ClearEvents(TQVVSTDescription& entry) {}
    virtual int PendingEvents(const TQVVSTDescription& entry) { return 0; }
    // Fills the next event record of the entry (a MIDI event with the delta
    // frames and the three bytes), counts it and notes the time as the
    // entry's last event. The device checks the room first.
    virtual void QueueEvent(TQVVSTDescription& entry, uint32_t deltaFrames, uint8_t status, uint8_t data1,
                            uint8_t data2) {}
    // Milliseconds since the entry's last queued event (unsigned, wrapping).
    virtual uint32_t MsSinceLastEvent(const TQVVSTDescription& entry) { return 0; }

    // --- plug-ins ---
    // Loads the entry's plug-in into its window when not loaded, makes it
    // active and notes the time as its last event; a plug-in that cannot be
    // loaded raises the host's exception.
    virtual void StartPlugIn(TQVVSTDescription& entry) {}
    // Closes the entry's plug-in unless its window is shown.
    virtual void StopPlugIn(TQVVSTDescription& entry) {}
    // The plug-in's answer to the can-do question "receiveVstMidiEvent".
    virtual bool CanReceiveMidi(TQVVSTDescription& entry) { return false; }

    // --- the output that mixes the plug-ins ---
    virtual void StartAsioOutput() {}
    virtual void StopAsioOutput() {}
    // Whether the output runs, and so drains the queues; a closing device
    // clears the queues at once when it does not. Hooks that cannot tell
    // say it runs.
    virtual bool AsioOutputActive() { return true; }

    // Waits while a closing device's queues drain.
    virtual void Sleep(int milliseconds);
};

// The hooks in force.
TQVDeviceHooks& DeviceHooks();
// Installs the host's hooks (not owned); nil returns to the default hooks.
void InstallDeviceHooks(TQVDeviceHooks* hooks);

} // namespace qv
