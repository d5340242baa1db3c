// The editing operations of one score, as the model calls them through its
// editing services (model/services.h).
#pragma once

#include "model/services.h"
#include "model/types.h"

#include "model/chordrecord.h"
#include "model/routines.h"
#include "model/chordrecord.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TQVBend;
class TQVColumn;
struct TQVColumnLayout;
class TQVEditFrame;
class TQVLiga;
class TQVLyric;
class TQVMark;
class TQVObject;
class TQVMeasure;
class TQVNote;
class TQVPause;
class TQVPicture;
struct TQVGuitarFrame;
class TQVRecord;
class TQVStream;
struct TQVPresentation;
class TQVScore;
class TQVStaff;
class TQVVoice;

// The score's text font of tempo marks.
constexpr size_t TempoTextFont = 5;
// The whole-point size a tempo mark's wording is drawn at: its own size, or
// the tempo marks' text font's.
int TempoTextSize(const TQVScore& score, const TQVMark& mark);

class TQVEditing : public TQVEditingServices {
public:
    explicit TQVEditing(TQVScore& score) : FScore(score) {}

    TQVScore& Score() const { return FScore; }

    // Velocities, swing and key shifts (velocity.cpp).
    void ApplySwing(int firstColumn, int lastColumn, TQVUndoRecord* undoRecord) override;
    void CalcItemVelocity(TQVItem* item) override;
    void UpdateVelocities(int column, int position, TQVUndoRecord* undoRecord) override;
    int AdjustVelocity(uint8_t noteFlags, int velocity) override;
    int GetKeyShift(int keyCode, int direction, const TQVItem* keyMark) override;
    void CalcAllVelocities() override;
    // The Modify palette's "Velocity calculate": the computed velocities of
    // the active window's selected notes (no undo, no relayout; Changed and
    // OnRecalculate when any changed).
    void CalcSelVelocities();
    // The summed layout lengths of columns First to Last of the active piece
    // (0 without one).
    int GetColumnsLength(int first, int last);
    // The first lines of the expression texts of the measures before the
    // cursor's, from the nearest measure back, each part in order, each
    // measure from its last item.
    void GetPreviousInscriptions(std::vector<std::string>& strings);
    // Musical terms (terms.cpp).
    int GetTerm(int kind, const std::vector<std::string>& lines, int& value1, int& value2,
                std::string& data) override;
    // Slurs and ties (fitliga.cpp).
    void FitLiga(TQVItem* liga, TQVViewStyle viewStyle) override;
    // The key signature at a window's cursor (keyatcursor.cpp).
    TQVItem* GetKeySignatureAtCursor(TQVScoreView& view, int partIndex, int columnIndex, int tick) override;
    // The layout-adjustment commands (layoutvalues.cpp): set (Absolute) or
    // add a value in eighths; Record nil records nothing. Each lays out
    // again, repaints and raises Changed, none of it when nothing changed;
    // nothing without an active window or on a protected score.
    // The left and right offset of a system (-1: the cursor's); an absolute
    // 0 still grows the array.
    void ChangeStaffLeftOffset(int value, int index, TQVUndoRecord* record, bool absolute) override;
    void ChangeStaffRightOffset(int value, int index, TQVUndoRecord* record, bool absolute) override;
    // The offset of staff rows: Index, or for -1 the rows of the selected
    // measure areas of first staves (once per area) when there are two or
    // more, else the cursor's row. An absolute 0 beyond the stored rows does
    // nothing. Validates the cursor.
    void ChangeStaffOffset(int value, int index, TQVUndoRecord* record, bool absolute) override;
    // The space after the cursor's measure column; a relative change stops
    // at 0 (at 0 already, the score views are left alone).
    void ChangeMeasureSpace(int value, bool absolute, TQVUndoRecord* record) override;
    // The space before the positions of the selected notes and rests (once
    // per selected item), else before the cursor's; below 0 only with
    // AllowNegative. Score views only: the part views keep none.
    void ChangeSpaceBefore(int value, bool allowNegative, TQVUndoRecord* record, bool absolute) override;
    // The flag byte of a staff row (-1: the cursor's) becomes Value or
    // (Mask and the byte); the selections are cleared.
    void SetStaffRowFlags(uint8_t value, uint8_t mask, TQVUndoRecord* record, int index) override;
    // The bottom offset of a page (-1: the cursor's); an absolute 0 beyond
    // the array does nothing.
    void ChangeStaffBottomOffset(int value, int index, TQVUndoRecord* record, bool absolute) override;
    // The bottom offset of the staves on the cursor's page (eighths; 0
    // without a window or beyond the array).
    int GetStaffBottomOffset();
    // Note and rest entry at the cursor of the active view, one undo step
    // each (noteinsertion.cpp). Codes are entry codes (editing/entrycodes.h);
    // Tuplet holds a new tuplet's count in the high byte and its base count
    // in the low 4 bits (0: no new tuplet). The result is the last note or
    // rest made; nil when nothing was made.
    TQVNote* InsertNote(const TQVPresentation& presentation, int octave, int step, int duration,
                        const std::vector<int>* codes, uint8_t bracketStyle, uint8_t noteStyle, bool tabEntry,
                        uint16_t tuplet);
    TQVPause* InsertRest(const TQVPresentation& presentation, int duration, const std::vector<int>* codes,
                         uint8_t bracketStyle, uint16_t tuplet);
    // A tuplet mark of Count notes of NoteValue at Tick of the key's voice,
    // before the notes at its tick; nil for a count of 0.
    TQVMark* CreateTuplet(TQVMeasure* measure, int count, int base, int noteValue, int tick, const TQVVoiceRef& key);
    // Whole rests in the empty measures before MeasureIndex of the voice's
    // staff, each measure saved into Undo first; the earliest page of a
    // filled measure (Page when none was filled).
    int FillEmptyMeasures(const TQVPresentation& presentation, int partIndex, TQVUndoRecord* undo, int page,
                          const TQVVoiceRef& key, int measureIndex);
    // The page an edit at the cursor lays out again from.
    int GetEditRelayoutPage();
    // One page more when entry reached the last laid-out column of the piece
    // at the end of the last page.
    void AutoAddPage();
    // Structure commands (structure.cpp).
    TQVPart* InsertPart() override;
    // Structure commands at the active view's cursor (structurecommands.cpp).
    // Breaks and titles belong to the measure column in the score views and
    // to the active part's measure in the part views; each change is one
    // undo step, laid out again from the cursor's page.
    // A page break (page count + 1; 0 clears it) and a system break (0 or
    // 1); set on a multi-measure rest of a part view they go after its last
    // measure. A missing column or measure is appended first.
    void SetPageBreak(uint16_t value);
    void SetStaffBreak(uint8_t value);
    // Flips the system break at the cursor (Alt+Enter); the argument has no
    // effect.
    void ToggleStaffBreak(bool unused);
    // The movement title of the cursor's column (empty clears it); a new
    // movement after the first column ends the system before it.
    void SetMovement(const std::string& title);
    // The column whose title names the movement the cursor is in; nil when
    // none has one.
    TQVColumn* FindMovementColumn();
    // A new last piece in 4/4 with one part of one staff and voice, a new
    // staff of the cursor's part, a new voice of the cursor's staff; the
    // cursor moves onto it. Nil without a place for it.
    TQVPiece* AddDefaultPiece();
    TQVStaff* AddStaff();
    TQVVoice* AddVoice();
    // Delete the cursor's piece, part, staff or voice unless it is the last
    // of its container.
    void DeletePiece();
    void DeletePart();
    void DeleteStaff();
    void DeleteVoice();
    // Multi-measure rests of the part views: every run of at least two
    // empty measures in the selected measures, else from the cursor's
    // measure on, gets one in its first measure.
    void CalcMultiRests();

