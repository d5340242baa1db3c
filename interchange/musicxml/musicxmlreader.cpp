// The reader's frame: setup, the dispatch of every record by its element id
// and its parent's context, the closing of finished notes, and the
// bookkeeping of the items the reader points to.
#include "interchange/musicxml/musicxmlreader.h"

#include "interchange/interchange.h"

#include "interchange/musicxml/musicxmlvalues.h"
#include "model/attached.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/text.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "platform/base/units.h"

#include <algorithm>

namespace qv {

using namespace musicxml;

namespace {

// A measure the native file cannot hold: the load ends, and the piece is
// taken out again.
class EQVMeasureLimit : public EQVError {
public:
    using EQVError::EQVError;
};

} // namespace

TQVMusicXMLReader::TQVMusicXMLReader(TQVScore& score, TQVMeasureCanvas* canvas) : FScore(score), FCanvas(canvas) {}

TQVMusicXMLReader::~TQVMusicXMLReader() = default;

void TQVMusicXMLReader::Load(TQVStream& stream) {
    FScoreItems = FScore.GetItemCount();
    FScoreComposer = FScore.Composer;
    FScorePoet = FScore.Poet;
    FScoreRights = FScore.Rights;
    FPiece = FScore.AddPiece();
    FPiece->SetTempo(100);
    FPiece->SetTempoUnstated(true); // until the file gives a tempo
    SetImportedScorePage(FScore);

    std::vector<char> bytes;
    const int64_t left = stream.Size() - stream.Position();
    if (left > 0) {
        bytes.reserve(static_cast<size_t>(left));
        UseLargePages(bytes.data(), bytes.capacity());
        bytes.resize(static_cast<size_t>(left));
        bytes.resize(stream.Read(bytes.data(), bytes.size()));
    }
    FTagList.Parse(std::move(bytes));
    LimitTexts();
    FTags = &FTagList.Tags();
    FContext.assign(static_cast<size_t>(FTagList.MaxLevel()) + 2, 0);
    // What the reader notes of each note, in one table from the start.
    FNoteInfo.reserve(static_cast<size_t>(std::count_if(
        FTags->begin(), FTags->end(), [](const TQVTag& tag) { return tag.Id == XmlId::Note; })));

    // Room above the first system for the titles.
    TQVLayoutArray<int16_t>& rows = FPiece->RowOffsets();
    rows.EnsureCount(1);
    rows.Set(0, ToI16(rows.Get(0) + 160.0));
    FMeasureLength = 512;
    const double lineSpace = FScore.GetViewPage(1)->TenthsMM(PageDim::LineSpace);
    FStaffSpace = static_cast<int>(Round(lineSpace * 96 / 254 + 0.0001)) * 8;

    try {
        Dispatch();
    } catch (const EQVMeasureLimit&) {
        Discard();
        throw;
    } catch (...) {
        FlushChords();
        throw;
    }
    FlushChords();
    Complete();
    // The completion adds rests and grace groups.
    try {
        for (int p = 0; p < FPiece->GetPartCount(); ++p)
            for (int m = 0; m < FPiece->GetPart(p)->GetMeasureCount(); ++m)
                CheckItemCount(FPiece->GetPart(p)->GetMeasure(m));
    } catch (const EQVMeasureLimit&) {
        Discard();
        throw;
    }
}

void TQVMusicXMLReader::NoteOutOfRange(std::string_view element, std::string_view value) {
    value = Trim(value);
    constexpr size_t shown = 24;
    std::string text(element);
    text += " " + std::string(value.substr(0, shown)) + (value.size() > shown ? "..." : "");
    FScore.NoteReadProblem(text);
}

namespace {

// The bytes of the longest start of a UTF-8 text that takes at most Units
// UTF-16 code units (a character beyond the basic plane takes two).
size_t Utf16Prefix(std::string_view text, size_t units) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;
        const size_t width = c >= 0xF0 ? 2 : 1;
        if (count + width > units) return i;
        count += width;
    }
    return text.size();
}

bool IsNameElement(uint16_t id) {
    using namespace XmlId;
    return id == PartName || id == PartAbbreviation || id == DisplayText || id == InstrumentName ||
           id == GroupName || id == GroupAbbreviation || id == AccidentalText;
}

