// The record thread: the record ticks the window places incoming notes by,
// the metronome with its count-in measure, the record position through the
// piece's columns in real-time recording, and the piece as accompaniment.
#include "playback/threads/playthreads.h"

#include "layout/columnhelpers.h"
#include "layout/columntiming.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/playmute.h"
#include "model/score.h"
#include "platform/base/clock.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <mutex>

namespace qv {

namespace {

// A beat in ticks: with 128 ticks to a quarter, a whole note is 512, so a denominator of 8 gives
// 512 / 8 = 64 and one of 4 gives 128. Without a usable time signature the beat is a quarter. The
// result is at least 1, which the catch-up loop in Tick needs to end.
int BeatOf(const TQVColumnLayout& column, bool timeSignatureBeat) {
    const int denominator = column.TimeSignature & 0xFF;
    if (!timeSignatureBeat || column.TimeSignature == 0 || denominator == 0) return 128;
    return std::max(1, 512 / denominator);
}

// The limits keep the divisions in Tempo and SetTempo away from zero. The scale is a percentage:
// 100 at tempo 120 gives 6e6 / 120 / 128 / 100 = 3.90625 ms per tick.
int ScaleOf(const TQVWindow& window) { return std::clamp(window.FTempoScale, 10, 1000); }

} // namespace

// Joined here and not left to the base destructor, because the running thread calls this class's
// overrides and uses its fields.
TQVRecordThread::~TQVRecordThread() { Join(); }

// The inverse of SetTempo. Both use the scale in force at the call.
double TQVRecordThread::Tempo() const {
    const double ms = FWindow.FRecordMsPerTick;
    return ms > 0 ? 6e6 / ms / 128 / ScaleOf(FWindow) : 120;
}

void TQVRecordThread::SetTempo(double tempo) {
    FWindow.FRecordMsPerTick = 6e6 / std::max(tempo, 1.0) / 128 / ScaleOf(FWindow);
}

void TQVRecordThread::Run() {
    TQVWindow& w = FWindow;
    {
        // The start state is set up as a whole under the lock, before the first tick can read it.
        std::lock_guard lock(w.FRecordLock);
        w.FHeldNotes.clear();
        TQVScore* score = w.Score();
        FPiece = score && w.FCursorPiece >= 0 && w.FCursorPiece < score->GetPieceCount()
                     ? score->GetPiece(w.FCursorPiece)
                     : nullptr;
        w.FRecordMeasure = w.FCursorMeasure;
        w.FRecordTick = w.FCursorTick;
        FTick = std::max(w.FCursorTick, 0);
        w.FRecordDue = FClock.NowMs();
        w.FRecordClock = 0;
        // Zero even when the cursor stands inside a column, so the first tick clicks at once, as a
        // first beat. From tick 200 with a beat of 128 the next click is then due at 256.
        FMetronomeNext = 0;
        // Real-time recording begins with a count-in measure.
        w.FRealTimeState = w.FRecordRealTime ? 1 : 0;
        // A tick length already in the window is kept; the negated test also catches a value that
        // is not a number.
        if (!(w.FRecordMsPerTick > 0)) SetTempo(120);
    }
    for (;;) {
        double due = 0;
        {
            std::lock_guard lock(w.FRecordLock);
            if (!w.FRecording) break;
            // Nothing laid out to keep time by: the thread ends at once.
            if (!Tick()) return;
            w.FRecordDue += w.FRecordMsPerTick;
            due = w.FRecordDue;
        }
        // The wait is outside the lock, so other threads can read the record position or end the
        // recording between two ticks.
        if (due > FClock.NowMs()) FClock.SleepUntil(due);
    }
    std::lock_guard lock(w.FRecordLock);
    // The end of track reaches the window's output, which asks for the stop;
    // the ports leave the meta message out.
    Short(0xFF, 0x2F, 0, -1, 0, true);
    PostCursorSnap();
    ReleaseAll();
}

// Runs under the record lock held by Run: click first, then accompaniment, then the end test of
// sounding notes, and only then does the position move on.
bool TQVRecordThread::Tick() {
    TQVWindow& w = FWindow;
    if (!FPiece) return false;
    const auto& records = FPiece->ColumnLayouts();
    // The smaller of the two counts keeps the index below inside the list.
    const int count = std::min<int>(FPiece->FCalcColumnCount, static_cast<int>(records.size()));
    if (count <= 0) return false;
    // Past the piece's last column the last one keeps the time.
    const TQVColumnLayout* column = records[static_cast<size_t>(std::clamp(w.FRecordMeasure, 0, count - 1))].get();
    if (!column) return false;

    if (FTick >= FMetronomeNext) {
        if (w.FRecordMetronome) {
            const bool first = FMetronomeNext == 0;
            Click(first ? w.FFirstChannel : w.FOtherChannel, first ? w.FFirstProgram : w.FOtherProgram,
                  first ? w.FFirstVelocity : w.FOtherVelocity);
        }
        // Stepping until past the current tick gives one click, not a burst, when several beats
        // have gone by.
        const int beat = BeatOf(*column, w.FMetronomeSize);
        while (FMetronomeNext <= FTick) FMetronomeNext += beat;
    }

    // Taken before the position moves: the last count-in tick clears the state below but must not
    // yet advance the measure or the record clock.
    const bool countIn = w.FRealTimeState != 0;
    if (w.FPlayRecord && w.FRecordRealTime && !countIn) Accompany(*column);
    Sweep();

    const int length = std::max<int>(column->Length, 1);
    if (FTick < length - 1) {
        ++FTick;
    } else {
        FTick = 0;
        // Carries the next click over into the new column. With length 512 and beats of 128 the
        // click due at 512 becomes 0, which marks it as a first beat.
        FMetronomeNext -= length;
        if (w.FRecordRealTime && !countIn) ++w.FRecordMeasure;
        w.FRealTimeState = 0;
    }
    if (w.FRecordRealTime && w.FRealTimeState == 0) w.FRecordTick = FTick;
    // Counts recorded ticks only, so the count-in adds nothing to it.
    if (!countIn) ++w.FRecordClock;
    return true;
}

// The piece's events at the record position, all on the first row.
void TQVRecordThread::Accompany(const TQVColumnLayout& column) {
    for (const auto& event : column.Positions) {
        if (event->Tick != FWindow.FRecordTick || !event->Item) continue;
        TQVItem& item = *event->Item;
        switch (item.ItemType()) {
        case itTempo:
            // Tempo changes take effect at once here, without a transition.
            if (const auto* mark = dynamic_cast<const TQVMark*>(&item)) SetTempo(LimitTempo(TempoOfMark(*mark)));
            break;
        case itNote:
            StartNote(*event, true, true);
            break;
        case itEffect:
            StartEffect(item, true);
            break;
        case itExpression:
            if (const auto tempo = TermEvent(*event)) SetTempo(*tempo);
            break;
        case itPedal:
            // Controller 64 is the sustain pedal: 127 presses it and 0 lets it go. A mark on
            // channel 3 goes out with status 0xB3.
            if (const auto* mark = dynamic_cast<const TQVMark*>(&item);
                mark && !IsItemMuted(mark, mark->VoiceCode(), false, false))
                Short(static_cast<uint8_t>(0xB0 | (mark->LayoutChannel & 15)), 64, mark->Value() == 1 ? 127 : 0, -1,
                      0, true);
            break;
        case itPortamento:
            StartPortamento(*event);
            break;
        case itMidiEvent:
            if (const auto* holder = dynamic_cast<const TQVMidiMessageHolder*>(&item)) RawMessage(holder->MidiMessage());
            break;
        default:
            break;
        }
    }
}

} // namespace qv
