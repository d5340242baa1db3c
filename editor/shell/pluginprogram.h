// The program object of the plug-ins (IQVProgram of model/qvplugin.h): a
// member of the main form, handed to every plug-in it runs; it reaches the
// open documents, makes, shows and closes documents and runs Play, Record
// and Stop.
#pragma once

#include "model/pluginwrappers.h"

namespace qv {

class TFProgramModule;

QV_DECLARE_PLUGIN_WRAPPER(TQVProgram, TFProgramModule, IQVProgram)

} // namespace qv
