// The document form's share of playback: the handlers of its score window's
// play events (passed on, still on the play thread, to the module's output
// routines), the stop request they raise, the 100 ms timer that follows the
// play position and turns a stop request into a stop on the main thread,
// and the start and stop of playing and recording in its window.
#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace qv {

class TQVPlaybackModule;
class TQVWindow;

// A message of the MIDI input handed to the document.
struct TQVMidiInputMessage {
    uint8_t Status = 0;
    uint8_t Key = 0;
    uint8_t Velocity = 0;
    double Time = 0;
};

// One key held on the MIDI keyboard: made at its note-on, closed at its
// note-off, written into the score (recording) or dropped (step entry).
struct TQVRecordInput {
    uint8_t Key = 0;
    uint8_t Velocity = 0;
    // The elapsed record ticks at the note-on; the duration in ticks once
    // released.
    int32_t Start = 0;
    uint16_t Measure = 0;
    uint16_t Tick = 0;
    // 0 pressed, 1 seen by a record step, 2 released.
    uint8_t State = 0;
    // The key and channel the echo went out with.
    uint8_t PlayKey = 0;
    uint8_t Channel = 0;
};

// The held keys of a document. While a recording runs, Lock guards the list
// (Ready tells that the recording set it up); lock order: this lock, then
// the window's record lock.
struct TQVRecordInputs {
    std::vector<TQVRecordInput> Records;
    std::mutex Lock;
    bool Ready = false;
    // Drops every record (under the lock while ready) and ends the ready state.
    void Free();
};

class TQVDocumentPlayback : public QObject {
public:
    // Wires the window's play events; the window must outlive this object.
    TQVDocumentPlayback(TQVPlaybackModule& module, TQVWindow& window, QObject* parent = nullptr);
    ~TQVDocumentPlayback() override;

    TQVWindow& Window() { return FWindow; }

    // Play events of the window (play or record thread).
    void QVWindowPlayShort(uint8_t message, uint8_t data1, uint8_t data2, int device, int instrument, bool show);
    void QVWindowPlayLong(const uint8_t* data, int length, int device);
    void QVWindowStopPlay();
    // A note sounded while editing (main thread).
    void QVWindowPlayNote(int channel, int timbre, int pitch, int duration, int velocity);

    // The 100 ms timer's step.
    void TFileEditorTimer();
    bool TimerEnabled() const { return FTimer.isActive(); }
    bool StopRequested() const { return FStopRequest; }

    void StartPlayback(bool chordOnly);
    void StopPlayback(bool keepPosition);

    // Record start (mode 0 recording, 1 score following): the record thread
    // starts. Replaced by OnRecordStart when set.
    void RecordStart(int mode);
    std::function<void(int mode)> OnRecordStart;
    // One message of the MIDI input, handed to OnRecordInput (main thread).
    void RecordInput(uint8_t status, uint8_t key, uint8_t velocity, double time);
    std::function<void(const TQVMidiInputMessage& input)> OnRecordInput;
    // The held keys of the document; StopPlayback frees them.
    TQVRecordInputs FRecordInput;
    // A stop the window asked for; the timer turns it into the Stop action.
    void RequestStop() { FStopRequest = true; }
    // Runs at the end of each timer step.
    std::function<void()> OnPeriodicRefresh;

private:
    TQVPlaybackModule& FModule;
    TQVWindow& FWindow;
    QTimer FTimer;
    std::atomic<bool> FStopRequest{false};
};

} // namespace qv
