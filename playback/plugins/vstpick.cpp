#include "playback/plugins/vstpick.h"

namespace qv {

// Placeholder until the plug-in list dialog lands.
TQVVSTDescription* SelectVSTEntry(QWidget*, TQVVSTDescription*) { return nullptr; }

} // namespace qv
