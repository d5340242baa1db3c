// The MusicXML reader: turns a partwise MusicXML document into one new piece
// of a score. It makes the tag list of the document (xmltags.h), runs the
// handler of every record by the record's element id and the context of its
// parent, and ends with a completion pass over the built piece that maps
// staves and voices, derives the written accidentals, gathers grace notes,
// finds a pick-up measure and lays the piece out.
//
// The handlers of the header and part list are in musicxmlheader.cpp, those
// of measures and attributes in musicxmlmeasures.cpp, of notes and timing in
// musicxmlnotes.cpp, of notations and directions in musicxmlnotations.cpp, of
// barlines, lyrics, chord symbols and frames in musicxmlbarlines.cpp, and the
// completion pass in musicxmlcompletion.cpp.
#pragma once

#include "interchange/musicxml/xmltags.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qv {

class TQVChord;
class TQVColumn;
class TQVFrame;
class TQVItem;
class TQVLiga;
class TQVLyric;
class TQVMark;
class TQVMeasure;
class TQVMeasureCanvas;
class TQVNote;
class TQVPart;
class TQVPause;
class TQVPiece;
class TQVScore;
class TQVStaff;
class TQVStream;
class TQVText;
class TQVVoice;

class TQVMusicXMLReader {
public:
    // Canvas measures the title texts (on the drawing layer's 96 ppi canvas).
    TQVMusicXMLReader(TQVScore& score, TQVMeasureCanvas* canvas);
    ~TQVMusicXMLReader();

    // Reads the stream from its position to its end into a new piece of the
    // score. Raises "This is not MusicXML file!" for a document that is not a
    // partwise score; the piece then stays, empty.
    void Load(TQVStream& stream);

    // What a file can ask for is kept within what the model holds.
    static constexpr int MaxTick = 65535;
    static constexpr int MaxStaves = 16;
    static constexpr int MaxFrameStrings = 12;
    static constexpr int MaxLayoutIndex = 65535;

private:
    // --- the dispatch (musicxmlreader.cpp) -------------------------------------
    void Dispatch();
    void Handle(int index);
    void CloseContexts(int fromLevel, int toLevel);
    void FinishNote();
    uint16_t Context(int level) const;
    uint16_t Parent() const { return Context(FLevel - 1); }
    uint16_t Grandparent() const { return Context(FLevel - 2); }
    void SetContext(uint16_t id);
    // What the native file holds of a measure: at most TQVMeasure::MaxItems
    // items, and ticks up to MaxTick. Beyond that the load ends with an
    // error, and Discard takes out what the reader made.
    void CheckItemCount(const TQVMeasure* measure) const;
    void CheckEnd(const TQVItem* item, int start) const;
    void Discard();
    // The attribute records of the element record at Index, in order.
    template <class Visit>
    void ForEachAttribute(int index, Visit&& visit) const;
    std::string_view AttributeText(int index, uint16_t id, bool& found) const;

    // --- handlers -----------------------------------------------------------------
    void HandleHeader(const TQVTag& tag);        // musicxmlheader.cpp
    void HandlePartList(const TQVTag& tag);
    void HandlePageLayout(const TQVTag& tag);
    void HandleMeasures(const TQVTag& tag);      // musicxmlmeasures.cpp
    void HandleAttributes(const TQVTag& tag);
    void HandleKey(const TQVTag& tag);
    void HandleTime(const TQVTag& tag);
    void HandleNotes(const TQVTag& tag);         // musicxmlnotes.cpp
    void HandleNotations(const TQVTag& tag);     // musicxmlnotations.cpp
    void HandleDirections(const TQVTag& tag);
    void HandleBarlines(const TQVTag& tag);      // musicxmlbarlines.cpp
    void HandleLyrics(const TQVTag& tag);
    void HandleHarmony(const TQVTag& tag);

    // --- the header (musicxmlheader.cpp) ----------------------------------------
    TQVText* AddTitleText(const std::string& text, int size, int mode, bool listed);
    void MovementText(const std::string& text, bool isNumber);
    void RealignTitles();
    int TitleWidth(const std::string& text, const std::string& fontName, double size, int style);
    int ConvertLength(double tenths) const;
    void SetPageLength(int dimension, double tenths);
    void AddPendingOffset(int staff, double tenths);
    void AddScorePart();
    void Break(bool page);

