// One instrument of a piece: its measures (one per measure column) and its
// part-level items.
#pragma once

#include "model/item.h"
#include "model/measure.h"

#include <cstdint>

namespace qv {

class TQVPiece;
class TQVScore;

class TQVPart : public TQVObject, public TQVItemOwner {
public:
    // Appends itself to the piece; raises "Is not owner of the Piece" without one.
    explicit TQVPart(TQVPiece* piece);
    ~TQVPart() override;

    const char* ClassName() const override { return "TQVPart"; }

    TQVPiece* Piece() const { return FPiece; }
    TQVScore* Score() const;
    int PartIndex() const { return FPartIndex; }
    void SetPartIndex(int index) { FPartIndex = index; }

    // The file version the part is being read from; measures take it.
    int16_t LoadVersion() const { return FLoadVersion; }
    void SetLoadVersion(int16_t version) { FLoadVersion = version; }

    // Measures: measure i belongs to measure column i of the piece.
    void AddMeasure(TQVMeasure* measure);
    void RemoveMeasure(TQVMeasure* measure);
    TQVMeasure* InsertMeasureAt(int index);
    TQVMeasure* AddNewMeasure();
    TQVMeasure* EnsureMeasure(int index);
    int GetMeasureCount() const { return FMeasures.Count(); }
    TQVMeasure* GetMeasure(int index) const { return FMeasures.Get(index); }
    void RenumberMeasures();

    // Part-level items.
    void AddItem(TQVItem* item);
    void RemoveItem(TQVItem* item);
    void InsertItem(int index, TQVItem* item);
    int IndexOfItem(const TQVItem* item) const { return FItems.IndexOf(item); }
    int GetItemCount() const { return FItems.Count(); }
    TQVItem* GetItem(int index) const { return FItems.Get(index); }

    // Places the notes of the note's measure on the tablature.
    void UpdateTabPositions(TQVItem* note, bool afterOnly);

    bool FListLock = false;

    // TQVItemOwner
    bool ItemListLocked() const override { return FListLock; }
    void AttachItem(TQVItem* item) override { AddItem(item); }
    void DetachItem(TQVItem* item) override { RemoveItem(item); }
    int IndexOfOwnedItem(const TQVItem* item) const override { return IndexOfItem(item); }

private:
    TQVPiece* FPiece;
    int FPartIndex = 0;
    int16_t FLoadVersion = 0;
    TQVOwnedList<TQVMeasure> FMeasures;
    TQVItemList FItems;
};

} // namespace qv
