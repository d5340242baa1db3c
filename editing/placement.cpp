// Symbol placement commands. Still to come; each refuses on a protected
// score.
#include "editing/editing.h"
#include "model/score.h"

namespace qv {

void TQVEditing::StepSelectionToNote(int) {
    if (FScore.Protected()) return;
}

void TQVEditing::ChangeSymbolEndOffset(int) {
    if (FScore.Protected()) return;
}

void TQVEditing::ChangeSymbolLength(int) {
    if (FScore.Protected()) return;
}

void TQVEditing::CyclePlacement(int) {
    if (FScore.Protected()) return;
}

void TQVEditing::AlignSelectionHorizontally() {
    if (FScore.Protected()) return;
}

void TQVEditing::AlignSelectionVertically() {
    if (FScore.Protected()) return;
}

void TQVEditing::AlignSelectionSize() {
    if (FScore.Protected()) return;
}

} // namespace qv