    // The commands the score window's keys reach. Each one refuses on a
    // protected score; those still to come change nothing yet.
    // The largest fret count of all staves of all pieces; 255 when no staff
    // has frets (markinsertion.cpp).
    int GetMaxFretCount() const;
    // Selected tablature notes one fret up or down, wrapping between the open
    // string and the staff's last fret (pitchcommands.cpp).
    void StepTabFret(bool up);
    // Stem direction (-1 up, 1 down) and note-head offsets of the selected
    // notes (stemcommands.cpp).
    void SetUpDownDirection(int direction);
    void OffsetNotes();
    // Placement of the selected symbols (placement.cpp).
    void StepSelectionToNote(int direction);
    void ChangeSymbolEndOffset(int step);
    void ChangeSymbolLength(int step);
    void CyclePlacement(int direction);
    void AlignSelectionHorizontally();
    void AlignSelectionVertically();
    void AlignSelectionSize();

    // Mark insertion at the cursor of the active window, one undo step each
    // (markinsertion.cpp, keysignatures.cpp).
    // A mark of a type at the cursor, or the mark of that type already there
    // changed (Flags bit 6 steps it through its variants); the mark, nil when
    // nothing was done.
    virtual TQVMark* InsertMark(const TQVPresentation& presentation, uint8_t markType, uint8_t value,
                                uint16_t data, uint8_t flags, const std::string& text, uint8_t base);
    // A note head without duration (item type 43) at the cursor; Codes are
    // entry codes of its accidentals and attachments. Duration is not used.
    TQVNote* InsertAuxiliaryNote(int octave, int step, int duration, const std::vector<int>* codes,
                                 uint8_t bracketStyle, uint8_t noteStyle);
    // A key signature (Key: its key code; KeyBlock: 14 bytes of a free key,
    // or nil) in the cursor's column, or in the cursor's part when the cursor
    // is inside the measure; the key change mode of the score treats the
    // notes after it.
    TQVMark* InsertKeySignature(uint8_t key, const uint8_t* keyBlock, uint8_t flags);
    TQVMark* InsertPartKeySignature(uint8_t key, const uint8_t* keyBlock, uint8_t flags);
    // A bend (item type BendType) of a kind at the cursor's staff and tick;
    // an existing one of the kind is returned unchanged.
    TQVBend* InsertBend(const TQVPresentation& presentation, uint8_t bendType, uint8_t kind, uint8_t semitones);

    // --- column marks and re-barring (columnmarks.cpp) ---
    // A mark of the whole measure column at the cursor (time signatures,
    // bar lines, repeats, navigation signs, ...), or the one there changed;
    // nil when the column cannot be had.
    TQVMark* InsertColumnMark(const TQVPresentation& presentation, uint8_t markType, uint8_t value, uint16_t data,
                              uint8_t flags, const std::string& text, uint8_t base);
    // Lays the contents of every part of the active piece out again onto
    // measures of TimeSignature (numerator x 256 + denominator) from Column
    // up to the next column with a time signature.
    void SetTimeSignatureFrom(TQVUndoRecord* undo, int column, uint16_t timeSignature);
    // --- end of column marks ---

