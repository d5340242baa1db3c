// What the developer programs set up before they open a score: the music
// fonts (beside the program, else in the build's program folder) and the
// services a score file needs to be read, laid out and edited. Call it once
// the Qt application exists.
#pragma once

#include "editing/editing.h"
#include "editor/chords/chordtokens.h"
#include "interchange/interchange.h"
#include "layout/layoutengine.h"
#include "platform/base/exception.h"
#include "platform/graphics/fonts.h"

#include <QCoreApplication>

namespace qvbench {

inline void InstallProgramServices() {
    try {
        qv::RegisterMusicFonts(QCoreApplication::applicationDirPath().toStdString());
    } catch (const qv::EQVError&) {
        qv::RegisterMusicFonts(QV_PROGRAM_DIR);
    }
    qv::InstallLayoutEngine();
    qv::InstallChordTokens();
    qv::InstallEditing();
    qv::InstallInterchange();
}

} // namespace qvbench
