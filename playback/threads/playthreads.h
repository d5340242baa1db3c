// The play and record threads of score windows, made through the window's
// sequencer factory once InstallPlaybackThreads has run.
//
// Both threads keep time with a TQVClock: a floating due time advanced tick
// by tick (128 ticks to a quarter note), a wait until it (never cut to whole
// milliseconds), no wait when late, so late ticks catch up. Every tick runs
// under the window's lock (the play lock or the record lock), the window's
// MIDI events included; the window is the events' sender.
#pragma once

#include "model/scoreview.h"
#include "scorewindow/sequencer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace qv {

class TQVClock;
class TQVClipPlayer;
struct TQVColumnLayout;
class TQVItem;
class TQVPiece;
class TQVScore;
class TQVSound;
class TQVWindow;
struct TQVPositionEntry;

// Installs the factory of the play and record threads: they keep time with
// the clock (the system clock when nil) and play the clips of sound items
// through the player (none when nil). Called again, it replaces both.
void InstallPlaybackThreads(TQVClock* clock = nullptr, TQVClipPlayer* clips = nullptr);

// What a thread is made with.
struct TQVThreadServices {
    TQVClock* Clock = nullptr;     // nil: the system clock
    TQVClipPlayer* Clips = nullptr; // nil: sound items stay silent
    // The transition length of a gradual tempo change (a tempo mark, or a
    // term's tempo action) in counter units, 8 to a tick; 0 an immediate
    // change. Without a function: the ramp of a text's or user symbol's own
    // tempo change (its action record); tempo marks keep no ramp.
    std::function<int(const TQVItem& item)> TempoTransition;
};

// What the two threads share: the thread itself, the MIDI output through the
// window's events, the programs per channel, the metronome click and the
// sounding list (the window's FHeldNotes).
class TQVSequencer : public TQVSequencerThread {
public:
    TQVSequencer(TQVWindow& window, const TQVThreadServices& services);
    ~TQVSequencer() override;
    void Start() override;
    void Join() override;
    bool Finished() const override { return FFinished; }

protected:
    // The thread's work, from the start to its end.
    virtual void Run() = 0;

    TQVWindow& FWindow;
    TQVClock& FClock;
    TQVClipPlayer* FClips;
    std::function<int(const TQVItem&)> FTempoTransition;

    // --- output ---
    void Short(uint8_t status, uint8_t data1, uint8_t data2, int device, int instrument, bool show);
    void Long(const std::vector<uint8_t>& bytes);
    // The bank selects and program change of a program word when the
    // channel last had another; with rawTest not while a raw program change
    // rules the channel.
    void SendProgram(uint8_t channel, uint32_t word, int device, int instrument, bool rawTest);
    // A raw MIDI message through the long event; a program change in it is
    // kept as the channel's raw program.
    void RawMessage(const std::vector<uint8_t>& bytes);
    // A term's program reset: the channel's raw and last programs forgotten.
    void ResetProgram(uint8_t channel);
    // The event of a term or user symbol: its MIDI message is sent or its
    // program reset done; a tempo term gives the tempo it sets (Value - 100,
    // added to the tempo in force when relative, never below 1).
    std::optional<double> TermEvent(const TQVPositionEntry& event);

    // --- notes ---
    // A note's or effect's note-on (after any note-off of the same key it
    // retriggers); firstRow sends on the first row with instrument 0 (the
    // record thread's accompaniment). Nothing for a muted note.
    // False when the note is passed over.
    bool StartNote(const TQVPositionEntry& entry, bool testSoundMode, bool firstRow);
    void StartEffect(TQVItem& item, bool firstRow);
    void StartPortamento(const TQVPositionEntry& entry);
    // A tempo change to a target: at once, or through a transition.
    void ChangeTempo(TQVItem& item, double target);
    // The end test of every sounding item after a tick's events; the note
    // and lyric and portamento and tempo bookkeeping of the list.
    void Sweep();
    // Ends everything in the list: note-offs, clips stopped, highlights off.
    void ReleaseAll();
    // The metronome click: the previous click ends first.
    void Click(uint8_t channel, uint8_t key, uint8_t velocity);
    void EndClick();
    // A lyric (33) or rest (21) event: the highlight of lyrics moves.
    void HighlightLyric(TQVItem& lyric);
    void EndLyricsUpTo(const TQVItem& item, uint8_t voiceCode, int tick);

    // The tempo of the thread's time and its milliseconds per tick; the
    // concrete thread keeps them in the window.
    virtual double Tempo() const = 0;
    virtual void SetTempo(double tempo) = 0;

    // The thread's channel state.
    std::array<uint32_t, 16> FLastProgram{};
    std::array<int32_t, 16> FRawProgram{};
    double FTempoStep = 0;
    double FTempoTarget = 0;

    // Asks the system for real-time scheduling (kept at normal priority when
    // refused); only on the system clock.
    void RaisePriority();
    // Posts the cursor's snap to the nearest note or rest start to the main
    // thread (unless the window is being destroyed).
    void PostCursorSnap();

private:
    std::thread FThread;
    std::atomic<bool> FFinished{false};
    bool FStarted = false;
    bool FClicking = false;
    uint8_t FClickChannel = 0;
    uint8_t FClickKey = 0;
};

// Plays a window's piece from the cursor (or, in the real-time window style,
// the play position the window set) in play order.
class TQVPlayThread final : public TQVSequencer {
public:
    TQVPlayThread(TQVWindow& window, const TQVThreadServices& services) : TQVSequencer(window, services) {}
    ~TQVPlayThread() override;

protected:
    void Run() override;
    double Tempo() const override;
    void SetTempo(double tempo) override;

private:
    const TQVPiece* FPiece = nullptr;
    size_t FEvent = 0;       // next event of the entry's column
    int FMetronomeNext = 0;  // the metronome's next tick in the column
    bool FFermata = false;   // a fermata holds the position
    int FFermataCounter = 0;
    int32_t FLoopEntry = 0;  // where the loop returns to
    // The entry whose tempo was last taken on entering it.
    const TQVPiece* FTempoPiece = nullptr;
    int32_t FTempoEntry = -1;

    bool Prepare();
    void MixerState();
    void CatchUp();
    void ApplyState(const TQVPositionEntry& event, int column, int startColumn, int startTick);
    // One tick: false when playback ends.
    bool Tick();
    bool ResolveEntry();
    bool NextPiece();
    void Restart(int32_t entry, int tick);
    void EnterEntry(int32_t index);
    void HandleEvent(const TQVPositionEntry& event, int& shown);
    // A sound item's clip from a time in seconds; nothing past its end.
    void StartSound(TQVSound& sound, double fromSeconds);
    const TQVColumnLayout* EntryColumn(int32_t entry) const;
};

// Keeps the record time, the metronome and the count-in while MIDI input is
// recorded, and plays the piece's notes as accompaniment on request.
class TQVRecordThread final : public TQVSequencer {
public:
    TQVRecordThread(TQVWindow& window, const TQVThreadServices& services)
        : TQVSequencer(window, services) {}
    ~TQVRecordThread() override;

protected:
    void Run() override;
    double Tempo() const override;
    void SetTempo(double tempo) override;

private:
    const TQVPiece* FPiece = nullptr;
    int FTick = 0;
    int FMetronomeNext = 0;

    // One tick: false when the piece has nothing laid out.
    bool Tick();
    void Accompany(const TQVColumnLayout& column);
};

} // namespace qv
