/*
 * Holds the names the user can change, of pitches and keys, next to fixed lists for clefs,
 * instruments and controllers. The changeable names start as the English set, are overwritten by
 * the Load and Take routines, and reach the settings store through the Save routines. The note
 * letters live in the model and are derived from the pitch names, so each bulk change of those
 * ends in RebuildNoteLetters. Key names exist in two layouts: rows of 18 by key code, and a flat
 * list of 30 dialog fields; KeyFieldRow and KeyFieldCode translate from the second to the first.
 */
#include "controls/globals/nametables.h"

#include "controls/settings/settingsstore.h"
#include "model/noteletters.h"

namespace qv {

namespace {

const TQVPitchNames EnglishPitchNames = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
// Differs from the English set in the last two names alone: index 10 is B and index 11 is H.
const TQVPitchNames GermanPitchNames = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "B", "H"};

// Codes 8 to 10 must stay as empty entries, because the flats are looked up from code 11 (F major)
// on.
const TQVKeyNameRow EnglishMajorKeys = {
    "C major", "G major", "D major", "A major",  "E major",  "B major",  "F# major", "C# major", "",
    "",        "",        "F major", "Bb major", "Eb major", "Ab major", "Db major", "Gb major", "Cb major"};
const TQVKeyNameRow EnglishMinorKeys = {
    "A minor", "E minor", "B minor", "F# minor", "C# minor", "G# minor", "D# minor", "A# minor", "",
    "",        "",        "D minor", "G minor",  "C minor",  "F minor",  "Bb minor", "Eb minor", "Ab minor"};

// In field order, without the gap of the rows: 0 to 14 major, 15 to 29 minor, so F-dur is field 8
// and d-moll field 23.
const TQVKeyNameFields GermanKeyFields = {
    "C-dur",  "G-dur",  "D-dur",    "A-dur",    "E-dur",    "H-dur",    "Fis-dur",  "Cis-dur",
    "F-dur",  "B-dur",  "Es-dur",   "As-dur",   "Des-dur",  "Ges-dur",  "Ces-dur",  "a-moll",
    "e-moll", "h-moll", "fis-moll", "cis-moll", "gis-moll", "dis-moll", "ais-moll", "d-moll",
    "g-moll", "c-moll", "f-moll",   "b-moll",   "es-moll",  "as-moll"};

// The working copies that the user's changes go into; the constants above stay as they are, so the
// variants can still be offered and recognised.
struct TNameTables {
    TQVPitchNames Pitches = EnglishPitchNames;
    TQVKeyNameRow Major = EnglishMajorKeys;
    TQVKeyNameRow Minor = EnglishMinorKeys;
};

TNameTables& Tables() {
    static TNameTables tables;
    return tables;
}

// The first character of a UTF-8 text (a whole sequence), the character 0
// for an empty text.
std::string FirstCharacter(const std::string& text) {
    // Built with an explicit length, since a plain "\0" literal would give an empty string.
    if (text.empty()) return std::string(1, '\0');
    // The lead byte tells the length of a UTF-8 sequence: a name starting with É has 0xC3 first
    // and yields two bytes. Compared as unsigned, because a signed char would make such bytes
    // negative.
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    size_t length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    return text.substr(0, std::min(length, text.size()));
}

// Entries count from 1 in the store, so row 2, code 11 (D minor) becomes "T2-12".
std::string KeyValueName(int row, int code) {
    return "T" + std::to_string(row) + "-" + std::to_string(code + 1);
}

} // namespace

// The reference is writable, and a name changed through it leaves the note letters as they were
// until RebuildNoteLetters is called.
TQVPitchNames& PitchNames() {
    return Tables().Pitches;
}
const std::array<std::string, 7>& NoteLetterTable() {
    return NoteLetters();
}

std::string NoteLetterString() {
    return NoteLettersText();
}

std::string TrimName(const std::string& text) {
    size_t begin = 0, end = text.size();
    // The cast keeps bytes from 0x80 up, as in UTF-8 letters, from counting as negative and being
    // cut off. A text of blanks alone ends with begin equal to end and gives an empty result.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.substr(begin, end - begin);
}

void RebuildNoteLetters() {
    // The semitones of C D E F G A B. With the German names the last letter is H, from index 11,
    // while the B at index 10 is no natural and is passed over.
    static constexpr int Naturals[7] = {0, 2, 4, 5, 7, 9, 11};
    const TQVPitchNames& pitches = Tables().Pitches;
    for (int i = 0; i < 7; ++i)
        NoteLetters()[i] = FirstCharacter(TrimName(pitches[Naturals[i]]));
}

// The current name serves as the default for each read. Names are taken as stored, without
// trimming; RebuildNoteLetters trims for itself.
void LoadNoteNames(const TQVSettingsStore& store) {
    TQVPitchNames& names = Tables().Pitches;
    for (int i = 0; i < 12; ++i)
        names[i] = store.ReadRegString("Notes", "N" + std::to_string(i + 1), names[i]);
    RebuildNoteLetters();
}

