/*
 * Connects one score window to the playback module. The window's play events are passed to the
 * module's output routines on the thread that raises them, and an end of track or a stop event
 * only sets an atomic flag. The timer step on the main thread reads that flag, asks the module for
 * the stop, and otherwise keeps the view on the play position. Starting copies the settings into
 * the window before its thread runs; stopping ends the thread before the held keys and the flag
 * are cleared.
 */
#include "playback/transport/documentplayback.h"

#include "model/score.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <utility>

namespace qv {

namespace {

constexpr uint32_t PlayCursorColor = 16740863; // red 255, green 113, blue 255
// Colour words hold red in the low byte, then green, then blue.
constexpr uint32_t StaffCursorColor = 0x0000FFFF; // yellow

} // namespace

// The handlers capture this object, so the destructor has to take them out of the window again.
// The timer is only set up here; it runs between a start and a stop.
TQVDocumentPlayback::TQVDocumentPlayback(TQVPlaybackModule& module, TQVWindow& window, QObject* parent)
    : QObject(parent), FModule(module), FWindow(window) {
    FTimer.setInterval(100);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { TFileEditorTimer(); });
    FWindow.OnPlayShort = [this](void*, uint8_t message, uint8_t data1, uint8_t data2, int device, int instrument,
                                 bool show) { QVWindowPlayShort(message, data1, data2, device, instrument, show); };
    FWindow.OnPlayLong = [this](void*, const uint8_t* data, int length, int device, int) {
        QVWindowPlayLong(data, length, device);
    };
    FWindow.OnStopPlay = [this] { QVWindowStopPlay(); };
    FWindow.OnPlayNote = [this](TQVWindow*, int channel, int timbre, int pitch, int duration, int velocity, int,
                                int) { QVWindowPlayNote(channel, timbre, pitch, duration, velocity); };
}

TQVDocumentPlayback::~TQVDocumentPlayback() {
    // First, while the handlers are still in place: if this document is the one playing, the
    // module stops it by calling back into StopPlayback.
    FModule.DocumentClosing(this);
    FTimer.stop();
    // The window's threads end before the handlers they call go.
    if (FWindow.FPlaying || FWindow.FRecording) FWindow.StopPlayRecord(true);
    FWindow.OnPlayShort = nullptr;
    FWindow.OnPlayLong = nullptr;
    FWindow.OnStopPlay = nullptr;
    FWindow.OnPlayNote = nullptr;
}

// --- play events ------------------------------------------------------------------------------

void TQVDocumentPlayback::QVWindowPlayShort(uint8_t message, uint8_t data1, uint8_t data2, int device,
                                            int instrument, bool show) {
    FModule.PlayShort(message, data1, data2, device, instrument);
    if (show) FModule.ShowOnKeyboard(message, data1);
    // Only a flag, since the caller may be the play thread, which cannot carry out a stop that
    // waits for its own end.
    if (message == 0xFF && data1 == 0x2F) FStopRequest = true;
}

void TQVDocumentPlayback::QVWindowPlayLong(const uint8_t* data, int length, int device) {
    FModule.PlayLong(data, length, device, 0);
    // The same end of track in its long form; the length is tested before the second byte is read.
    if (data && length >= 2 && data[0] == 0xFF && data[1] == 0x2F) {
        FModule.ShowOnKeyboard(0xFF, 0x2F);
        FStopRequest = true;
    }
}

void TQVDocumentPlayback::QVWindowStopPlay() {
    FStopRequest = true;
}

void TQVDocumentPlayback::QVWindowPlayNote(int channel, int timbre, int pitch, int duration, int velocity) {
    if (!FModule.Settings.PlayDrag) return;
    // On a percussion staff the drum map gives channel and key for the
    // active palette's drum style (255: the entries without one).
    if (TQVScore* score = FWindow.Score()) {
        auto mappedChannel = static_cast<uint8_t>(channel & 15);
        auto key = static_cast<uint8_t>(std::clamp(pitch, 0, 127));
        score->MapDrumNote(static_cast<uint8_t>(std::clamp(FModule.GetDrumNote(), 0, 255)), mappedChannel, key);
        channel = mappedChannel;
        pitch = key;
    }
    channel &= 15;
    // The program change goes out before the note, so that the preview sounds with the wanted
    // timbre.
    QVWindowPlayShort(static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(std::clamp(timbre, 0, 127)), 0, -1,
                      0, true);
    FModule.PlayPreviewNote(channel, pitch, FModule.GetPreviewDuration(duration), true, velocity);
}

