// The play thread: the laid-out piece tick by tick in play order, its MIDI
// messages through the window's events, the tempo, fermatas, the metronome,
// the play range, the selection and the loop.
#include "playback/threads/playthreads.h"

#include "layout/columnhelpers.h"
#include "layout/columntiming.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/playmute.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/sound.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/audio/clipplayer.h"
#include "platform/base/clock.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <mutex>

namespace qv {

namespace {

int EntryCount(const TQVPiece* piece) {
    return piece ? std::min<int>(piece->FPlayEntryCount, static_cast<int>(piece->FPlayEntries.size())) : 0;
}

uint8_t DataByte(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 127)); }

int DeviceOf(int16_t word) { return static_cast<int8_t>(word & 0xFF); }

// The metronome's beat in a column: the time signature's beat note with the
// window's switch, else a quarter; never below one tick.
int BeatOf(const TQVColumnLayout& column, bool timeSignatureBeat) {
    const int denominator = column.TimeSignature & 0xFF;
    if (!timeSignatureBeat || column.TimeSignature == 0 || denominator == 0) return 128;
    return std::max(1, 512 / denominator);
}

// The first beat at or after a tick.
int BeatFrom(int tick, int beat) { return (std::max(tick, 0) + beat - 1) / beat * beat; }

// The first event of a column at or after a tick.
size_t FirstEventFrom(const TQVColumnLayout& column, int tick) {
    size_t index = 0;
    while (index < column.Positions.size() && column.Positions[index]->Tick < tick) ++index;
    return index;
}

} // namespace

TQVPlayThread::~TQVPlayThread() { Join(); }

double TQVPlayThread::Tempo() const { return FWindow.FPlayTempo; }

void TQVPlayThread::SetTempo(double tempo) {
    FWindow.FPlayTempo = std::max(tempo, 1.0);
    FWindow.FMsPerTick = 6e6 / FWindow.FPlayTempo / 128 / std::clamp(FWindow.FTempoScale, 10, 1000);
}

const TQVColumnLayout* TQVPlayThread::EntryColumn(int32_t entry) const {
    if (!FPiece || entry < 0 || entry >= EntryCount(FPiece)) return nullptr;
    const int column = FPiece->FPlayEntries[static_cast<size_t>(entry)].Column;
    const auto& records = FPiece->ColumnLayouts();
    const int laidOut = std::min<int>(FPiece->FCalcColumnCount, static_cast<int>(records.size()));
    if (column < 0 || column >= laidOut) return nullptr;
    return records[static_cast<size_t>(column)].get();
}

// --- the run -----------------------------------------------------------------------

void TQVPlayThread::Run() {
    bool playing = false;
    {
        std::lock_guard lock(FWindow.FPlayLock);
        playing = Prepare();
    }
    while (playing) {
        double due = 0;
        {
            std::lock_guard lock(FWindow.FPlayLock);
            if (!FWindow.FPlaying || !Tick()) break;
            FWindow.FNextDue += FWindow.FMsPerTick;
            due = FWindow.FNextDue;
        }
        // Late ticks catch up without waiting.
        if (due > FClock.NowMs()) FClock.SleepUntil(due);
    }
    std::lock_guard lock(FWindow.FPlayLock);
    FWindow.FPlaying = false;
    ReleaseAll();
    FWindow.DoStopPlay();
    PostCursorSnap();
}

bool TQVPlayThread::Prepare() {
    TQVWindow& w = FWindow;
    w.FHeldNotes.clear();
    FTempoStep = 0;
    if (!w.OnPlayShort || !w.OnPlayLong) return false;
    TQVScore* score = w.Score();
    if (!score) return false;
    if (w.Style != TQVWindowStyle::wsRealTime) {
        w.FPlayPiece = w.FCursorPiece;
        w.FPlayMeasure = w.FCursorMeasure;
        w.FPlayTick = w.FCursorTick;
    }
    w.FPlayTick = std::max(w.FPlayTick, 0);
    FPiece = w.FPlayPiece >= 0 && w.FPlayPiece < score->GetPieceCount() ? score->GetPiece(w.FPlayPiece) : nullptr;
    if (!FPiece) return false;
    SetTempo(std::max<int>(FPiece->Tempo(), 1));
    MixerState();
    CatchUp();
    w.FNextDue = FClock.NowMs();
    return true;
}

