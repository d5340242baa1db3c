// The MusicXML writer's directions: words, dynamics, hairpins, pedal marks,
// octave lines and brackets of a voice; tempo marks, rehearsal marks, segno,
// coda and the jumps of a measure column; and the chord symbols.
#include "interchange/musicxml/musicxmlwriterstate.h"
#include "layout/columnhelpers.h"
#include "model/chord.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measureitems.h"
#include "model/part.h"
#include "model/qvtypes.h"
#include "model/score.h"
#include "model/tempoaction.h"

#include <algorithm>

namespace qv {

namespace xmlwriter {

using namespace MeasureItem;

namespace {

constexpr const char* StepLetters = "CDEFGAB";

// The dynamics by their mark kind, in the order of the music font's
// dynamic letters; the last has no element of its own.
constexpr const char* DynamicNames[14] = {"p",  "pp",  "ppp", "mp",   "fp", "mf", "f",
                                          "ff", "fff", "sfz", "sffz", "fz", "sf", "sff"};

// The letters of a dynamic written with the music font's dynamic glyphs;
// empty when the text holds anything else.
std::string DynamicLetters(const std::string& glyphs) {
    static constexpr std::string_view Glyphs = "ijklmnopqrstu";
    std::string letters;
    for (const char c : glyphs) {
        const size_t index = Glyphs.find(c);
        if (index == std::string_view::npos) return {};
        letters += DynamicNames[index];
    }
    return letters;
}

// The dynamics element of a kind or of other letters.
void AddDynamic(pugi::xml_node dynamics, const std::string& letters) {
    for (int kind = 0; kind < 13; ++kind)
        if (letters == DynamicNames[kind]) {
            Child(dynamics, DynamicNames[kind]);
            return;
        }
    Value(dynamics, "other-dynamics", letters);
}

// A rehearsal mark's text: its number, or the letters it counts (A to Z,
// then AA).
std::string RehearsalText(const TQVMark& mark) {
    const int number = mark.ValueWord();
    if (mark.GetViewFlags(TQVViewStyle::vsComposition) & 0x40) return std::to_string(number);
    std::string letters;
    for (int n = number; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters.empty() ? std::to_string(number) : letters;
}

} // namespace

pugi::xml_node TMusicXMLWriter::OpenDirection(pugi::xml_node measure, bool above) {
    pugi::xml_node direction = Child(measure, "direction");
    Attr(direction, "placement", above ? "above" : "below");
    return direction;
}

// After the direction's types: its offset from the cursor and its staff.
void TMusicXMLWriter::FinishDirection(pugi::xml_node direction, const TQVItem& item, const TStep& step) {
    const int64_t offset = Divisions(step.Offset);
    if (offset != 0) Value(direction, "offset", offset);
    if (FSeveralStaves)
        Value(direction, "staff",
              std::clamp(std::max(VoiceCodeOf(&item), 0) >> 4, 0, FPart->GetStaffCount() - 1) + 1);
}

void TMusicXMLWriter::WriteDirection(pugi::xml_node measure, const TStep& step) {
    TQVItem& item = *step.Item;
    switch (item.ItemType()) {
    case itChordSymbol:
        WriteHarmony(measure, static_cast<const TQVChord&>(item), step);
        break;
    case itExpression:
        WriteWords(measure, static_cast<const TQVLyric&>(item), step);
        break;
    case itDynamic:
        WriteDynamic(measure, static_cast<const TQVMark&>(item), step);
        break;
    case itOctaveLine:
    case itBracket:
        WriteLine(measure, static_cast<const TQVMark&>(item), step, true);
        break;
    case itPedal: {
        // A pedal down, or the release that lifts it (PairPedals).
        const auto& mark = static_cast<const TQVMark&>(item);
        if (mark.Value() == 1) {
            WritePedal(measure, mark, step, true);
        } else if (FPedalReleases.count(&mark)) {
            WritePedal(measure, mark, step, false);
        }
        break;
    }
    case itTempo:
        WriteTempo(measure, static_cast<const TQVMark&>(item), step);
        break;
    case itRehearsal:
    case itSegno:
    case itCoda:
    case itDaCapo:
    case itDalSegno:
        WriteColumnMark(measure, static_cast<const TQVMark&>(item), step);
        break;
    default:
        break;
    }
}

// A text: its words, the dynamics its music-font letters spell, and what it
// makes playback do: a dynamic or tempo term, a tempo of its own, the end of
// the piece.
void TMusicXMLWriter::WriteWords(pugi::xml_node measure, const TQVLyric& text, const TStep& step) {
    const std::string line = Join(text.Lines);
    if (Clean(line).empty()) return;
    const bool musicFont = !text.Text.empty() && text.Text == FScore.MusicFontName();
    const std::string letters = musicFont ? DynamicLetters(line) : std::string();
    // Other music-font texts (the accidentals of ornaments) are no words.
    if (musicFont && letters.empty()) return;
    pugi::xml_node direction = OpenDirection(measure, text.GetOffsetY(TQVViewStyle::vsComposition) < 0);
    pugi::xml_node type = Child(direction, "direction-type");
    if (!letters.empty()) {
        AddDynamic(Child(type, "dynamics"), letters);
    } else {
        pugi::xml_node words = Value(type, "words", line);
        const uint8_t style = text.Data().U8(LyricRec::FontStyle);
        if (style & 2) Attr(words, "font-style", "italic");
        if (style & 1) Attr(words, "font-weight", "bold");
    }
    FinishDirection(direction, text, step);
    int value1 = 0, value2 = 0;
    std::string data;
    if (text.Action && text.Action->Kind == 5) {
        Attr(Child(direction, "sound"), "fine", "yes");
    } else if (const auto tempo = TempoActionOf(text); tempo && (!tempo->Absolute() || tempo->Value > 0)) {
        // The text's own tempo; a change relative to the tempo before has
        // none to write.
        if (tempo->Absolute()) Attr(Child(direction, "sound"), "tempo", tempo->Value);
    } else if (FScore.GetTerm(1, text.Lines, value1, value2, data) > 0) {
        Attr(Child(direction, "sound"), "dynamics", std::max(value1, 0));
    } else {
        value1 = value2 = 0;
        if (FScore.GetTerm(2, text.Lines, value1, value2, data) > 0 && value1 > 0)
            Attr(Child(direction, "sound"), "tempo", value1);
    }
}

// A dynamic or the start of a hairpin.
void TMusicXMLWriter::WriteDynamic(pugi::xml_node measure, const TQVMark& mark, const TStep& step) {
    const int kind = mark.Value();
    if (kind > 13 && kind != 50 && kind != 51) return;
    if (kind == 50 || kind == 51) {
        WriteLine(measure, mark, step, true);
        return;
    }
    pugi::xml_node direction = OpenDirection(measure, mark.GetOffsetY(TQVViewStyle::vsComposition) < 0);
    AddDynamic(Child(Child(direction, "direction-type"), "dynamics"), DynamicNames[kind]);
    FinishDirection(direction, mark, step);
    int value1 = 64, value2 = 0;
    if (FScore.OnGetDynamics) FScore.OnGetDynamics(&FScore, itDynamic, kind, value1, value2);
    Attr(Child(direction, "sound"), "dynamics", std::max(value1, 0));
}

void TMusicXMLWriter::WritePedal(pugi::xml_node measure, const TQVMark& mark, const TStep& step, bool start) {
    pugi::xml_node direction = OpenDirection(measure, mark.GetOffsetY(TQVViewStyle::vsComposition) < 0);
    Attr(Child(Child(direction, "direction-type"), "pedal"), "type", start ? "start" : "stop");
    FinishDirection(direction, mark, step);
}

// The start or the stop of a hairpin, octave line or bracket; a stop only
// of a line whose start was written.
void TMusicXMLWriter::WriteLine(pugi::xml_node measure, const TQVMark& mark, const TStep& step, bool start) {
    // A pedal down lifted where no release stands.
    if (mark.ItemType() == itPedal) {
        if (!start) WritePedal(measure, mark, step, false);
        return;
    }
    if (!start && !FLinesOpen.erase(&mark)) return;
    if (start) FLinesOpen.insert(&mark);
    const auto numbered = FLineNumbers.find(&mark);
    const int number = numbered != FLineNumbers.end() ? numbered->second : 1;
    pugi::xml_node direction = OpenDirection(measure, mark.GetOffsetY(TQVViewStyle::vsComposition) < 0);
    pugi::xml_node type = Child(direction, "direction-type");
    pugi::xml_node line;
    switch (mark.ItemType()) {
    case itDynamic:
        line = Child(type, "wedge");
        Attr(line, "type", !start ? "stop" : mark.Value() == 50 ? "crescendo" : "diminuendo");
        Attr(line, "number", number);
        break;
    case itOctaveLine:
        // An octave line over the notes shows them lower than they sound.
        line = Child(type, "octave-shift");
        Attr(line, "type", !start ? "stop" : mark.Value() % 2 == 0 ? "down" : "up");
        Attr(line, "number", number);
        Attr(line, "size", mark.Value() >= 2 ? 15 : 8);
        break;
    default: {
        line = Child(type, "bracket");
        Attr(line, "type", start ? "start" : "stop");
        Attr(line, "number", number);
        Attr(line, "line-end", "down");
        const int style = mark.Data().U8(MarkRec::LineStyle);
        if (start && (style == 1 || style == 2)) Attr(line, "line-type", style == 1 ? "dashed" : "dotted");
        break;
    }
    }
    FinishDirection(direction, mark, step);
}

// A tempo mark: its words ("Andante"), its metronome mark and the tempo it
// sets, in one direction.
void TMusicXMLWriter::WriteTempo(pugi::xml_node measure, const TQVMark& mark, const TStep& step) {
    const int64_t tempo = TempoOfMark(mark);
    pugi::xml_node direction = OpenDirection(measure, true);
    const bool hidden = mark.GetViewFlags(TQVViewStyle::vsComposition) & 0x80;
    if (!hidden && !mark.Text.empty()) Value(Child(direction, "direction-type"), "words", mark.Text);
    pugi::xml_node metronome = Child(Child(direction, "direction-type"), "metronome");
    if (mark.GetViewFlags(TQVViewStyle::vsComposition) & 0x80) Attr(metronome, "print-object", "no");
    const size_t unit = static_cast<size_t>(mark.Value()) + 1;
    Value(metronome, "beat-unit", std::string(unit < LongNoteTypes.size() ? LongNoteTypes[unit] : "quarter"));
    for (int d = 0; d < ((mark.GetViewFlags(TQVViewStyle::vsComposition) >> 4) & 3); ++d)
        Child(metronome, "beat-unit-dot");
    Value(metronome, "per-minute", mark.ValueWord());
    FinishDirection(direction, mark, step);
    if (tempo > 0) Attr(Child(direction, "sound"), "tempo", tempo);
}

// Rehearsal marks, segno and coda signs and the jumps to them. A coda sign
// met for the first time after the start of a pair is where a repeat jumps
// to the coda; the next one is the coda itself.
void TMusicXMLWriter::WriteColumnMark(pugi::xml_node measure, const TQVMark& mark, const TStep& step) {
    pugi::xml_node direction = OpenDirection(measure, true);
    pugi::xml_node type = Child(direction, "direction-type");
    const char* sound = nullptr;
    const char* soundValue = nullptr;
    switch (mark.ItemType()) {
    case itRehearsal: {
        pugi::xml_node rehearsal = Value(type, "rehearsal", RehearsalText(mark));
        const uint8_t flags = mark.GetViewFlags(TQVViewStyle::vsComposition);
        Attr(rehearsal, "enclosure",
             !(flags & 1)              ? "none"
             : ((flags >> 2) & 3) == 2 ? "circle"
                                       : "rectangle");
        break;
    }
    case itSegno:
        Child(type, "segno");
        sound = "segno";
        soundValue = "segno";
        break;
    case itCoda:
        Child(type, "coda");
        sound = FCodaMarks++ % 2 == 0 ? "tocoda" : "coda";
        soundValue = "coda";
        break;
    case itDaCapo:
        Value(type, "words", std::string("D.C."));
        sound = "dacapo";
        soundValue = "yes";
        break;
    default:
        Value(type, "words", std::string("D.S."));
        sound = "dalsegno";
        soundValue = "segno";
        break;
    }
    FinishDirection(direction, mark, step);
    if (sound) Attr(Child(direction, "sound"), sound, soundValue);
}

// A chord symbol from its chord string: root, kind and bass.
void TMusicXMLWriter::WriteHarmony(pugi::xml_node measure, const TQVChord& chord, const TStep& step) {
    if (!chord.ChordData() || chord.ChordData()->size() < 3) return;
    const TQVChordRecord& bytes = *chord.ChordData();
    auto stepOf = [](uint8_t value) { return std::string(1, StepLetters[std::min(value & 0x0F, 6)]); };
    auto alter = [](uint8_t value) { return (value >> 4) == 1 ? 1 : (value >> 4) == 2 ? -1 : 0; };
    pugi::xml_node harmony = Child(measure, "harmony");
    pugi::xml_node root = Child(harmony, "root");
    Value(root, "root-step", stepOf(bytes[2]));
    if (alter(bytes[2])) Value(root, "root-alter", alter(bytes[2]));
    // The items as the chord symbols read them: the plain seventh item is the
    // seventh ("aug7" too), "dim", "dim7" and "aug" name their triads and sevenths,
    // a minor third with the major item is minor-major.
    int base = -1;
    bool minor = false, major = false, seventh = false, augmented = false, diminished = false,
         diminishedSeventh = false, flatFifth = false;
    const size_t last = std::min<size_t>(static_cast<size_t>(bytes[0]) + 1, bytes.size() - 1);
    for (size_t i = 3; i <= last; ++i) {
        const int high = bytes[i] >> 4, low = bytes[i] & 15;
        if (high == 1) {
            static constexpr int Bases[6] = {0, 10, 5, 13, 16, 19};
            if (low < 6) base = Bases[low];
        } else if (high == 2) {
            minor = true;
        } else if (high == 3) {
            major = true;
        } else if (high == 15) {
            augmented = true;
        } else if (bytes[i] == 0xB0 || bytes[i] == 0xB7) {
            seventh = true;
        } else if (bytes[i] == 0xB8) {
            diminishedSeventh = true;
        } else if (bytes[i] == 0x98) {
            diminished = true;
        } else if (bytes[i] == 0x96) {
            flatFifth = true;
        }
    }
    // A root alone is the major triad.
    if (last < 3) base = 0;
    if (seventh && base <= 0) base = 5;
    std::string kind = "other";
    if (diminishedSeventh && !major && base <= 0) {
        kind = std::string(HarmonyKinds[7]);
    } else if (diminished && !major && base <= 0) {
        kind = std::string(HarmonyKinds[3]);
    } else if (augmented && !minor && !major && base <= 0) {
        kind = std::string(HarmonyKinds[2]);
    } else if (minor && major && base == 5) {
        kind = std::string(HarmonyKinds[9]);
    } else if (minor && base == 5 && (flatFifth || diminished)) {
        kind = std::string(HarmonyKinds[8]);
    } else if (base >= 0) {
        kind = std::string(HarmonyKinds[base + (minor && !major ? 1 : 0)]);
        if (!minor && !major) {
            if (base == 5)
                kind = std::string(HarmonyKinds[4]);
            else if (base == 13)
                kind = std::string(HarmonyKinds[12]);
            else if (base == 16)
                kind = std::string(HarmonyKinds[15]);
            else if (base == 19)
                kind = std::string(HarmonyKinds[18]);
        }
    }
    Value(harmony, "kind", kind);
    const size_t bassAt = static_cast<size_t>(bytes[0]) + 2;
    if (bytes[1] != 0 && bassAt < bytes.size()) {
        pugi::xml_node bass = Child(harmony, "bass");
        Value(bass, "bass-step", stepOf(bytes[bassAt]));
        if (alter(bytes[bassAt])) Value(bass, "bass-alter", alter(bytes[bassAt]));
    }
    const int64_t offset = Divisions(step.Offset);
    if (offset != 0) Value(harmony, "offset", offset);
    if (FSeveralStaves)
        Value(harmony, "staff",
              std::clamp(std::max(VoiceCodeOf(&chord), 0) >> 4, 0, FPart->GetStaffCount() - 1) + 1);
}

} // namespace xmlwriter

} // namespace qv
