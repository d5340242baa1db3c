// The layout items of the objects that stand on a page as a whole: free
// graphic objects, texts and page marks of the score, the piece or the part,
// and the objects shown on every page.
#include "layout/pagination.h"

namespace qv {

// The page's object layout items, once per page; not built yet: a page
// holds no object items.
void PageTexts(PaginationContext&) {}

} // namespace qv
