// The score document: its pieces and the views that show it.
#pragma once

#include "model/object.h"

#include <vector>

namespace qv {

class TQVItem;
class TQVPiece;
class TQVScoreView;

class TQVScore : public TQVObject {
public:
    TQVScore();
    ~TQVScore() override;

    const char* ClassName() const override { return "TQVScore"; }

    void AddPiece(TQVPiece* piece);
    void RemovePiece(TQVPiece* piece);
    int GetPieceCount() const { return FPieces.Count(); }
    TQVPiece* GetPiece(int index) const { return FPieces.Get(index); }

    // Views register here; the active view's cursor is the one the model reads.
    void AddView(TQVScoreView* view);
    void RemoveView(TQVScoreView* view);
    TQVScoreView* ActiveView() const { return FActiveView; }
    void SetActiveView(TQVScoreView* view);
    const std::vector<TQVScoreView*>& Views() const { return FViews; }

    int UpdateCount() const { return FUpdateCount; }

    // The velocity of one note or grace-note group from the dynamics in force.
    void CalcItemVelocity(TQVItem* item);

protected:
    int FUpdateCount = 0;

private:
    TQVOwnedList<TQVPiece> FPieces;
    std::vector<TQVScoreView*> FViews;
    TQVScoreView* FActiveView = nullptr;
};

} // namespace qv
