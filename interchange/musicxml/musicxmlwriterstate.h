// The MusicXML writer's working state, shared by its three files: the
// document and measures (musicxmlwriter.cpp), the notes, rests and their
// timing (musicxmlwriternotes.cpp), and the directions and chord symbols
// (musicxmlwriterdirections.cpp).
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TQVChord;
class TQVColumn;
class TQVItem;
class TQVLiga;
class TQVLyric;
class TQVMark;
class TQVMeasure;
class TQVNote;
class TQVPart;
class TQVPause;
class TQVPiece;
class TQVScore;
class TQVStream;
class TQVVorschlag;

namespace xmlwriter {

// An exact time in ticks (128 a quarter note), as a reduced fraction.
struct TTicks {
    int64_t Num = 0;
    int64_t Den = 1;

    static TTicks Of(int64_t num, int64_t den);
    static TTicks Whole(int64_t ticks) { return {ticks, 1}; }
    TTicks operator+(const TTicks& o) const;
    TTicks operator-(const TTicks& o) const;
    TTicks Scaled(int64_t multiplier, int64_t divisor) const;
    bool operator<(const TTicks& o) const { return Num * o.Den < o.Num * Den; }
    bool operator==(const TTicks& o) const { return Num == o.Num && Den == o.Den; }
    bool operator!=(const TTicks& o) const { return !(*this == o); }
    double Value() const { return static_cast<double>(Num) / static_cast<double>(Den); }
};

// An element name of the shared MusicXML name table, or one of the names the
// table does not hold (MusicXML 4.0 names this writer adds).
const char* N(std::string_view name);

pugi::xml_node Child(pugi::xml_node parent, std::string_view name);
pugi::xml_node Value(pugi::xml_node parent, std::string_view name, const std::string& text);
pugi::xml_node Value(pugi::xml_node parent, std::string_view name, int64_t value);
void Attr(pugi::xml_node node, const char* name, const std::string& value);
void Attr(pugi::xml_node node, const char* name, int64_t value);
// A text as XML 1.0 allows it: valid UTF-8 without control characters.
std::string Clean(std::string_view text);
std::string Join(const std::vector<std::string>& lines);
// The note type of a written value (512 a whole note); nil for other values.
const char* TypeName(int value);

// One written element of a voice pass, in its time order: what the timing
// pass plans for the item and the writing pass writes.
struct TStep {
    enum TKind { Note, Chord, Rest, Hidden, Grace, Direction, Attributes, LineStop };
    TKind Kind = Note;
    TQVItem* Item = nullptr;
    TTicks Onset;    // where the item stands, from the measure's start
    TTicks Duration; // notes and rests
    TTicks Move;     // the cursor's move before the item: + a forward, - a backup
    TTicks Offset;   // directions: from the cursor to their place
    // A note written for tied notes of the model that show one value
    // together: that value (a long is 2048) with its dots, and the last of
    // them (whose tie goes on); 0, -1 and nil for any other.
    int Value = 0;
    int Dots = -1;
    const TQVNote* Last = nullptr;
};

// The steps of one voice pass of a measure.
struct TVoicePass {
    int Code = 0;  // staff x 16 + voice, where the voice is first met
    std::vector<int> Codes; // and the codes of the voice on every staff it has
    int Voice = 1; // the voice number written
    std::vector<TStep> Steps;
    TTicks End; // the cursor after the pass
};

// A tie or slur waiting for its end note.
struct TOpenSpan {
    const TQVLiga* Liga = nullptr;
    bool Tie = false;
    bool Slide = false;
    int Number = 0;     // slurs and slides: 1-based
    int EndMeasure = 0; // column index of the end
    int EndTick = 0;
    int Voice = 0;    // the end's voice code
    int Pitch = 0;    // ties: the start note's pitch byte
    int Key = 0;      // ties: the key the start note sounds
    double Alter = 0; // ties: the start note's alteration
};

// A slur as written: its number, at its start note and at its stop note.
struct TSlurMark {
    const TQVLiga* Liga = nullptr;
    int Number = 1;
};

// A note's notations element, made when its first notation is written, and
// its groups of articulations, ornaments and technical marks.
class TNotations {
public:
    explicit TNotations(pugi::xml_node note) : FNote(note) {}
    pugi::xml_node Get();
    pugi::xml_node Group(const char* name);

private:
    pugi::xml_node FNote;
    pugi::xml_node FNotations;
    std::map<std::string, pugi::xml_node> FGroups;
};

// A wavy line of a trill waiting for the note where it ends.
struct TOpenLine {
    const TQVMark* Mark = nullptr;
    int EndMeasure = 0;
    int EndTick = 0;
    int Staff = 0;
    int Number = 1;
};

class TMusicXMLWriter {
public:
    explicit TMusicXMLWriter(TQVScore& score) : FScore(score) {}
    void Write(TQVStream& stream);

