// The program-wide name tables: the pitch names with the note letters made
// from them and the key names, which the user may change and which are kept
// in the settings file; the fixed names of clefs, General MIDI instruments
// and their families, and MIDI controllers. Also the two built-in variants
// of pitch and key names that the settings dialog and the first-start
// wizard offer, and how they are recognised.
#pragma once

#include <array>
#include <string>

namespace qv {

class TQVSettingsStore;

// --- pitch names and note letters -------------------------------------------------

// The twelve pitch names, chromatic from C (index 0 = name 1).
using TQVPitchNames = std::array<std::string, 12>;
TQVPitchNames& PitchNames();
// The seven note letters, C D E F G A B: the first character of the trimmed
// pitch names 1, 3, 5, 6, 8, 10 and 12, the character 0 for an empty or
// blank name. Each entry is one character (UTF-8). The table is the model's
// NoteLetters, which these routines read and RebuildNoteLetters writes.
const std::array<std::string, 7>& NoteLetterTable();
// The letters as one text, as scores and the on-screen piano take them.
std::string NoteLetterString();
void RebuildNoteLetters();

// Section "Notes", values "N1" to "N12". Loading keeps a name that is not
// stored and rebuilds the letters; saving writes all twelve.
void LoadNoteNames(const TQVSettingsStore& store);
void SaveNoteNames(TQVSettingsStore& store);

// --- key names ----------------------------------------------------------------------

// A row of 18 key names by key code k (entry k + 1): codes 0 to 7 the keys
// with 0 to 7 sharps, 8 to 10 empty, 11 to 17 the keys with 1 to 7 flats.
using TQVKeyNameRow = std::array<std::string, 18>;
TQVKeyNameRow& MajorKeyNames();
TQVKeyNameRow& MinorKeyNames();

// Section "Tones", values "T<row>-<entry>" (row 1 major, 2 minor). Loading
// keeps a name that is not stored; saving writes the entries that are not
// empty.
void LoadKeyNames(const TQVSettingsStore& store);
void SaveKeyNames(TQVSettingsStore& store);

// --- fixed tables ---------------------------------------------------------------------

// By clef kind (18).
const std::array<const char*, 18>& ClefNames();
// The General MIDI groups of eight programs (16).
const std::array<const char*, 16>& InstrumentFamilies();
// The 128 General MIDI programs, then "Percussion" (129).
const std::array<const char*, 129>& InstrumentNames();
// The name of a program; empty beyond the table.
std::string InstrumentName(int program);
// By controller number; empty for numbers without a name (128).
const std::array<const char*, 128>& ControllerNames();

// --- the variants of the settings dialog and the wizard --------------------------------

// The dialogs' thirty key fields: major C, 1 to 7 sharps, 1 to 7 flats, then
// minor in the same order.
using TQVKeyNameFields = std::array<std::string, 30>;

// Variant 1: B and H; variant 2: the English names.
const TQVPitchNames& PitchNameVariant(int variant);
// Variant 1: the German names (C-dur ... as-moll); variant 2: the English.
const TQVKeyNameFields& KeyNameVariant(int variant);
// The variant whose texts the fields hold exactly (letter case and blanks
// count); 0 for neither.
int RecognisePitchNameVariant(const TQVPitchNames& fields);
int RecogniseKeyNameVariant(const TQVKeyNameFields& fields);

// The key-name entry of field i: its row and key code.
TQVKeyNameRow& KeyFieldRow(int field);
int KeyFieldCode(int field);
// The current key names in field order.
TQVKeyNameFields KeyNameFields();

// A text without the blanks and control characters at its ends.
std::string TrimName(const std::string& text);
// Every trimmed field equals the current pitch name of its index.
bool PitchNamesEqualTrimmed(const TQVPitchNames& fields);
// The trimmed fields become the pitch names; the letters are rebuilt.
void TakePitchNames(const TQVPitchNames& fields);
// The fields, as typed, become the key names.
void TakeKeyNames(const TQVKeyNameFields& fields);

} // namespace qv
