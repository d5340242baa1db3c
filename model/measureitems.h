// What the measure operations (time edits, beams and stems, accidentals,
// the part's pitch operations) read and write of the items of a measure:
// start ticks, durations and lengths, the voice an item belongs to, and the
// column layout record that gives the measure its length and time signature.
#pragma once

#include "model/columnlayout.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/measure.h"

#include <array>
#include <cstdint>

namespace qv {

class TQVMark;
class TQVNote;
class TQVPart;
class TQVVoice;

namespace MeasureItem {

inline bool IsNote(const TQVItem* item) {
    return IsNoteType(item->ItemType());
}
// Notes, rests and beat repeats: the items that fill the time of a voice.
inline bool IsTimed(const TQVItem* item) {
    return IsNote(item) || item->ItemType() == itRest || item->ItemType() == itBeatRepeat;
}
inline bool IsPercussionClef(int kind) {
    return kind == 14 || kind == 15;
}

// Start tick of notes, rests, grace-note groups and marks.
int StartOf(const TQVItem* item);
void SetStartOf(TQVItem* item, int tick);
// Length in ticks of notes, rests and beat repeats, the span of a tuplet; 0
// for other items.
int LengthOf(const TQVItem* item);
void SetLengthOf(TQVItem* item, int length);
// The written duration of notes and rests (512 a whole note).
int DurationOf(const TQVItem* item);
void SetDurationOf(TQVItem* item, int duration);
inline int EndOf(const TQVItem* item) {
    return StartOf(item) + LengthOf(item);
}

// The staff-and-voice byte of an item; -1 for items that have none.
int VoiceCodeOf(const TQVItem* item);
// The address of the voice an item belongs to, from its staff-and-voice
// byte and the part's staves (the cached VoiceRef for items without one).
TQVVoiceRef AddressOf(const TQVMeasure& measure, const TQVItem* item);
// Whether an item belongs to the voice of that identifier (every item does
// in a measure whose items form one voice).
bool InVoice(const TQVMeasure& measure, const TQVItem* item, int voiceId);
// The address of a voice of a part.
TQVVoiceRef VoiceAddress(const TQVPart& part, const TQVVoice& voice);
// Part index, voice identifier and staff index equal.
bool SameAddress(const TQVVoiceRef& a, const TQVVoiceRef& b);

// The span of a tuplet mark: its note value times its base count.
int TupletSpan(const TQVMark& tuplet);
// Position of a note on the staff lines: step + 7 x octave.
int StaffPosition(uint8_t pitch);

// The column layout record of the measure: the layout's link, else the
// piece's record for the measure's column; nil without one.
TQVColumnLayout* LayoutOf(const TQVMeasure& measure);
// The measure's length in ticks from its column record (the running length
// when the record belongs to an earlier column); 0 without a record.
int MeasureLengthOf(const TQVMeasure& measure);
// The time signature (beats << 8 | beat note) in force; 0 without one.
int TimeSignatureOf(const TQVMeasure& measure);

// While a note index of a measure lives, the stem and chord operations of
// the measure (SetAutoStems, ArrangeChordHeads, SortChordNotes) find the
// notes of a voice at a tick or in a beam group, and the marks of a voice,
// without a pass over all its items: a pass over a measure's notes that
// calls them for each note stays linear. The owner adds, removes and moves
// no item of the measure meanwhile and changes no start, voice or beam group
// (the chord sorts keep the index in step).
class TNoteIndex {
public:
    explicit TNoteIndex(TQVMeasure& measure);
    ~TNoteIndex();
    TNoteIndex(const TNoteIndex&) = delete;
    TNoteIndex& operator=(const TNoteIndex&) = delete;

private:
    TQVMeasure& FMeasure;
};

// Powers of two.
int LargestPowerOfTwoAtMost(int value, int limit);

// The alteration of each of the seven steps in each of the ten octaves.
using TKeyAlterations = std::array<std::array<int, 7>, 10>;
// Fills the table from a key-signature mark; all 0 without one.
void FillKeyAlterations(TKeyAlterations& table, const TQVItem* key);

} // namespace MeasureItem

} // namespace qv
