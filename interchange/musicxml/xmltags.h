// The tag list of a MusicXML document: one record per element and one per
// attribute, in document order, each with its nesting level. An element's
// attributes follow its record one level deeper, and its children follow
// them. Entities and character references arrive decoded and the text is
// UTF-8. A plain UTF-8 document is read in one pass over its bytes (texts
// decoded in place); any other, and any the pass cannot vouch for, is parsed
// by pugixml, which also names the place of a damage.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The ids of the MusicXML element and attribute names (the table of
// MusicXMLElementNames, counted from 1, then the reader's further names);
// 0 is a name not known.
namespace XmlId {
enum : uint16_t {
    Work = 1, Identification = 2, PartList = 3, Part = 4, WorkNumber = 5, WorkTitle = 6, Creator = 7,
    Rights = 8, Encoding = 9, ScorePart = 10, Id = 11, Measure = 12, Type = 13, Software = 14,
    EncodingDate = 15, PartName = 16, ScoreInstrument = 17, MidiInstrument = 18, MidiChannel = 19,
    MidiProgram = 20, Number = 21, Attributes = 22, Divisions = 23, Key = 24, Fifths = 25, Mode = 26,
    Time = 27, Staves = 28, Beats = 29, BeatType = 30, Clef = 31, Sign = 32, Line = 33, Note = 34, Rest = 35,
    Duration = 36, Voice = 37, Staff = 38, Pitch = 39, Step = 40, Alter = 41, Octave = 42, Stem = 43,
    Lyric = 44, Syllabic = 45, Text = 46, Chord = 47, Beam = 48, Direction = 49, Tie = 50, Backup = 51,
    Forward = 52, Notations = 53, Slur = 54, Articulations = 55, Staccato = 56, Portamento = 57,
    Placement = 58, DirectionType = 59, Dynamics = 60, RelativeY = 61, RelativeX = 62, Sound = 63, Fff = 64,
    Ff = 65, F = 66, Fp = 67, P = 68, Pp = 69, Ppp = 70, Directive = 71, Wedge = 72, Barline = 73,
    BarStyle = 74, Repeat = 75, Ending = 76, Location = 77, TimeModification = 78, ActualNotes = 79,
    NormalNotes = 80, Dot = 81, DoubleDot = 82, Words = 83, FontStyle = 84, FontWeight = 85, Pedal = 86,
    Print = 87, NewSystem = 88, NewPage = 89, MovementNumber = 90, MovementTitle = 91, Fermata = 92, Tied = 93,
    Tempo = 94, NormalType = 95, StaffDetails = 96, StaffLines = 97, StaffTuning = 98, TuningStep = 99,
    TuningOctave = 100, Technical = 101, String = 102, Fret = 103, Harmony = 104, Root = 105, RootStep = 106,
    RootAlter = 107, Kind = 108, Bass = 109, BassStep = 110, BassAlter = 111, Accent = 112,
    InstrumentName = 113, Grace = 114, StealTimePrevious = 115, StealTimeFollowing = 116, DefaultX = 117,
    DefaultY = 118, Defaults = 119, Scaling = 120, Millimeters = 121, Tenths = 122, PageLayout = 123,
    PageHeight = 124, PageWidth = 125, PageMargins = 126, SystemLayout = 127, SystemMargins = 128,
    LeftMargin = 129, TopMargin = 130, RightMargin = 131, BottomMargin = 132, SystemDistance = 133,
    StaffLayout = 134, StaffDistance = 135, TopSystemDistance = 136, Mp = 137, Mf = 138, Sf = 139, Esf = 140,
    Fz = 141, Sfz = 142, Orientation = 143, Tuplet = 144, BezierX = 145, BezierY = 146, Arpeggiate = 147,
    Ornaments = 148, Turn = 149, AccidentalMark = 150, ScorePartwise = 151, Version = 152, Supports = 153,
    Attribute = 154, Element = 155, Value = 156, Appearance = 157, LineWidth = 158, NoteSize = 159,
    MusicFont = 160, FontFamily = 161, FontSize = 162, WordFont = 163, LyricFont = 164, Name = 165,
    Credit = 166, Page = 167, CreditWords = 168, Justify = 169, Valign = 170, Halign = 171, XmlLang = 172,
    Accidental = 173, Extend = 174, Width = 175, Height = 176, DamperPedal = 177, Offset = 178, Spread = 179,
    Slash = 180, DisplayOctave = 181, DisplayStep = 182, PageNumber = 183, Symbol = 184, LetterSpacing = 185,
    Metronome = 186, Parentheses = 187, BeatUnit = 188, BeatUnitDot = 189, PerMinute = 190, Dashes = 191,
    OctaveShift = 192, Size = 193, Implicit = 194, Notehead = 195, Filled = 196, Bracket = 197, Cue = 198,
    StrongAccent = 199, PrintObject = 200, DelayedTurn = 201, EndLine = 202, EndParagraph = 203,
    ShowNumber = 204, Cautionary = 205, MeasureStyle = 206, MultipleRest = 207, Tremolo = 208,
    SenzaMisura = 209, KeyStep = 210, KeyAlter = 211, KeyOctave = 212, Segno = 213, Coda = 214, Tenuto = 215,
    DetachedLegato = 216, TrillMark = 217, WavyLine = 218, Mordent = 219, InvertedMordent = 220, Color = 221,
    Editorial = 222, ClefOctaveChange = 223, Unpitched = 224, PartNameDisplay = 225, PartAbbreviation = 226,
    PartAbbreviationDisplay = 227, DisplayText = 228, Glissando = 229, LineType = 230, Slide = 231,
    HammerOn = 232, PullOff = 233, Harmonic = 234, Fingering = 235, UpBow = 236, DownBow = 237,
    PartGroup = 238, GroupSymbol = 239, GroupBarline = 240, Frame = 241, FrameStrings = 242, FrameFrets = 243,
    FrameNote = 244, TuningAlter = 245,
    // Names the reader knows beyond the table, from 246 on (ExtraElementNames).
    Transpose = 246, Chromatic = 247, OctaveChange = 248, Diatonic = 249, Cancel = 250, Rehearsal = 251, Ffff = 252,
    Fffff = 253, Ffffff = 254, Pppp = 255, Ppppp = 256, Pppppp = 257, Sfp = 258, Sfpp = 259, Rf = 260, Rfz = 261,
    Sffz = 262, Sfzp = 263, Pf = 264, N = 265, OtherDynamics = 266, Staccatissimo = 267, Spiccato = 268, Stress =
    269, Unstress = 270, SoftAccent = 271, BreathMark = 272, Caesura = 273, InvertedTurn = 274, DelayedInvertedTurn
    = 275, VerticalTurn = 276, Shake = 277, Schleifer = 278, Scoop = 279, Plop = 280, Doit = 281, Falloff = 282,
    Haydn = 283, CreditType = 284, TupletActual = 285, TupletNormal = 286, TupletNumber = 287, TupletType = 288,
    TupletDot = 289, NormalDot = 290, StaffSize = 291, StaffType = 292, TimeOnly = 293, OtherArticulation = 294,
    OtherOrnament = 295, ForPart = 296, Elision = 297, KeyAccidental = 298, MeasureNumbering = 299, GroupName = 300,
    GroupNameDisplay = 301, GroupAbbreviation = 302, InstrumentSound = 303, VirtualInstrument = 304, MeasureRepeat =
    305, BeatRepeat = 306, PartSymbol = 307, Level = 308, Footnote = 309,
    FirstFret = 310, Instrument = 311, MidiUnpitched = 312, AccidentalText = 313,
};
} // namespace XmlId

