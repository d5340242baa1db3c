// The editing test programs run with the layout engine and the editing
// operations installed, as the programs do.
#pragma once

#include "editing/editing.h"
#include "layout/layoutengine.h"

namespace qvtest {

struct TInstalledServices {
    TInstalledServices() {
        qv::InstallLayoutEngine();
        qv::InstallEditing();
    }
};

} // namespace qvtest
