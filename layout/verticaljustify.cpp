// The vertical side of a finished page: its systems spread down to the
// bottom margin, the separators between systems, and the rows linked from
// system to system.
#include "layout/pagination.h"

namespace qv {

// Spreads the page's systems down to its bottom edge; not built yet: the
// systems keep the places their rows were given.
void JustifyPageVertically(PaginationContext&, bool) {}

// The marks that separate the page's systems; not built yet.
void PlaceSystemSeparators(PaginationContext&) {}

// Staff rows linked across the page's systems; not built yet.
void AlignLinkedStaffRows(PaginationContext&) {}

} // namespace qv