std::string CutMessage(std::string_view element, size_t units) {
    return std::string(Trim(element)) + " text cut to " + std::to_string(units) + " characters";
}

} // namespace

// A text of any element or attribute is cut to what the score can hold; a
// name to what it can show. Only a text of more bytes than the limit can be
// longer.
void TQVMusicXMLReader::LimitTexts() {
    for (TQVTag& tag : FTagList.Tags()) {
        const size_t units = !tag.IsAttribute && IsNameElement(tag.Id) ? MaxNameUnits : MaxTextUnits;
        if (tag.Text.size() <= units && tag.RawText.size() <= units) continue;
        bool cut = false;
        for (std::string_view* text : {&tag.Text, &tag.RawText}) {
            const size_t keep = Utf16Prefix(*text, units);
            if (keep == text->size()) continue;
            *text = text->substr(0, keep);
            cut = true;
        }
        if (cut) FScore.NoteReadProblem(CutMessage(tag.Name, units));
    }
}

// A text the reader joined from pieces (a name from display texts, a
// syllable from elided ones).
void TQVMusicXMLReader::CutText(std::string& text, size_t units, std::string_view element) {
    if (text.size() <= units) return;
    const size_t keep = Utf16Prefix(text, units);
    if (keep == text.size()) return;
    text.resize(keep);
    FScore.NoteReadProblem(CutMessage(element, units));
}

void TQVMusicXMLReader::CheckItemCount(const TQVMeasure* measure) const {
    if (!measure || measure->GetItemCount() <= TQVMeasure::MaxItems) return;
    const TQVPart* part = measure->Part();
    throw EQVMeasureLimit("Measure " + std::to_string(measure->Index() + 1) + " of part " +
                          std::to_string(part ? part->PartIndex() + 1 : 0) +
                          " holds too many items (more than " + std::to_string(TQVMeasure::MaxItems) + ")");
}

// A time past the last tick of a measure: where a note, rest or forward
// starts, or where a forward ends.
void TQVMusicXMLReader::CheckTime(const TTime& time) const {
    if (!time.Beyond()) return;
    throw EQVMeasureLimit("Measure " + std::to_string(FMeasure ? FMeasure->Index() + 1 : 0) + " of part " +
                          std::to_string(FPart ? FPart->PartIndex() + 1 : 0) + " is too long (more than " +
                          std::to_string(MaxTick) + " ticks)");
}

// The piece, the titles and the texts of the score made so far go; the
// score is as the load found it.
void TQVMusicXMLReader::Discard() {
    FNoteInfo.clear();
    FRestDisplay.clear();
    FStaffDirections.clear();
    FChords.clear();
    delete FPiece;
    FPiece = nullptr;
    while (FScore.GetItemCount() > FScoreItems)
        delete FScore.GetItem(FScore.GetItemCount() - 1);
    FScore.Composer = FScoreComposer;
    FScore.Poet = FScorePoet;
    FScore.Rights = FScoreRights;
}

uint16_t TQVMusicXMLReader::Context(int level) const {
    return level >= 0 && level < static_cast<int>(FContext.size()) ? FContext[level] : 0;
}

void TQVMusicXMLReader::SetContext(uint16_t id) {
    if (FLevel >= 0 && FLevel < static_cast<int>(FContext.size())) FContext[FLevel] = id;
}

// Every record is handled in document order. A record at a level no deeper
// than the previous one ends the elements open at those levels: a note or
// rest whose element ended is finished, and their context bytes are cleared,
// so a handler always finds its own level and the deeper ones clear.
void TQVMusicXMLReader::Dispatch() {
    const std::vector<TQVTag>& tags = *FTags;
    int previous = 0;
    for (int i = 0; i < static_cast<int>(tags.size()) && !FStop; ++i) {
        const int level = tags[i].Level;
        if (level <= previous) CloseContexts(previous, level);
        Handle(i);
        CheckItemCount(FMeasure);
        previous = level;
    }
    // The elements still open at the end: the last note is finished too.
    CloseContexts(previous, 0);
}

