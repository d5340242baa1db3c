// A document form over the benchmark score, shown at 1280 x 800, laid out
// and drawn once, its cursor not blinking: the start of the document
// benchmarks that enter and click.
#pragma once

#include "bench/benchscore.h"
#include "editor/document/fileeditor.h"
#include "model/score.h"
#include "scorewindow/window.h"

namespace qvbench {

inline void ShowBenchForm(qv::TFFileEditor& editor) {
    editor.PClient->resize(1280, 800);
    editor.PClient->show();
    qv::TQVScore& score = *editor.QVScore;
    score.FLayoutLocked = true;
    BuildScore(score);
    score.FLayoutLocked = false;
    score.Relayout(0, -1, -1);
    editor.QVWindow->FCursorBlink = false;
    editor.QVWindow->RenderPending();
}

} // namespace qvbench
