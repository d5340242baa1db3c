// Spans of slurs, lyric extenders and line marks cut back or grown to the
// next event boundary of their part.
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/part.h"

#include <algorithm>

namespace qv {

namespace {

// Calls Visit(boundary) with every boundary of the part from measure Column
// on, as ticks from the start of Column, measure by measure, until Visit
// answers false or the boundaries pass Limit.
template <class Visit> void WalkBoundaries(const TQVPart& part, int column, int limit, Visit visit) {
    int offset = 0;
    for (int m = column; m < part.GetMeasureCount() && offset <= limit; ++m) {
        const TQVMeasure* measure = part.GetMeasure(m);
        const TQVColumnLayout* layout = part.Piece() ? part.Piece()->GetColumnLayout(m) : nullptr;
        int length = layout ? layout->Length : 0;
        if (length <= 0 && measure) length = MeasureItem::MeasureLengthOf(*measure);
        if (!visit(offset)) return;
        if (measure)
            for (const TQVItem* item : measure->Items()) {
                if (!item || !MeasureItem::IsTimed(item)) continue;
                if (!visit(offset + MeasureItem::StartOf(item))) return;
                if (!visit(offset + MeasureItem::EndOf(item))) return;
            }
        if (length <= 0) return;
        offset += length;
        if (!visit(offset)) return;
    }
}

} // namespace

int TQVPart::ShortenSpan(int column, int tick, int span) const {
    if (column < 0 || column >= GetMeasureCount() || span <= 0) return span;
    const int end = tick + span;
    int best = -1;
    WalkBoundaries(*this, column, end, [&](int b) {
        if (b > tick && b < end) best = std::max(best, b);
        return true;
    });
    return best >= 0 ? best - tick : span;
}

int TQVPart::LengthenSpan(int column, int tick, int span) const {
    if (column < 0 || column >= GetMeasureCount() || span < 0) return span;
    const int end = tick + span;
    const int limit = tick + MaxSpan;
    int best = -1;
    WalkBoundaries(*this, column, limit, [&](int b) {
        if (b > end && b <= limit && (best < 0 || b < best)) best = b;
        return true;
    });
    return best >= 0 ? best - tick : span;
}

} // namespace qv
