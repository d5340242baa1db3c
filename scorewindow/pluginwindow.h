// The plug-in wrapper of a score window (IQVWindow of model/qvplugin.h): a
// member of TQVWindow, made and freed with it.
#pragma once

#include "model/pluginwrappers.h"

namespace qv {

class TQVWindow;

QV_DECLARE_PLUGIN_WRAPPER(TIQVWindow, TQVWindow, IQVWindow)

} // namespace qv
