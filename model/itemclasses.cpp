#include "model/itemclasses.h"

namespace qv {

void RegisterModelItemClasses() {
    // The element classes register here as they are added to the model.
}

} // namespace qv
