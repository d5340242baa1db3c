/*
 * Carries MIDI messages from documents, previews and the play threads to the chosen output, and
 * runs the transport around them. Starting opens the output, lets the active document start its
 * window and then sets the playing state; stopping lowers that state, ends the document's thread
 * and only then releases and closes the ports. The device lock guards the route and the used
 * channels, while a busy flag and a generation count discard messages that waited through a
 * switch. Preview notes have a queue, a lock and a thread of their own. MIDI input, device
 * messages and plug-in windows are brought to the main thread through queued calls.
 */
#include "playback/transport/playbackmodule.h"

#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/vst/lv2plugin.h"
#include "playback/devices/soundoutput.h"
#include "playback/plugins/vst.h"
#include "playback/plugins/vsteditor.h"
#include "playback/plugins/vstforms.h"
#include "playback/transport/documentplayback.h"
#include "playback/transport/transporttexts.h"
#include "scorewindow/window.h"

#include <QCoreApplication>
#include <QThread>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <filesystem>

namespace qv {

namespace {

// The file name without its folder and extension; folders of either kind of
// separator (device files come from Windows too).
std::string BareFileName(const std::string& path) {
    // "C:\Sounds\Grand.v2.sf2" gives "Grand.v2": only the last extension goes. A name that merely
    // begins with a dot is kept whole.
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// In a MIDI file 0xFF opens a meta event, and type 0x2F ends the track.
bool IsEndOfTrack(uint8_t status, uint8_t data1) {
    return status == 0xFF && data1 == 0x2F;
}

} // namespace

// --- the route over the play devices ------------------------------------------------------

int TQVPlayDevicesRoute::ChoiceCount() {
    // A fresh port object is used just for counting, so each call sees the ports present at that
    // moment.
    TQVMidiOutput ports;
    return FDevices.GetCount() + ports.RefreshPortCount();
}

// An own device comes before a port. The instrument reaches own devices only, and an output with
// neither drops the message.
void TQVPlayDevicesRoute::SendShort(const TQVOutput& output, uint8_t status, uint8_t data1, uint8_t data2,
                                    int instrument) {
    if (output.Device)
        output.Device->SendShortMessage(status, data1, data2, instrument);
    else if (output.Port)
        output.Port->PutShort(status, data1, data2);
}

void TQVPlayDevicesRoute::SendLong(const TQVOutput& output, const uint8_t* data, int length, int instrument) {
    if (output.Device) {
        // An own device takes at most a 16-bit length: a longer buffer is not cut.
        if (length <= 0xFFFF) output.Device->SendMidiBuffer(data, static_cast<uint16_t>(length), instrument);
    } else if (output.Port) {
        output.Port->PutLong(data, static_cast<size_t>(length));
    }
}

// --- the preview thread ---------------------------------------------------------------------

TQVPreviewThread::TQVPreviewThread(TQVPlaybackModule& module) : FModule(module) {
    // The thread may run before the constructor returns. PlayPreviewNote creates it while holding
    // the preview lock, so its first pass waits until the new state is complete.
    FThread = std::thread([this] { Execute(); });
}

TQVPreviewThread::~TQVPreviewThread() {
    Join();
}

// The joinable test lets Join be called again, as the destructor does after an explicit join.
void TQVPreviewThread::Join() {
    if (FThread.joinable()) FThread.join();
}

void TQVPreviewThread::Execute() {
    // Real-time priority when the system grants it; the normal one otherwise.
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);

