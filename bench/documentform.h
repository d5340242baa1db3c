// A document form over the benchmark score, shown at 1280 x 800, laid out
// and drawn once, its cursor not blinking: the start of the document
// benchmarks that enter and click.
#pragma once

#include "bench/benchscore.h"
#include "editor/document/entryoperations.h"
#include "editor/document/fileeditor.h"
#include "model/note.h"
#include "model/score.h"
#include "scorewindow/window.h"

namespace qvbench {

// Score operations that answer a note and make nothing, so a benchmark
// times the road to the score and not the score's growth.
class TSilentScore : public qv::TQVEntryOperations {
public:
    explicit TSilentScore(qv::TFFileEditor& editor) : qv::TQVEntryOperations(editor), Made(nullptr) {}
    qv::TQVNote* InsertNote(const qv::TQVPresentation&, int, int, int, const std::vector<int>*, uint8_t, uint8_t,
                            bool, uint16_t) override {
        ++Count;
        return &Made;
    }
    qv::TQVNote Made;
    int Count = 0;
};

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
