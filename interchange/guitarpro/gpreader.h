// The Guitar Pro reader: files of the versions 1.x to 4.x (".gp3", ".gp4")
// become a piece of the score with one part per track, a standard staff over
// a tablature staff (a drum track keeps its percussion staff only), the
// song's titles, tempo and key, the time signatures, repeats and markers of
// the measures, and the notes, rests, dots, ties, tuplets, grace notes and
// bends of every beat. The file is walked once, front to back; what the
// score has no place for is read and dropped.
//
// The walk of the file is in gpreader.cpp, what it builds in the score in
// gpbuild.cpp.
#pragma once

#include "interchange/guitarpro/reader.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TQVAlterationsInForce;
class TQVColumn;
class TQVItem;
class TQVMark;
class TQVMeasure;
class TQVMeasureCanvas;
class TQVNote;
class TQVPart;
class TQVPiece;

// One MIDI channel setting of the file; only the program is used.
struct TGPChannel {
    int32_t Program = 0;
    uint8_t Volume = 0, Balance = 0, Chorus = 0, Reverb = 0, Phaser = 0, Tremolo = 0;
};

class TQVGPReader : public TQVReader {
public:
    // Canvas measures the title heights (the layout's 96 ppi canvas); without
    // one fixed heights are taken.
    TQVGPReader(TQVScore& score, TQVStream& stream, TQVMeasureCanvas* canvas = nullptr);
    ~TQVGPReader() override;

    // Gives the score a default piece and reads the file into it. Raises
    // "Unsupported Version" for a header it does not know, the damage error
    // for a file that ends early or whose counts cannot be, and the limit
    // errors; what was built up to then stays.
    void Execute() override;

    // The known headers, the version index being the position.
    static const std::array<const char*, 11> Headers;
    // The first 4.x entry.
    static constexpr int FirstVersion4 = 8;

    static constexpr int MaxNoticeLines = 1000;
    static constexpr int MaxMeasures = 64000;
    static constexpr int MaxTracks = 1000;
    // The measures of all tracks (measures x tracks) a file may have: what
    // the program lays out in a few seconds. A file of more is refused from
    // its header, before anything of it is built.
    static constexpr int64_t MaxMeasureCells = 100000;
    static constexpr int MaxBeats = 10000;
    // A measure of a track holds at most TQVMeasure::MaxItems items, as the
    // native file does: a cell whose beats and the rests that fill it make
    // more ends reading with an error that names the measure and the limit.
    static constexpr int MaxBendPoints = 1000;
    static constexpr int MaxTremoloPoints = 10000;
    // Title heights in pixels when there is no canvas to measure with.
    static constexpr int FixedHeight24 = 37;
    static constexpr int FixedHeight12 = 18;

    int VersionIndex() const { return FVersion; }
    const std::string& HeaderText() const { return FHeader; }
    const std::vector<TGPChannel>& Channels() const { return FChannels; }

private:
    // --- the walk of the file (gpreader.cpp) ---
    void ReadHeader();
    void DetectVersion();
    bool Layout4() const { return FVersion >= FirstVersion4; }
    void ReadSongInfo();
    void ReadLyrics();
    void ReadChannels();
    void ReadMeasureHeader(int index);
    void ReadTrack(int index);
    void ReadMeasures(int measureCount, int trackCount);
    void ReadBeat(TQVMeasure* measure, int track);
    void ReadChordDiagram();
    void ReadBeatEffects();
    void ReadMixTable();
    void ReadTremoloBar();
    // Note is nil for a note the model has no place for (read and dropped).
    void ReadNote(TQVNote* note, int track, int string);
    void ReadNoteEffects(TQVNote* note, int track, int string);
    void ReadBend(TQVNote* note);
    void ReadGraceNote(TQVNote* note, int track, int string);
    // A count read from the file: above Limit raises Message; more items of
    // Size bytes than are left raise the damage error.
    int ReadCount(int limit, const char* message, int size);
    // Refuses a file of more measures of all its tracks than MaxMeasureCells.
    void CheckSize(int measures, int tracks);

