/*
 * Falls back to the default, not to the nearest limit, when a stored integer lies outside the
 * inclusive range: 300 in 0..255 with default 0 gives 0.
 */
#include "editor/palettes/storedvalues.h"

#include "controls/settings/settingsstore.h"

namespace qv {

int32_t ReadRangedInteger(const TQVSettingsStore& store, const std::string& section, const std::string& name,
                          int32_t low, int32_t high, int32_t defaultValue) {
    const int32_t value = store.ReadRegInteger(section, name, defaultValue);
    return value < low || value > high ? defaultValue : value;
}

} // namespace qv