void SaveNoteNames(TQVSettingsStore& store) {
    const TQVPitchNames& names = Tables().Pitches;
    for (int i = 0; i < 12; ++i)
        store.WriteRegString("Notes", "N" + std::to_string(i + 1), names[i]);
}

TQVKeyNameRow& MajorKeyNames() {
    return Tables().Major;
}
TQVKeyNameRow& MinorKeyNames() {
    return Tables().Minor;
}

// All 18 codes are read, the gap at 8 to 10 included; it stays empty as long as the store has no
// value for it.
void LoadKeyNames(const TQVSettingsStore& store) {
    for (int row = 1; row <= 2; ++row) {
        TQVKeyNameRow& names = row == 1 ? Tables().Major : Tables().Minor;
        for (int code = 0; code < 18; ++code)
            names[code] = store.ReadRegString("Tones", KeyValueName(row, code), names[code]);
    }
}

void SaveKeyNames(TQVSettingsStore& store) {
    for (int row = 1; row <= 2; ++row) {
        const TQVKeyNameRow& names = row == 1 ? Tables().Major : Tables().Minor;
        // Skipping empty names keeps the gap at codes 8 to 10 out of the store.
        for (int code = 0; code < 18; ++code)
            if (!names[code].empty()) store.WriteRegString("Tones", KeyValueName(row, code), names[code]);
    }
}

// clang-format off
const std::array<const char*, 18>& ClefNames() {
    // The position identifies a clef, not the text: "Treble" stands at both 0 and 11.
    static const std::array<const char*, 18> names = {
        "Treble", "Bass", "Alt", "Treble octava", "Treble octava basso",
        "Bass octava basso", "Bariton(Bass)", "Tenor", "Soprano", "Mezzosoprano",
        "Bariton(C)", "Treble", "Tablature", "Percussion 1", "Percussion 2",
        "Treble quindicesima", "Treble quindicesima basso", "Bass quindicesima basso"};
    return names;
}

// A program's family is at program / 8: 41 (Viola) gives 5, "Strings". The extra entry 128 of
// InstrumentNames would give 16, past the end of this table.
const std::array<const char*, 16>& InstrumentFamilies() {
    static const std::array<const char*, 16> names = {
        "Piano", "Chrom Percussion", "Organ", "Guitar", "Bass", "Strings", "Ensemble", "Brass",
        "Reed", "Pipe", "Synth Lead", "Synth Pad", "Synth Effects", "Ethnic", "Percussive", "Sound Effects"};
    return names;
}

const std::array<const char*, 129>& InstrumentNames() {
    static const std::array<const char*, 129> names = {
        "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
        "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavinet",
        "Celesta", "Glockenspiel", "Music Box", "Vibraphone",
        "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
        "Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ",
        "Reed Organ", "Accordion", "Harmonica", "Tango Accordion",
        "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
        "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics",
        "Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass",
        "Slap Bass 1", "Slap Bass 2", "Synth Bass 1", "Synth Bass 2",
        "Violin", "Viola", "Cello", "Contrabass",
        "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani",
        "String Ensemble 1", "String Ensemble 2", "Synth Strings 1", "Synth Strings 2",
        "Choir Aahs", "Voice Oohs", "Synth Voice", "Orchestra Hit",
        "Trumpet", "Trombone", "Tuba", "Muted Trumpet",
        "French Horn", "Brass Section", "Synth Brass 1", "Synth Brass 2",
        "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax",
        "Oboe", "English Horn", "Bassoon", "Clarinet",
        "Piccolo", "Flute", "Recorder", "Pan Flute",
        "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
        "Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)",
        "Lead 5 (charang)", "Lead 6 (voice)", "Lead 7 (fifths)", "Lead 8 (bass + lead)",
        "Pad 1 (new age)", "Pad 2 (warm)", "Pad 3 (polysynth)", "Pad 4 (choir)",
        "Pad 5 (bowed)", "Pad 6 (metallic)", "Pad 7 (halo)", "Pad 8 (sweep)",
        "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)",
        "FX 5 (brightness)", "FX 6 (goblins)", "FX 7 (echoes)", "FX 8 (sci-fi)",
        "Sitar", "Banjo", "Shamisen", "Koto",
        "Kalimba", "Bagpipe", "Fiddle", "Shanai",
        "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock",
        "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal",
        "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet",
        "Telephone Ring", "Helicopter", "Applause", "Gunshot",
        "Percussion",
    };
    return names;
}

// clang-format on

std::string InstrumentName(int program) {
    const auto& names = InstrumentNames();
    // The last valid index is 128, "Percussion"; 129 and negative numbers give an empty string.
    if (program < 0 || program >= static_cast<int>(names.size())) return {};
    return names[static_cast<size_t>(program)];
}