void TQVPlayThread::MixerState() {
    for (int p = 0; p < FPiece->GetPartCount(); ++p) {
        const TQVPart* part = FPiece->GetPart(p);
        if (!part) continue;
        const uint8_t channel = part->Channel() & 15;
        const int device = DeviceOf(part->PlayDevice());
        if (part->Volume() != 255) Short(static_cast<uint8_t>(0xB0 | channel), 7, DataByte(part->Volume()), device, 0, true);
        if (part->Pan() != 255) Short(static_cast<uint8_t>(0xB0 | channel), 10, DataByte(part->Pan()), device, 0, true);
        for (int v = 0; v < part->GetVoiceCount(); ++v) {
            const TQVVoice* voice = part->GetVoice(v);
            if (!voice || !voice->HasOwnTimbre()) continue;
            const uint8_t own = voice->Channel() != 0xFF ? voice->Channel() & 15 : channel;
            if (voice->Volume() != 255) Short(static_cast<uint8_t>(0xB0 | own), 7, DataByte(voice->Volume()), device, 0, true);
            if (voice->Pan() != 255) Short(static_cast<uint8_t>(0xB0 | own), 10, DataByte(voice->Pan()), device, 0, true);
        }
    }
}

// The state of everything before the start (tempo, programs, pedals, MIDI
// messages, clips still running) is applied without sounding a note; the
// position becomes the first play-order entry of the start column.
void TQVPlayThread::CatchUp() {
    TQVWindow& w = FWindow;
    const int startColumn = w.FPlayMeasure;
    const int startTick = w.FPlayTick;
    const int count = EntryCount(FPiece);
    int found = count;
    for (int i = 0; i < count; ++i) {
        const TQVPlayEntry& entry = FPiece->FPlayEntries[static_cast<size_t>(i)];
        EnterEntry(i);
        if (const TQVColumnLayout* column = EntryColumn(i))
            for (const auto& event : column->Positions) {
                if (!event->Item) continue;
                if (entry.Column < startColumn || (entry.Column == startColumn && event->Tick < startTick))
                    ApplyState(*event, entry.Column, startColumn, startTick);
            }
        if (entry.Column == startColumn) {
            found = i;
            break;
        }
    }
    w.FPlayMeasure = found;
    FLoopEntry = found;
    const TQVColumnLayout* column = EntryColumn(found);
    FEvent = column ? FirstEventFrom(*column, startTick) : 0;
    FMetronomeNext = column ? BeatFrom(startTick, BeatOf(*column, w.FMetronomeSize)) : 0;
    FFermata = false;
    FFermataCounter = 0;
    w.FShownTick = startTick;
}

void TQVPlayThread::ApplyState(const TQVPositionEntry& event, int column, int startColumn, int startTick) {
    TQVItem& item = *event.Item;
    switch (item.ItemType()) {
    case itTempo:
        if (const auto* mark = dynamic_cast<const TQVMark*>(&item)) SetTempo(LimitTempo(TempoOfMark(*mark)));
        break;
    case itExpression:
    case itUserSymbol:
        if (const auto tempo = TermEvent(event)) SetTempo(*tempo);
        break;
    case itPedal:
        if (const auto* mark = dynamic_cast<const TQVMark*>(&item); mark && !IsItemMuted(mark, mark->VoiceCode(), false, false))
            Short(static_cast<uint8_t>(0xB0 | (mark->LayoutChannel & 15)), 64, mark->Value() == 1 ? 127 : 0, -1, 0, true);
        break;
    case itMidiEvent:
        if (const auto* holder = dynamic_cast<const TQVMidiMessageHolder*>(&item)) RawMessage(holder->MidiMessage());
        break;
    case itSound:
        if (auto* sound = dynamic_cast<TQVSound*>(&item)) {
            // A clip that began before the start plays on from where it is.
            const double offset = (FWindow.GetTimeAt(FWindow.FPlayPiece, startColumn, startTick) -
                                   FWindow.GetTimeAt(FWindow.FPlayPiece, column, event.Tick)) /
                                  1000;
            StartSound(*sound, offset);
        }
        break;
    default:
        break;
    }
}