    // --- what is built (gpbuild.cpp) ---
    void StartPiece();
    void AddSongTexts(const std::string& title, const std::string& author, const std::string& rights,
                      const std::string& tabAuthor, const std::vector<std::string>& notice);
    void AddTempoAndKey(int tempo, int key);
    void BuildMeasureHeader(int index, int flags, int numerator, int denominator, int repeats,
                            const std::string& marker);
    void BuildTrack(int index, const std::string& name, int strings, const std::array<int32_t, 7>& tuning,
                    int channel);
    // The song's key goes to every part once the parts are there.
    void ApplyKey();
    void FinishMeasure(TQVMeasure* measure);
    // A measure cell of more items than a measure holds: what the reader
    // made in it goes (the ties into it from before included), and the
    // measure is finished empty; the error that ends reading says which
    // measure and the limit.
    void DropCell(TQVMeasure* measure, int track);
    [[noreturn]] void TooManyItems(const TQVMeasure* measure, int track) const;
    void FinishParts();
    int MeasureLength(int index) const;
    TQVNote* AddNote(TQVMeasure* measure, int track, int string, int position, int notated, int length,
                     bool dotted, bool chord);
    void AddRest(TQVMeasure* measure, int position, int notated, int length, bool dotted);
    // The tie made, nil when From has one.
    TQVItem* AddTie(TQVNote* from, const TQVNote* to);
    void AddBend(TQVNote* note, int type);
    void AddGraceNote(TQVNote* note, int track, int string, int fret);
    // InOrder: a note of the beat being read (a grace note is not).
    void SetPitch(TQVNote* note, int track, int string, int fret, bool inOrder);
    // What spells the notes of the beat being read in the note's measure;
    // nil where the note asks for the measure's own look-ups.
    TQVAlterationsInForce* PitchesFor(const TQVNote& note);
    const TQVItem* KeyAt(int tick) const;
    int StringKey(int track, int string, int fret) const;
    int TupletLength(TQVMeasure* measure, int track, int position, int length, int tuplet);

    // A track as read: its part, string tuning (MIDI keys, the first string
    // first), and the clef kind its notes are read for (5, 6 or 15).
    struct TTrack {
        TQVPart* Part = nullptr;
        int Strings = 6;
        std::array<int, 7> Tuning{};
        int ClefKind = 5;
        // The last note on each string of the track (a tie's start).
        std::array<TQVNote*, 7> LastNotes{};
        // The measures from the first that are made and finished.
        int Finished = 0;
    };
    // The tuplet a track's beats are in within the current measure.
    struct TTuplet {
        TQVMark* Mark = nullptr;
        int Number = 0, Start = 0, Base = 1, Unit = 0;
    };

    TQVMeasureCanvas* FCanvas;
    int FVersion = -1;
    std::string FHeader;
    std::vector<TGPChannel> FChannels;
    TQVPiece* FPiece = nullptr;
    int FKey = 0;
    std::vector<int> FMeasureLengths;
    std::vector<TTrack> FTracks;
    // Per beat: its position in the measure and the tuplet in force.
    int FPosition = 0;
    TTuplet FTuplet;
    // The items of a beat go in before this index (its grace note first).
    int FBeatIndex = 0;
    // What a note's pitch is spelled by, kept for the measure being read
    // rather than looked up in it for each note: the key signature in
    // force at its start and the key changes in it, and the alterations in
    // force before the beat.
    struct TMeasurePitches {
        const TQVMeasure* Measure = nullptr;
        const TQVItem* StartKey = nullptr;
        std::vector<const TQVItem*> KeyChanges;
        std::unique_ptr<TQVAlterationsInForce> InForce;
    };
    TMeasurePitches FPitches;
    // The measure cell being read: the items it had before its beats, the
    // ties made from notes before it, and whether its items passed the
    // limit.
    std::vector<const TQVItem*> FCellBefore;
    std::vector<TQVItem*> FCellTies;
    bool FCellFull = false;
};

} // namespace qv
