// The program settings the score window's mouse handlers of the document
// form read (defaultpositions.cpp).
#pragma once

#include "model/score.h"

#include <string>

namespace qv {

class TQVDocumentHost;
struct TQVSettingsValues;

// A Boolean program setting; the fallback when the host holds no settings.
bool ProgramSettingOn(TQVDocumentHost& host, bool TQVSettingsValues::*field, bool fallback);

// The "Positions" offset pair of a symbol name ("Tempo" for OffsetTempoX
// and OffsetTempoY), in position units; the settings' defaults when the
// host holds none, (0, 0) for a name the settings do not keep.
TFPoint PositionSetting(TQVDocumentHost& host, const std::string& symbol);

} // namespace qv
