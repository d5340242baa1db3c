// Constant name tables shared by the MusicXML reader and writer and by the
// formatted texts: MusicXML element, attribute and value names, clef signs,
// note types, harmony kinds and the tags of formatted texts. Every table is
// indexed from 0 in the order given here; the sizes are part of the types so a
// table that gains or loses an entry does not compile.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qv {

// Notehead values of MusicXML, "normal" at 0 to "ti" at 21.
extern const std::array<std::string_view, 22> NoteheadValues;

// Clef signs: "none", "G", "F", "C", "TAB", "Percussion".
extern const std::array<std::string_view, 6> ClefSigns;

// Note types from "breve" (0) to "256th" (9); the writer takes note types from
// it and the reader turns a note type into a duration with it.
extern const std::array<std::string_view, 10> NoteTypes;

// Note types from "long" (0) to "256th" (9); the reader counts a duration code
// from "whole" (index 1) as 0.
extern const std::array<std::string_view, 10> LongNoteTypes;

// Harmony kinds, "major" at 0 to "minor-13th" at 20.
extern const std::array<std::string_view, 21> HarmonyKinds;

// Tags of formatted texts; the tag code of a name is its index + 1 (1 "font"
// to 12 "br"), 0 for a name not in the table.
extern const std::array<std::string_view, 12> FormattedTextTags;

// MusicXML element and attribute names, "work" at 0 to "tuning-alter" at 244.
extern const std::array<std::string_view, 245> MusicXMLElementNames;

// Semitones of the diatonic steps C, D, E, F, G, A, B above C.
inline constexpr std::array<uint8_t, 7> StepSemitones = {0, 2, 4, 5, 7, 9, 11};

// The steps that key signatures alter, in the order they are added: sharps
// F C G D A E B, flats B E A D G C F.
inline constexpr std::array<uint8_t, 7> SharpOrder = {3, 0, 4, 1, 5, 2, 6};
inline constexpr std::array<uint8_t, 7> FlatOrder = {6, 2, 5, 1, 4, 0, 3};

// Index of name in table, or -1. With ignoreCase, ASCII letters compare
// without regard to case.
int IndexOfName(std::span<const std::string_view> table, std::string_view name, bool ignoreCase = false);

// Tag code 1..12 of a formatted-text tag name (without regard to case), 0 for
// any other name.
uint8_t FormattedTextTagCode(std::string_view name);

} // namespace qv
