#include "interchange/midi/midiwriter.h"

#include "layout/columnhelpers.h"
#include "layout/columntiming.h"
#include "model/bend.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/playmute.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

namespace {

constexpr size_t ConductorTrack = 0; // the channels' tracks follow at 1..16
constexpr size_t TrackCount = 17;
constexpr uint64_t FileTicksPerTick = 3; // 384 to a quarter note against the model's 128
constexpr uint16_t Division = 384;
constexpr uint64_t MaxWrittenDelta = 0x0FFFFFFF;   // what 4 bytes of variable-length quantity hold
constexpr int64_t MaxMicroseconds = 0xFFFFFF; // the tempo event's 3 bytes
constexpr uint32_t NoProgram = 0xFFFFFFFF;
constexpr int64_t Never = std::numeric_limits<int64_t>::max();

// Bits of a note's play flags and a lyric's flags.
constexpr uint8_t TiedContinuation = 0x80;
constexpr uint8_t LyricNewLine = 0x02;

enum class TSoundKind : uint8_t { Note, Effect, Portamento, Lyric };

// An item of the sounding list: a note or effect item until its note-off,
// a portamento mark until its release, a lyric until the sweep writes it.
struct TSounding {
    TSoundKind Kind = TSoundKind::Note;
    const TQVItem* Item = nullptr;
    uint8_t Channel = 0;
    uint8_t Key = 0;
    int64_t Counter = 0;
};

void PutVlq(std::vector<uint8_t>& bytes, uint32_t value) {
    uint8_t groups[4];
    int count = 0;
    groups[count++] = value & 0x7F;
    while ((value >>= 7) != 0 && count < 4) groups[count++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
    while (count > 0) bytes.push_back(groups[--count]);
}

void PutU32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void PutU16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value));
}

void PutTag(std::vector<uint8_t>& bytes, const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); }

// A text as the file holds it: in the ANSI code page when every character
// has a place there, else in UTF-8.
std::string FileText(const std::string& utf8) {
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return utf8;
    std::string ansi = Utf8ToAnsi(utf8);
    return AnsiToUtf8(ansi) == utf8 ? ansi : utf8;
}

uint8_t ChannelOf(int channel) { return static_cast<uint8_t>(channel >= 0 && channel <= 15 ? channel : 0); }
uint8_t DataByte(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 127)); }
// A note-on of velocity 0 would end the note in every reader.
uint8_t Velocity(int value) { return static_cast<uint8_t>(std::clamp(value, 1, 127)); }

class TMidiExport {
public:
    explicit TMidiExport(TQVScore& score) : FScore(score) {}

    void Write(TQVStream& stream);

private:
    TQVScore& FScore;
    std::array<std::vector<uint8_t>, TrackCount> FTracks;
    std::array<uint64_t, TrackCount> FLastTime{};
    uint64_t FTime = 0; // model ticks from the file's start
    std::vector<TSounding> FSounding;
    std::array<uint32_t, 16> FLastProgram{};
    std::array<uint32_t, 16> FRawProgram{};
    double FTempo = 120;
    int64_t FLastTempoWritten = -1;
    uint16_t FTimeSignature = 0;
    bool FFermataPending = false;
    int64_t FFermataCounter = 0;
    bool FLyricWritten = false;
    // The next syllable of each lyric of the piece (same part, voice and verse).
    std::unordered_map<const TQVLyric*, const TQVLyric*> FNextSyllable;

    // --- events ---
    void Delta(size_t track);
    void Event(size_t track, std::initializer_list<uint8_t> bytes);
    void Meta(size_t track, uint8_t type, const std::string& text);
    void Controller(uint8_t channel, uint8_t controller, uint8_t value);
    void NoteOff(uint8_t channel, uint8_t key) { Event(1 + channel, {static_cast<uint8_t>(0x80 | channel), key, 0}); }
    void TempoEvent(bool always);
    void TimeSignatureEvent();
    void Program(uint8_t channel, uint32_t word, bool rawTest);
    void RawMessage(const std::vector<uint8_t>& message);

    // --- pieces ---
    void Piece(const TQVPiece& piece);
    void MixerState(const TQVPiece& piece);
    void LinkSyllables(const TQVPiece& piece);
    void Walk(const TQVPiece& piece);
    void Handle(const TQVPositionEntry& entry);
    void HandleNote(const TQVPositionEntry& entry, const TQVNote& note);
    void HandleEffect(const TQVEffect& effect);
    void SetTempo(int64_t tempo);
    void Sweep();
    void WriteLyric(const TQVLyric& lyric);
    int64_t NextRelease() const;
    void CountDown(int64_t ticks);
    std::vector<uint8_t> Assemble() const;
};

