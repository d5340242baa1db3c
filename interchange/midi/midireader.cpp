#include "interchange/midi/midireader.h"

#include "editing/editing.h"
#include "layout/measurecanvas.h"
#include "model/attached.h"
#include "model/column.h"
#include "model/drummapfile.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/marktypes.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/midievent.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoretables.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace qv {

namespace {

constexpr int MaxNoteLength = 65535;
constexpr int MaxDelta = 100000000;

enum class TEventKind : uint8_t { Note, Lyric, KeySignature };

// One note, lyric or key signature read from a track, as it goes through
// the measures. Model items are made only when the event is written into
// its measure, so nothing is ever left without an owner.
struct TImportEvent {
    int64_t Start = 0;   // tick from the file's start; then within its measure
    // Until the measures are assigned: the place on the grid from the
    // score's start, and a note's written length; then the place within the
    // measure and the length still to be written.
    int Position = 0;
    // Lyrics: their text, in the import's list of texts. Notes struck and not
    // yet ended: the track that struck them.
    uint32_t TextIndex = 0;
    // A note's sounding length and its length still to be written: both at
    // most MaxNoteLength (they only shrink once set).
    uint16_t Length = 0;
    uint16_t Remaining = 0;
    TEventKind Kind = TEventKind::Note;
    uint8_t Key = 0;
    uint8_t Velocity = 0;
    uint8_t Pitch = 0;   // octave << 4 | step
    // The note written last for it; a continuation ties from it.
    TQVNote* Previous = nullptr;
    // A continuation over a bar line: the note it goes on from, whose voice
    // it keeps.
    TQVNote* AcrossBar = nullptr;
    uint8_t Head = 0;    // drum head byte
    uint8_t Spelling = 0; // 52 for a black key
    uint8_t VoiceCode = 0;
    uint8_t VoiceNo = 0;
    // Lyrics.
    uint8_t LyricType = itLyric;
    uint8_t LyricFlags = 0;
    // Key signatures.
    uint8_t KeyCode = 0;
    bool Continuation : 1 = false; // made at a bar line for the note it continues
    bool CutAtBar : 1 = false;
    // Pending notes: struck while a note of its key sounded, which it ended.
    // A note-off at its own tick belongs to that note.
    bool Restruck : 1 = false;
};
// One is kept for every note of the file until it is written: it stays
// small (the texts of lyrics are kept beside the events, the fields packed
// without holes).
static_assert(sizeof(TImportEvent) <= 48);

// A volume (controller 7), pan (controller 10) or program change of a part.
struct TMixerEvent {
    int64_t Tick;
    uint8_t Status;
    uint8_t Controller; // 7, 10, or ProgramChange
    uint8_t Value;
};
constexpr uint8_t ProgramChange = 0xFF;

// A part's notes (by their indexes) in the order of their starts (notes
// that start together keep the order they have among the events).
void NotesByStart(const std::vector<TImportEvent>& events, std::vector<uint32_t>& notes) {
    notes.clear();
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].Kind == TEventKind::Note) notes.push_back(static_cast<uint32_t>(i));
    std::sort(notes.begin(), notes.end(), [&](uint32_t a, uint32_t b) {
        return std::tie(events[a].Start, a) < std::tie(events[b].Start, b);
    });
}

// Puts events into a new order in place: order[k] is the index of the event
// that goes to place k. The order is used up (each entry becomes its own
// index).
void Reorder(std::span<TImportEvent> events, std::vector<uint32_t>& order) {
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == i) continue;
        TImportEvent held = std::move(events[i]);
        size_t j = i;
        while (order[j] != i) {
            const size_t from = order[j];
            events[j] = std::move(events[from]);
            order[j] = static_cast<uint32_t>(j);
            j = from;
        }
        events[j] = std::move(held);
        order[j] = static_cast<uint32_t>(j);
    }
}

struct TPartData {
    TQVPart* Part = nullptr;
    int Channel = 255; // 255 while not known (the part's own field holds 0..15)
    std::vector<TImportEvent> Pending;
    std::vector<TImportEvent> Events;
    std::vector<TMixerEvent> Mixer;
    int64_t FirstNote = -1; // tick of the part's earliest note-on
    // Notes below the split point and notes from it up: a piano part with
    // both gets a grand staff.
    bool LowNotes = false;
    bool HighNotes = false;
    // The quarter-note windows (by their start tick from the score's start)
    // whose notes stand on a tuplet's slots, with the tuplet's number (3 or 6).
    std::unordered_map<int64_t, uint8_t> Tuplets;
};

// Tuplets stand in quarter-note windows from the measure's start: triplets
// of eighths and sextuplets of sixteenths. An onset a 64th early belongs to
// the window it leads into.
constexpr int TupletSpan = 128;
constexpr int EarlyOnset = 8;

// The start of slot k of a tuplet of n notes in its window (the slot lengths
// of the model's tuplet marks: slot i ends at (i + 1) x 128 / n).
int SlotStart(int n, int k) { return k * TupletSpan / n; }
// Whether slot k of a tuplet of n starts where no note value of the measure
// can (a tuplet's own place, not a place of the beat's halves).
bool TupletOnly(int n, int k) { return (k * TupletSpan) % n != 0; }
// The written value of one slot: an eighth of a triplet, a sixteenth of a
// sextuplet (the quarter's length over the tuplet's base).
int SlotValue(int n) { return TupletSpan / (n == 3 ? 2 : 4); }

// A tuplet window of the measure being written, and the voices (bit v for
// voice v) whose notes need its tuplet.
struct TTupletWindow {
    int Start = 0; // tick in the measure
    int Number = 0;
    uint32_t Voices = 0;
    int End() const { return Start + TupletSpan; }
    // The slot that starts at a tick of the window, -1 for none.
    int SlotAt(int tick) const {
        for (int k = 0; k < Number; ++k)
            if (Start + SlotStart(Number, k) == tick) return k;
        return -1;
    }
};

struct TTempoEvent {
    int64_t Tick;
    int Bpm;
};

struct TRawEvent {
    int64_t Tick;
    uint8_t Bytes[3];
    uint8_t Count;
};

int StepSemitone(int step) {
    static constexpr int table[7] = {0, 2, 4, 5, 7, 9, 11};
    return table[std::clamp(step, 0, 6)];
}

// The notes of the measures the import makes (only the factory's notes
// carry the note type there).
TQVNote* NoteOf(TQVItem* item) { return item && item->ItemType() == itNote ? static_cast<TQVNote*>(item) : nullptr; }

int PitchSemitones(uint8_t pitch) { return StepSemitone(pitch & 15) + (pitch >> 4) * 12; }
int PitchSteps(uint8_t pitch) { return (pitch & 15) + 7 * (pitch >> 4); }

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<uint8_t>(text[i]);
        const size_t more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
        if (more == 4 || (more == 1 && c < 0xC2) || (more > 0 && more >= text.size() - i)) return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

