// Pieces placed apart from the flow, each on its own page at its own point.
#include "layout/pagination.h"

namespace qv {

// The separate pieces that stand on the page; not built yet: separate
// pieces are left out of the pages.
void LayoutSeparatePieces(PaginationContext&) {}

} // namespace qv