// --- events -----------------------------------------------------------------------

void TMidiExport::Delta(size_t track) {
    const uint64_t now = FTime * FileTicksPerTick;
    const uint64_t delta = now - FLastTime[track];
    if (delta > MaxWrittenDelta) throw EQVError("The score is too long for a MIDI file");
    PutVlq(FTracks[track], static_cast<uint32_t>(delta));
    FLastTime[track] = now;
}

void TMidiExport::Event(size_t track, std::initializer_list<uint8_t> bytes) {
    Delta(track);
    FTracks[track].insert(FTracks[track].end(), bytes);
}

void TMidiExport::Meta(size_t track, uint8_t type, const std::string& text) {
    const std::string bytes = FileText(text);
    const size_t length = std::min<size_t>(bytes.size(), MaxWrittenDelta);
    Delta(track);
    std::vector<uint8_t>& out = FTracks[track];
    out.push_back(0xFF);
    out.push_back(type);
    PutVlq(out, static_cast<uint32_t>(length));
    out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

void TMidiExport::Controller(uint8_t channel, uint8_t controller, uint8_t value) {
    Event(1 + channel, {static_cast<uint8_t>(0xB0 | channel), controller, value});
}

// A tempo event of the tempo in force; unless always, only when it differs
// from the last one written.
void TMidiExport::TempoEvent(bool always) {
    const double tempo = std::isfinite(FTempo) ? std::max(FTempo, 1.0) : 1.0;
    const int64_t microseconds = std::clamp<int64_t>(std::llround(60000000.0 / tempo), 1, MaxMicroseconds);
    if (!always && microseconds == FLastTempoWritten) return;
    FLastTempoWritten = microseconds;
    Event(ConductorTrack, {0xFF, 0x51, 0x03, static_cast<uint8_t>(microseconds >> 16),
                           static_cast<uint8_t>(microseconds >> 8), static_cast<uint8_t>(microseconds)});
}

// The time signature in force (numerator << 8 | denominator); none for an
// unmetered column.
void TMidiExport::TimeSignatureEvent() {
    const int numerator = FTimeSignature >> 8;
    const int denominator = FTimeSignature & 0xFF;
    if (numerator == 0 || denominator == 0) return;
    uint8_t power = 0;
    while ((denominator >> (power + 1)) != 0) ++power;
    Event(ConductorTrack, {0xFF, 0x58, 0x04, static_cast<uint8_t>(numerator), power, 96, 8});
}

// The bank selects and program change of a program word (program in bits
// 0-7, bank bytes in bits 8-14 and 16-22 sent when bits 15 and 23 are set)
// when the channel plays another one; with rawTest, not while a raw program
// change is in force there.
void TMidiExport::Program(uint8_t channel, uint32_t word, bool rawTest) {
    if (word == FLastProgram[channel] || (rawTest && FRawProgram[channel] != NoProgram)) return;
    if (word & 0x800000) Controller(channel, 0, (word >> 16) & 0x7F);
    if (word & 0x8000) Controller(channel, 32, (word >> 8) & 0x7F);
    if ((word & 0xFF) < 0x80) Event(1 + channel, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(word)});
    FLastProgram[channel] = word;
}

// A stored MIDI message: a channel message to its channel's track, a system
// exclusive message to the conductor. Messages a file has no place for
// (other system messages, cut off, data bytes with the high bit) are left out.
void TMidiExport::RawMessage(const std::vector<uint8_t>& message) {
    if (message.empty()) return;
    const uint8_t status = message[0];
    if (status >= 0x80 && status <= 0xEF) {
        const uint8_t kind = status & 0xF0;
        const size_t size = kind == 0xC0 || kind == 0xD0 ? 2 : 3;
        if (message.size() < size) return;
        for (size_t i = 1; i < size; ++i)
            if (message[i] & 0x80) return;
        const uint8_t channel = status & 0x0F;
        Delta(1 + channel);
        FTracks[1 + channel].insert(FTracks[1 + channel].end(), message.begin(),
                                    message.begin() + static_cast<std::ptrdiff_t>(size));
        if (kind == 0xC0) FRawProgram[channel] = message[1];
    } else if (status == 0xF0) {
        const size_t length = std::min<size_t>(message.size() - 1, MaxWrittenDelta);
        Delta(ConductorTrack);
        std::vector<uint8_t>& out = FTracks[ConductorTrack];
        out.push_back(0xF0);
        PutVlq(out, static_cast<uint32_t>(length));
        out.insert(out.end(), message.begin() + 1, message.begin() + 1 + static_cast<std::ptrdiff_t>(length));
    }
}

