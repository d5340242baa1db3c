// Mark insertion: for now the fret-count query of tablature entry.
#include "editing/editing.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"

#include <algorithm>

namespace qv {

int TQVEditing::GetMaxFretCount() const {
    int most = 0;
    for (int p = 0; p < FScore.GetPieceCount(); ++p) {
        const TQVPiece& piece = *FScore.GetPiece(p);
        for (int q = 0; q < piece.GetPartCount(); ++q) {
            const TQVPart& part = *piece.GetPart(q);
            for (int s = 0; s < part.GetStaffCount(); ++s) most = std::max<int>(most, part.GetStaff(s)->FretCount());
        }
    }
    return most == 0 ? 255 : most;
}

} // namespace qv
