// The computer-keyboard palette: a letter key to the note drawn in the last
// measure of the 4 x 742 benchmark score (entry, relayout from there and the
// window's back buffer), and the palette's own share of it (the key to the
// entry call, with an entry that writes nothing).
#include "bench/documentform.h"
#include "bench/windowbench.h"
#include "controls/settings/settingsstore.h"
#include "editing/editing.h"
#include "editor/document/documenthost.h"
#include "editor/document/entryoperations.h"
#include "editor/document/fileeditor.h"
#include "editor/palettes/entrypalettehost.h"
#include "editor/palettes/keyboardpalette.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using namespace qv;

namespace {

class TBenchPaletteHost : public TQVEntryPaletteHost {
public:
    explicit TBenchPaletteHost(const std::string& ini) : FStore(ini) {}
    TFFileEditor* Editor = nullptr;
    TFFileEditor* ActiveEditor() override { return Editor; }
    TQVSettingsStore& Store() override { return FStore; }

private:
    TQVSettingsStore FStore;
};

// Entry that only answers: what is left is the palette's own work.
class TNoEntry : public TQVEntryOperations {
public:
    using TQVEntryOperations::TQVEntryOperations;
    TQVNote* InsertNote(const TQVPresentation&, int, int, int, const std::vector<int>*, uint8_t, uint8_t, bool,
                        uint16_t) override {
        return nullptr;
    }
};

constexpr int VkA = 'A';

void BM_KeyboardLetterToNoteInTheLastMeasure(benchmark::State& state) {
    InstallEditing();
    QTemporaryDir dir;
    TQVDocumentHost documentHost;
    TFFileEditor editor(documentHost);
    qvbench::ShowBenchForm(editor);
    TBenchPaletteHost host(dir.path().toStdString() + "/keyboard.ini");
    host.Editor = &editor;
    TFKeyboard palette(host);
    editor.QVWindow->MoveCursorTo(qvbench::Measures - 1, 0, false);
    editor.QVWindow->RenderPending();
    for (auto _ : state) {
        palette.FormKeyDown(VkA, Qt::NoModifier);
        editor.QVWindow->RenderPending();
        state.PauseTiming();
        // Back to the same place: each key writes the same eighth there.
        editor.QVWindow->MoveCursorTo(qvbench::Measures - 1, 0, false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeyboardLetterToNoteInTheLastMeasure)->Unit(benchmark::kMillisecond);

void BM_KeyboardLetterPaletteShare(benchmark::State& state) {
    InstallEditing();
    QTemporaryDir dir;
    TQVDocumentHost documentHost;
    TFFileEditor editor(documentHost);
    qvbench::ShowBenchForm(editor);
    editor.SetEntryOperations(std::make_unique<TNoEntry>(editor));
    TBenchPaletteHost host(dir.path().toStdString() + "/keyboard.ini");
    host.Editor = &editor;
    TFKeyboard palette(host);
    editor.QVWindow->MoveCursorTo(qvbench::Measures - 1, 0, false);
    for (auto _ : state) palette.FormKeyDown(VkA, Qt::NoModifier);
}
BENCHMARK(BM_KeyboardLetterPaletteShare)->Unit(benchmark::kMicrosecond);

} // namespace
