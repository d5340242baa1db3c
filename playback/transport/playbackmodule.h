// The main form's share of playback: the transport (play, play chord, stop,
// pause, record), the output routines that the play and record threads call,
// preview notes with their note-off thread, the opening and closing of the
// output play device, the MIDI input of note entry and recording, and the
// output volume. It owns the own-device list and the play-device list.
//
// Locks, outermost first: a window's play or record lock, the preview lock,
// the device lock, then whatever the devices take (their plug-in queues).
// The device lock keeps the output routines and every change of the play
// devices apart, so that a row in use is never closed or freed under a sender.
#pragma once

#include "platform/base/clock.h"
#include "platform/midi/midiports.h"
#include "playback/devices/device.h"
#include "playback/devices/devicehooks.h"
#include "playback/devices/playdevices.h"
#include "playback/plugins/vstoutput.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace qv {

class TQVDocumentPlayback;
class TQVPlaybackModule;

// The options playback reads; the shell sets them from its settings store.
struct TQVPlaybackSettings {
    // Devices\OutputDevice is held by the module (SetOutputDevice).
    // Effects
    bool ShowPianoNote = true;
    bool ShowPlayback = true;
    uint32_t ColorPlayback = 255;
    uint16_t PlayDuration = 64;
    bool PlayDrag = true;
    // Record: the metronome's notes, velocities, channels and programs
    uint8_t FirstNote = 33, OtherNote = 33;
    uint8_t FirstVelocity = 127, OtherVelocity = 100;
    uint8_t FirstChannel = 9, OtherChannel = 9;
    uint8_t FirstTembr = 33, OtherTembr = 33;
    // Play
    bool PlayMetronome = false;
    bool MetronomeSize = true;
    int32_t Volume = 65535;
    // Music
    int32_t SoundInput = 0;
    int32_t SoundOutput = 0;
    // The output device of the plug-in output: an index into the audio
    // host's output devices (0 the default).
    int32_t ASIODriver = 0;
    // Tools
    bool Reverce = false;
    std::string DevicesName = "Default";
    std::string PlayDevicesName = "Default";
};

// What playback asks of the rest of the program; each hook may be empty
// (nothing shown, nothing there).
struct TQVPlaybackHooks {
    // The program's modal message box (caption, text).
    std::function<void(const std::string& caption, const std::string& text)> MessageBox;
    // The first line of the message about an output that cannot be opened;
    // empty: the main form's text.
    std::function<std::string()> OutputFailedText;
    // The key code bound to a note-entry command ("NOTE" ... "NOTE128"); 0 unknown.
    std::function<int(const std::string& name)> GetHotKey;
    // The drum key of the active palette; 255 none.
    std::function<int()> GetDrumNote;
    // The shell's actions, panels and tools tab.
    std::function<void()> UpdateActions;
    std::function<void(bool shown)> ShowPlayingPanel;
    std::function<void(bool shown)> ShowRecordingPanel;
    std::function<void()> RememberToolsTab;
    std::function<void()> RestoreToolsTab;
    // The playing panel: total time, position time (ms), tempo and tone bars.
    std::function<void(double ms)> SetFullTime;
    std::function<void(double ms)> SetPlayTime;
    std::function<int()> TempoBarPosition;
    std::function<int()> ToneBarPosition;
    // The recording panel's Active button.
    std::function<bool()> RecordingPanelActive;
    // The audio recording panel: its Active button, start and stop.
    std::function<bool()> AudioRecordingActive;
    std::function<void()> StartAudioRecording;
    std::function<void()> StopAudioRecording;
    // The plug-in host is told that playback ended.
    std::function<void()> PlugInPlaybackEnded;
    // The on-screen piano: shown (its tab active or its window visible),
    // press and release a key (octave, white-key step, black), release all.
    std::function<bool()> PianoShown;
    std::function<void(int octave, int step, bool black)> PianoPress;
    std::function<void(int octave, int step, bool black)> PianoRelease;
    std::function<void()> PianoReleaseAll;
    // Note entry from the MIDI keyboard: the notes palette's tab is active
    // with its MIDI button down; its chord and grace-note buttons; a key for
    // its chord; its key handler; the recording panel's key handler (empty
    // when the panel does not exist); the entry length (ticks) the palette
    // keeps with the document's score.
    std::function<bool()> NotesMidiEntry;
    std::function<bool()> NotesChordDown;
    std::function<bool()> NotesGraceDown;
    std::function<void(int key)> NotesAddChordKey;
    std::function<void(int key)> NotesKeyDown;
    std::function<void(int key)> RecordingKeyDown;
    std::function<int()> EntryLength;
};