// An 8-bit text of a file: UTF-8 when it is valid, else the ANSI code page.
std::string TextOf(const uint8_t* data, size_t count) {
    std::string_view raw(reinterpret_cast<const char*>(data), count);
    while (!raw.empty() && raw.back() == '\0') raw.remove_suffix(1);
    return IsValidUtf8(raw) ? std::string(raw) : AnsiToUtf8(raw);
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

int MeasureLengthOf(uint32_t entry) { return static_cast<int>((entry >> 8) * 512 / std::max<uint32_t>(entry & 0xFF, 1)); }

// The reading and building of one import.
class TMidiImport {
public:
    TMidiImport(TQVScore& score, TQVMeasureCanvas* canvas) : FScore(score), FCanvas(canvas) {}

    void Run(TQVStream& stream);

private:
    TQVScore& FScore;
    TQVMeasureCanvas* FCanvas;
    TQVPiece* FPiece = nullptr;
    TQVMidiImportOptions FOptions;
    int FGrid = 32;
    double FDivision = 0;
    std::vector<uint32_t> FTimes{0x0404};
    std::vector<std::unique_ptr<TPartData>> FParts;
    std::vector<TTempoEvent> FTempos;
    std::vector<TRawEvent> FRaw;
    std::vector<std::string> FTexts; // of the lyric events
    // The keys of the notes of the measure being written (drums left out).
    std::map<const TQVNote*, int> FSpeltKeys;
    // What is written into the measure being filled, looked up for each new
    // note, so that the work per note does not grow with the measure: the
    // chords by voice code and tick (the first note of each key and the
    // note written last), and per voice filled (in the order of the fills)
    // the notes that carry an accidental byte, by staff and pitch, in the
    // order of time.
    struct TChordAt {
        std::unordered_map<int, TQVNote*> Keys;
        TQVNote* Last = nullptr;
    };
    std::unordered_map<uint32_t, TChordAt> FChords;
    std::vector<std::unordered_map<int, std::vector<std::pair<int, uint8_t>>>> FSigns;
    // The chords of several notes written, sorted once the measure is whole.
    std::vector<std::pair<TQVVoiceRef, int>> FChordsToSort;
    // The tuplet windows of the measure being written and the tuplet marks
    // made in them (by voice code and window start).
    std::vector<TTupletWindow> FTupletWindows;
    std::map<std::pair<int, int>, TQVMark*> FTupletMarks;
    int64_t FEarliest = -1;
    int64_t FLastTick = 0;
    bool FTooLong = false;
    int FFirstLength = 512; // the first measure's length
    // The last measure and, where the file ends inside it, its own length.
    int FLastIndex = 0;
    int FLastLength = 0;
    bool FHeaderSeen = false;
    // Per track.
    uint32_t FTrack = 0;
    TPartData* FCurrent = nullptr;
    bool FKaraokeTrack = false; // the track has karaoke header lines ("@...")
    bool FKaraokeFile = false;  // a track before had the karaoke file's mark ("@K...")
    // The syllables of the track, of its karaoke text events [0] and of its
    // lyric events [1]: where their events are, and how they stand between
    // words; and whether the last of each kind ended with a hyphen.
    struct TSyllable {
        TPartData* Part;
        size_t Index;
        bool SpaceAfter;
        bool SpaceBefore;
        bool NewLine;
    };
    std::vector<TSyllable> FSyllables[2];
    bool FLyricContinues[2] = {};
    // Per measure index: the key code in force (first part's key marks).
    std::vector<uint8_t> FMeasureKeys;
    std::vector<TQVLyric*> FTrackNames;
    // Working lists of the measure being written, kept for the next one.
    std::vector<uint32_t> FOrder;
    std::vector<std::pair<int, uint32_t>> FTaking; // (place, event) waiting, a heap
    std::vector<uint32_t> FGroup;

    // Starts of the measures of the time-signature list (and of the one
    // after it); valid up to FStartsValid.
    std::vector<int64_t> FStarts{0};
    size_t FStartsValid = 1;

    uint32_t TimeEntry(size_t index) const { return index < FTimes.size() ? FTimes[index] : FTimes.back(); }
    void SetTimeEntry(size_t index, uint32_t entry);
    int MeasureOf(int64_t tick, int64_t& start);
    // Whether an event at a tick lies past the measure limit: anything from
    // the first tick after the last measure on, except what only ends there
    // (a note-off, the end of its track), which a file of exactly the limit
    // holds at its end.
    bool PastMeasureLimit(int64_t tick, bool endsOnly) {
        const int64_t limit = MeasureStartOf(TQVMidiReader::MaxMeasures);
        return tick > limit || (tick == limit && !endsOnly);
    }
    int LengthOfMeasure(int index) const;
    int64_t Locate(int64_t tick, int& index);
    // The grid chosen for the import is the finest a note starts or ends on.
    int GridOf(const TImportEvent&) const { return FGrid; }
    // A note's length on the grid: one step at least, at most what a note
    // holds.
    int WrittenLength(const TImportEvent& e) const {
        const int grid = GridOf(e);
        return static_cast<int>(std::clamp<int64_t>(RoundToGrid(e.Length, grid), grid, MaxNoteLength / grid * grid));
    }
    static int64_t ScoreTick(int64_t tick) { return std::max<int64_t>(tick, 0); }
    int64_t ToTick(int64_t fileTime) const {
        return static_cast<int64_t>(std::nearbyint(static_cast<double>(fileTime) * 128.0 / FDivision + 0.000001));
    }
    int64_t RoundToGrid(int64_t tick) const { return RoundToGrid(tick, FGrid); }
    static int64_t RoundToGrid(int64_t tick, int grid) {
        return static_cast<int64_t>(std::nearbyint(static_cast<double>(tick) / grid + 0.000001)) * grid;
    }
    int64_t QuarterWindow(int64_t tick);
    int64_t MeasureStartOf(int index);
    struct TOnset {
        double Phase;
        int64_t GridError;
    };
    void FindTuplets();
    void WeighTuplets(TPartData& data, int64_t window, const std::vector<TOnset>& onsets);
    void PlaceNote(const TPartData& data, const TImportEvent& e, int64_t& start, int& length);

    void ReadChunks(const uint8_t* bytes, size_t size);
    void ReadHeader(const uint8_t* data, size_t count);
    void ReadTrack(const uint8_t* data, size_t count);
    void ReadTrackEvents(const uint8_t* data, size_t count);
    void JoinWords(const std::vector<TSyllable>& syllables);
    void Meta(uint8_t type, const uint8_t* data, size_t count, int64_t tick, uint8_t status);
    void TimeSignature(int numerator, int exponent, int64_t tick);
    void NoteOff(int channel, int key, int64_t tick);
    void NoteOn(int channel, int key, int velocity, int64_t tick);
    void StopTrack(int64_t tick);

    void ApplyMixer();
    void FindStart();
    void FindEnd();
    TPartData* NewPart(int channel);
    void MoveLyricsToNotes();
    TPartData* FindByChannel(int channel);
    TPartData* FindOrCreate(int channel);
    TPartData* Ensure();
    static void EndNote(TPartData& part, size_t index, int64_t tick);

    void PlaceColumnMarks();
    void PlaceTempoMarks();
    int64_t PlaceInScore(int64_t tick, int& index);
    void PlaceEvents(TPartData& data);
    void KeepStrikesApart(std::vector<TImportEvent>& events) const;
    void BuildPart(TPartData& data);
    void WriteMeasure(TPartData& data, int index, std::span<TImportEvent> events, std::vector<TImportEvent>& carried,
                      int length);
    void FillVoice(TQVMeasure* measure, std::span<TImportEvent> bucket, int voice, int length, uint8_t key);
    void WriteGroup(TQVMeasure* measure, std::span<TImportEvent> bucket, const std::vector<uint32_t>& group, int t,
                    int d, int next, int& written, int length, int voice, uint8_t key);
    TQVNote* WriteNote(TQVMeasure* measure, TImportEvent& event, int tick, int value, int writtenLength,
                       int playedOffset, int playedLength, int voice, uint8_t key, bool tie, int dots = -1);
    void FindTupletVoices(const TPartData& data, int index, std::span<const TImportEvent> bucket, int length,
                          int voiceCount);
    const TTupletWindow* TupletWindowAt(int voice, int tick) const;
    int NextTupletWindow(int voice, int tick) const;
    TQVMark* TupletMark(TQVMeasure* measure, uint8_t voiceCode, const TTupletWindow& window);
    void SpellAcrossVoices(TQVMeasure* measure, uint8_t key);
    void FinishPart(TPartData& data);
    void AutomaticClefs(TQVPart& part);
    void Finish();
};

// --- chunks -----------------------------------------------------------------

// What a damaged file is said to have (TQVScore::ReadProblems).
constexpr const char* kCutShort = "it ends inside a track: it was cut short";
constexpr const char* kNoEvents = "a track holds bytes that are no MIDI events";

uint32_t BigEndian32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void TMidiImport::ReadChunks(const uint8_t* bytes, size_t size) {
    size_t pos = 0;
    // A RIFF file holds the MIDI file in its "data" chunk.
    if (size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0) {
        if (std::memcmp(bytes + 8, "RMID", 4) != 0) throw EQVError("This is not a MIDI file");
        pos = 12;
        // Other chunks of the RIFF file (little-endian lengths, padded to even).
        while (pos + 8 <= size && std::memcmp(bytes + pos, "data", 4) != 0) {
            const uint32_t length = bytes[pos + 4] | bytes[pos + 5] << 8 | bytes[pos + 6] << 16 |
                                    static_cast<uint32_t>(bytes[pos + 7]) << 24;
            pos += 8 + static_cast<uint64_t>(length) + (length & 1);
        }
        if (pos + 8 > size) throw EQVError("This is not a MIDI file");
        pos += 8;
    }
    if (pos + 14 > size || std::memcmp(bytes + pos, "MThd", 4) != 0 || BigEndian32(bytes + pos + 4) < 6)
        throw EQVError("This is not a MIDI file");
    const size_t declared = static_cast<size_t>(bytes[pos + 10] << 8 | bytes[pos + 11]);
    size_t tracks = 0;
    while (pos + 8 <= size) {
        const uint8_t* head = bytes + pos;
        const uint64_t stated = BigEndian32(head + 4);
        pos += 8;
        // A chunk longer than the file is read to its end.
        const size_t count = static_cast<size_t>(std::min<uint64_t>(stated, size - pos));
        if (count < stated) FScore.NoteReadProblem(kCutShort);
        if (std::memcmp(head, "MThd", 4) == 0) {
            if (!FHeaderSeen) ReadHeader(bytes + pos, count);
        } else if (std::memcmp(head, "MTrk", 4) == 0 && FHeaderSeen) {
            ++tracks;
            ReadTrack(bytes + pos, count);
        }
        pos += count;
    }
    if (tracks < declared)
        FScore.NoteReadProblem("it holds " + std::to_string(tracks) + " of the " + std::to_string(declared) +
                               " tracks its header announces");
}

void TMidiImport::ReadHeader(const uint8_t* data, size_t count) {
    if (count < 6) throw EQVError("This is not a MIDI file");
    const int division = data[4] << 8 | data[5];
    if (division & 0x8000) {
        const int fps = -static_cast<int8_t>(data[4]);
        const int perFrame = data[5];
        if (fps <= 0 || perFrame == 0) throw EQVError("The MIDI file is damaged: division 0");
        // Real time at 120 quarter notes per minute.
        FDivision = (fps == 29 ? 29.97 : fps) * perFrame / 2.0;
    } else {
        if (division == 0) throw EQVError("The MIDI file is damaged: division 0");
        FDivision = division;
    }
    FHeaderSeen = true;
}

// --- tracks -----------------------------------------------------------------

void TMidiImport::ReadTrack(const uint8_t* data, size_t count) {
    ++FTrack;
    FCurrent = nullptr;
    FKaraokeTrack = false;
    for (int kind = 0; kind < 2; ++kind) {
        FLyricContinues[kind] = false;
        FSyllables[kind].clear();
    }
    ReadTrackEvents(data, count);
    for (const auto& syllables : FSyllables) JoinWords(syllables);
}

// Karaoke words, and the lyrics of many files, are syllables with a space
// between words (after a word's last syllable, or before its first): the
// syllables of a word are joined by hyphens. Syllables without any spaces
// are joined by their own hyphens only.
void TMidiImport::JoinWords(const std::vector<TSyllable>& syllables) {
    if (std::none_of(syllables.begin(), syllables.end(),
                     [](const TSyllable& s) { return s.SpaceAfter || s.SpaceBefore; }))
        return;
    for (size_t i = 1; i < syllables.size(); ++i)
        if (!syllables[i - 1].SpaceAfter && !syllables[i].SpaceBefore && !syllables[i].NewLine)
            syllables[i].Part->Events[syllables[i].Index].LyricFlags |= 1;
}

void TMidiImport::ReadTrackEvents(const uint8_t* data, size_t count) {
    size_t pos = 0;
    int64_t time = 0;
    uint8_t status = 0;
    auto readVarLen = [&](uint64_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos >= count) return false;
            const uint8_t b = data[pos++];
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false; // over 4 bytes: the track ends
    };
    // The rest of a track that ends inside an event, or holds bytes that
    // are no event, is passed over and noted.
    const auto damaged = [&](const char* problem) { FScore.NoteReadProblem(problem); };
    while (pos < count) {
        uint64_t delta = 0;
        if (!readVarLen(delta) || delta > MaxDelta) return damaged(pos >= count ? kCutShort : kNoEvents);
        time += static_cast<int64_t>(delta);
        const int64_t tick = ToTick(time);
        if (pos >= count) return damaged(kCutShort);
        const uint8_t first = data[pos];
        // Past the measure limit the track is read no further: the file is
        // too long, and nothing of it is kept from there on.
        const auto endsOnly = [&] {
            if (first == 0xFF) return pos + 1 < count && data[pos + 1] == 0x2F;
            size_t at = pos;
            uint8_t running = status;
            if (first & 0x80) {
                running = first;
                ++at;
            }
            if (running >> 4 == 0x8) return true;
            return running >> 4 == 0x9 && at + 1 < count && (data[at + 1] & 0x7F) == 0;
        };
        if ((first <= 0xF0 || first == 0xFF) && PastMeasureLimit(tick, endsOnly())) return StopTrack(tick);
        if (first == 0xFF) {
            if (pos + 1 >= count) return damaged(kCutShort);
            const uint8_t type = data[pos + 1];
            pos += 2;
            uint64_t length = 0;
            if (!readVarLen(length) || length > count - pos) return damaged(kCutShort);
            FLastTick = std::max(FLastTick, tick);
            Meta(type, data + pos, static_cast<size_t>(length), tick, status);
            pos += static_cast<size_t>(length);
            continue;
        }
        if (first == 0xF0 || first == 0xF7) {
            ++pos;
            uint64_t length = 0;
            if (!readVarLen(length) || length > count - pos) return damaged(kCutShort);
            pos += static_cast<size_t>(length);
            FLastTick = std::max(FLastTick, tick);
            continue;
        }
        if (first > 0xF0) {
            // Messages that have no place in a file: skipped with their data.
            ++pos;
            pos += first == 0xF2 ? 2 : (first == 0xF1 || first == 0xF3) ? 1 : 0;
            continue;
        }
        if (first & 0x80) {
            status = first;
            ++pos;
        } else if (status == 0) {
            return damaged(kNoEvents);
        }
        const int kind = status >> 4;
        const int channel = status & 15;
        const size_t needed = (kind == 0xC || kind == 0xD) ? 1 : 2;
        if (pos + needed > count) return damaged(kCutShort);
        const uint8_t d1 = data[pos] & 0x7F;
        const uint8_t d2 = needed > 1 ? data[pos + 1] & 0x7F : 0;
        pos += needed;
        FLastTick = std::max(FLastTick, tick);
        switch (kind) {
        case 0x8: NoteOff(channel, d1, tick); break;
        case 0x9: NoteOn(channel, d1, d2, tick); break;
        case 0xA: case 0xE: FRaw.push_back({tick, {status, d1, d2}, 3}); break;
        case 0xB:
            if (d1 == 7 || d1 == 10) FindOrCreate(channel)->Mixer.push_back({tick, status, d1, d2});
            else FRaw.push_back({tick, {status, d1, d2}, 3});
            break;
        case 0xC: {
            TPartData* part = FCurrent;
            if (part && part->Channel == 255) {
                part->Channel = channel;
                part->Part->SetChannel(static_cast<uint8_t>(channel));
            } else if (part && part->Channel != channel) {
                part = FindByChannel(channel);
            }
            if (!part) part = NewPart(channel);
            FCurrent = part;
            part->Mixer.push_back({tick, status, ProgramChange, d1});
            break;
        }
        case 0xD: FRaw.push_back({tick, {status, d1, 0}, 2}); break;
        default: break;
        }
    }
}

// The track's notes still sounding end where it passes the measure limit
// (past the score's end, where they are cut): another track of their part
// does not end them.
void TMidiImport::StopTrack(int64_t tick) {
    FTooLong = true;
    FLastTick = std::max(FLastTick, tick);
    for (auto& data : FParts)
        for (size_t i = 0; i < data->Pending.size();) {
            if (data->Pending[i].TextIndex == FTrack) EndNote(*data, i, tick);
            else ++i;
        }
}