    TQVClock& clock = FModule.FClock;
    // Each pass is timed from this start and not from the end of the pass before, so sleep errors
    // do not add up.
    double due = clock.NowMs();
    for (;;) {
        {
            std::lock_guard lock(FModule.FPreviewLock);
            auto& queue = FModule.FPreview;
            const bool stop = FModule.FPreviewStop;
            // Backwards, because erasing an entry moves those behind it, which have been visited
            // already.
            for (size_t i = queue.size(); i-- > 0;) {
                TQVPreviewEntry& entry = queue[i];
                // A duration of 3 is counted down to 2 and 1 and ends on the third pass, about
                // 15.6 ms after the first. Durations 0 and 1 end on the first pass, and a stop
                // ends every entry at once.
                if (entry.Ticks <= 1 || stop) {
                    // PlayShort takes the device lock while the preview lock is held. The preview
                    // lock must therefore never be taken by code that holds the device lock, or
                    // the two threads could wait for each other.
                    FModule.PlayShort(static_cast<uint8_t>(0x80 | entry.Channel), entry.Key, 64, -1, 0);
                    queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    --entry.Ticks;
                }
            }
            // The end is decided under the lock that PlayPreviewNote adds under: a new note is
            // either seen by this pass or finds FPreviewRunning false and starts a new thread.
            if (queue.empty()) {
                FModule.FPreviewState = 2;
                FModule.FPreviewFinishedMs = clock.NowMs();
                FModule.FPreviewRunning = false;
                return;
            }
        }
        // One tick is 1000 / 128 = 7.8125 ms, so 128 ticks last one second whatever the tempo of
        // the score.
        due += 1000.0 / 128;
        clock.SleepUntil(due);
    }
}

// --- the module -----------------------------------------------------------------------------

struct TQVPlaybackModule::TBusyScope {
    // Made before the device lock is taken, so it outlives that lock. A message waiting for the
    // lock then finds the flag still up or the generation changed, and is dropped either way. The
    // flag alone would miss a switch that had already finished.
    explicit TBusyScope(TQVPlaybackModule& module) : FModule(module) {
        FModule.FDeviceBusy = true;
        ++FModule.FSwitchGeneration;
    }
    ~TBusyScope() { FModule.FDeviceBusy = false; }
    TQVPlaybackModule& FModule;
};

// Without a clock the system clock is used. The timer set up here drives the delayed close of the
// output and the watch for a lost one.
TQVPlaybackModule::TQVPlaybackModule(TQVClock* clock, QObject* parent)
    : QObject(parent), FClock(clock ? *clock : SystemClock()), FCatalog(VSTCatalog()) {
    FMainTimer.setInterval(20);
    QObject::connect(&FMainTimer, &QTimer::timeout, this, [this] { PollTimers(); });
    FMainTimer.start();
    FMIScore.OnMidiInput = [this](uint8_t status, uint8_t data1, uint8_t data2, double timeMs) {
        // The port's thread: note entry and recording run on the main thread.
        QMetaObject::invokeMethod(
            this, [this, status, data1, data2, timeMs] { MIScoreMidiInput(status, data1, data2, timeMs); },
            Qt::QueuedConnection);
    };
    // Registers this object in program-wide places, the message handler and the device and form
    // hooks; the destructor takes it out again.
    SetDeviceMessageHandler(
        [this](const std::string& caption, const std::string& text) { DeviceMessage(caption, text); });
    InstallDeviceHooks(this);
    // A plug-in the menu or the list opens is sized into the output's buffers
    // as one a device opens; the list asks these devices before removing.
    VSTFormHooks().PlugInOpened = [this](TQVPlugIn& plugIn) { FVSTOutput.FitPlugIn(plugIn); };
    VSTFormHooks().Devices = &FDevices;
}

TQVPlaybackModule::~TQVPlaybackModule() {
    StopAsioOutput();
    // From here on messages and keyboard updates are dropped instead of being posted to an object
    // that is going.
    FDestroying = true;
    // The form hooks are cleared only if they still point at this module's devices; another module
    // may have put in its own.
    if (VSTFormHooks().Devices == &FDevices) {
        VSTFormHooks().PlugInOpened = nullptr;
        VSTFormHooks().Devices = nullptr;
    }
    SetDeviceMessageHandler(nullptr);
    FMainTimer.stop();
    // The preview thread silences what it still holds and ends.
    FPreviewStop = true;
    // Before the rows are closed below, so that the note-offs of the last previews still have an
    // output.
    JoinPreviewThread();
    FMIScore.OnMidiInput = nullptr;
    FMIScore.Close();
    {
        std::lock_guard lock(FDeviceLock);
        FRoute->CloseRows(FOutputDevice);
    }
    StopAsioOutput();
    if (&DeviceHooks() == this) InstallDeviceHooks(nullptr);
}

// The two lists load separately: a failure in one is swallowed and the other is still tried.
void TQVPlaybackModule::LoadDevices(const std::string& userTemplates, const std::string& programTemplates) {
    std::lock_guard lock(FDeviceLock);
    // For "/usr/share/app/templates" the program folder is "/usr/share/app/". A path without a
    // parent leaves the folder as it was.
    const std::filesystem::path programFolder = std::filesystem::path(programTemplates).parent_path();
    if (!programFolder.empty()) SetDeviceProgramFolder(programFolder.string() + "/");
    try {
        FDevices.Name = Settings.DevicesName;
        FDevices.Load(userTemplates, programTemplates);
    } catch (...) {
    }
    FDevices.BindPlugIns(FCatalog);
    try {
        FPlayDevices.Name = Settings.PlayDevicesName;
        FPlayDevices.SaveFolder = userTemplates;
        FPlayDevices.Load(userTemplates, programTemplates);
        // Done last, when the device list above has been loaded and bound to its plug-ins.
        FPlayDevices.ResolveDevices();
    } catch (...) {
    }
}

// Nil returns to the module's own route. The pointer is not owned: a route given here must live
// until it is replaced or the module is gone, since the destructor still closes rows through it.
void TQVPlaybackModule::SetRoute(TQVOutputRoute* route) {
    std::lock_guard lock(FDeviceLock);
    FRoute = route ? route : &FOwnRoute;
}

// An index out of range moves to the nearest choice: with 3 choices 5 becomes 2, and with none the
// result is 0. Choosing the current output changes nothing. Otherwise the old rows are closed, but
// the new ones are not opened here.
void TQVPlaybackModule::SetOutputDevice(int index) {
    const int count = [&] {
        std::lock_guard lock(FDeviceLock);
        return FRoute->ChoiceCount();
    }();
    if (index >= count) index = count - 1;
    if (index < 0) index = 0;
    if (index == FOutputDevice) return;
    TBusyScope busy(*this);
    std::lock_guard lock(FDeviceLock);
    FRoute->CloseRows(FOutputDevice);
    // The used channels are kept by row of the old output and would name the wrong ports after the
    // switch.
    FUsedChannels.clear();
    FOutputDevice = index;
}

void TQVPlaybackModule::SynchronizePlayDevices() {
    std::lock_guard lock(FDeviceLock);
    FPlayDevices.Synchronize();
}

void TQVPlaybackModule::BuildDefaultPlayDevices() {
    std::lock_guard lock(FDeviceLock);
    FPlayDevices.BuildDefault();
}

// --- output routines ---------------------------------------------------------------------

void TQVPlaybackModule::PlayShort(uint8_t status, uint8_t data1, uint8_t data2, int device, int instrument) {
    // Meta events (end of track) are for the stop request and the piano only.
    if (status == 0xFF) return;
    // Read before the busy flag: a switch that begins after this line either shows in the flag or
    // has changed the count by the time the lock is held.
    const uint64_t generation = FSwitchGeneration;
    if (FDeviceBusy) return;
    std::lock_guard lock(FDeviceLock);
    // A message that waited for a switch or a close belongs to the old output.
    if (FDeviceBusy || generation != FSwitchGeneration) return;
    const TQVOutput output = FRoute->GetOutput(FOutputDevice, device);
    if (!output) return;
    FRoute->SendShort(output, status, data1, data2, instrument);
    // Noted after sending, under the same lock, so that ReleasePorts knows which channels have
    // been touched.
    NoteUsedChannel(device, output, status);
}

void TQVPlaybackModule::PlayLong(const uint8_t* data, int length, int device, int instrument) {
    // Checked before data[0] is read further down.
    if (!data || length <= 0) return;
    const uint64_t generation = FSwitchGeneration;
    if (FDeviceBusy) return;
    std::lock_guard lock(FDeviceLock);
    if (FDeviceBusy || generation != FSwitchGeneration) return;
    const TQVOutput output = FRoute->GetOutput(FOutputDevice, device);
    if (!output) return;
    // On a port 0xFF is System Reset: a buffer that begins with a meta event
    // never goes there. An own device skips meta events itself.
    if (output.Port && data[0] == 0xFF) return;
    FRoute->SendLong(output, data, length, instrument);
    NoteUsedChannel(device, output, data[0]);
}

// The caller holds the device lock. Only channel messages to a port count: status 0x93 on row 2
// sets bit 3, adding 0x0008 to that row's mask.
void TQVPlaybackModule::NoteUsedChannel(int row, const TQVOutput& output, uint8_t status) {
    if (output.Port && status >= 0x80 && status < 0xF0)
        FUsedChannels[row] |= static_cast<uint16_t>(1u << (status & 15));
}

// Quiets the ports after a run, on just the channels that were used. Own devices never enter the
// list.
void TQVPlaybackModule::ReleasePorts() {
    std::lock_guard lock(FDeviceLock);
    std::map<int, uint16_t> used;
    // Taken out as a whole, so the record starts empty again even when a busy device ends the call
    // on the next line.
    used.swap(FUsedChannels);
    if (FDeviceBusy) return;
    // Rows that lead to one port release it once.
    std::vector<std::pair<TQVOutput, uint16_t>> ports;
    for (const auto& [row, channels] : used) {
        const TQVOutput output = FRoute->GetOutput(FOutputDevice, row);
        if (!output.Port) continue;
        // Rows sharing a port have their masks joined: 0x0001 and 0x0200 become 0x0201, so
        // channels 0 and 9 are released together.
        auto same = std::find_if(ports.begin(), ports.end(),
                                 [&](const auto& p) { return p.first.Port == output.Port; });
        if (same == ports.end())
            ports.emplace_back(output, channels);
        else
            same->second |= channels;
    }
    for (const auto& [output, channels] : ports) {
        for (uint8_t channel = 0; channel < 16; ++channel) {
            if (!(channels & (1u << channel))) continue;
            const auto status = static_cast<uint8_t>(0xB0 | channel);
            // The sustain pedal goes up before All Notes Off (123), because a receiver may hold
            // notes for as long as the pedal is down.
            FRoute->SendShort(output, status, 64, 0, 0);
            FRoute->SendShort(output, status, 123, 0, 0);
        }
    }
}

// Prefers the file name of the instrument that the first row's own device has for the program. On
// a port, or when the device has no such instrument, the General MIDI name is used. Programs
// outside 0 to 255 give an empty name.
std::string TQVPlaybackModule::GetInstrumentName(int program) {
    if (program < 0 || program > 255) return {};
    {
        std::lock_guard lock(FDeviceLock);
        const TQVOutput output = FRoute->GetOutput(FOutputDevice, 0);
        if (output.Device)
            if (const TQVDeviceInstrument* instrument = output.Device->FindInstrumentByProgram(program))
                return BareFileName(instrument->FileName());
    }
    return GeneralMidiName(program);
}

// May be called on the play thread: the key is worked out here, while the piano hooks are touched
// on the main thread only.
void TQVPlaybackModule::ShowOnKeyboard(uint8_t status, uint8_t key) {
    if (FDestroying) return;
    // Ahead of the ShowPianoNote test, so that keys pressed before the option was turned off are
    // still released.
    if (IsEndOfTrack(status, key)) {
        RunOnMainThread([this] {
            if (Hooks.PianoReleaseAll) Hooks.PianoReleaseAll();
        });
        return;
    }
    const uint8_t kind = status >> 4;
    if (kind != 9 && kind != 8) return;
    if (!Settings.ShowPianoNote) return;
    static constexpr int Steps[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    static constexpr bool Black[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    // A black key takes the step of the white key below it: key 66 is octave 5, remainder 6, so
    // step 3 and black.
    const int octave = key / 12, step = Steps[key % 12];
    const bool black = Black[key % 12];
    // A note-on of velocity 0 is a release.
    RunOnMainThread([this, kind, octave, step, black] {
        // Asked when the work runs, since the piano may have been hidden after the message was
        // posted.
        if (!Hooks.PianoShown || !Hooks.PianoShown()) return;
        if (kind == 9) {
            if (Hooks.PianoPress) Hooks.PianoPress(octave, step, black);
        } else if (Hooks.PianoRelease) {
            Hooks.PianoRelease(octave, step, black);
        }
    });
}

// --- transport ----------------------------------------------------------------------------

TQVDocumentPlayback* TQVPlaybackModule::Document() {
    return ActiveDocument ? ActiveDocument() : nullptr;
}

void TQVPlaybackModule::StartPlayback(bool chordOnly) {
    TQVDocumentPlayback* document = Document();
    // Playing and recording exclude each other, and a second start is ignored.
    if (!document || FPlaying || FRecording) return;
    // Nothing plays without an output: the user is told why, and the
    // transport stays as it was.
    if (!OpenOutputOrSay()) {
        if (Hooks.UpdateActions) Hooks.UpdateActions();
        return;
    }
    {
        std::lock_guard lock(FDeviceLock);
        // Emptied before the document's thread can send, so that the stop releases the channels of
        // this run only.
        FUsedChannels.clear();
    }
    FPlayDocument = document;
    document->StartPlayback(chordOnly);
    // The window's thread tells whether the start worked. If not, the document's timer and cursor
    // are put back, and the output can be closed because FPlaying has not been set yet.
    if (!document->Window().FPlayThread) {
        // The window did not start (no score, nothing to play from).
        FPlayDocument.clear();
        document->StopPlayback(true);
        ClosePlayDevice();
        if (Hooks.UpdateActions) Hooks.UpdateActions();
        return;
    }
    if (Hooks.UpdateActions) Hooks.UpdateActions();
    FPlaying = true;
    if (Hooks.ShowPlayingPanel) Hooks.ShowPlayingPanel(true);
    if (Hooks.RememberToolsTab) Hooks.RememberToolsTab();
    if (Hooks.SetFullTime) Hooks.SetFullTime(document->Window().GetTotalTime());
    if (Hooks.AudioRecordingActive && Hooks.AudioRecordingActive() && Hooks.StartAudioRecording)
        Hooks.StartAudioRecording();
}

void TQVPlaybackModule::StopPlayback(bool keepPosition) {
    // The document that plays, even when another tab became active since.
    TQVDocumentPlayback* document = FPlayDocument ? FPlayDocument.data() : Document();
    // Taken before the flags below are lowered; the ports are released only after a real run.
    const bool active = FPlaying || FRecording;
    if (FRecording) {
        // Lowered before CloseMidiInput, which refuses to close while a recording is on.
        FRecording = false;
        CloseMidiInput();
        if (Hooks.ShowRecordingPanel) Hooks.ShowRecordingPanel(false);
        if (Hooks.RestoreToolsTab) Hooks.RestoreToolsTab();
    } else if (FPlaying) {
        FPlaying = false;
        if (Hooks.ShowPlayingPanel) Hooks.ShowPlayingPanel(false);
        if (Hooks.RestoreToolsTab) Hooks.RestoreToolsTab();
        ShowOnKeyboard(0xFF, 0x2F);
        StopAsioOutput();
        if (Hooks.PlugInPlaybackEnded) Hooks.PlugInPlaybackEnded();
        if (Hooks.StopAudioRecording) Hooks.StopAudioRecording();
    }
    FPlayDocument.clear();
    // The thread has ended (its note-offs sent) before the ports are released.
    if (document) document->StopPlayback(keepPosition);
    if (active) ReleasePorts();
    // Needs both state flags down. It leaves the output open while preview notes are still queued.
    ClosePlayDevice();
    if (Hooks.UpdateActions) Hooks.UpdateActions();
    if (document && document->Window().isVisible()) document->Window().update();
}

void TQVPlaybackModule::DocumentClosing(TQVDocumentPlayback* document) {
    // Closing a document leaves the playback of another one alone.
    if (document && FPlayDocument == document && (FPlaying || FRecording)) StopPlayback(true);
}

void TQVPlaybackModule::StartRecording(int mode) {
    TQVDocumentPlayback* document = Document();
    if (!document || FPlaying || FRecording) return;
    // A recording takes the MIDI input: without it the user is told which
    // port and why, and nothing starts (no recording state, no panel).
    bool input = false;
    try {
        // Opened quietly, because the failure is reported just below with its reason; two messages
        // would follow otherwise.
        input = OpenMidiInput(true);
    } catch (...) {
    }
    if (!input) {
        ShowMessage(MainFormText(mtCaption), MidiInputFailureText());
        return;
    }
    // The result is not needed: a recording goes on without an output, and OpenPlayDevice reports
    // its own failure.
    OpenPlayDevice();
    {
        std::lock_guard lock(FDeviceLock);
        FUsedChannels.clear();
    }
    FPlayDocument = document;
    document->RecordStart(mode);
    FRecording = true;
    if (Hooks.ShowRecordingPanel) Hooks.ShowRecordingPanel(true);
    // The input starts after the document and the recording state are in place, ready for its
    // first message.
    FMIScore.Start();
    if (Hooks.RememberToolsTab) Hooks.RememberToolsTab();
    if (Hooks.UpdateActions) Hooks.UpdateActions();
}

void TQVPlaybackModule::AGotoBeginExecute() {
    if (TQVDocumentPlayback* document = Document()) document->Window().GotoBegin();
}

void TQVPlaybackModule::AGotoEndExecute() {
    if (TQVDocumentPlayback* document = Document()) document->Window().GotoEnd();
}

void TQVPlaybackModule::AReverceExecute(bool checked) {
    Settings.Reverce = checked;
    // Also handed to the active document's window, so a change takes effect without a new start.
    if (TQVDocumentPlayback* document = Document()) document->Window().FPlayRepeat = checked;
}

// --- preview notes ------------------------------------------------------------------------

void TQVPlaybackModule::PlayPreviewNote(int channel, int pitch, int duration, bool startCloseTimer, int velocity) {
    const auto ch = static_cast<uint8_t>(channel & 15);
    const auto key = static_cast<uint8_t>(std::clamp(pitch, 0, 127));
    const auto vel = static_cast<uint8_t>(std::clamp(velocity, 0, 127));
    {
        std::lock_guard lock(FDeviceLock);
        // When a switch is under way the note is dropped before it is queued, so no note-off is
        // left waiting for it.
        if (FDeviceBusy) return;
        const TQVOutput output = FRoute->GetOutput(FOutputDevice, 0);
        if (!output) return;
        // The note-off first makes a key that is still sounding start afresh.
        FRoute->SendShort(output, static_cast<uint8_t>(0x80 | ch), key, vel, 0);
        FRoute->SendShort(output, static_cast<uint8_t>(0x90 | ch), key, vel, 0);
    }
    {
        // Taken only after the device lock has been released; the preview thread takes the two in
        // the opposite order.
        std::lock_guard lock(FPreviewLock);
        FPreview.push_back({ch, key, static_cast<uint16_t>(std::clamp(duration, 0, 0xFFFF))});
        FPreviewState = 1;
        if (!FPreviewRunning) {
            // The thread before has left the lock for good: joining here is safe.
            FPreviewThread.reset();
            FPreviewRunning = true;
            FPreviewStop = false;
            FPreviewThread = std::make_unique<TQVPreviewThread>(*this);
        }
    }
    FCloseTimerEnabled = startCloseTimer;
    // Each new note pushes the close further away, so a row of previews keeps the output open.
    if (startCloseTimer) FCloseDue = FClock.NowMs() + CloseDelayMs;
}

// A duration fixed in the settings wins over the note's own. Own durations of 10000 and more
// become 0, which ends the note on the preview thread's next pass.
int TQVPlaybackModule::GetPreviewDuration(int duration) const {
    if (Settings.PlayDuration != 0) return Settings.PlayDuration;
    return duration < 10000 ? duration : 0;
}

void TQVPlaybackModule::JoinPreviewThread() {
    std::unique_ptr<TQVPreviewThread> thread;
    {
        std::lock_guard lock(FPreviewLock);
        // Moved out under the lock but joined outside it: the thread needs this lock to finish,
        // and waiting with it held would never end.
        thread = std::move(FPreviewThread);
    }
    if (thread) thread->Join();
}

bool TQVPlaybackModule::PreviewRunning() {
    std::lock_guard lock(FPreviewLock);
    return FPreviewRunning;
}

std::vector<TQVPreviewEntry> TQVPlaybackModule::PreviewQueue() {
    std::lock_guard lock(FPreviewLock);
    // Returns a copy, which the caller can read while the thread goes on changing the queue.
    return FPreview;
}

int TQVPlaybackModule::PreviewState() {
    std::lock_guard lock(FPreviewLock);
    return FPreviewState;
}

void TQVPlaybackModule::PollTimers() {
    if (FCloseTimerEnabled && FClock.NowMs() >= FCloseDue) TKeyboardTimer();
    CheckOutputLost();
}

void TQVPlaybackModule::TKeyboardTimer() {
    // One-shot: it stays off until another preview asks for the delay.
    FCloseTimerEnabled = false;
    if (!PreviewRunning()) ClosePlayDevice();
}

// --- opening and closing -------------------------------------------------------------------

bool TQVPlaybackModule::OpenPlayDevice() {
    // No second opening starts inside a running one or during a switch.
    if (FOpening || FDeviceBusy) return false;
    FOpening = true;
    bool opened = false;
    try {
        // The lock ends with the try block. OutputFailureText takes it again below, and a message
        // box must not keep the play thread waiting for it.
        std::lock_guard lock(FDeviceLock);
        opened = FRoute->OpenRows(FOutputDevice);
    } catch (...) {
    }
    FOpening = false;
    if (opened) {
        FDeviceFailureShown = false;
    } else if (!FDeviceFailureShown) {
        // One message per run of failures; the next successful opening lets a later failure be
        // shown again.
        FDeviceFailureShown = true;
        ShowMessage(MainFormText(mtCaption), OutputFailureText());
    }
    return opened;
}

std::string TQVPlaybackModule::OutputFailureText() {
    std::string reason;
    {
        std::lock_guard lock(FDeviceLock);
        reason = FRoute->OpenError(FOutputDevice);
    }
    // The hook's text comes first, then the program's own, then the English sentence; the route's
    // reason is added at the end.
    std::string text = Hooks.OutputFailedText ? Hooks.OutputFailedText() : MainFormText(mtOutputOpenFailed);
    if (text.empty()) text = "The output device cannot be opened.";
    if (!reason.empty()) text += " " + reason;
    // The message box wraps its text itself: line breaks become blanks.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Opens the output for playing. Unlike OpenPlayDevice it shows nothing, hands the reason back on
// every failure and insists on the first row.
bool TQVPlaybackModule::OpenOutput(std::string& failure) {
    failure.clear();
    if (FOpening || FDeviceBusy) {
        failure = "The output device is being opened or changed just now; try again.";
        return false;
    }
    FOpening = true;
    bool opened = false;
    // The user asks for sound now: an audio output that failed before is
    // tried again (a card plugged in, a sound server started since).
    SoundOutput().RetryOpen();
    try {
        std::lock_guard lock(FDeviceLock);
        // The first row is the output the score's parts fall back to: without
        // it nothing is played.
        opened = FRoute->OpenRows(FOutputDevice) && FRoute->GetOutput(FOutputDevice, 0);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    FOpening = false;
    if (opened) {
        FDeviceFailureShown = false;
        return true;
    }
    // Kept aside, because the general text is about to replace what an exception left in failure.
    const std::string reason = failure;
    failure = OutputFailureText();
    if (!reason.empty()) failure += " " + reason;
    // Closes rows that did open when the first one is missing. FOpening is already down, or the
    // close would be refused.
    ClosePlayDevice();
    return false;
}

bool TQVPlaybackModule::OpenOutputOrSay() {
    std::string failure;
    if (OpenOutput(failure)) return true;
    ShowMessage(MainFormText(mtCaption), failure);
    return false;
}

// Runs on each main timer step but looks further only while playing, and only for an own device of
// kind 0 on the first row.
void TQVPlaybackModule::CheckOutputLost() {
    if (!FPlaying || FDeviceBusy) return;
    bool ownSound = false;
    {
        std::lock_guard lock(FDeviceLock);
        const TQVOutput output = FRoute->GetOutput(FOutputDevice, 0);
        ownSound = output.Device && output.Device->Kind == 0;
    }
    std::string reason;
    if (!ownSound || !SoundOutput().Lost(reason)) return;
    // Stopped before the message, so that playback does not run on behind a box waiting for the
    // user.
    StopPlayback(true);
    ShowMessage(MainFormText(mtCaption), reason);
}

void TQVPlaybackModule::ClosePlayDevice() {
    // The output stays open as long as anything may still use it: an opening, a run, or, tested
    // next, a queued preview.
    if (FDeviceBusy || FOpening || FPlaying || FRecording) return;
    {
        std::lock_guard lock(FPreviewLock);
        if (!FPreview.empty()) return;
    }
    // Follows the release of the preview lock above, which keeps to the order the preview thread
    // needs.
    TBusyScope busy(*this);
    std::lock_guard lock(FDeviceLock);
    FRoute->CloseRows(FOutputDevice);
}

bool TQVPlaybackModule::OpenMidiInput(bool quiet) {
    if (FMidiInputOpen) return true;
    FMidiInputOpen = FMIScore.Open();
    if (FMidiInputOpen) {
        FMidiInputFailureShown = false;
    } else if (!FMidiInputFailureShown && !quiet) {
        FMidiInputFailureShown = true;
        ShowMessage(MainFormText(mtCaption), MainFormText(mtInputOpenFailed));
    }
    return FMidiInputOpen;
}

std::string TQVPlaybackModule::MidiInputFailureText() const {
    std::string text = MainFormText(mtInputOpenFailed);
    if (text.empty()) text = "The MIDI input device cannot be opened.";
    if (!FMIScore.OpenError().empty()) text += " " + FMIScore.OpenError();
    return text;
}

void TQVPlaybackModule::CloseMidiInput() {
    // Ignored while recording; StopPlayback lowers FRecording before it calls this.
    if (!FMidiInputOpen || FRecording) return;
    FMIScore.Close();
    FMidiInputOpen = false;
}

// Runs on the main thread. The modulation wheel is handled first, then step entry if it is on;
// only what remains goes to the document as recording input.
void TQVPlaybackModule::MIScoreMidiInput(uint8_t status, uint8_t data1, uint8_t data2, double timeMs) {
    const bool midiEntry = Hooks.NotesMidiEntry && Hooks.NotesMidiEntry();
    if (status == 0xB0 && data1 == 1) {
        // The modulation wheel picks a note value.
        static const char* const Names[8] = {"NOTE", "NOTE2", "NOTE4", "NOTE8", "NOTE16", "NOTE32", "NOTE64", "NOTE128"};
        int key = 0;
        // Splits the wheel into eight zones: 0 to 14 give "NOTE", 15 to 30 "NOTE2", and 126 gives
        // (126 + 1) / 16 = 7, "NOTE128". 127 would give 8, past the end of the table, so it is
        // left out and the key stays 0.
        if (data2 < 127 && Hooks.GetHotKey) key = Hooks.GetHotKey(Names[(data2 + 1) / 16]);
        if (midiEntry) {
            if (Hooks.NotesKeyDown) Hooks.NotesKeyDown(key);
        } else if (Hooks.RecordingKeyDown) {
            Hooks.RecordingKeyDown(key);
        }
        return;
    }
    if (midiEntry) {
        const uint8_t kind = status & 0xF0;
        // Channel and key together name a held key, so the same key on two channels counts twice.
        const THeldKey held{static_cast<uint8_t>(status & 0x0F), static_cast<uint8_t>(data1 & 0x7F)};
        if (kind == 0x90 && data2 > 0) {
            // Held keys are counted also without a document, so that their
            // release does not step on a document opened meanwhile.
            FHeldKeys.insert(held);
            if (Document() && Hooks.NotesAddChordKey) Hooks.NotesAddChordKey(data1);
        } else if (kind == 0x80 || (kind == 0x90 && data2 == 0)) {
            // Only the release of a held key steps on, and only the last one;
            // aftertouch, a pedal let go or a stray note-off change nothing.
            if (FHeldKeys.erase(held) == 0 || !FHeldKeys.empty()) return;
            TQVDocumentPlayback* document = Document();
            if (!document) return;
            const bool chord = Hooks.NotesChordDown && Hooks.NotesChordDown();
            const bool grace = Hooks.NotesGraceDown && Hooks.NotesGraceDown();
            // With the chord or grace button down the cursor stays, so that the next keys go to
            // the same place.
            if (!chord && !grace) {
                const int length = Hooks.EntryLength ? Hooks.EntryLength() : 0;
                document->Window().AdvanceCursor(length, -1, -1, true);
            }
        }
        return;
    }
    // Keys held while step entry was on are not waited for any more.
    FHeldKeys.clear();
    if (TQVDocumentPlayback* document = Document()) document->RecordInput(status, data1, data2, timeMs);
}

// --- volume -----------------------------------------------------------------------------------

std::string TQVPlaybackModule::TBVolumeChange(int position) {
    // The limited value is used for the level, the setting and the text alike.
    position = std::clamp(position, 0, VolumeMaximum);
    FVolumePosition = position;
    const double level = static_cast<double>(position) / VolumeMaximum;
    TQVOutput output;
    {
        std::lock_guard lock(FDeviceLock);
        output = FRoute->GetOutput(FOutputDevice, 0);
    }
    if (output.Device && output.Device->Kind == 0) {
        SoundOutput().SetVolume(level);
    } else if (output.Device && output.Device->Kind == 1) {
        // Kind 1 plays through the plug-in output, where instruments and the master level both
        // follow the bar.
        FVSTOutput.FInstrumentGain = static_cast<float>(level);
        FVSTOutput.FMasterVolume = static_cast<float>(level);
    } else {
        // Sequencer ports have no volume of their own: the value is kept.
        try {
            FMOScore.SetVolume(position, position);
        } catch (...) {
        }
    }
    Settings.Volume = position;
    // Whole percent, with the fraction cut off.
    return MainFormText(mtVolume) + " " + std::to_string(position * 100 / VolumeMaximum) + "%";
}

void TQVPlaybackModule::TBVolumeMouseDown(int x, int y, int clientWidth) {
    // Only the upper 16 pixels take a click. A width of 180 gives steps of 30: x = 0 sets 1 * 8800
    // + 21200 = 30000 and x = 35 sets 38800. A width under 6 would make the step 0 and is turned
    // away before the division.
    if (y >= 16) return;
    const int step = clientWidth / 6;
    if (step <= 0) return;
    TBVolumeChange((x + step) / step * 8800 + 21200);
}

// --- plug-ins -----------------------------------------------------------------------------------

void TQVPlaybackModule::BindPlugIns() {
    std::lock_guard lock(FDeviceLock);
    FDevices.BindPlugIns(FCatalog);
}

void TQVPlaybackModule::SetPlugInAudioHost(TQVAudioHost* host) {
    // The output is stopped before the host changes, because it runs on the host it was started
    // with. Nil makes the next start use the program's own host.
    StopAsioOutput();
    FPlugInAudioHost = host;
}

// Each lock needs its unlock on the same thread; between the two the event queues can be changed.
void TQVPlaybackModule::LockVSTEvents() { PlugInHost().Lock().lock(); }
void TQVPlaybackModule::UnlockVSTEvents() { PlugInHost().Lock().unlock(); }

// Only the count is reset. The old records stay and are overwritten by later events.
void TQVPlaybackModule::ClearEvents(TQVVSTDescription& entry) { entry.PendingEvents = 0; }

int TQVPlaybackModule::PendingEvents(const TQVVSTDescription& entry) { return entry.PendingEvents; }

uint32_t TQVPlaybackModule::NowTick() {
    // Through a 64-bit integer, since turning a double too large for 32 bits straight into one is
    // undefined. The value wraps after about 49.7 days.
    return static_cast<uint32_t>(static_cast<int64_t>(FClock.NowMs()));
}

void TQVPlaybackModule::QueueEvent(TQVVSTDescription& entry, uint32_t deltaFrames, uint8_t status, uint8_t data1,
                                   uint8_t data2) {
    // The last record is never filled.
    if (entry.PendingEvents < 0 || entry.PendingEvents >= MaxPendingVSTEvents) return;
    TQVPlugInMidiEvent& event = entry.Events[static_cast<size_t>(entry.PendingEvents)];
    event.DeltaFrames = deltaFrames;
    event.Data[0] = status;
    event.Data[1] = data1;
    event.Data[2] = data2;
    ++entry.PendingEvents;
    entry.LastEventTick = NowTick();
}

uint32_t TQVPlaybackModule::MsSinceLastEvent(const TQVVSTDescription& entry) {
    // Unsigned subtraction stays right across the wrap: a last tick of 4294967290 and a present
    // one of 4 give 10.
    return NowTick() - entry.LastEventTick;
}

bool TQVPlaybackModule::OnMainThread() const { return QThread::currentThread() == thread(); }

// For the main thread only, as it may make the editor window. StartPlugIn either calls it directly
// or posts it there.
void TQVPlaybackModule::LoadPlugIn(TQVVSTDescription& entry) {
    TFVSTEditor* editor = EnsureVSTEditor(&entry);
    TQVPlugIn* plugIn = editor ? editor->PlugIn() : nullptr;
    if (!plugIn) return;
    if (!plugIn->Active()) plugIn->Open();
    FVSTOutput.FitPlugIn(*plugIn);
    std::lock_guard lock(FMidiCapableLock);
    // Replaces the answer from the plug-in's description with what the loaded plug-in itself
    // reports.
    FMidiCapable[&entry] = {entry.Path(), plugIn->CanReceiveMidi()};
}

void TQVPlaybackModule::ClosePlugIn(TQVVSTDescription& entry) {
    // A plug-in whose editor is on screen stays open.
    if (!entry.Editor || entry.Editor->isVisible()) return;
    if (TQVPlugIn* plugIn = entry.Editor->PlugIn()) plugIn->Close();
}

void TQVPlaybackModule::StartPlugIn(TQVVSTDescription& entry) {
    // What the plug-in is known by: an unknown one fails here, on the
    // caller's thread, and its MIDI input is known before it loads.
    const std::optional<TQVPlugInInfo> info = DescribePlugIn(entry.Path());
    if (!info) throw EQVError("The plug-in \"" + entry.Path() + "\" is not installed");
    {
        std::lock_guard lock(FMidiCapableLock);
        FMidiCapable[&entry] = {entry.Path(), info->MidiInput};
    }
    if (OnMainThread()) {
        LoadPlugIn(entry);
    } else {
        // Windows are made on the main thread. The caller does not wait for
        // it (the main thread may be waiting for the caller): the events
        // collect in the queue until the plug-in is active.
        TQVVSTDescription* target = &entry;
        QMetaObject::invokeMethod(
            this,
            [this, target] {
                // The entry may have left the catalogue before the posted call runs, so the
                // pointer is looked up before it is used.
                if (FCatalog.IndexOf(target) < 0) return;
                try {
                    LoadPlugIn(*target);
                } catch (const EQVError& error) {
                    ShowMessage(MainFormText(mtPlugInOutputCaption), error.Message());
                }
            },
            Qt::QueuedConnection);
    }
    LockVSTEvents();
    // The idle time counts from the start, and a plug-in that has had no event yet does not look
    // long unused.
    entry.LastEventTick = NowTick();
    UnlockVSTEvents();
}

void TQVPlaybackModule::StopPlugIn(TQVVSTDescription& entry) {
    if (OnMainThread()) {
        ClosePlugIn(entry);
        return;
    }
    TQVVSTDescription* target = &entry;
    QMetaObject::invokeMethod(
        this,
        [this, target] {
            // The same look-up as at the start: an entry removed meanwhile is left alone.
            if (FCatalog.IndexOf(target) >= 0) ClosePlugIn(*target);
        },
        Qt::QueuedConnection);
}

bool TQVPlaybackModule::CanReceiveMidi(TQVVSTDescription& entry) {
    {
        std::lock_guard lock(FMidiCapableLock);
        auto found = FMidiCapable.find(&entry);
        // A remembered answer holds only for the path it was made for, so an entry with a changed
        // path is asked again.
        if (found != FMidiCapable.end() && found->second.first == entry.Path()) return found->second.second;
    }
    // Described outside the lock, so that other threads are not held up meanwhile. An unknown
    // plug-in is remembered as taking no MIDI.
    const std::optional<TQVPlugInInfo> info = DescribePlugIn(entry.Path());
    const bool midi = info && info->MidiInput;
    std::lock_guard lock(FMidiCapableLock);
    FMidiCapable[&entry] = {entry.Path(), midi};
    return midi;
}

void TQVPlaybackModule::StartAsioOutput() {
    if (FVSTOutput.Active()) return;
    TQVAudioHost* host = FPlugInAudioHost;
    if (!host) {
        // Made at the first need and kept for later starts.
        if (!FOwnPlugInAudioHost) FOwnPlugInAudioHost = MakeProgramAudioHost();
        host = FOwnPlugInAudioHost.get();
    }
    if (!FVSTOutput.Start(*host, Settings.ASIODriver))
        // Posted: a device may open on the play thread, under the device lock.
        DeviceMessage(MainFormText(mtPlugInOutputCaption), MainFormText(mtPlugInOutputFailed));
}

void TQVPlaybackModule::StopAsioOutput() { FVSTOutput.Stop(); }

// --- messages and the main thread ---------------------------------------------------------

void TQVPlaybackModule::RunOnMainThread(std::function<void()> work) {
    // On the main thread the work is done before the call returns; from elsewhere it is only
    // queued and the caller goes on at once, so a play thread never waits for the main thread
    // here.
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void TQVPlaybackModule::DeviceMessage(const std::string& caption, const std::string& text) {
    if (FDestroying) return;
    // Always later, on the main thread: a device may report while its caller
    // holds the device lock, and the box waits for the user.
    QMetaObject::invokeMethod(
        this, [this, caption, text] { ShowMessage(caption, text); }, Qt::QueuedConnection);
}

void TQVPlaybackModule::ShowMessage(const std::string& caption, const std::string& text) {
    // Without a message hook the text is dropped.
    if (Hooks.MessageBox) Hooks.MessageBox(caption, text);
}

} // namespace qv