// The destinations of the selected play device as the transport uses them:
// rows looked up, opened and closed, and messages sent to an output.
class TQVOutputRoute {
public:
    virtual ~TQVOutputRoute() = default;
    // Own devices plus MIDI-out ports: the choices of the output index.
    virtual int ChoiceCount() = 0;
    virtual TQVOutput GetOutput(int playDevice, int row) = 0;
    virtual bool OpenRows(int playDevice) = 0;
    virtual void CloseRows(int playDevice) = 0;
    virtual void SendShort(const TQVOutput& output, uint8_t status, uint8_t data1, uint8_t data2, int instrument) = 0;
    virtual void SendLong(const TQVOutput& output, const uint8_t* data, int length, int instrument) = 0;
    // Why the rows of a play device gave no output when last opened: the
    // destination and the reason; empty when not known.
    virtual std::string OpenError(int playDevice) { return {}; }
};

// The route over the module's play devices.
class TQVPlayDevicesRoute final : public TQVOutputRoute {
public:
    TQVPlayDevicesRoute(TQVDevices& devices, TQVPlayDevices& playDevices) : FDevices(devices), FPlayDevices(playDevices) {}
    int ChoiceCount() override;
    TQVOutput GetOutput(int playDevice, int row) override { return FPlayDevices.GetOutput(playDevice, row); }
    bool OpenRows(int playDevice) override { return FPlayDevices.OpenRows(playDevice); }
    void CloseRows(int playDevice) override { FPlayDevices.CloseRows(playDevice); }
    void SendShort(const TQVOutput& output, uint8_t status, uint8_t data1, uint8_t data2, int instrument) override;
    void SendLong(const TQVOutput& output, const uint8_t* data, int length, int instrument) override;
    std::string OpenError(int playDevice) override { return FPlayDevices.OpenError(playDevice); }

private:
    TQVDevices& FDevices;
    TQVPlayDevices& FPlayDevices;
};

// A previewed note waiting for its note-off.
struct TQVPreviewEntry {
    uint8_t Channel = 0;
    uint8_t Key = 0;
    // Ticks of 1/128 s left; 0 and 1 both end on the next pass.
    uint16_t Ticks = 0;
};

// The note-off thread of preview notes: every 1/128 s it counts the queued
// entries down and silences those that end. It ends when the queue is empty;
// the next preview joins it before starting another.
class TQVPreviewThread {
public:
    explicit TQVPreviewThread(TQVPlaybackModule& module);
    ~TQVPreviewThread();
    TQVPreviewThread(const TQVPreviewThread&) = delete;
    TQVPreviewThread& operator=(const TQVPreviewThread&) = delete;
    void Join();

private:
    void Execute();
    TQVPlaybackModule& FModule;
    std::thread FThread;
};

// The module is also the device layer's plug-in host: it installs itself as
// the device hooks while it lives (the plug-in queues, loading and closing
// the plug-ins of plug-in devices, and the plug-in output that mixes them).
class TQVPlaybackModule : public QObject, public TQVDeviceHooks {
public:
    // Time of the preview thread and the close timer: the system clock when nil.
    explicit TQVPlaybackModule(TQVClock* clock = nullptr, QObject* parent = nullptr);
    ~TQVPlaybackModule() override;

    TQVPlaybackSettings Settings;
    TQVPlaybackHooks Hooks;
    // The document the transport commands work on; nil none.
    std::function<TQVDocumentPlayback*()> ActiveDocument;

    // --- devices ---
    TQVDevices& Devices() { return FDevices; }
    TQVPlayDevices& PlayDevices() { return FPlayDevices; }
    // Reads the device lists (from the user's templates folder, else the
    // program's) and resolves the rows; a damaged file is passed over.
    void LoadDevices(const std::string& userTemplates, const std::string& programTemplates);
    // Replaces the route (tests); nil returns to the play devices.
    void SetRoute(TQVOutputRoute* route);
    int OutputDevice() const { return FOutputDevice; }
    // Selects the output play device (clamped to the choices); the rows of
    // the previous one are closed first, with the output dropped meanwhile.
    void SetOutputDevice(int index);
    // The device list dialog closed with OK.
    void SynchronizePlayDevices();
    // Before the play devices are listed by name.
    void BuildDefaultPlayDevices();

    // --- output routines (play, record and preview threads, main thread) ---
    void PlayShort(uint8_t status, uint8_t data1, uint8_t data2, int device, int instrument);
    void PlayLong(const uint8_t* data, int length, int device, int instrument);
    std::string GetInstrumentName(int program);
    void ShowOnKeyboard(uint8_t status, uint8_t key);

