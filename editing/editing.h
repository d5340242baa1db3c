// The editing operations of one score, as the model calls them through its
// editing services (model/services.h).
#pragma once

#include "model/services.h"

namespace qv {

class TQVScore;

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
    // Structure commands (structure.cpp).
    TQVPart* InsertPart() override;

private:
    TQVScore& FScore;
    void ChangeValue(uint8_t kind, int value, int index, TQVUndoRecord* record, bool absolute);
};

// Every score made after this call gets the editing operations.
void InstallEditing();

} // namespace qv
