#include "layout/columnpasses.h"

#include "layout/columnlayoutcontext.h"

namespace qv {

// The part measures are not laid out yet.
void LayoutPartMeasure(ColumnLayoutContext&) {}

} // namespace qv