void TQVMusicXMLReader::CloseContexts(int fromLevel, int toLevel) {
    for (int level = std::min(fromLevel, static_cast<int>(FContext.size()) - 1); level >= std::max(toLevel, 0);
         --level) {
        const uint16_t id = FContext[level];
        if (id == XmlId::Note || id == XmlId::Rest) {
            FLevel = level;
            FinishNote();
            // A note or rest that starts past the last tick (after one
            // whose end was cut there) cannot be held.
            CheckTime(FNoteStartTime);
        } else if (id == XmlId::Direction) {
            FinishDirection();
        }
        FContext[level] = 0;
    }
}

std::string_view TQVMusicXMLReader::AttributeText(int index, uint16_t id, bool& found) const {
    found = false;
    std::string_view text;
    ForEachAttribute(index, [&](int, const TQVTag& tag) {
        if (tag.Id == id && !found) {
            found = true;
            text = tag.Text;
        }
    });
    return text;
}

void TQVMusicXMLReader::Handle(int index) {
    const TQVTag& tag = (*FTags)[index];
    FIndex = index;
    FLevel = tag.Level;
    using namespace XmlId;
    const uint16_t parent = Parent();
    switch (tag.Id) {
    case 0:
    case DoubleDot:
    case Software:
    case EncodingDate:
    case NormalType:
    case StealTimePrevious:
    case StealTimeFollowing: return;

    // Names whose meaning depends on their parent.
    case Type:
        switch (parent) {
        case Creator: HandleHeader(tag); return;
        case PartGroup: HandlePartList(tag); return;
        case Note: case Rest: case Tuplet: HandleNotes(tag); return;
        case Wedge: case Pedal: case OctaveShift: case Bracket: HandleDirections(tag); return;
        case Ending: HandleBarlines(tag); return;
        default: HandleNotations(tag); return;
        }
    case Number:
        switch (parent) {
        case Measure: HandleMeasures(tag); return;
        case StaffDetails: case Clef: HandleAttributes(tag); return;
        case KeyOctave: HandleKey(tag); return;
        case StaffLayout: HandlePageLayout(tag); return;
        case PartGroup: HandlePartList(tag); return;
        case Lyric: HandleLyrics(tag); return;
        case Ending: HandleBarlines(tag); return;
        default: return; // slurs, slides and wavy lines read theirs with their element
        }
    case Line: case PrintObject:
        if (parent == PartName || parent == PartAbbreviation) HandlePartList(tag);
        else if (parent == Metronome) HandleDirections(tag);
        else HandleAttributes(tag);
        return;
    case Staff:
        if (parent == Direction) HandleDirections(tag);
        else HandleNotes(tag);
        return;
    case Direction:
        if (parent == Repeat) HandleBarlines(tag);
        else HandleDirections(tag);
        return;
    case Text:
        if (parent == Lyric) HandleLyrics(tag);
        else HandleHarmony(tag);
        return;
    case Placement:
        if (parent == Tuplet) HandleNotes(tag);
        else HandleDirections(tag);
        return;
    case String: case Fret: case Fingering:
        if (parent == FrameNote) HandleHarmony(tag);
        else HandleNotations(tag);
        return;
    case Bracket:
        if (parent == Tuplet) HandleNotes(tag);
        else HandleDirections(tag);
        return;
    case FontSize:
        if (parent == Words) HandleDirections(tag);
        else SetContext(tag.Id);
        return;
    case DefaultX: case DefaultY: case RelativeX: case RelativeY: HandleDirections(tag); return;
    case Id: HandlePartList(tag); return;

    // The header, page layout and part list.
    case Work: case Identification: case PartList: case XmlId::Part: case WorkNumber: case WorkTitle:
    case Creator: case Rights: case Encoding: case MovementNumber: case MovementTitle: case Credit: case CreditType:
    case CreditWords:
        HandleHeader(tag);
        return;
    case Page: case Justify: case Valign: case Halign: case XmlLang:
    case MusicFont: case WordFont: case LyricFont: case Appearance: case LineWidth: case NoteSize:
    case FontFamily: case Supports: case Attribute: case Element: case Value: case Version:
    case ScorePartwise: case Implicit: case Cue: case Filled: case Harmonic: case Spread:
    case Dashes: case EndLine: case EndParagraph:
        SetContext(tag.Id);
        return;
    case Extend:
        if (parent == Lyric) HandleLyrics(tag);
        else SetContext(tag.Id);
        return;
    case Defaults: case Scaling: case Millimeters: case Tenths: case PageLayout: case PageHeight: case PageWidth:
    case PageMargins: case LeftMargin: case TopMargin: case RightMargin: case BottomMargin: case SystemLayout:
    case SystemMargins: case SystemDistance: case StaffLayout: case StaffDistance: case TopSystemDistance:
    case Print: case XmlId::NewSystem: case NewPage:
        HandlePageLayout(tag);
        return;
    case ScorePart: case PartName: case PartAbbreviation: case PartNameDisplay: case PartAbbreviationDisplay:
    case DisplayText: case ScoreInstrument: case MidiInstrument: case InstrumentName: case MidiChannel:
    case MidiProgram: case PartGroup: case GroupSymbol: case GroupBarline: case MidiUnpitched: case AccidentalText:
        HandlePartList(tag);
        return;

    // Measures and attributes.
    case Measure: case Attributes: case Divisions: case MeasureStyle: case MultipleRest: HandleMeasures(tag); return;
    case Staves: case StaffDetails: case StaffLines: case StaffTuning: case TuningStep: case TuningAlter:
    case TuningOctave:
    case Clef: case Sign: case ClefOctaveChange:
        HandleAttributes(tag);
        return;
    case Key: case Fifths: case Mode: case KeyStep: case KeyAlter: case KeyOctave: case Cancel: HandleKey(tag); return;
    case Transpose: case Chromatic: case OctaveChange: case Diatonic: HandleTranspose(tag); return;
    case Time: case Symbol: case Beats: case BeatType: case SenzaMisura: HandleTime(tag); return;

    // Notes.
    case Note: case Rest: case Grace: case Slash: case Chord: case Pitch: case Step: case Alter: case Octave:
    case Unpitched: case DisplayStep: case DisplayOctave: case Duration: case Voice: case Stem: case Notehead:
    case Parentheses: case Beam: case Backup: case Forward: case TimeModification: case ActualNotes:
    case NormalNotes: case Notations: case Tuplet: case ShowNumber: case Dot: case Instrument:
        HandleNotes(tag);
        return;

    // Notations.
    case Tie: case Tied: case Slur: case Orientation: case BezierX: case BezierY: case LineType:
    case Articulations: case Ornaments: case Technical: case Staccato: case Portamento: case Accent:
    case StrongAccent: case Tenuto: case DetachedLegato: case Turn: case Mordent: case InvertedMordent:
    case Tremolo: case UpBow: case DownBow: case Fermata: case TrillMark: case Arpeggiate: case Accidental:
    case Cautionary: case Editorial: case AccidentalMark: case WavyLine: case HammerOn: case PullOff:
    case Glissando: case Slide: case Staccatissimo: case Spiccato: case BreathMark: case Scoop: case Doit:
    case Falloff: case InvertedTurn: case DelayedTurn: case DelayedInvertedTurn: case Shake:
        HandleNotations(tag);
        return;

    // Directions.
    case DirectionType: case Dynamics: case Fff: case Ff: case F: case Fp: case P: case Pp: case Ppp: case Mp:
    case Mf: case Sf: case Esf: case Fz: case Sfz: case Wedge: case Words: case FontStyle: case FontWeight:
    case Color: case Directive: case Pedal: case OctaveShift: case Size: case Segno: case Coda: case Metronome:
    case BeatUnit: case BeatUnitDot: case PerMinute: case Sound: case Tempo: case Ffff: case Fffff: case Ffffff:
    case Pppp: case Ppppp: case Pppppp: case Sfp: case Sfpp: case Rf: case Rfz: case Sffz: case Sfzp: case Pf: case N:
    case OtherDynamics: case Rehearsal: case Offset:
        HandleDirections(tag);
        return;

    // Barlines, lyrics, chord symbols and frames.
    case Barline: case Location: case BarStyle: case Repeat: case Ending: HandleBarlines(tag); return;
    case Lyric: case Syllabic: case Elision: HandleLyrics(tag); return;
    case Harmony: case Root: case RootStep: case RootAlter: case Kind: case Bass: case BassStep: case BassAlter:
    case Frame: case FrameStrings: case FrameFrets: case FirstFret: case FrameNote:
        HandleHarmony(tag);
        return;
    default: return;
    }
}

