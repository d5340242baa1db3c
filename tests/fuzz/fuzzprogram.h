// What a fuzz target sets up once, as the programs do: a GUI application
// with the music fonts registered (the layout measures glyphs and texts),
// the layout engine and the editing operations.
#pragma once

#include "editing/editing.h"
#include "layout/layoutengine.h"
#include "platform/graphics/fonts.h"

#include <QGuiApplication>

#include <cstdlib>

namespace qvfuzz {

inline void StartProgram(const char* name) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    // Kept to the end: destroying it while the program exits would outlive
    // Qt's own thread storage.
    static auto* application = new QGuiApplication(argc, argv);
    (void)application;
#ifdef QV_PROGRAM_DIR
    qv::RegisterMusicFonts(QV_PROGRAM_DIR);
#endif
    qv::InstallLayoutEngine();
    qv::InstallEditing();
}

} // namespace qvfuzz
