// The walk of a Guitar Pro file of the versions 1.x to 4.x: the header, the
// song information, the channels, the measure headers, the tracks and the
// beats of every measure and track, in file order. Versions 1.x to 3.x share
// the 3.x layout; 4.x adds the lyrics, the octave, a second flag byte of the
// beat and note effects, and the mix table's trailing byte.
#include "interchange/guitarpro/gpreader.h"

#include "model/drummapfile.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"

#include <algorithm>
#include <cctype>

namespace qv {

const std::array<const char*, 11> TQVGPReader::Headers = {
    "FICHIER GUITARE PRO v1",    "FICHIER GUITARE PRO v1.01", "FICHIER GUITARE PRO v1.02",
    "FICHIER GUITARE PRO v1.03", "FICHIER GUITARE PRO v1.04", "FICHIER GUITAR PRO v2.20",
    "FICHIER GUITAR PRO v2.21",  "FICHIER GUITAR PRO v3.00",  "FICHIER GUITAR PRO v4.00",
    "FICHIER GUITAR PRO v4.06",  "FICHIER GUITAR PRO L4.06"};

TQVGPReader::TQVGPReader(TQVScore& score, TQVStream& stream, TQVMeasureCanvas* canvas)
    : TQVReader(score, stream), FCanvas(canvas) {}

TQVGPReader::~TQVGPReader() = default;

namespace {

// Undo records nothing while a file is read.
class TUndoSuspended {
public:
    explicit TUndoSuspended(TQVScore& score) : FScore(score) { FScore.SuspendUndo(true); }
    ~TUndoSuspended() { FScore.SuspendUndo(false); }
    TUndoSuspended(const TUndoSuspended&) = delete;
    TUndoSuspended& operator=(const TUndoSuspended&) = delete;

private:
    TQVScore& FScore;
};

} // namespace

void TQVGPReader::Execute() {
    TUndoSuspended suspended(FScore);
    // Drum tracks take their places and heads from the drum map.
    ApplyProgramDrumMap(FScore);
    Open();
    StartPiece();
    try {
        ReadHeader();
        DetectVersion();
        ReadSongInfo();
        Skip(1); // triplet feel
        if (Layout4()) ReadLyrics();
        const int32_t tempo = ReadInt();
        const int32_t key = ReadInt();
        if (Layout4()) Skip(1); // octave
        AddTempoAndKey(tempo, key);
        ReadChannels();
        const int measures = ReadCount(MaxMeasures, "Error reading!", 0);
        const int tracks = ReadCount(MaxTracks, "Error reading!", 0);
        CheckSize(measures, tracks);
        // A measure header is at least its flag byte, a track 98 bytes.
        Need(measures, 1);
        Need(tracks, 98);
        for (int m = 0; m < measures; ++m) ReadMeasureHeader(m);
        for (int t = 0; t < tracks; ++t) ReadTrack(t);
        ApplyKey();
        ReadMeasures(measures, tracks);
    } catch (...) {
        FinishParts();
        throw;
    }
    FinishParts();
}

// --- header and song information ---------------------------------------------------

void TQVGPReader::ReadHeader() {
    try {
        FHeader = ReadByteSizeString(30);
    } catch (const EQVError&) {
        FHeader = "NOT_SUPPORTED";
    }
}

void TQVGPReader::DetectVersion() {
    const auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    for (size_t i = 0; i < Headers.size(); ++i) {
        const std::string entry = Headers[i];
        if (FHeader.size() < entry.size()) continue;
        bool same = true;
        for (size_t k = 0; k < entry.size() && same; ++k) same = upper(FHeader[k]) == upper(entry[k]);
        if (same) {
            FVersion = static_cast<int>(i);
            return;
        }
    }
    // A Guitar Pro file of a version this reader does not know, or no Guitar
    // Pro file at all: the message says which.
    std::string start = FHeader;
    for (char& c : start) c = upper(c);
    if (start.rfind("FICHIER GUITAR", 0) == 0) {
        const size_t version = FHeader.find_last_of(' ');
        throw EQVError("Unsupported Version: a Guitar Pro file of version " +
                       (version == std::string::npos ? FHeader : FHeader.substr(version + 1)) +
                       " (versions 1 to 4 are read)");
    }
    throw EQVError("Unsupported Version: not a Guitar Pro file");
}

int TQVGPReader::ReadCount(int limit, const char* message, int size) {
    const int32_t count = ReadInt();
    if (count > limit) throw EQVError(message);
    if (count < 0) Damaged();
    Need(count, size);
    return count;
}

void TQVGPReader::CheckSize(int measures, int tracks) {
    const int64_t cells = int64_t{measures} * tracks;
    if (cells <= MaxMeasureCells) return;
    throw EQVError("The Guitar Pro file is too large to open: " + std::to_string(measures) + " measures of " +
                   std::to_string(tracks) + " tracks make " + std::to_string(cells) +
                   " measures to lay out (at most " + std::to_string(MaxMeasureCells) + ")");
}

void TQVGPReader::ReadSongInfo() {
    const std::string title = ReadIntByteSizeString();
    ReadIntByteSizeString(); // subtitle
    ReadIntByteSizeString(); // artist
    ReadIntByteSizeString(); // album
    const std::string author = ReadIntByteSizeString();
    const std::string rights = ReadIntByteSizeString();
    const std::string tabAuthor = ReadIntByteSizeString();
    ReadIntByteSizeString(); // instructions
    const int lines = ReadInt() & 0xFFFF;
    if (lines > MaxNoticeLines) throw EQVError("Error reading");
    Need(lines, 4);
    std::vector<std::string> notice;
    for (int i = 0; i < lines; ++i) notice.push_back(ReadIntByteSizeString());
    AddSongTexts(title, author, rights, tabAuthor, notice);
}

void TQVGPReader::ReadLyrics() {
    ReadInt(); // the lyric track
    for (int i = 0; i < 5; ++i) {
        ReadInt(); // start measure
        ReadIntSizeString();
    }
}

void TQVGPReader::ReadChannels() {
    FChannels.clear();
    for (int i = 0; i < 64; ++i) {
        TGPChannel channel;
        channel.Program = ReadInt();
        channel.Volume = static_cast<uint8_t>(ReadUnsignedByte());
        channel.Balance = static_cast<uint8_t>(ReadUnsignedByte());
        channel.Chorus = static_cast<uint8_t>(ReadUnsignedByte());
        channel.Reverb = static_cast<uint8_t>(ReadUnsignedByte());
        channel.Phaser = static_cast<uint8_t>(ReadUnsignedByte());
        channel.Tremolo = static_cast<uint8_t>(ReadUnsignedByte());
        Skip(2);
        FChannels.push_back(channel);
    }
}

// --- measure headers and tracks ------------------------------------------------------

void TQVGPReader::ReadMeasureHeader(int index) {
    const int flags = ReadUnsignedByte();
    int numerator = 0, denominator = 0, repeats = 0;
    std::string marker;
    if (flags & 0x01) numerator = ReadUnsignedByte();
    if (flags & 0x02) denominator = ReadUnsignedByte();
    if (flags & 0x08) repeats = ReadUnsignedByte();
    if (flags & 0x10) Skip(1); // alternate ending
    if (flags & 0x20) {
        marker = ReadIntByteSizeString();
        Skip(4); // colour
    }
    if (flags & 0x40) Skip(2); // key change
    BuildMeasureHeader(index, flags, numerator, denominator, repeats, marker);
}

void TQVGPReader::ReadTrack(int index) {
    Skip(1); // flags
    const std::string name = ReadByteSizeString(40);
    const int32_t strings = ReadInt();
    std::array<int32_t, 7> tuning{};
    for (int32_t& key : tuning) key = ReadInt();
    ReadInt(); // port
    const int32_t channel = ReadInt();
    ReadInt(); // effects channel
    ReadInt(); // fret count
    ReadInt(); // capo
    Skip(4);   // colour
    BuildTrack(index, name, strings, tuning, channel);
}

// --- beats -------------------------------------------------------------------------------

// A track's measure is made for its beats: a measure without beats makes
// nothing (the work follows the beats the file holds, not its counts), and
// the measures of the track before one with beats are made then, with their
// rests.
void TQVGPReader::ReadMeasures(int measureCount, int trackCount) {
    for (int m = 0; m < measureCount; ++m) {
        for (int t = 0; t < trackCount; ++t) {
            // A beat is at least its flag, duration and string bytes.
            const int beats = ReadCount(MaxBeats, "Error reading", 3);
            TQVPart* part = t < static_cast<int>(FTracks.size()) ? FTracks[t].Part : nullptr;
            TQVMeasure* measure = nullptr;
            if (part && beats > 0) {
                measure = part->EnsureMeasure(m);
                for (int& finished = FTracks[t].Finished; measure && finished < m; ++finished)
                    if (TQVMeasure* empty = part->GetMeasure(finished)) FinishMeasure(empty);
                FTracks[t].Finished = m + 1;
            }
            FPosition = 0;
            FTuplet = {};
            FPitches = {};
            FCellBefore.clear();
            if (measure) FCellBefore.assign(measure->Items().begin(), measure->Items().end());
            FCellTies.clear();
            FCellFull = false;
            try {
                for (int b = 0; b < beats; ++b) ReadBeat(measure, t);
            } catch (...) {
                if (measure && FCellFull) DropCell(measure, t);
                else if (measure) FinishMeasure(measure);
                throw;
            }
            if (!measure) continue;
            FinishMeasure(measure);
            // The rests that fill the measure count too.
            if (measure->GetItemCount() > TQVMeasure::MaxItems) {
                DropCell(measure, t);
                TooManyItems(measure, t);
            }
        }
    }
}

void TQVGPReader::ReadBeat(TQVMeasure* measure, int track) {
    const int flags = ReadUnsignedByte();
    int status = 1;
    if (flags & 0x40) status = ReadUnsignedByte();
    const int duration = ReadByte();
    // Files use -2 (a whole note) to 4; 6 is the shortest value that has a length.
    if (duration < -2 || duration > 6) Damaged(Offset() - 1);
    const int length = 512 >> (duration + 2);
    const bool dotted = flags & 0x01;
    int tuplet = 0;
    if (flags & 0x20) {
        tuplet = ReadInt();
        if (tuplet < 2 || tuplet > 255) tuplet = 0;
    }
    if (flags & 0x02) ReadChordDiagram();
    if (flags & 0x04) ReadIntByteSizeString(); // text
    if (flags & 0x08) ReadBeatEffects();
    if (flags & 0x10) ReadMixTable();
    const int stringBits = ReadUnsignedByte();

    const TTrack* info = track < static_cast<int>(FTracks.size()) ? &FTracks[track] : nullptr;
    const int strings = info ? info->Strings : 6;
    const int position = FPosition;
    // What does not fit the model's ticks is read and dropped.
    const bool build = measure && info && position < 65536 - 2 * length;
    int sounding = length;
    if (build) {
        FBeatIndex = measure->GetItemCount();
        sounding = TupletLength(measure, track, position, length, tuplet);
    }
    const int advance = dotted ? sounding + sounding / 2 : sounding;
    if (build && status == 2) AddRest(measure, position, length, sounding, dotted);
    int count = 0;
    for (int j = 6; j >= 0; --j)
        if ((stringBits >> j & 1) && 6 - j < strings) ++count;
    // The file stores the notes from the first (highest) string down; string
    // index 0 of the staff is the lowest.
    for (int j = 6; j >= 0; --j) {
        if (!(stringBits >> j & 1) || 6 - j >= strings) continue;
        const int string = strings + j - 7;
        TQVNote* note = build ? AddNote(measure, track, string, position, length, sounding, dotted, count > 1) : nullptr;
        ReadNote(note, track, string);
    }
    // The beat's notes follow the items of the beats before it.
    if (build && count > 1) {
        for (int i = FBeatIndex; i < measure->GetItemCount(); ++i) {
            TQVItem* item = measure->GetItem(i);
            if (item->ItemType() == itNote && static_cast<TQVNote*>(item)->Position() == position) {
                measure->SortChordNotes(item->VoiceRef, position, true, true, FBeatIndex);
                break;
            }
        }
    }
    FPosition = position + std::max(advance, 1);
    if (build && measure->GetItemCount() > TQVMeasure::MaxItems) {
        FCellFull = true;
        TooManyItems(measure, track);
    }
}

void TQVGPReader::ReadChordDiagram() {
    const int header = ReadUnsignedByte();
    if (!(header & 0x01)) {
        ReadIntByteSizeString(); // name
        if (ReadInt() != 0) Skip(6 * 4);
        return;
    }
    if (Layout4()) {
        Skip(16);
        ReadByteSizeString(20);
        Skip(5);
    } else {
        Skip(25);
        ReadByteSizeString(34);
    }
    ReadInt();    // first fret
    Skip(7 * 4);  // frets
    Skip(32);     // barres, omissions, fingerings
}

void TQVGPReader::ReadBeatEffects() {
    if (!Layout4()) {
        // In 3.x a tremolo bar is one integer, as is a slap effect's value.
        const int flags = ReadUnsignedByte();
        if (flags & 0x20) {
            ReadUnsignedByte();
            ReadInt();
        }
        if (flags & 0x40) Skip(2);
        return;
    }
    const int f1 = ReadUnsignedByte();
    const int f2 = ReadUnsignedByte();
    if (f1 & 0x20) Skip(1);
    if (f2 & 0x04) ReadTremoloBar();
    if (f1 & 0x40) Skip(2);
    if (f2 & 0x02) Skip(1);
}

void TQVGPReader::ReadTremoloBar() {
    Skip(5);
    const int points = ReadCount(MaxTremoloPoints, "Error reading", 9);
    Skip(int64_t{points} * 9);
}

void TQVGPReader::ReadMixTable() {
    ReadByte(); // instrument
    std::array<int, 6> values{};
    for (int& value : values) value = ReadByte();
    const int32_t tempo = ReadInt();
    for (const int value : values)
        if (value >= 0) Skip(1);
    if (tempo >= 0) Skip(1);
    // The flags byte that says which changes apply to every track is new in 4.x.
    if (Layout4()) Skip(1);
}

// --- notes -------------------------------------------------------------------------------

void TQVGPReader::ReadNote(TQVNote* note, int track, int string) {
    const int flags = ReadUnsignedByte();
    int type = 1;
    if (flags & 0x20) type = ReadUnsignedByte();
    if (flags & 0x01) Skip(2); // own duration and tuplet
    if (flags & 0x10) ReadUnsignedByte(); // dynamic
    int fret = 0;
    if (flags & 0x20) fret = ReadUnsignedByte();
    if (flags & 0x80) Skip(2); // fingering
    if (note) {
        TTrack& info = FTracks[track];
        TQVNote* previous = info.LastNotes[string];
        // A tied note repeats the previous note on its string, wherever that is.
        if (type == 2 && previous) {
            const int previousFret = previous->Data().U8(NoteRec::TabFret);
            if (previousFret > 0) fret = previousFret - 1;
            TQVItem* tie = AddTie(previous, note);
            if (tie && previous->GetMeasure() != note->GetMeasure()) FCellTies.push_back(tie);
        }
        SetPitch(note, track, string, fret, true);
        info.LastNotes[string] = note;
    }
    if (flags & 0x08) ReadNoteEffects(note, track, string);
}

void TQVGPReader::ReadNoteEffects(TQVNote* note, int track, int string) {
    const int f1 = ReadUnsignedByte();
    const int f2 = Layout4() ? ReadUnsignedByte() : 0;
    if (f1 & 0x01) ReadBend(note);
    if (f1 & 0x10) ReadGraceNote(note, track, string);
    if (!Layout4()) return;
    if (f2 & 0x04) Skip(1); // tremolo picking
    if (f2 & 0x08) Skip(1); // slide
    if (f2 & 0x10) Skip(1); // harmonic
    if (f2 & 0x20) Skip(2); // trill
}

} // namespace qv

namespace qv {

void TQVGPReader::ReadBend(TQVNote* note) {
    const int type = ReadUnsignedByte();
    Skip(4); // value
    const int points = ReadCount(MaxBendPoints, "Error reading", 9);
    Skip(int64_t{points} * 9);
    if (note) AddBend(note, type);
}

void TQVGPReader::ReadGraceNote(TQVNote* note, int track, int string) {
    const int fret = ReadUnsignedByte();
    Skip(3); // dynamic, transition, duration
    if (note) AddGraceNote(note, track, string, fret);
}

} // namespace qv
