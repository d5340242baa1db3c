// Lookups of the score that the commands, the window and the palettes share:
// symbol selection by scope, the mark at the cursor and the term table.
#include "editing/editing.h"

#include "model/measure.h"
#include "model/measureitems.h"
#include "model/routines.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "platform/base/exception.h"

#include <utility>

namespace qv {

namespace {

// The item types FindMarkAtCursor looks for, as ranges of type bytes.
constexpr std::pair<int, int> MarkTypesAtCursor[] = {
    {1, 4},     {6, 8},     {27, 28},   {37, 37},   {40, 43},   {45, 45},   {50, 50},
    {70, 72},   {85, 85},   {110, 118}, {120, 125}, {130, 133}, {135, 135}, {141, 143},
    {149, 151}, {153, 160}, {162, 162}, {169, 173}, {175, 175},
};

bool IsMarkTypeAtCursor(int type) {
    for (const auto& [first, last] : MarkTypesAtCursor)
        if (type >= first && type <= last) return true;
    return false;
}

} // namespace

void TQVEditing::SelectSymbols(int scope) {
    if (scope < 0 || scope > 9) throw EQVError("Invalid selection scope: " + std::to_string(scope));
    FScore.SelectionScope = scope;
    if (TQVScoreView* view = FScore.GetActiveWindow()) view->SelectByScope(scope);
}

void TQVEditing::SelectPageObjects(bool allPages) {
    if (TQVScoreView* view = FScore.GetActiveWindow()) view->SelectAllObjects(allPages);
}

TQVItem* TQVEditing::FindMarkAtCursor(int itemType) {
    if (!IsMarkTypeAtCursor(itemType)) return nullptr;
    TQVScoreView* view = FScore.GetActiveWindow();
    TQVMeasure* measure = FScore.GetActiveMeasure();
    if (!view || !measure) return nullptr;
    for (TQVItem* item : measure->Items())
        if (item->ItemType() == itemType && MeasureItem::StartOf(item) == view->FCursorTick) return item;
    return nullptr;
}

int TQVEditing::IndexOfTerm(const std::string& text) const {
    const TQVTermList& terms = FScore.Terms();
    for (size_t i = 0; i < terms.size(); ++i)
        if (SameText(terms[i].Name, text)) return static_cast<int>(i);
    return -1;
}

} // namespace qv