    // --- objects, texts, sounds and events (objectinsertion.cpp) ---
    // Made at the cursor of the active view, one undo step each; positions
    // and sizes in page units. Texts and drawn objects go where the score's
    // attach mode says. InsertOleObject ends as a cancelled Insert Object
    // dialog (no system here offers one): nil, nothing made or recorded.
    TQVItem* InsertMIDIEvent(int tick, const uint8_t* data, int size);
    TQVItem* InsertSound(uint8_t format, int tick, uint8_t recorded, TQVStream* stream, uint16_t soundNumber);
    TQVLyric* InsertLyric(const TQVPresentation& presentation, uint8_t type, const TQVWideStringList& lines,
                          uint8_t flags, bool edit);
    void InsertColumnText(const TQVPresentation& presentation, const TQVWideStringList& lines, uint8_t flags,
                          bool edit);
    TQVLyric* InsertInstrumentName(const TQVPresentation& presentation, const TQVWideStringList& lines,
                                   uint8_t abbreviation);
    void InsertTextObject(const TQVPresentation& presentation, uint8_t kind, const TQVWideStringList& lines,
                          uint32_t color, uint8_t flags);
    void InsertImage(int x, int y, int width, int height, const TQVPicture& picture, bool center, bool stretch,
                     bool transparent);
    TQVItem* InsertOleObject(int x, int y, int width, int height);
    void InsertPageMark(const TQVPresentation& presentation, uint8_t kind, uint8_t format, uint8_t alignment,
                        uint32_t color, int startNumber);
    void InsertSeparatePiece(int x, int y);
    // Drawn objects: a line from (x1, y1) to (x2, y2); rectangles (kinds
    // 203, 204), arcs (205..207) and polylines (208, 209) in a box.
    virtual void InsertLine(int x1, int y1, int x2, int y2, float penWidth, uint32_t penColor,
                            uint8_t penStyle, int32_t lineEnds);
    virtual void InsertRectangle(uint8_t kind, int left, int top, int width, int height, float penWidth,
                                 uint32_t penColor, uint8_t penStyle, uint32_t fillColor, uint8_t fillStyle);
    virtual void InsertArc(uint8_t kind, int left, int top, int width, int height, float penWidth,
                           uint32_t penColor, uint8_t penStyle, uint32_t fillColor, uint8_t fillStyle);
    virtual void InsertPolyline(uint8_t kind, int left, int top, int width, int height, float penWidth,
                                uint32_t penColor, uint8_t penStyle, uint32_t fillColor, uint8_t fillStyle);
    // --- end of objects ---

    // --- grace notes (gracenotes.cpp) ---
    // A note (rest) of the grace-note group at the cursor, the group made on
    // first use; Spare and the two spare integers are not used.
    TQVNote* InsertGraceNote(const TQVPresentation& presentation, int octave, int step, int duration, uint8_t flags,
                             uint8_t spacing, int groupDuration, bool slur, const std::vector<int>* codes, int spare,
                             uint8_t noteStyle, bool tabEntry);
    int InsertGraceRest(const TQVPresentation& presentation, int duration, uint8_t flags, uint8_t spacing,
                        int groupDuration, int spare1, int spare2);
    // --- end of grace notes ---

    // --- palette elements applied to notes (elements.cpp) ---
    // Adds, cycles or removes an element (Code, Kind, Value) on Item, on the
    // selected notes and rests of the active view, or on the note at the
    // cursor; the element item made last.
    TQVItem* ApplyElement(const TQVPresentation& presentation, TQVItem* item, uint8_t code, uint8_t kind,
                          uint16_t value, int flags, int offsetX, int offsetY);
    // A slur, tie, glissando or slide from a note (from every selected note):
    // flags, length in ticks, the end's staff/voice byte and its offsets; the
    // curve made last.
    virtual TQVLiga* InsertLiga(const TQVPresentation& presentation, TQVItem* item, uint8_t flags,
                                uint16_t length, uint8_t voiceByte, int16_t endX, int16_t endY);
    // --- end of palette elements ---

    // --- recorded notes (recordednotes.cpp) ---
    // A note or rest played on a MIDI keyboard, written into measure
    // MeasureIndex of the active part at Tick.
    void InsertRecordedNote(const TQVPresentation& presentation, int measureIndex, int tick, int octave, int step,
                            int duration, const std::vector<int>* codes, int velocity, uint8_t noteStyle,
                            uint16_t tuplet);
    void InsertRecordedRest(const TQVPresentation& presentation, int measureIndex, int tick, int duration,
                            const std::vector<int>* codes, uint16_t tuplet);
    // --- end of recorded notes ---

    // --- playback effects (effects.cpp) ---
    // The play offsets and lengths and the effect items of a note (one held
    // by a measure) or a grace-note group from the marks of its measure;
    // whether anything was set. No undo: the caller saves the measure.
    bool CalcEffects(TQVItem* item) override;
    // Every note of each piece, then every grace-note group; lays the score
    // out again when what is played changed.
    void CalcAllEffects() override;
    // The Modify palette's "Effects calculate" over the active window's
    // selection: the notes first, then the grace-note groups (also those of
    // selected grace notes). No undo; a change is laid out and raises
    // OnChanged and OnRecalculate.
    void CalcSelEffects();
    // The effect items of a note follow its pitch by Semitones (keys within
    // 0..127, black keys spelt as the sharp of the letter below).
    void TransposeEffects(TQVItem* note, int semitones);
    // --- end of playback effects ---
    // The measure alignment of the cursor's system: its byte becomes Value
    // or (Mask and the byte), its value Extra; lays out again from the
    // cursor's page (layoutvalues.cpp).
    void SetSystemMeasureAlign(uint8_t value, uint8_t mask, int32_t extra);

