// What the play and record threads share: the thread, the MIDI output, the
// programs per channel, notes and their note-offs, the sounding list, the
// metronome click; and the factory the windows make their threads with.
#include "playback/threads/playthreads.h"

#include "layout/columnhelpers.h"
#include "model/bend.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/note.h"
#include "model/playmute.h"
#include "model/sound.h"
#include "model/tempoaction.h"
#include "platform/audio/clipplayer.h"
#include "platform/base/clock.h"
#include "scorewindow/window.h"

#include <QMetaObject>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace qv {

namespace {

// Both markers lie outside what is stored in their tables as a sent program: RawMessage keeps only
// 0 to 127, so -1 there means that no raw program change has gone out on the channel.
constexpr uint32_t NoProgram = 0xFFFFFFFF;
constexpr int32_t NoRawProgram = -1;
// The bit of FPlayFlags that lets a note take over a sounding note of the same key in StartNote
// instead of striking it again.
constexpr uint8_t TiedContinuation = 0x80;

// A MIDI data byte must keep its top bit clear, or it reads as a status byte. So 200 is sent as
// 127 and -5 as 0.
uint8_t DataByte(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 127)); }

// The row of a play-attribute device word (device in the low byte): 0xFF,
// no row of its own, is the first row (-1).
int DeviceOf(uint16_t word) { return static_cast<int8_t>(word & 0xFF); }

// The ramp of a text's or user symbol's own tempo change, in counter units
// (8 to a tick); 0 for every other item.
int RecordTempoTransition(const TQVItem& item) {
    // Sweep uses up 8 units a call, so a Ramp of 2 gives 16 units and two steps. A negative Ramp
    // counts as none, and the tempo then changes at once.
    const auto tempo = TempoActionOf(&item);
    return tempo ? std::max(tempo->Ramp, 0) * 8 : 0;
}

} // namespace

// --- the thread ----------------------------------------------------------------------

TQVSequencer::TQVSequencer(TQVWindow& window, const TQVThreadServices& services)
    : FWindow(window),
      FClock(services.Clock ? *services.Clock : SystemClock()),
      FClips(services.Clips),
      FTempoTransition(services.TempoTransition ? services.TempoTransition : RecordTempoTransition) {
    // With the markers in place the first note on each channel sends its program, whatever it is.
    FLastProgram.fill(NoProgram);
    FRawProgram.fill(NoRawProgram);
}

// By the time this destructor runs the derived part is gone, and a Run still going would use
// destroyed members. That is why the join belongs in the concrete class.
TQVSequencer::~TQVSequencer() {
    // The concrete thread joins in its own destructor; this is the last guard.
    if (FThread.joinable()) FThread.join();
}

// An object runs once: FStarted is not cleared when Run ends, so a second call does nothing.
// FFinished turns true only after Run has returned, its closing work included.
void TQVSequencer::Start() {
    if (FStarted) return;
    FStarted = true;
    FThread = std::thread([this] {
        RaisePriority();
        Run();
        FFinished = true;
    });
}

// May be repeated, and may come before Start, since the thread is then not joinable. The caller
// must not hold FPlayLock: the play thread takes that lock for each tick and once more to finish,
// so both would wait forever.
void TQVSequencer::Join() {
    if (FThread.joinable()) FThread.join();
}