    // --- measures (musicxmlmeasures.cpp) -----------------------------------------
    void StartMeasure();
    TQVColumn* CurrentColumn();
    void SetMeasureLength(int length);
    int MeasureLength(const TQVMeasure* measure) const;
    int64_t SumLengths(const TQVMeasure* measure, int from, int to) const;
    TQVStaff* TuningStaff();
    void ReadBeats(const TQVTag& tag);
    void ReadBeatType(const TQVTag& tag);
    TQVMark* FindColumnMark(TQVColumn* column, uint8_t type) const;

    // --- notes (musicxmlnotes.cpp) -------------------------------------------------
    int Ticks(const std::string_view& text, int defaultDuration) const;
    void StartNote();
    void FinishTuplet(TQVItem* item, int notated, int start, uint8_t voiceCode);
    void ApplyTuplet(TQVItem* item, TQVMark* tuplet, int notated, int start);
    void ApplyOctaveShift(TQVNote* note);
    TQVPause* AddRest(int start, int duration);

    // --- notations and directions (musicxmlnotations.cpp) ------------------------
    TQVMark* AddMark(uint8_t type, TQVItem* owner = nullptr);
    TQVMark* AddNoteMark(uint8_t type, int kind);
    void ReadSlur(int index);
    void ApplyQueue(TQVItem* item, bool below, int index);
    int SpanLength(const TQVMeasure* startMeasure, int startTick, const TQVMeasure* endMeasure, int endTick) const;
    int Spaces(double count, bool bias) const;

    // --- barlines, lyrics and harmony (musicxmlbarlines.cpp) ---------------------
    void ApplyBarStyle(std::string_view style);
    TQVMark* AddColumnMarkOnce(uint8_t type, int tick);
    void ApplyHarmonyKind(std::string_view kind);
    void FlushChords();

    // --- the completion pass (musicxmlcompletion.cpp) -----------------------------
    void Complete();
    void CompletePart(int partIndex);
    void CompleteGraceGroups();
    void ApplyPendingOffsets();
    void SetPickup();
    void AddSystemBreaks();
    void LayoutColumns();
    void FinishMeasures();
    void ApplyColumnKeys();
    void SetSlurGeometry(TQVNote* note, int start);
    uint8_t MapVoiceToStaff(uint8_t code);

    // --- items the reader keeps pointers to ---------------------------------------
    // Deletes an item the reader made and forgets every pointer to it or to an
    // item it owns.
    void DeleteItem(TQVItem* item);
    void Forget(TQVItem* item);

    TQVScore& FScore;
    TQVMeasureCanvas* FCanvas;
    TQVTagList FTagList;
    const std::vector<TQVTag>* FTags = nullptr;
    std::vector<uint16_t> FContext;
    int FIndex = 0;
    int FLevel = 0;
    bool FStop = false;
    int FScoreItems = 0; // the score's items before the load
    std::string FScoreComposer, FScorePoet, FScoreRights; // and its texts

    TQVPiece* FPiece = nullptr;
    TQVPart* FPart = nullptr;
    TQVStaff* FStaff = nullptr;
    TQVMeasure* FMeasure = nullptr;
    int FPartElements = 0;

    // Per part: its identifier, its measure lengths and their running sums,
    // the voices by MusicXML voice number, and the keys it stated itself.
    struct TPartState {
        std::string Id;
        bool FirstMeasureMade = false;
        std::vector<int> Lengths;
        std::vector<int64_t> Sums; // Sums[i]: the lengths of measures 0..i-1, valid up to SumsValid
        int SumsValid = 0;
        std::array<TQVVoice*, 16> Voices{};
        // The key the part stated in a measure: its key value and, for a
        // free key, the mark that holds its entries.
        std::unordered_map<int, std::pair<uint8_t, TQVMark*>> OwnKeys;
    };
    mutable std::vector<TPartState> FParts;
    TPartState* PartState(const TQVPart* part);

