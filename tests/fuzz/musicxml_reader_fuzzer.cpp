// Feeds arbitrary bytes to the MusicXML reader. A document that is not a
// partwise score, or not well-formed XML, is refused with the program's
// error; anything else is read whatever its values. It must never crash,
// hang or allocate without bound, and what is read must save and read back.
#include "editing/editing.h"
#include "interchange/interchange.h"
#include "layout/layoutengine.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "platform/graphics/fonts.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The reader runs with the layout engine and the editing operations, in a GUI
// application with the music fonts registered (the layout and the titles
// measure glyphs and texts), as in the programs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "musicxml_reader_fuzzer";
    static char* argv[] = {name, nullptr};
    // Kept to the end: destroying it while the program exits would outlive
    // Qt's own thread storage.
    static auto* application = new QGuiApplication(argc, argv);
    (void)application;
#ifdef QV_PROGRAM_DIR
    qv::RegisterMusicFonts(QV_PROGRAM_DIR);
#endif
    qv::InstallLayoutEngine();
    qv::InstallEditing();
    qv::InstallInterchange();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::TQVScore score;
    qv::TQVScoreView view;
    view.SetScore(&score);
    qv::TQVMemoryStream in(std::vector<uint8_t>(data, data + size));
    score.BeginUpdate();
    try {
        score.LoadFromMusicXML(in);
    } catch (const qv::EQVError&) {
        score.EndUpdate();
        return 0;
    }
    score.EndUpdate();
    qv::TQVMemoryStream out;
    score.SaveToStream(out);
    qv::TQVScore again;
    out.SetPosition(0);
    again.LoadFromStream(out);
    return 0;
}
