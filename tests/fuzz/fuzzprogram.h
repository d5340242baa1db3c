// What a fuzz target sets up once, as the programs do: a GUI application
// with the music fonts registered (the layout measures glyphs and texts),
// the program's drum map, the layout engine and the editing operations.
#pragma once

#include "editing/editing.h"
#include "interchange/interchange.h"
#include "layout/layoutengine.h"
#include "model/drummapfile.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "platform/graphics/fonts.h"

#include <QGuiApplication>

#include <pugixml.hpp>

#include <cstdio>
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
    // The shipped drum map only, whatever the user's data folder holds.
    qv::SetDrumMapFolders("", QV_PROGRAM_DIR);
#else
    qv::SetDrumMapFolders("", "");
#endif
    qv::InstallLayoutEngine();
    qv::InstallEditing();
    qv::InstallInterchange();
}

// Writes what was read as MusicXML (a score the writer refuses is left
// alone) and parses it: the document must always be well-formed.
inline void WriteMusicXMLAndParse(qv::TQVScore& score) {
    qv::TQVMemoryStream out;
    try {
        score.SaveToMusicXML(out);
    } catch (const qv::EQVError&) {
        return;
    }
    pugi::xml_document document;
    if (!document.load_buffer(out.Data().data(), out.Data().size())) {
        std::fprintf(stderr, "the written MusicXML is not well-formed\n");
        std::abort();
    }
}

} // namespace qvfuzz