int TQVMusicXMLReader::PartIndex(const TQVPart* part) const {
    if (!part || !FPiece) return -1;
    const auto found = FPartIndex.find(part);
    if (found != FPartIndex.end() && FPiece->GetPart(found->second) == part) return found->second;
    return FPiece->IndexOfPart(part);
}

void TQVMusicXMLReader::SetPartId(int index, std::string_view id) {
    if (index < 0) return;
    if (static_cast<int>(FParts.size()) <= index) FParts.resize(index + 1);
    std::string& current = FParts[index].Id;
    if (!current.empty()) {
        const auto old = FPartsById.find(Lower(current));
        if (old != FPartsById.end()) {
            old->second.erase(index);
            if (old->second.empty()) FPartsById.erase(old);
        }
    }
    current = std::string(id);
    if (!current.empty()) FPartsById[Lower(current)].insert(index);
}

TQVPart* TQVMusicXMLReader::PartOfId(std::string_view id) const {
    if (id.empty()) return nullptr;
    const auto found = FPartsById.find(Lower(id));
    return found == FPartsById.end() ? nullptr : FPiece->GetPart(*found->second.begin());
}

TQVMusicXMLReader::TPartState* TQVMusicXMLReader::PartState(const TQVPart* part) {
    const int index = PartIndex(part);
    if (index < 0) return nullptr;
    if (static_cast<int>(FParts.size()) <= index) FParts.resize(index + 1);
    return &FParts[index];
}

