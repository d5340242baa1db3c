// The tones of chord strings, and chords named from their notes: the name a
// chord of notes gets voices those notes again.
#include <gtest/gtest.h>

#include "editing/chordnaming.h"
#include "editor/chords/chordtones.h"
#include "editor/chords/pitchclassnames.h"
#include "platform/base/exception.h"

#include <algorithm>
#include <array>
#include <set>

using namespace qv;

namespace {

// A tone as a name ("Eb", "F##"), "-" for an empty entry.
std::string ToneName(const TQVChordTone& tone) {
    if (tone.Step == 0) return "-";
    std::string name(1, "CDEFGAB"[tone.Step - 1]);
    switch (tone.Code) {
    case ToneAccidental::Flat: return name + "b";
    case ToneAccidental::DoubleFlat: return name + "bb";
    case ToneAccidental::Sharp: return name + "#";
    case ToneAccidental::DoubleSharp: return name + "##";
    default: return name;
    }
}

struct TTones {
    int Count = 0;
    std::array<TQVChordTone, ChordToneCount> Tones{};
    // The names of the entries in use, joined by spaces.
    std::string Names() const {
        std::string text;
        for (int i = 0; i < Count; ++i) text += (i ? " " : "") + ToneName(Tones[static_cast<size_t>(i)]);
        return text;
    }
};

TTones Tones(const std::vector<uint8_t>& bytes) {
    TTones result;
    for (TQVChordTone& t : result.Tones) t = {7, 7, 7, 7, 7, 7}; // stale entries are cleared
    result.Count = ChordToTones(bytes, result.Tones);
    return result;
}

std::string ChordTonesName(const std::vector<uint8_t>& bytes) {
    TQVChordTokenList tokens;
    ChordToTokens(bytes, tokens);
    std::string name;
    for (const TQVChordToken& t : tokens) name += t.Text;
    return name;
}

// Notes from names such as "C Eb G Bb", rising from octave 5.
std::vector<TQVChordTone> Notes(const std::string& names) {
    std::vector<TQVChordTone> notes;
    int octave = 5, previous = -1;
    size_t at = 0;
    while (at < names.size()) {
        size_t end = names.find(' ', at);
        if (end == std::string::npos) end = names.size();
        const std::string name = names.substr(at, end - at);
        at = end + 1;
        TQVChordTone& note = notes.emplace_back();
        const int step = static_cast<int>(std::string("CDEFGAB").find(name[0]));
        if (step <= previous) ++octave;
        previous = step;
        note.Step = static_cast<uint8_t>(step + 1);
        note.Octave = static_cast<int16_t>(octave);
        const std::string accidental = name.substr(1);
        note.Code = accidental == "b"    ? ToneAccidental::Flat
                    : accidental == "bb" ? ToneAccidental::DoubleFlat
                    : accidental == "#"  ? ToneAccidental::Sharp
                    : accidental == "##" ? ToneAccidental::DoubleSharp
                                         : ToneAccidental::None;
    }
    return notes;
}

std::set<int> PitchClasses(std::span<const TQVChordTone> tones) {
    std::set<int> classes;
    for (const TQVChordTone& t : tones)
        if (t.Step != 0) classes.insert((ChordTonePitchClass(t) + 12) % 12);
    return classes;
}

} // namespace

