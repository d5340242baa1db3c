#include "editing/editing.h"

#include "model/score.h"

namespace qv {

void InstallEditing() {
    SetEditingServicesFactory([](TQVScore& score) { return std::make_unique<TQVEditing>(score); });
}

// Swing timing is computed by the editing operations of playback timing;
// until they exist a request changes nothing.
void TQVEditing::ApplySwing(int, int, void*) {}

// Velocities follow the dynamics in force once the velocity operations
// compute them; until then a note keeps the velocity it holds.
void TQVEditing::CalcItemVelocity(TQVItem*) {}

void TQVEditing::UpdateVelocities(int, int) {}

// The offsets of slurs and ties are fitted by the slur editing operations;
// until they exist a slur keeps the offsets it has.
void TQVEditing::FitLiga(TQVItem*, TQVViewStyle) {}

} // namespace qv
