// The main form shown offscreen at a size of its own, its events processed,
// for tests of the window's layout.
#pragma once

#include "editor/shell/programmodule.h"

#include <QApplication>

namespace qvtest {

inline qv::TFProgramModule& ShowMainForm(qv::TFProgramModule& form, int width = 1000, int height = 700) {
    form.setWindowState(Qt::WindowNoState);
    form.resize(width, height);
    form.show();
    QApplication::processEvents();
    return form;
}

} // namespace qvtest