void TQVPlayThread::StartSound(TQVSound& sound, double fromSeconds) {
    if (!FClips || fromSeconds < 0) return;
    sound.PrepareOutput();
    if (!sound.Input() || fromSeconds >= sound.GetDuration()) return;
    FClips->StartClip(&sound, sound.Input()->Clip(), fromSeconds, sound.Volume() / 100.0);
    auto& list = FWindow.FHeldNotes;
    if (std::none_of(list.begin(), list.end(), [&](const auto& held) { return held.Item == &sound; }))
        list.push_back({itSound, 0, 0, -1, 0, 0, &sound});
}

// --- one tick ------------------------------------------------------------------------

bool TQVPlayThread::Tick() {
    if (!ResolveEntry()) return false;
    TQVWindow& w = FWindow;
    const TQVPlayEntry& entry = FPiece->FPlayEntries[static_cast<size_t>(w.FPlayMeasure)];
    const TQVColumnLayout& column = *EntryColumn(w.FPlayMeasure);
    const int tick = w.FPlayTick;

    // The metronome: one click at each beat, the first beat of the measure
    // with its own key and velocity.
    if (tick >= FMetronomeNext) {
        if (w.FPlayMetronome) {
            const bool first = FMetronomeNext == 0;
            const uint8_t channel = first ? w.FFirstChannel : w.FOtherChannel;
            const uint8_t key = (channel & 15) == 9 ? (first ? w.FFirstNote : w.FOtherNote) : 60;
            Click(channel, key, first ? w.FFirstVelocity : w.FOtherVelocity);
        }
        const int beat = BeatOf(column, w.FMetronomeSize);
        while (FMetronomeNext <= tick) FMetronomeNext += beat;
    }

    int shown = column.Positions.empty() ? tick : w.FShownTick;
    while (FEvent < column.Positions.size()) {
        const TQVPositionEntry& event = *column.Positions[FEvent];
        if (event.Tick > tick) break;
        ++FEvent;
        if (event.Tick < entry.Playback1 || !event.Item) continue;
        HandleEvent(event, shown);
    }
    Sweep();

    // A fermata holds the position; the entry ends at its last tick.
    if (FFermata && FFermataCounter > 0) {
        --FFermataCounter;
    } else {
        FFermata = false;
        const int end = entry.Playback2 != 0 ? entry.Playback2 : std::max<int>(column.Length, 1);
        if (tick >= end - 1) {
            FMetronomeNext -= end;
            w.FPlayTick = 0;
            FEvent = 0;
            ++w.FPlayMeasure;
        } else {
            w.FPlayTick = tick + 1;
        }
    }
    w.FShownTick = shown;
    return true;
}

// The entry to play the tick in: the next piece or the loop's start past the
// end, the loop's start at the end of the range or the selection; false
// when playback ends.
bool TQVPlayThread::ResolveEntry() {
    TQVWindow& w = FWindow;
    TQVScore* score = w.Score();
    if (!score) return false;
    // Each turn moves the position once; the next turn plays it.
    for (int turn = 0; turn < 3; ++turn) {
        if (w.FPlayMeasure < 0 || w.FPlayMeasure >= EntryCount(FPiece)) {
            if (score->ViewStyle() == TQVViewStyle::vsComposition && NextPiece()) {
                SetTempo(std::max<int>(FPiece->Tempo(), 1));
                FLoopEntry = 0;
                Restart(0, 0);
                continue;
            }
            if (!w.FPlayRepeat) return false;
            // The loop without a range starts the score again; an empty
            // play order ends it.
            const TQVPiece* first = score->GetPieceCount() > 0 ? score->GetPiece(0) : nullptr;
            if (EntryCount(first) == 0) return false;
            w.FPlayPiece = 0;
            FPiece = first;
            SetTempo(std::max<int>(FPiece->Tempo(), 1));
            FLoopEntry = 0;
            Restart(0, 0);
            continue;
        }
        const TQVPlayEntry& entry = FPiece->FPlayEntries[static_cast<size_t>(w.FPlayMeasure)];
        const TQVColumnLayout* column = EntryColumn(w.FPlayMeasure);
        if (!column) return false;
        EnterEntry(w.FPlayMeasure);

        // The play range and a selection of several items end playback at
        // their (exclusive) end tick, or with the loop start it again.
        const TQVPlayRange& range = w.FPlayRange;
        const bool rangeSet = range.FromMeasure != range.ToMeasure || range.FromTick != range.ToTick;
        if (rangeSet && w.FPlayPiece == w.FPlayRangePiece &&
            (entry.Column > range.ToMeasure || (entry.Column == range.ToMeasure && w.FPlayTick >= range.ToTick))) {
            if (!w.FPlayRepeat) return false;
            Restart(FLoopEntry, range.FromTick);
            continue;
        }
        if (!rangeSet && w.FSelCount > 1 &&
            (w.FPlayPiece != w.FSelFirst.Piece || entry.Column > w.FSelLast.Measure ||
             (entry.Column == w.FSelLast.Measure && w.FPlayTick >= w.FSelLast.Tick))) {
            if (!w.FPlayRepeat) return false;
            Restart(FLoopEntry, w.FSelFirst.Tick);
            continue;
        }
        if (w.FPlayTick < entry.Playback1) w.FPlayTick = entry.Playback1;
        return true;
    }
    return false;
}