    // --- chords: chords, chord symbols and chord frames (chordentry.cpp, chordcalc.cpp) ---
    // One note of a chord to enter (8 bytes): a MIDI key spelt in the key at
    // the cursor (Step 0) with its tablature string and fret + 1, or a step
    // + 1 (1 C .. 7 B) with an octave and one extra entry code (0 none). A
    // record with Step 0 and Key 0 is skipped. The code byte stands before
    // the octave so that the record keeps its 8 bytes without padding.
    struct TChordNote {
        int16_t Key = 0;
        uint8_t Step = 0;
        uint8_t TabString = 0;
        uint8_t TabFret = 0;
        uint8_t Code = 0;
        int16_t Octave = 0;
    };
    static_assert(sizeof(TChordNote) == 8);
    // The first Count notes as one chord at the cursor of the active view
    // (as grace notes with AsGrace), one undo step: the voice's time over
    // Duration is cleared first; Codes and Tuplet as for InsertNote.
    void InsertChordNotes(int count, const std::vector<TChordNote>& notes, int duration,
                          const std::vector<int>* codes, uint16_t tuplet, bool asGrace);
    // The chord symbol of the cursor's staff at the cursor tick gets the
    // chord record, made when missing (Kind: its view flags, 16 when it names
    // the chord frame at its place); its display tokens are Tokens when given,
    // else the score's GetChordText answer.
    void SetChordSymbol(const TQVPresentation& presentation, const TQVChordRecord& chordData,
                        const TQVChordTokenList* tokens, uint8_t kind);
    // The first chord frame at the cursor tick and staff gets the chord record.
    void SetChordFrameData(const TQVChordRecord& chordData);
    // Range > 0: the chord notes of the cursor's voice from the cursor tick
    // to the tick + Range (both included) are removed and the rests refilled;
    // Range 0: the last chord symbol or chord frame at the cursor tick.
    void RemoveChord(int range);
    // A chord frame at the cursor (in the cursor's measure, or as a page
    // object on the cursor's page when AttachToPage); one already at the
    // cursor tick and staff of the measure is filled again. Strings: three
    // bytes per string (0 Note: the open string's key, 1 Finger, 2 Fret).
    void InsertChordFrame(bool attachToPage, const TQVChordRecord& chordData, const std::vector<uint8_t>& fretFlags,
                          const std::vector<std::array<uint8_t, 3>>& strings, uint8_t stringCount, uint8_t fretCount,
                          uint8_t rowCount, uint8_t startFret, int16_t x, int16_t y);
    // The Modify palette's "Calculate chords": every selected chord (else
    // the one at the cursor) named by a chord symbol above it.
    void CalcChords();
    // --- end of chords ---

    // --- pitch: note pitch and spelling (pitchcommands.cpp) ---
    // The selected notes (else the cursor's voice at the cursor) moved by
    // Semitones and spelt anew in the key in force: from their sounding key
    // in the transposed display, else from their key before the part's
    // transposition. A note whose key would leave 0..127 stays. One step of
    // kind 18 with each measure saved once, or Undo's step when given (the
    // command still lays out again when no operation is open around it).
    void TransposeSelection(int semitones, TQVUndoRecord* undo);
    // The selected notes (else every note at the cursor tick) spelt the next
    // way round the enharmonic cycle of their key (C sharp, D flat, B double
    // sharp, ...); the accidental marks of the note and of the next notes of
    // the old and new letters follow.
    void EnharmonicFlip();
    // The notes of the active part from Tick of measure Measure on re-derived
    // for a new key-signature mark (the direction from the mark: up for a
    // sharp key, down for a flat one), the measures saved into Undo; nothing
    // without an active part. The caller lays out and notifies.
    void ApplyKeyChangeToActivePart(int measure, int tick, TQVUndoRecord* undo, TQVItem* keyMark);
    // --- end of pitch ---

    // --- stems: stems, beams, note heads and note pairs (stemcommands.cpp, notepairs.cpp) ---
    // Stem and curve directions are SetUpDownDirection above; note-head
    // offsets OffsetNotes. Direction -1 up, +1 down: the chord direction
    // (which head of a second goes to the other side of the stem) of the
    // selected notes, or of the notes at the cursor.
    void SetChordDirection(int direction);
    // Beam (Unbeam false) or unbeam the selected notes, or the notes of the
    // cursor's voice at its tick; the measure is beamed again either way.
    // Slurs among them get or lose their unbeam bit.
    void BeamNotes(bool unbeam);
    // Toggles the beam link of the selected notes (of the cursor's note); with
    // Previous, of the note before the last note of the cursor's voice before
    // the cursor (Ctrl+B).
    void ToggleBeamLink(bool previous);
    // Stem lengths of the selected notes (of the notes at the cursor) change
    // by Value units; Directed: +1 moves the beam end down and -1 up whatever
    // side the stem is on.
    void ChangeStemLength(int value, bool directed);
    // One beam line more (Step +1) or less (-1) on the selected notes and
    // their chords, within 0..4.
    void ChangeBeamLines(int step);
    // Split (Split true) the selected notes into two notes of half the value,
    // or join each with the next note of the same pitch and value (a chord
    // with the next chord), carrying beams, ties and slurs (notepairs.cpp).
    void SplitNotePair(bool split);
    // --- end of stems ---