// --- the timer ----------------------------------------------------------------------------

void TQVDocumentPlayback::TFileEditorTimer() {
    // The flag stays set until StopPlayback clears it, so nothing else is done in this step.
    if (FStopRequest) {
        FModule.AStopExecute();
        return;
    }
    const bool playing = FWindow.FPlaying;
    // A recording moves the view only while its panel is active; playing always does.
    const bool followRecord =
        FWindow.FRecording && FModule.Hooks.RecordingPanelActive && FModule.Hooks.RecordingPanelActive();
    if (playing || followRecord) {
        // A failure to follow the position is dropped, so that the play time and the refresh below
        // still run.
        try {
            FWindow.FollowPlayPosition();
        } catch (...) {
        }
        if (playing && FModule.Hooks.SetPlayTime) FModule.Hooks.SetPlayTime(FWindow.GetPositionTime());
    }
    if (OnPeriodicRefresh) OnPeriodicRefresh();
}

// --- start and stop -----------------------------------------------------------------------

void TQVDocumentPlayback::StartPlayback(bool chordOnly) {
    const TQVPlaybackSettings& settings = FModule.Settings;
    FWindow.SetPlayMetronome(settings.PlayMetronome);
    FWindow.SetMetronomeSize(settings.MetronomeSize);
    FWindow.FFirstNote = settings.FirstNote;
    FWindow.FOtherNote = settings.OtherNote;
    FWindow.FFirstVelocity = settings.FirstVelocity;
    FWindow.FOtherVelocity = settings.OtherVelocity;
    FWindow.FFirstChannel = settings.FirstChannel;
    FWindow.FOtherChannel = settings.OtherChannel;
    FWindow.FFirstProgram = settings.FirstTembr;
    FWindow.FOtherProgram = settings.OtherTembr;
    // Cleared before the thread starts: a request left from an earlier run would stop the new one
    // at the first timer step.
    FStopRequest = false;
    if (chordOnly) FWindow.SetPlayRangeToChord();
    // The options the play thread reads from its first tick on.
    FWindow.FPlayRepeat = settings.Reverce;
    FWindow.FShowPlayback = settings.ShowPlayback;
    FWindow.FColorPlayback = settings.ColorPlayback;
    // The bars count the other way round: a position of -100 gives a tempo scale of 100.
    if (FModule.Hooks.TempoBarPosition) FWindow.SetTempoScale(-FModule.Hooks.TempoBarPosition());
    if (FModule.Hooks.ToneBarPosition) FWindow.SetTone(-FModule.Hooks.ToneBarPosition());
    if (TQVScore* score = FWindow.Score()) {
        score->SoundInput = settings.SoundInput;
        score->SoundOutput = settings.SoundOutput;
    }
    // Everything above has to be in the window by now, because the thread reads it as soon as it
    // runs.
    FWindow.StartPlay();
    FTimer.start();
    FWindow.SetCursorType(TQVCursorType::ctPiece);
    FWindow.SetCursorColor(PlayCursorColor);
}

void TQVDocumentPlayback::StopPlayback(bool keepPosition) {
    // Stopped first, so that no further step follows the position or asks for a second stop.
    FTimer.stop();
    FWindow.SetCursorType(TQVCursorType::ctStaff);
    FWindow.SetCursorColor(StaffCursorColor);
    FWindow.StopPlayRecord(keepPosition);
    FRecordInput.Free();
    // Cleared after the thread has ended, because a thread's closing end of track sets the flag
    // again.
    FStopRequest = false;
    FWindow.update();
}

void TQVDocumentPlayback::RecordStart(int mode) {
    FStopRequest = false;
    // A handler set here takes over the whole start, the window's record thread included; the
    // timer runs in both cases.
    if (OnRecordStart) {
        OnRecordStart(mode);
    } else {
        FWindow.SetScoreFollowing(mode == 1);
        FWindow.StartRecord();
    }
    FTimer.start();
}

void TQVDocumentPlayback::RecordInput(uint8_t status, uint8_t key, uint8_t velocity, double time) {
    if (OnRecordInput) OnRecordInput(TQVMidiInputMessage{status, key, velocity, time});
}

void TQVRecordInputs::Free() {
    // Without a recording the lock was never set up: nothing to free.
    if (!Ready) return;
    // The list is emptied and the ready state ended under one lock, so a holder of the lock never
    // sees one without the other.
    std::lock_guard lock(Lock);
    Records.clear();
    Ready = false;
}

} // namespace qv
