// The note tool on the 4 x 742 benchmark score: the notes palette arming
// two documents of two windows each (a quarter note with staccato: a note
// prototype with an attached mark per window), and the initialiser alone.
#include "bench/documentform.h"
#include "controls/buttons/charbutton.h"
#include "editing/editing.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "editor/palettes/notes.h"
#include "editor/palettes/notetool.h"
#include "model/item.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

using namespace qv;

namespace {

class TNoteToolBenchHost : public TQVDocumentHost {
public:
    TFFileEditor* Active = nullptr;
    TFFileEditor* ActiveEditor() override { return Active; }
};

// Choosing the tool again for the active document (the palette's
// SelectTool, as ApplyTool runs it) over two documents of two windows.
void BM_NoteToolSelectOverTwoDocuments(benchmark::State& state) {
    InstallEditing();
    TNoteToolBenchHost host;
    std::array<std::unique_ptr<TFFileEditor>, 2> editors;
    for (auto& editor : editors) {
        editor = std::make_unique<TFFileEditor>(host);
        qvbench::ShowBenchForm(*editor);
        editor->ToggleSplitWindow();
    }
    host.Active = editors[0].get();
    TFNotes notes(host);
    notes.CBNote4->SetDown(true);
    notes.CBStaccato->SetDown(true);
    int i = 0;
    for (auto _ : state) {
        host.Active = editors[static_cast<size_t>(++i % 2)].get();
        notes.SelectTool();
    }
    host.Active = nullptr;
}
BENCHMARK(BM_NoteToolSelectOverTwoDocuments)->Unit(benchmark::kMicrosecond);

// The prototype note of a quarter with accidental, dot, tie and staccato.
void BM_NoteToolInitialiser(benchmark::State& state) {
    TQVNoteToolState tool;
    tool.Down = [](std::string_view name) {
        return name == "CBNote4" || name == "CBDiesis" || name == "CBDot" || name == "CBLigaUp" ||
               name == "CBStaccato";
    };
    for (auto _ : state) {
        std::unique_ptr<TQVItem> item(CreateItem(itNote, nullptr));
        InitNoteToolItem(tool, {}, item.get());
        benchmark::DoNotOptimize(item.get());
    }
}
BENCHMARK(BM_NoteToolInitialiser);

} // namespace
