// The note lanes' shared lookups of notes, effects and the window's selection.
#include "editor/document/lanes/notelane.h"

#include "model/bend.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/note.h"
#include "model/rest.h"

namespace qv {

// An entry with no layout item, or whose item is not a note, gives 0 and so orders with the start
// of its measure.
int LaneEntryPosition(const TQVLaneEntry& e) {
    const auto* note = e.Item ? dynamic_cast<const TQVNote*>(e.Item->Item) : nullptr;
    if (!note) return 0;
    if (const auto* group = dynamic_cast<const TQVVorschlag*>(note->Owner())) return group->Position();
    return note->Position();
}

std::vector<TQVEffect*> LaneEffectsOf(TQVCalcItem* item) {
    std::vector<TQVEffect*> effects;
    auto* note = item ? dynamic_cast<TQVNote*>(item->Item) : nullptr;
    // Passing the cast is not enough: a TQVNote with another item type gets an empty list.
    if (!note || note->ItemType() != itNote) return effects;
    for (int c = 0; c < note->GetChildCount(); ++c)
        if (auto* effect = dynamic_cast<TQVEffect*>(note->GetChild(c)); effect && effect->ItemType() == itEffect)
            effects.push_back(effect);
    return effects;
}

std::unordered_set<const TQVCalcItem*> LaneSelectedNotes(TQVWindow& window) {
    // Staff 2 with voice 3 gives 35; the codes stay distinct as long as voices are below 16.
    const int code = window.FCursorStaff * 16 + window.FCursorVoice;
    std::unordered_set<const TQVCalcItem*> selected;
    window.ForEachSelectedMeasureItem([&](const TQVCalcItem& calc) {
        // The type test has to come before the static_cast, which checks nothing itself.
        if (calc.Kind == CalcKind::Element && calc.Item->ItemType() == itNote &&
            static_cast<const TQVNote*>(calc.Item)->VoiceCode() == code)
            selected.insert(&calc);
    });
    return selected;
}

} // namespace qv
