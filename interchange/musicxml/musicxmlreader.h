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
#include <optional>
#include <set>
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
    // The longest text the reader keeps, in UTF-16 code units: what a line
    // of text holds in the native file; a name (of a part, an instrument or
    // a group) is shown beside the staves and is kept far shorter.
    static constexpr size_t MaxTextUnits = 0xFFFF;
    static constexpr size_t MaxNameUnits = 2000;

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
    // A value outside what the element may hold, which the reader replaced:
    // noted once for the score's read problems ("divisions 0").
    void NoteOutOfRange(std::string_view element, std::string_view value);
    // Texts longer than the reader keeps are cut, each noted once by the
    // name of its element ("words text cut to 65535 characters").
    void LimitTexts();
    void CutText(std::string& text, size_t units, std::string_view element);
    struct TTime;
    void CheckTime(const TTime& time) const;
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
    void HandleTranspose(const TQVTag& tag);
    void HandleTime(const TQVTag& tag);
    void HandleNotes(const TQVTag& tag);         // musicxmlnotes.cpp
    void HandleNotations(const TQVTag& tag);     // musicxmlnotations.cpp
    void HandleDirections(const TQVTag& tag);
    void HandleBarlines(const TQVTag& tag);      // musicxmlbarlines.cpp
    void HandleLyrics(const TQVTag& tag);
    void HandleHarmony(const TQVTag& tag);

    // --- the header (musicxmlheader.cpp) ----------------------------------------
    TQVText* AddTitleText(const std::string& text, int size, int mode, bool listed, int kind);
    void MovementText(const std::string& text, bool isNumber);
    void RealignTitles();
    void RemoveRepeatedTitles();
    void RepeatPageCredits(); // musicxmlcredits.cpp
    void AddCreditWords(const TQVTag& tag);
    int TitleWidth(const std::string& text, const std::string& fontName, double size, int style);
    int TitleHeight(const std::string& fontName, double size, int style);
    int ConvertLength(double tenths) const;
    void SetPageLength(int dimension, double tenths);
    void AddPendingOffset(int staff, double tenths);
    void AddScorePart();
    void AddPartNameLabels();
    void Break(bool page);

    // --- measures (musicxmlmeasures.cpp) -----------------------------------------
    void StartMeasure();
    void BreakMultiRest();
    TQVColumn* CurrentColumn();
    void SetMeasureLength(int length);
    int MeasureLength(const TQVMeasure* measure) const;
    int64_t SumLengths(const TQVMeasure* measure, int from, int to) const;
    TQVStaff* TuningStaff();
    void ReadBeats(const TQVTag& tag);
    void ReadBeatType(const TQVTag& tag);
    TQVMark* FindColumnMark(TQVColumn* column, uint8_t type) const;
    struct TKeyStatement;
    TKeyStatement* CurrentKeyStatement();

    // --- notes (musicxmlnotes.cpp) -------------------------------------------------
    // A time in quarter notes, kept as a fraction so that the durations of
    // tuplets of any kind add up exactly; ticks are taken from it rounded down.
    struct TTime {
        int64_t Num = 0;
        int64_t Den = 1;
        static TTime Of(int64_t num, int64_t den); // reduced
        TTime operator+(const TTime& other) const;
        TTime operator-(const TTime& other) const;
        TTime Scaled(int64_t multiplier, int64_t divisor) const;
        bool operator<(const TTime& other) const;
        int Ticks() const;   // clamped to 0..MaxTick
        bool Beyond() const; // past MaxTick
    };
    // What a tuplet element of a note asks for.
    struct TTupletNotation {
        int Number = 1;
        bool Start = false;
        bool Stop = false;
        int Placement = 0; // 0 none, 1 above, 2 below
        bool Bracket = true;
        int ShowNumber = 1; // 0 none, 1 actual, 2 both
        int Actual = 0;     // the numbers of tuplet-actual and tuplet-normal, 0 when absent
        int Normal = 0;
    };
    // A tuplet whose notes are still coming (per voice, nested ones inside).
    struct TOpenTuplet {
        int Number = 0; // the tuplet element's number; 0 for a tuplet the file left unmarked
        uint8_t VoiceCode = 0;
        TQVMark* Mark = nullptr;
        TQVMark* Outer = nullptr;
        TQVMeasure* Measure = nullptr;
        TTime Start, End, Nominal;            // Nominal: where an unmarked tuplet is full
        int Actual = 0, Normal = 0;           // its own ratio
        int64_t AllActual = 0, AllNormal = 0; // with the tuplets around it
    };
    TTime Quarters(const std::string_view& text) const;
    void StartNote();
    void ReadNoteTimeMarks(std::vector<TTupletNotation>& tuplets, int& normalValue, bool& tremoloPair) const;
    void FinishTuplets(TQVItem* item, uint8_t voiceCode, bool chordMember, const TTime& start, const TTime& end,
                       int written);
    void OpenTuplet(const TTupletNotation* notation, TQVItem* item, uint8_t voiceCode, const TTime& start,
                    const TTime& nominalEnd);
    void UpdateTupletMark(const TOpenTuplet& tuplet);
    void CloseTuplet(int number, uint8_t voiceCode);
    void SplitLongNote(TQVNote* note);
    void ApplyOctaveShift(TQVNote* note);
    void WriteForPartTransposition(TQVNote* note);
    TQVPause* AddRest(int start, int duration);

    // --- notations and directions (musicxmlnotations.cpp) ------------------------
    TQVMark* AddMark(uint8_t type, TQVItem* owner = nullptr);
    TQVMark* AddNoteMark(uint8_t type, int kind);
    bool PlacedBelow() const;
    void SetDynamic(int kind, std::string_view letters);
    void AddRehearsal(std::string_view text, std::string_view enclosure);
    void ReadSlur(int index);
    void ApplyQueue(TQVItem* item, bool below, int index);
    int SpanLength(const TQVMeasure* startMeasure, int startTick, const TQVMeasure* endMeasure, int endTick) const;
    int Spaces(double count, bool bias) const;

    // --- barlines, lyrics and harmony (musicxmlbarlines.cpp) ---------------------
    void ApplyBarStyle(std::string_view style);
    TQVMark* AddColumnMarkOnce(uint8_t type, int tick);
    static void HideTempoMark(TQVMark& mark);
    void ApplyHarmonyKind(std::string_view kind);
    void FlushChords();
    void SpellChordKind(TQVChord& chord, const std::vector<uint8_t>& bytes, const std::string& text);
    void SetLyricLine(int line);
    void SetExtenders();
    void SetPartExtenders(TQVPart* part);

    // --- the completion pass (musicxmlcompletion.cpp) -----------------------------
    void Complete();
    void FitOverfullMeasures();
    void DropUnjoinedTies();
    void TrimForwards();
    void CompletePart(int partIndex);
    void CompleteGraceGroups();
    void AddDefaultClefs();
    void ApplyPendingOffsets();
    void SetPickup();
    void LayoutColumns();
    void FinishMeasures();
    void PlaceColumnBarLines();
    void PlaceKeys();
    void SpellTransposedPitches();
    void SetSlurGeometry(TQVNote* note, int start);
    uint8_t MapVoiceToStaff(uint8_t code);
    uint8_t MapDirectionToStaff(uint8_t code);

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

    // A key a part states: where, its kind (and for a key of its own the
    // mark that holds its entries), its mode and where its naturals go.
    struct TKeyStatement {
        int Measure = 0;
        int Tick = 0;
        uint8_t Kind = 0;
        bool Minor = false;
        bool CancelHere = false; // naturals before the new key, not at the previous bar line
        TQVMark* Mark = nullptr;
    };
    // Per part: its identifier, its measure lengths and their running sums,
    // the voices by MusicXML voice number, the keys it stated in reading
    // order and its transposition.
    struct TPartState {
        std::string Id;
        bool FirstMeasureMade = false;
        std::vector<int> Lengths;
        std::vector<int64_t> Sums; // Sums[i]: the lengths of measures 0..i-1, valid up to SumsValid
        int SumsValid = 0;
        std::array<TQVVoice*, 16> Voices{};
        std::vector<TKeyStatement> Keys;
        bool Transposed = false;
        int Chromatic = 0;
        int OctaveChange = 0;
        int Diatonic = 0;
        // The transposition in force where the reading is, and where each
        // transpose element changed it (semitones): the part keeps its first
        // one, and what is read under another is written for that one.
        int NowChromatic = 0, NowOctaveChange = 0, NowDiatonic = 0;
        struct TTransposeChange {
            int Measure = 0, Tick = 0, Semitones = 0;
        };
        std::vector<TTransposeChange> TransposeChanges;
        bool NotesRead = false;
        // The drums of its instruments: instrument id and MIDI key.
        std::vector<std::pair<std::string, int>> DrumKeys;
    };
    mutable std::vector<TPartState> FParts;
    TPartState* PartState(const TQVPart* part);
    // Parts are looked up by pointer and by id in constant time: the index
    // of each part the part list added, and the parts of each id (folded to
    // lower case) in index order; a <part id> takes the first of them.
    std::unordered_map<const TQVPart*, int> FPartIndex;
    std::unordered_map<std::string, std::set<int>> FPartsById;
    int PartIndex(const TQVPart* part) const;
    void SetPartId(int index, std::string_view id);
    TQVPart* PartOfId(std::string_view id) const;

    // Notes and rests.
    TQVNote* FNote = nullptr;
    TQVNote* FPreviousNote = nullptr;
    TQVPause* FRest = nullptr;
    struct TNoteInfo {
        bool Grace = false;
        bool Slashed = false;
        bool StemGiven = false;
        bool Unpitched = false;
    };
    std::unordered_map<const TQVItem*, TNoteInfo> FNoteInfo;
    std::unordered_map<const TQVItem*, uint8_t> FRestDisplay;
    std::string FMidiInstrument; // the id of the midi-instrument being read
    // Marks and texts of directions that name their staff: they belong to
    // the staff, not to a voice of it.
    std::unordered_set<const TQVItem*> FStaffDirections;
    int FTime = 0;      // the time cursor
    int FNoteStart = 0; // the start of the last note or rest
    int FMeasureLength = 512;
    int FDivisions = 1;
    uint16_t FFirstTime = 0x0404;
    int FBeamState = 0;
    int FActual = 0, FNormal = 0;
    TTime FCursor;           // the time cursor, exact
    TTime FNoteStartTime;    // the start of the last note or rest, exact
    TTime FNoteDuration;     // the duration of the current note or rest
    bool FHasDuration = false;
    bool FChordMember = false;
    int FNoteIndex = 0;      // the record of the current note element
    int FNoteType = 0;       // the written value of its type in ticks (a long is 2048), 0 without type
    int FDots = 0;
    std::vector<TQVNote*> FNoteParts, FPreviousParts; // the tied notes a long note became
    std::vector<TOpenTuplet> FOpenTuplets;
    int FRestCountdown = 0;
    bool FRestMeasureSkipped = false; // the measure being read is within a multi-measure rest
    int FRestRun = 0;                 // the measures of the multi-measure rest being read
    int FNumber = 0; // the value of the last number attribute a handler kept

    // Attributes.
    TQVMark* FKeyMark = nullptr; // the mark of a key of its own being read
    bool FKeyStated = false;     // the key element being read made a statement
    bool FKeyIgnored = false;    // the key element is for a staff other than the first
    bool FKeyCancelHere = false;
    bool FTransposeRead = false;  // the transpose element being read is for the part's first staff
    bool FTransposeFirst = false; // and it is the part's first one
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
    TQVMark* FHairpinStopped = nullptr; // the hairpin the direction being read stopped
    // The octave lines of the part being read, each on its staff, from where
    // it starts to where it stops (EndMeasure -1 while it is open).
    struct TOctaveShift {
        TQVMark* Mark = nullptr;
        int Staff = 0;
        const TQVPart* Part = nullptr;
        int StartMeasure = 0, StartTick = 0;
        int EndMeasure = -1, EndTick = 0;
    };
    std::vector<TOctaveShift> FOctaveShifts;
    int DirectionOf(int index) const;
    int DirectionStaff(int index) const;
    bool DirectionAbove(int index) const;
    int16_t DynamicOffsetY(bool above) const;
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
    // Slur stops read before their starts in the measure (a slur from a
    // later voice or staff back to an earlier one): number and note.
    std::vector<std::pair<int, TQVNote*>> FEarlySlurStops;
    std::unordered_set<const TQVItem*> FEndNotes;
    std::unordered_set<const TQVItem*> FSlides;
    std::unordered_set<const TQVItem*> FPlacedSlurs; // slurs whose side the file gives
    std::vector<int> FQueue; // attribute records a words or hairpin reads
    bool FOrientationOver = false;
    int FBeatUnits = 0;
    // The direction being read: its measure and the index its items start at.
    TQVMeasure* FDirectionMeasure = nullptr;
    int FDirectionItems = 0;
    void FinishDirection();
    void OffsetDirection(std::string_view divisions);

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
    bool FSyllabicRead = false;          // the current lyric's first syllabic was read
    std::optional<std::string> FElision; // the mark joining the next text to the lyric's last line
    std::vector<uint8_t>* CurrentChordBytes();

    // The header and page layout.
    struct TTitle {
        TQVText* Text = nullptr;
        int Mode = 0;
    };
    std::vector<TTitle> FTitles;
    // The title texts of the header (work, movement, creators and rights)
    // and those of the credits, each with its text kind; a header text that
    // a credit of the first page shows too is dropped at the end.
    struct TTitleText {
        TQVText* Text = nullptr;
        int Kind = 0;
        bool PageNumber = false; // a credit of the type "page number"
    };
    std::vector<TTitleText> FHeaderTexts;
    std::vector<TTitleText> FCreditTexts;
    size_t FCreditStart = 0; // the first text of the current credit in FCreditTexts
    int FCreditPage = 1;
    int FCreditKind = 0;
    bool FCreditPageNumber = false;
    TQVText* FMovementText = nullptr;
    bool FTitleSeen = false;
    std::string FCreator;
    double FMillimeters = 1.0;
    double FTenths = 10.0;
    int FSystem = 0;
    int FLastBreakColumn = -1;
    bool FTempoSeen = false;
    int FStaffSpace = 0; // the staff space in eighths of a layout unit
    struct TOpenGroup {
        int Number = 0;
        int Kind = -1; // the accolade kind of its symbol, -1 for none
        TQVMark* Mark = nullptr;
        bool Barline = false;
    };
    std::vector<TOpenGroup> FGroups;
    // The names a part shows at the start of its systems: the full name on
    // the first system, the short name on the others; from the part's name
    // and abbreviation, or from their display forms. Labels are made when
    // the part list is read.
    struct TPartNames {
        std::string Full, Short;
        bool FullHidden = false, ShortHidden = false;
    };
    std::vector<std::pair<const TQVPart*, TPartNames>> FPartNames;
    std::unordered_map<const TQVPart*, size_t> FPartNamesIndex; // of each part's entry in FPartNames
    TPartNames* PartNames(const TQVPart* part);
    bool FPartNamesMade = false;
    void MakeRoomForCredits();
    // A distance of a <print> element: above a staff of a part (Staff, from
    // 0), above the system (SystemDistance) or from the top margin to the
    // system (TopSystemDistance); Value in tenths of a millimetre.
    static constexpr int SystemDistanceOffset = -1;
    static constexpr int TopSystemDistanceOffset = -2;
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
