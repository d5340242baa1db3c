/*
 * Supplies scores with their TQVEditing, through an installed factory or on first lookup.
 */
#include "editing/editing.h"

#include "model/score.h"

namespace qv {

void InstallEditing() {
    SetEditingServicesFactory([](TQVScore& score) { return std::make_unique<TQVEditing>(score); });
}

TQVEditing& EditingOf(TQVScore& score) {
    if (auto* editing = dynamic_cast<TQVEditing*>(score.Editing())) return *editing;
    // Reached with no services set, and also when those set are of another type, which are then
    // replaced.
    score.SetEditing(std::make_unique<TQVEditing>(score));
    return static_cast<TQVEditing&>(*score.Editing());
}

} // namespace qv
