// Registers the element classes of the score model with the item factory.
#pragma once

namespace qv {

// Called once, before the factory first creates an item.
void RegisterModelItemClasses();

} // namespace qv