// --- the walk ---------------------------------------------------------------------

void TMidiExport::Write(TQVStream& stream) {
    if (!FScore.LayoutDriver()) throw EQVError("A score that is not laid out cannot be written as a MIDI file");
    Meta(ConductorTrack, 0x01, FScore.Composer);
    Meta(ConductorTrack, 0x02, FScore.Rights);
    for (const std::string& line : FScore.Description()) Meta(ConductorTrack, 0x01, line);
    for (int p = 0; p < FScore.GetPieceCount(); ++p)
        if (const TQVPiece* piece = FScore.GetPiece(p); piece && !piece->Separate()) Piece(*piece);
    const std::vector<uint8_t> file = Assemble();
    stream.WriteBuffer(file.data(), file.size());
}

void TMidiExport::Piece(const TQVPiece& piece) {
    const auto& records = piece.ColumnLayouts();
    const bool laidOut = piece.FCalcColumnCount > 0 && !records.empty() && records[0];
    FTimeSignature = laidOut ? records[0]->TimeSignature : 0x0404;
    TimeSignatureEvent();
    FTempo = LimitTempo(piece.Tempo());
    TempoEvent(true);
    FSounding.clear();
    FLastProgram.fill(NoProgram);
    FRawProgram.fill(NoProgram);
    FFermataPending = false;
    FFermataCounter = 0;
    MixerState(piece);
    LinkSyllables(piece);
    Walk(piece);
    for (size_t i = FSounding.size(); i-- > 0;) {
        const TSounding& s = FSounding[i];
        if (s.Kind == TSoundKind::Note || s.Kind == TSoundKind::Effect) NoteOff(s.Channel, s.Key);
    }
    FSounding.clear();
}

// Volume and pan of the parts and of the voices with their own timbre, and
// the instrument names: the voices' own, else the part's.
void TMidiExport::MixerState(const TQVPiece& piece) {
    for (int p = 0; p < piece.GetPartCount(); ++p) {
        const TQVPart* part = piece.GetPart(p);
        if (!part) continue;
        const uint8_t channel = ChannelOf(part->Channel());
        if (part->Volume() != 255) Controller(channel, 7, DataByte(part->Volume()));
        if (part->Pan() != 255) Controller(channel, 10, DataByte(part->Pan()));
        bool named = false;
        for (int v = 0; v < part->GetVoiceCount(); ++v) {
            const TQVVoice* voice = part->GetVoice(v);
            if (!voice || !voice->HasOwnTimbre()) continue;
            const uint8_t own = voice->Channel() != 0xFF ? ChannelOf(voice->Channel()) : channel;
            if (voice->Volume() != 255) Controller(own, 7, DataByte(voice->Volume()));
            if (voice->Pan() != 255) Controller(own, 10, DataByte(voice->Pan()));
            if (!voice->Name().empty()) {
                Meta(1 + own, 0x04, voice->Name());
                named = true;
            }
        }
        if (!named && !part->Name().empty()) Meta(1 + channel, 0x04, part->Name());
    }
}

// Each syllable's next one of the same part, voice and verse, in the order
// of the measures.
void TMidiExport::LinkSyllables(const TQVPiece& piece) {
    FNextSyllable.clear();
    std::unordered_map<uint32_t, const TQVLyric*> last;
    std::vector<const TQVLyric*> measureLyrics;
    for (int p = 0; p < piece.GetPartCount(); ++p) {
        const TQVPart* part = piece.GetPart(p);
        if (!part) continue;
        last.clear();
        for (int m = 0; m < part->GetMeasureCount(); ++m) {
            const TQVMeasure* measure = part->GetMeasure(m);
            if (!measure) continue;
            measureLyrics.clear();
            for (const TQVItem* item : measure->Items())
                if (item->ItemType() == itLyric)
                    if (const auto* lyric = dynamic_cast<const TQVLyric*>(item)) measureLyrics.push_back(lyric);
            std::stable_sort(measureLyrics.begin(), measureLyrics.end(), [](const TQVLyric* a, const TQVLyric* b) {
                return a->Data().U16(LyricRec::Position) < b->Data().U16(LyricRec::Position);
            });
            for (const TQVLyric* lyric : measureLyrics) {
                const uint32_t key = uint32_t{lyric->Data().U8(LyricRec::VoiceCode)} << 8 |
                                     lyric->Data().U8(LyricRec::Verse);
                auto [at, added] = last.try_emplace(key, lyric);
                if (!added) {
                    FNextSyllable[at->second] = lyric;
                    at->second = lyric;
                }
            }
        }
    }
}

