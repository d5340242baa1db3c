#include "model/part.h"

#include "model/piece.h"
#include "platform/base/exception.h"

namespace qv {

TQVPart::TQVPart(TQVPiece* piece) : FPiece(piece) {
    if (!piece) throw EQVError("Is not owner of the Piece");
    piece->AddPart(this);
}

TQVPart::~TQVPart() {
    FItems.Clear();
    FMeasures.Clear();
    if (FPiece) FPiece->RemovePart(this);
}

TQVScore* TQVPart::Score() const { return FPiece ? FPiece->Score() : nullptr; }

void TQVPart::AddMeasure(TQVMeasure* measure) {
    if (FListLock) return;
    FMeasures.Add(measure);
    measure->SetIndex(FMeasures.Count() - 1);
}

void TQVPart::RemoveMeasure(TQVMeasure* measure) {
    if (!FMeasures.Remove(measure)) return;
    if (!FListLock) RenumberMeasures();
}

TQVMeasure* TQVPart::InsertMeasureAt(int index) {
    FListLock = true;
    TQVMeasure* measure = nullptr;
    try {
        measure = new TQVMeasure(this);
    } catch (...) {
        FListLock = false;
        throw;
    }
    FListLock = false;
    while (FMeasures.Count() < index) AddNewMeasure();
    FMeasures.Insert(index, measure);
    RenumberMeasures();
    return measure;
}

TQVMeasure* TQVPart::AddNewMeasure() { return new TQVMeasure(this); }

TQVMeasure* TQVPart::EnsureMeasure(int index) {
    while (FMeasures.Count() <= index) AddNewMeasure();
    return FMeasures.Get(index);
}

void TQVPart::RenumberMeasures() {
    for (int i = 0; i < FMeasures.Count(); ++i) FMeasures[i]->SetIndex(i);
}

void TQVPart::AddItem(TQVItem* item) {
    if (!FListLock) FItems.Add(item);
}

void TQVPart::RemoveItem(TQVItem* item) { FItems.Remove(item); }

void TQVPart::InsertItem(int index, TQVItem* item) { FItems.Insert(index, item); }

} // namespace qv
