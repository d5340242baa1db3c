// The editing operations of one score, as the model calls them through its
// editing services (model/services.h).
#pragma once

#include "model/services.h"
#include "model/types.h"

#include <cstdint>
#include <vector>

namespace qv {

class TQVEditFrame;
class TQVMark;
class TQVMeasure;
class TQVNote;
class TQVPause;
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
    // The measure alignment of the cursor's system: its byte becomes Value
    // or (Mask and the byte), its value Extra; lays out again from the
    // cursor's page (layoutvalues.cpp).
    void SetSystemMeasureAlign(uint8_t value, uint8_t mask, int32_t extra);

private:
    class TEntry;
    TQVScore& FScore;
    void ChangeValue(uint8_t kind, int value, int index, TQVUndoRecord* record, bool absolute);
};

// Every score made after this call gets the editing operations.
void InstallEditing();

// The editing operations of a score; a score made without them gets them now.
TQVEditing& EditingOf(TQVScore& score);

} // namespace qv