    // --- toolbar properties: toolbar and design-palette properties of the selection (selproperties.cpp) ---
    // The text-style toolbar on the active window's selection: while a text
    // or lyric is edited in place only that item, otherwise the selected
    // measure-level items, then the selected page objects. The getters give
    // the value of the last item that has the property (false and the
    // out-value untouched when none has it; the size percent is then 100).
    // The setters write into every item whose value differs, one undo step
    // (kind 18), and tell whether anything changed.
    bool GetSelColor(uint32_t& color);
    bool GetSelFontStyle(uint8_t& style);
    bool GetSelFontName(std::string& name);
    bool GetSelNoteStyle(uint8_t& musicFont);
    bool GetSelFontScale(uint8_t& percent);
    bool GetSelFontSize(float& size);
    bool SetSelColor(uint32_t color);
    bool SetSelFontStyle(uint8_t style);
    bool SetSelFontName(const std::string& name);
    bool SetSelFontSize(int size);
    bool SetSelNoteStyle(int musicFont);
    bool SetSelFontScale(int percent);
    // The Design palette: fill and pen of drawn objects, line style and
    // width (of bar lines: their measure column's), the end points of lines,
    // text alignment (mask 0x30) and orientation (degrees, wrapping).
    void SetSelBrushColor(uint32_t color);
    void SetSelBrushStyle(uint8_t style);
    void SetSelLineColor(uint32_t color);
    void SetSelLineStyle(uint8_t style);
    void SetSelLineWidth(int width);
    void SetSelPointStyle(int style);
    void SetTextAlign(uint8_t align);
    void SetSelTextRotation(int angle);
    // Selected page objects onto every page (AllPages) or, when shown on
    // every page, onto the cursor's page; their place in the list that holds
    // them follows the page number. No undo step.
    void SetSelPageBinding(bool allPages);
    // Selected page texts and drawn objects become items of the measure at
    // the cursor, placed relative to the cursor. No undo step.
    void AnchorSelToCursor();
    // Whether the active window's selection holds an item of a type from
    // TypeFrom to TypeTo; false without an active window.
    bool SelectionHasType(int typeFrom, int typeTo);
    // --- end of toolbar properties ---

