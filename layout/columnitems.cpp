#include "layout/columnpasses.h"

#include "layout/columnlayoutcontext.h"

namespace qv {

// The column items are not laid out yet.
void LayoutColumnItems(ColumnLayoutContext&) {}

} // namespace qv