void TMidiImport::Meta(uint8_t type, const uint8_t* data, size_t count, int64_t tick, uint8_t status) {
    switch (type) {
    case 1: case 5: {
        const std::string raw = TextOf(data, count);
        std::string text = Trimmed(raw);
        if (!text.empty() && text[0] == '@') FKaraokeTrack = true;
        if (text.size() >= 2 && text[0] == '@' && (text[1] == 'K' || text[1] == 'k')) FKaraokeFile = true;
        if (text.empty() || text[0] == '@') return;
        TImportEvent event;
        event.Kind = TEventKind::Lyric;
        event.Start = tick;
        // The words of a karaoke file are its text events after the header
        // lines (or in the tracks after the one that marks the file):
        // syllables, a space after the last of each word.
        const bool karaoke = type == 1 && (FKaraokeTrack || FKaraokeFile);
        event.LyricType = type == 5 || karaoke ? itLyric : itExpression;
        // A new line ("/", or "\\" for a new verse) is read and left out: the
        // page keeps a syllable on the row of its verse (bits 1 to 3 of its
        // flags would place it from the staff's bottom line).
        const bool newLine = text[0] == '/' || text[0] == '\\';
        if (newLine) text.erase(0, 1);
        const int kind = type == 5 ? 1 : 0;
        bool& continues = FLyricContinues[kind];
        if (continues) event.LyricFlags |= 1;
        continues = !text.empty() && text.back() == '-';
        if (continues) text.pop_back();
        event.TextIndex = static_cast<uint32_t>(FTexts.size());
        FTexts.push_back(text);
        TPartData* part = FindOrCreate(status & 15);
        if (karaoke || type == 5)
            FSyllables[kind].push_back({part, part->Events.size(),
                                        std::isspace(static_cast<unsigned char>(raw.back())) != 0,
                                        std::isspace(static_cast<unsigned char>(raw.front())) != 0, newLine});
        part->Events.push_back(std::move(event));
        return;
    }
    case 2: {
        const std::string text = TextOf(data, count);
        FScore.Rights += FScore.Rights.empty() ? text : "\n" + text;
        return;
    }
    case 3: case 4: Ensure()->Part->SetName(Trimmed(TextOf(data, count))); return;
    case 0x51: {
        if (count < 3) return;
        const uint32_t micro = static_cast<uint32_t>(data[0]) << 16 | data[1] << 8 | data[2];
        const int bpm = micro == 0 ? 60 : static_cast<int>(std::clamp(std::lround(60000000.0 / micro), 1L, 65535L));
        FTempos.push_back({tick, bpm});
        return;
    }
    case 0x58:
        if (count >= 2) TimeSignature(data[0], data[1], tick);
        return;
    case 0x59: {
        if (count < 1) return;
        const auto sharps = static_cast<int8_t>(data[0]);
        if (sharps == 0 || sharps > 7 || sharps < -7) return;
        TImportEvent event;
        event.Kind = TEventKind::KeySignature;
        event.Start = tick;
        event.KeyCode = static_cast<uint8_t>(sharps > 0 ? sharps : 10 - sharps);
        FindOrCreate(status & 15)->Events.push_back(std::move(event));
        return;
    }
    default: return;
    }
}

void TMidiImport::SetTimeEntry(size_t index, uint32_t entry) {
    if (index < FTimes.size()) FTimes[index] = entry;
    else {
        const uint32_t last = FTimes.back();
        FTimes.resize(index, last);
        FTimes.push_back(entry);
    }
    FStartsValid = std::min(FStartsValid, index + 1);
}

// The measure (by the time signatures alone, MaxMeasures at most) that holds
// a tick, and its start.
int TMidiImport::MeasureOf(int64_t tick, int64_t& start) {
    const size_t count = FTimes.size();
    FStarts.resize(count + 1);
    for (size_t k = FStartsValid; k <= count; ++k) FStarts[k] = FStarts[k - 1] + MeasureLengthOf(FTimes[k - 1]);
    FStartsValid = count + 1;
    if (tick >= FStarts[count]) {
        const int64_t last = MeasureLengthOf(FTimes.back());
        const int64_t n = std::min<int64_t>((tick - FStarts[count]) / last, TQVMidiReader::MaxMeasures);
        start = FStarts[count] + n * last;
        return static_cast<int>(std::min<int64_t>(static_cast<int64_t>(count) + n, TQVMidiReader::MaxMeasures));
    }
    const auto at = std::upper_bound(FStarts.begin(), FStarts.end(), tick) - 1;
    start = *at;
    return static_cast<int>(at - FStarts.begin());
}

// A time signature takes effect at the measure that starts at or after it.
void TMidiImport::TimeSignature(int numerator, int exponent, int64_t tick) {
    if (numerator == 0 || exponent > 7) return;
    const uint32_t entry = static_cast<uint32_t>(numerator) << 8 | (1u << exponent);
    if (MeasureLengthOf(entry) > 65535 || MeasureLengthOf(entry) == 0) return;
    int64_t start = 0;
    int k = MeasureOf(tick, start);
    if (start < tick) ++k;
    if (k >= TQVMidiReader::MaxMeasures) return;
    SetTimeEntry(static_cast<size_t>(k), entry);
}

// --- parts ------------------------------------------------------------------

TPartData* TMidiImport::NewPart(int channel) {
    auto data = std::make_unique<TPartData>();
    data->Part = FPiece->AddPart();
    data->Channel = channel;
    if (channel != 255) data->Part->SetChannel(static_cast<uint8_t>(channel));
    FParts.push_back(std::move(data));
    return FParts.back().get();
}

TPartData* TMidiImport::FindByChannel(int channel) {
    if (FCurrent && (FCurrent->Channel == channel || FCurrent->Channel == 255)) {
        if (FCurrent->Channel == 255) FCurrent->Part->SetChannel(static_cast<uint8_t>(channel));
        FCurrent->Channel = channel;
        return FCurrent;
    }
    for (auto& data : FParts)
        if (data->Channel == channel) return FCurrent = data.get();
    return nullptr;
}

TPartData* TMidiImport::FindOrCreate(int channel) {
    if (TPartData* data = FindByChannel(channel)) return data;
    return FCurrent = NewPart(channel);
}

TPartData* TMidiImport::Ensure() {
    if (!FCurrent) FCurrent = NewPart(255);
    return FCurrent;
}

void TMidiImport::EndNote(TPartData& part, size_t index, int64_t tick) {
    TImportEvent& event = part.Pending[index];
    event.Length = static_cast<int>(std::clamp<int64_t>(tick - event.Start, 0, MaxNoteLength));
    part.Events.push_back(std::move(event));
    part.Pending.erase(part.Pending.begin() + static_cast<std::ptrdiff_t>(index));
}

void TMidiImport::NoteOff(int channel, int key, int64_t tick) {
    TPartData* part = FindByChannel(channel);
    if (!part) return;
    for (size_t i = 0; i < part->Pending.size(); ++i) {
        TImportEvent& pending = part->Pending[i];
        if (pending.Key != key) continue;
        // A note struck again at the tick where its note-off follows (the
        // note-on first): the note-off ends the note before, already ended.
        if (pending.Restruck && pending.Start == tick) {
            pending.Restruck = false;
            return;
        }
        EndNote(*part, i, tick);
        return;
    }
}

