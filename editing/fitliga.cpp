#include "model/score.h"

namespace qv {

// The offsets of slurs and ties are fitted by the slur editing operations;
// until they exist a slur keeps the offsets it has.
void TQVScore::FitLiga(TQVItem*, TQVViewStyle) {}

} // namespace qv