// The play order entry by entry, tick by tick. Stretches in which nothing
// happens (no event, no note ending, a fermata held) are passed in one step,
// with the same outcome as passing them tick by tick.
void TMidiExport::Walk(const TQVPiece& piece) {
    const auto& records = piece.ColumnLayouts();
    const int laidOut = std::min<int>(piece.FCalcColumnCount, static_cast<int>(records.size()));
    const int count = std::min<int>(piece.FPlayEntryCount, static_cast<int>(piece.FPlayEntries.size()));
    for (int i = 0; i < count; ++i) {
        const TQVPlayEntry& entry = piece.FPlayEntries[static_cast<size_t>(i)];
        if (entry.Column < 0 || entry.Column >= laidOut || !records[static_cast<size_t>(entry.Column)]) continue;
        const TQVColumnLayout& column = *records[static_cast<size_t>(entry.Column)];
        if (column.TimeSignature != FTimeSignature) {
            FTimeSignature = column.TimeSignature;
            TimeSignatureEvent();
        }
        // The tempo in force where a jump leads, as playback sets it.
        if (entry.Tempo != 0 && entry.Tempo != FTempo) {
            FTempo = entry.Tempo;
            TempoEvent(false);
        }
        const int length = std::max<int>(column.Length, 1);
        const int last = entry.Playback2 == 0 ? length - 1 : entry.Playback2 - 1;
        const auto& events = column.Positions;
        int tick = entry.Playback1;
        size_t index = 0;
        for (;;) {
            // Idle iterations in one step.
            const int64_t release = NextRelease();
            if (FFermataPending && FFermataCounter > 0) {
                const int64_t held = std::min(FFermataCounter, release);
                FFermataCounter -= held;
                CountDown(held);
            } else if (index >= events.size() || events[index]->Tick > tick) {
                const int64_t next = index < events.size() ? events[index]->Tick : Never;
                const int64_t idle = std::min({release, next - tick, int64_t{last} - tick});
                if (idle > 0) {
                    FFermataPending = false;
                    tick += static_cast<int>(idle);
                    CountDown(idle);
                }
            }

            // The events of the tick; those of earlier ticks that only sound
            // (a start in the middle of a column) are passed over.
            while (index < events.size() && events[index]->Tick <= tick) {
                const TQVPositionEntry& e = *events[index++];
                if (!e.Item) continue;
                if (e.Tick < tick) {
                    const uint8_t type = e.Item->ItemType();
                    if (type == itNote || type == itEffect || type == itLyric || type == itTempo ||
                        type == itExpression || type == itUserSymbol)
                        continue;
                }
                Handle(e);
            }
            Sweep();

            // Advance: a fermata holds the tick; the entry ends at its last tick.
            ++FTime;
            if (FFermataPending && FFermataCounter > 0) {
                --FFermataCounter;
                continue;
            }
            FFermataPending = false;
            if (tick >= last) break;
            ++tick;
        }
    }
}

// The first iteration (from the next one, 0) in which a sounding item ends.
int64_t TMidiExport::NextRelease() const {
    int64_t first = Never;
    for (const TSounding& s : FSounding)
        if (s.Kind != TSoundKind::Lyric) first = std::min(first, s.Counter);
    return first;
}

void TMidiExport::CountDown(int64_t ticks) {
    for (TSounding& s : FSounding) s.Counter -= ticks;
    FTime += static_cast<uint64_t>(ticks);
}