void TMidiImport::NoteOn(int channel, int key, int velocity, int64_t tick) {
    TPartData* part = FindOrCreate(channel);
    TImportEvent event;
    event.Start = tick;
    event.Key = static_cast<uint8_t>(key);
    event.Velocity = static_cast<uint8_t>(velocity);
    int octave = key / 12, step = 0;
    const TQVDrumMapEntry* drum = channel == 9 ? FScore.GetDrumMapEntry(key) : nullptr;
    if (drum && drum->Used) {
        const int index = std::max(drum->Position - 23, 0);
        octave = index / 7;
        step = index % 7;
        event.Head = drum->StyleIndex == 255 ? 255 : static_cast<uint8_t>(drum->StyleIndex + 5);
    } else {
        static constexpr int steps[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
        static constexpr bool black[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
        step = steps[key % 12];
        event.Spelling = black[key % 12] ? 52 : 0;
    }
    event.Pitch = static_cast<uint8_t>(std::min(octave, 15) << 4 | step);
    // A grand staff only where both of its staves get notes: middle C alone
    // would leave the lower one empty, a bass line the upper one.
    if (velocity != 0) (PitchSemitones(event.Pitch) < FOptions.MIDISplitKey ? part->LowNotes : part->HighNotes) = true;
    bool restruck = false;
    for (size_t i = 0; i < part->Pending.size(); ++i)
        if (part->Pending[i].Key == key) {
            restruck = part->Pending[i].Start < tick;
            EndNote(*part, i, tick);
            break;
        }
    if (velocity == 0) return;
    event.Restruck = restruck;
    event.TextIndex = FTrack;
    if (FEarliest < 0 || tick < FEarliest) FEarliest = tick;
    if (part->FirstNote < 0 || tick < part->FirstNote) part->FirstNote = tick;
    part->Pending.push_back(std::move(event));
}

// --- building ---------------------------------------------------------------

// The own length of a measure shorter than its time signature, as a
// signature word (beats << 8 | note value): the finest note value that
// divides it, a coarser one (the length rounded up) where the beats would
// pass 255. 0 when that reaches the full length.
uint16_t ShortMeasureWord(int length, int full) {
    int unit = 4;
    while (unit < 512 && length % (unit * 2) == 0) unit *= 2;
    while ((length + unit - 1) / unit > 255) unit *= 2;
    length = (length + unit - 1) / unit * unit;
    if (length >= full || unit > 512) return 0;
    return static_cast<uint16_t>((length / unit) << 8 | 512 / unit);
}

// The General MIDI viola (program 42, 41 from 0), and the alto clef it reads.
constexpr int ViolaProgram = 41;
constexpr uint8_t AltoClef = 3;
// The General MIDI guitars (programs 25 to 32, 24 to 31 from 0).
constexpr int FirstGuitarProgram = 24;
constexpr int LastGuitarProgram = 31;

// A viola: the General MIDI viola, or a part named one (a file's violas on
// a string ensemble's sound).
bool IsViola(const TQVPart& part) {
    if (part.Timbre() == ViolaProgram) return true;
    std::string name = part.Name();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name.find("viola") != std::string::npos || name.rfind("vla", 0) == 0;
}

int WordLength(uint16_t word) { return (word >> 8) * 512 / std::max(word & 0xFF, 1); }

int TMidiImport::LengthOfMeasure(int index) const {
    if (index == FLastIndex && FLastLength > 0) return FLastLength;
    if (index == 0) return FFirstLength;
    return MeasureLengthOf(TimeEntry(static_cast<size_t>(index)));
}

// A tick of the file as a measure index of the score and a tick within it.
int64_t TMidiImport::Locate(int64_t tick, int& index) {
    const int64_t g = ScoreTick(tick);
    int64_t start = 0;
    index = MeasureOf(g, start);
    return g - start;
}

// As Locate, for items that must stand inside the score: an index past the
// measure limit is reported (the item is left out), a place past the file's
// end goes to the last tick of the last measure.
int64_t TMidiImport::PlaceInScore(int64_t tick, int& index) {
    int64_t inMeasure = Locate(tick, index);
    if (index >= TQVMidiReader::MaxMeasures) {
        FTooLong = true;
        return 0;
    }
    if (index > FLastIndex || inMeasure >= LengthOfMeasure(index)) {
        index = std::min(index, FLastIndex);
        inMeasure = LengthOfMeasure(index) - 1;
    }
    return inMeasure;
}

// The first volume, pan and program of a part are the part's own; the later
// ones stay in the music as MIDI events at their place, and so does a first
// one that comes after the part's first note.
void TMidiImport::ApplyMixer() {
    for (auto& data : FParts) {
        std::stable_sort(data->Mixer.begin(), data->Mixer.end(),
                         [](const TMixerEvent& a, const TMixerEvent& b) { return a.Tick < b.Tick; });
        bool seen[3] = {};
        for (const TMixerEvent& e : data->Mixer) {
            const int kind = e.Controller == 7 ? 0 : e.Controller == 10 ? 1 : 2;
            const bool first = !seen[kind];
            seen[kind] = true;
            if (first) {
                if (kind == 0) data->Part->SetVolume(e.Value);
                else if (kind == 1) data->Part->SetPan(e.Value);
                else data->Part->SetTimbre(e.Value);
                if (data->FirstNote < 0 || e.Tick <= data->FirstNote) continue;
            }
            if (kind == 2) FRaw.push_back({e.Tick, {e.Status, e.Value, 0}, 2});
            else FRaw.push_back({e.Tick, {e.Status, e.Controller, e.Value}, 3});
        }
        data->Mixer.clear();
    }
}

// The start of the quarter-note window of its measure (by the time
// signatures) that a tick lies in; -1 where the measure has no whole window
// there.
int64_t TMidiImport::QuarterWindow(int64_t tick) {
    int64_t start = 0;
    const int index = MeasureOf(std::max<int64_t>(tick, 0), start);
    const int64_t k = (std::max<int64_t>(tick, 0) - start) / TupletSpan;
    if ((k + 1) * TupletSpan > MeasureLengthOf(TimeEntry(static_cast<size_t>(index)))) return -1;
    return start + k * TupletSpan;
}

// The start of a measure (by the time signatures) from the score's start.
int64_t TMidiImport::MeasureStartOf(int index) {
    int64_t start = 0;
    MeasureOf(0, start); // the starts of the listed measures
    const size_t count = FTimes.size();
    if (static_cast<size_t>(index) <= count) return FStarts[static_cast<size_t>(index)];
    return FStarts[count] + static_cast<int64_t>(index - count) * MeasureLengthOf(FTimes.back());
}

// With tuplets chosen, the quarter-note windows of each part whose onsets
// stand clearly on a tuplet's slots rather than on the grid: triplets where
// two onsets or more fit the thirds of the beat, else sextuplets where three
// or more fit its sixths; each time off its slot by a quarter of a slot at
// most, and the onsets together at least twice as close to the slots as to
// the grid. A tuplet finer than half the grid's step is never made.
void TMidiImport::FindTuplets() {
    if (!FOptions.MIDITriplet) return;
    std::vector<uint32_t> notes;
    std::vector<TOnset> onsets;
    for (auto& data : FParts) {
        const std::vector<TImportEvent>& events = data->Events;
        NotesByStart(events, notes);
        // The notes in the order of their starts go through the windows in
        // order: each window's onsets are weighed once they are all there.
        int64_t window = -1;
        onsets.clear();
        for (size_t i = 0; i < notes.size(); ++i) {
            const TImportEvent& e = events[notes[i]];
            if (i > 0 && events[notes[i - 1]].Start == e.Start) continue;
            const int64_t at = QuarterWindow(e.Start + EarlyOnset);
            if (at < 0) continue;
            if (at != window) {
                if (window >= 0) WeighTuplets(*data, window, onsets);
                window = at;
                onsets.clear();
            }
            onsets.push_back({static_cast<double>(e.Start - window), std::abs(e.Start - RoundToGrid(e.Start, GridOf(e)))});
        }
        if (window >= 0) WeighTuplets(*data, window, onsets);
    }
}

// Whether the onsets of a quarter-note window stand on a tuplet's slots.
void TMidiImport::WeighTuplets(TPartData& data, int64_t window, const std::vector<TOnset>& onsets) {
    for (const int n : {3, 6}) {
        const double slot = static_cast<double>(TupletSpan) / n;
        if (2 * slot < FGrid || static_cast<int>(onsets.size()) < (n == 3 ? 2 : 3)) continue;
        double off = 0, worst = 0, gridOff = 0;
        bool own = false;
        for (const TOnset& o : onsets) {
            const int k = static_cast<int>(std::clamp(std::lround(o.Phase / slot), 0L, static_cast<long>(n)));
            const double e = std::abs(o.Phase - k * slot);
            off += e;
            worst = std::max(worst, e);
            gridOff += static_cast<double>(o.GridError);
            own = own || (k < n && TupletOnly(n, k));
        }
        if (own && worst <= slot / 4 && 2 * off + 2 < gridOff) {
            data.Tuplets[window] = static_cast<uint8_t>(n);
            return;
        }
    }
}

// Where a note stands and how long it is written: a start or an end inside
// a tuplet window of its part on the window's nearest slot (its length from
// the one to the other), anything else on the note's grid (its length
// rounded).
void TMidiImport::PlaceNote(const TPartData& data, const TImportEvent& e, int64_t& start, int& length) {
    const int grid = GridOf(e);
    start = RoundToGrid(e.Start, grid);
    length = WrittenLength(e);
    if (data.Tuplets.empty()) return;
    auto onSlots = [&](int64_t tick, int64_t window, int64_t& placed) {
        const auto found = data.Tuplets.find(window);
        if (window < 0 || found == data.Tuplets.end()) return false;
        const int n = found->second;
        const int k = static_cast<int>(
            std::clamp(std::lround(static_cast<double>(tick - window) * n / TupletSpan), 0L, static_cast<long>(n)));
        placed = window + SlotStart(n, k);
        return true;
    };
    int64_t end = e.Start + e.Length;
    const bool startOnSlot = onSlots(e.Start, QuarterWindow(e.Start + EarlyOnset), start);
    const bool endOnSlot = onSlots(end, QuarterWindow(end), end);
    if (!startOnSlot && !endOnSlot) return;
    if (!endOnSlot) end = RoundToGrid(end, grid);
    int shortest = grid;
    if (startOnSlot) {
        const int64_t window = QuarterWindow(e.Start + EarlyOnset);
        const int n = data.Tuplets.at(window);
        int k = 0;
        while (k < n && window + SlotStart(n, k) != start) ++k;
        shortest = k < n ? SlotStart(n, k + 1) - SlotStart(n, k) : grid;
    }
    length = static_cast<int>(std::clamp<int64_t>(end - start, shortest, MaxNoteLength));
}

// Where the score starts: at the file's start, so that the score plays as
// long as the file. The silence before a first note inside a measure is the
// rests before it, and the bar lines stay where the file has them (a pick-up
// would leave that silence out).
void TMidiImport::FindStart() {
    FFirstLength = MeasureLengthOf(FTimes[0]);
}

// Where the score ends: at the file's end (its last event, the end of its
// tracks included) or at the end of the last note, whichever is later.
// Where that falls inside a measure, the last measure gets that length as
// its own (shown nowhere; the running time signature stays).
void TMidiImport::FindEnd() {
    int64_t end = ScoreTick(RoundToGrid(FLastTick));
    for (const auto& data : FParts) {
        PlaceEvents(*data);
        for (const TImportEvent& e : data->Events)
            if (e.Kind == TEventKind::Note) end = std::max(end, ScoreTick(e.Position) + e.Remaining);
    }
    int64_t start = 0;
    const int index = MeasureOf(end, start);
    FLastLength = 0;
    if (index >= TQVMidiReader::MaxMeasures) {
        // A score that ends where the last measure ends is not too long.
        if (end != MeasureStartOf(TQVMidiReader::MaxMeasures)) FTooLong = true;
        FLastIndex = TQVMidiReader::MaxMeasures - 1;
        return;
    }
    if (end == start && index > 0) {
        FLastIndex = index - 1;
        return;
    }
    FLastIndex = index;
    const int used = static_cast<int>(end - start);
    const int full = index == 0 ? FFirstLength : MeasureLengthOf(TimeEntry(static_cast<size_t>(index)));
    if (used <= 0 || used >= full) return;
    const uint16_t word = ShortMeasureWord(used, full);
    if (word == 0) return;
    FLastLength = WordLength(word);
    FPiece->EnsureColumn(index)->Data().SetU16(ColumnRec::TimeSignature, word);
}

void TMidiImport::PlaceColumnMarks() {
    auto* number = static_cast<TQVMark*>(CreateItem(itMeasureNumber, FPiece->EnsureColumn(0)));
    number->SetViewFlags(TQVViewStyle::vsAll, 1);
    number->SetValueWord(1);
    number->SetOffsetY(TQVViewStyle::vsAll, -140);
    for (size_t i = 0; i < FTimes.size() && i <= static_cast<size_t>(FLastIndex); ++i) {
        if (i > 0 && FTimes[i] == FTimes[i - 1]) continue;
        TQVColumn* column = FPiece->EnsureColumn(static_cast<int>(i));
        auto* time = static_cast<TQVMark*>(CreateItem(itTimeSignature, column));
        time->SetValueWord(static_cast<uint16_t>(FTimes[i]));
        time->SetViewFlags(TQVViewStyle::vsAll, 1);
        CreateItem(itBlockSeparator, column);
    }
    FPiece->EnsureColumn(FLastIndex);
    PlaceTempoMarks();
}

// Tempo marks at the ticks of the file's tempo events, so that the score
// plays as the file does; the piece's tempo is the one in force at its
// start (120 quarter notes a minute, the MIDI default, when the file sets
// none there). On the page a run of tempo changes (each within a beat of
// the one before, as sequencers write a ritardando) shows its first mark,
// and its last where the run lasts a measure or more; a mark is shown only
// where it changes the tempo shown before and stands a measure or more after
// it. The others are hidden: they play, but take no room on the page.
void TMidiImport::PlaceTempoMarks() {
    std::stable_sort(FTempos.begin(), FTempos.end(),
                     [](const TTempoEvent& a, const TTempoEvent& b) { return a.Tick < b.Tick; });
    struct TPlaced {
        int Index;
        int64_t Tick;
        int Bpm;
        int64_t At = 0; // from the score's start
    };
    std::vector<TPlaced> placed{{0, 0, 120}};
    for (const TTempoEvent& tempo : FTempos) {
        int index = 0;
        const int64_t inMeasure = PlaceInScore(tempo.Tick, index);
        if (index >= TQVMidiReader::MaxMeasures) continue;
        // Events at one place: the last one holds.
        if (placed.back().Index == index && placed.back().Tick == inMeasure) placed.back().Bpm = tempo.Bpm;
        else placed.push_back({index, inMeasure, tempo.Bpm});
    }
    FPiece->SetTempo(placed.front().Bpm);
    int64_t measureStart = 0;
    int measure = 0;
    for (TPlaced& p : placed) {
        for (; measure < p.Index; ++measure) measureStart += LengthOfMeasure(measure);
        p.At = measureStart + p.Tick;
    }
    auto beatOf = [&](const TPlaced& p) { return 512 / std::max<int>(TimeEntry(static_cast<size_t>(p.Index)) & 0xFF, 1); };
    auto measureOf = [&](const TPlaced& p) { return MeasureLengthOf(TimeEntry(static_cast<size_t>(p.Index))); };
    size_t shownIndex = 0;
    size_t runStart = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        const TPlaced& p = placed[i];
        const bool first = i == 0 || p.At - placed[i - 1].At > beatOf(p);
        if (first) runStart = i;
        const bool last = i + 1 == placed.size() || placed[i + 1].At - p.At > beatOf(placed[i + 1]);
        const TPlaced& shownBefore = placed[shownIndex];
        bool shown = i == 0;
        if (!shown && (first || (last && p.At - placed[runStart].At >= measureOf(p))))
            shown = p.Bpm != shownBefore.Bpm && p.At - shownBefore.At >= measureOf(p);
        if (shown) shownIndex = i;
        auto* mark = static_cast<TQVMark*>(CreateItem(itTempo, FPiece->EnsureColumn(p.Index)));
        mark->SetValue(2);
        mark->SetValueWord(static_cast<uint16_t>(p.Bpm));
        mark->SetPosition(static_cast<uint16_t>(p.Tick));
        mark->SetOffsetY(TQVViewStyle::vsAll, -128);
        // Moved clear of high notes, stems and beams where it first stands.
        mark->FRunFlags |= RunFlag::AutoPlace;
        if (!shown) mark->SetViewFlags(TQVViewStyle::vsAll, mark->GetViewFlags(TQVViewStyle::vsComposition) | 0x80);
    }
}

// A key sounds once at a time: every note-on of a key is a note of its own.
// Where the places of a key's notes on the grid overlap, the note before is
// let go where the next one is struck; where two of them fall on one place,
// the later one is written a step of its grid after it (two note-ons of a
// key at one tick of the file sound as one, and stay one note).
// The places of a part's events on the grid (and of its notes their
// lengths), a key's notes kept apart: each event's Position and Remaining.
// Every event lies before the measure limit, so that its place is well
// inside 32 bits.
void TMidiImport::PlaceEvents(TPartData& data) {
    for (TImportEvent& event : data.Events) {
        int64_t start = RoundToGrid(event.Start, FGrid);
        int length = 0;
        if (event.Kind == TEventKind::Note) PlaceNote(data, event, start, length);
        event.Position = static_cast<int>(std::clamp<int64_t>(start, 0, std::numeric_limits<int>::max() / 2));
        event.Remaining = length;
    }
    KeepStrikesApart(data.Events);
}

void TMidiImport::KeepStrikesApart(std::vector<TImportEvent>& events) const {
    std::vector<uint32_t> notes;
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].Kind == TEventKind::Note) notes.push_back(static_cast<uint32_t>(i));
    std::sort(notes.begin(), notes.end(), [&](uint32_t a, uint32_t b) {
        return std::tie(events[a].Key, events[a].Start, a) < std::tie(events[b].Key, events[b].Start, b);
    });
    for (size_t k = 1; k < notes.size(); ++k) {
        TImportEvent& a = events[notes[k - 1]];
        TImportEvent& b = events[notes[k]];
        if (a.Key != b.Key) continue;
        if (b.Position <= a.Position) {
            // Struck twice at one tick of the file: one note sounds.
            if (b.Start == a.Start) continue;
            b.Position = a.Position + GridOf(b);
        }
        if (a.Position + a.Remaining > b.Position) a.Remaining = b.Position - a.Position;
    }
}