    // --- transport (main thread) ---
    void StartPlayback(bool chordOnly);
    void StopPlayback(bool keepPosition);
    // Record MIDI (mode 0) and score following (mode 1).
    void StartRecording(int mode);
    void APlayExecute() { StartPlayback(false); }
    void APlayChordExecute() { StartPlayback(true); }
    void AStopExecute() { StopPlayback(false); }
    void APauseExecute() { StopPlayback(true); }
    void ARecordExecute() { StartRecording(0); }
    void AFollowingExecute() { StartRecording(1); }
    void AGotoBeginExecute();
    void AGotoEndExecute();
    // The Repeat switch: the active window's loop changes at once.
    void AReverceExecute(bool checked);
    // A document goes: when it plays or records, the transport stops first.
    void DocumentClosing(TQVDocumentPlayback* document);
    bool Playing() const { return FPlaying; }
    bool Recording() const { return FRecording; }

    // --- preview notes ---
    void PlayPreviewNote(int channel, int pitch, int duration, bool startCloseTimer, int velocity);
    int GetPreviewDuration(int duration) const;
    int GetDrumNote() const { return Hooks.GetDrumNote ? Hooks.GetDrumNote() : 255; }
    // Waits until the preview thread has ended (it ends when the queue empties).
    void JoinPreviewThread();
    bool PreviewRunning();
    std::vector<TQVPreviewEntry> PreviewQueue();
    // 1 while preview notes are queued, 2 once the thread has finished.
    int PreviewState();
    bool CloseTimerEnabled() const { return FCloseTimerEnabled; }
    // Runs the timers whose time on the clock has come (the main timer).
    void PollTimers();
    void TKeyboardTimer();

    // --- opening and closing ---
    // Opens the rows of the output play device; a failure is said once
    // until an opening succeeds. True when a row opened.
    bool OpenPlayDevice();
    // Opens the output play device for playing something now (Play, the
    // device test): true when its first row gives an output. Otherwise the
    // rows are closed again and `failure` tells the user which destination
    // could not be opened and why.
    bool OpenOutput(std::string& failure);
    // OpenOutput for a sound the user asks for now (Play, the metronome's
    // Start, the timbre chooser's Test): when nothing can sound, the user is
    // told why in one message box and the answer is false.
    bool OpenOutputOrSay();
    void ClosePlayDevice();
    // Opens the MIDI input: true when it is open. A failure is said once
    // until an opening succeeds (never when `quiet`).
    bool OpenMidiInput(bool quiet = false);
    // What a failed opening of the MIDI input tells the user: the port and why.
    std::string MidiInputFailureText() const;
    void CloseMidiInput();
    bool MidiInputOpen() const { return FMidiInputOpen; }
    TQVMidiInput& MidiInput() { return FMIScore; }
    // The keys of MIDI step entry held down now.
    int HeldKeyCount() const { return static_cast<int>(FHeldKeys.size()); }
    // One message from the MIDI input, on the main thread.
    void MIScoreMidiInput(uint8_t status, uint8_t data1, uint8_t data2, double timeMs);

    // --- volume ---
    static constexpr int VolumeMaximum = 65535;
    int VolumePosition() const { return FVolumePosition; }
    // The volume bar moved: the output's volume follows; returns the hint.
    std::string TBVolumeChange(int position);
    // A click on the bar's scale (y below 16) jumps to a step of the scale;
    // a bar under 6 pixels wide has no steps.
    void TBVolumeMouseDown(int x, int y, int clientWidth);
    // The gains of the plug-in mix.
    double InstrumentGain() const { return FVSTOutput.FInstrumentGain; }
    double MasterVolume() const { return FVSTOutput.FMasterVolume; }

    // --- plug-ins ---
    // The plug-in catalog the devices play (the program's by default).
    TQVVST& Catalog() { return FCatalog; }
    // The output of the plug-ins: its host (nil: the machine's own, made
    // on first use) and the output itself.
    void SetPlugInAudioHost(TQVAudioHost* host);
    TQVVSTOutput& VSTOutput() { return FVSTOutput; }
    // Binds the instruments of the plug-in devices to the catalog's entries
    // (after either list loads).
    void BindPlugIns();

