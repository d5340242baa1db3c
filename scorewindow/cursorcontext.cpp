// The pitch context at the cursor.
#include "scorewindow/window.h"

#include "model/movement.h"

#include <algorithm>

namespace qv {

// The staff-line offset of the clef in force; no clef is read yet.
int TQVWindow::GetClefOffsetAt(int, int, int, int) { return 0; }

// The piece's tempo; tempo marks inside the piece are not read yet.
int TQVWindow::GetTempoAtCursor() {
    const TQVPiece* piece = GetCurrentPiece();
    return piece ? std::max<int>(1, piece->Tempo()) : 120;
}

} // namespace qv
