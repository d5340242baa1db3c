// The metronome window ("Metronome", form FMetronome): a small stay-on-top
// window that ticks through the program's MIDI output, independent of the
// score and of playback. The beats come from a thread of their own on a
// clock (TQVMetronomeTicker), which sends each tick through the program's
// thread-safe short-message output and ends it with a note-off at the next
// tick, at Stop and when the window goes.
//
// Tempo terms ("Largo (40-60)") come from the program folder's
// Metronome.ini (section "Terms": "TermCount", "Term0"...: "name,low-high").
// The window keeps its place, tempo, beats per bar and beat note value in
// the settings section "FMetronome".
#pragma once

#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QComboBox;
class QPushButton;
class QSpinBox;

namespace qv {

class TQVClock;
class TQVSettingsStore;

// What one beat sounds: a note-on of Note at Velocity on Channel (0..15).
struct TQVMetronomeSound {
    uint8_t Note = 33;
    uint8_t Velocity = 100;
    uint8_t Channel = 9;
};

// The accented first beat of a bar and the other beats.
struct TQVMetronomeSounds {
    TQVMetronomeSound First{33, 127, 9};
    TQVMetronomeSound Other{33, 100, 9};
};

// One short MIDI message to the program's output (status, two data bytes,
// device row (-1: the first), instrument); called on the ticker's thread.
using TQVPlayShort = std::function<void(uint8_t status, uint8_t data1, uint8_t data2, int device, int instrument)>;

// The beat schedule on its thread. The schedule advances by whole beat
// intervals from the first beat, so the tempo does not drift; after a stall
// longer than a beat one tick sounds and the schedule goes on from then.
class TQVMetronomeTicker {
public:
    TQVMetronomeTicker(TQVClock& clock, TQVPlayShort playShort);
    ~TQVMetronomeTicker();
    TQVMetronomeTicker(const TQVMetronomeTicker&) = delete;
    TQVMetronomeTicker& operator=(const TQVMetronomeTicker&) = delete;

    // Starts the thread: the first beat sounds at once. Does nothing while
    // running.
    void Start(double intervalMs, int beatsPerBar, const TQVMetronomeSounds& sounds);
    // Ends the thread and the sounding tick's note.
    void Stop();
    bool Running() const { return FThread.joinable(); }
    // Take effect at the next beat.
    void SetInterval(double intervalMs);
    void SetBeatsPerBar(int beats);
    // Asks the thread to end at its next wake-up, without waiting (Stop
    // still joins it).
    void RequestStop();

    // The longest the thread sleeps before it looks at a stop request.
    static constexpr double WakeUpMs = 10;
    // Called on the thread after each beat's note-on with the due and the
    // actual time of the beat (benchmarks measure the lateness with it).
    std::function<void(double dueMs, double nowMs)> OnBeat;

private:
    void Run();
    TQVClock& FClock;
    TQVPlayShort FPlayShort;
    std::thread FThread;
    std::mutex FLock;
    std::atomic<bool> FStop{false};
    double FInterval = 1000;
    int FBeats = 1;
    TQVMetronomeSounds FSounds;
};

// A tempo term of the list: its caption and bounds.
struct TQVTempoTerm {
    std::string Caption; // name + " (" + range + ")"
    int Low = 0;
    int High = 0;
};

// The terms of programFolder's Metronome.ini (section "Terms", "TermCount"
// values "Term0".., empty ones skipped); a missing file or "TermCount"
// gives none.
std::vector<TQVTempoTerm> ReadTempoTerms(const std::string& programFolder);
// One term's value: "name,low-high"; no comma: an empty name, the whole
// value the range; no "-": low 0 and the whole range the high bound; a high
// bound that is no number: the low bound.
TQVTempoTerm ParseTempoTerm(const std::string& value);

class TFMetronome : public QWidget {
public:
    // A tool window of `owner`; the store keeps its values (nil: none
    // kept), the terms come from programFolder's Metronome.ini, the beats
    // run on `clock` and sound through `playShort`.
    TFMetronome(QWidget* owner, TQVSettingsStore* store, const std::string& programFolder, TQVClock& clock,
                TQVPlayShort playShort);
    // Stops the beats and stores Bounds, Tempo, Notes and Size.
    ~TFMetronome() override;

    QComboBox* CBTempo = nullptr;
    QSpinBox* ETempo = nullptr;
    QSpinBox* ENotes = nullptr;
    QComboBox* CBSize = nullptr;
    QPushButton* BBStart = nullptr;
    QPushButton* BBStop = nullptr;
    QPushButton* BBSettings = nullptr;

    // The sounds of the beats, asked at each Start; unset: the defaults.
    std::function<TQVMetronomeSounds()> GetSounds;
    // The Settings button (the program's settings dialog on its Record/Play
    // page); unset: nothing.
    std::function<void()> OnSettings;
    // Opens the output at Start; false (the program has said why nothing
    // can sound): the metronome does not start. Unset: it starts.
    std::function<bool()> OpenOutput;

    // The beat interval in milliseconds: 240000 / (tempo x beat note
    // value), the beat note value 4 when none is selected.
    double Interval() const { return FInterval; }
    bool Running() const { return FTicker.Running(); }
    void BBStartClick();
    void BBStopClick();
    // The user chose a term row: its middle tempo.
    void CBTempoChange();
    // Up (+1) or Down (-1) from the keys.
    void StepTempo(int delta);
    const std::vector<TQVTempoTerm>& Terms() const { return FTerms; }
    TQVMetronomeTicker& Ticker() { return FTicker; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Handles the window's keys; true when the key was used.
    bool FormKeyDown(int key);
    void ETempoChange();
    void UpdateInterval();
    void LoadTerms(const std::string& programFolder);
    void SelectSize(int size);
    int BeatNoteValue() const;

    TQVSettingsStore* FStore;
    TQVMetronomeTicker FTicker;
    std::vector<TQVTempoTerm> FTerms;
    double FInterval = 1000;
    int FLastTempo = 0;
};

} // namespace qv