void TMidiExport::Handle(const TQVPositionEntry& entry) {
    TQVItem* item = entry.Item;
    switch (item->ItemType()) {
    case itNote:
        if (const auto* note = dynamic_cast<const TQVNote*>(item)) HandleNote(entry, *note);
        break;
    case itEffect:
        if (const auto* effect = dynamic_cast<const TQVEffect*>(item)) HandleEffect(*effect);
        break;
    case itLyric:
        if (dynamic_cast<const TQVLyric*>(item)) FSounding.push_back({TSoundKind::Lyric, item, 0, 0, 0});
        break;
    case itTempo:
        if (const auto* mark = dynamic_cast<const TQVMark*>(item)) {
            FTempo = LimitTempo(TempoOfMark(*mark));
            TempoEvent(true);
        }
        break;
    case itExpression:
    case itUserSymbol:
        if (entry.Kind == PositionKind::MidiMessage) {
            if (const auto* holder = dynamic_cast<const TQVMidiMessageHolder*>(item))
                RawMessage(holder->MidiMessage());
        } else if (entry.Kind == PositionKind::Tempo) {
            // The value + 100; relative to the tempo in force when the flag is set.
            const int64_t value = static_cast<int16_t>(entry.Value);
            SetTempo(entry.Extra != 0 ? std::llround(FTempo) + value - 100 : value - 100);
        } else if (entry.Kind == PositionKind::TermAction) {
            // A program reset: the notes' programs go out again.
            const uint8_t channel = ChannelOf(entry.Extra);
            FRawProgram[channel] = NoProgram;
            FLastProgram[channel] = NoProgram;
        }
        break;
    case itFermata:
        if (!FFermataPending) {
            FFermataPending = true;
            FFermataCounter = entry.Value;
        } else {
            FFermataCounter = std::max<int64_t>(FFermataCounter, entry.Value);
        }
        break;
    case itPedal:
        if (const auto* mark = dynamic_cast<const TQVMark*>(item)) {
            if (FScore.ExportSkipMuted && IsItemMuted(item, mark->VoiceCode(), false, false)) break;
            Controller(ChannelOf(mark->LayoutChannel), 64, mark->Value() == 1 ? 127 : 0);
        }
        break;
    case itPortamento:
        if (const auto* mark = dynamic_cast<const TQVMark*>(item)) {
            if (entry.Value == 0 || (FScore.ExportSkipMuted && IsItemMuted(item, mark->VoiceCode(), false, false))) break;
            const uint8_t channel = ChannelOf(mark->LayoutChannel);
            Controller(channel, 65, 127);
            FSounding.push_back({TSoundKind::Portamento, item, channel, 0, entry.Value});
        }
        break;
    case itKeySignature:
        if (const auto* mark = dynamic_cast<const TQVMark*>(item)) {
            const int code = mark->Value();
            int sharps = 0;
            if (code >= 0 && code <= 7)
                sharps = code;
            else if (code >= 10 && code <= 17)
                sharps = 10 - code;
            else
                break; // a custom key has no key event
            const TQVPart* part = PartOfMeasureItem(item);
            const uint8_t channel = ChannelOf(part ? part->Channel() : 0);
            Event(1 + channel, {0xFF, 0x59, 0x02, static_cast<uint8_t>(static_cast<int8_t>(sharps)),
                                static_cast<uint8_t>(mark->Data().U8(MarkRec::ViewFlags) & 1)});
        }
        break;
    case itMidiEvent:
        if (const auto* holder = dynamic_cast<const TQVMidiMessageHolder*>(item)) RawMessage(holder->MidiMessage());
        break;
    default:
        break;
    }
}