    // Notes and rests.
    TQVNote* FNote = nullptr;
    TQVNote* FPreviousNote = nullptr;
    TQVPause* FRest = nullptr;
    struct TNoteInfo {
        bool Grace = false;
        bool Slashed = false;
        bool StemGiven = false;
    };
    std::unordered_map<const TQVItem*, TNoteInfo> FNoteInfo;
    std::unordered_map<const TQVItem*, uint8_t> FRestDisplay;
    int FTime = 0;      // the time cursor
    int FNoteStart = 0; // the start of the last note or rest
    int FMeasureLength = 512;
    int FDivisions = 1;
    uint16_t FFirstTime = 0x0404;
    int FBeamState = 0;
    int FActual = 0, FNormal = 0, FTupletType = 0, FShowNumber = 1, FTupletPlacement = 0;
    bool FBracket = true;
    int FRestCountdown = 0;
    int FNumber = 0; // the value of the last number attribute a handler kept

    // Attributes.
    TQVMark* FKeyMark = nullptr;
    bool FKeyMarkOwn = false; // the key mark was made for the current part
    int FKeySteps = 0;
    int FKeyOctave = 5;
    TQVMark* FTimeMark = nullptr;
    int FTimeEntries = 0;
    uint8_t FTimeFlags = 0;
    int FOtherBeats = 4;
    TQVMark* FClef = nullptr;
    int FClefSign = 1, FClefLine = 0, FClefOctave = 0;
    int FStringIndex = 0;
    bool FFirstMeasureZero = false;

    // Notations and directions.
    TQVItem* FMark = nullptr;      // the last mark (or mark-like text) made
    TQVLyric* FWords = nullptr;    // the current words item
    TQVLyric* FLyric = nullptr;    // the current lyric or display text
    TQVLiga* FSlur = nullptr;
    TQVMark* FHairpin = nullptr;
    TQVMark* FOctaveShift = nullptr;
    int FOctaveShiftSize = 0;
    TQVMark* FBracketMark = nullptr;
    TQVMark* FTrill = nullptr;
    TQVMark* FHammerOn = nullptr;
    TQVMark* FPullOff = nullptr;
    struct TOpenLine {
        int Number = 0;
        TQVItem* Item = nullptr;
    };
    std::vector<TOpenLine> FOpenSlurs, FOpenSlides, FOpenWavyLines;
    std::unordered_map<const TQVItem*, TQVNote*> FSlurEnds; // slurs and their end notes
    std::unordered_set<const TQVItem*> FEndNotes;
    std::unordered_set<const TQVItem*> FSlides;
    std::vector<int> FQueue; // attribute records a words or hairpin reads
    bool FOrientationOver = false;
    int FBeatUnits = 0;

    // Barlines, lyrics, chord symbols and frames.
    int FBarlinePosition = 0;
    std::string FEndingNumbers;
    TQVMark* FVolta = nullptr;
    TQVChord* FChord = nullptr;
    TQVFrame* FFrame = nullptr;
    struct TChordState {
        TQVChord* Chord = nullptr;
        std::vector<uint8_t> Bytes;
        std::vector<std::string> Texts;
    };
    std::vector<TChordState> FChords;
    std::vector<uint8_t>* CurrentChordBytes();

    // The header and page layout.
    struct TTitle {
        TQVText* Text = nullptr;
        int Mode = 0;
    };
    std::vector<TTitle> FTitles;
    TQVText* FMovementText = nullptr;
    bool FTitleSeen = false;
    std::string FCreator;
    double FMillimeters = 1.0;
    double FTenths = 10.0;
    int FSystem = 0;
    int FLastBreakColumn = -1;
    bool FExplicitBreak = false;
    bool FTempoSeen = false;
    int FStaffSpace = 0; // the staff space in eighths of a layout unit
    struct TOpenGroup {
        int Number = 0;
        int Kind = 0;
        TQVMark* Mark = nullptr;
        bool Barline = false;
    };
    std::vector<TOpenGroup> FGroups;
    struct TPendingOffset {
        TQVMeasure* Measure = nullptr;
        int System = 0;
        int Staff = 0;
        int Value = 0;
    };
    std::vector<TPendingOffset> FPendingOffsets;
};

} // namespace qv

namespace qv {

template <class Visit>
void TQVMusicXMLReader::ForEachAttribute(int index, Visit&& visit) const {
    const std::vector<TQVTag>& tags = *FTags;
    const int level = tags[index].Level + 1;
    for (int i = index + 1; i < static_cast<int>(tags.size()) && tags[i].IsAttribute && tags[i].Level == level; ++i)
        visit(i, tags[i]);
}

} // namespace qv