    // The device hooks.
    bool HasPlugInHost() const override { return true; }
    void LockVSTEvents() override;
    void UnlockVSTEvents() override;
    void ClearEvents(TQVVSTDescription& entry) override;
    int PendingEvents(const TQVVSTDescription& entry) override;
    void QueueEvent(TQVVSTDescription& entry, uint32_t deltaFrames, uint8_t status, uint8_t data1,
                    uint8_t data2) override;
    uint32_t MsSinceLastEvent(const TQVVSTDescription& entry) override;
    void StartPlugIn(TQVVSTDescription& entry) override;
    void StopPlugIn(TQVVSTDescription& entry) override;
    bool CanReceiveMidi(TQVVSTDescription& entry) override;
    void StartAsioOutput() override;
    void StopAsioOutput() override;
    bool AsioOutputActive() override { return FVSTOutput.Active(); }

    // A device message: shown on the main thread, whatever thread reports it.
    void DeviceMessage(const std::string& caption, const std::string& text);

private:
    friend class TQVPreviewThread;
    void ShowMessage(const std::string& caption, const std::string& text);
    // The message of an output that cannot be opened, with the route's reason.
    std::string OutputFailureText();
    // While playing: the audio output that the own device plays into
    // stopped by itself. Playback stops where it is and the user is told.
    void CheckOutputLost();
    void RunOnMainThread(std::function<void()> work);
    TQVDocumentPlayback* Document();
    // Under the device lock: a channel message that reached a MIDI-out port
    // through a row marks its channel as used there.
    void NoteUsedChannel(int row, const TQVOutput& output, uint8_t status);
    // When playback or recording stops: every MIDI-out port the score played
    // on gets sustain off (controller 64, 0) and all notes off (controller
    // 123) on each channel it used, so that an outside synthesiser falls
    // silent; the record of used channels is emptied.
    void ReleasePorts();
    // Sets the busy flag for a switch or a close: senders drop their messages.
    struct TBusyScope;

    // On the main thread: loads the entry's plug-in into its window.
    void LoadPlugIn(TQVVSTDescription& entry);
    void ClosePlugIn(TQVVSTDescription& entry);
    bool OnMainThread() const;
    uint32_t NowTick();

    TQVClock& FClock;
    TQVVST& FCatalog;
    TQVDevices FDevices;
    TQVPlayDevices FPlayDevices{FDevices};
    TQVPlayDevicesRoute FOwnRoute{FDevices, FPlayDevices};
    TQVOutputRoute* FRoute = &FOwnRoute;
    std::recursive_mutex FDeviceLock;
    std::atomic<int> FOutputDevice{0};
    std::atomic<bool> FDeviceBusy{false};
    std::atomic<uint64_t> FSwitchGeneration{0};
    // The channels used per row asked for (bit n: channel n), under the
    // device lock; emptied at each start, at a switch and by ReleasePorts.
    std::map<int, uint16_t> FUsedChannels;
    bool FOpening = false;
    bool FDeviceFailureShown = false;

    std::atomic<bool> FPlaying{false};
    std::atomic<bool> FRecording{false};
    std::atomic<bool> FDestroying{false};
    QPointer<TQVDocumentPlayback> FPlayDocument;

    // Preview queue, its thread and state, under the preview lock.
    std::mutex FPreviewLock;
    std::vector<TQVPreviewEntry> FPreview;
    std::unique_ptr<TQVPreviewThread> FPreviewThread;
    bool FPreviewRunning = false;
    int FPreviewState = 0;
    double FPreviewFinishedMs = 0;
    std::atomic<bool> FPreviewStop{false};

    bool FCloseTimerEnabled = false;
    double FCloseDue = 0;
    static constexpr double CloseDelayMs = 3000;
    QTimer FMainTimer;

    TQVMidiInput FMIScore;
    TQVMidiOutput FMOScore;
    bool FMidiInputOpen = false;
    bool FMidiInputFailureShown = false;
    // The keys of step entry held down now (channel, key): the cursor moves
    // on when the last of them is let go.
    struct THeldKey {
        uint8_t Channel = 0;
        uint8_t Key = 0;
        auto operator<=>(const THeldKey&) const = default;
    };
    std::set<THeldKey> FHeldKeys;

    int FVolumePosition = VolumeMaximum;

    // The plug-in output; whether each entry's plug-in takes MIDI, known
    // from its description before it loads (asked from any thread).
    TQVVSTOutput FVSTOutput{FCatalog};
    TQVAudioHost* FPlugInAudioHost = nullptr;
    std::unique_ptr<TQVAudioHost> FOwnPlugInAudioHost;
    std::mutex FMidiCapableLock;
    // By entry, with the URI it was asked for (an entry freed and another
    // made at its address is asked again).
    std::unordered_map<const TQVVSTDescription*, std::pair<std::string, bool>> FMidiCapable;
};

} // namespace qv