const std::array<const char*, 128>& ControllerNames() {
    static const std::array<const char*, 128> names = [] {
        std::array<const char*, 128> n;
        // Fills the numbers that get no name below, such as 3, so that each entry is a valid text
        // and not a null pointer.
        n.fill("");
        n[0] = "Bank Select MSB";
        n[1] = "Modulation";
        n[2] = "Breath Control";
        n[4] = "Foot Pedal";
        n[5] = "Portamento Time";
        n[6] = "Data Entry MSB";
        n[7] = "Main Volume";
        n[8] = "Balance";
        n[10] = "Pan";
        n[11] = "Expression";
        n[16] = "AC1 Assignable Controller";
        n[17] = "AC2 Assignable Controller";
        n[18] = "AC3 Assignable Controller";
        n[19] = "AC4 Assignable Controller";
        n[32] = "Bank Select LSB";
        n[38] = "Data Entry LSB";
        n[64] = "Sustain Pedal, Hold1";
        n[65] = "Portamento";
        n[66] = "Sostenuto Pedal";
        n[67] = "Soft Pedal";
        n[80] = "AC5 Assignable Controller";
        n[81] = "AC6 Assignable Controller";
        n[82] = "AC7 Assignable Controller";
        n[83] = "AC8 Assignable Controller";
        n[91] = "External Effects Depth";
        n[92] = "Tremelo Depth";
        n[93] = "Chorus Depth";
        n[94] = "Detune Depth";
        n[95] = "Phaser Depth";
        n[96] = "Data Increment";
        n[97] = "Data Decrement";
        n[98] = "NRPN LSB";
        n[99] = "NRPN MSB";
        n[100] = "RPN LSB";
        n[101] = "RPN MSB";
        n[120] = "All Sounds Off";
        n[121] = "Reset All Controllers";
        n[122] = "Local Control";
        n[123] = "All Notes Off";
        n[124] = "Omni Off";
        n[125] = "Omni On";
        n[126] = "Mono";
        n[127] = "Poly";
        return n;
    }();
    return names;
}

// --- variants ---------------------------------------------------------------------

const TQVPitchNames& PitchNameVariant(int variant) {
    // Variants other than 1 give the English names, including the 0 with which
    // RecognisePitchNameVariant reports no match.
    return variant == 1 ? GermanPitchNames : EnglishPitchNames;
}

const TQVKeyNameFields& KeyNameVariant(int variant) {
    static const TQVKeyNameFields english = [] {
        TQVKeyNameFields fields;
        for (int i = 0; i < 30; ++i) {
            // Reads the constant rows, not KeyFieldRow, which would return the user's current
            // names. The list is built once and put into field order: field 8 takes code 11, F
            // major.
            const TQVKeyNameRow& row = i < 15 ? EnglishMajorKeys : EnglishMinorKeys;
            fields[i] = row[KeyFieldCode(i)];
        }
        return fields;
    }();
    return variant == 1 ? GermanKeyFields : english;
}

int RecognisePitchNameVariant(const TQVPitchNames& fields) {
    // The two sets differ, so at most one can match and the order of the tests does not matter.
    for (int variant : {1, 2})
        if (fields == PitchNameVariant(variant)) return variant;
    return 0;
}

int RecogniseKeyNameVariant(const TQVKeyNameFields& fields) {
    for (int variant : {1, 2})
        if (fields == KeyNameVariant(variant)) return variant;
    return 0;
}

// Expects a field from 0 to 29. Field 10 gives 10 + 3 = 13 (Eb major); field 29 gives 14 + 3 = 17
// (Ab minor).
int KeyFieldCode(int field) {
    // Within a row: no accidental (code 0), sharps (1..7), flats (11..17).
    const int i = field % 15;
    return i <= 7 ? i : i + 3;
}

TQVKeyNameRow& KeyFieldRow(int field) {
    return field < 15 ? Tables().Major : Tables().Minor;
}

// The result is a copy; edits to it take effect once they are passed to TakeKeyNames.
TQVKeyNameFields KeyNameFields() {
    TQVKeyNameFields fields;
    for (int i = 0; i < 30; ++i)
        fields[i] = KeyFieldRow(i)[KeyFieldCode(i)];
    return fields;
}

bool PitchNamesEqualTrimmed(const TQVPitchNames& fields) {
    const TQVPitchNames& names = Tables().Pitches;
    for (int i = 0; i < 12; ++i)
        if (TrimName(fields[i]) != names[i]) return false;
    return true;
}

void TakePitchNames(const TQVPitchNames& fields) {
    TQVPitchNames& names = Tables().Pitches;
    for (int i = 0; i < 12; ++i)
        names[i] = TrimName(fields[i]);
    // Must follow the loop, since the letters are made from the names just stored. Nothing is
    // written to the settings here; that is left to SaveNoteNames.
    RebuildNoteLetters();
}

// The thirty fields never map to codes 8 to 10, so the gap in both rows is left untouched. Blanks
// at the ends are kept, unlike in TakePitchNames.
void TakeKeyNames(const TQVKeyNameFields& fields) {
    for (int i = 0; i < 30; ++i)
        KeyFieldRow(i)[KeyFieldCode(i)] = fields[i];
}

} // namespace qv
