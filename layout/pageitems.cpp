// The final place of every item of a page: staff rows of the items, octave
// shifts, slur shapes, long beams, the rows respaced, the automatic
// placement of each system.
#include "layout/pagination.h"

namespace qv {

// Places the items of the page's systems; not built yet: items keep the
// rectangles the column layout and the system breaks gave them.
void PlacePageItems(PaginationContext&) {}

} // namespace qv
