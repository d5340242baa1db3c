/*
 * Ties a piece to its score from construction to destruction, and keeps each part's stored index
 * equal to its place in the list.
 */
#include "model/piece.h"

#include "model/part.h"
#include "model/score.h"
#include "platform/base/exception.h"

namespace qv {

TQVPiece::TQVPiece(TQVScore* score) : FScore(score) {
    if (!score) throw EQVError("Is not owner of the Score");
    score->RegisterPiece(this);
}

TQVPiece::~TQVPiece() {
    // The parts are destroyed while the piece is still registered with its score.
    FParts.Clear();
    if (FScore) FScore->UnregisterPiece(this);
}

void TQVPiece::AddPart(TQVPart* part) {
    FParts.Add(part);
    part->SetPartIndex(FParts.Count() - 1);
}

void TQVPiece::RemovePart(TQVPart* part) {
    if (!FParts.Remove(part)) return;
    for (int i = 0; i < FParts.Count(); ++i) FParts[i]->SetPartIndex(i);
}

} // namespace qv