// --- items the reader points to ---------------------------------------------------

namespace {

// Whether Item is Owner or lies within it (attached to it, or in a group).
bool WithinItem(const TQVItem* item, const TQVItem* owner) {
    for (const TQVItem* i = item; i; i = dynamic_cast<const TQVItem*>(i->Owner())) {
        if (i == owner) return true;
        if (dynamic_cast<const TQVMeasure*>(i)) return false;
    }
    return false;
}

template <class T>
void ForgetPointer(T*& pointer, const TQVItem* item) {
    if (pointer && WithinItem(pointer, item)) pointer = nullptr;
}

} // namespace

void TQVMusicXMLReader::Forget(TQVItem* item) {
    std::erase_if(FEarlySlurStops, [&](const auto& stop) { return stop.second == item; });
    ForgetPointer(FNote, item);
    ForgetPointer(FPreviousNote, item);
    ForgetPointer(FRest, item);
    ForgetPointer(FMark, item);
    ForgetPointer(FWords, item);
    ForgetPointer(FLyric, item);
    ForgetPointer(FSlur, item);
    ForgetPointer(FHairpin, item);
    ForgetPointer(FHairpinStopped, item);
    std::erase_if(FOctaveShifts, [&](const TOctaveShift& shift) { return WithinItem(shift.Mark, item); });
    ForgetPointer(FBracketMark, item);
    ForgetPointer(FTrill, item);
    ForgetPointer(FHammerOn, item);
    ForgetPointer(FPullOff, item);
    ForgetPointer(FKeyMark, item);
    ForgetPointer(FTimeMark, item);
    ForgetPointer(FClef, item);
    ForgetPointer(FVolta, item);
    ForgetPointer(FChord, item);
    ForgetPointer(FFrame, item);
    FNoteInfo.erase(item);
    FRestDisplay.erase(item);
    FStaffDirections.erase(item);
    // The lists are searched only when the item can be in them: slurs and
    // slides hang on notes, wavy lines are marks of their own.
    const auto* attached = dynamic_cast<const TQVAttachedItems*>(item);
    if (attached) {
        for (const TQVItem* child : attached->Children()) {
            FSlurEnds.erase(child);
            FSlides.erase(child);
        }
        if (FEndNotes.erase(item))
            std::erase_if(FSlurEnds, [&](const auto& entry) { return entry.second == item; });
    }
    const bool hasLines = item->ItemType() == itTrill ||
                          (attached && std::any_of(attached->Children().begin(), attached->Children().end(),
                                                   [](const TQVItem* child) { return child->ItemType() == itLiga; }));
    if (hasLines)
        for (auto* list : {&FOpenSlurs, &FOpenSlides, &FOpenWavyLines})
            std::erase_if(*list, [&](const TOpenLine& line) { return WithinItem(line.Item, item); });
}

void TQVMusicXMLReader::DeleteItem(TQVItem* item) {
    if (!item) return;
    Forget(item);
    delete item;
}

} // namespace qv
