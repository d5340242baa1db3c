// Musical helper routines without state: tuplet arithmetic, pitch limits,
// key-signature alterations, clef offsets, scale steps, volta numbers, the page
// and drawing flags of free-placed items, the insertion record and the
// tokenizer of formatted texts.
//
// Conventions: a step is 0..6 for C, D, E, F, G, A, B; an octave 0..9, the
// MIDI key of a natural note being octave x 12 + the step's semitone. A key
// value is 0 (no accidentals), 1..7 sharps, 11..17 one to seven flats, or 20
// for a free key given by seven entries (see TQVKeyEntries). An alteration is
// -2..2 semitones.
#pragma once

#include "model/routines.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TQVItem;

// --- tuplets -----------------------------------------------------------------

// The number of normal notes a tuplet of Number notes stands for: Base when not
// 0, else 3 for 2 and 4, 2 for 3, 4 for 5 to 7, 6 for 8 and 11, 8 for 9, 10
// and 12, 24 for 21, 12 for 22, 1 for any other number.
int GetTupletBase(int number, int base);
// Duration x GetTupletBase(Number, Base).
int ScaleTupletDuration(int number, int base, int duration);
// The played duration of one tuplet note as MusicXML counts it: Duration div
// Number with an explicit base, else Duration x (the number's base) div
// Number. A tuplet of 0 notes keeps Duration.
int TupletNoteDuration(int number, bool explicitBase, int duration);

// --- pitch -------------------------------------------------------------------

// Keeps a pitch within octave 1 step 5 (A) and octave 9 step 0 (C); a pitch
// outside becomes the limit it passed.
void ClampNotePitch(int& octave, int& step);

// Semitones from the tonic to degree N + 2 of the major scale (the sum of the
// first N + 1 steps 2, 2, 1, 2, 2, 2, 1, repeating above the octave); 0 for a
// negative N.
int MajorScaleSemitones(int n);

// --- key signatures ----------------------------------------------------------

// The seven entries of a free key (key value 20): each holds a step in bits
// 8-11 and an accidental kind in the low byte (1 flat, 2 double flat, 3 sharp,
// 4 double sharp, 5 natural; 0 an empty entry).
using TQVKeyEntries = std::array<uint16_t, 7>;
constexpr uint8_t FreeKey = 20;

// A key value (0..7 sharps, 11..17 flats) moved by the fifths that go against
// a transposition of Semitones: a part at -2 reads 2 sharps as 4. Free keys
// and other values stay.
uint8_t TransposeKey(uint8_t key, int semitones);

// Whether the key alters the step: a free key when one of its (non-empty)
// entries names the step, a sharp key (1..7) when the step is among its first
// Key sharps, a flat key (11..17) when it is among its first Key - 10 flats.
// Any other key value alters nothing.
bool KeyHasAccidental(int step, int key, const TQVKeyEntries& entries);

// The key signature's alteration of Step and whether the key is major. The
// key mark's form reads its key byte (value), its seven free-key entries (the
// extra block) and its score view flags (bit 0: minor) and calls this one.
// IsMajor is set from the flags; Alteration is set only when the key alters
// the step (free key: the entry's kind 1 -> -1, 2 -> -2, 3 -> 1, 4 -> 2,
// 5 -> 0; sharp key 1; flat key -1) and keeps its value otherwise.
void GetKeyAccidental(int key, const TQVKeyEntries& entries, uint8_t flags, int step, int& alteration,
                      bool& isMajor);

// The signs of a previous key that the key after it cancels with naturals:
// bit k for the previous key's k-th sign (its k-th sharp or flat; of a free
// key its k-th entry that alters its step) whose step the new key leaves
// natural. Two flats followed by six cancel nothing, six flats followed by
// two cancel the third to the sixth; a change to C (key 0) cancels every sign.
// Key values 8..10 count as seven sharps, 18 and 19 as seven flats.
uint8_t CancelledKeySigns(int previousKey, const TQVKeyEntries& previousEntries, int key,
                          const TQVKeyEntries& entries);

