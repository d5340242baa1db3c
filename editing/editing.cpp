#include "editing/editing.h"

#include "model/score.h"

namespace qv {

void InstallEditing() {
    SetEditingServicesFactory([](TQVScore& score) { return std::make_unique<TQVEditing>(score); });
}

} // namespace qv
