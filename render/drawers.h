// The measure-column drawer and the drawers of the items of a column. Each
// takes the page's drawing context set to the column (ColumnRec, ColumnLeft,
// ColumnRight, SelList) and one layout item of it.
#pragma once

#include "render/drawcontext.h"

namespace qv {

class TQVItem;
class TQVMark;
class TQVNote;

// Draws every layout item of ctx.ColumnRec in two passes: first the symbols
// the layout computed (bar lines, stems, beams, rest counts, accidentals,
// ledger lines), then the score elements, by their item type.
void DrawMeasureColumn(TPageDrawContext& ctx);

// First pass.
void DrawBarline(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawRestCount(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawStem(TPageDrawContext& ctx, TQVCalcItem& item);
void DrawBeamGroup(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawLedgerLines(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawNoteAccidental(TPageDrawContext& ctx, const TQVCalcItem& item);

// Second pass.
void DrawNote(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawRest(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawClef(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawKeySignature(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawTimeSignature(TPageDrawContext& ctx, const TQVCalcItem& item);
// Slurs and ties; tempo and triplet-feel marks; tuplets.
void DrawSlur(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawTempoMark(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawTripletFeelMark(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawTuplet(TPageDrawContext& ctx, const TQVCalcItem& item);
// The marks of one note and the stemless head.
void DrawDots(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawHarmonic(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawAccidental(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawGlissandoMark(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawStemlessNote(TPageDrawContext& ctx, const TQVCalcItem& item);
// Lyrics, inscriptions and instrument names; chord symbols and frames.
void DrawLyric(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawChordSymbol(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawChordFrame(TPageDrawContext& ctx, const TQVCalcItem& item);
// Measure numbers and rehearsal marks.
void DrawMeasureNumber(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawRehearsalMark(TPageDrawContext& ctx, const TQVCalcItem& item);
// Braces, measure lines and the marks of staff line counts.
void DrawBrace(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawMeasureLine(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawStaffLineCountMark(TPageDrawContext& ctx, const TQVCalcItem& item);
// Separators, repeats of notes and bars, rests of several measures.
void DrawSeparator(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawRepeatNotes(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawRepeatBar(TPageDrawContext& ctx, const TQVCalcItem& item);
void DrawMeasureRest(TPageDrawContext& ctx, const TQVCalcItem& item);
// A free graphic object (texts, pictures, lines, shapes, OLE objects, page
// marks, chord frames) of a page or a measure, with its layout item (nil for
// the objects of a user symbol) and offsets added to its place. A page-level
// object is drawn in the pass its background bit names (pass 1 behind the
// music, 0 in front of it); an object in a measure in any pass. A page
// number writes its text into its layout item.
void DrawGraphicObjects(TPageDrawContext& ctx, TQVItem* element, TQVCalcItem* item, int offsetX, int offsetY,
                        int pass, bool inMeasure);

// --- what several drawers read of a note -----------------------------------------

// The note belongs to a grace-note group.
bool IsGraceNote(const TQVItem& item);
// The note's stem points up in the view style of the item's staff.
bool StemUp(const TPageDrawContext& ctx, const TQVCalcItem& item, const TQVNote& note);
// The staff row at an offset from the first row of the system being drawn.
const TQVCalcStaff* SystemRowOf(const TPageDrawContext& ctx, int32_t offset);
// The colour of a staff mark: grey when hidden; in an active-voice view its
// own colour only in the cursor's piece, part and (staffIndex >= 0) staff.
TQVColor MarkColor(const TPageDrawContext& ctx, const TQVMark& mark, const TQVCalcItem& item, bool hidden,
                   int staffIndex);
// The glyph of a note accidental's code, a rest's laid-out value; 0: none.
uint8_t AccidentalGlyph(int code);
uint8_t RestGlyph(int duration);
// The head glyph of a note value: half, whole, double whole, else black.
uint8_t HeadGlyph(uint16_t duration);
// The glyph of a custom key entry's accidental kind, a beat unit drawn as a
// note; 0: none.
uint8_t CustomKeyGlyph(int kind);
uint8_t BeatUnitGlyph(int unit);
// The glyph of a clef kind: the F clef for the F family, the C clef for the
// C family, else the G clef.
uint8_t ClefGlyph(int kind);
// The closing marks of a staff mark: blue marks (when the item asks for
// them) and corners when selected; the cross of a lesson.
void CloseMark(TPageDrawContext& ctx, const TQVCalcItem& item, const TQVPixelRect& r, bool blueMarks,
               uint8_t viewFlags);

} // namespace qv
