// Mark insertion: for now the fret-count query of tablature entry; the
// insertion of a mark itself is still to come.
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

TQVMark* TQVEditing::InsertMark(const TQVPresentation&, uint8_t, uint8_t, uint16_t, uint8_t, const std::string&,
                                uint8_t) {
    return nullptr;
}

} // namespace qv