void TMidiImport::BuildPart(TPartData& data) {
    TQVPart* part = data.Part;
    TQVMeasure* first = part->EnsureMeasure(0);
    if (FScore.OnGetInstrument) FScore.OnGetInstrument(&FScore, part);
    if (part->GetStaffCount() == 0) {
        // Drums (channel 10) keep one percussion staff.
        const bool two =
            !FOptions.MIDIOneStaff && data.Channel != 9 && part->Timbre() <= 7 && data.LowNotes && data.HighNotes;
        if (two) CreateItem(itAccolade, first);
        for (int s = 0; s < (two ? 2 : 1); ++s) {
            auto* clef = static_cast<TQVMark*>(CreateItem(itClef, first));
            // A viola reads the alto clef.
            const uint8_t upper = IsViola(*part) ? AltoClef : 1;
            clef->SetValue(data.Channel == 9 ? 15 : (s == 0 || part->Timbre() > 7) ? upper : 2);
            clef->Data().SetU8(MarkRec::VoiceCode, static_cast<uint8_t>(s << 4));
            TQVStaff* staff = part->AddNewStaff();
            if (!staff) return;
            staff->AddNewVoice();
        }
    }
    // Measure assignment: every part has the measures of the whole score.
    // The events stay where they are, put in the order of their measures and
    // places (events of one place in list order): each measure's are a run
    // of the list.
    std::vector<TImportEvent>& events = data.Events;
    constexpr uint32_t LeftOut = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> measureOf(events.size(), LeftOut);
    std::vector<size_t> runEnds(static_cast<size_t>(FLastIndex) + 1, 0);
    for (size_t i = 0; i < events.size(); ++i) {
        TImportEvent& event = events[i];
        const int64_t rounded = event.Position;
        int index = 0;
        int64_t p = event.Kind == TEventKind::Note ? Locate(rounded, index) : PlaceInScore(rounded, index);
        if (index >= TQVMidiReader::MaxMeasures || index > FLastIndex) {
            FTooLong = true;
            continue;
        }
        event.Start = std::max<int64_t>(event.Start - rounded + p, 0);
        event.Position = static_cast<int>(p);
        if (event.Kind == TEventKind::Note) {
            const bool lower = part->GetStaffCount() > 1 && PitchSemitones(event.Pitch) < FOptions.MIDISplitKey;
            event.VoiceCode = lower ? 16 : 0;
        }
        measureOf[i] = static_cast<uint32_t>(index);
        ++runEnds[static_cast<size_t>(index)];
    }
    std::vector<uint32_t>& order = FOrder;
    order.resize(events.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (measureOf[a] != measureOf[b]) return measureOf[a] < measureOf[b];
        return std::tie(events[a].Position, a) < std::tie(events[b].Position, b);
    });
    std::vector<uint32_t>().swap(measureOf);
    Reorder(events, order);
    std::partial_sum(runEnds.begin(), runEnds.end(), runEnds.begin());
    events.resize(runEnds.back());
    // Notes going on over a bar line are put before the next measure's run,
    // in the room of the events written (each of them continues one).
    std::vector<TImportEvent> carried, next, own;
    for (size_t m = 0; m < runEnds.size(); ++m) {
        const size_t from = m == 0 ? 0 : runEnds[m - 1];
        std::span<TImportEvent> bucket(events.data() + from, runEnds[m] - from);
        if (carried.size() <= from) {
            std::move(carried.begin(), carried.end(), events.begin() + static_cast<std::ptrdiff_t>(from - carried.size()));
            bucket = std::span<TImportEvent>(events.data() + from - carried.size(), bucket.size() + carried.size());
        } else if (!carried.empty()) {
            own.assign(std::make_move_iterator(carried.begin()), std::make_move_iterator(carried.end()));
            own.insert(own.end(), std::make_move_iterator(bucket.begin()), std::make_move_iterator(bucket.end()));
            bucket = own;
        }
        next.clear();
        WriteMeasure(data, static_cast<int>(m), bucket, next, LengthOfMeasure(static_cast<int>(m)));
        std::swap(carried, next);
    }
    std::vector<TImportEvent>().swap(events);
    std::vector<TImportEvent>().swap(own);
    FinishPart(data);
}

// Writes the events of a measure (in the order of their places); notes that
// go on over its bar line are cut there and their continuations go to
// carried.
void TMidiImport::WriteMeasure(TPartData& data, int index, std::span<TImportEvent> events,
                               std::vector<TImportEvent>& carried, int length) {
    TQVPart* part = data.Part;
    const bool firstPart = FPiece->IndexOfPart(part) == 0;
    // Key signatures: the first part's become column marks; the key in force
    // is kept per measure for the accidentals.
    if (FMeasureKeys.size() <= static_cast<size_t>(index))
        FMeasureKeys.resize(index + 1, FMeasureKeys.empty() ? 0 : FMeasureKeys.back());
    uint8_t key = FMeasureKeys[index];
    // The key signatures leave the list; the others keep their order.
    size_t kept = 0;
    for (TImportEvent& event : events) {
        if (event.Kind != TEventKind::KeySignature) {
            if (&event != &events[kept]) events[kept] = std::move(event);
            ++kept;
            continue;
        }
        if (firstPart && event.KeyCode != key) {
            auto* mark = static_cast<TQVMark*>(CreateItem(itKeySignature, FPiece->EnsureColumn(index)));
            mark->SetValue(event.KeyCode);
            mark->SetPosition(static_cast<uint16_t>(event.Position));
            key = event.KeyCode;
            for (size_t k = index; k < FMeasureKeys.size(); ++k) FMeasureKeys[k] = key;
        }
    }
    const std::span<TImportEvent> bucket = events.first(kept);
    // Chords from the highest pitch down (the events sorted by their
    // indexes, then put in that order); notes past the bar line are cut and
    // go on in the next measure.
    FOrder.resize(bucket.size());
    std::iota(FOrder.begin(), FOrder.end(), 0u);
    std::stable_sort(FOrder.begin(), FOrder.end(), [&](uint32_t i, uint32_t j) {
        const TImportEvent& a = bucket[i];
        const TImportEvent& b = bucket[j];
        if (a.Position != b.Position) return a.Position < b.Position;
        const bool an = a.Kind == TEventKind::Note, bn = b.Kind == TEventKind::Note;
        if (an && bn) return PitchSteps(a.Pitch) > PitchSteps(b.Pitch);
        return false;
    });
    Reorder(bucket, FOrder);
    std::vector<size_t> carriedFrom; // the bucket's event each continues
    for (size_t e = 0; e < bucket.size(); ++e) {
        TImportEvent& event = bucket[e];
        if (event.Kind != TEventKind::Note || event.Position + event.Remaining <= length) continue;
        if (index >= FLastIndex) {
            // Only past the measure limit: the note ends with the score.
            event.Remaining = length - event.Position;
            continue;
        }
        TImportEvent next = event;
        next.Continuation = true;
        next.CutAtBar = false;
        next.Position = 0;
        next.Start = 0;
        next.Remaining = event.Remaining - (length - event.Position);
        next.Length = std::max(0, event.Length - (length - static_cast<int>(event.Start)));
        event.Remaining = length - event.Position;
        event.CutAtBar = true;
        carried.push_back(std::move(next));
        carriedFrom.push_back(e);
    }
    // Voices.
    int voiceCount = 1;
    const int most = std::clamp(FOptions.MIDIVoiceCount, 1, 16);
    if (most >= 2) {
        int groupPosition = -1, current = 1, refLength = 0;
        bool refCut = false;
        for (TImportEvent& event : bucket) {
            if (event.Kind != TEventKind::Note) {
                event.VoiceNo = current;
                continue;
            }
            // A note going on over the bar line stays in the voice of the
            // note it continues, so that the tie joins them (and plays as
            // one note).
            const int continued =
                event.AcrossBar ? std::min((event.AcrossBar->VoiceCode() & 15) + 1, most) : 0;
            if (event.Position > groupPosition) {
                groupPosition = event.Position;
                current = continued > 0 ? continued : 1;
                refLength = event.Remaining;
                refCut = event.CutAtBar;
                event.VoiceNo = current;
                voiceCount = std::max(voiceCount, current);
                continue;
            }
            if (continued > 0) {
                current = continued;
                refLength = event.Remaining;
                refCut = event.CutAtBar;
            } else if ((std::abs(event.Remaining - refLength) > FGrid || event.CutAtBar != refCut) && current < most) {
                ++current;
                refLength = event.Remaining;
                refCut = event.CutAtBar;
            }
            event.VoiceNo = current;
            voiceCount = std::max(voiceCount, current);
        }
    }
    TQVMeasure* measure = part->EnsureMeasure(index);
    for (int s = 0; s < part->GetStaffCount(); ++s) {
        TQVStaff* staff = part->GetStaff(s);
        while (staff->GetVoiceCount() < voiceCount) staff->AddNewVoice();
    }
    FChords.clear();
    FSigns.assign(static_cast<size_t>(voiceCount), {});
    FChordsToSort.clear();
    FindTupletVoices(data, index, bucket, length, voiceCount);
    FTupletMarks.clear();
    for (int v = 1; v <= voiceCount; ++v) FillVoice(measure, bucket, v, length, key);
    if (voiceCount > 1) SpellAcrossVoices(measure, key);
    FSpeltKeys.clear();
    FChords.clear();
    FSigns.clear();
    // What goes on over the bar line continues the note written last here.
    for (size_t k = 0; k < carried.size(); ++k) carried[k].AcrossBar = bucket[carriedFrom[k]].Previous;
    // Lyrics.
    for (TImportEvent& event : bucket) {
        if (event.Kind != TEventKind::Lyric || measure->GetItemCount() >= TQVMeasure::MaxItems - 8) continue;
        auto* lyric = static_cast<TQVLyric*>(CreateItem(event.LyricType, measure));
        lyric->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(event.Position));
        lyric->Data().SetU8(LyricRec::ViewFlags, event.LyricFlags);
        lyric->SetOffsetY(TQVViewStyle::vsAll, 256);
        lyric->Lines.push_back(FTexts[event.TextIndex]);
    }
    measure->SortItems();
    // The chords in the order of their staff positions, their heads beside
    // each other where they stand a second apart.
    if (!FChordsToSort.empty()) {
        const MeasureItem::TNoteIndex index(*measure);
        for (const auto& [voice, tick] : FChordsToSort) measure->SortChordNotes(voice, tick, true, true);
        FChordsToSort.clear();
    }
}

// The tuplet windows of the measure and the voices whose notes need them:
// a voice that starts or ends a note on a tuplet's own slot (a voice holding
// one note through the window, or notes on the beat's halves, needs none).
void TMidiImport::FindTupletVoices(const TPartData& data, int index, std::span<const TImportEvent> bucket,
                                   int length, int voiceCount) {
    FTupletWindows.clear();
    if (data.Tuplets.empty()) return;
    const int64_t start = MeasureStartOf(index);
    for (int w = 0; w + TupletSpan <= length; w += TupletSpan) {
        const auto found = data.Tuplets.find(start + w);
        if (found == data.Tuplets.end()) continue;
        TTupletWindow window{w, found->second, 0};
        auto own = [&](int tick) {
            const int k = window.SlotAt(tick);
            return k > 0 && TupletOnly(window.Number, k);
        };
        for (const TImportEvent& e : bucket) {
            if (e.Kind != TEventKind::Note) continue;
            if (own(e.Position) || own(e.Position + e.Remaining))
                for (int v = 1; v <= voiceCount; ++v)
                    if (e.VoiceNo == v || e.VoiceNo == 0) window.Voices |= 1u << v;
        }
        if (window.Voices != 0) FTupletWindows.push_back(window);
    }
}

const TTupletWindow* TMidiImport::TupletWindowAt(int voice, int tick) const {
    for (const TTupletWindow& window : FTupletWindows)
        if ((window.Voices >> voice & 1) && window.Start <= tick && tick < window.End()) return &window;
    return nullptr;
}

// The start of the voice's next tuplet window after a tick (INT_MAX: none).
int TMidiImport::NextTupletWindow(int voice, int tick) const {
    for (const TTupletWindow& window : FTupletWindows)
        if ((window.Voices >> voice & 1) && window.Start > tick) return window.Start;
    return std::numeric_limits<int>::max();
}

// The tuplet mark of a voice's window, made with its first note: the number
// of notes, the written value of one slot (an eighth for triplets, a
// sixteenth for sextuplets) and the slots.
TQVMark* TMidiImport::TupletMark(TQVMeasure* measure, uint8_t voiceCode, const TTupletWindow& window) {
    TQVMark*& mark = FTupletMarks[{voiceCode, window.Start}];
    if (mark || measure->GetItemCount() >= TQVMeasure::MaxItems - 8) return mark;
    mark = static_cast<TQVMark*>(CreateItem(itTuplet, measure));
    const int unit = SlotValue(window.Number);
    mark->SetPosition(static_cast<uint16_t>(window.Start));
    mark->SetValue(static_cast<uint8_t>(window.Number));
    mark->SetValueWord(static_cast<uint16_t>(unit));
    mark->Data().SetU8(MarkRec::VoiceCode, voiceCode);
    mark->Slots() = TupletSlots(window.Number, unit, 0);
    FillVoiceRef(*mark, voiceCode);
    return mark;
}

