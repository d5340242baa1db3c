// Moving the selection by keys.
#include "scorewindow/keymoves.h"

#include "model/measure.h"
#include "model/measureitems.h"
#include "model/note.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <cstdlib>

namespace qv {

using namespace MeasureItem;

namespace KeyMoves {

int Step(int steps, int zoom) {
    if (steps == 0) return 0;
    const int size = zoom > 0 ? std::clamp(std::abs(steps * 800 / zoom), 1, 8) : 8;
    return steps < 0 ? -size : size;
}

namespace {

bool OfVoice(const TQVMeasure& measure, const TQVItem* item, const TQVVoiceRef& voice) {
    return item && SameAddress(AddressOf(measure, item), voice);
}

bool IsEvent(const TQVItem* item) {
    const uint8_t t = item->ItemType();
    return t == itNote || t == itRest || t == itBeatRepeat;
}

// The length of the voice's event whose start (Ending false) or end (Ending
// true) is Tick; a tuplet found is freed.
int NeighbourLength(TQVMeasure& measure, const TQVVoiceRef& voice, int tick, bool ending,
                    std::vector<TQVItem*>* list) {
    for (int i = 0; i < measure.GetItemCount(); ++i) {
        TQVItem* item = measure.GetItem(i);
        if (!item || !OfVoice(measure, item, voice)) continue;
        const bool tuplet = item->ItemType() == itTuplet;
        if (!tuplet && !IsEvent(item)) continue;
        const int length = LengthOf(item);
        if ((ending ? StartOf(item) + length : StartOf(item)) != tick) continue;
        if (tuplet) measure.FreeItemInList(item, list);
        return length;
    }
    return 8;
}

} // namespace

int EventLengthEndingAt(TQVMeasure& measure, const TQVVoiceRef& voice, int tick, std::vector<TQVItem*>* list) {
    return NeighbourLength(measure, voice, tick, true, list);
}

int EventLengthStartingAt(TQVMeasure& measure, const TQVVoiceRef& voice, int tick, std::vector<TQVItem*>* list) {
    return NeighbourLength(measure, voice, tick, false, list);
}

void FreeEventsInRange(TQVMeasure& measure, const TQVVoiceRef& voice, int from, int to,
                       std::vector<TQVItem*>* list) {
    bool rebeam = false;
    for (int i = measure.GetItemCount(); i-- > 0;) {
        TQVItem* item = measure.GetItem(i);
        if (!item || !OfVoice(measure, item, voice)) continue;
        if (IsEvent(item)) {
            if (StartOf(item) >= to || EndOf(item) <= from) continue;
        } else if (item->ItemType() != itMeasureRepeat) {
            continue;
        }
        if (const auto* note = dynamic_cast<const TQVNote*>(item)) rebeam |= note->FBeamGroup != 0;
        measure.FreeItemInList(item, list);
    }
    if (rebeam) measure.Rebeam(0, -1, true, nullptr, true);
}

} // namespace KeyMoves

void TQVWindow::MoveSelectionLeftRight(int) {}
void TQVWindow::MoveSelectionUpDown(int) {}

} // namespace qv
