// The passes of one column's layout that turn score items into layout items:
// the items of the measure column itself and of the parts' measures.
#pragma once

namespace qv {

struct ColumnLayoutContext;

// The items of the measure column (time signatures, tempo, repeats, ...) and
// what they carry into the following columns.
void LayoutColumnItems(ColumnLayoutContext& context);
// One part's measure of the column: every staff's notes, rests and signs,
// in the order of its passes. Sets the context's ColumnExists when the part
// has a measure at the column.
void LayoutPartMeasure(ColumnLayoutContext& context);

} // namespace qv
