// The score window benchmarks' common frame: the benchmark score laid out in
// a 1280 x 800 window without rulers or a blinking caret, and the program
// that runs the benchmarks under an offscreen Qt application.
#pragma once

#include "bench/benchscore.h"
#include "layout/layoutengine.h"
#include "platform/graphics/fonts.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace qvbench {

struct TBenchWindow {
    qv::TQVScore score;
    QWidget host;
    qv::TQVWindow* window = new qv::TQVWindow(&host);

    // Shown: the window is shown and its back buffer drawn once. Active: the
    // window is the score's active view (the editing commands work on it).
    explicit TBenchWindow(bool shown, bool active) {
        BuildScore(score);
        score.FLayoutLocked = false;
        score.Relayout(0, -1, -1);
        host.resize(1280, 800);
        window->setGeometry(0, 0, 1280, 800);
        window->SetScore(&score);
        window->SetZoom(100);
        window->Rule().SetVisible(false);
        window->FCursorBlink = false;
        if (active) score.SetActiveWindow(window);
        if (shown) {
            host.show();
            window->RenderPending();
        }
    }
};

// The main program of a window benchmark; install sets up what the
// benchmarks need beyond the music fonts and the layout.
inline int RunWindowBenchmarks(int argc, char** argv, void (*install)() = nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    qv::RegisterMusicFonts(QV_PROGRAM_DIR);
    qv::InstallLayoutEngine();
    if (install) install();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace qvbench
