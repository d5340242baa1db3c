// The events of one staff and voice of a measure around a tick: where the
// event before it starts and where the event over it ends. The drag of a
// symbol keeps it between these.
#include "model/measure.h"

#include "model/measureitems.h"

namespace qv {

using namespace MeasureItem;

namespace {

bool IsEventOf(const TQVMeasure& measure, const TQVItem* item, int staffVoice) {
    if (!item || !IsTimed(item)) return false;
    return measure.Data().Bit(MeasureRec::Flags, 0) || VoiceCodeOf(item) == staffVoice;
}

} // namespace

int TQVMeasure::GetPrevEventTick(int staffVoice, int tick, int defaultTick) const {
    for (int i = GetItemCount() - 1; i >= 0; --i) {
        const TQVItem* item = GetItem(i);
        if (IsEventOf(*this, item, staffVoice) && StartOf(item) < tick) return StartOf(item);
    }
    return defaultTick;
}

int TQVMeasure::GetEventEndAfter(int staffVoice, int tick, int defaultTick) const {
    for (const TQVItem* item : Items())
        if (IsEventOf(*this, item, staffVoice) && EndOf(item) > tick) return EndOf(item);
    return defaultTick;
}

} // namespace qv
