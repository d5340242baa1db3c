// The chord library: a start that reads "Chords.ini" and 500 chord files
// (the palette's buttons come on top of this), a change of a library of 500
// (one list-file rewrite), and the chord tones and names of palette chords.
// The Chords palette: made at start over a library of 500 (its buttons
// included), and a quick-input chord written on the benchmark score with
// its relayout and repaint.
#include "bench/documentform.h"
#include "bench/windowbench.h"
#include "controls/settings/settingsstore.h"
#include "editing/chordnaming.h"
#include "editing/editing.h"
#include "editor/chords/forms/chordspalette.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "editor/chords/chordlibrary.h"
#include "editor/chords/chordtones.h"
#include "editor/chords/forms/allchordspopup.h"
#include "model/item.h"
#include "model/mark.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

using namespace qv;

namespace {

constexpr int LibrarySize = 500;

// A folder with 500 chord files of four notes each and their list file.
struct TLibraryFolder {
    QTemporaryDir Dir;
    TQVChordFolders Folders;

    TLibraryFolder() {
        const std::string root = Dir.path().toStdString();
        Folders = {root + "/Templates", root + "/program", root + "/Chords.ini"};
        TQVChordLibrary library(Folders);
        for (int i = 0; i < LibrarySize; ++i) {
            auto d = std::make_unique<TQVChordDescription>();
            ChordToTokens(std::vector<uint8_t>{3, 0, 0x00, 0x20, static_cast<uint8_t>(0x10 + i % 6)}, d->Tokens);
            d->Tokens.erase(d->Tokens.begin());
            d->Description = "Chord number " + std::to_string(i);
            d->Group = "Group " + std::to_string(i % 12);
            d->FileName = "chord" + std::to_string(i);
            for (uint8_t pitch : {0x50, 0x52, 0x54, 0x56}) {
                auto note = std::make_unique<TQVNote>(nullptr);
                note->Data().SetU8(NoteRec::Pitch, pitch);
                if (pitch == 0x52) static_cast<TQVMark*>(CreateItem(itAccidental, note.get()))->SetValue(0);
                d->AddNote(std::move(note));
            }
            d->SaveByName(Folders);
            library.Entries().push_back(std::move(d));
        }
        library.WriteChordLibraryIni();
    }
};

TLibraryFolder& Folder() {
    static TLibraryFolder folder;
    return folder;
}

void BM_LibraryStartWith500Chords(benchmark::State& state) {
    TLibraryFolder& folder = Folder();
    for (auto _ : state) {
        TQVChordLibrary library(folder.Folders);
        const std::vector<std::string> problems = library.Load();
        if (library.Count() != LibrarySize || !problems.empty()) state.SkipWithError("library not read whole");
        benchmark::DoNotOptimize(library.Count());
    }
}
BENCHMARK(BM_LibraryStartWith500Chords)->Unit(benchmark::kMillisecond);

// Adding a chord to a library of 500 and removing it again: two rewrites of
// the list file and one chord file.
void BM_AddAndRemoveInALibraryOf500(benchmark::State& state) {
    TLibraryFolder& folder = Folder();
    TQVChordLibrary library(folder.Folders);
    library.Load();
    for (auto _ : state) {
        auto d = std::make_unique<TQVChordDescription>();
        d->FileName = "added";
        d->SaveByName(folder.Folders);
        library.AddLibraryChord(std::move(d));
        library.RemoveLibraryChord("added");
    }
}
BENCHMARK(BM_AddAndRemoveInALibraryOf500)->Unit(benchmark::kMillisecond);

// The tones of a chord string and the name of those tones, as following
// the cursor in notes mode does.
void BM_TonesAndNameOfAChord(benchmark::State& state) {
    const std::vector<uint8_t> bytes = {6, 1, 0x26, 0x20, 0x13, 0x70, 0x96, 0xE6, 0x04};
    std::array<TQVChordTone, ChordToneCount> tones{};
    for (auto _ : state) {
        const int count = ChordToTones(bytes, tones);
        benchmark::DoNotOptimize(NameChordNotes(std::span(tones).first(static_cast<size_t>(count))));
    }
}
BENCHMARK(BM_TonesAndNameOfAChord);

// The widgets need an application; one is made offscreen when the program
// has none yet.
void EnsureWidgetApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_chords";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// The all-chords popup of a library of 500 (12 groups): made, its buttons
// and labels built, shown and painted.
void BM_AllChordsPopupOf500Shown(benchmark::State& state) {
    EnsureWidgetApplication();
    TQVChordLibrary library(Folder().Folders);
    library.Load();
    for (auto _ : state) {
        auto* popup = new TFAllChords(library, nullptr, nullptr);
        popup->show();
        QCoreApplication::processEvents();
        if (popup->ChordButtons().size() != LibrarySize) state.SkipWithError("not one button per chord");
        delete popup;
    }
}
BENCHMARK(BM_AllChordsPopupOf500Shown)->Unit(benchmark::kMillisecond);

// The palette's host over a settings file and the library folder.
class TBenchChordsHost : public TQVChordsHost {
public:
    TBenchChordsHost(const std::string& ini, TQVChordFolders folders) : FStore(ini), FFolders(std::move(folders)) {}
    TFFileEditor* Editor = nullptr;
    TFFileEditor* ActiveEditor() override { return Editor; }
    bool DocumentLocked() override { return false; }
    TQVSettingsStore& Store() override { return FStore; }
    TQVChordFolders ChordFolders() override { return FFolders; }
    // Floating in a column: every library entry gets its button.
    bool Attached() override { return false; }

private:
    TQVSettingsStore FStore;
    TQVChordFolders FFolders;
};

// The palette made at start: settings, "Chords.ini", 500 chord files and
// their 500 buttons (text mode, a column: every entry has its button).
void BM_PaletteStartWith500Chords(benchmark::State& state) {
    TLibraryFolder& folder = Folder();
    const std::string ini = folder.Dir.path().toStdString() + "/settings.ini";
    TQVSettingsStore(ini).WriteRegInteger("FChords", "ButtonAlign", 1);
    size_t buttons = 0;
    for (auto _ : state) {
        TBenchChordsHost host(ini, folder.Folders);
        auto palette = std::make_unique<TFChords>(host);
        palette->LoadLibrary();
        buttons = palette->LibraryButtons().size();
        state.PauseTiming();
        palette.reset();
        state.ResumeTiming();
    }
    state.counters["buttons"] = static_cast<double>(buttons);
}
BENCHMARK(BM_PaletteStartWith500Chords)->Unit(benchmark::kMillisecond);

// A quick-input chord symbol on the 4 x 742 score: the key M (next
// extension) writes the chord at the cursor in the first or the last
// measure, the score is laid out again from there and the window's back
// buffer drawn.
void BM_QuickInputChordOnTheBenchScore(benchmark::State& state) {
    TLibraryFolder& folder = Folder();
    const std::string ini = folder.Dir.path().toStdString() + "/quick.ini";
    TQVDocumentHost documentHost;
    TFFileEditor editor(documentHost);
    qvbench::ShowBenchForm(editor);
    TBenchChordsHost host(ini, folder.Folders);
    host.Editor = &editor;
    TFChords palette(host);
    palette.SetMode(TQVChordMode::cmText);
    const bool last = state.range(0) != 0;
    if (last) editor.QVWindow->MoveCursorTo(qvbench::Measures - 1, 0, false);
    editor.QVWindow->RenderPending();
    for (auto _ : state) {
        palette.FormKeyDown(Qt::Key_M, Qt::NoModifier);
        editor.QVWindow->RenderPending();
    }
    state.SetLabel(last ? "last measure" : "first measure");
}
BENCHMARK(BM_QuickInputChordOnTheBenchScore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return qvbench::RunWindowBenchmarks(argc, argv, [] {
        qv::InstallEditing();
        qv::InstallChordTokens();
    });
}
