// Automatic placement: items marked for it are moved clear of their
// neighbours once, and tuplet brackets slope along their notes.
#include "layout/pagination.h"

namespace qv {

// The automatic placement of one system's items; not built yet (page item
// placement runs it for every system).
void AutoPlaceSystem(PaginationContext&, TQVCalcSystem&) {}

} // namespace qv
