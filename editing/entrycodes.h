// The entry codes the palettes, the keyboard and the chord tools hand to note
// and rest entry: each asks for one item to be made with the new note (a
// mark in the measure, a mark attached to the note, a slur or tie) or for a
// flag of the note. Codes that are not listed here are ignored by entry.
#pragma once

namespace qv::EntryCode {

// Articulations: a mark of type 117 in the measure whose value is the code.
constexpr int ArticulationFirst = 9;
constexpr int ArticulationLast = 23;
// Articulations of type 117 with the values 0, 3 and 8.
constexpr int Articulation0 = 117;
constexpr int Articulation3 = 118;
constexpr int Articulation8 = 119;
// Marks in the measure whose type is the code (value 0).
constexpr int OpenHiHat = 131;
constexpr int HalfOpenHiHat = 132;
constexpr int Staccato = 141;
constexpr int Portamento = 142;
// Hand directions (type 149 in the measure) with the values 0 and 1.
constexpr int HandDirection0 = 148;
constexpr int HandDirection1 = 149;
// Tremolo marks (type 143 in the measure) for a single note: the stroke code
// is the entry code less TremoloBase (0 to 4 strokes).
constexpr int TremoloBase = 143;
constexpr int TremoloLast = 147;

// Slurs and ties attached to the note; the kind byte of each is in
// LigaKindOf below.
constexpr int Slur8 = 29;
constexpr int TieDown = 30;
constexpr int Tie = 31; // ties a piece of a split note to the next
constexpr int SlurByStem = 32;
constexpr int SlurDown = 33;
constexpr int SlurUp = 34;
constexpr int TieByStem = 35;
constexpr int Slur4 = 70;

// Head style 1 (bit 7 of the note's flags).
constexpr int HeadStyle1 = 43;
// One, two and three dots: the length becomes 1.5, 1.75 and 1.875 times the
// written value.
constexpr int Dot1 = 45;
constexpr int Dot2 = 46;
constexpr int Dot3 = 47;
// Accidentals appended to the note, with the note's accidental byte.
constexpr int Flat = 50;
constexpr int DoubleFlat = 51;
constexpr int Sharp = 52;
constexpr int DoubleSharp = 53;
// Accidentals put first, with the note's accidental byte.
constexpr int CourtesyNatural = 54;
constexpr int CourtesyFlat = 55;
constexpr int CourtesySharp = 56;
// Further accidental marks appended with the code as value (the note's
// accidental byte is kept).
constexpr int AccidentalMarkFirst = 101;
constexpr int AccidentalMarkLast = 104;
constexpr int AccidentalMark2First = 133;
constexpr int AccidentalMark2Last = 138;
// Falls (type 71, values 0 and 1) and lifts (type 72) put first.
constexpr int Fall0 = 68;
constexpr int Fall1 = 69;
constexpr int Lift = 72;
// Feathered beams from the note on.
constexpr int CrescendoBeam = 245;
constexpr int DiminuendoBeam = 246;

// The kind byte of the slur or tie of a code (stemDown for the codes that
// depend on the stem); -1 for other codes.
constexpr int LigaKindOf(int code, bool stemDown) {
    switch (code) {
    case Slur8:
        return 8;
    case TieDown:
        return 17;
    case Tie:
        return 16;
    case SlurDown:
        return 1;
    case SlurUp:
        return 0;
    case Slur4:
        return 4;
    case SlurByStem:
        return stemDown ? 49 : 48;
    case TieByStem:
        return stemDown ? 33 : 32;
    default:
        return -1;
    }
}

// The length of a written value with the dots of one dot code (the code
// itself when it is no dot code: the written value).
constexpr int DottedLength(int duration, int code) {
    switch (code) {
    case Dot1:
        return duration + duration / 2;
    case Dot2:
        return duration + duration / 2 + duration / 4;
    case Dot3:
        return duration + duration / 2 + duration / 4 + duration / 8;
    default:
        return duration;
    }
}

constexpr bool IsDot(int code) {
    return code == Dot1 || code == Dot2 || code == Dot3;
}

} // namespace qv::EntryCode
