// The property ids of the element classes (GetPropertyIds, GetPropertyValue,
// SetPropertyValue). The ids are one vocabulary across the classes; where an
// id stands for a different field in some classes, those classes have a name
// of their own for it (same value, see the comments).
#pragma once

#include <cstdint>

namespace qv {

enum TQVPropertyId : uint8_t {
    piOffsetX = 1,          // horizontal offset or position
    piOffsetY = 2,          // vertical offset or position
    piWidth = 3,            // free objects
    piHeight = 4,
    piLength = 5,           // marks: the value word (span of line marks); lyrics: extender length
    piColor = 6,
    piSymbolSet = 7,        // music font
    piText = 8,             // text, or the font name of chord symbols and texts
    piStemColor = 9,        // notes
    piSize = 10,            // size in percent
    piHidden = 11,

    piEndOffsetX = 12,      // marks: end point of line marks
    piEndOffsetY = 13,
    piX1 = 12,              // slurs: start point; lines: first point; arcs: start point
    piY1 = 13,
    piX2 = 14,              // slurs: end point; lines: second point; arcs: end point
    piY2 = 15,
    piControl1X = 16,       // slurs: first control point
    piControl1Y = 17,
    piControl2X = 18,       // slurs: second control point
    piControl2Y = 19,

    piLineColor = 20,       // free objects
    piFillColor = 21,       // free objects
    piBackColor = 21,       // lyrics: background colour
    piLineStyle = 22,       // line or pen style
    piBrushStyle = 23,      // free objects
    piBackSwitch = 23,      // lyrics: background switch
    piMarkFontSize = 24,    // marks: font size in points
    piLineWidth = 24,       // slurs and free objects
    piBold = 25,            // font style bits 0 to 4: piBold + bit
    piItalic = 26,
    piUnderline = 27,
    piStrikeOut = 28,
    piSmoothText = 29,
    piFontSize = 31,        // chord symbols, lyrics, texts, page marks

    piStep = 32,            // notes: diatonic step of the concert pitch
    piOctave = 33,          // notes: octave of the concert pitch
    piHeadStyle = 34,
    piStemLength = 35,      // score views
    piStemUp = 36,
    piStemHidden = 39,      // notes: reads the crossed-head bit, writes the stem-hidden bit
    piVoltaMeasures = 41,   // voltas: the value word, measures covered
    piBracketShown = 42,    // tuplets; string numbers and barres: view flag bit 6
    piNumberShown = 43,     // tuplets, octave lines (bit 0 clear), lyrics: verse number shown
    piFullFormat = 44,      // tuplets: full n:m format
    piWithPageCount = 44,   // page marks: the page count shown
    piUpwards = 47,         // marks: value byte 0; slurs: the curve bends upwards
    piExtent = 48,          // marks, score copy
    piDuration = 49,        // notes: notated value
    piFirstNumber = 50,     // page marks: number of the first page
    piGraceAfter = 51,      // grace-note groups: placed after the main note
    piGraceShort = 52,      // grace-note groups: short style
    piGraceStrikeOut = 53,  // grace-note groups: slashed stem
    piPointCount = 61,      // polylines
    piStaffLineCount = 62,  // staff line count marks
    piTupletFlag3 = 63,     // tuplets: view flag bit 3
    piBeatLength = 64,      // tempo: beat note length in ticks
    piBeatsPerMinute = 65,  // tempo
    piBeatDotted = 67,      // tempo
    piPlaceBelow = 69,      // note marks: view flag bit 0
    piVoiceBound = 70,      // shown only with its own voice in vsVoice
    piOctaveFlag1 = 71,     // octave lines: view flag bit 1 clear
    piVerse = 72,           // lyrics, 1-based
    piBlockFlag = 73,       // lyrics: view flag bit 0
    piBrackets = 75,        // bracket style 0 to 3
    piMultiRestFlag1 = 76,  // multi-measure rests: view flag bit 1
    piMultiRestStyle = 77,  // multi-measure rests: view flag bits 4-5
    piTimeFlag3 = 80,       // time signatures: time flag bit 3
    piTimeViewStyle = 81,   // time signatures: view flag bits 2-3
    piTimeLayout = 82,      // time signatures: 0 numerator above denominator
    piTimeFlag6 = 83,       // time signatures: time flag bit 6 clear
    piDrawFlags = 85,       // texts: line alignment; lyrics: view flag bits 4-5
    piPlacementLow = 86,    // texts, lyrics: low nibble of the placement
    piPlacementHigh = 87,   // texts, lyrics: high nibble of the placement
    piVerticalPlacement = 86,   // page marks: top, middle, bottom
    piHorizontalPlacement = 87, // page marks: left, centre, right
    piStemSide = 90,        // slurs: stem-side setting 0 to 3
    piNumberStyle = 91,     // measure numbers
    piBorder = 92,          // rehearsal marks: border; measure numbers: view flag bits 4-5
    piDigits = 93,          // rehearsal marks: numbered with digits
    piViewFlag6 = 94,       // bar lines, repeat signs, measure numbers: view flag bit 6
    piStartNumber = 95,     // the value word: start number
    piSecondNumber = 96,    // measure numbers: second number; tempo: upper tempo
    piSecondText = 97,
    piTextAlign = 98,
    piShape = 99,           // polylines
    piClosed = 100,         // polylines
    piHeadOtherSide = 110,  // notes
    piVisible = 111,        // notes
    piHeadColor = 112,      // notes
    piTimeFlag7 = 120,      // time signatures: time flag bit 7 clear
    piOnEveryPage = 121,    // free objects
    piOrientation = 130,    // lines
    piSecondValue = 131,    // marks: the second value byte
    piPartViewFlag5 = 141,  // notes: part-view flag bit 5
    piPlayShift = 150,      // notes
    piPlayLength = 151,     // notes
};

} // namespace qv