void TMidiExport::HandleNote(const TQVPositionEntry& entry, const TQVNote& note) {
    const uint8_t head = note.Data().U8(NoteRec::HeadStyle);
    if (entry.Value == 0 || head == 2 || head == 4) return;
    if (FScore.ExportSkipMuted && IsItemMuted(&note, note.VoiceCode(), true, true)) return;
    const uint8_t channel = ChannelOf(note.PlayChannel);
    const uint8_t key = DataByte(note.GetPlayKey());
    const bool tied = note.FPlayFlags & TiedContinuation;
    bool tookOver = false;
    for (size_t i = FSounding.size(); i-- > 0;) {
        const TSounding& s = FSounding[i];
        if (s.Kind != TSoundKind::Note || s.Channel != channel || s.Key != key) continue;
        if (!tied) NoteOff(channel, key);
        tookOver = tied;
        FSounding.erase(FSounding.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    // A tied continuation goes on sounding the note it continues; one whose
    // first note does not sound starts anew.
    if (!tookOver) {
        Program(channel, note.PlayProgram, true);
        Event(1 + channel, {static_cast<uint8_t>(0x90 | channel), key, Velocity(note.GetVelocity())});
    }
    FSounding.push_back({TSoundKind::Note, &note, channel, key, entry.Value});
}

void TMidiExport::HandleEffect(const TQVEffect& effect) {
    const auto* note = dynamic_cast<const TQVNote*>(effect.Owner());
    if (FScore.ExportSkipMuted && note && IsItemMuted(note, note->VoiceCode(), false, true)) return;
    const uint8_t channel = ChannelOf(effect.PlayChannel);
    const uint8_t key = DataByte(effect.PlayKey);
    for (size_t i = FSounding.size(); i-- > 0;) {
        const TSounding& s = FSounding[i];
        if (s.Kind != TSoundKind::Effect || s.Channel != channel || s.Key != key) continue;
        NoteOff(channel, key);
        FSounding.erase(FSounding.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    Program(channel, effect.PlayProgram, false);
    Event(1 + channel, {static_cast<uint8_t>(0x90 | channel), key, Velocity(effect.GetVelocity())});
    const int64_t length = std::max<int64_t>(effect.Data().I16(EffectRec::Length), 0);
    FSounding.push_back({TSoundKind::Effect, &effect, channel, key, length});
}

void TMidiExport::SetTempo(int64_t tempo) {
    FTempo = LimitTempo(tempo);
    TempoEvent(true);
}

void TMidiExport::Sweep() {
    for (size_t i = FSounding.size(); i-- > 0;) {
        TSounding& s = FSounding[i];
        bool ends = s.Counter <= 0;
        switch (s.Kind) {
        case TSoundKind::Note:
        case TSoundKind::Effect:
            if (ends) NoteOff(s.Channel, s.Key);
            break;
        case TSoundKind::Portamento:
            if (ends) Controller(s.Channel, 65, 0);
            break;
        case TSoundKind::Lyric:
            WriteLyric(*static_cast<const TQVLyric*>(s.Item));
            ends = true;
            break;
        }
        if (ends)
            FSounding.erase(FSounding.begin() + static_cast<std::ptrdiff_t>(i));
        else
            --s.Counter;
    }
}

// A syllable: "/" before it when it starts a line (or is the file's first),
// "-" after it when the next syllable continues the word; to its channel's
// track when it is bound to its voice, else to the conductor.
void TMidiExport::WriteLyric(const TQVLyric& lyric) {
    if (lyric.Lines.empty() || lyric.Lines[0].empty()) return;
    std::string text = lyric.Lines[0];
    if ((lyric.Data().U8(LyricRec::ViewFlags) & LyricNewLine) || !FLyricWritten) text.insert(0, "/");
    const auto next = FNextSyllable.find(&lyric);
    if (next != FNextSyllable.end() && (next->second->Data().U8(LyricRec::ViewFlags) & LyricFlag::Hyphen))
        text += '-';
    const bool bound = ((lyric.Data().U8(LyricRec::PartViewFlags) >> 4) & 3) == 2;
    Meta(bound ? 1 + ChannelOf(lyric.LayoutChannel) : ConductorTrack, 0x05, text);
    FLyricWritten = true;
}

// --- the file ---------------------------------------------------------------------

std::vector<uint8_t> TMidiExport::Assemble() const {
    size_t size = 14;
    uint16_t tracks = 0;
    for (const auto& track : FTracks)
        if (!track.empty()) {
            ++tracks;
            size += 16 + track.size();
        }
    std::vector<uint8_t> file;
    file.reserve(size);
    PutTag(file, "MThd");
    PutU32(file, 6);
    PutU16(file, 1);
    PutU16(file, tracks);
    PutU16(file, Division);
    // Every track ends where the walk through the play order ended, so the
    // file lasts as long as the score, rests at its end included.
    const uint64_t end = FTime * FileTicksPerTick;
    for (size_t t = 0; t < TrackCount; ++t) {
        const auto& track = FTracks[t];
        if (track.empty()) continue;
        const uint64_t delta = end - std::min(end, FLastTime[t]);
        if (delta > MaxWrittenDelta) throw EQVError("The score is too long for a MIDI file");
        std::vector<uint8_t> last;
        PutVlq(last, static_cast<uint32_t>(delta));
        last.insert(last.end(), {0xFF, 0x2F, 0x00});
        if (track.size() > 0xFFFFFFFF - last.size()) throw EQVError("The score is too long for a MIDI file");
        PutTag(file, "MTrk");
        PutU32(file, static_cast<uint32_t>(track.size() + last.size()));
        file.insert(file.end(), track.begin(), track.end());
        file.insert(file.end(), last.begin(), last.end());
    }
    return file;
}

} // namespace

void WriteMidiFile(TQVScore& score, TQVStream& stream) {
    TMidiExport exporter(score);
    exporter.Write(stream);
}

} // namespace qv