    // --- dialog properties: dialog properties of the selection and measure properties (dialogproperties.cpp) ---
    // The item dialogs' pairs over the active window's selection (measure
    // items, then page objects). A getter fills its out-values from the last
    // matching item (from the first where said) and leaves them as they were
    // when none matches. A setter writes every selected item of its types
    // without comparing (one undo step of kind 18, each measure, column or
    // page object saved once), then lays out again from the lowest page met,
    // repaints and marks the score changed; nothing matched, nothing done.
    // Marks of TypeA or TypeB (clefs 2, key signatures 3, repeats 155, 156):
    // the flag byte of the score views.
    void GetSelClefKeyFlags(uint8_t typeA, uint8_t typeB, uint8_t& flags);
    void SetSelClefKeyFlags(uint8_t typeA, uint8_t typeB, uint8_t flags);
    // Tablature notes: the fret field (fret + 1; 0 when no selected note is
    // on a tablature staff). The setter skips notes that have the fret and
    // gives the others the pitch of their string's tuning + Fret - 1.
    int GetSelFret();
    void SetSelFret(int fret);
    // Repeat signs: flag byte (bit 4 bracket) and the stored count of
    // repeats (played count - 1).
    void GetSelRepeat(uint8_t& flags, uint16_t& count);
    void SetSelRepeat(uint8_t flags, uint16_t count);
    // Voltas: measure count and number text.
    void GetSelVolta(uint16_t& count, std::string& numbers);
    void SetSelVolta(uint16_t count, const std::string& numbers);
    // Accolades: the bracket kind.
    void GetSelAccolade(uint8_t& kind);
    void SetSelAccolade(uint8_t kind);
    // Page marks among the page objects: start number (added to the page
    // index), format byte (the setter clears bit 3, so the page layout
    // places the mark again) and alignment.
    void GetSelPageNumber(uint16_t& start, uint8_t& format, int32_t& alignment);
    void SetSelPageNumber(uint16_t start, uint8_t format, int32_t alignment);
    // Texts (200) in measures and on pages: lines, font, size, style,
    // colour and flag byte (bit 3 right to left). Texts in measures read and
    // write bits 0 and 3 only, keeping the others; page texts the whole byte.
    void GetSelText(TQVWideStringList& lines, std::string& fontName, float& size, uint8_t& style, uint32_t& color,
                    uint8_t& flags);
    void SetSelText(const TQVWideStringList& lines, const std::string& fontName, float size, uint8_t style,
                    uint32_t color, uint8_t flags);
    // Texts and pictures: the link text.
    void GetSelLink(std::string& link);
    void SetSelLink(const std::string& link);
    // Lyrics (33), and expression texts and part names (34, 35): lines,
    // font, size, style, colour and flag bit 0 (Continue).
    void GetSelLyric(TQVWideStringList& lines, std::string& fontName, float& size, uint8_t& style, uint32_t& color,
                     bool& continued);
    void SetSelLyric(const TQVWideStringList& lines, const std::string& fontName, float size, uint8_t style,
                     uint32_t color, bool continued);
    void GetSelInscription(TQVWideStringList& lines, std::string& fontName, float& size, uint8_t& style,
                           uint32_t& color, bool& continued);
    void SetSelInscription(const TQVWideStringList& lines, const std::string& fontName, float size, uint8_t style,
                           uint32_t color, bool continued);
    // Expression texts (34) and user-symbol marks (160), first: the action
    // (kind 0 none, which the setter removes), its value, second value and
    // text. Kind 1 with AutoVelocity refreshes the velocities of each changed
    // item's part from its measure and the cursor tick on.
    void GetSelAction(uint8_t& kind, uint16_t& value, uint16_t& secondValue, std::string& text);
    void SetSelAction(uint8_t kind, uint16_t value, uint16_t secondValue, const std::string& text);
    // Pictures: width and height (eighths), flags (bit 7 centre, bit 6
    // stretch, bit 5 transparent; the setter keeps bit 0) and the picture.
    void GetSelImage(uint16_t& width, uint16_t& height, uint8_t& flags, TQVPicture& picture);
    void SetSelImage(uint16_t width, uint16_t height, uint8_t flags, const TQVPicture& picture);
    // Chord symbols, first: the display entries, copied.
    void GetSelChordSymbol(TQVChordTokenList& entries);
    void SetSelChordSymbol(const TQVChordTokenList& entries);
    // Tempo marks, first: beat note, tempo, flag byte, text.
    void GetSelTempo(uint8_t& beatNote, uint16_t& tempo, uint8_t& flags, std::string& text);
    void SetSelTempo(uint8_t beatNote, uint16_t tempo, uint8_t flags, const std::string& text);
    // Tuplets, first: the flag byte (bit 0 no bracket, bit 1 n:m, bit 2 no
    // number); the setter repaints without a relayout.
    void GetSelTupletStyle(uint8_t& flags);
    void SetSelTupletStyle(uint8_t flags);
    // The grace-note groups of the selected grace notes, first: group flags,
    // grace duration (0 default) and spacing. A spacing other than 0 resets
    // the play shift of every note of the group; with AutoEffect the group's
    // velocities are computed again.
    void GetSelGraceNotes(uint8_t& flags, uint16_t& duration, uint8_t& spacing);
    void SetSelGraceNotes(uint8_t flags, uint16_t duration, uint8_t spacing);
    // Barres (170), first: fret, style byte, line style.
    void GetSelBarre(uint8_t& fret, uint8_t& style, uint8_t& lineStyle);
    void SetSelBarre(uint8_t fret, uint8_t style, uint8_t lineStyle);
    // Harmonic lines (172), first: fret, flag byte, line style.
    void GetSelHarmonic(uint8_t& fret, uint8_t& flags, int32_t& lineStyle);
    void SetSelHarmonic(uint8_t fret, uint8_t flags, int32_t lineStyle);
    // Chord frames in measures and on pages. The chord symbol at the frame's
    // tick and staff/voice that follows it (view flag bit 4) takes the frame's
    // chord and gets its name again.
    void GetSelChordFrame(TQVGuitarFrame& frame);
    void SetSelChordFrame(const TQVGuitarFrame& frame);
    // The beaming of the active measure: its own-beaming flag, and its style
    // (0 when there is no measure). The setter (measure made when missing)
    // records kind 36 and beams the measure again; unchanged, nothing.
    bool GetMeasureBeaming(uint8_t& style);
    void SetMeasureBeaming(bool active, uint8_t style);
    // The cursor's column and active measure: time signature (beats << 8 |
    // note value, 0 none), system break, Align (column flag bit 5 clear;
    // left as it was without a column), beaming style and own-beaming flag,
    // page break. The setter records kind 37; a new time signature saves
    // every part's measure of the column and fits them to the new length.
    void GetMeasureProperties(int16_t& timeSignature, int16_t& systemBreak, bool& align, uint8_t& beamStyle,
                              uint8_t& beamActive, int16_t& pageBreak);
    void SetMeasureProperties(int16_t timeSignature, int16_t systemBreak, bool align, uint8_t beamStyle,
                              uint8_t beamActive, int pageBreak);
    // --- end of dialog properties ---

    // --- placement: symbol placement, hiding and default positions (placement.cpp, hiding.cpp) ---
    // The placement commands above are in placement.cpp. Hiding and default
    // positions of the active window's selection (hiding.cpp), one undo step
    // each but lesson hiding:
    // Hides or shows the selected symbols, notes, stems, bar lines, the
    // measure numbers of the cursor's column and the title-page flag of the
    // cursor's page; with nothing selected the rests at the cursor.
    void ToggleHidden();
    // Flips the lesson-mode hiding of the selected notes, rests, chord
    // symbols, lyrics and marks: no undo, no relayout.
    void ToggleHiddenInLesson();
    // Puts the selected symbols back to their default positions (the
    // score's GetDefaultPosition, else fixed ones) and clears the measure
    // spaces and bar-line offsets of selected measures and bar lines.
    void ResetSymbolPositions();
    // The selected symbols take the positions of the part views in the
    // score view, and those of the score view in the part views.
    void CopyPartPositions();
    // --- end of placement ---