// Asks for large pages for a large block about to be written (the first
// writes then take a few page faults instead of one per 4 KB); nothing where
// the system has none.
void UseLargePages(const void* data, size_t size);

// The id of a name: blanks trimmed, letters compared without regard to case.
uint16_t LookupTagId(std::string_view name);

struct TQVTag {
    std::string_view Name;
    // The text: an attribute's value, or the characters of an element after
    // its last child element (all of them for an element without children).
    // Line ends and tabs are dropped; RawText keeps the line ends (a line
    // feed, or a carriage return written as a character reference), which
    // are line breaks in names and credits.
    std::string_view Text;
    std::string_view RawText;
    int32_t Level = 0;
    bool IsAttribute = false;
    uint16_t Id = 0;
};

class TQVTagList {
public:
    TQVTagList();
    ~TQVTagList();
    TQVTagList(const TQVTagList&) = delete;
    TQVTagList& operator=(const TQVTagList&) = delete;

    // Parses a document and lists its records from the root element on (the
    // root at level 1). Raises "This is not MusicXML file!" when the root is
    // not a partwise score (or the bytes hold no XML document), and an
    // EQVError naming the place when the XML is damaged.
    // Direct false: always by pugixml (to compare the two readings).
    void Parse(std::vector<char> bytes, bool direct = true);

    const std::vector<TQVTag>& Tags() const { return FTags; }
    std::vector<TQVTag>& Tags() { return FTags; }
    int MaxLevel() const { return FMaxLevel; }
    // Whether the last document was read in the direct pass.
    bool ReadDirectly() const { return FDirect; }

private:
    // The common document (UTF-8, no internal document type subset) read
    // straight from the bytes without a document tree; false, with nothing
    // listed, for what it does not read: pugixml reads that.
    bool ParseDirect();
    void ReserveTags(size_t count);
    void ParseTree();

    struct TDocument;
    std::unique_ptr<TDocument> FDocument;
    std::vector<TQVTag> FTags;
    std::deque<std::string> FTexts; // texts that had characters dropped
    int FMaxLevel = 0;
    bool FDirect = false;
};

} // namespace qv