    // --- musicxmlwriter.cpp: the document and the measures --------------------
private:
    void WriteHeader(pugi::xml_node root);
    void WriteDefaults(pugi::xml_node root);
    void WritePartList(pugi::xml_node root);
    void WritePart(pugi::xml_node root, int partIndex);
    void WriteMeasure(pugi::xml_node part, int m, int restIndex, int restCount);
    void WriteStartAttributes(pugi::xml_node measure, int m, int restCount);
    void WriteKey(pugi::xml_node attributes, int code, uint8_t flags);
    void WriteClef(pugi::xml_node attributes, const TQVMark& clef);
    void WriteStaffDetails(pugi::xml_node attributes);
    void WriteTranspose(pugi::xml_node attributes);
    void WriteLeftBarline(pugi::xml_node measure, int m, bool first);
    void WriteRightBarline(pugi::xml_node measure, int m, bool last);
    bool IsPartVisible(int p) const { return !FPartView || p == FCursorPart; }

    // --- musicxmlwriternotes.cpp: the voice passes and the notes -------------
    void PrepareDivisions();
    std::vector<TVoicePass> PlanMeasure(int m);
    void PlanVoice(TVoicePass& pass, int m);
    TTicks ExactLength(const TQVItem* item, int value, int length, int position) const;
    // The notes of a voice pass that stand for one note of a value the
    // model's notes cannot show, by their first note (steps of Value, Dots
    // and Last), and the notes after the first.
    void JoinTiedParts(const std::vector<TQVItem*>& items, std::map<const TQVItem*, TStep>& joined,
                       std::set<const TQVItem*>& absorbed) const;
    // Makes measure m of the part the current one (none for -1).
    void SetMeasure(int m);
    void TupletChain(const TQVItem* item, int position, std::vector<const TQVMark*>& chain) const;
    int64_t Divisions(const TTicks& time) const;
    // Answers the time written by the last pass (divisions).
    int64_t WritePasses(pugi::xml_node measure, int m, const std::vector<TVoicePass>& passes);
    // A measure rest on each staff that holds nothing in measure m.
    void WriteEmptyStaffRests(pugi::xml_node measure, int m, int64_t written);
    void WriteStep(pugi::xml_node measure, int m, const TVoicePass& pass, const TStep& step);
    void WriteNote(pugi::xml_node measure, int m, const TVoicePass& pass, const TStep& step, TQVNote* note,
                   bool grace, bool chord);
    void WriteRest(pugi::xml_node measure, int m, const TVoicePass& pass, const TStep& step, TQVPause* rest);
    double WritePitch(pugi::xml_node node, const TQVNote& note, int staff, int tick, const double* tiedAlter);
    void WriteTimeModification(pugi::xml_node node, const TQVItem* item, int position, int value);
    void WriteTupletMarks(TNotations& notations, const TQVItem* item, int position, int end);
    void WriteNoteMarks(TNotations& notations, const TQVItem* item, int code, int position, int end);
    void WriteLyrics(pugi::xml_node node, int m, int voiceCode, int position);
    void CloseSlurs(TNotations& notations, int m, int voice, int position, const TQVItem* item);
    // Every slur of the part with the note or rest it ends on and the number
    // that pairs them; written at their notes.
    void PairSlurs();
    void WriteSlurStops(TNotations& notations, const TQVItem* item);
    void OpenSpans(pugi::xml_node node, TNotations& notations, int m, const TQVNote& note, int position,
                   double alter, const TQVNote& tieSource);
    int Transposition() const;
    // The drums the notes on percussion staves of a part play (MIDI keys,
    // in order), and the id of a drum's instrument in the part list.
    std::vector<int> DrumKeys(const TQVPart& part) const;
    static std::string DrumInstrument(int partIndex, int key);
    int ClefAt(int staff, int tick) const;
    bool JoinedToNext(int m, const TQVLyric& lyric) const;