    // --- layout values: layout offsets (layoutvalues.cpp) ---
    // The values at the cursor (eighths; 0 without an active window or
    // beyond the array): the space before the cursor's tick (score views;
    // 0 in the part views), after its measure column, the offset of its staff
    // row, of its system's left and right ends, of its page's bottom.
    int GetSpaceBefore();
    int GetMeasureSpace();
    int GetStaffOffset();
    int GetStaffLeftOffset();
    int GetStaffRightOffset();
    // The alignment byte of the cursor's system; with a Mask, Mask and the
    // byte, and Extra its 32-bit value.
    uint8_t GetSystemMeasureAlign();
    uint8_t GetSystemMeasureAlignStyle(uint8_t mask, int32_t& extra);
    // The flag byte of the cursor's page (bit 0 align the staves vertically,
    // bit 4 title page).
    uint8_t GetPageFlags();
    // The dialogs' setters: one undo step of kind 90 setting the value where
    // the Change command acts by default (space before: the selected notes
    // and rests, no negative value; staff offset: the selected rows; the
    // others: the cursor's).
    void SetSpaceBefore(int value);
    void SetMeasureSpace(int value);
    void SetStaffOffset(int value);
    void SetStaffBottomOffset(int value);
    void SetStaffLeftOffset(int value);
    void SetStaffRightOffset(int value);
    // The flag byte of a page (-1: the cursor's) becomes Value or (Mask and
    // the byte); no undo step; the selections are cleared.
    void SetPageFlags(uint8_t value, uint8_t mask, int page);
    // "Default space": the space before the selected (or the cursor's)
    // positions and after the cursor's column back to 0, in one undo step.
    void ResetSpacing();
    // "Default offset": the offsets of the selected (or the cursor's) staff
    // rows and of the cursor's system's ends back to 0, in one undo step.
    void ResetStaffOffsets();
    // --- end of layout values ---

    // --- moves: moving pieces, parts, staves, voices and sounds; erasing; user symbols (trackmoves.cpp, erase.cpp) ---
    // The active window's piece, part, staff or voice moved Delta places
    // within its owner (limited to the list); the cursor follows it and the
    // score raises OnItemMoved. Piece and part moves record no undo; a staff
    // or voice move is one step holding its piece. A move that moves nothing
    // does nothing. The items of the part (of the staff) follow the new
    // staff (voice) numbers; after a voice move the staff's notes and rests
    // take their default stems and offsets.
    void MovePiece(int delta);
    void MovePart(int delta);
    void MoveStaff(int delta);
    void MoveVoice(int delta);
    // Drops from the track tree: the active part into Piece, the active
    // staff into Part, the active voice into Staff, at Index (negative or
    // past the end: appended). The part's move records no undo; a staff or
    // voice drop is one step holding the pieces it changes, and takes the
    // items of the staff (voice) into the same-numbered measures of the new
    // part, made when missing. The window reports the cursor's voice
    // (DoActiveChanged) after a staff or voice drop.
    void MovePartToPiece(TQVPiece* piece, int index);
    void MoveStaffToPart(TQVPart* part, int index);
    void MoveVoiceToStaff(TQVStaff* staff, int index);
    // A sound item (type 221) moved Delta ticks along the laid-out columns
    // of its piece: not before the first column's start, not past the last
    // laid-out column's last tick; into another column when it crosses a
    // bar line. One step holding the columns.
    void MoveSoundItem(TQVItem* item, int delta);
    // The Erase tool on an item of the active window: frees it (a note
    // leaves rests and beams mended, a dot gives its note or rest back its
    // written length), except a rest, which is hidden or shown again without
    // undo. One step holding what held the item.
    void EraseItem(TQVItem* item);
    // A user symbol placed at the cursor: registered under Name (any letter
    // case) with copies of Items and the two size values when the score has
    // none of that name, then shown by a new mark (type 160) of the
    // cursor's measure, its offsets in both views X and Y. Nil when there is
    // no measure at the cursor.
    TQVMark* InsertUserSymbol(const TQVItem* style, const std::string& name, const std::vector<const TQVItem*>& items,
                              uint16_t sizeA, uint16_t sizeB, int16_t offsetX, int16_t offsetY);
    // --- end of moves ---

    // --- lookups, lyric slots and score following ---
    // The Select symbols commands (lookups.cpp): the score's selection scope
    // becomes Scope (0..9; others raise EQVError) and the active view
    // selects by it.
    void SelectSymbols(int scope);
    // The active view selects the page objects of every laid-out page
    // (AllPages) or of the cursor's page.
    void SelectPageObjects(bool allPages);
    // The first mark of a type at the cursor's tick in the cursor's measure
    // of the active part; nil for the types not looked for (notes, rests,
    // ...), without a view or a measure.
    TQVItem* FindMarkAtCursor(int itemType);
    // The index of a term text in the score's term table (any letter case);
    // -1 when it is not there.
    int IndexOfTerm(const std::string& text) const;
    // The lyric of verse Verse and staff-and-voice byte VoiceByte at the next
    // (previous) note of that voice after (before) Tick in measure
    // MeasureIndex of the active part, made when missing (lyricslots.cpp).
    // The slots made by the calls of one lane operation go into one record
    // (kind 17, or the kind of an operation running around them), opened by
    // the first change and kept in UndoRecord; each measure is saved once,
    // measures made for a slot are taken away again by the undo. Nil without an active part, on a protected score, past the
    // piece's last column, or, going back, before the first measure.
    TQVLyric* GetNextLyricSlot(int measureIndex, int tick, TQVUndoRecord*& undoRecord, uint8_t verse,
                               uint8_t voiceByte);
    TQVLyric* GetPreviousLyricSlot(int measureIndex, int tick, TQVUndoRecord*& undoRecord, uint8_t verse,
                                   uint8_t voiceByte);
    // Score following (following.cpp): the notes at Tick of measure
    // MeasureIndex of the active part, on the staff the played pitch belongs
    // to, turn green when they match the played step, octave and accidental
    // (the last of the entry codes 50 to 53 in Accidentals) and red when
    // not; green notes stay. The colours go into the notes without undo and
    // without Changed. Velocity is not used.
    void CheckFollowedNote(int measureIndex, int tick, int octave, int step, const std::vector<int>& accidentals,
                           int velocity);

private:
    class TEntry;
    TQVScore& FScore;
    void ChangeBreak(bool page, int value, bool toggle);
    // Lays out from the cursor's page and reports the cursor's voice.
    void FinishAtCursor(TQVEditFrame& frame);
    template <class Change>
    void DeleteAtCursor(TQVEditFrame& frame, bool layoutShown, bool batch, Change change);
    // The lyric of a verse and staff-and-voice byte at a tick of a measure
    // of the active part, found or made (lyricslots.cpp).
    TQVLyric* LyricSlot(int measureIndex, int tick, TQVUndoRecord*& undoRecord, uint8_t verse, uint8_t voiceByte);
};

