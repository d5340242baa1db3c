// The score's 248-byte settings record: offsets, defaults and the derived
// values the line-width setters keep beside their floats. The record is copied
// byte for byte by the native file, the undo stream and Assign.
#pragma once

#include "model/record.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

namespace ScoreRec {
constexpr size_t Size = 248;
constexpr size_t ScaleRounded = 0;       // i32
constexpr size_t Optimization = 4;       // byte
constexpr size_t NoteInterval = 16;      // i32
constexpr size_t StemLength = 20;        // i32
constexpr size_t ViewStyle = 24;         // byte
constexpr size_t Align = 25;             // byte, note spacing mode
constexpr size_t AutoJoin = 26;          // byte
constexpr size_t AlignMeasures = 27;     // byte
constexpr size_t AlignStaves = 28;       // byte
constexpr size_t PrintEmptyMeasures = 29;
constexpr size_t PrintEmptyLines = 30;
constexpr size_t PrintMeasureNumbers = 31;
constexpr size_t PageCount = 32;         // i32
constexpr size_t TransposedStems = 36;   // byte: stems are set for transposed display
constexpr size_t LeadingPages = 38;      // i16
constexpr size_t LayoutValue40 = 40;     // i16
constexpr size_t EmptyMeasureWidth = 42; // u16 eighths
constexpr size_t BeforeFirstNote = 44;   // i16 eighths
constexpr size_t NotesWidth = 46;        // i16 eighths
constexpr size_t AfterLastNote = 48;     // i16 eighths
constexpr size_t PageFlagCount = 50;     // u16
constexpr size_t AfterTimeSignature = 56;
constexpr size_t AfterClef = 58;
constexpr size_t AfterKeySignature = 60;
constexpr size_t AfterLeftBarline = 62;
constexpr size_t StemLengthOffset = 64;
constexpr size_t AfterSymbols = 66;
// The layout style byte (default 95). Its bits are read one by one, and
// some bits mean different things to different readers:
//   0x01 the column spacing and column positions: voices spaced apart (the
//        tick array holds resolved positions); the note heads: their second
//        set of spacing weights
//   0x04 the column spacing: no duration minimum for notes ending in the
//        last two ticks
//   0x08 the system settings: no note interval; the column spacing, column
//        positions and note spacing across a system: proportional resolution;
//        the column items: no end width of the measure column
//   0x10 the column spacing and system breaking: fixed spacing by the note
//        spacing; the braces at a system start take the widest offset;
//        the note heads and time signatures: their own rules
//   0x20 the column spacing: hidden marks take no room and the end space is
//        shortened; column positions, note spacing across a system and
//        justification: the positions are interpolated
//   0x40 the system settings and system breaking: the proportional styles
//        count measures per system
constexpr size_t StyleFlags = 68;        // byte
constexpr size_t SystemInterval = 72;    // f80 tenths
constexpr size_t StaffLineEighths = 82;
constexpr size_t StemEighths = 84;
constexpr size_t BeamEighths = 86;
constexpr size_t TupletBracketEighths = 88;
constexpr size_t BeamSpaceEighths = 90;
constexpr size_t GraceNotesUseKey = 92;
constexpr size_t DocumentKind = 93;
constexpr size_t RestOffset = 96;
constexpr size_t ThinEndLineEighths = 98;
constexpr size_t BoldEndLineEighths = 100;
constexpr size_t EndLineSpaceEighths = 102;
constexpr size_t AlignLastSystem = 104;
constexpr size_t AlignLastPage = 105;
constexpr size_t LayoutValue108 = 108;   // i32
constexpr size_t MeasureLineEighths = 112;
constexpr size_t Scale = 120;            // f64 percent
constexpr size_t NoteSpacing = 128;      // f32
constexpr size_t StaffLineWidth = 132;   // f32 tenths
constexpr size_t StemWidth = 136;
constexpr size_t BeamWidth = 140;
constexpr size_t TupletBracketWidth = 144;
constexpr size_t BeamSpace = 148;
constexpr size_t ThinEndLine = 152;
constexpr size_t BoldEndLine = 156;
constexpr size_t EndLineSpace = 160;
constexpr size_t MeasureLineWidth = 164;
constexpr size_t LedgerLineWidth = 168;
constexpr size_t LedgerLineLength = 172;
constexpr size_t PrintBackground = 176;
constexpr size_t StretchBackground = 177;
constexpr size_t DrumBeaming = 178;
constexpr size_t AfterNotes = 180;
constexpr size_t ScaleP = 184;           // f64
constexpr size_t PartSystemInterval = 192; // f80 tenths
constexpr size_t AfterSyllables = 202;
constexpr size_t PartOwnPageFormat = 204;
constexpr size_t PartOwnScale = 205;
constexpr size_t VoicesInColour = 206;
constexpr size_t NoteOffset = 208;
constexpr size_t MinStemLength = 212;
constexpr size_t LayoutValue216 = 216;   // f64
constexpr size_t BeamSubGroups = 224;
constexpr size_t TabLineDistance = 232;  // f64
constexpr size_t MusicFontFactor = 240;  // f64
} // namespace ScoreRec

// The f32 line widths in tenths of a millimetre and the u16 eighths derived
// from each, in pairs.
struct TQVDerivedWidth {
    size_t Tenths;
    size_t Eighths;
};
extern const TQVDerivedWidth ScoreDerivedWidths[9];

// Fills a record with the constructor's defaults.
void InitScoreSettings(TQVRecord& record);
// Eighths of a layout unit for a width in tenths of a millimetre at 96 ppi.
uint16_t TenthsToEighths(double tenths);
// The reverse, for files written before the derived values were kept.
double EighthsToTenths(double eighths);

// A text font entry of the score: face name and point size.
struct TQVTextFont {
    std::string Name;
    int Size = 8;
    bool operator==(const TQVTextFont&) const = default;
};
// The score's 30 default text fonts.
std::vector<TQVTextFont> DefaultTextFonts();

} // namespace qv