// Writes the notes of one voice: groups of equal start, each written as
// the longest note value that fits before the next onset. The events wait
// in the order of their places (and of the bucket); a group that goes on
// takes its new place, always later than the one written.
// The events wait in a heap by (place, index), the first of them on top.
void TMidiImport::FillVoice(TQVMeasure* measure, std::span<TImportEvent> bucket, int voice, int length,
                            uint8_t key) {
    std::vector<std::pair<int, uint32_t>>& taking = FTaking;
    const std::greater<> later;
    taking.clear();
    for (size_t i = 0; i < bucket.size(); ++i)
        if (bucket[i].Kind == TEventKind::Note && (bucket[i].VoiceNo == 0 || bucket[i].VoiceNo == voice))
            taking.emplace_back(bucket[i].Position, static_cast<uint32_t>(i));
    std::make_heap(taking.begin(), taking.end(), later);
    auto take = [&] {
        const uint32_t i = taking.front().second;
        std::pop_heap(taking.begin(), taking.end(), later);
        taking.pop_back();
        return i;
    };
    int written = 0;
    std::vector<uint32_t>& group = FGroup;
    while (!taking.empty()) {
        const int t = taking.front().first;
        if (t >= length) break;
        int d = bucket[taking.front().second].Remaining;
        group.clear();
        while (!taking.empty() && taking.front().first == t) {
            const uint32_t i = take();
            d = std::min<int>(d, bucket[i].Remaining);
            group.push_back(i);
        }
        const bool more = !taking.empty();
        const int next = more ? taking.front().first : length;
        // A note let go before the next onset ends there, though its length
        // rounded on its grid reaches past it (a note before a run of
        // shorter ones): it is not held into the run as a tied chord.
        if (more) {
            constexpr int Slack = 4; // a 128th note
            const int64_t nextStart = bucket[taking.front().second].Start;
            for (const uint32_t i : group) {
                TImportEvent& e = bucket[i];
                if (!e.Continuation && e.Remaining > next - t && e.Start + e.Length <= nextStart + Slack)
                    e.Remaining = next - t;
            }
        }
        if (next < t + d) d = next - t;
        // A note written on the grid stops where a tuplet of the voice begins.
        if (!TupletWindowAt(voice, t)) d = std::min(d, NextTupletWindow(voice, t) - t);
        WriteGroup(measure, bucket, group, t, d, next, written, length, voice, key);
        for (const uint32_t i : group)
            if (bucket[i].Remaining > 0) {
                taking.emplace_back(bucket[i].Position, i);
                std::push_heap(taking.begin(), taking.end(), later);
            }
    }
}

void TMidiImport::WriteGroup(TQVMeasure* measure, std::span<TImportEvent> bucket, const std::vector<uint32_t>& group,
                             int t, int d, int next, int& written, int length, int voice, uint8_t key) {
    int value = 512;
    int writtenLength = value;
    int at = t;
    int dots = -1; // by the written length
    const TTupletWindow* window = TupletWindowAt(voice, t);
    const int slot = window ? window->SlotAt(t) : -1;
    if (slot >= 0) {
        // In a tuplet: the slots up to the next onset (or the note's end, or
        // the window's end) as one note value, dotted for three sixteenths of
        // a sextuplet; what is left goes on tied.
        const int n = window->Number;
        const int limit = std::min(t + d, window->End());
        int slots = 0;
        while (slot + slots < n && window->Start + SlotStart(n, slot + slots + 1) <= limit) ++slots;
        slots = std::clamp(slots, 1, n == 3 ? 2 : 4);
        const int unit = SlotValue(n);
        value = unit * (slots == 3 ? 2 : slots);
        dots = slots == 3 ? 1 : 0;
        writtenLength = window->Start + SlotStart(n, slot + slots) - t;
    } else {
        for (int k = 9; k >= 0; --k)
            if ((1 << k) <= d && t + (1 << k) <= length) {
                value = 1 << k;
                break;
            }
        if (value == 512 && t + 512 > length) value = std::max(1, length - t);
        writtenLength = value;
        // Nothing written on the grid reaches into a tuplet of the voice.
        const int tuplet = NextTupletWindow(voice, t);
        auto tupletBefore = [&](int from) {
            for (const TTupletWindow& w : FTupletWindows)
                if ((w.Voices >> voice & 1) && w.Start < t && w.End() > from) return true;
            return false;
        };
        bool smoothed = false;
        if (FOptions.MIDISmoothing) {
            if (t - written >= value && t - value >= 0 && !tupletBefore(t - value)) {
                at = t - value;
                value *= 2;
                smoothed = true;
            } else if (t + 2 * value <= std::min({next, length, tuplet})) {
                value *= 2;
                smoothed = true;
            }
            writtenLength = value;
        }
        // A dot never reaches past the next onset of the voice: a run of the
        // shortest notes stays a run of them, not of dotted values over each
        // other.
        if (!smoothed && at + value + value / 2 <= std::min({length, next, tuplet}) &&
            std::abs(value + value / 2 - d) < 4)
            writtenLength = value + value / 2;
    }
    written = at + writtenLength;
    // The chords of the group, sorted once the measure is whole.
    std::map<std::pair<int, int>, std::pair<TQVVoiceRef, int>> chords;
    for (size_t i : group) {
        TImportEvent& event = bucket[i];
        const int playedOffset = static_cast<int>(event.Start) - at;
        const int used = writtenLength - (t - at);
        const bool goesOn = event.Remaining > used;
        const int playedLength = goesOn ? std::max(0, at + writtenLength - static_cast<int>(event.Start)) : event.Length;
        const bool tie = goesOn || event.CutAtBar;
        TQVNote* note =
            WriteNote(measure, event, at, value, writtenLength, playedOffset, playedLength, voice, key, tie, dots);
        if (note && slot >= 0) TupletMark(measure, note->VoiceCode(), *window);
        if (note) {
            auto& chord = chords[{note->VoiceRef.StaffIndex, note->VoiceRef.VoiceId}];
            chord.first = note->VoiceRef;
            ++chord.second;
        }
        if (!goesOn) {
            event.Remaining = 0;
        } else {
            event.Remaining -= used;
            event.Position += used;
            event.Length = std::max(0, event.Length - used);
            event.Start = event.Position;
            event.Continuation = true;
            event.Previous = note;
        }
    }
    for (const auto& [address, chord] : chords)
        if (chord.second > 1) FChordsToSort.emplace_back(chord.first, at);
}

