// The extender line of a lyric grown to the next note start.
#include "model/columnlayout.h"
#include "model/itemfields.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"

namespace qv {

int TQVPart::ExtendLyric(int column, int tick, int extension) const {
    if (column < 0 || column >= GetMeasureCount()) return extension;
    const int end = tick + extension;
    // offset: the start of measure m, counted from the start of Column.
    int offset = 0;
    for (int m = column; m < GetMeasureCount(); ++m) {
        const TQVColumnLayout* layout = FPiece ? FPiece->GetColumnLayout(m) : nullptr;
        const int length = layout ? layout->Length : 0;
        int next = -1;
        if (const TQVMeasure* measure = GetMeasure(m))
            for (const TQVItem* item : measure->Items()) {
                const uint8_t t = item->ItemType();
                if (t != itNote && t != itRest && t != itBeatRepeat) continue;
                const int start = offset + ItemTick(item);
                if (start > end && (next < 0 || start < next)) next = start;
            }
        if (next >= 0) return next - tick;
        if (length <= 0) break;
        offset += length;
    }
    return extension;
}

} // namespace qv
