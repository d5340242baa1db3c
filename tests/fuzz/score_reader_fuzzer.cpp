// Feeds arbitrary bytes to the native score reader. A damaged file may be
// refused with the program's error or partly read; it must never crash, hang
// or allocate without bound. What is read must also lay out and save again.
#include "editing/editing.h"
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
// application with the music fonts registered (the layout measures glyphs and
// texts), as in the programs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "score_reader_fuzzer";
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::TQVScore score;
    qv::TQVScoreView view;
    view.SetScore(&score);
    qv::TQVMemoryStream in(std::vector<uint8_t>(data, data + size));
    try {
        score.LoadFromStream(in);
    } catch (const qv::EQVError&) {
        return 0;
    }
    score.Relayout(0, -1, -1);
    qv::TQVMemoryStream out;
    score.SaveToStream(out);
    qv::TQVScore again;
    out.SetPosition(0);
    again.LoadFromStream(out);
    return 0;
}