// --- clefs -------------------------------------------------------------------

// Number of clef kinds in the clef offset tables (0..18).
constexpr int ClefKindCount = 19;

// Staff-position offset of a clef: the kind's base offset, plus 2 x (its
// default line - Line) when Line is not 0, plus 7 or 14 for an octave shift of
// +1 or +2 and minus 7 or 14 for -1 or -2. A clef index outside the tables is
// taken as clef 0.
int GetClefLineOffset(int clefIndex, int line, int octaveShift);

// --- volta numbers -----------------------------------------------------------
// A volta mark carries a number byte and an optional number text such as
// "1.-3." or "1., 2."; digits form numbers, "-" ends a number and starts a
// range, any other character ends a number. The mark's forms read the number
// byte and the number text and call these.

// Whether the volta plays in the given repeat pass (counted from 1): 0 when it
// does. With a number text, -1 when it does not; without one, the number byte
// compared with Pass: -1 when it is smaller, 1 when greater.
int VoltaMatches(uint8_t number, const std::string& numberText, int pass);
// The highest number of the number text, at least 1; without a text the
// number byte.
int GetVoltaMaxNumber(uint8_t number, const std::string& numberText);

// --- free-placed items -------------------------------------------------------

// The page (1-based, 0 = every page) of a free-placed item read from its
// record: texts, pictures, lines, rectangles, polylines and OLE objects at
// offset 8, arcs at 16, chord frames at 18, page marks at 10; 0 for every
// other item type and for nil.
uint16_t GetItemPage(const TQVItem* item);
// The drawing flag byte (bit 0: behind the music) of the same item types:
// offset 10, arcs 18, chord frames 20, page marks 12; 0 for others and nil.
uint8_t GetItemDrawFlags(const TQVItem* item);

// --- the insertion record ----------------------------------------------------

// What the palettes and the score window hand to the score's insert
// operations: placement offsets, the music font and text font of the new item,
// and the item whose look it copies where the flags ask for it.
struct TQVPresentation {
    uint8_t Coordinated = 0;
    uint8_t UseMusicStyle = 0;
    uint8_t UseFontStyle = 0;
    float OffsetX = 0;
    float OffsetY = 0;
    uint8_t MusicFont = 0;
    std::string FontName;
    float FontSize = 0;
    uint8_t FontStyle = 0;
    uint32_t FontColor = 0;
    uint8_t Variant = 0;
    const TQVItem* StyleItem = nullptr;
};

// Clears the whole record and sets its two offsets and its coordinated flag.
void InitPresentation(uint8_t coordinated, TQVPresentation& presentation, float offset1, float offset2);

// --- formatted texts ---------------------------------------------------------

// Kinds of formatted-text tokens.
namespace TextTokenKind {
constexpr uint8_t Text = 0;
constexpr uint8_t OpeningTag = 1;
constexpr uint8_t EmptyTag = 2; // a tag whose name is followed by "/"
constexpr uint8_t ClosingTag = 3;
constexpr uint8_t AttributeName = 4;
constexpr uint8_t AttributeValue = 5;
} // namespace TextTokenKind

// One piece of a formatted text: its tag code (1..12 of FormattedTextTags for
// tags and attribute names, 0 otherwise), its kind, its line and its first and
// last position in the line. Positions are 0-based byte offsets into the
// line's UTF-8 text; a token whose Last is below its First is empty.
struct TQVTextToken {
    uint8_t TagCode = 0;
    uint8_t Kind = 0;
    int Line = 0;
    int First = 0;
    int Last = 0;
    bool operator==(const TQVTextToken&) const = default;
};

// Splits the lines of a formatted text into text, tag and attribute tokens
// (replacing the contents of Tokens) and returns the token count.
int ParseFormattedText(const TQVWideStringList& lines, std::vector<TQVTextToken>& tokens);

} // namespace qv