TEST(ChordToTones, TonesOfTheItems) {
    const struct {
        std::vector<uint8_t> Bytes;
        const char* Tones;
    } cases[] = {
        // A bare root and the palette's empty extension: the major triad.
        {{1, 0, 0x00}, "C E G"},
        {{2, 0, 0x00, 0x10}, "C E G"},
        // C sharp minor seventh.
        {{3, 0, 0x10, 0x20, 0x12}, "C# E G# B"},
        // Spelled on the letters of the degrees, with the root's accidental.
        {{1, 0, 0x06}, "B D# F#"},
        {{1, 0, 0x26}, "Bb D F"},
        {{2, 0, 0x00, 0x11}, "C E G A"},
        {{2, 0, 0x00, 0x13}, "C E G Bb D"},
        // The eleventh chord has its perfect eleventh; the thirteenth none.
        {{2, 0, 0x00, 0x14}, "C E G Bb D F"},
        {{2, 0, 0x00, 0x15}, "C E G Bb D - A"},
        {{3, 0, 0x00, 0x10, 0x40}, "C D G"},
        {{3, 0, 0x00, 0x10, 0x41}, "C F G"},
        {{3, 0, 0x00, 0x10, 0x42}, "C F G"},
        {{3, 0, 0x00, 0x10, 0x50}, "C - G"},
        {{3, 0, 0x00, 0x10, 0x51}, "C E -"},
        {{3, 0, 0x00, 0x10, 0xF0}, "C E G#"},
        // The last quality item decides.
        {{4, 0, 0x00, 0x20, 0x10, 0x41}, "C F G"},
        // The major seventh, also under a minor third.
        {{3, 0, 0x00, 0x30, 0x12}, "C E G B"},
        {{3, 0, 0x00, 0x30, 0x13}, "C E G B D"},
        {{5, 0, 0x00, 0x20, 0x70, 0x30, 0x12}, "C Eb G B"},
        // A major item alone changes no tone.
        {{3, 0, 0x00, 0x30, 0x10}, "C E G"},
        // The plain seventh item is the minor seventh, major with a major item.
        {{3, 0, 0x00, 0x10, 0xB0}, "C E G Bb"},
        {{4, 0, 0x00, 0x30, 0x10, 0xB0}, "C E G B"},
        // Diminished, diminished seventh and augmented seventh.
        {{3, 0, 0x00, 0x10, 0x98}, "C Eb Gb"},
        {{3, 0, 0x00, 0x10, 0xB8}, "C Eb Gb Bbb"},
        {{4, 0, 0x00, 0x20, 0x10, 0x98}, "C Eb Gb"},
        {{3, 0, 0x00, 0x10, 0xB7}, "C E G# Bb"},
        {{4, 0, 0x00, 0x10, 0xF0, 0xB7}, "C E G# Bb"},
        // Altered tones: odd variants raise, even ones lower, 0 is plain.
        {{3, 0, 0x00, 0x12, 0x96}, "C E Gb Bb"},
        {{3, 0, 0x00, 0x12, 0x93}, "C E G# Bb"},
        {{3, 0, 0x00, 0x12, 0xC6}, "C E G Bb Db"},
        {{3, 0, 0x00, 0x12, 0xC5}, "C E G Bb D#"},
        {{3, 0, 0x00, 0x10, 0xC0}, "C E G - D"},
        {{3, 0, 0x00, 0x13, 0xD5}, "C E G Bb D F#"},
        {{3, 0, 0x00, 0x12, 0xE6}, "C E G Bb - - Ab"},
        {{5, 0, 0x00, 0x15, 0x70, 0xD0, 0x00}, "C E G Bb D F A"},
        // Items without tones.
        {{6, 0, 0x00, 0x12, 0x60, 0x70, 0x80, 0xA0}, "C E G Bb"},
        // A double accidental stays when altered again.
        {{3, 0, 0x20, 0x10, 0xB8}, "Cb Ebb Gbb Bbb"},
        {{3, 0, 0x16, 0x10, 0xF0}, "B# D## F##"},
        {{3, 0, 0x16, 0x10, 0x93}, "B# D## F##"},
        // Letters above 6 voice as C; nothing past the string's end is read.
        {{1, 0, 0x0E}, "C E G"},
        {{9, 0, 0x00, 0x20}, "C Eb G"},
        {{9, 1, 0x00, 0x12}, "C E G Bb"},
    };
    for (const auto& c : cases) EXPECT_EQ(Tones(c.Bytes).Names(), c.Tones) << ChordTonesName(c.Bytes);
}

TEST(ChordToTones, TheBassIsAToneOrGoesBelow) {
    // E is the third: it changes places with the root.
    TTones t = Tones({2, 1, 0x00, 0x10, 0x02});
    EXPECT_EQ(t.Names(), "E C G");
    EXPECT_EQ(t.Tones[0].Octave, 0);
    // B flat is no tone of C: added below, an octave down.
    t = Tones({2, 1, 0x00, 0x10, 0x26});
    EXPECT_EQ(t.Names(), "Bb C E G");
    EXPECT_EQ(t.Tones[0].Octave, -1);
    EXPECT_EQ(t.Tones[1].Octave, 0);
    // C flat (pitch -1) is not B (11).
    EXPECT_EQ(Tones({2, 1, 0x04, 0x10, 0x20}).Names(), "Cb G B D");
    // The last match from the top: the seventh of C7 over B flat.
    EXPECT_EQ(Tones({2, 1, 0x00, 0x12, 0x26}).Names(), "Bb E G C");
    // A thirteenth chord with a bass below fills all eight entries.
    t = Tones({2, 1, 0x00, 0x15, 0x13});
    EXPECT_EQ(t.Count, 8);
    EXPECT_EQ(t.Names(), "F# C E G Bb D - A");
    // The ninth matches a bass D: the count stays.
    EXPECT_EQ(Tones({2, 1, 0x00, 0x15, 0x01}).Names(), "D E G Bb C - A");
}

