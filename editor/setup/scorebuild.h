// The preview builds the setup dialogs share: the skeleton of a new piece,
// the marks they put into it (each with the program's music font and its
// style's presentation), the parts built from chosen catalog instruments,
// the staff group numbers, the part-name labels and the tablature switch.
// No widgets: each works on a score and reads the program through the host.
#pragma once

#include "model/voice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TQVColumn;
class TQVDocumentHost;
class TQVInstrumentDescription;
class TQVMark;
class TQVMeasure;
class TQVPart;
class TQVPiece;
class TQVScore;
class TQVStaff;

// Style ids of what the setup dialogs create.
namespace SetupStyle {
constexpr int Title = 1;
constexpr int Poet = 2;
constexpr int Composer = 3;
constexpr int HeaderPageMark = 8;
constexpr int MeasureNumber = 9;
constexpr int PartName = 10;
constexpr int TimeSignature = 40;
constexpr int Clef = 43;
constexpr int Copyright = 47;
} // namespace SetupStyle

// The open strings of a new tablature staff, strings 0 to 5.
inline constexpr uint8_t SetupTabTuning[6] = {40, 45, 50, 55, 59, 64};

// --- marks -------------------------------------------------------------------------------------
// Time signature (beats x 256 + beat value; style 0 numbers, 1 common time,
// 2 cut time) in a column, with style 40's presentation.
TQVMark* AddTimeSignatureMark(TQVDocumentHost& host, TQVColumn& column, uint16_t value, uint8_t style);
// Measure number 1 with the symbols palette's numbering flags, style 9.
TQVMark* AddMeasureNumberMark(TQVDocumentHost& host, TQVColumn& column);
// Key signature of a column or of a part's measure.
TQVMark* AddKeySignatureMark(TQVDocumentHost& host, TQVColumn& column, uint8_t key, uint8_t flags);
TQVMark* AddKeySignatureMark(TQVDocumentHost& host, TQVMeasure& measure, uint8_t key);
// Clef of staff `staff` (staff number x 16 in the staff byte), style 43;
// ClefFlag sets bit 6 of its flag byte.
TQVMark* AddClefMark(TQVDocumentHost& host, TQVMeasure& measure, int staff, uint8_t clef, bool clefFlag = false);
// Brace of a kind (brace codes) and span (the further parts it takes in).
TQVMark* AddBraceMark(TQVDocumentHost& host, TQVMeasure& measure, uint8_t kind, uint16_t span = 0);

// Marks of a part's first measure: the first and the last brace, the clef
// of a staff; nil when there is none.
TQVMark* FirstBrace(TQVPart& part);
TQVMark* LastBrace(TQVPart& part);
TQVMark* StaffClef(TQVPart& part, int staff);
TQVMark* ColumnMark(TQVPiece& piece, int column, uint8_t itemType);

// --- builds ------------------------------------------------------------------------------------
struct TQVSkeleton {
    bool TimeSignature = true; // a time-signature mark in column 0
    uint16_t Value = 1028;     // 4/4
    uint8_t Style = 0;
    bool Tempo = true;         // tempo 60 and no pick-up (the settings and default builds)
};
// Frees every piece and adds piece 0 at the free position (500, 700) with
// measure column 0 (flag byte 64), its time signature and measure number.
TQVPiece* BuildSkeleton(TQVDocumentHost& host, TQVScore& score, const TQVSkeleton& skeleton);

struct TQVInstrumentBuild {
    std::string Language;       // instrument-name language ("" the default names)
    bool Groups = true;         // group braces by the catalog's group kinds
    bool InstrumentKey = false; // each part's first measure gets the instrument's key first
};
// Replaces the parts of `piece` by one part per description, in order:
// braces by group, names in the language, program, bank, transposition,
// range, staves with clefs and one voice each, tablature tuning, channels
// (9 for a percussion staff, the others counted 0..8, 10..15); then the
// column key signature applied to every part. Runs in one update batch; an
// error inside leaves the parts built so far.
void BuildPartsFromInstruments(TQVDocumentHost& host, TQVScore& score, TQVPiece& piece,
                               const std::vector<const TQVInstrumentDescription*>& chosen,
                               const TQVInstrumentBuild& options);
// A catalog transposition (4-byte entries: tag low, semitones high) as a
// part's entries.
TQVTransposition CatalogTransposition(const std::vector<uint32_t>& values);
// The channel after `channel` for the setup dialogs' counters: 8 is
// followed by 10, and 15 stays 15.
int NextSetupChannel(int channel);
// Staff group numbers from the first braces of the parts' first measures.
void RenumberStaffGroups(TQVPiece& piece);

// A staff made a tablature (6 lines, the tuning above, clef 13) or a
// standard staff again (5 lines, treble clef); the clef mark is changed when
// the part's first measure has one for the staff.
void SetTablatureStaff(TQVDocumentHost& host, TQVPart& part, TQVStaff& staff, bool tablature);
// A percussion clef (14, 15) chosen for a staff: a one-staff part goes to
// channel 9, else the staff's voices get program 0 (ProgramZero) or the
// part's program (first voice only) and channel 9.
void RoutePercussionStaff(TQVPart& part, TQVStaff& staff, bool allVoicesProgramZero);

// --- part-name labels --------------------------------------------------------------------------
enum class TQVBriefFallback {
    Blank,              // an empty abbreviation gives no lines
    NameThenInstrument, // else the name, else the program's name
};
struct TQVPartNames {
    bool Show = true;
    TQVBriefFallback Fallback = TQVBriefFallback::Blank;
    // The left offset of the first system (-1: the cursor's system) becomes
    // 0 with the labels (or Force) and 160 without.
    int System = 0;
    bool Force = false;
};
// Creates, updates or removes the type-35 labels of the first measures of
// the piece's parts (a full name and an abbreviation each; a missing one of
// the pair is created), then lays the score out.
void UpdatePartNames(TQVDocumentHost& host, TQVScore& score, TQVPiece& piece, const TQVPartNames& options);

} // namespace qv