// Acts on the calling thread, so it has to run inside the new thread, before Run. With a clock
// handed in through the services the priority stays as it is.
void TQVSequencer::RaisePriority() {
    if (&FClock != &SystemClock()) return;
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    // Refused without the right to it: the thread keeps its normal priority.
    (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// Called from the sequencer thread, while the cursor belongs to the window's thread; the queued
// call moves the work to that thread's event loop. The lambda captures the window and not this
// object, which may be gone when it runs. FDestroying is tested again there because the window can
// begin to close in between.
void TQVSequencer::PostCursorSnap() {
    if (FWindow.FDestroying) return;
    TQVWindow* window = &FWindow;
    QMetaObject::invokeMethod(
        window,
        [window] {
            if (!window->FDestroying) window->SnapCursorTick();
        },
        Qt::QueuedConnection);
}

// --- output --------------------------------------------------------------------------

void TQVSequencer::Short(uint8_t status, uint8_t data1, uint8_t data2, int device, int instrument, bool show) {
    // The play thread gets here with FPlayLock held, so a slow handler delays the next tick and
    // everyone who waits for the lock.
    if (FWindow.OnPlayShort)
        FWindow.OnPlayShort(static_cast<TQVScoreView*>(&FWindow), status, data1, data2, device, instrument, show);
}

void TQVSequencer::Long(const std::vector<uint8_t>& bytes) {
    if (!bytes.empty() && FWindow.OnPlayLong)
        FWindow.OnPlayLong(static_cast<TQVScoreView*>(&FWindow), bytes.data(), static_cast<int>(bytes.size()), -1,
                           0);
}

// The word packs a program change with an optional bank: bits 0 to 6 are the program, bits 8 to 14
// the low bank byte, sent if bit 15 is set, and bits 16 to 22 the high one, sent if bit 23 is set.
// So 0x81820A sends controller 0 with 1, controller 32 with 2, then program 10. The bank goes
// first because it takes effect with the program change that follows. With rawTest, a program set
// by a raw message stays in force.
void TQVSequencer::SendProgram(uint8_t channel, uint32_t word, int device, int instrument, bool rawTest) {
    channel &= 15;
    if (word == FLastProgram[channel] || (rawTest && FRawProgram[channel] != NoRawProgram)) return;
    const auto cc = static_cast<uint8_t>(0xB0 | channel);
    if (word & 0x800000) Short(cc, 0, (word >> 16) & 0x7F, device, instrument, true);
    if (word & 0x8000) Short(cc, 32, (word >> 8) & 0x7F, device, instrument, true);
    Short(static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(word & 0x7F), 0, device, instrument, true);
    FLastProgram[channel] = word;
}

// Whatever the bytes are, they go out unchanged; only a message that begins with a program change
// is remembered. C3 05 stores 5 for channel 3, and from then on StartNote sends no program of its
// own there until ResetProgram.
void TQVSequencer::RawMessage(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    Long(bytes);
    if (bytes.size() >= 2 && bytes[0] >= 0xC0 && bytes[0] <= 0xCF) FRawProgram[bytes[0] & 15] = bytes[1] & 0x7F;
}

// Forgets both records, so the next note on the channel sends its program again even if the word
// is the same as before.
void TQVSequencer::ResetProgram(uint8_t channel) {
    FRawProgram[channel & 15] = NoRawProgram;
    FLastProgram[channel & 15] = NoProgram;
}

// Only a tempo entry returns a value; the other two kinds do their work here and return nothing.
// The caller decides how the tempo is applied: CatchUp's path sets it at once, HandleEvent passes
// it to ChangeTempo, which may ramp.
std::optional<double> TQVSequencer::TermEvent(const TQVPositionEntry& event) {
    if (event.Kind == PositionKind::MidiMessage) {
        if (const auto* holder = dynamic_cast<const TQVMidiMessageHolder*>(event.Item)) RawMessage(holder->MidiMessage());
    } else if (event.Kind == PositionKind::TermAction) {
        ResetProgram(event.Extra);
    } else if (event.Kind == PositionKind::Tempo) {
        // The value is stored 100 too high, which leaves room for negative changes. With Extra set
        // it is relative: 90 at tempo 120 gives 110. Without Extra, 220 means tempo 120. The
        // result is never below 1.
        const int value = static_cast<int16_t>(event.Value);
        return std::max(event.Extra != 0 ? Tempo() + value - 100 : value - 100.0, 1.0);
    }
    return std::nullopt;
}

// --- notes ---------------------------------------------------------------------------

bool TQVSequencer::StartNote(const TQVPositionEntry& entry, bool testSoundMode, bool firstRow) {
    // Returns true only when the note has joined the sounding list, whether struck or tied on;
    // HandleEvent moves the shown position on that answer.
    auto* note = dynamic_cast<TQVNote*>(entry.Item);
    if (!note) return false;
    const uint8_t mode = note->Data().U8(NoteRec::HeadStyle);
    if (entry.Value == 0 || (testSoundMode && (mode == 2 || mode == 4))) return false;
    if (IsItemMuted(note, note->VoiceCode(), true, true)) return false;
    const uint8_t channel = note->PlayChannel & 15;
    const int key = note->GetPlayKey() + FWindow.GetChannelTone(channel);
    // A key the transposition moves off the keyboard is not sent.
    if (key < 0 || key > 127) return false;
    const int device = firstRow ? -1 : DeviceOf(note->PlayDevice);
    const int instrument = firstRow ? 0 : note->PlayProgram;
    const bool tied = note->FPlayFlags & TiedContinuation;
    auto& list = FWindow.FHeldNotes;
    bool continues = false;
    for (size_t i = list.size(); i-- > 0;) {
        // A copy, because the entry is erased before its fields are needed for the note-off.
        const TQVScoreView::THeldNote held = list[i];
        // The same key on another device is a separate sound and is left alone. One match is
        // enough, as each start removes the old entry before adding its own.
        if (held.Type != itNote || held.Channel != channel || held.Key != key || held.Device != device) continue;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        if (auto* old = dynamic_cast<TQVNote*>(held.Item)) old->FSounding = false;
        FWindow.FPlayRepaint = true;
        if (tied)
            continues = true;
        else
            Short(static_cast<uint8_t>(0x80 | channel), held.Key, 0, held.Device, held.Instrument, true);
        break;
    }
    // A tied continuation whose first note does not sound starts anew.
    if (!continues) {
        // The program must precede the note-on, or the note would start with the previous sound.
        SendProgram(channel, note->PlayProgram, device, instrument, true);
        Short(static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), DataByte(note->GetVelocity()), device,
              instrument, true);
    }
    // Value becomes the count that Sweep runs down. With 3, the sweeps of this tick and the next
    // two count to 0, and the one after sends the note-off. A tied note brings its own count,
    // which replaces that of the note it continues.
    list.push_back({itNote, channel, static_cast<uint8_t>(key), device, instrument, entry.Value, note});
    note->FSounding = true;
    FWindow.FPlayRepaint = true;
    return true;
}

// An effect sounds as a note of its own but follows the mute state of the note that owns it. It
// always strikes anew: a held note or effect on the same channel and key is ended first, on the
// device it was started on.
void TQVSequencer::StartEffect(TQVItem& item, bool firstRow) {
    auto* effect = dynamic_cast<TQVEffect*>(&item);
    if (!effect) return;
    const auto* note = dynamic_cast<const TQVNote*>(effect->Owner());
    if (note && IsItemMuted(note, note->VoiceCode(), false, true)) return;
    const uint8_t channel = effect->PlayChannel & 15;
    const int key = effect->PlayKey + FWindow.GetChannelTone(channel);
    if (key < 0 || key > 127) return;
    const int device = firstRow ? -1 : DeviceOf(effect->PlayDevice);
    const int instrument = firstRow ? 0 : effect->PlayProgram;
    auto& list = FWindow.FHeldNotes;
    for (size_t i = list.size(); i-- > 0;) {
        const TQVScoreView::THeldNote held = list[i];
        if ((held.Type != itNote && held.Type != itEffect) || held.Channel != channel || held.Key != key) continue;
        Short(static_cast<uint8_t>(0x80 | channel), held.Key, 0, held.Device, held.Instrument, true);
        if (auto* old = dynamic_cast<TQVNote*>(held.Item)) old->FSounding = false;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    // Without rawTest the effect gets its own program even where a raw message has set one.
    SendProgram(channel, effect->PlayProgram, device, instrument, false);
    Short(static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), DataByte(effect->GetVelocity()), device,
          instrument, true);
    // A length of 0 or less is released by the next Sweep.
    const int length = std::max<int>(effect->Data().I16(EffectRec::Length), 0);
    list.push_back({itEffect, channel, static_cast<uint8_t>(key), device, instrument, length, effect});
}

// Switches portamento on for the channel (controller 65). The list entry carries the length, and
// Sweep or ReleaseAll switches it off again.
void TQVSequencer::StartPortamento(const TQVPositionEntry& entry) {
    auto* mark = dynamic_cast<TQVMark*>(entry.Item);
    if (!mark || entry.Value == 0 || IsItemMuted(mark, mark->VoiceCode(), false, false)) return;
    const uint8_t channel = mark->LayoutChannel & 15;
    Short(static_cast<uint8_t>(0xB0 | channel), 65, 127, -1, 0, true);
    FWindow.FHeldNotes.push_back({itPortamento, channel, 0, -1, 0, entry.Value, mark});
}

void TQVSequencer::ChangeTempo(TQVItem& item, double target) {
    target = std::max(target, 1.0);
    const int length = FTempoTransition ? FTempoTransition(item) : 0;
    // Without a ramp nothing enters the list and the tempo holds from this tick.
    if (length <= 0) {
        SetTempo(target);
        return;
    }
    // A step a tick from this tick's sweep on; the last lands on the target.
    FTempoStep = (target - Tempo()) / length * 8;
    FTempoTarget = target;
    // An item that comes round again while its ramp still runs, as in a short loop, must not step
    // twice a tick, so its old entry goes.
    auto& list = FWindow.FHeldNotes;
    const auto same = std::find_if(list.begin(), list.end(), [&](const auto& held) { return held.Item == &item; });
    if (same != list.end()) list.erase(same);
    list.push_back({item.ItemType(), 0, 0, -1, 0, length, &item});
}

// Ages the list by one tick. The play thread calls it after the tick's events, so whatever has
// just started is counted in the same tick. Lyrics and clips have no count here and are passed
// over.
void TQVSequencer::Sweep() {
    auto& list = FWindow.FHeldNotes;
    // The notes that ended take their lyrics' highlight after the walk.
    std::vector<const TQVNote*> ended;
    // Walking from the end lets an entry be erased without moving those still to visit.
    // EndLyricsUpTo erases from this same list, so calling it inside the loop would upset the
    // index.
    for (size_t i = list.size(); i-- > 0;) {
        TQVScoreView::THeldNote& held = list[i];
        TQVItem* item = held.Item;
        switch (held.Type) {
        case itNote: {
            auto* note = dynamic_cast<TQVNote*>(item);
            // Muting is tested every tick, so a note muted while it sounds is released at once,
            // whatever is left of its length.
            const bool muted = note && IsItemMuted(note, note->VoiceCode(), false, true);
            if (held.Remaining > 0 && !muted) {
                --held.Remaining;
                break;
            }
            // Copied first, since held refers into the vector and is no longer valid for this
            // entry after the erase.
            const TQVScoreView::THeldNote off = held;
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            Short(static_cast<uint8_t>(0x80 | off.Channel), off.Key, 0, off.Device, off.Instrument, true);
            if (note) {
                note->FSounding = false;
                FWindow.FPlayRepaint = true;
                ended.push_back(note);
            }
            break;
        }
        case itEffect: {
            const auto* note = item ? dynamic_cast<const TQVNote*>(item->Owner()) : nullptr;
            const bool muted = note && IsItemMuted(note, note->VoiceCode(), false, true);
            if (held.Remaining > 0 && !muted) {
                --held.Remaining;
                break;
            }
            Short(static_cast<uint8_t>(0x80 | held.Channel), held.Key, 0, held.Device, held.Instrument, true);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
        case itPortamento: {
            const auto* mark = dynamic_cast<const TQVMark*>(item);
            const bool muted = mark && IsItemMuted(mark, mark->VoiceCode(), false, true);
            if (held.Remaining > 0 && !muted) {
                --held.Remaining;
                break;
            }
            Short(static_cast<uint8_t>(0xB0 | held.Channel), 65, 0, -1, 0, true);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
        case itTempo:
        case itExpression:
        case itUserSymbol: {
            // A text term follows no mute switch.
            const auto* mark = held.Type == itExpression ? nullptr : dynamic_cast<const TQVMark*>(item);
            const bool muted = mark && IsItemMuted(mark, mark->VoiceCode(), false, true);
            // Less than a whole step left ends the ramp: 12 units give one step, then the landing
            // on the target. A muted mark ends where the tempo has got to, without the jump.
            if (held.Remaining < 8 || muted) {
                if (!muted && FTempoStep != 0) SetTempo(FTempoTarget);
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                FTempoStep = 0;
                break;
            }
            SetTempo(Tempo() + FTempoStep);
            held.Remaining -= 8;
            break;
        }
        default:
            break;
        }
    }
    for (const TQVNote* note : ended) EndLyricsUpTo(*note, note->VoiceCode(), note->Position());
}

// Ends all that sounds, whatever its remaining count, and leaves list, click and ramp empty. Run
// calls it under FPlayLock before it stops the window's playback.
void TQVSequencer::ReleaseAll() {
    auto& list = FWindow.FHeldNotes;
    for (size_t i = list.size(); i-- > 0;) {
        const TQVScoreView::THeldNote& held = list[i];
        switch (held.Type) {
        case itNote:
            if (auto* note = dynamic_cast<TQVNote*>(held.Item)) note->FSounding = false;
            [[fallthrough]];
        case itEffect:
            Short(static_cast<uint8_t>(0x80 | held.Channel), held.Key, 0, held.Device, held.Instrument, true);
            break;
        case itPortamento:
            Short(static_cast<uint8_t>(0xB0 | held.Channel), 65, 0, -1, 0, true);
            break;
        case itSound:
            if (FClips) {
                // An exception that left here would skip the note-offs still to come and, leaving
                // the thread's function, end the program.
                try {
                    FClips->StopClip(held.Item);
                } catch (...) {
                    // A failing audio output does not keep playback from ending.
                }
            }
            break;
        default:
            break;
        }
    }
    // Lyrics and tempo ramps have nothing to switch off, so dropping them is enough.
    list.clear();
    EndClick();
    FTempoStep = 0;
    FWindow.FPlayRepaint = true;
}

// One click sounds at a time and lasts until the next click or ReleaseAll. It is kept outside the
// sounding list, so neither Sweep nor a note on the same key ends it.
void TQVSequencer::Click(uint8_t channel, uint8_t key, uint8_t velocity) {
    EndClick();
    Short(static_cast<uint8_t>(0x90 | (channel & 15)), key & 0x7F, velocity & 0x7F, -1, 0, false);
    FClicking = true;
    FClickChannel = channel & 15;
    FClickKey = key & 0x7F;
}

// Does nothing when no click is on, so ReleaseAll can call it whether or not the metronome ran.
void TQVSequencer::EndClick() {
    if (!FClicking) return;
    FClicking = false;
    Short(static_cast<uint8_t>(0x80 | FClickChannel), FClickKey, 0, -1, 0, false);
}

// --- lyrics --------------------------------------------------------------------------

namespace {

// The part and measure of a measure item, and its place (measure index, tick).
struct TItemPlace {
    const TQVPart* Part = nullptr;
    int Measure = -1;
};

// An item outside any measure gives a null part, which EndLyricsUpTo takes as nothing to do.
TItemPlace PlaceOf(const TQVItem& item) {
    const TQVMeasure* measure = item.GetMeasure();
    if (!measure) return {};
    return {measure->Part(), measure->Index()};
}

} // namespace

// One syllable is lit for each part, voice and verse: a new one removes its predecessor, while
// other verses stay lit beside it. The count of 0 has no effect, because Sweep passes lyrics over.
void TQVSequencer::HighlightLyric(TQVItem& lyric) {
    const TItemPlace place = PlaceOf(lyric);
    const uint8_t code = lyric.Data().U8(LyricRec::VoiceCode);
    const uint8_t verse = lyric.Data().U8(LyricRec::Verse);
    auto& list = FWindow.FHeldNotes;
    for (size_t i = list.size(); i-- > 0;) {
        const TQVItem* held = list[i].Item;
        if (list[i].Type != itLyric || !held) continue;
        if (PlaceOf(*held).Part == place.Part && held->Data().U8(LyricRec::VoiceCode) == code &&
            held->Data().U8(LyricRec::Verse) == verse)
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
    list.push_back({itLyric, 0, 0, -1, 0, 0, &lyric});
    FWindow.FPlayRepaint = true;
}

// Lyrics of earlier measures end whatever their position, those of the same measure up to and
// including tick. For a rest at 96 HandleEvent passes 95, so a syllable at 96 stays lit; a rest at
// 0 passes -1, which ends only those of earlier measures.
void TQVSequencer::EndLyricsUpTo(const TQVItem& item, uint8_t voiceCode, int tick) {
    const TItemPlace place = PlaceOf(item);
    if (!place.Part) return;
    auto& list = FWindow.FHeldNotes;
    for (size_t i = list.size(); i-- > 0;) {
        const TQVItem* held = list[i].Item;
        if (list[i].Type != itLyric || !held) continue;
        const TItemPlace at = PlaceOf(*held);
        if (at.Part != place.Part || held->Data().U8(LyricRec::VoiceCode) != voiceCode) continue;
        if (at.Measure < place.Measure ||
            (at.Measure == place.Measure && held->Data().U16(LyricRec::Position) <= tick)) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            FWindow.FPlayRepaint = true;
        }
    }
}

// --- the factory ---------------------------------------------------------------------

void InstallPlaybackThreads(TQVClock* clock, TQVClipPlayer* clips) {
    // The factory keeps a copy of this struct but not of what it points to, so clock and clips
    // must outlive the threads it makes. A null clock means the system clock, null clips mean that
    // sounds are not played, and the tempo ramp is left to the default.
    TQVThreadServices services;
    services.Clock = clock;
    services.Clips = clips;
    SetSequencerFactory([services](TQVSequencerKind kind, TQVScoreView& view) -> std::unique_ptr<TQVSequencerThread> {
        // The threads work on the window's own play state, so any other view gets no thread and
        // the caller must expect null.
        auto* window = dynamic_cast<TQVWindow*>(&view);
        if (!window) return nullptr;
        if (kind == TQVSequencerKind::skPlay) return std::make_unique<TQVPlayThread>(*window, services);
        return std::make_unique<TQVRecordThread>(*window, services);
    });
}

} // namespace qv
