// The editing operations of one score, as the model calls them through its
// editing services (model/services.h).
#pragma once

#include "model/services.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TQVBend;
class TQVLiga;
class TQVMark;
class TQVNote;
class TQVScore;
struct TQVPresentation;

class TQVEditing : public TQVEditingServices {
public:
    explicit TQVEditing(TQVScore& score) : FScore(score) {}

    TQVScore& Score() const { return FScore; }

    // Velocities, swing and key shifts (velocity.cpp).
    void ApplySwing(int firstColumn, int lastColumn, TQVUndoRecord* undoRecord) override;
    void CalcItemVelocity(TQVItem* item) override;
    void UpdateVelocities(int column, int position) override;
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
    // The layout-adjustment commands (layoutvalues.cpp).
    void ChangeStaffLeftOffset(int value, int index, TQVUndoRecord* record, bool absolute) override;
    void ChangeStaffRightOffset(int value, int index, TQVUndoRecord* record, bool absolute) override;
    void ChangeStaffOffset(int value, int index, TQVUndoRecord* record, bool absolute) override;
    void ChangeMeasureSpace(int value, TQVUndoRecord* record, bool absolute) override;
    void ChangeSpaceBefore(int value, TQVUndoRecord* record, bool absolute) override;
    void SetStaffRowFlags(uint8_t flags, uint8_t mask, int index, TQVUndoRecord* record) override;
    void ChangeStaffBottomOffset(int value, int index, TQVUndoRecord* record, bool absolute) override;
    // The bottom offset of the staves on the cursor's page (eighths); none
    // is read yet.
    virtual int GetStaffBottomOffset() { return 0; }
    // Structure commands (structure.cpp).
    TQVPart* InsertPart() override;
    // Flips the system break at the cursor (Alt+Enter); for now it changes
    // nothing. The argument has no effect.
    void ToggleStaffBreak(bool unused);

    // The commands the score window's keys reach. Each one refuses on a
    // protected score; those still to come change nothing yet.
    // The largest fret count of all staves of all pieces; 255 when no staff
    // has frets (markinsertion.cpp).
    int GetMaxFretCount() const;
    // Selected tablature notes one fret up or down (pitchcommands.cpp).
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

    // The insert operations of the score window's other drag tools; none is
    // built yet: each does nothing (and makes nothing).
    // Drawn objects in page units (insertseams.cpp): a line from (x1, y1) to
    // (x2, y2); rectangles (kinds 203, 204), arcs (205..207) and polylines
    // (208, 209) in a box.
    virtual void InsertLine(int x1, int y1, int x2, int y2, float penWidth, uint32_t penColor,
                            uint8_t penStyle, int32_t lineEnds);
    virtual void InsertRectangle(uint8_t kind, int left, int top, int width, int height, float penWidth,
                                 uint32_t penColor, uint8_t penStyle, uint32_t fillColor, uint8_t fillStyle);
    virtual void InsertArc(uint8_t kind, int left, int top, int width, int height, float penWidth,
                           uint32_t penColor, uint8_t penStyle, uint32_t fillColor, uint8_t fillStyle);
    virtual void InsertPolyline(uint8_t kind, int left, int top, int width, int height, float penWidth,
                                uint32_t penColor, uint8_t penStyle, uint32_t fillColor, uint8_t fillStyle);
    // A slur, tie, glissando or slide from a note (from every selected note
    // without one): flags, length in ticks, the end's staff/voice byte and
    // its offsets; the curve made last (insertseams.cpp).
    virtual TQVLiga* InsertLiga(const TQVPresentation& presentation, TQVItem* item, uint8_t flags,
                                uint16_t length, uint8_t voiceByte, int16_t endX, int16_t endY);
    // The measure alignment of the cursor's system: its byte becomes Value
    // or (Mask and the byte), its value Extra; lays out again from the
    // cursor's page (layoutvalues.cpp).
    void SetSystemMeasureAlign(uint8_t value, uint8_t mask, int32_t extra);

private:
    TQVScore& FScore;
    void ChangeValue(uint8_t kind, int value, int index, TQVUndoRecord* record, bool absolute);
};

// Every score made after this call gets the editing operations.
void InstallEditing();

// The editing operations of a score; a score made without them gets them now.
TQVEditing& EditingOf(TQVScore& score);

} // namespace qv
