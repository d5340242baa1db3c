// The playback effect and dynamics settings (see effects.h).
#include "editor/tools/effects.h"

namespace qv {

TFEffects::TFEffects(TQVProgramSettings&, QWidget* owner) : QWidget(owner, Qt::Tool) {}
TFDynamics::TFDynamics(TQVProgramSettings&, QWidget* owner) : QWidget(owner, Qt::Tool) {}
TFTermSettings::TFTermSettings(QWidget* parent) : QWidget(parent) {}

} // namespace qv
