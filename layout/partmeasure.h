// The steps of one part's measure layout (LayoutPartMeasure, columnpasses.h)
// and what they share: the rules for staff-voice bytes and voice addresses,
// the note column of a tick (layout/notecolumn.cpp), grace-note groups
// (layout/gracegroups.cpp), note heads (layout/noteheads.cpp), and the
// passes of the other symbol families, each in its own file.
//
// Every step works on the context and its part measure state
// (ctx.PartMeasure, layout/columnlayoutcontext.h); ctx.Part, ctx.Staff and
// ctx.PartMeasure.Measure are set by LayoutPartMeasure.
#pragma once

#include "layout/columnlayoutcontext.h"

#include <cstdint>
#include <string>

namespace qv {

class TQVItem;
class TQVLyric;
class TQVNote;
class TQVPause;
class TQVStaff;
class TQVVoice;
struct TQVTermAction;

// --- shared rules (layout/partmeasure.cpp) ---------------------------------------

// The record offset of an item's staff-and-voice byte; -1 for a type without one.
int StaffVoiceOffset(uint8_t itemType);
// Repairs an item's staff-and-voice byte in place: a staff index past the
// part's staves becomes 0, a voice index past the staff's voices the last
// voice. Returns the byte.
uint8_t RepairStaffVoice(ColumnLayoutContext& ctx, TQVItem* item);
// The voice of a staff-and-voice byte in the context's part; nil when the
// part has no such staff or voice.
TQVVoice* VoiceOf(const ColumnLayoutContext& ctx, uint8_t staffVoice);
// Writes the part index, the staff index, the voice identifier and the
// voice index of a staff-and-voice byte into an item's voice address.
void SetVoiceAddress(ColumnLayoutContext& ctx, TQVItem* item, uint8_t staffVoice);
// In vsVoice: whether an item of a voice is left out (it is not the active
// voice's, and the part does not show every voice of a staff that holds a
// single voice in this measure).
bool HiddenInVoiceView(const ColumnLayoutContext& ctx, uint8_t staffVoice);
// An item at or beyond the column's end (and a text without visible text):
// it gets no layout item and stays in its measure.
void AddLateItem(ColumnLayoutContext& ctx, TQVItem* item);
// The column record's per-part record of the context's part (nil when the
// column has none).
TQVPartLayout* PartLayoutOf(ColumnLayoutContext& ctx);
// Eighths between two lines of a staff at the column's scale: its staff
// lines, or with tablatureLines the lines of a tablature staff.
int StaffSpaceOf(const ColumnLayoutContext& ctx, const TQVStaff* staff, bool tablatureLines);

// --- the note column (layout/notecolumn.cpp) -------------------------------------

// Makes the note column of a tick the current one: a column open at another
// tick is closed first (LayoutNoteColumn).
void UseNoteColumnAt(ColumnLayoutContext& ctx, int tick);
// Adds a layout item to the current note column; a full column is closed
// and a new one opened at the same tick.
void JoinNoteColumn(ColumnLayoutContext& ctx, TQVCalcItem* item);
// Arranges the current note column (LayoutNoteColumn), aligns its dots and
// closes it.
void CloseNoteColumn(ColumnLayoutContext& ctx);
// Arranges the signs of the current note column: stacks the accidentals of
// its notes with the accidental table, places clef and key changes,
// arpeggio-like signs, tremolos and grace-note groups left of them, and
// sets their spacing weights. Then empties the column and the table.
void LayoutNoteColumn(ColumnLayoutContext& ctx);
// Gives the items of the alignment list one common left edge (the largest)
// and empties the list.
void AlignColumnMarks(ColumnLayoutContext& ctx);
// The glyph of a clef kind (ctx.Glyph) and the font of a symbol set that
// holds it; tablature and percussion clefs (13 to 15) have no glyph. The
// column's clefs and the clefs at system starts are measured alike.
void SelectClefGlyph(ColumnLayoutContext& ctx, int kind, int symbolSet);
// The width of a clef of a kind (eighths), with ctx.Glyph measured in the
// canvas's font.
int MeasureClefWidth(ColumnLayoutContext& ctx, int kind);
// The top and bottom of a clef's rectangle by kind.
void ClefExtent(int kind, int32_t& top, int32_t& bottom);

// --- grace-note groups (layout/gracegroups.cpp) ----------------------------------

// Lays out the notes and rests of the grace-note group of a layout item in
// the note column, left of the room already taken (roomLeft, layout units)
// or right of the column for a group that follows its note. Returns the
// group's spacing weight.
int LayoutGraceGroup(ColumnLayoutContext& ctx, TQVCalcItem* groupItem, int roomLeft);
void LayoutGraceNote(ColumnLayoutContext& ctx, TQVItem* group, TQVNote* note);
void LayoutGraceRest(ColumnLayoutContext& ctx, TQVItem* group, TQVPause* rest);

// --- note heads and play attributes (layout/noteheads.cpp) -----------------------

// The head of a note of the staff being laid out, its spacing weights, its
// staff line and its play attributes (MIDI key, channel, program, device,
// the tie into it, its position entry).
void LayoutNote(ColumnLayoutContext& ctx, TQVNote* note);
// Before the first head of a tick, the note at the measure's item Index: the
// voices whose heads at the tick cannot share a head with another voice's on
// their step, as the two play other pitches there (G natural against G
// sharp). The later voice's heads stand beside the other's, as off a second.
void FindHeadsBeside(ColumnLayoutContext& ctx, TQVMeasure& measure, int index);
// The semitone of a diatonic step (C = 0 .. B = 6) above C.
int StepSemitone(int step);
// A MIDI key limited to 0..127: a negative key is 127, and so is a key above.
uint8_t PlayableKey(int key);

// --- the passes of the other symbol families -------------------------------------
// Each lives in the file named; those not built yet are empty.

// Key signatures, line-count marks, in-measure bar lines, accolades and
// multi-measure rest counts of pass A; a key change inside the measure in
// pass B (layout/keysignatures.cpp).
void LayoutPartSign(ColumnLayoutContext& ctx, TQVItem* item);
void LayoutMidMeasureKey(ColumnLayoutContext& ctx, TQVItem* item);
// Terms, tempo and navigation marks: the part-level terms of pass A and the
// metronome and navigation marks of pass C (layout/termmarks.cpp).
void LayoutPartTerm(ColumnLayoutContext& ctx, TQVItem* item);
void LayoutTermMark(ColumnLayoutContext& ctx, TQVItem* item);
// The action of a term at a tick of the column: a play entry, a tempo
// change, a MIDI message, a play-order action or a position entry. Data is
// the term's data text (MIDI messages). A relative MIDI term and kind 7 take
// the channel of the part that holds the item's measure; kind 5 is a
// play-order action for texts only.
void CarryOutTermAction(ColumnLayoutContext& ctx, TQVItem* item, uint16_t tick, const TQVTermAction& term,
                        const std::string& data);
// The term of an expression text: its own record, else what the score's
// term table says of its lines; carried out at the tick. A text with a go-to
// or end action (its link action or its term) joins the column's Navigation.
void LayoutTextTerm(ColumnLayoutContext& ctx, TQVLyric& text, uint16_t tick);
// A fermata's position entry and the pause it adds to the column (once per
// tick of the column).
void AddFermataPause(ColumnLayoutContext& ctx, TQVItem* fermata, uint16_t tick);
// Graphic objects and texts in measures (layout/measureobjects.cpp).
void LayoutMeasureObject(ColumnLayoutContext& ctx, TQVItem* item);
// Lyric syllables, expression texts and lyric blocks (layout/lyrics.cpp).
void LayoutLyric(ColumnLayoutContext& ctx, TQVItem* item);
// Rests, measure and beat repeat signs and the second note form
// (layout/rests.cpp).
void LayoutRest(ColumnLayoutContext& ctx, TQVItem* item);
void LayoutRepeatSign(ColumnLayoutContext& ctx, TQVItem* item);
void LayoutSecondNoteForm(ColumnLayoutContext& ctx, TQVItem* item);
// Stems and beams of a note after its head; the start of a staff forgets
// the chord stems of the voices (layout/stems.cpp).
void LayoutNoteStem(ColumnLayoutContext& ctx, TQVNote* note);
void ResetChordStems(ColumnLayoutContext& ctx);
// A note's accidentals, alterations, dots and attached symbols
// (layout/notesymbols.cpp).
void LayoutNoteSymbols(ColumnLayoutContext& ctx, TQVNote* note);
// The note's accidental signs: its accidental bytes built anew, the
// alterations in force for its pitch (ctx.PartMeasure.Alteration and
// WrittenAlteration) and the staff's tables for the notes that follow; with
// showSigns the signs of the shown side get their layout items.
void ApplyNoteAccidentals(ColumnLayoutContext& ctx, TQVNote* note, bool showSigns);
// The alteration a note will show (its written pitch's in the transposed
// display) with the alterations in force of Table, which takes the note's
// signs as its layout will: what its accidentals make of it, found before.
int ShownAlteration(const ColumnLayoutContext& ctx, const TQVNote& note, TQVAlterationTable& table);
// A note's ties and slurs (layout/ties.cpp).
void LayoutNoteTies(ColumnLayoutContext& ctx, TQVNote* note);
// The clef line in force where a curve from a note of startVoice ends in
// endVoice (the staff nibbles name the staves of the part): the line its end
// offset, the end note's height, counts from.
int CurveEndLine(ColumnLayoutContext& ctx, uint8_t startVoice, uint8_t endVoice, int endTick);
// The diatonic steps of a transposition in semitones, spelled with sharps:
// how far the written heads of a transposed display stand from the sounding
// heights that curve ends keep.
int TranspositionSteps(int semitones);
// Clefs (layout/clefs.cpp).
void LayoutClef(ColumnLayoutContext& ctx, TQVItem* item);
// The tablature form of a note (layout/tablature.cpp).
void LayoutTabNote(ColumnLayoutContext& ctx, TQVNote* note);
// Marks placed at their note in pass C, and the tremolos that stand by
// themselves matched with the beams at the end (layout/notemarks.cpp).
void LayoutNoteMark(ColumnLayoutContext& ctx, TQVItem* item);
void MatchStandaloneTremolos(ColumnLayoutContext& ctx);
// Ornaments, articulations, fermatas, pedal marks, dynamics and the other
// symbol marks of pass C (layout/symbolmarks.cpp).
void LayoutSymbolMark(ColumnLayoutContext& ctx, TQVItem* item);
// Marks that span time: tuplets and octave lines of a voice in pass B, the
// other lines, brackets, voltas and bends in pass C (layout/spanmarks.cpp).
void LayoutVoiceSpan(ColumnLayoutContext& ctx, TQVItem* item);
void LayoutSpanMark(ColumnLayoutContext& ctx, TQVItem* item);
// Chord symbols and chord diagrams of pass C (layout/chordsymbols.cpp).
void LayoutChordItem(ColumnLayoutContext& ctx, TQVItem* item);

} // namespace qv