TEST(ChordToTones, NoChordAndTooFewEntries) {
    EXPECT_EQ(Tones({0, 0}).Count, 0);
    EXPECT_EQ(Tones({0, 0}).Tones[0].Step, 0);
    EXPECT_EQ(Tones({}).Count, 0);
    EXPECT_EQ(Tones({3, 0}).Count, 0);
    std::array<TQVChordTone, 7> small{};
    const std::vector<uint8_t> bytes = {1, 0, 0};
    EXPECT_THROW(ChordToTones(bytes, small), EQVError);
}

// Chords named from their notes name those notes again, and the name's
// tones name the same chord.
TEST(NameChordNotes, NamesTheWrittenChordsAndTheirTones) {
    const struct {
        const char* Notes;
        const char* Name;
    } cases[] = {
        {"C E G", "C"},
        {"C Eb G", "Cm"},
        {"C E G#", "Caug"},
        {"C F G", "Csus4"},
        {"C E G A", "C6"},
        {"C E G Bb", "C7"},
        {"C E G B", "Cmaj7"},
        {"C Eb G Bb", "Cm7"},
        {"C Eb G B", "Cm(maj7)"},
        {"C E Gb Bb", "C7b5"},
        {"C E G Bb Db", "C7b9"},
        {"C E G Bb D", "C9"},
        {"C E G B D", "Cmaj9"},
        {"C E G Bb D F", "C11"},
        {"C E G Bb D A", "C13"},
        {"C E G Bb D F A", "C13(11)"},
        {"C Eb Gb", "Cdim"},
        {"C Eb Gb Bbb", "Cdim7"},
        {"C Eb Gb Bb", "Cm7b5"},
        {"C E G# Bb", "Caug7"},
        {"C D G", "Csus2"},
        {"C G", "Comit3"},
        {"C E G D", "Cadd9"},
        {"C E G Bb D#", "C7#9"},
        {"C E G Bb D F#", "C9#11"},
        {"C E G# Bb D", "C9aug"},
        {"C Eb G# Bb", "Cm7#5"},
        {"C E G Bb Ab", "C7b13"},
        {"C E G Bb F", "C7(11)"},
        {"F# A C#", "F#m"},
        {"Bb D F Ab", "Bb7"},
        {"Eb G Bb D", "Ebmaj7"},
    };
    for (const auto& c : cases) {
        const std::vector<TQVChordTone> notes = Notes(c.Notes);
        const std::vector<uint8_t> bytes = NameChordNotes(notes);
        EXPECT_EQ(ChordTonesName(bytes), c.Name) << c.Notes;
        TTones tones = Tones(bytes);
        EXPECT_EQ(PitchClasses(std::span(tones.Tones).first(static_cast<size_t>(tones.Count))),
                  PitchClasses(notes))
            << c.Notes;
        // The chord's tones (a palette chord in notes mode) name it again.
        EXPECT_EQ(NameChordNotes(std::span(tones.Tones).first(static_cast<size_t>(tones.Count))), bytes) << c.Notes;
    }
}

TEST(NameChordNotes, TheLowestNoteIsTheRootInAnyOrder) {
    std::vector<TQVChordTone> notes = Notes("C E G Bb");
    std::reverse(notes.begin(), notes.end());
    EXPECT_EQ(ChordTonesName(NameChordNotes(notes)), "C7");
    // Octaves above do not change the name; empty entries are skipped.
    notes = Notes("C G E");
    notes.insert(notes.begin() + 1, TQVChordTone{});
    EXPECT_EQ(ChordTonesName(NameChordNotes(notes)), "C");
    EXPECT_TRUE(NameChordNotes({}).empty());
    EXPECT_EQ(ChordTonesName(NameChordNotes(Notes("D"))), "Domit3");
    // A root with a double accidental is named by its pitch.
    EXPECT_EQ(ChordTonesName(NameChordNotes(Notes("Dbb E G"))), "C");
    EXPECT_EQ(ChordTonesName(NameChordNotes(Notes("F## B D"))), "G");
    EXPECT_EQ(ChordTonesName(NameChordNotes(Notes("Cbb Db F"))), "Bbm");
}

TEST(PitchClassNames, FixedNamesOfTheTwelveClasses) {
    EXPECT_EQ(PitchClassNames().size(), 12u);
    EXPECT_EQ(PitchClassName(3), "Eb");
    EXPECT_EQ(PitchClassName(10), "Bb");
    EXPECT_EQ(PitchClassName(-1), "B");
    EXPECT_EQ(PitchClassName(13), "C#");
}
