#include "model/movement.h"
#include "model/score.h"

namespace qv {

// The layout engine lays out columns, systems and pages here. Until it
// exists nothing is laid out.
void TQVScore::RunLayout(int, int, int) {}

// Lays the score out again from the first page of the piece.
void TQVScore::RelayoutFromPiece(TQVPiece*) { Relayout(0, -1, -1); }

} // namespace qv
