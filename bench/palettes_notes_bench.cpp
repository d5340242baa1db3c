// The notes palette: a full repaint of the docked palette (every face shown
// and painted), and its tool applied over two documents of two windows each
// (the benchmark score in real document forms).
#include "bench/documentform.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "editor/palettes/notes.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include "controls/buttons/charbutton.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

using namespace qv;

// The main form as the palette sees it: the active document and the
// insertion level every open document's windows take.
class TBenchNotesHost : public TQVDocumentHost {
public:
    std::array<TFFileEditor*, 2> Documents{};
    TFFileEditor* Active = nullptr;
    TFFileEditor* ActiveEditor() override { return Active; }
    void ApplyInsertLevel() override {
        for (TFFileEditor* editor : Documents)
            if (editor && editor->QVScore)
                for (int i = 0; i < editor->QVScore->GetWindowCount(); ++i)
                    if (auto* window = dynamic_cast<TQVWindow*>(editor->QVScore->GetWindow(i)))
                        window->SetInsertLevel(-140);
    }
};

void BM_NotesPaletteRepaintDocked(benchmark::State& state) {
    TBenchNotesHost host;
    TFNotes notes(host);
    notes.FAttached = true;
    notes.SetAcceptsExpanded(true);
    notes.resize(1800, 60);
    notes.Arrange(true);
    // Pressed faces draw twice.
    notes.CBNote4->SetDown(true);
    notes.CBDot->SetDown(true);
    notes.CBTremolo->SetDown(true);
    notes.CBVorschlag->SetDown(true);
    QImage target(notes.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        notes.render(&painter);
    }
}
BENCHMARK(BM_NotesPaletteRepaintDocked)->Unit(benchmark::kMillisecond);

void BM_NotesApplyToolTwoDocuments(benchmark::State& state) {
    TBenchNotesHost host;
    std::array<std::unique_ptr<TFFileEditor>, 2> editors;
    for (size_t i = 0; i < editors.size(); ++i) {
        editors[i] = std::make_unique<TFFileEditor>(host);
        qvbench::ShowBenchForm(*editors[i]);
        editors[i]->ToggleSplitWindow();
        host.Documents[i] = editors[i].get();
    }
    host.Active = editors[0].get();
    TFNotes notes(host);
    state.counters["windows"] = editors[0]->QVScore->GetWindowCount() + editors[1]->QVScore->GetWindowCount();
    bool quarter = false;
    for (auto _ : state) {
        // A quarter and point mode in turn: the windows' tool changes each time.
        quarter = !quarter;
        notes.CBNote4->SetDown(quarter);
        notes.CBPointNotes->SetDown(!quarter);
        notes.ApplyTool();
    }
}
BENCHMARK(BM_NotesApplyToolTwoDocuments)->Unit(benchmark::kMicrosecond);

} // namespace