bool TQVPlayThread::NextPiece() {
    if (FPiece->Separate()) return false;
    TQVScore* score = FWindow.Score();
    for (int p = FWindow.FPlayPiece + 1; p < score->GetPieceCount(); ++p) {
        const TQVPiece* piece = score->GetPiece(p);
        if (!piece || piece->Separate() || EntryCount(piece) == 0) continue;
        FWindow.FPlayPiece = p;
        FPiece = piece;
        return true;
    }
    return false;
}

// The tempo the play order gives the entry where a jump leads is taken once
// on entering it (the tempo marks inside the entry then hold); the piece's
// first entry starts at the piece's tempo.
void TQVPlayThread::EnterEntry(int32_t index) {
    if (FPiece == FTempoPiece && index == FTempoEntry) return;
    FTempoPiece = FPiece;
    FTempoEntry = index;
    const TQVPlayEntry& entry = FPiece->FPlayEntries[static_cast<size_t>(index)];
    if (index > 0 && entry.Tempo != 0) SetTempo(entry.Tempo);
}

void TQVPlayThread::Restart(int32_t entry, int tick) {
    FTempoEntry = -1;
    FWindow.FPlayMeasure = entry;
    FWindow.FPlayTick = std::max(tick, 0);
    const TQVColumnLayout* column = EntryColumn(entry);
    FEvent = column ? FirstEventFrom(*column, FWindow.FPlayTick) : 0;
    FMetronomeNext = column ? BeatFrom(FWindow.FPlayTick, BeatOf(*column, FWindow.FMetronomeSize)) : 0;
    FFermata = false;
    FFermataCounter = 0;
}

void TQVPlayThread::HandleEvent(const TQVPositionEntry& event, int& shown) {
    TQVItem& item = *event.Item;
    const int tick = FWindow.FPlayTick;
    switch (item.ItemType()) {
    case itNote:
        if (StartNote(event, true, false)) shown = tick;
        break;
    case itEffect:
        StartEffect(item, false);
        break;
    case itRest:
        // The lyrics sung before the rest end.
        EndLyricsUpTo(item, item.Data().U8(RestRec::VoiceCode), static_cast<int>(item.Data().U16(RestRec::Position)) - 1);
        shown = tick;
        break;
    case itLyric:
        HighlightLyric(item);
        break;
    case itTempo:
        if (const auto* mark = dynamic_cast<const TQVMark*>(&item)) ChangeTempo(item, LimitTempo(TempoOfMark(*mark)));
        shown = tick;
        break;
    case itExpression:
    case itUserSymbol:
        if (const auto tempo = TermEvent(event)) ChangeTempo(item, *tempo);
        shown = tick;
        break;
    case itFermata:
        if (!FFermata) {
            FFermata = true;
            FFermataCounter = event.Value;
        } else {
            FFermataCounter = std::max<int>(FFermataCounter, event.Value);
        }
        break;
    case itPedal:
        if (const auto* mark = dynamic_cast<const TQVMark*>(&item); mark && !IsItemMuted(mark, mark->VoiceCode(), false, false))
            Short(static_cast<uint8_t>(0xB0 | (mark->LayoutChannel & 15)), 64, mark->Value() == 1 ? 127 : 0, -1, 0, true);
        break;
    case itPortamento:
        StartPortamento(event);
        break;
    case itMidiEvent:
        if (const auto* holder = dynamic_cast<const TQVMidiMessageHolder*>(&item)) RawMessage(holder->MidiMessage());
        break;
    case itSound:
        if (auto* sound = dynamic_cast<TQVSound*>(&item)) StartSound(*sound, 0);
        break;
    default:
        break;
    }
}

} // namespace qv