// The many-voice flags of a staff's measure brought up to date; when they
// change the voice whose rests fill the staff, the staff's settings go into
// the frame's step first.
void UpdateStaffVoiceFlags(TQVEditFrame& frame, TQVScoreView& view, TQVPart& part, TQVMeasure& measure,
                           int staffIndex);

// The notes after a new note in its measure keep their pitches against the
// accidentals the note brings.
void FixNextAccidentals(TQVMeasure& measure, const TQVNote& note);

// The extra beams of a written value (bits 4..6 of a note's beam byte): 1
// for a 16th, 2 for a 32nd, 3 for a 64th, 4 for a 128th, none otherwise.
uint8_t BeamLevelBits(int duration);

// A mark made in a measure takes the score's insertion defaults: music font,
// size and colour.
void InsertionStyle(TQVScore& score, TQVMark& mark);

// A treble clef for a staff of a part's first measure, placed at tick 0 in
// the measure's time order.
void InsertStaffClef(TQVScore& score, TQVMeasure& measure, int staff);
// A new part's first measure: a key signature without accidentals and a
// treble clef for its first staff.
void FillFirstMeasure(TQVScore& score, TQVMeasure& measure);

// The look of a mark made by note entry: the music font Font and the score's
// insertion size (score views) and colour.
void EntryStyle(TQVScore& score, TQVRecord& record, uint8_t font);
// A mark of a type attached to a note, first or last among its attachments,
// with the look of note entry; nil when the type makes no mark.
TQVMark* AttachNoteMark(TQVScore& score, TQVNote& note, uint8_t type, uint8_t value, uint16_t valueWord,
                        uint8_t font, bool first);

// Makes an item of a type for an owner while one of the owner's locks is
// held (the list lock keeps it out of the owner's list, the attach lock out
// of its children); the lock is released also when making it fails.
TQVItem* CreateLockedItem(uint8_t type, TQVObject* owner, bool& lock);

// How note entry splits a length that is no single written value
// (noteinsertion.cpp). The piece at Tick: the longest power of two up to 512
// not above Remaining that ends within a measure of MeasureLength ticks.
int SplitPieceValue(int tick, int remaining, int measureLength);
// The piece's length with the most dots (three, two, one) that stays within
// Remaining, before the bar line and before NextBeat; DotCode gets its entry
// code (0: no dot). Note entry dots values below a half (one dot below a
// whole) and judges a one-dotted piece's beat by its double-dotted length;
// recorded notes (Recorded) dot any value and judge each by its own length.
int DottedSplitPiece(int tick, int value, int remaining, int measureLength, int nextBeat, bool recorded,
                     int& dotCode);
// A length at Tick inside a tuplet rounded onto the tuplet's grid; a free
// measure's layout record (FreeLayout, nil otherwise) grows to hold the
// tuplet.
int TupletGridLength(const TQVMark& tuplet, int tick, int length, TQVColumnLayout* freeLayout);

// The piece's column or the part's measure at an index, the missing ones up
// to it appended and recorded in the frame's step as inserted, so that undo
// takes them away again (also when appending fails halfway); Appended tells
// whether the index lay past the end (structurecommands.cpp).
TQVColumn* EnsureRecordedColumn(TQVScore& score, TQVPiece& piece, int index, TQVEditFrame& frame, bool& appended);
TQVMeasure* EnsureRecordedMeasure(TQVPart& part, int index, TQVEditFrame& frame, bool& appended);

// The same with a limit: nil for a negative index or one more than 10,000
// columns past the end (columnmarks.cpp).
TQVColumn* EnsureLimitedColumn(TQVScore& score, TQVEditFrame& frame, TQVPiece& piece, int index,
                               bool* appended = nullptr);

// A new page object of a type on the cursor's page of the view, in the
// page-object list the score's view style shows: inserted after the objects
// of its page (a page mark before them), its page number set; nil without a
// piece or part for the view style (objectinsertion.cpp).
TQVItem* NewPageObject(TQVScore& score, const TQVScoreView& view, uint8_t type);

// Every score made after this call gets the editing operations.
void InstallEditing();

// The editing operations of a score; a score made without them gets them now.
TQVEditing& EditingOf(TQVScore& score);

// A MIDI key spelt in the key signature in force at the view's cursor:
// octave, step (0..6) and the accidental entry code it needs against the
// accidental in force for that step (0: none). A descending line names the
// black keys of a major key by the degree above (flats); ascending by the
// degree below (sharps), but the minor seventh.
struct TSpelling {
    int Octave = 0;
    int Step = 0;
    int Code = 0;
};
TSpelling SpellAtCursor(TQVScoreView& view, int key, bool descending);

} // namespace qv