    // --- musicxmlwriterdirections.cpp: directions and chord symbols ----------
    void WriteDirection(pugi::xml_node measure, const TStep& step);
    pugi::xml_node OpenDirection(pugi::xml_node measure, bool above);
    void FinishDirection(pugi::xml_node direction, const TQVItem& item, const TStep& step);
    void WriteHarmony(pugi::xml_node measure, const TQVChord& chord, const TStep& step);
    void WriteWords(pugi::xml_node measure, const TQVLyric& text, const TStep& step);
    void WriteDynamic(pugi::xml_node measure, const TQVMark& mark, const TStep& step);
    void WriteLine(pugi::xml_node measure, const TQVMark& mark, const TStep& step, bool start);
    void WritePedal(pugi::xml_node measure, const TQVMark& mark, const TStep& step, bool start);
    void WriteTempo(pugi::xml_node measure, const TQVMark& mark, const TStep& step);
    void WriteColumnMark(pugi::xml_node measure, const TQVMark& mark, const TStep& step);
    // The numbers of the hairpins, octave lines and brackets of the part:
    // two of a kind that a reader meets open at once, in the order they
    // are written or in time, take different numbers.
    void NumberLines();
    // Where a line starting at a tick of column m over Length ticks ends.
    void EndOf(int m, int tick, int length, int& endMeasure, int& endTick) const;
    // Where a hairpin, octave line or bracket ends: its span in ticks, or,
    // drawn with the mouse over no tick, where its end is drawn; never
    // before its start nor past the last measure's end.
    void LineEnd(const TQVMark& mark, int m, int tick, int& endMeasure, int& endTick) const;
    // The pedal marks of the part in time order: where each pedal down is
    // lifted (by the next mark, or at the end of the piece) and which
    // releases close a pedal down.
    void PairPedals();
    // The wavy lines of trills of the part whose end no note reaches end
    // on the last note or rest of their voice.
    void FindLastPlaces();
    int ColumnLength(int m) const;
    // The measure column of index m; nil where the piece has none.
    TQVColumn* Column(int m) const;

    TQVScore& FScore;
    TQVPiece* FPiece = nullptr;
    TQVPart* FPart = nullptr;
    int FPartIndex = 0;
    TQVMeasure* FMeasure = nullptr;
    int FColumns = 0;
    bool FPartView = false;
    int FCursorPart = 0;
    bool FSeveralStaves = false;
    int FLastSystem = 0;
    int FWrittenMeasure = 0;       // measures written so far in the part
    int64_t FDivisions = 1;        // per quarter note, for the current part
    std::vector<int> FClefs;       // the clef kind in force per staff at the measure's start
    std::vector<int> FStaffVoices; // the first voice number of each staff

    std::vector<std::vector<TVoicePass>> FPlans;  // the voice passes of each column of the part
    std::map<int, std::vector<TStep>> FLineStops; // by column: the ends of hairpins, octave lines, brackets
    std::vector<TOpenSpan> FSpans;
    std::map<const TQVItem*, std::vector<TSlurMark>> FSlurStarts, FSlurStops;
    std::vector<TOpenLine> FLines;
    std::set<const TQVItem*> FWrittenMarks;
    std::map<const TQVItem*, int> FLineNumbers; // the numbers of the lines of the part
    std::set<const TQVItem*> FLinesOpen;        // the lines whose start is written
    std::map<int, const TQVMark*> FVoltaEnds;   // the voltas by the column where they end
    std::map<const TQVItem*, std::pair<int, int>> FPedalLifts; // pedal downs: the column and tick of their lift
    std::set<const TQVItem*> FPedalReleases;                  // the releases written as a lift
    std::map<int, const TQVItem*> FLastPlaces;                // by voice code: the part's last note or rest
    // The marks of the measure being written by voice code and tick (breath
    // marks at tick -1), its lyrics by tick, the places of its notes and rests.
    std::map<std::pair<int, int>, std::vector<const TQVMark*>> FMeasureMarks;
    std::map<int, std::vector<const TQVLyric*>> FMeasureLyrics;
    std::set<std::pair<int, int>> FTimedAt;
    std::vector<const TQVMark*> FMeasureTuplets; // the tuplets of the current measure
    std::set<const TQVItem*> FWrittenLyrics;
    // The beam elements of the notes of the pass being written (by level,
    // from 1), from their beam groups.
    std::map<const TQVItem*, std::vector<const char*>> FBeamTexts;
    void PlanBeams(const TVoicePass& pass);
    int FCodaMarks = 0;
    int FStaffSpace = 64; // a staff space in eighths of a layout unit            // coda marks met so far in
                          // the piece's first part
    int FDrumKey = -1;    // the drum of the unpitched note whose pitch was written last; -1 none
};

} // namespace xmlwriter

} // namespace qv