// The voices of a measure are written one after another, each note spelt
// from the notes of the staff before it that were written so far: a note of
// a later voice may change what a step plays for a note of an earlier voice
// after it. Gone through in the order of the measure, every note whose step
// would play another key than its own gets the accidental it needs.
void TMidiImport::SpellAcrossVoices(TQVMeasure* measure, uint8_t key) {
    TQVPart* part = measure->Part();
    for (int s = 0; s < part->GetStaffCount(); ++s) {
        std::vector<TQVNote*> notes;
        for (int i = 0; i < measure->GetItemCount(); ++i) {
            TQVNote* note = NoteOf(measure->GetItem(i));
            if (note && (note->VoiceCode() >> 4) == s && note->Data().U8(NoteRec::HeadStyle) == 0 &&
                FSpeltKeys.count(note))
                notes.push_back(note);
        }
        std::stable_sort(notes.begin(), notes.end(),
                         [](const TQVNote* a, const TQVNote* b) { return a->Position() < b->Position(); });
        // What each step plays by the key signature, and by octave where a
        // note before changed it.
        int signature[7] = {};
        static constexpr int sharpOrder[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
        if (key >= 1 && key <= 7)
            for (int i = 0; i < key; ++i) signature[sharpOrder[i]] = 1;
        else if (key >= 11 && key <= 17)
            for (int i = 0; i < key - 10; ++i) signature[sharpOrder[6 - i]] = -1;
        std::map<int, int> changed; // octave * 16 + step -> alteration
        auto current = [&](uint8_t pitch) {
            const auto it = changed.find(pitch);
            return it != changed.end() ? it->second : signature[pitch & 15];
        };
        for (size_t first = 0; first < notes.size();) {
            size_t end = first;
            while (end < notes.size() && notes[end]->Position() == notes[first]->Position()) ++end;
            for (size_t i = first; i < end; ++i) {
                TQVNote* note = notes[i];
                const uint8_t pitch = note->GetPitchByte(false);
                const uint8_t acc = note->FConcertAccidental;
                const int state = current(pitch);
                const int plays = (acc & 0x3F) ? ((acc & 0x40) ? -(acc & 0x3F) : (acc & 0x3F)) : (acc & 0x80) ? 0 : state;
                const int want = FSpeltKeys[note] - PitchSemitones(pitch);
                if (plays == want || want < -2 || want > 2) continue;
                const uint8_t reset = state != 0 ? 0x80 : 0;
                uint8_t accidental = 0x80;
                int kind = AccidentalKind::Natural;
                if (want > 0) {
                    accidental = static_cast<uint8_t>(reset | want);
                    kind = want == 1 ? AccidentalKind::Sharp : AccidentalKind::DoubleSharp;
                } else if (want < 0) {
                    accidental = static_cast<uint8_t>(reset | 0x40 | -want);
                    kind = want == -1 ? AccidentalKind::Flat : AccidentalKind::DoubleFlat;
                }
                note->FConcertAccidental = accidental;
                note->FWrittenAccidental = accidental;
                TQVMark* sign = nullptr;
                for (int c = 0; c < note->GetChildCount() && !sign; ++c)
                    if (auto* mark = dynamic_cast<TQVMark*>(note->GetChild(c)); mark && mark->ItemType() == itAccidental)
                        sign = mark;
                if (!sign) sign = static_cast<TQVMark*>(CreateItem(itAccidental, note));
                sign->SetValue(static_cast<uint8_t>(kind));
            }
            for (size_t i = first; i < end; ++i) {
                const uint8_t pitch = notes[i]->GetPitchByte(false);
                const uint8_t acc = notes[i]->FConcertAccidental;
                if (acc & 0x80) changed[pitch] = 0;
                if (acc & 0x3F) changed[pitch] = (acc & 0x40) ? -(acc & 0x3F) : (acc & 0x3F);
            }
            first = end;
        }
    }
}

TQVNote* TMidiImport::WriteNote(TQVMeasure* measure, TImportEvent& event, int tick, int value, int writtenLength,
                                int playedOffset, int playedLength, int voice, uint8_t key, bool tie, int dots) {
    // What the native file holds of a measure; notes past it are left out.
    if (measure->GetItemCount() >= TQVMeasure::MaxItems - 8) return nullptr;
    TQVPart* part = measure->Part();
    const int staffIndex = std::min(event.VoiceCode >> 4, part->GetStaffCount() - 1);
    TQVStaff* staff = part->GetStaff(staffIndex);
    const uint8_t voiceCode = static_cast<uint8_t>(staffIndex << 4 | (voice - 1));
    // The accidental state from the key and the notes of the staff before.
    int state[7] = {};
    static constexpr int sharpOrder[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
    if (key >= 1 && key <= 7)
        for (int i = 0; i < key; ++i) state[sharpOrder[i]] = 1;
    else if (key >= 11 && key <= 17)
        for (int i = 0; i < key - 10; ++i) state[sharpOrder[6 - i]] = -1;
    const int octave = event.Pitch >> 4;
    // The accidental of a step in this octave is the one of the note written
    // last before the tick (in the order of the fills) that carries one.
    for (int step = 0; step < 7; ++step) {
        const int address = staffIndex << 8 | octave << 4 | step;
        for (int w = std::min(voice, static_cast<int>(FSigns.size())); w >= 1; --w) {
            const auto found = FSigns[static_cast<size_t>(w - 1)].find(address);
            if (found == FSigns[static_cast<size_t>(w - 1)].end()) continue;
            const auto& signs = found->second;
            const auto after = std::lower_bound(signs.begin(), signs.end(), tick,
                                                [](const std::pair<int, uint8_t>& s, int t) { return s.first < t; });
            if (after == signs.begin()) continue;
            const uint8_t acc = std::prev(after)->second;
            state[step] = (acc & 0x3F) ? ((acc & 0x40) ? -(acc & 0x3F) : (acc & 0x3F)) : 0;
            break;
        }
    }
    // A note of the same voice at the tick: a second note of its key is
    // left out, another key makes a chord with it.
    TChordAt& chord = FChords[static_cast<uint32_t>(voiceCode) << 16 | static_cast<uint16_t>(tick)];
    if (const auto same = chord.Keys.find(event.Key); same != chord.Keys.end()) return same->second;
    TQVNote* partner = chord.Last;
    auto* note = static_cast<TQVNote*>(CreateItem(itNote, measure));
    TQVRecord& r = note->Data();
    uint8_t pitch = event.Pitch;
    uint8_t accidental = 0;
    int kind = -1;
    if (event.Continuation && event.Previous) {
        // The spelling of the note it continues; an accidental only where
        // one written between them changed what its step plays, so that it
        // plays the same key (and the tie holds).
        pitch = event.Previous->GetPitchByte(false);
        const int step = pitch & 15;
        const int want = event.Key - PitchSemitones(pitch);
        if (event.Head == 0 && want >= -2 && want <= 2 && state[step] != want) {
            const uint8_t reset = state[step] != 0 ? 0x80 : 0;
            if (want == 0) {
                accidental = 0x80;
                kind = AccidentalKind::Natural;
            } else if (want > 0) {
                accidental = static_cast<uint8_t>(reset | want);
                kind = want == 1 ? AccidentalKind::Sharp : AccidentalKind::DoubleSharp;
            } else {
                accidental = static_cast<uint8_t>(reset | 0x40 | -want);
                kind = want == -1 ? AccidentalKind::Flat : AccidentalKind::DoubleFlat;
            }
        }
    } else if (event.Spelling == 52) {
        const int step = pitch & 15;
        if (step == 1 || step == 5) {
            pitch = static_cast<uint8_t>((pitch & 0xF0) | (step + 1));
            const int s = state[step + 1];
            if (s != -1) {
                accidental = s == 0 ? 0x41 : 0xC1;
                kind = AccidentalKind::Flat;
            }
        } else if (state[step] != 1) {
            accidental = state[step] == 0 ? 0x01 : 0x81;
            kind = AccidentalKind::Sharp;
        }
    } else if (event.Head == 0 && state[pitch & 15] != 0) {
        accidental = 0x80;
        kind = AccidentalKind::Natural;
    }
    r.SetU8(NoteRec::Pitch, pitch);
    r.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
    r.SetU16(NoteRec::Duration, static_cast<uint16_t>(value));
    r.SetU16(NoteRec::Length, static_cast<uint16_t>(writtenLength));
    r.SetI16(NoteRec::PlayShift, static_cast<int16_t>(std::clamp(playedOffset, -32768, 32767)));
    r.SetU16(NoteRec::PlayLength,
             static_cast<uint16_t>(playedLength > 10 * 512 ? 0 : std::clamp(playedLength, 0, MaxNoteLength)));
    r.SetU8(NoteRec::Velocity, event.Velocity);
    r.SetU8(NoteRec::VoiceCode, voiceCode);
    r.SetU8(NoteRec::HeadStyle, event.Head);
    // A drum note stands where the drum map puts it and keeps its own key.
    if (event.Head != 0) r.SetU8(NoteRec::PlayKeyOverride, static_cast<uint8_t>(event.Key + 1));
    note->FConcertAccidental = accidental;
    note->FWrittenAccidental = accidental;
    if (event.Head == 0) FSpeltKeys[note] = event.Key;
    if (kind >= 0) static_cast<TQVMark*>(CreateItem(itAccidental, note))->SetValue(static_cast<uint8_t>(kind));
    if (TQVVoice* v = staff->GetVoice(voice - 1)) note->VoiceRef = MeasureItem::VoiceAddress(*part, *v);
    const bool stemDown = staff->GetVoiceCount() < 2 ? PitchSteps(pitch) > 40 : voice > 1;
    if (stemDown) note->SetStemDown(TQVViewStyle::vsAll);
    if (partner) {
        partner->Data().SetBit(NoteRec::ViewFlags, NoteFlag::Chord, true);
        r.SetBit(NoteRec::ViewFlags, NoteFlag::Chord, true);
        r.SetU16(NoteRec::Duration, partner->Duration());
        r.SetU16(NoteRec::Length, partner->Length());
        if (partner->IsStemUp(TQVViewStyle::vsComposition)) note->SetStemUp(TQVViewStyle::vsAll);
        else note->SetStemDown(TQVViewStyle::vsAll);
        value = partner->Duration();
        writtenLength = partner->Length();
    }
    // Dots from the written length, unless given (a tuplet's notes are not
    // as long as their values).
    if (dots < 0 ? writtenLength != value : dots > 0) {
        auto* mark = static_cast<TQVMark*>(CreateItem(itDots, note));
        mark->SetValue(1);
        mark->SetValueWord(dots < 0 ? (writtenLength * 4 >= value * 7 ? 1 : 0) : dots - 1);
    }
    if (tie) {
        auto* liga = static_cast<TQVLiga*>(CreateItem(itLiga, note));
        const bool up = note->IsStemUp(TQVViewStyle::vsComposition);
        liga->Data().SetU8(LigaRec::Flags, static_cast<uint8_t>(0x10 | (up ? 1 : 0)));
        liga->Data().SetU16(LigaRec::Span, static_cast<uint16_t>(writtenLength));
        liga->Data().SetU8(LigaRec::EndVoice, voiceCode);
        liga->VoiceRef = note->VoiceRef;
        liga->SetDefaultOffsets(TQVViewStyle::vsComposition);
    }
    chord.Keys.emplace(event.Key, note);
    chord.Last = note;
    if (accidental != 0 && voice >= 1 && voice <= static_cast<int>(FSigns.size()))
        FSigns[static_cast<size_t>(voice - 1)][staffIndex << 8 | pitch].emplace_back(tick, accidental);
    event.Previous = note;
    return note;
}

void TMidiImport::FinishPart(TPartData& data) {
    TQVPart* part = data.Part;
    for (int m = 0; m < part->GetMeasureCount(); ++m) {
        TQVMeasure* measure = part->GetMeasure(m);
        const uint32_t time = TimeEntry(static_cast<size_t>(m));
        const int beat = 512 / std::max<int>(time & 0xFF, 1);
        for (int i = 0; i < measure->GetItemCount(); ++i) {
            TQVNote* note = NoteOf(measure->GetItem(i));
            if (!note) continue;
            int staffIndex = std::min(note->VoiceCode() >> 4, part->GetStaffCount() - 1);
            TQVStaff* staff = part->GetStaff(staffIndex);
            int voiceIndex = std::min(note->VoiceCode() & 15, staff->GetVoiceCount() - 1);
            note->Data().SetU8(NoteRec::VoiceCode, static_cast<uint8_t>(staffIndex << 4 | voiceIndex));
            note->VoiceRef = MeasureItem::VoiceAddress(*part, *staff->GetVoice(voiceIndex));
        }
        // Beams join by beats: a chord's notes join as one, so once for
        // each voice and tick (the measure's note index finds the notes).
        {
            const MeasureItem::TNoteIndex index(*measure);
            std::set<std::pair<int, int>> joined;
            for (int i = 0; i < measure->GetItemCount(); ++i)
                if (TQVNote* note = NoteOf(measure->GetItem(i));
                    note && joined.insert({note->VoiceRef.VoiceId, note->Position()}).second)
                    measure->JoinByBeats(note, beat == 128);
        }
        measure->UpdateMultiVoiceFlags(-1, false);
        measure->Rebeam(0, -1, true, nullptr, false);
        // A staff without notes in the measure gets a whole-measure rest.
        measure->FillRests(true, LengthOfMeasure(m), false, -1, true);
        measure->ResolveAllCollisions();
    }
    if (FOptions.MIDIAutoClefs && data.Channel != 9 && part->GetStaffCount() == 1) AutomaticClefs(*part);
    // Stems once the part is whole (clefs included): the part's list of
    // clef measures is made once, not for every measure that changed. Each
    // note looks up the clef in force, in its measure or an earlier one:
    // the measures with clefs keep their index through the loop, so that a
    // crowded first measure is not gone through again for every note.
    std::vector<std::unique_ptr<MeasureItem::TNoteIndex>> clefIndexes;
    std::set<const TQVMeasure*> indexed;
    for (const TQVMeasure* clefMeasure : part->ClefMeasures())
        if (indexed.insert(clefMeasure).second)
            clefIndexes.push_back(std::make_unique<MeasureItem::TNoteIndex>(const_cast<TQVMeasure&>(*clefMeasure)));
    for (int m = 0; m < part->GetMeasureCount(); ++m) {
        TQVMeasure* measure = part->GetMeasure(m);
        // The stems of a beam group, or of a voice's chord, are set once.
        const std::vector<TQVItem*> items(measure->Items().begin(), measure->Items().end());
        std::set<std::tuple<int, int, int>> stemmed;
        std::optional<MeasureItem::TNoteIndex> index;
        if (!indexed.count(measure)) index.emplace(*measure);
        for (TQVItem* item : items)
            if (TQVNote* note = NoteOf(item)) {
                const int group = note->FBeamGroup;
                if (!stemmed.insert({group, group != 0 ? 0 : note->Position(), note->VoiceRef.VoiceId}).second) continue;
                measure->SetAutoStems(group, note->VoiceRef, false, false, note->Position());
                measure->SetAutoStems(group, note->VoiceRef, true, false, note->Position());
            }
        measure->LayoutBeamGroupAllViews(0, -1);
    }
    if (data.Channel == 255) part->SetChannel(0);
    if (FScore.OnItemChanged) {
        try {
            FScore.OnItemChanged(&FScore, part);
        } catch (...) {
        }
    }
    if (FOptions.MIDITrackNames && !part->Name().empty() && part->GetMeasureCount() > 0) {
        TQVMeasure* first = part->GetMeasure(0);
        auto* name = static_cast<TQVLyric*>(CreateItem(itPartName, first));
        first->MoveItem(first->IndexOfItem(name), 0);
        name->SetFontSize(10);
        name->Lines.push_back(part->Name());
        FTrackNames.push_back(name);
    }
}

// Clefs by the range of a one-staff part (a viola's between the alto clef
// and the treble clef, the others' between the bass and the treble clef). At
// a note where a clef may stand
// (not inside a tie or a beam group, not at the tick of the last change) the
// average pitch (in semitones, middle C 60) of the notes that start within
// the next whole note decides: 70 (the B flat above middle C) or more turns
// a bass clef into treble at a note from middle C up, 51 (the E flat an
// octave and a sixth below) or less a treble clef into bass at a note from
// middle C down. Looking ahead, the clef changes where the passage starts,
// not some notes into it. A change at the part's first note changes the
// part's first clef.
void TMidiImport::AutomaticClefs(TQVPart& part) {
    TQVMeasure* first = part.GetMeasure(0);
    if (!first) return;
    TQVMark* firstClef = nullptr;
    for (TQVItem* item : first->Items())
        if (item->ItemType() == itClef && MeasureItem::StartOf(item) == 0 && (MeasureItem::VoiceCodeOf(item) >> 4) == 0) {
            firstClef = static_cast<TQVMark*>(item);
            break;
        }
    // The notes in time order, each with whether a clef may stand before it.
    struct TClefNote {
        TQVNote* Note;
        int Measure;
        int64_t Time; // from the score's start
        int Pitch;
        bool Free;
    };
    std::vector<TClefNote> notes;
    std::vector<std::pair<int, int>> spans; // (from, to]: no clef there
    std::map<int, std::pair<int, int>> groups;
    bool tiedIn = false; // a tie of the measure before reaches tick 0
    int64_t measureStart = 0;
    for (int m = 0; m < part.GetMeasureCount(); ++m) {
        TQVMeasure* measure = part.GetMeasure(m);
        const int length = LengthOfMeasure(m);
        const size_t from = notes.size();
        spans.clear();
        groups.clear();
        bool tiedOut = false;
        for (TQVItem* item : measure->Items()) {
            TQVNote* note = NoteOf(item);
            if (!note) continue;
            note->SetStemLength(FScore.ViewStyle(), FScore.StemLength());
            const int at = note->Position();
            notes.push_back({note, m, measureStart + at, PitchSemitones(note->GetPitchByte(false)), true});
            for (const TQVItem* child : note->Children())
                if (child->ItemType() == itLiga && (child->Data().U8(LigaRec::Flags) & 0x10)) {
                    const int end = at + note->Length();
                    if (end >= length) tiedOut = true;
                    else spans.push_back({at, end});
                }
            if (note->FBeamGroup != 0) {
                auto [it, added] = groups.try_emplace(note->FBeamGroup, at, at);
                if (!added) it->second = {std::min(it->second.first, at), std::max(it->second.second, at)};
            }
        }
        for (const auto& [group, span] : groups) spans.push_back(span);
        std::stable_sort(notes.begin() + static_cast<std::ptrdiff_t>(from), notes.end(),
                         [](const TClefNote& a, const TClefNote& b) { return a.Time < b.Time; });
        // The spans in order of their starts, swept along the notes: the
        // farthest end of those that start before a note tells whether one
        // covers it.
        std::sort(spans.begin(), spans.end());
        size_t span = 0;
        int reach = -1;
        for (size_t i = from; i < notes.size(); ++i) {
            const int tick = notes[i].Note->Position();
            for (; span < spans.size() && spans[span].first < tick; ++span) reach = std::max(reach, spans[span].second);
            notes[i].Free = !(tick == 0 && tiedIn) && reach < tick;
        }
        tiedIn = tiedOut;
        measureStart += length;
    }
    // The sums of the pitches up to each note, for the averages ahead.
    std::vector<int64_t> sums(notes.size() + 1, 0);
    for (size_t i = 0; i < notes.size(); ++i) sums[i + 1] = sums[i] + notes[i].Pitch;
    // The lower clef and where the clefs change: into treble at an average
    // of Up or more at a note from UpNote up, back at Down or less at a note
    // from DownNote down. The alto clef stands eleven semitones below the
    // treble clef (middle C on its middle line).
    const bool viola = IsViola(part);
    const uint8_t lower = viola ? AltoClef : 2;
    const int up = viola ? 77 : 70, down = viola ? 64 : 51;
    const int upNote = viola ? 72 : 60, downNote = viola ? 71 : 60;
    // A part that starts in the treble clef (as the instrument's own clef, or
    // the reader's first guess) starts in its lower clef when its notes lie
    // lower on the whole: below middle C (a viola's below the B flat above
    // it). Guitars read the treble clef as their music is written.
    const bool guitar = part.Timbre() >= FirstGuitarProgram && part.Timbre() <= LastGuitarProgram;
    if (firstClef && firstClef->Value() == 1 && !guitar && !notes.empty() &&
        sums.back() < static_cast<int64_t>(notes.size()) * (viola ? 70 : 60))
        firstClef->SetValue(lower);
    bool bass = firstClef && firstClef->Value() == lower;
    int64_t lastCut = -1;
    size_t ahead = 0;
    for (size_t i = 0; i < notes.size(); ++i) {
        const TClefNote& n = notes[i];
        ahead = std::max(ahead, i + 1);
        while (ahead < notes.size() && notes[ahead].Time < n.Time + 512) ++ahead;
        if (!n.Free || n.Time == lastCut) continue;
        const double average = static_cast<double>(sums[ahead] - sums[i]) / static_cast<double>(ahead - i);
        if (bass ? average < up || n.Pitch < upNote : average > down || n.Pitch > downNote) continue;
        bass = !bass;
        lastCut = n.Time;
        const int tick = n.Note->Position();
        // Before the part's first note (rests only) the part starts in it.
        if (firstClef && (n.Time == notes.front().Time || (n.Measure == 0 && tick == 0))) {
            firstClef->SetValue(bass ? lower : 1);
            continue;
        }
        TQVMeasure* measure = part.GetMeasure(n.Measure);
        int at = measure->GetItemCount();
        for (int k = 0; k < measure->GetItemCount(); ++k) {
            const TQVItem* item = measure->GetItem(k);
            if ((item->ItemType() == itNote || item->ItemType() == itRest) && MeasureItem::StartOf(item) >= tick) {
                at = k;
                break;
            }
        }
        auto* clef = static_cast<TQVMark*>(CreateItem(itClef, measure));
        clef->SetValue(bass ? lower : 1);
        clef->Data().SetU8(MarkRec::VoiceCode, 0);
        clef->SetPosition(static_cast<uint16_t>(tick));
        measure->MoveItem(measure->IndexOfItem(clef), at);
    }
}

void TMidiImport::Finish() {
    if (!FPiece) return;
    for (int c = 0; c < FPiece->GetColumnCount(); ++c) {
        TQVColumn* column = FPiece->GetColumn(c);
        for (int i = 0; i < column->GetItemCount(); ++i)
            if (column->GetItem(i)->ItemType() == itKeySignature) {
                FPiece->ApplyKeySignature(c, nullptr);
                break;
            }
    }
    // Track names stand left of the first measure, all by the widest.
    if (!FTrackNames.empty()) {
        int widest = 0;
        if (FCanvas) {
            FCanvas->SetFontName("Times New Roman");
            FCanvas->SetFontSize(80);
            FCanvas->SetFontStyle(0);
            for (TQVLyric* name : FTrackNames)
                widest = std::max(widest, FCanvas->TextWidth(name->Lines.empty() ? std::string() : name->Lines[0]));
        }
        for (TQVLyric* name : FTrackNames) {
            name->Data().SetU8(LyricRec::Remeasure, 0);
            name->SetOffsetX(TQVViewStyle::vsComposition, static_cast<int16_t>(-widest));
        }
    }
    for (const TRawEvent& raw : FRaw) {
        int index = 0;
        const int64_t inMeasure = PlaceInScore(raw.Tick, index);
        if (index >= TQVMidiReader::MaxMeasures) continue;
        TQVColumn* column = FPiece->EnsureColumn(index);
        if (column->GetItemCount() >= TQVMeasure::MaxItems) continue;
        auto* event = static_cast<TQVMIDIEvent*>(CreateItem(itMidiEvent, column));
        event->SetData(raw.Bytes, raw.Count);
        event->TQVItem::Data().SetI16(MIDIEventRec::Position, static_cast<int16_t>(inMeasure));
    }
    if (FPiece->GetPartCount() > 0) {
        const TQVPage* page = FScore.Page();
        TQVPresentation presentation;
        presentation.OffsetX = static_cast<float>(page->Width() * 8 / 2 - 36);
        presentation.OffsetY = static_cast<float>((page->Height() - page->GetDimension(PageDim::BottomMargin)) * 8 - 96);
        EditingOf(FScore).InsertPageMark(presentation, 0, 0, 0, 0, 1);
    }
}

// Karaoke files keep their words in a track of their own, without notes,
// and many have a drum track before the melody's. The words of a part
// without notes, or of a drum part, go to the pitched part whose notes they
// start with: the one with a note starting at the place (on the grid) of
// the most of them, the first such part on a tie; without any such note the
// first pitched part with notes. A drum part keeps words only where no
// pitched part has notes. (A part of texts alone would be hidden as empty,
// and its words with it.)
void TMidiImport::MoveLyricsToNotes() {
    auto hasNotes = [](const TPartData& data) {
        return std::any_of(data.Events.begin(), data.Events.end(),
                           [](const TImportEvent& e) { return e.Kind == TEventKind::Note; });
    };
    auto lyric = [](const TImportEvent& e) { return e.Kind == TEventKind::Lyric; };
    // The pitched parts with notes, and the first drum part with notes.
    std::vector<TPartData*> pitched;
    TPartData* drums = nullptr;
    for (auto& data : FParts) {
        if (!hasNotes(*data)) continue;
        if (data->Channel == 9) {
            if (!drums) drums = data.get();
            continue;
        }
        pitched.push_back(data.get());
    }
    if (pitched.empty() && !drums) return;
    // The parts whose words move: all of them go to one part, so that the
    // words of a song stay together on one staff.
    std::vector<TPartData*> movers;
    for (auto& data : FParts) {
        if (!std::any_of(data->Events.begin(), data->Events.end(), lyric)) continue;
        const bool drumPart = data->Channel == 9 && hasNotes(*data);
        if (hasNotes(*data) && !drumPart) continue;
        // Without a pitched part with notes a drum part keeps its words.
        if (drumPart && pitched.empty()) continue;
        movers.push_back(data.get());
    }
    if (movers.empty()) return;
    // The places of the note onsets of each pitched part.
    std::vector<std::pair<TPartData*, std::vector<int64_t>>> singers;
    for (TPartData* data : pitched) {
        std::vector<int64_t> onsets;
        for (const TImportEvent& e : data->Events)
            if (e.Kind == TEventKind::Note) onsets.push_back(RoundToGrid(e.Start));
        std::sort(onsets.begin(), onsets.end());
        onsets.erase(std::unique(onsets.begin(), onsets.end()), onsets.end());
        singers.emplace_back(data, std::move(onsets));
    }
    TPartData* target = singers.empty() ? drums : nullptr;
    size_t best = 0;
    for (const auto& [singer, onsets] : singers) {
        size_t matches = 0;
        for (const TPartData* mover : movers)
            for (const TImportEvent& e : mover->Events)
                if (lyric(e) && std::binary_search(onsets.begin(), onsets.end(), RoundToGrid(e.Start))) ++matches;
        if (!target || matches > best) {
            target = singer;
            best = matches;
        }
    }
    for (TPartData* mover : movers) {
        if (mover == target) continue;
        for (TImportEvent& e : mover->Events)
            if (lyric(e)) target->Events.push_back(std::move(e));
        mover->Events.erase(std::remove_if(mover->Events.begin(), mover->Events.end(), lyric), mover->Events.end());
    }
}

void TMidiImport::Run(TQVStream& stream) {
    ApplyProgramDrumMap(FScore);
    FOptions = FScore.MidiImport;
    const int grid = FOptions.MIDIQuantize;
    FGrid = grid == 128 || grid == 64 || grid == 32 || grid == 16 || grid == 8 ? grid : 32;
    FOptions.MIDISplitKey = std::clamp(FOptions.MIDISplitKey, 0, 127);
    FPiece = FScore.GetActivePiece();
    if (!FPiece) FPiece = FScore.GetPieceCount() > 0 ? FScore.GetPiece(0) : FScore.AddPiece();
    const bool restMarking = FScore.RestMarking;
    FScore.RestMarking = false;
    FScore.SuspendUndo(true);
    auto finish = [&] {
        FScore.SuspendUndo(false);
        FScore.RestMarking = restMarking;
        FScore.FRespaceRows = true;
        FScore.FHideNewRows = FOptions.MIDIHideEmpty;
        if (FPiece && FPiece->GetPartCount() == 0) FScore.InsertPart();
        if (FPiece && FPiece->GetColumnCount() == 0) FPiece->EnsureColumn(0);
        FScore.Relayout(0, -1, -1);
        FScore.InvalidateViews();
    };
    try {
        // A file in memory is read where it is.
        const int64_t at = stream.Position();
        const auto left = static_cast<size_t>(std::max<int64_t>(stream.Size() - at, 0));
        std::vector<uint8_t> copy;
        if (auto* memory = dynamic_cast<TQVMemoryStream*>(&stream)) {
            stream.Seek(0, TQVSeekOrigin::End);
            ReadChunks(memory->Data().data() + std::min(static_cast<size_t>(std::max<int64_t>(at, 0)), memory->Data().size()),
                       left);
        } else {
            copy.resize(left);
            if (left > 0) copy.resize(stream.Read(copy.data(), copy.size()));
            ReadChunks(copy.data(), copy.size());
        }
        if (FTimes.size() > static_cast<size_t>(TQVMidiReader::MaxMeasures)) {
            FTimes.resize(TQVMidiReader::MaxMeasures);
            FStartsValid = 1;
        }
        // Notes never ended end at the file's last event.
        for (auto& data : FParts) {
            while (!data->Pending.empty())
                EndNote(*data, 0, std::max(FLastTick, data->Pending[0].Start + FGrid));
        }
        ApplyMixer();
        FindTuplets();
        FindStart();
        FindEnd();
        PlaceColumnMarks();
        MoveLyricsToNotes();
        // Parts without notes or words are left out; a file without any
        // keeps one part, of empty measures as long as the file.
        if (FParts.empty()) NewPart(255);
        const bool anyEvents =
            std::any_of(FParts.begin(), FParts.end(), [](const auto& data) { return !data->Events.empty(); });
        for (size_t i = 0; i < FParts.size();) {
            TPartData& data = *FParts[i];
            if (data.Events.empty() && (anyEvents || i > 0)) {
                delete data.Part;
                FParts.erase(FParts.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            BuildPart(data);
            ++i;
        }
        Finish();
    } catch (...) {
        finish();
        throw;
    }
    finish();
    // What fits is kept and shown; the file's damage is said with it.
    if (FTooLong) FScore.NoteReadProblem(TQVMidiReader::TooLong);
}

} // namespace

TQVMidiReader::TQVMidiReader(TQVScore& score, TQVMeasureCanvas* canvas) : FScore(score), FCanvas(canvas) {}

TQVMidiReader::~TQVMidiReader() = default;

void TQVMidiReader::Load(TQVStream& stream) {
    TMidiImport import(FScore, FCanvas);
    import.Run(stream);
}

} // namespace qv
