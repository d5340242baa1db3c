// One piece (movement) of a score: its parts.
#pragma once

#include "model/object.h"

#include <cstdint>

namespace qv {

class TQVPart;
class TQVScore;

class TQVPiece : public TQVObject {
public:
    // Appends itself to the score; raises "Is not owner of the Score" without one.
    explicit TQVPiece(TQVScore* score);
    ~TQVPiece() override;

    const char* ClassName() const override { return "TQVPiece"; }

    TQVScore* Score() const { return FScore; }
    int PieceIndex() const { return FPieceIndex; }
    void SetPieceIndex(int index) { FPieceIndex = index; }
    int16_t LoadVersion() const { return FLoadVersion; }
    void SetLoadVersion(int16_t version) { FLoadVersion = version; }

    void AddPart(TQVPart* part);
    void RemovePart(TQVPart* part);
    int GetPartCount() const { return FParts.Count(); }
    TQVPart* GetPart(int index) const { return FParts.Get(index); }

private:
    TQVScore* FScore;
    int FPieceIndex = 0;
    int16_t FLoadVersion = 0;
    TQVOwnedList<TQVPart> FParts;
};

} // namespace qv
