// The item type bytes: the byte that selects an element's class when items
// are created from streams (CreateItem) and, for marks, which symbol a mark
// is. Bytes 244 to 251 name other objects in streams and undo records; they
// are ObjectKind (model/types.h), never item types.
#pragma once

#include <cstdint>

namespace qv {

enum TQVItemType : uint8_t {
    // Marks (TQVMark). "column" marks live in a measure column, "note" marks
    // are attached to a note or rest.
    itAccolade = 1,        // brace or bracket joining the staves of a part
    itClef = 2,
    itKeySignature = 3,
    itTimeSignature = 4,   // column
    itTempo = 6,
    itBarLine = 7,         // a bar line inside the measure (column)
    itSwing = 8,           // triplet feel
    itStaffLines = 9,      // staff line count from here on
    itMeasureNumber = 27,  // column
    itRehearsal = 28,
    itBlockSeparator = 37,
    itBeatRepeat = 40,     // repeat of notes
    itMeasureRepeat = 41,
    itMultiRest = 42,      // multi-measure rest
    itDots = 45,           // note
    itHarmonicHead = 46,   // note
    itAccidental = 50,     // note
    itGlissando = 70,      // note
    itFall = 71,           // note
    itLift = 72,           // note
    itTuplet = 85,
    itDynamic = 110,       // dynamic or hairpin (value byte 50, 51)
    itArpeggio = 111,
    itHang = 112,
    itTrill = 113,
    itTurn = 114,
    itMordent = 115,
    itFermata = 116,
    itArticulation = 117,  // note: accents and articulations
    itBracket = 118,
    itVibrato = 120,
    itPedal = 121,
    itFingering = 122,     // note
    itStringNumber = 123,
    itLegato = 124,        // hammer-on, pull-off, tap-on, slide
    itBreath = 125,
    itGuitarLine = 130,
    itOpenHiHat = 131,     // note
    itHalfOpenHiHat = 132, // note
    itBowDirection = 133,
    itStopped = 135,       // note
    itStaccato = 141,      // note
    itPortamento = 142,    // note
    itTremolo = 143,       // note
    itHandDirection = 149, // note
    itSegno = 150,
    itCoda = 151,
    itDaCapo = 153,
    itDalSegno = 154,
    itRepeatStart = 155,   // column
    itRepeatEnd = 156,     // column
    itSectionEnd = 157,
    itPieceEnd = 158,
    itPieceStart = 159,
    itUserSymbol = 160,    // shows a user symbol of the score by its index
    itMark162 = 162,       // a mark no command of this build creates
    itOctaveLine = 169,
    itBarre = 170,
    itVolta = 171,
    itHarmonicLine = 172,
    itBarreBracket = 173,
    itVoiceNumber = 175,
    itHideStaff = 210,     // start or stop of hiding a staff

    // Notes, rests and what is attached to them.
    itNote = 20,           // TQVNote
    itAuxNote = 43,        // TQVNote: the auxiliary note of the notes palette
    itRest = 21,           // TQVPause
    itEffect = 22,         // TQVEffect: a sounding segment attached to a note
    itLiga = 30,           // TQVLiga: slur or tie
    itChordSymbol = 31,    // TQVChord
    itGraceGroup = 32,     // TQVVorschlag
    itLyric = 33,          // TQVLyric: a lyric syllable
    itExpression = 34,     // TQVLyric: an expression text
    itPartName = 35,       // TQVLyric: the part's full and short name
    itChordFrame = 36,     // TQVFrame: guitar chord diagram
    itBend = 119,          // TQVBend

    // Free objects, MIDI events and sound clips.
    itOleObject = 161,     // TQVOleObject
    itText = 200,          // TQVText
    itImage = 201,         // TQVImage
    itLine = 202,          // TQVLine
    itRectangle = 203,     // TQVRectangle
    itEllipse = 204,       // TQVRectangle
    itArc = 205,           // TQVArc
    itPie = 206,           // TQVArc
    itArcChord = 207,      // TQVArc: the arc closed by its chord
    itPolyline = 208,      // TQVPolyline: straight segments
    itCurve = 209,         // TQVPolyline: a smooth curve through the points
    itPageMark = 215,      // TQVPageMark
    itMidiEvent = 220,     // TQVMIDIEvent
    itSound = 221,         // TQVSound
};

// Notes under either type byte.
inline bool IsNoteType(uint8_t type) { return type == itNote || type == itAuxNote; }
// Lyric syllables, expression texts and part names.
inline bool IsLyricType(uint8_t type) { return type >= itLyric && type <= itPartName; }
// The line marks: a line drawn out from its note to an end that snaps to
// the music (hairpins, trills, brackets, vibratos, string-number lines,
// guitar lines, octave lines, barres, harmonic lines).
inline bool IsLineMarkType(uint8_t type) {
    return type == itDynamic || type == itTrill || type == itBracket || type == itVibrato ||
           type == itStringNumber || type == itGuitarLine || type == itOctaveLine || type == itBarre ||
           type == itHarmonicLine;
}

} // namespace qv
