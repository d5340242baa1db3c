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

// A message of the MIDI input taken into recording.
struct TQVRecordInput {
    uint8_t Status = 0;
    uint8_t Key = 0;
    uint8_t Velocity = 0;
    double Time = 0;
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
    // starts and the input buffer takes messages. Replaced by OnRecordStart
    // when set.
    void RecordStart(int mode);
    std::function<void(int mode)> OnRecordStart;
    // One message of the MIDI input: kept in the input buffer while it is
    // active, and handed to OnRecordInput (main thread).
    void RecordInput(uint8_t status, uint8_t key, uint8_t velocity, double time);
    std::function<void(const TQVRecordInput& input)> OnRecordInput;
    // Takes the buffered input (the record thread's reader).
    std::vector<TQVRecordInput> TakeRecordInput();
    bool RecordInputActive();
    // Runs at the end of each timer step.
    std::function<void()> OnPeriodicRefresh;

private:
    TQVPlaybackModule& FModule;
    TQVWindow& FWindow;
    QTimer FTimer;
    std::atomic<bool> FStopRequest{false};
    std::mutex FRecordInputLock;
    bool FRecordInputActive = false;
    std::vector<TQVRecordInput> FRecordInput;
};

} // namespace qv
